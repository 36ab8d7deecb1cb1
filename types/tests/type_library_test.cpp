// Type libraries: type identifiers, lookups and scoped names; TypeObjects built from TypeCodes and
// TypeCodes built back from TypeObjects, including the refusals of malformed or cyclic TypeObjects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/md5.h"
#include "types/tests/type_code_builder.h"
#include "types/tests/type_object_hand.h"
#include "types/tests/type_object_test_util.h"
#include "types/type_library.h"
#include "types/type_object_assignability.h"
#include "types/type_object_conversion.h"

using namespace tctest;

namespace {

using Built = typeobjecttest::BuiltTypeObject;

Owned owned(QEXCdrTypeCode *tc) { return Owned(tc); }

// Builds a structure member that is required but not a key unless other flags are given, and marks
// it private. Union arms below are written as plain M braces instead, because they also need
// labels.
M member(const char *name, QEXCdrTypeCode *type, uint8_t flags = QEX_CDR_TYPE_CODE_NONKEY_REQUIRED_MEMBER) {
  M m{name, type};
  m.flags = flags;
  m.visibility = QEX_CDR_PRIVATE_MEMBER;
  return m;
}


// Hands out the element in place, so a test may compare its address with the pointer a lookup
// returned, or patch the element through it. The order of elements in a library is therefore part
// of what the tests check.
QEXCdrTypeObjectTypeLibraryElement *element(QEXCdrTypeObjectTypeLibrary *library, int32_t i) {
  return QEXCdrTypeObjectTypeLibraryElementSeq_get_reference(&library->element, i);
}

// Big-endian writer of hand-made TypeObject bytes.
struct Bytes {
  std::vector<uint8_t> b;
  // High byte first whatever the host order: 0x7F01 becomes 7F, then 01.
  void u16(uint16_t v) { b.push_back(uint8_t(v >> 8)), b.push_back(uint8_t(v)); }
  void u32(uint32_t v) { u16(uint16_t(v >> 16)), u16(uint16_t(v)); }
  // Zero-fills until the distance from origin is a multiple of n. Alignment is counted from the
  // start of a member's body, not from the start of the buffer. With origin 12 and 18 bytes
  // written the distance is 6, so padding to 4 adds two bytes.
  void pad(size_t origin, size_t n) {
    while ((b.size() - origin) % n != 0) b.push_back(0);
  }
  // Aligns, writes the length, then the characters and a closing zero. The length counts that
  // zero, so "RED" is written as 4 followed by four bytes. The end is left unaligned, and whatever
  // follows must pad for itself.
  void str(size_t origin, const char *s) {
    pad(origin, 4);
    u32(uint32_t(strlen(s) + 1));
    for (const char *p = s; *p; ++p) b.push_back(uint8_t(*p));
    b.push_back(0);
  }
  // An extended member header; returns the index of its length field.
  size_t extended(uint32_t id) {
    // Headers are aligned from the start of the buffer, unlike the contents of a body. The first
    // header fills 12 bytes: eight up to the id, then the four-byte length at index 8, which makes
    // 12 the origin of its body.
    pad(0, 4);
    u16(0x7F01), u16(8), u32(id);
    size_t at = b.size();
    // The length is not known until the body is written, so a zero holds its place until close()
    // gets the returned index.
    u32(0);
    return at;
  }
  // Pads the body to a multiple of 4 before measuring it, so the stored length includes the
  // padding. For the "M::Color" property below: 6 bytes of flag and type id, 2 of padding, 4 of
  // string length and 9 of text make 21, padded to 24. Call it once per extended(), before the
  // next header starts.
  void close(size_t lengthAt) {
    pad(lengthAt + 4, 4);
    uint32_t length = uint32_t(b.size() - lengthAt - 4);
    b[lengthAt] = uint8_t(length >> 24), b[lengthAt + 1] = uint8_t(length >> 16);
    b[lengthAt + 2] = uint8_t(length >> 8), b[lengthAt + 3] = uint8_t(length);
  }
};

}  // namespace

