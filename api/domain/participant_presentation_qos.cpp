// The participant QoS carried to and from the presentation participant: the property built from
// the QoS, the policies the presentation participant does not keep, the QoS read back and a
// changed QoS handed on with the checks of its fixed parts.
#include <mutex>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_presentation.h"
#include "api/domain/participant_presentation_log.h"
#include "api/qos/participant_qos_conversions.h"
#include "api/qos/transport_qos.h"
#include "platform/heap.h"
#include "presentation/participant/participant_config.h"
#include "presentation/pres_log.h"
#include "rtps/generator.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantPresentation_to_presentation_property(DDS_DomainParticipantPresentation *self,
                                                                            PRESParticipantProperty *property,
                                                                            const DDS_DomainParticipantQos *qos,
                                                                            const MIGRtpsGuidPrefix *guid_prefix,
                                                                            REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_to_presentation_property";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || property == ((void *)0) || qos == ((void *)0) ||
                          guid_prefix == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  if (self->_presentationParticipant != nullptr) {
    // A failure leaves the given contents.
    (void)PRESParticipant_getProperty(self->_presentationParticipant, property, worker);
  }
  // The conversions' codes are returned: a QoS that cannot be converted is not handed on.
  const DDS_ReturnCode_t rc = DDS_DomainParticipantQos_to_presentation_qos(qos, property);
  COMMENDActiveFacadeProperty &facade = property->facadeProperty;
  facade.hostId = guid_prefix->hostId;
  facade.appId = guid_prefix->appId;
  facade.instanceId = guid_prefix->instanceId;
  property->rtpsIdentity.rtpsHostId = guid_prefix->hostId;
  property->rtpsIdentity.rtpsAppId = guid_prefix->appId;
  property->rtpsIdentity.rtpsInstanceId = guid_prefix->instanceId;
  facade.domainId = self->_domainId;
  facade.participantId = self->_participantId;
  // Receive threads are named "rR%02d%03dp%d" with a given id, "rR%02d%03d%x" with a derived one.
  facade.participantIdKind = self->_participantIdExplicit ? 1 : 0;
  property->parameter.domainId = self->_domainId;
  facade.generatorProperty.gatherBufferCountMax = MIG_GENERATOR_PROPERTY_DEFAULT.gatherBufferCountMax;
  return rc;
}

void DDS_DomainParticipantPresentation_free_property_listI(PRESParticipantProperty *property) {
  if (property == nullptr) {
    return;
  }
  PRESPropertyQosPolicy &list = property->parameter.properties;
  if (list._buffer != nullptr) {
    QEXOsapiHeap_freeArray(list._buffer);
  }
  list._buffer = nullptr;
  list._maximum = 0;
  list._length = 0;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_cache_irreversible_qos(DDS_DomainParticipantPresentation *self,
                                                                          const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_cache_irreversible_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || qos == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  // Staged outside the lock, so a failed copy leaves the cache as it was.
  DDS_TransportUnicastQosPolicy unicast;
  DDS_TransportMulticastMappingQosPolicy mapping;
  DDS_DiscoveryQosPolicy discovery;
  if (DDS_TransportUnicastQosPolicy_copy(&unicast, &qos->default_unicast) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "default_unicast");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_TransportMulticastMappingQosPolicy_copy(&mapping, &qos->multicast_mapping) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "multicast_mapping");
    return DDS_RETCODE_ERROR;
  }
  if (DDS_DiscoveryQosPolicy_copy(&discovery, &qos->discovery) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "discovery");
    return DDS_RETCODE_ERROR;
  }
  std::lock_guard<std::mutex> guard(self->_cacheMutex.mutex);
  // Only copies and their allocations run under the lock. Should one of these fail (memory), the
  // policies before it are already the new ones.
  if (DDS_TransportUnicastQosPolicy_copy(&self->_cachedDefaultUnicast, &unicast) == nullptr ||
      DDS_TransportMulticastMappingQosPolicy_copy(&self->_cachedMulticastMapping, &mapping) == nullptr ||
      DDS_DiscoveryQosPolicy_copy(&self->_cachedDiscovery, &discovery) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "cached QoS");
    return DDS_RETCODE_ERROR;
  }
  self->_cachedWellKnownPorts = qos->wire_protocol.rtps_well_known_ports;
  self->_cachedReservedPortMask = static_cast<DDS_Long>(qos->wire_protocol.rtps_reserved_port_mask);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_copy_cached_qosI(DDS_DomainParticipantPresentation *self,
                                                                    DDS_TransportUnicastQosPolicy *default_unicast,
                                                                    DDS_TransportMulticastMappingQosPolicy *multicast_mapping,
                                                                    DDS_DiscoveryQosPolicy *discovery,
                                                                    DDS_RtpsWellKnownPorts_t *ports,
                                                                    DDS_Long *reserved_port_mask) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_copy_cached_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  std::lock_guard<std::mutex> guard(self->_cacheMutex.mutex);
  if (default_unicast != nullptr &&
      DDS_TransportUnicastQosPolicy_copy(default_unicast, &self->_cachedDefaultUnicast) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "default_unicast");
    return DDS_RETCODE_ERROR;
  }
  if (multicast_mapping != nullptr &&
      DDS_TransportMulticastMappingQosPolicy_copy(multicast_mapping, &self->_cachedMulticastMapping) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "multicast_mapping");
    return DDS_RETCODE_ERROR;
  }
  if (discovery != nullptr && DDS_DiscoveryQosPolicy_copy(discovery, &self->_cachedDiscovery) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "discovery");
    return DDS_RETCODE_ERROR;
  }
  if (ports != nullptr) {
    *ports = self->_cachedWellKnownPorts;
  }
  if (reserved_port_mask != nullptr) {
    *reserved_port_mask = self->_cachedReservedPortMask;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_get_qos(DDS_DomainParticipantPresentation *self,
                                                           DDS_DomainParticipant *participant,
                                                           DDS_DomainParticipantQos *qos,
                                                           DDS_Boolean with_user_data_and_properties,
                                                           REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_get_qos";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || qos == ((void *)0) || self->_presentationParticipant == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  PRESParticipantProperty property;
  PRESParticipantProperty_getDefault(&property);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (with_user_data_and_properties && participant != nullptr) {
    if (DDS_DomainParticipantQos_setup_presentation_policiesI(
            qos, &property, DDS_DomainParticipant_get_participant_user_data_max_lengthI(participant),
            DDS_DomainParticipant_get_participant_property_list_max_lengthI(participant),
            DDS_DomainParticipant_get_participant_property_string_max_lengthI(participant)) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_PRESENTATION_GET_s, "DDS_DomainParticipantQos");
      // Without room for the user data and properties the QoS cannot be read whole.
      rc = DDS_RETCODE_OUT_OF_RESOURCES;
    }
  }
  if (rc == DDS_RETCODE_OK && !PRESParticipant_getProperty(self->_presentationParticipant, &property, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "QoS");
    rc = DDS_RETCODE_ERROR;
  }
  if (rc == DDS_RETCODE_OK && DDS_DomainParticipantQos_from_presentation_qos(qos, &property) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "QoS");
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (rc == DDS_RETCODE_OK) {
    DDS_Long mask = 0;
    rc = DDS_DomainParticipantPresentation_copy_cached_qosI(self, &qos->default_unicast, &qos->multicast_mapping,
                                                            &qos->discovery, &qos->wire_protocol.rtps_well_known_ports,
                                                            &mask);
    if (rc == DDS_RETCODE_OK) {
      qos->wire_protocol.rtps_reserved_port_mask = static_cast<DDS_RtpsReservedPortKindMask>(mask);
    }
  }
  // The lent storage goes back whatever happened above.
  if (DDS_DomainParticipantQos_finalize_presentation_policiesI(&property) != DDS_RETCODE_OK && rc == DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "finalize");
    rc = DDS_RETCODE_ERROR;
  }
  return rc;
}

