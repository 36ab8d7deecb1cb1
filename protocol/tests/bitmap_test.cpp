// The receive window: bit access, first bits, zero counts, merges, shifts and the cut into wire
// bitmaps, on windows longer than one wire bitmap.
#include <gtest/gtest.h>

#include <vector>

#include "containers/buffer_pool.h"
#include "protocol/bitmap.h"

namespace {

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
    pool = REDAFastBufferPool_new(kWords * 4, 4, &p);
    ASSERT_NE(nullptr, pool);
    ASSERT_EQ(1, COMMENDBitmap_init(&bitmap, kWords, pool));
  }
  void TearDown() override {
    COMMENDBitmap_finalize(&bitmap, pool);
    REDAFastBufferPool_delete(pool);
  }
  // A window at lead with the given bits set.
  void make(int64_t lead, int32_t count, const std::vector<int64_t> &set) {
    const REDASequenceNumber l = sn(lead);
    COMMENDBitmap_reset(&bitmap, &l, count);
    for (int64_t s : set) {
      const REDASequenceNumber x = sn(s);
      ASSERT_EQ(1, COMMENDBitmap_setBit(&bitmap, &x, 1)) << s;
    }
  }
  int bit(int64_t s) {
    int b = -1;
    const REDASequenceNumber x = sn(s);
    return COMMENDBitmap_getBit(&bitmap, &b, &x) ? b : -1;
  }
  static constexpr int32_t kWords = 12;  // 384 bits
  REDAFastBufferPool *pool = nullptr;
  COMMENDBitmap bitmap{};
};

TEST_F(BitmapTest, BitsInsideTheWindowOnly) {
  make(1, 64, {64});
  EXPECT_EQ(1, bit(64));
  EXPECT_EQ(0, bit(63));
  EXPECT_EQ(-1, bit(65));
  EXPECT_EQ(-1, bit(0));
  const REDASequenceNumber out = sn(65);
  EXPECT_EQ(0, COMMENDBitmap_setBit(&bitmap, &out, 1));
  // A number whose distance does not fit 32 bits is outside too.
  const REDASequenceNumber far = {1, 5};
  EXPECT_EQ(0, COMMENDBitmap_setBit(&bitmap, &far, 1));
}

TEST_F(BitmapTest, ResetNeverExceedsTheBuffer) {
  // A window larger than the words can hold is cut to them, so later writes stay inside.
  const REDASequenceNumber l = sn(1);
  COMMENDBitmap_reset(&bitmap, &l, 1000);
  EXPECT_EQ(kWords * 32, bitmap.bitCount);
  const REDASequenceNumber last = sn(kWords * 32);
  EXPECT_EQ(1, COMMENDBitmap_setBit(&bitmap, &last, 1));
  const REDASequenceNumber past = sn(kWords * 32 + 1);
  EXPECT_EQ(0, COMMENDBitmap_setBit(&bitmap, &past, 1));
  COMMENDBitmap_reset(&bitmap, &l, -3);
  EXPECT_EQ(0, bitmap.bitCount);
}

