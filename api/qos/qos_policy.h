// What every QoS policy's operations share: the named durations and the range test of the
// consistency checks, and the opening, enumeration and closing steps of a policy's XML save.
//
// A policy's save runs: DDS_QosPolicy_save_openI (checks, then the element's opening line); the
// fields, enumerations through DDS_QosPolicy_save_enumI, which stops the save on a value outside
// its table; DDS_QosPolicy_save_closeI. A failed enumeration leaves the element open and sets the
// context's `failed` flag, and every later policy save into that context writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_helper.h"
#include "xml/save_context.h"

// The bounds the checks use: one nanosecond, one day, one year of 365 days.
inline constexpr DDS_Duration_t DDS_DURATION_NANOSEC = {0, 1u};
inline constexpr DDS_Duration_t DDS_DURATION_DAY = {86400, 0u};
inline constexpr DDS_Duration_t DDS_DURATION_YEAR = {31536000, 0u};

// Either field 0x7FFFFFFF.
DDS_Boolean DDS_Duration_is_infiniteI(const DDS_Duration_t *value);
// lower <= value <= upper by DDS_Duration_compare (an infinite value is above every finite
// bound); null arguments are outside.
DDS_Boolean DDS_Duration_is_in_rangeI(const DDS_Duration_t *value, const DDS_Duration_t *lower,
                                      const DDS_Duration_t *upper);

// The first steps of a policy save, logged as method under the policy submodule: when missing is
// set, "!precondition: %s" with precondition_text (the policy's own text, for example
// "(self == (0) || dst == (0))") and false; false, silently, when dst has failed already; else
// the opening tag on its own line, one level deeper, and true.
bool DDS_QosPolicy_save_openI(const char *method, bool missing, const char *precondition_text, const char *tag,
                              QEXXMLSaveContext *dst);
// The closing line of the element.
void DDS_QosPolicy_save_closeI(const char *tag, QEXXMLSaveContext *dst);
// An enumeration field: names[value] as a string element and true; a value outside [0, count)
// logs "found inconsistent entity %s, field %s" with policy_tag and field_tag under method, sets
// dst's `failed` flag and gives false (the caller returns at once).
bool DDS_QosPolicy_save_enumI(const char *method, const char *policy_tag, const char *field_tag, int32_t value,
                              const char *const *names, int32_t count, QEXXMLSaveContext *dst);
template <size_t N>
inline bool DDS_QosPolicy_save_enumI(const char *method, const char *policy_tag, const char *field_tag,
                                     int32_t value, const char *const (&names)[N], QEXXMLSaveContext *dst) {
  return DDS_QosPolicy_save_enumI(method, policy_tag, field_tag, value, names, static_cast<int32_t>(N), dst);
}
