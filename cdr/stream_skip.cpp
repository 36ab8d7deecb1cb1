// Passing over serialized primitive arrays, sequences, strings and string collections, optionally
// measuring what they take once deserialized. Every size x count product is taken in 64 bits and
// checked against the window first, so that neither the position nor a reported size can wrap.
#include "cdr/stream.h"

// COND holds the caller's extra reasons to refuse, such as a null result pointer; callers with
// none pass false. The macro relies on the stream being named me.
#define QEXCDR_SKIP_PRECONDITION(METHOD, COND) \
  QEXCdr_precondition(METHOD, me == nullptr || me->_currentPosition == nullptr || (COND), return 0)

namespace {

// Skips the elements of a primitive array and reports their deserialized size.
int skipArray(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type, uint32_t *bytesOut) {
  // The reported size is size x length alone: padding passed over by the alignment is not counted.
  // An array of three 4-byte elements reports 12, wherever it starts.
  uint32_t size = QEXCdrType_getPrimitiveTypeSize(type);
  uint32_t alignment = QEXCdrType_getPrimitiveTypeAlignment(type);
  if (size == 0) {
    return 0;
  }
  // One-byte kinds have nothing to align. For the others, padding must be passed before the window
  // is checked, as it uses up part of the room.
  if (alignment >= 2 && !QEXCdrStream_align(me, static_cast<int>(alignment))) {
    return 0;
  }
  uint64_t bytes = static_cast<uint64_t>(size) * length;
  // What fits in the window fits in 32 bits.
  if (!QEXCdrStream_checkSize64(me, bytes)) {
    return 0;
  }
  // The fast skip is given no chance to refuse, so it must stay after the check above, which also
  // makes the narrowing to 32 bits lossless.
  QEXCdrStream_skipNByteFast(me, static_cast<uint32_t>(bytes));
  *bytesOut = static_cast<uint32_t>(bytes);
  return 1;
}

// The length word includes the terminator, so "abc" reports 4. With acceptNull a length of 0
// passes and reports 0 bytes; without it a null string is refused.
int skipNarrow(QEXCdrStream *me, uint32_t maximumLength, bool acceptNull, uint32_t *bytesOut) {
  uint32_t length = 0;
  if (!QEXCdrStream_readLengthWord(me, &length)) {
    return 0;
  }
  // All three tests come before the skip, so a refused string leaves the position just after its
  // length word.
  if (!QEXCdrStream_checkSize64(me, length) || length > maximumLength || (length == 0 && !acceptNull)) {
    return 0;
  }
  QEXCdrStream_skipNByteFast(me, length);
  *bytesOut = length;
  return 1;
}

// Reports bytes, not characters: a length word of 3 gives 12, as each wide character takes 4. A
// null string is accepted and reports 0.
int skipWide(QEXCdrStream *me, uint32_t *bytesOut) {
  uint32_t length = 0;
  if (!QEXCdrStream_readLengthWord(me, &length)) {
    return 0;
  }
  if (length == 0) {
    *bytesOut = 0;
    return 1;
  }
  return skipArray(me, length, QEX_CDR_WCHAR_TYPE, bytesOut);
}

// Strings vary in length, so each must be walked by its own length word. On failure the position
// stays wherever the failing string left it and total is not written.
int skipStrings(QEXCdrStream *me, uint32_t length, uint32_t maximumStringLength, QEXCdrPrimitiveType type,
                bool measure, uint32_t *total) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t bytes = 0;
    // The measure flag doubles as acceptNull, so null narrow strings pass when sizes are wanted
    // and are refused when merely skipping. Any kind other than the wide one is read as narrow.
    int ok = (type == QEX_CDR_WCHAR_TYPE) ? skipWide(me, &bytes) : skipNarrow(me, maximumStringLength, measure, &bytes);
    if (!ok) {
      return 0;
    }
    sum += bytes;
  }
  // The sum is built in 64 bits and refused if it does not fit the 32-bit result, rather than
  // reported modulo 2^32.
  if (sum > UINT32_MAX) {
    return 0;
  }
  *total = static_cast<uint32_t>(sum);
  return 1;
}

}  // namespace

int QEXCdrStream_skipPrimitiveArray(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipPrimitiveArray", false);
  uint32_t bytes;
  return skipArray(me, length, type, &bytes);
}

// The result is written only on success, so a caller's earlier value survives a failure.
int QEXCdrStream_skipPrimitiveArrayAndGetLength(QEXCdrStream *me, uint32_t length, QEXCdrPrimitiveType type,
                                                uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipPrimitiveArrayAndGetLength", result == nullptr);
  uint32_t bytes;
  if (!skipArray(me, length, type, &bytes)) {
    return 0;
  }
  *result = bytes;
  return 1;
}

