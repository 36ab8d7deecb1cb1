// Member information and queries: member counts, ids, types, keys, presence, the member and
// sample descriptions, serialized sizes and members' stored bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/dynamic_data/dynamic_data_buffer.h"
#include "api/dynamic_data/dynamic_data_sample.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/dynamic_data/dynamic_data_binding_support.h"
#include "api/tests/dynamic_data/dynamic_data_buffer_test_support.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "korvane/dds_dynamic_data.h"

namespace {

using bindtest::Owned;
using korvane::test::ApiLogCapture;
using korvane::test::dd::Bytes;

class DynamicDataMemberInfoTest : public ddtest::HeapCheckedTest {
 protected:
  ddtest::Types t;
  // Built from t, so it must stay declared after it: members are constructed in order of
  // declaration and destroyed in reverse.
  bindtest::MoreTypes more{t};
};

// Loads little-endian bytes as the sample's compact data.
void load(DDS_DynamicData *d, const Bytes &b) {
  // The encapsulation is fixed to little-endian, so b must be built in that order. An ASSERT in a
  // helper returns from the helper alone: if loading fails, the calling test is marked failed but
  // runs on.
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DynamicData_initialize_from_bufferI(d, b.bytes().data(), static_cast<DDS_Long>(b.size()), 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_COMPACT));
}

// What a member's description should hold. name is null for an element of a sequence or array
// sample; elements is 0 and elementKind DDS_TK_NULL for a member that is itself neither a sequence
// nor an array.
struct Expected {
  const char *name;
  DDS_Long id;
  DDS_TCKind kind;
  bool exists;
  DDS_UnsignedLong representations;
  DDS_UnsignedLong elements;
  DDS_TCKind elementKind;
};

// name and id are the lookup key: either a name with id 0, or a null name with an id. They are
// separate from e, so a lookup by id still checks the name that comes back. EXPECT_STREQ takes two
// null pointers as equal, which the element rows need.
void expectInfo(DDS_DynamicData *d, const char *name, DDS_Long id, const Expected &e, const std::string &what) {
  DDS_DynamicDataMemberInfo info;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(d, &info, name, id)) << what;
  EXPECT_STREQ(e.name, info.member_name) << what;
  EXPECT_EQ(e.id, info.member_id) << what;
  EXPECT_EQ(e.kind, info.member_kind) << what;
  EXPECT_EQ(e.exists, info.member_exists != 0) << what;
  EXPECT_EQ(e.representations, info.representation_count) << what;
  EXPECT_EQ(e.elements, info.element_count) << what;
  EXPECT_EQ(e.elementKind, info.element_kind) << what;
}

