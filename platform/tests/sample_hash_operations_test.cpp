// The sample hash's initialization, digests over one and several ranges, the valid bit, equality
// and printing, with a length above the 16-octet value.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sample_hash.h"
#include "platform/tests/log_capture.h"
#include "testsupport/hex.h"

namespace {

using korvane::test::hexOf;
using korvane::test::LogCapture;

TEST(PlatformSampleHashOperations, DigestsOverOneRangeAndOverSeveral) {
  PRESSampleHash empty;
  memset(&empty, 0x33, sizeof(empty));
  PRESSampleHash_initialize(&empty);
  EXPECT_EQ(0, PRESSampleHash_getLength(&empty));
  EXPECT_EQ(0, empty.flags);
  EXPECT_EQ(std::string(32, '0'), hexOf(PRESSampleHash_getValue(&empty), 16, ""));

  PRESSampleHash h;
  PRESSampleHash_initialize(&h);
  h.flags = 0x80;  // other flag bits survive
  PRESSampleHash_compute(&h, "", 0);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hexOf(h.value, 16, ""));
  EXPECT_EQ(16, PRESSampleHash_getLength(&h));
  EXPECT_EQ(0x81, h.flags);

  PRESSampleHash one;
  PRESSampleHash_initialize(&one);
  PRESSampleHash_compute(&one, "abc", 3);
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", hexOf(one.value, 16, ""));
  const void *ranges[2] = {"ab", "c"};
  const int lengths[2] = {2, 1};
  PRESSampleHash two;
  PRESSampleHash_initialize(&two);
  PRESSampleHash_computeFromBuffers(&two, ranges, 2, lengths);
  EXPECT_EQ(1, PRESSampleHash_equals(&one, &two));
  EXPECT_EQ(1, PRESSampleHash_isValid(&two));
}

TEST(PlatformSampleHashOperations, ValidBitOrderAndEquality) {
  PRESSampleHash initialized, other, computed;
  PRESSampleHash_initialize(&initialized);
  PRESSampleHash_initialize(&other);
  PRESSampleHash_initialize(&computed);
  PRESSampleHash_compute(&computed, "x", 1);
  EXPECT_LT(PRESSampleHash_compare(&initialized, &computed), 0);
  EXPECT_EQ(0, PRESSampleHash_equals(&initialized, &computed));
  EXPECT_EQ(1, PRESSampleHash_equals(&initialized, &other));

  PRESSampleHash invalid = computed;
  invalid.flags = 0x41;
  PRESSampleHash_setInvalid(&invalid);
  EXPECT_EQ(0, PRESSampleHash_isValid(&invalid));
  EXPECT_EQ(16, invalid.length);
  EXPECT_EQ(0x40, invalid.flags);
  EXPECT_EQ(0, memcmp(invalid.value, computed.value, 16));
  EXPECT_EQ(0, PRESSampleHash_equals(&invalid, &computed));
  // Two invalid hashes are still told apart by their octets.
  PRESSampleHash invalidOther = invalid;
  invalidOther.value[15] ^= 1;
  EXPECT_EQ(0, PRESSampleHash_equals(&invalid, &invalidOther));
}

TEST(PlatformSampleHashOperations, ALengthAboveSixteenIsInvalidAndPrintsSixteenOctets) {
  LogCapture log;
  PRESSampleHash hostile;
  PRESSampleHash_initialize(&hostile);
  PRESSampleHash_compute(&hostile, "abc", 3);
  hostile.length = 200;
  EXPECT_EQ(0, PRESSampleHash_isValid(&hostile));
  PRESSampleHash same = hostile;
  EXPECT_EQ(1, PRESSampleHash_equals(&hostile, &same));  // reads 16 octets at most (ASan watches)
  PRESSampleHash_print(&hostile);
  EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72\n", log.text());
}

}  // namespace
