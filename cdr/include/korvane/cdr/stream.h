// The CDR stream: a cursor over a caller-owned byte window, with the byte order of the data, an
// alignment origin against which all padding is computed, the encapsulation of the data and the
// flags the serializers set. The stream never allocates, grows or frees its window.
//
// Every serializer works the same way: align, check room, then one of the unchecked primitives
// below (they neither align nor check room). Collections, strings, skipping and the cross-stream
// operations check room once per collection and move blocks whenever no byte swap is needed.
//
// The QEXCdrStream_ functions by file (all in cdr/): the record, positions, alignment, primitives,
// encapsulation and parameter headers in stream.cpp (the everyday ones of the record, the
// positions and the byte order here, inline); primitive arrays and sequences in
// primitive_collection.cpp; strings in string_serialization.cpp; skipping in stream_skip.cpp;
// cross-stream compare and copy in stream_compare.cpp; constructed-element collections in
// nonprimitive_collection.cpp and nonprimitive_buffer.cpp (nonprimitive_collection.h); MD5 in md5.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "korvane/cdr/cdr_precondition.h"

typedef uint16_t QEXEncapsulationId;

constexpr QEXEncapsulationId ENCAPSULATION_ID_CDR_BE = 0;
constexpr QEXEncapsulationId ENCAPSULATION_ID_CDR_LE = 1;
constexpr QEXEncapsulationId ENCAPSULATION_ID_PL_CDR_BE = 2;
constexpr QEXEncapsulationId ENCAPSULATION_ID_PL_CDR_LE = 3;

// Byte orders as the stream codes them.
constexpr uint8_t QEX_CDR_BIG_ENDIAN = 0;
constexpr uint8_t QEX_CDR_LITTLE_ENDIAN = 1;
// The host's byte order: every supported host is little-endian.
constexpr uint8_t QEX_CDR_NATIVE_ENDIAN = QEX_CDR_LITTLE_ENDIAN;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the CDR stream assumes a little-endian host");

struct QEXCdrStream {
  char *_buffer;                 // first byte of the current window
  // The alignment origin as its distance from _buffer: it may lie before the window (moved back by
  // resetAlignmentWithOffset), where no pointer may point.
  int64_t _relativeOffset;
  int64_t _savedRelativeOffset;  // the origin the last resetAlignment replaced, from the window then
  int32_t _bufferLength;       // length of the window
  char *_currentPosition;      // next byte to write or read
  int32_t _needByteSwap;       // 1 when the data's byte order differs from the host's
  uint8_t _endian;             // byte order of the data: 0 big-endian, 1 little-endian
  uint8_t _nativeEndian;       // byte order of the host
  uint16_t _encapsulationKind;
  uint16_t _encapsulationOptions;
  int32_t _dirty;
  int32_t _zeroOnAlign;
  int32_t _skipListEnd;
  int32_t _useExtendedParameterId;
  int32_t _unassignable;
  // The RTPS vendor id of the sender of the data (first octet high), as the reader that received
  // it knows it; 0 when unknown. Readers of vendor-specific meanings open them only for this
  // system's own id, so a stream whose sender nobody named reads none of them.
  uint16_t _sourceVendorId;
};

// What pushState saves.
struct QEXCdrStreamState {
  char *buffer;
  int64_t relativeOffset;  // the origin's distance from buffer
  int32_t bufferLength;
};

// An alignment origin as the alignment calls hand it out: its distance from the window's start.
typedef int64_t QEXCdrStreamOrigin;
constexpr QEXCdrStreamOrigin QEX_CDR_STREAM_ORIGIN_INVALID = INT64_MIN;

