// The object interface's topic descriptions: what readers read from. A DDSTopic is also an entity;
// a DDSContentFilteredTopic narrows a related topic with a filter; a DDSMultiTopic can never be
// made (the middleware supports none).
//
// Ownership: every description belongs to the participant that created it and is deleted through
// that participant (delete_topic, delete_contentfilteredtopic, delete_multitopic), never through
// these pointers. Names and expressions returned are the description's own. narrow returns the
// same object under its kind's interface, or null. A topic listener stays the application's.
#pragma once

#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/object_entity.h"
#include "korvane/object_listeners.h"

class DDSDomainParticipant;
class DDSTopicDescription_impl;

class DDSTopicDescription {
 public:
  DDSTopicDescription(const DDSTopicDescription &) = delete;
  DDSTopicDescription &operator=(const DDSTopicDescription &) = delete;

  virtual DDSTopicDescription_impl *get_implI() = 0;
  virtual const char *get_type_name() = 0;
  virtual const char *get_name() = 0;
  // The participant that created the description.
  virtual DDSDomainParticipant *get_participant() = 0;

 protected:
  DDSTopicDescription() = default;
  virtual ~DDSTopicDescription() = default;
};

class DDSTopic : public DDSDomainEntity, public DDSTopicDescription {
 public:
  // The topic of description; null when it is not a topic (logged for null).
  static DDSTopic *narrow(DDSTopicDescription *topic_description);

  virtual DDS_ReturnCode_t get_inconsistent_topic_status(DDS_InconsistentTopicStatus &status) = 0;
  virtual DDS_ReturnCode_t set_qos(const DDS_TopicQos &qos) = 0;
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) = 0;
  virtual DDS_ReturnCode_t get_qos(DDS_TopicQos &qos) = 0;
  // Installs listener (null: none) for the statuses of mask.
  virtual DDS_ReturnCode_t set_listener(DDSTopicListener *listener, DDS_StatusMask mask) = 0;
  virtual DDSTopicListener *get_listener() = 0;
  virtual DDS_Topic *get_c_topicI() = 0;

 protected:
  ~DDSTopic() override = default;
};

class DDSContentFilteredTopic : public DDSTopicDescription {
 public:
  // The content-filtered topic of description; null when it is not one (logged for null).
  static DDSContentFilteredTopic *narrow(DDSTopicDescription *topic_description);

  virtual const char *get_filter_expression() = 0;
  virtual DDS_ReturnCode_t get_expression_parameters(DDS_StringSeq &parameters) = 0;
  virtual DDS_ReturnCode_t set_expression_parameters(const DDS_StringSeq &parameters) = 0;
  virtual DDS_ReturnCode_t set_expression(const char *expression, const DDS_StringSeq &parameters) = 0;
  virtual DDS_ReturnCode_t append_to_expression_parameter(DDS_Long index, const char *value) = 0;
  virtual DDS_ReturnCode_t remove_from_expression_parameter(DDS_Long index, const char *value) = 0;
  // The topic given at creation.
  virtual DDSTopic *get_related_topic() = 0;
  // The function-interface description of the content-filtered topic.
  virtual DDS_TopicDescription *get_c_content_filtered_topicI() = 0;

 protected:
  ~DDSContentFilteredTopic() override = default;
};

class DDSMultiTopic : public DDSTopicDescription {
 public:
  // Always null: no multitopic exists (logged for null).
  static DDSMultiTopic *narrow(DDSTopicDescription *topic_description);

  virtual const char *get_subscription_expression() = 0;
  virtual DDS_ReturnCode_t get_expression_parameters(DDS_StringSeq &parameters) = 0;
  virtual DDS_ReturnCode_t set_expression_parameters(const DDS_StringSeq &parameters) = 0;

 protected:
  ~DDSMultiTopic() override = default;
};
