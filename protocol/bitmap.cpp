/*
 * Keeps a window of consecutive sequence numbers, one bit each, in words borrowed from a buffer
 * pool. Bit 0 stands for lead and is the top bit of word 0; bitCount is the window's length.
 * Initialisation leaves the window empty, so a reset has to give it a lead and a length before
 * bits can be set, merged in or shifted. For sending, a first/next pair of calls cuts the window
 * into RTPS-sized pieces; the position of that walk is stored in the bitmap itself, so one walk
 * can run at a time.
 */
#include "protocol/bitmap.h"

#include <algorithm>
#include <cstring>

#include "containers/buffer_pool.h"
#include "protocol/commend_log.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_BITMAP;

const QEXLogMessage BITMAP_COUNT_CUT_dd = {QEXLog_makeId(QEXLog_MODULE_COMMEND, 3, 0x001),
                                           "bitmap bit count %d cut to the capacity of %d bits\n"};

// Index of id in the window, or -1 when id lies outside it.
int32_t indexOf(const COMMENDBitmap *me, const REDASequenceNumber *id) {
  // Numbers before the lead are turned away first, so the distance taken below is not negative.
  // With lead 10 and 4 bits, 13 gives 3 and 14 gives -1.
  if (REDASequenceNumber_compare(*id, me->lead) < 0) {
    return -1;
  }
  const int32_t i = MIGRtpsSequenceNumber_getDistance(id, &me->lead);
  return i < me->bitCount ? i : -1;
}

REDASequenceNumber plus(const REDASequenceNumber &sn, int64_t n) {
  return REDASequenceNumber_fromInt64(REDASequenceNumber_toInt64(sn) + n);
}

inline uint32_t maskOf(int32_t i) { return 0x80000000u >> (i & 31); }

inline int getIndexBit(const uint32_t *bits, int32_t i) { return (bits[i >> 5] & maskOf(i)) != 0 ? 1 : 0; }

// The mask of the leading n bits of a word (n from 0 to 32).
inline uint32_t leadingMask(int32_t n) { return n <= 0 ? 0u : (n >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n)); }

int32_t wordsOf(int32_t bitCount) { return (bitCount + 31) / 32; }

// Clears the bits of the last used word past bitCount and every word after it.
void clearTail(COMMENDBitmap *me) {
  const int32_t used = wordsOf(me->bitCount);
  // With 40 bits, word 1 keeps its leading 8 bits. A multiple of 32 needs no mask, and for a count
  // of 0 the test also keeps the index used - 1 from being -1.
  if (me->bitCount % 32 != 0) {
    me->bits[used - 1] &= leadingMask(me->bitCount % 32);
  }
  for (int32_t w = used; w < me->wordCapacity; ++w) {
    me->bits[w] = 0;
  }
}

}  // namespace

int COMMENDBitmap_init(COMMENDBitmap *me, int32_t wordCapacity, REDAFastBufferPool *bitmapPool) {
  const char *const METHOD = "COMMENDBitmap_init";
  COMMEND_precondition(SUB, METHOD, me == (0) || bitmapPool == (0), return 0);
  me->bits = static_cast<uint32_t *>(REDAFastBufferPool_getBuffer(bitmapPool));
  if (me->bits == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_INIT_FAILURE_s, "bitmap");
    return 0;
  }
  // The pool's buffers hold at least the capacity asked for; never more words than fit.
  const int32_t poolWords = REDAFastBufferPool_getBufferSize(bitmapPool) / 4;
  me->wordCapacity = std::max(0, std::min(wordCapacity, poolWords));
  me->lead = {0, 0};
  me->bitCount = 0;
  me->iteratorWord = -1;
  me->iteratorLead = {0, 0};
  return 1;
}

// The pool has to be the one given to init, since the buffer goes back to it. Clearing the pointer
// makes a second call do nothing.
void COMMENDBitmap_finalize(COMMENDBitmap *me, REDAFastBufferPool *bitmapPool) {
  if (me != nullptr && bitmapPool != nullptr && me->bits != nullptr) {
    REDAFastBufferPool_returnBuffer(bitmapPool, me->bits);
    me->bits = nullptr;
  }
}

void COMMENDBitmap_reset(COMMENDBitmap *me, const REDASequenceNumber *newLead, int32_t newBitCount) {
  const char *const METHOD = "COMMENDBitmap_reset";
  COMMEND_precondition(SUB, METHOD, me == (0) || newLead == (0), return);
  const int32_t capacity = me->bits == nullptr ? 0 : me->wordCapacity * 32;
  if (newBitCount > capacity || newBitCount < 0) {
    COMMEND_log(SUB, QEXLog_LEVEL_WARNING, METHOD, &BITMAP_COUNT_CUT_dd, newBitCount, capacity);
    newBitCount = std::clamp(newBitCount, 0, capacity);
  }
  if (me->bits != nullptr) {
    std::memset(me->bits, 0, static_cast<size_t>(me->wordCapacity) * 4);
  }
  me->bitCount = newBitCount;
  me->lead = *newLead;
  me->iteratorWord = -1;
  me->iteratorLead = {0, 0};
}

