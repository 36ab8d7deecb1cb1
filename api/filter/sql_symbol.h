// Field and enumerator resolution of the SQL filter: a field name of an expression becomes an
// operand that tells the evaluator where the value lies in a filter sample (its kind and a path of
// steps over the filter sample layout); an enumerator name becomes its ordinal. These are the
// lookups the SQL filter's default settings install and the code generator calls.
//
// Names are resolved inside the FilterSample type ("__data", the user sample, and "__info", the
// filter sample information): a plain name under "__data", a name that begins with "@" under
// "__info". A name is member names joined by ".", each optionally followed by array or sequence
// indexes in "[...]" (or "(...)").
//
// The text a name lies in must be zero-terminated after it (the scanner's copy of an expression
// is): the messages quote the expression from the name's first character on.
#pragma once

#include <cstddef>

#include "korvane/dds_types.h"

struct DDS_SqlFilterOperand;
struct DDS_SqlTypeSupport_DynamicType;

// Resolves the field name from BEGIN up to END (exclusive) inside the FilterSample type whose
// dynamic type tree USERDATA is. NULLCOMPARISON is 1 for a comparison with NULL. A new operand of
// the path form, or null (logged).
DDS_SqlFilterOperand *DDS_SqlFilter_symbol_lookup(const char *begin, const char *end, void *userData,
                                                  DDS_Octet nullComparison);
// The enumerator named from BEGIN up to END of the enumeration that ENUMERATION (a resolved field)
// holds: a new immediate operand of kind long holding its ordinal, or null.
DDS_SqlFilterOperand *DDS_SqlFilter_enum_lookup(const char *begin, const char *end,
                                                const DDS_SqlFilterOperand *enumeration);
// Releases an operand either lookup returned (null: nothing).
void DDS_SqlFilter_free_symbol(DDS_SqlFilterOperand *operand);

// One member step of a resolution: the member NAME (LENGTH characters) of NODE, appended to the
// operand's path. The state of the lookup travels in the other arguments: IS_INSIDE_UNION (a
// union's member area has been entered and its member not yet chosen), OFFSET (the running offset
// from the address the last step leaves), VT_LEVEL and VT_OFFSET (the search in the bases of value
// and sparse types), IS_KEY (the operand's key status) and IS_POINTER (the member found is held by
// pointer). The member's node, or null (logged).
DDS_SqlTypeSupport_DynamicType *DDS_TypeCode_dereference_member_name(
    DDS_SqlTypeSupport_DynamicType *node, const char *name, size_t length, DDS_Boolean *is_inside_union,
    DDS_SqlFilterOperand *path, size_t *offset, int vt_level, size_t *vt_offset, DDS_Long *is_key,
    DDS_Boolean *is_pointer);
// One index step: the indexes of an array or a sequence at *CURSOR (on the "["), appended to the
// operand's path. The element's node, or null (logged); *CURSOR is left after the last "]".
DDS_SqlTypeSupport_DynamicType *DDS_TypeCode_dereference_member_anon(DDS_SqlTypeSupport_DynamicType *node,
                                                                     const char **cursor,
                                                                     DDS_Boolean *is_inside_union,
                                                                     DDS_SqlFilterOperand *path, size_t *offset);
