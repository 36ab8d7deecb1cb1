// The reader of the participant's wire protocol: its index, GUID-prefix ids, well-known ports,
// reserved port mask and CRC flags.
#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_service_elements.h"
#include "api/xml/xml_wire_lifecycle.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

// Fills the participant's wire protocol policy from closing XML elements. One handler receives
// each closing tag, tests that the object is a participant's, and walks a chain of tag comparisons
// until one matches. The matching branch converts the text by the field's type: a name table for
// the id kind, a boolean reader for the CRC flags, an unsigned reader for ids and ports, and a
// separate reader for the port mask. Tags that match nothing leave the policy unchanged and raise
// no error.
constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Case is ignored, so "Port_Base" reaches the same branch as "port_base".
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Sets the error flag that outlives the handler; a null context is allowed and skipped.
void failContext(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

// Closed by the entry with a null name, as the lookup gets no count.
const DDS_XMLQosEnumerator kAutoIdKinds[] = {
    {"RTPS_AUTO_ID_FROM_IP", DDS_RTPS_AUTO_ID_FROM_IP},
    {"RTPS_AUTO_ID_FROM_MAC", DDS_RTPS_AUTO_ID_FROM_MAC},
    {"RTPS_AUTO_ID_FROM_UUID", DDS_RTPS_AUTO_ID_FROM_UUID},
    {nullptr, 0},
};

// The unsigned grammar into a 32-bit field of either signedness: the converted number is stored
// even when the text has no digits (0 then), as the conversion itself does.
void unsignedInto(DDS_Long *field, const char *text, DDS_XMLContext *context) {
  // The converter writes an unsigned number, so signed fields go through this temporary. The cast
  // keeps the 32-bit pattern: a converted 4294967295 is stored as -1, and 3000000000 as
  // -1294967296.
  DDS_UnsignedLong value = 0;
  DDS_XMLHelper_str_to_unsigned_int(&value, text, context);
  *field = static_cast<DDS_Long>(value);
}

}  // namespace

void DDS_XMLQos_onEndWireProtocolElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndWireProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_WireProtocolQosPolicy *wireProtocol =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.wire_protocol : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, wireProtocol == ((void *)0), failContext(context); return);

  // Binds into the policy, so it must stay below the null check above.
  DDS_RtpsWellKnownPorts_t &ports = wireProtocol->rtps_well_known_ports;
  if (tagIs(tag, "participant_id")) {
    // A leading minus negates modulo 2^32: -1 stores the pattern of -1.
    unsignedInto(&wireProtocol->participant_id, text, context);
  } else if (tagIs(tag, "rtps_auto_id_kind")) {
    DDS_Long value = 0;
    // A name that is not found leaves the current id kind in place, because the assignment runs
    // only on success.
    if (DDS_XMLQos_str_to_enumI(&value, kAutoIdKinds, text, "rtps_auto_id_kind", METHOD_NAME, context)) {
      wireProtocol->rtps_auto_id_kind = static_cast<DDS_RtpsAutoIdKind>(value);
    }
  } else if (tagIs(tag, "rtps_host_id")) {
    // The three id fields are unsigned already, so the converter writes straight into them without
    // the detour through unsignedInto.
    DDS_XMLHelper_str_to_unsigned_int(&wireProtocol->rtps_host_id, text, context);
  } else if (tagIs(tag, "rtps_app_id")) {
    DDS_XMLHelper_str_to_unsigned_int(&wireProtocol->rtps_app_id, text, context);
  } else if (tagIs(tag, "rtps_instance_id")) {
    DDS_XMLHelper_str_to_unsigned_int(&wireProtocol->rtps_instance_id, text, context);
  } else if (tagIs(tag, "compute_crc")) {
    DDS_XMLHelper_str_to_boolean(&wireProtocol->compute_crc, text, context);
  } else if (tagIs(tag, "check_crc")) {
    DDS_XMLHelper_str_to_boolean(&wireProtocol->check_crc, text, context);
  } else if (tagIs(tag, "port_base")) {
    // The port numbers are matched by tag alone: rtps_well_known_ports is not examined.
    unsignedInto(&ports.port_base, text, context);
  } else if (tagIs(tag, "domain_id_gain")) {
    unsignedInto(&ports.domain_id_gain, text, context);
  } else if (tagIs(tag, "participant_id_gain")) {
    unsignedInto(&ports.participant_id_gain, text, context);
  } else if (tagIs(tag, "builtin_multicast_port_offset")) {
    unsignedInto(&ports.builtin_multicast_port_offset, text, context);
  } else if (tagIs(tag, "builtin_unicast_port_offset")) {
    unsignedInto(&ports.builtin_unicast_port_offset, text, context);
  } else if (tagIs(tag, "user_multicast_port_offset")) {
    unsignedInto(&ports.user_multicast_port_offset, text, context);
  } else if (tagIs(tag, "user_unicast_port_offset")) {
    unsignedInto(&ports.user_unicast_port_offset, text, context);
  } else if (tagIs(tag, "rtps_reserved_port_mask")) {
    // The mask goes to a reader of its own, which gets the field's address along with the tag and
    // text.
    DDS_XMLQos_onEndRtpsReservedKindMaskElement(self, &wireProtocol->rtps_reserved_port_mask, tag, text, context);
  }
}
