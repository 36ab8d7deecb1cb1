// SQL-expression intersection: whether a writer channel's filter expression and a reader's
// content-filter expression can both hold for one sample, decided without evaluating any sample.
//
// Both expressions are parsed into rows of simple terms (the terms of a row are ANDed, the rows
// ORed; one level of parentheses) and the terms that name the same field are compared. The answer
// leans to yes: whatever cannot be decided, an expression that does not parse included, counts as
// intersecting. The writer-side expression has no parameters; the reader-side one may use "%0",
// "%1", ... replaced by the reader's parameter texts.
#pragma once

#include <cstdint>

#include "platform/log.h"

// Submodule bit of strings (and of this parser) in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_SQL_EXPRESSION = 0x2000;

// Operator codes of a term.
enum : int32_t {
  REDA_SQL_OPCODE_EQUAL = 0,          // "="
  REDA_SQL_OPCODE_NOT_EQUAL = 1,      // "<>"
  REDA_SQL_OPCODE_GREATER = 2,        // ">"
  REDA_SQL_OPCODE_LESS = 3,           // "<"
  REDA_SQL_OPCODE_GREATER_EQUAL = 4,  // ">="
  REDA_SQL_OPCODE_LESS_EQUAL = 5,     // "<="
  REDA_SQL_OPCODE_BETWEEN = 6,        // "BETWEEN" value "AND " value
  REDA_SQL_OPCODE_MATCH = 7,          // "MATCH" value
};

// The most rows a parsed expression may have, and the most terms (copies included) over all its
// rows. Each parenthesised OR group can double the rows, so an expression beyond these limits is
// not parsed, and the intersection test then answers "intersects".
constexpr int32_t REDA_SQL_EXPRESSION_ROW_COUNT_MAX = 1024;
constexpr int32_t REDA_SQL_EXPRESSION_TERM_COUNT_MAX = 16384;

struct REDASqlExpressionTerm {
  REDASqlExpressionTerm *nextTerm;      // next term of the same row
  REDASqlExpressionTerm *nextRow;       // on a row's first term: the first term of the next row
  REDASqlExpressionTerm *rowTail;       // on a row's first term: the row's last term
  REDASqlExpressionTerm *rowGroupMark;  // on a row's first term: its last term parsed outside parentheses
  char *fieldName;                      // as written; null in a term left empty
  char *value;                          // as written (quotes included), or the substituted parameter text
  char *upperValue;                     // the second value of BETWEEN, else null
  int32_t opcode;
  int isCopy;  // a copy shares the texts of the term it was copied from and never frees them
};

// The reader's parameter texts, each NUL-terminated, one after another.
struct REDASqlExpressionParameters {
  const char *parameters;
  int32_t count;
};

// Parses text into rows (*expression = the first row's first term). Tokens are separated by runs
// of the separator. Without a parameter list a parameter reference is an error. 1, or 0 with
// *expression null (the error logged).
int REDAString_parseSQLExpression(REDASqlExpressionTerm **expression, const char *text, char separator,
                                  const REDASqlExpressionParameters *parameters);
// Frees every row and term; the texts only of terms that are not copies. Null is accepted.
void REDAString_freeSQLExpression(REDASqlExpressionTerm *expression);
// 1 when the two expressions may hold for one sample, 0 when they cannot.
int REDAString_sqlExpressionsIntersect(const char *writerExpression, const char *readerExpression, char separator,
                                       const REDASqlExpressionParameters *readerParameters);
// 1 when the two comparison terms may hold for one value, 0 when they cannot.
int REDAString_numericTermsIntersect(const REDASqlExpressionTerm *a, const REDASqlExpressionTerm *b);
// 1 when text is a number as the terms write them (digits, at most one ".", one sign and one
// exponent mark; an empty text passes); *isFloating (may be null) is set for a "." or an exponent.
int REDAString_isNumber(const char *text, int *isFloating);
