// Peers of a running participant: adding and removing the locators a peer descriptor names as
// destinations of the participant's announcements, and the locators one descriptor names.
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_configurator.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_discovery_control.h"
#include "api/domain/participant_index.h"
#include "api/domain/participant_presentation.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_participant_discovery_control.h"
#include "netio/configurator.h"
#include "netio/locator.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xB8;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage LOG_IGNORE_FAILURE_s = {msg(0x00), "ERROR: Failed to ignore remote %s\n"};
const QEXLogMessage LOG_INVALID_s = {msg(0x01), "invalid %s\n"};
const QEXLogMessage LOG_DETERMINE_PEER_LOCATORS_sss = {
    msg(0x02), "!determine peer locators, peer descriptor = \"%s\", transports = \"%s\", enabled_transports = \"%s\"\n"};

// The most locators one descriptor gives the application.
constexpr int kDescriptorLocatorMax = 16;

bool isEmpty(const char *text) { return text == nullptr || text[0] == '\0'; }

// The participant's well-known ports as they are now (set_qos may replace the cached ones).
DDS_RtpsWellKnownPorts_t currentPorts(DDS_DomainParticipant *self) {
  DDS_RtpsWellKnownPorts_t ports{};
  (void)DDS_DomainParticipantPresentation_copy_cached_qosI(&self->_presentation, nullptr, nullptr, nullptr, &ports,
                                                           nullptr);
  return ports;
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_add_peer(DDS_DomainParticipant *self, const char *peer_descriptor_string) {
  static const char *const METHOD = "DDS_DomainParticipant_add_peer";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, isEmpty(peer_descriptor_string), "peer_descriptor_string",
                        return DDS_RETCODE_BAD_PARAMETER);
  const DDS_DiscoveryControlFrame frame{false, false, &DDS_ACTIVITY_ADD_PEER_s, 0, peer_descriptor_string};
  return DDS_DomainParticipant_run_discovery_controlI(self, METHOD, frame, [&](REDAWorker *worker) {
    const DDS_RtpsWellKnownPorts_t ports = currentPorts(self);
    return DDS_DomainParticipantDiscovery_add_peer(&self->_discovery, nullptr, peer_descriptor_string, &ports,
                                                   DDS_DomainParticipant_get_presentation_participantI(self),
                                                   DDS_DomainParticipant_get_netio_configuratorI(self), worker) == 0
               ? DDS_RETCODE_OK
               : DDS_RETCODE_ERROR;
  });
}

DDS_ReturnCode_t DDS_DomainParticipant_remove_peer(DDS_DomainParticipant *self, const char *peer_descriptor_string) {
  static const char *const METHOD = "DDS_DomainParticipant_remove_peer";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, isEmpty(peer_descriptor_string), "peer_descriptor_string",
                        return DDS_RETCODE_BAD_PARAMETER);
  const DDS_DiscoveryControlFrame frame{true, true, &DDS_ACTIVITY_REMOVE_PEER_s, 0, "Participant"};
  return DDS_DomainParticipant_run_discovery_controlI(self, METHOD, frame, [&](REDAWorker *worker) {
    const DDS_RtpsWellKnownPorts_t ports = currentPorts(self);
    if (DDS_DomainParticipantDiscovery_remove_peer(&self->_discovery, nullptr, peer_descriptor_string, &ports,
                                                   DDS_DomainParticipant_get_presentation_participantI(self),
                                                   DDS_DomainParticipant_get_netio_configuratorI(self), worker) != 0) {
      DDSLog_error(SUB, METHOD, &LOG_IGNORE_FAILURE_s, "participant");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  });
}

DDS_ReturnCode_t DDS_DomainParticipant_get_locator_from_peer_descriptorI(DDS_DomainParticipant *self,
                                                                         DDS_LocatorSeq *locator_seq,
                                                                         const char *peer_desc_string) {
  static const char *const METHOD = "DDS_DomainParticipant_get_locator_from_peer_descriptorI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, locator_seq == nullptr, "locator_seq", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, peer_desc_string == nullptr, "peer_desc_string",
                        return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  const DDS_RtpsWellKnownPorts_t ports = currentPorts(self);
  const DDS_Long maxIndex = DDS_DomainParticipantPresentation_get_max_participant_index(
      ports.port_base, ports.domain_id_gain, ports.participant_id_gain, ports.builtin_multicast_port_offset,
      ports.builtin_unicast_port_offset, ports.user_multicast_port_offset, ports.user_unicast_port_offset);
  DDS_PeerDescriptor_t descriptor = DDS_PEER_DESCRIPTOR_INITIALIZER;
  if (DDS_DiscoveryQosPolicy_parsePeerDescriptorString(&descriptor, peer_desc_string, maxIndex) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_INVALID_s, "peer descriptor");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  QEXNetioConfigurator *netio = DDS_DomainParticipant_get_netio_configuratorI(self);
  if (descriptor.kind == DDS_RTPS_PEER_DESCRIPTOR_KIND &&
      DDS_DomainParticipantConfigurator_is_tcp_transport_locator(netio, descriptor.locator, worker)) {
    DDS_DiscoveryQosPolicy_appendLocatorPortString(&descriptor);
  }
  // The participant's enabled transports, as for its announcements; a descriptor without port
  // gives locators without port (0, the invalid port), since no participant index is applied.
  const char *aliases = self->_discovery.spdpProperty.enabledTransports;
  const char *enabledTransports = "";
  const uint32_t port = descriptor.port >= 0 ? static_cast<uint32_t>(descriptor.port) : 0u;
  QEXNetioLocator locators[kDescriptorLocatorMax];
  std::memset(static_cast<void *>(locators), 0, sizeof locators);
  int excess = 0;
  int found = 0;
  if (netio == nullptr ||
      !QEXNetioConfigurator_populateLocatorsFromLocatorString(netio, &excess, &found, locators, kDescriptorLocatorMax,
                                                              descriptor.locator, port, aliases, enabledTransports, 0,
                                                              1, 0, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_DETERMINE_PEER_LOCATORS_sss, peer_desc_string, aliases, enabledTransports);
    return DDS_RETCODE_ERROR;
  }
  if (found > kDescriptorLocatorMax) found = kDescriptorLocatorMax;
  if (DDS_LocatorSeq_ensure_maximum(locator_seq, found) != DDS_RETCODE_OK ||
      !DDS_LocatorSeq_set_length(locator_seq, found)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "ensure length in locator sequence");
    return DDS_RETCODE_ERROR;
  }
  for (int i = 0; i < found; ++i) {
    DDS_Locator_t *out = DDS_LocatorSeq_get_reference(locator_seq, i);
    out->kind = locators[i].kind;
    out->port = locators[i].port;
    static_assert(sizeof out->address == sizeof locators[i].address.network_ordered_value, "16 address octets");
    std::memcpy(out->address, locators[i].address.network_ordered_value, sizeof out->address);
  }
  return DDS_RETCODE_OK;
}
