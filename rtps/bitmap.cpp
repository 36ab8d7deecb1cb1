/*
 * Implements a window of bits over consecutive sequence numbers: bit i stands for lead + i, and
 * bitCount says how many bits are valid. Most operations turn a sequence number into an index,
 * clip it to the window, and then work on single bits or whole 32-bit words. Bits past bitCount in
 * the last word may hold anything, for instance after an inversion or a read from the wire, so
 * code that reads words masks them or clears them first. Sets read from a message go through one
 * shared reader, which refuses a count outside the bitmap's capacity.
 */
#include "rtps/bitmap.h"

#include <cstring>

#include "rtps/primitives.h"
#include "rtps/rtps_log.h"

namespace {

constexpr uint32_t SUB = MIGLog_SUBMODULE_RTPS;

// Bits run from the most significant end of each word: index 0 is 0x80000000 of word 0, and index
// 33 is 0x40000000 of word 1. The index must already be inside the window; nothing is checked
// here.
inline bool bitAt(const MIGRtpsBitmap *me, int32_t i) { return ((me->bits[i >> 5] >> (31 - (i & 31))) & 1u) != 0; }

inline void putBit(MIGRtpsBitmap *me, int32_t i, bool value) {
  const uint32_t m = 1u << (31 - (i & 31));
  if (value) {
    me->bits[i >> 5] |= m;
  } else {
    me->bits[i >> 5] &= ~m;
  }
}

inline uint32_t wordMask(int32_t bitCount, int32_t w) { return MIGRtpsBitmap_getWordMask(bitCount, w); }

// Index of sn in the window: -1 below the lead, else the (saturated) distance from the lead.
inline int32_t indexOf(const MIGRtpsBitmap *me, const REDASequenceNumber *sn) {
  if (REDASequenceNumber_compare(*sn, me->lead) < 0) {
    return -1;
  }
  return MIGRtpsSequenceNumber_getDistance(sn, &me->lead);
}

// The sum is formed in unsigned arithmetic, where overflow wraps, because signed overflow would be
// undefined. n may be negative, as when the number before the lead is wanted.
inline REDASequenceNumber plus(const REDASequenceNumber &sn, int64_t n) {
  return REDASequenceNumber_fromInt64(
      static_cast<int64_t>(static_cast<uint64_t>(REDASequenceNumber_toInt64(sn)) + static_cast<uint64_t>(n)));
}

// Clears every bit at or beyond bitCount.
void clearTail(MIGRtpsBitmap *me) {
  for (int32_t w = 0; w < MIG_RTPS_BITMAP_WORD_COUNT; ++w) {
    me->bits[w] &= wordMask(me->bitCount, w);
  }
}

// checkedBitCount: the count to use in place of the one on the wire (-1: the wire's), which is then
// skipped unread.
int readSet(MIGRtpsBitmap *me, const char **cursor, int needByteSwap, bool fragmentSet, int32_t checkedBitCount) {
  const char *p = *cursor;
  REDASequenceNumber lead;
  if (fragmentSet) {
    uint32_t base = 0;
    MIGRtps_deserializeUnsignedLong(&base, &p, needByteSwap);
    // A fragment set has a 32-bit base, so the high half of the lead is zero.
    lead = {0, base};
  } else {
    MIGRtpsSequenceNumber_deserialize(&lead, &p, needByteSwap);
  }
  uint32_t count = static_cast<uint32_t>(checkedBitCount);
  if (checkedBitCount < 0) {
    MIGRtps_deserializeUnsignedLong(&count, &p, needByteSwap);
  } else {
    p += 4;
  }
  const int32_t bitCount = static_cast<int32_t>(count);
  me->lead = lead;
  // A wire count above the signed range turns negative in the cast, so this one test catches it
  // together with counts that are merely too large.
  if (bitCount < 0 || bitCount > MIG_RTPS_BITMAP_SIZE_MAX) {
    me->bitCount = 0;
    return 0;
  }
  me->bitCount = bitCount;
  memset(me->bits, 0, sizeof(me->bits));
  // Rounds up to whole words: 33 bits take 2 words, so a fragment set of that size moves the
  // cursor by 4 + 4 + 8 = 16 octets. Unused bits of the last word are kept as received.
  const int32_t words = (bitCount + 31) / 32;
  for (int32_t w = 0; w < words; ++w) {
    MIGRtps_deserializeUnsignedLong(&me->bits[w], &p, needByteSwap);
  }
  *cursor = p;
  return 1;
}

}  // namespace

