// The topic-query selection and data types: element operations over the allocation records, the
// class members, the static type codes, the two sequences, and the parameter-list plug-ins (golden
// bytes in both byte orders, the reading rules of parameter lists, sizes, printing).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/seq/string_seq.h"
#include "api/seq/topic_query_seq.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_string.h"
#include "korvane/dds_topic_query_types.h"
#include "platform/heap.h"
#include "types/type_code.h"

namespace korvane::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Golden bytes written field by field in either byte order.
struct Golden {
  // Selects the byte order of h16 and, through it, w32. It does not touch the bytes that raw and
  // header write, so a list's body and its encapsulation identifier must be given matching orders
  // by the caller.
  bool le;
  Bytes b;
  // Each writer appends to b and returns the same object, so a list reads as one chain in wire
  // order. Nothing aligns by itself: padding has to be written out with raw, or every later offset
  // shifts.
  Golden &h16(uint16_t v) {
    if (le) {
      b.push_back(static_cast<uint8_t>(v));
      b.push_back(static_cast<uint8_t>(v >> 8));
    } else {
      b.push_back(static_cast<uint8_t>(v >> 8));
      b.push_back(static_cast<uint8_t>(v));
    }
    return *this;
  }
  // Built from two h16 calls, so both the order of the halves and the order inside them follow le.
  // The value 8 gives 08 00 00 00 in little-endian and 00 00 00 08 in big-endian.
  Golden &w32(uint32_t v) {
    if (le) {
      h16(static_cast<uint16_t>(v));
      h16(static_cast<uint16_t>(v >> 16));
    } else {
      h16(static_cast<uint16_t>(v >> 16));
      h16(static_cast<uint16_t>(v));
    }
    return *this;
  }
  // Copies bytes as they stand, with no swapping; used for characters, padding and octets whose
  // order does not depend on le.
  Golden &raw(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // The encapsulation header: identifier and options, most significant byte first.
  Golden &header(uint16_t id) { return raw({static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 0}); }
  // Takes 12 bytes: a 16-bit marker, the 16-bit length 8 of the two words behind it, then the
  // 32-bit member id and the 32-bit length of the value. The length given must include the value's
  // padding, so an empty string counts as 8 and not 5.
  Golden &extended(uint32_t id, uint32_t length) { return h16(0x7F01).h16(8).w32(id).w32(length); }
  // Four bytes that close the list they stand in; a nested list needs its own in addition to the
  // outer one.
  Golden &listEnd() { return h16(0x7F02).h16(0); }
  Golden &emptyString() { return w32(1).raw({0, 0, 0, 0}); }  // length 1, the zero, 3 padding
};

// The selection of the example: no class name, "abc", no parameters (44 bytes).
Bytes abcSelection(bool le, uint16_t id) {
  // The order flag and the identifier are separate arguments, so that a parameter list can also be
  // placed behind a plain CDR identifier. The caller pairs them: odd identifiers with
  // little-endian, even ones with big-endian.
  Golden g{le, {}};
  // The sizes add up as 4 for the header, 12 + 8 for the expression, 12 + 4 for the empty
  // parameter sequence and 4 for the list end, 44 in all. Member 0, the class name, is absent
  // because it is null.
  g.header(id).extended(1, 8).w32(4).raw({'a', 'b', 'c', 0}).extended(2, 4).w32(0).listEnd();
  return g.b;
}

// The body of a fresh selection (40 bytes).
void freshSelectionBody(Golden &g) { g.extended(1, 8).emptyString().extended(2, 4).w32(0).listEnd(); }

// A freshly created topic-query data (128 bytes).
Bytes freshData(bool le) {
  Golden g{le, {}};
  // The nested selection is announced with 40 bytes, its own list end included. The whole is 4 +
  // (12 + 40) + (12 + 8) + (12 + 8) + (12 + 16) + 4 = 128, and the selection starts at offset 16.
  g.header(le ? 3 : 2).extended(0, 40);
  freshSelectionBody(g);
  g.extended(1, 8).w32(0).w32(0).extended(2, 8).emptyString().extended(3, 16);
  for (int i = 0; i < 16; ++i) g.raw({0});
  g.listEnd();
  return g.b;
}

// The stream works directly on the vector's storage, so the vector must outlive it and must not be
// resized meanwhile. Its length is the whole vector; a test that wrote less shortens it with
// QEXCdrStream_setBufferLength before reading, where the end matters. It is also why the tests
// copy their const golden bytes first.
QEXCdrStream streamOver(Bytes &b) {
  QEXCdrStream s{};
  QEXCdrStream_init(&s);
  QEXCdrStream_set(&s, reinterpret_cast<char *>(b.data()), static_cast<int32_t>(b.size()));
  QEXCdrStream_setZeroOnAlign(&s, 1);
  return s;
}

// A std::string may not be built from a null pointer, and the replacement text keeps null apart
// from the empty string, which these types treat as different values for the class name.
std::string text(const char *s) { return s == nullptr ? std::string("<null>") : std::string(s); }

// Copies the strings out, so the result can be compared as a whole and stays valid after the
// sequence changes. A null element shows up as the text for null.
std::vector<std::string> parameters(DDS_StringSeq *seq) {
  std::vector<std::string> out;
  for (DDS_Long i = 0; i < DDS_StringSeq_get_length(seq); ++i) out.push_back(text(*DDS_StringSeq_get_reference(seq, i)));
  return out;
}

// Length and maximum are both set to the number of values, so a following read of a different
// count has to resize an owned sequence. The function returns void because the ASSERT macros need
// that; a failure in it leaves this helper, not the calling test.
void setParameters(DDS_StringSeq *seq, std::initializer_list<const char *> values) {
  ASSERT_TRUE(DDS_StringSeq_ensure_length(seq, static_cast<DDS_Long>(values.size()),
                                          static_cast<DDS_Long>(values.size())));
  DDS_Long i = 0;
  for (const char *v : values) ASSERT_NE(nullptr, DDS_String_replace(DDS_StringSeq_get_reference(seq, i++), v));
}

// A filled data sample: class name, two parameters, a sequence number, a topic name and a GUID.
void fill(DDS_TopicQueryData *d) {
  // Initialization comes first and sets the members without looking at what they held, so the
  // sample passed in should be new or finalized. It leaves the class name null, which is why that
  // member is assigned a duplicate while the other strings are replaced.
  ASSERT_TRUE(DDS_TopicQueryData_initialize(d));
  d->topic_query_selection.filter_class_name = DDS_String_dup("DDSSQL");
  ASSERT_NE(nullptr, DDS_String_replace(&d->topic_query_selection.filter_expression, "x > %0 AND y < %1"));
  setParameters(&d->topic_query_selection.filter_parameters, {"1", "22"});
  // The negative high half shows whether the sign survives copying, the wire and printing; the
  // GUID octets run from 0xA0 to 0xAF, so a shifted or reversed copy would not compare equal.
  d->sync_sequence_number.high = -2;
  d->sync_sequence_number.low = 7u;
  ASSERT_NE(nullptr, DDS_String_replace(&d->topic_name, "Square"));
  for (int i = 0; i < 16; ++i) d->original_related_reader_guid.value[i] = static_cast<uint8_t>(0xA0 + i);
}

// Uses non-fatal checks, so one call reports every member that differs. Strings are compared by
// content; tests that care about ownership compare the pointers themselves afterwards. The
// arguments are not const because the sequence accessors take a mutable sequence.
void expectEqual(DDS_TopicQueryData *a, DDS_TopicQueryData *b) {
  EXPECT_EQ(text(a->topic_query_selection.filter_class_name), text(b->topic_query_selection.filter_class_name));
  EXPECT_EQ(text(a->topic_query_selection.filter_expression), text(b->topic_query_selection.filter_expression));
  EXPECT_EQ(parameters(&a->topic_query_selection.filter_parameters),
            parameters(&b->topic_query_selection.filter_parameters));
  EXPECT_EQ(a->sync_sequence_number.high, b->sync_sequence_number.high);
  EXPECT_EQ(a->sync_sequence_number.low, b->sync_sequence_number.low);
  EXPECT_EQ(text(a->topic_name), text(b->topic_name));
  EXPECT_EQ(0, memcmp(a->original_related_reader_guid.value, b->original_related_reader_guid.value, 16));
}

// ---------------------------------------------------------------------------------------------
// Element operations
// ---------------------------------------------------------------------------------------------
TEST(TopicQueryTypeElement, InitializeFollowsTheAllocationRecord) {
  DDS_TopicQueryData d;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&d));
  DDS_TopicQuerySelection &s = d.topic_query_selection;
  // With the default record the optional class name stays null while the required strings are
  // allocated as empty ones. The parameter sequence owns its storage but has no room yet.
  EXPECT_EQ(nullptr, s.filter_class_name);
  ASSERT_NE(nullptr, s.filter_expression);
  EXPECT_STREQ("", s.filter_expression);
  EXPECT_EQ(0, DDS_StringSeq_get_maximum(&s.filter_parameters));
  EXPECT_EQ(0, DDS_StringSeq_get_length(&s.filter_parameters));
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&s.filter_parameters));
  // Initialization sets the largest value a 32-bit length can take as the limit, unlike plain
  // construction, which leaves the limit at zero.
  EXPECT_EQ(0x7FFFFFFF, s.filter_parameters._absolute_maximum);
  ASSERT_NE(nullptr, d.topic_name);
  EXPECT_STREQ("", d.topic_name);
  EXPECT_EQ(0, d.sync_sequence_number.high);
  EXPECT_EQ(0u, d.sync_sequence_number.low);
  for (uint8_t o : d.original_related_reader_guid.value) EXPECT_EQ(0, o);
  DDS_TopicQueryData_finalize(&d);

  // Every flag set: the optional class name becomes an empty string too.
  DDS_TopicQuerySelection all;
  // A new record already asks for memory; setting the optional flag is all that is needed to have
  // the class name allocated as well.
  DDS_TypeAllocationParams_t params;
  params.allocate_optional_members = DDS_BOOLEAN_TRUE;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize_w_params(&all, &params));
  ASSERT_NE(nullptr, all.filter_class_name);
  EXPECT_STREQ("", all.filter_class_name);

  // Allocate memory false: the strings are emptied in place, the parameters keep their buffer at
  // length 0; allocate optional members false drops the class name without releasing it.
  ASSERT_NE(nullptr, DDS_String_replace(&all.filter_class_name, "cls"));
  ASSERT_NE(nullptr, DDS_String_replace(&all.filter_expression, "expr"));
  setParameters(&all.filter_parameters, {"a", "b"});
  // Both pointers are saved before the call: one to check that the expression's buffer is reused,
  // the other because it is the last reference to the class name once the member is set to null.
  char *className = all.filter_class_name;
  char *expression = all.filter_expression;
  // The two flags are pointers and memory. The call has no argument for optional members, so they
  // take the default, which is not to allocate them. Run on a filled sample, this resets the
  // values without giving back the expression or the parameter buffer.
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize_ex(&all, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(nullptr, all.filter_class_name);
  EXPECT_STREQ("cls", className) << "the dropped class name is still the caller's";
  EXPECT_EQ(expression, all.filter_expression);
  EXPECT_STREQ("", all.filter_expression);
  EXPECT_EQ(0, DDS_StringSeq_get_length(&all.filter_parameters));
  EXPECT_EQ(2, DDS_StringSeq_get_maximum(&all.filter_parameters));
  DDS_String_free(className);

  // With allocate optional members and no memory, a held class name is emptied in place.
  all.filter_class_name = DDS_String_dup("keep");
  char *kept = all.filter_class_name;
  // The record still has its optional flag set from above, so this is the combination of optional
  // members wanted but no new memory.
  params.allocate_memory = DDS_BOOLEAN_FALSE;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize_w_params(&all, &params));
  EXPECT_EQ(kept, all.filter_class_name);
  EXPECT_STREQ("", all.filter_class_name);
  DDS_TopicQuerySelection_finalize(&all);

  EXPECT_FALSE(DDS_TopicQuerySelection_initialize(nullptr));
  // The sample was finalized above; it is the missing record that makes this call fail.
  EXPECT_FALSE(DDS_TopicQueryData_initialize_w_params(&d, nullptr));
}

