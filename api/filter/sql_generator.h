// The code generator of the SQL filter: the parser hands it every recognised construct (through
// the operations DDS_SqlFilterGenerator_grammarActions returns); it keeps the literals, parameters
// and resolved fields, builds a tree of comparison and logical nodes with the types of both sides of
// each comparison checked, and finally emits the program (api/filter/sql_program.h). A generator
// serves one compilation on one thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "api/filter/sql_parser.h"
#include "api/filter/sql_program.h"
#include "korvane/dds_sql_filter.h"

struct DDS_SqlFilterGenerator;

// A generator with a copy of SETTINGS; USERDATA is handed to symbol_lookup. Null with *ERROR set
// (-9 to -11 for settings that break their rules, -3 to -6 when a table cannot be allocated); -11
// and null for null settings. *ERROR is 0 on success.
DDS_SqlFilterGenerator *DDS_SqlFilterGenerator_new(const DDS_SqlFilterGeneratorQos *settings, void *userData,
                                                   int *error);
// The error code (0 while none); -12 without a generator.
int DDS_SqlFilterGenerator_getError(const DDS_SqlFilterGenerator *self);
// Emits the program of the condition ROOT (-1: no condition, the program passes every sample) and
// hands it to the caller; null with the error set.
DDS_SqlFilterProgram *DDS_SqlFilterGenerator_finish(DDS_SqlFilterGenerator *self, int root);
// Frees the generator and its tables; the program stays with whoever finish gave it to. *ERROR
// (when given) is -12 without a generator, else 0.
void DDS_SqlFilterGenerator_delete(DDS_SqlFilterGenerator *self, int *error);
// Frees the generator and the program under construction.
void DDS_SqlFilterGenerator_deleteWithProgram(DDS_SqlFilterGenerator *self, int *error);

// Values: each returns the operand (owned by the generator), or null with the error set.
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_longLiteral(DDS_SqlFilterGenerator *self, int32_t value);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_longLongLiteral(DDS_SqlFilterGenerator *self, int64_t value);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_doubleLiteral(DDS_SqlFilterGenerator *self, double value);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_booleanLiteral(DDS_SqlFilterGenerator *self, int value);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_nullLiteral(DDS_SqlFilterGenerator *self);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_stringLiteral(DDS_SqlFilterGenerator *self, const char *begin,
                                                           const char *end);
// The hex digits from BEGIN up to the ")" that ends them.
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_hexLiteral(DDS_SqlFilterGenerator *self, const char *begin);
// Parameter NUMBER; -7 when no such parameter was given.
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_parameter(DDS_SqlFilterGenerator *self, int32_t number);
DDS_SqlFilterOperand *DDS_SqlFilterGenerator_range(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *lower,
                                                   DDS_SqlFilterOperand *upper);

// Parameter setters: store parameter NUMBER (growing the table). False with the error set.
bool DDS_SqlFilterGenerator_setLongParameter(DDS_SqlFilterGenerator *self, int number, int32_t value);
bool DDS_SqlFilterGenerator_setLongLongParameter(DDS_SqlFilterGenerator *self, int number, int64_t value);
bool DDS_SqlFilterGenerator_setDoubleParameter(DDS_SqlFilterGenerator *self, int number, double value);
bool DDS_SqlFilterGenerator_setBooleanParameter(DDS_SqlFilterGenerator *self, int number, int value);
bool DDS_SqlFilterGenerator_setNullParameter(DDS_SqlFilterGenerator *self, int number);
bool DDS_SqlFilterGenerator_setStringParameter(DDS_SqlFilterGenerator *self, int number, const char *begin,
                                               const char *end);

// Conditions: each returns a node index, or -1 with the error set.
// With RELEASE, resolved fields among the operands are released afterwards whatever the outcome.
int DDS_SqlFilterGenerator_compare(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *left,
                                   DDS_SqlFilterOperand *right, int relation, int release, int pattern);
// FIELD >= lower AND FIELD <= upper of RANGE; releases the operands.
int DDS_SqlFilterGenerator_between(DDS_SqlFilterGenerator *self, DDS_SqlFilterOperand *field,
                                   DDS_SqlFilterOperand *range);
int DDS_SqlFilterGenerator_logical(DDS_SqlFilterGenerator *self, int left, int right, int kind);
int DDS_SqlFilterGenerator_negate(DDS_SqlFilterGenerator *self, int node);

// Writes the shape of node NODE's tree to OUT: a comparison " P ", an OR "L or R", an AND
// "(L and R)". Never the expression's own text.
void DDS_SqlFilterGenerator_print(const DDS_SqlFilterGenerator *self, int node, FILE *out);

// Turns the label numbers of the branch words among the first WORDS words of CODE into forward
// distances; false with -14 for a word of no known opcode.
bool DDS_SqlFilterGenerator_resolve_labels(DDS_SqlFilterGenerator *self, uint32_t *code, size_t words);

// The generator's operations in the form the parser and the parameter reader call them.
const DDS_SqlFilterGrammarActions *DDS_SqlFilterGenerator_grammarActions();
