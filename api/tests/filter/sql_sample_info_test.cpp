// Filter sample information: the default value, copy and equality, the conversion from the
// presentation layer's record, the argument checks and the static type code.
#include "korvane/dds_filter_sample_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "api/filter/sql_layout.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_typecode_index.h"
#include "presentation/values/value_types.h"

namespace {

using korvane::test::ApiLogCapture;

DDS_GUID_t guidOf(uint8_t first) {
  DDS_GUID_t g{};
  for (int i = 0; i < 16; ++i) {
    g.value[i] = static_cast<uint8_t>(first + i);
  }
  return g;
}

// A value with every field distinct from the default and from each other.
DDS_FilterSampleInfo sampleValue() {
  DDS_FilterSampleInfo v;
  v.related_sample_identity.writer_guid = guidOf(0x10);
  v.related_sample_identity.sequence_number = {7, 0x80000001u};
  v.related_source_guid = guidOf(0x40);
  v.related_reader_guid = guidOf(0x70);
  v.priority = -12;
  return v;
}

void expectDefault(const DDS_FilterSampleInfo &v) {
  EXPECT_EQ(-1, v.related_sample_identity.sequence_number.high);
  EXPECT_EQ(0xFFFFFFFFu, v.related_sample_identity.sequence_number.low);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(0, v.related_sample_identity.writer_guid.value[i]) << i;
    EXPECT_EQ(0, v.related_source_guid.value[i]) << i;
    EXPECT_EQ(0, v.related_reader_guid.value[i]) << i;
  }
  EXPECT_EQ(0, v.priority);
}

TEST(SqlSampleInfoTest, InitializeSetsTheDefaultOverAnyContent) {
  DDS_FilterSampleInfo v = sampleValue();
  DDS_FilterSampleInfo_initialize(&v);
  expectDefault(v);
  expectDefault(DDS_FilterSampleInfo());
  expectDefault(DDS_FILTER_SAMPLE_INFO_DEFAULT);
  DDS_FilterSampleInfo_finalize(&v);
  expectDefault(v);
}

TEST(SqlSampleInfoTest, EqualityComparesEveryField) {
  EXPECT_TRUE(DDS_FilterSampleInfo_equals(nullptr, nullptr));
  const DDS_FilterSampleInfo base = sampleValue();
  EXPECT_FALSE(DDS_FilterSampleInfo_equals(&base, nullptr));
  EXPECT_FALSE(DDS_FilterSampleInfo_equals(nullptr, &base));
  EXPECT_TRUE(DDS_FilterSampleInfo_equals(&base, &base));
  DDS_FilterSampleInfo same = sampleValue();
  EXPECT_TRUE(DDS_FilterSampleInfo_equals(&base, &same));

  struct Change {
    const char *what;
    void (*apply)(DDS_FilterSampleInfo *);
  };
  const Change changes[] = {
      {"writer guid, first octet", [](DDS_FilterSampleInfo *v) { v->related_sample_identity.writer_guid.value[0] ^= 1; }},
      {"writer guid, last octet", [](DDS_FilterSampleInfo *v) { v->related_sample_identity.writer_guid.value[15] ^= 1; }},
      {"sequence number high", [](DDS_FilterSampleInfo *v) { v->related_sample_identity.sequence_number.high += 1; }},
      {"sequence number low", [](DDS_FilterSampleInfo *v) { v->related_sample_identity.sequence_number.low += 1; }},
      {"source guid", [](DDS_FilterSampleInfo *v) { v->related_source_guid.value[9] ^= 0x80; }},
      {"reader guid", [](DDS_FilterSampleInfo *v) { v->related_reader_guid.value[15] ^= 0x80; }},
      {"priority", [](DDS_FilterSampleInfo *v) { v->priority = 0; }},
  };
  for (const Change &c : changes) {
    DDS_FilterSampleInfo other = sampleValue();
    c.apply(&other);
    EXPECT_FALSE(DDS_FilterSampleInfo_equals(&base, &other)) << c.what;
    EXPECT_FALSE(DDS_FilterSampleInfo_equals(&other, &base)) << c.what;
  }
}

