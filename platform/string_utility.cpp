/*
 * Helpers for C strings in buffers the caller owns: splitting, trimming, bounded copying, joining,
 * UTF-8 and UTF-16 conversion, formatting and number parsing. The copy and append functions all
 * end in boundedCopy, which alone decides between success and truncation. The string conversions
 * walk their input one character at a time through the single-character encoder and decoder, and
 * the decoder relies on the length function to validate a sequence before it combines any bits.
 * The buffer-formatting functions meet in one routine that turns truncation into an error. Nothing
 * is allocated and no position is remembered between calls; the tokenizer keeps its place in the
 * caller's cursor.
 */
#include "platform/string_utility.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

namespace {

// The set is fixed, so the result does not depend on the locale, and a negative char needs no cast
// as it would with std::isspace.
bool isWhiteSpace(char c) {
  return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

// The bounds default to the full continuation range; callers narrow them for the second byte after
// certain lead bytes.
bool isContinuation(unsigned char c, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return c >= low && c <= high;
}

// Copies at most n characters of source to buffer + start, bounded by maxLength.
char *boundedCopy(char *buffer, size_t maxLength, size_t start, const char *source, size_t n) {
  // maxLength excludes the terminator, so the buffer must hold maxLength + 1 bytes.
  size_t placed = start;
  size_t taken = 0;
  // The loop may fill even the terminator's place; that is how truncation is told from an exact
  // fit. With maxLength 3, "abc" stops at placed 3 and succeeds, while "abcd" reaches 4 and is cut
  // to "abc" with a null return.
  while (placed < maxLength + 1 && taken < n && source[taken] != '\0') {
    buffer[placed++] = source[taken++];
  }
  if (placed < maxLength + 1) {
    buffer[placed] = '\0';
    return buffer;
  }
  buffer[maxLength] = '\0';
  return nullptr;
}

}  // namespace

char *QEXOsapiUtility_strtokInternal(char *text, const char *delimiters, char **cursor) {
  const char *const METHOD_NAME = "QEXOsapiUtility_strtokInternal";
  // A null text is accepted only as a continuation, when the cursor already holds a position.
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            delimiters == nullptr || cursor == nullptr || (text == nullptr && *cursor == nullptr),
                            return nullptr);
  char *p = text != nullptr ? text : *cursor;
  // The end test must come first: strchr also finds the terminator of delimiters, so without it
  // the walk would run past the end of the text.
  while (*p != '\0' && std::strchr(delimiters, *p) != nullptr) {
    ++p;
  }
  // The cursor stays on the terminator, so further calls with a null text keep returning null.
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  char *token = p;
  while (*p != '\0' && std::strchr(delimiters, *p) == nullptr) {
    ++p;
  }
  // The delimiter is overwritten, so the text must be writable. For "a,,b" split at commas, the
  // first call returns "a" and leaves the cursor at ",b"; the next skips that comma and returns
  // "b", so empty fields never appear.
  if (*p != '\0') {
    *p = '\0';
    *cursor = p + 1;
  } else {
    *cursor = p;
  }
  return token;
}

char *QEXOsapiUtility_strtok(char *text, const char *delimiters, char **cursor) {
  return QEXOsapiUtility_strtokInternal(text, delimiters, cursor);
}

// Trailing white space is cut in place, but leading white space is only stepped over. The result
// may therefore point inside the original text, and the caller must keep the original pointer if
// it has to free the memory.
char *QEXOsapiUtility_trim(char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  while (isWhiteSpace(*text)) {
    ++text;
  }
  // For a text that is empty by now, strlen - 1 would put end before its start.
  if (*text != '\0') {
    char *end = text + std::strlen(text) - 1;
    while (end > text && isWhiteSpace(*end)) {
      --end;
    }
    end[1] = '\0';
  }
  return text;
}

char *QEXOsapiUtility_strcpy(char *buffer, size_t maxLength, const char *source) {
  // SIZE_MAX as the character limit leaves only the buffer and the end of source to stop the copy.
  return QEXOsapiUtility_strncpy(buffer, maxLength, source, SIZE_MAX);
}

char *QEXOsapiUtility_strncpy(char *buffer, size_t maxLength, const char *source, size_t n) {
  // SIZE_MAX is refused because maxLength + 1 would wrap to 0 in boundedCopy.
  if (buffer == nullptr || source == nullptr || maxLength == SIZE_MAX) {
    return nullptr;
  }
  return boundedCopy(buffer, maxLength, 0, source, n);
}

char *QEXOsapiUtility_strcat(char *buffer, size_t maxLength, const char *source) {
  return QEXOsapiUtility_strncat(buffer, maxLength, source, SIZE_MAX);
}

