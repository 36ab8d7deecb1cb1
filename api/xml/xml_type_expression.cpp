/*
 * Evaluates the 32-bit integer expressions used as values in type definitions, and implements the
 * `const` element that stores one. DDS_ExpressionEvaluator_evaluate loads the first token and then
 * descends one parser function per precedence level, from "|" at the top to parentheses and values
 * at the bottom; they all share the evaluator's cursor and its single current token. Names become
 * numbers while they are being read, through a callback that searches from a type or from a
 * constant. A constant copies its attributes, decides whether its type is integral and evaluates
 * its text quietly. If something it refers to is not yet known, it queues a symbol record instead
 * of failing.
 */
#include "api/xml/xml_type_expression.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_type_code.h"
#include "api/xml/xml_type_element_life.h"
#include "api/xml/xml_types_element.h"
#include "korvane/dds_string.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// The value initializationMarker holds in an initialised object. DDS_XMLConst_initialize,
// DDS_XMLConst_finalize and DDS_XMLConst_is_const_object all test for it.
constexpr uint32_t kInitialized = 0x7344;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage EXPRESSION_PARSE_FAILURE_ds = {QEXLog_makeId(M, 0x53, 0x00),
                                                   "expression parse error at column %d: %s\n"};
const QEXLogMessage EXPRESSION_TOKEN_TOO_LONG_ds = {QEXLog_makeId(M, 0x53, 0x01),
                                                    "expression parse error at column %d: token '%s' is too long\n"};

// Messages that embed a name keep to this many characters, terminator included.
constexpr size_t kMessageSize = 256;

// These tests compare plain ASCII ranges, so the result depends neither on the locale nor on
// whether char is signed; bytes above 127 match none of them.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHexLetter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// strchr also finds the terminator of the string it searches, so without the first test the end of
// the expression would count as an operator.
bool isOperatorChar(char c) { return c != '\0' && std::strchr("%&()*+-/^|~<>", c) != nullptr; }

bool equalsIgnoreCase(const char *left, const char *right) {
  for (; *left != '\0' && *right != '\0'; ++left, ++right) {
    char a = *left;
    char b = *right;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  // The loop stops at the shorter string, so the strings are equal only if both ended there: "tru"
  // against "true" compares the terminator with 'e' and gives false.
  return *left == *right;
}

// A zero-based offset from the start of the expression. The tokenizer has usually moved past the
// current token and the blanks after it, so errors raised by the parser point at what follows that
// token.
int column(const DDS_ExpressionEvaluator *self) { return static_cast<int>(self->cursor - self->start); }

// Logs the cursor's column and returns the syntax error code, so that callers can report and leave
// in one statement.
DDS_Long syntaxError(DDS_ExpressionEvaluator *self, const char *method, const char *text) {
  DDSLog_error(kSubmodule, method, &EXPRESSION_PARSE_FAILURE_ds, column(self), text);
  return DDS_EXPRESSION_SYNTAX_ERROR;
}

// Appends one character to the token; false (logged, code 4) when the token is full.
bool appendToToken(DDS_ExpressionEvaluator *self, int *length, char c, DDS_Long *code) {
  // The terminator goes at index length, which can equal the maximum, so the token array needs one
  // element more than DDS_ExpressionEvaluator_TOKEN_MAX_LENGTH. On refusal the character is not
  // stored and the caller leaves the cursor on it.
  if (*length >= DDS_ExpressionEvaluator_TOKEN_MAX_LENGTH) {
    self->token[*length] = '\0';
    DDSLog_error(kSubmodule, "DDS_ExpressionEvaluator_get_next_token", &EXPRESSION_TOKEN_TOO_LONG_ds, column(self),
                 self->token);
    *code = DDS_EXPRESSION_RESOURCE_ERROR;
    return false;
  }
  self->token[(*length)++] = c;
  self->token[*length] = '\0';
  return true;
}

// Names, characters and hexadecimal numbers are rewritten as decimal text, so that
// convertValueToken has one form to read: 'A' becomes "65" and 0x1F becomes "31".
void setTokenToValue(DDS_ExpressionEvaluator *self, long long value) {
  std::snprintf(self->token, sizeof(self->token), "%lld", value);
}

// The unsigned 32-bit conversion of a value token: optional blanks and sign, decimal digits and an
// optional fraction that is dropped. A magnitude beyond 32 bits gives 4294967295; a "-" negates
// modulo 2^32. False when the text is not such a number as a whole.
bool convertValueToken(const char *text, uint32_t *value) {
  const char *p = text;
  while (isBlank(*p)) ++p;
  // The sign is read here rather than by strtoull. It occurs when a constant's negative value was
  // written into the token: "-3" is one value token, whereas a minus typed in the expression is an
  // operator token.
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  if (!isDigit(*p)) {
    return false;
  }
  // strtoull sets errno on overflow but does not clear it on success. An ERANGE left by an earlier
  // call would turn a small number into 4294967295.
  errno = 0;
  char *end = nullptr;
  unsigned long long magnitude = std::strtoull(p, &end, 10);
  if (end == p) {
    return false;
  }
  // The whole text is the number: decimal digits, optionally followed by "." and more digits
  // (the fraction is dropped).
  if (*end == '.') {
    ++end;
    while (isDigit(*end)) ++end;
  }
  if (*end != '\0') {
    return false;
  }
  // The sign is not looked at on this path, so "-5000000000" gives 4294967295 as well.
  if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
    *value = 0xFFFFFFFFu;
    return true;
  }
  // For "-3" this gives 4294967293, which parsePrimary reinterprets as -3. An unsigned 3000000000
  // passes unchanged and becomes -1294967296 there.
  uint32_t v = static_cast<uint32_t>(magnitude);
  *value = negative ? 0u - v : v;
  return true;
}

// Refuses the number token just read, naming it; the column is where the token starts.
DDS_Long refuseNumber(DDS_ExpressionEvaluator *self, const char *tokenStart, const char *reason) {
  // The 64 extra characters hold the reason and the fixed words around the token, which can itself
  // fill its whole array.
  char text[sizeof(self->token) + 64];
  std::snprintf(text, sizeof(text), "%s in number '%s'", reason, self->token);
  const char *const end = self->cursor;
  // syntaxError takes the column from the cursor, so the cursor is moved to the start of the token
  // for the message and put back afterwards.
  self->cursor = tokenStart;
  DDS_Long code = syntaxError(self, "DDS_ExpressionEvaluator_get_next_token", text);
  self->cursor = end;
  return code;
}

