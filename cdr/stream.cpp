/*
 * Keeps a cursor over a byte buffer and moves CDR values, encapsulation headers and parameter
 * headers through it. Three things work together: the buffer window, the current position inside
 * it, and a relative offset that marks where alignment is counted from. Parameter headers narrow
 * the window to one member's body with pushState and widen it again with a pop. Functions ending
 * in Fast check neither alignment nor remaining space, so callers align and check the size first,
 * as the enum and parameter helpers here do.
 */
#include "cdr/stream.h"

#include "containers/string.h"
#include "platform/heap.h"

// ---------------------------------------------------------------------------------------------
// The stream record
// ---------------------------------------------------------------------------------------------
QEXCdrStream *QEXCdrStream_new() {
  QEXCdrStream *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXCdrStream", QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_STREAM,
                                          "QEXCdrStream_new") == nullptr) {
    return nullptr;
  }
  QEXCdrStream_init(me);
  return me;
}

// Only the record is freed. The memset drops the pointer to the data buffer without releasing it,
// so whoever supplied that buffer must still hold it. A null stream is accepted and ignored.
void QEXCdrStream_delete(QEXCdrStream *me) {
  if (me == nullptr) {
    return;
  }
  memset(me, 0, sizeof(*me));
  QEXOsapiHeap_freeStructure(me);
}

uint16_t QEXCdrStream_getSourceVendorId(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getSourceVendorId", me == nullptr, return 0);
  return me->_sourceVendorId;
}

void QEXCdrStream_setSourceVendorId(QEXCdrStream *me, uint16_t vendorId) {
  QEXCdr_precondition("QEXCdrStream_setSourceVendorId", me == nullptr, return);
  me->_sourceVendorId = vendorId;
}

void QEXCdrStream_clearAndReset(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_clearAndReset", me == nullptr || me->_buffer == nullptr, return);
  // The length is signed, and a negative one cast to size_t would become a huge count, so only
  // positive lengths reach memset.
  if (me->_bufferLength > 0) {
    memset(me->_buffer, 0, static_cast<size_t>(me->_bufferLength));
  }
  QEXCdrStream_resetPosition(me);
}

// Moves the alignment origin back to the buffer start as well, since an origin left further along
// would make the offsets that align works from negative.
void QEXCdrStream_resetPosition(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_resetPosition", me == nullptr, return);
  me->_currentPosition = me->_buffer;
  me->_relativeOffset = 0;
}

char *QEXCdrStream_getBuffer(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getBuffer", me == nullptr, return nullptr);
  return me->_buffer;
}

// Returns -1 when there is no buffer, which keeps that case apart from a buffer of length 0.
int32_t QEXCdrStream_getBufferLength(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getBufferLength", me == nullptr || me->_buffer == nullptr, return -1);
  return me->_bufferLength;
}

// Only the recorded length changes: nothing is reallocated and the position stays put. The caller
// must keep the length within the real storage, because later window and offset calculations rely
// on it.
int32_t QEXCdrStream_setBufferLength(QEXCdrStream *me, int32_t length) {
  QEXCdr_precondition("QEXCdrStream_setBufferLength", me == nullptr || me->_buffer == nullptr, return -1);
  me->_bufferLength = length;
  return length;
}

char *QEXCdrStream_setCurrentPosition(QEXCdrStream *me, char *newPosition) {
  QEXCdr_precondition("QEXCdrStream_setCurrentPosition", me == nullptr || newPosition == nullptr, return nullptr);
  me->_currentPosition = newPosition;
  return newPosition;
}

// The offset counts from the buffer start, not from the alignment origin. It may equal the buffer
// length, which places the cursor just past the last byte, but it may not lie before the origin.
// With length 100 and origin 12, offsets 12 to 100 are accepted; others return 0 and leave the
// position unchanged.
int QEXCdrStream_setCurrentPositionOffset(QEXCdrStream *me, int32_t offset) {
  QEXCdr_precondition("QEXCdrStream_setCurrentPositionOffset", me == nullptr || offset < 0, return 0);
  if (offset > me->_bufferLength) {
    return 0;
  }
  if (offset < me->_relativeOffset) {
    return 0;
  }
  me->_currentPosition = me->_buffer + offset;
  return 1;
}

// Gives the distance from the alignment origin, the same quantity alignFast rounds up. With the
// position 20 bytes into the buffer and the origin at 12, the result is 8.
int32_t QEXCdrStream_getRelativeCurrentPositionOffset(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getRelativeCurrentPositionOffset", me == nullptr, return 0);
  return static_cast<int32_t>((me->_currentPosition - me->_buffer) - me->_relativeOffset);
}

