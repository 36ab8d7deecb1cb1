// The topic description every topic, content-filtered topic and multitopic begins with, and the
// topic record the presentation participant allocates in each of its topics, followed by the
// application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_user_object.h"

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