// A number token is the whole run of letters, digits, "_" and "." that starts with a digit, so
// that a run such as 1x5 or 0x1G is refused as one token and never read as a shorter number
// followed by more text. The forms taken: decimal digits, decimal digits with one "." (cut at the
// "." when converted), and "0x" or "0X" followed by at least one hexadecimal digit. A leading
// 0 is no octal prefix: 010 is ten.
DDS_Long readNumber(DDS_ExpressionEvaluator *self) {
  const char *const tokenStart = self->cursor;
  int length = 0;
  DDS_Long code = DDS_EXPRESSION_OK;
  // The whole run is collected before any of it is judged, so that the error message can quote the
  // complete token, such as '12abc', and not just its valid beginning.
  for (;;) {
    char c = *self->cursor;
    if (!isLetter(c) && !isDigit(c) && c != '_' && c != '.') break;
    if (!appendToToken(self, &length, c, &code)) return code;
    ++self->cursor;
  }
  // This pass checks the form from left to right. A second "." or "x", or one of each, is refused,
  // and hexadecimal letters count only after the "x": 1.5 passes, while 1.5.2, 0x1.8 and 12e3 do
  // not.
  bool seenDot = false;
  bool seenX = false;
  for (const char *p = self->token; *p != '\0'; ++p) {
    char c = *p;
    if (c == '.') {
      if (seenDot || seenX) return refuseNumber(self, tokenStart, "unexpected '.'");
      seenDot = true;
    } else if (c == 'x' || c == 'X') {
      if (seenDot || seenX) return refuseNumber(self, tokenStart, "unexpected 'x'");
      seenX = true;
    } else if (isHexLetter(c)) {
      if (!seenX) return refuseNumber(self, tokenStart, "unexpected hexadecimal digit");
    } else if (!isDigit(c)) {
      return refuseNumber(self, tokenStart, "invalid character");
    }
  }
  self->tokenKind = DDS_EXPRESSION_TOKEN_VALUE;
  if (seenX) {
    // Only "0x" with digits after it: 1x5 and a bare 0x are no hexadecimal numbers.
    if (self->token[0] != '0' || (self->token[1] != 'x' && self->token[1] != 'X') || self->token[2] == '\0') {
      return refuseNumber(self, tokenStart, "invalid HEX value");
    }
    errno = 0;
    // Only hexadecimal digits can follow the prefix here, because the loop above refused a second
    // "x", a "." and every other character. The conversion therefore uses the whole rest of the
    // token.
    unsigned long long value = std::strtoull(self->token + 2, nullptr, 16);
    // As the 32-bit conversion does: a value beyond 32 bits is the largest one.
    if (errno == ERANGE || value > 0xFFFFFFFFull) {
      value = 0xFFFFFFFFull;
    }
    setTokenToValue(self, static_cast<long long>(value));
  }
  return DDS_EXPRESSION_OK;
}

// Reads a possibly qualified name such as Outer::Inner::MAX and replaces it in the token with its
// value, so the parser sees a number and no names. Digits are accepted inside the name; a leading
// digit would have been sent to readNumber.
DDS_Long readName(DDS_ExpressionEvaluator *self) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_get_next_token";
  int length = 0;
  int colonsInRow = 0;
  DDS_Long code = DDS_EXPRESSION_OK;
  for (;;) {
    char c = *self->cursor;
    if (c == ':') {
      if (colonsInRow == 2) return syntaxError(self, METHOD_NAME, "unexpected ':'");
      // Colons come in pairs. The first of a run must be followed by another, and the test above
      // refuses a third: a::b passes, a:b fails here and a:::b fails there. A name may begin with
      // "::".
      if (colonsInRow == 0 && self->cursor[1] != ':') return syntaxError(self, METHOD_NAME, "expected '::'");
      ++colonsInRow;
    } else if (isLetter(c) || isDigit(c) || c == '_') {
      colonsInRow = 0;
    } else {
      break;
    }
    if (!appendToToken(self, &length, c, &code)) return code;
    ++self->cursor;
  }
  self->tokenKind = DDS_EXPRESSION_TOKEN_VALUE;
  // The two boolean words are matched in any letter case and before the lookup, so a constant
  // whose plain name is TRUE or False cannot be reached by that name. A qualified name such as
  // Outer::TRUE still goes to the lookup.
  if (equalsIgnoreCase(self->token, "true")) {
    setTokenToValue(self, 1);
    return DDS_EXPRESSION_OK;
  }
  if (equalsIgnoreCase(self->token, "false")) {
    setTokenToValue(self, 0);
    return DDS_EXPRESSION_OK;
  }
  if (self->getVariableValue == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "getVariableValue has not been set");
    return DDS_EXPRESSION_RESOURCE_ERROR;
  }
  DDS_Long value = 0;
  // The callback receives the evaluator's own token buffer as the name. That buffer is overwritten
  // with the value right afterwards, so a callback that wants to keep the name must copy it.
  code = self->getVariableValue(self, &value, self->token, self->userData);
  // Any code other than OK ends the evaluation, even if the operand could not change the result: 0
  // * UNKNOWN is unresolved, not 0. The code is passed on as it is, so a caller can tell a missing
  // name from bad syntax.
  if (code != DDS_EXPRESSION_OK) {
    setTokenToValue(self, 0);
    if (self->reportUnresolved) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "error getting expression value");
    }
    return code;
  }
  setTokenToValue(self, value);
  return DDS_EXPRESSION_OK;
}

