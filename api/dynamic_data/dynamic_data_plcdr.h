// Conversion of DynamicData values between plain CDR (members in declaration order, no headers:
// the form a sample keeps) and the extended CDR of the wire in its first encoding version:
// mutable structures, value types and unions as parameter lists ended by a sentinel, optional
// members of other structures behind a parameter header (length 0 when absent).
//
// Both directions walk the type and, through an optional-information cursor, keep a sample's
// optional member tree in step with the data. Reading checks every length against the type's
// bound and against the bytes that are left before it copies, measures or makes a tree node, and
// fills with default values only the members a shorter sample lacks at its end and the
// parameters a list leaves out. Nothing here allocates; one endpoint's conversions run one at a
// time, since they share its position table.
#pragma once

#include <cstdint>

#include "api/dynamic_data/dynamic_data_optional_member_tree.h"
#include "korvane/cdr/endpoint_data.h"
#include "korvane/cdr/stream.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

// The types of one top-level conversion, rewritten on the way down.
struct DDS_DynamicDataTypePluginLoggingContext {
  const DDS_TypeCode *sampleType;     // the top-level type, named in warnings
  const DDS_TypeCode *enclosingType;  // the aggregation holding the value being converted
  const DDS_TypeCode *currentType;    // the type of the value being converted
  DDS_Boolean reportErrors;           // 0: failed nested conversions and copies return silently
};

// Where a conversion stands in the sample's optional member tree. Writing: current is the first
// node of the child chain of the value's node (null: none). Reading: parent is the value's node,
// current the node after which the next child goes (the parent itself before the first).
struct DDS_DynamicDataTypePluginOptionalInfo {
  DDS_DynamicDataOptionalMemberTree *tree;
  DDS_DynamicDataOptionalNode *parent;
  DDS_DynamicDataOptionalNode *current;
  DDS_Long memberPosition;  // 1-based position of the member or element being converted
  DDS_Boolean found;        // a set optional member (or a sequence) was met below parent
};

// Where one parameter of a scanned list lies; it belongs to the scan whose epoch it holds.
struct DDS_DynamicDataTypePluginStreamMemberPositionInfo {
  uint64_t epoch;
  DDS_UnsignedLong length;  // of the parameter's body
  char *position;           // of the body's first byte in the source
};

// The position table of an endpoint: a level of n members (n + 1 for a union) uses the first n
// (n + 1) entries and hands the rest to the levels below it.
struct DDS_DynamicDataTypePluginStreamTypeInfo {
  uint64_t *epoch;
  DDS_Long count;
  DDS_DynamicDataTypePluginStreamMemberPositionInfo *entries;
};

// How an enumerator value that the type does not know is met.
inline constexpr DDS_Long DDS_DYNAMIC_DATA_ENUM_CHECK_NONE = 0;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_ENUM_CHECK_FAIL = 1;
inline constexpr DDS_Long DDS_DYNAMIC_DATA_ENUM_CHECK_DEFAULT = 2;

// The largest sample size assumed when no endpoint data gives one.
inline constexpr DDS_UnsignedLong DDS_DYNAMIC_DATA_DEFAULT_MAX_SAMPLE_SIZE = 256000;

// Plain CDR from src into extended CDR in dst (write 0: src only advances). endpointData gives
// the maximum sample size that decides the header form of non-primitive members. closeList 1
// ends a mutable aggregation with the sentinel. The discriminator read for a union goes to
// *discriminator when given.
DDS_Boolean DDS_DynamicDataTypePlugin_cdr_to_parametrized_cdr(
    const PRESTypePluginDefaultEndpointData *endpointData, DDS_Boolean keyOnly, DDS_Boolean write,
    int64_t *discriminator, QEXCdrStream *src, QEXCdrStream *dst,
    DDS_DynamicDataTypePluginOptionalInfo *optionalInfo, DDS_DynamicDataTypePluginLoggingContext *loggingContext,
    DDS_Boolean closeList);