char *QEXOsapiUtility_strncat(char *buffer, size_t maxLength, const char *source, size_t n) {
  if (buffer == nullptr || source == nullptr || maxLength == SIZE_MAX) {
    return nullptr;
  }
  // The existing text is looked for within the buffer only.
  size_t end = 0;
  // If no terminator is found, end becomes maxLength + 1; boundedCopy then copies nothing,
  // terminates the last byte and returns null.
  while (end < maxLength + 1 && buffer[end] != '\0') {
    ++end;
  }
  return boundedCopy(buffer, maxLength, end, source, n);
}

// The delimiter follows every string, the last one included: "a" and "b" with a comma give "a,b,",
// which needs 5 bytes. A count of 0 gives an empty string.
bool QEXOsapiUtility_stringArrayToDelimitedString(char *buffer, int bufferSize, char delimiter,
                                                  const char *const *strings, int count) {
  const char *const METHOD_NAME = "QEXOsapiUtility_stringArrayToDelimitedString";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            buffer == nullptr || bufferSize < 1 || count < 0 || (count > 0 && strings == nullptr),
                            return false);
  size_t position = 0;
  const size_t size = static_cast<size_t>(bufferSize);
  for (int i = 0; i < count; ++i) {
    // A null entry counts as an empty string and still adds its delimiter.
    const char *s = strings[i] != nullptr ? strings[i] : "";
    size_t length = std::strlen(s);
    // This reserves room for the string and its delimiter only; the terminator is checked after
    // the loop.
    if (position + length + 1 > size) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INSUFFICIENT_SPACE_dd, bufferSize, static_cast<int>(position + length + 1));
      // Earlier entries may have filled the buffer exactly, making position equal to size; the
      // last delimiter then gives way to the terminator.
      buffer[position < size ? position : size - 1] = '\0';
      return false;
    }
    std::memcpy(buffer + position, s, length);
    position += length;
    buffer[position++] = delimiter;
  }
  // With 4 bytes for "a,b," the loop passes but position is 4, so the result is cut to "a,b" and
  // the call fails.
  if (position >= size) {
    QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                &QEX_LOG_INSUFFICIENT_SPACE_dd, bufferSize, bufferSize + 1);
    buffer[size - 1] = '\0';
    return false;
  }
  buffer[position] = '\0';
  return true;
}

