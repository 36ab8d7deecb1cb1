// Internal operations on a topic's QoS and listener, and the forwarder through which the
// inconsistent-topic status reaches the application's listener.
#pragma once

#include "containers/worker.h"
#include "korvane/dds_topic_listener.h"
#include "presentation/participant/participant_types.h"

struct PRESTopic;

// Writers and readers take their topic's QoS without its topic data (with_topic_data false).
DDS_ReturnCode_t DDS_Topic_get_qosI(DDS_Topic *self, DDS_TopicQos *qos, DDS_Boolean with_topic_data);
DDS_ReturnCode_t DDS_Topic_set_listenerI(DDS_Topic *self, const DDS_TopicListener *listener, DDS_StatusMask mask,
                                         DDS_Boolean warn_on_empty_mask);
// The stored listener, whole, without the factory's callback.
DDS_ReturnCode_t DDS_Topic_get_listenerXI(DDS_Topic *self, DDS_TopicListener *listener);
// The on-inconsistent-topic operation of every topic's presentation listener; listener_data is
// unused (the topic is the presentation topic's user object).
void DDS_TopicListener_forwardOnInconsistentTopicI(void *listener_data, PRESTopic *topic,
                                                   const PRESInconsistentTopicStatus *status, REDAWorker *worker);
// The QoS the profile gives the topic named topic_name, copied into qos (initialized) under the
// factory's lock; null names take the participant's default profile and library. method names the
// caller in the messages.
DDS_ReturnCode_t DDS_DomainParticipant_get_topic_qos_from_profileI(DDS_DomainParticipant *participant,
                                                                  DDS_TopicQos *qos, const char *library_name,
                                                                  const char *profile_name, const char *topic_name,
                                                                  const char *method);
// The presentation listener installed in every topic that has an application listener.
extern const PRESTopicListener DDS_TOPIC_PRESENTATION_LISTENER;
