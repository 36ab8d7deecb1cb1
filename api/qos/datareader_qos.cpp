/*
 * Manages a data reader's QoS as one structure: it writes the defaults, releases, copies,
 * compares, checks and saves the structure, and reads or sets its entity name. Members fall into
 * two groups. Plain values are assigned directly, while the eight members released in finalize go
 * through their own policy's initialize, copy and finalize calls. A structure must therefore be
 * initialized before it is finalized or reset to defaults. Comparing, copying and checking stop at
 * the first member that fails, and the consistency check also reads limits from the participant.
 * Saving compares against an optional base and writes what differs.
 */
#include "api/qos/datareader_qos.h"

#include "api/qos/content_filter_property.h"
#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/endpoint_resource_limits_conversions.h"
#include "api/qos/entity_name.h"
#include "api/qos/property_qos_policy.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/reliable_protocol_conversions.h"
#include "api/qos/timing_qos.h"
#include "api/qos/transport_qos.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
// The entity-name helpers at the end log under this mask instead of the subscription one.
constexpr uint32_t NAME_SUB = DDS_SUBMODULE_MASK_XML_ENTITY;

// The defaults of the value members: every policy's own (a reader stays best effort with a 30 s
// source time-stamp tolerance).
void setValueDefaults(DDS_DataReaderQos *self) {
  // Nothing set in this function is released by DDS_DataReaderQos_finalize, and copy assigns these
  // members with plain assignment. A member that comes to own memory has to leave this group and
  // join the initialize, copy and finalize lists together; otherwise two structures would share
  // one buffer or the buffer would leak.
  DDS_DurabilityQosPolicy_get_default(&self->durability);
  // An infinite period cannot be shorter than a filter's minimum separation, so the default
  // deadline passes that cross-check in DDS_DataReaderQos_is_consistentI whatever separation is
  // set later.
  self->deadline.period = DDS_DURATION_INFINITE;
  self->latency_budget.duration = DDS_DURATION_ZERO;
  DDS_LivelinessQosPolicy_get_default(&self->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&self->reliability);
  DDS_DestinationOrderQosPolicy_get_default(&self->destination_order);
  DDS_HistoryQosPolicy_get_default(&self->history);
  DDS_ResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_OwnershipQosPolicy_get_default(&self->ownership);
  DDS_TimeBasedFilterQosPolicy_get_default(&self->time_based_filter);
  DDS_ReaderDataLifecycleQosPolicy_get_default(&self->reader_data_lifecycle);
  DDS_TypeConsistencyEnforcementQosPolicy_get_default(&self->type_consistency);
  DDS_DataReaderResourceLimitsQosPolicy_initialize(&self->reader_resource_limits);
  DDS_DataReaderProtocolQosPolicy_initialize(&self->protocol);
  DDS_ServiceQosPolicy_get_default(&self->service);
  self->transport_priority.value = 0;
  DDS_TypeSupportQosPolicy_get_default(&self->type_support);
}

// Returns false so that a comparison can report the differing policy and leave in one statement.
// The result of the equality check is thus decided here, not by the print call.
bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_DataReaderQos_equals", policy);
  return false;
}