// The identifier of "M::Color" (final, RED = 0, GREEN = 1), derived here from the encoding rules:
// the record big-endian with the scoped name and a zero type id, extended member headers (type
// header members 0 and 1, then 100 bit_bound and 101 constant), one list end; its MD5 digest; the
// value of digest octets 8 to 15 read as a big-endian number.
TEST(TypeIdentifier, EqualsTheDigestOfTheRecordWrittenByHand) {
  Owned tc = owned(enumOf("M::Color", {{"RED", 0}, {"GREEN", 1}}, QEX_CDR_TYPE_CODE_FINAL));
  Built built(tc.get());
  ASSERT_NE(built.to, nullptr);

  Bytes w;
  size_t at = w.extended(0);  // property: flag, type id {0, 0}, scoped name
  size_t origin = at + 4;
  // The type id is written as zero because the identifier is itself computed from this record and
  // cannot be part of its own input.
  w.u16(0x0001), w.u16(0), w.u16(0);
  w.str(origin, "M::Color");
  w.close(at);
  at = w.extended(1);  // annotation: empty
  w.u32(0);
  w.close(at);
  at = w.extended(100);  // bit_bound
  w.u32(32);
  w.close(at);
  // The body is a count of 2, then value and name for each constant. After "RED" it stands at 4 +
  // 4 + 4 + 4 = 16 bytes, so the pad before the second value adds nothing here. "GREEN" takes it
  // to 30, and close() rounds that to 32.
  at = w.extended(101);  // constant
  origin = at + 4;
  w.u32(2);
  w.u32(0), w.str(origin, "RED");
  w.pad(origin, 4), w.u32(1), w.str(origin, "GREEN");
  w.close(at);
  // The list end is digested with the rest; leaving it out would change the expected identifier.
  w.u16(0x7F02), w.u16(0);

  uint8_t digest[16];
  QEXOsapiMD5_compute(digest, w.b.data(), int(w.b.size()));
  uint64_t expected = 0;
  // Octet 8 ends up as the most significant byte and octet 15 as the least. The value does not
  // depend on the byte order of the host.
  for (int i = 8; i < 16; ++i) expected = (expected << 8) | digest[i];

  // In the library the scoped name is split: a module "M" holds an element named just "Color". The
  // digest was taken over the full "M::Color", so the identifier cannot be recomputed from the
  // stored element without restoring the scope, as is done further down.
  QEXCdrTypeObjectTypeLibraryElement *module = element(built.to->library, 0);
  ASSERT_EQ(module->_d, QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT);
  EXPECT_STREQ(module->_u.mod.name, "M");
  QEXCdrTypeObjectTypeLibraryElement *color = element(module->_u.mod.library, 0);
  ASSERT_EQ(color->_d, QEX_CDR_TYPE_OBJECT_ENUMERATION_TYPE_ELEMENT);
  EXPECT_STREQ(color->_u.enumeration_type.property.name, "Color");
  EXPECT_EQ(color->_u.enumeration_type.property.type_id._d, 14);
  EXPECT_EQ(color->_u.enumeration_type.property.type_id._u.constructed_type_id, expected);
  // The top-level type refers to the enumeration by the same identifier that its library element
  // carries.
  EXPECT_EQ(built.to->the_type._u.constructed_type_id, expected);

  // The caller's buffer serves when it is large enough, and gives the same identifier.
  char buffer[512];
  // Puts a copy of the stored element back into the form that was digested: full scoped name and
  // zero type id. The element inside the library keeps its short name and its identifier.
  QEXCdrTypeObjectTypeLibraryElement copy = *color;
  copy._u.enumeration_type.property.name = const_cast<char *>("M::Color");
  copy._u.enumeration_type.property.type_id = {0, {0}};
  ASSERT_EQ(QEXCdrTypeObjectTypeLibraryElement_getTypeId(&copy, buffer, sizeof(buffer)), 1);
  EXPECT_EQ(copy._u.enumeration_type.property.type_id._u.constructed_type_id, expected);
}

