// The core's 64-bit sequence number: a signed high word and an unsigned low word. Numbers order by
// the high word as signed, then by the low word as unsigned, which is the order of the 64-bit value
// high x 2^32 + low.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/skiplist.h"
#include "korvane/containers/sequence_number.h"

// The compare of two records that hold a sequence number at the given offset (read with memcpy,
// so a bare key shifted back by the offset serves as a search argument).
template <size_t OFFSET>
inline int REDASequenceNumber_compareAt(const void *left, const void *right) {
  return REDASequenceNumber_compare(REDASkiplist_keyAt<REDASequenceNumber, OFFSET>(left),
                                    REDASkiplist_keyAt<REDASequenceNumber, OFFSET>(right));
}