// Returns false for the same one-statement use in the consistency check. This overload is for a
// member that breaks its own rules; the one with two names is for a pair of members that
// contradict each other.
bool refuse(const char *member) {
  DDSLog_error(SUB, "DDS_DataReaderQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, member);
  return false;
}

bool refuse(const char *first, const char *second) {
  DDSLog_error(SUB, "DDS_DataReaderQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICIES_ss, first, second);
  return false;
}

// Returns true, unlike the helpers above, because it stands on the right of && in the copy
// conditions: a null copy result logs the member and makes the whole condition true.
bool copyFailed(const char *member) {
  DDSLog_error(SUB, "DDS_DataReaderQos_copy", &DDS_LOG_COPY_FAILURE_s, member);
  return true;
}
}  // namespace

// Writes over self without releasing anything first, so a structure already in use must go through
// DDS_DataReaderQos_get_defaultI or be finalized beforehand. The value defaults come first, then
// the eight members that finalize later releases, in the same order as there.
DDS_ReturnCode_t DDS_DataReaderQos_initialize(DDS_DataReaderQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DataReaderQos_initialize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  setValueDefaults(self);
  DDS_UserDataQosPolicy_initialize(&self->user_data);
  DDS_TransportSelectionQosPolicy_initialize(&self->transport_selection);
  DDS_TransportUnicastQosPolicy_initialize(&self->unicast);
  DDS_TransportMulticastQosPolicy_initialize(&self->multicast);
  DDS_TransportEncapsulationQosPolicy_initialize(&self->encapsulation);
  DDS_PropertyQosPolicy_initialize(&self->property);
  DDS_AvailabilityQosPolicy_initialize(&self->availability);
  DDS_EntityNameQosPolicy_initialize(&self->subscription_name);
  return DDS_RETCODE_OK;
}

// The release has to come first, because initialize would write over members that still hold
// memory. Both return codes are dropped, so a null self is turned away by each call and the caller
// gets no sign of it.
void DDS_DataReaderQos_get_defaultI(DDS_DataReaderQos *self) {
  DDS_DataReaderQos_finalize(self);
  DDS_DataReaderQos_initialize(self);
}

// Releases the eight members that have a finalize call here and leaves the plain values as they
// were. The structure has to be initialized again before it is used as a QoS.
DDS_ReturnCode_t DDS_DataReaderQos_finalize(DDS_DataReaderQos *self) {
  DDSLog_checkParameter(SUB, "DDS_DataReaderQos_finalize", self == nullptr, "self",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_UserDataQosPolicy_finalize(&self->user_data);
  DDS_TransportSelectionQosPolicy_finalize(&self->transport_selection);
  DDS_TransportUnicastQosPolicy_finalize(&self->unicast);
  DDS_TransportMulticastQosPolicy_finalize(&self->multicast);
  DDS_TransportEncapsulationQosPolicy_finalize(&self->encapsulation);
  DDS_PropertyQosPolicy_finalize(&self->property);
  DDS_AvailabilityQosPolicy_finalize(&self->availability);
  DDS_EntityNameQosPolicy_finalize(&self->subscription_name);
  return DDS_RETCODE_OK;
}

// Not atomic: when a member fails to copy, the members handled before it already have the new
// content and the later ones keep the old. If encapsulation fails, for example, deadline and
// user_data are new while property and service are still those of out. A caller that needs the old
// QoS after an error must keep its own copy.
DDS_ReturnCode_t DDS_DataReaderQos_copy(DDS_DataReaderQos *out, const DDS_DataReaderQos *in) {
  static const char *const METHOD = "DDS_DataReaderQos_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  // Copying a structure onto itself succeeds at once, before any policy copy is handed the same
  // object as source and destination.
  if (out == in) {
    return DDS_RETCODE_OK;
  }
  // These assignments cannot fail, so they run ahead of the policy copies that can. protocol and
  // reader_resource_limits belong here too, although their defaults come from initialize calls.
  out->durability = in->durability;
  out->deadline = in->deadline;
  out->latency_budget = in->latency_budget;
  out->liveliness = in->liveliness;
  out->reliability = in->reliability;
  out->destination_order = in->destination_order;
  out->history = in->history;
  out->resource_limits = in->resource_limits;
  out->ownership = in->ownership;
  out->time_based_filter = in->time_based_filter;
  out->reader_data_lifecycle = in->reader_data_lifecycle;
  out->protocol = in->protocol;
  out->reader_resource_limits = in->reader_resource_limits;
  // The chain is read left to right. A successful copy makes its && false and moves on to the next
  // member; a null result calls copyFailed, whose true ends the || chain. So one failure gives one
  // log line, and the members after it are not attempted.
  if ((DDS_UserDataQosPolicy_copy(&out->user_data, &in->user_data) == nullptr && copyFailed("user_data")) ||
      (DDS_TransportSelectionQosPolicy_copy(&out->transport_selection, &in->transport_selection) == nullptr &&
       copyFailed("transport_selection")) ||
      (DDS_TransportUnicastQosPolicy_copy(&out->unicast, &in->unicast) == nullptr && copyFailed("unicast")) ||
      (DDS_TransportMulticastQosPolicy_copy(&out->multicast, &in->multicast) == nullptr &&
       copyFailed("multicast")) ||
      (DDS_TransportEncapsulationQosPolicy_copy(&out->encapsulation, &in->encapsulation) == nullptr &&
       copyFailed("encapsulation"))) {
    return DDS_RETCODE_ERROR;
  }
  // The remaining value members are assigned between the groups of fallible copies, so how many of
  // them are new after an error depends on which group failed.
  out->type_support = in->type_support;
  if (DDS_PropertyQosPolicy_copy(&out->property, &in->property) == nullptr && copyFailed("property")) {
    return DDS_RETCODE_ERROR;
  }
  out->service = in->service;
  if ((DDS_AvailabilityQosPolicy_copy(&out->availability, &in->availability) == nullptr &&
       copyFailed("availability")) ||
      (DDS_EntityNameQosPolicy_copy(&out->subscription_name, &in->subscription_name) == nullptr &&
       copyFailed("subscription_name"))) {
    return DDS_RETCODE_ERROR;
  }
  out->transport_priority = in->transport_priority;
  out->type_consistency = in->type_consistency;
  return DDS_RETCODE_OK;
}

// Takes over the ten policies a topic and a reader have in common and leaves the rest of self
// alone, including user_data, property and the transport members. All ten are plain assignments,
// so nothing can fail and nothing held by self needs releasing.
void DDS_DataReaderQos_copy_from_topic_qos(DDS_DataReaderQos *self, const DDS_TopicQos *topic_qos) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_copy_from_topic_qos", self == ((void *)0) || topic_qos == ((void *)0),
                      return);
  self->durability = topic_qos->durability;
  self->deadline = topic_qos->deadline;
  self->latency_budget = topic_qos->latency_budget;
  self->liveliness = topic_qos->liveliness;
  self->reliability = topic_qos->reliability;
  self->destination_order = topic_qos->destination_order;
  self->history = topic_qos->history;
  self->resource_limits = topic_qos->resource_limits;
  self->ownership = topic_qos->ownership;
  self->transport_priority = topic_qos->transport_priority;
}

