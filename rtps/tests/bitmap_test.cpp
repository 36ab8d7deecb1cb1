/*
 * Checks the bitmap operations, where a bitmap is a window of at most 256 consecutive sequence
 * numbers starting at a lead, one bit per number. The fixed cases build a window from a text of
 * zeros and ones, run an operation and turn the result back into text. The wire cases parse
 * hexadecimal octets and also watch how far the cursor moves. The random test applies one
 * operation to a bitmap and to a plain vector of bools, compares the two, then compares the first
 * and last set bit with a linear scan.
 */
#include "rtps/bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rtps/tests/rtps_log_capture.h"
#include "testsupport/test_env.h"

using korvane::test::fromHex;
using korvane::test::RtpsLogCapture;

namespace {

REDASequenceNumber sn(int64_t v) { return REDASequenceNumber_fromInt64(v); }
int64_t val(const REDASequenceNumber &s) { return REDASequenceNumber_toInt64(s); }

// A bitmap from a lead and a string of '0' and '1', one character per bit.
MIGRtpsBitmap make(int64_t lead, const std::string &pattern) {
  // Starts uninitialized, so the reset has to store the lead and count and clear the words before
  // single bits are set. EXPECT is used because the ASSERT macros can't return from a function
  // that yields a value.
  MIGRtpsBitmap b;
  const REDASequenceNumber l = sn(lead);
  EXPECT_EQ(1, MIGRtpsBitmap_reset(&b, &l, static_cast<int32_t>(pattern.size())));
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '1') {
      const REDASequenceNumber x = sn(lead + static_cast<int64_t>(i));
      EXPECT_EQ(1, MIGRtpsBitmap_setBit(&b, &x, 1));
    }
  }
  return b;
}

std::string pattern(const MIGRtpsBitmap &b) {
  std::string s;
  for (int32_t i = 0; i < b.bitCount; ++i) {
    // Bits run from the most significant end of each word. Bit 33, for example, is in word 1 under
    // the mask 1 << 30.
    s += ((b.bits[i / 32] >> (31 - i % 32)) & 1u) ? '1' : '0';
  }
  return s;
}

// The reference: a lead and one bool per number.
struct Ref {
  int64_t lead = 0;
  std::vector<bool> bits;
  // The window is half-open: lead 10 with three bits holds 10, 11 and 12, and an empty window
  // holds no number.
  bool in(int64_t x) const { return x >= lead && x < lead + static_cast<int64_t>(bits.size()); }
};

// Copies what the bitmap really holds, read through pattern, so both sides start equal before an
// operation is applied.
Ref refOf(const MIGRtpsBitmap &b) {
  Ref r;
  r.lead = val(b.lead);
  for (char c : pattern(b)) r.bits.push_back(c == '1');
  return r;
}

// The count is compared before the bits, since the loop indexes both sides by it. A failing ASSERT
// leaves only this helper and the calling test runs on.
void expectSame(const Ref &r, const MIGRtpsBitmap &b, const char *what) {
  ASSERT_EQ(r.lead, val(b.lead)) << what;
  ASSERT_EQ(static_cast<int32_t>(r.bits.size()), b.bitCount) << what;
  for (size_t i = 0; i < r.bits.size(); ++i) {
    ASSERT_EQ(r.bits[i], ((b.bits[i / 32] >> (31 - i % 32)) & 1u) != 0) << what << " bit " << i;
  }
  // Bits past the window stay zero.
  for (int32_t i = b.bitCount; i < MIG_RTPS_BITMAP_SIZE_MAX; ++i) {
    ASSERT_EQ(0u, (b.bits[i / 32] >> (31 - i % 32)) & 1u) << what << " stray bit " << i;
  }
}

}  // namespace

