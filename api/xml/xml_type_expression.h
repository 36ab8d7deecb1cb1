// Integer constant expressions of XML type definitions (bounds, array dimensions, union case
// labels, constant values) and the `const` element. An expression is read by a small recursive
// descent evaluator whose names are given values by a lookup callback: inside a type element the
// lookup also knows the enumerators of a union's discriminator, for a constant only the constants
// of its scope. All arithmetic is 32-bit two's complement with wrap-around.
#pragma once

#include <cstdint>

#include "api/xml/xml_element_class.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLTypeCode;
struct DDS_XMLSymbol;
struct DDS_ExpressionEvaluator;

// Result codes of the evaluator and of the value lookups.
enum : DDS_Long {
  DDS_EXPRESSION_OK = 0,
  DDS_EXPRESSION_INVALID_ARGUMENT = 1,
  DDS_EXPRESSION_SYNTAX_ERROR = 2,
  DDS_EXPRESSION_UNRESOLVED = 3,       // a name has no value (not found, or not evaluated yet)
  DDS_EXPRESSION_RESOURCE_ERROR = 4,   // token too long, no lookup function, no memory
};

// Characters of one token (the buffer holds one more, the terminator); a longer number or name is
// refused.
constexpr int DDS_ExpressionEvaluator_TOKEN_BUFFER_SIZE = 256;
constexpr int DDS_ExpressionEvaluator_TOKEN_MAX_LENGTH = 254;
// Nesting levels of the grammar (parentheses and unary operators) before an expression is refused.
constexpr int DDS_ExpressionEvaluator_MAX_DEPTH = 256;

// Token kinds.
enum : DDS_Long {
  DDS_EXPRESSION_TOKEN_VALUE = 1,
  DDS_EXPRESSION_TOKEN_OPERATOR = 2,
};

// Gives the value of a name into *value; a result code.
typedef DDS_Long (*DDS_ExpressionEvaluator_GetVariableValueFunction)(DDS_ExpressionEvaluator *self, DDS_Long *value,
                                                                      const char *name, void *userData);

struct DDS_ExpressionEvaluator {
  DDS_ExpressionEvaluator_GetVariableValueFunction getVariableValue;  // null: names cannot be used
  void *userData;            // the XML object in whose scope names are looked up
  int32_t reportUnresolved;  // a name without a value is reported (else it only ends the evaluation)
  const char *start;         // start of the expression: the column origin of messages
  const char *cursor;        // next character to read
  char token[DDS_ExpressionEvaluator_TOKEN_BUFFER_SIZE];
  DDS_Long tokenKind;        // left unchanged by the end of the text
  DDS_Long depth;            // current nesting level of the grammar
};

DDS_ExpressionEvaluator *DDS_ExpressionEvaluator_new(DDS_ExpressionEvaluator_GetVariableValueFunction getVariableValue,
                                                     void *userData, DDS_Boolean reportUnresolved);
void DDS_ExpressionEvaluator_delete(DDS_ExpressionEvaluator *self);
// Evaluates expr into *result (0 first); a result code.
DDS_Long DDS_ExpressionEvaluator_evaluate(DDS_ExpressionEvaluator *self, DDS_Long *result, const char *expr);
// Reads the next token into the evaluator; a result code.
DDS_Long DDS_ExpressionEvaluator_get_next_token(DDS_ExpressionEvaluator *self);

// Evaluates text in the scope of a type object; messages carry line.
DDS_Long DDS_XMLTypeCode_evaluate_expression(DDS_XMLTypeCode *self, DDS_Long *result, const char *text,
                                             DDS_Boolean reportUnresolved, DDS_Long line);
// The lookup of expressions inside a type element (userData is the type object): the enumerators
// of a union's enumeration discriminator first, then the constants of the scope. 0 or 3.
DDS_Long DDS_XMLTypeCode_get_const_value(DDS_ExpressionEvaluator *self, DDS_Long *value, const char *name,
                                         void *userData);

// The object of a `const` element.
struct DDS_XMLConst {
  DDS_XMLObject parent;
  DDS_Boolean isIntegral;  // the constant's type is integral, so its value is evaluated
  DDS_Boolean isResolved;  // value holds the evaluated value
  char *valueText;         // owned copy of the value attribute
  DDS_Long value;
  char *typeName;          // owned copy of the type attribute
  char *nonBasicTypeName;  // owned copy, for "nonBasic" constants only
};

// Whether object was made by the `const` class.
DDS_Boolean DDS_XMLConst_is_const_object(const DDS_XMLObject *object);
// Whether a basic type name of a constant is integral (so that its value is evaluated).
DDS_Boolean DDS_XMLConst_is_integral_type_name(const char *typeName);

DDS_XMLObject *DDS_XMLConst_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context);
DDS_Boolean DDS_XMLConst_initialize(DDS_XMLConst *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLConst_finalize(DDS_XMLConst *self);
void DDS_XMLConst_delete(DDS_XMLObject *self);
void DDS_XMLConst_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
// The class's start-tag and end-tag handlers: a constant has no content.
void DDS_XMLConst_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                               DDS_XMLContext *context);
void DDS_XMLConst_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                             DDS_XMLContext *context);

// Evaluates valueText into value; success sets isResolved. A result code.
DDS_Long DDS_XMLConst_evaluate_expression(DDS_XMLConst *self, DDS_Boolean reportUnresolved, DDS_Long line);
// The lookup of a constant's own value expression (userData is the constant): 0 or 3.
DDS_Long DDS_XMLConst_get_const_value(DDS_ExpressionEvaluator *self, DDS_Long *value, const char *name,
                                      void *userData);
// The type check of a "nonBasic" constant: the found object must be a typedef of an integral or
// non-integral basic kind; sets the constant's isIntegral.
DDS_Boolean DDS_XMLTypeCode_validateConstTypeSymbol(DDS_XMLSymbol *symbol);