// Identifiers are a function of the record: the same TypeCode gives the same identifier, and a
// member name, a bound, an extensibility flag or a change in a nested type gives another.
TEST(TypeIdentifier, DeterministicAndSensitiveToNameBoundAndFlag) {
  // Builds a new tree on each call, including a new N::Inner, so two calls with the same arguments
  // are equal in content without sharing the structures themselves. Equal identifiers must then
  // come from the content.
  auto make = [](const char *memberName, uint32_t bound, uint32_t ext, QEXCdrTypeCode *innerMember) {
    QEXCdrTypeCode *inner = structOf("N::Inner", {member("x", innerMember)});
    return structOf("N::S", {member(memberName, sequenceOf(&QEX_CDR_LONG_TYPE_CODE, bound)), member("i", inner)},
                    ext);
  };
  // The first variant is the baseline and each later one changes a single argument. The last
  // leaves S's own member names, bound and flag alone and changes the type of x inside N::Inner,
  // so S's identifier has to depend on that of its nested type.
  std::vector<std::function<QEXCdrTypeCode *()>> variants = {
      [&] { return make("a", 10, 0, &QEX_CDR_LONG_TYPE_CODE); },
      [&] { return make("b", 10, 0, &QEX_CDR_LONG_TYPE_CODE); },
      [&] { return make("a", 11, 0, &QEX_CDR_LONG_TYPE_CODE); },
      [&] { return make("a", 10, QEX_CDR_TYPE_CODE_MUTABLE, &QEX_CDR_LONG_TYPE_CODE); },
      [&] { return make("a", 10, 0, &QEX_CDR_SHORT_TYPE_CODE); },
  };
  std::vector<uint64_t> ids;
  for (auto &v : variants) {
    Owned first = owned(v());
    Owned second = owned(v());
    Built a(first.get());
    Built b(second.get());
    ASSERT_NE(a.to, nullptr);
    ASSERT_NE(b.to, nullptr);
    EXPECT_EQ(a.to->the_type._d, QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT);
    EXPECT_EQ(a.to->the_type._u.constructed_type_id, b.to->the_type._u.constructed_type_id);
    ids.push_back(a.to->the_type._u.constructed_type_id);
  }
  // Variants are compared with the baseline, not with one another.
  for (size_t i = 1; i < ids.size(); ++i) {
    EXPECT_NE(ids[0], ids[i]) << "variant " << i;
  }
}