// ---------------------------------------------------------------------------------------------
// The stream record
// ---------------------------------------------------------------------------------------------
QEXCdrStream *QEXCdrStream_new();
void QEXCdrStream_delete(QEXCdrStream *me);
inline void QEXCdrStream_init(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_init", me == nullptr, return);
  me->_endian = QEX_CDR_LITTLE_ENDIAN;
  me->_needByteSwap = 0;
  me->_encapsulationKind = ENCAPSULATION_ID_CDR_LE;
  me->_nativeEndian = QEX_CDR_NATIVE_ENDIAN;
  me->_encapsulationOptions = 0;
  me->_zeroOnAlign = 0;
  me->_sourceVendorId = 0;
}
inline void QEXCdrStream_set(QEXCdrStream *me, char *buffer, int32_t length) {
  QEXCdr_precondition("QEXCdrStream_set", me == nullptr, return);
  me->_buffer = buffer;
  me->_relativeOffset = 0;
  me->_currentPosition = buffer;
  me->_bufferLength = length;
  me->_dirty = 0;
  me->_skipListEnd = 0;
  me->_useExtendedParameterId = 0;
  me->_unassignable = 0;
}
void QEXCdrStream_clearAndReset(QEXCdrStream *me);
void QEXCdrStream_resetPosition(QEXCdrStream *me);
char *QEXCdrStream_getBuffer(const QEXCdrStream *me);
int32_t QEXCdrStream_getBufferLength(const QEXCdrStream *me);
int32_t QEXCdrStream_setBufferLength(QEXCdrStream *me, int32_t length);
inline char *QEXCdrStream_getCurrentPosition(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getCurrentPosition", me == nullptr, return nullptr);
  return me->_currentPosition;
}
char *QEXCdrStream_setCurrentPosition(QEXCdrStream *me, char *newPosition);
inline int32_t QEXCdrStream_getCurrentPositionOffset(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getCurrentPositionOffset", me == nullptr, return 0);
  return static_cast<int32_t>(me->_currentPosition - me->_buffer);
}
int QEXCdrStream_setCurrentPositionOffset(QEXCdrStream *me, int32_t offset);
inline int QEXCdrStream_incrementCurrentPosition(QEXCdrStream *me, int32_t amount) {
  QEXCdr_precondition("QEXCdrStream_incrementCurrentPosition", me == nullptr, return 0);
  int64_t offset = (me->_currentPosition - me->_buffer) + static_cast<int64_t>(amount);
  if (offset < 0 || offset > me->_bufferLength) {
    return 0;
  }
  me->_currentPosition = me->_buffer + offset;
  return 1;
}
inline int32_t QEXCdrStream_getRemainder(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getRemainder", me == nullptr, return 0);
  return static_cast<int32_t>(me->_bufferLength - (me->_currentPosition - me->_buffer));
}
int32_t QEXCdrStream_getRelativeCurrentPositionOffset(const QEXCdrStream *me);
void QEXCdrStream_alignFast(QEXCdrStream *me, int align);
int QEXCdrStream_align_ex(QEXCdrStream *me, int align, int zeroOnAlign);
// The two resets return the origin they replace (QEX_CDR_STREAM_ORIGIN_INVALID on failure); the
// restore takes such an origin of the same window back (not one before the window).
QEXCdrStreamOrigin QEXCdrStream_resetAlignment(QEXCdrStream *me);
QEXCdrStreamOrigin QEXCdrStream_resetAlignmentWithOffset(QEXCdrStream *me, int32_t offset);
void QEXCdrStream_restoreAlignment(QEXCdrStream *me, QEXCdrStreamOrigin origin);
inline uint8_t QEXCdrStream_getEndian(const QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_getEndian", me == nullptr, return 0);
  return me->_endian;
}
inline void QEXCdrStream_setEndian(QEXCdrStream *me, uint8_t endian) {
  QEXCdr_precondition("QEXCdrStream_setEndian", me == nullptr || endian > 1, return);
  me->_endian = endian;
  me->_needByteSwap = (endian != me->_nativeEndian) ? 1 : 0;
  me->_encapsulationKind = (endian == QEX_CDR_LITTLE_ENDIAN) ? ENCAPSULATION_ID_CDR_LE : ENCAPSULATION_ID_CDR_BE;
}
QEXEncapsulationId QEXCdrStream_getNativeEncapsulationId();
int QEXCdrStream_isDirty(const QEXCdrStream *me);
void QEXCdrStream_setDirtyBit(QEXCdrStream *me, int value);
int QEXCdrStream_isZeroOnAlign(const QEXCdrStream *me);
inline void QEXCdrStream_setZeroOnAlign(QEXCdrStream *me, int value) {
  QEXCdr_precondition("QEXCdrStream_setZeroOnAlign", me == nullptr, return);
  me->_zeroOnAlign = value;
}
void QEXCdrStream_pushState(QEXCdrStream *me, QEXCdrStreamState *state, int32_t length);
void QEXCdrStream_popState(QEXCdrStream *me, const QEXCdrStreamState *state);
void QEXCdrStream_popStateKeepAlignment(QEXCdrStream *me, const QEXCdrStreamState *state);
int QEXCdrStream_append(QEXCdrStream *me, const QEXCdrStream *copyFrom, int32_t bytesToCopy);
int QEXCdrStream_appendFull(QEXCdrStream *me, const QEXCdrStream *copyFrom);
void QEXCdrStream_print(const QEXCdrStream *me);
int QEXCdrStream_setEncapsulationKind(QEXCdrStream *me, QEXEncapsulationId encapsulationId);
int QEXCdrStream_serializeEncapsulationHeader(QEXCdrStream *me);
int QEXCdrStream_deserializeEncapsulationHeader(QEXCdrStream *me);
// The sender's vendor id that the data's readers go by: 0 after QEXCdrStream_init; the reader
// store that hands a received sample to a type plug-in sets it. Windows pushed over the stream
// keep it.
uint16_t QEXCdrStream_getSourceVendorId(const QEXCdrStream *me);
void QEXCdrStream_setSourceVendorId(QEXCdrStream *me, uint16_t vendorId);