TEST(TopicQueryTypeElement, CopyOverwritesInOrderAndStopsAtTheFirstFailure) {
  DDS_TopicQueryData src;
  fill(&src);
  DDS_TopicQueryData dst;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&dst));
  ASSERT_TRUE(DDS_TopicQueryData_copy(&dst, &src));
  expectEqual(&dst, &src);
  // Equal contents alone would also hold for shared pointers. Distinct addresses show that each
  // sample can be finalized without freeing the other's strings, down to the elements of the
  // parameter sequence.
  EXPECT_NE(dst.topic_name, src.topic_name);
  EXPECT_NE(dst.topic_query_selection.filter_class_name, src.topic_query_selection.filter_class_name);
  EXPECT_NE(*DDS_StringSeq_get_reference(&dst.topic_query_selection.filter_parameters, 1),
            *DDS_StringSeq_get_reference(&src.topic_query_selection.filter_parameters, 1));

  // Null class name and expression in the source release the destination's and copy as null.
  DDS_TopicQuerySelection nulls;
  // Initialization allocated an empty expression, so it is released before the member is set to
  // null; otherwise the allocation would be lost.
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&nulls));
  DDS_String_free(nulls.filter_expression);
  nulls.filter_expression = nullptr;
  ASSERT_TRUE(DDS_TopicQuerySelection_copy(&dst.topic_query_selection, &nulls));
  EXPECT_EQ(nullptr, dst.topic_query_selection.filter_class_name);
  EXPECT_EQ(nullptr, dst.topic_query_selection.filter_expression);
  EXPECT_EQ(0, DDS_StringSeq_get_length(&dst.topic_query_selection.filter_parameters));

  // A null source topic name fails the copy after the selection and the sequence number; the
  // GUID stays as it was.
  DDS_TopicQueryData noName;
  fill(&noName);
  DDS_String_free(noName.topic_name);
  noName.topic_name = nullptr;
  // These two values are markers. The target starts with zeros, so a 99 that arrives and a 0x11
  // that does not show exactly how far the copy came before it failed.
  noName.original_related_reader_guid.value[0] = 0x11;
  noName.sync_sequence_number.low = 99u;
  DDS_TopicQueryData target;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&target));
  {
    ApiLogCapture log;
    EXPECT_FALSE(DDS_TopicQueryData_copy(&target, &noName));
  }
  // A failed copy is not rolled back: the target now holds a mixture of new and old members. It is
  // still a valid sample that owns its strings and has to be finalized like any other.
  EXPECT_STREQ("DDSSQL", target.topic_query_selection.filter_class_name);
  EXPECT_EQ(99u, target.sync_sequence_number.low);
  EXPECT_EQ(0, target.original_related_reader_guid.value[0]);

  // A null on either side is refused by both types' copies.
  EXPECT_FALSE(DDS_TopicQueryData_copy(nullptr, &src));
  EXPECT_FALSE(DDS_TopicQuerySelection_copy(&dst.topic_query_selection, nullptr));
  // Copying a sample onto itself keeps it.
  ASSERT_TRUE(DDS_TopicQueryData_copy(&src, &src));
  EXPECT_STREQ("Square", src.topic_name);
  // These calls release the strings early; the destructors run on the same objects afterwards,
  // which works because a finalized sample may be finalized again.
  DDS_TopicQuerySelection_finalize(&nulls);
  DDS_TopicQueryData_finalize(&target);
  DDS_TopicQueryData_finalize(&noName);
  DDS_TopicQueryData_finalize(&dst);
  DDS_TopicQueryData_finalize(&src);
}