// Reads one character between apostrophes and stores its numeric value as the token. Exactly one
// char is taken, so a character encoded in several bytes fails at the closing apostrophe.
DDS_Long readCharacter(DDS_ExpressionEvaluator *self) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_get_next_token";
  ++self->cursor;  // the opening apostrophe
  char c = *self->cursor;
  if (c == '\'') {
    return syntaxError(self, METHOD_NAME, "empty character");
  }
  if (c == '\0') {
    return syntaxError(self, METHOD_NAME, "expected '''");
  }
  if (c == '\\') {
    // The cursor moves to the letter after the backslash and stays there, so the common step below
    // passes over it just as it passes over a plain character. If the text ends after the
    // backslash, the default case refuses it without reading further.
    ++self->cursor;
    switch (*self->cursor) {
      case 'n': c = '\n'; break;
      case 't': c = '\t'; break;
      case 'b': c = '\b'; break;
      case 'v': c = '\v'; break;
      case 'f': c = '\f'; break;
      case 'r': c = '\r'; break;
      case 'a': c = '\a'; break;
      case '\\': c = '\\'; break;
      case '\'': c = '\''; break;
      case '"': c = '"'; break;
      default:
        return syntaxError(self, METHOD_NAME, "invalid scape character");
    }
  }
  ++self->cursor;
  if (*self->cursor != '\'') {
    return syntaxError(self, METHOD_NAME, "expected '''");
  }
  ++self->cursor;
  self->tokenKind = DDS_EXPRESSION_TOKEN_VALUE;
  // The value is taken as a signed byte on every platform, whatever the signedness of char: 'A'
  // gives 65 and the byte 0xE9 gives -23.
  setTokenToValue(self, static_cast<signed char>(c));
  return DDS_EXPRESSION_OK;
}

// Both the kind and the full text must match. At the end of the text the token is empty while
// tokenKind keeps its earlier value, so the text comparison is what makes each operator loop stop
// there.
bool isOperator(const DDS_ExpressionEvaluator *self, const char *op) {
  return self->tokenKind == DDS_EXPRESSION_TOKEN_OPERATOR && std::strcmp(self->token, op) == 0;
}

// Declared early because parsePrimary goes back to the lowest precedence level for the contents of
// parentheses.
DDS_Long parseExpression(DDS_ExpressionEvaluator *self, int32_t *value);

// The bottom level: a parenthesised expression or a value. Like the other levels it expects the
// current token to be the first of its operand, and on success it leaves the first token after
// that operand as the current one.
DDS_Long parsePrimary(DDS_ExpressionEvaluator *self, int32_t *value) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_primary";
  DDS_Long code;
  if (isOperator(self, "(")) {
    // Every parenthesis costs a few frames of this recursion: the depth is bounded so that a
    // hostile document cannot exhaust the stack.
    if (self->depth >= DDS_ExpressionEvaluator_MAX_DEPTH) {
      return syntaxError(self, METHOD_NAME, "expression nested too deeply");
    }
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
    // Tested here to give a message of its own; otherwise ")" would reach the general error at the
    // end of this function.
    if (isOperator(self, ")")) {
      return syntaxError(self, METHOD_NAME, "empty parenthesis expression");
    }
    ++self->depth;
    code = parseExpression(self, value);
    // Lowered before the code is examined, so the count is balanced on the error path too. It
    // measures nesting and not the number of parentheses: (1)+(2) reaches depth 1.
    --self->depth;
    if (code != DDS_EXPRESSION_OK) return code;
    if (!isOperator(self, ")")) {
      return syntaxError(self, METHOD_NAME, "expected ')'");
    }
    // Steps past the ")", so that the calling level finds the next operator as the current token.
    return DDS_ExpressionEvaluator_get_next_token(self);
  }
  if (self->tokenKind == DDS_EXPRESSION_TOKEN_VALUE && self->token[0] != '\0') {
    uint32_t converted = 0;
    // The token is converted before the next one is read, because get_next_token clears the
    // buffer.
    if (!convertValueToken(self->token, &converted)) {
      return syntaxError(self, METHOD_NAME, "invalid number");
    }
    *value = static_cast<int32_t>(converted);
    return DDS_ExpressionEvaluator_get_next_token(self);
  }
  return syntaxError(self, METHOD_NAME, "expected '(' or number");
}

// At most one sign is taken in front of an operand: -5 and -(-5) are accepted, but in --5 the
// second "-" reaches parsePrimary and is refused. The sign binds tighter than the binary
// operators.
DDS_Long parseUnary(DDS_ExpressionEvaluator *self, int32_t *value) {
  DDS_Long code;
  char op = '\0';
  if (isOperator(self, "+") || isOperator(self, "-") || isOperator(self, "~")) {
    op = self->token[0];
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
  }
  if ((code = parsePrimary(self, value)) != DDS_EXPRESSION_OK) return code;
  // Both operations are done unsigned, where wrapping is defined: negating INT32_MIN gives
  // INT32_MIN again, and ~0 gives -1.
  if (op == '-') {
    *value = static_cast<int32_t>(0u - static_cast<uint32_t>(*value));
  } else if (op == '~') {
    *value = static_cast<int32_t>(~static_cast<uint32_t>(*value));
  }
  return DDS_EXPRESSION_OK;
}

// Each pass folds one more operand into *value, which makes the operators group from the left: 20
// / 3 * 2 is 6 * 2, or 12. Division truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
DDS_Long parseProduct(DDS_ExpressionEvaluator *self, int32_t *value) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_product";
  DDS_Long code = parseUnary(self, value);
  while (code == DDS_EXPRESSION_OK && (isOperator(self, "*") || isOperator(self, "/") || isOperator(self, "%"))) {
    // The operator has to be saved now, because reading the right operand replaces the token.
    char op = self->token[0];
    int32_t right = 0;
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
    if ((code = parseUnary(self, &right)) != DDS_EXPRESSION_OK) return code;
    // The order of these cases matters. Multiplication accepts every operand and wraps (65536 *
    // 65536 is 0), while division and remainder must first exclude zero and then the one
    // overflowing quotient, both undefined in C++.
    if (op == '*') {
      *value = static_cast<int32_t>(static_cast<uint32_t>(*value) * static_cast<uint32_t>(right));
    } else if (right == 0) {
      return syntaxError(self, METHOD_NAME, "division by zero");
    } else if (*value == INT32_MIN && right == -1) {
      // The one quotient that does not fit: it wraps to itself, and the remainder is 0.
      *value = op == '/' ? INT32_MIN : 0;
    } else {
      *value = op == '/' ? *value / right : *value % right;
    }
  }
  return code;
}