// Room check: 1 when size more bytes fit between the position and the window's end.
inline int QEXCdrStream_checkSize(const QEXCdrStream *me, int32_t size) {
  QEXCdr_precondition("QEXCdrStream_checkSize", me == nullptr, return 0);
  if (size < 0) {
    return 0;
  }
  return (me->_currentPosition - me->_buffer) <= static_cast<int64_t>(me->_bufferLength) - size;
}

// Pads the position to align (1, 2, 4 or 8) relative to the origin; zero-fills the padding with
// zero-on-align; fails without moving when the padding does not fit.
inline int QEXCdrStream_align(QEXCdrStream *me, int align) {
  QEXCdr_precondition("QEXCdrStream_align",
                      me == nullptr || me->_buffer == nullptr || me->_currentPosition == nullptr, return 0);
  QEXCdr_precondition("QEXCdrStream_align", (align != 1) && (align != 2) && (align != 4) && (align != 8),
                      return 0);
  int64_t offset = (me->_currentPosition - me->_buffer) - me->_relativeOffset;
  int64_t aligned = (offset + align - 1) & ~static_cast<int64_t>(align - 1);
  if (aligned > offset) {
    if (!QEXCdrStream_checkSize(me, static_cast<int32_t>(aligned - offset))) {
      return 0;
    }
    if (me->_zeroOnAlign) {
      memset(me->_currentPosition, 0, static_cast<size_t>(aligned - offset));
    }
  }
  me->_currentPosition += aligned - offset;
  return 1;
}

// The same for a byte count that may not fit 32 bits (a size times a count from the wire).
inline int QEXCdrStream_checkSize64(const QEXCdrStream *me, uint64_t size) {
  int64_t remainder = static_cast<int64_t>(me->_bufferLength) - (me->_currentPosition - me->_buffer);
  return remainder >= 0 && size <= static_cast<uint64_t>(remainder);
}

// ---------------------------------------------------------------------------------------------
// Primitive values: unchecked; the caller aligned and checked room first.
// ---------------------------------------------------------------------------------------------
#define QEXCDR_PRIMITIVE_PRECONDITION(METHOD, PTR)                                              \
  QEXCdr_precondition(METHOD, me == nullptr || me->_currentPosition == nullptr || (PTR) == nullptr, return)