TEST(TopicQueryTypeElement, FinalizeReleasesWhatTheRecordSaysAndMayRepeat) {
  DDS_TopicQueryData d;
  fill(&d);
  // Only the optional member goes.
  DDS_TopicQueryData_finalize_optional_members(&d, DDS_BOOLEAN_TRUE);
  // Finalizing the optional members of the data reaches into its nested selection, since the data
  // itself has none that is checked here; the required strings and the parameters keep their
  // values.
  EXPECT_EQ(nullptr, d.topic_query_selection.filter_class_name);
  EXPECT_STREQ("x > %0 AND y < %1", d.topic_query_selection.filter_expression);
  EXPECT_STREQ("Square", d.topic_name);
  EXPECT_EQ(2, DDS_StringSeq_get_length(&d.topic_query_selection.filter_parameters));

  // Delete optional members false keeps the class name; finalize then releases it.
  d.topic_query_selection.filter_class_name = DDS_String_dup("cls");
  DDS_TypeDeallocationParams_t keep;
  // The flag holds back just the class name. The required strings and the parameter buffer are
  // still released, which leaves a sample that is finalized except for one string.
  keep.delete_optional_members = DDS_BOOLEAN_FALSE;
  DDS_TopicQueryData_finalize_w_params(&d, &keep);
  EXPECT_STREQ("cls", d.topic_query_selection.filter_class_name);
  EXPECT_EQ(nullptr, d.topic_query_selection.filter_expression);
  EXPECT_EQ(nullptr, d.topic_name);
  EXPECT_EQ(0, DDS_StringSeq_get_maximum(&d.topic_query_selection.filter_parameters));
  // The default record deletes optional members too, so this second call picks up what the first
  // one left.
  DDS_TopicQueryData_finalize(&d);
  EXPECT_EQ(nullptr, d.topic_query_selection.filter_class_name);
  DDS_TopicQueryData_finalize(&d);  // a finalized sample may be finalized again

  // There is nothing to compare here: the calls have no result, and the point is that a null
  // sample is accepted and ignored.
  DDS_TopicQuerySelection_finalize_ex(nullptr, DDS_BOOLEAN_TRUE);
  DDS_TopicQueryData_finalize_ex(nullptr, DDS_BOOLEAN_TRUE);
  DDS_TopicQuerySelection_finalize_optional_members(nullptr, DDS_BOOLEAN_TRUE);
  DDS_TopicQueryData_finalize_optional_members(nullptr, DDS_BOOLEAN_TRUE);
  // Finalized, the sample initializes again.
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&d));
  EXPECT_STREQ("", d.topic_name);
}

// ---------------------------------------------------------------------------------------------
// Class members
// ---------------------------------------------------------------------------------------------
TEST(TopicQueryTypeClass, DefaultConstructionZeroesEveryField) {
  // Construction and initialization are different states. A constructed sample has null strings,
  // where an initialized one has an empty expression, so code that needs strings to write into
  // must initialize first.
  DDS_TopicQuerySelection s;
  EXPECT_EQ(nullptr, s.filter_class_name);
  EXPECT_EQ(nullptr, s.filter_expression);
  // The fields are read directly through the header because calling a sequence function would
  // initialize the sequence and destroy the state under test. These checks therefore have to come
  // before the length is asked for below.
  const QEXCdrSequenceHeader &h = s.filter_parameters;
  EXPECT_FALSE(h._owned);
  EXPECT_EQ(nullptr, h._contiguous_buffer);
  EXPECT_EQ(nullptr, h._discontiguous_buffer);
  EXPECT_EQ(0u, h._maximum);
  EXPECT_EQ(0u, h._length);
  EXPECT_EQ(0, h._sequence_init);
  EXPECT_EQ(nullptr, h._read_token1);
  EXPECT_EQ(nullptr, h._read_token2);
  EXPECT_FALSE(h._elementAllocParams.allocate_pointers);
  EXPECT_FALSE(h._elementAllocParams.allocate_memory);
  EXPECT_FALSE(h._elementDeallocParams.delete_pointers);
  EXPECT_EQ(0, h._absolute_maximum);
  // The zero sequence initializes at its first use.
  EXPECT_EQ(0, DDS_StringSeq_get_length(&s.filter_parameters));
  // The length query above has filled in the header and left this mark, which tells later calls
  // that the sequence no longer needs initializing.
  EXPECT_EQ(QEX_CDR_SEQUENCE_MAGIC_NUMBER, s.filter_parameters._sequence_init);

  DDS_TopicQueryData d;
  EXPECT_EQ(nullptr, d.topic_name);
  EXPECT_EQ(nullptr, d.topic_query_selection.filter_expression);
  // Construction of the outer sample leaves the nested sequence untouched as well; it too waits
  // for its first use.
  EXPECT_EQ(0, d.topic_query_selection.filter_parameters._sequence_init);
  EXPECT_EQ(0, d.sync_sequence_number.high);
  EXPECT_EQ(0u, d.sync_sequence_number.low);
  for (uint8_t o : d.original_related_reader_guid.value) EXPECT_EQ(0, o);
}

TEST(TopicQueryTypeClass, CopiesOwnTheirStrings) {
  // The source is initialized but its class name stays null, so this also takes the copy
  // constructor through a null optional member.
  DDS_TopicQuerySelection s;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  ASSERT_NE(nullptr, DDS_String_replace(&s.filter_expression, "a = %0 OR b = %1"));
  setParameters(&s.filter_parameters, {"p0", "p1"});
  {
    // The copy lives in an inner scope so that its destructor runs while the source is still in
    // use; the parameters are read once more afterwards to show they were not freed with it.
    DDS_TopicQuerySelection copy(s);
    EXPECT_STREQ("a = %0 OR b = %1", copy.filter_expression);
    EXPECT_NE(s.filter_expression, copy.filter_expression);
    ASSERT_EQ(2, DDS_StringSeq_get_length(&copy.filter_parameters));
    for (DDS_Long i = 0; i < 2; ++i) {
      EXPECT_NE(*DDS_StringSeq_get_reference(&s.filter_parameters, i),
                *DDS_StringSeq_get_reference(&copy.filter_parameters, i));
    }
    EXPECT_EQ((std::vector<std::string>{"p0", "p1"}), parameters(&copy.filter_parameters));
  }  // the copy's destructor frees only its own strings
  EXPECT_EQ((std::vector<std::string>{"p0", "p1"}), parameters(&s.filter_parameters));

  DDS_TopicQueryData d;
  fill(&d);
  DDS_TopicQueryData assigned;
  // Assignment goes to a sample that was constructed but never initialized, so its null strings
  // and zero sequence must be accepted as a destination.
  assigned = d;
  expectEqual(&assigned, &d);
  EXPECT_NE(assigned.topic_name, d.topic_name);
  // The reference names the same object, so the next assignment has identical source and target.
  // Releasing the old strings before copying would lose the value here.
  DDS_TopicQueryData &alias = assigned;
  assigned = alias;  // self-assignment keeps the sample
  EXPECT_STREQ("Square", assigned.topic_name);
  const DDS_TopicQueryData constructed(d);
  EXPECT_STREQ("DDSSQL", constructed.topic_query_selection.filter_class_name);
  EXPECT_NE(constructed.topic_query_selection.filter_class_name, d.topic_query_selection.filter_class_name);
}

// ---------------------------------------------------------------------------------------------
// Type codes
// ---------------------------------------------------------------------------------------------
struct MemberRow {
  // One expected member of a structure. In the tables below the optional class name is the one row
  // with flags 0; every other member has flags 2.
  const char *name;
  int32_t id;
  uint8_t flags;
};

void expectMembers(const DDS_TypeCode *tc, const std::vector<MemberRow> &rows) {
  // The count is a fatal check because the loop indexes the record's member array with the table's
  // rows; a shorter record would be read past its end.
  ASSERT_EQ(rows.size(), tc->_memberCount);
  for (size_t i = 0; i < rows.size(); ++i) {
    const QEXCdrTypeCodeMember &m = tc->_members[i];
    EXPECT_STREQ(rows[i].name, m._name);
    EXPECT_EQ(rows[i].id, m._id);
    EXPECT_EQ(rows[i].flags, m._flags) << rows[i].name;
    // These values are the same for all members and so are not part of the rows: public, not
    // pointers, no bit field, a linked type code, and no key. The missing keys agree with the
    // plug-in reporting the types as unkeyed.
    EXPECT_EQ(QEX_CDR_PUBLIC_MEMBER, m._visibility);
    EXPECT_EQ(0, m._isPointer);
    EXPECT_EQ(-1, m._bits);
    EXPECT_NE(nullptr, m._typeCode) << rows[i].name;
    EXPECT_FALSE(QEXCdrTypeCodeMember_flagsAreKey(m._flags));
  }
}

