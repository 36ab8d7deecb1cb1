/*
 * Parses two filter texts into rows of terms, then tries the rows in pairs until one pair can hold
 * together. The parser builds no tree: parse takes one term at a time through parseTerm and adds,
 * copies or starts rows as the connectors demand, with its whole state in Parser. rowsCompatible
 * then compares the terms that share a field, as patterns or as numbers. Each term is linked into
 * the rows before the next step that can fail, so a failed parse can free everything from the
 * first row. A failed parse or an undecidable value leads to the answer 1.
 */
#include "containers/sql_expression.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <type_traits>

#include "containers/pattern_intersection.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_SQL_EXPRESSION;
// The helpers log under the public function's name, so every parse error appears as coming from
// that one call.
const char *const PARSE_METHOD = "REDAString_parseSQLExpression";

using Term = REDASqlExpressionTerm;

// The parser's state: the current row R and term T, the in-parentheses flag, and the rows G (first
// row of the current top-level alternative), E (its last row) and D (first row that receives
// copies of new terms).
struct Parser {
  // Next unread character. The text is never changed, so tokens are a start and a length, without
  // a NUL of their own, until storeTexts copies them.
  const char *p;
  char separator;
  const REDASqlExpressionParameters *parameters;
  // Head of the row list for the whole parse: new rows go in after R, never before this one, so
  // freeing from here reaches them all.
  Term *first;
  Term *R;
  Term *T;
  // Along nextRow, G comes no later than E, and neither D nor E lies beyond R. cloneBranches and
  // the copy loop in parse walk these ranges and rely on that order to stop.
  Term *G;
  Term *E;
  Term *D;
  bool inParentheses;
  int32_t rowCount;
  int32_t termCount;
};

// Only logs; the caller still has to return its own failure.
void parseError(uint32_t level, const char *text) {
  QEXLog_emit(REDALog_g_module, SUB, level, PARSE_METHOD, &QEX_LOG_ANY_FAILURE_s, text);
}

void skipSeparators(Parser &ps) {
  // The test for NUL matters when the separator is itself NUL: without it the loop would run past
  // the end of the text.
  while (*ps.p == ps.separator && *ps.p != '\0') {
    ++ps.p;
  }
}

// A fresh empty term, counted against the limit; null (logged) when none can be had.
Term *newTerm(Parser &ps) {
  if (ps.termCount >= REDA_SQL_EXPRESSION_TERM_COUNT_MAX) {
    parseError(QEXLog_LEVEL_WARNING, "expression too complex");
    return nullptr;
  }
  // No field is filled in here. The parser relies on the structure arriving zeroed, since lists
  // end at a null nextTerm and an unset rowGroupMark or fieldName is tested against null.
  Term *t = nullptr;
  if (QEXOsapiHeap_allocateStructure(&t, "struct REDASqlExpressionTerm") == nullptr) {
    return nullptr;
  }
  ++ps.termCount;
  return t;
}

Term *copyOf(Parser &ps, const Term *source) {
  Term *t = newTerm(ps);
  if (t != nullptr) {
    // The pointers are shared, not the texts, so a term must be copied only after parseTerm has
    // filled it. The links stay null for the caller to set.
    t->fieldName = source->fieldName;
    t->value = source->value;
    t->upperValue = source->upperValue;
    t->opcode = source->opcode;
    t->isCopy = 1;
  }
  return t;
}

// row must be the first term of its row, because rowTail is kept up to date only there. Following
// it makes appending independent of the row's length.
void appendToRow(Term *row, Term *t) {
  row->rowTail->nextTerm = t;
  row->rowTail = t;
}

// Makes t a row of its own, linked after row `after`; fails (logged) past the row limit.
bool insertRowAfter(Parser &ps, Term *after, Term *t) {
  t->rowTail = t;
  t->nextRow = after->nextRow;
  after->nextRow = t;
  // The row is linked before the limit is tested, so a refused row is still freed with the others.
  // The first row is counted at the start of the parse, so exactly 1024 rows pass.
  if (++ps.rowCount > REDA_SQL_EXPRESSION_ROW_COUNT_MAX) {
    parseError(QEXLog_LEVEL_WARNING, "expression too complex");
    return false;
  }
  return true;
}

// Token end: the next separator, or the text's end when allowed (else null).
const char *tokenEnd(const Parser &ps, bool endAllowed) {
  const char *q = std::strchr(ps.p, ps.separator);
  if (q == nullptr && endAllowed) {
    q = ps.p + std::strlen(ps.p);
  }
  return q;
}

