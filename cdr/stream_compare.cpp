// Comparing serialized primitive collections and strings between two streams, testing them for
// zero, and copying them from one stream into another of a possibly different byte order.
#include "cdr/stream.h"

namespace {

// The width by which elements of a kind are compared and copied across byte orders.
uint32_t elementWidth(QEXCdrPrimitiveType type) { return QEXCdrType_getPrimitiveTypeSize(type); }

// These kinds skip alignment in the functions below, as a single byte may sit at any position.
bool isOneByte(QEXCdrPrimitiveType type) {
  return type == QEX_CDR_CHAR_TYPE || type == QEX_CDR_OCTET_TYPE || type == QEX_CDR_BOOLEAN_TYPE;
}

// Aligns both streams for the kind and checks that size x length bytes follow in both.
int prepareBoth(QEXCdrStream *a, QEXCdrStream *b, uint32_t length, QEXCdrPrimitiveType type, uint64_t *bytes) {
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(type);
  // A kind without a known size is refused here, before the zero-byte case in compareElements
  // could take it for an empty run and report it equal.
  if (size == 0) {
    return 0;
  }
  if (!isOneByte(type)) {
    int alignment = static_cast<int>(QEXCdrType_getPrimitiveTypeAlignment(type));
    // The second stream is aligned only if the first could be, so a failure can leave one stream
    // aligned and the other as it was.
    if (!QEXCdrStream_align(a, alignment) || !QEXCdrStream_align(b, alignment)) {
      return 0;
    }
  }
  *bytes = static_cast<uint64_t>(size) * length;
  // The product is kept in 64 bits because a 32-bit one can wrap: 8-byte elements with a length of
  // 0x20000000 give 0x100000000, which would become 0 and pass the check.
  return QEXCdrStream_checkSize64(a, *bytes) && QEXCdrStream_checkSize64(b, *bytes);
}

// Compares the elements at both positions; neither position moves.
int compareElements(QEXCdrStream *me, QEXCdrStream *other, uint32_t length, QEXCdrPrimitiveType type) {
  uint64_t bytes;
  if (!prepareBoth(me, other, length, type, &bytes)) {
    return 0;
  }
  // An empty run is equal whatever the two byte orders are, and no stream memory is read for it.
  if (bytes == 0) {
    return 1;
  }
  uint32_t width = elementWidth(type);
  // What matters is whether the two streams agree with each other, not whether either one matches
  // the host. If they agree, equal values have equal bytes and one memcmp settles it.
  if (width == 1 || me->_needByteSwap == other->_needByteSwap) {
    return memcmp(me->_currentPosition, other->_currentPosition, bytes) == 0 ? 1 : 0;
  }
  const char *a = me->_currentPosition;
  const char *b = other->_currentPosition;
  // With differing byte orders each element is compared with its mirror image. For a width of 4,
  // bytes 01 02 03 04 match 04 03 02 01, since a[0] is held against b[3], a[1] against b[2] and so
  // on. Nothing is swapped in place, so both buffers stay unchanged.
  for (uint32_t i = 0; i < length; ++i) {
    for (uint32_t k = 0; k < width; ++k) {
      if (a[k] != b[width - 1 - k]) return 0;
    }
    a += width;
    b += width;
  }
  return 1;
}

// Copies the elements and leaves both positions just after them. Room in both streams is checked
// for the whole run first, so a run that does not fit is refused before its first element is
// written.
int copyElements(QEXCdrStream *me, QEXCdrStream *in, uint32_t length, QEXCdrPrimitiveType type) {
  uint64_t bytes;
  if (!prepareBoth(me, in, length, type, &bytes)) {
    return 0;
  }
  uint32_t width = elementWidth(type);
  if (width == 1 || me->_needByteSwap == in->_needByteSwap) {
    // Unlike memcpy, memmove also permits the two streams to lie over the same memory.
    memmove(me->_currentPosition, in->_currentPosition, bytes);
    me->_currentPosition += bytes;
    in->_currentPosition += bytes;
    return 1;
  }
  // The streams differ in byte order, so elements go one at a time through the helper for their
  // width, which moves both positions. The loop makes no size check of its own and relies on the
  // one in prepareBoth.
  for (uint32_t i = 0; i < length; ++i) {
    switch (width) {
      case 2: QEXCdrStream_serialize2ByteFromStreamFast(me, in); break;
      case 4: QEXCdrStream_serialize4ByteFromStreamFast(me, in); break;
      case 8: QEXCdrStream_serialize8ByteFromStreamFast(me, in); break;
      // Width 1 has already taken the block copy above, so whatever is not 2, 4 or 8 is handled as
      // 16 bytes.
      default: QEXCdrStream_serialize16ByteFromStreamFast(me, in); break;
    }
  }
  return 1;
}

}  // namespace