TEST_F(DynamicDataMemberInfoTest, MemberInformationOnEveryFixtureKind) {
  Owned s(t.s);
  // Nothing stored: a struct's declared members all exist; a sequence reports no elements yet.
  EXPECT_EQ(6u, DDS_DynamicData_get_member_count(s.data));
  expectInfo(s.data, "id", 0, {"id", 1, DDS_TK_LONG, true, 1, 0, DDS_TK_NULL}, "S.id empty");
  expectInfo(s.data, "pts", 0, {"pts", 3, DDS_TK_SEQUENCE, true, 1, 0, DDS_TK_SHORT}, "S.pts empty");
  // The array reports its 6 elements with nothing stored, because the number is fixed by its type.
  // The count of pts comes from the data and goes from 0 to 3 once the shorts are set below.
  expectInfo(s.data, nullptr, 4, {"arr", 4, DDS_TK_ARRAY, true, 1, 6, DDS_TK_LONG}, "S.arr by id");
  expectInfo(s.data, "u", 0, {"u", 5, DDS_TK_UNION, true, 1, 0, DDS_TK_NULL}, "S.u");
  const DDS_Short pts[] = {4, 5, 6};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short_array(s.data, "pts", 0, 3, pts));
  expectInfo(s.data, "pts", 0, {"pts", 3, DDS_TK_SEQUENCE, true, 1, 3, DDS_TK_SHORT}, "S.pts stored");

  Owned u(t.u);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_double(u.data, "d", 0, 1.5));
  expectInfo(u.data, "d", 0, {"d", 1, DDS_TK_DOUBLE, true, 1, 0, DDS_TK_NULL}, "U.d held");
  // A union member that is not held is still found and described, with member_exists false. The
  // lookup fails only for a member that the type does not have.
  expectInfo(u.data, "s", 0, {"s", 2, DDS_TK_STRING, false, 1, 0, DDS_TK_NULL}, "U.s not held");

  Owned v(t.v);
  expectInfo(v.data, "x", 0, {"x", 1, DDS_TK_LONG, true, 1, 0, DDS_TK_NULL}, "V.x from the base");
  expectInfo(v.data, nullptr, 3, {"z", 3, DDS_TK_SHORT, true, 1, 0, DDS_TK_NULL}, "V.z");
  // Members of the base are counted with the value type's own, and x is found under its id 1 like
  // a member declared in V itself.
  EXPECT_EQ(3u, DDS_DynamicData_get_member_count(v.data));

  Owned sp(t.sp);
  expectInfo(sp.data, "c", 0, {"c", 7, DDS_TK_SHORT, false, 1, 0, DDS_TK_NULL}, "Sp.c not stored");
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(sp.data, "c", 0, 2));
  expectInfo(sp.data, "c", 0, {"c", 7, DDS_TK_SHORT, true, 1, 0, DDS_TK_NULL}, "Sp.c stored");
  // The kind reported for a member with several representations is that of the first one, here a
  // long, and the count tells that there are two.
  expectInfo(sp.data, "a", 0, {"a", 5, DDS_TK_LONG, false, 2, 0, DDS_TK_NULL}, "Sp.a two representations");
  EXPECT_EQ(2u, DDS_DynamicData_get_member_representation_count(sp.data, "a"));
  // Only stored members count in a sparse sample. c was set above, while a is declared but not
  // stored, so the result is 1.
  EXPECT_EQ(1u, DDS_DynamicData_get_member_count(sp.data));

  Owned m(t.m);
  expectInfo(m.data, "inner", 0, {"inner", 2, DDS_TK_STRUCT, true, 1, 0, DDS_TK_NULL}, "M.inner");

  Owned seq(more.seq);
  EXPECT_EQ(0u, DDS_DynamicData_get_member_count(seq.data)) << "an empty sequence sample";
  const DDS_Long values[] = {9, 8};
  // Elements are addressed by an id that starts at 1, with a null name. Setting ids 1 and 2 makes
  // the length grow from 0 to 2.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(seq.data, nullptr, 1, values[0]));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(seq.data, nullptr, 2, values[1]));
  EXPECT_EQ(2u, DDS_DynamicData_get_member_count(seq.data));
  expectInfo(seq.data, nullptr, 2, {nullptr, 2, DDS_TK_LONG, true, 1, 0, DDS_TK_NULL}, "seq element 2");

  Owned arr(t.longArray23);
  // An array sample has its full 2 * 3 elements from the start, unlike the sequence sample above,
  // which begins at 0. The last valid id is 6 and not 5.
  EXPECT_EQ(6u, DDS_DynamicData_get_member_count(arr.data));
  expectInfo(arr.data, nullptr, 6, {nullptr, 6, DDS_TK_LONG, true, 1, 0, DDS_TK_NULL}, "array element 6");

  Owned alias(more.aliasSeq);
  // Aliases are resolved both for the member and for its elements: the answer names the sequence
  // and the long behind them, not an alias kind.
  expectInfo(alias.data, "s", 0, {"s", 1, DDS_TK_SEQUENCE, true, 1, 0, DDS_TK_LONG}, "alias of a sequence of alias");

  Owned unbounded(t.unbounded);
  const DDS_Long many[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long_array(unbounded.data, "values", 0, 5, many));
  expectInfo(unbounded.data, "text", 0, {"text", 1, DDS_TK_STRING, true, 1, 0, DDS_TK_NULL}, "Unbounded.text");
  expectInfo(unbounded.data, "values", 0, {"values", 2, DDS_TK_SEQUENCE, true, 1, 5, DDS_TK_LONG},
             "Unbounded.values");

  // A sample with a bound member may still be asked.
  DDS_DynamicData view(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY);
  // Binding arr must not block queries on s, so pts still reports the 3 shorts stored earlier. The
  // unbind gives s back for the calls after it.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_bind_complex_member(s.data, &view, "arr", 0));
  expectInfo(s.data, "pts", 0, {"pts", 3, DDS_TK_SEQUENCE, true, 1, 3, DDS_TK_SHORT}, "S.pts while arr is bound");
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_unbind_complex_member(s.data, &view));

  DDS_DynamicDataMemberInfo info;
  ApiLogCapture log;
  // A name the type lacks gives NO_DATA together with a message, while a null info pointer is a
  // bad parameter. Callers can tell an absent member from a wrong call.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, DDS_DynamicData_get_member_info(s.data, &info, "nope", 0));
  EXPECT_TRUE(log.contains("DDS_DynamicData_get_member_info:field nope (id=0) not found")) << log.text();
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_get_member_info(s.data, nullptr, "id", 0));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: info"));
}

