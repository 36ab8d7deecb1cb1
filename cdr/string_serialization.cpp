// Narrow and wide strings, arrays and sequences of them, and 2-byte wide characters.
#include "cdr/stream.h"
#include "cdr/type_string.h"
#include "platform/heap.h"

// PTR is the string or the slot that the caller must supply. Functions that accept null for it
// spell out their own test instead.
#define QEXCDR_STRING_PRECONDITION(METHOD, PTR)                                                      \
  QEXCdr_precondition(METHOD, me == nullptr || me->_currentPosition == nullptr || (PTR) == nullptr, return 0)

namespace {

// Reads the next length word without moving and tells whether that many elements of size bytes
// follow it within the window: what a reader must know before it allocates.
int peekLength(QEXCdrStream *me, uint32_t elementSize, uint32_t *length) {
  // The position is put back on both paths because the deserializer called afterwards reads the
  // length word again itself.
  char *position = me->_currentPosition;
  if (!QEXCdrStream_readLengthWord(me, length)) {
    me->_currentPosition = position;
    return 0;
  }
  // This ties an allocation to the bytes really present: a length word of 1000000 with 10 bytes
  // left is refused before any memory is requested. The product is in 64 bits so that a length of
  // 0x40000000 with 4-byte elements cannot wrap to 0.
  int fits = QEXCdrStream_checkSize64(me, static_cast<uint64_t>(*length) * elementSize);
  me->_currentPosition = position;
  return fits;
}

}  // namespace

// Writes a 4-byte length word that counts the terminator, then the characters with it. "abc"
// becomes 4, 'a', 'b', 'c', 0; an empty string becomes 1, 0; a null pointer becomes the word 0
// alone.
int QEXCdrStream_serializeString(QEXCdrStream *me, const char *in, uint32_t maximumLength) {
  QEXCdr_precondition("QEXCdrStream_serializeString", me == nullptr || me->_currentPosition == nullptr, return 0);
  QEXCdr_precondition("QEXCdrStream_serializeString", maximumLength < 1, return 0);
  size_t length = (in == nullptr) ? 0 : strlen(in) + 1;
  // The maximum counts the terminator, so "abc" needs at least 4. This test also makes the later
  // cast to 32 bits lossless.
  QEXCdr_precondition("QEXCdrStream_serializeString", in != nullptr && length > maximumLength, return 0);
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize(me, 4)) {
    return 0;
  }
  uint32_t word = static_cast<uint32_t>(length);
  QEXCdrStream_serialize4ByteFast(me, &word);
  if (length == 0) {
    return 1;
  }
  // Room for the characters is checked only once the length word is written, so a failure here
  // leaves that word in the stream and the position after it.
  if (!QEXCdrStream_checkSize64(me, length)) {
    return 0;
  }
  memcpy(me->_currentPosition, in, length);
  me->_currentPosition += length;
  return 1;
}

// Reads into a buffer the caller owns, which must have room for maximumLength characters and for
// at least one, since a null string writes a terminator too.
int QEXCdrStream_deserializeString(QEXCdrStream *me, char *out, uint32_t maximumLength) {
  QEXCdr_precondition("QEXCdrStream_deserializeString", me == nullptr, return 0);
  QEXCdr_precondition("QEXCdrStream_deserializeString", me->_currentPosition == nullptr, return 0);
  QEXCdr_precondition("QEXCdrStream_deserializeString", out == nullptr, return 0);
  uint32_t length = 0;
  if (!QEXCdrStream_readLengthWord(me, &length)) {
    return 0;
  }
  // Must precede the terminator test below, which reads the last of the length bytes.
  if (!QEXCdrStream_checkSize64(me, length)) {
    return 0;
  }
  // A null string arrives as an empty one, so the difference is lost: written out again, it has
  // length 1 instead of 0. Leaving here also keeps length - 1 from wrapping below.
  if (length == 0) {
    out[0] = 0;
    return 1;
  }
  // The terminator counts towards the maximum. At this point out has not been touched.
  if (length > maximumLength) {
    return 0;
  }
  // The terminator is tested in the stream (reading it back from out right after the copy would
  // stall on the copy's stores); out holds the copied bytes either way.
  int terminated = me->_currentPosition[length - 1] == 0;
  memcpy(out, me->_currentPosition, length);
  if (!terminated) {
    // The copied bytes stay, but as a string: an allocated slot is exactly length bytes long, so
    // an unterminated copy would be overrun by every later length count, copy or print.
    out[length - 1] = 0;
    return 0;
  }
  // Only a complete, terminated string moves the position past its characters; the refusals above
  // leave it just after the length word.
  me->_currentPosition += length;
  return 1;
}