int MIGRtpsBitmap_reset(MIGRtpsBitmap *me, const REDASequenceNumber *lead, int32_t bitCount) {
  MIG_precondition(SUB, "MIGRtpsBitmap_reset",
                   me == nullptr || lead == nullptr || bitCount < 0 || bitCount > MIG_RTPS_BITMAP_SIZE_MAX, return 0);
  me->lead = *lead;
  me->bitCount = bitCount;
  memset(me->bits, 0, sizeof(me->bits));
  return 1;
}

// Takes the lead and bits of source under a new bit count. A smaller count cuts the window; a
// larger one extends it with zeros, so 40 bits copied with a count of 64 have bits 40 to 63 clear.
// The result is built aside, so me and source may be the same bitmap.
int MIGRtpsBitmap_copy(MIGRtpsBitmap *me, const MIGRtpsBitmap *source, int32_t bitCount) {
  MIG_precondition(SUB, "MIGRtpsBitmap_copy",
                   me == nullptr || source == nullptr || bitCount < 0 || bitCount > MIG_RTPS_BITMAP_SIZE_MAX,
                   return 0);
  MIGRtpsBitmap result;
  result.lead = source->lead;
  result.bitCount = bitCount;
  const int32_t kept = bitCount < source->bitCount ? bitCount : source->bitCount;
  for (int32_t w = 0; w < MIG_RTPS_BITMAP_WORD_COUNT; ++w) {
    result.bits[w] = source->bits[w] & wordMask(kept, w);
  }
  *me = result;
  return 1;
}

// Both sides are masked, so leftovers past bitCount do not make equal windows differ. Two windows
// with the same set numbers but different leads or counts are not equal.
int MIGRtpsBitmap_equals(const MIGRtpsBitmap *me, const MIGRtpsBitmap *other) {
  MIG_precondition(SUB, "MIGRtpsBitmap_equals", me == nullptr || other == nullptr, return 0);
  if (REDASequenceNumber_compare(me->lead, other->lead) != 0 || me->bitCount != other->bitCount) {
    return 0;
  }
  for (int32_t w = 0; w < MIG_RTPS_BITMAP_WORD_COUNT; ++w) {
    const uint32_t m = wordMask(me->bitCount, w);
    if ((me->bits[w] & m) != (other->bits[w] & m)) {
      return 0;
    }
  }
  return 1;
}

// Returns 0 and leaves *bit alone when sn is outside the window, so the return value must be
// checked before the bit is used.
int MIGRtpsBitmap_getBit(const MIGRtpsBitmap *me, int *bit, const REDASequenceNumber *sn) {
  MIG_precondition(SUB, "MIGRtpsBitmap_getBit", me == nullptr || bit == nullptr || sn == nullptr, return 0);
  const int32_t i = indexOf(me, sn);
  if (i < 0 || i >= me->bitCount) {
    return 0;
  }
  *bit = bitAt(me, i) ? 1 : 0;
  return 1;
}

int MIGRtpsBitmap_setBit(MIGRtpsBitmap *me, const REDASequenceNumber *sn, int value) {
  MIG_precondition(SUB, "MIGRtpsBitmap_setBit", me == nullptr || sn == nullptr, return 0);
  const int32_t i = indexOf(me, sn);
  if (i < 0 || i >= me->bitCount) {
    return 0;
  }
  putBit(me, i, value != 0);
  return 1;
}