TEST_F(DynamicDataMemberInfoTest, MemberInformationByIndex) {
  DDS_DynamicDataMemberInfo info;
  Owned u(t.u);
  // A union has a single position whatever it holds: index 0 is the default member while the union
  // is empty and the held member once one is set, as with s below. Index 1 fails without a
  // message.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(u.data, &info, 0));
  EXPECT_STREQ("o", info.member_name) << "an empty union describes its default member";
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_member_info_by_index(u.data, &info, 1));
    EXPECT_EQ("", log.text());
  }
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(u.data, "s", 0, "abc"));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(u.data, &info, 0));
  EXPECT_STREQ("s", info.member_name);
  EXPECT_TRUE(info.member_exists);

  Owned s(t.s);
  const DDS_Short pts[] = {1, 2};
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short_array(s.data, "pts", 0, 2, pts));
  // The index starts at 0 and the ids of this struct at 1, so index 2 is pts with id 3. The same
  // step explains the message below, where index 6 is looked up as id 7.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(s.data, &info, 2));
  EXPECT_STREQ("pts", info.member_name);
  EXPECT_EQ(2u, info.element_count);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(s.data, &info, 5));
  EXPECT_STREQ("p", info.member_name);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_member_info_by_index(s.data, &info, 6));
    EXPECT_TRUE(log.contains("field <no name> (id=7) not found")) << log.text();
  }

  // Sparse records in storage order; a free record is no member.
  Owned sp(t.sp);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(sp.data, "c", 0, 2));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(sp.data, "b1", 0, 3));
  // c was set first and has index 0, so b1 is at index 1 although its id is 10. In a sparse sample
  // an index says nothing about the id.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(sp.data, &info, 1));
  EXPECT_STREQ("b1", info.member_name);
  EXPECT_EQ(10, info.member_id);
  ApiLogCapture log;
  // Two records are stored, so index 5 is out of range. The message speaks of the index, where a
  // struct reports the id it looked for.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_member_info_by_index(sp.data, &info, 5));
  EXPECT_TRUE(log.contains("index 5 out of range")) << log.text();
  Owned freed(t.sp);
  // Each record is an id, a length and that many bytes. The first has id 0xFFFF and 4 bytes, the
  // second is c with id 7, whose 4 bytes are the short 2 and two bytes of padding.
  const Bytes records = Bytes().u16(0xFFFF).u16(4).u32(0).u16(7).u16(4).u16(2).u16(0).u16(0x7FFF).u16(0);
  ASSERT_EQ(DDS_RETCODE_OK,
            DDS_DynamicData_initialize_from_bufferI(freed.data, records.bytes().data(),
                                                    static_cast<DDS_Long>(records.size()), 0,
                                                    DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                    DDS_DYNAMIC_DATA_SECTION_KIND_SPARSE));
  // The free record keeps its place in the numbering: index 0 gives an error that names id 65535,
  // and c is still found at index 1. A loop over indexes must therefore go on after such an error.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_member_info_by_index(freed.data, &info, 0));
  EXPECT_TRUE(log.contains("field <no name> (id=65535) not found")) << log.text();
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info_by_index(freed.data, &info, 1));
  EXPECT_STREQ("c", info.member_name);
}