// Groups from the left with products as operands: 10 - 4 - 3 is 3, and 2 + 3 * 4 is 14.
DDS_Long parseSum(DDS_ExpressionEvaluator *self, int32_t *value) {
  DDS_Long code = parseProduct(self, value);
  while (code == DDS_EXPRESSION_OK && (isOperator(self, "+") || isOperator(self, "-"))) {
    char op = self->token[0];
    int32_t right = 0;
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
    if ((code = parseProduct(self, &right)) != DDS_EXPRESSION_OK) return code;
    // Unsigned arithmetic makes overflow wrap and keeps it defined: 2147483647 + 1 gives
    // -2147483648.
    uint32_t l = static_cast<uint32_t>(*value);
    uint32_t r = static_cast<uint32_t>(right);
    *value = static_cast<int32_t>(op == '+' ? l + r : l - r);
  }
  return code;
}

// Shifts bind looser than sums, as in C: 1 << 2 + 1 shifts by 3 and gives 8.
DDS_Long parseShift(DDS_ExpressionEvaluator *self, int32_t *value) {
  DDS_Long code = parseSum(self, value);
  while (code == DDS_EXPRESSION_OK && (isOperator(self, "<<") || isOperator(self, ">>"))) {
    // Either shift operator is two equal characters, so the first one is enough to tell the
    // direction.
    bool left = self->token[0] == '<';
    int32_t right = 0;
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
    if ((code = parseSum(self, &right)) != DDS_EXPRESSION_OK) return code;
    // A shift by 32 or more, or by a negative count, is undefined in C++. Keeping the low five
    // bits bounds the count to 0 to 31: 1 << 33 gives 2, and a count of -1 shifts by 31.
    unsigned count = static_cast<uint32_t>(right) & 31u;
    // Right shifts of negative values are arithmetic; left shifts are done unsigned.
    *value = left ? static_cast<int32_t>(static_cast<uint32_t>(*value) << count) : (*value >> count);
  }
  return code;
}

// One left-grouping loop shared by the three bitwise levels. The parameter next parses the
// operands and so fixes what binds tighter; op is a single character, and its first character also
// selects the operation.
DDS_Long parseBinary(DDS_ExpressionEvaluator *self, int32_t *value, const char *op,
                     DDS_Long (*next)(DDS_ExpressionEvaluator *, int32_t *)) {
  DDS_Long code = next(self, value);
  while (code == DDS_EXPRESSION_OK && isOperator(self, op)) {
    int32_t right = 0;
    if ((code = DDS_ExpressionEvaluator_get_next_token(self)) != DDS_EXPRESSION_OK) return code;
    if ((code = next(self, &right)) != DDS_EXPRESSION_OK) return code;
    uint32_t l = static_cast<uint32_t>(*value);
    uint32_t r = static_cast<uint32_t>(right);
    *value = static_cast<int32_t>(op[0] == '&' ? (l & r) : op[0] == '^' ? (l ^ r) : (l | r));
  }
  return code;
}

// The chaining gives "&" the tightest binding of the three, then "^", then "|". For 1 | 6 & 3 the
// "&" is done first and gives 2, so the result is 3.
DDS_Long parseAnd(DDS_ExpressionEvaluator *self, int32_t *value) { return parseBinary(self, value, "&", parseShift); }
DDS_Long parseXor(DDS_ExpressionEvaluator *self, int32_t *value) { return parseBinary(self, value, "^", parseAnd); }
DDS_Long parseExpression(DDS_ExpressionEvaluator *self, int32_t *value) {
  return parseBinary(self, value, "|", parseXor);
}

// Steps 2 and 3 of the value lookups: a resolved `const` found from scope gives its value.
DDS_Long lookUpConstant(DDS_ExpressionEvaluator *self, const char *method, DDS_Long *value, const char *name,
                        DDS_XMLObject *scope) {
  // The search starts at the element that uses the name, so the same name can give different
  // values in different places.
  DDS_XMLObject *found = DDS_XMLObject_lookup(scope, name);
  char message[kMessageSize];
  if (found == nullptr) {
    if (self->reportUnresolved) {
      // Longer names are left out of the message so that it is not cut off. With the longest name
      // still quoted, 232 characters, the text has 253 characters and fits kMessageSize with its
      // terminator.
      if (std::strlen(name) >= 233) {
        std::snprintf(message, sizeof(message), "constant not found");
      } else {
        std::snprintf(message, sizeof(message), "constant '%s' not found", name);
      }
      DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, message);
    }
    return DDS_EXPRESSION_UNRESOLVED;
  }
  // Only a constant has a value: a type or a module of that name is never read as one.
  if (DDS_XMLConst_is_const_object(found)) {
    DDS_XMLConst *constant = reinterpret_cast<DDS_XMLConst *>(found);
    if (constant->isResolved) {
      *value = constant->value;
      return DDS_EXPRESSION_OK;
    }
  }
  // Reached both by a constant that has no value yet and by an object that is no constant. The two
  // give the same code, and a quiet first pass logs neither.
  if (self->reportUnresolved) {
    if (std::strlen(name) >= 226) {
      std::snprintf(message, sizeof(message), "unresolved constant value");
    } else {
      std::snprintf(message, sizeof(message), "unresolved constant '%s' value", name);
    }
    DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, message);
  }
  return DDS_EXPRESSION_UNRESOLVED;
}

// Reports an unreadable type code as unresolved, under the same logging switch as a missing name.
// A caller that asked for a quiet attempt gets the code without a log entry.
DDS_Long lookupFailure(DDS_ExpressionEvaluator *self, const char *method, const char *text) {
  if (self->reportUnresolved) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, text);
  }
  return DDS_EXPRESSION_UNRESOLVED;
}