// Compares the members in alphabetical order of their names and stops at the first difference. The
// order does not change the answer, only which policy is named when several differ.
DDS_Boolean DDS_DataReaderQos_equals(const DDS_DataReaderQos *left, const DDS_DataReaderQos *right) {
  // The null cases have to be settled before the references below are bound to the pointers.
  DDS_EQUALS_NULLS(left, right);
  const DDS_DataReaderQos &l = *left;
  const DDS_DataReaderQos &r = *right;
  if (!DDS_AvailabilityQosPolicy_equals(&l.availability, &r.availability)) return unequal("DDS_AvailabilityQosPolicy");
  if (!DDS_DeadlineQosPolicy_equals(&l.deadline, &r.deadline)) return unequal("DDS_DeadlineQosPolicy");
  if (!DDS_DestinationOrderQosPolicy_equals(&l.destination_order, &r.destination_order)) {
    return unequal("DestinationOrderQosPolicy");
  }
  if (!DDS_DurabilityQosPolicy_equals(&l.durability, &r.durability)) return unequal("DDS_DurabilityQosPolicy");
  if (!DDS_TransportEncapsulationQosPolicy_equals(&l.encapsulation, &r.encapsulation)) {
    return unequal("DDS_TransportEncapsulationQosPolicy");
  }
  if (!DDS_HistoryQosPolicy_equals(&l.history, &r.history)) return unequal("DDS_HistoryQosPolicy");
  if (!DDS_LatencyBudgetQosPolicy_equals(&l.latency_budget, &r.latency_budget)) {
    return unequal("DDS_LatencyBudgetQosPolicy");
  }
  if (!DDS_LivelinessQosPolicy_equals(&l.liveliness, &r.liveliness)) return unequal("DDS_LivelinessQosPolicy_equals");
  if (!DDS_TransportMulticastQosPolicy_equals(&l.multicast, &r.multicast)) {
    return unequal("TransportMulticastQosPolicy");
  }
  if (!DDS_OwnershipQosPolicy_equals(&l.ownership, &r.ownership)) return unequal("DDS_OwnershipQosPolicy");
  // The last argument must match the one DDS_DataReaderQos_save passes for property, so that both
  // judge two property lists alike.
  if (!DDS_PropertyQosPolicy_equals(&l.property, &r.property, DDS_BOOLEAN_FALSE)) {
    return unequal("DDS_PropertyQosPolicy");
  }
  if (!DDS_DataReaderProtocolQosPolicy_equals(&l.protocol, &r.protocol)) return unequal("DataReaderProtocolQosPolicy");
  if (!DDS_ReaderDataLifecycleQosPolicy_equals(&l.reader_data_lifecycle, &r.reader_data_lifecycle)) {
    return unequal("ReaderDataLifecycleQosPolicy");
  }
  if (!DDS_DataReaderResourceLimitsQosPolicy_equals(&l.reader_resource_limits, &r.reader_resource_limits)) {
    return unequal("DataReaderResourceLimitsQosPolicy");
  }
  if (!DDS_ReliabilityQosPolicy_equals(&l.reliability, &r.reliability)) return unequal("DDS_ReliabilityQosPolicy");
  if (!DDS_ResourceLimitsQosPolicy_equals(&l.resource_limits, &r.resource_limits)) {
    return unequal("DDS_ResourceLimitsQosPolicy");
  }
  if (!DDS_ServiceQosPolicy_equals(&l.service, &r.service)) return unequal("DDS_ServiceQosPolicy");
  if (!DDS_EntityNameQosPolicy_equals(&l.subscription_name, &r.subscription_name)) {
    return unequal("EntityNameQosPolicy");
  }
  if (!DDS_TimeBasedFilterQosPolicy_equals(&l.time_based_filter, &r.time_based_filter)) {
    return unequal("TimeBasedFilterQosPolicy");
  }
  if (!DDS_TransportSelectionQosPolicy_equals(&l.transport_selection, &r.transport_selection)) {
    return unequal("TransportSelectionQosPolicy");
  }
  if (!DDS_TypeConsistencyEnforcementQosPolicy_equals(&l.type_consistency, &r.type_consistency)) {
    return unequal("TypeConsistencyEnforcementQosPolicy");
  }
  if (!DDS_TypeSupportQosPolicy_equals(&l.type_support, &r.type_support)) return unequal("DDS_TypeSupportQosPolicy");
  if (!DDS_TransportUnicastQosPolicy_equals(&l.unicast, &r.unicast)) return unequal("DDS_TransportUnicastQosPolicy");
  if (!DDS_UserDataQosPolicy_equals(&l.user_data, &r.user_data)) return unequal("DDS_UserDataQosPolicy");
  // transport_priority takes no part: readers that differ only in it are equal.
  return true;
}

