// Small stream steps the discovery codecs share: aligned 4-octet integers, strings packed into a
// caller's buffer, and the padding arithmetic of the maximum sizes.
#pragma once

#include <cstdint>
#include <cstring>

#include "cdr/stream.h"

inline int DISCBuiltinStream_writeLong(QEXCdrStream *stream, int32_t value) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_serialize4ByteFast(stream, &value);
  return 1;
}

inline int DISCBuiltinStream_readLong(QEXCdrStream *stream, int32_t *value) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_deserialize4ByteFast(stream, value);
  return 1;
}

inline int DISCBuiltinStream_readUnsignedLong(QEXCdrStream *stream, uint32_t *value) {
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_deserialize4ByteFast(stream, value);
  return 1;
}

// Reads a string into dst, which has room octets: 1 with *used set to the octets it took (its
// length with the terminator; 1 for an empty string), 0 when it does not fit, lacks its
// terminator or runs past the stream. A string of length 0 on the wire is the empty string.
inline int DISCBuiltinStream_readStringInto(QEXCdrStream *stream, char *dst, uint32_t room, uint32_t *used) {
  if (room == 0) return 0;
  uint32_t length = 0;
  char *start = stream->_currentPosition;
  if (!QEXCdrStream_align(stream, 4) || !QEXCdrStream_checkSize(stream, 4)) return 0;
  QEXCdrStream_deserialize4ByteFast(stream, &length);
  if (!QEXCdrStream_checkSize64(stream, length)) {
    stream->_currentPosition = start;
    return 0;
  }
  if (length == 0) {
    dst[0] = 0;
    *used = 1;
    return 1;
  }
  // One final zero and no other: a string with a zero inside would read as a shorter one.
  if (length > room || stream->_currentPosition[length - 1] != 0 ||
      memchr(stream->_currentPosition, 0, length - 1) != nullptr) {
    stream->_currentPosition = start;
    return 0;
  }
  memcpy(dst, stream->_currentPosition, length);
  stream->_currentPosition += length;
  *used = length;
  return 1;
}

// The octets from offset to the next multiple of alignment (a power of two) and then n more.
inline uint32_t DISCBuiltinStream_alignedSize(uint32_t offset, uint32_t alignment, uint32_t n) {
  uint32_t aligned = (offset + alignment - 1) & ~(alignment - 1);
  return aligned - offset + n;
}

// The same for a string of characters plus its terminator and length word (4-aligned).
inline uint32_t DISCBuiltinStream_stringSize(uint32_t offset, const char *s) {
  uint32_t n = s == nullptr ? 0 : static_cast<uint32_t>(strlen(s)) + 1;
  return DISCBuiltinStream_alignedSize(offset, 4, 4 + n);
}