// Sets or clears the part of first..last that lies in the window. A range wholly outside it
// succeeds without effect, while first > last returns 0.
int MIGRtpsBitmap_fill(MIGRtpsBitmap *me, const REDASequenceNumber *first, const REDASequenceNumber *last,
                       int value) {
  MIG_precondition(SUB, "MIGRtpsBitmap_fill", me == nullptr || first == nullptr || last == nullptr, return 0);
  if (REDASequenceNumber_compare(*first, *last) > 0) {
    return 0;
  }
  if (REDASequenceNumber_compare(*last, me->lead) < 0 || me->bitCount == 0) {
    return 1;
  }
  int32_t start = indexOf(me, first);
  if (start >= me->bitCount) {
    return 1;
  }
  if (start < 0) {
    start = 0;
  }
  int32_t end = indexOf(me, last);
  if (end >= me->bitCount) {
    end = me->bitCount - 1;
  }
  int32_t i = start;
  while (i <= end) {
    // Whole words inside the range are written at once. For indexes 5 to 70, bits 5 to 31 go
    // singly, word 1 in one step, and 64 to 70 singly again.
    if ((i & 31) == 0 && i + 31 <= end) {
      me->bits[i >> 5] = value ? 0xFFFFFFFFu : 0;
      i += 32;
    } else {
      putBit(me, i, value != 0);
      ++i;
    }
  }
  return 1;
}

// Searching for a zero inverts the word first, so both cases look for a one. The mask comes after
// the inversion, otherwise bits past the window would count as zeros. If nothing is found, *sn is
// the number just after the window and the result is 0.
int MIGRtpsBitmap_getFirstBit(const MIGRtpsBitmap *me, REDASequenceNumber *sn, int value) {
  MIG_precondition(SUB, "MIGRtpsBitmap_getFirstBit", me == nullptr || sn == nullptr, return 0);
  const int32_t words = (me->bitCount + 31) / 32;
  for (int32_t w = 0; w < words; ++w) {
    const uint32_t word = (value ? me->bits[w] : ~me->bits[w]) & wordMask(me->bitCount, w);
    if (word != 0) {
      *sn = plus(me->lead, w * 32 + __builtin_clz(word));
      return 1;
    }
  }
  *sn = plus(me->lead, me->bitCount);
  return 0;
}

// Mirror of getFirstBit, walking the words backwards. When no bit matches, or the window is empty,
// *sn becomes lead - 1 and the result is 0.
int MIGRtpsBitmap_getLastBit(const MIGRtpsBitmap *me, REDASequenceNumber *sn, int value) {
  MIG_precondition(SUB, "MIGRtpsBitmap_getLastBit", me == nullptr || sn == nullptr, return 0);
  for (int32_t w = (me->bitCount + 31) / 32 - 1; w >= 0; --w) {
    const uint32_t word = (value ? me->bits[w] : ~me->bits[w]) & wordMask(me->bitCount, w);
    if (word != 0) {
      *sn = plus(me->lead, w * 32 + 31 - __builtin_ctz(word));
      return 1;
    }
  }
  *sn = plus(me->lead, -1);
  return 0;
}

int32_t MIGRtpsBitmap_getSetBitCount(const MIGRtpsBitmap *me, int value) {
  MIG_precondition(SUB, "MIGRtpsBitmap_getSetBitCount", me == nullptr, return 0);
  int32_t ones = 0;
  for (int32_t w = 0; w < MIG_RTPS_BITMAP_WORD_COUNT; ++w) {
    ones += __builtin_popcount(me->bits[w] & wordMask(me->bitCount, w));
  }
  return value ? ones : me->bitCount - ones;
}

// Counts the zeros from the lead up to and including sn. A number below the lead gives 0 and one
// past the window gives -1, so callers must tell -1 from a count.
int32_t MIGRtpsBitmap_getZeroCount(const MIGRtpsBitmap *me, const REDASequenceNumber *sn) {
  MIG_precondition(SUB, "MIGRtpsBitmap_getZeroCount", me == nullptr || sn == nullptr, return -1);
  const int32_t i = indexOf(me, sn);
  if (i < 0) {
    return 0;
  }
  if (i >= me->bitCount) {
    return -1;
  }
  int32_t ones = 0;
  // For index 33 this is 34, so word 0 counts in full and word 1 with its top two bits.
  const int32_t upTo = i + 1;
  for (int32_t w = 0; w * 32 < upTo; ++w) {
    ones += __builtin_popcount(me->bits[w] & wordMask(upTo, w));
  }
  return upTo - ones;
}

