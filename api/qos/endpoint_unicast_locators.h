// The unicast step both endpoint conversions share: the participant's locator context, read once,
// and the endpoint's unicast policy turned into the property's unicast locators.
#pragma once

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "api/qos/transport_qos.h"

// What the participant gives an endpoint's locator conversions.
struct DDS_EndpointLocatorContextI {
  REDAWorker *worker;
  QEXNetioConfigurator *configurator;
  const DDS_RtpsWellKnownPorts_t *ports;
  DDS_Long maxLocators;
  DDS_Long domainId;
};

// Reads the context from participant, then, when the endpoint names unicast settings or enabled
// transports, fills the property's unicast locators (logged under Sub and method on failure); any
// locator found marks them as not derived.
template <uint32_t Sub, class Qos, class Property, class Participant>
DDS_ReturnCode_t DDS_Endpoint_unicast_to_locatorsI(const char *method, const Qos *self, Property &p,
                                                   Participant *participant, DDS_EndpointLocatorContextI *context) {
  DDS_DomainParticipant_before_get_participant_indexI(participant);
  context->worker = DDS_DomainParticipant_get_workerI(participant);
  context->configurator = DDS_DomainParticipant_get_netio_configuratorI(participant);
  context->ports = DDS_DomainParticipant_get_rtps_well_known_portsI(participant);
  context->maxLocators = DDS_DomainParticipant_get_max_announced_locator_list_sizeI(participant);
  context->domainId = DDS_DomainParticipant_get_domain_id(participant);
  if (self->unicast.value.length() > 0 || self->transport_selection.enabled_transports.length() > 0) {
    const DDS_ReturnCode_t rc = DDS_TransportUnicastQosPolicy_to_default_locators(
        &self->unicast, &p.unicastLocators.value, context->maxLocators, context->domainId,
        DDS_DomainParticipant_get_participant_indexI(participant), context->ports, p.enabledTransports,
        context->configurator, self->protocol.meta_entity, context->worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(Sub, method, &QEX_LOG_ANY_FAILURE_s, "determine unicast transport locators");
      return rc;
    }
  }
  if (p.unicastLocators.value.count > 0) {
    p.unicastLocators.isDerived = 0;
  }
  return DDS_RETCODE_OK;
}
