// DDS_StdStringSeq: elements that own their text, buffers of string objects from array new, and
// string copies that can fail.
#include <gtest/gtest.h>

#include <string>

#include "object_api/seq/object_sequences.h"
#include "object_api/tests/failing_new.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::FailingNew;
using korvane::test::ApiLogCapture;

// Longer than any short-string buffer, so that copying it allocates.
const std::string kLong(64, 'x');

// The log capture is a member, so it is in place before a test's first sequence call. FailingNew
// guards are instead kept in small blocks, so that the checks after them can allocate again.
class StdStringSeq : public ::testing::Test {
 protected:
  ApiLogCapture log_;
};

TEST_F(StdStringSeq, GrowingKeepsTheTextsAndGivesEmptyNewSlots) {
  DDS_StdStringSeq s;
  ASSERT_TRUE(s.ensure_length(2, 2));
  s[0] = "first";
  s[1] = kLong;
  ASSERT_TRUE(DDS_StdStringSeq_set_maximum(&s, 5));
  EXPECT_EQ(DDS_StdStringSeq_get_length(&s), 2);
  EXPECT_EQ(s[0], "first");
  EXPECT_EQ(s[1], kLong);
  // The length is still 2, so slots 2 to 4 lie beyond it and are looked at through the raw buffer.
  for (int i = 2; i < 5; ++i) {
    EXPECT_TRUE(s.get_contiguous_buffer()[i].empty());
  }
  // Shrinking the maximum below the length cuts the length too, here from 2 to 1, and keeps the
  // leading text.
  ASSERT_TRUE(DDS_StdStringSeq_set_maximum(&s, 1));
  EXPECT_EQ(s.length(), 1);
  EXPECT_EQ(s[0], "first");
}

TEST_F(StdStringSeq, CopiesAndGetAreIndependentOfTheirSource) {
  DDS_StdStringSeq src;
  ASSERT_TRUE(src.length(1));
  src.set_at(0, "alpha");
  DDS_StdStringSeq copy;
  ASSERT_EQ(DDS_StdStringSeq_copy(&copy, &src), &copy);
  *DDS_StdStringSeq_get_reference(&src, 0) = "beta";
  EXPECT_EQ(copy[0], "alpha");
  std::string got = DDS_StdStringSeq_get(&copy, 0);
  got += "!";
  EXPECT_EQ(copy[0], "alpha");
  // Built after the source was changed, so it holds "beta" while the earlier copy still holds
  // "alpha".
  DDS_StdStringSeq constructed(src);
  EXPECT_EQ(constructed[0], "beta");
  EXPECT_EQ(constructed.maximum(), src.maximum());
  // An empty sequence gives an empty string for any index, after the message.
  DDS_StdStringSeq empty;
  EXPECT_EQ(DDS_StdStringSeq_get(&empty, 0), "");
  EXPECT_TRUE(log_.contains("DDS_StdStringSeq_get:!assert index out of bounds"));
}

TEST_F(StdStringSeq, FromAndToArrayCopyTheTexts) {
  std::string in[3] = {"a", kLong, "c"};
  DDS_StdStringSeq s;
  ASSERT_TRUE(s.from_array(in, 3));
  // Changing the source array afterwards shows that the sequence holds its own text.
  in[1] = "changed";
  EXPECT_EQ(s[1], kLong);
  std::string out[3];
  ASSERT_TRUE(DDS_StdStringSeq_to_array(&s, out, 3));
  EXPECT_EQ(out[2], "c");
  std::string shortOut[2] = {"keep", "these"};
  // Three elements do not fit into two, and the call refuses before writing, so the first slot
  // still says "keep".
  EXPECT_FALSE(s.to_array(shortOut, 2));
  EXPECT_TRUE(log_.contains("DDS_StdStringSeq_to_array:ERROR: Failed to set copying array sequence"));
  EXPECT_EQ(shortOut[0], "keep");
}

TEST_F(StdStringSeq, ALoanIsWrittenThroughAndNeverReleased) {
  std::string a = "one", b = "two";
  // The loan is an array of pointers to two local strings, so copying into the borrower assigns to
  // a and b themselves.
  std::string *slots[2] = {&a, &b};
  DDS_StdStringSeq src;
  ASSERT_TRUE(src.length(2));
  src[0] = "uno";
  src[1] = kLong;
  {
    DDS_StdStringSeq borrower;
    ASSERT_TRUE(borrower.loan_discontiguous(slots, 2, 2));
    ASSERT_TRUE(borrower.copy_no_alloc(src));
    // Finalizing is refused while the buffer is on loan, because the sequence does not own those
    // strings.
    EXPECT_FALSE(DDS_StdStringSeq_finalize(&borrower));
    EXPECT_TRUE(log_.contains("DDS_StdStringSeq_set_maximum:!assert buffer must not be loaned"));
  }
  // Read after the borrower is destroyed, which must have left the lent strings alive.
  EXPECT_EQ(a, "uno");
  EXPECT_EQ(b, kLong);
}

TEST_F(StdStringSeq, AFailedBufferAllocationLeavesTheSequenceAsItWas) {
  DDS_StdStringSeq s;
  ASSERT_TRUE(s.length(1));
  s[0] = kLong;
  const std::string *before = s.get_contiguous_buffer();
  {
    FailingNew failing(1);
    EXPECT_FALSE(s.maximum(4));
    EXPECT_TRUE(failing.fired());
  }
  // The size is computed because std::string differs between libraries; with a 32-byte string it
  // would be 128 bytes.
  EXPECT_TRUE(log_.contains("DDS_StdStringSeq_set_maximum:!malloc " + std::to_string(4 * sizeof(std::string)) +
                            " bytes"));
  // The old buffer must be given up only once the new one exists, so the address, maximum and text
  // are unchanged.
  EXPECT_EQ(s.get_contiguous_buffer(), before);
  EXPECT_EQ(s.maximum(), 1);
  EXPECT_EQ(s[0], kLong);
}

TEST_F(StdStringSeq, AThrowingStringCopyFailsTheOperation) {
  DDS_StdStringSeq src;
  ASSERT_TRUE(src.length(2));
  // "short" fits inside the string object in common libraries, so the first allocation, the one
  // made to fail, comes from copying kLong.
  src[0] = "short";
  src[1] = kLong;
  DDS_StdStringSeq dst(2);  // room enough: the string copy is the only allocation
  {
    FailingNew failing(1);
    EXPECT_FALSE(dst.copy_no_alloc(src));
    EXPECT_TRUE(failing.fired());
  }
  EXPECT_TRUE(log_.contains("DDS_StdStringSeq_copy_no_allocI:ERROR: Failed to copy element"));
  // The copy is not undone on failure: the element before the failing one is already copied, and
  // the failing one stays empty.
  EXPECT_EQ(dst[0], "short");
  EXPECT_TRUE(dst[1].empty());
  {
    FailingNew failing(1);
    EXPECT_EQ(DDS_StdStringSeq_copy(&dst, &src), nullptr);
  }
  {
    FailingNew failing(1);
    EXPECT_EQ(DDS_StdStringSeq_get(&src, 1), "");
  }
  EXPECT_TRUE(log_.contains("DDS_StdStringSeq_get:ERROR: Failed to copy element"));
  // set_at keeps the element as it was when its assignment throws.
  {
    FailingNew failing(1);
    EXPECT_TRUE(dst.set_at(1, kLong).empty());
  }
  // The same assignment succeeds once allocation works, so the failure left the sequence usable.
  EXPECT_EQ(dst.set_at(1, kLong), kLong);
}

}  // namespace