int COMMENDBitmap_getBit(const COMMENDBitmap *me, int *bit, const REDASequenceNumber *id) {
  COMMEND_precondition(SUB, "COMMENDBitmap_getBit", me == (0) || bit == (0) || id == (0), return 0);
  const int32_t i = indexOf(me, id);
  // The caller must test the result before using *bit, which is left unwritten for a number
  // outside the window.
  if (i < 0) {
    return 0;
  }
  *bit = getIndexBit(me->bits, i);
  return 1;
}

int COMMENDBitmap_setBit(COMMENDBitmap *me, const REDASequenceNumber *id, int value) {
  COMMEND_precondition(SUB, "COMMENDBitmap_setBit", me == (0) || id == (0), return 0);
  const int32_t i = indexOf(me, id);
  if (i < 0) {
    return 0;
  }
  if (value != 0) {
    me->bits[i >> 5] |= maskOf(i);
  } else {
    me->bits[i >> 5] &= ~maskOf(i);
  }
  return 1;
}

int COMMENDBitmap_getFirstBit(const COMMENDBitmap *me, REDASequenceNumber *position, int value) {
  COMMEND_precondition(SUB, "COMMENDBitmap_getFirstBit", me == (0) || position == (0), return 0);
  const uint32_t skip = value != 0 ? 0u : 0xFFFFFFFFu;
  const int32_t fullWords = me->bitCount / 32;
  for (int32_t w = 0; w < wordsOf(me->bitCount); ++w) {
    const int32_t valid = w < fullWords ? 32 : me->bitCount % 32;
    uint32_t word = me->bits[w];
    if (valid == 32 && word == skip) {
      continue;
    }
    if (value == 0) {
      word = ~word;
    }
    // Must follow the inversion, or a search for zeros would match the unused tail of the last
    // word. If word 1 is then 0x10000000 and lead is 100, the position is 100 + 32 + 3 = 135.
    word &= leadingMask(valid);
    if (word != 0) {
      *position = plus(me->lead, static_cast<int64_t>(w) * 32 + __builtin_clz(word));
      return 1;
    }
  }
  *position = plus(me->lead, me->bitCount);
  return 0;
}

int32_t COMMENDBitmap_getZeroCount(const COMMENDBitmap *me, const REDASequenceNumber *endSn) {
  COMMEND_precondition(SUB, "COMMENDBitmap_getZeroCount", me == (0) || endSn == (0), return -1);
  if (me->bitCount <= 0 || REDASequenceNumber_compare(*endSn, me->lead) < 0) {
    return 0;
  }
  // endSn itself is included, and numbers past the window are not counted. In a window of 64 bits,
  // an endSn 40 past the lead covers 41 positions: 32 in word 0 and 9 in word 1.
  const int32_t last = std::min(MIGRtpsSequenceNumber_getDistance(endSn, &me->lead), me->bitCount - 1);
  int32_t ones = 0;
  for (int32_t w = 0; w <= last / 32; ++w) {
    const int32_t valid = w < last / 32 ? 32 : last % 32 + 1;
    ones += __builtin_popcount(me->bits[w] & leadingMask(valid));
  }
  return last + 1 - ones;
}

// Only adds ones: a zero in the source leaves the target bit as it was, and source numbers outside
// the window are dropped.
void COMMENDBitmap_merge(COMMENDBitmap *me, const MIGRtpsBitmap *source) {
  COMMEND_precondition(SUB, "COMMENDBitmap_merge", me == (0) || source == (0), return);
  const int32_t sourceCount = std::clamp(source->bitCount, 0, MIG_RTPS_BITMAP_SIZE_MAX);
  if (me->bitCount <= 0 || sourceCount == 0) {
    return;
  }
  const int64_t lead = REDASequenceNumber_toInt64(me->lead);
  const int64_t sourceLead = REDASequenceNumber_toInt64(source->lead);
  int64_t first = sourceLead;
  int64_t last = sourceLead + sourceCount - 1;
  if (last < lead || first - lead >= me->bitCount) {
    return;
  }
  // Cuts the source to the overlap. A window of 100 to 163 and a source of 90 to 121 leave 100 to
  // 121, so s runs from 10 to 31 and target starts at 0.
  first = std::max(first, lead);
  last = std::min(last, lead + me->bitCount - 1);
  int32_t target = static_cast<int32_t>(first - lead);
  for (int32_t s = static_cast<int32_t>(first - sourceLead); s <= static_cast<int32_t>(last - sourceLead);) {
    // A zero source word adds nothing and is skipped whole if it lies entirely in the overlap.
    // target moves by the same 32 and need not be word-aligned.
    if ((s & 31) == 0 && s + 31 <= last - sourceLead && source->bits[s >> 5] == 0) {
      s += 32;
      target += 32;
      continue;
    }
    if (getIndexBit(source->bits, s)) {
      me->bits[target >> 5] |= maskOf(target);
    }
    ++s;
    ++target;
  }
}