// The conventions of a TypeObject built from a TypeCode: modules after the scoped name, one
// element per constructed type, unnamed types at the top level under generated names and shared
// by name, the union's discriminator first.
TEST(TypeObjectFromTypeCode, ModulesGeneratedNamesSharingAndUnionLayout) {
  // The 2 is the index of the default arm, z, and 0x40000001 is the label z carries in the
  // TypeCode. Arm y has two labels, so labels and arms do not match one to one.
  QEXCdrTypeCode *u = unionOf("A::U", &QEX_CDR_LONG_TYPE_CODE, 2,
                              {M{"x", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1}}, M{"y", stringOf(255), 0, 0, {2, 3}},
                               M{"z", &QEX_CDR_DOUBLE_TYPE_CODE, 0, 0, {0x40000001}}});
  // s1 and s2 get two separate sequence TypeCodes of the same shape. They must end up as one
  // library element, found again by its generated name.
  Owned tc = owned(structOf("A::B::S", {member("s1", sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 100)),
                                        member("s2", sequenceOf(&QEX_CDR_LONG_TYPE_CODE, 100)), member("u", u),
                                        member("a", arrayOf(&QEX_CDR_SHORT_TYPE_CODE, {3, 4}))}));
  Built built(tc.get());
  ASSERT_NE(built.to, nullptr);
  QEXCdrTypeObjectTypeLibrary *top = built.to->library;
  std::vector<std::string> names;
  for (int32_t i = 0; i < QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&top->element); ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e = element(top, i);
    names.push_back(e->_d == QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT ? e->_u.mod.name
                                                                : QEXCdrTypeObjectTypeLibraryElement_get_type(e)->property.name);
  }
  // The order follows the walk over the members: the sequence of s1, the string inside the union,
  // then the array. s2 adds nothing, and the structure and the union appear under module A rather
  // than here.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "sequence_100_Int32", "string_255_character", "array_3_4_Int16"}));
  QEXCdrTypeObjectTypeLibrary *a = element(top, 0)->_u.mod.library;
  ASSERT_EQ(QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&a->element), 2);  // B, then U
  QEXCdrTypeObjectTypeLibraryElement *b = element(a, 0);
  ASSERT_EQ(b->_d, QEX_CDR_TYPE_OBJECT_MODULE_ELEMENT);
  QEXCdrTypeObjectTypeLibraryElement *s = element(b->_u.mod.library, 0);
  EXPECT_STREQ(s->_u.structure_type.property.name, "S");
  QEXCdrTypeObjectMember *s1 = QEXCdrTypeObjectMemberSeq_get_reference(&s->_u.structure_type.member, 0);
  QEXCdrTypeObjectMember *s2 = QEXCdrTypeObjectMemberSeq_get_reference(&s->_u.structure_type.member, 1);
  EXPECT_TRUE(QEXCdrTypeObjectTypeId_equals(&s1->property.type_id, &s2->property.type_id));

  QEXCdrTypeObjectUnionType *un = &element(a, 1)->_u.union_type;
  // Three arms plus the discriminator at index 0 give four members, so arm i of the TypeCode is
  // found at i + 1 and z is at 3.
  ASSERT_EQ(QEXCdrTypeObjectUnionMemberSeq_get_length(&un->member), 4);
  QEXCdrTypeObjectUnionMember *d = QEXCdrTypeObjectUnionMemberSeq_get_reference(&un->member, 0);
  EXPECT_STREQ(d->property.name, "discriminator");
  EXPECT_EQ(d->property.member_id, 0u);
  EXPECT_EQ(d->property.type_id._d, 5);
  QEXCdrTypeObjectUnionMember *z = QEXCdrTypeObjectUnionMemberSeq_get_reference(&un->member, 3);
  EXPECT_EQ(z->property.flag, QEX_CDR_TYPE_OBJECT_MEMBER_FLAG_UNION_DEFAULT);
  // The default arm is known by its flag alone: the label 0x40000001 from the TypeCode is not
  // carried over as a label.
  EXPECT_EQ(QEXCdrTypeObjectLongSeq_get_length(&z->label), 0);

  // Lookups and scoped names over that library.
  char name[QEX_CDR_TYPE_OBJECT_QUALIFIED_NAME_SIZE] = "";
  EXPECT_EQ(QEXCdrTypeObject_getQualifiedTypeName(built.to, name, 255), 1);
  EXPECT_STREQ(name, "A::B::S");
  EXPECT_STREQ(QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName(top, name, sizeof(name), &un->property.type_id),
               "A::U");
  // The search by identifier starts at the top library and descends into modules, and it returns
  // the stored element itself. The search by name below does not descend.
  EXPECT_EQ(QEXCdrTypeObjectTypeLibrary_findElementByTypeId(top, &un->property.type_id), element(a, 1));
  EXPECT_EQ(QEXCdrTypeObjectTypeLibrary_findElementByName(a, "U"), element(a, 1));
  EXPECT_EQ(QEXCdrTypeObjectTypeLibrary_findElementByName(top, "U"), nullptr);  // this library only
  // "A::U" needs five bytes with its closing zero and there are four, so the call returns null and
  // logs the reason.
  char tiny[4];
  typeobjecttest::CdrLog log;
  EXPECT_EQ(QEXCdrTypeObjectTypeLibrary_getFullyQualifiedTypeName(top, tiny, sizeof(tiny), &un->property.type_id),
            nullptr);
  EXPECT_TRUE(log.has("getFullyQualifiedTypeName", "TypeCode name is too long"));
  int tooLong = 0;
  char room[8] = "";
  // The limit passed is 5, although room has 8 bytes: "A::B::S" has seven characters and would fit
  // the array, so it is the argument that decides. The return value 0 alone does not tell why the
  // call failed; tooLong does.
  EXPECT_EQ(QEXCdrTypeObject_findQualifiedTypeName(top, &built.to->the_type, &tooLong, room, 5), 0);
  EXPECT_EQ(tooLong, 1);
}

