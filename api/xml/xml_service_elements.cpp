/*
 * Reads the members of three small policies and the reserved port mask from closing XML elements.
 * Each policy handler first finds its policy inside the QoS object by qosKind, sets the context's
 * error if that kind has no such policy, and then converts the text into the field its tag names.
 * The mask handler works differently: it gets its target from the caller, splits a list of names
 * on a private copy and writes the target only when the whole list has been accepted.
 */
#include "api/xml/xml_service_elements.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_xml_helper.h"
#include "xml/attribute_descriptor.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Longest reserved port mask text, its terminating zero excluded, plus one.
constexpr size_t kReservedMaskTextSize = 2048;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// The lookup gets no count, so the entry with the null name must stay last as the end mark.
const DDS_XMLQosEnumerator kServiceKinds[] = {
    {"NO_SERVICE_QOS", DDS_NO_SERVICE_QOS},
    {"BRELVAN_SERVICE_QOS", DDS_PERSISTENCE_SERVICE_QOS},
    {"SOTRIM_SERVICE_QOS", DDS_SOTRIM_SERVICE_QOS},
    {"KAVELD_SERVICE_QOS", DDS_KAVELD_SERVICE_QOS},
    {"DUNMAR_SERVICE_QOS", DDS_DUNMAR_SERVICE_QOS},
    {"FENTORI_SERVICE_QOS", DDS_FENTORI_SERVICE_QOS},
    {"HOLVEK_SERVICE_QOS", DDS_HOLVEK_SERVICE_QOS},
    {nullptr, 0},
};

// Each reserved port kind under its three names.
struct ReservedPortKind {
  // The full constant name, the name without "DDS_", and the short form; any of them selects the
  // same bits.
  const char *names[3];
  DDS_RtpsReservedPortKindMask bits;
};
constexpr ReservedPortKind kReservedPortKinds[] = {
    {{"DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST", "RTPS_RESERVED_PORT_BUILTIN_UNICAST", "BUILTIN_UNICAST"},
     DDS_RTPS_RESERVED_PORT_BUILTIN_UNICAST},
    {{"DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST", "RTPS_RESERVED_PORT_BUILTIN_MULTICAST", "BUILTIN_MULTICAST"},
     DDS_RTPS_RESERVED_PORT_BUILTIN_MULTICAST},
    {{"DDS_RTPS_RESERVED_PORT_USER_UNICAST", "RTPS_RESERVED_PORT_USER_UNICAST", "USER_UNICAST"},
     DDS_RTPS_RESERVED_PORT_USER_UNICAST},
    {{"DDS_RTPS_RESERVED_PORT_USER_MULTICAST", "RTPS_RESERVED_PORT_USER_MULTICAST", "USER_MULTICAST"},
     DDS_RTPS_RESERVED_PORT_USER_MULTICAST},
    {{"DDS_RTPS_RESERVED_PORT_MASK_ALL", "RTPS_RESERVED_PORT_MASK_ALL", "MASK_ALL"}, DDS_RTPS_RESERVED_PORT_MASK_ALL},
    {{"DDS_RTPS_RESERVED_PORT_MASK_NONE", "RTPS_RESERVED_PORT_MASK_NONE", "MASK_NONE"},
     DDS_RTPS_RESERVED_PORT_MASK_NONE},
    {{"DDS_RTPS_RESERVED_PORT_MASK_DEFAULT", "RTPS_RESERVED_PORT_MASK_DEFAULT", "MASK_DEFAULT"},
     DDS_RTPS_RESERVED_PORT_MASK_DEFAULT},
};

// Compares whole names without regard to case, so "user_unicast" finds the USER_UNICAST entry. An
// empty or unknown name gives null.
const ReservedPortKind *reservedPortKindNamed(const char *name) {
  for (const ReservedPortKind &kind : kReservedPortKinds) {
    for (const char *form : kind.names) {
      if (tagIs(name, form)) {
        return &kind;
      }
    }
  }
  return nullptr;
}

// Only writer and reader QoS objects have this policy here; any other kind gives null, which the
// handler treats as an error. The pointer leads into *self, so a store through it changes the
// object directly.
DDS_ServiceQosPolicy *serviceOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.service;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.service;
    default:
      return nullptr;
  }
}

}  // namespace

