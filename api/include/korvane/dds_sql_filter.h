// The SQL content filter: its settings record (the filter data of an SQL-based filter class), the
// compile and finalize operations of the class, and the type code of the filter sample against
// which every field name of an expression is resolved.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// One value of a comparison: a literal, a parameter or a resolved field (api/filter/sql_program.h).
struct DDS_SqlFilterOperand;
// A compiled expression: the compile data of the SQL filter (api/filter/sql_program.h).
struct DDS_SqlFilterProgram;

// Field resolution: the name from BEGIN up to END (exclusive) inside the filter sample type whose
// dynamic type tree USERDATA is; NULLCOMPARISON is 1 for a comparison with NULL. A new operand, or
// null (logged).
typedef DDS_SqlFilterOperand *(*DDS_SqlFilterSymbolLookupFunction)(const char *begin, const char *end,
                                                                   void *userData, DDS_Octet nullComparison);
// Enumerator resolution: the enumerator named from BEGIN up to END of the enumeration that
// ENUMERATION (a resolved field) holds. A new operand holding the ordinal, or null.
typedef DDS_SqlFilterOperand *(*DDS_SqlFilterEnumLookupFunction)(const char *begin, const char *end,
                                                                 const DDS_SqlFilterOperand *enumeration);
// Releases what the two lookups return.
typedef void (*DDS_SqlFilterFreeSymbolFunction)(DDS_SqlFilterOperand *operand);

// The deserialization buffer of a program: its initial size (0xFFFFFFFF: the type's maximum) and
// whether it returns to that size after a larger sample.
struct DDS_SqlFilterMemoryManagementQos {
  DDS_UnsignedLong min_buffer_size;
  DDS_Boolean trim_to_size;
};

// The settings of an SQL-based filter class. The numeric settings are checked when a compilation
// starts; a zero alignment entry stands for its default.
struct DDS_SqlFilterGeneratorQos {
  DDS_Long initial_nodes;        // > 7
  DDS_Long node_increment;       // > 0
  DDS_Long initial_labels;       // > 1
  DDS_Long label_increment;      // > 0
  DDS_Long initial_parameters;   // >= 0
  DDS_Long parameter_increment;  // > 0
  DDS_Long initial_data_size;    // >= 0
  DDS_Long data_increment;       // > 7
  DDS_UnsignedLong create_type_plugin;  // non-zero: programs get their deserialization support
  // Alignments of the filter sample layout: one-byte kinds, two-byte kinds, four-byte integer kinds,
  // float, double, 64-bit integers, long double, pointers.
  DDS_UnsignedShort align_qos[8];
  DDS_SqlFilterMemoryManagementQos deserialized_sample;
  DDS_SqlFilterSymbolLookupFunction symbol_lookup;
  DDS_SqlFilterEnumLookupFunction enum_lookup;
  DDS_SqlFilterFreeSymbolFunction free_symbol;
};

// The library's default settings (256, 32, 32, 16, 32, 16, 4, 16, 1, alignments 0, a 32768-byte
// untrimmed buffer, the SQL filter's own lookups). Classes and policies compile with copies of it.
extern const DDS_SqlFilterGeneratorQos DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;

// The alignment defaults that replace zero entries of align_qos.
inline constexpr DDS_UnsignedShort DDS_SQLFILTER_ALIGNMENT_DEFAULTS[8] = {1, 2, 4, 4, 8, 8, 1, 8};

// Compile error codes (the text of each from DDS_SqlFilter_error_name).
enum : DDS_Long {
  DDS_SQLFILTER_ERROR_SYNTAX = -1,
  DDS_SQLFILTER_ERROR_TYPES_NOT_COMPATIBLE = -2,
  DDS_SQLFILTER_ERROR_PARAM_EXHAUSTED = -3,
  DDS_SQLFILTER_ERROR_LABEL_EXHAUSTED = -4,
  DDS_SQLFILTER_ERROR_PARSE_EXHAUSTED = -5,
  DDS_SQLFILTER_ERROR_PROGRAM_EXHAUSTED = -6,
  DDS_SQLFILTER_ERROR_UNKNOWN_PARAM = -7,
  DDS_SQLFILTER_ERROR_COMPARISON_INVALID = -8,
  DDS_SQLFILTER_ERROR_INVALID_LOOKUP = -9,
  DDS_SQLFILTER_ERROR_INVALID_FREE = -10,
  DDS_SQLFILTER_ERROR_INVALID_QOS = -11,
  DDS_SQLFILTER_ERROR_INVALID_COMPILER = -12,
  DDS_SQLFILTER_ERROR_INVALID_PARAMETER_STRING = -13,
  DDS_SQLFILTER_ERROR_INVALID_EXPRESSION = -14,
  DDS_SQLFILTER_ERROR_INVALID_SYMBOL = -15,
  DDS_SQLFILTER_ERROR_INVALID_NODE = -16,
  DDS_SQLFILTER_ERROR_EMPTY_EXPRESSION = -17,
  DDS_SQLFILTER_ERROR_NO_TYPECODE = -18,
};

// Compiles EXPRESSION with PARAMETERS against TYPECODE into a new program stored in *COMPILEDATA.
// FILTERDATA is the class's DDS_SqlFilterGeneratorQos (read only). TYPECLASSNAME and OLDCOMPILEDATA
// are not used (the caller finalizes the old program). DDS_RETCODE_OK with the program stored;
// BAD_PARAMETER without a type code; OUT_OF_RESOURCES when the parameters cannot be joined; ERROR
// otherwise (logged). *COMPILEDATA is null after any failure.
DDS_ReturnCode_t DDS_SqlFilter_compile(void *filterData, void **compileData, const char *expression,
                                       const DDS_StringSeq *parameters, const DDS_TypeCode *typeCode,
                                       const char *typeClassName, void *oldCompileData);
// Releases a program (null: nothing).
void DDS_SqlFilter_finalize(void *filterData, void *compileData);
// True when every member the program reads is a key member; false for null.
DDS_Boolean DDS_SqlFilter_is_key_only(void *filterData, void *compileData);
// The text of a compile error code ("Unknown error" for any other code).
const char *DDS_SqlFilter_error_name(DDS_Long code);
// The extensible structure "FilterSample" {"__data": TYPECODE, "__info": the filter sample
// information} (the caller deletes it with DDS_TypeCodeFactory_delete_tc), or null (logged).
DDS_TypeCode *DDS_SqlFilter_create_filter_sample_typecode(const DDS_TypeCode *typeCode);
