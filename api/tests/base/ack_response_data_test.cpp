/*
 * Tests the acknowledgment response value, an octet sequence that can either own its buffer or
 * borrow one. The cases cover deep copying and comparison, the conversion to and from the
 * presentation layer's sequence without copying octets, and the errors logged for null arguments
 * and failed allocations. A borrowed buffer has to be unloaned before the value is finalized, so
 * the tests that lend octets end the loan before the fixture's destructor runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api/base/status_conversions.h"
#include "api/tests/api_log_capture.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;

// Ties initialize and finalize to scope, so a test that stops at a failed assertion still
// finalizes its value.
struct Response {
  DDS_AckResponseData_t data;
  Response() { DDS_AckResponseData_t_initialize(&data); }
  ~Response() { DDS_AckResponseData_t_finalize(&data); }
  // Asks for a maximum equal to the length. A failed assertion here leaves only this method, not
  // the test that called it.
  void fill(std::initializer_list<DDS_Octet> octets) {
    ASSERT_TRUE(DDS_OctetSeq_ensure_length(&data.value, static_cast<DDS_Long>(octets.size()),
                                           static_cast<DDS_Long>(octets.size())));
    int i = 0;
    for (DDS_Octet o : octets) data.value[i++] = o;
  }
};

TEST(AckResponseData, InitializeCopyAndEquals) {
  Response a;
  EXPECT_TRUE(DDS_OctetSeq_has_ownership(&a.data.value));
  EXPECT_EQ(DDS_OctetSeq_get_maximum(&a.data.value), 0);
  a.fill({1, 2, 3});

  Response b;
  ASSERT_EQ(DDS_AckResponseData_t_copy(&b.data, &a.data), &b.data);
  ASSERT_EQ(DDS_OctetSeq_get_length(&b.data.value), 3);
  // Different buffers show that the octets were duplicated; otherwise the change to b below would
  // also alter a.
  EXPECT_NE(DDS_OctetSeq_get_contiguous_buffer(&b.data.value), DDS_OctetSeq_get_contiguous_buffer(&a.data.value));
  EXPECT_TRUE(DDS_AckResponseData_t_equals(&a.data, &b.data));
  b.data.value[2] = 4;
  EXPECT_FALSE(DDS_AckResponseData_t_equals(&a.data, &b.data));

  Response empty;
  // Two null pointers count as equal, but null never equals an existing value, not even an empty
  // one.
  EXPECT_TRUE(DDS_AckResponseData_t_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_AckResponseData_t_equals(nullptr, &empty.data));
  EXPECT_FALSE(DDS_AckResponseData_t_equals(&empty.data, nullptr));
  EXPECT_FALSE(DDS_AckResponseData_t_equals(&empty.data, &a.data));
}

TEST(AckResponseData, ThePresentationFormPointsAtTheOctets) {
  Response a;
  a.fill({9, 8, 7, 6});
  PRESSequenceOctet presentation{0, 0, nullptr};
  // No octets are copied: the result points into the value's buffer, so the value must outlive it
  // and must not reallocate meanwhile.
  DDS_AckResponseData_t_to_presentation_dataI(&a.data, &presentation);
  EXPECT_EQ(presentation._buffer, DDS_OctetSeq_get_contiguous_buffer(&a.data.value));
  EXPECT_EQ(presentation._length, 4u);
  EXPECT_EQ(presentation._maximum, static_cast<uint32_t>(DDS_OctetSeq_get_maximum(&a.data.value)));

  // And back: lent to another value, the same octets.
  Response b;
  ASSERT_EQ(DDS_AckResponseData_t_loan_from_presentation_dataI(&b.data, &presentation), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_AckResponseData_t_equals(&a.data, &b.data));
  // Ends the loan so that b's destructor does not try to finalize a lent buffer, which still
  // belongs to a.
  ASSERT_TRUE(DDS_OctetSeq_unloan(&b.data.value));
}

TEST(AckResponseData, PresentationOctetsAreLentAndAnOwningValueRefusesThem) {
  uint8_t octets[6] = {1, 2, 3, 4, 5, 6};
  // The fields are maximum, length, buffer: six octets of room, of which four are in use.
  const PRESSequenceOctet presentation{6, 4, octets};
  Response borrower;
  ASSERT_EQ(DDS_AckResponseData_t_loan_from_presentation_dataI(&borrower.data, &presentation), DDS_RETCODE_OK);
  EXPECT_FALSE(DDS_OctetSeq_has_ownership(&borrower.data.value));
  EXPECT_EQ(DDS_OctetSeq_get_contiguous_buffer(&borrower.data.value), octets);
  EXPECT_EQ(DDS_OctetSeq_get_length(&borrower.data.value), 4);
  EXPECT_EQ(DDS_OctetSeq_get_maximum(&borrower.data.value), 6);

  // A lent value cannot be finalized: logged, left as it is.
  {
    // The inner scope ends this capture before the one further down is opened.
    ApiLogCapture log;
    DDS_AckResponseData_t_finalize(&borrower.data);
    EXPECT_EQ(log.count("DDS_AckResponseData_t_finalize:ERROR: Failed to set maximum to 0"), 1);
    EXPECT_EQ(DDS_OctetSeq_get_contiguous_buffer(&borrower.data.value), octets);
  }
  ASSERT_TRUE(DDS_OctetSeq_unloan(&borrower.data.value));

  Response owner;
  owner.fill({7});
  const DDS_Octet *before = DDS_OctetSeq_get_contiguous_buffer(&owner.data.value);
  ApiLogCapture log;
  // A value that already holds its own buffer refuses the loan, and its buffer, length and
  // ownership must survive the refusal.
  EXPECT_EQ(DDS_AckResponseData_t_loan_from_presentation_dataI(&owner.data, &presentation), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_OctetSeq_get_contiguous_buffer(&owner.data.value), before);
  EXPECT_EQ(DDS_OctetSeq_get_length(&owner.data.value), 1);
  EXPECT_TRUE(DDS_OctetSeq_has_ownership(&owner.data.value));
}

TEST(AckResponseData, NullArgumentsAndAFailedCopyAreLogged) {
  Response a;
  a.fill({1, 2});
  ApiLogCapture log;
  DDS_AckResponseData_t_initialize(nullptr);
  DDS_AckResponseData_t_finalize(nullptr);
  EXPECT_EQ(DDS_AckResponseData_t_copy(nullptr, &a.data), nullptr);
  EXPECT_EQ(DDS_AckResponseData_t_copy(&a.data, nullptr), nullptr);
  const std::vector<std::string> lines = log.all();
  // Exactly one line per call, in call order, which is what lets the checks below use fixed
  // indexes.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("DDS_AckResponseData_t_initialize:ERROR: Bad parameter: self"), std::string::npos);
  EXPECT_NE(lines[1].find("DDS_AckResponseData_t_finalize:ERROR: Bad parameter: self"), std::string::npos);
  EXPECT_NE(lines[2].find("DDS_AckResponseData_t_copy:ERROR: Bad parameter: self"), std::string::npos);
  EXPECT_NE(lines[3].find("DDS_AckResponseData_t_copy:ERROR: Bad parameter: src"), std::string::npos);

  log.clear();
  Response b;
  // With a countdown of 0 the next heap allocation fails. The copy needs one because b is still
  // empty and a holds two octets; -1 switches the failures off again before anything else
  // allocates.
  QEXOsapiHeap_setFailureCountdown(0);
  DDS_AckResponseData_t *copied = DDS_AckResponseData_t_copy(&b.data, &a.data);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(copied, nullptr);
  EXPECT_EQ(log.count("DDS_AckResponseData_t_copy:ERROR: Failed to copy value"), 1);
}

}  // namespace