// Extended CDR from src into plain CDR in dst, or (dst null) only its plain size added to
// *cdrSize. Missing trailing members and absent parameters get default values.
DDS_Boolean DDS_DynamicDataTypePlugin_parametrized_cdr_to_cdr(
    DDS_UnsignedLong *cdrSize, DDS_DynamicDataTypePluginStreamTypeInfo *streamTypeInfo,
    DDS_DynamicDataTypePluginOptionalInfo *optionalInfo, DDS_Boolean keyOnly, QEXCdrStream *src, QEXCdrStream *dst,
    DDS_DynamicDataTypePluginLoggingContext *loggingContext,
    const PRESTypePluginSampleAssignabilityProperty *assignability);

// count values of the current (primitive or enumeration) type copied from src to dst, or
// measured into *cdrSize; with a discriminator out (count 1) the value is also kept as 64 bits.
DDS_Boolean DDS_DynamicDataTypePlugin_process_primitive_cdr_value(
    DDS_UnsignedLong *cdrSize, int64_t *discriminator, DDS_UnsignedLong count, DDS_Long enumCheckMode,
    DDS_Boolean write, QEXCdrStream *src, QEXCdrStream *dst, DDS_DynamicDataTypePluginLoggingContext *loggingContext);

// Scans the parameter list at src's position into the table: 0 done, 2 done with a member of a
// union that the type does not know, 1 failure. src is left after the sentinel.
DDS_Long DDS_DynamicDataTypePlugin_initialize_stream_type_info(DDS_DynamicDataTypePluginStreamTypeInfo *streamTypeInfo,
                                                               uint64_t *streamTypeEpoch, const DDS_TypeCode *tc,
                                                               QEXCdrStream *src);

// The position entries that converting a value of type needs; -1 on failure.
DDS_Long DDS_DynamicDataTypePlugin_get_maximum_member_count_across_level(const DDS_TypeCode *type);

// Checks (mode 1) or mends (mode 2: the first enumerator's value) an enumerator value of the
// loggingContext's current type.
DDS_Boolean DDS_DynamicDataTypePlugin_validate_enum(DDS_Long *enumValue,
                                                    DDS_DynamicDataTypePluginLoggingContext *loggingContext,
                                                    DDS_Long mode);

DDS_Boolean DDS_DynamicDataTypePlugin_optional_info_begin(DDS_DynamicDataTypePluginOptionalInfo *optionalInfo,
                                                          DDS_DynamicDataTypePluginOptionalInfo *tmpOptionalInfo,
                                                          DDS_Long memberPosition, DDS_Boolean isComplex,
                                                          DDS_Boolean isOptional);
DDS_Boolean DDS_DynamicDataTypePlugin_optional_info_end(DDS_DynamicDataTypePluginOptionalInfo *optionalInfo,
                                                        DDS_DynamicDataTypePluginOptionalInfo *tmpOptionalInfo,
                                                        DDS_Boolean isComplex, DDS_Boolean isOptional);

// Whether a member takes the 12-byte parameter header.
DDS_Boolean DDS_DynamicDataTypePlugin_use_extended_parameter_header(DDS_TCKind kind, DDS_Long memberId,
                                                                    DDS_UnsignedLong maxSampleSize);

// Size and alignment of a primitive or enumeration value; false for other kinds.
DDS_Boolean DDS_DynamicDataTypePlugin_get_primitive_size_and_alignment(DDS_TCKind kind, DDS_UnsignedLong *size,
                                                                       DDS_UnsignedLong *alignment);
// The kinds copied as raw values (the enumeration is handled beside them).
DDS_Boolean DDS_DynamicDataTypePlugin_is_primitive_value_kind(DDS_TCKind kind);

// The writing conversion of a whole sample of type without endpoint data; *ex 0 on success, 3
// for a null argument, 2 when the conversion fails.
DDS_Boolean DDS_DynamicData_cdr_to_parametrized_cdr(QEXCdrStream *src, QEXCdrStream *dst, const DDS_TypeCode *type,
                                                    DDS_ExceptionCode_t *ex);
