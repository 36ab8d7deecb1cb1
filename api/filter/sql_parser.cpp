// The SQL filter parser. Predicates (one comparison, BETWEEN, LIKE/MATCH or NULL comparison) are
// read directly; the nesting of parentheses, NOT and the AND/OR chains lives on an explicit stack of
// frames, so the depth of an expression costs heap (up to the stack maximum) and never the caller's
// thread stack. Generator operations run in the order of the grammar's reductions: a rule's
// operands first, then the field resolution and the rule's own operation.
#include "api/filter/sql_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "api/base/api_log.h"

namespace {

constexpr const char *kParseMethod = "DDS_SqlFilterparse";

// The outcome of reading one predicate or condition part.
constexpr int kSyntaxError = -2;  // logged here
constexpr int kActionFailed = -3; // the generator holds the reason

struct Parser {
  DDS_SqlFilterParseContext *context;
  const DDS_SqlFilterGrammarActions *a;
  void *g;
  yyscan_t scanner;
  int token = 0;
  DDS_SqlFilterSTYPE value{};

  void advance() {
    token = DDS_SqlFilterlex(&value, scanner);
    if (token < 0) {
      token = DDS_SQLFILTER_TOKEN_END;  // an unmatched character ends the text
    }
  }

  // "syntax error, unexpected X[, expecting A or B ...]" (the expected tokens listed when there
  // are at most four, in code order).
  int syntaxError(std::initializer_list<int> expected) {
    char message[320];
    int n = std::snprintf(message, sizeof(message), "syntax error, unexpected %s", DDS_SqlFilter_token_name(token));
    if (expected.size() > 0 && expected.size() <= 4) {
      const char *sep = ", expecting ";
      for (int code : expected) {
        n += std::snprintf(message + n, sizeof(message) - static_cast<size_t>(n), "%s%s", sep,
                           DDS_SqlFilter_token_name(code));
        sep = " or ";
      }
    }
    DDSLog_error(DDS_SUBMODULE_MASK_SQL_FILTER, kParseMethod, &DDS_LOG_ANY_s, message);
    return kSyntaxError;
  }
  // An error where more than four tokens could follow: the short form.
  int syntaxErrorMany() { return syntaxError({}); }

  static bool startsParameter(int t) {
    switch (t) {
      case DDS_SQLFILTER_TOKEN_LONGLONG:
      case DDS_SQLFILTER_TOKEN_LONG:
      case DDS_SQLFILTER_TOKEN_PARAMETER:
      case DDS_SQLFILTER_TOKEN_FLOAT:
      case DDS_SQLFILTER_TOKEN_STRINGVALUESTART:
      case DDS_SQLFILTER_TOKEN_TRUE:
      case DDS_SQLFILTER_TOKEN_FALSE:
      case DDS_SQLFILTER_TOKEN_AMPERSAND:
        return true;
      default:
        return false;
    }
  }
  static int relation(int t) {
    switch (t) {
      case DDS_SQLFILTER_TOKEN_EQ:
        return DDS_SQLFILTER_RELATION_EQ;
      case DDS_SQLFILTER_TOKEN_GT:
        return DDS_SQLFILTER_RELATION_GT;
      case DDS_SQLFILTER_TOKEN_GE:
        return DDS_SQLFILTER_RELATION_GE;
      case DDS_SQLFILTER_TOKEN_LT:
        return DDS_SQLFILTER_RELATION_LT;
      case DDS_SQLFILTER_TOKEN_LE:
        return DDS_SQLFILTER_RELATION_LE;
      case DDS_SQLFILTER_TOKEN_NE:
        return DDS_SQLFILTER_RELATION_NE;
      default:
        return 0;
    }
  }

