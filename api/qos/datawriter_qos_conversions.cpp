#include <cstring>

#include "api/qos/data_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/endpoint_unicast_locators.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/entity_name.h"
#include "api/qos/multi_channel.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "api/qos/transport_qos.h"
#include "api/qos/content_filter_property.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

const QEXLogMessage UNSUPPORTED_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x820), "unsupported %s\n"};

// The reserved built-in writers the conversion knows.
constexpr DDS_UnsignedLong PARTICIPANT_ANNOUNCER_ID = 0x000100C2;
constexpr DDS_UnsignedLong LOCATOR_PING_WRITER_ID = 0x00020182;
constexpr DDS_UnsignedLong STATELESS_MESSAGE_WRITER_ID = 0x000201C3;
constexpr DDS_UnsignedLong STATELESS_MESSAGE_READER_ID = 0x000201C4;

constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;

}  // namespace

DDS_ReturnCode_t DDS_DataWriterQos_to_presentation_qosI(DDS_DataWriterQos *self, PRESPsWriterProperty *property,
                                                        const DDS_DomainParticipant *participant,
                                                        DDS_UnsignedLong object_id) {
  static const char *const METHOD = "DDS_DataWriterQos_to_presentation_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0) || participant == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  const QEXLogMessage *m = &DDS_LOG_SET_FAILURE_s;
  PRESPsWriterProperty &p = *property;
  const bool reserved = DDS_DataWriterProtocolQosPolicy_is_reserved_object_idI(&self->protocol);
  if (reserved) {
    p.writerKindMask &= ~0x1u;
    p.writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_ANON;
    switch (object_id) {
      case PARTICIPANT_ANNOUNCER_ID:
        DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "spdp participant writer");
        return DDS_RETCODE_ERROR;
      case LOCATOR_PING_WRITER_ID:
        DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "locator ping writer");
        return DDS_RETCODE_ERROR;
      case STATELESS_MESSAGE_WRITER_ID:
        p.writerKindMask |= PRES_PS_SERVICE_WRITER_PROPERTY_ANON_KIND_20;
        p.protocol.anonymousWriter.destinationObjectId = STATELESS_MESSAGE_READER_ID;
        break;
      default:
        DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "object-id");
        return DDS_RETCODE_ERROR;
    }
  } else if (self->protocol.meta_entity && self->protocol.vendor_specific_entity) {
    // A built-in service endpoint (the service-request channel's) meets other participants' only:
    // its own participant's reader would take back the requests it sent.
    p.carriedWordA = 0;
  }
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_to_presentation_qos_policy(&self->durability, &p.durability);
  if (failed(METHOD, m, "durability", rc)) return rc;
  rc = DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&self->durability_service, &p.durabilityService);
  if (failed(METHOD, m, "durability_service", rc)) return rc;
  DDS_Duration_to_ntp_time(&self->deadline.period, &p.deadline.period);
  DDS_Duration_to_ntp_time(&self->latency_budget.duration, &p.latencyBudget.duration);
  rc = LivelinessQosPolicy_to_presentation_qos_policy(&self->liveliness, &p.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) return rc;
  rc = DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&self->reliability, &p.reliability);
  if (failed(METHOD, m, "reliability", rc)) return rc;
  rc = DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&self->destination_order, &p.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) return rc;
  rc = DDS_HistoryQosPolicy_to_presentation_qos_policy(&self->history, &p.history);
  if (failed(METHOD, m, "history", rc)) return rc;
  rc = DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(&self->resource_limits, &p.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) return rc;
  DDS_Duration_to_ntp_time(&self->lifespan.duration, &p.lifespan.duration);
  rc = DDS_UserDataQosPolicy_to_presentation_qos_policy(&self->user_data, &p.userData);
  if (failed(METHOD, m, "user_data", rc)) return rc;
  rc = OwnershipQosPolicy_to_presentation_qos_policy(&self->ownership, &p.ownership);
  if (failed(METHOD, m, "ownership", rc)) return rc;
  p.ownershipStrength.value = self->ownership_strength.value;
  rc = DDS_WriterDataLifecycleQosPolicy_to_presentation_qos_policy(&self->writer_data_lifecycle,
                                                                   &p.writerDataLifecycle);
  if (failed(METHOD, m, "writer data lifecycle", rc)) return rc;
  DDS_DataWriterResourceLimitsQosPolicy_to_presentation_qos_policy(&self->writer_resource_limits,
                                                                  &p.writerResourceLimits);
  if (reserved) {
    p.writerResourceLimits.initialConcurrentBlockingThreads = 1;
    p.writerResourceLimits.maxConcurrentBlockingThreads = 1;
  }
  DDS_DataWriterProtocolQosPolicy_to_presentation_qos_policy(&self->protocol, &p);
  p.transportPriority.value = self->transport_priority.value;
  rc = DDS_TransportSelectionQosPolicy_to_presentation_qos_policy(&self->transport_selection, &p);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine enabled transport plugins");
    return rc;
  }
  DDS_EndpointLocatorContextI context{};
  rc = DDS_Endpoint_unicast_to_locatorsI<SUB>(METHOD, self, p, participant, &context);
  if (rc != DDS_RETCODE_OK) return rc;
  REDAWorker *worker = context.worker;
  QEXNetioConfigurator *configurator = context.configurator;
  const DDS_RtpsWellKnownPorts_t *ports = context.ports;
  const DDS_Long maxLocators = context.maxLocators;
  const DDS_Long domainId = context.domainId;
  if (self->encapsulation.value.length() > 0) {
    rc = DDS_TransportEncapsulationQosPolicy_to_presentation_qos_policy(&self->encapsulation, &p.encapsulations,
                                                                       DDS_BOOLEAN_TRUE, configurator, worker);
    if (rc != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "determine enabled transport plugins");
      return rc;
    }
  }
  rc = DDS_TypeSupportQosPolicy_to_presentation_qos_policy(&self->type_support, &p.typeSupport);
  if (failed(METHOD, m, "type_support", rc)) return rc;
  rc = DDS_PublishModeQosPolicy_to_presentation_qos_policy(&self->publish_mode, &p.publishMode, participant);
  if (failed(METHOD, m, "publish_mode", rc)) return rc;
  rc = DDS_PropertyQosPolicy_to_presentation_qos_policy(&self->property, &p.property);
  if (failed(METHOD, m, "property", rc)) return rc;
  rc = DDS_ServiceQosPolicy_to_presentation_qos_policy(&self->service, &p.service);
  if (failed(METHOD, m, "service", rc)) return rc;
  DDS_BatchQosPolicy_to_presentation_qos_policy(&self->batch, &p.batch);
  // A channel list that cannot become the announced locator filters stops the writer: discovery
  // must never announce part of the channels the writer filters for.
  rc = DDS_MultiChannelQosPolicy_to_presentation_qos_property(&self->multi_channel, &p.locatorFilter, maxLocators,
                                                              domainId, ports, p.enabledTransports, configurator,
                                                              worker);
  if (failed(METHOD, m, "multi_channel", rc)) return rc;
  rc = DDS_AvailabilityQosPolicy_to_presentation_qos_policy(&self->availability, &p.availability);
  if (failed(METHOD, m, "availability", rc)) return rc;
  rc = DDS_EntityNameQosPolicy_to_presentation_qos_policy(&self->publication_name, &p.publicationName);
  if (failed(METHOD, m, "publication_name", rc)) return rc;
  rc = DDS_TopicQueryDispatchQosPolicy_to_presentation_qos_policy(&self->topic_query_dispatch, &p.topicQueryDispatch);
  if (failed(METHOD, m, "topic_query_dispatch", rc)) return rc;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriterQos_from_presentation_qos(DDS_DataWriterQos *self,
                                                         const PRESPsWriterProperty *property,
                                                         const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DataWriterQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const QEXLogMessage *m = &DDS_LOG_GET_FAILURE_s;
  const PRESPsWriterProperty &p = *property;
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &p.durability);
  if (failed(METHOD, m, "durability", rc)) return rc;
  rc = DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&self->durability_service, &p.durabilityService);
  if (failed(METHOD, m, "durability_service", rc)) return rc;
  DDS_Duration_from_ntp_time(&self->deadline.period, &p.deadline.period);
  DDS_Duration_from_ntp_time(&self->latency_budget.duration, &p.latencyBudget.duration);
  rc = LivelinessQosPolicy_from_presentation_qos_policy(&self->liveliness, &p.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) return rc;
  rc = DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&self->reliability, &p.reliability);
  if (failed(METHOD, m, "reliability", rc)) return rc;
  rc = DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&self->destination_order, &p.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) return rc;
  rc = DDS_HistoryQosPolicy_from_presentation_qos_policy(&self->history, &p.history);
  if (failed(METHOD, m, "history", rc)) return rc;
  rc = DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&self->resource_limits, &p.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) return rc;
  self->transport_priority.value = p.transportPriority.value;
  DDS_Duration_from_ntp_time(&self->lifespan.duration, &p.lifespan.duration);
  if (DDS_UserDataQosPolicy_from_presentation_qos_policy(&self->user_data, &p.userData) != 0) {
    DDSLog_error(SUB, METHOD, m, "user_data");
    return DDS_RETCODE_ERROR;
  }
  rc = OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &p.ownership);
  if (failed(METHOD, m, "ownership", rc)) return rc;
  self->ownership_strength.value = p.ownershipStrength.value;
  self->writer_data_lifecycle.autodispose_unregistered_instances =
      p.writerDataLifecycle.autodisposeUnregisteredInstances != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_Duration_from_ntp_time(&self->writer_data_lifecycle.autopurge_unregistered_instances_delay,
                             &p.writerDataLifecycle.autopurgeUnregisteredInstancesDelay);
  DDS_Duration_from_ntp_time(&self->writer_data_lifecycle.autopurge_disposed_instances_delay,
                             &p.writerDataLifecycle.autopurgeDisposedInstancesDelay);
  DDS_DataWriterResourceLimitsQosPolicy_from_presentation_qos_policy(&self->writer_resource_limits,
                                                                    &p.writerResourceLimits);
  DDS_DataWriterProtocolQosPolicy_from_presentation_qos_policy(&self->protocol, &p);
  rc = DDS_TypeSupportQosPolicy_from_presentation_qos_policy(&self->type_support, &p.typeSupport);
  if (failed(METHOD, m, "type_support", rc)) return rc;
  DDS_PublishModeQosPolicy_from_presentation_qos_policy(&self->publish_mode, &p.publishMode, participant);
  rc = DDS_PropertyQosPolicy_from_presentation_qos_policy(&self->property, &p.property);
  if (failed(METHOD, m, "property", rc)) return rc;
  rc = DDS_ServiceQosPolicy_from_presentation_qos_policy(&self->service, &p.service);
  if (failed(METHOD, m, "service", rc)) return rc;
  DDS_BatchQosPolicy_from_presentation_qos_policy(&self->batch, &p.batch);
  rc = DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&self->availability, &p.availability);
  if (failed(METHOD, m, "availability", rc)) return rc;
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->publication_name, &p.publicationName);
  rc = DDS_TopicQueryDispatchQosPolicy_from_presentation_qos_policy(&self->topic_query_dispatch,
                                                                   &p.topicQueryDispatch);
  if (failed(METHOD, m, "topic_query_dispatch", rc)) return rc;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriterQos_setup_presentation_qosI(DDS_DataWriterQos *self, PRESPsWriterProperty *property,
                                                           DDS_Long user_data_maximum, DDS_Long property_list_maximum,
                                                           DDS_Long property_string_maximum,
                                                           DDS_Long endpoint_group_maximum,
                                                           DDS_Long endpoint_group_characters_maximum) {
  DDSLog_precondition(SUB, "DDS_DataWriterQos_setup_presentation_qosI",
                      self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const int data = DDS_UserDataQosPolicy_setup_presentation_policyI(&self->user_data, &property->userData,
                                                                    user_data_maximum);
  if (data != 0) return data;
  DDS_ReturnCode_t rc = DDS_EntityNameQosPolicy_setup_presentation_policyI(
      &self->publication_name, &property->publicationName, DDS_ENTITY_NAME_MAX_LENGTH);
  if (rc != DDS_RETCODE_OK) return rc;
  rc = DDS_PropertyQosPolicy_setup_presentation_policyI(&property->property, property_list_maximum,
                                                        property_string_maximum);
  if (rc != DDS_RETCODE_OK) return rc;
  return DDS_AvailabilityQosPolicy_setup_presentation_policyI(&property->availability, endpoint_group_maximum,
                                                               endpoint_group_characters_maximum);
}

DDS_ReturnCode_t DDS_DataWriterQos_finalize_presentation_policiesI(PRESPsWriterProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataWriterQos_finalize_presentation_policiesI", property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_PropertyQosPolicy_finalize_presentation_policyI(&property->property);
  DDS_ReturnCode_t rc = DDS_EntityNameQosPolicy_finalize_presentation_policyI(&property->publicationName);
  if (rc != DDS_RETCODE_OK) return rc;
  return DDS_AvailabilityQosPolicy_finalize_presentation_policyI(&property->availability);
}

void DDS_DataWriterQos_finalize_presentation_qosI(PRESPsWriterProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataWriterQos_finalize_presentation_qosI", property == ((void *)0), return);
  if (property->property._buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->property._buffer);
    property->property._buffer = nullptr;
  }
  if (property->availability.required_matched_endpoint_groups.buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->availability.required_matched_endpoint_groups.buffer);
    property->availability.required_matched_endpoint_groups.buffer = nullptr;
  }
  if (property->locatorFilter._data_buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->locatorFilter._data_buffer);
    property->locatorFilter._data_buffer = nullptr;
    property->locatorFilter._seq_buffer = nullptr;
  }
  DDS_TransportEncapsulationQosPolicy_finalize_presentation_qos_policy(&property->encapsulations);
}
