#include "containers/pattern_intersection.h"

#include <bitset>
#include <cctype>

namespace {

inline char separatorOf(int flags) {
  return ((flags & REDA_FNMATCH_PATHNAME) != 0 && (flags & REDA_FNMATCH_DOT_SEPARATOR) != 0 &&
          (flags & REDA_FNMATCH_PERIOD) == 0)
             ? '.'
             : '/';
}

inline unsigned char folded(char c, int flags) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (flags & REDA_FNMATCH_CASEFOLD) != 0 ? static_cast<unsigned char>(std::tolower(u)) : u;
}

inline bool sameCharacter(char a, char b, int flags) { return folded(a, flags) == folded(b, flags); }

inline const char *nextSeparator(const char *p, char separator) {
  while (*p != '\0' && *p != separator) {
    ++p;
  }
  return p;
}

using CharacterSet = std::bitset<256>;

// The characters a bracket expression (p at its "[") matches, and the position after its "]".
// A malformed bracket (no closing "]") is an ordinary "[". Under REDA_FNMATCH_PATHNAME the
// separator never matches, and a bracket that holds it matches nothing.
void bracketSet(const char *p, int flags, CharacterSet *set, const char **end) {
  const bool noEscape = (flags & REDA_FNMATCH_NOESCAPE) != 0;
  const bool pathname = (flags & REDA_FNMATCH_PATHNAME) != 0;
  const char separator = separatorOf(flags);
  const char *q = p + 1;
  bool negated = false;
  if (*q == '!' || *q == '^') {
    negated = true;
    ++q;
  }
  CharacterSet found;
  bool holdsSeparator = false;
  bool firstItem = true;
  for (;;) {
    if (*q == '\0') {
      set->reset();
      set->set(static_cast<unsigned char>('['));
      *end = p + 1;
      return;
    }
    if (*q == ']' && !firstItem) {
      ++q;
      break;
    }
    firstItem = false;
    char low = *q++;
    if (low == '\\' && !noEscape && *q != '\0') {
      low = *q++;
    }
    if (pathname && low == separator) {
      holdsSeparator = true;
    }
    char high = low;
    if (*q == '-' && q[1] != ']' && q[1] != '\0') {
      ++q;
      high = *q++;
      if (high == '\\' && !noEscape && *q != '\0') {
        high = *q++;
      }
    }
    for (unsigned v = folded(low, flags); v <= folded(high, flags) && v < 256; ++v) {
      found.set(v);
    }
  }
  *end = q;
  set->reset();
  if (holdsSeparator) {
    return;
  }
  for (unsigned c = 1; c < 256; ++c) {
    if (pathname && c == static_cast<unsigned char>(separator)) {
      continue;
    }
    if (found.test(folded(static_cast<char>(c), flags)) != negated) {
      set->set(c);
    }
  }
}

// Moves p past a bracket that can match some character; false when it can match none.
bool skipBracket(const char **p, int flags) {
  CharacterSet set;
  bracketSet(*p, flags, &set, p);
  return set.any();
}

bool hasNonStar(const char *from, const char *to) {
  for (const char *p = from; p < to; ++p) {
    if (*p != '*') {
      return true;
    }
  }
  return false;
}

bool bracketCanMatch(const char *p, int flags) {
  CharacterSet set;
  const char *end = nullptr;
  bracketSet(p, flags, &set, &end);
  return set.any();
}

// Whether what is left of a pattern can match the empty rest of a text: only stars, or (as the
// pattern walk has always taken it) a single last "?".
bool restMatchesEmpty(const char *p) {
  if (p[0] == '?' && p[1] == '\0') {
    return true;
  }
  while (*p == '*') {
    ++p;
  }
  return *p == '\0';
}

// One pattern at a star, the other at the same place of the text: the star's segment is settled
// at once. A star that ends its segment stands for the rest of the other's segment. A star followed
// by more of its segment needs the segment tails to agree (a star ending the other's segment
// agrees with anything). False when no text can match both.
bool starStep(const char **star, const char **other, int flags, char separator) {
  if ((*star)[1] != separator && (*star)[1] != '\0') {
    if (**other == '*' && ((*other)[1] == separator || (*other)[1] == '\0')) {
      ++*other;
      *star = nextSeparator(*star, separator);
      return true;
    }
    // A bracket here stays in its segment: it stands for a character that the tail may need.
    if (**other == '[' && !bracketCanMatch(*other, flags)) {
      return false;
    }
    if (REDAString_segmentTailsIntersect(*star, *other, flags) == 1) {
      return false;
    }
    *star = nextSeparator(*star, separator);
  } else {
    ++*star;
  }
  *other = nextSeparator(*other, separator);
  return true;
}

}  // namespace

