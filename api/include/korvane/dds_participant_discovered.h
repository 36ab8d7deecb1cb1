// What a participant has learned through discovery: the handles of the remote participants, of the
// topics, publications and subscriptions it knows, the built-in topic data of one of them, and the
// participant's protocol status.
//
// The list operations fill the caller's handle sequence. A sequence that owns its buffer is grown
// once to the walked table's count; one that lends the caller's buffer is never grown, keeps the
// first handles that fit and the operation returns OUT_OF_RESOURCES. A participant handle is the
// remote participant's GUID prefix followed by 00 00 01 C1; a publication or subscription handle is
// the endpoint's GUID.
//
// The data operations fill the caller's sample: strings and sequences already allocated are
// reused, missing ones are allocated to the participant's resource limits and stay with the
// sample, which the caller finalizes (also after a failure, which may leave it partly written).
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_participant_protocol_status.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_topic_builtin_topic.h"
#include "korvane/dds_types.h"

// The handles of the remote participants. NOT_ENABLED before the participant is enabled,
// ILLEGAL_OPERATION from inside a listener.
DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_participants(DDS_DomainParticipant *self,
                                                                  DDS_InstanceHandleSeq *participant_handles);
// The data a remote participant announced. BAD_PARAMETER for a handle that is not valid or does not
// end in 00 00 01 C1 (a writer's handle, say); PRECONDITION_NOT_MET when no such participant is known
// (any more).
DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_participant_data(DDS_DomainParticipant *self,
                                                                      DDS_ParticipantBuiltinTopicData *participant_data,
                                                                      const DDS_InstanceHandle_t *participant_handle);
// One handle per topic the participant knows, locally or through discovery (its internal topics
// left out).
DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_topics(DDS_DomainParticipant *self,
                                                            DDS_InstanceHandleSeq *topic_handles);
// The data of a topic. UNSUPPORTED when the topic is known only through discovery (the sample's name
// and type_name are filled all the same); PRECONDITION_NOT_MET for a handle that names no topic.
DDS_ReturnCode_t DDS_DomainParticipant_get_discovered_topic_data(DDS_DomainParticipant *self,
                                                                DDS_TopicBuiltinTopicData *topic_data,
                                                                const DDS_InstanceHandle_t *topic_handle);
// The handles of the known data writers, built-in ones never; the participant's own only when
// include_local_endpoints is true.
DDS_ReturnCode_t DDS_DomainParticipant_get_publications(DDS_DomainParticipant *self,
                                                       DDS_InstanceHandleSeq *publication_handles,
                                                       DDS_Boolean include_local_endpoints);
// The same for data readers.
DDS_ReturnCode_t DDS_DomainParticipant_get_subscriptions(DDS_DomainParticipant *self,
                                                        DDS_InstanceHandleSeq *subscription_handles,
                                                        DDS_Boolean include_local_endpoints);
// The data of a known data writer; ERROR for a handle of no known writer. Variable-length members
// are bounded by the participant's writer and publisher limits.
DDS_ReturnCode_t DDS_DomainParticipant_get_publication_data(DDS_DomainParticipant *self,
                                                           DDS_PublicationBuiltinTopicData *publication_data,
                                                           const DDS_InstanceHandle_t *publication_handle);
// The data of a known data reader; ERROR for a handle of no known reader.
DDS_ReturnCode_t DDS_DomainParticipant_get_subscription_data(DDS_DomainParticipant *self,
                                                            DDS_SubscriptionBuiltinTopicData *subscription_data,
                                                            const DDS_InstanceHandle_t *subscription_handle);
// The corrupted-message counts of the participant's receive path; clears the change count.
DDS_ReturnCode_t DDS_DomainParticipant_get_participant_protocol_status(DDS_DomainParticipant *self,
                                                                      DDS_DomainParticipantProtocolStatus *status);
// The same; the change count is cleared only when clear_change is true.
DDS_ReturnCode_t DDS_DomainParticipant_get_participant_protocol_status_ex(DDS_DomainParticipant *self,
                                                                         DDS_DomainParticipantProtocolStatus *status,
                                                                         DDS_Boolean clear_change);