int QEXCdrStream_skipPrimitiveSequence(QEXCdrStream *me, uint32_t *length, QEXCdrPrimitiveType type) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipPrimitiveSequence", false);
  uint32_t wire = 0;
  if (!QEXCdrStream_readLengthWord(me, &wire)) {
    return 0;
  }
  // The count is handed out before the elements are skipped, so it is set even if that skip then
  // fails.
  if (length != nullptr) {
    *length = wire;
  }
  uint32_t bytes;
  // An empty sequence ends right after its length word. Aligning for its element kind would pass
  // over bytes that belong to whatever comes next.
  return wire == 0 ? 1 : skipArray(me, wire, type, &bytes);
}

int QEXCdrStream_skipPrimitiveSequenceAndGetLength(QEXCdrStream *me, uint32_t *length, QEXCdrPrimitiveType type,
                                                   uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipPrimitiveSequenceAndGetLength", result == nullptr);
  uint32_t wire = 0;
  if (!QEXCdrStream_readLengthWord(me, &wire)) {
    return 0;
  }
  if (length != nullptr) {
    *length = wire;
  }
  // Starts at 0 because an empty sequence never reaches skipArray. The size reported covers the
  // elements alone, not the length word.
  uint32_t bytes = 0;
  if (wire != 0 && !skipArray(me, wire, type, &bytes)) {
    return 0;
  }
  *result = bytes;
  return 1;
}

// The maximum includes the terminator, so anything below 1 could not admit even an empty string. A
// null string is refused here, whereas the measuring form below accepts it as 0 bytes.
int QEXCdrStream_skipString(QEXCdrStream *me, uint32_t maximumLength) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipString", maximumLength < 1);
  uint32_t bytes;
  return skipNarrow(me, maximumLength, false, &bytes);
}

int QEXCdrStream_skipStringAndGetLength(QEXCdrStream *me, uint32_t maximumLength, uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipStringAndGetLength", maximumLength < 1 || result == nullptr);
  uint32_t bytes;
  if (!skipNarrow(me, maximumLength, true, &bytes)) {
    return 0;
  }
  *result = bytes;
  return 1;
}

// A length word of 0 is accepted here, unlike in skipString.
int QEXCdrStream_skipWstring(QEXCdrStream *me, uint32_t maximumLength) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipWstring", maximumLength < 1);
  uint32_t bytes;
  return skipWide(me, &bytes);
}

int QEXCdrStream_skipWstringAndGetLength(QEXCdrStream *me, uint32_t maximumLength, uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipWstringAndGetLength", maximumLength < 1 || result == nullptr);
  uint32_t bytes;
  if (!skipWide(me, &bytes)) {
    return 0;
  }
  *result = bytes;
  return 1;
}

int QEXCdrStream_skipStringArray(QEXCdrStream *me, uint32_t length, uint32_t maximumStringLength,
                                 QEXCdrPrimitiveType type) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipStringArray", maximumStringLength < 1);
  uint32_t total;
  // Passing false means one null narrow string makes the whole skip fail.
  return skipStrings(me, length, maximumStringLength, type, false, &total);
}

// The total is the sum of the string contents with their terminators, without length words or
// padding: "a" and "bcd" give 2 + 4 = 6.
int QEXCdrStream_skipStringArrayAndGetLength(QEXCdrStream *me, uint32_t length, uint32_t maximumStringLength,
                                             QEXCdrPrimitiveType type, uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipStringArrayAndGetLength", maximumStringLength < 1 || result == nullptr);
  uint32_t total;
  if (!skipStrings(me, length, maximumStringLength, type, true, &total)) {
    return 0;
  }
  *result = total;
  return 1;
}

int QEXCdrStream_skipStringSequence(QEXCdrStream *me, uint32_t *length, uint32_t maximumStringLength,
                                    QEXCdrPrimitiveType type) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipStringSequence", maximumStringLength < 1);
  uint32_t wire = 0;
  if (!QEXCdrStream_readLengthWord(me, &wire)) {
    return 0;
  }
  if (length != nullptr) {
    *length = wire;
  }
  uint32_t total;
  // With no strings to walk, the empty sequence succeeds at once; total is never read here.
  return wire == 0 ? 1 : skipStrings(me, wire, maximumStringLength, type, false, &total);
}

int QEXCdrStream_skipStringSequenceAndGetLength(QEXCdrStream *me, uint32_t *length, uint32_t maximumStringLength,
                                                QEXCdrPrimitiveType type, uint32_t *result) {
  QEXCDR_SKIP_PRECONDITION("QEXCdrStream_skipStringSequenceAndGetLength",
                           maximumStringLength < 1 || result == nullptr);
  uint32_t wire = 0;
  if (!QEXCdrStream_readLengthWord(me, &wire)) {
    return 0;
  }
  if (length != nullptr) {
    *length = wire;
  }
  // No special case is needed for an empty sequence: the loop then runs zero times and the result
  // becomes 0.
  return QEXCdrStream_skipStringArrayAndGetLength(me, wire, maximumStringLength, type, result);
}
