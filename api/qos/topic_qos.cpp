/*
 * Takes a topic's QoS through defaults, copying, comparison, checking, conversion to and from the
 * presentation layer's topic property, and XML output. The functions walk the members of
 * DDS_TopicQos and leave the work to each policy's own function, adding a message at topic level
 * for many of the failures. The topic_data member has its own initialise and finalise steps, so
 * DDS_TopicQos_initialize comes before other uses of the struct and DDS_TopicQos_finalize ends
 * them. The conversion does not call the consistency check, so that is a separate step before it.
 * A conversion stops at the first failure and leaves the members already handled with their new
 * values.
 */
#include "api/qos/topic_qos.h"

#include "api/qos/data_qos.h"
#include "api/qos/delivery_qos.h"
#include "api/qos/qos_policy_support.h"
#include "api/qos/timing_qos.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;

// The defaults of the members that have no get_default of their own.
void setOwnDefaults(DDS_TopicQos *self) {
  // An infinite deadline and an infinite lifespan both pass the consistency check, whereas zero
  // would be refused for either.
  self->deadline.period = DDS_DURATION_INFINITE;
  self->latency_budget.duration = DDS_DURATION_ZERO;
  self->transport_priority.value = 0;
  self->lifespan.duration = DDS_DURATION_INFINITE;
}

// Shared by DDS_TopicQos_initialize and DDS_TopicQos_get_defaultI. It leaves topic_data out
// because the two prepare that member differently. A new policy member needs its default set here
// or in setOwnDefaults.
void setPolicyDefaults(DDS_TopicQos *self) {
  DDS_DurabilityQosPolicy_get_default(&self->durability);
  DDS_DurabilityServiceQosPolicy_get_default(&self->durability_service);
  DDS_LivelinessQosPolicy_get_default(&self->liveliness);
  DDS_ReliabilityQosPolicy_get_default(&self->reliability);
  DDS_DestinationOrderQosPolicy_get_default(&self->destination_order);
  DDS_HistoryQosPolicy_get_default(&self->history);
  DDS_ResourceLimitsQosPolicy_get_default(&self->resource_limits);
  DDS_OwnershipQosPolicy_get_default(&self->ownership);
  DDS_TopicProtocolQosPolicy_get_default(&self->protocol);
  setOwnDefaults(self);
}

// The constant false lets the comparison name the differing policy and return in one statement.
bool unequal(const char *policy) {
  DDS_QosPolicy_print_unequalI("DDS_TopicQos_equals", policy);
  return false;
}

// Adds the topic's member name after the message that the policy's own check has logged, so one
// refusal can show up as two lines: the field first, then the member.
bool refuseMember(const char *member) {
  DDSLog_error(SUB, "DDS_TopicQos_is_consistentI", &DDS_LOG_INCONSISTENT_POLICY_s, member);
  return false;
}
}  // namespace

