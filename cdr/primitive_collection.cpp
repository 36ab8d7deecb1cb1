// Arrays and sequences of primitive elements, and booleans of any memory width.
#include "cdr/stream.h"

namespace {

// Both tables are indexed by QEXCdrPrimitiveType, so they must keep the enum's order and grow
// together with the bound tested in QEXCdrType_getPrimitiveTypeSize. Size and alignment differ
// only at index 11, where a 16-byte element is aligned to 8. Since every size is a multiple of its
// alignment, aligning once before a block keeps all its elements aligned.
constexpr uint32_t kSize[14] = {1, 4, 1, 2, 2, 4, 4, 8, 8, 4, 8, 16, 1, 4};
constexpr uint32_t kAlignment[14] = {1, 4, 1, 2, 2, 4, 4, 8, 8, 4, 8, 8, 1, 4};

// Copies count elements of size bytes, reversing each element's bytes when swap is set.
void copyElements(char *dst, const char *src, uint32_t count, uint32_t size, int swap) {
  // The count is widened before the multiplication, so with a 64-bit size_t the byte total does
  // not wrap at 32 bits.
  size_t bytes = static_cast<size_t>(count) * size;
  // One-byte elements have no order to reverse, so they take the block copy even when swap is set.
  if (!swap || size == 1) {
    memcpy(dst, src, bytes);
    return;
  }
  switch (size) {
    case 2:
      for (uint32_t i = 0; i < count; ++i) {
        // Going through a local with memcpy lets src and dst sit at any address; a direct uint16_t
        // access could be misaligned. The wider cases below do the same.
        uint16_t v = 0;
        memcpy(&v, src + 2 * i, 2);
        v = __builtin_bswap16(v);
        memcpy(dst + 2 * i, &v, 2);
      }
      break;
    case 4:
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        // The index is widened first because 4 * i in 32 bits would wrap to 0 once i reaches
        // 0x40000000.
        memcpy(&v, src + 4 * static_cast<size_t>(i), 4);
        v = __builtin_bswap32(v);
        memcpy(dst + 4 * static_cast<size_t>(i), &v, 4);
      }
      break;
    case 8:
      for (uint32_t i = 0; i < count; ++i) {
        uint64_t v = 0;
        memcpy(&v, src + 8 * static_cast<size_t>(i), 8);
        v = __builtin_bswap64(v);
        memcpy(dst + 8 * static_cast<size_t>(i), &v, 8);
      }
      break;
    // Only 16 can arrive here: kSize holds no widths other than 1, 2, 4, 8 and 16, and size 1 has
    // already returned.
    default:
      for (uint32_t i = 0; i < count; ++i) {
        QEXCdrStream_copy16(dst + 16 * static_cast<size_t>(i), src + 16 * static_cast<size_t>(i), 1);
      }
      break;
  }
}

// Lets one body serve both writers and readers. With kWrite the memory pointer is only read from,
// which is why the writers may cast const away before passing it.
enum class Direction { kWrite, kRead };

// The element block of a plain array: optional alignment, one room check for size x length
// (computed in 64 bits so that no product wraps), one block copy or a swapping loop.
int arrayBody(QEXCdrStream *me, void *memory, uint32_t length, QEXCdrPrimitiveType type, bool alignFirst,
              bool alignOnlyAbove4, Direction direction) {
  // A size of 0 means the kind is out of range, and returning here also keeps kAlignment from
  // being indexed with it.
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(type);
  if (size == 0) {
    return 0;
  }
  if (size > 1) {
    uint32_t alignment = kAlignment[type];
    // Sequences set alignOnlyAbove4 because their elements follow a 4-byte length word, which
    // already leaves the position aligned for kinds of up to 4. With the length word at offset 0,
    // 4-byte elements start at 4, while 8-byte elements are padded to start at 8. Plain arrays can
    // begin at any offset and so align for every multi-byte kind, even when length is 0.
    if (alignFirst && (!alignOnlyAbove4 || alignment > 4) && !QEXCdrStream_align(me, static_cast<int>(alignment))) {
      return 0;
    }
  }
  // For example, 0x20000000 elements of 8 bytes give 0x100000000; in 32 bits that would be 0 and
  // the room check would pass.
  uint64_t bytes = static_cast<uint64_t>(size) * length;
  // This precedes the copy, so a failure leaves the elements untouched, but padding added by the
  // alignment above is not taken back.
  if (!QEXCdrStream_checkSize64(me, bytes)) {
    return 0;
  }
  if (bytes == 0) {
    return 1;
  }
  if (direction == Direction::kWrite) {
    copyElements(me->_currentPosition, static_cast<const char *>(memory), length, size, me->_needByteSwap);
  } else {
    copyElements(static_cast<char *>(memory), me->_currentPosition, length, size, me->_needByteSwap);
  }
  me->_currentPosition += bytes;
  return 1;
}