// Expects the first stream to be named me in the calling function, and makes that function return
// 0. The null tests come before the position tests so that a null stream is never dereferenced.
#define QEXCDR_PAIR_PRECONDITION(METHOD, B)                                                       \
  QEXCdr_precondition(METHOD,                                                                   \
                      me == nullptr || me->_currentPosition == nullptr || (B) == nullptr ||      \
                          (B)->_currentPosition == nullptr,                                     \
                      return 0)

// An array has no length word in the stream, so the caller's length is taken as the count for both
// sides.
int QEXCdrStream_equalPrimitiveArrayFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t length,
                                               QEXCdrPrimitiveType type) {
  QEXCDR_PAIR_PRECONDITION("QEXCdrStream_equalPrimitiveArrayFromStream", other);
  return compareElements(me, other, length, type);
}

int QEXCdrStream_equalPrimitiveSequenceFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t *length,
                                                  uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCDR_PAIR_PRECONDITION("QEXCdrStream_equalPrimitiveSequenceFromStream", other);
  // Both positions are saved before the length words are read and put back on every later path, so
  // the caller can go on to read or copy the same sequences whatever the result.
  char *mePosition = me->_currentPosition;
  char *otherPosition = other->_currentPosition;
  int result = 0;
  uint32_t meLength = 0;
  uint32_t otherLength = 0;
  if (QEXCdrStream_readLengthWord(me, &meLength) && QEXCdrStream_readLengthWord(other, &otherLength)) {
    // The length is reported once both words have been read, even if the sequences then turn out
    // to differ or to exceed the maximum. If either word cannot be read, it is left alone.
    if (length != nullptr) {
      *length = meLength;
    }
    // Testing one length against the maximum is enough, as the other must equal it.
    if (meLength <= maximumLength && meLength == otherLength) {
      // Two empty sequences are equal without aligning for the element kind, which could otherwise
      // fail at the end of the window though no element follows.
      result = (meLength == 0) ? 1 : compareElements(me, other, meLength, type);
    }
  }
  me->_currentPosition = mePosition;
  other->_currentPosition = otherPosition;
  return result;
}

// The length word counts the terminator, so a null string (length 0) and an empty string (length
// 1) compare as different. The maximum must count the terminator too.
int QEXCdrStream_equalStringFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t maximumLength) {
  return QEXCdrStream_equalPrimitiveSequenceFromStream(me, other, nullptr, maximumLength, QEX_CDR_CHAR_TYPE);
}

// Wide characters are wider than a byte, so between streams of different byte order they are
// compared mirrored, not by memcmp.
int QEXCdrStream_equalWstringFromStream(QEXCdrStream *me, QEXCdrStream *other, uint32_t maximumLength) {
  return QEXCdrStream_equalPrimitiveSequenceFromStream(me, other, nullptr, maximumLength, QEX_CDR_WCHAR_TYPE);
}