// Moves the cursor without checking the buffer end and without writing to the skipped bytes, so
// the caller must know that the padding fits.
void QEXCdrStream_alignFast(QEXCdrStream *me, int align) {
  QEXCdr_precondition("QEXCdrStream_alignFast",
                      me == nullptr || me->_buffer == nullptr || me->_currentPosition == nullptr, return);
  QEXCdr_precondition("QEXCdrStream_alignFast", (align != 1) && (align != 2) && (align != 4) && (align != 8),
                      return);
  int64_t offset = (me->_currentPosition - me->_buffer) - me->_relativeOffset;
  // Rounds up with a mask, which works only for powers of two, hence the check above. For offset 5
  // and align 4, (5 + 3) & ~3 is 8, so the cursor moves 3 bytes; offset 8 stays at 8.
  int64_t aligned = (offset + align - 1) & ~static_cast<int64_t>(align - 1);
  me->_currentPosition += aligned - offset;
}

int QEXCdrStream_align_ex(QEXCdrStream *me, int align, int zeroOnAlign) {
  QEXCdr_precondition("QEXCdrStream_align_ex", me == nullptr, return 0);
  // The zeroing flag belongs to the stream, so it is overridden for this one call and put back
  // whether or not align succeeds.
  int saved = me->_zeroOnAlign;
  me->_zeroOnAlign = zeroOnAlign;
  int ok = QEXCdrStream_align(me, align);
  me->_zeroOnAlign = saved;
  return ok;
}

QEXCdrStreamOrigin QEXCdrStream_resetAlignment(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_resetAlignment", me == nullptr || me->_currentPosition == nullptr,
                      return QEX_CDR_STREAM_ORIGIN_INVALID);
  return QEXCdrStream_resetAlignmentWithOffset(me, 0);
}

// Moves the alignment origin so that the current position counts as being offset bytes past it. At
// position 10 with offset 4 the origin becomes 6, and a following 8-byte alignment moves to
// position 14. The previous origin is returned so the caller can hand it to restoreAlignment, and
// is also kept in the stream, where a second reset overwrites it.
QEXCdrStreamOrigin QEXCdrStream_resetAlignmentWithOffset(QEXCdrStream *me, int32_t offset) {
  QEXCdr_precondition("QEXCdrStream_resetAlignmentWithOffset",
                      me == nullptr || me->_currentPosition == nullptr || offset < -1,
                      return QEX_CDR_STREAM_ORIGIN_INVALID);
  const int64_t previous = me->_relativeOffset;
  me->_savedRelativeOffset = previous;
  me->_relativeOffset = (me->_currentPosition - me->_buffer) - offset;
  return previous;
}

// Takes the value returned by a reset. Origins are measured from the current buffer start, so
// restore within the same window in which the reset was made. A negative origin is refused and
// changes nothing.
void QEXCdrStream_restoreAlignment(QEXCdrStream *me, QEXCdrStreamOrigin origin) {
  QEXCdr_precondition("QEXCdrStream_restoreAlignment", me == nullptr || origin < 0, return);
  me->_relativeOffset = origin;
}

QEXEncapsulationId QEXCdrStream_getNativeEncapsulationId() { return ENCAPSULATION_ID_CDR_LE; }

int QEXCdrStream_isDirty(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_isDirty", me == nullptr, return 0);
  return me->_dirty;
}

void QEXCdrStream_setDirtyBit(QEXCdrStream *me, int value) {
  QEXCdr_precondition("QEXCdrStream_setDirtyBit", me == nullptr, return);
  me->_dirty = value;
}

int QEXCdrStream_isZeroOnAlign(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_isZeroOnAlign", me == nullptr, return 0);
  return me->_zeroOnAlign;
}

// Narrows the stream to a window starting at the current position, with alignment counted from
// there. The outer window goes into state, which the caller owns and must keep until the matching
// pop. The position is not saved: it is a plain pointer and stays valid in both windows.
void QEXCdrStream_pushState(QEXCdrStream *me, QEXCdrStreamState *state, int32_t length) {
  QEXCdr_precondition("QEXCdrStream_pushState", me == nullptr || state == nullptr, return);
  state->buffer = me->_buffer;
  state->relativeOffset = me->_relativeOffset;
  state->bufferLength = me->_bufferLength;
  // A negative length means the rest of the outer window: with length 100 and the position at 12,
  // the inner length is 88. Other lengths are taken as given, so the caller must have checked that
  // they fit.
  if (length < 0) {
    me->_bufferLength = static_cast<int32_t>(me->_bufferLength - (me->_currentPosition - me->_buffer));
  } else {
    me->_bufferLength = length;
  }
  me->_buffer = me->_currentPosition;
  me->_relativeOffset = 0;
}