TEST(TopicQueryTypeCode, RecordsAreMutableStructuresWithLinkedMembers) {
  const DDS_TypeCode *sel = DDS_TopicQuerySelection_get_typecode();
  // Asking twice must give the same address: the record is shared, and its member types are linked
  // into it rather than built anew for a caller.
  ASSERT_EQ(sel, DDS_TopicQuerySelection_get_typecode());
  EXPECT_EQ(0x200Au, sel->_kind);
  EXPECT_STREQ("DDS::TopicQuerySelection", sel->_name);
  EXPECT_EQ(-1, sel->_defaultIndex);
  EXPECT_EQ(nullptr, sel->_typeCode);
  expectMembers(sel, {{"filter_class_name", 0, 0}, {"filter_expression", 1, 2}, {"filter_parameters", 2, 2}});
  // Members 0 and 1 are the two strings; both carry the largest 32-bit signed length as their
  // bound, which makes them unbounded in practice. Member 2 is checked separately because its
  // strings lie one level deeper, inside a sequence.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRING), sel->_members[i]._typeCode->_kind);
    EXPECT_EQ(0x7FFFFFFFu, sel->_members[i]._typeCode->_length);
  }
  const DDS_TypeCode *seq = sel->_members[2]._typeCode;
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_SEQUENCE), seq->_kind);
  EXPECT_EQ(0x7FFFFFFFu, seq->_length);
  ASSERT_NE(nullptr, seq->_typeCode);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRING), seq->_typeCode->_kind);
  EXPECT_EQ(0x7FFFFFFFu, seq->_typeCode->_length);

  const DDS_TypeCode *data = DDS_TopicQueryData_get_typecode();
  ASSERT_EQ(data, DDS_TopicQueryData_get_typecode());
  EXPECT_EQ(0x200Au, data->_kind);
  EXPECT_STREQ("DDS::TopicQueryData", data->_name);
  expectMembers(data, {{"topic_query_selection", 0, 2},
                       {"sync_sequence_number", 1, 2},
                       {"topic_name", 2, 2},
                       {"original_related_reader_guid", 3, 2}});
  // The nested types are compared by address, so the data's record must point at the very records
  // the other accessors return, not at equal copies.
  EXPECT_EQ(sel, data->_members[0]._typeCode);
  EXPECT_EQ(DDS_SequenceNumber_t_get_typecode(), data->_members[1]._typeCode);
  EXPECT_EQ(static_cast<uint32_t>(QEX_CDR_TK_STRING), data->_members[2]._typeCode->_kind);
  EXPECT_EQ(DDS_GUID_t_get_typecode(), data->_members[3]._typeCode);
  // Starts from a different kind than the one expected, so a call that returned success without
  // writing its result would still be noticed.
  QEXCdrExtensibilityKind ext = FINAL_EXTENSIBILITY;
  ASSERT_TRUE(QEXCdrTypeCode_get_extensibility_kind(data, &ext));
  EXPECT_EQ(MUTABLE_EXTENSIBILITY, ext);
}

// ---------------------------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------------------------
TEST(TopicQueryTypeSeq, NewSlotsFollowTheSequencesAllocationParameters) {
  DDS_TopicQuerySelectionSeq seq;
  // Raising the maximum alone builds the elements: the length stays 0, yet all three slots are
  // initialized and own their strings. The buffer is inspected directly because these slots lie
  // beyond the length.
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_set_maximum(&seq, 3));
  EXPECT_EQ(0, DDS_TopicQuerySelectionSeq_get_length(&seq));
  DDS_TopicQuerySelection *slots = DDS_TopicQuerySelectionSeq_get_contiguous_bufferI(&seq);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nullptr, slots[i].filter_class_name);
    ASSERT_NE(nullptr, slots[i].filter_expression);
    EXPECT_STREQ("", slots[i].filter_expression);
    EXPECT_TRUE(DDS_StringSeq_has_ownership(&slots[i].filter_parameters));
  }
  // The old buffer is given up before the parameters change, so that both slots made afterwards
  // are new ones built under the changed parameters.
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_set_maximum(&seq, 0));
  DDS_TypeAllocationParams_t params;
  params.allocate_optional_members = DDS_BOOLEAN_TRUE;
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_set_element_allocation_params(&seq, &params));
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_set_maximum(&seq, 2));
  slots = DDS_TopicQuerySelectionSeq_get_contiguous_bufferI(&seq);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(nullptr, slots[i].filter_class_name);
    EXPECT_STREQ("", slots[i].filter_class_name);
  }
  EXPECT_TRUE(DDS_TopicQuerySelectionSeq_finalize(&seq));

  DDS_TopicQueryDataSeq data;
  ASSERT_TRUE(DDS_TopicQueryDataSeq_set_maximum(&data, 2));
  DDS_TopicQueryData *d = DDS_TopicQueryDataSeq_get_contiguous_bufferI(&data);
  EXPECT_STREQ("", d[1].topic_name);
  EXPECT_STREQ("", d[1].topic_query_selection.filter_expression);
}

TEST(TopicQueryTypeSeq, OldSlotsFollowTheDeallocationParametersUpToTheOldMaximum) {
  // Slots beyond the length own strings too; the release gives every one back (LSan).
  DDS_TopicQueryDataSeq data;
  // One element is in use and two more are only reserved. The test then fills slot 2, which is
  // outside the length, so a release that stopped at the length would leave its strings allocated.
  ASSERT_TRUE(DDS_TopicQueryDataSeq_ensure_length(&data, 1, 3));
  DDS_TopicQueryData *d = DDS_TopicQueryDataSeq_get_contiguous_bufferI(&data);
  ASSERT_NE(nullptr, DDS_String_replace(&d[2].topic_name, "beyond the length"));
  d[2].topic_query_selection.filter_class_name = DDS_String_dup("cls");
  // Taken after the slots were filled, so the difference is what finalizing gives back. Replacing
  // the topic name swapped one allocation for another; the duplicated class name added one. The
  // empty parameter sequences own no buffer and add nothing to the count.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  ASSERT_TRUE(DDS_TopicQueryDataSeq_finalize(&data));
  // Three topic names, three expressions, one class name and the buffer.
  EXPECT_EQ(before - 8, QEXOsapiHeap_g_outstandingAllocations.load());

  // Delete optional members false: the class names stay with whoever holds them.
  DDS_TopicQuerySelectionSeq seq;
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_ensure_length(&seq, 2, 2));
  char *held[2];
  for (int i = 0; i < 2; ++i) {
    DDS_TopicQuerySelection *s = DDS_TopicQuerySelectionSeq_get_reference(&seq, i);
    s->filter_class_name = DDS_String_dup(i == 0 ? "first" : "second");
    // The sequence's buffer is gone after it is finalized, so the pointers must be kept outside
    // it; with the deletion of optional members switched off they become the last references to
    // these strings.
    held[i] = s->filter_class_name;
  }
  DDS_TypeDeallocationParams_t keep;
  keep.delete_optional_members = DDS_BOOLEAN_FALSE;
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_set_element_deallocation_params(&seq, &keep));
  ASSERT_TRUE(DDS_TopicQuerySelectionSeq_finalize(&seq));
  EXPECT_STREQ("first", held[0]);   // ASan: still the holder's
  EXPECT_STREQ("second", held[1]);
  DDS_String_free(held[0]);
  DDS_String_free(held[1]);
}

TEST(TopicQueryTypeSeq, ElementsEnterAndLeaveAsDeepCopies) {
  DDS_TopicQueryData sample;
  fill(&sample);
  DDS_TopicQueryDataSeq seq;
  // The array is copied element by element; the sample keeps its own strings and both can be
  // released independently.
  ASSERT_TRUE(DDS_TopicQueryDataSeq_from_array(&seq, &sample, 1));
  DDS_TopicQueryData *slot = DDS_TopicQueryDataSeq_get_reference(&seq, 0);
  expectEqual(slot, &sample);
  EXPECT_NE(slot->topic_name, sample.topic_name);

  DDS_TopicQueryDataSeq copy;
  ASSERT_NE(nullptr, DDS_TopicQueryDataSeq_copy(&copy, &seq));
  EXPECT_NE(DDS_TopicQueryDataSeq_get_reference(&copy, 0)->topic_name, slot->topic_name);

  // get gives a copy of its own that outlives the sequence (ASan).
  DDS_TopicQueryData got = DDS_TopicQueryDataSeq_get(&seq, 0);
  ASSERT_TRUE(DDS_TopicQueryDataSeq_finalize(&seq));
  ASSERT_TRUE(DDS_TopicQueryDataSeq_finalize(&copy));
  expectEqual(&got, &sample);

  // The receiving array holds constructed, uninitialized samples, which the copy must be able to
  // fill. The value has by then gone through a sequence, a returned element and a second sequence,
  // and is still compared with the first sample.
  DDS_TopicQueryData out[1];
  DDS_TopicQueryDataSeq again;
  ASSERT_TRUE(DDS_TopicQueryDataSeq_from_array(&again, &got, 1));
  ASSERT_TRUE(DDS_TopicQueryDataSeq_to_array(&again, out, 1));
  expectEqual(&out[0], &sample);
}

