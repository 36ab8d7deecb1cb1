// The subscriber of the object interface: makes, finds, lists and deletes the data readers it
// contains. Every reader it returns is the typed reader the reader's type support made, which
// the application narrows to its type.
//
// Ownership: a subscriber belongs to the participant that created it and is deleted through that
// participant (delete_subscriber, delete_contained_entities), never through this pointer. The
// readers it creates belong to it: delete them with delete_datareader or
// delete_contained_entities; lookup_datareader and the listings return readers the subscriber
// keeps. get_participant returns the participant, not owned. Default library and profile names
// returned are the subscriber's own. A listener stays the application's.
#pragma once

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/object_entity.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_listeners.h"

struct DDS_Subscriber;
class DDSDataReader;
class DDSDomainParticipant;
class DDSTopicDescription;

class DDSSubscriber : public DDSDomainEntity {
 public:
  virtual DDS_ReturnCode_t get_default_datareader_qos(DDS_DataReaderQos &qos) = 0;
  virtual DDS_ReturnCode_t get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos,
                                                                   const char *topic_name) = 0;
  virtual DDS_ReturnCode_t set_default_datareader_qos(const DDS_DataReaderQos &qos) = 0;
  virtual DDS_ReturnCode_t set_default_datareader_qos_with_profile(const char *library_name,
                                                                   const char *profile_name) = 0;
  virtual DDS_ReturnCode_t set_default_library(const char *library_name) = 0;
  virtual const char *get_default_library() = 0;
  virtual DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) = 0;
  virtual const char *get_default_profile() = 0;
  virtual const char *get_default_profile_library() = 0;
  // A new reader of topic (enabled when the subscriber's QoS says so); null on failure.
  virtual DDSDataReader *create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                           DDSDataReaderListener *listener, DDS_StatusMask mask) = 0;
  // A new reader with the QoS of a profile; no profile name: the subscriber's default profile and
  // its library.
  virtual DDSDataReader *create_datareader_with_profile(DDSTopicDescription *topic, const char *library_name,
                                                        const char *profile_name, DDSDataReaderListener *listener,
                                                        DDS_StatusMask mask) = 0;
  // OK for null.
  virtual DDS_ReturnCode_t delete_datareader(DDSDataReader *reader) = 0;
  virtual DDS_ReturnCode_t delete_contained_entities() = 0;
  // The reader of the topic of that name, or null; on the built-in subscriber a built-in topic's
  // reader is made on its first look-up.
  virtual DDSDataReader *lookup_datareader(const char *topic_name) = 0;
  virtual DDS_ReturnCode_t begin_access() = 0;
  virtual DDS_ReturnCode_t end_access() = 0;
  // The readers holding samples in the masks (NOT_ENABLED on a disabled subscriber). An owning
  // sequence grows to the count; a loaned one gets what fits and OUT_OF_RESOURCES.
  virtual DDS_ReturnCode_t get_datareaders(DDSDataReaderSeq &readers, DDS_SampleStateMask sample_states,
                                           DDS_ViewStateMask view_states,
                                           DDS_InstanceStateMask instance_states) = 0;
  virtual DDS_ReturnCode_t get_all_datareaders(DDSDataReaderSeq &readers) = 0;
  virtual DDS_ReturnCode_t notify_datareaders() = 0;
  virtual DDSDomainParticipant *get_participant() = 0;
  virtual DDS_ReturnCode_t copy_from_topic_qos(DDS_DataReaderQos &datareader_qos, const DDS_TopicQos &topic_qos) = 0;
  virtual DDS_ReturnCode_t set_qos(const DDS_SubscriberQos &qos) = 0;
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_qos(DDS_SubscriberQos &qos) = 0;
  // Installs listener (null: none) for the statuses of mask.
  virtual DDS_ReturnCode_t set_listener(DDSSubscriberListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSSubscriberListener *get_listener() = 0;
  // The middleware's subscriber.
  virtual DDS_Subscriber *get_c_subscriberI() = 0;
  // The reader of that entity name, or null.
  virtual DDSDataReader *lookup_datareader_by_name(const char *datareader_name) = 0;

 protected:
  ~DDSSubscriber() override = default;
};