// The enumerators of a union's enumeration discriminator: 0 on a match, -1 for no match, 3 when
// the type code cannot be read.
DDS_Long lookUpDiscriminatorEnumerator(DDS_ExpressionEvaluator *self, const char *method, DDS_Long *value,
                                       const char *name, const DDS_TypeCode *unionType) {
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const DDS_TypeCode *type = DDS_TypeCode_discriminator_type(unionType, &ex);
  if (ex != DDS_EXCEPTION_NONE || type == nullptr) {
    return lookupFailure(self, method, "failed to retrieve union discriminator");
  }
  DDS_TCKind kind = DDS_TypeCode_kind(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    return lookupFailure(self, method, "failed to retrieve discriminator kind");
  }
  // The aliases of a well-formed type end; the bound keeps a malformed chain from looping.
  for (int hops = 0; kind == DDS_TK_ALIAS; ++hops) {
    type = DDS_TypeCode_content_type(type, &ex);
    if (ex != DDS_EXCEPTION_NONE || type == nullptr || hops > 1000) {
      return lookupFailure(self, method, "failed to retrieve alias type-code");
    }
    kind = DDS_TypeCode_kind(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return lookupFailure(self, method, "failed to retrieve alias kind");
    }
  }
  // Integer, char and boolean discriminators have no enumerators; -1 sends the caller on to the
  // constants.
  if (kind != DDS_TK_ENUM) {
    return -1;
  }
  // Only the part after the last "::" is compared: Color::RED looks for RED. The qualifier is not
  // checked against the name of the enumeration.
  const char *last = name;
  for (const char *p = std::strstr(name, "::"); p != nullptr; p = std::strstr(p + 2, "::")) {
    last = p + 2;
  }
  DDS_UnsignedLong count = DDS_TypeCode_member_count(type, &ex);
  if (ex != DDS_EXCEPTION_NONE) {
    return lookupFailure(self, method, "failed to retrieve enum member count");
  }
  for (DDS_UnsignedLong i = 0; i < count; ++i) {
    const char *memberName = DDS_TypeCode_member_name(type, i, &ex);
    if (ex != DDS_EXCEPTION_NONE || memberName == nullptr) {
      return lookupFailure(self, method, "failed to retrieve enum member name");
    }
    if (std::strcmp(memberName, last) == 0) {
      DDS_Long ordinal = DDS_TypeCode_member_ordinal(type, i, &ex);
      if (ex != DDS_EXCEPTION_NONE) {
        return lookupFailure(self, method, "failed to retrieve ordinal value");
      }
      *value = ordinal;
      return DDS_EXPRESSION_OK;
    }
  }
  return -1;
}

// On success *out is a copy the caller must free. A missing attribute and a failed copy are both
// logged and give false; an attribute that is present but empty is accepted.
bool copyRequiredAttribute(const char *method, const char **attr, const char *name, char **out,
                           DDS_XMLContext *context) {
  const char *text = DDS_XMLHelper_get_attribute_value(attr, name);
  if (text == nullptr) {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_REQUIRED_ATTRIBUTE_ds,
                 DDS_XMLContext_get_current_line_number(context), name);
    return false;
  }
  *out = DDS_String_dup(text);
  if (*out == nullptr) {
    DDSLog_error(kSubmodule, method, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(std::strlen(text)));
    return false;
  }
  return true;
}

// A record at the front of the context's current list, or false (logged) when it cannot be made.
bool addSymbol(const char *method, DDS_Long kind, DDS_XMLConst *self, const char *name,
               DDS_XMLSymbol_ValidateFunction validate, DDS_XMLSymbol_ReportNotFoundFunction reportNotFound,
               DDS_XMLContext *context) {
  DDS_XMLSymbol *symbol = DDS_XMLSymbol_new(kind, &self->parent, name, validate, reportNotFound, context);
  if (symbol == nullptr || !DDS_XMLSymbol_add_to_current_list(symbol, context)) {
    // A record that did not get into the list still belongs to this function, so it is released
    // here. Once it has been added, the list keeps it.
    DDS_XMLSymbol_delete(symbol);
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "symbol");
    return false;
  }
  return true;
}

const char *tagOf(const DDS_XMLObject *object) { return QEXXMLObject_getTagName(object); }

}  // namespace

// The evaluator borrows userData and does not free it. The start and the cursor stay null until
// DDS_ExpressionEvaluator_evaluate sets them, so no token may be read before that.
DDS_ExpressionEvaluator *DDS_ExpressionEvaluator_new(DDS_ExpressionEvaluator_GetVariableValueFunction getVariableValue,
                                                     void *userData, DDS_Boolean reportUnresolved) {
  DDS_ExpressionEvaluator *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_ExpressionEvaluator", DDSLog_g_module, kSubmodule,
                                          "DDS_ExpressionEvaluator_new") == nullptr) {
    return nullptr;
  }
  self->getVariableValue = getVariableValue;
  self->userData = userData;
  self->reportUnresolved = reportUnresolved ? 1 : 0;
  self->start = nullptr;
  self->cursor = nullptr;
  self->token[0] = '\0';
  self->tokenKind = 0;
  self->depth = 0;
  return self;
}

void DDS_ExpressionEvaluator_delete(DDS_ExpressionEvaluator *self) {
  if (self != nullptr) {
    QEXOsapiHeap_freeStructure(self);
  }
}

// Reads the next token into the evaluator: numbers, names and characters become value tokens, the
// rest operators. At the end of the text it returns OK with an empty token, which is how the
// parser recognises the end.
DDS_Long DDS_ExpressionEvaluator_get_next_token(DDS_ExpressionEvaluator *self) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_get_next_token";
  // Cleared first, because an empty token signals the end of the text and the readers append from
  // index 0.
  self->token[0] = '\0';
  while (isBlank(*self->cursor)) ++self->cursor;
  char c = *self->cursor;
  DDS_Long code = DDS_EXPRESSION_OK;
  if (isDigit(c)) {
    code = readNumber(self);
  } else if (isLetter(c) || c == '_' || c == ':') {
    code = readName(self);
  } else if (isOperatorChar(c)) {
    self->tokenKind = DDS_EXPRESSION_TOKEN_OPERATOR;
    ++self->cursor;
    if (c == '<' || c == '>') {
      // "<" and ">" exist only doubled, as shifts. A single one is a syntax error, since there are
      // no comparison operators.
      if (*self->cursor != c) {
        return syntaxError(self, METHOD_NAME, c == '<' ? "expected '<'" : "expected '>'");
      }
      ++self->cursor;
      self->token[0] = c;
      self->token[1] = c;
      self->token[2] = '\0';
    } else {
      self->token[0] = c;
      self->token[1] = '\0';
    }
  } else if (c == '\'') {
    code = readCharacter(self);
  } else if (c == '\0') {
    return DDS_EXPRESSION_OK;
  } else {
    return syntaxError(self, METHOD_NAME, "unexpected character");
  }
  if (code == DDS_EXPRESSION_OK) {
    while (isBlank(*self->cursor)) ++self->cursor;
  }
  return code;
}