// Brings back the outer window along with its old alignment origin. The position stays where the
// inner work left it, so reading or writing goes on after the inner content.
void QEXCdrStream_popState(QEXCdrStream *me, const QEXCdrStreamState *state) {
  QEXCdr_precondition("QEXCdrStream_popState", me == nullptr || state == nullptr, return);
  me->_bufferLength = state->bufferLength;
  me->_buffer = state->buffer;
  me->_relativeOffset = state->relativeOffset;
}

// Widens the window like popState, but alignment continues from the inner origin. If the inner
// window began 12 bytes into the outer one with relative offset 0, the offset becomes 12; a
// position at outer byte 20 is 8 bytes from the origin both before and after.
void QEXCdrStream_popStateKeepAlignment(QEXCdrStream *me, const QEXCdrStreamState *state) {
  QEXCdr_precondition("QEXCdrStream_popStateKeepAlignment", me == nullptr || state == nullptr, return);
  // The origin stays where it is: its distance grows by how far the inner window started later.
  me->_relativeOffset += me->_buffer - state->buffer;
  me->_bufferLength = state->bufferLength;
  me->_buffer = state->buffer;
}

// Copies raw bytes from the start of the source buffer, not from the source's position, and does
// no byte swapping. The caller must make sure the source holds that many bytes. Only the
// destination is checked for space and advanced, and memmove allows the two ranges to overlap.
int QEXCdrStream_append(QEXCdrStream *me, const QEXCdrStream *copyFrom, int32_t bytesToCopy) {
  QEXCdr_precondition("QEXCdrStream_append",
                      me == nullptr || copyFrom == nullptr || me->_currentPosition == nullptr || bytesToCopy < 0,
                      return 0);
  if (!QEXCdrStream_checkSize(me, bytesToCopy)) {
    return 0;
  }
  if (bytesToCopy > 0) {
    memmove(me->_currentPosition, copyFrom->_buffer, static_cast<size_t>(bytesToCopy));
    me->_currentPosition += bytesToCopy;
  }
  return 1;
}

// Takes everything between the source's buffer start and its position, which is what has been
// written to it so far. A source whose position was reset contributes nothing.
int QEXCdrStream_appendFull(QEXCdrStream *me, const QEXCdrStream *copyFrom) {
  QEXCdr_precondition("QEXCdrStream_appendFull", me == nullptr || copyFrom == nullptr, return 0);
  return QEXCdrStream_append(me, copyFrom, static_cast<int32_t>(copyFrom->_currentPosition - copyFrom->_buffer));
}

// Selects the byte order that goes with the encapsulation kind; the plain and PL forms of one
// order are treated alike. The swap flag is recomputed only when the order changes, so it must
// already agree with the current order. An unknown kind returns 0 before any field is touched.
int QEXCdrStream_setEncapsulationKind(QEXCdrStream *me, QEXEncapsulationId encapsulationId) {
  QEXCdr_precondition("QEXCdrStream_setEncapsulationKind", me == nullptr, return 0);
  switch (encapsulationId) {
    case ENCAPSULATION_ID_CDR_BE:
    case ENCAPSULATION_ID_PL_CDR_BE:
      if (me->_endian != QEX_CDR_BIG_ENDIAN) {
        me->_endian = QEX_CDR_BIG_ENDIAN;
        me->_needByteSwap = (me->_nativeEndian == QEX_CDR_LITTLE_ENDIAN) ? 1 : 0;
      }
      break;
    case ENCAPSULATION_ID_CDR_LE:
    case ENCAPSULATION_ID_PL_CDR_LE:
      if (me->_endian != QEX_CDR_LITTLE_ENDIAN) {
        me->_endian = QEX_CDR_LITTLE_ENDIAN;
        me->_needByteSwap = (me->_nativeEndian == QEX_CDR_BIG_ENDIAN) ? 1 : 0;
      }
      break;
    default:
      return 0;
  }
  me->_encapsulationKind = encapsulationId;
  return 1;
}