// The element block of a pointer array: always aligned to the kind, element by element.
int pointerArrayBody(QEXCdrStream *me, void *const *pointers, uint32_t length, QEXCdrPrimitiveType type,
                     Direction direction) {
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(type);
  if (size == 0) {
    return 0;
  }
  // Aligning without the above-4 exception still gives the same layout as arrayBody after a length
  // word, because the position is then already a multiple of 4 and smaller alignments add nothing.
  if (!QEXCdrStream_align(me, static_cast<int>(kAlignment[type]))) {
    return 0;
  }
  // One check covers the whole block, so the loop can copy and advance without testing the room
  // for each element.
  if (!QEXCdrStream_checkSize64(me, static_cast<uint64_t>(size) * length)) {
    return 0;
  }
  for (uint32_t i = 0; i < length; ++i) {
    // A null entry is found only when the loop reaches it: the elements before it have already
    // been copied and the position has moved past them. A caller that wants to carry on after the
    // failure has to restore the position itself.
    if (pointers[i] == nullptr) {
      return 0;
    }
    if (direction == Direction::kWrite) {
      copyElements(me->_currentPosition, static_cast<const char *>(pointers[i]), 1, size, me->_needByteSwap);
    } else {
      copyElements(static_cast<char *>(pointers[i]), me->_currentPosition, 1, size, me->_needByteSwap);
    }
    me->_currentPosition += size;
  }
  return 1;
}

// Logs the two lengths under the calling method's name and returns 0, so that callers can return
// its result directly as their failure.
int reportTooLong(const char *method, uint32_t length, uint32_t maximumLength) {
  QEXLog_emit(QEXCdrLog_g_module, QEXCdrLog_SUBMODULE_STREAM, QEXLog_LEVEL_ERROR, method,
              &QEXCdrLog_SEQUENCE_LENGTH_EXCEEDS_MAXIMUM_dd, static_cast<int>(length), static_cast<int>(maximumLength));
  return 0;
}

int writeLengthWord(QEXCdrStream *me, uint32_t length) {
  // Alignment and room are settled here, before the Fast call stores the word.
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) {
    return 0;
  }
  QEXCdrStream_serialize4ByteFast(me, &length);
  return 1;
}

int booleanBody(QEXCdrStream *me, void *memory, uint32_t length, int booleanSize, Direction direction) {
  // A boolean takes one byte in the stream whatever its width in memory, so the room needed is
  // length and no alignment is done. Three booleans of width 4 occupy 12 bytes in memory and 3 in
  // the stream.
  if (!QEXCdrStream_checkSize64(me, length)) {
    return 0;
  }
  // An unsupported width fails before any element is moved, even when length is 0.
  if (booleanSize != 1 && booleanSize != 2 && booleanSize != 4) {
    return 0;
  }
  char *m = static_cast<char *>(memory);
  // With equal widths the bytes are copied as they stand, without being normalised: a byte of 2
  // stays 2.
  if (booleanSize == 1) {
    if (direction == Direction::kWrite) {
      memcpy(me->_currentPosition, m, length);
    } else {
      memcpy(m, me->_currentPosition, length);
    }
    me->_currentPosition += length;
    return 1;
  }
  for (uint32_t i = 0; i < length; ++i) {
    // Memory advances by booleanSize per element. The loop never moves the stream position itself
    // and relies on the Fast helpers to step over their one byte.
    char *element = m + static_cast<size_t>(i) * static_cast<size_t>(booleanSize);
    if (direction == Direction::kWrite) {
      if (booleanSize == 2) {
        QEXCdrStream_serialize1ByteFrom2BytesFast(me, element);
      } else {
        QEXCdrStream_serialize1ByteFrom4BytesFast(me, element);
      }
    } else {
      if (booleanSize == 2) {
        QEXCdrStream_deserialize1ByteTo2BytesFast(me, element);
      } else {
        QEXCdrStream_deserialize1ByteTo4BytesFast(me, element);
      }
    }
  }
  return 1;
}

}  // namespace

// Returns 0 for a kind outside the tables, which arrayBody and pointerArrayBody turn into a
// failure. The range test must come before the lookup.
uint32_t QEXCdrType_getPrimitiveTypeSize(QEXCdrPrimitiveType type) {
  return (type >= 0 && type <= QEX_CDR_ENUM_TYPE) ? kSize[type] : 0;
}

uint32_t QEXCdrType_getPrimitiveTypeAlignment(QEXCdrPrimitiveType type) {
  return (type >= 0 && type <= QEX_CDR_ENUM_TYPE) ? kAlignment[type] : 0;
}