// Evaluates expr from its beginning. *result is set to 0 before parsing and receives the value
// only on success, so a failed evaluation leaves 0 there and not a partial result. The evaluator
// keeps pointers into expr, which must stay valid during the call.
DDS_Long DDS_ExpressionEvaluator_evaluate(DDS_ExpressionEvaluator *self, DDS_Long *result, const char *expr) {
  const char *const METHOD_NAME = "DDS_ExpressionEvaluator_evaluate";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || result == ((void *)0) || expr == ((void *)0),
                      return DDS_EXPRESSION_INVALID_ARGUMENT);
  *result = 0;
  self->start = expr;
  self->cursor = expr;
  self->depth = 0;
  DDS_Long code = DDS_ExpressionEvaluator_get_next_token(self);
  // Blank or empty text makes get_next_token return OK with an empty token, so the token has to be
  // tested and not just the code.
  if (self->token[0] == '\0') {
    return syntaxError(self, METHOD_NAME, "empty expression");
  }
  if (code != DDS_EXPRESSION_OK) {
    return code;
  }
  int32_t value = 0;
  code = parseExpression(self, &value);
  if (code == DDS_EXPRESSION_OK) {
    *result = value;
  }
  return code;
}

// The name lookup for expressions inside a type. For a union, the enumerators of its discriminator
// come before constants of the same name, so a case label RED means the enumerator.
DDS_Long DDS_XMLTypeCode_get_const_value(DDS_ExpressionEvaluator *self, DDS_Long *value, const char *name,
                                         void *userData) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_get_const_value";
  if (self == nullptr || value == nullptr || name == nullptr || userData == nullptr) {
    return DDS_EXPRESSION_UNRESOLVED;
  }
  // The cast is unchecked: this callback must be paired with a DDS_XMLTypeCode as userData, as
  // DDS_XMLTypeCode_evaluate_expression does.
  DDS_XMLTypeCode *typeObject = static_cast<DDS_XMLTypeCode *>(userData);
  if (typeObject->typeCode != nullptr) {
    DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
    DDS_TCKind kind = DDS_TypeCode_kind(typeObject->typeCode, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      return lookupFailure(self, METHOD_NAME, "failed to retrieve type-code kind");
    }
    if (kind == DDS_TK_UNION) {
      DDS_Long code = lookUpDiscriminatorEnumerator(self, METHOD_NAME, value, name, typeObject->typeCode);
      // Only -1, no such enumerator, falls through to the constants. A match ends the search, and
      // so does a discriminator type that could not be read.
      if (code >= 0) {
        return code;
      }
    }
  }
  return lookUpConstant(self, METHOD_NAME, value, name, &typeObject->parent);
}

// The name lookup for the text of a constant. It searches constants only, starting from the object
// in userData; enumerators are not considered.
DDS_Long DDS_XMLConst_get_const_value(DDS_ExpressionEvaluator *self, DDS_Long *value, const char *name,
                                      void *userData) {
  if (self == nullptr || value == nullptr || name == nullptr || userData == nullptr) {
    return DDS_EXPRESSION_UNRESOLVED;
  }
  return lookUpConstant(self, "DDS_XMLConst_get_const_value", value, name, static_cast<DDS_XMLObject *>(userData));
}

namespace {

// Runs one evaluation with an evaluator of its own, which is deleted on success and failure alike.
// The scope must point to the type that the lookup function casts it to, because the compiler
// cannot check this through void.
DDS_Long evaluateInScope(const char *method, DDS_ExpressionEvaluator_GetVariableValueFunction lookup, void *scope,
                         DDS_Long *result, const char *text, DDS_Boolean reportUnresolved, DDS_Long line) {
  DDS_ExpressionEvaluator *evaluator = DDS_ExpressionEvaluator_new(lookup, scope, reportUnresolved);
  if (evaluator == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_CREATION_FAILURE_s, "const expression evaluator");
    return DDS_EXPRESSION_RESOURCE_ERROR;
  }
  DDS_Long code = DDS_ExpressionEvaluator_evaluate(evaluator, result, text);
  // A syntax error is logged with its line even in a quiet attempt, since later definitions cannot
  // cure it. An unresolved name is logged only on request; in a quiet attempt the caller learns of
  // it from the code alone.
  if (code == DDS_EXPRESSION_SYNTAX_ERROR || (code == DDS_EXPRESSION_UNRESOLVED && reportUnresolved)) {
    DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, static_cast<int>(line),
                 "error evaluating const expression");
  } else if (code != DDS_EXPRESSION_OK && code != DDS_EXPRESSION_UNRESOLVED) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_ANY_s, "error evaluating const expression");
  }
  DDS_ExpressionEvaluator_delete(evaluator);
  return code;
}

}  // namespace

DDS_Long DDS_XMLTypeCode_evaluate_expression(DDS_XMLTypeCode *self, DDS_Long *result, const char *text,
                                             DDS_Boolean reportUnresolved, DDS_Long line) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_evaluate_expression";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || result == ((void *)0) || text == ((void *)0),
                      return DDS_EXPRESSION_INVALID_ARGUMENT);
  return evaluateInScope(METHOD_NAME, DDS_XMLTypeCode_get_const_value, self, result, text, reportUnresolved, line);
}

// Evaluates the stored text and, on success, records the value and marks the constant resolved. On
// failure both fields keep their contents, so the call can be repeated once more names are known.
DDS_Long DDS_XMLConst_evaluate_expression(DDS_XMLConst *self, DDS_Boolean reportUnresolved, DDS_Long line) {
  const char *const METHOD_NAME = "DDS_XMLConst_evaluate_expression";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || self->valueText == ((void *)0),
                      return DDS_EXPRESSION_INVALID_ARGUMENT);
  DDS_Long value = 0;
  // The constant travels as void and is read back as a DDS_XMLObject, which works only while
  // parent is the first member of DDS_XMLConst.
  DDS_Long code =
      evaluateInScope(METHOD_NAME, DDS_XMLConst_get_const_value, self, &value, self->valueText, reportUnresolved, line);
  if (code == DDS_EXPRESSION_OK) {
    self->value = value;
    self->isResolved = 1;
  }
  return code;
}

