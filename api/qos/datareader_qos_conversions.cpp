#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;
}  // namespace

DDS_ReturnCode_t DDS_DataReaderQos_from_presentation_qos(DDS_DataReaderQos *self,
                                                         const PRESPsReaderProperty *property) {
  static const char *const METHOD = "DDS_DataReaderQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const QEXLogMessage *m = &DDS_LOG_GET_FAILURE_s;
  const PRESPsReaderProperty &p = *property;
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &p.durability);
  if (rc != DDS_RETCODE_OK) return rc;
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
  if (DDS_UserDataQosPolicy_from_presentation_qos_policy(&self->user_data, &p.userData) != 0) {
    DDSLog_error(SUB, METHOD, m, "user_data");
    return DDS_RETCODE_ERROR;
  }
  rc = OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &p.ownership);
  if (failed(METHOD, m, "ownership", rc)) return rc;
  DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(&self->time_based_filter, &p.timeBasedFilter);
  DDS_ReaderDataLifecycleQosPolicy_from_presentation_qos_policy(&self->reader_data_lifecycle,
                                                                &p.readerDataLifecycle);
  DDS_DataReaderResourceLimitsQosPolicy_from_presentation_qos_policy(&self->reader_resource_limits,
                                                                    &p.readerResourceLimits);
  DDS_DataReaderProtocolQosPolicy_from_presentation_qos_policy(&self->protocol, &p);
  DDS_TypeSupportQosPolicy_from_presentation_qos_policy(&self->type_support, &p.typeSupport);
  rc = DDS_PropertyQosPolicy_from_presentation_qos_policy(&self->property, &p.property);
  if (failed(METHOD, m, "property", rc)) return rc;
  rc = DDS_ServiceQosPolicy_from_presentation_qos_policy(&self->service, &p.service);
  if (failed(METHOD, m, "service", rc)) return rc;
  rc = DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&self->availability, &p.availability);
  if (failed(METHOD, m, "availability", rc)) return rc;
  DDS_EntityNameQosPolicy_from_presentation_policyI(&self->subscription_name, &p.subscriptionName);
  self->transport_priority.value = p.transportPriority.value;
  rc = DDS_TypeConsistencyEnforcementQosPolicy_from_presentation_qos_policy(&self->type_consistency,
                                                                           &p.typeConsistency);
  if (failed(METHOD, m, "type_consistency", rc)) return rc;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataReaderQos_setup_presentation_qosI(DDS_DataReaderQos *self, PRESPsReaderProperty *property,
                                                           DDS_Long user_data_maximum, DDS_Long property_list_maximum,
                                                           DDS_Long property_string_maximum,
                                                           DDS_Long endpoint_group_maximum,
                                                           DDS_Long endpoint_group_characters_maximum) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_setup_presentation_qosI",
                      self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const int data = DDS_UserDataQosPolicy_setup_presentation_policyI(&self->user_data, &property->userData,
                                                                    user_data_maximum);
  if (data != 0) return data;
  DDS_ReturnCode_t rc = DDS_AvailabilityQosPolicy_setup_presentation_policyI(
      &property->availability, endpoint_group_maximum, endpoint_group_characters_maximum);
  if (rc != DDS_RETCODE_OK) return rc;
  rc = DDS_EntityNameQosPolicy_setup_presentation_policyI(&self->subscription_name, &property->subscriptionName,
                                                          DDS_ENTITY_NAME_MAX_LENGTH);
  if (rc != DDS_RETCODE_OK) return rc;
  return DDS_PropertyQosPolicy_setup_presentation_policyI(&property->property, property_list_maximum,
                                                          property_string_maximum);
}

DDS_ReturnCode_t DDS_DataReaderQos_finalize_presentation_policiesI(PRESPsReaderProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_finalize_presentation_policiesI", property == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_AvailabilityQosPolicy_finalize_presentation_policyI(&property->availability) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  if (DDS_EntityNameQosPolicy_finalize_presentation_policyI(&property->subscriptionName) != DDS_RETCODE_OK) {
    return DDS_RETCODE_ERROR;
  }
  DDS_PropertyQosPolicy_finalize_presentation_policyI(&property->property);
  return DDS_RETCODE_OK;
}

void DDS_DataReaderQos_finalize_presentation_qosI(PRESPsReaderProperty *property) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_finalize_presentation_qosI", property == ((void *)0), return);
  if (property->property._buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->property._buffer);
    property->property._buffer = nullptr;
  }
  if (property->availability.required_matched_endpoint_groups.buffer != nullptr) {
    QEXOsapiHeap_freeArray(property->availability.required_matched_endpoint_groups.buffer);
    property->availability.required_matched_endpoint_groups.buffer = nullptr;
  }
}
