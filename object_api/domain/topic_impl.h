// The wrappers of topic descriptions. A topic's wrapper lives in the user object of its
// function-interface topic (shared by its entity and description parts), a content-filtered
// topic's in the user object of its description; both go with their records, their destructors
// not run. A multitopic's would be a heap object, but none is ever made.
#pragma once

#include <cstddef>

#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_multi_topic.h"
#include "korvane/object_topic.h"
#include "object_api/domain/entity_impl.h"

struct DDS_DomainParticipant;
struct REDAWorker;

class DDSTopicDescription_impl : public DDSTopicDescription {
 public:
  explicit DDSTopicDescription_impl(DDS_TopicDescription *cTopicDescription);
  ~DDSTopicDescription_impl() override { description_ = nullptr; }

  DDSTopicDescription_impl *get_implI() override { return this; }
  const char *get_type_name() override;
  const char *get_name() override;
  DDSDomainParticipant *get_participant() override;
  // The description the application holds.
  virtual DDSTopicDescription *get_impl2I() { return this; }

  DDS_TopicDescription *get_c_topic_descriptionI() const { return description_; }
  // The wrapper of a topic or content-filtered topic description; null for null, for another
  // kind and for a description without a wrapper.
  static DDSTopicDescription_impl *from_c_descriptionI(DDS_TopicDescription *description);
  // The application's description of impl; null for null.
  static DDSTopicDescription *as_application_descriptionI(DDSTopicDescription_impl *impl) {
    return impl != nullptr ? impl->get_impl2I() : nullptr;
  }

 private:
  DDS_TopicDescription *description_;
};

class DDSTopic_impl : public DDSTopicDescription_impl, public DDSDomainEntity_impl, public DDSTopic {
 public:
  explicit DDSTopic_impl(DDS_Topic *topic);
  ~DDSTopic_impl() override { topic_ = nullptr; }

  // The topic's user object (null for null); it goes with the topic.
  static void *operator new(std::size_t size, DDS_Topic *topic) noexcept;
  static void operator delete(void *, DDS_Topic *) noexcept {}
  static void operator delete(void *) noexcept {}

  static DDSTopic_impl *createI(DDS_DomainParticipant *participant, const char *topic_name, const char *type_name,
                                const DDS_TopicQos &qos, DDSTopicListener *listener, DDS_StatusMask mask);
  static DDSTopic_impl *create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                         const char *topic_name, const char *type_name, const DDS_TopicQos &qos,
                                         DDSTopicListener *listener, DDS_StatusMask mask);
  // The wrapper built in an existing topic's user object; null for null.
  static DDSTopic_impl *wrapI(DDS_Topic *topic);
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSTopic_impl *topic);
  // The factory's finalize hook of topics: the wrapper holds nothing outside its area.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The wrapper in topic's user object; null for null and for a topic whose area holds none (one
  // the function interface made by itself).
  static DDSTopic_impl *get_wrapperI(DDS_Topic *topic);
  // The topic the application holds for impl; null for null.
  static DDSTopic *as_application_topicI(DDSTopic_impl *impl) { return impl != nullptr ? impl->as_interfaceI() : nullptr; }

  // One object behind every part: the entity and description parts lead here.
  DDSTopic_impl *get_implI() override { return this; }
  const char *get_type_name() override { return DDSTopicDescription_impl::get_type_name(); }
  const char *get_name() override { return DDSTopicDescription_impl::get_name(); }
  DDSDomainParticipant *get_participant() override { return DDSTopicDescription_impl::get_participant(); }
  DDSTopicDescription *get_impl2I() override { return static_cast<DDSTopicDescription *>(static_cast<DDSTopic *>(this)); }
  DDS_ReturnCode_t enable() override { return DDSDomainEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSDomainEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSDomainEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDomainEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSDomainEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSDomainEntity_impl::unlock(); }
  DDSTopic *as_interfaceI() override { return this; }

  DDS_ReturnCode_t get_inconsistent_topic_status(DDS_InconsistentTopicStatus &status) override;
  DDS_ReturnCode_t set_qos(const DDS_TopicQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_qos(DDS_TopicQos &qos) override;
  DDS_ReturnCode_t set_listener(DDSTopicListener *listener, DDS_StatusMask mask) override;
  DDSTopicListener *get_listener() override;
  DDS_Topic *get_c_topicI() override { return topic_; }

 private:
  DDS_Topic *topic_;
};