  // parameter (rules 32-39) at the current token, which startsParameter accepted. Returns the
  // operand, or null with *status set.
  DDS_SqlFilterOperand *parameter(int *status) {
    DDS_SqlFilterOperand *op = nullptr;
    switch (token) {
      case DDS_SQLFILTER_TOKEN_LONG:
        op = a->longLiteral(g, value.longValue);
        advance();
        break;
      case DDS_SQLFILTER_TOKEN_LONGLONG:
        op = a->longLongLiteral(g, value.longLongValue);
        advance();
        break;
      case DDS_SQLFILTER_TOKEN_FLOAT:
        op = a->doubleLiteral(g, value.doubleValue);
        advance();
        break;
      case DDS_SQLFILTER_TOKEN_PARAMETER:
        op = a->parameter(g, value.parameter);
        advance();
        break;
      case DDS_SQLFILTER_TOKEN_TRUE:
      case DDS_SQLFILTER_TOKEN_FALSE:
        op = a->booleanLiteral(g, token == DDS_SQLFILTER_TOKEN_TRUE ? 1 : 0);
        advance();
        break;
      case DDS_SQLFILTER_TOKEN_STRINGVALUESTART: {
        const char *begin = value.text;
        if (!advanceTo(DDS_SQLFILTER_TOKEN_STRINGVALUEEND, status)) {
          return nullptr;
        }
        op = a->stringLiteral(g, begin, value.text);
        advance();
        break;
      }
      default: {  // & hex ( HEXPARAM )
        if (!advanceTo(DDS_SQLFILTER_TOKEN_HEX, status)) {
          return nullptr;
        }
        if (!advanceTo(DDS_SQLFILTER_TOKEN_LPAREN, status)) {
          return nullptr;
        }
        if (!advanceTo(DDS_SQLFILTER_TOKEN_HEXPARAM, status)) {
          return nullptr;
        }
        const char *digits = value.text;
        if (!advanceTo(DDS_SQLFILTER_TOKEN_RPAREN, status)) {
          return nullptr;
        }
        op = a->hexLiteral(g, digits);
        advance();
        break;
      }
    }
    if (op == nullptr) {
      *status = kActionFailed;
    }
    return op;
  }

  // Moves to the next token; false (the syntax error's status in STATUS) unless it is EXPECTED.
  bool advanceTo(int expected, int *status) {
    advance();
    if (token != expected) {
      *status = syntaxError({expected});
      return false;
    }
    return true;
  }

  // FIELDNAMESTART FIELDNAMEEND at the current token: the name's two addresses.
  bool field(const char **begin, const char **end, int *status) {
    *begin = value.text;
    if (!advanceTo(DDS_SQLFILTER_TOKEN_FIELDNAMEEND, status)) {
      return false;
    }
    *end = value.text;
    advance();
    return true;
  }

  DDS_SqlFilterOperand *resolve(const char *begin, const char *end, int nullComparison, int *status) {
    DDS_SqlFilterOperand *op = a->resolveField(g, begin, end, nullComparison);
    if (op == nullptr) {
      *status = kActionFailed;
    }
    return op;
  }

  // FIELDNAMESTART FIELDNAMEEND at the current token, resolved at once.
  DDS_SqlFilterOperand *resolvedField(int nullComparison, int *status) {
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!field(&begin, &end, status)) {
      return nullptr;
    }
    return resolve(begin, end, nullComparison, status);
  }

  // The field BEGIN..END REL a parameter at the current token: the parameter read, then the field
  // resolved, then the two compared (MATCH for the string-match operators).
  int fieldParameter(const char *begin, const char *end, int rel, int match) {
    if (!startsParameter(token)) {
      return syntaxErrorMany();
    }
    int status = 0;
    DDS_SqlFilterOperand *p = parameter(&status);
    if (p == nullptr) {
      return status;
    }
    DDS_SqlFilterOperand *f = resolve(begin, end, 0, &status);
    if (f == nullptr) {
      return status;
    }
    return node(a->compare(g, f, p, rel, 1, match));
  }

  int node(int n) { return n < 0 ? kActionFailed : n; }