TEST(RtpsBitmap, FirstAndLastBitSearches) {
  MIGRtpsBitmap b = make(100, std::string(10, '0'));
  REDASequenceNumber out{};
  // A search that finds nothing returns 0 but still writes a number just outside the window: lead
  // + bitCount (100 + 10 = 110) for the first bit, lead - 1 (99) for the last.
  EXPECT_EQ(0, MIGRtpsBitmap_getFirstBit(&b, &out, 1));
  EXPECT_EQ(110, val(out));
  EXPECT_EQ(0, MIGRtpsBitmap_getLastBit(&b, &out, 1));
  EXPECT_EQ(99, val(out));
  EXPECT_EQ(1, MIGRtpsBitmap_getFirstBit(&b, &out, 0));
  EXPECT_EQ(100, val(out));
  EXPECT_EQ(1, MIGRtpsBitmap_getLastBit(&b, &out, 0));
  EXPECT_EQ(109, val(out));

  // The lead is {1, 0}, so lead - 1 has to borrow from the high half and gives {0, 0xFFFFFFFF}.
  MIGRtpsBitmap hi = make(int64_t{1} << 32, "000");
  EXPECT_EQ(0, MIGRtpsBitmap_getLastBit(&hi, &out, 1));
  EXPECT_EQ(0, out.high);
  EXPECT_EQ(0xFFFFFFFFu, out.low);

  // Set bits beyond bitCount in the last word are ignored by every reader.
  MIGRtpsBitmap stray = make(0, "0000");
  // With four bits in the window only the top four bits of word 0 count; this value sets the other
  // 28.
  stray.bits[0] = 0x0FFFFFFFu;
  EXPECT_EQ(0, MIGRtpsBitmap_getFirstBit(&stray, &out, 1));
  EXPECT_EQ(4, val(out));
  EXPECT_EQ(0, MIGRtpsBitmap_getLastBit(&stray, &out, 1));
  EXPECT_EQ(0, MIGRtpsBitmap_getSetBitCount(&stray, 1));
  EXPECT_EQ(4, MIGRtpsBitmap_getSetBitCount(&stray, 0));
  MIGRtpsBitmap clean = make(0, "0000");
  EXPECT_EQ(1, MIGRtpsBitmap_equals(&stray, &clean));
  // Same lead and same visible bits, but a different count makes two bitmaps unequal.
  clean.bitCount = 5;
  EXPECT_EQ(0, MIGRtpsBitmap_equals(&stray, &clean));

  // The ones are at bits 40 and 241, in words 1 and 7, so both searches must cross whole words of
  // zeros. Adding the lead 7 gives 47 and 248.
  MIGRtpsBitmap many = make(7, std::string(40, '0') + "1" + std::string(200, '0') + "1");
  EXPECT_EQ(1, MIGRtpsBitmap_getFirstBit(&many, &out, 1));
  EXPECT_EQ(47, val(out));
  EXPECT_EQ(1, MIGRtpsBitmap_getLastBit(&many, &out, 1));
  EXPECT_EQ(7 + 241, val(out));
}

