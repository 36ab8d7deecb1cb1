// A participant's topics: creating, deleting, finding, looking up and listing them.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Topic;
struct DDS_TopicDescription;

// A new topic, enabled when the participant is and its QoS enables created entities; null on
// failure. qos may be DDS_TOPIC_QOS_DEFAULT, listener null.
DDS_Topic *DDS_DomainParticipant_create_topic(DDS_DomainParticipant *self, const char *topic_name,
                                              const char *type_name, const DDS_TopicQos *qos,
                                              const DDS_TopicListener *listener, DDS_StatusMask mask);
// The same with the topic QoS of a profile (the participant's default library and profile when
// the names are null).
DDS_Topic *DDS_DomainParticipant_create_topic_with_profile(DDS_DomainParticipant *self, const char *topic_name,
                                                           const char *type_name, const char *library_name,
                                                           const char *profile_name,
                                                           const DDS_TopicListener *listener, DDS_StatusMask mask);
// Deletes the topic, or gives back one reference a find handed out; OK for a null topic.
// The topic of a topic element that sits directly in a domain_participant element of the loaded
// documents (named by its path): the participant's topic of that name when one exists, else one
// made from the element (its type registered first). Null on failure.
DDS_Topic *DDS_DomainParticipant_create_topic_from_config(DDS_DomainParticipant *self, const char *configuration_name);
DDS_ReturnCode_t DDS_DomainParticipant_delete_topic(DDS_DomainParticipant *self, DDS_Topic *topic);

// The enabled topic of the name (and type name, null: any), waiting up to timeout for one to be
// enabled; every topic found must be deleted once more.
DDS_Topic *DDS_DomainParticipant_find_topic(DDS_DomainParticipant *self, const char *topic_name,
                                            const DDS_Duration_t *timeout);
DDS_Topic *DDS_DomainParticipant_find_topic_w_type_name(DDS_DomainParticipant *self, const char *topic_name,
                                                        const char *type_name, const DDS_Duration_t *timeout);
// The content-filtered topic or topic of the name, enabled or not; a built-in topic is made on
// first use. No reference is counted.
DDS_TopicDescription *DDS_DomainParticipant_lookup_topicdescription(DDS_DomainParticipant *self,
                                                                    const char *topic_name);
// The application's topics into topics (grown when it owns its buffer; a loaned one too short
// keeps what fits and gives OUT_OF_RESOURCES).
DDS_ReturnCode_t DDS_DomainParticipant_get_topics(DDS_DomainParticipant *self, DDS_TopicSeq *topics);
