// The SQL filter scanner. Each mode is a small longest-match automaton written out by hand; the
// rules of the normal mode are tried at the current position and the longest match wins, the
// earlier rule on a tie. Nothing is ever written to the standard output: characters the modes skip
// are dropped silently. Internal failures (no memory) go to the standard error stream, as local
// text only, and stop the scanner.
#include "api/filter/sql_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void reportFatal(const char *text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
}

// The byte at I, or 0 past the end (the copy carries two zero bytes; reads stay inside it).
unsigned char at(const DDS_SqlFilterBuffer *b, size_t i) {
  return i < b->length ? static_cast<unsigned char>(b->bytes[i]) : 0;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.'; }
bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

struct Keyword {
  const char *word;
  int code;
  bool startsName;  // followed by one name character it starts a field name instead
};
// In rule order.
constexpr Keyword kKeywords[] = {
    {"AND", DDS_SQLFILTER_TOKEN_AND, true},         {"TRUE", DDS_SQLFILTER_TOKEN_TRUE, true},
    {"FALSE", DDS_SQLFILTER_TOKEN_FALSE, true},     {"NULL", DDS_SQLFILTER_TOKEN_NULL, false},
    {"OR", DDS_SQLFILTER_TOKEN_OR, true},           {"NOT", DDS_SQLFILTER_TOKEN_NOT, true},
    {"BETWEEN", DDS_SQLFILTER_TOKEN_BETWEEN, true}, {"LIKE", DDS_SQLFILTER_TOKEN_LIKE, true},
    {"MATCH", DDS_SQLFILTER_TOKEN_MATCH, true},
};

// The length of the keyword at I (case ignored), 0 when there is none.
size_t matchWord(const DDS_SqlFilterBuffer *b, size_t i, const char *word) {
  size_t n = 0;
  for (; word[n] != '\0'; ++n) {
    if (i + n >= b->length || upper(at(b, i + n)) != static_cast<unsigned char>(word[n])) {
      return 0;
    }
  }
  return n;
}

enum FloatForm { kDouble, kHexDouble, kSingle, kHexSingle };

struct FloatMatch {
  size_t length = 0;
  FloatForm form = kDouble;
};

// The longest floating-point text at I: [+-]? (0X)? M? E? ([lL] | [fF])?, M = D* . D+ | D+,
// E = [eE] [+-]? D+ | [pP] [+-] 0 X? H+. Only the decimal form is tried when HEX is false.
FloatMatch matchFloatForm(const DDS_SqlFilterBuffer *b, size_t i, bool hex) {
  size_t p = i;
  if (at(b, p) == '+' || at(b, p) == '-') {
    ++p;
  }
  if (hex) {
    if (at(b, p) != '0' || (at(b, p + 1) != 'x' && at(b, p + 1) != 'X')) {
      return {};
    }
    p += 2;
  }
  // Mantissa.
  size_t q = p;
  while (isDigit(at(b, q))) {
    ++q;
  }
  if (at(b, q) == '.' && isDigit(at(b, q + 1))) {
    q += 1;
    while (isDigit(at(b, q))) {
      ++q;
    }
  }
  p = q;
  // Exponent.
  unsigned char e = at(b, p);
  if (e == 'e' || e == 'E') {
    size_t r = p + 1;
    if (at(b, r) == '+' || at(b, r) == '-') {
      ++r;
    }
    if (isDigit(at(b, r))) {
      while (isDigit(at(b, r))) {
        ++r;
      }
      p = r;
    }
  } else if (e == 'p' || e == 'P') {
    size_t r = p + 1;
    if ((at(b, r) == '+' || at(b, r) == '-') && at(b, r + 1) == '0') {
      r += 2;
      if (at(b, r) == 'x' || at(b, r) == 'X') {
        ++r;
      }
      if (isHexDigit(at(b, r))) {
        while (isHexDigit(at(b, r))) {
          ++r;
        }
        p = r;
      }
    }
  }
  FloatMatch m;
  unsigned char s = at(b, p);
  if (s == 'l' || s == 'L') {
    ++p;
    m.form = hex ? kHexDouble : kDouble;
  } else if (s == 'f' || s == 'F') {
    ++p;
    m.form = hex ? kHexSingle : kSingle;
  } else {
    m.form = hex ? kHexDouble : kDouble;
  }
  m.length = p - i;
  return m;
}

FloatMatch matchFloat(const DDS_SqlFilterBuffer *b, size_t i) {
  FloatMatch d = matchFloatForm(b, i, false);
  FloatMatch h = matchFloatForm(b, i, true);
  return h.length > d.length ? h : d;
}

// [+-]? D+ or [+-]? 0X H+ (HEX), followed by [lL] when LONG; the length or 0.
size_t matchInteger(const DDS_SqlFilterBuffer *b, size_t i, bool hex, bool isLong) {
  size_t p = i;
  if (at(b, p) == '+' || at(b, p) == '-') {
    ++p;
  }
  size_t digits = p;
  if (hex) {
    if (at(b, p) != '0' || (at(b, p + 1) != 'x' && at(b, p + 1) != 'X')) {
      return 0;
    }
    p += 2;
    digits = p;
    while (isHexDigit(at(b, p))) {
      ++p;
    }
  } else {
    while (isDigit(at(b, p))) {
      ++p;
    }
  }
  if (p == digits) {
    return 0;
  }
  if (isLong) {
    if (at(b, p) != 'l' && at(b, p) != 'L') {
      return 0;
    }
    ++p;
  }
  return p - i;
}

unsigned digitValue(unsigned char c) {
  if (isDigit(c)) {
    return c - '0';
  }
  return upper(c) - 'A' + 10;
}

// Walks an integer text: past its sign and a hex prefix, each digit goes to STEP with the base.
// True when a leading - negates the text.
template <typename Step>
bool integerDigits(const char *text, size_t length, bool hex, Step step) {
  size_t p = 0;
  bool negative = false;
  if (text[p] == '+' || text[p] == '-') {
    negative = text[p] == '-';
    ++p;
  }
  if (hex) {
    p += 2;
  }
  const uint64_t base = hex ? 16 : 10;
  for (; p < length; ++p) {
    step(base, digitValue(static_cast<unsigned char>(text[p])));
  }
  return negative;
}

// An integer text as the unsigned 32-bit conversion reads it: above 2^32-1 it is 0xFFFFFFFF, a
// leading - negates modulo 2^32.
int32_t integerValue(const char *text, size_t length, bool hex) {
  uint64_t v = 0;
  bool overflow = false;
  const bool negative = integerDigits(text, length, hex, [&](uint64_t base, unsigned digit) {
    v = v * base + digit;
    if (v > 0xFFFFFFFFull) {
      overflow = true;
      v = 0xFFFFFFFFull;
    }
  });
  uint32_t u = static_cast<uint32_t>(v);
  if (negative && !overflow) {
    u = 0u - u;
  }
  return static_cast<int32_t>(u);
}

// A long integer text (without its suffix), wrapping modulo 2^64.
int64_t longIntegerValue(const char *text, size_t length, bool hex) {
  uint64_t v = 0;
  const bool negative =
      integerDigits(text, length, hex, [&](uint64_t base, unsigned digit) { v = v * base + digit; });
  if (negative) {
    v = 0 - v;
  }
  return static_cast<int64_t>(v);
}

// Reads a float text with the form's conversion; false when the conversion reads no number.
bool floatValue(const char *text, size_t length, FloatForm form, double *out) {
  char copy[128];
  if (length >= sizeof(copy)) {
    // Long texts: only digits can make them long; read them from a heap copy.
    char *heap = static_cast<char *>(std::malloc(length + 1));
    if (heap == nullptr) {
      reportFatal("out of dynamic memory in DDS_SqlFilterlex()");
      return false;
    }
    std::memcpy(heap, text, length);
    heap[length] = '\0';
    bool ok = false;
    if (form == kDouble || form == kHexDouble) {
      ok = std::sscanf(heap, form == kDouble ? "%lG" : "%lA", out) == 1;
    } else {
      float f = 0;
      ok = std::sscanf(heap, form == kSingle ? "%g" : "%a", &f) == 1;
      *out = f;
    }
    std::free(heap);
    return ok;
  }
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  if (form == kDouble || form == kHexDouble) {
    return std::sscanf(copy, form == kDouble ? "%lG" : "%lA", out) == 1;
  }
  float f = 0;
  if (std::sscanf(copy, form == kSingle ? "%g" : "%a", &f) != 1) {
    return false;
  }
  *out = f;
  return true;
}

int lexNormal(DDS_SqlFilterSTYPE *value, DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  for (;;) {
    if (s->position >= b->length) {
      return DDS_SQLFILTER_TOKEN_END;
    }
    const size_t i = s->position;
    const unsigned char c = at(b, i);
    const char *here = b->bytes + i;
    if (isBlank(c)) {
      ++s->position;
      continue;
    }
    if (c >= 0x80) {
      ++s->position;
      return -1;
    }
    // Candidates, longest wins, the earlier rule on a tie: keep the first of a length.
    size_t best = 0;
    int bestRule = 0;
    int keywordCode = 0;
    auto offer = [&](size_t length, int rule) {
      if (length > best) {
        best = length;
        bestRule = rule;
      }
    };
    // Rule 1: keywords and operators.
    for (const Keyword &k : kKeywords) {
      size_t n = matchWord(b, i, k.word);
      if (n > best) {
        best = n;
        bestRule = 1;
        keywordCode = k.code;
      }
    }
    struct Op {
      const char *text;
      int code;
    };
    static constexpr Op kOps[] = {
        {"(", DDS_SQLFILTER_TOKEN_LPAREN}, {")", DDS_SQLFILTER_TOKEN_RPAREN}, {">", DDS_SQLFILTER_TOKEN_GT},
        {">=", DDS_SQLFILTER_TOKEN_GE},    {"<", DDS_SQLFILTER_TOKEN_LT},     {"<=", DDS_SQLFILTER_TOKEN_LE},
        {"=", DDS_SQLFILTER_TOKEN_EQ},     {"<>", DDS_SQLFILTER_TOKEN_NE},    {":", DDS_SQLFILTER_TOKEN_COLON},
    };
    for (const Op &o : kOps) {
      size_t n = std::strlen(o.text);
      if (i + n <= b->length && std::memcmp(here, o.text, n) == 0 && n > best) {
        best = n;
        bestRule = 1;
        keywordCode = o.code;
      }
    }
    // Rule 2: string start.
    if (c == '\'') {
      offer(1, 2);
    }
    // Rules 3-6: integers.
    offer(matchInteger(b, i, false, true), 3);
    offer(matchInteger(b, i, true, true), 4);
    offer(matchInteger(b, i, false, false), 5);
    offer(matchInteger(b, i, true, false), 6);
    // Rule 7: a keyword that continues as a name.
    for (const Keyword &k : kKeywords) {
      if (!k.startsName) {
        continue;
      }
      size_t n = matchWord(b, i, k.word);
      if (n > 0 && i + n < b->length && isNameChar(at(b, i + n))) {
        offer(n + 1, 7);
      }
    }
    // Rule 8: name start.
    if (c == '@' || c == '_' || isLetter(c)) {
      offer(1, 8);
    }
    // Rule 9: parameter, one or two digits.
    if (c == '%' && isDigit(at(b, i + 1))) {
      offer(isDigit(at(b, i + 2)) ? 3 : 2, 9);
    }
    // Rule 10: floating-point constants.
    FloatMatch fm = matchFloat(b, i);
    offer(fm.length, 10);
    // Rule 11: ampersand.
    if (c == '&') {
      offer(1, 11);
    }
    if (best == 0) {
      // Rule 13: any other character.
      ++s->position;
      return -1;
    }
    s->position = i + best;
    switch (bestRule) {
      case 1:
        return keywordCode;
      case 2:
        value->text = here + 1;
        s->mode = DDS_SQLFILTER_MODE_STRING;
        return DDS_SQLFILTER_TOKEN_STRINGVALUESTART;
      case 3:
      case 4:
        value->longLongValue = longIntegerValue(here, best - 1, bestRule == 4);
        return DDS_SQLFILTER_TOKEN_LONGLONG;
      case 5:
      case 6:
        value->longValue = integerValue(here, best, bestRule == 6);
        return DDS_SQLFILTER_TOKEN_LONG;
      case 7:
      case 8:
        value->text = here;
        s->mode = DDS_SQLFILTER_MODE_NAME;
        return DDS_SQLFILTER_TOKEN_FIELDNAMESTART;
      case 9:
        value->parameter = static_cast<int32_t>(digitValue(at(b, i + 1)));
        if (best == 3) {
          value->parameter = value->parameter * 10 + static_cast<int32_t>(digitValue(at(b, i + 2)));
        }
        return DDS_SQLFILTER_TOKEN_PARAMETER;
      case 10: {
        double d = 0;
        if (!floatValue(here, best, fm.form, &d)) {
          return DDS_SQLFILTER_TOKEN_UNREADABLE;
        }
        value->doubleValue = d;
        return DDS_SQLFILTER_TOKEN_FLOAT;
      }
      default:  // 11
        s->mode = DDS_SQLFILTER_MODE_AFTER_AMPERSAND;
        return DDS_SQLFILTER_TOKEN_AMPERSAND;
    }
  }
}

int lexString(DDS_SqlFilterSTYPE *value, DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  while (s->position < b->length) {
    const size_t i = s->position++;
    if (b->bytes[i] == '\'') {
      value->text = b->bytes + i;
      s->mode = DDS_SQLFILTER_MODE_NORMAL;
      return DDS_SQLFILTER_TOKEN_STRINGVALUEEND;
    }
    // Any other byte, line feeds and bytes of 0x80 and above included, is part of the literal.
  }
  return DDS_SQLFILTER_TOKEN_END;
}

// The length of an index group at I ("[" then [ 0-9]+ or 0X[ 0-9a-fA-F]+, then "]"), 0 if none.
size_t matchIndexGroup(const DDS_SqlFilterBuffer *b, size_t i) {
  if (at(b, i) != '[') {
    return 0;
  }
  size_t best = 0;
  size_t p = i + 1;
  while (p < b->length && (at(b, p) == ' ' || isDigit(at(b, p)))) {
    ++p;
  }
  if (p > i + 1 && at(b, p) == ']' && p < b->length) {
    best = p + 1 - i;
  }
  p = i + 1;
  if (at(b, p) == '0' && (at(b, p + 1) == 'x' || at(b, p + 1) == 'X')) {
    p += 2;
    size_t first = p;
    while (p < b->length && (at(b, p) == ' ' || isHexDigit(at(b, p)))) {
      ++p;
    }
    if (p > first && at(b, p) == ']' && p < b->length && p + 1 - i > best) {
      best = p + 1 - i;
    }
  }
  return best;
}

int lexName(DDS_SqlFilterSTYPE *value, DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  for (;;) {
    const size_t i = s->position;
    if (i >= b->length) {
      break;
    }
    const unsigned char c = at(b, i);
    if (isNameChar(c) || c == '\n') {
      // A line feed stays inside the name's span.
      ++s->position;
      continue;
    }
    size_t g = matchIndexGroup(b, i);
    if (g == 0) {
      break;
    }
    s->position += g;
  }
  // The character that ends the name is read again in normal mode.
  value->text = b->bytes + s->position;
  s->mode = DDS_SQLFILTER_MODE_NORMAL;
  return DDS_SQLFILTER_TOKEN_FIELDNAMEEND;
}

int lexAfterAmpersand(DDS_SqlFilterSTYPE *value, DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  while (s->position < b->length) {
    const size_t i = s->position;
    const unsigned char c = at(b, i);
    if (c == '\n') {
      ++s->position;
      continue;
    }
    if (matchWord(b, i, "HEX") == 3) {
      s->position += 3;
      value->text = "hex";
      s->mode = DDS_SQLFILTER_MODE_AFTER_HEX;
      return DDS_SQLFILTER_TOKEN_HEX;
    }
    ++s->position;
    return -1;
  }
  return DDS_SQLFILTER_TOKEN_END;
}

int lexAfterHex(DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  while (s->position < b->length) {
    const unsigned char c = at(b, s->position++);
    if (isBlank(c)) {
      continue;
    }
    if (c == '(') {
      s->mode = DDS_SQLFILTER_MODE_HEX_DIGITS;
      return DDS_SQLFILTER_TOKEN_LPAREN;
    }
    return -1;
  }
  return DDS_SQLFILTER_TOKEN_END;
}

int lexHexDigits(DDS_SqlFilterSTYPE *value, DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  while (s->position < b->length) {
    const size_t i = s->position;
    const unsigned char c = at(b, i);
    if (c == ' ' || c == '\t' || isHexDigit(c)) {
      size_t p = i;
      while (p < b->length && (at(b, p) == ' ' || at(b, p) == '\t' || isHexDigit(at(b, p)))) {
        ++p;
      }
      s->position = p;
      value->text = b->bytes + i;
      s->mode = DDS_SQLFILTER_MODE_HEX_END;
      return DDS_SQLFILTER_TOKEN_HEXPARAM;
    }
    ++s->position;
    if (c >= 0x80) {
      return -1;
    }
    // Any other character is skipped.
  }
  return DDS_SQLFILTER_TOKEN_END;
}

int lexHexEnd(DDS_SqlFilterScanner *s) {
  DDS_SqlFilterBuffer *b = s->buffer;
  while (s->position < b->length) {
    const unsigned char c = at(b, s->position++);
    if (c == ')') {
      s->mode = DDS_SQLFILTER_MODE_NORMAL;
      return DDS_SQLFILTER_TOKEN_RPAREN;
    }
    if (c >= 0x80) {
      return -1;
    }
    // Any other character is skipped.
  }
  return DDS_SQLFILTER_TOKEN_END;
}

}  // namespace