int REDAString_bracketsIntersect(const char **a, const char **b, int flags) {
  CharacterSet setA;
  CharacterSet setB;
  bracketSet(*a, flags, &setA, a);
  bracketSet(*b, flags, &setB, b);
  return (setA & setB).any() ? 1 : 0;
}

int REDAString_segmentTailsIntersect(const char *a, const char *b, int flags) {
  const char separator = separatorOf(flags);
  const char *ia = nextSeparator(a, separator);
  const char *ib = nextSeparator(b, separator);
  while (ia > a && ib > b) {
    const char ca = ia[-1];
    const char cb = ib[-1];
    if (ca == '*' || cb == '*') {
      return 0;
    }
    // A bracket at the end of either tail: the patterns alone cannot tell.
    if (ca == ']' || cb == ']') {
      return 0;
    }
    if (!sameCharacter(ca, cb, flags) && ca != '?' && cb != '?') {
      return 1;
    }
    --ia;
    --ib;
  }
  // One side is used up: the other's rest must stand for nothing, which only stars can.
  if (ia == a) {
    return (hasNonStar(b, ib) && *a != '*') ? 1 : 0;
  }
  return (hasNonStar(a, ia) && *b != '*') ? 1 : 0;
}

int REDAString_patternsIntersect(const char *patternA, const char *patternB, void *flagsIn) {
  const int flags = flagsIn != nullptr ? *static_cast<const int *>(flagsIn) : 0;
  const char separator = separatorOf(flags);
  const char *pa = patternA;
  const char *pb = patternB;
  if (pa == nullptr || pb == nullptr) {
    return 1;
  }
  for (;;) {
    if (*pa == '\0') {
      return restMatchesEmpty(pb) ? 0 : 1;
    }
    if (*pb == '\0') {
      return restMatchesEmpty(pa) ? 0 : 1;
    }
    if (*pa == separator) {
      if (*pb == '*') {
        ++pb;  // the star stands for nothing before the separator
        continue;
      }
      if (*pb != separator) {
        return 1;
      }
      ++pa;
      ++pb;
      continue;
    }
    if (*pa != '*' && *pb != '*') {
      if (*pa == '[' && *pb == '[') {
        if (!REDAString_bracketsIntersect(&pa, &pb, flags)) {
          return 1;
        }
      } else if (*pa == '[' && *pb == '?') {
        if (!skipBracket(&pa, flags)) {
          return 1;
        }
        ++pb;
      } else if (*pb == '[' && *pa == '?') {
        if (!skipBracket(&pb, flags)) {
          return 1;
        }
        ++pa;
      } else if (*pa == '[' || *pb == '[') {
        const char **bracket = *pa == '[' ? &pa : &pb;
        const char **other = *pa == '[' ? &pb : &pa;
        const char *rest = nullptr;
        const int matched = REDAString_matchBracket(*bracket + 1, **other, flags, &rest);
        if (matched < 0) {
          // Malformed: the "[" is an ordinary character.
          if (**other != '[') {
            return 1;
          }
          ++*bracket;
        } else if (matched == 0 || rest == nullptr) {
          return 1;
        } else {
          *bracket = rest;
        }
        ++*other;
      } else {
        if (!sameCharacter(*pa, *pb, flags) && *pa != '?' && *pb != '?') {
          return 1;
        }
        ++pa;
        ++pb;
      }
      continue;
    }
    // One of them is at a star.
    const bool decided = *pa == '*' ? starStep(&pa, &pb, flags, separator) : starStep(&pb, &pa, flags, separator);
    if (!decided) {
      return 1;
    }
  }
}

int REDAString_hasIntersectingPatternElement(const char *list1, const char *list2, char delimiter, int *flags) {
  return REDAString_hasMatchingElementInternal(list1, list2, delimiter, REDAString_patternsIntersect, flags);
}