// Each row runs one operation on a fresh window. The rows pin down the limits: a shift to 12 moves
// the bit for 12 to the front and fills the end with zeros, truncate keeps the given number
// itself, and truncateToZeroCount cuts just after the requested zero, or just before the number
// when the count is 0.
TEST(RtpsBitmap, WindowEdgeCases) {
  struct Case {
    const char *what;
    int64_t lead;
    std::string before;
    // A plain function pointer, which a lambda converts to only if it captures nothing; that is
    // why each row builds its sequence numbers inside its own body.
    int (*op)(MIGRtpsBitmap *);
    int result;
    int64_t leadAfter;
    // Null skips the comparison of the bits for that row; an empty text instead demands a window
    // of no bits.
    const char *after;
  } cases[] = {
      {"shift by exactly bitCount clears and keeps the count", 10, "1111",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(14); return MIGRtpsBitmap_shift(b, &n); }, 1, 14, "0000"},
      {"shift backwards fails", 10, "1010",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(9); return MIGRtpsBitmap_shift(b, &n); }, 0, 10, "1010"},
      {"shift by two", 10, "101101",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(12); return MIGRtpsBitmap_shift(b, &n); }, 1, 12, "110100"},
      {"fill below the lead starts at bit 0", 10, "000000",
       [](MIGRtpsBitmap *b) { REDASequenceNumber f = sn(3), l = sn(12); return MIGRtpsBitmap_fill(b, &f, &l, 1); }, 1,
       10, "111000"},
      {"fill first > last fails", 10, "000",
       [](MIGRtpsBitmap *b) { REDASequenceNumber f = sn(12), l = sn(11); return MIGRtpsBitmap_fill(b, &f, &l, 1); }, 0,
       10, "000"},
      {"fill beyond the window does nothing", 10, "000",
       [](MIGRtpsBitmap *b) { REDASequenceNumber f = sn(13), l = sn(20); return MIGRtpsBitmap_fill(b, &f, &l, 1); }, 1,
       10, "000"},
      {"truncate below the lead empties", 10, "111",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(9); return MIGRtpsBitmap_truncate(b, &n); }, 1, 10, ""},
      {"truncate inside", 10, "10111",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(11); return MIGRtpsBitmap_truncate(b, &n); }, 1, 10, "10"},
      {"truncate beyond keeps", 10, "101",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(50); return MIGRtpsBitmap_truncate(b, &n); }, 1, 10, "101"},
      {"truncateToZeroCount 2 on 01010", 0, "01010",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(0); return MIGRtpsBitmap_truncateToZeroCount(b, &n, 2); }, 1,
       0, "010"},
      {"truncateToZeroCount 0 cuts at the number", 0, "01010",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(3); return MIGRtpsBitmap_truncateToZeroCount(b, &n, 0); }, 1,
       0, "010"},
      {"truncateToZeroCount with too few zeros keeps", 0, "0111011",
       [](MIGRtpsBitmap *b) { REDASequenceNumber n = sn(1); return MIGRtpsBitmap_truncateToZeroCount(b, &n, 2); }, 1,
       0, "0111011"},
      {"compress: partial word of ones goes, bit 31 zero stops", 0,
       "1111111111111111111111111111111011111111",
       [](MIGRtpsBitmap *b) { return MIGRtpsBitmap_compressTrailingOnes(b); }, 1, 0,
       "11111111111111111111111111111110"},
      {"compress: mixed partial word stays", 0, "0000000000000000000000000000000000001111",
       [](MIGRtpsBitmap *b) { return MIGRtpsBitmap_compressTrailingOnes(b); }, 1, 0,
       "0000000000000000000000000000000000001111"},
      {"compress: 12 trailing ones of 64 remove one octet", 0, std::string(52, '0') + std::string(12, '1'),
       [](MIGRtpsBitmap *b) { return MIGRtpsBitmap_compressTrailingOnes(b); }, 1, 0, nullptr},
      {"compress: all ones empty the window", 0, std::string(64, '1'),
       [](MIGRtpsBitmap *b) { return MIGRtpsBitmap_compressTrailingOnes(b); }, 1, 0, ""},
      {"compress: 24 trailing ones of a full word leave 8", 0, std::string(8, '0') + std::string(24, '1'),
       [](MIGRtpsBitmap *b) { return MIGRtpsBitmap_compressTrailingOnes(b); }, 1, 0, "00000000"},
  };
  for (const Case &c : cases) {
    MIGRtpsBitmap b = make(c.lead, c.before);
    // Rows that expect 0 repeat their input as the expected state, so a refused operation must
    // also leave the lead and bits as they were.
    EXPECT_EQ(c.result, c.op(&b)) << c.what;
    EXPECT_EQ(c.leadAfter, val(b.lead)) << c.what;
    if (c.after != nullptr) {
      EXPECT_EQ(std::string(c.after), pattern(b)) << c.what;
    }
  }
  // The 64-bit case, checked separately since its expected text is long.
  MIGRtpsBitmap b = make(0, std::string(52, '0') + std::string(12, '1'));
  MIGRtpsBitmap_compressTrailingOnes(&b);
  // The second word is 20 zeros and 12 ones. Only whole octets of ones are dropped, so 8 bits go,
  // 4 ones stay and 64 - 8 = 56.
  EXPECT_EQ(56, b.bitCount);
}

