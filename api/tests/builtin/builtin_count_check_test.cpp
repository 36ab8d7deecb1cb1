// The check that keeps a peer's sequence count from sizing storage the stream could never fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api/builtin/builtin_common.h"

namespace korvane::test {
namespace {

struct CountCase {
  int32_t bytesLeft;
  uint32_t count;
  uint32_t minSize;
  bool fits;
};

TEST(BuiltinMessageCountCheck, ACountIsBelievedOnlyWhenTheRemainingBytesCanHoldIt) {
  const CountCase cases[] = {
      {24, 1, 24, true},           // one locator, exactly
      {23, 1, 24, false},          // one byte short
      {48, 2, 24, true},           {47, 2, 24, false},
      {100, 100, 1, true},         {100, 101, 1, false},
      {0, 0, 4, true},             // an empty sequence at the end of the stream
      {0, 1, 4, false},            {16, 0x7FFFFFFFu, 8, false},
      {16, 0xFFFFFFFFu, 1, false}, // no wrap on the widest count
      {64, 0x10000000u, 24, false},
  };
  for (const CountCase &c : cases) {
    std::vector<char> buffer(static_cast<size_t>(c.bytesLeft) + 8);
    QEXCdrStream stream;
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, buffer.data(), c.bytesLeft + 8);
    ASSERT_TRUE(QEXCdrStream_incrementCurrentPosition(&stream, 8));
    EXPECT_EQ(DDS_BuiltinType_countFitsI(&stream, c.count, c.minSize), c.fits)
        << "left " << c.bytesLeft << " count " << c.count << " size " << c.minSize;
  }
}

} // namespace
} // namespace korvane::test