inline void QEXCdrStream_serialize1ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize1ByteFast", in);
  *me->_currentPosition++ = *static_cast<const char *>(in);
}
inline void QEXCdrStream_serialize2ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize2ByteFast", in);
  uint16_t v;
  memcpy(&v, in, 2);
  if (me->_needByteSwap) v = __builtin_bswap16(v);
  memcpy(me->_currentPosition, &v, 2);
  me->_currentPosition += 2;
}
inline void QEXCdrStream_serialize4ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize4ByteFast", in);
  uint32_t v;
  memcpy(&v, in, 4);
  if (me->_needByteSwap) v = __builtin_bswap32(v);
  memcpy(me->_currentPosition, &v, 4);
  me->_currentPosition += 4;
}
inline void QEXCdrStream_serialize8ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize8ByteFast", in);
  uint64_t v;
  memcpy(&v, in, 8);
  if (me->_needByteSwap) v = __builtin_bswap64(v);
  memcpy(me->_currentPosition, &v, 8);
  me->_currentPosition += 8;
}
inline void QEXCdrStream_serializeDoubleFast(QEXCdrStream *me, const void *in) {
  QEXCdrStream_serialize8ByteFast(me, in);
}
// Copies 16 bytes, reversing all 16 when swapping.
inline void QEXCdrStream_copy16(char *dst, const char *src, int swap) {
  if (!swap) {
    memcpy(dst, src, 16);
  } else {
    for (int i = 0; i < 16; ++i) dst[i] = src[15 - i];
  }
}
inline void QEXCdrStream_serialize16ByteFast(QEXCdrStream *me, const void *in) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_serialize16ByteFast", in);
  QEXCdrStream_copy16(me->_currentPosition, static_cast<const char *>(in), me->_needByteSwap);
  me->_currentPosition += 16;
}

inline void QEXCdrStream_deserialize1ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize1ByteFast", out);
  *static_cast<char *>(out) = *me->_currentPosition++;
}
inline void QEXCdrStream_deserialize2ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize2ByteFast", out);
  uint16_t v;
  memcpy(&v, me->_currentPosition, 2);
  if (me->_needByteSwap) v = __builtin_bswap16(v);
  memcpy(out, &v, 2);
  me->_currentPosition += 2;
}
inline void QEXCdrStream_deserialize4ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize4ByteFast", out);
  uint32_t v;
  memcpy(&v, me->_currentPosition, 4);
  if (me->_needByteSwap) v = __builtin_bswap32(v);
  memcpy(out, &v, 4);
  me->_currentPosition += 4;
}
inline void QEXCdrStream_deserialize8ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize8ByteFast", out);
  uint64_t v;
  memcpy(&v, me->_currentPosition, 8);
  if (me->_needByteSwap) v = __builtin_bswap64(v);
  memcpy(out, &v, 8);
  me->_currentPosition += 8;
}
inline void QEXCdrStream_deserializeDoubleFast(QEXCdrStream *me, void *out) {
  QEXCdrStream_deserialize8ByteFast(me, out);
}
inline void QEXCdrStream_deserialize16ByteFast(QEXCdrStream *me, void *out) {
  QEXCDR_PRIMITIVE_PRECONDITION("QEXCdrStream_deserialize16ByteFast", out);
  QEXCdrStream_copy16(static_cast<char *>(out), me->_currentPosition, me->_needByteSwap);
  me->_currentPosition += 16;
}

