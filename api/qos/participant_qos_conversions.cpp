// The participant QoS into the creation properties of the participant's inner layers, and the
// read-backs of the presentation participant and the publish/subscribe service.
#include "api/qos/participant_qos_conversions.h"

#include <type_traits>

#include "api/base/api_log.h"
#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/discovery_config.h"
#include "api/qos/discovery_qos.h"
#include "api/qos/entity_name.h"
#include "api/qos/participant_qos.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/resource_limit_conversions.h"
#include "api/qos/thread_settings_conversions.h"
#include "api/qos/transport_alias_list.h"
#include "api/qos/transport_qos.h"
#include "api/qos/user_object.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;

const QEXLogMessage NOT_s = {QEXLog_makeId(M, 0, 0x814), "!%s\n"};

// A member conversion's code; one with no result always succeeds.
template <typename Conversion>
DDS_ReturnCode_t codeOf(Conversion conversion) {
  if constexpr (std::is_void_v<std::invoke_result_t<Conversion>>) {
    conversion();
    return DDS_RETCODE_OK;
  } else {
    return static_cast<DDS_ReturnCode_t>(conversion());
  }
}

// Logs a failed member with "ERROR: Failed to set <member>"; true when it failed.
bool setFailed(const char *method, const char *member, DDS_ReturnCode_t rc) {
  if (rc == DDS_RETCODE_OK) {
    return false;
  }
  DDSLog_error(SUB, method, &DDS_LOG_SET_FAILURE_s, member);
  return true;
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantQos_to_presentation_qos(const DDS_DomainParticipantQos *self,
                                                              PRESParticipantProperty *property) {
  static const char *const METHOD = "DDS_DomainParticipantQos_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // The user data's octets are lent to the property; the policy is not changed.
  DDS_ReturnCode_t rc = DDS_UserDataQosPolicy_to_presentation_qos_policy(
      const_cast<DDS_UserDataQosPolicy *>(&self->user_data), &property->parameter.userData);
  if (setFailed(METHOD, "user_data", rc)) {
    return rc;
  }
  property->autoenableCreatedEntities = self->entity_factory.autoenable_created_entities ? 1 : 0;
  DDS_WireProtocolQosPolicy_to_presentation_qos_policy(&self->wire_protocol, property);
  rc = codeOf([&] { return DDS_DomainParticipantResourceLimitsQosPolicy_to_presentation_qos_policy(&self->resource_limits, property); });
  if (setFailed(METHOD, "resource_limits", rc)) {
    return rc;
  }
  DDS_EventQosPolicy_to_presentation_qos_policy(&self->event, &property->facadeProperty);
  DDS_ReceiverPoolQosPolicy_to_presentation_qos_policy(&self->receiver_pool, &property->facadeProperty);
  DDS_DatabaseQosPolicy_to_presentation_qos_policy(&self->database, &property->facadeProperty);
  DDS_DiscoveryConfigQosPolicy_to_presentation_qos_policy(&self->discovery_config, property);
  DDS_UserObjectQosPolicy_to_presentation_qos_policy(&self->user_object, property);
  rc = DDS_PropertyQosPolicy_to_presentation_qos_policy(&self->property, &property->parameter.properties);
  if (setFailed(METHOD, "property", rc)) {
    return rc;
  }
  property->parameter.participantName.name = self->participant_name.name;
  property->parameter.participantName.roleName = self->participant_name.role_name;
  rc = DDS_ServiceQosPolicy_to_presentation_service_kind(self->service.kind, &property->parameter.serviceKind);
  if (setFailed(METHOD, "service", rc)) {
    return rc;
  }
  rc = DDS_TypeSupportQosPolicy_to_presentation_qos_policy(&self->type_support, property);
  if (setFailed(METHOD, "type_support", rc)) {
    return rc;
  }
  property->serviceEnabled = DDS_DomainParticipantQos_is_service_enabledI(self) ? 1 : 0;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_from_presentation_qos(DDS_DomainParticipantQos *self,
                                                                const PRESParticipantProperty *property) {
  static const char *const METHOD = "DDS_DomainParticipantQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // The copies that allocate (user data, properties, name) report a failure: the QoS is then not
  // whole, and the caller must not read it as if it were.
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (DDS_UserDataQosPolicy_from_presentation_qos_policy(&self->user_data, &property->parameter.userData) != 0) {
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
  }
  self->entity_factory.autoenable_created_entities =
      static_cast<DDS_Boolean>(property->autoenableCreatedEntities & 0xFF);
  DDS_WireProtocolQosPolicy_from_presentation_qos_policy(&self->wire_protocol, property);
  codeOf([&] { return DDS_DomainParticipantResourceLimitsQosPolicy_from_presentation_qos_policy(&self->resource_limits, property); });
  DDS_EventQosPolicy_from_presentation_qos_policy(&self->event, &property->facadeProperty);
  DDS_ReceiverPoolQosPolicy_from_presentation_qos_policy(&self->receiver_pool, &property->facadeProperty);
  DDS_DatabaseQosPolicy_from_presentation_qos_policy(&self->database, &property->facadeProperty);
  DDS_DiscoveryConfigQosPolicy_from_presentation_qos_policy(&self->discovery_config, property);
  DDS_UserObjectQosPolicy_from_presentation_qos_policy(&self->user_object, property);
  if (DDS_PropertyQosPolicy_from_presentation_qos_policy(&self->property, &property->parameter.properties) !=
          DDS_RETCODE_OK &&
      rc == DDS_RETCODE_OK) {
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (DDS_EntityNameQosPolicy_from_presentation_qos_policy(&self->participant_name,
                                                           &property->parameter.participantName) != DDS_RETCODE_OK &&
      rc == DDS_RETCODE_OK) {
    rc = DDS_RETCODE_OUT_OF_RESOURCES;
  }
  DDS_ServiceQosPolicy_from_presentation_service_kind(&self->service.kind, property->parameter.serviceKind);
  const DDS_ReturnCode_t typeSupportRc = DDS_TypeSupportQosPolicy_from_presentation_qos_policy(&self->type_support, property);
  return rc != DDS_RETCODE_OK ? rc : typeSupportRc;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_setup_presentation_policiesI(DDS_DomainParticipantQos *self,
                                                                       PRESParticipantProperty *property,
                                                                       DDS_Long user_data_maximum,
                                                                       DDS_Long property_max_count,
                                                                       DDS_Long property_string_size) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_setup_presentation_policiesI",
                      self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_UserDataQosPolicy_setup_presentation_policyI(&self->user_data, &property->parameter.userData,
                                                                         user_data_maximum);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  rc = DDS_PropertyQosPolicy_setup_presentation_policyI(&property->parameter.properties, property_max_count,
                                                        property_string_size);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  return DDS_EntityNameQosPolicy_setup_presentation_policyI(&self->participant_name,
                                                            &property->parameter.participantName,
                                                            DDS_ENTITY_NAME_MAX_LENGTH);
}

DDS_ReturnCode_t DDS_DomainParticipantQos_finalize_presentation_policiesI(PRESParticipantProperty *property) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_finalize_presentation_policiesI", property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t rc = DDS_EntityNameQosPolicy_finalize_presentation_policyI(&property->parameter.participantName);
  DDS_PropertyQosPolicy_finalize_presentation_policyI(&property->parameter.properties);
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_to_service_property(const DDS_DomainParticipantQos *self,
                                                              PRESPsServiceProperty *property) {
  static const char *const METHOD = "DDS_DomainParticipantQos_to_service_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t rc = codeOf(
      [&] { return DDS_DomainParticipantResourceLimitsQosPolicy_to_service_property(&self->resource_limits, property); });
  if (setFailed(METHOD, "resource_limits", rc)) {
    return rc;
  }
  DDS_DiscoveryConfigQosPolicy_to_service_property(&self->discovery_config, property);
  DDS_UserObjectQosPolicy_to_service_property(&self->user_object, property);
  return DDS_RETCODE_OK;
}

void DDS_DomainParticipantQos_from_service_property(DDS_DomainParticipantQos *self,
                                                    const PRESPsServiceProperty *property) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_from_service_property",
                      self == ((void *)0) || property == ((void *)0), return);
  codeOf([&] { return DDS_DomainParticipantResourceLimitsQosPolicy_from_service_property(&self->resource_limits, property); });
  DDS_DiscoveryConfigQosPolicy_from_service_property(&self->discovery_config, property);
  DDS_UserObjectQosPolicy_from_service_property(&self->user_object, property);
}