// With allocateMemory set, replaces the string in the slot by a new one of the right size. Without
// it, the slot must already hold a large enough buffer, and a null one is refused by the plain
// reader.
int QEXCdrStream_deserializeStringEx(QEXCdrStream *me, char **out, uint32_t maximumLength, int allocateMemory) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_deserializeStringEx", out);
  if (allocateMemory) {
    uint32_t length = 0;
    // Checked before the old string is released, so a length that is too long or does not fit
    // leaves the slot as it was.
    if (!peekLength(me, 1, &length) || length > maximumLength) {
      return 0;
    }
    // The slot is cleared after the release so that it does not keep a dangling pointer if the
    // allocation below fails.
    if (*out != nullptr) {
      QEXOsapiHeap_freeString(*out);
      *out = nullptr;
    }
    // A buffer of exactly the wire length (one byte for a null string).
    if (QEXOsapiHeap_allocateString(out, length == 0 ? 0 : length - 1) == nullptr) {
      return 0;
    }
  }
  // If the read fails after an allocation, the new buffer stays in the slot and remains the
  // caller's to release.
  return QEXCdrStream_deserializeString(me, *out, maximumLength);
}

// Unlike the narrow form, a null pointer is refused here, so this function never writes a length
// word of 0.
int QEXCdrStream_serializeWstring(QEXCdrStream *me, const QEXCdrWchar *in, uint32_t maximumLength) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_serializeWstring", in);
  uint32_t length = QEXCdrType_getWstringLength(in);
  // The addition is done in 64 bits so that the largest 32-bit length cannot wrap to 0 and slip
  // under the maximum.
  QEXCdr_precondition("QEXCdrStream_serializeWstring",
                      (maximumLength < 1) || (static_cast<uint64_t>(length)+1 > maximumLength), return 0);
  // The terminator is sent as an ordinary element: a two-character string goes out as a sequence
  // of 3. Alignment, byte order and room are left to the sequence writer.
  return QEXCdrStream_serializePrimitiveSequence(me, in, length + 1, maximumLength, QEX_CDR_WCHAR_TYPE);
}

// A wide string from the wire must end with its zero character, like a narrow one: an
// unterminated buffer would be overrun by every later length count, copy or print.
int QEXCdrStream_deserializeWstring(QEXCdrStream *me, QEXCdrWchar *out, uint32_t maximumLength) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_deserializeWstring", out);
  QEXCdr_precondition("QEXCdrStream_deserializeWstring", maximumLength < 1, return 0);
  uint32_t length = 0;
  if (!QEXCdrStream_deserializePrimitiveSequence(me, out, &length, maximumLength, QEX_CDR_WCHAR_TYPE)) {
    return 0;
  }
  // A null wide string becomes an empty one, so out needs room for at least one character. This
  // case must come first, or length - 1 below would wrap.
  if (length == 0) {
    out[0] = 0;
    return 1;
  }
  if (out[length - 1] != 0) {
    // Refused, and left terminated within the characters read, as the narrow string is.
    out[length - 1] = 0;
    return 0;
  }
  return 1;
}

int QEXCdrStream_deserializeWstringEx(QEXCdrStream *me, QEXCdrWchar **out, uint32_t maximumLength,
                                      int allocateMemory) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_deserializeWstringEx", out);
  if (allocateMemory) {
    uint32_t length = 0;
    // Four bytes per character is the stream width of a wide character. As in the narrow form, a
    // refused length leaves the old string in place.
    if (!peekLength(me, 4, &length) || length > maximumLength) {
      return 0;
    }
    if (*out != nullptr) {
      // Wide strings come from the array allocator, so they are released with its counterpart and
      // not with freeString.
      QEXOsapiHeap_freeArray(*out);
      *out = nullptr;
    }
    // The wire length already counts the terminator, so it is used as it is. A null string still
    // gets one element, which the reader sets to zero.
    if (QEXOsapiHeap_allocateArray(out, length == 0 ? 1 : length, "QEXCdrWchar") == nullptr) {
      return 0;
    }
  }
  return QEXCdrStream_deserializeWstring(me, *out, maximumLength);
}