  // A predicate that starts with a field (rules 11, 14-19). AFTERNOT refuses the NULL comparison.
  int fieldPredicate(bool afterNot) {
    int status = 0;
    const char *begin = nullptr;
    const char *end = nullptr;
    if (!field(&begin, &end, &status)) {
      return status;
    }
    const int rel = relation(token);
    if (rel != 0) {
      advance();
      if (!afterNot && (rel == DDS_SQLFILTER_RELATION_EQ || rel == DDS_SQLFILTER_RELATION_NE) &&
          token == DDS_SQLFILTER_TOKEN_NULL) {
        // Rule 19.
        advance();
        DDS_SqlFilterOperand *nul = a->nullLiteral(g);
        if (nul == nullptr) {
          return kActionFailed;
        }
        DDS_SqlFilterOperand *f = resolve(begin, end, 1, &status);
        if (f == nullptr) {
          return status;
        }
        return node(a->compare(g, f, nul, rel, 1, 0));
      }
      if (token == DDS_SQLFILTER_TOKEN_FIELDNAMESTART) {
        // Rule 14.
        const char *begin2 = nullptr;
        const char *end2 = nullptr;
        if (!field(&begin2, &end2, &status)) {
          return status;
        }
        DDS_SqlFilterOperand *left = resolve(begin, end, 0, &status);
        if (left == nullptr) {
          return status;
        }
        DDS_SqlFilterOperand *right = resolve(begin2, end2, 0, &status);
        if (right == nullptr) {
          a->releaseField(g, left);
          return status;
        }
        return node(a->compare(g, left, right, rel, 1, 0));
      }
      // Rule 11.
      return fieldParameter(begin, end, rel, 0);
    }
    bool negated = false;
    if (token == DDS_SQLFILTER_TOKEN_NOT) {
      advance();
      if (token != DDS_SQLFILTER_TOKEN_BETWEEN) {
        return syntaxError({DDS_SQLFILTER_TOKEN_BETWEEN});
      }
      negated = true;
    }
    if (token == DDS_SQLFILTER_TOKEN_BETWEEN) {
      // Rules 15, 16, with the range of rule 31.
      advance();
      if (!startsParameter(token)) {
        return syntaxErrorMany();
      }
      DDS_SqlFilterOperand *lower = parameter(&status);
      if (lower == nullptr) {
        return status;
      }
      if (token != DDS_SQLFILTER_TOKEN_AND) {
        return syntaxError({DDS_SQLFILTER_TOKEN_AND});
      }
      advance();
      if (!startsParameter(token)) {
        return syntaxErrorMany();
      }
      DDS_SqlFilterOperand *upper = parameter(&status);
      if (upper == nullptr) {
        return status;
      }
      DDS_SqlFilterOperand *range = a->range(g, lower, upper);
      if (range == nullptr) {
        return kActionFailed;
      }
      DDS_SqlFilterOperand *f = resolve(begin, end, 0, &status);
      if (f == nullptr) {
        return status;
      }
      int n = a->between(g, f, range);
      if (n < 0) {
        return kActionFailed;
      }
      return negated ? node(a->negate(g, n)) : n;
    }
    if (token == DDS_SQLFILTER_TOKEN_LIKE || token == DDS_SQLFILTER_TOKEN_MATCH) {
      advance();
      if (token == DDS_SQLFILTER_TOKEN_STRINGVALUESTART) {
        // Rule 18 (preferred over the string parameter of rule 17).
        const char *pattern = value.text;
        if (!advanceTo(DDS_SQLFILTER_TOKEN_STRINGVALUEEND, &status)) {
          return status;
        }
        const char *patternEnd = value.text;
        advance();
        DDS_SqlFilterOperand *f = resolve(begin, end, 0, &status);
        if (f == nullptr) {
          return status;
        }
        if (a->operandKind(g, f) != DDS_SQLFILTER_KIND_STRING) {
          a->releaseField(g, f);
          return kActionFailed;
        }
        DDS_SqlFilterOperand *lit = a->stringLiteral(g, pattern, patternEnd);
        if (lit == nullptr) {
          a->releaseField(g, f);
          return kActionFailed;
        }
        return node(a->compare(g, f, lit, DDS_SQLFILTER_RELATION_EQ, 1, 1));
      }
      // Rule 17.
      return fieldParameter(begin, end, DDS_SQLFILTER_RELATION_EQ, 1);
    }
    return syntaxErrorMany();
  }

