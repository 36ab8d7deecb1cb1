// The core's 64-bit sequence number: a signed high word and an unsigned low word. Numbers order by
// the high word as signed, then by the low word as unsigned, which is the order of the 64-bit value
// high x 2^32 + low.
#pragma once

#include <cstdint>

struct REDASequenceNumber {
  int32_t high;
  uint32_t low;
};

// The 64-bit value of a sequence number, and back.
constexpr int64_t REDASequenceNumber_toInt64(const REDASequenceNumber &sn) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(sn.high)) << 32) | sn.low);
}
constexpr REDASequenceNumber REDASequenceNumber_fromInt64(int64_t value) {
  return REDASequenceNumber{static_cast<int32_t>(static_cast<uint64_t>(value) >> 32), static_cast<uint32_t>(value)};
}

// -1, 0 or 1.
constexpr int REDASequenceNumber_compare(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  return a.high != b.high ? (a.high < b.high ? -1 : 1) : (a.low != b.low ? (a.low < b.low ? -1 : 1) : 0);
}

// Adds one, carrying from the low word into the high word.
inline void REDASequenceNumber_plusplus(REDASequenceNumber *sn) {
  if (++sn->low == 0) {
    sn->high = static_cast<int32_t>(static_cast<uint32_t>(sn->high) + 1);
  }
}
// The number after sn.
inline REDASequenceNumber REDASequenceNumber_plusOne(REDASequenceNumber sn) {
  REDASequenceNumber_plusplus(&sn);
  return sn;
}
// Subtracts one, borrowing from the high word.
inline void REDASequenceNumber_minusminus(REDASequenceNumber *sn) {
  if (sn->low-- == 0) {
    sn->high = static_cast<int32_t>(static_cast<uint32_t>(sn->high) - 1);
  }
}

// Prints the indent, "name: " when a name is given, and "(%#010X,%08X)\n" of high and low.
void REDASequenceNumber_print(const REDASequenceNumber *sn, const char *name, int32_t indent);