// The length is compared first because op isn't terminated: for ">= 5" it is 2, which keeps ">="
// apart from ">". The words match in either case; -1 means no operator.
int opcodeOf(const char *op, size_t length) {
  switch (length) {
    case 1:
      if (op[0] == '=') return REDA_SQL_OPCODE_EQUAL;
      if (op[0] == '>') return REDA_SQL_OPCODE_GREATER;
      if (op[0] == '<') return REDA_SQL_OPCODE_LESS;
      break;
    case 2:
      if (op[0] == '<' && op[1] == '>') return REDA_SQL_OPCODE_NOT_EQUAL;
      if (op[0] == '>' && op[1] == '=') return REDA_SQL_OPCODE_GREATER_EQUAL;
      if (op[0] == '<' && op[1] == '=') return REDA_SQL_OPCODE_LESS_EQUAL;
      break;
    case 5:
      if (strncasecmp(op, "MATCH", 5) == 0) return REDA_SQL_OPCODE_MATCH;
      break;
    case 7:
      if (strncasecmp(op, "BETWEEN", 7) == 0) return REDA_SQL_OPCODE_BETWEEN;
      break;
    default:
      break;
  }
  return -1;
}

// A value as a text span; a parameter reference ("%" and a decimal index) becomes the parameter's
// text. upper selects the log level of a parameter refused by a publisher-side expression.
bool resolveValue(const Parser &ps, const char **start, size_t *length, bool upper) {
  // Only a leading "%" marks a reference, so a quoted '%0' stays plain text.
  if (*length == 0 || (*start)[0] != '%') {
    return true;
  }
  if (ps.parameters == nullptr) {
    parseError(upper ? QEXLog_LEVEL_WARNING : QEXLog_LEVEL_ERROR, "publisher filter does not support parameters");
    return false;
  }
  int64_t index = 0;
  size_t i = 1;
  // Stopping as soon as the index reaches the count keeps a long run of digits from overflowing.
  // With 3 parameters, "%25" stops once index is 25 and is refused below.
  for (; i < *length && (*start)[i] >= '0' && (*start)[i] <= '9'; ++i) {
    index = index * 10 + ((*start)[i] - '0');
    if (index >= ps.parameters->count) {
      break;
    }
  }
  // Refuses a lone "%" (i is still 1), trailing characters as in "%1x", and an index outside the
  // list. With a count of 0 even "%0" fails.
  if (i == 1 || i != *length || index >= ps.parameters->count || ps.parameters->parameters == nullptr) {
    parseError(QEXLog_LEVEL_WARNING, "parameter index exceeds number of parameters");
    return false;
  }
  const char *text = ps.parameters->parameters;
  // The texts lie end to end, so the index is reached by stepping over each earlier text and its
  // NUL: "%2" skips two.
  for (int64_t k = 0; k < index; ++k) {
    text += std::strlen(text) + 1;
  }
  *start = text;
  *length = std::strlen(text);
  return true;
}

// Gives T its texts in one heap block: field, value and upper value, each NUL-terminated.
bool storeTexts(Term *t, const char *field, size_t fieldLength, const char *value, size_t valueLength,
                const char *upper, size_t upperLength) {
  // For field "x", value "10" and upper "20" the total is 2 + 3 + 3 = 8 bytes, with the value at
  // offset 2 and the upper value at 5. One block means that freeing fieldName frees all three.
  size_t total = fieldLength + 1 + valueLength + 1 + (upper != nullptr ? upperLength + 1 : 0);
  char *block = nullptr;
  if (QEXOsapiHeap_allocateString(&block, total - 1) == nullptr) {
    return false;
  }
  std::memcpy(block, field, fieldLength);
  block[fieldLength] = '\0';
  char *v = block + fieldLength + 1;
  std::memcpy(v, value, valueLength);
  v[valueLength] = '\0';
  t->fieldName = block;
  t->value = v;
  if (upper != nullptr) {
    char *u = v + valueLength + 1;
    std::memcpy(u, upper, upperLength);
    u[upperLength] = '\0';
    t->upperValue = u;
  }
  t->isCopy = 0;
  return true;
}