// The comparison is exact and case-sensitive. The 64-bit, floating-point and string types are not
// in the list, so constants of those types are not evaluated and keep just their text.
DDS_Boolean DDS_XMLConst_is_integral_type_name(const char *typeName) {
  static const char *const kIntegral[] = {"boolean", "octet",  "byte",  "char",   "char8",  "short",
                                          "int16",   "unsignedShort", "uint16", "wchar", "char16", "char32",
                                          "long",    "int32",  "unsignedLong", "uint32"};
  if (typeName == nullptr) {
    return 0;
  }
  for (const char *name : kIntegral) {
    if (std::strcmp(name, typeName) == 0) {
      return 1;
    }
  }
  return 0;
}

// Guards the casts from DDS_XMLObject to DDS_XMLConst. The tag alone is not enough: the class must
// also create its objects with DDS_XMLConst_new, so that the memory really has that layout.
DDS_Boolean DDS_XMLConst_is_const_object(const DDS_XMLObject *object) {
  if (object == nullptr || object->extensionClass == nullptr || object->initializationMarker != kInitialized) {
    return 0;
  }
  const char *tag = tagOf(object);
  return tag != nullptr && std::strcmp(tag, "const") == 0 && object->extensionClass->newObject == DDS_XMLConst_new;
}

// Checks the type a nonBasic constant names and sets its isIntegral; it does not evaluate the
// value. It serves both as the callback of a queued symbol and, called directly, for a type that
// is already known.
DDS_Boolean DDS_XMLTypeCode_validateConstTypeSymbol(DDS_XMLSymbol *symbol) {
  const char *const METHOD_NAME = "DDS_XMLTypeCode_validateConstTypeSymbol";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      symbol == ((void *)0) || symbol->referrer == ((void *)0) || symbol->resolved == ((void *)0),
                      return 0);
  if (!DDS_XMLConst_is_const_object(symbol->referrer)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_PRECONDITION_s, "referrer is not a constant");
    return 0;
  }
  DDS_XMLConst *constant = reinterpret_cast<DDS_XMLConst *>(symbol->referrer);
  const char *tag = tagOf(symbol->resolved);
  // The tag is checked before resolved is cast to a DDS_XMLTypeCode. An enumeration or structure
  // named directly is refused here, while a typedef of an enumeration is accepted.
  if (tag == nullptr || std::strcmp(tag, "typedef") != 0) {
    char message[kMessageSize];
    const char *name = symbol->name != nullptr ? symbol->name : "";
    if (std::strlen(name) >= 232) {
      std::snprintf(message, sizeof(message), "type is not a typedef");
    } else {
      std::snprintf(message, sizeof(message), "type '%s' is not typedef", name);
    }
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, static_cast<int>(symbol->line),
                 message);
    return 0;
  }
  const DDS_TypeCode *type = reinterpret_cast<DDS_XMLTypeCode *>(symbol->resolved)->typeCode;
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // Starting with the alias kind lets the loop run its first pass. For a typedef of a typedef of
  // long it sees alias, alias and long, and leaves with the kind of long.
  DDS_TCKind kind = DDS_TK_ALIAS;
  // The typedef itself is an alias: follow it and every alias it stands for (bounded, so that a
  // malformed chain cannot loop).
  for (int hops = 0; type != nullptr && kind == DDS_TK_ALIAS; ++hops) {
    kind = DDS_TypeCode_kind(type, &ex);
    if (ex != DDS_EXCEPTION_NONE) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "typecode kind");
      return 0;
    }
    if (kind != DDS_TK_ALIAS) {
      break;
    }
    type = DDS_TypeCode_content_type(type, &ex);
    if (ex != DDS_EXCEPTION_NONE || hops > 1000) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "typecode content");
      return 0;
    }
  }
  // A typedef without a type code, or an alias that leads to none, is accepted as not integral, so
  // the constant keeps its text and is not evaluated.
  if (type == nullptr) {
    constant->isIntegral = 0;
    return 1;
  }
  switch (kind) {
    case DDS_TK_SHORT:
    case DDS_TK_LONG:
    case DDS_TK_USHORT:
    case DDS_TK_ULONG:
    case DDS_TK_BOOLEAN:
    case DDS_TK_CHAR:
    case DDS_TK_OCTET:
    case DDS_TK_ENUM:
    case DDS_TK_WCHAR:
      constant->isIntegral = 1;
      return 1;
    case DDS_TK_FLOAT:
    case DDS_TK_DOUBLE:
    case DDS_TK_STRING:
    // The 64-bit integers count as not integral because the evaluator works in 32 bits.
    case DDS_TK_LONGLONG:
    case DDS_TK_ULONGLONG:
    case DDS_TK_LONGDOUBLE:
    case DDS_TK_WSTRING:
      constant->isIntegral = 0;
      return 1;
    // Structures, unions, sequences and other kinds cannot be the type of a constant, so they fail
    // the check.
    default:
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, static_cast<int>(symbol->line),
                   "unexpected type");
      return 0;
  }
}

