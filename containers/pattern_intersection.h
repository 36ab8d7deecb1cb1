// Whether two shell-style patterns can match one text, and lists of such patterns, decided on the
// patterns alone. Used by the SQL-expression intersection for MATCH terms; the answer leans to
// "may intersect" wherever the patterns alone cannot tell.
#pragma once

#include "containers/string.h"

// 1 when some element of list1 and some element of list2 may match one text (the element-list
// walk with REDAString_patternsIntersect as comparator), else 0. flags: REDA_FNMATCH_* bits.
int REDAString_hasIntersectingPatternElement(const char *list1, const char *list2, char delimiter, int *flags);
// 0 when some text may match both patterns, 1 when none can. flags (may be null): REDA_FNMATCH_* bits.
int REDAString_patternsIntersect(const char *patternA, const char *patternB, void *flags);
// Compares the tails of the segments starting at a and b (each up to its next separator or end),
// walking backward: 0 when they may match one text, 1 when they cannot.
int REDAString_segmentTailsIntersect(const char *a, const char *b, int flags);
// On two bracket expressions (each at its "["): 1 when some character matches both, else 0; moves
// both past their closing "]" (a malformed bracket is an ordinary "[").
int REDAString_bracketsIntersect(const char **a, const char **b, int flags);