// Parses one term into T; *closing is set when a ")" was glued to its last value.
bool parseTerm(Parser &ps, bool *closing) {
  // One level only: the first "(" sets the flag, so a second one, as in "((", is refused on the
  // next turn.
  while (*ps.p == '(') {
    if (ps.inParentheses) {
      parseError(QEXLog_LEVEL_WARNING, "parenthesis complexity exceeded for match");
      return false;
    }
    ps.inParentheses = true;
    ++ps.p;
    skipSeparators(ps);
  }
  const char *field = ps.p;
  // Field and operator must each be followed by a separator, so "x=1" is read as one unfinished
  // field and fails. Only the last value may end with the text.
  const char *q = tokenEnd(ps, false);
  if (q == nullptr) {
    parseError(QEXLog_LEVEL_ERROR, "syntax error partial term");
    return false;
  }
  const size_t fieldLength = static_cast<size_t>(q - field);
  ps.p = q;
  skipSeparators(ps);
  const char *op = ps.p;
  q = tokenEnd(ps, false);
  if (q == nullptr) {
    parseError(QEXLog_LEVEL_ERROR, "syntax error missing operand");
    return false;
  }
  const int opcode = opcodeOf(op, static_cast<size_t>(q - op));
  if (opcode < 0) {
    parseError(QEXLog_LEVEL_ERROR, "syntax error no match for opcode");
    return false;
  }
  ps.p = q;
  skipSeparators(ps);
  const char *value = ps.p;
  q = tokenEnd(ps, true);
  size_t valueLength = static_cast<size_t>(q - value);
  ps.p = q;
  const char *upper = nullptr;
  size_t upperLength = 0;
  if (opcode == REDA_SQL_OPCODE_BETWEEN) {
    skipSeparators(ps);
    if (strncasecmp(ps.p, "AND ", 4) != 0) {
      parseError(QEXLog_LEVEL_ERROR, "syntax error missing AND from BETWEEN range");
      return false;
    }
    ps.p += 4;
    skipSeparators(ps);
    upper = ps.p;
    q = tokenEnd(ps, true);
    upperLength = static_cast<size_t>(q - upper);
    ps.p = q;
  }
  // A ")" glued to the last value closes the group.
  size_t &lastLength = upper != nullptr ? upperLength : valueLength;
  const char *last = upper != nullptr ? upper : value;
  *closing = lastLength > 0 && last[lastLength - 1] == ')';
  if (*closing) {
    --lastLength;
  }
  // The glued ")" has to be off by now: "%0)" would otherwise be refused as a reference with
  // trailing characters.
  if (!resolveValue(ps, &value, &valueLength, false)) {
    return false;
  }
  if (upper != nullptr && !resolveValue(ps, &upper, &upperLength, true)) {
    return false;
  }
  if (!storeTexts(ps.T, field, fieldLength, value, valueLength, upper, upperLength)) {
    return false;
  }
  ps.T->opcode = opcode;
  return true;
}

// Every row from G through E gets a clone of its terms up to its mark, appended after R; the clone
// of G becomes D and the last clone R.
bool cloneBranches(Parser &ps) {
  Term *firstClone = nullptr;
  for (Term *row = ps.G;; row = row->nextRow) {
    // The inner loop ends only on meeting the mark; without one it would run off the end of the
    // row.
    if (row->rowGroupMark == nullptr) {
      parseError(QEXLog_LEVEL_WARNING, "attempt to clone empty branch");
      return false;
    }
    Term *clone = nullptr;
    for (Term *t = row;; t = t->nextTerm) {
      Term *c = copyOf(ps, t);
      if (c == nullptr) {
        return false;
      }
      if (clone == nullptr) {
        clone = c;
        // The clone joins the list with its first term, so a failure while copying the rest leaves
        // nothing outside the list to leak.
        if (!insertRowAfter(ps, ps.R, clone)) {
          return false;
        }
        ps.R = clone;
      } else {
        appendToRow(clone, c);
      }
      if (t == row->rowGroupMark) {
        break;
      }
    }
    // The clone holds nothing past the original's mark, so its last term is its own mark.
    clone->rowGroupMark = clone->rowTail;
    if (firstClone == nullptr) {
      firstClone = clone;
    }
    // Tested after the row is cloned, so E is included. Clones are linked after R, which is E or a
    // later row, so the walk never reaches its own clones.
    if (row == ps.E) {
      break;
    }
  }
  ps.D = firstClone;
  return true;
}