// Writes four bytes, kind then options, each high byte first whatever the stream's byte order. A
// reader must decode the kind before it can know that order, so these fields cannot depend on it.
// Space is checked per half, so a failure on the second leaves the position two bytes further on.
int QEXCdrStream_serializeEncapsulationHeader(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_serializeEncapsulationHeader",
                      me == nullptr || me->_currentPosition == nullptr, return 0);
  if (!QEXCdrStream_checkSize(me, 2)) {
    return 0;
  }
  me->_currentPosition[0] = static_cast<char>(me->_encapsulationKind >> 8);
  me->_currentPosition[1] = static_cast<char>(me->_encapsulationKind & 0xFF);
  me->_currentPosition += 2;
  if (!QEXCdrStream_checkSize(me, 2)) {
    return 0;
  }
  me->_currentPosition[0] = static_cast<char>(me->_encapsulationOptions >> 8);
  me->_currentPosition[1] = static_cast<char>(me->_encapsulationOptions & 0xFF);
  me->_currentPosition += 2;
  return 1;
}

int QEXCdrStream_deserializeEncapsulationHeader(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_deserializeEncapsulationHeader",
                      me == nullptr || me->_currentPosition == nullptr, return 0);
  if (!QEXCdrStream_checkSize(me, 2)) {
    return 0;
  }
  // Reading through unsigned char keeps bytes of 0x80 and above from being sign-extended, which
  // would spoil the high byte when the two are combined.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(me->_currentPosition);
  me->_encapsulationKind = static_cast<uint16_t>((p[0] << 8) | p[1]);
  me->_currentPosition += 2;
  if (!QEXCdrStream_checkSize(me, 2)) {
    return 0;
  }
  p = reinterpret_cast<const unsigned char *>(me->_currentPosition);
  me->_encapsulationOptions = static_cast<uint16_t>((p[0] << 8) | p[1]);
  me->_currentPosition += 2;
  uint16_t kind = me->_encapsulationKind;
  // Passing the kind through the setter is what switches the stream to the sender's byte order, so
  // this must succeed before values after the header are read. On an unsupported kind the position
  // is already past all four bytes.
  if (!QEXCdrStream_setEncapsulationKind(me, kind)) {
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Primitive values that are not inline
// ---------------------------------------------------------------------------------------------
#define QEXCDR_TWO_STREAM_PRECONDITION(METHOD, RET)                                            \
  QEXCdr_precondition(METHOD,                                                                \
                      me == nullptr || me->_currentPosition == nullptr || other == nullptr ||  \
                          other->_currentPosition == nullptr,                                  \
                      return RET)

namespace {

// Copies width bytes, reversed when swap is set.
inline void copyMaybeSwapped(char *dst, const char *src, int width, int swap) {
  if (!swap) {
    memcpy(dst, src, static_cast<size_t>(width));
  } else {
    for (int i = 0; i < width; ++i) dst[i] = src[width - 1 - i];
  }
}

// Moves one value between streams without converting it to host form. If both streams swap, or
// neither does, the bytes already match and are copied as they are; if only one swaps, they are
// reversed. Thus 01 02 03 04 becomes 04 03 02 01. Both cursors advance, and the caller must have
// aligned and checked both.
inline void fromStream(QEXCdrStream *me, QEXCdrStream *other, int width) {
  copyMaybeSwapped(me->_currentPosition, other->_currentPosition, width,
                   me->_needByteSwap != other->_needByteSwap);
  me->_currentPosition += width;
  other->_currentPosition += width;
}

// Compares the next value of two streams without moving either cursor. When their swap flags
// differ, byte i is matched against its mirror image, so 01 02 in one equals 02 01 in the other.
inline int equalFromStream(const QEXCdrStream *me, const QEXCdrStream *other, int width) {
  const char *a = me->_currentPosition;
  const char *b = other->_currentPosition;
  if (me->_needByteSwap == other->_needByteSwap) {
    return memcmp(a, b, static_cast<size_t>(width)) == 0 ? 1 : 0;
  }
  for (int i = 0; i < width; ++i) {
    if (a[i] != b[width - 1 - i]) return 0;
  }
  return 1;
}

// Byte order does not matter here, since zero reads the same both ways. The test is on bits, not
// numbers: a floating-point negative zero has its sign bit set and is not equal.
inline int equalZero(const QEXCdrStream *me, int width) {
  for (int i = 0; i < width; ++i) {
    if (me->_currentPosition[i] != 0) return 0;
  }
  return 1;
}

}  // namespace

void QEXCdrStream_serialize1ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_serialize1ByteFromStreamFast", );
  fromStream(me, other, 1);
}
void QEXCdrStream_serialize2ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_serialize2ByteFromStreamFast", );
  fromStream(me, other, 2);
}
void QEXCdrStream_serialize4ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_serialize4ByteFromStreamFast", );
  fromStream(me, other, 4);
}
void QEXCdrStream_serialize8ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_serialize8ByteFromStreamFast", );
  fromStream(me, other, 8);
}
void QEXCdrStream_serialize16ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_serialize16ByteFromStreamFast", );
  fromStream(me, other, 16);
}

