// The sample hash's copy, valid test and order, with lengths the 16-octet value cannot hold.
#include "platform/sample_hash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PRESSampleHash computed(const char *text) {
  PRESSampleHash h{};
  PRESSampleHash_compute(&h, text, static_cast<int>(strlen(text)));
  return h;
}

TEST(PlatformSampleHash, CopyValidAndOrder) {
  PRESSampleHash a = computed("a");
  PRESSampleHash empty{};
  EXPECT_EQ(1, PRESSampleHash_isValid(&a));
  EXPECT_EQ(0, PRESSampleHash_isValid(&empty));
  EXPECT_LT(PRESSampleHash_compare(&empty, &a), 0);
  PRESSampleHash other{};
  EXPECT_EQ(0, PRESSampleHash_compare(&empty, &other));
  PRESSampleHash copy{};
  memset(copy.value, 0x5A, 16);
  PRESSampleHash_copy(&copy, &a);
  EXPECT_EQ(0, PRESSampleHash_compare(&copy, &a));
  PRESSampleHash b = computed("b");
  EXPECT_NE(0, PRESSampleHash_compare(&a, &b));
  // Octets beyond the length keep their contents.
  PRESSampleHash shortHash{};
  shortHash.length = 2;
  shortHash.value[0] = 1;
  shortHash.value[1] = 2;
  PRESSampleHash into{};
  memset(into.value, 0x77, 16);
  PRESSampleHash_copy(&into, &shortHash);
  EXPECT_EQ(2, into.length);
  EXPECT_EQ(0x77, into.value[2]);
}

TEST(PlatformSampleHash, LengthAbove16IsInvalidAndNeverReadPastTheValue) {
  PRESSampleHash hostile = computed("x");
  hostile.length = 200;
  EXPECT_EQ(0, PRESSampleHash_isValid(&hostile));
  PRESSampleHash copy{};
  PRESSampleHash_copy(&copy, &hostile);  // copies 16 octets at most (ASan watches)
  EXPECT_EQ(200, copy.length);
  EXPECT_EQ(0, memcmp(copy.value, hostile.value, 16));
  PRESSampleHash other = hostile;
  EXPECT_EQ(0, PRESSampleHash_compare(&hostile, &other));
}

}  // namespace