DDS_ReturnCode_t DDS_TopicQos_initialize(DDS_TopicQos *self) {
  DDSLog_checkParameter(SUB, "DDS_TopicQos_initialize", self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Sets up topic_data without finalising it first, which suits a struct that holds no topic data
  // yet. For one already in use, DDS_TopicQos_get_defaultI finalises the old data before resetting
  // it.
  DDS_TopicDataQosPolicy_initialize(&self->topic_data);
  setPolicyDefaults(self);
  return DDS_RETCODE_OK;
}

void DDS_TopicQos_get_defaultI(DDS_TopicQos *self) {
  // The old topic data is finalised before the default replaces it, so self must already have been
  // initialised. There is no null check on self here.
  DDS_TopicDataQosPolicy_finalize(&self->topic_data);
  DDS_TopicDataQosPolicy_get_default(&self->topic_data);
  setPolicyDefaults(self);
}

DDS_ReturnCode_t DDS_TopicQos_finalize(DDS_TopicQos *self) {
  DDSLog_checkParameter(SUB, "DDS_TopicQos_finalize", self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // Only topic_data is finalised. The other members keep their values, so the struct has to be
  // initialised again before its topic data is used.
  DDS_TopicDataQosPolicy_finalize(&self->topic_data);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TopicQos_copy(DDS_TopicQos *out, const DDS_TopicQos *in) {
  static const char *const METHOD = "DDS_TopicQos_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  // The members copied by this call and the protocol flag are assigned first, and topic_data, the
  // one step whose failure is tested, comes last. If it fails, out already holds the other new
  // values, so an error does not mean that out is unchanged.
  DDS_TopicQos_assign_topic_valuesI(out, in);
  out->protocol = in->protocol;
  if (DDS_TopicDataQosPolicy_copy(&out->topic_data, &in->topic_data) == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "topic_data");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Compares member by member and stops at the first difference, so only that policy is printed even
// if several differ. A member added to DDS_TopicQos must be added here too, or two topics that
// differ in it would compare as equal.
DDS_Boolean DDS_TopicQos_equals(const DDS_TopicQos *left, const DDS_TopicQos *right) {
  DDS_EQUALS_NULLS(left, right);
  if (!DDS_DeadlineQosPolicy_equals(&left->deadline, &right->deadline)) {
    return unequal("DDS_DeadlineQosPolicy");
  }
  if (!DDS_DestinationOrderQosPolicy_equals(&left->destination_order, &right->destination_order)) {
    return unequal("DestinationOrderQosPolicy");
  }
  if (!DDS_DurabilityQosPolicy_equals(&left->durability, &right->durability)) {
    return unequal("DDS_DurabilityQosPolicy");
  }
  if (!DDS_DurabilityServiceQosPolicy_equals(&left->durability_service, &right->durability_service)) {
    return unequal("DDS_DurabilityServiceQosPolicy");
  }
  if (!DDS_HistoryQosPolicy_equals(&left->history, &right->history)) {
    return unequal("DDS_HistoryQosPolicy");
  }
  if (!DDS_LatencyBudgetQosPolicy_equals(&left->latency_budget, &right->latency_budget)) {
    return unequal("DDS_LatencyBudgetQosPolicy");
  }
  if (!DDS_LifespanQosPolicy_equals(&left->lifespan, &right->lifespan)) {
    return unequal("DDS_LifespanQosPolicy");
  }
  if (!DDS_LivelinessQosPolicy_equals(&left->liveliness, &right->liveliness)) {
    return unequal("DDS_LivelinessQosPolicy");
  }
  if (!DDS_OwnershipQosPolicy_equals(&left->ownership, &right->ownership)) {
    return unequal("DDS_OwnershipQosPolicy");
  }
  if (!DDS_TopicProtocolQosPolicy_equals(&left->protocol, &right->protocol)) {
    return unequal("TopicProtocolQosPolicy");
  }
  if (!DDS_ReliabilityQosPolicy_equals(&left->reliability, &right->reliability)) {
    return unequal("DDS_ReliabilityQosPolicy");
  }
  if (!DDS_ResourceLimitsQosPolicy_equals(&left->resource_limits, &right->resource_limits)) {
    return unequal("DDS_ResourceLimitsQosPolicy");
  }
  if (!DDS_TopicDataQosPolicy_equals(&left->topic_data, &right->topic_data)) {
    return unequal("TopicDataQosPolicy");
  }
  if (!DDS_TransportPriorityQosPolicy_equals(&left->transport_priority, &right->transport_priority)) {
    return unequal("DDS_TransportPriorityQosPolicy");
  }
  return true;
}

// Reports the first problem found and stops. Policies such as durability, latency budget and
// ownership are not looked at here. An unknown ownership kind, for instance, is refused only
// later, by DDS_TopicQos_to_presentation_qos.
DDS_Boolean DDS_TopicQos_is_consistentI(const DDS_TopicQos *self, const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_TopicQos_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || participant == ((void *)0), return false);
  // The limit comes from the participant, which is why one is required. A length equal to the
  // maximum is accepted; with a maximum of 256, 256 passes and 257 is refused.
  if (self->topic_data.value.length() > DDS_DomainParticipant_get_topic_data_max_lengthI(participant)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "topic_data.value.length",
                 "DDS_DomainParticipantQos.resource_limits.topic_data_max_length");
    return false;
  }
  if (!DDS_DeadlineQosPolicy_is_consistentI(&self->deadline)) {
    return refuseMember("deadline");
  }
  // Passing DDS_BOOLEAN_TRUE includes the assertion count and rate, so a zero lease, which the
  // lease test alone would accept, is refused for a topic.
  if (!DDS_LivelinessQosPolicy_is_consistentI(&self->liveliness, DDS_BOOLEAN_TRUE)) {
    return refuseMember("liveliness");
  }
  if (!DDS_ReliabilityQosPolicy_is_consistentI(&self->reliability)) {
    return refuseMember("reliability");
  }
  if (!DDS_HistoryQosPolicy_is_consistentI(&self->history)) {
    return refuseMember("history");
  }
  // The policy's own line names both members.
  if (!DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(&self->resource_limits, &self->history)) {
    return false;
  }
  if (!DDS_ResourceLimitsQosPolicy_is_consistentI(&self->resource_limits)) {
    return refuseMember("resource_limits");
  }
  if (!DDS_LifespanQosPolicy_is_consistentI(&self->lifespan)) {
    return refuseMember("lifespan");
  }
  return true;
}

namespace {
// Binds the shared step check to this submodule's log mask. When it gives true, the callers return
// rc as it stands, so the policy's own return code reaches the caller of the conversion.
constexpr auto failed = DDS_QosPolicy_step_failedI<SUB>;
}  // namespace

DDS_ReturnCode_t DDS_TopicQos_to_presentation_qos(DDS_TopicQos *self, DDS_Boolean vendor_specific_entity,
                                                  PRESTopicProperty *property) {
  static const char *const METHOD = "DDS_TopicQos_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // The property has two halves. Deadline, latency budget, transport priority, lifespan and topic
  // data go to the mutable one, the other members to the immutable one, and the reverse conversion
  // must read each from the same half.
  PRESTopicImmutableProperty &im = property->immutable_part;
  PRESTopicMutableProperty &mu = property->mutable_part;
  const QEXLogMessage *m = &DDS_LOG_SET_FAILURE_s;
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_to_presentation_qos_policy(&self->durability, &im.durability);
  if (failed(METHOD, m, "durability", rc)) {
    return rc;
  }
  rc = DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(&self->durability_service, &im.durabilityService);
  if (failed(METHOD, m, "durability_service", rc)) {
    return rc;
  }
  // These duration conversions give no code to test, so they need no failure branch.
  DDS_Duration_to_ntp_time(&self->deadline.period, &mu.deadline);
  DDS_Duration_to_ntp_time(&self->latency_budget.duration, &mu.latencyBudget);
  rc = LivelinessQosPolicy_to_presentation_qos_policy(&self->liveliness, &im.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) {
    return rc;
  }
  rc = DDS_ReliabilityQosPolicy_to_presentation_qos_policy(&self->reliability, &im.reliability);
  if (failed(METHOD, m, "reliability", rc)) {
    return rc;
  }
  rc = DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(&self->destination_order, &im.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) {
    return rc;
  }
  rc = DDS_HistoryQosPolicy_to_presentation_qos_policy(&self->history, &im.history);
  if (failed(METHOD, m, "history", rc)) {
    return rc;
  }
  rc = DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(&self->resource_limits, &im.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) {
    return rc;
  }
  mu.transportPriority = self->transport_priority.value;
  DDS_Duration_to_ntp_time(&self->lifespan.duration, &mu.lifespan);
  rc = OwnershipQosPolicy_to_presentation_qos_policy(&self->ownership, &im.ownership);
  if (failed(METHOD, m, "ownership", rc)) {
    return rc;
  }
  // The flag comes from the parameter and not from self->protocol, so the caller decides which
  // value the property receives.
  im.vendorSpecificEntity = vendor_specific_entity;
  // The code of this last step is returned directly, without a topic-level message. On failure the
  // rest of the property has already been filled.
  return DDS_TopicDataQosPolicy_to_presentation_qos_policy(&self->topic_data, &mu.topicData);
}

// Reads the members in the order in which the other direction writes them. The vendor-specific
// flag is not read back, so self->protocol keeps the value it had, and self should be initialised
// beforehand.
DDS_ReturnCode_t DDS_TopicQos_from_presentation_qos(DDS_TopicQos *self, const PRESTopicProperty *property) {
  static const char *const METHOD = "DDS_TopicQos_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || property == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  const PRESTopicImmutableProperty &im = property->immutable_part;
  const PRESTopicMutableProperty &mu = property->mutable_part;
  const QEXLogMessage *m = &DDS_LOG_GET_FAILURE_s;
  DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy(&self->durability, &im.durability);
  if (failed(METHOD, m, "durability", rc)) {
    return rc;
  }
  rc = DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(&self->durability_service, &im.durabilityService);
  if (failed(METHOD, m, "durability_service", rc)) {
    return rc;
  }
  DDS_Duration_from_ntp_time(&self->deadline.period, &mu.deadline);
  DDS_Duration_from_ntp_time(&self->latency_budget.duration, &mu.latencyBudget);
  rc = LivelinessQosPolicy_from_presentation_qos_policy(&self->liveliness, &im.liveliness);
  if (failed(METHOD, m, "liveliness", rc)) {
    return rc;
  }
  rc = DDS_ReliabilityQosPolicy_from_presentation_qos_policy(&self->reliability, &im.reliability);
  if (failed(METHOD, m, "reliability", rc)) {
    return rc;
  }
  rc = DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(&self->destination_order, &im.destinationOrder);
  if (failed(METHOD, m, "destination_order", rc)) {
    return rc;
  }
  rc = DDS_HistoryQosPolicy_from_presentation_qos_policy(&self->history, &im.history);
  if (failed(METHOD, m, "history", rc)) {
    return rc;
  }
  rc = DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(&self->resource_limits, &im.resourceLimits);
  if (failed(METHOD, m, "resource_limits", rc)) {
    return rc;
  }
  self->transport_priority.value = mu.transportPriority;
  DDS_Duration_from_ntp_time(&self->lifespan.duration, &mu.lifespan);
  rc = OwnershipQosPolicy_from_presentation_qos_policy(&self->ownership, &im.ownership);
  if (failed(METHOD, m, "ownership", rc)) {
    return rc;
  }
  const int data = DDS_TopicDataQosPolicy_from_presentation_qos_policy(&self->topic_data, &mu.topicData);
  // Any non-zero result here becomes DDS_RETCODE_ERROR, while the steps above return their
  // policy's own code.
  if (data != 0) {
    DDSLog_error(SUB, METHOD, m, "topic_qos");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TopicQos_setup_presentation_qosI(DDS_TopicQos *self, PRESTopicProperty *property,
                                                      DDS_Long maximum) {
  // Topic data is the one member that needs this setup with a maximum. Both pointers are used
  // without a null test.
  return DDS_TopicDataQosPolicy_setup_presentation_policyI(&self->topic_data, &property->mutable_part.topicData,
                                                           maximum);
}

void DDS_TopicQos_save(const DDS_TopicQos *self, const DDS_TopicQos *base, QEXXMLSaveContext *dst) {
  DDSLog_precondition(SUB, "DDS_TopicQos_save", self == (0) || dst == (0), return);
  // Each member only where it differs from base's, with base's member as its base.
#define DDS_TOPIC_QOS_SAVE(Policy, member)                                  \
  if (base == nullptr || !Policy##_equals(&self->member, &base->member)) { \
    Policy##_save(&self->member, base != nullptr ? &base->member : nullptr, dst); \
  }
  // The order of these lines is the order of the elements in the output. If base differs from self
  // only in the deadline, just the deadline element is written; with a null base all 13 policies
  // are. The macro builds the names of the policy's equals and save functions, so a policy listed
  // here needs both. The protocol member has no entry and does not affect the output.
  DDS_TOPIC_QOS_SAVE(DDS_TopicDataQosPolicy, topic_data)
  DDS_TOPIC_QOS_SAVE(DDS_DurabilityQosPolicy, durability)
  DDS_TOPIC_QOS_SAVE(DDS_DurabilityServiceQosPolicy, durability_service)
  DDS_TOPIC_QOS_SAVE(DDS_DeadlineQosPolicy, deadline)
  DDS_TOPIC_QOS_SAVE(DDS_LatencyBudgetQosPolicy, latency_budget)
  DDS_TOPIC_QOS_SAVE(DDS_LivelinessQosPolicy, liveliness)
  DDS_TOPIC_QOS_SAVE(DDS_ReliabilityQosPolicy, reliability)
  DDS_TOPIC_QOS_SAVE(DDS_DestinationOrderQosPolicy, destination_order)
  DDS_TOPIC_QOS_SAVE(DDS_HistoryQosPolicy, history)
  DDS_TOPIC_QOS_SAVE(DDS_ResourceLimitsQosPolicy, resource_limits)
  DDS_TOPIC_QOS_SAVE(DDS_TransportPriorityQosPolicy, transport_priority)
  DDS_TOPIC_QOS_SAVE(DDS_LifespanQosPolicy, lifespan)
  DDS_TOPIC_QOS_SAVE(DDS_OwnershipQosPolicy, ownership)
#undef DDS_TOPIC_QOS_SAVE
}
