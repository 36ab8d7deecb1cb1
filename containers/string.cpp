#include "containers/string.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/heap.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_STRING;

// ASCII octets fold without a call into the locale's tables (the names compared here are ASCII
// and the built-in XML profiles compare each tag with tables of names at every start); other
// octets fold as the locale folds them.
inline int upper(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x80) {
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
  }
  return std::toupper(u);
}
inline int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// One list element copied out of its list, without its trailing single quote. An element longer
// than the buffer is refused (it then matches nothing) rather than cut, so that two long names
// that share their first characters are never taken for one another.
struct Element {
  char text[REDA_STRING_ELEMENT_LENGTH_MAX + 1];
  bool valid;
};

void copyElement(Element *e, const char *start, int32_t length, const char *method) {
  if (length > 0 && start[length - 1] == '\'') {
    --length;
  }
  if (length > REDA_STRING_ELEMENT_LENGTH_MAX) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s,
                "list element longer than 255 characters: not compared");
    e->text[0] = '\0';
    e->valid = false;
    return;
  }
  std::memcpy(e->text, start, static_cast<size_t>(length));
  e->text[length] = '\0';
  e->valid = true;
}

inline const char *skipQuote(const char *list) { return *list == '\'' ? list + 1 : list; }

// The pattern test over the first length characters of text.
bool isPatternN(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != '[' && c != '*' && c != '?' && c != '!') {
      continue;
    }
    size_t backslashes = 0;
    while (backslashes < i && text[i - 1 - backslashes] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 0) {
      return true;
    }
  }
  return false;
}

inline char separatorOf(int flags) {
  return ((flags & REDA_FNMATCH_PATHNAME) != 0 && (flags & REDA_FNMATCH_DOT_SEPARATOR) != 0 &&
          (flags & REDA_FNMATCH_PERIOD) == 0)
             ? '.'
             : '/';
}

// A period at the text's start or, with PATHNAME, right after a '/' is a leading period.
inline bool isLeadingPeriod(const char *text, const char *textStart, bool period, bool pathname) {
  return period && *text == '.' && (text == textStart || (pathname && text[-1] == '/'));
}

// Shell-style match. A star is not tried by recursion at every position of the text: only the
// most recent star is ever moved on (one character at a time), which finds every match the full
// search finds. Characters, '?' and brackets after a star are fixed-width, so an earlier star can
// only shift where the later one starts; and under PATHNAME a star never crosses a separator, so
// the separators of pattern and text are paired whatever the stars take. Matching is therefore
// O(pattern x text) even for patterns made of many stars.
int fnmatchFrom(const char *pattern, const char *text, int flags) {
  const char sep = separatorOf(flags);
  const bool pathname = (flags & REDA_FNMATCH_PATHNAME) != 0;
  const char *const textStart = text;
  bool period = (flags & REDA_FNMATCH_PERIOD) != 0;
  const char *starPattern = nullptr;  // the pattern just after the latest star
  const char *starText = nullptr;     // where the text after that star was last tried
  for (;;) {
    char c = *pattern++;
    switch (c) {
      case '\0':
        if (*text == '\0' || ((flags & REDA_FNMATCH_LEADING_DIR) != 0 && *text == sep)) {
          return REDA_FNMATCH_MATCH;
        }
        goto backtrack;
      case '?':
        if (*text == '\0' || (*text == sep && pathname) || isLeadingPeriod(text, textStart, period, pathname)) {
          goto backtrack;
        }
        ++text;
        continue;
      case '*': {
        c = *pattern;
        while (c == '*') {  // a run of stars counts as one
          c = *++pattern;
        }
        if (isLeadingPeriod(text, textStart, period, pathname)) {
          goto backtrack;
        }
        if (c == '\0') {
          if (!pathname || (flags & REDA_FNMATCH_LEADING_DIR) != 0 || std::strchr(text, sep) == nullptr) {
            return REDA_FNMATCH_MATCH;
          }
          goto backtrack;
        }
        if (c == sep && pathname) {  // the star takes the rest of the segment
          const char *next = std::strchr(text, sep);
          if (next == nullptr) {
            goto backtrack;
          }
          text = next;
          continue;
        }
        // The rest is tried from here on; a leading period is only protected up to here. The
        // separator stays the one the caller's flags chose.
        period = false;
        starPattern = pattern;
        starText = text;
        continue;
      }
      case '[': {
        if (*text == '\0' || (*text == sep && pathname) || isLeadingPeriod(text, textStart, period, pathname)) {
          goto backtrack;
        }
        const char *rest = nullptr;
        const int r = REDAString_matchBracket(pattern, *text, flags, &rest);
        if (r == 0) {
          goto backtrack;
        }
        if (r == 1) {
          pattern = rest;
        } else if (*text != '[') {  // malformed: the '[' is an ordinary character
          goto backtrack;
        }
        ++text;
        continue;
      }
      case '\\':
        if ((flags & REDA_FNMATCH_NOESCAPE) == 0) {
          c = *pattern++;
          if (c == '\0') {  // a backslash that ends the pattern stands for itself
            c = '\\';
            --pattern;
          }
        }
        [[fallthrough]];
      default:
        if (c != *text && !((flags & REDA_FNMATCH_CASEFOLD) != 0 && lower(c) == lower(*text))) {
          goto backtrack;
        }
        ++text;
        continue;
    }
  backtrack:
    // Let the latest star take one more character; it never takes the text's end or, under
    // PATHNAME, a separator.
    if (starPattern == nullptr || *starText == '\0' || (pathname && *starText == sep)) {
      return REDA_FNMATCH_NOMATCH;
    }
    ++starText;
    pattern = starPattern;
    text = starText;
  }
}

}  // namespace