  // A predicate that starts with a parameter (rules 12, 13).
  int parameterPredicate() {
    int status = 0;
    DDS_SqlFilterOperand *left = parameter(&status);
    if (left == nullptr) {
      return status;
    }
    const int rel = relation(token);
    if (rel == 0) {
      return syntaxErrorMany();
    }
    advance();
    if (token == DDS_SQLFILTER_TOKEN_FIELDNAMESTART) {
      DDS_SqlFilterOperand *f = resolvedField(0, &status);
      if (f == nullptr) {
        return status;
      }
      return node(a->compare(g, left, f, rel, 1, 0));
    }
    if (!startsParameter(token)) {
      return syntaxErrorMany();
    }
    DDS_SqlFilterOperand *right = parameter(&status);
    if (right == nullptr) {
      return status;
    }
    return node(a->compare(g, left, right, rel, 1, 0));
  }

  // NULL equality_relop FIELD (rule 20).
  int nullPredicate() {
    advance();
    const int rel = relation(token);
    if (rel != DDS_SQLFILTER_RELATION_EQ && rel != DDS_SQLFILTER_RELATION_NE) {
      return syntaxError({DDS_SQLFILTER_TOKEN_EQ, DDS_SQLFILTER_TOKEN_NE});
    }
    advance();
    DDS_SqlFilterOperand *nul = a->nullLiteral(g);
    if (nul == nullptr) {
      return kActionFailed;
    }
    if (token != DDS_SQLFILTER_TOKEN_FIELDNAMESTART) {
      return syntaxError({DDS_SQLFILTER_TOKEN_FIELDNAMESTART});
    }
    int status = 0;
    DDS_SqlFilterOperand *f = resolvedField(1, &status);
    if (f == nullptr) {
      return status;
    }
    return node(a->compare(g, f, nul, rel, 1, 0));
  }
};

// One level of nesting: the whole text, a parenthesised condition, or NOT ( condition ).
struct Frame {
  int kind;     // 0 the text, 1 "(", 2 "NOT ("
  int orLeft;   // the OR chain so far, -1 when none
  int andLeft;  // the AND chain so far (a primary is awaited after its AND), -1 when none
};

constexpr int kFrameText = 0;
constexpr int kFrameParen = 1;
constexpr int kFrameNotParen = 2;

// The parser-stack entries a frame stands for.
int frameEntries(const Frame &f) {
  return (f.kind == kFrameNotParen ? 2 : 1) + (f.orLeft >= 0 ? 2 : 0) + (f.andLeft >= 0 ? 2 : 0);
}

// The most entries one predicate adds on top of the frames (FIELD NOT BETWEEN parameter AND & hex
// ( HEXPARAM ) and the states between).
constexpr int kPredicateEntries = 12;

const char *kStackOverflow = "parser stack overflow";

}  // namespace

