// What a subscriber offers besides its readers: its QoS, the default QoS it gives new readers (a
// stored value, or a profile resolved per topic name), its default library and profile, and its
// listener, whose data-on-readers callback takes precedence over its readers' data available.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"

struct DDS_Subscriber;

// The subscriber's QoS: the reader group's policies with the exclusive area and the
// vendor-specific flag it was created with.
DDS_ReturnCode_t DDS_Subscriber_get_qos(DDS_Subscriber *self, DDS_SubscriberQos *qos);
// DDS_SUBSCRIBER_QOS_DEFAULT means the participant's default subscriber QoS. IMMUTABLE_POLICY for a
// changed exclusive area or vendor_specific_entity.
DDS_ReturnCode_t DDS_Subscriber_set_qos(DDS_Subscriber *self, const DDS_SubscriberQos *qos);
// The profile's subscriber QoS (null names: the subscriber's default profile and library).
DDS_ReturnCode_t DDS_Subscriber_set_qos_with_profile(DDS_Subscriber *self, const char *library_name,
                                                     const char *profile_name);

// The QoS a reader created with DDS_DATAREADER_QOS_DEFAULT gets: the stored value, or the
// profile's reader QoS for topic_name (null: without topic filters).
DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos(DDS_Subscriber *self, DDS_DataReaderQos *qos);
DDS_ReturnCode_t DDS_Subscriber_get_default_datareader_qos_w_topic_name(DDS_Subscriber *self, DDS_DataReaderQos *qos,
                                                                        const char *topic_name);
// Stores qos (DDS_DATAREADER_QOS_DEFAULT: the built-in defaults) and leaves profile mode.
DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos(DDS_Subscriber *self, const DDS_DataReaderQos *qos);
// The default becomes a reference to the profile, resolved at each later read.
DDS_ReturnCode_t DDS_Subscriber_set_default_datareader_qos_with_profile(DDS_Subscriber *self,
                                                                        const char *library_name,
                                                                        const char *profile_name);
// The policies a reader shares with its topic, from topic_qos into reader_qos.
DDS_ReturnCode_t DDS_Subscriber_copy_from_topic_qos(DDS_Subscriber *self, DDS_DataReaderQos *reader_qos,
                                                    const DDS_TopicQos *topic_qos);

// The subscriber's own names when set, else the participant's; not copies.
const char *DDS_Subscriber_get_default_library(DDS_Subscriber *self);
const char *DDS_Subscriber_get_default_profile(DDS_Subscriber *self);
const char *DDS_Subscriber_get_default_profile_library(DDS_Subscriber *self);
// A null name clears the subscriber's own.
DDS_ReturnCode_t DDS_Subscriber_set_default_library(DDS_Subscriber *self, const char *library_name);
DDS_ReturnCode_t DDS_Subscriber_set_default_profile(DDS_Subscriber *self, const char *library_name,
                                                    const char *profile_name);

// The listener (a factory hook may report another); the all-zero listener for a null subscriber.
DDS_SubscriberListener DDS_Subscriber_get_listener(DDS_Subscriber *self);
DDS_ReturnCode_t DDS_Subscriber_get_listenerX(DDS_Subscriber *self, DDS_SubscriberListener *listener);
// A null listener removes it; each status of mask needs its callback (data on readers included).
DDS_ReturnCode_t DDS_Subscriber_set_listener(DDS_Subscriber *self, const DDS_SubscriberListener *listener,
                                             DDS_StatusMask mask);