int QEXCdrStream_equal1ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_equal1ByteFromStreamFast", 0);
  return equalFromStream(me, other, 1);
}
int QEXCdrStream_equal2ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_equal2ByteFromStreamFast", 0);
  return equalFromStream(me, other, 2);
}
int QEXCdrStream_equal4ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_equal4ByteFromStreamFast", 0);
  return equalFromStream(me, other, 4);
}
int QEXCdrStream_equal8ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_equal8ByteFromStreamFast", 0);
  return equalFromStream(me, other, 8);
}
int QEXCdrStream_equal16ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other) {
  QEXCDR_TWO_STREAM_PRECONDITION("QEXCdrStream_equal16ByteFromStreamFast", 0);
  return equalFromStream(me, other, 16);
}

// RET is what the calling function returns when the stream or its position is null.
#define QEXCDR_ONE_STREAM_PRECONDITION(METHOD, RET) \
  QEXCdr_precondition(METHOD, me == nullptr || me->_currentPosition == nullptr, return RET)

int QEXCdrStream_equalZero1ByteFast(const QEXCdrStream *me) {
  QEXCDR_ONE_STREAM_PRECONDITION("QEXCdrStream_equalZero1ByteFast", 0);
  return equalZero(me, 1);
}
int QEXCdrStream_equalZero2ByteFast(const QEXCdrStream *me) {
  QEXCDR_ONE_STREAM_PRECONDITION("QEXCdrStream_equalZero2ByteFast", 0);
  return equalZero(me, 2);
}
int QEXCdrStream_equalZero4ByteFast(const QEXCdrStream *me) {
  QEXCDR_ONE_STREAM_PRECONDITION("QEXCdrStream_equalZero4ByteFast", 0);
  return equalZero(me, 4);
}
int QEXCdrStream_equalZero8ByteFast(const QEXCdrStream *me) {
  QEXCDR_ONE_STREAM_PRECONDITION("QEXCdrStream_equalZero8ByteFast", 0);
  return equalZero(me, 8);
}
int QEXCdrStream_equalZero16ByteFast(const QEXCdrStream *me) {
  QEXCDR_ONE_STREAM_PRECONDITION("QEXCdrStream_equalZero16ByteFast", 0);
  return equalZero(me, 16);
}

// Peeks at the next aligned 4-byte value. The position is put back on both paths, including any
// padding that align skipped, so a later read starts from the same place.
int QEXCdrStream_lookUnsignedLong(QEXCdrStream *me, uint32_t *value) {
  QEXCdr_precondition("QEXCdrStream_lookUnsignedLong", me == nullptr || value == nullptr, return 0);
  char *position = me->_currentPosition;
  if (QEXCdrStream_align(me, 4) && QEXCdrStream_checkSize(me, 4)) {
    QEXCdrStream_deserialize4ByteFast(me, value);
    me->_currentPosition = position;
    return 1;
  }
  me->_currentPosition = position;
  return 0;
}

// Consumes the word, unlike lookUnsignedLong. On failure the position is not put back, so it may
// already have moved past alignment padding.
int QEXCdrStream_readLengthWord(QEXCdrStream *me, uint32_t *length) {
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) {
    return 0;
  }
  QEXCdrStream_deserialize4ByteFast(me, length);
  return 1;
}

// The big-endian pair of functions for 2 and 4 bytes ignores the stream's own byte order and
// always reverses, which suits a little-endian host, the order getNativeEncapsulationId reports.
// The value 0x1234 lies in memory as 34 12 and is written as 12 34.
void QEXCdrStream_serialize2ByteToBigEndianFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize2ByteToBigEndianFast", in);
  copyMaybeSwapped(me->_currentPosition, static_cast<const char *>(in), 2, 1);
  me->_currentPosition += 2;
}
void QEXCdrStream_deserialize2ByteFromBigEndianFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize2ByteFromBigEndianFast", out);
  copyMaybeSwapped(static_cast<char *>(out), me->_currentPosition, 2, 1);
  me->_currentPosition += 2;
}
void QEXCdrStream_serialize4ByteToBigEndianFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize4ByteToBigEndianFast", in);
  copyMaybeSwapped(me->_currentPosition, static_cast<const char *>(in), 4, 1);
  me->_currentPosition += 4;
}
void QEXCdrStream_deserialize4ByteFromBigEndianFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize4ByteFromBigEndianFast", out);
  copyMaybeSwapped(static_cast<char *>(out), me->_currentPosition, 4, 1);
  me->_currentPosition += 4;
}

