// Checked reads of submessage contents through a CDR stream: each read first checks that its
// octets fit in the stream and fails without moving otherwise.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "rtps/guid.h"

// A 32-bit number in the stream's byte order, aligned to 4 from the content's start.
inline bool MIGRtpsStream_readWord(QEXCdrStream *stream, uint32_t *value) {
  if (QEXCdrStream_getBuffer(stream) == nullptr || !QEXCdrStream_align(stream, 4) ||
      !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  QEXCdrStream_deserialize4ByteFast(stream, value);
  return true;
}

// A 16-bit number in the stream's byte order.
inline bool MIGRtpsStream_readShort(QEXCdrStream *stream, uint16_t *value) {
  if (QEXCdrStream_getBuffer(stream) == nullptr || !QEXCdrStream_checkSize(stream, 2)) {
    return false;
  }
  QEXCdrStream_deserialize2ByteFast(stream, value);
  return true;
}

// A 32-bit identifier, always in network order.
inline bool MIGRtpsStream_readNetworkWord(QEXCdrStream *stream, uint32_t *value) {
  if (QEXCdrStream_getBuffer(stream) == nullptr || !QEXCdrStream_align(stream, 4) ||
      !QEXCdrStream_checkSize(stream, 4)) {
    return false;
  }
  *value = MIGRtps_readBigEndian32(QEXCdrStream_getCurrentPosition(stream));
  QEXCdrStream_skipNByteFast(stream, 4);
  return true;
}
