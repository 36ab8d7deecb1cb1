// A publisher's writers: creating, deleting and enabling them, and listing and finding them.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_Publisher;
struct DDS_DataWriter;
struct DDS_Topic;

// Passed as a writer QoS: the publisher's default writer QoS for the topic with the topic's
// durability, durability service, deadline, latency budget, liveliness, reliability, destination
// order, history, resource limits, transport priority, lifespan and ownership copied in.
// Recognised by its address only.
extern const DDS_DataWriterQos DDS_DATAWRITER_QOS_USE_TOPIC_QOS;

// A new writer of topic, enabled when the publisher's entity factory says so; null on failure.
// qos may be DDS_DATAWRITER_QOS_DEFAULT or DDS_DATAWRITER_QOS_USE_TOPIC_QOS, listener null.
DDS_DataWriter *DDS_Publisher_create_datawriter(DDS_Publisher *self, DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                const DDS_DataWriterListener *listener, DDS_StatusMask mask);
// The same with the writer QoS of a profile (the publisher's default profile when both names are
// null); the writer is created after the factory lock is given back.
DDS_DataWriter *DDS_Publisher_create_datawriter_with_profile(DDS_Publisher *self, DDS_Topic *topic,
                                                             const char *library_name, const char *profile_name,
                                                             const DDS_DataWriterListener *listener,
                                                             DDS_StatusMask mask);
// Deletes a writer of this publisher; OK for a null writer, PRECONDITION_NOT_MET for a writer of
// another publisher.
// The writers of a data_writer element of the loaded documents, named by its path, stored in
// writers when given. The creation's failure code; writers created before a failure stay.
DDS_ReturnCode_t DDS_Publisher_create_datawriters_from_config(DDS_Publisher *self, DDS_DataWriterSeq *writers,
                                                              const char *configuration_name);
DDS_ReturnCode_t DDS_Publisher_delete_datawriter(DDS_Publisher *self, DDS_DataWriter *writer);
// Deletes every writer of the publisher.
DDS_ReturnCode_t DDS_Publisher_delete_contained_entities(DDS_Publisher *self);

DDS_DomainParticipant *DDS_Publisher_get_participant(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Publisher_get_builtin_topic_key(DDS_Publisher *self, DDS_BuiltinTopicKey_t *key);

// The publisher's writers into writers: an owning sequence is grown; a loaned one too short keeps
// the writers that fit and gives OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_Publisher_get_all_datawriters(DDS_Publisher *self, DDS_DataWriterSeq *writers);
// The publisher's writer of the topic, or null.
DDS_DataWriter *DDS_Publisher_lookup_datawriter(DDS_Publisher *self, const char *topic_name);
// The first writer whose publication name is exactly name, or null.
DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_name(DDS_Publisher *self, const char *name);
// The publisher's writer of the built-in topic key, or null.
DDS_DataWriter *DDS_Publisher_lookup_datawriter_by_builtin_topic_key(DDS_Publisher *self,
                                                                    const DDS_BuiltinTopicKey_t *key);
