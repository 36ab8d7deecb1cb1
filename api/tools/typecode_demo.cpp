// typecode_demo: the type-code interface end to end. It builds a struct "Lot" (a key, a union
// with a default member, an enumeration and a bounded sequence) and a sparse value type with two
// representations through the factory, prints them as IDL, converts them to the indexed form and
// looks members up by name, label, discriminator and id there and in the plain forms, measures
// the sizes of a few reference types, and takes "Lot" through a TypeObject and back.
#include <cstdio>
#include <string>
#include <vector>

#include "api/typecode/typecode_index.h"
#include "korvane/dds_type_object.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_typecode_factory.h"
#include "korvane/dds_typecode_index.h"
#include "korvane/dds_typecode_size.h"
#include "platform/log.h"
#include "types/type_code.h"

namespace {

DDS_TypeCodeFactory *F() { return DDS_TypeCodeFactory_get_instance(); }

// Counted by check() and turned into the exit status at the end of main.
int g_failures = 0;

// Reports a failed step (and makes the program fail) without stopping the rest.
void check(bool ok, const char *what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++g_failures;
  }
}

// Global because the log's print function is a plain function pointer, which has no argument for a
// place to put the text.
std::string g_printed;
// Appends, since the text of one type may arrive in several calls; a null text adds nothing.
int collect(const char *text) {
  g_printed += text != nullptr ? text : "";
  return 0;
}

// The IDL printer writes through the log's print function: gathered here.
std::string idlOf(const DDS_TypeCode *tc) {
  // Drops the text of the type printed before.
  g_printed.clear();
  QEXLog_setPrintFunction(&collect);
  // 99 is not DDS_EXCEPTION_NONE, so a call that leaves the code unset is reported as failed by
  // the check below. Other functions here start their codes in the same way.
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode_print_IDL(tc, 0, &ex);
  // Has to follow the print directly: as long as collect() is set, text that the log prints ends
  // up in g_printed.
  QEXLog_setPrintFunction(nullptr);
  check(ex == DDS_EXCEPTION_NONE, "print_IDL");
  // Returned as a copy, so the results of two calls can be compared although both went through
  // g_printed.
  return g_printed;
}