int DDS_SqlFilterlex_init(yyscan_t *scanner) {
  if (scanner == nullptr) {
    return 1;
  }
  *scanner = static_cast<DDS_SqlFilterScanner *>(std::calloc(1, sizeof(DDS_SqlFilterScanner)));
  return *scanner == nullptr ? 1 : 0;
}

int DDS_SqlFilterlex_destroy(yyscan_t scanner) {
  if (scanner != nullptr) {
    DDS_SqlFilter_delete_buffer(scanner->buffer, scanner);
    std::free(scanner);
  }
  return 0;
}

DDS_SqlFilterBuffer *DDS_SqlFilter_scan_bytes(const char *bytes, int length, yyscan_t scanner) {
  if (scanner == nullptr || length < 0 || (bytes == nullptr && length > 0)) {
    reportFatal("bad buffer in DDS_SqlFilter_scan_bytes()");
    return nullptr;
  }
  auto *buffer = static_cast<DDS_SqlFilterBuffer *>(std::malloc(sizeof(DDS_SqlFilterBuffer)));
  if (buffer == nullptr) {
    reportFatal("out of dynamic memory in DDS_SqlFilter_create_buffer()");
    scanner->failed = 1;
    return nullptr;
  }
  const size_t n = static_cast<size_t>(length);
  buffer->bytes = static_cast<char *>(std::malloc(n + 2));
  if (buffer->bytes == nullptr) {
    std::free(buffer);
    reportFatal("out of dynamic memory in DDS_SqlFilter_scan_bytes()");
    scanner->failed = 1;
    return nullptr;
  }
  if (n > 0) {
    std::memcpy(buffer->bytes, bytes, n);
  }
  buffer->bytes[n] = '\0';
  buffer->bytes[n + 1] = '\0';
  buffer->length = n;
  if (scanner->buffer != nullptr) {
    DDS_SqlFilter_delete_buffer(scanner->buffer, scanner);
  }
  scanner->buffer = buffer;
  scanner->position = 0;
  scanner->mode = DDS_SQLFILTER_MODE_NORMAL;
  scanner->failed = 0;
  return buffer;
}