// TypeCode -> TypeObject -> TypeCode gives back an equal TypeCode for a keyed structure with
// nested types of every supported kind.
TEST(TypeObjectRoundTrip, KeyedStructureWithNestedTypes) {
  // A factory rather than one shared TypeCode: A::Inner is used three times below, and each use
  // gets a tree of its own.
  auto inner = [] { return structOf("A::Inner", {member("x", &QEX_CDR_DOUBLE_TYPE_CODE)}, QEX_CDR_TYPE_CODE_FINAL); };
  QEXCdrTypeCode *u = unionOf("A::U", &QEX_CDR_LONG_TYPE_CODE, 2,
                              {M{"x", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1}}, M{"y", stringOf(16), 0, 0, {2, 3}},
                               M{"z", inner(), 0, 0, {static_cast<int32_t>(0x40000001)}}},
                              QEX_CDR_TYPE_CODE_MUTABLE);
  QEXCdrTypeCode *e = enumOf("A::Color", {{"RED", 0}, {"GREEN", 5}});
  QEXCdrTypeCode *al = aliasOf("A::Count", &QEX_CDR_ULONG_TYPE_CODE);
  Owned tc = owned(structOf(
      "A::B::Outer",
      {member("id", &QEX_CDR_LONG_TYPE_CODE, QEX_CDR_TYPE_CODE_KEY_MEMBER), member("first", inner()),
       member("many", sequenceOf(inner(), 10)), member("u", u), member("color", e),
       member("grid", arrayOf(&QEX_CDR_SHORT_TYPE_CODE, {3, 4})), member("row", arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {8})),
       member("text", stringOf(255)), member("wide", stringOf(8, true)), member("count", al),
       member("maybe", &QEX_CDR_FLOAT_TYPE_CODE, QEX_CDR_TYPE_CODE_NONKEY_MEMBER)},
      QEX_CDR_TYPE_CODE_MUTABLE));
  Built built(tc.get());
  ASSERT_NE(built.to, nullptr);
  QEXCdrTypeCode *back = nullptr;
  ASSERT_EQ(QEXCdrTypeObject_convertToTypeCode(built.to, &back), 1);
  Owned backOwned(back);
  // The comparison reports success through its return value and the answer through this variable,
  // so both have to be checked.
  uint8_t equal = 0;
  ASSERT_EQ(QEXCdrTypeCode_equal(tc.get(), back, &equal), 1);
  EXPECT_EQ(equal, 1) << dump(tc.get()) << "\n---\n" << dump(back);
  EXPECT_STREQ(QEXCdrTypeCode_get_name(back), "A::B::Outer");
  // Spot checks beside the full comparison. Index 5 is grid, with two dimensions, and index 6 is
  // row, whose single dimension is held in _length instead.
  EXPECT_EQ(back->_members[5]._typeCode->_dimensionCount, 2u);
  EXPECT_EQ(back->_members[6]._typeCode->_length, 8u);
  // The TypeObject marks the default arm by a flag and stores no label for it, so the way back
  // must restore both the default index 2 and the label 0x40000001.
  EXPECT_EQ(back->_members[3]._typeCode->_defaultIndex, 2);
  EXPECT_EQ(back->_members[3]._typeCode->_members[2]._label, 0x40000001);
}

// A TypeCode received in its serialized form (both byte orders) gives the same TypeObject as the
// in-memory form it was written from.
TEST(TypeObjectFromTypeCode, StreamFormGivesTheSameTypeObject) {
  // Arm x has two labels and the default is arm y at index 1, so the serialized form has to carry
  // several labels for one arm as well as the default index.
  QEXCdrTypeCode *u = unionOf("A::U", &QEX_CDR_LONG_TYPE_CODE, 1,
                              {M{"x", &QEX_CDR_LONG_TYPE_CODE, 0, 0, {1, 4}}, M{"y", stringOf(16), 0, 0, {2}}});
  Owned tc = owned(structOf("A::S", {member("id", &QEX_CDR_LONG_TYPE_CODE, QEX_CDR_TYPE_CODE_KEY_MEMBER),
                                     member("u", u), member("e", enumOf("A::E", {{"P", 3}, {"Q", 4}})),
                                     member("s", sequenceOf(arrayOf(&QEX_CDR_OCTET_TYPE_CODE, {2, 2}), 7))}));
  Built fromStatic(tc.get());
  ASSERT_NE(fromStatic.to, nullptr);
  for (uint8_t endian = 0; endian <= 1; ++endian) {
    int ok = 0;
    std::vector<char> bytes = serialize(tc.get(), endian, &ok);
    ASSERT_EQ(ok, 1);
    Built fromStream(asTypeCode(bytes));
    ASSERT_NE(fromStream.to, nullptr) << int(endian);
    // Equal identifiers cover the top-level type; the comparison after it covers the whole
    // TypeObject.
    EXPECT_TRUE(QEXCdrTypeObjectTypeId_equals(&fromStatic.to->the_type, &fromStream.to->the_type)) << int(endian);
    EXPECT_EQ(QEXCdrTypeObject_equals(fromStatic.to, fromStream.to, 1), 1) << int(endian);
  }
}