int DDS_SqlFilterparse(DDS_SqlFilterParseContext *context, yyscan_t scanner) {
  if (context == nullptr || context->actions == nullptr || scanner == nullptr) {
    return 1;
  }
  context->root = -1;
  Parser p{context, context->actions, context->generator, scanner};

  Frame local[DDS_SQLFILTER_STACK_INITIAL];
  Frame *frames = local;
  int capacity = DDS_SQLFILTER_STACK_INITIAL;
  int depth = 0;
  int entries = 0;
  int result = 1;

  auto finish = [&](int r) {
    if (frames != local) {
      std::free(frames);
    }
    return r;
  };
  // Pushes a frame; false (after the overflow report) when the stack is exhausted.
  auto push = [&](int kind) {
    Frame f{kind, -1, -1};
    if (entries + frameEntries(f) + kPredicateEntries > DDS_SQLFILTER_STACK_MAXIMUM) {
      DDSLog_error(DDS_SUBMODULE_MASK_SQL_FILTER, kParseMethod, &DDS_LOG_ANY_s, kStackOverflow);
      return false;
    }
    if (depth == capacity) {
      int grown = capacity * 2 > DDS_SQLFILTER_STACK_MAXIMUM ? DDS_SQLFILTER_STACK_MAXIMUM : capacity * 2;
      Frame *bigger = static_cast<Frame *>(std::malloc(sizeof(Frame) * static_cast<size_t>(grown)));
      if (bigger == nullptr) {
        DDSLog_error(DDS_SUBMODULE_MASK_SQL_FILTER, kParseMethod, &DDS_LOG_ANY_s, kStackOverflow);
        return false;
      }
      std::memcpy(bigger, frames, sizeof(Frame) * static_cast<size_t>(depth));
      if (frames != local) {
        std::free(frames);
      }
      frames = bigger;
      capacity = grown;
    }
    frames[depth++] = f;
    entries += frameEntries(f);
    return true;
  };

  p.advance();
  if (!push(kFrameText)) {
    return finish(2);
  }
  for (;;) {
    // A primary: a predicate, NOT predicate, ( condition ) or NOT ( condition ).
    int primary = -1;
    if (p.token == DDS_SQLFILTER_TOKEN_LPAREN) {
      p.advance();
      if (!push(kFrameParen)) {
        return finish(2);
      }
      continue;
    }
    if (p.token == DDS_SQLFILTER_TOKEN_NOT) {
      p.advance();
      if (p.token == DDS_SQLFILTER_TOKEN_LPAREN) {
        p.advance();
        if (!push(kFrameNotParen)) {
          return finish(2);
        }
        continue;
      }
      int n;
      if (p.token == DDS_SQLFILTER_TOKEN_FIELDNAMESTART) {
        n = p.fieldPredicate(true);
      } else if (Parser::startsParameter(p.token)) {
        n = p.parameterPredicate();
      } else {
        n = p.syntaxErrorMany();
      }
      if (n < 0) {
        return finish(1);
      }
      primary = p.node(p.a->negate(p.g, n));
    } else if (p.token == DDS_SQLFILTER_TOKEN_FIELDNAMESTART) {
      primary = p.fieldPredicate(false);
    } else if (p.token == DDS_SQLFILTER_TOKEN_NULL) {
      primary = p.nullPredicate();
    } else if (Parser::startsParameter(p.token)) {
      primary = p.parameterPredicate();
    } else {
      primary = p.syntaxErrorMany();
    }
    if (primary < 0) {
      return finish(1);
    }

    // Fold the primary into the current frame, then close frames while ")" follows.
    for (;;) {
      Frame &f = frames[depth - 1];
      entries -= frameEntries(f);
      if (f.andLeft >= 0) {
        primary = p.node(p.a->logical(p.g, f.andLeft, primary, DDS_SQLFILTER_LOGICAL_AND));
        if (primary < 0) {
          return finish(1);
        }
      }
      f.andLeft = -1;
      entries += frameEntries(f);
      if (p.token == DDS_SQLFILTER_TOKEN_AND) {
        p.advance();
        entries -= frameEntries(f);
        f.andLeft = primary;
        entries += frameEntries(f);
        break;
      }
      if (f.orLeft >= 0) {
        primary = p.node(p.a->logical(p.g, f.orLeft, primary, DDS_SQLFILTER_LOGICAL_OR));
        if (primary < 0) {
          return finish(1);
        }
      }
      if (p.token == DDS_SQLFILTER_TOKEN_OR) {
        p.advance();
        entries -= frameEntries(f);
        f.orLeft = primary;
        entries += frameEntries(f);
        break;
      }
      // The condition of this frame is complete.
      if (f.kind == kFrameText) {
        if (p.token != DDS_SQLFILTER_TOKEN_END) {
          p.syntaxError({DDS_SQLFILTER_TOKEN_END, DDS_SQLFILTER_TOKEN_OR, DDS_SQLFILTER_TOKEN_AND});
          return finish(1);
        }
        context->root = primary;
        result = 0;
        return finish(result);
      }
      if (p.token != DDS_SQLFILTER_TOKEN_RPAREN) {
        p.syntaxError({DDS_SQLFILTER_TOKEN_RPAREN, DDS_SQLFILTER_TOKEN_OR, DDS_SQLFILTER_TOKEN_AND});
        return finish(1);
      }
      p.advance();
      const bool negate = f.kind == kFrameNotParen;
      entries -= frameEntries(f);
      --depth;
      if (negate) {
        primary = p.node(p.a->negate(p.g, primary));
        if (primary < 0) {
          return finish(1);
        }
      }
    }
  }
}