// Shared by the array functions, where a null element pointer is refused even for length 0; the
// sequence functions spell out their own looser test. The stream pointer is tested first so that
// its position is not read through null.
#define QEXCDR_COLLECTION_PRECONDITION(METHOD, PTR, RET)                                              \
  QEXCdr_precondition(METHOD, me == nullptr || me->_currentPosition == nullptr || (PTR) == nullptr, return RET)

int QEXCdrStream_serializePrimitiveArray(QEXCdrStream *me, const void *in, uint32_t length, QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_serializePrimitiveArray", in, 0);
  return arrayBody(me, const_cast<void *>(in), length, type, true, false, Direction::kWrite);
}

// Skips the alignment, so the caller must already have placed the stream at the kind's boundary.
// The room check still applies.
int QEXCdrStream_serializePrimitiveArrayFast(QEXCdrStream *me, const void *in, uint32_t length,
                                             QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_serializePrimitiveArrayFast", in, 0);
  return arrayBody(me, const_cast<void *>(in), length, type, false, false, Direction::kWrite);
}

int QEXCdrStream_serializePrimitivePointerArray(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_serializePrimitivePointerArray", in, 0);
  return pointerArrayBody(me, const_cast<void *const *>(in), length, type, Direction::kWrite);
}

int QEXCdrStream_deserializePrimitiveArray(QEXCdrStream *me, void *out, uint32_t length, QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_deserializePrimitiveArray", out, 0);
  return arrayBody(me, out, length, type, true, false, Direction::kRead);
}

int QEXCdrStream_deserializePrimitiveArrayFast(QEXCdrStream *me, void *out, uint32_t length,
                                               QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_deserializePrimitiveArrayFast", out, 0);
  return arrayBody(me, out, length, type, false, false, Direction::kRead);
}

// Each of the length pointers must lead to storage for one element of the kind; the values are
// scattered to them in stream order.
int QEXCdrStream_deserializePrimitivePointerArray(QEXCdrStream *me, void *const *out, uint32_t length,
                                                  QEXCdrPrimitiveType type) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_deserializePrimitivePointerArray", out, 0);
  return pointerArrayBody(me, out, length, type, Direction::kRead);
}

int QEXCdrStream_serializePrimitiveSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                            uint32_t maximumLength, QEXCdrPrimitiveType type) {
  // A null element pointer is accepted for an empty sequence, because the elements are then never
  // touched.
  QEXCdr_precondition("QEXCdrStream_serializePrimitiveSequence",
                      me == nullptr || me->_currentPosition == nullptr || (in == nullptr && length != 0), return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializePrimitiveSequence");
  // A result of 2 means that elements follow. Both 0 (failure) and 1 (empty sequence fully
  // written) are already the final answer and are passed on.
  if (r != 2) {
    return r;
  }
  return arrayBody(me, const_cast<void *>(in), length, type, true, true, Direction::kWrite);
}

// The length word is stored with neither alignment nor a room check here, so the caller must have
// the stream aligned to 4 with at least 4 bytes left. The elements still get their own padding and
// room check.
int QEXCdrStream_serializePrimitiveSequenceFast(QEXCdrStream *me, const void *in, uint32_t length,
                                                uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_serializePrimitiveSequenceFast",
                      me == nullptr || me->_currentPosition == nullptr || (in == nullptr && length != 0), return 0);
  if (length > maximumLength) {
    return reportTooLong("QEXCdrStream_serializePrimitiveSequenceFast", length, maximumLength);
  }
  QEXCdrStream_serialize4ByteFast(me, &length);
  // Returning here keeps an empty sequence at its 4-byte length word; going on to arrayBody would
  // add padding for kinds aligned to 8.
  if (length == 0) {
    return 1;
  }
  return arrayBody(me, const_cast<void *>(in), length, type, true, true, Direction::kWrite);
}

int QEXCdrStream_serializePrimitivePointerSequence(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                   uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_serializePrimitivePointerSequence",
                      me == nullptr || me->_currentPosition == nullptr || (in == nullptr && length != 0), return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializePrimitivePointerSequence");
  if (r != 2) {
    return r;
  }
  return pointerArrayBody(me, const_cast<void *const *>(in), length, type, Direction::kWrite);
}

namespace {

// What a sequence reader makes of the length word it read: reports it through length when given
// and checks it against the maximum. 0 on failure, 1 for an empty sequence, 2 when elements follow.
int sequenceLengthOutcome(uint32_t wireLength, uint32_t *length, uint32_t maximumLength) {
  // The length is reported before it is compared, so a caller whose maximum is too small still
  // learns what arrived: 10 elements against a maximum of 8 set *length to 10 and return 0.
  if (length != nullptr) {
    *length = wireLength;
  }
  if (wireLength > maximumLength) {
    return 0;
  }
  return wireLength == 0 ? 1 : 2;
}

}  // namespace

