#include "api/xml/xml_partition_property.h"

#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// A property value of this many characters or more is refused.
constexpr size_t kPropertyValueLimit = 32768;

// _propertyExpectingValue. The start-tag reader sets kAwaitingName when an entry element opens
// and kAwaitingValue when the property element opens; a name moves to kAwaitingValue and a value
// to kValueRead, which, unlike kAwaitingName, tells that this entry has had its name and value.
// Every test of the state is "awaiting a value" or not, so kValueRead counts as not awaiting one.
constexpr int32_t kAwaitingName = 0;
constexpr int32_t kAwaitingValue = 1;
constexpr int32_t kValueRead = 2;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

bool endsWith(const char *text, const char *suffix) {
  const size_t n = strlen(text);
  const size_t m = strlen(suffix);
  return n >= m && strcmp(text + n - m, suffix) == 0;
}

// Properties whose value is a code address: honoured only when set through the programming
// interface, never from a document.
bool carriesCodeAddress(const char *name) { return endsWith(name, "create_function_ptr") || endsWith(name, "driver_ptr"); }

DDS_PartitionQosPolicy *partitionOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.partition;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.partition;
    default:
      return nullptr;
  }
}

DDS_PropertyQosPolicy *propertyOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.property;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.property;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.property;
    default:
      return nullptr;
  }
}

void failContext(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

// The value held in a heap string goes back to the heap; the buffer is in use again.
void releasePropertyValue(DDS_XMLQos *self) {
  if (self->_propertyValue != nullptr && self->_propertyValue != self->_propertyValueBuffer) {
    DDS_String_free(self->_propertyValue);
  }
  self->_propertyValue = self->_propertyValueBuffer;
  self->_propertyValueBuffer[0] = '\0';
}

}  // namespace

void DDS_XMLQos_onEndPartitionElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndPartitionElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_PartitionQosPolicy *partition = partitionOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, partition == ((void *)0), failContext(context); return);

  const bool isName = tagIs(tag, "name");
  if (isName && text[0] != '\0') {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_TEXT_NOT_ALLOWED_ds, DDS_XMLQos_line_or_zeroI(context),
                 tag);
    failContext(context);
    return;
  }
  if (!isName && !tagIs(tag, "element")) {
    return;
  }
  DDS_StringSeq *names = &partition->name;
  if (self->_appendToSequence == 0) {
    // The first name replaces the inherited list as a whole.
    if (!DDS_StringSeq_set_maximum(names, 0)) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence maximum");
      return;
    }
    if (!DDS_StringSeq_set_length(names, 0)) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence length");
      return;
    }
    self->_appendToSequence = 1;
  }
  if (isName) {
    return;
  }
  const DDS_Long n = DDS_StringSeq_get_length(names);
  if (!DDS_StringSeq_ensure_length(names, n + 1, n + 1)) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to ensure sequence length");
    return;
  }
  char *copy = DDS_String_dup(text);
  if (copy == nullptr) {
    // Never a null name in the list: partition matching reads every entry.
    DDS_StringSeq_set_length(names, n);
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "duplicate string");
    return;
  }
  char **slot = DDS_StringSeq_get_reference(names, n);
  DDS_String_free(*slot);
  *slot = copy;
}

void DDS_XMLQos_onEndPropertyElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndPropertyElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_PropertyQosPolicy *property = propertyOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, property == ((void *)0), failContext(context); return);

  const bool isName = tagIs(tag, "name");
  const bool isValue = tagIs(tag, "value");
  const bool isPropagate = tagIs(tag, "propagate");
  const bool isElement = tagIs(tag, "element");
  if (!isName && !isValue && !isPropagate && !isElement) {
    return;
  }
  if (!DDS_XMLQos_ensure_property_buffersI(self)) {
    DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "allocating string");
    return;
  }
  if (self->_appendToSequence == 0) {
    // inherit="false": the inherited list goes before the first entry.
    if (!DDS_PropertySeq_set_maximum(&property->value, 0)) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence maximum");
      return;
    }
    if (!DDS_PropertySeq_set_length(&property->value, 0)) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to set sequence length");
      return;
    }
    self->_appendToSequence = 1;
  }

  if (isName) {
    if (self->_propertyExpectingValue == kAwaitingValue) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property element has no value specified");
      return;
    }
    self->_propertyExpectingValue = kAwaitingValue;
    const size_t length = strlen(text);
    if (length >= static_cast<size_t>(DDS_XMLQos_PROPERTY_BUFFER_SIZE)) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property name too long");
      return;
    }
    memcpy(self->_propertyName, text, length + 1);
  } else if (isValue) {
    if (self->_propertyExpectingValue != kAwaitingValue) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property element has no name specified");
      return;
    }
    self->_propertyExpectingValue = kValueRead;
    const size_t length = strlen(text);
    if (length >= kPropertyValueLimit) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property value too long");
      return;
    }
    releasePropertyValue(self);
    if (length < static_cast<size_t>(DDS_XMLQos_PROPERTY_BUFFER_SIZE)) {
      memcpy(self->_propertyValueBuffer, text, length + 1);
    } else {
      char *value = DDS_String_alloc(length);
      if (value == nullptr) {
        DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "allocating string");
        return;
      }
      memcpy(value, text, length + 1);
      self->_propertyValue = value;
    }
  } else if (isPropagate) {
    DDS_Boolean propagate = DDS_BOOLEAN_FALSE;
    const int32_t errorBefore = context != nullptr ? context->error : 0;
    DDS_XMLHelper_str_to_boolean(&propagate, text, context);
    if (context != nullptr && context->error != errorBefore) {
      return;
    }
    self->_propertyPropagate = propagate ? 1 : 0;
  } else {
    if (self->_propertyExpectingValue == kAwaitingValue) {
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property element has no value specified");
      return;
    }
    if (self->_propertyExpectingValue != kValueRead) {
      // Neither name nor value since the entry opened: nothing of this entry to store, and the
      // previous entry must not be stored a second time.
      DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "property element has no name specified");
      return;
    }
    self->_propertyExpectingValue = kAwaitingValue;
    if (carriesCodeAddress(self->_propertyName)) {
      char message[DDS_XMLQos_PROPERTY_BUFFER_SIZE + 96];
      snprintf(message, sizeof(message),
               "property '%s' ignored: a code address is accepted only through the programming interface",
               self->_propertyName);
      DDSLog_warning(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s, message);
      return;
    }
    const DDS_Boolean propagate = self->_propertyPropagate ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    const DDS_ReturnCode_t result =
        self->_propertyInherit != 0
            ? DDS_PropertyQosPolicyHelper_assert_property(property, self->_propertyName, self->_propertyValue,
                                                          propagate)
            : DDS_PropertyQosPolicyHelper_add_property(property, self->_propertyName, self->_propertyValue,
                                                       propagate);
    // A name repeated under inherit="false" keeps the first value (the add has said so); a
    // property that could not be stored fails the document.
    if (result != DDS_RETCODE_OK && result != DDS_RETCODE_PRECONDITION_NOT_MET) {
      DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to store property");
      return;
    }
  }
}