char *REDAString_duplicate(const char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  const size_t length = std::strlen(text);
  char *copy = nullptr;
  if (QEXOsapiHeap_allocateString(&copy, length) == nullptr) {
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

char *REDAString_replace(char **holder, const char *source) {
  if (holder == nullptr) {
    return nullptr;
  }
  if (source == nullptr) {
    QEXOsapiHeap_freeString(*holder);
    *holder = nullptr;
    return nullptr;
  }
  const size_t length = std::strlen(source);
  char *held = *holder;
  if (held != nullptr) {
    // A source inside the held text (all of it, or its tail) already has room there; moved to the
    // front it stays valid, where a reallocation could move or free the block it lies in.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(held);
    const uintptr_t at = reinterpret_cast<uintptr_t>(source);
    if (at >= begin && at <= begin + std::strlen(held)) {
      std::memmove(held, source, length + 1);
      return held;
    }
  }
  if (QEXOsapiHeap_reallocateString(holder, length) == nullptr) {
    return nullptr;
  }
  std::memcpy(*holder, source, length + 1);
  return *holder;
}

const char *REDAString_getToken(int32_t *length, const char *s, char delimiter) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAString_getToken", s==((void *)0), return nullptr);
  const char *d = std::strchr(s, delimiter);
  if (delimiter == '\0' || d == nullptr) {
    if (length != nullptr) {
      *length = static_cast<int32_t>(std::strlen(s));
    }
    return nullptr;
  }
  if (length != nullptr) {
    *length = static_cast<int32_t>(d - s);
  }
  return d + 1;
}

const char *REDAString_getLastToken(const char *str, char delimiter) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAString_getLastToken", str==((void *)0), return nullptr);
  if (delimiter == '\0') {
    return nullptr;
  }
  const char *d = std::strrchr(str, delimiter);
  return d != nullptr ? d + 1 : nullptr;
}

int32_t REDAString_getTokenCount(const char *text, char delimiter) {
  int32_t count = 0;
  const char *rest = text;
  while (rest != nullptr && *rest != '\0') {
    ++count;
    rest = REDAString_getToken(nullptr, rest, delimiter);
  }
  return count;
}

int REDAString_compareExact(const char *a, const char *b, void *) { return std::strcmp(a, b); }

int REDAString_compareIgnoreCase(const char *a, const char *b) {
  for (;; ++a, ++b) {
    // Equal octets are equal in any case: only differing ones are looked up.
    if (*a == *b) {
      if (*a == '\0') {
        return 0;
      }
      continue;
    }
    const int x = upper(*a);
    const int y = upper(*b);
    if (x != y || x == 0) {
      return x - y;
    }
  }
}

