// A topic's QoS, its listener and its inconsistent-topic status.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_Topic;

DDS_ReturnCode_t DDS_Topic_get_qos(DDS_Topic *self, DDS_TopicQos *qos);
// qos may be DDS_TOPIC_QOS_DEFAULT. After enable only deadline, latency_budget,
// transport_priority, lifespan and topic_data may change; vendor_specific_entity never.
DDS_ReturnCode_t DDS_Topic_set_qos(DDS_Topic *self, const DDS_TopicQos *qos);
// Either name may be null: the participant's default profile and library are used.
DDS_ReturnCode_t DDS_Topic_set_qos_with_profile(DDS_Topic *self, const char *library_name, const char *profile_name);

// The nil listener (both members null) when self is null or none is installed.
DDS_TopicListener DDS_Topic_get_listener(DDS_Topic *self);
DDS_ReturnCode_t DDS_Topic_get_listenerX(DDS_Topic *self, DDS_TopicListener *listener);
// listener may be null (no listener).
DDS_ReturnCode_t DDS_Topic_set_listener(DDS_Topic *self, const DDS_TopicListener *listener, DDS_StatusMask mask);

DDS_ReturnCode_t DDS_Topic_get_inconsistent_topic_status(DDS_Topic *self, DDS_InconsistentTopicStatus *status);
DDS_ReturnCode_t DDS_Topic_get_inconsistent_topic_status_ex(DDS_Topic *self, DDS_InconsistentTopicStatus *status,
                                                            DDS_Boolean clear_change);

// For tests of the listener path: calls the topic's listener for the triggered statuses of mask,
// and overwrites the counters of an enabled topic.
DDS_ReturnCode_t DDS_Topic_call_listenerT(DDS_Topic *self, DDS_StatusMask mask);
DDS_ReturnCode_t DDS_Topic_set_inconsistent_topic_statusT(DDS_Topic *self, const DDS_InconsistentTopicStatus *status);
