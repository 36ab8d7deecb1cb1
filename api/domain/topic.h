// The topic description every topic, content-filtered topic and multitopic begins with, and the
// topic record the presentation participant allocates in each of its topics, followed by the
// application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "containers/worker.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_user_object.h"
#include "presentation/participant/topics/topic.h"

struct DDS_DomainParticipant;

// What a topic description belongs to.
enum DDS_TopicDescriptionKind : DDS_Long {
  DDS_TOPIC_DESCRIPTION_KIND_TOPIC = 0,
  DDS_TOPIC_DESCRIPTION_KIND_MULTITOPIC = 1,
  DDS_TOPIC_DESCRIPTION_KIND_CONTENT_FILTERED_TOPIC = 2,
};

struct DDS_TopicDescription {
  DDS_Long _kind{};
  // The PRESTopic of a topic, the PRESContentFilteredTopic of a content-filtered topic; null for a
  // multitopic.
  void *_presentationTopic{};
  DDS_DomainParticipant *_participant{};
  // The user-object area given at initialisation, or null.
  void *_userObject{};
  // The data type's key kind as its type plug-in reports it.
  DDS_Long _keyKind{};
  // The type plug-in's endpoint type name, owned by the plug-in; null when it has none.
  const char *_endpointTypeName{};
};

struct DDS_Topic {
  // The three addresses a topic is reached by: its entity part, its description part, itself.
  DDS_Entity *_entityPart{};
  DDS_TopicDescription *_descriptionPart{};
  DDS_Topic *_topic{};
  DDS_Entity _entity{};
  DDS_TopicDescription _description{};
  // The participant's monitoring listener when one was installed at creation, else null.
  DDS_MonitoringListener *_monitoringListener{};
  // Copied by value; both members null when none.
  DDS_TopicListener _listener{};
  DDS_Boolean _vendorSpecificEntity{};
};

// The allocation size and alignment of a topic with the topic_user_object settings.
DDS_Long DDS_Topic_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_Topic_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

// A new disabled topic in the participant, or null. need_enable (may be null) becomes true when
// the participant is enabled and its QoS enables created entities. object_kind 0 chooses by
// vendor_specific; monitoring_listener is the participant's installed monitoring listener or null.
DDS_Topic *DDS_Topic_createI(DDS_Boolean *need_enable, DDS_DomainParticipant *participant, const char *topic_name,
                             const char *type_name, const DDS_TopicQos *qos, DDS_Boolean vendor_specific,
                             const DDS_TopicListener *listener, DDS_StatusMask mask, DDS_UnsignedLong object_kind,
                             DDS_MonitoringListener *monitoring_listener);
// The presentation topic of a new topic; *autoenable_out (may be null) tells whether the
// presentation participant enables created entities.
PRESTopic *DDS_Topic_create_presentation_topicI(int *autoenable_out, DDS_DomainParticipant *participant,
                                                const char *topic_name, const char *type_name,
                                                const DDS_TopicQos *qos, DDS_Boolean vendor_specific,
                                                const DDS_TopicListener *listener, DDS_StatusMask mask,
                                                DDS_UnsignedLong object_kind);
// Destroys the presentation topic and with it the record (or only gives back one find
// reference); OK for null.
DDS_ReturnCode_t DDS_Topic_destroyI(DDS_Topic *self);
// The topic's entity operations.
DDS_ReturnCode_t DDS_Topic_enable(DDS_Entity *self);
DDS_StatusMask DDS_Topic_get_status_changesI(DDS_Entity *self);
DDS_Boolean DDS_Topic_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_Topic_get_instance_handle(DDS_Entity *self);
// The topic entry of the finalize callbacks the factory hands to a presentation participant.
void DDS_Topic_finalize_wrapperI(void *finalize_record, void *topic_record, REDAWorker *worker);
// object_kind when not 0, else 0x4A for a vendor-specific topic, else 0x0A.
DDS_UnsignedLong DDS_Topic_get_object_id_kindI(DDS_UnsignedLong object_kind, DDS_Boolean vendor_specific);
// A topic QoS initialized on construction and finalized on every path.
struct DDS_LocalTopicQos {
  DDS_TopicQos qos;
  DDS_LocalTopicQos() { DDS_TopicQos_initialize(&qos); }
  ~DDS_LocalTopicQos() { DDS_TopicQos_finalize(&qos); }
  DDS_LocalTopicQos(const DDS_LocalTopicQos &) = delete;
  DDS_LocalTopicQos &operator=(const DDS_LocalTopicQos &) = delete;
};
// The topic of a presentation topic (its user object), or null.
DDS_Topic *DDS_Topic_from_presentation_topicI(const PRESTopic *topic);
