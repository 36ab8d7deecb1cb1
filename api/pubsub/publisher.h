// The publisher record. The presentation participant allocates it inside each writer group
// record, followed by the application's user object.
#pragma once

#include <mutex>

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_user_object.h"

struct PRESPsWriterGroup;
struct REDACursor;
struct REDAExclusiveArea;
struct REDAWorker;

struct DDS_Publisher {
  DDS_DomainEntity _entity{};
  // Owned; the participant's default writer QoS at creation.
  DDS_DataWriterQos _defaultDataWriterQos;
  // The exclusive-area policy as created; never changes.
  DDS_Long _useSharedExclusiveArea{};
  DDS_Long _exclusiveAreaLevel{};
  // The protocol policy's vendor_specific_entity as created; never changes.
  DDS_Boolean _vendorSpecificEntity{};
  // Owned strings; null means the participant's.
  char *_defaultLibrary{};
  char *_defaultProfile{};
  char *_defaultProfileLibrary{};
  // The default writer-QoS profile and its library (owned).
  char *_defaultDataWriterProfile{};
  char *_defaultDataWriterLibrary{};
  // Non-zero: the default writer QoS comes from the profile above, not _defaultDataWriterQos.
  DDS_Long _defaultDataWriterQosFromProfile{};
  // Created and destroyed through the presentation participant; not freed by the publisher.
  PRESPsWriterGroup *_presentationWriterGroup{};
  // Held by value; all zero when none.
  DDS_PublisherListener _listener{};
  // The asynchronous publisher policy's disable_asynchronous_write at creation.
  DDS_Long _disableAsynchronousWrite{};
  // The participant's monitoring listener when its monitoring is on; not owned.
  DDS_MonitoringListener *_monitoringListener{};
  // Guards the default writer QoS, its from-profile flag and the five names.
  std::mutex _defaultsMutex;
  // Guards _listener: it is stored and copied whole under it.
  std::mutex _listenerLock;

  DDS_Publisher() = default;
  DDS_Publisher(const DDS_Publisher &) = delete;
  DDS_Publisher &operator=(const DDS_Publisher &) = delete;
};

// The allocation size and alignment of a publisher with the publisher_user_object settings.
DDS_Long DDS_Publisher_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_Publisher_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

// A new publisher of participant, not enabled: its exclusive area, its writer group and the
// record inside the group. *need_enable (may be null) tells whether it is to be enabled at once.
// entity_kind 0 chooses 0x48 for a vendor-specific group, else 0x08. Null on failure, with
// nothing left behind.
DDS_Publisher *DDS_Publisher_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant,
                                     const DDS_PublisherQos *qos, DDS_Boolean vendor_specific,
                                     const DDS_PublisherListener *listener, DDS_StatusMask mask,
                                     DDS_UnsignedLong entity_kind, DDS_MonitoringListener *monitoring_listener);
// The writer group of a new publisher; *auto_enable_out tells whether created entities are
// enabled at once. Null on failure.
PRESPsWriterGroup *DDS_Publisher_create_presentation_publisher(int *auto_enable_out,
                                                               DDS_DomainParticipant *participant,
                                                               const DDS_PublisherQos *qos,
                                                               DDS_Boolean vendor_specific,
                                                               const DDS_PublisherListener *listener,
                                                               DDS_StatusMask mask,
                                                               REDAExclusiveArea *exclusive_area,
                                                               DDS_UnsignedLong entity_kind);
// Destroys the writer group (OK for null); PRECONDITION_NOT_MET while it has writers.
DDS_ReturnCode_t DDS_Publisher_delete_presentation_publisher(DDS_DomainParticipant *participant,
                                                             PRESPsWriterGroup *group);
// Destroys the publisher's group; the record goes with it. OK for null.
DDS_ReturnCode_t DDS_Publisher_destroyI(DDS_Publisher *self);
// The factory's writer-group finalize entry: (finalizer data, the publisher record, worker).
// Releases what the record owns and gives its exclusive area back.
void DDS_Publisher_finalizeI(void *finalizer_data, void *publisher, REDAWorker *worker);

// Writer creation without enabling; *enable_out tells whether the writer is to be enabled at once.
DDS_DataWriter *DDS_Publisher_create_datawriter_disabledI(DDS_Publisher *self, DDS_Boolean *enable_out,
                                                          DDS_Topic *topic, const DDS_DataWriterQos *qos,
                                                          const DDS_DataWriterListener *listener,
                                                          DDS_StatusMask mask);
// A writer of the topic named topic_name (found, or created and enabled, by the participant);
// messages go under caller_name, label names the writer in them.
DDS_DataWriter *DDS_Publisher_create_datawriter_for_topic_nameI(DDS_Publisher *self, const char *caller_name,
                                                                const char *label, const char *topic_name,
                                                                const char *type_name, const DDS_DataWriterQos *qos,
                                                                const DDS_DataWriterListener *listener,
                                                                DDS_StatusMask mask);
// OK when the calling thread may delete writer now; PRECONDITION_NOT_MET for another publisher's.
DDS_ReturnCode_t DDS_Publisher_get_delete_datawriter_permissionI(DDS_Publisher *self, DDS_DataWriter *writer);
// Deletes the writer and then its topic.
DDS_ReturnCode_t DDS_Publisher_delete_datawriter_and_topicI(DDS_Publisher *self, const char *caller_name,
                                                            const char *label, DDS_DataWriter *writer);

// The publisher's entity operations.
DDS_ReturnCode_t DDS_Publisher_enable(DDS_Entity *self);
DDS_StatusMask DDS_Publisher_get_status_changesI(DDS_Entity *self);
DDS_Boolean DDS_Publisher_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_Publisher_get_instance_handleI(DDS_Entity *self);

PRESPsWriterGroup *DDS_Publisher_get_presentation_publisherI(const DDS_Publisher *self);
// True when the publisher is its participant's implicit publisher.
DDS_Boolean DDS_Publisher_is_implicitI(DDS_Publisher *self);

// The walk over the publisher's writers: the group stays locked from begin to end. The next call
// gives null at the end (*rc OK) or on failure (*rc the code).
DDS_ReturnCode_t DDS_Publisher_begin_get_datawritersI(DDS_Publisher *self, REDACursor **iterator,
                                                      DDS_Long *writer_count);
DDS_DataWriter *DDS_Publisher_get_next_writerI(DDS_Publisher *self, DDS_ReturnCode_t *rc, REDACursor *iterator);
DDS_ReturnCode_t DDS_Publisher_end_get_datawritersI(DDS_Publisher *self, REDACursor *iterator);
