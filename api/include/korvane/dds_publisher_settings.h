// What a publisher offers beyond its entity: its QoS, the default QoS it gives new writers (a
// stored value, or a profile resolved per topic name), its default library and profile, its
// listener, and the operations on all its writers at once (suspension, coherent changes, waits).
#pragma once

#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_Publisher;

// The publisher's QoS: the writer group's policies with the exclusive area and the vendor-specific
// flag it was created with.
DDS_ReturnCode_t DDS_Publisher_get_qos(DDS_Publisher *self, DDS_PublisherQos *qos);
// DDS_PUBLISHER_QOS_DEFAULT means the participant's default publisher QoS. IMMUTABLE_POLICY for a
// changed exclusive area, disable_asynchronous_write or vendor_specific_entity.
DDS_ReturnCode_t DDS_Publisher_set_qos(DDS_Publisher *self, const DDS_PublisherQos *qos);
// The profile's publisher QoS (null names: the publisher's default profile and library).
DDS_ReturnCode_t DDS_Publisher_set_qos_with_profile(DDS_Publisher *self, const char *library_name,
                                                    const char *profile_name);

// The QoS a writer created with DDS_DATAWRITER_QOS_DEFAULT gets: the stored value, or the
// profile's writer QoS for topic_name (null: without topic filters).
DDS_ReturnCode_t DDS_Publisher_get_default_datawriter_qos(DDS_Publisher *self, DDS_DataWriterQos *qos);
DDS_ReturnCode_t DDS_Publisher_get_default_datawriter_qos_w_topic_name(DDS_Publisher *self, DDS_DataWriterQos *qos,
                                                                       const char *topic_name);
// Stores qos (DDS_DATAWRITER_QOS_DEFAULT: the built-in defaults) and leaves profile mode.
DDS_ReturnCode_t DDS_Publisher_set_default_datawriter_qos(DDS_Publisher *self, const DDS_DataWriterQos *qos);
// The default becomes a reference to the profile, resolved at each later read.
DDS_ReturnCode_t DDS_Publisher_set_default_datawriter_qos_with_profile(DDS_Publisher *self, const char *library_name,
                                                                       const char *profile_name);
// The topic-level policies of topic_qos into writer_qos.
DDS_ReturnCode_t DDS_Publisher_copy_from_topic_qos(DDS_Publisher *self, DDS_DataWriterQos *writer_qos,
                                                   const DDS_TopicQos *topic_qos);

// The publisher's own names when set, else the participant's; not copies.
const char *DDS_Publisher_get_default_library(DDS_Publisher *self);
const char *DDS_Publisher_get_default_profile(DDS_Publisher *self);
const char *DDS_Publisher_get_default_profile_library(DDS_Publisher *self);
// A null name clears the publisher's own.
DDS_ReturnCode_t DDS_Publisher_set_default_library(DDS_Publisher *self, const char *library_name);
DDS_ReturnCode_t DDS_Publisher_set_default_profile(DDS_Publisher *self, const char *library_name,
                                                   const char *profile_name);

// The listener (a factory hook may report another); the all-zero listener for a null publisher.
DDS_PublisherListener DDS_Publisher_get_listener(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Publisher_get_listenerX(DDS_Publisher *self, DDS_PublisherListener *listener);
// A null listener removes it; each status of mask needs its callback.
DDS_ReturnCode_t DDS_Publisher_set_listener(DDS_Publisher *self, const DDS_PublisherListener *listener,
                                            DDS_StatusMask mask);

// On every writer of the publisher; each needs an enabled publisher. A resume or an end without a
// matching suspend or begin is PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_Publisher_suspend_publications(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Publisher_resume_publications(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Publisher_begin_coherent_changes(DDS_Publisher *self);
DDS_ReturnCode_t DDS_Publisher_end_coherent_changes(DDS_Publisher *self);
// Block up to max_wait: TIMEOUT when not every writer's samples were acknowledged (or sent).
DDS_ReturnCode_t DDS_Publisher_wait_for_acknowledgments(DDS_Publisher *self, const DDS_Duration_t *max_wait);
DDS_ReturnCode_t DDS_Publisher_wait_for_asynchronous_publishing(DDS_Publisher *self, const DDS_Duration_t *max_wait);