// Returns the byte count, its negative when room is too small, or -5 for a value that cannot be
// encoded; -5 cannot be confused with a length of 1 to 4. A null out only measures and ignores
// room. No terminator is written.
int QEXOsapiUtility_utf8Encode(char *out, int room, uint32_t codePoint) {
  int length;
  // Surrogate values are not characters by themselves and have no UTF-8 form.
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return -5;
  }
  if (codePoint < 0x80) {
    length = 1;
  } else if (codePoint < 0x800) {
    length = 2;
  } else if (codePoint < 0x10000) {
    length = 3;
  } else {
    length = 4;
  }
  if (out == nullptr) {
    return length;
  }
  if (room < length) {
    return -length;
  }
  unsigned char *o = reinterpret_cast<unsigned char *>(out);
  switch (length) {
    case 1:
      o[0] = static_cast<unsigned char>(codePoint);
      break;
    case 2:
      o[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
      o[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      break;
    case 3:
      // For 0x20AC the three bytes are 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
      o[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
      o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      break;
    default:
      o[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
      o[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
      o[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
      break;
  }
  return length;
}

// The terminator itself counts as a valid character of length 1, so a caller walking a string must
// test for the end first.
int QEXOsapiUtility_utf8CharLength(const char *text) {
  if (text == nullptr) {
    return -1;
  }
  // Each following byte is tested only after the one before it passed, so a terminator stops
  // the walk before anything past it is read.
  const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
  unsigned char c = t[0];
  if (c <= 0x7F) {
    return 1;
  }
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80 in an
  // overlong form.
  if (c >= 0xC2 && c <= 0xDF) {
    return isContinuation(t[1]) ? 2 : -1;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned char low = 0x80, high = 0xBF;
    // After 0xE0 a second byte below 0xA0 would be an overlong form of a value below 0x800; after
    // 0xED one above 0x9F would encode a surrogate.
    if (c == 0xE0) {
      low = 0xA0;
    } else if (c == 0xED) {
      high = 0x9F;
    }
    return isContinuation(t[1], low, high) && isContinuation(t[2]) ? 3 : -1;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned char low = 0x80, high = 0xBF;
    // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
    // exceed 0x10FFFF.
    if (c == 0xF0) {
      low = 0x90;
    } else if (c == 0xF4) {
      high = 0x8F;
    }
    return isContinuation(t[1], low, high) && isContinuation(t[2]) && isContinuation(t[3]) ? 4 : -1;
  }
  return -1;
}

// A null codePoint is allowed when only the length matters. On failure the output is left
// untouched.
int QEXOsapiUtility_utf8Decode(uint32_t *codePoint, const char *text) {
  int length = QEXOsapiUtility_utf8CharLength(text);
  if (length < 0) {
    return -1;
  }
  const unsigned char *t = reinterpret_cast<const unsigned char *>(text);
  uint32_t cp;
  switch (length) {
    case 1:
      cp = t[0];
      break;
    case 2:
      // C3 A9 gives (0x03 << 6) | 0x29, which is 0xE9.
      cp = ((t[0] & 0x1Fu) << 6) | (t[1] & 0x3Fu);
      break;
    case 3:
      cp = ((t[0] & 0x0Fu) << 12) | ((t[1] & 0x3Fu) << 6) | (t[2] & 0x3Fu);
      break;
    default:
      cp = ((t[0] & 0x07u) << 18) | ((t[1] & 0x3Fu) << 12) | ((t[2] & 0x3Fu) << 6) | (t[3] & 0x3Fu);
      break;
  }
  if (codePoint != nullptr) {
    *codePoint = cp;
  }
  return length;
}

bool QEXOsapiUtility_isValidUtf8(const char *text) {
  if (text == nullptr) {
    return false;
  }
  while (*text != '\0') {
    int length = QEXOsapiUtility_utf8CharLength(text);
    if (length < 0) {
      return false;
    }
    // The bytes stepped over were all found to be non-zero, so the walk cannot jump past the
    // terminator.
    text += length;
  }
  return true;
}

// Returns the number of characters without the terminator, -1 for lack of space, -2 for null or
// malformed text and -3 for a character above 0xFFFF. A null out only measures, ignoring capacity
// but still validating. After an error, out may hold characters without a terminator.
int QEXOsapiUtility_stringUtf8ToUtf16(QEXOsapiWideChar *out, int capacity, const char *text) {
  const char *const METHOD_NAME = "QEXOsapiUtility_stringUtf8ToUtf16";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME, text == nullptr,
                            return -2);
  int count = 0;
  while (*text != '\0') {
    // Room is needed for this character and the terminator. The test precedes decoding, so a full
    // buffer is reported even if the next bytes are malformed.
    if (out != nullptr && capacity < count + 2) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INSUFFICIENT_SPACE_dd, capacity, count + 2);
      return -1;
    }
    uint32_t cp = 0;
    int length = QEXOsapiUtility_utf8Decode(&cp, text);
    if (length < 0) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INVALID_s, "UTF-8 string");
      return -2;
    }
    // Each character takes one output element; surrogate pairs are not produced.
    if (cp > 0xFFFF) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INVALID_s, "string including code point that is not part of the Basic Multilingual Plane");
      return -3;
    }
    if (out != nullptr) {
      out[count] = cp;
    }
    ++count;
    text += length;
  }
  if (out != nullptr) {
    // Every pass of the loop already reserved this place, so the test can fail only for an empty
    // text.
    if (capacity < count + 1) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INSUFFICIENT_SPACE_dd, capacity, count + 1);
      return -1;
    }
    out[count] = 0;
  }
  return count;
}

// The count decides the length, and a zero character is converted like any other. The output is
// not terminated here; the return value is the number of bytes written, or needed when out is
// null.
int QEXOsapiUtility_stringUtf16ToUtf8(char *out, int room, const QEXOsapiWideChar *characters, int count) {
  const char *const METHOD_NAME = "QEXOsapiUtility_stringUtf16ToUtf8";
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, METHOD_NAME,
                            count < 0 || (count > 0 && characters == nullptr), return -2);
  int bytes = 0;
  for (int i = 0; i < count; ++i) {
    // One byte is held back for a terminator. With room 4 and one byte used, 2 remain, so a
    // three-byte character fails and the log reports a need of 1 + 3 + 1 = 5.
    int available = room - bytes - 1;
    int n = QEXOsapiUtility_utf8Encode(out != nullptr ? out + bytes : nullptr, available, characters[i]);
    // This must be tested before the general negative case, which would take -5 for a lack of
    // space. Surrogates end here even when they form a pair.
    if (n == -5) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INVALID_s, "UTF-16 string");
      return -2;
    }
    if (n < 0) {
      QEXLog_emit(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, QEXLog_LEVEL_ERROR, METHOD_NAME,
                  &QEX_LOG_INSUFFICIENT_SPACE_dd, room, bytes - n + 1);
      return -1;
    }
    bytes += n;
  }
  return bytes;
}

