// The topic QoS against its participant and at the boundary to the presentation topic property.
#pragma once

#include "api/domain/domain_participant.h"
#include "korvane/dds_topic_qos.h"
#include "presentation/participant/topics/topic.h"

// Releases the topic data, then writes every default through the policies' defaults.
void DDS_TopicQos_get_defaultI(DDS_TopicQos *self);
// The topic data within the participant's limit, then the deadline, liveliness (with the
// assertion check), reliability, history, resource limits against history, resource limits and
// lifespan checks; the first failure is logged (the policy's line, then one naming the member)
// and gives false.
DDS_Boolean DDS_TopicQos_is_consistentI(const DDS_TopicQos *self, const DDS_DomainParticipant *participant);
// Member by member in the property's order; the first failing member is logged ("ERROR: Failed
// to set %s") and its code returned, later members untouched. On success the vendor flag is
// stored and the topic data lent to the property.
DDS_ReturnCode_t DDS_TopicQos_to_presentation_qos(DDS_TopicQos *self, DDS_Boolean vendor_specific_entity,
                                                  PRESTopicProperty *property);
// The way back; the protocol member is the caller's.
DDS_ReturnCode_t DDS_TopicQos_from_presentation_qos(DDS_TopicQos *self, const PRESTopicProperty *property);
// Lends the topic data, grown to maximum octets, to the property's topic data.
DDS_ReturnCode_t DDS_TopicQos_setup_presentation_qosI(DDS_TopicQos *self, PRESTopicProperty *property,
                                                      DDS_Long maximum);

// The value members a topic QoS shares with the writer record (durability through ownership),
// each assigned from src's; the owning members are left to the caller.
template <typename Dst, typename Src>
void DDS_TopicQos_assign_topic_valuesI(Dst *dst, const Src *src) {
  dst->durability = src->durability;
  dst->durability_service = src->durability_service;
  dst->deadline = src->deadline;
  dst->latency_budget = src->latency_budget;
  dst->liveliness = src->liveliness;
  dst->reliability = src->reliability;
  dst->destination_order = src->destination_order;
  dst->history = src->history;
  dst->resource_limits = src->resource_limits;
  dst->transport_priority = src->transport_priority;
  dst->lifespan = src->lifespan;
  dst->ownership = src->ownership;
}
