// The subscriber record. The presentation participant allocates it inside each reader group
// record, followed by the application's user object.
#pragma once

#include <mutex>

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_user_object.h"

struct PRESPsReaderGroup;
struct DDS_TopicDescription;
struct DDS_DataReader;
struct DDS_DataReaderListener;
struct REDAExclusiveArea;
struct REDAWorker;

struct DDS_Subscriber {
  DDS_DomainEntity _entity{};
  // Created and destroyed through the presentation participant; not freed by the subscriber.
  PRESPsReaderGroup *_presentationReaderGroup{};
  // Owned; the participant's default reader QoS at creation.
  DDS_DataReaderQos _defaultDataReaderQos;
  // The exclusive-area policy as created; never changes.
  DDS_Long _useSharedExclusiveArea{};
  DDS_Long _exclusiveAreaLevel{};
  // The protocol policy's vendor_specific_entity as created; never changes.
  DDS_Boolean _vendorSpecificEntity{};
  // Owned strings; null means the participant's.
  char *_defaultProfile{};
  char *_defaultProfileLibrary{};
  char *_defaultLibrary{};
  // The default reader-QoS profile's library and name (owned).
  char *_defaultDataReaderLibrary{};
  char *_defaultDataReaderProfile{};
  // Non-zero: the default reader QoS comes from the profile above, not _defaultDataReaderQos.
  DDS_Long _defaultDataReaderQosFromProfile{};
  // The participant's monitoring listener when its monitoring is on; not owned.
  DDS_MonitoringListener *_monitoringListener{};
  // Held by value; all zero when none.
  DDS_SubscriberListener _listener{};
  // Guards the default reader QoS, its from-profile flag and the five names.
  std::mutex _defaultsMutex;
  // Guards _listener: it is stored and copied whole under it.
  std::mutex _listenerLock;

  DDS_Subscriber() = default;
  DDS_Subscriber(const DDS_Subscriber &) = delete;
  DDS_Subscriber &operator=(const DDS_Subscriber &) = delete;
};

// The allocation size and alignment of a subscriber with the subscriber_user_object settings.
DDS_Long DDS_Subscriber_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_Subscriber_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

// A new subscriber of participant, not enabled: its exclusive area, its reader group and the
// record inside the group. *need_enable (may be null) tells whether it is to be enabled at once.
// entity_kind 0 chooses 0x49 for a vendor-specific group, else 0x09. Null on failure, with
// nothing left behind.
DDS_Subscriber *DDS_Subscriber_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant,
                                       const DDS_SubscriberQos *qos, DDS_Boolean vendor_specific,
                                       const DDS_SubscriberListener *listener, DDS_StatusMask mask,
                                       DDS_UnsignedLong entity_kind, DDS_MonitoringListener *monitoring_listener);
// The reader group of a new subscriber; *auto_enable_out tells whether created entities are
// enabled at once. Null on failure.
PRESPsReaderGroup *DDS_Subscriber_create_presentation_subscriberI(int *auto_enable_out,
                                                                  DDS_DomainParticipant *participant,
                                                                  const DDS_SubscriberQos *qos,
                                                                  DDS_Boolean vendor_specific,
                                                                  const DDS_SubscriberListener *listener,
                                                                  DDS_StatusMask mask,
                                                                  REDAExclusiveArea *exclusive_area,
                                                                  DDS_UnsignedLong entity_kind);
// Destroys the subscriber's group; the record goes with it. OK for null.
DDS_ReturnCode_t DDS_Subscriber_destroyI(DDS_Subscriber *self);
// The factory's reader-group finalize entry: (finalizer data, the subscriber record, worker).
// Releases what the record owns and gives its exclusive area back.
void DDS_Subscriber_finalizeI(void *finalizer_data, void *subscriber, REDAWorker *worker);

// Reader creation without enabling; *enable_out tells whether the reader is to be enabled at once.
DDS_DataReader *DDS_Subscriber_create_datareader_disabledI(DDS_Subscriber *self, DDS_Boolean *enable_out,
                                                          DDS_TopicDescription *topic, const DDS_DataReaderQos *qos,
                                                          const DDS_DataReaderListener *listener,
                                                          DDS_StatusMask mask);
// A reader of the topic named topic_name (found, or created and enabled, by the participant);
// messages go under caller_name, label names the reader in them.
DDS_DataReader *DDS_Subscriber_create_datareader_for_topic_nameI(DDS_Subscriber *self, const char *caller_name,
                                                                const char *label, const char *topic_name,
                                                                const char *type_name, const DDS_DataReaderQos *qos,
                                                                const DDS_DataReaderListener *listener,
                                                                DDS_StatusMask mask);
// OK when the calling thread may delete reader now; PRECONDITION_NOT_MET for another subscriber's.
DDS_ReturnCode_t DDS_Subscriber_get_delete_datareader_permissionI(DDS_Subscriber *self, DDS_DataReader *reader);
// Deletes the reader and then its topic.
DDS_ReturnCode_t DDS_Subscriber_delete_datareader_and_topicI(DDS_Subscriber *self, const char *caller_name,
                                                            const char *label, DDS_DataReader *reader);

// The subscriber's entity operations.
DDS_ReturnCode_t DDS_Subscriber_enable(DDS_Entity *self);
DDS_StatusMask DDS_Subscriber_get_status_changesI(DDS_Entity *self);
DDS_Boolean DDS_Subscriber_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_Subscriber_get_instance_handleI(DDS_Entity *self);

PRESPsReaderGroup *DDS_Subscriber_get_presentation_subscriberI(const DDS_Subscriber *self);
// The subscriber whose record the group holds; null for a null group.
DDS_Subscriber *DDS_Subscriber_get_from_presentation_subscriberI(const PRESPsReaderGroup *group);
// True when the subscriber is its participant's built-in, or implicit, subscriber.
DDS_Boolean DDS_Subscriber_is_builtinI(DDS_Subscriber *self);
DDS_Boolean DDS_Subscriber_is_implicitI(DDS_Subscriber *self);
// Clears the monitoring listener.
void DDS_Subscriber_unset_monitoring_listenerI(DDS_Subscriber *self);