// Each half carries 10 bits of the value above 0x10000: D83D and DE00 give 0x10000 + 0xF400 +
// 0x200 = 0x1F600. The output is untouched on failure.
bool QEXOsapiUtility_codePointFromSurrogates(uint32_t *codePoint, uint16_t high, uint16_t low) {
  if (codePoint == nullptr || high < 0xD800 || high > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
    return false;
  }
  *codePoint = 0x10000u + ((static_cast<uint32_t>(high) - 0xD800u) << 10) + (static_cast<uint32_t>(low) - 0xDC00u);
  return true;
}

bool QEXOsapiUtility_codePointToSurrogates(uint16_t *high, uint16_t *low, uint32_t codePoint) {
  if (high == nullptr || low == nullptr || codePoint < 0x10000 || codePoint > 0x10FFFF) {
    return false;
  }
  // The reverse split: 0x1F600 leaves 0xF600, whose upper bits 0x3D and lower bits 0x200 give D83D
  // and DE00.
  uint32_t v = codePoint - 0x10000u;
  *high = static_cast<uint16_t>(0xD800u + (v >> 10));
  *low = static_cast<uint16_t>(0xDC00u + (v & 0x3FFu));
  return true;
}

int QEXOsapiUtility_stringCodePointToSurrogates(uint16_t *high, uint16_t *low, uint32_t codePoint) {
  return QEXOsapiUtility_codePointToSurrogates(high, low, codePoint) ? 1 : 0;
}

// The flag has no effect. Here size includes the terminator, unlike maxLength in the copy
// functions. The argument list is consumed, so the caller must not read from ap again without
// restarting it.
int QEXOsapiUtility_vsnprintfWithFlag(char *buffer, size_t size, int /*flag*/, const char *format, va_list ap) {
  if (format == nullptr) {
    return -1;
  }
  // A null buffer asks for the length only, whatever the size.
  if (buffer == nullptr) {
    return std::vsnprintf(nullptr, 0, format, ap);
  }
  if (size == 0) {
    return -1;
  }
  int n = std::vsnprintf(buffer, size, format, ap);
  if (n < 0) {
    buffer[0] = '\0';
    return -1;
  }
  // Truncation is an error, though the buffer keeps the terminated beginning: "abcd" in 4 bytes
  // leaves "abc" and returns -1.
  return static_cast<size_t>(n) >= size ? -1 : n;
}

int QEXOsapiUtility_vsnprintf(char *buffer, size_t size, const char *format, va_list ap) {
  return QEXOsapiUtility_vsnprintfWithFlag(buffer, size, 0, format, ap);
}

int QEXOsapiUtility_snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = QEXOsapiUtility_vsnprintfWithFlag(buffer, size, 0, format, ap);
  va_end(ap);
  return r;
}

int QEXOsapiUtility_snprintfWithFlag(char *buffer, size_t size, int flag, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = QEXOsapiUtility_vsnprintfWithFlag(buffer, size, flag, format, ap);
  va_end(ap);
  return r;
}

int QEXOsapiUtility_fprintLongLong(FILE *stream, int64_t value) {
  // The cast matches %lld on platforms where int64_t is long.
  return std::fprintf(stream, "%lld", static_cast<long long>(value));
}

int QEXOsapiUtility_fprintUnsignedLongLong(FILE *stream, uint64_t value) {
  return std::fprintf(stream, "%llu", static_cast<unsigned long long>(value));
}

// Leading white space is skipped and text after the digits is ignored, so "12ab" gives 12. On
// failure out is unchanged.
bool QEXOsapiUtility_strToLongLong(const char *text, int64_t *out) {
  if (text == nullptr || out == nullptr) {
    return false;
  }
  char *end = nullptr;
  // strtoll sets errno only on an error, so an old ERANGE would make a good number fail.
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE) {
    return false;
  }
  *out = v;
  return true;
}

bool QEXOsapiUtility_hexStringToPointer(const char *text, void **out) {
  if (text == nullptr || out == nullptr) {
    return false;
  }
  char *end = nullptr;
  errno = 0;
  // Base 16 accepts the digits with or without a 0x prefix.
  unsigned long v = std::strtoul(text, &end, 16);
  if (end == text || errno == ERANGE) {
    *out = nullptr;
    return false;
  }
  *out = reinterpret_cast<void *>(static_cast<uintptr_t>(v));
  // A parsed zero also returns false, with a null pointer stored, so true implies a non-null
  // result.
  return v != 0;
}

// Radix 0 lets the prefix choose the base: "0x1F" gives 31 and "017" gives 15.
bool QEXOsapiUtility_strToUnsignedLongLong(const char *text, uint64_t *out, int radix) {
  if (text == nullptr || out == nullptr || radix < 0 || radix == 1 || radix > 36) {
    return false;
  }
  // A text without a digit or out of range is refused rather than read as 0 or a clamped value.
  char *end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, radix);
  if (end == text || errno == ERANGE) {
    return false;
  }
  *out = v;
  return true;
}