// Puts a margin before each line. Text without a final newline still has its last line printed,
// and a final newline adds no empty line: for "a\nb" start goes from 0 to 2 to 4 and the loop
// ends.
void printIdl(const DDS_TypeCode *tc) {
  const std::string text = idlOf(tc);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::printf("  | %s\n", text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

// @final union Step switch (long) { case 1: case 2: octet a; case 3: double b; default: string<8> c; }
// (the default member's label is 9). Final, so that the extensible Lot may hold it.
DDS_TypeCode *createStep() {
  DDS_ExceptionCode_t ex = 99;
  DDS_TypeCode *c = DDS_TypeCodeFactory_create_string_tc(F(), 8, &ex);
  DDS_UnionMemberSeq members;
  // Length and maximum are set together, which makes the three elements available for filling in
  // below.
  check(members.ensure_length(3, 3) != 0, "union member list");
  const char *names[] = {"a", "b", "c"};
  DDS_TypeCode *types[] = {&DDS_g_tc_octet, &DDS_g_tc_double, c};
  // One list of labels for each member, in the order of names and types. Label 9 belongs to c, the
  // default member.
  const std::vector<DDS_Long> labels[] = {{1, 2}, {3}, {9}};
  for (int i = 0; i < 3; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = types[i];
    check(members[i].labels.ensure_length(static_cast<DDS_Long>(labels[i].size()),
                                          static_cast<DDS_Long>(labels[i].size())) != 0,
          "labels");
    for (size_t j = 0; j < labels[i].size(); ++j) members[i].labels[static_cast<DDS_Long>(j)] = labels[i][j];
  }
  // The 2 after the discriminator type is the index of the default member, c. It has to be changed
  // along with the order of the arrays above.
  DDS_TypeCode *step = DDS_TypeCodeFactory_create_union_tc_ex(F(), "Step", DDS_FINAL_EXTENSIBILITY, &DDS_g_tc_long, 2,
                                                             &members, &ex);
  check(step != nullptr && ex == DDS_EXCEPTION_NONE, "create union Step");
  // The string type is deleted as soon as the union exists, so the code counts on Step not needing
  // it any more. The caller has to delete Step.
  DDS_TypeCodeFactory_delete_tc(F(), c, nullptr);
  return step;
}

// struct Lot { @key long id; Step step; Color color; sequence<double,3> w; }
// with enum Color { RED = 1, BLUE = 5 }.
DDS_TypeCode *createLot() {
  DDS_ExceptionCode_t ex = 99;
  DDS_EnumMemberSeq enumerators;
  check(enumerators.ensure_length(2, 2) != 0, "enumerator list");
  enumerators[0].name = const_cast<char *>("RED");
  // Ordinals are set by hand; counting from zero would give RED 0 and BLUE 1.
  enumerators[0].ordinal = 1;
  enumerators[1].name = const_cast<char *>("BLUE");
  enumerators[1].ordinal = 5;
  DDS_TypeCode *color = DDS_TypeCodeFactory_create_enum_tc(F(), "Color", &enumerators, &ex);
  check(color != nullptr && ex == DDS_EXCEPTION_NONE, "create enum Color");
  DDS_TypeCode *w = DDS_TypeCodeFactory_create_sequence_tc(F(), 3, &DDS_g_tc_double, &ex);
  check(w != nullptr && ex == DDS_EXCEPTION_NONE, "create sequence<double,3>");
  // Step comes from its own function but is deleted below together with the other parts.
  DDS_TypeCode *step = createStep();

  DDS_StructMemberSeq members;
  check(members.ensure_length(4, 4) != 0, "struct member list");
  const char *names[] = {"id", "step", "color", "w"};
  DDS_TypeCode *types[] = {&DDS_g_tc_long, step, color, w};
  for (int i = 0; i < 4; ++i) {
    members[i].name = const_cast<char *>(names[i]);
    members[i].type = types[i];
  }
  // Only id is marked, so it alone makes up the key.
  members[0].is_key = DDS_BOOLEAN_TRUE;
  DDS_TypeCode *lot = DDS_TypeCodeFactory_create_struct_tc(F(), "Lot", &members, &ex);
  check(lot != nullptr && ex == DDS_EXCEPTION_NONE, "create struct Lot");
  // The parts go once Lot is made, as in createStep(). The predefined long is not among them: it
  // is a global object that the factory did not create. Lot itself belongs to the caller.
  for (DDS_TypeCode *t : {color, w, step}) DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  return lot;
}

// sparse valuetype Reading { value: id 5 long, id 6 double }.
DDS_TypeCode *createReading() {
  DDS_ExceptionCode_t ex = 99;
  // No modifier and no base type: the members are added one at a time afterwards.
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_sparse_tc(F(), "Reading", DDS_VALUE_MODIFIER_NONE, nullptr, &ex);
  check(tc != nullptr && ex == DDS_EXCEPTION_NONE, "create sparse Reading");
  // The result is the index of the new member, 0 for the first one.
  check(DDS_TypeCode_add_member(tc, "value", 5, &DDS_g_tc_long, DDS_MEMBER_FLAG_REQUIRED, &ex) == 0, "add value");
  // Adds a second way to represent the same member, not a second member. The result is the index
  // of the representation: id 5 has 0 and id 6 has 1.
  check(DDS_TypeCode_add_member_representation(tc, "value", 6, &DDS_g_tc_double, &ex) == 1,
        "add representation 6");
  check(ex == DDS_EXCEPTION_NONE, "sparse members");
  return tc;
}

const char *memberName(const DDS_TypeCode *tc, DDS_Long index) {
  // The lookups give a negative index when they find nothing. It must not reach the cast below,
  // where -1 would become 4294967295.
  if (index < 0) return "(none)";
  DDS_ExceptionCode_t ex = 0;
  const char *name = DDS_TypeCode_member_name(tc, static_cast<DDS_UnsignedLong>(index), &ex);
  return name != nullptr ? name : "?";
}

// The lookups of the demonstration on one form of Lot and Reading.
void lookups(const char *form, const DDS_TypeCode *lot, const DDS_TypeCode *reading) {
  DDS_ExceptionCode_t ex = 99;
  std::printf("%s:\n", form);
  // w is the fourth member, so the index is 3.
  DDS_Long w = DDS_TypeCode_find_member_by_name(lot, "w", &ex);
  std::printf("  Lot member \"w\": %d (code %d)\n", static_cast<int>(w), static_cast<int>(ex));
  // Step is taken out of the form given, so the two lookups that follow run on that same form.
  DDS_TypeCode *step = DDS_TypeCode_member_type(lot, 1, &ex);
  // Label 3 belongs to b, which is member 1.
  DDS_Long byLabel = DDS_TypeCode_find_member_by_label(step, 3, &ex);
  std::printf("  Step label 3: member %d \"%s\" (code %d)\n", static_cast<int>(byLabel), memberName(step, byLabel),
              static_cast<int>(ex));
  // 42 is none of the labels 1, 2, 3 and 9, so the lookup falls to the default member c, index 2.
  // The default index printed next to it should be the same.
  DDS_Long byDiscriminator = DDS_TypeCode_find_member_by_discriminator(step, 42, &ex);
  std::printf("  Step discriminator 42: member %d \"%s\" (code %d), the default member is %d\n",
              static_cast<int>(byDiscriminator), memberName(step, byDiscriminator), static_cast<int>(ex),
              static_cast<int>(DDS_TypeCode_default_index(step, nullptr)));
  DDS_Long representation = -1;
  // Id 6 is the second representation of the only member, so the result is member 0 and
  // representation gets 1. The -1 set before would show that the call did not fill it in.
  DDS_Long byId = DDS_TypeCode_find_member_by_id(reading, &representation, 6, &ex);
  std::printf("  Reading id 6: member %d \"%s\", representation %d (code %d)\n", static_cast<int>(byId),
              memberName(reading, byId), static_cast<int>(representation), static_cast<int>(ex));
}

// The serialized form (little-endian) that the core writes of a record.
std::vector<char> serialized(const DDS_TypeCode *tc) {
  // Has more room than the limit of 65536 given to the serializer below.
  std::vector<char> bytes(65536 + 8);
  QEXCdrStream stream;
  QEXCdrStream_init(&stream);
  // The stream writes straight into the vector, so the vector must not be resized until the
  // position has been read.
  QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
  QEXCdrStream_setEndian(&stream, QEX_CDR_LITTLE_ENDIAN);
  uint32_t maxSize = 65536;
  int ok = QEXCdrTypeCode_serializeTypeCode(nullptr, tc, &stream, 0, 1, 1, &maxSize);
  check(ok != 0, "serialize type code");
  // The stream's position less the start of the buffer is the number of bytes written. After a
  // failure the result is empty.
  bytes.resize(ok ? static_cast<size_t>(stream._currentPosition - bytes.data()) : 0);
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Sizes of reference types
// ---------------------------------------------------------------------------------------------
DDS_TypeCode *structOf(const char *name, DDS_ExtensibilityKind extensibility,
                       std::vector<std::pair<const char *, DDS_TypeCode *>> fields, bool optionalFields = false) {
  DDS_ExceptionCode_t ex = 99;
  DDS_StructMemberSeq members;
  // The sequence counts in DDS_Long, hence the casts here and at each index below.
  check(members.ensure_length(static_cast<DDS_Long>(fields.size()), static_cast<DDS_Long>(fields.size())) != 0,
        "member list");
  for (size_t i = 0; i < fields.size(); ++i) {
    members[static_cast<DDS_Long>(i)].name = const_cast<char *>(fields[i].first);
    members[static_cast<DDS_Long>(i)].type = fields[i].second;
    // The flag applies to all the fields or to none.
    members[static_cast<DDS_Long>(i)].is_optional = optionalFields ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  }
  DDS_TypeCode *tc = DDS_TypeCodeFactory_create_struct_tc_ex(F(), name, extensibility, &members, &ex);
  // The type's name also serves as the text of a failure. The caller deletes the struct and the
  // field types it passed in.
  check(tc != nullptr && ex == DDS_EXCEPTION_NONE, name);
  return tc;
}

void sizes() {
  DDS_ExceptionCode_t ex = 99;
  std::printf("== sizes (little-endian CDR)\n");
  // In CDR a primitive is aligned to its own size, up to 8. From offset 0, a takes 0-3, b takes 4
  // and c starts at 8, which makes 16. From offset 1, a moves to 4, b to 8 and c to 16, so the end
  // is at 24, 23 octets after the start. No member varies in length, so the smallest size equals
  // the largest.
  DDS_TypeCode *abc = structOf("ABC", DDS_FINAL_EXTENSIBILITY,
                               {{"a", &DDS_g_tc_long}, {"b", &DDS_g_tc_octet}, {"c", &DDS_g_tc_double}});
  std::printf("final struct ABC { long a; octet b; double c; }: max %u from 0, %u from 1, %u with encapsulation; "
              "min %u\n",
              DDS_TypeCode_get_type_serialized_max_size(abc, DDS_BOOLEAN_FALSE, 1, 0),
              DDS_TypeCode_get_type_serialized_max_size(abc, DDS_BOOLEAN_FALSE, 1, 1),
              DDS_TypeCode_get_type_serialized_max_size(abc, DDS_BOOLEAN_TRUE, 1, 0),
              DDS_TypeCode_get_type_serialized_min_size(abc, DDS_BOOLEAN_FALSE, 1, 0, DDS_BOOLEAN_FALSE,
                                                        DDS_BOOLEAN_FALSE));
  // A CDR string has a length of four octets, its characters and a null: at most 4 + 10 + 1 = 15
  // octets, and 5 when it is empty.
  DDS_TypeCode *s10 = DDS_TypeCodeFactory_create_string_tc(F(), 10, &ex);
  DDS_TypeCode *strings = structOf("S", DDS_EXTENSIBLE_EXTENSIBILITY, {{"s", s10}});
  DDS_TypeCode *mutableLong = structOf("M", DDS_MUTABLE_EXTENSIBILITY, {{"a", &DDS_g_tc_long}});
  // The long may be absent here, so the smallest size has to leave out its value.
  DDS_TypeCode *optionalLong = structOf("O", DDS_FINAL_EXTENSIBILITY, {{"a", &DDS_g_tc_long}}, true);
  // From offset 0 the length takes four octets and the doubles start at 8, so three of them end at
  // 32. An empty sequence is just its length, 4 octets.
  DDS_TypeCode *w = DDS_TypeCodeFactory_create_sequence_tc(F(), 3, &DDS_g_tc_double, &ex);
  struct Row {
    const char *what;
    DDS_TypeCode *tc;
  };
  const Row rows[] = {
      {"extensible struct S { string<10> s; }", strings},
      {"mutable struct M { long a; }", mutableLong},
      {"final struct O { @optional long a; }", optionalLong},
      {"sequence<double,3>", w},
  };
  for (const Row &r : rows) {
    std::printf("%s: max %u, min %u\n", r.what, DDS_TypeCode_get_type_serialized_max_size(r.tc, DDS_BOOLEAN_FALSE, 1, 0),
                DDS_TypeCode_get_type_serialized_min_size(r.tc, DDS_BOOLEAN_FALSE, 1, 0, DDS_BOOLEAN_FALSE,
                                                          DDS_BOOLEAN_FALSE));
  }
  // One entry for each dimension: a single dimension of 2. A long double takes 16 octets in CDR,
  // so the array takes 32.
  DDS_UnsignedLongSeq dimensions;
  check(dimensions.ensure_length(1, 1) != 0, "dimensions");
  dimensions[0] = 2;
  DDS_TypeCode *array = DDS_TypeCodeFactory_create_array_tc(F(), &dimensions, &DDS_g_tc_longdouble, &ex);
  std::printf("long double[2]: max %u, alignment %d\n",
              DDS_TypeCode_get_type_serialized_max_size(array, DDS_BOOLEAN_FALSE, 1, 0),
              static_cast<int>(DDS_TypeCode_get_alignment(array)));
  // The two members differ in alignment, 1 for the octet and 8 for the double. The question is put
  // to the alias, which has to be followed to OD for the answer.
  DDS_TypeCode *od = structOf("OD", DDS_FINAL_EXTENSIBILITY, {{"o", &DDS_g_tc_octet}, {"d", &DDS_g_tc_double}});
  DDS_TypeCode *alias = DDS_TypeCodeFactory_create_alias_tc(F(), "AliasOD", od, DDS_BOOLEAN_FALSE, &ex);
  std::printf("typedef struct OD { octet o; double d; } AliasOD: alignment %d\n",
              static_cast<int>(DDS_TypeCode_get_alignment(alias)));
  check(ex == DDS_EXCEPTION_NONE, "size types");
  // The parts and the types built from them were created separately and are deleted separately. A
  // type added to this function has to be entered in this list.
  for (DDS_TypeCode *t : {abc, s10, strings, mutableLong, optionalLong, w, array, od, alias}) {
    DDS_TypeCodeFactory_delete_tc(F(), t, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// TypeObject round trip
// ---------------------------------------------------------------------------------------------
void typeObjectRoundTrip(const DDS_TypeCode *lot) {
  std::printf("== TypeObject of Lot\n");
  DDS_TypeObject *typeObject = DDS_TypeObject_create_from_typecode(lot);
  check(typeObject != nullptr, "TypeObject from Lot");
  // The later steps all need this object; check() has already counted the failure.
  if (typeObject == nullptr) return;
  DDS_UnsignedLong size = DDS_TypeObject_get_serialized_size(typeObject);
  DDS_ExceptionCode_t ex = 99;
  std::printf("serialized size %u (as DDS_TypeCode_get_type_object_serialized_size: %u)\n", size,
              DDS_TypeCode_get_type_object_serialized_size(lot, &ex));
  std::vector<char> buffer(size);
  // Holds the size of the buffer on the way in and the number of bytes used on the way out.
  DDS_UnsignedLong written = size;
  check(DDS_TypeObject_serialize(typeObject, buffer.data(), &written) == DDS_RETCODE_OK, "serialize TypeObject");
  std::printf("serialized into %u bytes\n", written);
  DDS_TypeObjectFactory *factory = DDS_TypeObjectFactory_new();
  // Reads only the bytes that were written, and creates the object through this factory, which
  // later has to delete it.
  DDS_TypeObject *read = DDS_TypeObjectFactory_create_typeobject_from_serialize_buffer(factory, buffer.data(), written);
  check(read != nullptr, "read TypeObject back");
  std::printf("read back from its bytes, it equals the first: %d\n",
              read != nullptr ? DDS_TypeObject_equals(typeObject, read) : 0);
  // Each step yields null if the one before it failed, so one failure is reported and the clean-up
  // below still runs.
  DDS_TypeCode *back = read != nullptr ? DDS_TypeObject_convert_to_typecode(read) : nullptr;
  check(back != nullptr, "type code from TypeObject");
  if (back != nullptr) {
    // Takes the type code through a TypeObject a second time: equality here shows that the
    // conversion lost nothing that a TypeObject holds.
    DDS_TypeObject *again = DDS_TypeObject_create_from_typecode(back);
    std::printf("the type code made from it gives an equal TypeObject again: %d\n",
                again != nullptr ? DDS_TypeObject_equals(typeObject, again) : 0);
    if (again != nullptr) DDS_TypeObject_delete(again);
    std::printf("and prints the same IDL as Lot: %d\n", idlOf(back) == idlOf(lot));
    // A TypeObject keeps no labels of a union's default member: the type code made from it has a
    // marker label there, so the two type codes differ in that label alone.
    const DDS_TypeCode *step = DDS_TypeCode_member_type(back, 1, &ex);
    std::printf("DDS_TypeCode_equal with Lot: %d; Step's default member's label %d (Lot's: 9)\n",
                DDS_TypeCode_equal(lot, back, &ex), static_cast<int>(DDS_TypeCode_member_label(step, 2, 0, &ex)));
  }
  if (back != nullptr) DDS_TypeCodeFactory_delete_tc(F(), back, nullptr);
  // The object read back goes before the factory that made it. typeObject did not come from that
  // factory and has its own delete call.
  if (read != nullptr) DDS_TypeObjectFactory_delete_typeobject(factory, read);
  DDS_TypeObjectFactory_delete(factory);
  DDS_TypeObject_delete(typeObject);
}

}  // namespace

int main() {
  DDS_TypeCode *lot = createLot();
  DDS_TypeCode *reading = createReading();
  // Everything after this needs both types.
  if (lot == nullptr || reading == nullptr) return 1;

  DDS_ExceptionCode_t ex = 99;
  std::printf("== IDL\n");
  // Members 1 and 2 are Step and Color, printed ahead of Lot, which uses them. They are borrowed
  // from lot and are not deleted here.
  printIdl(DDS_TypeCode_member_type(lot, 1, &ex));
  printIdl(DDS_TypeCode_member_type(lot, 2, &ex));
  printIdl(lot);
  printIdl(reading);

  std::printf("== properties of Lot\n");
  // The arguments are evaluated in no fixed order and share ex, so its value afterwards says
  // nothing about a particular call; only the results are used.
  std::printf("keyed %d, unbounded %d, key unbounded %d, optional members %d, extensibility consistent %d, "
              "serialized type code %u bytes, largest sample %u bytes\n",
              DDS_TypeCode_is_keyed(lot, &ex), DDS_TypeCode_is_unbounded(lot, DDS_BOOLEAN_FALSE, &ex),
              DDS_TypeCode_is_unbounded(lot, DDS_BOOLEAN_TRUE, &ex), DDS_TypeCode_has_optional_members(lot, &ex),
              DDS_TypeCode_is_member_extensibility_consistent(lot), DDS_TypeCode_get_serialized_size(lot, &ex),
              DDS_TypeCode_get_cdr_serialized_sample_max_size(lot, DDS_BOOLEAN_TRUE));

  std::printf("== indexed form\n");
  // A separate type code, to be deleted like the one it was made from.
  DDS_IndexedTypeCode *indexedLot = DDS_TypeCodeFactory_clone_tc_optimizedI(F(), lot, &ex);
  check(indexedLot != nullptr && ex == DDS_EXCEPTION_NONE, "indexed Lot");
  DDS_IndexedTypeCode *indexedReading = DDS_TypeCodeFactory_clone_tc_optimizedI(F(), reading, &ex);
  check(indexedReading != nullptr && ex == DDS_EXCEPTION_NONE, "indexed Reading");
  if (indexedLot == nullptr || indexedReading == nullptr) return 1;
  struct Pair {
    const DDS_TypeCode *indexed;
    const DDS_TypeCode *plain;
  };
  // The middle pair takes Step out of each form of Lot, which shows whether types nested in the
  // indexed form have an index of their own.
  const Pair pairs[] = {{indexedLot, lot},
                        {DDS_TypeCode_member_type(indexedLot, 1, &ex), DDS_TypeCode_member_type(lot, 1, &ex)},
                        {indexedReading, reading}};
  for (const Pair &p : pairs) {
    const DDS_TypeCode *tc = p.indexed;
    const DDS_TypeCodeIndex *index = DDS_TypeCode_get_indexI(tc);
    // Two things are needed for a 1 here: the flag in the kind and an index that can be found.
    std::printf("%s: indexed %d, equal to the plain form %d", DDS_TypeCode_name(tc, &ex),
                (tc->_kind & DDS_TYPECODE_FLAG_INDEXED) != 0 && index != nullptr,
                DDS_TypeCode_equal(tc, p.plain, &ex));
    if (index != nullptr) {
      std::printf("; by name:");
      // Each name is printed with the position of its member in the type, such as w=3 for Lot.
      for (DDS_Long i = 0; i < index->name_count; ++i) {
        std::printf(" %s=%d", index->index_by_name[i].name, static_cast<int>(index->index_by_name[i].index));
      }
      if (index->id_count > 0) {
        std::printf("; by id:");
        for (DDS_Long i = 0; i < index->id_count; ++i) {
          std::printf(" %d=%d", static_cast<int>(index->index_by_id[i].id),
                      static_cast<int>(index->index_by_id[i].index));
        }
      }
    }
    std::printf("\n");
  }

  std::printf("== lookups\n");
  // The same questions go to three forms of the same types, so the three blocks should differ only
  // in their headings.
  lookups("indexed form", indexedLot, indexedReading);
  lookups("record form", lot, reading);
  std::vector<char> lotBytes = serialized(lot);
  std::vector<char> readingBytes = serialized(reading);
  // The serialized bytes are passed as if they were a type code: the lookup functions work on them
  // in place. The two vectors own the bytes and have to outlive these calls, and there is nothing
  // to delete through the factory.
  lookups("serialized form", reinterpret_cast<const DDS_TypeCode *>(lotBytes.data()),
          reinterpret_cast<const DDS_TypeCode *>(readingBytes.data()));

  sizes();
  typeObjectRoundTrip(lot);

  // The indexed forms and the originals are deleted one by one. None of them may be used after
  // this, nor the Step types borrowed from them in pairs.
  DDS_TypeCodeFactory_delete_tc(F(), indexedLot, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), indexedReading, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), lot, nullptr);
  DDS_TypeCodeFactory_delete_tc(F(), reading, nullptr);
  // A failed check does not stop the run, so this is where it reaches the caller, as exit status
  // 1.
  if (g_failures != 0) {
    std::printf("%d step(s) failed\n", g_failures);
    return 1;
  }
  return 0;
}
