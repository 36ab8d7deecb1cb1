// The participant's internal topic operations: disabled and built-in creation, the access-control
// and deletion checks, topics made on demand and the look-up of a description by name.
#pragma once

#include "api/domain/topic.h"
#include "korvane/dds_participant_topics.h"

// The longest topic or type name accepted.
inline constexpr size_t DDS_TOPIC_NAME_MAX_LENGTH = 255;

// A new disabled topic after every check of creation, or null.
DDS_Topic *DDS_DomainParticipant_create_topic_disabledI(DDS_DomainParticipant *self, DDS_Boolean *need_enable,
                                                        const char *topic_name, const char *type_name,
                                                        const DDS_TopicQos *qos, const DDS_TopicListener *listener,
                                                        DDS_StatusMask mask);
// Whether the participant's access control lets it create the topic.
DDS_Boolean DDS_DomainParticipant_checkCreateTopic(DDS_DomainParticipant *self, const char *topic_name,
                                                   const DDS_TopicQos *qos);
// The participant's built-in topic of the name, new and disabled, recorded in its built-in
// record; null on failure.
DDS_Topic *DDS_DomainParticipant_create_builtin_topic_disabledI(DDS_DomainParticipant *self,
                                                                DDS_Boolean *need_enable, const char *topic_name);
// OK when the topic may be deleted now.
DDS_ReturnCode_t DDS_DomainParticipant_get_delete_topic_permissionI(DDS_DomainParticipant *self, DDS_Topic *topic);

// The topic of the name, found (with a new find reference) or made here with the default QoS
// (*created, may be null, then true); null on failure.
DDS_Topic *DDS_DomainParticipant_check_and_create_topic_if_no_existI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean *created, DDS_Boolean *need_enable,
                                                                     const char *topic_name, const char *type_name);
// The same, the topic enabled when it has to be.
DDS_Topic *DDS_DomainParticipant_check_create_and_enable_topic_if_no_existI(DDS_DomainParticipant *self,
                                                                            const char *topic_name,
                                                                            const char *type_name);
// The content-filtered topic or topic of the name; a built-in topic is made when create_builtin
// and it is missing (*created then true), enabled before it is recorded when the participant is
// enabled (so *need_enable stays false for it). No reference is counted.
DDS_TopicDescription *DDS_DomainParticipant_lookup_topicdescriptionI(DDS_DomainParticipant *self,
                                                                     DDS_Boolean *created, DDS_Boolean *need_enable,
                                                                     DDS_Boolean create_builtin,
                                                                     const char *topic_name);