DDS_SqlFilterBuffer *DDS_SqlFilter_scan_string(const char *text, yyscan_t scanner) {
  if (text == nullptr) {
    reportFatal("bad buffer in DDS_SqlFilter_scan_bytes()");
    return nullptr;
  }
  const size_t n = std::strlen(text);
  if (n > 0x7FFFFFFEu) {
    reportFatal("bad buffer in DDS_SqlFilter_scan_bytes()");
    return nullptr;
  }
  return DDS_SqlFilter_scan_bytes(text, static_cast<int>(n), scanner);
}

void DDS_SqlFilter_delete_buffer(DDS_SqlFilterBuffer *buffer, yyscan_t scanner) {
  if (buffer == nullptr) {
    return;
  }
  if (scanner != nullptr && scanner->buffer == buffer) {
    scanner->buffer = nullptr;
  }
  std::free(buffer->bytes);
  std::free(buffer);
}

int DDS_SqlFilterlex(DDS_SqlFilterSTYPE *value, yyscan_t scanner) {
  if (scanner == nullptr || value == nullptr) {
    return -1;
  }
  if (scanner->failed != 0 || scanner->buffer == nullptr) {
    return DDS_SQLFILTER_TOKEN_END;
  }
  if (scanner->position >= scanner->buffer->length && scanner->mode == DDS_SQLFILTER_MODE_NAME) {
    return lexName(value, scanner);
  }
  switch (scanner->mode) {
    case DDS_SQLFILTER_MODE_STRING:
      return lexString(value, scanner);
    case DDS_SQLFILTER_MODE_NAME:
      return lexName(value, scanner);
    case DDS_SQLFILTER_MODE_AFTER_AMPERSAND:
      return lexAfterAmpersand(value, scanner);
    case DDS_SQLFILTER_MODE_AFTER_HEX:
      return lexAfterHex(scanner);
    case DDS_SQLFILTER_MODE_HEX_DIGITS:
      return lexHexDigits(value, scanner);
    case DDS_SQLFILTER_MODE_HEX_END:
      return lexHexEnd(scanner);
    default:
      return lexNormal(value, scanner);
  }
}

const char *DDS_SqlFilter_token_name(int code) {
  static const char *const kNames[] = {
      "\"long integer value\"", "\"integer value\"", "PARAMETER", "FIELDNAMESTART", "FIELDNAMEEND",
      "\"float value\"",        "\"double value\"",  "STRINGVALUESTART", "STRINGVALUEEND", "\"TRUE\"",
      "\"FALSE\"",              "\"(\"",             "\")\"", "\"BETWEEN\"", "\"=\"", "\">\"", "\">=\"",
      "\"<\"",                  "\"<=\"",            "\"<>\"", "\"LIKE\"", "\":\"", "\"MATCH\"", "\"OR\"",
      "\"AND\"",                "\"NOT\"",           "\"&\"", "\"hex\"", "HEXPARAM", "\"NULL\"",
  };
  if (code <= 0) {
    return "$end";
  }
  if (code == 256) {
    return "error";
  }
  if (code >= DDS_SQLFILTER_TOKEN_LONGLONG && code <= DDS_SQLFILTER_TOKEN_NULL) {
    return kNames[code - DDS_SQLFILTER_TOKEN_LONGLONG];
  }
  return "$undefined";
}
