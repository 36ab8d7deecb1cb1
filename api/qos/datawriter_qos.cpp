#include "api/qos/datawriter_qos.h"

#include <cstring>

#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/entity_name.h"
#include "api/qos/multi_channel.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "api/qos/topic_qos.h"
#include "api/qos/transport_qos.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

const QEXLogMessage UNSUPPORTED_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0, 0x820), "unsupported %s\n"};

const char *const HISTORY_PLUGIN_PROPERTY = "dds.data_writer.history.plugin_name";
const char *const DURABLE_HISTORY_PLUGIN = "dds.data_writer.history.odbc_plugin.builtin";

// The defaults of the value members: the policies' own, except a reliable writer with 100 ms of
// blocking and a 100 ms source time-stamp tolerance.
void setValueDefaults(DDS_DataWriterQos *self) {
  DDS_DurabilityQosPolicy_get_default(&self->durability);
  DDS_DurabilityServiceQosPolicy_get_default(&self->durability_service);
  self->deadline.period = DDS_DURATION_INFINITE;
  self->latency_budget.duration = DDS_DURATION_ZERO;
  DDS_LivelinessQosPolicy_get_default(&self->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&self->reliability);
  self->reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  self->reliability.max_blocking_time = {0, 100000000u};
  DDS_DestinationOrderQosPolicy_get_default(&self->destination_order);
  self->destination_order.source_timestamp_tolerance = {0, 100000000u};
  DDS_HistoryQosPolicy_get_default(&self->history);
  DDS_ResourceLimitsQosPolicy_get_default(&self->resource_limits);
  self->transport_priority.value = 0;
  self->lifespan.duration = DDS_DURATION_INFINITE;
  DDS_OwnershipQosPolicy_get_default(&self->ownership);
  DDS_OwnershipStrengthQosPolicy_get_default(&self->ownership_strength);
  self->writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_TRUE;
  self->writer_data_lifecycle.autopurge_unregistered_instances_delay = DDS_DURATION_INFINITE;
  self->writer_data_lifecycle.autopurge_disposed_instances_delay = DDS_DURATION_INFINITE;
  DDS_DataWriterResourceLimitsQosPolicy_initialize(&self->writer_resource_limits);
  DDS_DataWriterProtocolQosPolicy_initialize(&self->protocol);
  DDS_ServiceQosPolicy_get_default(&self->service);
  DDS_BatchQosPolicy_initialize(&self->batch);
  DDS_TopicQueryDispatchQosPolicy_get_default(&self->topic_query_dispatch);
  DDS_TypeSupportQosPolicy_get_default(&self->type_support);
}

bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_DataWriterQos_equals", policy);
  return false;
}