// Leaves the bytes in out in big-endian order whichever order the stream has. The value 0x01020304
// arrives from a little-endian stream as 04 03 02 01 and is reversed to 01 02 03 04; from a
// big-endian stream it is copied straight.
void QEXCdrStream_deserializeBigEndianFrom4ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserializeBigEndianFrom4ByteFast", out);
  copyMaybeSwapped(static_cast<char *>(out), me->_currentPosition, 4, me->_endian == QEX_CDR_LITTLE_ENDIAN);
  me->_currentPosition += 4;
}

// The reverse of deserializeBigEndianFrom4ByteFast in both byte orders: a little-endian stream gets
// the field reversed, a big-endian one gets it in order, so that reading it back gives the field.
void QEXCdrStream_serializeBigEndianTo4ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serializeBigEndianTo4ByteFast", in);
  copyMaybeSwapped(me->_currentPosition, static_cast<const char *>(in), 4, me->_endian == QEX_CDR_LITTLE_ENDIAN);
  me->_currentPosition += 4;
}

// Narrows a 2-byte value to its low byte and drops the rest, so 0x0141 is written as 0x41. The
// memcpy allows in to be unaligned.
void QEXCdrStream_serialize1ByteFrom2BytesFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize1ByteFrom2BytesFast", in);
  uint16_t v = 0;
  memcpy(&v, in, 2);
  *me->_currentPosition++ = static_cast<char>(v & 0xFF);
}
void QEXCdrStream_serialize1ByteFrom4BytesFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize1ByteFrom4BytesFast", in);
  uint32_t v = 0;
  memcpy(&v, in, 4);
  *me->_currentPosition++ = static_cast<char>(v & 0xFF);
}
void QEXCdrStream_deserialize1ByteTo2BytesFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize1ByteTo2BytesFast", out);
  // The unsigned cast makes this a zero extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. The
  // result is stored in host order.
  uint16_t v = static_cast<unsigned char>(*me->_currentPosition++);
  memcpy(out, &v, 2);
}
void QEXCdrStream_deserialize1ByteTo4BytesFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize1ByteTo4BytesFast", out);
  uint32_t v = static_cast<unsigned char>(*me->_currentPosition++);
  memcpy(out, &v, 4);
}

// Exchanges the two 4-byte halves of an 8-byte value and leaves the order inside each half alone:
// 01 02 03 04 05 06 07 08 becomes 05 06 07 08 01 02 03 04. Using memcpy means value needs no
// particular alignment.
void QEXCdrStream_swapWords(void *value) {
  QEXCdr_precondition("QEXCdrStream_swapWords", value == nullptr, return);
  uint32_t w[2];
  memcpy(w, value, 8);
  uint32_t t = w[0];
  w[0] = w[1];
  w[1] = t;
  memcpy(value, w, 8);
}

// An enum takes 4 aligned bytes in the stream however wide it is in memory. The memory kind only
// decides how much is read from in: 2 bytes, zero-extended, for the unsigned short kind, and 4
// bytes for any other.
int QEXCdrStream_serializeEnum(QEXCdrStream *me, const void *in, int memoryKind) {
  QEXCdr_precondition("QEXCdrStream_serializeEnum",
                      me == nullptr || me->_currentPosition == nullptr || in == nullptr, return 0);
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) {
    return 0;
  }
  uint32_t v = 0;
  if (memoryKind == QEX_CDR_UNSIGNED_SHORT_TYPE) {
    uint16_t s;
    memcpy(&s, in, 2);
    v = s;
  } else {
    memcpy(&v, in, 4);
  }
  QEXCdrStream_serialize4ByteFast(me, &v);
  return 1;
}