TEST(SqlSampleInfoTest, CopyTakesEveryFieldAndChecksItsArguments) {
  const DDS_FilterSampleInfo src = sampleValue();
  DDS_FilterSampleInfo dst;
  EXPECT_EQ(&dst, DDS_FilterSampleInfo_copy(&dst, &src));
  EXPECT_TRUE(DDS_FilterSampleInfo_equals(&dst, &src));
  EXPECT_EQ(0x10, dst.related_sample_identity.writer_guid.value[0]);
  EXPECT_EQ(0x7F, dst.related_reader_guid.value[15]);
  EXPECT_EQ(-12, dst.priority);

  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_FilterSampleInfo_copy(nullptr, &src));
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: self"));
  DDS_FilterSampleInfo untouched;
  EXPECT_EQ(nullptr, DDS_FilterSampleInfo_copy(&untouched, nullptr));
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: src"));
  expectDefault(untouched);
  DDS_FilterSampleInfo_initialize(nullptr);
  EXPECT_EQ(2, log.count("ERROR: Bad parameter: self"));
  EXPECT_EQ(1, log.count("DDS_FilterSampleInfo_initialize"));
}

TEST(SqlSampleInfoTest, FromThePresentationRecordFieldForField) {
  PRESFilterSampleInfo pres{};
  for (int i = 0; i < 16; ++i) {
    pres.relatedOriginalVirtualWriterGuid.value[i] = static_cast<uint8_t>(0xA0 + i);
    pres.relatedSourceGuid.value[i] = static_cast<uint8_t>(0x20 + i);
    pres.relatedReaderGuid.value[i] = static_cast<uint8_t>(0x50 + i);
  }
  pres.relatedOriginalVirtualSn.high = -3;
  pres.relatedOriginalVirtualSn.low = 0xFEDCBA98u;
  pres.priority = 0x7FFFFFFF;

  DDS_FilterSampleInfo v;
  DDS_FilterSampleInfo_from_pres_filter_sample_info(&v, &pres);
  EXPECT_EQ(0, std::memcmp(pres.relatedOriginalVirtualWriterGuid.value, v.related_sample_identity.writer_guid.value, 16));
  EXPECT_EQ(0, std::memcmp(pres.relatedSourceGuid.value, v.related_source_guid.value, 16));
  EXPECT_EQ(0, std::memcmp(pres.relatedReaderGuid.value, v.related_reader_guid.value, 16));
  EXPECT_EQ(-3, v.related_sample_identity.sequence_number.high);
  EXPECT_EQ(0xFEDCBA98u, v.related_sample_identity.sequence_number.low);
  EXPECT_EQ(0x7FFFFFFF, v.priority);

  ApiLogCapture log;
  DDS_FilterSampleInfo untouched;
  DDS_FilterSampleInfo_from_pres_filter_sample_info(&untouched, nullptr);
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: other"));
  expectDefault(untouched);
  DDS_FilterSampleInfo_from_pres_filter_sample_info(nullptr, &pres);
  EXPECT_EQ(1, log.count("ERROR: Bad parameter: self"));
}

// A member's name, kind and, for named kinds, its type's name.
struct MemberRow {
  const char *name;
  DDS_TCKind kind;
  const char *typeName;
};

void expectMembers(const DDS_TypeCode *tc, const char *name, const std::initializer_list<MemberRow> &rows) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  ASSERT_NE(nullptr, tc) << name;
  EXPECT_EQ(DDS_TK_STRUCT, DDS_TypeCode_kind(tc, &ex)) << name;
  EXPECT_STREQ(name, DDS_TypeCode_name(tc, &ex));
  ASSERT_EQ(rows.size(), DDS_TypeCode_member_count(tc, &ex)) << name;
  DDS_UnsignedLong i = 0;
  for (const MemberRow &row : rows) {
    EXPECT_STREQ(row.name, DDS_TypeCode_member_name(tc, i, &ex)) << name;
    const DDS_TypeCode *type = DDS_TypeCode_member_type(tc, i, &ex);
    ASSERT_NE(nullptr, type) << row.name;
    EXPECT_EQ(row.kind, DDS_TypeCode_kind(type, &ex)) << row.name;
    if (row.typeName != nullptr) {
      EXPECT_STREQ(row.typeName, DDS_TypeCode_name(type, &ex)) << row.name;
    }
    EXPECT_TRUE(DDS_TypeCode_is_member_required(tc, i, &ex)) << row.name;
    EXPECT_FALSE(DDS_TypeCode_is_member_key(tc, i, &ex)) << row.name;
    EXPECT_FALSE(DDS_TypeCode_is_member_pointer(tc, i, &ex)) << row.name;
    EXPECT_EQ(DDS_EXCEPTION_NONE, ex) << row.name;
    ++i;
  }
}

