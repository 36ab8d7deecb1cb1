#include "containers/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "testsupport/test_env.h"

namespace {

// The bit-at-a-time definition of the same CRC.
uint32_t bitwiseCrc(const uint8_t *data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
  }
  return ~crc;
}

TEST(Crc32, GivesTheStandardCheckValueAlsoWhenChained) {
  const char *digits = "123456789";
  EXPECT_EQ(0xCBF43926u, REDACrc32_compute(digits, 9, 0));
  EXPECT_EQ(0xCBF43926u, REDACrc32_compute(digits + 4, 5, REDACrc32_compute(digits, 4, 0)));
  EXPECT_EQ(0u, REDACrc32_compute(digits, 0, 0));
  EXPECT_EQ(0x12345678u, REDACrc32_compute(digits, 0, 0x12345678u));  // a zero length keeps the previous value
  const char *fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(0x414FA339u, REDACrc32_compute(fox, static_cast<uint32_t>(std::strlen(fox)), 0));
}

TEST(Crc32, EightByteStepsAgreeWithTheBitwiseDefinition) {
  std::mt19937_64 rng(korvane::test::seed());
  std::vector<uint8_t> data(4096 + 7);
  for (uint8_t &b : data) {
    b = static_cast<uint8_t>(rng());
  }
  // Around the eight-byte step, and at every offset so that unaligned starts are covered.
  for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 4096u}) {
    for (size_t offset = 0; offset < 8; ++offset) {
      EXPECT_EQ(bitwiseCrc(data.data() + offset, length),
                REDACrc32_compute(data.data() + offset, static_cast<uint32_t>(length), 0))
          << length << " at " << offset;
    }
  }
  // A message split into random gather buffers has the CRC of the whole.
  for (int round = 0; round < 200; ++round) {
    const size_t length = rng() % data.size();
    uint32_t crc = 0;
    size_t at = 0;
    while (at < length) {
      const size_t piece = std::min<size_t>(length - at, 1 + rng() % 40);
      crc = REDACrc32_compute(data.data() + at, static_cast<uint32_t>(piece), crc);
      at += piece;
    }
    ASSERT_EQ(bitwiseCrc(data.data(), length), crc) << length;
  }
}

}  // namespace