int REDAString_compareIgnoreCaseN(const char *a, const char *b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) {
      if (a[i] == '\0') {
        return 0;
      }
      continue;
    }
    const int x = upper(a[i]);
    const int y = upper(b[i]);
    if (x != y || x == 0) {
      return x - y;
    }
  }
  return 0;
}

const char *REDAString_findIgnoreCase(const char *text, const char *pattern) {
  if (text == nullptr || pattern == nullptr || *pattern == '\0') {
    return text;
  }
  const size_t n = std::strlen(pattern);
  for (const char *p = text; *p != '\0'; ++p) {
    if (upper(*p) == upper(*pattern) && REDAString_compareIgnoreCaseN(p, pattern, static_cast<int32_t>(n)) == 0) {
      return p;
    }
  }
  return nullptr;
}

char *REDAString_trimTrailingSpaces(char *text) {
  if (text == nullptr || *text == '\0') {
    return nullptr;
  }
  for (size_t i = std::strlen(text) - 1; i > 0; --i) {
    if (!std::isspace(static_cast<unsigned char>(text[i]))) {
      return nullptr;
    }
    text[i] = '\0';
  }
  return text;
}

int REDAString_hasMatchingElementInternal(const char *s1, const char *s2, char delimiter,
                                          REDAStringCompareFunction comparator, void *comparatorParam) {
  const char *const METHOD_NAME = "REDAString_hasMatchingElementInternal";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, s1==((void *)0) || s2==((void *)0), return 0);
  if (comparator == nullptr) {
    return 0;
  }
  Element e1;
  Element e2;
  const char *list1 = skipQuote(s1);
  for (const char *t2 = skipQuote(s2); t2 != nullptr;) {
    int32_t length2 = 0;
    const char *next2 = REDAString_getToken(&length2, t2, delimiter);
    copyElement(&e2, t2, length2, METHOD_NAME);
    if (e2.valid) {
      for (const char *t1 = list1; t1 != nullptr;) {
        int32_t length1 = 0;
        const char *next1 = REDAString_getToken(&length1, t1, delimiter);
        copyElement(&e1, t1, length1, METHOD_NAME);
        if (e1.valid && comparator(e1.text, e2.text, comparatorParam) == 0) {
          return 1;
        }
        t1 = next1;
      }
    }
    t2 = next2;
  }
  return 0;
}

int REDAString_hasMatchingElement(const char *s1, const char *s2, char delimiter) {
  return REDAString_hasMatchingElementInternal(s1, s2, delimiter, &REDAString_compareExact, nullptr);
}

int REDAString_hasMatchingPatternElement(const char *s1, const char *s2, char delimiter) {
  return REDAString_hasMatchingElementInternal(s1, s2, delimiter, &REDAString_comparePatternElements, nullptr);
}

int REDAString_hasMatchingPatternElementWithFlags(const char *s1, const char *s2, char delimiter, int *flags) {
  return REDAString_hasMatchingElementInternal(s1, s2, delimiter, &REDAString_compareWithPattern, flags);
}

namespace {

// Both lists copied once, each element ended by a NUL in place of its delimiter (and of its
// trailing quote), so that elements of any length are compared where they lie. Short lists use
// the stack; longer ones one heap block.
class SplitLists {
 public:
  static constexpr size_t LOCAL_SIZE = 512;

  SplitLists(const char *data, const char *patterns) : data_(skipQuote(data)), patterns_(skipQuote(patterns)) {
    dataLength_ = std::strlen(data_);
    patternsLength_ = std::strlen(patterns_);
    const size_t need = dataLength_ + patternsLength_ + 2;
    text_ = local_;
    if (need > LOCAL_SIZE && QEXOsapiHeap_allocateString(&heap_, need - 1) == nullptr) {
      text_ = nullptr;
      return;
    }
    if (heap_ != nullptr) {
      text_ = heap_;
    }
    std::memcpy(text_, data_, dataLength_ + 1);
    std::memcpy(text_ + dataLength_ + 1, patterns_, patternsLength_ + 1);
  }
  ~SplitLists() { QEXOsapiHeap_freeString(heap_); }
  SplitLists(const SplitLists &) = delete;
  SplitLists &operator=(const SplitLists &) = delete;