// Flips whole words, including the unused bits of the last one, which may therefore become ones.
int MIGRtpsBitmap_invert(MIGRtpsBitmap *me) {
  MIG_precondition(SUB, "MIGRtpsBitmap_invert", me == nullptr, return 0);
  const int32_t words = (me->bitCount + 31) / 32;
  for (int32_t w = 0; w < words; ++w) {
    me->bits[w] = ~me->bits[w];
  }
  return 1;
}

// Sets in me the numbers that are set in other, within the overlap of both windows. Zeros in other
// change nothing, and neither the lead nor the bit count of me moves.
int MIGRtpsBitmap_merge(MIGRtpsBitmap *me, const MIGRtpsBitmap *other) {
  MIG_precondition(SUB, "MIGRtpsBitmap_merge", me == nullptr || other == nullptr, return 0);
  if (me->bitCount == 0 || other->bitCount == 0) {
    return 1;
  }
  // myIndex = otherIndex + offset over the numbers both windows hold.
  int32_t mine = 0;
  int32_t theirs = 0;
  const int32_t at = indexOf(me, &other->lead);
  if (at >= 0) {
    if (at >= me->bitCount) {
      return 1;
    }
    mine = at;
  } else {
    // The other window starts earlier, so its first bits are skipped: with leads 10 and 4, index 6
    // of other lines up with index 0 here.
    theirs = MIGRtpsSequenceNumber_getDistance(&me->lead, &other->lead);
    if (theirs >= other->bitCount) {
      return 1;  // the other window ends below this one
    }
  }
  while (mine < me->bitCount && theirs < other->bitCount) {
    // An empty word of other is skipped in one step. Both indexes advance equally, so the offset
    // holds even when mine is not on a word boundary.
    if ((theirs & 31) == 0 && other->bits[theirs >> 5] == 0) {
      mine += 32;
      theirs += 32;
      continue;
    }
    if (bitAt(other, theirs)) {
      putBit(me, mine, true);
    }
    ++mine;
    ++theirs;
  }
  return 1;
}

// Moves the window forward to newLead with its size unchanged: numbers below newLead drop out and
// those entering at the end are zero. Moving backwards returns 0 and changes nothing.
int MIGRtpsBitmap_shift(MIGRtpsBitmap *me, const REDASequenceNumber *newLead) {
  MIG_precondition(SUB, "MIGRtpsBitmap_shift", me == nullptr || newLead == nullptr, return 0);
  const int c = REDASequenceNumber_compare(*newLead, me->lead);
  if (c < 0) {
    return 0;
  }
  if (c == 0) {
    return 1;
  }
  const int32_t d = MIGRtpsSequenceNumber_getDistance(newLead, &me->lead);
  if (d >= me->bitCount) {
    return MIGRtpsBitmap_reset(me, newLead, me->bitCount);
  }
  // Stale bits past bitCount would otherwise slide into the window and appear as set numbers.
  clearTail(me);
  const int32_t wordShift = d / 32;
  const int32_t bitShift = d % 32;
  uint32_t moved[MIG_RTPS_BITMAP_WORD_COUNT] = {};
  for (int32_t w = 0; w + wordShift < MIG_RTPS_BITMAP_WORD_COUNT; ++w) {
    const uint32_t hi = me->bits[w + wordShift];
    const uint32_t lo = (w + wordShift + 1 < MIG_RTPS_BITMAP_WORD_COUNT) ? me->bits[w + wordShift + 1] : 0;
    // A shift by 40 has wordShift 1 and bitShift 8, so new word 0 is word 1 << 8 joined with the
    // top 8 bits of word 2. A zero bitShift is handled apart because shifting a 32-bit value by 32
    // is undefined.
    moved[w] = bitShift == 0 ? hi : ((hi << bitShift) | (lo >> (32 - bitShift)));
  }
  memcpy(me->bits, moved, sizeof(moved));
  me->lead = *newLead;
  clearTail(me);
  return 1;
}

// Makes sn the last number of the window: with lead 10 and sn 14, five bits remain. A sn below the
// lead empties the window, and one past the end does not extend it.
int MIGRtpsBitmap_truncate(MIGRtpsBitmap *me, const REDASequenceNumber *sn) {
  MIG_precondition(SUB, "MIGRtpsBitmap_truncate", me == nullptr || sn == nullptr, return 0);
  const int32_t i = indexOf(me, sn);
  if (i < 0) {
    me->bitCount = 0;
  } else if (i < me->bitCount) {
    me->bitCount = i + 1;
  }
  clearTail(me);
  return 1;
}

