// A participant's publishers and subscribers: creating, deleting, listing and finding them.
#pragma once

#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Publisher;
struct DDS_Subscriber;

// A new publisher, enabled when the participant is and its QoS enables created entities; null on
// failure. qos may be DDS_PUBLISHER_QOS_DEFAULT, listener null.
DDS_Publisher *DDS_DomainParticipant_create_publisher(DDS_DomainParticipant *self, const DDS_PublisherQos *qos,
                                                      const DDS_PublisherListener *listener, DDS_StatusMask mask);
// The same with the publisher QoS of a profile (the participant's default library and profile
// when the names are null).
DDS_Publisher *DDS_DomainParticipant_create_publisher_with_profile(DDS_DomainParticipant *self,
                                                                   const char *library_name,
                                                                   const char *profile_name,
                                                                   const DDS_PublisherListener *listener,
                                                                   DDS_StatusMask mask);
DDS_Subscriber *DDS_DomainParticipant_create_subscriber(DDS_DomainParticipant *self, const DDS_SubscriberQos *qos,
                                                        const DDS_SubscriberListener *listener, DDS_StatusMask mask);
DDS_Subscriber *DDS_DomainParticipant_create_subscriber_with_profile(DDS_DomainParticipant *self,
                                                                     const char *library_name,
                                                                     const char *profile_name,
                                                                     const DDS_SubscriberListener *listener,
                                                                     DDS_StatusMask mask);
// Deletes an empty group of the participant; OK for a null group, PRECONDITION_NOT_MET while it
// still has writers (readers) or when it belongs to another participant.
// The publishers (subscribers) of a publisher (subscriber) element of the loaded documents, named
// by its path, with their writers (readers); stored in publishers (subscribers) when given. The
// creation's failure code; what was created before a failure stays.
DDS_ReturnCode_t DDS_DomainParticipant_create_publishers_from_config(DDS_DomainParticipant *self,
                                                                    DDS_PublisherSeq *publishers,
                                                                    const char *configuration_name);
DDS_ReturnCode_t DDS_DomainParticipant_create_subscribers_from_config(DDS_DomainParticipant *self,
                                                                     DDS_SubscriberSeq *subscribers,
                                                                     const char *configuration_name);
DDS_ReturnCode_t DDS_DomainParticipant_delete_publisher(DDS_DomainParticipant *self, DDS_Publisher *publisher);
DDS_ReturnCode_t DDS_DomainParticipant_delete_subscriber(DDS_DomainParticipant *self, DDS_Subscriber *subscriber);

// The application's groups (the implicit ones included, the built-in ones not) into the sequence:
// grown when it owns its buffer; a loaned one too short keeps what fits and gives OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_DomainParticipant_get_publishers(DDS_DomainParticipant *self, DDS_PublisherSeq *publishers);
DDS_ReturnCode_t DDS_DomainParticipant_get_subscribers(DDS_DomainParticipant *self, DDS_SubscriberSeq *subscribers);
// The first listed group whose QoS name equals the name exactly; null when none.
DDS_Publisher *DDS_DomainParticipant_lookup_publisher_by_name(DDS_DomainParticipant *self,
                                                              const char *publisher_name);
DDS_Subscriber *DDS_DomainParticipant_lookup_subscriber_by_name(DDS_DomainParticipant *self,
                                                                const char *subscriber_name);
// True when the handle names an entity the participant created (deleted ones too), not the
// participant itself.
DDS_Boolean DDS_DomainParticipant_contains_entity(DDS_DomainParticipant *self, const DDS_InstanceHandle_t *a_handle);
