#include "api/xml/xml_qos_values.h"

#include "api/base/api_log.h"
#include "korvane/dds_xml_helper.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(const char *left, const char *right) {
  for (; *left != '\0' && *right != '\0'; ++left, ++right) {
    if (asciiUpper(*left) != asciiUpper(*right)) {
      return false;
    }
  }
  return *left == *right;
}

}  // namespace

DDS_Boolean DDS_XMLQos_is_enumeratorI(const char *text, const char *enumerator) {
  if (text == nullptr || enumerator == nullptr) {
    return DDS_BOOLEAN_FALSE;
  }
  if (equalsIgnoringCase(text, enumerator)) {
    return DDS_BOOLEAN_TRUE;
  }
  bool prefixed = asciiUpper(text[0]) == 'D' && asciiUpper(text[1]) == 'D' && asciiUpper(text[2]) == 'S' &&
                  text[3] == '_';
  return (prefixed && equalsIgnoringCase(text + 4, enumerator)) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_XMLQos_str_to_enumI(DDS_Long *value, const DDS_XMLQosEnumerator *table, const char *str,
                                    const char *tag_name, const char *method, DDS_XMLContext *context) {
  if (value != nullptr && table != nullptr) {
    for (const DDS_XMLQosEnumerator *e = table; e->word != nullptr; ++e) {
      if (DDS_XMLQos_is_enumeratorI(str, e->word)) {
        *value = e->value;
        return DDS_BOOLEAN_TRUE;
      }
    }
  }
  DDS_XMLQos_report_invalid_valueI(method, context, tag_name != nullptr ? tag_name : "");
  return DDS_BOOLEAN_FALSE;
}

DDS_Long DDS_XMLQos_line_or_zeroI(const DDS_XMLContext *context) {
  if (context == nullptr || context->expatParserReference == nullptr) {
    return 0;
  }
  return QEXXMLContext_getCurrentLineNumber(context);
}

void DDS_XMLQos_report_invalid_valueI(const char *method, DDS_XMLContext *context, const char *tag_name) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_INVALID_VALUE_ds, DDS_XMLQos_line_or_zeroI(context), tag_name);
  if (context != nullptr) {
    context->error = 1;
  }
}

void DDS_XMLQos_report_line_parse_errorI(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds, DDS_XMLQos_line_or_zeroI(context), text);
  if (context != nullptr) {
    context->error = 1;
  }
}

void DDS_XMLQos_report_line_internal_errorI(const char *method, DDS_XMLContext *context, const char *text) {
  DDSLog_error(kSubmodule, method, &QEXXML_LOG_PARSER_INTERNAL_FAILURE_ds, DDS_XMLQos_line_or_zeroI(context),
               text);
  if (context != nullptr) {
    context->error = 1;
  }
}

void DDS_XMLQos_storeDurationHalfI(const DDS_XMLQosDurationHalf *half, DDS_Duration_t *duration) {
  if (half->isSec) {
    duration->sec = half->sec;
  } else {
    duration->nanosec = half->nanosec;
  }
}

bool DDS_XMLQos_convertDurationHalfStrictI(DDS_XMLQosDurationHalf *half, bool isSec, const char *text,
                                           DDS_XMLContext *context) {
  half->isSec = isSec;
  half->sec = 0;
  half->nanosec = 0;
  DDS_XMLContext scratch{};
  if (context != nullptr) scratch = *context;
  scratch.error = 0;
  if (isSec) {
    DDS_XMLHelper_str_to_int(&half->sec, text, &scratch);
  } else {
    DDS_XMLHelper_str_to_unsigned_int(&half->nanosec, text, &scratch);
  }
  if (scratch.error == 0) return true;
  if (context != nullptr) context->error = 1;
  return false;
}

void DDS_XMLQos_storeDurationHalfAtDepthI(const DDS_XMLQos *self, const DDS_XMLQosDurationHalf *half,
                                          const DDS_XMLQosDurationMember *members, size_t count, const char *method,
                                          DDS_XMLContext *context) {
  const int32_t kind = DDS_XMLQos_memberKindAtI(self, self->_depth);
  for (size_t i = 0; i < count; ++i) {
    if (members[i].memberKind == kind) {
      if (members[i].duration != nullptr) {
        DDS_XMLQos_storeDurationHalfI(half, members[i].duration);
      }
      return;
    }
  }
  DDS_XMLQos_report_line_parse_errorI(method, context, "field does not exist in qos policy");
}
