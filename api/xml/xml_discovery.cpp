#include "api/xml/xml_discovery.h"

#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// The multicast receive address that a participant's first peer list brings along when the
// document gave none.
constexpr const char *kDefaultMulticastReceiveAddress = "builtin.udpv4://239.255.0.1";

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Drops whatever the list held (its default or the inherited value) before the first new entry,
// once per list element.
bool emptyListOnce(DDS_XMLQos *self, DDS_StringSeq *list, const char *method, DDS_XMLContext *context) {
  if (self->_appendToSequence != 0) {
    return true;
  }
  if (!DDS_StringSeq_set_maximum(list, 0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence maximum");
    return false;
  }
  if (!DDS_StringSeq_set_length(list, 0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence length");
    return false;
  }
  self->_appendToSequence = 1;
  return true;
}

// Appends a copy of the text; a failed copy leaves the list as it was.
bool append(DDS_StringSeq *list, const char *text, const char *method, DDS_XMLContext *context) {
  const DDS_Long n = DDS_StringSeq_get_length(list);
  if (!DDS_StringSeq_ensure_length(list, n + 1, n + 1)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to ensure sequence length");
    return false;
  }
  char *copy = DDS_String_dup(text);
  if (copy == nullptr) {
    DDS_StringSeq_set_length(list, n);
    DDS_XMLQos_report_line_internal_errorI(method, context, "duplicate string");
    return false;
  }
  char **slot = DDS_StringSeq_get_reference(list, n);
  DDS_String_free(*slot);
  *slot = copy;
  return true;
}

}  // namespace

void DDS_XMLQos_onEndDiscoveryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDiscoveryElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_DiscoveryQosPolicy *discovery =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.discovery : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, discovery == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  const bool isElement = tagIs(tag, "element");
  if (isElement || tagIs(tag, "multicast_receive_addresses") || tagIs(tag, "initial_peers") ||
      tagIs(tag, "enabled_transports")) {
    // An element belongs to the list that encloses it; a list tag is the list itself.
    const int32_t code = isElement ? DDS_XMLQos_memberKindAtI(self, self->_depth)
                                   : DDS_XMLQos_memberKindAtI(self, self->_depth + 1);
    switch (code) {
      case DDS_XMLQos_MEMBER_ENABLED_TRANSPORTS:
        if (emptyListOnce(self, &discovery->enabled_transports, METHOD_NAME, context) && isElement) {
          append(&discovery->enabled_transports, text, METHOD_NAME, context);
        }
        return;
      case DDS_XMLQos_MEMBER_INITIAL_PEERS: {
        if (self->initialPeersGiven == 0) {
          self->initialPeersGiven = 1;
          if (self->multicastReceiveAddressesGiven == 0) {
            DDS_StringSeq *addresses = &discovery->multicast_receive_addresses;
            if (!DDS_StringSeq_ensure_length(addresses, 1, 1)) {
              DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context,
                                                     "failed to ensure multicast_receive_addresses sequence length");
              return;
            }
            if (DDS_String_replace(DDS_StringSeq_get_reference(addresses, 0), kDefaultMulticastReceiveAddress) ==
                nullptr) {
              DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context,
                                                     "failed to allocate memory for multicast_receive_addresses");
              return;
            }
          }
        }
        if (!emptyListOnce(self, &discovery->initial_peers, METHOD_NAME, context)) {
          return;
        }
        if (isElement) {
          append(&discovery->initial_peers, text, METHOD_NAME, context);
        } else if (DDS_StringSeq_get_length(&discovery->initial_peers) == 0) {
          // The peers written as text, separated by commas; beside element children the text
          // is ignored.
          if (DDS_StringSeq_from_delimited_string(&discovery->initial_peers, text, ',') != DDS_RETCODE_OK) {
            DDS_XMLQos_report_line_internal_errorI(METHOD_NAME, context, "failed to parse initial peers");
          }
        }
        return;
      }
      case DDS_XMLQos_MEMBER_MULTICAST_RECEIVE_ADDRESSES:
        if (self->_appendToSequence == 0) {
          self->multicastReceiveAddressesGiven = 1;
          if (!emptyListOnce(self, &discovery->multicast_receive_addresses, METHOD_NAME, context)) {
            return;
          }
        }
        if (isElement) {
          append(&discovery->multicast_receive_addresses, text, METHOD_NAME, context);
        }
        return;
      default:
        DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
        return;
    }
  }

  if (tagIs(tag, "metatraffic_transport_priority")) {
    // The unsigned symbolic form: DURATION_INFINITE_NSEC and its kind, not LENGTH_UNLIMITED.
    DDS_UnsignedLong priority = static_cast<DDS_UnsignedLong>(discovery->metatraffic_transport_priority);
    DDS_XMLHelper_str_to_unsigned_int(&priority, text, context);
    discovery->metatraffic_transport_priority = static_cast<DDS_Long>(priority);
  } else if (tagIs(tag, "accept_unknown_peers")) {
    DDS_XMLHelper_str_to_boolean(&discovery->accept_unknown_peers, text, context);
  } else if (tagIs(tag, "enable_endpoint_discovery")) {
    DDS_XMLHelper_str_to_boolean(&discovery->enable_endpoint_discovery, text, context);
  }
}