// ---------------------------------------------------------------------------------------------
// Plug-ins: golden bytes
// ---------------------------------------------------------------------------------------------
TEST(TopicQueryTypePlugin, SelectionGoldenBytesInBothByteOrders) {
  const Bytes le = abcSelection(true, 3);
  // The written-out bytes below check the helper itself, so that a mistake in Golden could not
  // hide behind a matching mistake in the expected value.
  ASSERT_EQ(44u, le.size());
  EXPECT_EQ((Bytes{0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00,
                   0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x02, 0x00,
                   0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x7F, 0x00, 0x00}),
            le);

  DDS_TopicQuerySelection s;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  ASSERT_NE(nullptr, DDS_String_replace(&s.filter_expression, "abc"));
  // The buffer is larger than needed and filled with a value that does not occur in the result, so
  // a padding byte the plug-in skipped would show up in the comparison.
  Bytes out(64, 0xEE);
  // The length goes in as the room available and comes back as the bytes written, so it has to be
  // set again before every call that writes.
  unsigned int length = static_cast<unsigned int>(out.size());
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &length, &s));
  ASSERT_EQ(44u, length);
  EXPECT_EQ(le, Bytes(out.begin(), out.begin() + 44));
  unsigned int measured = 0;
  // With a null buffer the call only measures, and the length passed in does not limit it; the
  // result is the exact room a real call needs.
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(nullptr, &measured, &s));
  EXPECT_EQ(44u, measured);

  // Little-endian, big-endian, and plain CDR identifiers that are still read as a parameter list.
  for (const Bytes &golden : {le, abcSelection(false, 2), abcSelection(true, 1), abcSelection(false, 0)}) {
    DDS_TopicQuerySelection r;
    ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&r));
    r.filter_class_name = DDS_String_dup("stale");  // the read frees it first
    ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(
        &r, reinterpret_cast<const char *>(golden.data()), static_cast<unsigned int>(golden.size())))
        << golden[1];
    // The list has no member 0, and a missing optional member means null, so the old class name
    // must not survive the read.
    EXPECT_EQ(nullptr, r.filter_class_name);
    EXPECT_STREQ("abc", r.filter_expression);
    EXPECT_EQ(0, DDS_StringSeq_get_length(&r.filter_parameters));
    // The skip walks the list in the byte order the header gives, to its end.
    Bytes copy = golden;
    QEXCdrStream st = streamOver(copy);
    EXPECT_TRUE(DDS_TopicQuerySelectionPlugin_skip(nullptr, &st, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr))
        << golden[1];
    // The position counts from the start of the buffer, encapsulation header included, so 44 means
    // that the skip consumed the list end and nothing was left over.
    EXPECT_EQ(44, QEXCdrStream_getCurrentPositionOffset(&st)) << golden[1];
  }
}

TEST(TopicQueryTypePlugin, FreshDataGoldenBytesInBothByteOrders) {
  DDS_TopicQueryData *fresh = DDS_TopicQueryDataPluginSupport_create_data();
  ASSERT_NE(nullptr, fresh);
  unsigned int length = 0;
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(nullptr, &length, fresh));
  EXPECT_EQ(128u, length);
  Bytes out(128);
  // Exactly the measured room is offered, which must be enough; the same call with 127 further
  // down fails.
  length = 128;
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &length, fresh));
  ASSERT_EQ(128u, length);
  EXPECT_EQ(freshData(true), out);
  EXPECT_EQ((Bytes{0x00, 0x03, 0x00, 0x00, 0x01, 0x7F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}),
            Bytes(out.begin(), out.begin() + 12));
  // One byte short: false.
  length = 127;
  EXPECT_FALSE(DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &length, fresh));

  for (bool le : {true, false}) {
    const Bytes golden = freshData(le);
    DDS_TopicQueryData r;
    // The target is filled beforehand, so every member has to be overwritten by the read: the
    // class name goes back to null, two parameters become none, and the GUID returns to zeros.
    fill(&r);
    ASSERT_TRUE(DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(
        &r, reinterpret_cast<const char *>(golden.data()), static_cast<unsigned int>(golden.size())));
    expectEqual(&r, fresh);
    DDS_TopicQueryData_finalize(&r);
    Bytes copy = golden;
    QEXCdrStream st = streamOver(copy);
    EXPECT_TRUE(DDS_TopicQueryDataPlugin_skip(nullptr, &st, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr)) << le;
    EXPECT_EQ(128, QEXCdrStream_getCurrentPositionOffset(&st)) << le;
  }
  DDS_TopicQueryDataPluginSupport_destroy_data(fresh);
}