TEST(TypeObjectFromTypeCode, UnsupportedAndOversizedTypeCodesAreRefused) {
  // Declared before the inner scopes so that the count at the end is taken after their TypeCodes
  // and TypeObjects are gone. Anything still counted then was left behind by a build, including
  // the refused ones.
  typeobjecttest::HeapBlocks blocks;
  typeobjecttest::CdrLog quiet;
  {
    typeobjecttest::CdrLog log;
    M bits = member("b", &QEX_CDR_LONG_TYPE_CODE);
    // Setting a width of 3 is what turns b into a bit-field. The ordinary member a comes before
    // it, so the refusal falls on the second member.
    bits.bits = 3;
    Owned bitfield = owned(structOf("S", {member("a", &QEX_CDR_LONG_TYPE_CODE), bits}));
    Built b(bitfield.get());
    EXPECT_EQ(b.to, nullptr);
    EXPECT_TRUE(log.has("assertTypeFromTypeCode", "TypeCode bitfield members not supported in TypeObject"));
  }
  {
    std::string longName(258, 'n');
    Owned tc = owned(structOf(longName.c_str(), {member("a", &QEX_CDR_LONG_TYPE_CODE)}));
    typeobjecttest::CdrLog log;
    Built b(tc.get());
    EXPECT_EQ(b.to, nullptr);
    EXPECT_TRUE(log.has("", "TypeCode name is too long"));
  }
  {
    // More nested modules than the cap.
    std::string name;
    // Forty times "m::" plus "S" is 121 characters, less than half the length of the name refused
    // above, so here it is the depth of nesting that matters.
    for (int i = 0; i < 40; ++i) name += "m::";
    name += "S";
    Owned tc = owned(structOf(name.c_str(), {member("a", &QEX_CDR_LONG_TYPE_CODE)}));
    Built b(tc.get());
    EXPECT_EQ(b.to, nullptr);
  }
  {
    // A primitive TypeCode: an empty library and a primitive top-level type.
    Built b(&QEX_CDR_LONG_TYPE_CODE);
    ASSERT_NE(b.to, nullptr);
    EXPECT_EQ(b.to->the_type._d, 5);
    EXPECT_EQ(QEXCdrTypeObjectTypeLibraryElementSeq_get_length(&b.to->library->element), 0);
  }
  {
    // A TypeCode that contains itself: the walk ends with a refusal.
    QEXCdrTypeCode *self = structOf("Loop", {member("a", &QEX_CDR_LONG_TYPE_CODE), member("next", nullptr)});
    self->_members[1]._typeCode = self;
    Built b(self);
    EXPECT_EQ(b.to, nullptr);
    // The loop is cut before the TypeCode is destroyed, so that destruction cannot follow the
    // member back to the structure being destroyed. This is also why self is a plain pointer here
    // and not an Owned.
    self->_members[1]._typeCode = nullptr;
    QEXCdrTypeCode_destroyTypeCode(self);
  }
  EXPECT_EQ(blocks.outstanding(), 0);
}

// ---------------------------------------------------------------------------------------------
// TypeObjects as a peer may send them: built record by record
// ---------------------------------------------------------------------------------------------