void DDS_DomainParticipantQos_to_discovery_plugin_manager_property(const DDS_DomainParticipantQos *self,
                                                                   DISCPluginManagerProperty *property) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_to_discovery_plugin_manager_property",
                      self == ((void *)0) || property == ((void *)0), return);
  property->endpointPluginRedundancyLevel = self->discovery_config.redundant_edp_plugins;
  codeOf([&] { return DDS_DomainParticipantResourceLimitsQosPolicy_to_plugin_manager_property(&self->resource_limits, property); });
  property->enableEndpointDiscovery = self->discovery.enable_endpoint_discovery ? 1 : 0;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_to_simple_participant_discovery_property(
    const DDS_DomainParticipantQos *self, DISCSimpleParticipantDiscoveryPluginProperty *property,
    const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantQos_to_simple_participant_discovery_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_DiscoveryQosPolicy_to_spdp_property(&self->discovery, property);
  if (setFailed(METHOD, "discovery QoS", rc)) {
    return rc;
  }
  rc = DDS_DiscoveryConfigQosPolicy_to_spdp_property(&self->discovery_config, property, &self->property, participant);
  if (setFailed(METHOD, "discoveryConfig QoS", rc)) {
    return rc;
  }
  rc = codeOf([&] {
    return DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_participant_discovery_property(&self->resource_limits,
                                                                                               property);
  });
  if (setFailed(METHOD, "resource limits QoS", rc)) {
    return rc;
  }
  rc = DDS_TypeSupportQosPolicy_to_spdp_property(&self->type_support, property);
  if (setFailed(METHOD, "type support QoS", rc)) {
    return rc;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_to_simple_endpoint_discovery_property(
    const DDS_DomainParticipantQos *self, DISCSimpleEndpointDiscoveryPluginProperty *property,
    const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DomainParticipantQos_to_simple_endpoint_discovery_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_DiscoveryQosPolicy_to_sedp_property(&self->discovery, property);
  if (setFailed(METHOD, "discovery QoS", rc)) {
    return rc;
  }
  rc = DDS_DiscoveryConfigQosPolicy_to_sedp_property(&self->discovery_config, property, participant);
  if (setFailed(METHOD, "discoveryConfig QoS", rc)) {
    return rc;
  }
  rc = codeOf([&] {
    return DDS_DomainParticipantResourceLimitsQosPolicy_to_simple_endpoint_discovery_property(&self->resource_limits,
                                                                                            property);
  });
  if (setFailed(METHOD, "resource limits QoS", rc)) {
    return rc;
  }
  rc = DDS_TypeSupportQosPolicy_to_sedp_property(&self->type_support, property);
  if (setFailed(METHOD, "typeSupport QoS", rc)) {
    return rc;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipantQos_to_liveliness_property(const DDS_DomainParticipantQos *self,
                                                                 PRESInterParticipantProperty *property) {
  static const char *const METHOD = "DDS_DomainParticipantQos_to_liveliness_property";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t first = DDS_RETCODE_OK;
  auto keep = [&first](DDS_ReturnCode_t rc) {
    if (first == DDS_RETCODE_OK) {
      first = rc;
    }
  };
  property->metatrafficTransportPriority.value = self->discovery.metatraffic_transport_priority;
  static_assert(sizeof(property->enabledTransports) == DDS_TRANSPORT_ALIAS_LIST_SIZE,
                "the channel's alias list has the room of an alias list");
  DDS_ReturnCode_t rc = DDS_TransportSelectionQosPolicy_AliasList_from_StringSeq(property->enabledTransports,
                                                                                &self->discovery.enabled_transports);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_warning(SUB, METHOD, &NOT_s, "transport alias list");
    keep(rc);
  }
  rc = codeOf([&] { return DDS_DomainParticipantResourceLimitsQosPolicy_to_liveliness_property(&self->resource_limits, property); });
  if (setFailed(METHOD, "liveliness QoS", rc)) {
    keep(rc);
  }
  rc = DDS_DiscoveryConfigQosPolicy_to_liveliness_property(&self->discovery_config, property);
  if (setFailed(METHOD, "discoveryConfig QoS", rc)) {
    keep(rc);
  }
  rc = DDS_TypeSupportQosPolicy_to_liveliness_property(&self->type_support, property);
  if (setFailed(METHOD, "typeSupport QoS", rc)) {
    keep(rc);
  }
  return first;
}

void DDS_DomainParticipantQos_to_locator_ping_property(const DDS_DomainParticipantQos *self,
                                                       PRESLocatorPingChannelProperty *property) {
  DDSLog_precondition(SUB, "DDS_DomainParticipantQos_to_locator_ping_property",
                      self == ((void *)0) || property == ((void *)0), return);
  property->metatrafficTransportPriority = self->discovery.metatraffic_transport_priority;
}