bool refuse(const char *member) {
  DDSLog_error(SUB, "DDS_DataWriterQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, member);
  return false;
}

bool refuse(const char *first, const char *second) {
  DDSLog_error(SUB, "DDS_DataWriterQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICIES_ss, first, second);
  return false;
}

bool copyFailed(const char *member) {
  DDSLog_error(SUB, "DDS_DataWriterQos_copy", &DDS_LOG_COPY_FAILURE_s, member);
  return true;
}
}  // namespace

DDS_ReturnCode_t DDS_DataWriterQos_initialize(DDS_DataWriterQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DataWriterQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  setValueDefaults(self);
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_TransportSelectionQosPolicy_initialize(&self->transport_selection);
  DDS_TransportUnicastQosPolicy_initialize(&self->unicast);
  DDS_TransportEncapsulationQosPolicy_initialize(&self->encapsulation);
  DDS_PublishModeQosPolicy_initialize(&self->publish_mode);
  DDS_PropertyQosPolicy_initialize(&self->property);
  DDS_MultiChannelQosPolicy_initialize(&self->multi_channel);
  DDS_AvailabilityQosPolicy_initialize(&self->availability);
  DDS_EntityNameQosPolicy_initialize(&self->publication_name);
  return DDS_RETCODE_OK;
}

void DDS_DataWriterQos_get_defaultI(DDS_DataWriterQos *self) {
  DDS_DataWriterQos_finalize(self);
  DDS_DataWriterQos_initialize(self);
  DDS_MultiChannelQosPolicy_get_default(&self->multi_channel);
  DDS_PublishModeQosPolicy_initialize(&self->publish_mode);
}

DDS_ReturnCode_t DDS_DataWriterQos_finalize(DDS_DataWriterQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DataWriterQos_finalize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_TransportSelectionQosPolicy_finalize(&self->transport_selection);
  DDS_TransportUnicastQosPolicy_finalize(&self->unicast);
  DDS_TransportEncapsulationQosPolicy_finalize(&self->encapsulation);
  DDS_PublishModeQosPolicy_finalize(&self->publish_mode);
  DDS_PropertyQosPolicy_finalize(&self->property);
  DDS_MultiChannelQosPolicy_finalize(&self->multi_channel);
  DDS_AvailabilityQosPolicy_finalize(&self->availability);
  DDS_EntityNameQosPolicy_finalize(&self->publication_name);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriterQos_copy(DDS_DataWriterQos *out, const DDS_DataWriterQos *in) {
  static const char *const METHOD = "DDS_DataWriterQos_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  if (out == in) {
    return DDS_RETCODE_OK;
  }
  DDS_TopicQos_assign_topic_valuesI(out, in);
  out->ownership_strength = in->ownership_strength;
  out->writer_data_lifecycle = in->writer_data_lifecycle;
  out->writer_resource_limits = in->writer_resource_limits;
  out->protocol = in->protocol;
  if ((DDS_UserDataQosPolicy_copy(&out->user_data, &in->user_data) == nullptr && copyFailed("user_data")) ||
      (DDS_TransportSelectionQosPolicy_copy(&out->transport_selection, &in->transport_selection) == nullptr &&
       copyFailed("transport_selection")) ||
      (DDS_TransportUnicastQosPolicy_copy(&out->unicast, &in->unicast) == nullptr && copyFailed("unicast")) ||
      (DDS_TransportEncapsulationQosPolicy_copy(&out->encapsulation, &in->encapsulation) == nullptr &&
       copyFailed("encapsulation")) ||
      (DDS_PublishModeQosPolicy_copy(&out->publish_mode, &in->publish_mode) == nullptr &&
       copyFailed("publish_mode")) ||
      (DDS_PropertyQosPolicy_copy(&out->property, &in->property) == nullptr && copyFailed("property"))) {
    return DDS_RETCODE_ERROR;
  }
  out->type_support = in->type_support;
  out->service = in->service;
  out->batch = in->batch;
  if ((DDS_MultiChannelQosPolicy_copy(&out->multi_channel, &in->multi_channel) == nullptr &&
       copyFailed("multi_channel")) ||
      (DDS_AvailabilityQosPolicy_copy(&out->availability, &in->availability) == nullptr &&
       copyFailed("availability")) ||
      (DDS_EntityNameQosPolicy_copy(&out->publication_name, &in->publication_name) == nullptr &&
       copyFailed("publication_name"))) {
    return DDS_RETCODE_ERROR;
  }
  out->topic_query_dispatch = in->topic_query_dispatch;
  return DDS_RETCODE_OK;
}

void DDS_DataWriterQos_copy_from_topic_qos(DDS_DataWriterQos *self, const DDS_TopicQos *topic_qos) {
  DDSLog_precondition(SUB, "DDS_DataWriterQos_copy_from_topic_qos", self == ((void *)0) || topic_qos == ((void *)0),
                      return);
  DDS_TopicQos_assign_topic_valuesI(self, topic_qos);
}

DDS_Boolean DDS_DataWriterQos_equals(const DDS_DataWriterQos *left, const DDS_DataWriterQos *right) {
  DDS_EQUALS_NULLS(left, right);
  const DDS_DataWriterQos &l = *left;
  const DDS_DataWriterQos &r = *right;
  if (!DDS_AvailabilityQosPolicy_equals(&l.availability, &r.availability)) return unequal("DDS_AvailabilityQosPolicy");
  if (!DDS_BatchQosPolicy_equals(&l.batch, &r.batch)) return unequal("DDS_BatchQosPolicy");
  if (!DDS_DeadlineQosPolicy_equals(&l.deadline, &r.deadline)) return unequal("DDS_DeadlineQosPolicy");
  if (!DDS_DestinationOrderQosPolicy_equals(&l.destination_order, &r.destination_order)) {
    return unequal("DestinationOrderQosPolicy");
  }
  if (!DDS_DurabilityQosPolicy_equals(&l.durability, &r.durability)) return unequal("DDS_DurabilityQosPolicy");
  if (!DDS_DurabilityServiceQosPolicy_equals(&l.durability_service, &r.durability_service)) {
    return unequal("DDS_DurabilityServiceQosPolicy");
  }
  if (!DDS_TransportEncapsulationQosPolicy_equals(&l.encapsulation, &r.encapsulation)) {
    return unequal("DDS_TransportEncapsulationQosPolicy");
  }
  if (!DDS_HistoryQosPolicy_equals(&l.history, &r.history)) return unequal("DDS_HistoryQosPolicy");
  if (!DDS_LatencyBudgetQosPolicy_equals(&l.latency_budget, &r.latency_budget)) {
    return unequal("DDS_LatencyBudgetQosPolicy");
  }
  if (!DDS_LifespanQosPolicy_equals(&l.lifespan, &r.lifespan)) return unequal("DDS_LifespanQosPolicy");
  if (!DDS_LivelinessQosPolicy_equals(&l.liveliness, &r.liveliness)) return unequal("DDS_LivelinessQosPolicy");
  if (!DDS_MultiChannelQosPolicy_equals(&l.multi_channel, &r.multi_channel)) {
    return unequal("DDS_MultiChannelQosPolicy");
  }
  if (!DDS_OwnershipQosPolicy_equals(&l.ownership, &r.ownership)) return unequal("DDS_OwnershipQosPolicy");
  if (!DDS_OwnershipStrengthQosPolicy_equals(&l.ownership_strength, &r.ownership_strength)) {
    return unequal("DDS_OwnershipStrengthQosPolicy");
  }
  if (!DDS_PropertyQosPolicy_equals(&l.property, &r.property, DDS_BOOLEAN_FALSE)) {
    return unequal("DDS_PropertyQosPolicy");
  }
  if (!DDS_DataWriterProtocolQosPolicy_equals(&l.protocol, &r.protocol)) {
    return unequal("DDS_DataWriterProtocolQosPolicy");
  }
  if (!DDS_EntityNameQosPolicy_equals(&l.publication_name, &r.publication_name)) {
    return unequal("DDS_EntityNameQosPolicy");
  }
  if (!DDS_PublishModeQosPolicy_equals(&l.publish_mode, &r.publish_mode)) return unequal("DDS_PublishModeQosPolicy");
  if (!DDS_ReliabilityQosPolicy_equals(&l.reliability, &r.reliability)) return unequal("DDS_ReliabilityQosPolicy");
  if (!DDS_ResourceLimitsQosPolicy_equals(&l.resource_limits, &r.resource_limits)) {
    return unequal("DDS_ResourceLimitsQosPolicy");
  }
  if (!DDS_ServiceQosPolicy_equals(&l.service, &r.service)) return unequal("DDS_ServiceQosPolicy");
  if (!DDS_TransportPriorityQosPolicy_equals(&l.transport_priority, &r.transport_priority)) {
    return unequal("DDS_TransportPriorityQosPolicy");
  }
  if (!DDS_TransportSelectionQosPolicy_equals(&l.transport_selection, &r.transport_selection)) {
    return unequal("DDS_TransportSelectionQosPolicy");
  }
  if (!DDS_TypeSupportQosPolicy_equals(&l.type_support, &r.type_support)) return unequal("DDS_TypeSupportQosPolicy");
  if (!DDS_TransportUnicastQosPolicy_equals(&l.unicast, &r.unicast)) return unequal("DDS_TransportUnicastQosPolicy");
  if (!DDS_UserDataQosPolicy_equals(&l.user_data, &r.user_data)) return unequal("DDS_UserDataQosPolicy");
  if (!DDS_WriterDataLifecycleQosPolicy_equals(&l.writer_data_lifecycle, &r.writer_data_lifecycle)) {
    return unequal("DDS_WriterDataLifecycleQosPolicy");
  }
  if (!DDS_DataWriterResourceLimitsQosPolicy_equals(&l.writer_resource_limits, &r.writer_resource_limits)) {
    return unequal("DDS_DataWriterResourceLimitsQosPolicy");
  }
  if (!DDS_TopicQueryDispatchQosPolicy_equals(&l.topic_query_dispatch, &r.topic_query_dispatch)) {
    return unequal("DDS_TopicQueryDispatchQosPolicy");
  }
  return true;
}

DDS_Boolean DDS_DataWriterQos_is_consistentI(const DDS_DataWriterQos *self, const DDS_DomainParticipant *participant,
                                             const DDS_Boolean *object_id_was_automatic) {
  static const char *const METHOD = "DDS_DataWriterQos_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || participant == ((void *)0), return false);
  const DDS_DataWriterQos &q = *self;
  const DDS_RtpsReliableWriterProtocol_t &rw = q.protocol.rtps_reliable_writer;
  if (!DDS_DeadlineQosPolicy_is_consistentI(&q.deadline)) return refuse("deadline");
  if (!DDS_LivelinessQosPolicy_is_consistentI(&q.liveliness, DDS_BOOLEAN_TRUE)) return refuse("liveliness");
  if (!DDS_ReliabilityQosPolicy_is_consistentI(&q.reliability)) return refuse("reliability");
  if (q.destination_order.kind == DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS &&
      q.destination_order.scope == DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS) {
    if (q.batch.enable && DDS_Duration_compare(&q.batch.source_timestamp_resolution, &DDS_DURATION_ZERO) != 0) {
      return refuse(
          "DataWriter with source timestamp destination order and instance scope can be used only with "
          "DDS_DURATION_ZERO source timestamp resolution in Batch Qos Policy");
    }
    if (!q.batch.thread_safe_write) {
      return refuse(
          "DataWriter with source timestamp destination order and instance scope has to be used with thread safe "
          "write set to true in Batch Qos Policy");
    }
  }
  if (!DDS_HistoryQosPolicy_is_consistentI(&q.history)) return refuse("history");
  // The check against the history logs its own line.
  if (!DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(&q.resource_limits, &q.history)) return false;
  if (!DDS_ResourceLimitsQosPolicy_is_consistentI(&q.resource_limits)) return refuse("resource_limits");
  if (!DDS_LifespanQosPolicy_is_consistentI(&q.lifespan)) return refuse("lifespan");
  if (q.user_data.value.length() > DDS_DomainParticipant_get_writer_user_data_max_lengthI(participant)) {
    return refuse("user_data.value.length", "DDS_DomainParticipantQos.resource_limits.writer_user_data_max_length");
  }
  if (!DDS_OwnershipStrengthQosPolicy_is_consistentI(&q.ownership_strength)) return refuse("ownership_strength");
  if (!DDS_DataWriterResourceLimitsQosPolicy_is_consistentI(&q.writer_resource_limits)) {
    return refuse("writer_resource_limits");
  }
  if (q.reliability.kind == DDS_RELIABLE_RELIABILITY_QOS && !DDS_DataWriterProtocolQosPolicy_is_consistentI(&q.protocol)) {
    return refuse("protocol");
  }
  const DDS_Long maxSamples = q.resource_limits.max_samples;
  if (maxSamples >= 0 && (rw.high_watermark < 0 || rw.high_watermark > maxSamples)) {
    return refuse("protocol.rtps_reliable_writer.high_watermark", "resource_limits.max_samples");
  }
  if (!q.batch.enable && maxSamples >= 0 &&
      (rw.heartbeats_per_max_samples < 0 || rw.heartbeats_per_max_samples > maxSamples)) {
    return refuse("protocol.rtps_reliable_writer.heartbeats_per_max_samples", "resource_limits.max_samples");
  }
  if ((rw.min_send_window_size == DDS_LENGTH_UNLIMITED && rw.max_send_window_size > 0) ||
      (rw.min_send_window_size > 0 && rw.max_send_window_size == DDS_LENGTH_UNLIMITED)) {
    return refuse("protocol.rtps_reliable_writer.min_send_window_size",
                  "protocol.rtps_reliable_writer.max_send_window_size");
  }
  if (!DDS_TransportSelectionQosPolicy_is_consistentI(&q.transport_selection)) return refuse("transport_selection");
  if (!DDS_TransportUnicastQosPolicy_is_consistentI(&q.unicast)) return refuse("unicast");
  if (!DDS_TransportEncapsulationQosPolicy_is_consistentI(&q.encapsulation)) return refuse("encapsulation");
  if (!DDS_PublishModeQosPolicy_is_consistentI(&q.publish_mode, participant)) return refuse("publish_mode");
  if (!q.protocol.meta_entity &&
      !DDS_PropertyQosPolicy_is_consistentI(&q.property, DDS_PROPERTY_QOS_POLICY_ENTITY_WRITER,
                                            DDS_DomainParticipant_get_writer_property_list_max_lengthI(participant),
                                            DDS_DomainParticipant_get_writer_property_string_max_lengthI(participant))) {
    return refuse("property");
  }
  if (!DDS_BatchQosPolicy_is_consistentI(&q.batch)) return refuse("batch");
  if (!DDS_MultiChannelQosPolicy_is_consistentI(&q.multi_channel, participant)) return refuse("multi_channel");
  if (q.protocol.rtps_object_id != 0 && object_id_was_automatic != nullptr && !*object_id_was_automatic &&
      q.multi_channel.channels.length() > 0) {
    return refuse("protocol.rtps_object_id", "multi_channel");
  }
  if (q.batch.enable && q.writer_resource_limits.max_batches >= 0 &&
      (rw.heartbeats_per_max_samples < 0 || rw.heartbeats_per_max_samples > q.writer_resource_limits.max_batches)) {
    return refuse("protocol.rtps_reliable_writer.heartbeats_per_max_samples", "writer_resource_limits.max_batches");
  }
  if (!DDS_AvailabilityQosPolicy_is_consistentI(
          &q.availability, DDS_BOOLEAN_TRUE, DDS_DomainParticipant_get_endpoint_group_max_countI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(participant))) {
    return refuse("availability");
  }
  if (q.availability.required_matched_endpoint_groups.length() > 0) {
    if (q.reliability.kind == DDS_BEST_EFFORT_RELIABILITY_QOS) {
      refuse("required_matched_endpoint_groups");
      DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s,
                     "DataWriter with required_matched_endpoint_groups > 0 cannot be used with  best effort "
                     "reliability kind");
      return false;
    }
    if (q.durability.kind == DDS_VOLATILE_DURABILITY_QOS) {
      refuse("required_matched_endpoint_groups");
      DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s,
                     "DataWriter with required_matched_endpoint_groups > 0 cannot be used with volatile durability "
                     "kind");
      return false;
    }
  }
  if (!DDS_EntityNameQosPolicy_is_consistentI(&q.publication_name)) return refuse("publication_name");
  if (q.durability.kind != DDS_VOLATILE_DURABILITY_QOS && q.durability.kind <= DDS_PERSISTENT_DURABILITY_QOS &&
      q.reliability.kind == DDS_BEST_EFFORT_RELIABILITY_QOS) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s,
                   "DataWriter with best effort reliablity and durability set to TRANSIENT_LOCAL or TRANSIENT or "
                   "PERSISTENT will not send historical data");
  }
  if (!DDS_TopicQueryDispatchQosPolicy_is_consistentI(&q.topic_query_dispatch, q.batch.enable)) {
    return refuse("topic_query_dispatch");
  }
  return true;
}