// Fills the constant from its attributes. A basic type name settles isIntegral at once, whereas
// "nonBasic" needs a typedef to be found. Evaluation comes last because it depends on isIntegral.
// Returns 1 also when the value or the type was queued for later.
DDS_Boolean DDS_XMLConst_initialize(DDS_XMLConst *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, const char **attr,
                                    DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLConst_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // An object that is already initialised is left as it is, so a second call does not leak its
  // strings.
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parent) DDS_XMLObject();
  // The fields are cleared before anything can fail, so that DDS_XMLConst_finalize finds null and
  // not garbage in the strings that were not copied.
  self->isIntegral = 0;
  self->isResolved = 0;
  self->valueText = nullptr;
  self->value = 0;
  self->typeName = nullptr;
  self->nonBasicTypeName = nullptr;
  // Nothing is owned yet at this point, so a failure returns directly and not through the clean-up
  // at the end.
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML const object");
    return 0;
  }
  bool ok = copyRequiredAttribute(METHOD_NAME, attr, "value", &self->valueText, context) &&
            copyRequiredAttribute(METHOD_NAME, attr, "type", &self->typeName, context);
  if (ok && std::strcmp(self->typeName, "nonBasic") != 0) {
    self->isIntegral = DDS_XMLConst_is_integral_type_name(self->typeName);
  } else if (ok) {
    ok = copyRequiredAttribute(METHOD_NAME, attr, "nonBasicTypeName", &self->nonBasicTypeName, context);
    if (ok) {
      DDS_XMLObject *found = DDS_XMLObject_lookup(&self->parent, self->nonBasicTypeName);
      const char *tag = found != nullptr ? tagOf(found) : nullptr;
      // The test for unresolved symbols casts the object to a DDS_XMLTypeCode, so the tag is
      // checked first. Something found that is no typedef goes to the immediate check below, which
      // refuses it.
      bool typedefFound = tag != nullptr && std::strcmp(tag, "typedef") == 0;
      if (found == nullptr ||
          (typedefFound && DDS_XMLTypeCode_has_unresolved_symbols(reinterpret_cast<DDS_XMLTypeCode *>(found)))) {
        // The type is defined further down (or waits on one that is): the end of the enclosing
        // `types` element checks it and evaluates the value.
        ok = addSymbol(METHOD_NAME, DDS_XML_SYMBOL_CONST_TYPE, self, self->nonBasicTypeName,
                       DDS_XMLTypeCode_validateConstTypeSymbol, DDS_XMLTypeCode_reportNotFoundTypeSymbol, context);
        if (ok) {
          // Returns without evaluating, because isIntegral is still 0 and its real value depends
          // on the type that was queued.
          return 1;
        }
      } else {
        // A temporary record gives an already known type the same check as a queued one. It
        // borrows its pointers and is not added to the context's list.
        DDS_XMLSymbol check = {};
        check.kind = DDS_XML_SYMBOL_CONST_TYPE;
        check.referrer = &self->parent;
        check.name = self->nonBasicTypeName;
        check.line = DDS_XMLContext_get_current_line_number(context);
        check.resolved = found;
        ok = DDS_XMLTypeCode_validateConstTypeSymbol(&check);
      }
    }
  }
  // The first attempt is quiet, because a constant may refer to one defined further down.
  if (ok && self->isIntegral) {
    DDS_Long code =
        DDS_XMLConst_evaluate_expression(self, 0, DDS_XMLContext_get_current_line_number(context));
    if (code == DDS_EXPRESSION_UNRESOLVED) {
      // isResolved stays 0, so lookUpConstant does not hand out this 1 and DDS_XMLConst_save
      // writes the original text. A later successful evaluation overwrites it.
      self->value = 1;
      ok = addSymbol(METHOD_NAME, DDS_XML_SYMBOL_EXPRESSION, self, self->valueText, nullptr, nullptr, context);
    } else if (code != DDS_EXPRESSION_OK) {
      DDSLog_error(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, "error evaluating const expression");
      ok = false;
    }
  }
  if (!ok) {
    // Every failure after the base object was initialised comes here, so the strings copied so far
    // are released.
    DDS_XMLConst_finalize(self);
    return 0;
  }
  return 1;
}

// Releases the strings and then the base object; the memory of the constant itself stays with the
// caller. The marker test skips an object whose initialisation did not get far enough to own
// anything.
void DDS_XMLConst_finalize(DDS_XMLConst *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLConst_finalize", self == ((void *)0), return);
  if (self->parent.initializationMarker != kInitialized) {
    return;
  }
  DDS_String_free(self->valueText);
  DDS_String_free(self->typeName);
  DDS_String_free(self->nonBasicTypeName);
  self->valueText = nullptr;
  self->typeName = nullptr;
  self->nonBasicTypeName = nullptr;
  DDS_XMLObject_finalize(&self->parent);
}

// Allocates and initialises a constant for the parser. The result points to the embedded parent,
// which the other functions cast back to a DDS_XMLConst, or is null on failure.
DDS_XMLObject *DDS_XMLConst_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLConst_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLConst *self = DDS_XMLTypeElement_allocate<DDS_XMLConst>(
      "struct DDS_XMLConst", METHOD_NAME, "XML const object", context, [&](DDS_XMLConst *object) {
        return DDS_XMLConst_initialize(object, extensionClass, parentObject,
                                       DDS_XMLHelper_get_attribute_value(attr, "name"), attr, context);
      });
  return self == nullptr ? nullptr : &self->parent;
}

void DDS_XMLConst_delete(DDS_XMLObject *self) {
  DDS_XMLTypeElement_release(self, "DDS_XMLConst_delete", DDS_XMLConst_finalize);
}

// Everything a constant needs is in its attributes and has been read by DDS_XMLConst_initialize,
// so nested tags and element text are ignored here and in the end-tag handler.
void DDS_XMLConst_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLConst_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

// Writes the constant as one empty element. Nothing is written after an earlier failure of the
// same save or when the object is marked as suppressed.
void DDS_XMLConst_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLConst_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  DDS_XMLConst *constant = reinterpret_cast<DDS_XMLConst *>(self);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<const name=\"");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  DDS_XMLHelper_save_freeform(dst, "\" type=\"");
  DDS_XMLHelper_save_attribute_textI(dst, constant->typeName);
  DDS_XMLHelper_save_freeform(dst, "\"");
  if (constant->nonBasicTypeName != nullptr) {
    DDS_XMLHelper_save_freeform(dst, " nonBasicTypeName=\"");
    DDS_XMLHelper_save_attribute_textI(dst, constant->nonBasicTypeName);
    DDS_XMLHelper_save_freeform(dst, "\"");
  }
  // A resolved constant is saved as its number and not as its expression: value="2 + 3" comes back
  // as value="5", and references to other constants are replaced by the result.
  if (constant->isResolved) {
    DDS_XMLHelper_save_freeform(dst, " value=\"%d\"/>\n", static_cast<int>(constant->value));
  } else {
    // A constant that is not integral has no evaluated value: its text is written back.
    DDS_XMLHelper_save_freeform(dst, " value=\"");
    DDS_XMLHelper_save_attribute_textI(dst, constant->valueText);
    DDS_XMLHelper_save_freeform(dst, "\"/>\n");
  }
}