void DDS_XMLQos_onEndServiceElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndServiceElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ServiceQosPolicy *service = serviceOf(self);
  // A null context is allowed for in this check, so the error is set only where there is one to
  // hold it.
  DDSLog_precondition(kSubmodule, METHOD_NAME, service == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "kind")) {
    DDS_Long value = 0;
    // The lookup writes a DDS_Long, so the word goes through a local and is cast only after a
    // successful match. An unknown word leaves the kind as it was.
    if (DDS_XMLQos_str_to_enumI(&value, kServiceKinds, text, "kind", METHOD_NAME, context)) {
      service->kind = static_cast<DDS_ServiceQosPolicyKind>(value);
    }
  }
}

void DDS_XMLQos_onEndSubscriberProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndSubscriberProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Only a subscriber QoS object passes; any other kind becomes null and is refused by the next
  // check.
  DDS_SubscriberProtocolQosPolicy *protocol =
      self->qosKind == DDS_XML_SUBSCRIBER_QOS ? &self->qos.subscriber.protocol : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, protocol == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "vendor_specific_entity")) {
    DDS_XMLHelper_str_to_boolean(&protocol->vendor_specific_entity, text, context);
  }
}

void DDS_XMLQos_onEndTimeBasedFilterElement(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndTimeBasedFilterElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // The policy is taken from reader QoS objects only, so a topic or writer object ends in the
  // error below.
  DDS_TimeBasedFilterQosPolicy *timeBasedFilter =
      self->qosKind == DDS_XML_DATAREADER_QOS ? &self->qos.reader.time_based_filter : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, timeBasedFilter == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);

  // The policy's only duration: matched by tag alone, at any depth.
  if (tagIs(tag, "sec")) {
    // The seconds are signed and the nanoseconds unsigned, hence the two converters. Each closing
    // tag sets one half and leaves the other alone.
    DDS_XMLHelper_str_to_int(&timeBasedFilter->minimum_separation.sec, text, context);
  } else if (tagIs(tag, "nanosec")) {
    DDS_XMLHelper_str_to_unsigned_int(&timeBasedFilter->minimum_separation.nanosec, text, context);
  }
}

void DDS_XMLQos_onEndRtpsReservedKindMaskElement(DDS_XMLQos *self, DDS_UnsignedLong *mask, const char *tag,
                                                 const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndRtpsReservedKindMaskElement";
  (void)self;
  DDSLog_precondition(kSubmodule, METHOD_NAME, mask == nullptr || tag == nullptr || text == nullptr, return);

  const size_t length = std::strlen(text);
  // A text of 2047 characters still fits with its terminating zero; 2048 would need one byte more
  // than the buffer has.
  if (length >= kReservedMaskTextSize) {
    DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "reserved kind mask too long");
    return;
  }
  char buffer[kReservedMaskTextSize];
  // The trimming and splitting below need writable characters, and text is const, so they work on
  // this copy. The extra byte carries the terminating zero.
  std::memcpy(buffer, text, length + 1);
  char *rest = QEXXMLExpatHelper_strTrim(buffer);
  // Blank text has to be settled before the loop, which would refuse it as an empty name.
  if (*rest == '\0') {
    *mask = DDS_RTPS_RESERVED_PORT_MASK_NONE;
    return;
  }

  // Bits are gathered in a local so that a bad name late in the list cannot leave *mask half
  // changed.
  DDS_RtpsReservedPortKindMask value = DDS_RTPS_RESERVED_PORT_MASK_NONE;
  while (rest != nullptr) {
    // The rest of the list is taken before the current name is trimmed and looked up. For
    // "BUILTIN_UNICAST | USER_UNICAST" the loop runs twice, and a null remainder ends it.
    char *next = DDS_XMLHelper_separateFirstElementFromMask(rest);
    const ReservedPortKind *kind = reservedPortKindNamed(QEXXMLExpatHelper_strTrim(rest));
    if (kind == nullptr) {
      // An empty name (a doubled or trailing "|") is refused like an unknown one.
      DDS_XMLQos_report_invalid_valueI(METHOD_NAME, context, tag);
      return;
    }
    // Repeating a name has no further effect, because its bits are ORed in.
    value |= kind->bits;
    rest = next;
  }
  *mask = value;
}