DDS_Boolean DDS_DataWriterQos_is_supportedI(const DDS_DataWriterQos *self) {
  static const char *const METHOD = "DDS_DataWriterQos_is_supportedI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  const bool batching = self->batch.enable;
  const bool channels = self->multi_channel.channels.length() > 0;
  if (!batching && !channels) {
    return true;
  }
  // The lookup does not change the list; it takes the policy as its operations do.
  const DDS_Property_t *plugin = DDS_PropertyQosPolicyHelper_lookup_property(
      const_cast<DDS_PropertyQosPolicy *>(&self->property), HISTORY_PLUGIN_PROPERTY);
  if (plugin == nullptr || plugin->value == nullptr || std::strcmp(plugin->value, DURABLE_HISTORY_PLUGIN) != 0) {
    return true;
  }
  if (batching) {
    DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "durable writer history and batch");
  }
  if (channels) {
    DDSLog_error(SUB, METHOD, &UNSUPPORTED_s, "durable writer history and multi-channel");
  }
  return false;
}

void DDS_DataWriterQos_save(const DDS_DataWriterQos *self, const DDS_DataWriterQos *base, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_DataWriterQos_save", self == (0) || dst == (0), return);
  const DDS_DataWriterQos *b = base;
#define DDS_WRITER_QOS_DIFFERS(Policy, member) (b == nullptr || !Policy##_equals(&self->member, &b->member))
#define DDS_WRITER_QOS_BASE(member) (b != nullptr ? &b->member : nullptr)
#define DDS_WRITER_QOS_SAVE(Policy, member)                             \
  if (DDS_WRITER_QOS_DIFFERS(Policy, member)) {                         \
    Policy##_save(&self->member, DDS_WRITER_QOS_BASE(member), dst);     \
  }
  DDS_WRITER_QOS_SAVE(DDS_DurabilityQosPolicy, durability)
  DDS_WRITER_QOS_SAVE(DDS_DurabilityServiceQosPolicy, durability_service)
  DDS_WRITER_QOS_SAVE(DDS_DeadlineQosPolicy, deadline)
  DDS_WRITER_QOS_SAVE(DDS_LatencyBudgetQosPolicy, latency_budget)
  DDS_WRITER_QOS_SAVE(DDS_LivelinessQosPolicy, liveliness)
  DDS_WRITER_QOS_SAVE(DDS_ReliabilityQosPolicy, reliability)
  DDS_WRITER_QOS_SAVE(DDS_DestinationOrderQosPolicy, destination_order)
  DDS_WRITER_QOS_SAVE(DDS_HistoryQosPolicy, history)
  DDS_WRITER_QOS_SAVE(DDS_ResourceLimitsQosPolicy, resource_limits)
  DDS_WRITER_QOS_SAVE(DDS_TransportPriorityQosPolicy, transport_priority)
  DDS_WRITER_QOS_SAVE(DDS_LifespanQosPolicy, lifespan)
  DDS_WRITER_QOS_SAVE(DDS_UserDataQosPolicy, user_data)
  DDS_WRITER_QOS_SAVE(DDS_OwnershipQosPolicy, ownership)
  DDS_WRITER_QOS_SAVE(DDS_OwnershipStrengthQosPolicy, ownership_strength)
  if (DDS_WRITER_QOS_DIFFERS(DDS_WriterDataLifecycleQosPolicy, writer_data_lifecycle)) {
    DDS_WriterDataLifecycleQosPolicy_save("writer_data_lifecycle", &self->writer_data_lifecycle,
                                          DDS_WRITER_QOS_BASE(writer_data_lifecycle), dst);
  }
  DDS_WRITER_QOS_SAVE(DDS_DataWriterResourceLimitsQosPolicy, writer_resource_limits)
  DDS_WRITER_QOS_SAVE(DDS_DataWriterProtocolQosPolicy, protocol)
  DDS_WRITER_QOS_SAVE(DDS_TransportSelectionQosPolicy, transport_selection)
  if (DDS_WRITER_QOS_DIFFERS(DDS_TransportUnicastQosPolicy, unicast)) {
    DDS_TransportUnicastQosPolicy_save("unicast", &self->unicast, DDS_WRITER_QOS_BASE(unicast), dst);
  }
  if (DDS_WRITER_QOS_DIFFERS(DDS_PublishModeQosPolicy, publish_mode)) {
    DDS_PublishModeQosPolicy_save("publish_mode", &self->publish_mode, DDS_WRITER_QOS_BASE(publish_mode), dst);
  }
  if (b == nullptr || !DDS_PropertyQosPolicy_equals(&self->property, &b->property, DDS_BOOLEAN_FALSE)) {
    DDS_PropertyQosPolicy_save(&self->property, DDS_WRITER_QOS_BASE(property), dst);
  }
  DDS_WRITER_QOS_SAVE(DDS_BatchQosPolicy, batch)
  DDS_WRITER_QOS_SAVE(DDS_MultiChannelQosPolicy, multi_channel)
  DDS_WRITER_QOS_SAVE(DDS_AvailabilityQosPolicy, availability)
  DDS_WRITER_QOS_SAVE(DDS_TopicQueryDispatchQosPolicy, topic_query_dispatch)
#undef DDS_WRITER_QOS_SAVE
#undef DDS_WRITER_QOS_BASE
#undef DDS_WRITER_QOS_DIFFERS
}

// ---------------------------------------------------------------------------------------------
// Entity-name helpers of the data writer
// ---------------------------------------------------------------------------------------------

const char *DDS_EntityNameHelper_getDataWriterEntityName(const DDS_DataWriterQos *dataWriterQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getDataWriterEntityName", dataWriterQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&dataWriterQos->publication_name);
}

const char *DDS_EntityNameHelper_getDataWriterEntityRoleName(const DDS_DataWriterQos *dataWriterQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getDataWriterEntityRoleName", dataWriterQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&dataWriterQos->publication_name);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setDataWriterEntityName(DDS_DataWriterQos *dataWriterQos,
                                                             const char *entityName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setDataWriterEntityName",
                      dataWriterQos == ((void *)0) || entityName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&dataWriterQos->publication_name, entityName);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setDataWriterEntityRoleName(DDS_DataWriterQos *dataWriterQos,
                                                                 const char *entityRoleName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setDataWriterEntityRoleName",
                      dataWriterQos == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&dataWriterQos->publication_name,
                                                                    entityRoleName);
}
