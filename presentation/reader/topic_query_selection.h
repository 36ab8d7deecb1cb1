// The selection of a topic query: the filter class name, the filter expression and its
// parameters, each owned by the selection.
#pragma once

#include "presentation/values/value_types.h"

struct PRESTopicQuerySelection {
  char *filterClassName;   // heap string, or null
  char *filterExpression;  // heap string, or null
  PRESSequenceString filterParameters;
};

void PRESTopicQuerySelection_initialize(PRESTopicQuerySelection *self);
// Frees both strings (leaving them null) and the parameters.
void PRESTopicQuerySelection_finalize(PRESTopicQuerySelection *self);
// Replaces the destination's strings and parameters by copies of the source's; 0 when an
// allocation fails ("no space on heap for string of %d characters", "!copy StringSeq").
int PRESTopicQuerySelection_copy(PRESTopicQuerySelection *destination, const PRESTopicQuerySelection *source);
