/*
 * Reads the elements of the availability policy into the QoS object of a data writer or data
 * reader; other kinds are refused with the error mark. A boolean is converted in place, sec and
 * nanosec are routed by the waiting-time element around them, and endpoint groups are built up as
 * a list over several calls. That list depends on two marks kept in self between calls:
 * _appendToSequence says the inherited groups are already dropped, listItemOpen says the last
 * entry is still being filled.
 */
#include "api/xml/xml_availability.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

DDS_AvailabilityQosPolicy *availabilityOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.availability;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.availability;
    default:
      return nullptr;
  }
}

// sec and nanosec of the two waiting times, by the member kind of the enclosing element.
void readWaitingTime(DDS_XMLQos *self, DDS_AvailabilityQosPolicy *availability, bool isSec, const char *text,
                     const char *method, DDS_XMLContext *context) {
  // A sec or nanosec belongs to a waiting-time element inside the policy, so a depth below 2
  // leaves no waiting time to choose.
  DDSLog_precondition(kSubmodule, method, self->_depth < 2, if (context != nullptr) context->error = 1; return);
  // Converted into a temporary and stored only once the enclosing waiting time is known.
  DDS_XMLQosDurationHalf half;
  if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
    return;
  }
  // Pairs each enclosing element with its field, since both waiting times use the same sec and
  // nanosec tags.
  const DDS_XMLQosDurationMember members[] = {
      {DDS_XMLQos_MEMBER_MAX_DATA_AVAILABILITY_WAITING_TIME, &availability->max_data_availability_waiting_time},
      {DDS_XMLQos_MEMBER_MAX_ENDPOINT_AVAILABILITY_WAITING_TIME, &availability->max_endpoint_availability_waiting_time},
  };
  DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), method,
                                       context);
}

// role_name, quorum_count and element of the endpoint-group list. The first of them in this
// policy element drops the inherited list; each element adds at most one entry, made by its first
// role_name or quorum_count.
void readEndpointGroup(DDS_XMLQos *self, DDS_EndpointGroupSeq &groups, const char *tag, const char *text,
                       const char *method, DDS_XMLContext *context) {
  if (self->_appendToSequence == 0) {
    if (!groups.maximum(0)) {
      DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence maximum");
      return;
    }
    if (!groups.length(0)) {
      DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence length");
      return;
    }
    // A mark left set here would skip the append below and index the emptied list at -1.
    self->listItemOpen = 0;
    self->_appendToSequence = 1;
  }
  if (tagIs(tag, "element")) {
    // Closes the entry, so the next role_name or quorum_count appends a new one; an element with
    // neither adds none.
    self->listItemOpen = 0;
    return;
  }
  // With two groups, role_name A grows the list from 0 to 1, quorum_count then fills index 0, the
  // end of element closes the entry, and role_name B grows the list to 2 and fills index 1.
  if (self->listItemOpen == 0) {
    const int32_t n = groups.length();
    if (!groups.ensure_length(n + 1, n + 1)) {
      DDS_XMLQos_report_line_internal_errorI(method, context, "failed to ensure sequence length");
      return;
    }
    self->listItemOpen = 1;
  }
  // Taken only after the append, so that the last index is the new entry's when one was just made.
  DDS_EndpointGroup_t &group = groups[groups.length() - 1];
  if (tagIs(tag, "role_name")) {
    char *copy = DDS_String_dup(text);
    if (copy == nullptr) {
      DDS_XMLQos_report_line_internal_errorI(method, context, "duplicate string");
      return;
    }
    // Freed only once the copy exists, so a failed duplication keeps the old name; a second
    // role_name in one element replaces the first.
    DDS_String_free(group.role_name);
    group.role_name = copy;
  } else {
    DDS_XMLHelper_str_to_int(&group.quorum_count, text, context);
  }
}

}  // namespace

void DDS_XMLQos_onEndAvailabilityElement(DDS_XMLQos *self, const char *tag, const char *text,
                                         DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndAvailabilityElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr,
                      if (context != nullptr) context->error = 1;
                      return);
  DDS_AvailabilityQosPolicy *availability = availabilityOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, availability == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "enable_required_subscriptions")) {
    DDS_XMLHelper_str_to_boolean(&availability->enable_required_subscriptions, text, context);
  } else if (tagIs(tag, "sec") || tagIs(tag, "nanosec")) {
    readWaitingTime(self, availability, tagIs(tag, "sec"), text, METHOD_NAME, context);
  } else if (tagIs(tag, "role_name") || tagIs(tag, "quorum_count") || tagIs(tag, "element")) {
    readEndpointGroup(self, availability->required_matched_endpoint_groups, tag, text, METHOD_NAME, context);
  }
  // Any other tag (the waiting-time elements, required_matched_endpoint_groups, availability
  // itself) changes nothing.
}
