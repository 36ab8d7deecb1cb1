// The core's text functions: heap copies, delimiter-separated tokens and lists, case-insensitive
// comparison and search, shell-style name patterns, name validation with a closest-match
// suggestion, number and boolean parsing, and print helpers for debug output.
//
// Everything works on NUL-terminated 8-bit text. Heap texts are allocated in the string form of
// the platform heap and are freed by the caller with QEXOsapiHeap_freeString.
#pragma once

#include <cstdint>

#include "platform/log.h"

// Submodule bit of strings in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_STRING = 0x2000;

// Flags of REDAString_fnmatch.
enum : int {
  REDA_FNMATCH_NOESCAPE = 0x01,       // a backslash is an ordinary character
  REDA_FNMATCH_PATHNAME = 0x02,       // the separator matches only a literal separator
  REDA_FNMATCH_PERIOD = 0x04,         // a leading period matches only a literal period
  REDA_FNMATCH_LEADING_DIR = 0x08,    // the text may go on past the pattern with a separator
  REDA_FNMATCH_CASEFOLD = 0x10,       // letters compare after lower-casing
  REDA_FNMATCH_DOT_SEPARATOR = 0x20,  // with PATHNAME and without PERIOD the separator is '.'
};

// REDAString_fnmatch results.
enum : int {
  REDA_FNMATCH_MATCH = 0,
  REDA_FNMATCH_NOMATCH = 1,
};

// The longest list element that the matching functions compare; longer elements match nothing.
constexpr int REDA_STRING_ELEMENT_LENGTH_MAX = 255;

// A comparator of two list elements (element of the first list, element of the second, parameter):
// 0 when they match.
typedef int (*REDAStringCompareFunction)(const char *a, const char *b, void *param);

// Copies, tokens, comparison.
char *REDAString_duplicate(const char *text);
// Makes *holder (a heap text or null) a copy of source and returns it; a null source frees the
// held text and clears the holder. Null when holder is null or the allocation fails (the held text
// is then kept). The source may lie inside the held text.
char *REDAString_replace(char **holder, const char *source);
// The start of the next token (just after the first delimiter) with the length of the current
// token in *length; null for the last token, whose length is then the whole text's.
const char *REDAString_getToken(int32_t *length, const char *s, char delimiter);
// The text after the last delimiter; null when there is none.
const char *REDAString_getLastToken(const char *str, char delimiter);
// Tokens are taken while the remaining text is not empty: "" has 0, "a,b," has 2, ",a" has 2.
int32_t REDAString_getTokenCount(const char *text, char delimiter);
int REDAString_compareExact(const char *a, const char *b, void *ignored);
int REDAString_compareIgnoreCase(const char *a, const char *b);
int REDAString_compareIgnoreCaseN(const char *a, const char *b, int32_t n);
const char *REDAString_findIgnoreCase(const char *text, const char *pattern);
// Reads an integer with a base prefix ("0x"/"0X" hexadecimal, a leading 0 octal, else decimal;
// leading white space and a sign allowed; what follows the number is ignored) into *value in 64
// bits, saturating at the int64_t limits. 1 when at least one digit was read, else 0 (*value
// unchanged). The caller checks the range it needs.
int REDAString_strToLong(const char *text, int64_t *value);
// Overwrites trailing white space with NUL, never the first character. Null when it stopped at
// a non-space character or the text is empty; the text when all after its first character was
// white space.
char *REDAString_trimTrailingSpaces(char *text);

// Lists and patterns. A list may begin with a single quote, which is skipped; an element loses
// one trailing single quote.
int REDAString_hasMatchingElementInternal(const char *s1, const char *s2, char delimiter,
                                          REDAStringCompareFunction comparator, void *comparatorParam);
int REDAString_hasMatchingElement(const char *s1, const char *s2, char delimiter);
int REDAString_hasMatchingPatternElement(const char *s1, const char *s2, char delimiter);
int REDAString_hasMatchingPatternElementWithFlags(const char *s1, const char *s2, char delimiter, int *flags);
int REDAString_hasPatternsOnly(const char *s, char delimiter);
// 1 when some element of the data list equals, or (when it is a pattern, REDAString_isPattern)
// is matched by, some element of the pattern list; patterns are matched with REDAString_fnmatch
// and the flags at *flags (0 when flags is null). Elements of any length are compared.
int REDAString_hasMatchingFnmatchElement(const char *data, const char *patterns, char delimiter, int *flags);
// A pattern holds one of [ * ? ! not escaped by an odd number of backslashes.
int REDAString_isPattern(const char *text);
// Exactly one pattern: matched with REDAString_fnmatch and no flags; two patterns never match;
// two plain names compare exactly.
int REDAString_comparePatternElements(const char *a, const char *b, void *ignored);
// b matched as a pattern (text a, the flags at *flags) when it is one; else exact comparison.
int REDAString_compareWithPattern(const char *a, const char *b, void *flags);
// 0 (REDA_FNMATCH_MATCH) when the text matches the pattern, 1 when not.
int REDAString_fnmatch(const char *pattern, const char *text, int flags);
// The bracket expression starting just after a '[': -1 malformed, 0 no match, 1 match; on 0 or 1
// *rest points just after the closing ']'.
int REDAString_matchBracket(const char *pattern, char c, int flags, const char **rest);

// Validation, conversion, printing.
// referenceStrings ends with an empty text. 1 when inString equals one of them; the index and edit
// distance of the closest (the first of the smallest distance) go to the optional out arguments.
int REDAString_validateName(int32_t *closestIndex, int32_t *closestDistance, const char *inString,
                            const char *const *referenceStrings, int caseSensitive);
int REDAString_strToBoolean(const char *str, int *boolOut);
int REDAString_strToInt(const char *text, int32_t *out);
int REDAString_strToUnsignedLong(const char *text, uint32_t *out);
int REDAString_strToUnsignedShort(const char *text, uint16_t *out);
void REDAString_printSpaces(int32_t n);
void REDAString_printIndent(int32_t n);
// The start of a printed value: the indent, then "<name>: " when there is a name.
void REDAString_printLabel(const char *name, int32_t indent);
// The head line of a printed group: the indent, then "<name>:" (nothing without a name) and a new line.
void REDAString_printHeading(const char *name, int32_t indent);
int32_t REDAString_printHex(const void *bytes, int32_t length);