// Tests raw bytes, so the stream's byte order plays no part: zero looks the same either way round.
// A length of 0 gives 1 if the kind is known and the alignment succeeds.
int QEXCdrStream_equalZeroPrimitiveArray(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_equalZeroPrimitiveArray", me == nullptr || me->_currentPosition == nullptr,
                      return 0);
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(type);
  if (size == 0) {
    return 0;
  }
  if (!isOneByte(type) && !QEXCdrStream_align(me, static_cast<int>(QEXCdrType_getPrimitiveTypeAlignment(type)))) {
    return 0;
  }
  uint64_t bytes = static_cast<uint64_t>(size) * length;
  if (!QEXCdrStream_checkSize64(me, bytes)) {
    return 0;
  }
  for (uint64_t i = 0; i < bytes; ++i) {
    if (me->_currentPosition[i] != 0) return 0;
  }
  return 1;
}

namespace {

// A string counts as zero if it is null (length word 0) or holds just its terminator (length word
// 1 and one zero character). A length of 2 or more is not zero, even if its first character is.
// The position is restored in each case.
int equalZeroStringOfWidth(QEXCdrStream *me, int width) {
  char *position = me->_currentPosition;
  int result = 0;
  uint32_t length = 0;
  if (QEXCdrStream_readLengthWord(me, &length)) {
    if (length == 0) {
      result = 1;
    } else if (length == 1) {
      // The width serves as both alignment and size of the one character to test.
      if ((width == 1 || QEXCdrStream_align(me, width)) && QEXCdrStream_checkSize(me, width)) {
        result = 1;
        for (int i = 0; i < width; ++i) {
          if (me->_currentPosition[i] != 0) result = 0;
        }
      }
    }
  }
  me->_currentPosition = position;
  return result;
}

}  // namespace

int QEXCdrStream_equalZeroString(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_equalZeroString", me == nullptr || me->_currentPosition == nullptr, return 0);
  return equalZeroStringOfWidth(me, 1);
}

// A wide character takes 4 bytes in the stream, so all four must be zero.
int QEXCdrStream_equalZeroWstring(QEXCdrStream *me) {
  QEXCdr_precondition("QEXCdrStream_equalZeroWstring", me == nullptr || me->_currentPosition == nullptr, return 0);
  return equalZeroStringOfWidth(me, 4);
}

int QEXCdrStream_serializePrimitiveArrayFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t length,
                                                   QEXCdrPrimitiveType type) {
  QEXCDR_PAIR_PRECONDITION("QEXCdrStream_serializePrimitiveArrayFromStream", in);
  return copyElements(me, in, length, type);
}

int QEXCdrStream_serializePrimitiveSequenceFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t *length,
                                                      uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCDR_PAIR_PRECONDITION("QEXCdrStream_serializePrimitiveSequenceFromStream", in);
  uint32_t wire = 0;
  // Only 0 stops the copy here. Any other result goes on, because an empty sequence still needs
  // its own length word in the output.
  if (QEXCdrStream_readSequenceLength(in, &wire, length, maximumLength) == 0) {
    return 0;
  }
  // The maximum was checked on reading; the output's length word is in its own byte order.
  int r = QEXCdrStream_writeSequenceLength(me, wire, wire, "QEXCdrStream_serializePrimitiveSequenceFromStream");
  // A result of 2 means that elements are to follow; any other is already the final answer, be it
  // success or failure.
  if (r != 2) {
    return r;
  }
  // If this fails, the length words have already been read and written, and neither position is
  // put back as it is in the comparisons.
  return copyElements(me, in, wire, type);
}

// The terminator is part of the count and is copied like any other character; a null string
// travels as a bare length word of 0.
int QEXCdrStream_serializeStringFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t maximumLength) {
  return QEXCdrStream_serializePrimitiveSequenceFromStream(me, in, nullptr, maximumLength, QEX_CDR_CHAR_TYPE);
}

int QEXCdrStream_serializeWstringFromStream(QEXCdrStream *me, QEXCdrStream *in, uint32_t maximumLength) {
  return QEXCdrStream_serializePrimitiveSequenceFromStream(me, in, nullptr, maximumLength, QEX_CDR_WCHAR_TYPE);
}