// On each turn T is an empty term already linked at the end of R; the turn fills it, handles a
// closing parenthesis, reads the connector and links the next empty term.
bool parse(Parser &ps) {
  skipSeparators(ps);
  for (;;) {
    bool closing = false;
    if (!parseTerm(ps, &closing)) {
      return false;
    }
    // Terms inside parentheses leave the mark alone, so an OR in the group copies a row without
    // the group's own terms.
    if (!ps.inParentheses) {
      ps.R->rowGroupMark = ps.T;
    }
    // T itself sits in R, so only the rows from D up to R need a copy. In "(x = 1 OR y = 2) AND z
    // = 3", z is parsed into the y row and copied into the x row.
    for (Term *row = ps.D; row != nullptr && row != ps.R; row = row->nextRow) {
      Term *c = copyOf(ps, ps.T);
      if (c == nullptr) {
        return false;
      }
      appendToRow(row, c);
      if (!ps.inParentheses) {
        row->rowGroupMark = c;
      }
    }
    skipSeparators(ps);
    if (closing || *ps.p == ')') {
      if (!closing) {
        ++ps.p;
      }
      skipSeparators(ps);
      if (!ps.inParentheses) {
        parseError(QEXLog_LEVEL_WARNING, "unmatched parenthesis");
        return false;
      }
      // After the group, ANDed terms must reach every row of the current alternative, hence D
      // returns to G; E moves to R so that a later group clones all those rows.
      ps.D = ps.G;
      ps.E = ps.R;
      ps.inParentheses = false;
    }
    if (*ps.p == '\0') {
      return true;
    }
    bool isOr;
    if (strncasecmp(ps.p, "OR ", 3) == 0) {
      isOr = true;
      ps.p += 3;
    } else if (strncasecmp(ps.p, "AND ", 4) == 0) {
      isOr = false;
      ps.p += 4;
    } else if (strncasecmp(ps.p, "NOT ", 4) == 0) {
      parseError(QEXLog_LEVEL_WARNING, "NOT connector unsupported");
      return false;
    } else {
      parseError(QEXLog_LEVEL_WARNING, "no match for connector verb");
      return false;
    }
    skipSeparators(ps);
    // A marked G means terms precede the group, and they must hold for each alternative. In "x = 1
    // AND (y = 2 OR z = 3)" the OR clones the row up to x, and z is then appended to the clone:
    // the rows are x, y and x, z.
    const bool groupMarked = ps.G->rowGroupMark != nullptr;
    if (isOr && ps.inParentheses && groupMarked && !cloneBranches(ps)) {
      return false;
    }
    Term *next = newTerm(ps);
    if (next == nullptr) {
      return false;
    }
    if (!isOr || (ps.inParentheses && groupMarked)) {
      appendToRow(ps.R, next);
    } else {
      // An OR outside parentheses starts a new alternative; moving all three marks here keeps
      // later terms out of the earlier rows.
      if (!ps.inParentheses) {
        ps.G = ps.D = ps.E = next;
      }
      if (!insertRowAfter(ps, ps.R, next)) {
        return false;
      }
      ps.R = next;
      // An alternative inside parentheses with nothing before the group is a row of its own:
      // later terms of the group belong to it alone, not to the earlier alternatives' rows.
      if (ps.inParentheses) {
        ps.D = next;
      }
    }
    ps.T = next;
    // Text ending right after a connector is accepted. The last term stays empty with a null
    // fieldName, which rowsCompatible skips.
    if (*ps.p == '\0') {
      return true;
    }
  }
}

// Reads a whole value; integers are decimal (a leading zero is not an octal mark). False when the
// text is empty, has characters after the number, or is out of range.
template <typename T>
bool readNumber(const char *text, T *out) {
  if (text == nullptr || *text == '\0') {
    return false;
  }
  char *end = nullptr;
  // The conversions set errno on a range error but don't clear it on success, so an older value
  // would look like a failure.
  errno = 0;
  if constexpr (std::is_floating_point_v<T>) {
    *out = std::strtod(text, &end);
  } else {
    *out = std::strtoll(text, &end, 10);
  }
  return errno == 0 && end != text && *end == '\0';
}