TEST_F(DynamicDataMemberInfoTest, RepresentationInformationBeyondTheFirstIsABadParameter) {
  Owned sp(t.sp);
  DDS_DynamicDataMemberInfo byName;
  DDS_DynamicDataMemberInfo first;
  // Representation 0 is the same description that the lookup by name gives, so the two results are
  // compared field by field.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(sp.data, &byName, "a", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_representation_info(sp.data, &first, "a", 0));
  EXPECT_EQ(byName.member_id, first.member_id);
  EXPECT_EQ(byName.member_kind, first.member_kind);
  EXPECT_EQ(byName.representation_count, first.representation_count);
  ApiLogCapture log;
  DDS_DynamicDataMemberInfo second;
  // A marker value that no lookup would return. It shows that the refused call leaves the caller's
  // structure alone, although a does report two representations.
  second.member_id = -5;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_get_member_representation_info(sp.data, &second, "a", 1));
  EXPECT_EQ(-5, second.member_id) << "nothing written";
  // Has to stand before the next call: that one logs a message about the null name, while the
  // refusal of representation 1 is silent.
  EXPECT_EQ("", log.text());
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_get_member_representation_info(sp.data, &second, nullptr, 0));
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: member_name"));
}

TEST_F(DynamicDataMemberInfoTest, TypesKeysRequiredAndPresence) {
  Owned s(t.s);
  const DDS_TypeCode *type = nullptr;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_type(s.data, &type, "p", 0));
  EXPECT_TRUE(DDS_TypeCode_equal(t.point, type, nullptr));
  // An unknown name is a bad parameter here and in is_member_key, where get_member_info answers
  // NO_DATA for the same mistake. Code that switches between these calls cannot keep the same
  // check.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_get_member_type(s.data, &type, "nope", 0));
  DDS_Boolean key = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_is_member_key(s.data, &key, "id", 0));
  EXPECT_TRUE(key);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_is_member_key(s.data, &key, nullptr, 2));
  EXPECT_FALSE(key);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_is_member_key(s.data, &key, "nope", 0));
  // Starts at -1 so that the 0 below is known to have been written by the call.
  DDS_Long required = -1;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_is_member_required(s.data, &required, "p", 0));
  EXPECT_EQ(0, required);
  // Without a tree: a struct's declared member exists; a sparse one when stored.
  Owned h(more.holder);
  EXPECT_TRUE(DDS_DynamicData_member_exists(h.data, "n", 0));
  EXPECT_FALSE(DDS_DynamicData_member_exists(h.data, "nope", 0));
  EXPECT_TRUE(DDS_DynamicData_member_exists_in_type(h.data, "pos", 0));
  // This query looks at the type, where id 4 is not declared; it does not ask what is stored.
  EXPECT_FALSE(DDS_DynamicData_member_exists_in_type(h.data, nullptr, 4));
  Owned sp(t.sp);
  EXPECT_FALSE(DDS_DynamicData_member_exists(sp.data, "c", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(sp.data, "c", 0, 1));
  EXPECT_TRUE(DDS_DynamicData_member_exists(sp.data, "c", 0));
  // With a tree: an optional member once set, in its description too.
  EXPECT_TRUE(DDS_DynamicData_member_exists(s.data, "name", 0));
  EXPECT_FALSE(DDS_DynamicData_member_exists(s.data, "p", 0));
  DDS_DynamicDataMemberInfo info;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "p", 0));
  EXPECT_FALSE(info.member_exists) << "an unset optional member";
  // Setting a member inside p through the dotted path brings p itself into being. From then on
  // both the presence query and the description report it as existing.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s.data, "p.x", 0, 1));
  EXPECT_TRUE(DDS_DynamicData_member_exists(s.data, "p", 0));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "p", 0));
  EXPECT_TRUE(info.member_exists);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, "name", 0));
  EXPECT_TRUE(info.member_exists) << "a required member, stored or not";
}