bool DDS_SqlFilterGenerator_parseParameters(const DDS_SqlFilterGrammarActions *actions, void *generator,
                                    const char *text, int firstNumber, bool separators, int *stoppedAt) {
  int number = firstNumber;
  if (stoppedAt != nullptr) {
    *stoppedAt = number;
  }
  if (actions == nullptr || text == nullptr) {
    return false;
  }
  if (text[0] == '\0') {
    return true;
  }
  yyscan_t scanner = nullptr;
  if (DDS_SqlFilterlex_init(&scanner) != 0) {
    return false;
  }
  bool ok = false;
  if (DDS_SqlFilter_scan_string(text, scanner) != nullptr) {
    for (;;) {
      DDS_SqlFilterSTYPE v{};
      int t = DDS_SqlFilterlex(&v, scanner);
      bool set = true;
      if (t == DDS_SQLFILTER_TOKEN_END) {
        ok = scanner->failed == 0;
        break;
      }
      switch (t) {
        case DDS_SQLFILTER_TOKEN_LONGLONG:
          set = actions->setLongLongParameter(generator, number, v.longLongValue);
          break;
        case DDS_SQLFILTER_TOKEN_LONG:
          set = actions->setLongParameter(generator, number, v.longValue);
          break;
        case DDS_SQLFILTER_TOKEN_FLOAT:
          set = actions->setDoubleParameter(generator, number, v.doubleValue);
          break;
        case DDS_SQLFILTER_TOKEN_TRUE:
        case DDS_SQLFILTER_TOKEN_FALSE:
          set = actions->setBooleanParameter(generator, number, t == DDS_SQLFILTER_TOKEN_TRUE ? 1 : 0);
          break;
        case DDS_SQLFILTER_TOKEN_NULL:
          set = actions->setNullParameter(generator, number);
          break;
        case DDS_SQLFILTER_TOKEN_STRINGVALUESTART: {
          const char *begin = v.text;
          t = DDS_SqlFilterlex(&v, scanner);
          if (t != DDS_SQLFILTER_TOKEN_STRINGVALUEEND && t != DDS_SQLFILTER_TOKEN_FIELDNAMEEND) {
            set = false;
            break;
          }
          set = actions->setStringParameter(generator, number, begin, v.text);
          break;
        }
        case DDS_SQLFILTER_TOKEN_COLON:
          if (!separators) {
            set = false;
            break;
          }
          ++number;
          break;
        default:
          set = false;
          break;
      }
      if (!set) {
        break;
      }
    }
  }
  if (stoppedAt != nullptr) {
    *stoppedAt = number;
  }
  DDS_SqlFilterlex_destroy(scanner);
  return ok;
}