TEST(SqlSampleInfoTest, TypeCodeDescribesTheIdentityFieldsOnly) {
  const DDS_TypeCode *tc = DDS_FilterSampleInfo_get_typecode();
  EXPECT_EQ(tc, DDS_FilterSampleInfo_get_typecode());
  expectMembers(tc, "DDS_FilterSampleInfo",
                {{"related_sample_identity", DDS_TK_STRUCT, "DDS_SampleIdentity"},
                 {"related_source_guid", DDS_TK_STRUCT, "DDS_GUID"},
                 {"related_reader_guid", DDS_TK_STRUCT, "DDS_GUID"}});
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  EXPECT_EQ(-1, DDS_TypeCode_find_member_by_name(tc, "priority", &ex));
  EXPECT_EQ(2, DDS_TypeCode_find_member_by_name(tc, "related_reader_guid", &ex));

  const DDS_TypeCode *identity = DDS_TypeCode_member_type(tc, 0, &ex);
  expectMembers(identity, "DDS_SampleIdentity",
                {{"writer_guid", DDS_TK_STRUCT, "DDS_GUID"}, {"sequence_number", DDS_TK_STRUCT, "DDS_SequenceNumber"}});
  const DDS_TypeCode *guid = DDS_TypeCode_member_type(identity, 0, &ex);
  EXPECT_EQ(guid, DDS_TypeCode_member_type(tc, 1, &ex));
  EXPECT_EQ(guid, DDS_TypeCode_member_type(tc, 2, &ex));
  expectMembers(guid, "DDS_GUID", {{"value", DDS_TK_ARRAY, nullptr}});
  const DDS_TypeCode *octets = DDS_TypeCode_member_type(guid, 0, &ex);
  EXPECT_EQ(1u, DDS_TypeCode_array_dimension_count(octets, &ex));
  EXPECT_EQ(16u, DDS_TypeCode_array_dimension(octets, 0, &ex));
  EXPECT_EQ(DDS_TK_OCTET, DDS_TypeCode_kind(DDS_TypeCode_content_type(octets, &ex), &ex));
  expectMembers(DDS_TypeCode_member_type(identity, 1, &ex), "DDS_SequenceNumber",
                {{"high", DDS_TK_LONG, nullptr}, {"low", DDS_TK_ULONG, nullptr}});
  EXPECT_EQ(DDS_EXCEPTION_NONE, ex);
}

TEST(SqlSampleInfoTest, TheFilterLayoutOfTheTypeCodeIsTheStructure) {
  // The filter reads "@" fields at the offsets the layout computes from the type code: they must be
  // the structure's own, and the type code must end where priority begins.
  DDS_SqlTypeSupportGlobalUnionMap *map = DDS_SqlTypeSupportGlobalUnionMap_new();
  ASSERT_NE(nullptr, map);
  DDS_SqlTypeSupport_DynamicType *tree = DDS_SqlTypeSupport_create_dynamic_type(
      DDS_FilterSampleInfo_get_typecode(), &DDS_SQL_TYPE_SUPPORT_ALIGNMENT_DEFAULT, map);
  ASSERT_NE(nullptr, tree);
  size_t size = 0;
  EXPECT_EQ(0, DDS_TypeCode_get_type_size(tree, &size));
  EXPECT_EQ(offsetof(DDS_FilterSampleInfo, priority), size);
  ASSERT_EQ(3u, tree->member_count);
  size_t offset = 0;
  const size_t expected[] = {offsetof(DDS_FilterSampleInfo, related_sample_identity),
                             offsetof(DDS_FilterSampleInfo, related_source_guid),
                             offsetof(DDS_FilterSampleInfo, related_reader_guid)};
  for (DDS_UnsignedLong i = 0; i < 3; ++i) {
    const DDS_UnsignedLong alignment = tree->members[i]->alignment;
    offset = alignment > 1 ? (offset + alignment - 1) / alignment * alignment : offset;
    EXPECT_EQ(expected[i], offset) << i;
    size_t memberSize = 0;
    EXPECT_EQ(0, DDS_TypeCode_get_member_size(tree, tree->members[i], &memberSize));
    offset += memberSize;
  }
  DDS_SqlTypeSupport_delete_dynamic_type(tree);
  DDS_SqlTypeSupportGlobalUnionMap_delete(map);
}

}  // namespace