TEST_F(BitmapTest, FirstBit) {
  REDASequenceNumber p{};
  make(100, 40, {});
  EXPECT_EQ(0, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
  EXPECT_EQ(140, REDASequenceNumber_toInt64(p));
  EXPECT_EQ(1, COMMENDBitmap_getFirstBit(&bitmap, &p, 0));
  EXPECT_EQ(100, REDASequenceNumber_toInt64(p));
  make(100, 300, {237});
  EXPECT_EQ(1, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
  EXPECT_EQ(237, REDASequenceNumber_toInt64(p));
  // All ones: no 0, position lead + count. Bits past the count do not count.
  std::vector<int64_t> all;
  for (int64_t s = 100; s < 140; ++s) all.push_back(s);
  make(100, 40, all);
  EXPECT_EQ(0, COMMENDBitmap_getFirstBit(&bitmap, &p, 0));
  EXPECT_EQ(140, REDASequenceNumber_toInt64(p));
  make(7, 0, {});
  EXPECT_EQ(0, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
  EXPECT_EQ(7, REDASequenceNumber_toInt64(p));
  // Lead + index carries into the high word.
  make(0xFFFFFFF0LL, 64, {0x100000005LL});
  EXPECT_EQ(1, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
  EXPECT_EQ(1, p.high);
  EXPECT_EQ(5u, p.low);
}

TEST_F(BitmapTest, ZeroCount) {
  make(10, 50, {10, 12, 40});
  const REDASequenceNumber below = sn(9), at = sn(12), past = sn(1000);
  EXPECT_EQ(0, COMMENDBitmap_getZeroCount(&bitmap, &below));
  EXPECT_EQ(1, COMMENDBitmap_getZeroCount(&bitmap, &at));    // 11
  EXPECT_EQ(47, COMMENDBitmap_getZeroCount(&bitmap, &past));  // the whole window
  EXPECT_EQ(-1, COMMENDBitmap_getZeroCount(&bitmap, nullptr));
  make(10, 0, {});
  EXPECT_EQ(0, COMMENDBitmap_getZeroCount(&bitmap, &past));
}

TEST_F(BitmapTest, ShiftByWordsAndBits) {
  for (int32_t d : {1, 3, 31, 32, 33, 64, 100}) {
    std::vector<int64_t> set;
    for (int64_t s = 1000; s < 1300; s += 3) set.push_back(s);
    make(1000, 300, set);
    const REDASequenceNumber to = sn(1000 + d);
    ASSERT_EQ(1, COMMENDBitmap_shift(&bitmap, &to)) << d;
    EXPECT_EQ(300, bitmap.bitCount);
    for (int64_t s = 1000 + d; s < 1300 + d; ++s) {
      const int expected = s < 1300 && (s - 1000) % 3 == 0 ? 1 : 0;
      ASSERT_EQ(expected, bit(s)) << "shift " << d << " sn " << s;
    }
  }
}

TEST_F(BitmapTest, ShiftEdges) {
  make(1, 40, {4, 40});
  const REDASequenceNumber to = sn(4);
  ASSERT_EQ(1, COMMENDBitmap_shift(&bitmap, &to));
  EXPECT_EQ(1, bit(4));
  EXPECT_EQ(1, bit(40));
  for (int64_t s = 41; s <= 43; ++s) EXPECT_EQ(0, bit(s));  // entered at the end
  const REDASequenceNumber back = sn(3);
  EXPECT_EQ(0, COMMENDBitmap_shift(&bitmap, &back));
  EXPECT_EQ(4, REDASequenceNumber_toInt64(bitmap.lead));
  const REDASequenceNumber same = sn(4);
  EXPECT_EQ(1, COMMENDBitmap_shift(&bitmap, &same));
  EXPECT_EQ(1, bit(4));
  const REDASequenceNumber far = sn(44);
  EXPECT_EQ(1, COMMENDBitmap_shift(&bitmap, &far));
  EXPECT_EQ(40, bitmap.bitCount);
  REDASequenceNumber p{};
  EXPECT_EQ(0, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
}

TEST_F(BitmapTest, MergeClipsToTheWindow) {
  make(100, 50, {});
  MIGRtpsBitmap src{};
  const REDASequenceNumber base = sn(90);
  MIGRtpsBitmap_reset(&src, &base, 100);  // 90 .. 189
  for (int64_t s : {90, 99, 100, 120, 149, 150, 189}) {
    const REDASequenceNumber x = sn(s);
    MIGRtpsBitmap_setBit(&src, &x, 1);
  }
  COMMENDBitmap_merge(&bitmap, &src);
  for (int64_t s = 100; s < 150; ++s) {
    EXPECT_EQ(s == 100 || s == 120 || s == 149 ? 1 : 0, bit(s)) << s;
  }
  // Wholly outside: nothing changes.
  make(100, 50, {});
  const REDASequenceNumber after = sn(150);
  MIGRtpsBitmap_reset(&src, &after, 10);
  MIGRtpsBitmap_fill(&src, &after, &after, 1);
  COMMENDBitmap_merge(&bitmap, &src);
  REDASequenceNumber p{};
  EXPECT_EQ(0, COMMENDBitmap_getFirstBit(&bitmap, &p, 1));
}

TEST_F(BitmapTest, CutIntoWireBitmaps) {
  make(5, 300, {5, 260, 261, 304});
  MIGRtpsBitmap piece{};
  COMMENDBitmap_getFirstRtpsBitmap(&bitmap, &piece);
  EXPECT_EQ(5, REDASequenceNumber_toInt64(piece.lead));
  EXPECT_EQ(256, piece.bitCount);
  EXPECT_EQ(0x80000000u, piece.bits[0]);
  ASSERT_EQ(1, COMMENDBitmap_getNextRtpsBitmap(&bitmap, &piece));
  EXPECT_EQ(261, REDASequenceNumber_toInt64(piece.lead));
  EXPECT_EQ(44, piece.bitCount);
  int b = 0;
  const REDASequenceNumber s261 = sn(261), s304 = sn(304), s262 = sn(262);
  EXPECT_TRUE(MIGRtpsBitmap_getBit(&piece, &b, &s261) && b == 1);
  EXPECT_TRUE(MIGRtpsBitmap_getBit(&piece, &b, &s304) && b == 1);
  EXPECT_TRUE(MIGRtpsBitmap_getBit(&piece, &b, &s262) && b == 0);
  EXPECT_EQ(0, COMMENDBitmap_getNextRtpsBitmap(&bitmap, &piece));
  make(5, 256, {});
  COMMENDBitmap_getFirstRtpsBitmap(&bitmap, &piece);
  EXPECT_EQ(256, piece.bitCount);
  EXPECT_EQ(0, COMMENDBitmap_getNextRtpsBitmap(&bitmap, &piece));
}

TEST_F(BitmapTest, CopyToRtps) {
  make(1, 40, {1, 40});
  MIGRtpsBitmap out{};
  COMMENDBitmap_copyToRtps(&bitmap, &out, 300);
  EXPECT_EQ(256, out.bitCount);
  EXPECT_EQ(0x80000000u, out.bits[0]);
  EXPECT_EQ(0x01000000u, out.bits[1]);  // sn 40 = index 39
  for (int w = 2; w < 8; ++w) EXPECT_EQ(0u, out.bits[w]);
  COMMENDBitmap_copyToRtps(&bitmap, &out, 10);
  EXPECT_EQ(10, out.bitCount);
  EXPECT_EQ(0x80000000u, out.bits[0]);
}

}  // namespace