// The intersection table of two comparison terms, L the one with the smaller opcode.
template <typename T>
int compareTerms(int lop, int hop, T l, T l2, T h, T h2) {
  // As lop is never above hop, each pair of operators appears once, and pairs left to a default
  // answer 1. Strict bounds exclude the shared end: "> 5" with "< 5" tests 5 < 5 and gives 0,
  // while ">= 5" with "<= 5" gives 1.
  switch (lop) {
    case REDA_SQL_OPCODE_EQUAL:
      switch (hop) {
        case REDA_SQL_OPCODE_EQUAL: return l == h;
        case REDA_SQL_OPCODE_NOT_EQUAL: return l != h;
        case REDA_SQL_OPCODE_GREATER: return l > h;
        case REDA_SQL_OPCODE_LESS: return l < h;
        case REDA_SQL_OPCODE_GREATER_EQUAL: return l >= h;
        case REDA_SQL_OPCODE_LESS_EQUAL: return l <= h;
        case REDA_SQL_OPCODE_BETWEEN: return h <= l && l <= h2;
        default: return 1;
      }
    case REDA_SQL_OPCODE_GREATER:
      switch (hop) {
        case REDA_SQL_OPCODE_LESS: return l < h;
        case REDA_SQL_OPCODE_LESS_EQUAL: return l < h;
        case REDA_SQL_OPCODE_BETWEEN: return l < h2;
        default: return 1;
      }
    case REDA_SQL_OPCODE_LESS:
      switch (hop) {
        case REDA_SQL_OPCODE_GREATER_EQUAL: return h < l;
        case REDA_SQL_OPCODE_BETWEEN: return h < l;
        default: return 1;
      }
    case REDA_SQL_OPCODE_GREATER_EQUAL:
      switch (hop) {
        case REDA_SQL_OPCODE_LESS_EQUAL: return l <= h;
        case REDA_SQL_OPCODE_BETWEEN: return l <= h2;
        default: return 1;
      }
    case REDA_SQL_OPCODE_LESS_EQUAL:
      return hop == REDA_SQL_OPCODE_BETWEEN ? (h <= l) : 1;
    case REDA_SQL_OPCODE_BETWEEN:
      return !(l2 < h || h2 < l);
    default:
      return 1;  // "<>" meets everything
  }
}

template <typename T>
int numericIntersect(const Term *L, const Term *H) {
  const bool lRange = L->opcode == REDA_SQL_OPCODE_BETWEEN;
  const bool hRange = H->opcode == REDA_SQL_OPCODE_BETWEEN;
  // l2 and h2 stay zero unless their term is a BETWEEN, and compareTerms reads them only in that
  // case.
  T l{}, l2{}, h{}, h2{};
  if (!readNumber(L->value, &l) || !readNumber(H->value, &h) || (lRange && !readNumber(L->upperValue, &l2)) ||
      (hRange && !readNumber(H->upperValue, &h2))) {
    return 1;  // not a number as a whole: undecidable
  }
  return compareTerms<T>(L->opcode, H->opcode, l, l2, h, h2);
}