namespace {
// The rules the glue itself keeps: default_unicast and the RTPS ids (0 keeps a word) are fixed.
DDS_ReturnCode_t checkCachedQos(DDS_DomainParticipantPresentation *self, const DDS_DomainParticipantQos *qos,
                                MIGRtpsGuid *guid, const char *method) {
  if (!DDS_TransportUnicastQosPolicy_is_equalI(&qos->default_unicast, &self->_cachedDefaultUnicast,
                                               DDS_BOOLEAN_TRUE)) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "default_unicast");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  PRESParticipant_getGuid(self->_presentationParticipant, guid);
  const DDS_WireProtocolQosPolicy &wire = qos->wire_protocol;
  if ((wire.rtps_host_id != 0 && wire.rtps_host_id != guid->prefix.hostId) ||
      (wire.rtps_app_id != 0 && wire.rtps_app_id != guid->prefix.appId) ||
      (wire.rtps_instance_id != 0 && wire.rtps_instance_id != guid->prefix.instanceId)) {
    DDSLog_error(SUB, method, &DDS_LOG_IMMUTABLE_POLICY_s, "wire_protocol");
    return DDS_RETCODE_IMMUTABLE_POLICY;
  }
  return DDS_RETCODE_OK;
}

// qos as the presentation participant's property, offered to it: only checked, or checked and
// stored (then the glue's cache takes qos too).
DDS_ReturnCode_t offerProperty(DDS_DomainParticipantPresentation *self, const DDS_DomainParticipantQos *qos,
                               bool store, REDAWorker *worker, const char *method) {
  MIGRtpsGuid guid{};
  DDS_ReturnCode_t rc = checkCachedQos(self, qos, &guid, method);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  PRESParticipantProperty property;
  PRESParticipantProperty_getDefault(&property);
  rc = DDS_DomainParticipantPresentation_to_presentation_property(self, &property, qos, &guid.prefix, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "QoS");
  } else {
    int failReason = PRES_RETCODE_ERROR;
    PRESParticipant *participant = self->_presentationParticipant;
    const int accepted = store ? PRESParticipant_setProperty(participant, &failReason, &property, worker)
                               : PRESParticipant_checkProperty(participant, &failReason, &property, worker);
    if (!accepted) {
      DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, "participant QoS");
      rc = DDS_ReturnCode_from_presentation_return_codeI(failReason);
    } else if (store && DDS_DomainParticipantPresentation_cache_irreversible_qos(self, qos) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &DDS_LOG_COPY_FAILURE_s, "QoS");
      rc = DDS_RETCODE_ERROR;
    }
  }
  DDS_DomainParticipantPresentation_free_property_listI(&property);
  return rc;
}
}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantPresentation_check_qosI(DDS_DomainParticipantPresentation *self,
                                                              const DDS_DomainParticipantQos *qos,
                                                              REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_check_qosI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || qos == ((void *)0) || self->_presentationParticipant == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  return offerProperty(self, qos, false, worker, METHOD);
}

DDS_ReturnCode_t DDS_DomainParticipantPresentation_set_qos(DDS_DomainParticipantPresentation *self,
                                                           DDS_DomainParticipant *participant,
                                                           const DDS_DomainParticipantQos *qos, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipantPresentation_set_qos";
  (void)participant;
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || qos == ((void *)0) || self->_presentationParticipant == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  return offerProperty(self, qos, true, worker, METHOD);
}