TEST_F(DynamicDataMemberInfoTest, SampleInformationAndSerializedSizes) {
  Owned pair(more.pair);
  EXPECT_EQ(0, DDS_DynamicData_get_reserved(pair.data));
  EXPECT_TRUE(DDS_DynamicData_is_storage_optimizedI(pair.data)) << "no data";
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(pair.data, "id", 0, 7));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_double(pair.data, "x", 0, 1.5));
  DDS_DynamicDataInfo info;
  // id takes bytes 0 to 3, padding 4 to 7 and x 8 to 15. The stored size of 16 thus includes the
  // padding, and the serialized sizes below come to the same number.
  DDS_DynamicData_get_info(pair.data, &info);
  EXPECT_EQ(2, info.member_count);
  EXPECT_EQ(16, info.stored_size);
  EXPECT_EQ(DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND, info.encapsulation_kind);
  EXPECT_TRUE(info.storage_optimized);
  EXPECT_EQ(16u, DDS_DynamicData_get_serialized_size(pair.data, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                     DDS_BOOLEAN_FALSE));
  EXPECT_EQ(DDS_DynamicData_get_serialized_size(pair.data, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND,
                                                DDS_BOOLEAN_FALSE),
            DDS_DynamicData_get_serialized_size(pair.data, DDS_DYNAMIC_DATA_ENCAPSULATION_KIND_DEFAULT,
                                                DDS_BOOLEAN_FALSE));
  // The byte order changes the order inside the values and not their layout, so the big-endian
  // size is 16 as well.
  EXPECT_EQ(16u, DDS_DynamicData_get_serialized_size_with_alignI(pair.data, DDS_DYNAMIC_DATA_CDR_BE_ENCAPSULATION_KIND,
                                                                 DDS_BOOLEAN_TRUE, 0, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(DDS_DynamicData_get_serialized_size(pair.data, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND, DDS_BOOLEAN_TRUE),
            DDS_DynamicData_get_serialized_sample_size(pair.data, DDS_DYNAMIC_DATA_CDR_LE_ENCAPSULATION_KIND));
  ApiLogCapture log;
  // 0 is the error result of the size calls, told apart from a real size just by the message in
  // the log.
  EXPECT_EQ(0u, DDS_DynamicData_get_serialized_size(pair.data, 2, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("DDS_DynamicData_get_serialized_size:ERROR: Bad parameter: encapsulation_kind"));
  // The precondition refuses an alignment below -1, so -1 itself is accepted and this call is
  // about the encapsulation kind 5. The next call breaks the precondition with -2.
  EXPECT_EQ(0u, DDS_DynamicData_get_serialized_size_with_alignI(pair.data, 5, DDS_BOOLEAN_TRUE, -1, DDS_BOOLEAN_FALSE));
  EXPECT_EQ(0u, DDS_DynamicData_get_serialized_size_with_alignI(pair.data, 1, DDS_BOOLEAN_TRUE, -2, DDS_BOOLEAN_FALSE));
  EXPECT_TRUE(log.contains("!precondition: self == (0) || initial_align < -1")) << log.text();
  // A member moved to the sparse section: no longer the serialized form.
  Owned h(more.holder);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(h.data, "n.text", 0, "a"));
  ASSERT_TRUE(DDS_DynamicData_is_storage_optimizedI(h.data));
  // The text first takes 2 bytes with its terminator and now needs 13, more than its old place
  // holds. The check on the line before makes sure that this second set is what ends the optimized
  // form.
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_string(h.data, "n.text", 0, "a longer one"));
  EXPECT_FALSE(DDS_DynamicData_is_storage_optimizedI(h.data));
}

TEST_F(DynamicDataMemberInfoTest, SerializedMembersPointAtTheAlignedValue) {
  Owned pair(more.pair);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(pair.data, "id", 0, 7));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_double(pair.data, "x", 0, 1.5));
  // Taken after both sets, so that it refers to the storage that holds the finished values.
  char *storage = DDS_DynamicDataBuffer_get_storage(&pair.data->_buffer);
  char *bytes = nullptr;
  // Starts at 99 so that the 0 expected below must have been written by the call and is not left
  // over.
  DDS_UnsignedLong size = 99;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_serialized_member(pair.data, &bytes, &size, "x", 0));
  // id ends at 4 and the double is aligned to 8. The pointer skips the 4 padding bytes, so a
  // caller can read the value directly from where it points.
  EXPECT_EQ(storage + 8, bytes);
  EXPECT_EQ(0u, size) << "a compact member's size is not known";
  // Cleared so that the pointer from the first call cannot satisfy the next check. The size
  // argument may be null, whereas a null bytes pointer is refused at the end of this test.
  bytes = nullptr;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_serialized_member(pair.data, &bytes, nullptr, "x", 0));
  EXPECT_EQ(storage + 8, bytes) << "aligned without a size request too";
  double x = 0;
  memcpy(&x, bytes, sizeof x);
  EXPECT_EQ(1.5, x);
  Owned sp(t.sp);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_short(sp.data, "c", 0, 2));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_serialized_member(sp.data, &bytes, &size, "c", 0));
  // The short takes 2 bytes, but its record is padded to 4, and it is the record's size that is
  // returned.
  EXPECT_EQ(4u, size) << "a sparse record's size";
  ApiLogCapture log;
  // b1 is declared but not stored, so there are no bytes to point at and the result is NO_DATA.
  // get_member_info succeeds in the same situation and reports member_exists as false.
  EXPECT_EQ(DDS_RETCODE_NO_DATA, DDS_DynamicData_get_serialized_member(sp.data, &bytes, &size, "b1", 0));
  EXPECT_TRUE(log.contains("field b1 (id=0) not found"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DynamicData_get_serialized_member(sp.data, nullptr, &size, "c", 0));
}