namespace {

// Takes the string pointer itself. A null one is written as length 0 if the string is narrow but
// refused if it is wide.
int serializeOne(QEXCdrStream *me, const void *slotValue, uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  if (type == QEX_CDR_WCHAR_TYPE) {
    return QEXCdrStream_serializeWstring(me, static_cast<const QEXCdrWchar *>(slotValue), maximumStringLength);
  }
  return QEXCdrStream_serializeString(me, static_cast<const char *>(slotValue), maximumStringLength);
}

// Takes the address of the slot, not its value, because an allocating read replaces the pointer
// held there.
int deserializeOne(QEXCdrStream *me, void *slot, uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                   int allocateMemory) {
  if (type == QEX_CDR_WCHAR_TYPE) {
    return QEXCdrStream_deserializeWstringEx(me, static_cast<QEXCdrWchar **>(slot), maximumStringLength,
                                             allocateMemory);
  }
  return QEXCdrStream_deserializeStringEx(me, static_cast<char **>(slot), maximumStringLength, allocateMemory);
}

}  // namespace

// Besides me, this relies on the calling function naming its limit maximumStringLength.
#define QEXCDR_STRING_ARRAY_PRECONDITION(METHOD, PTR)                                               \
  QEXCdr_precondition(METHOD,                                                                     \
                      me == nullptr || me->_currentPosition == nullptr || (PTR) == nullptr ||      \
                          maximumStringLength < 1,                                                \
                      return 0)

int QEXCdrStream_serializeStringArray(QEXCdrStream *me, const void *in, uint32_t length,
                                      uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  QEXCDR_STRING_ARRAY_PRECONDITION("QEXCdrStream_serializeStringArray", in);
  // The input is an array of string pointers, narrow or wide according to type, so it can be
  // walked as untyped pointers and cast once the kind is known.
  const void *const *slots = static_cast<const void *const *>(in);
  for (uint32_t i = 0; i < length; ++i) {
    // The first failure ends the array, with the strings before it already in the stream.
    if (!serializeOne(me, slots[i], maximumStringLength, type)) {
      return 0;
    }
  }
  return 1;
}