  bool ok() const { return text_ != nullptr; }
  // Ends every element of the list that starts at source (its copy at copy) with a NUL.
  static void split(char *copy, const char *source, char delimiter) {
    for (const char *t = source; t != nullptr;) {
      int32_t length = 0;
      const char *next = REDAString_getToken(&length, t, delimiter);
      char *element = copy + (t - source);
      if (length > 0 && element[length - 1] == '\'') {
        element[length - 1] = '\0';
      }
      element[length] = '\0';
      t = next;
    }
  }
  char *dataCopy() { return text_; }
  char *patternsCopy() { return text_ + dataLength_ + 1; }
  const char *data() const { return data_; }
  const char *patterns() const { return patterns_; }

 private:
  const char *data_;
  const char *patterns_;
  size_t dataLength_ = 0;
  size_t patternsLength_ = 0;
  char local_[LOCAL_SIZE];
  char *heap_ = nullptr;
  char *text_ = nullptr;
};

}  // namespace

int REDAString_hasMatchingFnmatchElement(const char *data, const char *patterns, char delimiter, int *flags) {
  const char *const METHOD_NAME = "REDAString_hasMatchingFnmatchElement";
  const char *s1 = data;
  const char *s2 = patterns;
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, s1==((void *)0) || s2==((void *)0), return 0);
  SplitLists lists(s1, s2);
  if (!lists.ok()) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "allocate list copy");
    return 0;
  }
  SplitLists::split(lists.dataCopy(), lists.data(), delimiter);
  SplitLists::split(lists.patternsCopy(), lists.patterns(), delimiter);
  const int fnmatchFlags = flags != nullptr ? *flags : 0;
  for (const char *t2 = lists.patterns(); t2 != nullptr;) {
    int32_t length2 = 0;
    const char *next2 = REDAString_getToken(&length2, t2, delimiter);
    const char *pattern = lists.patternsCopy() + (t2 - lists.patterns());
    const bool isPattern = isPatternN(pattern, std::strlen(pattern));
    for (const char *t1 = lists.data(); t1 != nullptr;) {
      int32_t length1 = 0;
      const char *next1 = REDAString_getToken(&length1, t1, delimiter);
      const char *element = lists.dataCopy() + (t1 - lists.data());
      const int r = isPattern ? REDAString_fnmatch(pattern, element, fnmatchFlags) : std::strcmp(pattern, element);
      if (r == 0) {
        return 1;
      }
      t1 = next1;
    }
    t2 = next2;
  }
  return 0;
}

int REDAString_hasPatternsOnly(const char *s, char delimiter) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAString_hasPatternsOnly", s==((void *)0), return 0);
  for (const char *t = skipQuote(s); t != nullptr;) {
    int32_t length = 0;
    const char *next = REDAString_getToken(&length, t, delimiter);
    if (length > 0 && t[length - 1] == '\'') {
      --length;
    }
    if (!isPatternN(t, static_cast<size_t>(length))) {
      return 0;
    }
    t = next;
  }
  return 1;
}

int REDAString_isPattern(const char *text) {
  if (text == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDAString_isPattern", &QEX_LOG_NULL_OBJECT);
    return 0;
  }
  return isPatternN(text, std::strlen(text)) ? 1 : 0;
}

int REDAString_comparePatternElements(const char *a, const char *b, void *) {
  const bool patternA = REDAString_isPattern(a) != 0;
  const bool patternB = REDAString_isPattern(b) != 0;
  if (patternA && patternB) {
    return 1;
  }
  if (patternA) {
    return REDAString_fnmatch(a, b, 0);
  }
  if (patternB) {
    return REDAString_fnmatch(b, a, 0);
  }
  return std::strcmp(a, b);
}

int REDAString_compareWithPattern(const char *a, const char *b, void *flags) {
  if (REDAString_isPattern(b)) {
    return REDAString_fnmatch(b, a, flags != nullptr ? *static_cast<int *>(flags) : 0);
  }
  return std::strcmp(a, b);
}