class DDSContentFilteredTopic_impl : public DDSTopicDescription_impl, public DDSContentFilteredTopic {
 public:
  explicit DDSContentFilteredTopic_impl(DDS_ContentFilteredTopic *topic);
  ~DDSContentFilteredTopic_impl() override { topic_ = nullptr; }

  // The user object of the content-filtered topic's description (null for null).
  static void *operator new(std::size_t size, DDS_ContentFilteredTopic *topic) noexcept;
  static void operator delete(void *, DDS_ContentFilteredTopic *) noexcept {}
  static void operator delete(void *) noexcept {}

  static DDSContentFilteredTopic_impl *createI(DDS_DomainParticipant *participant, const char *name,
                                               DDSTopic_impl *related_topic, const char *filter_expression,
                                               const DDS_StringSeq &expression_parameters);
  static DDSContentFilteredTopic_impl *create_with_filterI(DDS_DomainParticipant *participant, const char *name,
                                                           DDSTopic_impl *related_topic,
                                                           const char *filter_expression,
                                                           const DDS_StringSeq &expression_parameters,
                                                           const char *filter_name);
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSContentFilteredTopic_impl *topic);
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The wrapper in topic's description user object; null for null and for a topic whose area
  // holds none (one the function interface made by itself).
  static DDSContentFilteredTopic_impl *get_wrapperI(DDS_ContentFilteredTopic *topic);

  DDSTopicDescription_impl *get_implI() override { return this; }
  const char *get_type_name() override { return DDSTopicDescription_impl::get_type_name(); }
  const char *get_name() override { return DDSTopicDescription_impl::get_name(); }
  DDSDomainParticipant *get_participant() override { return DDSTopicDescription_impl::get_participant(); }
  DDSTopicDescription *get_impl2I() override {
    return static_cast<DDSTopicDescription *>(static_cast<DDSContentFilteredTopic *>(this));
  }

  const char *get_filter_expression() override;
  DDS_ReturnCode_t get_expression_parameters(DDS_StringSeq &parameters) override;
  DDS_ReturnCode_t set_expression_parameters(const DDS_StringSeq &parameters) override;
  DDS_ReturnCode_t set_expression(const char *expression, const DDS_StringSeq &parameters) override;
  DDS_ReturnCode_t append_to_expression_parameter(DDS_Long index, const char *value) override;
  DDS_ReturnCode_t remove_from_expression_parameter(DDS_Long index, const char *value) override;
  DDSTopic *get_related_topic() override;
  DDS_TopicDescription *get_c_content_filtered_topicI() override { return get_c_topic_descriptionI(); }
  DDS_ContentFilteredTopic *get_c_content_filtered_topic() const { return topic_; }

 private:
  DDS_ContentFilteredTopic *topic_;
};

class DDSMultiTopic_impl : public DDSTopicDescription_impl, public DDSMultiTopic {
 public:
  explicit DDSMultiTopic_impl(DDS_MultiTopic *multitopic);
  ~DDSMultiTopic_impl() override { multitopic_ = nullptr; }

  // Always null: the function interface makes no multitopic.
  static DDSMultiTopic_impl *createI(DDS_DomainParticipant *participant, const char *name, const char *type_name,
                                     const char *subscription_expression, const DDS_StringSeq &expression_parameters);
  // Deletes the multitopic, then the wrapper whatever that gave.
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSMultiTopic_impl *multitopic);

  DDSTopicDescription_impl *get_implI() override { return this; }
  const char *get_type_name() override { return DDSTopicDescription_impl::get_type_name(); }
  const char *get_name() override { return DDSTopicDescription_impl::get_name(); }
  DDSDomainParticipant *get_participant() override { return DDSTopicDescription_impl::get_participant(); }
  DDSTopicDescription *get_impl2I() override {
    return static_cast<DDSTopicDescription *>(static_cast<DDSMultiTopic *>(this));
  }
  const char *get_subscription_expression() override;
  DDS_ReturnCode_t get_expression_parameters(DDS_StringSeq &parameters) override;
  DDS_ReturnCode_t set_expression_parameters(const DDS_StringSeq &parameters) override;

 private:
  DDS_MultiTopic *multitopic_;
};

static_assert(alignof(DDSTopic_impl) <= 8 && alignof(DDSContentFilteredTopic_impl) <= 8,
              "the participant reserves topic areas aligned to 8");