// A chain of structures each holding two members of the next: converting it member by member
// would make 2^n records; the conversion stops at its node cap.
TEST(TypeObjectToTypeCode, ChainOfDoubleReferencesStaysWithinTheNodeCap) {
  typeobjecttest::HandTypeObject hand;
  // Thirty small records are enough: expanded member by member, S0 occurs once, S1 twice and S29
  // 2^29 times, over a billion structures in total.
  const int kLevels = 30;
  for (int i = 0; i < kLevels; ++i) {
    QEXCdrTypeObjectTypeLibraryElement *e =
        hand.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 1000 + i, ("S" + std::to_string(i)).c_str());
    // Each level points to the next and the last ends in a primitive, so the chain has no cycle.
    // The refusal must come from the node cap and not from cycle detection.
    QEXCdrTypeObjectTypeId next =
        i + 1 < kLevels ? typeobjecttest::HandTypeObject::id(22, 1000 + i + 1) : typeobjecttest::HandTypeObject::id(5, 5);
    typeobjecttest::addMember(&e->_u.structure_type, "l", next, 0);
    typeobjecttest::addMember(&e->_u.structure_type, "r", next, 1);
  }
  hand.get()->the_type = typeobjecttest::HandTypeObject::id(22, 1000);
  // Started once the input is complete, so the count is about the conversion and not about the
  // hand-made TypeObject.
  typeobjecttest::HeapBlocks blocks;
  typeobjecttest::CdrLog log;
  // Starts as a non-null value that is not dereferenced, so the null expected after the call
  // proves that a failed conversion writes the output.
  QEXCdrTypeCode *tc = reinterpret_cast<QEXCdrTypeCode *>(1);
  EXPECT_EQ(QEXCdrTypeObject_convertToTypeCode(hand.get(), &tc), 0);
  EXPECT_EQ(tc, nullptr);
  EXPECT_TRUE(log.has("convertElementToTypeCode", "too large")) << log.text();
  EXPECT_EQ(blocks.outstanding(), 0);
}

// Malformed input that a peer can send: each is refused with nothing left behind.
TEST(TypeObjectToTypeCode, MalformedTypeObjectsAreRefused) {
  // build fills an empty TypeObject. The element it adds first becomes the top-level type, so the
  // broken type, or an entry into it, has to come first.
  struct Case {
    const char *name;
    std::function<void(typeobjecttest::HandTypeObject &)> build;
  };
  const std::vector<Case> cases = {
      {"union without members",
       [](typeobjecttest::HandTypeObject &h) { h.add(QEX_CDR_TYPE_OBJECT_UNION_TYPE_ELEMENT, 7, "U"); }},
      {"array without bounds",
       [](typeobjecttest::HandTypeObject &h) {
         QEXCdrTypeObjectTypeLibraryElement *e = h.add(QEX_CDR_TYPE_OBJECT_ARRAY_TYPE_ELEMENT, 7, "A");
         // The element type is valid, which leaves the empty list of bounds as the reason for the
         // refusal.
         e->_u.array_type.element_type = typeobjecttest::HandTypeObject::id(5, 5);
       }},
      {"alias cycle",
       [](typeobjecttest::HandTypeObject &h) {
         // A (7) names B (8) as its base and B names A, so following base types comes back to the
         // start after two steps.
         h.add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, 7, "A")->_u.alias_type.base_type = typeobjecttest::HandTypeObject::id(16, 8);
         h.add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, 8, "B")->_u.alias_type.base_type = typeobjecttest::HandTypeObject::id(16, 7);
       }},
      {"self-containing structure",
       [](typeobjecttest::HandTypeObject &h) {
         QEXCdrTypeObjectTypeLibraryElement *e = h.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 7, "S");
         typeobjecttest::addMember(&e->_u.structure_type, "self", typeobjecttest::HandTypeObject::id(22, 7), 0);
       }},
      {"missing member type",
       [](typeobjecttest::HandTypeObject &h) {
         QEXCdrTypeObjectTypeLibraryElement *e = h.add(QEX_CDR_TYPE_OBJECT_STRUCTURE_TYPE_ELEMENT, 7, "S");
         // No element has the identifier 99, so the structure itself is found but its member's
         // type is not.
         typeobjecttest::addMember(&e->_u.structure_type, "m", typeobjecttest::HandTypeObject::id(22, 99), 0);
       }},
      {"map", [](typeobjecttest::HandTypeObject &h) { h.add(QEX_CDR_TYPE_OBJECT_MAP_TYPE_ELEMENT, 7, "Mp"); }},
  };
  for (const Case &c : cases) {
    typeobjecttest::HandTypeObject hand;
    c.build(hand);
    // Takes the type id from the first element instead of repeating it in every case; the zero id
    // covers a library with no elements.
    hand.get()->the_type = hand.get()->library->element._length > 0
                               ? QEXCdrTypeObjectTypeLibraryElement_get_type(element(hand.get()->library, 0))
                                     ->property.type_id
                               : typeobjecttest::HandTypeObject::id(0, 0);
    typeobjecttest::HeapBlocks blocks;
    typeobjecttest::CdrLog log;
    QEXCdrTypeCode *tc = nullptr;
    EXPECT_EQ(QEXCdrTypeObject_convertToTypeCode(hand.get(), &tc), 0) << c.name;
    EXPECT_EQ(tc, nullptr) << c.name;
    EXPECT_EQ(blocks.outstanding(), 0) << c.name;
  }
}