int REDAString_fnmatch(const char *pattern, const char *text, int flags) {
  if (pattern == nullptr || text == nullptr) {
    return REDA_FNMATCH_NOMATCH;
  }
  return fnmatchFrom(pattern, text, flags);
}

int REDAString_matchBracket(const char *pattern, char c, int flags, const char **rest) {
  const bool noEscape = (flags & REDA_FNMATCH_NOESCAPE) != 0;
  const bool caseFold = (flags & REDA_FNMATCH_CASEFOLD) != 0;
  const bool pathname = (flags & REDA_FNMATCH_PATHNAME) != 0;
  const char sep = separatorOf(flags);
  if (pattern == nullptr) {
    return -1;
  }
  const bool negate = *pattern == '!' || *pattern == '^';
  if (negate) {
    ++pattern;
  }
  const unsigned char test = static_cast<unsigned char>(caseFold ? lower(c) : c);
  bool found = false;
  // The first item is taken whatever it is, so "[]a]" holds ']' and 'a'.
  char item = *pattern++;
  do {
    if (item == '\\' && !noEscape) {
      item = *pattern++;
    }
    if (item == '\0') {
      return -1;
    }
    if (item == sep && pathname) {
      return 0;
    }
    const unsigned char low = static_cast<unsigned char>(caseFold ? lower(item) : item);
    char high = '\0';
    if (*pattern == '-' && (high = pattern[1]) != '\0' && high != ']') {
      pattern += 2;
      if (high == '\\' && !noEscape) {
        high = *pattern++;
      }
      if (high == '\0') {
        return -1;
      }
      const unsigned char top = static_cast<unsigned char>(caseFold ? lower(high) : high);
      if (low <= test && test <= top) {
        found = true;
      }
    } else if (low == test) {
      found = true;
    }
    item = *pattern++;
  } while (item != ']');
  if (rest != nullptr) {
    *rest = pattern;
  }
  return found != negate ? 1 : 0;
}

int REDAString_validateName(int32_t *closestIndex, int32_t *closestDistance, const char *inString,
                            const char *const *referenceStrings, int caseSensitive) {
  const char *const METHOD_NAME = "REDAString_validateName";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      inString==((void *)0) || referenceStrings==((void *)0), return 0);
  const size_t rows = std::strlen(inString) + 1;
  int32_t best = -1;
  for (int32_t index = 0; referenceStrings[index] != nullptr && referenceStrings[index][0] != '\0'; ++index) {
    const char *ref = referenceStrings[index];
    const size_t columns = std::strlen(ref) + 1;
    size_t cells = 0;
    int32_t *table = nullptr;
    if (!QEXOsapiHeap_multiplySize(rows, columns, &cells) ||
        QEXOsapiHeap_allocateArray(&table, cells, "int") == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                  "error allocating memory");
      return 0;
    }
    auto at = [&](size_t r, size_t c) -> int32_t & { return table[r * columns + c]; };
    for (size_t r = 0; r < rows; ++r) {
      at(r, 0) = static_cast<int32_t>(r);
    }
    for (size_t c = 0; c < columns; ++c) {
      at(0, c) = static_cast<int32_t>(c);
    }
    for (size_t r = 1; r < rows; ++r) {
      for (size_t c = 1; c < columns; ++c) {
        const char x = inString[r - 1];
        const char y = ref[c - 1];
        const bool same = caseSensitive ? x == y : upper(x) == upper(y);
        if (same) {
          at(r, c) = at(r - 1, c - 1);
        } else {
          int32_t m = at(r - 1, c);
          if (at(r, c - 1) < m) {
            m = at(r, c - 1);
          }
          if (at(r - 1, c - 1) < m) {
            m = at(r - 1, c - 1);
          }
          at(r, c) = m + 1;
        }
      }
    }
    const int32_t distance = at(rows - 1, columns - 1);
    QEXOsapiHeap_freeArray(table);
    if (index == 0 || distance < best) {
      best = distance;
      if (closestIndex != nullptr) {
        *closestIndex = index;
      }
      if (closestDistance != nullptr) {
        *closestDistance = distance;
      }
    }
    if (distance == 0) {
      return 1;
    }
  }
  return 0;
}

