// The member lists of the type-code factory: slot defaults, whole-value copies that share names and
// type codes, and union members whose labels every copy owns for itself.
#include <gtest/gtest.h>

#include "api/seq/typecode_member_seq.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_typecode_factory.h"
#include "platform/heap.h"

namespace {

int64_t outstanding() { return QEXOsapiHeap_g_outstandingAllocations.load(); }

TEST(TypeCodeMemberSeq, NewSlotsHoldTheDefaults) {
  DDS_StructMemberSeq s;
  ASSERT_TRUE(s.ensure_length(3, 3));
  DDS_ValueMemberSeq v;
  ASSERT_TRUE(v.ensure_length(3, 3));
  DDS_EnumMemberSeq e;
  ASSERT_TRUE(e.ensure_length(3, 3));
  DDS_UnionMemberSeq u;
  ASSERT_TRUE(u.ensure_length(3, 3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nullptr, s[i].name);
    EXPECT_EQ(nullptr, s[i].type);
    EXPECT_EQ(0, s[i].is_pointer);
    EXPECT_EQ(-1, s[i].bits);
    EXPECT_EQ(0, s[i].is_key);
    EXPECT_EQ(0x7FFFFFFF, s[i].id);
    EXPECT_EQ(0, s[i].is_optional);
    EXPECT_EQ(-1, v[i].bits);
    EXPECT_EQ(0x7FFFFFFF, v[i].id);
    EXPECT_EQ(1, v[i].visibility);
    EXPECT_EQ(nullptr, e[i].name);
    EXPECT_EQ(0, e[i].ordinal);
    EXPECT_EQ(nullptr, u[i].name);
    EXPECT_EQ(nullptr, u[i].type);
    EXPECT_EQ(0, u[i].labels.length());
    EXPECT_EQ(0, u[i].labels.maximum());
    EXPECT_TRUE(u[i].labels.has_ownership());
  }
  // Element parameters changed at maximum 0 leave the defaults as they are.
  DDS_StructMemberSeq p;
  DDS_TypeAllocationParams_t params = p.element_allocation_params();
  params.allocate_pointers = !params.allocate_pointers;
  ASSERT_TRUE(p.element_allocation_params(params));
  ASSERT_TRUE(p.ensure_length(1, 1));
  EXPECT_EQ(0x7FFFFFFF, p[0].id);
  EXPECT_EQ(-1, p[0].bits);
}

TEST(TypeCodeMemberSeq, CopiesShareNamesAndTypeCodes) {
  const int64_t start = outstanding();
  static char a[] = "a";
  static char b[] = "b";
  {
    DDS_StructMemberSeq s;
    ASSERT_TRUE(s.ensure_length(2, 2));
    s[0].name = a;
    s[0].type = &DDS_g_tc_long;
    s[0].id = 4;
    s[1].name = b;
    s[1].type = &DDS_g_tc_double;
    s[1].is_key = DDS_BOOLEAN_TRUE;
    {
      DDS_StructMemberSeq copy;
      ASSERT_NE(nullptr, DDS_StructMemberSeq_copy(&copy, &s));
      EXPECT_EQ(a, copy[0].name);
      EXPECT_EQ(&DDS_g_tc_double, copy[1].type);
      EXPECT_EQ(4, copy[0].id);
      EXPECT_EQ(DDS_BOOLEAN_TRUE, copy[1].is_key);
      ASSERT_TRUE(DDS_StructMemberSeq_finalize(&copy));
    }
    EXPECT_EQ(a, s[0].name) << "the source keeps its names and types";
    EXPECT_EQ(&DDS_g_tc_long, s[0].type);
    // Growing and shrinking keep the first elements field for field.
    ASSERT_TRUE(s.maximum(10));
    EXPECT_EQ(b, s[1].name);
    EXPECT_EQ(DDS_BOOLEAN_TRUE, s[1].is_key);
    ASSERT_TRUE(s.maximum(1));
    EXPECT_EQ(1, s.length());
    EXPECT_EQ(4, s[0].id);
    // get is a copy; get_reference the slot.
    DDS_StructMember got = DDS_StructMemberSeq_get(&s, 0);
    got.id = 99;
    EXPECT_EQ(99, got.id);
    EXPECT_EQ(4, s[0].id);
    DDS_StructMemberSeq_get_reference(&s, 0)->id = 98;
    EXPECT_EQ(98, s[0].id);
  }
  EXPECT_EQ(start, outstanding()) << "finalizing frees the element buffer and nothing else";
}

TEST(TypeCodeMemberSeq, UnionMemberCopiesOwnTheirLabels) {
  const int64_t start = outstanding();
  static char name[] = "u";
  {
    DDS_UnionMemberSeq copy;
    DDS_UnionMember kept;
    {
      DDS_UnionMemberSeq s;
      ASSERT_TRUE(s.ensure_length(2, 2));
      for (int i = 0; i < 2; ++i) {
        s[i].name = name;
        s[i].type = &DDS_g_tc_long;
        ASSERT_TRUE(s[i].labels.ensure_length(3, 3));
        for (int l = 0; l < 3; ++l) s[i].labels[l] = 10 * i + l;
      }
      ASSERT_NE(nullptr, DDS_UnionMemberSeq_copy(&copy, &s));
      EXPECT_NE(s[1].labels.get_contiguous_buffer(), copy[1].labels.get_contiguous_buffer());
      EXPECT_EQ(name, copy[1].name) << "names stay borrowed";
      // Growing moves the kept elements with their labels.
      ASSERT_TRUE(s.maximum(8));
      EXPECT_EQ(12, s[1].labels[2]);
      // The element's own copy members: the labels are copied deeply.
      kept = s[0];
      DDS_UnionMember constructed(s[1]);
      EXPECT_NE(s[1].labels.get_contiguous_buffer(), constructed.labels.get_contiguous_buffer());
      EXPECT_EQ(11, constructed.labels[1]);
      DDS_UnionMember got = DDS_UnionMemberSeq_get(&s, 1);
      got.labels[0] = -1;
      EXPECT_EQ(10, s[1].labels[0]);
      // Copying over a longer element releases its old labels.
      ASSERT_TRUE(copy[0].labels.ensure_length(50, 50));
      ASSERT_TRUE(DDS_UnionMemberSeq_copy_no_alloc(&copy, &s));
      EXPECT_EQ(3, copy[0].labels.length());
    }  // the source and all its label buffers are gone
    EXPECT_EQ(12, copy[1].labels[2]);
    EXPECT_EQ(2, kept.labels[2]);
    // A factory union made from the copies, after the source is gone.
    DDS_ExceptionCode_t ex = 99;
    copy[1].labels[0] = 30;
    copy[1].labels[1] = 31;
    copy[1].labels[2] = 32;
    DDS_TypeCode *tc = DDS_TypeCodeFactory_create_union_tc(DDS_TypeCodeFactory_get_instance(), "U", &DDS_g_tc_long,
                                                           -1, &copy, &ex);
    ASSERT_NE(nullptr, tc) << ex;
    EXPECT_EQ(3u, tc->_members[1]._labelCount);
    DDS_TypeCodeFactory_delete_tc(DDS_TypeCodeFactory_get_instance(), tc, nullptr);
  }
  EXPECT_EQ(start, outstanding());
}

TEST(TypeCodeMemberSeq, ASlotWithLentLabelsIsFinalizedAndTheLoanLeftToItsLender) {
  korvane::test::ApiLogCapture log;
  DDS_Long storage[2] = {7, 8};
  {
    DDS_UnionMemberSeq s;
    ASSERT_TRUE(s.ensure_length(1, 1));
    ASSERT_TRUE(s[0].labels.loan_contiguous(storage, 2, 2));
    ASSERT_TRUE(DDS_UnionMemberSeq_set_maximum(&s, 0));
    EXPECT_TRUE(log.contains("buffer must not be loaned"));
  }
  EXPECT_EQ(7, storage[0]);
}

}  // namespace