// Moves the lead forward and keeps the window's length, so positions that come in at the end are
// zero. A number before the lead is refused and changes nothing.
int COMMENDBitmap_shift(COMMENDBitmap *me, const REDASequenceNumber *sequenceNumber) {
  COMMEND_precondition(SUB, "COMMENDBitmap_shift", me == (0) || sequenceNumber == (0), return 0);
  const int c = REDASequenceNumber_compare(*sequenceNumber, me->lead);
  if (c < 0) {
    return 0;
  }
  if (c == 0) {
    return 1;
  }
  const int32_t d = MIGRtpsSequenceNumber_getDistance(sequenceNumber, &me->lead);
  if (d >= me->bitCount) {
    COMMENDBitmap_reset(me, sequenceNumber, me->bitCount);
    return 1;
  }
  me->lead = *sequenceNumber;
  const int32_t used = wordsOf(me->bitCount);
  clearTail(me);
  const int32_t wordShift = d / 32;
  const int32_t bitShift = d % 32;
  if (wordShift > 0) {
    // Ascending order makes the move in place work, since a word is read before it is overwritten.
    // A shift of 40 moves by 1 word here and by 8 bits below.
    for (int32_t w = 0; w < used; ++w) {
      me->bits[w] = w + wordShift < used ? me->bits[w + wordShift] : 0;
    }
  }
  // A bitShift of 0 has to be kept out, as shifting a 32-bit word right by 32 is undefined.
  if (bitShift > 0) {
    for (int32_t w = 0; w < used; ++w) {
      const uint32_t next = w + 1 < used ? me->bits[w + 1] : 0;
      me->bits[w] = (me->bits[w] << bitShift) | (next >> (32 - bitShift));
    }
  }
  clearTail(me);
  return 1;
}

void COMMENDBitmap_copyToRtps(const COMMENDBitmap *src, MIGRtpsBitmap *dst, int32_t bitCount) {
  COMMEND_precondition(SUB, "COMMENDBitmap_copyToRtps", src == (0) || dst == (0), return);
  const int32_t count = std::clamp(bitCount, 0, MIG_RTPS_BITMAP_SIZE_MAX);
  const int32_t a = std::clamp(src->bitCount, 0, MIG_RTPS_BITMAP_SIZE_MAX);
  dst->lead = src->lead;
  dst->bitCount = count;
  for (int32_t i = 0; i < MIG_RTPS_BITMAP_WORD_COUNT; ++i) {
    uint32_t word = 0;
    if (i < wordsOf(count)) {
      // Positions asked for beyond the source's own count become zeros: 40 source bits with a
      // count of 64 give word 0 whole and the leading 8 bits of word 1.
      if (i < a / 32) {
        word = src->bits[i];
      } else if (i == a / 32 && a % 32 != 0) {
        word = src->bits[i] & leadingMask(a % 32);
      }
    }
    dst->bits[i] = word;
  }
}

namespace {
// Copies the piece of up to 256 bits from word w on, and moves the iterator past it.
void copyPiece(COMMENDBitmap *me, MIGRtpsBitmap *out, int32_t w, const REDASequenceNumber &lead) {
  const int32_t remaining = me->bitCount - 32 * w;
  std::memset(out->bits, 0, sizeof(out->bits));
  out->lead = lead;
  // Exactly one full piece left counts as the last, so no empty piece follows it. A window of 600
  // bits gives pieces of 256, 256 and 88.
  if (remaining > MIG_RTPS_BITMAP_SIZE_MAX) {
    out->bitCount = MIG_RTPS_BITMAP_SIZE_MAX;
    std::memcpy(out->bits, me->bits + w, sizeof(out->bits));
    me->iteratorWord = w + MIG_RTPS_BITMAP_WORD_COUNT;
    me->iteratorLead = plus(lead, MIG_RTPS_BITMAP_SIZE_MAX);
  } else {
    out->bitCount = std::max(remaining, 0);
    std::memcpy(out->bits, me->bits + w, static_cast<size_t>(wordsOf(out->bitCount)) * 4);
    me->iteratorWord = -1;
  }
}
}  // namespace

void COMMENDBitmap_getFirstRtpsBitmap(COMMENDBitmap *me, MIGRtpsBitmap *out) {
  COMMEND_precondition(SUB, "COMMENDBitmap_getFirstRtpsBitmap", me == (0) || out == (0), return);
  copyPiece(me, out, 0, me->lead);
}

int COMMENDBitmap_getNextRtpsBitmap(COMMENDBitmap *me, MIGRtpsBitmap *out) {
  COMMEND_precondition(SUB, "COMMENDBitmap_getNextRtpsBitmap", me == (0) || out == (0), return 0);
  // The last piece has already been handed out; out is left as it was.
  if (me->iteratorWord < 0) {
    return 0;
  }
  copyPiece(me, out, me->iteratorWord, me->iteratorLead);
  return 1;
}
