// Sequence-number and fragment-number sets: a window of at most 256 consecutive numbers from a
// lead, one bit per number, most significant bit first. Only bits 0 to bitCount - 1 carry meaning;
// the operations that build a bitmap leave every other bit zero (invert flips whole used words).
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"

constexpr int32_t MIG_RTPS_BITMAP_SIZE_MAX = 256;
constexpr int MIG_RTPS_BITMAP_WORD_COUNT = MIG_RTPS_BITMAP_SIZE_MAX / 32;

struct MIGRtpsBitmap {
  REDASequenceNumber lead;  // number of bit 0 (fragment sets: high 0, the fragment number in low)
  int32_t bitCount;         // 0 to 256
  uint32_t bits[MIG_RTPS_BITMAP_WORD_COUNT];
};

// Every operation logs "!precondition" and returns 0 (getZeroCount -1) on a null argument.
int MIGRtpsBitmap_reset(MIGRtpsBitmap *me, const REDASequenceNumber *lead, int32_t bitCount);
int MIGRtpsBitmap_copy(MIGRtpsBitmap *me, const MIGRtpsBitmap *source, int32_t bitCount);
int MIGRtpsBitmap_equals(const MIGRtpsBitmap *me, const MIGRtpsBitmap *other);
int MIGRtpsBitmap_getBit(const MIGRtpsBitmap *me, int *bit, const REDASequenceNumber *sn);
int MIGRtpsBitmap_setBit(MIGRtpsBitmap *me, const REDASequenceNumber *sn, int value);
int MIGRtpsBitmap_fill(MIGRtpsBitmap *me, const REDASequenceNumber *first, const REDASequenceNumber *last, int value);
int MIGRtpsBitmap_getFirstBit(const MIGRtpsBitmap *me, REDASequenceNumber *sn, int value);
int MIGRtpsBitmap_getLastBit(const MIGRtpsBitmap *me, REDASequenceNumber *sn, int value);
int32_t MIGRtpsBitmap_getSetBitCount(const MIGRtpsBitmap *me, int value);
int32_t MIGRtpsBitmap_getZeroCount(const MIGRtpsBitmap *me, const REDASequenceNumber *sn);
int MIGRtpsBitmap_invert(MIGRtpsBitmap *me);
int MIGRtpsBitmap_merge(MIGRtpsBitmap *me, const MIGRtpsBitmap *other);
int MIGRtpsBitmap_shift(MIGRtpsBitmap *me, const REDASequenceNumber *newLead);
int MIGRtpsBitmap_truncate(MIGRtpsBitmap *me, const REDASequenceNumber *sn);
int MIGRtpsBitmap_truncateToZeroCount(MIGRtpsBitmap *me, const REDASequenceNumber *sn, int32_t count);
int MIGRtpsBitmap_compressTrailingOnes(MIGRtpsBitmap *me);

// Raw-cursor readers of the wire forms (the caller has checked the submessage length). A bit count
// outside 0..256 leaves bitCount 0 and the cursor where it was, and fails.
int MIGRtpsBitmap_deserialize(MIGRtpsBitmap *me, const char **cursor, int needByteSwap);
int MIGRtpsBitmap_deserializeFragmentNumberSet(MIGRtpsBitmap *me, const char **cursor, int needByteSwap);
// The same for a set whose bit count was already checked (the interpreter context's setBitCount):
// bitCount is used and the count word on the wire is skipped unread, since the octets of a lent
// datagram can change after the check.
int MIGRtpsBitmap_deserializeChecked(MIGRtpsBitmap *me, const char **cursor, int needByteSwap, int fragmentSet,
                                     int32_t bitCount);

// The number of 32-bit words the wire form of a bitmap carries: (bitCount + 31) / 32.
inline int32_t MIGRtpsBitmap_getWordCount(const MIGRtpsBitmap *me) { return (me->bitCount + 31) / 32; }

// The meaningful bits of word w in a window of bitCount bits.
inline uint32_t MIGRtpsBitmap_getWordMask(int32_t bitCount, int32_t w) {
  const int32_t inWord = bitCount - w * 32;
  if (inWord >= 32) return 0xFFFFFFFFu;
  if (inWord <= 0) return 0;
  return ~(0xFFFFFFFFu >> inWord);
}