DDS_Boolean DDS_DataReaderQos_is_consistentI(const DDS_DataReaderQos *self, const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_DataReaderQos_is_consistentI";
  // A participant is required even for a QoS that is fine by itself, because the limits for user
  // data, properties and endpoint groups are read from it further down.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || participant == ((void *)0), return false);
  const DDS_DataReaderQos &q = *self;
  if (!DDS_DeadlineQosPolicy_is_consistentI(&q.deadline)) return refuse("deadline");
  // The deadline must be at least the minimum separation, since a filter that spaces samples
  // further apart than the deadline would make the reader miss it constantly. A period of 1 s with
  // a separation of 2 s compares below zero and is refused; 2 s with 2 s gives zero and passes.
  if (DDS_Duration_compare(&q.deadline.period, &q.time_based_filter.minimum_separation) < 0) {
    return refuse("deadline.period", "time_based_filter.minimum_separation");
  }
  if (!DDS_LivelinessQosPolicy_is_consistentI(&q.liveliness, DDS_BOOLEAN_FALSE)) return refuse("liveliness");
  if (!DDS_ReliabilityQosPolicy_is_consistentI(&q.reliability)) return refuse("reliability");
  if (!DDS_HistoryQosPolicy_is_consistentI(&q.history)) return refuse("history");
  // The check against the history logs its own line.
  if (!DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(&q.resource_limits, &q.history)) return false;
  if (!DDS_ResourceLimitsQosPolicy_is_consistentI(&q.resource_limits)) return refuse("resource_limits");
  // The limit itself is allowed: with a maximum of 256, a length of 256 passes and 257 is refused.
  if (q.user_data.value.length() > DDS_DomainParticipant_get_reader_user_data_max_lengthI(participant)) {
    return refuse("user_data.value.length", "DDS_DomainParticipantQos.resource_limits.reader_user_data_max_length");
  }
  if (!DDS_TimeBasedFilterQosPolicy_is_consistentI(&q.time_based_filter)) return refuse("time_based_filter");
  if (!DDS_ReaderDataLifecycleQosPolicy_is_consistentI(&q.reader_data_lifecycle)) {
    return refuse("reader_data_lifecycle");
  }
  if (!DDS_DataReaderResourceLimitsQosPolicy_is_consistentI(&q.reader_resource_limits)) {
    return refuse("reader_resource_limits");
  }
  const DDS_Long maxSamples = q.resource_limits.max_samples;
  const DDS_Long perRemoteWriter = q.reader_resource_limits.max_samples_per_remote_writer;
  // Applies only when max_samples is finite, meaning not negative. With max_samples 100, a
  // per-writer limit of 100 passes and 101 is refused, as is any negative value other than
  // DDS_LENGTH_UNLIMITED. The unlimited value passes because max_samples still bounds the reader
  // as a whole.
  if (maxSamples >= 0 && perRemoteWriter != DDS_LENGTH_UNLIMITED &&
      (perRemoteWriter < 0 || perRemoteWriter > maxSamples)) {
    return refuse("reader_resource_limits.max_samples_per_remote_writer", "resource_limits.max_samples");
  }
  const DDS_Long maxTotalInstances = q.reader_resource_limits.max_total_instances;
  // Here an unlimited max_instances is refused, unlike the unlimited per-writer value above: with
  // max_total_instances 10, a max_instances of 10 passes, while 11 or a negative value fails. A
  // max_total_instances of zero or less skips the comparison.
  if (maxTotalInstances > 0 &&
      (q.resource_limits.max_instances < 0 || q.resource_limits.max_instances > maxTotalInstances)) {
    return refuse("reader_resource_limits.max_total_instances", "resource_limits.max_instances");
  }
  if (!DDS_DataReaderProtocolQosPolicy_is_consistentI(&q.protocol)) return refuse("protocol");
  if (!DDS_TransportSelectionQosPolicy_is_consistentI(&q.transport_selection)) return refuse("transport_selection");
  if (!DDS_TransportUnicastQosPolicy_is_consistentI(&q.unicast)) return refuse("unicast");
  // The multicast check writes the empty text over a null receive address; the QoS it is given
  // is always its caller's own, changeable structure.
  if (!DDS_TransportMulticastQosPolicy_is_consistentI(const_cast<DDS_TransportMulticastQosPolicy *>(&q.multicast))) {
    return refuse("multicast");
  }
  if (!DDS_TransportEncapsulationQosPolicy_is_consistentI(&q.encapsulation)) return refuse("encapsulation");
  // Readers marked meta_entity skip the property check, so the participant's limits on list and
  // string length are not applied to them here.
  if (!q.protocol.meta_entity &&
      !DDS_PropertyQosPolicy_is_consistentI(&q.property, DDS_PROPERTY_QOS_POLICY_ENTITY_READER,
                                            DDS_DomainParticipant_get_reader_property_list_max_lengthI(participant),
                                            DDS_DomainParticipant_get_reader_property_string_max_lengthI(participant))) {
    return refuse("property");
  }
  if (!DDS_AvailabilityQosPolicy_is_consistentI(
          &q.availability, DDS_BOOLEAN_FALSE, DDS_DomainParticipant_get_endpoint_group_max_countI(participant),
          DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(participant))) {
    return refuse("availability");
  }
  if (!DDS_EntityNameQosPolicy_is_consistentI(&q.subscription_name)) return refuse("subscription_name");
  // Matches the kinds other than VOLATILE up to and including PERSISTENT by their enum value, so a
  // kind beyond PERSISTENT gives no warning. Historical data is delivered through the reliable
  // protocol, which is why best effort conflicts with it. The check carries on afterwards, and the
  // result still depends on type_consistency.
  if (q.durability.kind != DDS_VOLATILE_DURABILITY_QOS && q.durability.kind <= DDS_PERSISTENT_DURABILITY_QOS &&
      q.reliability.kind == DDS_BEST_EFFORT_RELIABILITY_QOS) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s,
                   "DataReader with best effort reliablity and durability set to TRANSIENT_LOCAL or TRANSIENT or "
                   "PERSISTENT will not receive historical data");
  }
  // Logged as a warning instead of through refuse, yet it still makes the QoS inconsistent.
  // Callers must go by the return value, not by the level of the log line.
  if (!DDS_TypeConsistencyEnforcementQosPolicy_is_consistentI(&q.type_consistency)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "type_consistency");
    return false;
  }
  return true;
}