TEST(TopicQueryTypePlugin, FilledDataRoundTripsAndMeasuresWhatItWrites) {
  DDS_TopicQueryData d;
  fill(&d);
  unsigned int length = 0;
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(nullptr, &length, &d));
  // The extra 16 bytes make sure that the written length comes from the data and not from the room
  // offered.
  Bytes out(length + 16);
  unsigned int written = static_cast<unsigned int>(out.size());
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &written, &d));
  EXPECT_EQ(length, written);
  // Over the fresh 128: the class name "DDSSQL" (12 + 4 + 7 + 1 padding), the expression (24 in
  // place of 8), the parameters (4 + 6 + 2 + 7 + 1 in place of 4), the topic name (12 in place of 8).
  EXPECT_EQ(128u + 24 + 16 + 16 + 4, written);
  // The total is 188. The expression has 17 characters, so its value takes 4 for the length, 18
  // with the zero and 2 of padding, which is 24.
  DDS_TopicQueryData r;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&r));
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(&r, reinterpret_cast<const char *>(out.data()),
                                                                   written));
  expectEqual(&r, &d);

  // The class name adds 20 bytes to a selection: its parameter comes first.
  DDS_TopicQuerySelection s;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  ASSERT_NE(nullptr, DDS_String_replace(&s.filter_expression, "abc"));
  s.filter_class_name = DDS_String_dup("x");
  // Exactly enough: the 44 bytes of the selection with "abc" plus 12 for the extended header, 4
  // for the length, 2 for the text with its zero and 2 of padding.
  Bytes sel(64);
  length = 64;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(sel.data()), &length, &s));
  EXPECT_EQ(64u, length);
  EXPECT_EQ((Bytes{0x01, 0x7F, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                   'x', 0x00, 0x00, 0x00}),
            Bytes(sel.begin() + 4, sel.begin() + 24));

  // A null expression is written as the length 0 alone and reads back as the empty string.
  DDS_String_free(s.filter_expression);
  // The member is still written, since it is not optional, but its value shrinks from 8 bytes to
  // the 4 of the length word, so the total drops from 64 to 60. A null class name, by contrast,
  // leaves its whole parameter out.
  s.filter_expression = nullptr;
  length = 64;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(sel.data()), &length, &s));
  EXPECT_EQ(60u, length);
  DDS_TopicQuerySelection back;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&back));
  ASSERT_TRUE(
      DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(&back, reinterpret_cast<const char *>(sel.data()), length));
  // Null does not survive the round trip for a required string: the reader produces an allocated
  // empty one, so a receiver need not expect null there.
  EXPECT_STREQ("", back.filter_expression);
  EXPECT_STREQ("x", back.filter_class_name);
  // A null parameter is written the same way; the skip takes both null strings.
  setParameters(&s.filter_parameters, {"p", "q"});
  char **second = DDS_StringSeq_get_reference(&s.filter_parameters, 1);
  // The element's string is freed through its slot and the slot then set to null, leaving a
  // sequence of length 2 whose second entry has no string.
  DDS_String_free(*second);
  *second = nullptr;
  sel.assign(128, 0);
  length = 128;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(sel.data()), &length, &s));
  QEXCdrStream st = streamOver(sel);
  // The buffer has 128 bytes but fewer were written. The stream is cut to the written length, so
  // that reaching its end and reaching the end of the list are the same position.
  ASSERT_TRUE(QEXCdrStream_setBufferLength(&st, static_cast<int32_t>(length)) >= 0);
  EXPECT_TRUE(DDS_TopicQuerySelectionPlugin_skip(nullptr, &st, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(static_cast<int32_t>(length), QEXCdrStream_getCurrentPositionOffset(&st));
  ASSERT_TRUE(
      DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(&back, reinterpret_cast<const char *>(sel.data()), length));
  EXPECT_EQ((std::vector<std::string>{"p", ""}), parameters(&back.filter_parameters));
}

TEST(TopicQueryTypePlugin, HeaderFormFollowsTheEndpointsLargestSample) {
  DDS_TopicQuerySelection s;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  ASSERT_NE(nullptr, DDS_String_replace(&s.filter_expression, "abc"));
  struct Case {
    // The largest serialized sample size of the endpoint decides the header form, not the size of
    // the sample being written. Up to 0xFFFF the 16-bit lengths of short headers suffice; from
    // 0x10000 on the extended form is used.
    uint32_t maxSize;
    size_t bytes;
  };
  // Without the encapsulation header, short headers give (4 + 8) + (4 + 4) + 4 = 24 bytes;
  // extended ones give (12 + 8) + (12 + 4) + 4 = 40 for the same values.
  for (const Case &c : {Case{0xFFFF, 24}, Case{0x10000, 40}}) {
    PRESTypePluginDefaultEndpointData ed{};
    ed._serializedSampleMaxSize = c.maxSize;
    Bytes b(64);
    QEXCdrStream st = streamOver(b);
    ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize(&ed, &s, &st, DDS_BOOLEAN_FALSE, ENCAPSULATION_ID_CDR_LE,
                                                        DDS_BOOLEAN_TRUE, nullptr));
    EXPECT_EQ(c.bytes, static_cast<size_t>(QEXCdrStream_getCurrentPositionOffset(&st))) << c.maxSize;
    if (c.maxSize < 0x10000) {
      // Short headers: id 1 with length 8.
      EXPECT_EQ((Bytes{0x01, 0x00, 0x08, 0x00}), Bytes(b.begin(), b.begin() + 4));
    }
    DDS_TopicQuerySelection r;
    ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&r));
    QEXCdrStream in = streamOver(b);
    // Cuts the stream to what was written, so the read cannot run into the unused rest of the 64
    // bytes.
    ASSERT_TRUE(QEXCdrStream_setBufferLength(&in, static_cast<int32_t>(c.bytes)) >= 0);
    // Reading works for both forms: the header in the stream shows which one it is, as the
    // short-header case of the reading rules confirms without any endpoint data.
    ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_deserialize_sample(&ed, &r, &in, DDS_BOOLEAN_FALSE, DDS_BOOLEAN_TRUE,
                                                                 nullptr));
    EXPECT_STREQ("abc", r.filter_expression);
  }
  // A value too long for the short header's 16-bit length is refused, not written with a cut length.
  {
    PRESTypePluginDefaultEndpointData ed{};
    ed._serializedSampleMaxSize = 0xFFFF;
    DDS_TopicQuerySelection big;
    ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&big));
    // The value needs 4 bytes for the length and 70001 for the text with its zero, which is more
    // than the 65535 a 16-bit length can state.
    const std::string longText(70000, 'e');
    ASSERT_NE(nullptr, DDS_String_replace(&big.filter_expression, longText.c_str()));
    // There is ample room for the sample, so the refusal below comes from the header's limit and
    // not from a full buffer.
    Bytes b(80000);
    QEXCdrStream st = streamOver(b);
    EXPECT_FALSE(DDS_TopicQuerySelectionPlugin_serialize(&ed, &big, &st, DDS_BOOLEAN_FALSE, ENCAPSULATION_ID_CDR_LE,
                                                         DDS_BOOLEAN_TRUE, nullptr));
    // In the extended form it fits.
    ed._serializedSampleMaxSize = 0x10000;
    // A new stream starts again at offset 0; the refused attempt may have written part of the list
    // and moved the first stream's position.
    QEXCdrStream st2 = streamOver(b);
    EXPECT_TRUE(DDS_TopicQuerySelectionPlugin_serialize(&ed, &big, &st2, DDS_BOOLEAN_FALSE, ENCAPSULATION_ID_CDR_LE,
                                                        DDS_BOOLEAN_TRUE, nullptr));
  }
  // The outermost list needs the endpoint data that chooses the form.
  Bytes b(64);
  QEXCdrStream st = streamOver(b);
  EXPECT_FALSE(DDS_TopicQuerySelectionPlugin_serialize(nullptr, &s, &st, DDS_BOOLEAN_FALSE, ENCAPSULATION_ID_CDR_LE,
                                                       DDS_BOOLEAN_TRUE, nullptr));
  // Identifiers outside 0 to 3 are refused.
  PRESTypePluginDefaultEndpointData ed{};
  QEXCdrStream st2 = streamOver(b);
  EXPECT_FALSE(DDS_TopicQuerySelectionPlugin_serialize(&ed, &s, &st2, DDS_BOOLEAN_TRUE, 5, DDS_BOOLEAN_TRUE, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Plug-ins: reading parameter lists
// ---------------------------------------------------------------------------------------------
struct ReadCase {
  // One row serves both the read and the skip, which must accept and refuse the same input; the
  // text names the row when a check fails.
  const char *what;
  Bytes bytes;
  bool ok;
};

// A selection list after the header: parts are inserted before member 1.
Bytes selectionWith(const Bytes &before, bool listEnd = true) {
  // The inserted parts must be little-endian and a multiple of 4 bytes long, because the
  // identifier is fixed to 3 and the members behind them are laid out as if aligned.
  Golden g{true, {}};
  g.header(3);
  g.b.insert(g.b.end(), before.begin(), before.end());
  g.extended(1, 8).w32(4).raw({'a', 'b', 'c', 0}).extended(2, 4).w32(0);
  if (listEnd) g.listEnd();
  return g.b;
}

TEST(TopicQueryTypePlugin, ParameterListReadingRules) {
  Golden unknown{true, {}};
  // A short header with an id the selection does not have. Its length of 4 lets the reader step
  // over the value without knowing it.
  unknown.h16(7).h16(4).w32(0xDEADBEEF);
  Golden unknownMu{true, {}};
  // In a short header the must-understand bit is 0x4000 of the 16-bit id, so this is the same
  // unknown member 7 made mandatory. A reader that does not know it has to refuse the whole list.
  unknownMu.h16(0x4007).h16(4).w32(0xDEADBEEF);
  Golden extendedMu{true, {}};
  // In the extended form the same bit sits in the 32-bit id, at 0x40000000, leaving the unknown
  // member 9.
  extendedMu.extended(0x40000009, 4).w32(0);
  Golden ignore{true, {}};
  // This id is stepped over by its length whatever the value holds.
  ignore.h16(0x3F03).h16(4).w32(0xFFFFFFFF);
  Golden shortForm{true, {}};
  shortForm.header(3).h16(1).h16(8).w32(4).raw({'a', 'b', 'c', 0}).h16(2).h16(4).w32(0).listEnd();
  Golden overLong{true, {}};
  // Claims 200 bytes where 8 remain, so the length has to be checked against the buffer before the
  // value is entered.
  overLong.header(3).extended(1, 200).w32(4).raw({'a', 'b', 'c', 0});
  // Two parameters announced, only the count's room in the parameter: the strings would be read
  // from the list end that follows.
  Golden shortParameter{true, {}};
  // The trailing zeros keep the buffer long enough: two empty strings would need 8 bytes and 12
  // follow the count. A check against the end of the buffer would pass; it is the parameter's own
  // length of 4 that must stop the read.
  shortParameter.header(3).extended(2, 4).w32(2).listEnd().w32(0).w32(0);
  // A string longer than the parameter that holds it.
  Golden stringPastParameter{true, {}};
  // The string occupies 8 bytes, all present in the buffer, but its parameter admits just 4.
  stringPastParameter.header(3).extended(1, 4).w32(4).raw({'a', 'b', 'c', 0}).listEnd();
  Golden truncatedHeader{true, {}};
  // The list stops 4 bytes into a 12-byte extended header. That is different from a missing list
  // end, which is accepted when the buffer ends exactly between two parameters.
  truncatedHeader.header(3).extended(1, 8).w32(4).raw({'a', 'b', 'c', 0}).h16(0x7F01).h16(8);

  const ReadCase cases[] = {
      {"unknown id, must-understand clear", selectionWith(unknown.b), true},
      {"unknown id, must-understand set", selectionWith(unknownMu.b), false},
      {"unknown extended id, must-understand set", selectionWith(extendedMu.b), false},
      {"ignore parameter", selectionWith(ignore.b), true},
      {"missing list end", selectionWith({}, false), true},
      {"short headers", shortForm.b, true},
      {"length past the end", overLong.b, false},
      {"parameter shorter than its strings", shortParameter.b, false},
      {"string past its parameter", stringPastParameter.b, false},
      {"header cut short", truncatedHeader.b, false},
  };
  for (const ReadCase &c : cases) {
    // A new sample per row, so that a refused read cannot leave values behind for the next one.
    DDS_TopicQuerySelection r;
    ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&r));
    EXPECT_EQ(c.ok, DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(
                        &r, reinterpret_cast<const char *>(c.bytes.data()), static_cast<unsigned int>(c.bytes.size())) != 0)
        << c.what;
    if (c.ok) {
      EXPECT_STREQ("abc", r.filter_expression) << c.what;
    }
    // Skipping agrees with reading.
    Bytes copy = c.bytes;
    QEXCdrStream st = streamOver(copy);
    EXPECT_EQ(c.ok, DDS_TopicQuerySelectionPlugin_skip(nullptr, &st, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr) != 0)
        << c.what;
    if (c.ok) {
      // A skip that succeeds must use up the whole buffer, also in the row without a list end,
      // where the end of the buffer takes its place.
      EXPECT_EQ(static_cast<int32_t>(copy.size()), QEXCdrStream_getCurrentPositionOffset(&st)) << c.what;
    }
  }

  // The data's list may end with the buffer too, and its skip walks the nested selection.
  Bytes data = freshData(true);
  // Removes the outer list end, the last 4 of the 128 bytes; the nested selection keeps its own.
  data.resize(data.size() - 4);
  DDS_TopicQueryData r;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&r));
  EXPECT_TRUE(DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(&r, reinterpret_cast<const char *>(data.data()),
                                                                   static_cast<unsigned int>(data.size())));
  QEXCdrStream st = streamOver(data);
  EXPECT_TRUE(DDS_TopicQueryDataPlugin_skip(nullptr, &st, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(static_cast<int32_t>(data.size()), QEXCdrStream_getCurrentPositionOffset(&st));
  // A must-understand unknown member inside the nested selection fails the data.
  Bytes bad = freshData(true);
  // The selection starts at offset 16, after 4 bytes of encapsulation and 12 of parameter header.
  // Its first member's marker and length take 4 more, so the id lies in bytes 20 to 23 and becomes
  // 0x40000007 in little-endian.
  bad[20] = 0x07;  // the selection's first member: extended id 1 becomes 7
  bad[23] = 0x40;  // with must-understand
  EXPECT_FALSE(DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(&r, reinterpret_cast<const char *>(bad.data()),
                                                                    static_cast<unsigned int>(bad.size())));
  QEXCdrStream st2 = streamOver(bad);
  EXPECT_FALSE(DDS_TopicQueryDataPlugin_skip(nullptr, &st2, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE, nullptr));
}

// Two selection parameters in one data, each with a class name: the first name is released when
// the second selection is read, and nothing stays behind once the sample is finalized.
TEST(TopicQueryTypePlugin, ARepeatedSelectionLeavesNothingBehind) {
  Golden sel{true, {}};
  // The body is (12 + 8) + (12 + 8) + (12 + 4) + 4 = 60 bytes. The length 2 of the class name
  // counts the letter and its zero; two more bytes pad it.
  sel.extended(0, 8).w32(2).raw({'x', 0, 0, 0}).extended(1, 8).emptyString().extended(2, 4).w32(0).listEnd();
  Golden g{true, {}};
  g.header(3);
  for (int i = 0; i < 2; ++i) {
    g.extended(0, static_cast<uint32_t>(sel.b.size()));
    g.b.insert(g.b.end(), sel.b.begin(), sel.b.end());
  }
  // The sequence number and the GUID are left out, which the read accepts; members do not all have
  // to be present.
  g.extended(2, 8).w32(2).raw({'T', 0, 0, 0}).listEnd();
  // Taken before the sample exists, so that after its scope closes the count must be back at this
  // value; a first class name overwritten without being freed would leave it one higher.
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_TopicQueryData r;
    ASSERT_TRUE(DDS_TopicQueryData_initialize(&r));
    ASSERT_TRUE(DDS_TopicQueryDataPlugin_deserialize_from_cdr_buffer(&r, reinterpret_cast<const char *>(g.b.data()),
                                                                     static_cast<unsigned int>(g.b.size())));
    EXPECT_STREQ("x", r.topic_query_selection.filter_class_name);
    EXPECT_STREQ("T", r.topic_name);
  }
  EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load());
}