// Cuts the window right after the count-th zero at or after sn. With fewer zeros than that it
// stays as it is, and a count of 0 ends it just before sn.
int MIGRtpsBitmap_truncateToZeroCount(MIGRtpsBitmap *me, const REDASequenceNumber *sn, int32_t count) {
  MIG_precondition(SUB, "MIGRtpsBitmap_truncateToZeroCount", me == nullptr || sn == nullptr || count < 0, return 0);
  int32_t s = indexOf(me, sn);
  if (s < 0) {
    s = 0;
  } else if (s >= me->bitCount) {
    return 1;
  }
  if (count == 0) {
    me->bitCount = s;
    clearTail(me);
    return 1;
  }
  // The bits left cannot hold more than count zeros, so no cut could shorten the window and the
  // scan is skipped.
  if (count >= me->bitCount - s) {
    return 1;
  }
  int32_t zeros = 0;
  for (int32_t i = s; i < me->bitCount; ++i) {
    if (!bitAt(me, i) && ++zeros == count) {
      me->bitCount = i + 1;
      clearTail(me);
      return 1;
    }
  }
  return 1;
}

// Drops ones from the end of the window in coarse steps: a partial last word only if it is all
// ones, then full words, then whole octets of the last remaining word. With 40 bits whose last 8
// are ones and word 0 equal to 0xFFFF00FF, the count goes from 40 to 32 to 24.
int MIGRtpsBitmap_compressTrailingOnes(MIGRtpsBitmap *me) {
  MIG_precondition(SUB, "MIGRtpsBitmap_compressTrailingOnes", me == nullptr, return 0);
  if (me->bitCount <= 0) {
    return 1;
  }
  int32_t w = (me->bitCount - 1) / 32;
  if (me->bitCount % 32 != 0) {
    const uint32_t m = wordMask(me->bitCount, w);
    if ((me->bits[w] & m) != m) {
      return 1;
    }
    me->bitCount = w * 32;
    --w;
  }
  while (w >= 0 && me->bits[w] == 0xFFFFFFFFu) {
    me->bitCount = w * 32;
    --w;
  }
  if (w < 0) {
    clearTail(me);
    return 1;
  }
  const uint32_t word = me->bits[w];
  // The low end of the word holds the highest indexes, so trailing ones are tested there. All 32
  // cannot be ones, since the loop above has removed such words.
  if ((word & 0xFFFFu) == 0xFFFFu) {
    me->bitCount = w * 32 + 16;
    if ((word & 0xFFFFFFu) == 0xFFFFFFu) {
      me->bitCount = w * 32 + 8;
    }
  } else if ((word & 0xFFu) == 0xFFu) {
    me->bitCount = w * 32 + 24;
  }
  clearTail(me);
  return 1;
}

int MIGRtpsBitmap_deserialize(MIGRtpsBitmap *me, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtpsBitmap_deserialize", me == nullptr || cursor == nullptr || *cursor == nullptr,
                   return 0);
  return readSet(me, cursor, needByteSwap, false, -1);
}

int MIGRtpsBitmap_deserializeFragmentNumberSet(MIGRtpsBitmap *me, const char **cursor, int needByteSwap) {
  MIG_precondition(SUB, "MIGRtpsBitmap_deserializeFragmentNumberSet",
                   me == nullptr || cursor == nullptr || *cursor == nullptr, return 0);
  return readSet(me, cursor, needByteSwap, true, -1);
}

// For a caller that has already settled the bit count: the count in the message is stepped over
// and bitCount takes its place. It still has to fit the bitmap's capacity, or the read is refused.
int MIGRtpsBitmap_deserializeChecked(MIGRtpsBitmap *me, const char **cursor, int needByteSwap, int fragmentSet,
                                     int32_t bitCount) {
  MIG_precondition(SUB, "MIGRtpsBitmap_deserializeChecked",
                   me == nullptr || cursor == nullptr || *cursor == nullptr || bitCount < 0, return 0);
  return readSet(me, cursor, needByteSwap, fragmentSet != 0, bitCount);
}