// Two rows can hold together unless some pair of terms on the same field cannot.
bool rowsCompatible(const Term *writerRow, const Term *readerRow) {
  // Terms are compared only across the two rows, never within one, so a row that contradicts
  // itself, such as "x > 5 AND x < 3", still passes against a row on other fields.
  for (const Term *w = writerRow; w != nullptr; w = w->nextTerm) {
    if (w->fieldName == nullptr) {
      continue;
    }
    for (const Term *r = readerRow; r != nullptr; r = r->nextTerm) {
      if (r->fieldName == nullptr || strcasecmp(w->fieldName, r->fieldName) != 0) {
        continue;
      }
      // A pattern against a comparison takes the other branch, where the opcode range check
      // answers 1.
      if (w->opcode == REDA_SQL_OPCODE_MATCH && r->opcode == REDA_SQL_OPCODE_MATCH) {
        int flags = REDA_FNMATCH_NOESCAPE | REDA_FNMATCH_PATHNAME;
        if (!REDAString_hasIntersectingPatternElement(w->value, r->value, ',', &flags)) {
          return false;
        }
      } else if (!REDAString_numericTermsIntersect(w, r)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// Counts marks without checking where they stand. "5+" passes here and is turned down later by
// readNumber; "-1e-5" has two signs and fails. Either way the terms end up undecided.
int REDAString_isNumber(const char *text, int *isFloating) {
  bool dot = false;
  bool sign = false;
  bool exponent = false;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c >= '0' && *c <= '9') {
      continue;
    }
    if (*c == '.' && !dot) {
      dot = true;
    } else if ((*c == '+' || *c == '-') && !sign) {
      sign = true;
    } else if ((*c == 'e' || *c == 'E') && !exponent) {
      exponent = true;
    } else {
      return 0;
    }
  }
  // Only ever set, never cleared, so one variable can gather the answer over several calls; the
  // caller must start it at 0.
  if (isFloating != nullptr && (dot || exponent)) {
    *isFloating = 1;
  }
  return 1;
}

int REDAString_numericTermsIntersect(const REDASqlExpressionTerm *a, const REDASqlExpressionTerm *b) {
  // Puts the smaller opcode first, as compareTerms requires; the answer doesn't depend on the
  // argument order.
  const Term *L = a->opcode <= b->opcode ? a : b;
  const Term *H = L == a ? b : a;
  if (L->opcode < REDA_SQL_OPCODE_EQUAL || H->opcode > REDA_SQL_OPCODE_BETWEEN) {
    return 1;  // a pattern against a comparison: undecided
  }
  const char *values[4] = {L->value, H->value, L->opcode == REDA_SQL_OPCODE_BETWEEN ? L->upperValue : nullptr,
                           H->opcode == REDA_SQL_OPCODE_BETWEEN ? H->upperValue : nullptr};
  int floating = 0;
  for (const char *v : values) {
    // Values keep their quotes, so a quoted text such as 'a' stops here and string comparisons
    // count as intersecting.
    if (v != nullptr && !REDAString_isNumber(v, &floating)) {
      return 1;
    }
  }
  // One floating value makes all of them doubles, so 5 equals 5.0. Otherwise integers stay exact:
  // 9007199254740993 and 9007199254740992 differ here but would be equal as doubles.
  return floating ? numericIntersect<double>(L, H) : numericIntersect<long long>(L, H);
}

int REDAString_parseSQLExpression(REDASqlExpressionTerm **expression, const char *text, char separator,
                                  const REDASqlExpressionParameters *parameters) {
  if (expression == nullptr) {
    return 0;
  }
  *expression = nullptr;
  if (text == nullptr) {
    parseError(QEXLog_LEVEL_ERROR, "syntax error partial term");
    return 0;
  }
  Parser ps{};
  ps.p = text;
  ps.separator = separator;
  ps.parameters = parameters;
  ps.first = newTerm(ps);
  if (ps.first == nullptr) {
    return 0;
  }
  // The first row doesn't pass through insertRowAfter, so its tail and its place in the row count
  // are set by hand.
  ps.first->rowTail = ps.first;
  ps.rowCount = 1;
  ps.R = ps.T = ps.G = ps.E = ps.D = ps.first;
  if (!parse(ps)) {
    REDAString_freeSQLExpression(ps.first);
    return 0;
  }
  *expression = ps.first;
  return 1;
}

void REDAString_freeSQLExpression(REDASqlExpressionTerm *expression) {
  Term *row = expression;
  while (row != nullptr) {
    // Both links are read before the free, since nextRow lives in the row's first term, which goes
    // first.
    Term *nextRow = row->nextRow;
    Term *t = row;
    while (t != nullptr) {
      Term *nextTerm = t->nextTerm;
      if (!t->isCopy && t->fieldName != nullptr) {
        QEXOsapiHeap_freeString(t->fieldName);
      }
      QEXOsapiHeap_freeStructure(t);
      t = nextTerm;
    }
    row = nextRow;
  }
}

int REDAString_sqlExpressionsIntersect(const char *writerExpression, const char *readerExpression, char separator,
                                       const REDASqlExpressionParameters *readerParameters) {
  Term *writer = nullptr;
  Term *reader = nullptr;
  // An expression that fails to parse, an empty one included, rules nothing out, so the answer is
  // 1.
  if (!REDAString_parseSQLExpression(&writer, writerExpression, separator, nullptr)) {
    return 1;
  }
  // A reader without parameters still may not be read as a publisher-side expression.
  REDASqlExpressionParameters none = {"", 0};
  if (!REDAString_parseSQLExpression(&reader, readerExpression, separator,
                                     readerParameters != nullptr ? readerParameters : &none)) {
    REDAString_freeSQLExpression(writer);
    return 1;
  }
  // Rows are alternatives, so a single compatible pair decides, and 0 needs every pair to fail.
  int result = 0;
  for (const Term *w = writer; w != nullptr && !result; w = w->nextRow) {
    for (const Term *r = reader; r != nullptr && !result; r = r->nextRow) {
      if (rowsCompatible(w, r)) {
        result = 1;
      }
    }
  }
  REDAString_freeSQLExpression(writer);
  REDAString_freeSQLExpression(reader);
  return result;
}