TEST(TopicQueryTypePlugin, ParametersReadIntoOwnedAndLoanedSequences) {
  DDS_TopicQuerySelection s;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&s));
  ASSERT_NE(nullptr, DDS_String_replace(&s.filter_expression, "a = %0"));
  // An empty string stands between two others, so its length word and padding have to be handled
  // right for the third string to be found.
  setParameters(&s.filter_parameters, {"one", "", "three"});
  Bytes out(128);
  unsigned int length = 128;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(out.data()), &length, &s));
  unsigned int measured = 0;
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(nullptr, &measured, &s));
  EXPECT_EQ(measured, length);

  DDS_TopicQuerySelection owned;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&owned));
  // The sequence starts with five elements and must end with three: an owned sequence is resized
  // to the count read, down as well as up.
  setParameters(&owned.filter_parameters, {"a", "b", "c", "d", "e"});
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(&owned, reinterpret_cast<const char *>(out.data()),
                                                                        length));
  EXPECT_EQ((std::vector<std::string>{"one", "", "three"}), parameters(&owned.filter_parameters));
  EXPECT_EQ(3, DDS_StringSeq_get_maximum(&owned.filter_parameters)) << "the maximum is exactly the count";

  // A loaned discontiguous buffer takes the strings through its element pointers, within its room.
  char *strings[3] = {DDS_String_dup("?"), DDS_String_dup("?"), DDS_String_dup("?")};
  // The loan is an array of pointers to the string slots, so the read stores its results in the
  // strings array itself. The test keeps ownership of the slots and of the strings in them.
  char **pointers[3] = {&strings[0], &strings[1], &strings[2]};
  DDS_TopicQuerySelection loaned;
  ASSERT_TRUE(DDS_TopicQuerySelection_initialize(&loaned));
  // Lent with length 0 and a maximum of 3. The read sets the length to 3, which fits; it cannot
  // enlarge a buffer it does not own.
  ASSERT_TRUE(DDS_StringSeq_loan_discontiguous(&loaned.filter_parameters, pointers, 0, 3));
  ASSERT_TRUE(DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(&loaned, reinterpret_cast<const char *>(out.data()),
                                                                        length));
  EXPECT_STREQ("three", strings[2]);
  // Serializing through the element pointers gives the same bytes.
  Bytes again(128);
  unsigned int againLength = 128;
  ASSERT_TRUE(
      DDS_TopicQuerySelectionPlugin_serialize_to_cdr_buffer(reinterpret_cast<char *>(again.data()), &againLength, &loaned));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + length), Bytes(again.begin(), again.begin() + againLength));
  // The loan is returned before another is made with the same pointers, and before the sample is
  // destroyed, as the sequence does not own this memory.
  ASSERT_TRUE(DDS_StringSeq_unloan(&loaned.filter_parameters));
  // Room for two only: three parameters do not fit the loan.
  ASSERT_TRUE(DDS_StringSeq_loan_discontiguous(&loaned.filter_parameters, pointers, 0, 2));
  EXPECT_FALSE(DDS_TopicQuerySelectionPlugin_deserialize_from_cdr_buffer(
      &loaned, reinterpret_cast<const char *>(out.data()), length));
  ASSERT_TRUE(DDS_StringSeq_unloan(&loaned.filter_parameters));
  // The strings are freed through the array, since the reads may have replaced the pointers that
  // DDS_String_dup returned at the start.
  for (char *p : strings) DDS_String_free(p);
}