int QEXCdrStream_deserializePrimitiveSequence(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                              QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_deserializePrimitiveSequence", me == nullptr || me->_currentPosition == nullptr,
                      return 0);
  // The length is kept in a local because the caller may pass a null length pointer, and the
  // element block needs the count either way.
  uint32_t wire = 0;
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  // The destination is tested only once elements are known to follow, so an empty sequence can be
  // read with a null out. When this test fails, the length word has already been consumed.
  QEXCdr_precondition("QEXCdrStream_deserializePrimitiveSequence", (out == ((void *)0)), return 0);
  return arrayBody(me, out, wire, type, true, true, Direction::kRead);
}

int QEXCdrStream_deserializePrimitiveSequenceFast(QEXCdrStream *me, void *out, uint32_t *length,
                                                  uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_deserializePrimitiveSequenceFast",
                      me == nullptr || me->_currentPosition == nullptr, return 0);
  uint32_t wire = 0;
  // Reads the word without aligning or checking room first, so the caller must guarantee both, as
  // with the Fast writer.
  QEXCdrStream_deserialize4ByteFast(me, &wire);
  int r = sequenceLengthOutcome(wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  QEXCdr_precondition("QEXCdrStream_deserializePrimitiveSequenceFast", (out == ((void *)0)), return 0);
  return arrayBody(me, out, wire, type, true, true, Direction::kRead);
}

int QEXCdrStream_deserializePrimitivePointerSequence(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                     uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_deserializePrimitivePointerSequence",
                      me == nullptr || me->_currentPosition == nullptr, return 0);
  uint32_t wire = 0;
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  QEXCdr_precondition("QEXCdrStream_deserializePrimitivePointerSequence", (out == ((void *)0)), return 0);
  // Here out needs at least wire usable pointers. As wire is at most maximumLength at this point,
  // an array of maximumLength pointers is enough.
  return pointerArrayBody(me, out, wire, type, Direction::kRead);
}

int QEXCdrStream_serializedVariableSizedBooleanArray(QEXCdrStream *me, const void *in, uint32_t length,
                                                     int booleanSize) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_serializedVariableSizedBooleanArray", in, 0);
  return booleanBody(me, const_cast<void *>(in), length, booleanSize, Direction::kWrite);
}

int QEXCdrStream_deserializeVariableSizedBooleanArray(QEXCdrStream *me, void *out, uint32_t length,
                                                      int booleanSize) {
  QEXCDR_COLLECTION_PRECONDITION("QEXCdrStream_deserializeVariableSizedBooleanArray", out, 0);
  return booleanBody(me, out, length, booleanSize, Direction::kRead);
}

int QEXCdrStream_serializeVariableSizeBooleanSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                                      uint32_t maximumLength, int booleanSize) {
  QEXCdr_precondition("QEXCdrStream_serializeVariableSizeBooleanSequence",
                      me == nullptr || me->_currentPosition == nullptr || (in == nullptr && length != 0), return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializeVariableSizeBooleanSequence");
  if (r != 2) {
    return r;
  }
  return booleanBody(me, const_cast<void *>(in), length, booleanSize, Direction::kWrite);
}

// The maximum counts booleans, not bytes: 5 elements of width 2 fill 10 bytes at out but take 5
// bytes after the length word.
int QEXCdrStream_deserializeVariableSizedBooleanSequence(QEXCdrStream *me, void *out, uint32_t *length,
                                                         uint32_t maximumLength, int booleanSize) {
  QEXCdr_precondition("QEXCdrStream_deserializeVariableSizedBooleanSequence",
                      me == nullptr || me->_currentPosition == nullptr, return 0);
  uint32_t wire = 0;
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  QEXCdr_precondition("QEXCdrStream_deserializeVariableSizedBooleanSequence", (out == ((void *)0)), return 0);
  return booleanBody(me, out, wire, booleanSize, Direction::kRead);
}

int QEXCdrStream_readSequenceLength(QEXCdrStream *me, uint32_t *wire, uint32_t *length, uint32_t maximumLength) {
  // If the word cannot be read, *length is left as it was, unlike the case of a length above the
  // maximum, where it is set.
  if (!QEXCdrStream_readLengthWord(me, wire)) {
    return 0;
  }
  return sequenceLengthOutcome(*wire, length, maximumLength);
}

int QEXCdrStream_writeSequenceLength(QEXCdrStream *me, uint32_t length, uint32_t maximumLength, const char *method) {
  // Checked before anything is written, so a sequence that is too long leaves the stream
  // unchanged.
  if (length > maximumLength) {
    return reportTooLong(method, length, maximumLength);
  }
  if (!writeLengthWord(me, length)) {
    return 0;
  }
  // Uses the same codes as the reading side: 1 when the zero length word is the whole sequence, 2
  // when the caller must still write the elements.
  return length == 0 ? 1 : 2;
}
