// What the end-element handlers of QoS policy elements share beside the value converters of
// korvane/dds_xml_helper.h: enumerator words, the reports that exist only with a line number and
// the conversion of the sec and nanosec halves of a duration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/xml/xml_qos.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

// The text is the enumerator word, compared without regard to case, bare or after "DDS_":
// "keep_all_history_qos" and "DDS_KEEP_ALL_HISTORY_QOS" both name "KEEP_ALL_HISTORY_QOS".
DDS_Boolean DDS_XMLQos_is_enumeratorI(const char *text, const char *enumerator);

// One word of an enumeration and the value it stands for; a table ends with a null word.
struct DDS_XMLQosEnumerator {
  const char *word;
  DDS_Long value;
};
// Looks the text up in the table (in table order, each word bare or after "DDS_"): true and the
// value stored on a match; else "Parse error at line %d: The value associated to the tag '%s' is
// not valid" with tag_name, the context's error flag set, the destination untouched.
DDS_Boolean DDS_XMLQos_str_to_enumI(DDS_Long *value, const DDS_XMLQosEnumerator *table, const char *str,
                                    const char *tag_name, const char *method, DDS_XMLContext *context);

// The current line of the document, or 0 when the context is bound to no parser.
DDS_Long DDS_XMLQos_line_or_zeroI(const DDS_XMLContext *context);
// "Parse error at line %d: The value associated to the tag '%s' is not valid", logged under
// method, then the error flag set; line 0 outside a parse.
void DDS_XMLQos_report_invalid_valueI(const char *method, DDS_XMLContext *context, const char *tag_name);
// "Parse error at line %d: %s" always with a line (0 outside a parse), then the error flag set.
void DDS_XMLQos_report_line_parse_errorI(const char *method, DDS_XMLContext *context, const char *text);
// "Internal error while parsing line %d: %s" always with a line (0 outside a parse), then the
// error flag set.
void DDS_XMLQos_report_line_internal_errorI(const char *method, DDS_XMLContext *context, const char *text);

// The half of a duration that a sec or nanosec element holds, converted into a temporary so that
// it is stored only once the enclosing duration is known.
struct DDS_XMLQosDurationHalf {
  bool isSec;
  DDS_Long sec;
  DDS_UnsignedLong nanosec;
};
// Stores the converted half into its member of the duration.
void DDS_XMLQos_storeDurationHalfI(const DDS_XMLQosDurationHalf *half, DDS_Duration_t *duration);
// Converts the text of sec (symbolic integer) or nanosec (symbolic unsigned integer) into a
// temporary. The conversion reports into a copy of the context, so that a refusal is seen even
// when the context's error flag was already set; false after a refusal, with the flag set.
bool DDS_XMLQos_convertDurationHalfStrictI(DDS_XMLQosDurationHalf *half, bool isSec, const char *text,
                                           DDS_XMLContext *context);
// A duration of a policy and the member kind the start-tag reader records for its element; a
// null duration marks a kind whose halves another reader stores.
struct DDS_XMLQosDurationMember {
  int32_t memberKind;
  DDS_Duration_t *duration;
};
// Stores the half into the duration whose member kind is recorded at the object's depth; when no
// member has that kind, "field does not exist in qos policy" with the line, logged under method.
void DDS_XMLQos_storeDurationHalfAtDepthI(const DDS_XMLQos *self, const DDS_XMLQosDurationHalf *half,
                                          const DDS_XMLQosDurationMember *members, size_t count, const char *method,
                                          DDS_XMLContext *context);