TEST(RtpsBitmap, ZeroCountsCopiesAndMerges) {
  // Zeros stand at 20, 23, 25 and 26. The count runs from the lead up to and including the given
  // number, so 24 gives 2 and 26 gives 4; below the lead it is 0 and past the window -1.
  MIGRtpsBitmap b = make(20, "0110100");
  REDASequenceNumber x = sn(19);
  EXPECT_EQ(0, MIGRtpsBitmap_getZeroCount(&b, &x));
  x = sn(20);
  EXPECT_EQ(1, MIGRtpsBitmap_getZeroCount(&b, &x));
  x = sn(24);
  EXPECT_EQ(2, MIGRtpsBitmap_getZeroCount(&b, &x));
  x = sn(26);
  EXPECT_EQ(4, MIGRtpsBitmap_getZeroCount(&b, &x));
  x = sn(27);
  EXPECT_EQ(-1, MIGRtpsBitmap_getZeroCount(&b, &x));

  MIGRtpsBitmap c;
  // The last argument is the bit count of the copy, which may be larger or smaller than the
  // source's. The target is uninitialized, so the added bits must be written as zeros.
  ASSERT_EQ(1, MIGRtpsBitmap_copy(&c, &b, 10));
  EXPECT_EQ("0110100000", pattern(c)) << "bits at or beyond the source's count become 0";
  ASSERT_EQ(1, MIGRtpsBitmap_copy(&c, &b, 3));
  EXPECT_EQ("011", pattern(c));
  // The mask covers the 29 bits after the first three. The source has a one at bit 4, which the
  // shorter copy must not carry along.
  EXPECT_EQ(0u, c.bits[0] & 0x1FFFFFFFu);

  MIGRtpsBitmap into = make(10, "0000000000");
  MIGRtpsBitmap other = make(15, "1011111111");
  // Merging ORs in the numbers both windows share and never moves the target's window. Of 15 to 24
  // only 15 to 19 fall inside 10 to 19, and their bits 10111 become the last five.
  ASSERT_EQ(1, MIGRtpsBitmap_merge(&into, &other));
  EXPECT_EQ("0000010111", pattern(into));
  MIGRtpsBitmap below = make(2, "11111111");  // ends at 9, below the lead
  ASSERT_EQ(1, MIGRtpsBitmap_merge(&into, &below));
  EXPECT_EQ("0000010111", pattern(into));
  MIGRtpsBitmap overlap = make(5, "0000011");  // 10 and 11
  ASSERT_EQ(1, MIGRtpsBitmap_merge(&into, &overlap));
  EXPECT_EQ("1100010111", pattern(into));

  MIGRtpsBitmap inv = make(0, "0101000000000000000000000000000000001");
  ASSERT_EQ(1, MIGRtpsBitmap_invert(&inv));
  EXPECT_EQ("1010111111111111111111111111111111110", pattern(inv));
  // Bit 36 was the only one in word 1, so 0x08000000 turns into 0xF7FFFFFF. After an inversion the
  // bits past the window are therefore ones, and readers have to stop at bitCount.
  EXPECT_EQ(0xF7FFFFFFu, inv.bits[1]) << "whole words are flipped";
}