// Copy one value from in's position to me's position, swapping when the byte orders differ.
void QEXCdrStream_serialize1ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *in);
void QEXCdrStream_serialize2ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *in);
void QEXCdrStream_serialize4ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *in);
void QEXCdrStream_serialize8ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *in);
void QEXCdrStream_serialize16ByteFromStreamFast(QEXCdrStream *me, QEXCdrStream *in);
// Compare the values at both positions, each read in its own byte order; nothing moves.
int QEXCdrStream_equal1ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other);
int QEXCdrStream_equal2ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other);
int QEXCdrStream_equal4ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other);
int QEXCdrStream_equal8ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other);
int QEXCdrStream_equal16ByteFromStreamFast(const QEXCdrStream *me, const QEXCdrStream *other);
int QEXCdrStream_equalZero1ByteFast(const QEXCdrStream *me);
int QEXCdrStream_equalZero2ByteFast(const QEXCdrStream *me);
int QEXCdrStream_equalZero4ByteFast(const QEXCdrStream *me);
int QEXCdrStream_equalZero8ByteFast(const QEXCdrStream *me);
int QEXCdrStream_equalZero16ByteFast(const QEXCdrStream *me);
inline void QEXCdrStream_skipNByteFast(QEXCdrStream *me, uint32_t count) {
  QEXCdr_precondition("QEXCdrStream_skipNByteFast", me == nullptr || me->_currentPosition == nullptr, return);
  me->_currentPosition += count;
}
int QEXCdrStream_lookUnsignedLong(QEXCdrStream *me, uint32_t *value);
void QEXCdrStream_serialize2ByteToBigEndianFast(QEXCdrStream *me, const void *in);
void QEXCdrStream_deserialize2ByteFromBigEndianFast(QEXCdrStream *me, void *out);
void QEXCdrStream_serialize4ByteToBigEndianFast(QEXCdrStream *me, const void *in);
void QEXCdrStream_deserialize4ByteFromBigEndianFast(QEXCdrStream *me, void *out);
void QEXCdrStream_deserializeBigEndianFrom4ByteFast(QEXCdrStream *me, void *out);
void QEXCdrStream_serializeBigEndianTo4ByteFast(QEXCdrStream *me, const void *in);
void QEXCdrStream_serialize1ByteFrom2BytesFast(QEXCdrStream *me, const void *in);
void QEXCdrStream_serialize1ByteFrom4BytesFast(QEXCdrStream *me, const void *in);
void QEXCdrStream_deserialize1ByteTo2BytesFast(QEXCdrStream *me, void *out);
void QEXCdrStream_deserialize1ByteTo4BytesFast(QEXCdrStream *me, void *out);
void QEXCdrStream_swapWords(void *value);
int QEXCdrStream_serializeEnum(QEXCdrStream *me, const void *in, int memoryKind);
int QEXCdrStream_deserializeEnum(QEXCdrStream *me, void *out, int memoryKind);

// ---------------------------------------------------------------------------------------------
// Parameter headers of mutable types' members
// ---------------------------------------------------------------------------------------------
constexpr uint32_t QEX_CDR_PID_EXTENDED = 0x3f01;
constexpr uint32_t QEX_CDR_PID_LIST_END = 0x3f02;
constexpr uint32_t QEX_CDR_PID_IGNORE = 0x3f03;

char *QEXCdrStream_serializeParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, int extended,
                                            uint32_t parameterId, int mustUnderstand);
int QEXCdrStream_serializeParameterLength(QEXCdrStream *me, QEXCdrStreamState *state, int extended,
                                          char *lengthPosition);
int QEXCdrStream_deserializeParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, uint32_t *parameterId,
                                            uint32_t *length, int *extended, int *mustUnderstand);
void QEXCdrStream_moveToNextParameterHeader(QEXCdrStream *me, QEXCdrStreamState *state, uint32_t length);

// ---------------------------------------------------------------------------------------------
// Primitive arrays and sequences
// ---------------------------------------------------------------------------------------------
enum QEXCdrPrimitiveType : int32_t {
  QEX_CDR_CHAR_TYPE = 0,
  QEX_CDR_WCHAR_TYPE = 1,
  QEX_CDR_OCTET_TYPE = 2,
  QEX_CDR_SHORT_TYPE = 3,
  QEX_CDR_UNSIGNED_SHORT_TYPE = 4,
  QEX_CDR_LONG_TYPE = 5,
  QEX_CDR_UNSIGNED_LONG_TYPE = 6,
  QEX_CDR_LONG_LONG_TYPE = 7,
  QEX_CDR_UNSIGNED_LONG_LONG_TYPE = 8,
  QEX_CDR_FLOAT_TYPE = 9,
  QEX_CDR_DOUBLE_TYPE = 10,
  QEX_CDR_LONG_DOUBLE_TYPE = 11,
  QEX_CDR_BOOLEAN_TYPE = 12,
  QEX_CDR_ENUM_TYPE = 13,
};

typedef uint32_t QEXCdrWchar;

