// The priority filter ("DDSPRIFLTR"): expressions over the priority a writer attached to a sample,
// such as "@priority >= 1 AND @priority <= 3 OR @priority = 10". It never reads the sample itself,
// so its evaluate serves for serialized samples too, and it has no filter data and no writer-side
// operations.
#pragma once

#include <cstdint>

#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_FilterSampleInfo;

// One comparison of a compiled expression.
struct PriorityExpression {
  int32_t opcode;  // DDS_PRIFILTER_OPCODE_*; END after the last term
  int32_t value;   // what the priority is compared with
  int32_t isAnd;   // connector to the next term: 1 AND, 0 OR (the last term keeps 0)
  int32_t depth;   // parentheses open when the term began
};

inline constexpr int32_t DDS_PRIFILTER_OPCODE_END = 0;
inline constexpr int32_t DDS_PRIFILTER_OPCODE_NOT_EQUAL = 1;      // <>
inline constexpr int32_t DDS_PRIFILTER_OPCODE_LESS_OR_EQUAL = 2;  // <=
inline constexpr int32_t DDS_PRIFILTER_OPCODE_LESS = 3;           // <
inline constexpr int32_t DDS_PRIFILTER_OPCODE_GREATER_OR_EQUAL = 4;  // >=
inline constexpr int32_t DDS_PRIFILTER_OPCODE_GREATER = 5;        // >
inline constexpr int32_t DDS_PRIFILTER_OPCODE_EQUAL = 6;          // =

// A compiled expression: the terms (room for (strlen + 3) / 15 + 1 of them, the used ones
// followed by an END term) and the number of terms used.
struct DDS_PriFilterProgram {
  PriorityExpression *terms;
  int32_t termCount;
};

// The compiler's results; DDS_PriFilter_result_name gives the text the failure message prints.
inline constexpr int DDS_PRIFILTER_OK = 0;
inline constexpr int DDS_PRIFILTER_SYNTAX_ERROR = -1;
inline constexpr int DDS_PRIFILTER_EMPTY_EXPRESSION = -2;
inline constexpr int DDS_PRIFILTER_INVALID_EXPRESSION = -3;  // never produced
inline constexpr int DDS_PRIFILTER_UNMATCHED_NESTING = -4;
inline constexpr int DDS_PRIFILTER_ALLOCATION_ERROR = -5;

// "OK", "SYNTAX_ERROR", "EMPTY_EXPRESSION", "INVALID_EXPRESSION", "UNMATCHED_NESTING",
// "ALLOCATON_ERROR"; "UNKNOWN" for any other value.
const char *DDS_PriFilter_result_name(int result);

// The compiler proper: *program is the new program (null on failure) and the result is one of the
// codes above. Nothing is logged.
int DDS_PriFilter_compile_expressionI(DDS_PriFilterProgram **program, const char *expression);

// The filter class's compile: OK with *compiled_data set to a new program (which then replaces
// old_compiled_data, released here), else ERROR with *compiled_data null, old_compiled_data left
// valid and "PRIORITY FILTER compiler failed with error-code <name>" logged. Filter data,
// parameters, type code and type class name are not used.
DDS_ReturnCode_t DDS_PriFilter_compile(void *filter_data, void **compiled_data, const char *expression,
                                       const DDS_StringSeq *parameters, const DDS_TypeCode *type_code,
                                       const char *type_class_name, void *old_compiled_data);

// True when the priority of sample_info passes the compiled expression; false without a program or
// sample information. Filter data and sample are not used.
DDS_Boolean DDS_PriFilter_evaluate(void *filter_data, void *compiled_data, const void *sample,
                                   const DDS_FilterSampleInfo *sample_info);

// Releases a compiled expression; a null one does nothing.
void DDS_PriFilter_delete(void *filter_data, void *compiled_data);