// With a null base the members handled below are written in full. With a base, a member equal to
// the base's is left out, so the output is a difference that makes sense only together with that
// base. Unlike DDS_DataReaderQos_equals, this compares transport_priority, so two QoS that count
// as equal can still produce output.
void DDS_DataReaderQos_save(const DDS_DataReaderQos *self, const DDS_DataReaderQos *base, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_DataReaderQos_save", self == (0) || dst == (0), return);
  const DDS_DataReaderQos *b = base;
// The null test must stay on the left: it short-circuits before b->member is used. The macros also
// rely on the local names self, b and dst, and are undefined at the end of the function to keep
// them from leaking out.
#define DDS_READER_QOS_DIFFERS(Policy, member) (b == nullptr || !Policy##_equals(&self->member, &b->member))
#define DDS_READER_QOS_BASE(member) (b != nullptr ? &b->member : nullptr)
// Expands to a complete if statement with its own braces, which is why its uses below carry no
// semicolon. Each use needs a policy whose _equals takes two pointers and whose _save takes the
// member, the base member and dst.
#define DDS_READER_QOS_SAVE(Policy, member)                         \
  if (DDS_READER_QOS_DIFFERS(Policy, member)) {                     \
    Policy##_save(&self->member, DDS_READER_QOS_BASE(member), dst); \
  }
  DDS_READER_QOS_SAVE(DDS_DurabilityQosPolicy, durability)
  DDS_READER_QOS_SAVE(DDS_DeadlineQosPolicy, deadline)
  DDS_READER_QOS_SAVE(DDS_LatencyBudgetQosPolicy, latency_budget)
  DDS_READER_QOS_SAVE(DDS_LivelinessQosPolicy, liveliness)
  DDS_READER_QOS_SAVE(DDS_ReliabilityQosPolicy, reliability)
  DDS_READER_QOS_SAVE(DDS_DestinationOrderQosPolicy, destination_order)
  DDS_READER_QOS_SAVE(DDS_HistoryQosPolicy, history)
  DDS_READER_QOS_SAVE(DDS_ResourceLimitsQosPolicy, resource_limits)
  DDS_READER_QOS_SAVE(DDS_UserDataQosPolicy, user_data)
  DDS_READER_QOS_SAVE(DDS_OwnershipQosPolicy, ownership)
  DDS_READER_QOS_SAVE(DDS_TimeBasedFilterQosPolicy, time_based_filter)
  DDS_READER_QOS_SAVE(DDS_ReaderDataLifecycleQosPolicy, reader_data_lifecycle)
  DDS_READER_QOS_SAVE(DDS_DataReaderResourceLimitsQosPolicy, reader_resource_limits)
  DDS_READER_QOS_SAVE(DDS_DataReaderProtocolQosPolicy, protocol)
  DDS_READER_QOS_SAVE(DDS_TransportSelectionQosPolicy, transport_selection)
  if (DDS_READER_QOS_DIFFERS(DDS_TransportUnicastQosPolicy, unicast)) {
    // The unicast and multicast save calls take an element name as first argument, so they are
    // written out instead of going through DDS_READER_QOS_SAVE.
    DDS_TransportUnicastQosPolicy_save("unicast", &self->unicast, DDS_READER_QOS_BASE(unicast), dst);
  }
  if (DDS_READER_QOS_DIFFERS(DDS_TransportMulticastQosPolicy, multicast)) {
    DDS_TransportMulticastQosPolicy_save("multicast", &self->multicast, DDS_READER_QOS_BASE(multicast), dst);
  }
  // Written out because the property comparison takes a third argument that the macro cannot pass.
  if (b == nullptr || !DDS_PropertyQosPolicy_equals(&self->property, &b->property, DDS_BOOLEAN_FALSE)) {
    DDS_PropertyQosPolicy_save(&self->property, DDS_READER_QOS_BASE(property), dst);
  }
  DDS_READER_QOS_SAVE(DDS_AvailabilityQosPolicy, availability)
  DDS_READER_QOS_SAVE(DDS_TransportPriorityQosPolicy, transport_priority)
#undef DDS_READER_QOS_SAVE
#undef DDS_READER_QOS_BASE
#undef DDS_READER_QOS_DIFFERS
}