// Size and alignment of an element kind; 0 for kinds outside 0..13.
uint32_t QEXCdrType_getPrimitiveTypeSize(QEXCdrPrimitiveType type);
uint32_t QEXCdrType_getPrimitiveTypeAlignment(QEXCdrPrimitiveType type);

int QEXCdrStream_serializePrimitiveArray(QEXCdrStream *me, const void *in, uint32_t length, QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitiveArrayFast(QEXCdrStream *me, const void *in, uint32_t length,
                                             QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitivePointerArray(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitiveArray(QEXCdrStream *me, void *out, uint32_t length, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitiveArrayFast(QEXCdrStream *me, void *out, uint32_t length,
                                               QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitivePointerArray(QEXCdrStream *me, void *const *out, uint32_t length,
                                                  QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitiveSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                            uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitiveSequenceFast(QEXCdrStream *me, const void *in, uint32_t length,
                                                uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitivePointerSequence(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                   uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitiveSequence(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                              QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitiveSequenceFast(QEXCdrStream *me, void *out, uint32_t *length,
                                                  uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializePrimitivePointerSequence(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                     uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializedVariableSizedBooleanArray(QEXCdrStream *me, const void *in, uint32_t length,
                                                     int booleanSize);
int QEXCdrStream_deserializeVariableSizedBooleanArray(QEXCdrStream *me, void *out, uint32_t length,
                                                      int booleanSize);
int QEXCdrStream_serializeVariableSizeBooleanSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                                      uint32_t maximumLength, int booleanSize);
int QEXCdrStream_deserializeVariableSizedBooleanSequence(QEXCdrStream *me, void *out, uint32_t *length,
                                                         uint32_t maximumLength, int booleanSize);

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
int QEXCdrStream_serializeString(QEXCdrStream *me, const char *in, uint32_t maximumLength);
int QEXCdrStream_deserializeString(QEXCdrStream *me, char *out, uint32_t maximumLength);
int QEXCdrStream_deserializeStringEx(QEXCdrStream *me, char **out, uint32_t maximumLength, int allocateMemory);
int QEXCdrStream_serializeWstring(QEXCdrStream *me, const QEXCdrWchar *in, uint32_t maximumLength);
int QEXCdrStream_deserializeWstring(QEXCdrStream *me, QEXCdrWchar *out, uint32_t maximumLength);
int QEXCdrStream_deserializeWstringEx(QEXCdrStream *me, QEXCdrWchar **out, uint32_t maximumLength,
                                      int allocateMemory);
int QEXCdrStream_serializeStringArray(QEXCdrStream *me, const void *in, uint32_t length,
                                      uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializeStringPointerArray(QEXCdrStream *me, const void *const *in, uint32_t length,
                                             uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializeStringSequence(QEXCdrStream *me, const void *in, uint32_t length, uint32_t maximumLength,
                                         uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializeStringPointerSequence(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                uint32_t maximumLength, uint32_t maximumStringLength,
                                                QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeStringArrayEx(QEXCdrStream *me, void *out, uint32_t length,
                                          uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                          int allocateMemory);
int QEXCdrStream_deserializeStringArray(QEXCdrStream *me, void *out, uint32_t length,
                                        uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeStringPointerArrayEx(QEXCdrStream *me, void *const *out, uint32_t length,
                                                 uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                                 int allocateMemory);
int QEXCdrStream_deserializeStringPointerArray(QEXCdrStream *me, void *const *out, uint32_t length,
                                               uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeStringSequenceEx(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                             uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                             int allocateMemory);
int QEXCdrStream_deserializeStringSequence(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                           uint32_t maximumStringLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeStringPointerSequenceEx(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                    uint32_t maximumLength, uint32_t maximumStringLength,
                                                    QEXCdrPrimitiveType type, int allocateMemory);
int QEXCdrStream_deserializeStringPointerSequence(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                  uint32_t maximumLength, uint32_t maximumStringLength,
                                                  QEXCdrPrimitiveType type);
int QEXCdrStream_serializeCORBAWCharArray(QEXCdrStream *me, const void *in, uint32_t length,
                                          QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeCORBAWCharArray(QEXCdrStream *me, void *out, uint32_t length, QEXCdrPrimitiveType type);
int QEXCdrStream_serializeCORBAWCharSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                             uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_deserializeCORBAWCharSequence(QEXCdrStream *me, void *out, uint32_t *length,
                                               uint32_t maximumLength, QEXCdrPrimitiveType type);

// ---------------------------------------------------------------------------------------------
// Skipping
// ---------------------------------------------------------------------------------------------
int QEXCdrStream_skipPrimitiveArray(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type);
int QEXCdrStream_skipPrimitiveArrayAndGetLength(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type,
                                                uint32_t *result);
int QEXCdrStream_skipPrimitiveSequence(QEXCdrStream *me, uint32_t *length, QEXCdrPrimitiveType type);
int QEXCdrStream_skipPrimitiveSequenceAndGetLength(QEXCdrStream *me, uint32_t *length, QEXCdrPrimitiveType type,
                                                   uint32_t *result);
int QEXCdrStream_skipString(QEXCdrStream *me, uint32_t maximumLength);
int QEXCdrStream_skipStringAndGetLength(QEXCdrStream *me, uint32_t maximumLength, uint32_t *result);
int QEXCdrStream_skipWstring(QEXCdrStream *me, uint32_t maximumLength);
int QEXCdrStream_skipWstringAndGetLength(QEXCdrStream *me, uint32_t maximumLength, uint32_t *result);
int QEXCdrStream_skipStringArray(QEXCdrStream *me, uint32_t length, uint32_t maximumStringLength,
                                 QEXCdrPrimitiveType type);
int QEXCdrStream_skipStringArrayAndGetLength(QEXCdrStream *me, uint32_t length, uint32_t maximumStringLength,
                                             QEXCdrPrimitiveType type, uint32_t *result);
int QEXCdrStream_skipStringSequence(QEXCdrStream *me, uint32_t *length, uint32_t maximumStringLength,
                                    QEXCdrPrimitiveType type);
int QEXCdrStream_skipStringSequenceAndGetLength(QEXCdrStream *me, uint32_t *length, uint32_t maximumStringLength,
                                                QEXCdrPrimitiveType type, uint32_t *result);

// ---------------------------------------------------------------------------------------------
// Comparing and copying between streams
// ---------------------------------------------------------------------------------------------
int QEXCdrStream_equalPrimitiveArrayFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t length,
                                               QEXCdrPrimitiveType type);
int QEXCdrStream_equalPrimitiveSequenceFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t *length,
                                                  uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_equalStringFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t maximumLength);
int QEXCdrStream_equalWstringFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t maximumLength);
int QEXCdrStream_equalZeroPrimitiveArray(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type);
int QEXCdrStream_equalZeroString(QEXCdrStream *me);
int QEXCdrStream_equalZeroWstring(QEXCdrStream *me);
int QEXCdrStream_serializePrimitiveArrayFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t length,
                                                   QEXCdrPrimitiveType type);
int QEXCdrStream_serializePrimitiveSequenceFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t *length,
                                                      uint32_t maximumLength, QEXCdrPrimitiveType type);
int QEXCdrStream_serializeStringFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t maximumLength);
int QEXCdrStream_serializeWstringFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t maximumLength);

// Reads an aligned 4-byte length word (align, check, read); 0 when it does not fit. Shared by the
// collection readers.
int QEXCdrStream_readLengthWord(QEXCdrStream *me, uint32_t *length);

// The length word of a sequence being read: reads it (aligned, room-checked), reports it through
// length when given, and checks it against the maximum. Returns 0 on failure, 1 for an empty
// sequence and 2 when elements follow (*wire holds their count).
int QEXCdrStream_readSequenceLength(QEXCdrStream *me, uint32_t *wire, uint32_t *length, uint32_t maximumLength);
// The length word of a sequence being written: a length above the maximum is logged under method
// and fails before anything is written; then the aligned, room-checked word. Returns 0 on failure,
// 1 for an empty sequence and 2 when elements follow.
int QEXCdrStream_writeSequenceLength(QEXCdrStream *me, uint32_t length, uint32_t maximumLength, const char *method);