TEST(RtpsBitmap, WireReadsRefuseBadCounts) {
  // Little-endian set: lead {0, 100}, 40 bits, two words.
  std::vector<char> w = fromHex("00000000 64000000 28000000 00000080 000000ff");
  const char *p = w.data();
  MIGRtpsBitmap b;
  // Passing 0 reads the numbers in host order, so these expectations hold on a little-endian host.
  // The size is 8 octets of lead, 4 of count and 8 for the two words that 40 bits need: 20.
  ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&b, &p, 0));
  EXPECT_EQ(20, p - w.data());
  EXPECT_EQ(100, val(b.lead));
  EXPECT_EQ(40, b.bitCount);
  EXPECT_EQ(0x80000000u, b.bits[0]);
  EXPECT_EQ(0xFF000000u, b.bits[1]);

  std::vector<char> be = fromHex("00000000 00000064 00000000");
  p = be.data();
  ASSERT_EQ(1, MIGRtpsBitmap_deserialize(&b, &p, 1));
  EXPECT_EQ(0, b.bitCount) << "bitCount 0 reads no word";
  EXPECT_EQ(12, p - be.data());

  // The counts are 257, one above the maximum, and -1 when read as signed. No words follow them in
  // the buffer, so the count must be refused before a word is read.
  for (const char *bad : {"00000000 00000064 00000101", "00000000 00000064 ffffffff"}) {
    std::vector<char> v = fromHex(bad);
    p = v.data();
    // A value the reader can't leave by chance: finding 0 afterwards shows that a refused read
    // empties the window.
    b.bitCount = 77;
    EXPECT_EQ(0, MIGRtpsBitmap_deserialize(&b, &p, 1)) << bad;
    EXPECT_EQ(0, b.bitCount);
    EXPECT_EQ(v.data(), p) << "the cursor does not move";
  }

  // A fragment set has a 32-bit lead, so one word of bits makes 12 octets in total. The top three
  // bits of 0xA0000000 are 101.
  std::vector<char> frag = fromHex("00000007 00000003 a0000000");
  p = frag.data();
  ASSERT_EQ(1, MIGRtpsBitmap_deserializeFragmentNumberSet(&b, &p, 1));
  EXPECT_EQ(0, b.lead.high);
  EXPECT_EQ(7u, b.lead.low);
  EXPECT_EQ("101", pattern(b));
  EXPECT_EQ(12, p - frag.data());
  std::vector<char> fragBad = fromHex("00000007 00000101");
  p = fragBad.data();
  EXPECT_EQ(0, MIGRtpsBitmap_deserializeFragmentNumberSet(&b, &p, 1));
  EXPECT_EQ(fragBad.data(), p);
}

TEST(RtpsBitmap, PreconditionsFailWithoutChange) {
  RtpsLogCapture log;
  MIGRtpsBitmap b = make(5, "101");
  const REDASequenceNumber l = sn(1);
  // 257 bits is one more than a bitmap can hold; the old window must survive the refusal.
  EXPECT_EQ(0, MIGRtpsBitmap_reset(&b, &l, 257));
  EXPECT_EQ("101", pattern(b));
  EXPECT_EQ(0, MIGRtpsBitmap_setBit(nullptr, &l, 1));
  EXPECT_EQ(-1, MIGRtpsBitmap_getZeroCount(&b, nullptr));
  EXPECT_EQ(0, MIGRtpsBitmap_truncateToZeroCount(&b, &l, -1));
  // Covers the four calls above: the oversized reset, two null arguments and the negative zero
  // count. It is read before the calls below, which fail because 1 lies outside the window 5 to 7.
  EXPECT_EQ(4, log.count("!precondition"));
  EXPECT_EQ(0, MIGRtpsBitmap_setBit(&b, &l, 1)) << "outside the window";
  int bit = 9;
  EXPECT_EQ(0, MIGRtpsBitmap_getBit(&b, &bit, &l));
  // A failed read leaves the output variable untouched.
  EXPECT_EQ(9, bit);
}

