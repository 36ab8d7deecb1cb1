// The string-match filter ("DDSSTRINGMATCH") runs the SQL filter's operations on one form of
// expression: "<member> MATCH %0", with parameter 0 holding every pattern as one quoted,
// comma-separated list. The rewrite below brings an expression and its parameters to that form.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

// Rewrites filter_expression ("<left> MATCH <operand>", the operand being %0 or a pattern list)
// to "<left> MATCH %0" in *new_expression (a DDS_String the caller frees) and fills
// new_parameters with exactly one element: the patterns of the operand and of filter_parameters'
// element 0, joined by a comma and quoted ("'a,b'"). filter_parameters (at most one element) is
// only read. new_parameters must be an owning sequence; its previous content is replaced.
// 0 on success; 1 on failure, with the reason logged, *new_expression null and new_parameters
// unchanged.
int DDS_StringMatchFilter_adjust_parametersI(const char *filter_expression, const DDS_StringSeq *filter_parameters,
                                             char **new_expression, DDS_StringSeq *new_parameters);