int REDAString_strToBoolean(const char *str, int *boolOut) {
  const char *const METHOD_NAME = "REDAString_strToBoolean";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, str==((void *)0), return 0);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, boolOut==((void *)0), return 0);
  static const char *const TRUE_TEXTS[] = {"1", "yes", "true"};
  static const char *const FALSE_TEXTS[] = {"0", "no", "false"};
  for (const char *t : TRUE_TEXTS) {
    if (REDAString_compareIgnoreCase(str, t) == 0) {
      *boolOut = 1;
      return 1;
    }
  }
  for (const char *t : FALSE_TEXTS) {
    if (REDAString_compareIgnoreCase(str, t) == 0) {
      *boolOut = 0;
      return 1;
    }
  }
  return 0;
}

int REDAString_strToInt(const char *text, int32_t *out) {
  if (text == nullptr || out == nullptr) {
    return 0;
  }
  // Base from the text: "0x" hexadecimal, a leading 0 octal, else decimal. A text without a
  // digit, or a value outside the 32-bit range, is refused rather than read as 0 or a clamped
  // value; characters after the number are accepted.
  char *end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 0);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
    return 0;
  }
  *out = static_cast<int32_t>(v);
  return 1;
}

int REDAString_strToUnsignedLong(const char *text, uint32_t *out) {
  uint64_t v = 0;
  if (out == nullptr || !QEXOsapiUtility_strToUnsignedLongLong(text, &v, 10) || v > 4294967295ULL) {
    return 0;
  }
  *out = static_cast<uint32_t>(v);
  return 1;
}

int REDAString_strToUnsignedShort(const char *text, uint16_t *out) {
  if (text == nullptr || out == nullptr) {
    return 0;
  }
  char *end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < 0 || v > 65535) {
    return 0;
  }
  *out = static_cast<uint16_t>(v);
  return 1;
}

void REDAString_printSpaces(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    QEXLog_printf(" ");
  }
}

void REDAString_printIndent(int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    QEXLog_printf("   ");
  }
}

void REDAString_printLabel(const char *name, int32_t indent) {
  REDAString_printIndent(indent);
  if (name != nullptr) {
    QEXLog_printf("%s: ", name);
  }
}

void REDAString_printHeading(const char *name, int32_t indent) {
  REDAString_printIndent(indent);
  if (name != nullptr) {
    QEXLog_printf("%s:\n", name);
  } else {
    QEXLog_printf("\n");
  }
}

int32_t REDAString_printHex(const void *bytes, int32_t length) {
  QEXLog_printf("0x");
  const unsigned char *b = static_cast<const unsigned char *>(bytes);
  for (int32_t i = 0; b != nullptr && i < length; ++i) {
    QEXLog_printf("%.2x", b[i]);
  }
  return length;
}

int REDAString_strToLong(const char *text, int64_t *value) {
  if (text == nullptr || value == nullptr) return 0;
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char h = p[2];
    if ((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F')) {
      base = 16;
      p += 2;
    } else {
      // "0x" without a hexadecimal digit: the number is the 0.
      *value = 0;
      return 1;
    }
  } else if (p[0] == '0') {
    base = 8;
  }
  // The magnitude is gathered in unsigned 64 bits and held at the limit of the sign's range.
  const uint64_t limit = negative ? static_cast<uint64_t>(INT64_MAX) + 1u : static_cast<uint64_t>(INT64_MAX);
  uint64_t magnitude = 0;
  bool digits = false;
  for (;; ++p) {
    int d;
    if (*p >= '0' && *p <= '9') {
      d = *p - '0';
    } else if (base == 16 && *p >= 'a' && *p <= 'f') {
      d = *p - 'a' + 10;
    } else if (base == 16 && *p >= 'A' && *p <= 'F') {
      d = *p - 'A' + 10;
    } else {
      break;
    }
    if (d >= base) break;
    digits = true;
    if (magnitude > (limit - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
      magnitude = limit;
    } else {
      magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
  }
  if (!digits) return 0;
  if (negative) {
    *value = magnitude == static_cast<uint64_t>(INT64_MAX) + 1u ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else {
    *value = static_cast<int64_t>(magnitude);
  }
  return 1;
}