int QEXCdrStream_deserializeEnum(QEXCdrStream *me, void *out, int memoryKind) {
  QEXCdr_precondition("QEXCdrStream_deserializeEnum",
                      me == nullptr || me->_currentPosition == nullptr || out == nullptr, return 0);
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) {
    return 0;
  }
  uint32_t v = 0;
  QEXCdrStream_deserialize4ByteFast(me, &v);
  if (memoryKind == QEX_CDR_UNSIGNED_SHORT_TYPE) {
    // Only the low 16 bits fit the 2-byte form, and just 2 bytes of out are written, so a
    // neighbouring field is not overwritten.
    uint16_t s = static_cast<uint16_t>(v);
    memcpy(out, &s, 2);
  } else {
    memcpy(out, &v, 4);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Parameter headers of mutable types' members
// ---------------------------------------------------------------------------------------------
namespace {

// The four helpers below align and check space before using a Fast call. A failure is not undone,
// so padding may already have been skipped. The read versions set the result to 0 first, which
// gives callers a defined value even when they fail.
int write2(QEXCdrStream *me, uint16_t v) {
  if (!QEXCdrStream_align(me, 2) || !QEXCdrStream_checkSize(me, 2)) return 0;
  QEXCdrStream_serialize2ByteFast(me, &v);
  return 1;
}
int write4(QEXCdrStream *me, uint32_t v) {
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) return 0;
  QEXCdrStream_serialize4ByteFast(me, &v);
  return 1;
}
int read2(QEXCdrStream *me, uint16_t *v) {
  *v = 0;
  if (!QEXCdrStream_align(me, 2) || !QEXCdrStream_checkSize(me, 2)) return 0;
  QEXCdrStream_deserialize2ByteFast(me, v);
  return 1;
}
int read4(QEXCdrStream *me, uint32_t *v) {
  *v = 0;
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) return 0;
  QEXCdrStream_deserialize4ByteFast(me, v);
  return 1;
}

}  // namespace

// Writes a member's header with a provisional length and returns the address of the length field,
// which serializeParameterLength fills in once the body is written. The short form is a 2-byte id
// and 2-byte length; the extended form adds a 4-byte id and 4-byte length. A null return means a
// write failed, with no window pushed and the position possibly advanced.
char *QEXCdrStream_serializeParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, int extended,
                                            uint32_t parameterId, int mustUnderstand) {
  QEXCdr_precondition("QEXCdrStream_serializeParameterHeader", me == nullptr, return nullptr);
  if (!QEXCdrStream_align(me, 4)) {
    return nullptr;
  }
  uint16_t idWord = 0;
  uint16_t shortLength = 0;
  if (extended) {
    idWord = 0x7f01;
    // In the extended form the short length covers just the 4-byte id and the 4-byte length that
    // follow; the body's size goes in the long field.
    shortLength = 8;
    if (mustUnderstand) parameterId |= 0x40000000u;
  } else {
    idWord = static_cast<uint16_t>(parameterId & 0xFFFF);
    shortLength = 0;
    // The must-understand flag shares the word with the id: id 5 becomes 0x4005 here, and
    // 0x40000005 in the extended form.
    if (mustUnderstand) idWord |= 0x4000;
  }
  if (!write2(me, idWord)) return nullptr;
  // The address is exact because the header started on a 4-byte boundary, so the next write needs
  // no padding.
  char *lengthPosition = me->_currentPosition;
  if (!write2(me, shortLength)) return nullptr;
  if (extended) {
    if (!write4(me, parameterId)) return nullptr;
    lengthPosition = me->_currentPosition;
    if (!write4(me, 0)) return nullptr;
  }
  // With a state, the body gets its own window and must be closed with serializeParameterLength.
  // Without one, only the alignment origin moves to the body start and the window stays as it was.
  if (state != nullptr) {
    QEXCdrStream_pushState(me, state, -1);
  } else {
    QEXCdrStream_resetAlignment(me);
  }
  return lengthPosition;
}

