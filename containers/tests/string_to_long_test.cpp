// Reading an integer with a base prefix: the bases, signs, blanks, trailing text, texts without a
// digit, and values held at the 64-bit limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "containers/string.h"

namespace {

TEST(StringToLong, TableOfTexts) {
  struct {
    const char *text;
    int read;
    int64_t value;
  } const cases[] = {
      {"7410", 1, 7410},
      {"0x1CE8", 1, 7400},
      {"0X1ce8", 1, 7400},
      {"017", 1, 15},
      {"0", 1, 0},
      {"09", 1, 0},      // octal stops at the 9
      {"0x", 1, 0},      // the 0 alone
      {"0xg", 1, 0},
      {" \t\n+12tail", 1, 12},
      {"-1", 1, -1},
      {"-0x10", 1, -16},
      {"65535", 1, 65535},
      {"4294974696", 1, 4294974696LL},  // beyond 32 bits, kept
      {"9223372036854775807", 1, INT64_MAX},
      {"9223372036854775808", 1, INT64_MAX},  // held at the limit
      {"99999999999999999999999", 1, INT64_MAX},
      {"-9223372036854775808", 1, INT64_MIN},
      {"-99999999999999999999999", 1, INT64_MIN},
      {"0xFFFFFFFFFFFFFFFFFF", 1, INT64_MAX},
      {"", 0, 0},
      {"x", 0, 0},
      {"+", 0, 0},
      {"- 5", 0, 0},
      {"+-5", 0, 0},
      {"//10.1.1.1", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    int64_t v = 77;
    EXPECT_EQ(c.read, REDAString_strToLong(c.text, &v));
    EXPECT_EQ(c.read != 0 ? c.value : 77, v);  // untouched without a digit
  }
  int64_t v = 0;
  EXPECT_EQ(0, REDAString_strToLong(nullptr, &v));
  EXPECT_EQ(0, REDAString_strToLong("1", nullptr));
}

}  // namespace
