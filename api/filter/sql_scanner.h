// The scanner of SQL filter expressions and parameter strings: a hand-written automaton with seven
// modes over its own copy of the text (the text and two zero bytes), so the addresses it hands out
// stay valid until the scanner is released. It never writes to the standard output; bytes of 0x80
// and above are accepted only inside a string literal and end the text (-1) everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>

// Token codes. 0 is the end of the text; the scanner's -1 also ends it for the parser.
enum DDS_SqlFilterToken : int {
  DDS_SQLFILTER_TOKEN_END = 0,
  DDS_SQLFILTER_TOKEN_LONGLONG = 258,       // "long integer value"
  DDS_SQLFILTER_TOKEN_LONG = 259,           // "integer value"
  DDS_SQLFILTER_TOKEN_PARAMETER = 260,      // %n
  DDS_SQLFILTER_TOKEN_FIELDNAMESTART = 261,
  DDS_SQLFILTER_TOKEN_FIELDNAMEEND = 262,
  DDS_SQLFILTER_TOKEN_FLOAT = 263,          // "float value"
  DDS_SQLFILTER_TOKEN_DOUBLE = 264,         // "double value" (never produced)
  DDS_SQLFILTER_TOKEN_STRINGVALUESTART = 265,
  DDS_SQLFILTER_TOKEN_STRINGVALUEEND = 266,
  DDS_SQLFILTER_TOKEN_TRUE = 267,
  DDS_SQLFILTER_TOKEN_FALSE = 268,
  DDS_SQLFILTER_TOKEN_LPAREN = 269,
  DDS_SQLFILTER_TOKEN_RPAREN = 270,
  DDS_SQLFILTER_TOKEN_BETWEEN = 271,
  DDS_SQLFILTER_TOKEN_EQ = 272,
  DDS_SQLFILTER_TOKEN_GT = 273,
  DDS_SQLFILTER_TOKEN_GE = 274,
  DDS_SQLFILTER_TOKEN_LT = 275,
  DDS_SQLFILTER_TOKEN_LE = 276,
  DDS_SQLFILTER_TOKEN_NE = 277,
  DDS_SQLFILTER_TOKEN_LIKE = 278,
  DDS_SQLFILTER_TOKEN_COLON = 279,
  DDS_SQLFILTER_TOKEN_MATCH = 280,
  DDS_SQLFILTER_TOKEN_OR = 281,
  DDS_SQLFILTER_TOKEN_AND = 282,
  DDS_SQLFILTER_TOKEN_NOT = 283,
  DDS_SQLFILTER_TOKEN_AMPERSAND = 284,
  DDS_SQLFILTER_TOKEN_HEX = 285,
  DDS_SQLFILTER_TOKEN_HEXPARAM = 286,
  DDS_SQLFILTER_TOKEN_NULL = 287,
  // A float text the number conversion cannot read: no rule of the grammar accepts it, so the
  // expression is refused ("$undefined" in messages).
  DDS_SQLFILTER_TOKEN_UNREADABLE = 288,
};

// The semantic value of a token (and, in the parser, of a rule): one 8-byte slot.
union DDS_SqlFilterSTYPE {
  int64_t longLongValue;
  int32_t longValue;
  double doubleValue;
  const char *text;  // names, string literals, hex digits: an address in the scanner's copy
  int32_t parameter;
};

enum DDS_SqlFilterScannerMode : int {
  DDS_SQLFILTER_MODE_NORMAL = 0,
  DDS_SQLFILTER_MODE_STRING = 1,
  DDS_SQLFILTER_MODE_NAME = 2,
  DDS_SQLFILTER_MODE_AFTER_AMPERSAND = 3,
  DDS_SQLFILTER_MODE_AFTER_HEX = 4,
  DDS_SQLFILTER_MODE_HEX_DIGITS = 5,
  DDS_SQLFILTER_MODE_HEX_END = 6,
};

// One scanned text: the copy and its length (without the two terminating zero bytes).
struct DDS_SqlFilterBuffer {
  char *bytes;
  size_t length;
};

struct DDS_SqlFilterScanner {
  DDS_SqlFilterBuffer *buffer;  // the text being scanned, null before a scan
  size_t position;              // next byte to read
  int mode;
  int failed;                   // an internal failure: nothing more is returned
};

using yyscan_t = DDS_SqlFilterScanner *;

// Creates a scanner; 0 on success, non-zero (and *scanner null) when its state cannot be allocated.
int DDS_SqlFilterlex_init(yyscan_t *scanner);
// Releases the scanner and the buffer it scans; 0.
int DDS_SqlFilterlex_destroy(yyscan_t scanner);
// Copies LENGTH bytes into a new buffer the scanner then reads from normal mode; null (after a
// line on the standard error stream) when no memory is left.
DDS_SqlFilterBuffer *DDS_SqlFilter_scan_bytes(const char *bytes, int length, yyscan_t scanner);
// The same for a zero-terminated text.
DDS_SqlFilterBuffer *DDS_SqlFilter_scan_string(const char *text, yyscan_t scanner);
// Releases a buffer (the scanner stops reading it when it is the current one).
void DDS_SqlFilter_delete_buffer(DDS_SqlFilterBuffer *buffer, yyscan_t scanner);

// The next token: its code, 0 at the end of the text, or -1 for a character no rule accepts (the
// character is consumed). VALUE receives the token's value.
int DDS_SqlFilterlex(DDS_SqlFilterSTYPE *value, yyscan_t scanner);

// The name of a token code as syntax messages print it ("$end", "$undefined" for unknown codes).
const char *DDS_SqlFilter_token_name(int code);