// One level deeper than the plain array: each entry points to a slot that holds the string
// pointer, so the strings need not have their slots side by side.
int QEXCdrStream_serializeStringPointerArray(QEXCdrStream *me, const void *const *in, uint32_t length,
                                             uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  QEXCDR_STRING_ARRAY_PRECONDITION("QEXCdrStream_serializeStringPointerArray", in);
  for (uint32_t i = 0; i < length; ++i) {
    // A missing slot is always refused. A slot that holds a null string is a different matter and
    // is left to serializeOne.
    if (in[i] == nullptr) {
      return 0;
    }
    if (!serializeOne(me, *static_cast<const void *const *>(in[i]), maximumStringLength, type)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrStream_serializeStringSequence(QEXCdrStream *me, const void *in, uint32_t length, uint32_t maximumLength,
                                         uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  // A null input is not refused here, since an empty sequence has no use for it. If strings are
  // due, the array function refuses it, but by then the length word is written.
  QEXCdr_precondition("QEXCdrStream_serializeStringSequence",
                      me == nullptr || me->_currentPosition == nullptr || maximumStringLength < 1, return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializeStringSequence");
  // Only 2 leads on to the strings; any other result already answers for the whole call.
  if (r != 2) {
    return r;
  }
  return QEXCdrStream_serializeStringArray(me, in, length, maximumStringLength, type);
}

int QEXCdrStream_serializeStringPointerSequence(QEXCdrStream *me, const void *const *in, uint32_t length,
                                                uint32_t maximumLength, uint32_t maximumStringLength,
                                                QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_serializeStringPointerSequence",
                      me == nullptr || me->_currentPosition == nullptr || maximumStringLength < 1, return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializeStringPointerSequence");
  if (r != 2) {
    return r;
  }
  // Tested only once strings are known to follow, so that an empty sequence may be given no input.
  if (in == nullptr) {
    return 0;
  }
  return QEXCdrStream_serializeStringPointerArray(me, in, length, maximumStringLength, type);
}

int QEXCdrStream_deserializeStringArrayEx(QEXCdrStream *me, void *out, uint32_t length,
                                          uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                          int allocateMemory) {
  QEXCDR_STRING_ARRAY_PRECONDITION("QEXCdrStream_deserializeStringArrayEx", out);
  void **slots = static_cast<void **>(out);
  for (uint32_t i = 0; i < length; ++i) {
    // On failure, the slots before this one keep the strings already read, including any newly
    // allocated ones.
    if (!deserializeOne(me, &slots[i], maximumStringLength, type, allocateMemory)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrStream_deserializeStringArray(QEXCdrStream *me, void *out, uint32_t length,
                                        uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  // No allocation takes place, so each slot must already point to a buffer with room for
  // maximumStringLength characters.
  return QEXCdrStream_deserializeStringArrayEx(me, out, length, maximumStringLength, type, 0);
}

int QEXCdrStream_deserializeStringPointerArrayEx(QEXCdrStream *me, void *const *out, uint32_t length,
                                                 uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                                 int allocateMemory) {
  QEXCDR_STRING_ARRAY_PRECONDITION("QEXCdrStream_deserializeStringPointerArrayEx", out);
  for (uint32_t i = 0; i < length; ++i) {
    // The entry is itself the address of a slot and is passed on unchanged, where the plain array
    // passes &slots[i].
    if (out[i] == nullptr || !deserializeOne(me, out[i], maximumStringLength, type, allocateMemory)) {
      return 0;
    }
  }
  return 1;
}

int QEXCdrStream_deserializeStringPointerArray(QEXCdrStream *me, void *const *out, uint32_t length,
                                               uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  return QEXCdrStream_deserializeStringPointerArrayEx(me, out, length, maximumStringLength, type, 0);
}

int QEXCdrStream_deserializeStringSequenceEx(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                             uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                                             int allocateMemory) {
  QEXCdr_precondition("QEXCdrStream_deserializeStringSequenceEx",
                      me == nullptr || me->_currentPosition == nullptr || maximumStringLength < 1, return 0);
  uint32_t wire = 0;
  // The count for the loop comes from wire, not from length, so the reading does not depend on the
  // caller's output pointer.
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  // The output pointer is first tested in here, so an empty sequence has returned before a null
  // one could matter.
  return QEXCdrStream_deserializeStringArrayEx(me, out, wire, maximumStringLength, type, allocateMemory);
}

int QEXCdrStream_deserializeStringSequence(QEXCdrStream *me, void *out, uint32_t *length, uint32_t maximumLength,
                                           uint32_t maximumStringLength, QEXCdrPrimitiveType type) {
  return QEXCdrStream_deserializeStringSequenceEx(me, out, length, maximumLength, maximumStringLength, type, 0);
}

int QEXCdrStream_deserializeStringPointerSequenceEx(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                    uint32_t maximumLength, uint32_t maximumStringLength,
                                                    QEXCdrPrimitiveType type, int allocateMemory) {
  QEXCdr_precondition("QEXCdrStream_deserializeStringPointerSequenceEx",
                      me == nullptr || me->_currentPosition == nullptr || maximumStringLength < 1, return 0);
  uint32_t wire = 0;
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  // As on the writing side, a null output matters only when the stream really holds strings.
  if (out == nullptr) {
    return 0;
  }
  return QEXCdrStream_deserializeStringPointerArrayEx(me, out, wire, maximumStringLength, type, allocateMemory);
}

int QEXCdrStream_deserializeStringPointerSequence(QEXCdrStream *me, void *const *out, uint32_t *length,
                                                  uint32_t maximumLength, uint32_t maximumStringLength,
                                                  QEXCdrPrimitiveType type) {
  return QEXCdrStream_deserializeStringPointerSequenceEx(me, out, length, maximumLength, maximumStringLength, type,
                                                         0);
}

// Characters always take 4 bytes each in the stream, whatever their width in memory. This writes
// no length word and adds no terminator.
int QEXCdrStream_serializeCORBAWCharArray(QEXCdrStream *me, const void *in, uint32_t length,
                                          QEXCdrPrimitiveType type) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_serializeCORBAWCharArray", in);
  // Room is checked for the stream width, not the memory width: 10 two-byte characters need 40
  // bytes. The fast calls below depend on this check.
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize64(me, static_cast<uint64_t>(length) * 4)) {
    return 0;
  }
  if (QEXCdrType_getPrimitiveTypeSize(type) == 4) {
    return QEXCdrStream_serializePrimitiveArrayFast(me, in, length, QEX_CDR_WCHAR_TYPE);
  }
  // Every kind whose size is not 4 is read as 16-bit units.
  const uint16_t *narrow = static_cast<const uint16_t *>(in);
  for (uint32_t i = 0; i < length; ++i) {
    // Widening from an unsigned type fills the upper half with zeros: 0x20AC goes out as
    // 0x000020AC, and 0xFFFF does not turn into a negative value.
    uint32_t v = narrow[i];
    QEXCdrStream_serialize4ByteFast(me, &v);
  }
  return 1;
}

int QEXCdrStream_deserializeCORBAWCharArray(QEXCdrStream *me, void *out, uint32_t length, QEXCdrPrimitiveType type) {
  QEXCDR_STRING_PRECONDITION("QEXCdrStream_deserializeCORBAWCharArray", out);
  // The same stream width applies on reading, so the whole run is checked once before any
  // character is stored.
  if (!QEXCdrStream_align(me, 4) || !QEXCdrStream_checkSize64(me, static_cast<uint64_t>(length) * 4)) {
    return 0;
  }
  if (QEXCdrType_getPrimitiveTypeSize(type) == 4) {
    return QEXCdrStream_deserializePrimitiveArrayFast(me, out, length, QEX_CDR_WCHAR_TYPE);
  }
  uint16_t *narrow = static_cast<uint16_t *>(out);
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t v = 0;
    QEXCdrStream_deserialize4ByteFast(me, &v);
    // Keeps the low 16 bits, the reverse of the widening on the writing side: 0x000020AC gives
    // back 0x20AC.
    narrow[i] = static_cast<uint16_t>(v);
  }
  return 1;
}

int QEXCdrStream_serializeCORBAWCharSequence(QEXCdrStream *me, const void *in, uint32_t length,
                                             uint32_t maximumLength, QEXCdrPrimitiveType type) {
  // A null input is acceptable only together with a length of 0.
  QEXCdr_precondition("QEXCdrStream_serializeCORBAWCharSequence",
                      me == nullptr || me->_currentPosition == nullptr || (in == nullptr && length != 0), return 0);
  int r = QEXCdrStream_writeSequenceLength(me, length, maximumLength, "QEXCdrStream_serializeCORBAWCharSequence");
  if (r != 2) {
    return r;
  }
  return QEXCdrStream_serializeCORBAWCharArray(me, in, length, type);
}

int QEXCdrStream_deserializeCORBAWCharSequence(QEXCdrStream *me, void *out, uint32_t *length,
                                               uint32_t maximumLength, QEXCdrPrimitiveType type) {
  QEXCdr_precondition("QEXCdrStream_deserializeCORBAWCharSequence", me == nullptr || me->_currentPosition == nullptr,
                      return 0);
  uint32_t wire = 0;
  int r = QEXCdrStream_readSequenceLength(me, &wire, length, maximumLength);
  if (r != 2) {
    return r;
  }
  // Tested after the length is read, so an empty sequence can be received without an output
  // buffer. When this refuses, the length word has already been consumed.
  QEXCdr_precondition("QEXCdrStream_deserializeCORBAWCharSequence", out == nullptr, return 0);
  // The characters are stored as they come, with no terminator added, so the caller needs the
  // reported length to know where they end.
  return QEXCdrStream_deserializeCORBAWCharArray(me, out, wire, type);
}