TEST_F(DynamicDataMemberInfoTest, MalformedStoredBytesGiveErrorsAndLeaveTheSampleUsable) {
  struct Row {
    const char *what;
    const DDS_TypeCode *type;
    Bytes bytes;
    const char *member;
  };
  // Each row starts with a sound id of 1, which the end of the loop reads back. After "ab" the
  // count of pts lies at offset 12. The row above the bound carries all 22 bytes of its 11 shorts,
  // so the bound alone fails it; in the arr row the bad length of name stops the walk on its way;
  // the double has 4 of its 8 bytes.
  const std::vector<Row> rows = {
      {"sequence count 2^31 - 1 with 4 bytes behind", t.s, Bytes().u32(1).str("ab").u32(0x7FFFFFFF).u32(0), "pts"},
      {"sequence above its bound", t.s, Bytes().u32(1).str("ab").u32(11).fill(22, 0), "pts"},
      {"string length beyond the data", t.s, Bytes().u32(1).u32(500).u8('a'), "name"},
      {"string length 0", t.s, Bytes().u32(1).u32(0), "name"},
      {"string without its terminator", t.s, Bytes().u32(1).u32(3).u8('a').u8('b').u8('c'), "name"},
      {"walk cut short before the member", t.s, Bytes().u32(1).u32(0x7FFFFFFF).u32(0), "arr"},
      {"a cut-short double", more.pair, Bytes().u32(1).u32(0).u32(0), "x"},
  };
  for (const Row &row : rows) {
    Owned s(row.type);
    load(s.data, row.bytes);
    ApiLogCapture log;
    QEXOsapiHeapStat before{};
    QEXOsapiHeap_statGet(&before);
    // The high watermark covers the whole process and does not fall. If earlier work had already
    // left it 1 MiB or more above the current usage, the comparison after the calls would fail
    // without any fault in them.
    ASSERT_LT(before.highWatermark - before.currentUsage, 1 << 20) << "the watermark cannot show this test's peak";
    DDS_DynamicDataMemberInfo info;
    // 77 is a marker: on an error the call must leave element_count as it was, so a caller is not
    // handed the false count from the data.
    info.element_count = 77;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_member_info(s.data, &info, row.member, 0)) << row.what;
    EXPECT_EQ(77u, info.element_count) << row.what;
    char *bytes = nullptr;
    DDS_UnsignedLong size = 0;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DynamicData_get_serialized_member(s.data, &bytes, &size, row.member, 0))
        << row.what;
    EXPECT_EQ(nullptr, bytes) << row.what;
    EXPECT_TRUE(log.contains("stream error trying to access member")) << row.what << "\n" << log.text();
    QEXOsapiHeapStat after{};
    QEXOsapiHeap_statGet(&after);
    // Shows that no memory was requested on the word of a stored count. A buffer for 2^31 - 1
    // shorts would take nearly 4 GiB, far above the limit of 1 MiB.
    EXPECT_LT(after.highWatermark - before.currentUsage, 1 << 20) << row.what;
    // Still usable: the first member reads and a new value replaces the bad bytes.
    DDS_Long id = 0;
    // id lies before the bad bytes, so reading it does not have to walk over them.
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_long(s.data, &id, "id", 0)) << row.what;
    EXPECT_EQ(1, id) << row.what;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_clear_all_members(s.data)) << row.what;
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_set_long(s.data, "id", 0, 2)) << row.what;
    // The lookup that failed above succeeds once the sample was cleared and id set anew, so an
    // error leaves nothing behind that blocks later calls.
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DynamicData_get_member_info(s.data, &info, row.member, 0)) << row.what;
  }
}

}  // namespace