// ---------------------------------------------------------------------------------------------
// Plug-ins: sizes, keys, creation, printing
// ---------------------------------------------------------------------------------------------
TEST(TopicQueryTypePlugin, SizesOfUnboundedMutableTypes) {
  DDS_Boolean overflow = DDS_BOOLEAN_FALSE;
  // The strings and the sequence have no real bound, so all these calls report the same fixed
  // ceiling, whichever type is asked and whether the sample or the key is measured.
  EXPECT_EQ(0x7FFFFBFFu, DDS_TopicQueryDataPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0));
  EXPECT_EQ(0x7FFFFBFFu, DDS_TopicQuerySelectionPlugin_get_serialized_key_max_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0));
  EXPECT_EQ(0x7FFFFBFFu,
            DDS_TopicQueryDataPlugin_get_serialized_sample_max_size_ex(nullptr, &overflow, DDS_BOOLEAN_TRUE, 1, 0));
  EXPECT_TRUE(overflow);
  // Cleared again so that the second check sees the flag set by its own call and not the one left
  // by the first.
  overflow = DDS_BOOLEAN_FALSE;
  EXPECT_EQ(0x7FFFFBFFu,
            DDS_TopicQuerySelectionPlugin_get_serialized_key_max_size_ex(nullptr, &overflow, DDS_BOOLEAN_FALSE, 1, 0));
  EXPECT_TRUE(overflow);

  // The minimum is that of a fresh sample without its class name: 128 less the 4 bytes of the
  // encapsulation header, and 44 less 4 for the selection. With the header included, identifiers 1
  // and 3 are treated alike.
  EXPECT_EQ(124u, DDS_TopicQueryDataPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0));
  EXPECT_EQ(40u, DDS_TopicQuerySelectionPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0));
  EXPECT_EQ(128u, DDS_TopicQueryDataPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0));
  EXPECT_EQ(44u, DDS_TopicQuerySelectionPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 3, 0));
  // From alignment 2 the first header starts 2 bytes on.
  EXPECT_EQ(42u, DDS_TopicQuerySelectionPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_FALSE, 1, 2));
  // Unknown identifiers measure 1.
  EXPECT_EQ(1u, DDS_TopicQueryDataPlugin_get_serialized_sample_min_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0));
  EXPECT_EQ(1u, DDS_TopicQueryDataPlugin_get_serialized_sample_max_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0));
  DDS_TopicQueryData d;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&d));
  EXPECT_EQ(1u, DDS_TopicQueryDataPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_TRUE, 7, 0, &d));
  // A null sample measures 0, which differs from the 1 given for an unknown identifier.
  EXPECT_EQ(0u, DDS_TopicQueryDataPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_TRUE, 1, 0, nullptr));
  EXPECT_EQ(124u, DDS_TopicQueryDataPlugin_get_serialized_sample_size(nullptr, DDS_BOOLEAN_FALSE, 1, 0, &d));
  EXPECT_EQ(PRES_TYPEPLUGIN_NO_KEY, DDS_TopicQueryDataPlugin_get_key_kind());
}

TEST(TopicQueryTypePlugin, KeyOperationsTreatTheWholeSampleAsTheKey) {
  DDS_TopicQueryData d;
  fill(&d);
  PRESTypePluginDefaultEndpointData ed{};
  // A ceiling above 0xFFFF, so the key is written with extended headers, as an endpoint of these
  // unbounded types would do.
  ed._serializedSampleMaxSize = 0x7FFFFBFF;
  Bytes b(256);
  QEXCdrStream st = streamOver(b);
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialize_key(&ed, &d, &st, DDS_BOOLEAN_TRUE, ENCAPSULATION_ID_CDR_BE,
                                                     DDS_BOOLEAN_TRUE, nullptr));
  EXPECT_EQ(0x00, b[0]);
  EXPECT_EQ(0x02, b[1]) << "big-endian CDR is written as the big-endian parameter list";
  // The number of bytes written into the larger buffer; the next read is limited to it.
  const int32_t used = QEXCdrStream_getCurrentPositionOffset(&st);
  DDS_TopicQueryData r;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&r));
  QEXCdrStream in = streamOver(b);
  ASSERT_TRUE(QEXCdrStream_setBufferLength(&in, used) >= 0);
  // The operation takes the address of a pointer to the sample and fills the sample it points to;
  // a null pointer in that place is refused at the end of this test.
  DDS_TopicQueryData *target = &r;
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_deserialize_key(&ed, &target, nullptr, &in, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE,
                                                       nullptr));
  expectEqual(&r, &d);
  // This stream is not shortened, so the read has to stop by itself at the list end and leave the
  // zeros behind it alone.
  QEXCdrStream in2 = streamOver(b);
  DDS_TopicQueryData r2;
  ASSERT_TRUE(DDS_TopicQueryData_initialize(&r2));
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_serialized_sample_to_key(&ed, &r2, &in2, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE,
                                                                nullptr));
  expectEqual(&r2, &d);
  DDS_TopicQueryData *none = nullptr;
  QEXCdrStream in3 = streamOver(b);
  EXPECT_FALSE(DDS_TopicQueryDataPlugin_deserialize(&ed, &none, nullptr, &in3, DDS_BOOLEAN_TRUE, DDS_BOOLEAN_TRUE,
                                                    nullptr));
}

TEST(TopicQueryTypePlugin, CreateDestroyAndPrint) {
  DDS_TypeAllocationParams_t params;
  params.allocate_optional_members = DDS_BOOLEAN_TRUE;
  DDS_TopicQuerySelection *s = DDS_TopicQuerySelectionPluginSupport_create_data_w_params(&params);
  ASSERT_NE(nullptr, s);
  EXPECT_STREQ("", s->filter_class_name);
  // Delete optional members false leaves the class name to the caller.
  char *className = s->filter_class_name;
  // The default record would free the class name along with the sample; the saved pointer is used
  // after the sample is gone and then freed by the test.
  DDS_TypeDeallocationParams_t keep;
  keep.delete_optional_members = DDS_BOOLEAN_FALSE;
  DDS_TopicQuerySelectionPluginSupport_destroy_data_w_params(s, &keep);
  EXPECT_STREQ("", className);
  DDS_String_free(className);

  DDS_TopicQueryData *d = DDS_TopicQueryDataPluginSupport_create_data_ex(DDS_BOOLEAN_TRUE);
  ASSERT_NE(nullptr, d);
  DDS_TopicQueryData src;
  fill(&src);
  // Both ways of copying are run on the same target, so the second one overwrites a sample that is
  // already filled.
  ASSERT_TRUE(DDS_TopicQueryDataPluginSupport_copy_data(d, &src));
  ASSERT_TRUE(DDS_TopicQueryDataPlugin_copy_sample(nullptr, d, &src));
  {
    ApiLogCapture log;
    // The printed text goes to the log, where the capture collects it. The fragments are looked
    // for one by one, which leaves the layout between them open.
    DDS_TopicQueryDataPluginSupport_print_data(d, "query", 0);
    const std::string out = log.text();
    for (const char *part : {"query:", "topic_query_selection:", "filter_class_name: \"DDSSQL\"",
                             "filter_expression: \"x > %0 AND y < %1\"", "filter_parameters", "\"22\"",
                             "sync_sequence_number:", "high: -2", "topic_name: \"Square\"",
                             "original_related_reader_guid:"}) {
      EXPECT_NE(std::string::npos, out.find(part)) << part << "\n" << out;
    }
    log.clear();
    DDS_TopicQuerySelectionPluginSupport_print_data(nullptr, "none", 0);
    // A null sample prints its description and the word NULL instead of failing, and this output
    // is compared in full.
    EXPECT_EQ("none:\nNULL\n", log.text());
  }
  DDS_TopicQueryDataPluginSupport_destroy_data(d);

  // Creation fails cleanly when the heap does.
  for (int64_t n = 0; n < 3; ++n) {
    // The countdown moves the failure from the first allocation to the second and third. A fresh
    // data sample needs three, for itself, its expression and its topic name, so creation is
    // stopped at each stage and must return null every time.
    QEXOsapiHeap_setFailureCountdown(n);
    DDS_TopicQueryData *partial = DDS_TopicQueryDataPluginSupport_create_data();
    // The failure is switched off before the result is checked, so that nothing else that uses
    // this heap is affected.
    QEXOsapiHeap_setFailureCountdown(-1);
    EXPECT_EQ(nullptr, partial) << n;
  }
}

}  // namespace
}  // namespace korvane::test