// Closes the body opened by serializeParameterHeader: pads it to 4 bytes with zeros, returns to
// the outer window and writes the real length over the provisional one. The extended flag must
// match the one given to the header call, since it decides the width of the field. If padding
// fails, the inner window remains in place.
int QEXCdrStream_serializeParameterLength(QEXCdrStream *me, QEXCdrStreamState *state, int extended,
                                          char *lengthPosition) {
  QEXCdr_precondition("QEXCdrStream_serializeParameterLength",
                      me == nullptr || lengthPosition == nullptr || state == nullptr, return 0);
  if (!QEXCdrStream_align_ex(me, 4, 1)) {
    return 0;
  }
  char *end = me->_currentPosition;
  // The length field lies in the outer window, before the body's: write it there.
  QEXCdrStreamState inner;
  inner.buffer = me->_buffer;
  inner.relativeOffset = me->_relativeOffset;
  inner.bufferLength = me->_bufferLength;
  // The pop must come before the length is written, because the field lies before the inner buffer
  // start. Alignment is kept so the next header follows on from this body's origin.
  QEXCdrStream_popStateKeepAlignment(me, state);
  me->_currentPosition = lengthPosition;
  int ok;
  if (extended) {
    uint32_t length = static_cast<uint32_t>(end - (lengthPosition + 4));
    ok = QEXCdrStream_checkSize(me, 4);
    if (ok) QEXCdrStream_serialize4ByteFast(me, &length);
  } else {
    // The body starts right after the 2-byte length field. With the field at byte 2 and the padded
    // end at byte 12, the length is 12 - 4 = 8, padding included.
    uint16_t length = static_cast<uint16_t>(end - (lengthPosition + 2));
    ok = QEXCdrStream_checkSize(me, 2);
    if (ok) QEXCdrStream_serialize2ByteFast(me, &length);
  }
  me->_currentPosition = end;
  // On failure the inner window is put back, so the caller finds the stream as it was after
  // padding.
  if (!ok) {
    me->_buffer = inner.buffer;
    me->_relativeOffset = inner.relativeOffset;
    me->_bufferLength = inner.bufferLength;
    return 0;
  }
  return 1;
}

// Reads a short or extended member header and opens a window over its body. On success the caller
// must close the window, normally with moveToNextParameterHeader. On failure no window is pushed,
// the outputs may be partly filled and the position may have moved. A null mustUnderstand is
// allowed.
int QEXCdrStream_deserializeParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, uint32_t *parameterId,
                                            uint32_t *length, int *extended, int *mustUnderstand) {
  QEXCdr_precondition("QEXCdrStream_deserializeParameterHeader",
                      me == nullptr || parameterId == nullptr || length == nullptr || state == nullptr ||
                          extended == nullptr,
                      return 0);
  if (!QEXCdrStream_align(me, 4)) return 0;
  uint16_t idWord = 0;
  if (!read2(me, &idWord)) return 0;
  if (mustUnderstand != nullptr) *mustUnderstand = (idWord & 0x4000) ? 1 : 0;
  *parameterId = idWord & 0x3fff;
  uint16_t shortLength = 0;
  if (!read2(me, &shortLength)) return 0;
  *length = shortLength;
  *extended = 0;
  // For an extended header the id, length and must-understand flag read from the short words are
  // replaced by those in the long words.
  if (*parameterId == QEX_CDR_PID_EXTENDED) {
    *extended = 1;
    uint32_t word = 0;
    if (!read4(me, &word)) return 0;
    if (mustUnderstand != nullptr) *mustUnderstand = (word & 0x40000000u) ? 1 : 0;
    *parameterId = word & 0x0fffffffu;
    uint32_t longLength = 0;
    if (!read4(me, &longLength)) return 0;
    *length = longLength;
    // A longer extended header is tolerated: with a short length of 12, the 4 bytes beyond the
    // known id and length are skipped.
    if (shortLength > 8) {
      int32_t extra = shortLength - 8;
      if (!QEXCdrStream_checkSize(me, extra)) return 0;
      me->_currentPosition += extra;
    }
  }
  // The length comes from the data, so it is checked before becoming a window. Anything above
  // 0x7fffffff would turn negative in the cast below, and pushState would take that as the rest of
  // the buffer.
  if (*length > 0x7fffffffu || *length > static_cast<uint32_t>(QEXCdrStream_getRemainder(me))) {
    return 0;
  }
  QEXCdrStream_pushState(me, state, static_cast<int32_t>(*length));
  return 1;
}

// Goes to the end of the body by the header's length, however much of it was read, which lets a
// reader skip an unknown member. Pass the length that deserializeParameterHeader returned, along
// with the same state.
void QEXCdrStream_moveToNextParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, uint32_t length) {
  QEXCdr_precondition("QEXCdrStream_moveToNextParameterHeader", me == nullptr || state == nullptr, return);
  // Must run before the pop, while _buffer still points at the body start.
  me->_currentPosition = me->_buffer + length;
  QEXCdrStream_popStateKeepAlignment(me, state);
}

// Dumps the bytes from the buffer start up to the position, not the whole buffer.
void QEXCdrStream_print(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_print", me == nullptr || me->_buffer == nullptr, return);
  REDAString_printHex(me->_buffer, static_cast<int32_t>(me->_currentPosition - me->_buffer));
}
