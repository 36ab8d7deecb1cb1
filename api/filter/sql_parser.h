// The parser of SQL filter expressions and the reader of parameter strings. The parser recognises
// the condition grammar (AND binds more tightly than OR, both group to the left; NOT applies to one
// predicate or a parenthesised condition) and hands every recognised construct to the code
// generator through the operations of DDS_SqlFilterGrammarActions; it interprets nothing itself.
#pragma once

#include <cstdint>

#include "api/filter/sql_scanner.h"

// An operand the generator made (a literal, a parameter, a range or a resolved field).
struct DDS_SqlFilterOperand;

// Relation codes of the comparisons.
inline constexpr int DDS_SQLFILTER_RELATION_NE = 1;
inline constexpr int DDS_SQLFILTER_RELATION_LE = 2;
inline constexpr int DDS_SQLFILTER_RELATION_LT = 3;
inline constexpr int DDS_SQLFILTER_RELATION_GE = 4;
inline constexpr int DDS_SQLFILTER_RELATION_GT = 5;
inline constexpr int DDS_SQLFILTER_RELATION_EQ = 6;

// Kinds of a logical node.
inline constexpr int DDS_SQLFILTER_LOGICAL_AND = 0;
inline constexpr int DDS_SQLFILTER_LOGICAL_OR = 1;

// The kind of a string field (the only field kind a quoted LIKE/MATCH pattern may be applied to).
inline constexpr int DDS_SQLFILTER_KIND_STRING = 13;

// The generator's operations as the parser and the parameter reader call them. GENERATOR is the
// first argument of each. Operand operations return null, node operations -1, setters false on
// failure; the parse then gives up.
struct DDS_SqlFilterGrammarActions {
  DDS_SqlFilterOperand *(*longLiteral)(void *generator, int32_t value);
  DDS_SqlFilterOperand *(*longLongLiteral)(void *generator, int64_t value);
  DDS_SqlFilterOperand *(*doubleLiteral)(void *generator, double value);
  DDS_SqlFilterOperand *(*booleanLiteral)(void *generator, int value);
  DDS_SqlFilterOperand *(*nullLiteral)(void *generator);
  // The characters from BEGIN up to END (exclusive), copied by the generator.
  DDS_SqlFilterOperand *(*stringLiteral)(void *generator, const char *begin, const char *end);
  // The hex digit text from BEGIN up to (not including) the ")" that ends it.
  DDS_SqlFilterOperand *(*hexLiteral)(void *generator, const char *begin);
  DDS_SqlFilterOperand *(*parameter)(void *generator, int32_t number);
  // Links UPPER to LOWER and returns LOWER; null when either is missing.
  DDS_SqlFilterOperand *(*range)(void *generator, DDS_SqlFilterOperand *lower, DDS_SqlFilterOperand *upper);
  // Field resolution of the name from BEGIN to END; NULLCOMPARISON is 1 for a comparison with NULL.
  DDS_SqlFilterOperand *(*resolveField)(void *generator, const char *begin, const char *end, int nullComparison);
  // Releases a resolved field the parser holds and no comparison took.
  void (*releaseField)(void *generator, DDS_SqlFilterOperand *field);
  // The kind of an operand's value.
  int (*operandKind)(void *generator, const DDS_SqlFilterOperand *operand);
  int (*compare)(void *generator, DDS_SqlFilterOperand *left, DDS_SqlFilterOperand *right, int relation,
                 int release, int pattern);
  int (*between)(void *generator, DDS_SqlFilterOperand *field, DDS_SqlFilterOperand *range);
  int (*logical)(void *generator, int left, int right, int kind);
  int (*negate)(void *generator, int node);
  // Parameter setters of the parameter reader.
  bool (*setLongParameter)(void *generator, int number, int32_t value);
  bool (*setLongLongParameter)(void *generator, int number, int64_t value);
  bool (*setDoubleParameter)(void *generator, int number, double value);
  bool (*setBooleanParameter)(void *generator, int number, int value);
  bool (*setNullParameter)(void *generator, int number);
  bool (*setStringParameter)(void *generator, int number, const char *begin, const char *end);
};

// What the parser works for: the operations, their generator, and the accepted condition's node.
struct DDS_SqlFilterParseContext {
  const DDS_SqlFilterGrammarActions *actions;
  void *generator;
  int root;  // the condition's node after an accepted parse, else -1
};

// Parses the text SCANNER reads: 0 when accepted (CONTEXT->root holds the condition), 1 when refused
// (the syntax message logged) or when a generator operation failed, 2 when the parser stack is
// exhausted ("parser stack overflow").
int DDS_SqlFilterparse(DDS_SqlFilterParseContext *context, yyscan_t scanner);

// The parser stack: room for this many entries at start, doubling up to the maximum.
inline constexpr int DDS_SQLFILTER_STACK_INITIAL = 200;
inline constexpr int DDS_SQLFILTER_STACK_MAXIMUM = 10000;

// Reads a parameter text into the generator's parameters, starting at parameter number FIRSTNUMBER.
// With SEPARATORS a ":" moves to the next number; without, the text is one parameter and a ":"
// refuses it. *STOPPEDAT receives the number being read when the reading stopped. True when the
// whole text was read; a null text is false, an empty text true.
bool DDS_SqlFilterGenerator_parseParameters(const DDS_SqlFilterGrammarActions *actions, void *generator,
                                    const char *text, int firstNumber, bool separators, int *stoppedAt);