// Elements 1 to 3 form the chain A to B to the sequence Q, and element 4 is an alias of itself.
// One TypeObject therefore serves both the successful and the refused lookups.
TEST(TypeLibrary, AliasResolutionFollowsChainsAndRefusesCycles) {
  typeobjecttest::HandTypeObject hand;
  hand.add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, 1, "A")->_u.alias_type.base_type = typeobjecttest::HandTypeObject::id(16, 2);
  hand.add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, 2, "B")->_u.alias_type.base_type = typeobjecttest::HandTypeObject::id(18, 3);
  hand.add(QEX_CDR_TYPE_OBJECT_SEQUENCE_TYPE_ELEMENT, 3, "Q");
  hand.add(QEX_CDR_TYPE_OBJECT_ALIAS_TYPE_ELEMENT, 4, "C")->_u.alias_type.base_type = typeobjecttest::HandTypeObject::id(16, 4);
  QEXCdrTypeObjectTypeLibraryElement *seq = element(hand.get()->library, 2);
  QEXCdrTypeObjectTypeId resolved;
  QEXCdrTypeObjectTypeLibraryElement *e = nullptr;
  QEXCdrTypeObjectTypeId a = typeobjecttest::HandTypeObject::id(16, 1);
  // Two aliases are passed on the way, 1 to 2 to 3. The result is both the final type id and the
  // sequence element inside the library, not a copy of it.
  ASSERT_EQ(QEXCdrTypeObject_find_type_resolving_alias(hand.get(), &a, &resolved, &e), 1);
  EXPECT_EQ(e, seq);
  EXPECT_EQ(resolved._u.constructed_type_id, 3u);
  QEXCdrTypeObjectTypeId prim = typeobjecttest::HandTypeObject::id(7, 0);
  // A primitive id keeps its value in a different union field from a constructed one, so it is set
  // here explicitly.
  prim._u.primitive_type_id = 7;
  ASSERT_EQ(QEXCdrTypeObject_find_type_resolving_alias(hand.get(), &prim, &resolved, &e), 1);
  // A primitive resolves successfully but has no library element, so callers must test e even
  // after a return of 1. e still held the sequence from the previous call, which shows that the
  // null is written by this one.
  EXPECT_EQ(e, nullptr);
  typeobjecttest::CdrLog log;
  QEXCdrTypeObjectTypeId cyclic = typeobjecttest::HandTypeObject::id(16, 4);
  // An alias whose base is itself must end in a refusal rather than an endless walk.
  EXPECT_EQ(QEXCdrTypeObject_find_type_resolving_alias(hand.get(), &cyclic, &resolved, &e), 0);
  // Nothing in the library has the identifier 77. Unlike the primitive above, a constructed id
  // without an element is a failure, and it is logged.
  QEXCdrTypeObjectTypeId missing = typeobjecttest::HandTypeObject::id(22, 77);
  EXPECT_EQ(QEXCdrTypeObject_find_type_resolving_alias(hand.get(), &missing, &resolved, &e), 0);
  EXPECT_TRUE(log.has("find_type_resolving_alias", "type ID does not exist"));
}
