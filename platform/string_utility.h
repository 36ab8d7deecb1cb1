// The OS layer's text toolbox: a re-entrant tokenizer, trimming, bounded copy and concatenation,
// joining strings with a delimiter, strict UTF-8 / wide-character conversion, bounded formatted
// printing and small number printers and parsers.
//
// Bounded strings: a function that takes a maximum length writes at most that many characters and
// a terminator (the buffer holds maximum length + 1 bytes). It returns the buffer, or null when the
// text had to be cut; the cut text is stored, terminated, all the same.
//
// The QEXOsapiUtility_ functions by file: texts and UTF-8 in string_utility.cpp, files and paths in
// file_utility.cpp, times, random numbers and float checks in time_utility.cpp, OS error texts in
// os_error.cpp, process facts in process.cpp, random durations in host.cpp, word conversions and
// byte order in utility_conversion.cpp (all in platform/), and the core's helpers in netio/utility.cpp.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/log.h"

// Submodule bit of the utilities in the OS layer's mask pair.
constexpr uint32_t QEXOsapiLog_SUBMODULE_UTILITY = 0x1;

// Wide characters: one 32-bit element per character.
typedef uint32_t QEXOsapiWideChar;

// Tokenizer: with text null, continues at *cursor. Skips delimiters, terminates the token in place
// and leaves *cursor just after it. Returns the token or null at the end of the text.
char *QEXOsapiUtility_strtokInternal(char *text, const char *delimiters, char **cursor);
char *QEXOsapiUtility_strtok(char *text, const char *delimiters, char **cursor);

// Trims white space (space, \f, \n, \r, \t, \v) at both ends in place; returns the first kept
// character.
char *QEXOsapiUtility_trim(char *text);

char *QEXOsapiUtility_strcpy(char *buffer, size_t maxLength, const char *source);
char *QEXOsapiUtility_strncpy(char *buffer, size_t maxLength, const char *source, size_t n);
char *QEXOsapiUtility_strcat(char *buffer, size_t maxLength, const char *source);
char *QEXOsapiUtility_strncat(char *buffer, size_t maxLength, const char *source, size_t n);

// Writes each string followed by the delimiter, then a terminator ("a,b," for a and b). False when
// the buffer of bufferSize bytes is too small.
bool QEXOsapiUtility_stringArrayToDelimitedString(char *buffer, int bufferSize, char delimiter,
                                                  const char *const *strings, int count);

// UTF-8. Encode returns 1..4, -1..-4 when room is below the 1..4 bytes needed, -5 for a code point
// above 0x10FFFF or a surrogate; with out null it only returns the length.
int QEXOsapiUtility_utf8Encode(char *out, int room, uint32_t codePoint);
// The length (1..4) of the well-formed character at text, or -1.
int QEXOsapiUtility_utf8CharLength(const char *text);
// The length and code point of the character at text, or -1 when it is ill-formed.
int QEXOsapiUtility_utf8Decode(uint32_t *codePoint, const char *text);
bool QEXOsapiUtility_isValidUtf8(const char *text);
// Characters written (terminator excluded), -1 no room, -2 ill-formed text, -3 a character outside
// the Basic Multilingual Plane. With out null it only counts.
int QEXOsapiUtility_stringUtf8ToUtf16(QEXOsapiWideChar *out, int capacity, const char *text);
// Bytes written (one byte of room stays free for the caller's terminator), -1 no room, -2 a
// surrogate or a value above 0x10FFFF. With out null it only counts.
int QEXOsapiUtility_stringUtf16ToUtf8(char *out, int room, const QEXOsapiWideChar *characters, int count);
bool QEXOsapiUtility_codePointFromSurrogates(uint32_t *codePoint, uint16_t high, uint16_t low);
bool QEXOsapiUtility_codePointToSurrogates(uint16_t *high, uint16_t *low, uint32_t codePoint);
// The text printers' form of the above: 1 with the UTF-16 pair of a code point from U+10000 to
// U+10FFFF stored, 0 with nothing stored for any other code point (or a null out-pointer).
int QEXOsapiUtility_stringCodePointToSurrogates(uint16_t *high, uint16_t *low, uint32_t codePoint);

// Bounded formatting: with a null buffer the length the text would have; otherwise the characters
// written, or -1 when the text did not fit (the buffer then holds the cut text, terminated).
int QEXOsapiUtility_vsnprintfWithFlag(char *buffer, size_t size, int flag, const char *format, va_list ap)
    __attribute__((format(printf, 4, 0)));
int QEXOsapiUtility_snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int QEXOsapiUtility_vsnprintf(char *buffer, size_t size, const char *format, va_list ap)
    __attribute__((format(printf, 3, 0)));
int QEXOsapiUtility_snprintfWithFlag(char *buffer, size_t size, int flag, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

int QEXOsapiUtility_fprintLongLong(FILE *stream, int64_t value);
int QEXOsapiUtility_fprintUnsignedLongLong(FILE *stream, uint64_t value);

// A signed decimal integer after optional white space; true when one was read.
bool QEXOsapiUtility_strToLongLong(const char *text, int64_t *out);
// A hexadecimal number (optional "0x") as a pointer; true when it is non-zero.
bool QEXOsapiUtility_hexStringToPointer(const char *text, void **out);
// An unsigned integer in the radix; true when at least one digit was read and the value fits.
bool QEXOsapiUtility_strToUnsignedLongLong(const char *text, uint64_t *out, int radix);