// Every operation against a plain reference set, on random windows and arguments.
TEST(RtpsBitmap, RandomizedAgainstReference) {
  std::mt19937_64 rng(korvane::test::seed());
  // Both ends are included, so pick(0, 1) is a coin toss; lo must not exceed hi.
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  for (int round = 0; round < 3000; ++round) {
    // About one lead in four lies within 300 below 2^32, so that many windows cross the carry from
    // the low half into the high half.
    const int64_t lead = pick(0, 3) == 0 ? (int64_t{1} << 32) - pick(0, 300) : pick(0, 1000);
    const int32_t count = static_cast<int32_t>(pick(0, 256));
    std::string pat;
    for (int32_t i = 0; i < count; ++i) pat += pick(0, 2) ? '1' : '0';
    MIGRtpsBitmap b = make(lead, pat);
    Ref r = refOf(b);
    // Falls up to 300 on either side of the lead, so it hits numbers below, inside and past the
    // window, and can be negative for a small lead.
    const int64_t x = lead + pick(-300, 300);
    const REDASequenceNumber xs = sn(x);
    switch (pick(0, 7)) {
      case 0: {
        const int v = static_cast<int>(pick(0, 1));
        const int ok = MIGRtpsBitmap_setBit(&b, &xs, v);
        ASSERT_EQ(r.in(x) ? 1 : 0, ok);
        if (r.in(x)) r.bits[x - r.lead] = v != 0;
        expectSame(r, b, "setBit");
        break;
      }
      case 1: {
        // Can be up to 20 below x, which exercises the refusal. The reference loop then runs zero
        // times and leaves its bits unchanged.
        const int64_t y = x + pick(-20, 300);
        const REDASequenceNumber ys = sn(y);
        const int v = static_cast<int>(pick(0, 1));
        ASSERT_EQ(x > y ? 0 : 1, MIGRtpsBitmap_fill(&b, &xs, &ys, v));
        for (int64_t n = x; n <= y; ++n)
          if (r.in(n)) r.bits[n - r.lead] = v != 0;
        expectSame(r, b, "fill");
        break;
      }
      case 2: {
        const int64_t olead = lead + pick(-300, 300);
        std::string op;
        const int32_t ocount = static_cast<int32_t>(pick(0, 256));
        // Only about a quarter are ones, so the merged window still keeps zeros that a wrong
        // overwrite would show.
        for (int32_t i = 0; i < ocount; ++i) op += pick(0, 3) == 0 ? '1' : '0';
        MIGRtpsBitmap o = make(olead < 0 ? 0 : olead, op);
        Ref ro = refOf(o);
        ASSERT_EQ(1, MIGRtpsBitmap_merge(&b, &o));
        for (size_t i = 0; i < ro.bits.size(); ++i) {
          const int64_t n = ro.lead + static_cast<int64_t>(i);
          // Only ones are carried over; a zero in the other window never clears a bit, and numbers
          // outside this window are dropped.
          if (ro.bits[i] && r.in(n)) r.bits[n - r.lead] = true;
        }
        expectSame(r, b, "merge");
        break;
      }
      case 3: {
        const int ok = MIGRtpsBitmap_shift(&b, &xs);
        ASSERT_EQ(x < lead ? 0 : 1, ok);
        if (x >= lead) {
          std::vector<bool> nb(r.bits.size(), false);
          for (size_t i = 0; i < nb.size(); ++i) {
            // New bit i takes the old bit that stood x - lead places further on. Moving the lead
            // from 10 to 12 puts old bit 2 at bit 0; sources past the old end stay false.
            const int64_t from = x - r.lead + static_cast<int64_t>(i);
            if (from < static_cast<int64_t>(r.bits.size())) nb[i] = r.bits[from];
          }
          r.bits = nb;
          r.lead = x;
        }
        expectSame(r, b, "shift");
        break;
      }
      case 4: {
        ASSERT_EQ(1, MIGRtpsBitmap_truncate(&b, &xs));
        // The lead stays in all three outcomes: a number below it empties the window, one inside
        // becomes the last bit, and one past the end changes nothing.
        if (x < r.lead) r.bits.clear();
        else if (r.in(x)) r.bits.resize(static_cast<size_t>(x - r.lead + 1));
        expectSame(r, b, "truncate");
        break;
      }
      case 5: {
        const int32_t c = static_cast<int32_t>(pick(0, 40));
        ASSERT_EQ(1, MIGRtpsBitmap_truncateToZeroCount(&b, &xs, c));
        const int64_t n = static_cast<int64_t>(r.bits.size());
        // A number below the lead starts the scan at bit 0; one past the end leaves the window
        // alone.
        int64_t s = x < r.lead ? 0 : x - r.lead;
        if (s < n) {
          if (c == 0) {
            r.bits.resize(static_cast<size_t>(s));
          } else if (c < n - s) {
            int zeros = 0;
            for (int64_t i = s; i < n; ++i) {
              // On 01010 with s = 0 and c = 2 the second zero is bit 2, so three bits remain. The
              // loop must stop here, since n still holds the old size.
              if (!r.bits[i] && ++zeros == c) {
                r.bits.resize(static_cast<size_t>(i + 1));
                break;
              }
            }
          }
        }
        expectSame(r, b, "truncateToZeroCount");
        break;
      }
      case 6: {
        // Reference: drop trailing ones of a last partial word only when all ones, then whole
        // all-ones words, then whole trailing octets of ones from the last remaining word.
        ASSERT_EQ(1, MIGRtpsBitmap_compressTrailingOnes(&b));
        size_t n = r.bits.size();
        auto allOnes = [&](size_t from, size_t to) {
          for (size_t i = from; i < to; ++i)
            if (!r.bits[i]) return false;
          return true;
        };
        // A last partial word that mixes zeros and ones ends the compression, even if it closes
        // with a whole octet of ones.
        bool stop = false;
        if (n % 32 != 0) {
          if (allOnes(n - n % 32, n)) n -= n % 32;
          else stop = true;
        }
        if (!stop) {
          while (n >= 32 && allOnes(n - 32, n)) n -= 32;
          // At this point n is a multiple of 32, so a nonzero n is at least 32 and the
          // subtractions below can't wrap. The last word has a zero in it, so at most 24 bits can
          // go.
          if (n > 0) {
            if (allOnes(n - 16, n)) n -= allOnes(n - 24, n) ? 24 : 16;
            else if (allOnes(n - 8, n)) n -= 8;
          }
        }
        r.bits.resize(n);
        expectSame(r, b, "compressTrailingOnes");
        break;
      }
      case 7: {
        int32_t ones = 0;
        for (bool v : r.bits) ones += v;
        ASSERT_EQ(ones, MIGRtpsBitmap_getSetBitCount(&b, 1));
        ASSERT_EQ(count - ones, MIGRtpsBitmap_getSetBitCount(&b, 0));
        ASSERT_EQ(1, MIGRtpsBitmap_invert(&b));
        for (size_t i = 0; i < r.bits.size(); ++i) r.bits[i] = !r.bits[i];
        // Compared through pattern, which reads only the window; expectSame would reject the ones
        // that the inversion leaves past bitCount.
        ASSERT_EQ(r.bits.size(), pattern(b).size());
        for (size_t i = 0; i < r.bits.size(); ++i) ASSERT_EQ(r.bits[i], pattern(b)[i] == '1');
        int bit = -1;
        if (r.in(x)) {
          ASSERT_EQ(1, MIGRtpsBitmap_getBit(&b, &bit, &xs));
          ASSERT_EQ(r.bits[x - r.lead] ? 1 : 0, bit);
        } else {
          ASSERT_EQ(0, MIGRtpsBitmap_getBit(&b, &bit, &xs));
        }
        break;
      }
    }
    // The searches agree with the reference after every operation.
    if (!HasFailure()) {
      const MIGRtpsBitmap &cb = b;
      // Rebuilt from the bitmap itself, so the searches are judged against its present content
      // whichever operation ran, including an inversion that left ones beyond the window.
      Ref now;
      now.lead = val(cb.lead);
      for (char ch : pattern(cb)) now.bits.push_back(ch == '1');
      // These starting values are what a search without a match must report: one past the window
      // and one before it. They survive the scan when no bit is set, and then last < lead makes
      // any false.
      int64_t first = now.lead + static_cast<int64_t>(now.bits.size()), last = now.lead - 1;
      for (size_t i = 0; i < now.bits.size(); ++i)
        if (now.bits[i]) {
          first = std::min(first, now.lead + static_cast<int64_t>(i));
          last = now.lead + static_cast<int64_t>(i);
        }
      REDASequenceNumber f{}, l{};
      const bool any = last >= now.lead;
      ASSERT_EQ(any ? 1 : 0, MIGRtpsBitmap_getFirstBit(&cb, &f, 1));
      ASSERT_EQ(any ? 1 : 0, MIGRtpsBitmap_getLastBit(&cb, &l, 1));
      ASSERT_EQ(first, val(f));
      ASSERT_EQ(last, val(l));
    }
  }
}