// ---------------------------------------------------------------------------------------------
// Entity-name helpers of the data reader
// ---------------------------------------------------------------------------------------------

const char *DDS_EntityNameHelper_getDataReaderEntityName(const DDS_DataReaderQos *dataReaderQos) {
  // The reader keeps its entity name and role name in subscription_name. The four helpers differ
  // only in which of the two they touch and in whether they read or write it.
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getDataReaderEntityName", dataReaderQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityNameInEntityNameQosPolicyI(&dataReaderQos->subscription_name);
}

const char *DDS_EntityNameHelper_getDataReaderEntityRoleName(const DDS_DataReaderQos *dataReaderQos) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_getDataReaderEntityRoleName", dataReaderQos == ((void *)0),
                      return nullptr);
  return DDS_EntityNameHelper_getEntityRoleNameInEntityNameQosPolicyI(&dataReaderQos->subscription_name);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setDataReaderEntityName(DDS_DataReaderQos *dataReaderQos,
                                                             const char *entityName) {
  // A null name is refused here before it reaches the policy, so a name cannot be cleared by
  // passing null; the role-name setter keeps the same rule.
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setDataReaderEntityName",
                      dataReaderQos == ((void *)0) || entityName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityNameInEntityNameQosPolicy(&dataReaderQos->subscription_name, entityName);
}

DDS_ReturnCode_t DDS_EntityNameHelper_setDataReaderEntityRoleName(DDS_DataReaderQos *dataReaderQos,
                                                                 const char *entityRoleName) {
  DDSLog_precondition(NAME_SUB, "DDS_EntityNameHelper_setDataReaderEntityRoleName",
                      dataReaderQos == ((void *)0) || entityRoleName == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return DDS_EntityNameHelper_setEntityRoleNameInEntityNameQosPolicy(&dataReaderQos->subscription_name,
                                                                    entityRoleName);
}
