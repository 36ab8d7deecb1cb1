// The subscriber's implementation: built in place in the user-object area of its
// function-interface subscriber; it holds nothing of its own beyond the wrapped subscriber.
#pragma once

#include <cstddef>

#include "korvane/object_subscriber.h"
#include "object_api/domain/entity_impl.h"

struct DDS_DomainParticipant;
struct DDS_Subscriber;

class DDSSubscriber_impl : public DDSDomainEntity_impl, public DDSSubscriber {
 public:
  explicit DDSSubscriber_impl(DDS_Subscriber *subscriber);
  ~DDSSubscriber_impl() override { subscriber_ = nullptr; }

  // The user-object area of subscriber (null for null); the area goes with the subscriber.
  static void *operator new(std::size_t size, DDS_Subscriber *subscriber) noexcept;
  static void operator delete(void *, DDS_Subscriber *) noexcept {}
  static void operator delete(void *) noexcept {}

  // A new subscriber of participant, enabled when the function interface asks for it; null on
  // failure (nothing is left behind then).
  static DDSSubscriber_impl *createI(DDS_DomainParticipant *participant, const DDS_SubscriberQos &qos,
                                     DDSSubscriberListener *listener, DDS_StatusMask mask);
  // The same, never enabled here; *need_enable tells whether it should be.
  static DDSSubscriber_impl *create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                              const DDS_SubscriberQos &qos, DDSSubscriberListener *listener,
                                              DDS_StatusMask mask);
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSSubscriber_impl *subscriber);
  // The wrapper built in a subscriber the function interface made by itself; null for null.
  static DDSSubscriber_impl *wrapI(DDS_Subscriber *subscriber);
  // The wrapper in subscriber's area; null for null and for a subscriber whose area holds none
  // (one the function interface made by itself).
  static DDSSubscriber_impl *get_wrapperI(DDS_Subscriber *subscriber);
  static DDSSubscriber *as_application_subscriberI(DDSSubscriber_impl *impl) {
    return impl != nullptr ? impl->as_interfaceI() : nullptr;
  }
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }

  DDSSubscriber_impl *get_implI() override { return this; }
  DDS_ReturnCode_t enable() override { return DDSDomainEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSDomainEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSDomainEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDomainEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSDomainEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSDomainEntity_impl::unlock(); }
  DDSSubscriber *as_interfaceI() override { return this; }
  virtual DDSDataReader *create_datareader_disabled(DDS_Boolean *need_enable, DDSTopicDescription *topic,
                                                    const DDS_DataReaderQos &qos, DDSDataReaderListener *listener,
                                                    DDS_StatusMask mask);
  virtual DDSDataReader *create_datareader_disabled_with_profile(DDS_Boolean *need_enable,
                                                                 DDSTopicDescription *topic,
                                                                 const char *library_name,
                                                                 const char *profile_name,
                                                                 DDSDataReaderListener *listener,
                                                                 DDS_StatusMask mask);
  // A reader of the topic of that name, found or created (a topic made here stays when the
  // reader cannot be made); caller and text name the operation in the messages.
  virtual DDSDataReader *create_datareader_for_topic_nameI(const char *caller, const char *text,
                                                           const char *topic_name, const char *type_name,
                                                           const DDS_DataReaderQos &qos,
                                                           DDSDataReaderListener *listener, DDS_StatusMask mask);
  // Deletes reader, then its topic.
  virtual DDS_ReturnCode_t delete_datareader_and_topicI(const char *caller, const char *text, DDSDataReader *reader);

  DDS_ReturnCode_t get_default_datareader_qos(DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t get_default_datareader_qos_w_topic_name(DDS_DataReaderQos &qos, const char *topic_name) override;
  DDS_ReturnCode_t set_default_datareader_qos(const DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t set_default_datareader_qos_with_profile(const char *library_name,
                                                           const char *profile_name) override;
  DDS_ReturnCode_t set_default_library(const char *library_name) override;
  const char *get_default_library() override;
  DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) override;
  const char *get_default_profile() override;
  const char *get_default_profile_library() override;
  DDSDataReader *create_datareader(DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                   DDSDataReaderListener *listener, DDS_StatusMask mask) override;
  DDSDataReader *create_datareader_with_profile(DDSTopicDescription *topic, const char *library_name,
                                                const char *profile_name, DDSDataReaderListener *listener,
                                                DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_datareader(DDSDataReader *reader) override;
  DDS_ReturnCode_t delete_contained_entities() override;
  DDSDataReader *lookup_datareader(const char *topic_name) override;
  DDS_ReturnCode_t begin_access() override;
  DDS_ReturnCode_t end_access() override;
  DDS_ReturnCode_t get_datareaders(DDSDataReaderSeq &readers, DDS_SampleStateMask sample_states,
                                   DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states) override;
  DDS_ReturnCode_t get_all_datareaders(DDSDataReaderSeq &readers) override;
  DDS_ReturnCode_t notify_datareaders() override;
  DDSDomainParticipant *get_participant() override;
  DDS_ReturnCode_t copy_from_topic_qos(DDS_DataReaderQos &datareader_qos, const DDS_TopicQos &topic_qos) override;
  DDS_ReturnCode_t set_qos(const DDS_SubscriberQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_qos(DDS_SubscriberQos &qos) override;
  DDS_ReturnCode_t set_listener(DDSSubscriberListener *listener, DDS_StatusMask mask) override;
  DDSSubscriberListener *get_listener() override;
  DDS_Subscriber *get_c_subscriberI() override { return subscriber_; }
  DDSDataReader *lookup_datareader_by_name(const char *datareader_name) override;

 private:
  DDS_ReturnCode_t listReadersI(const char *method, DDSDataReaderSeq &readers, bool use_masks,
                                DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                DDS_InstanceStateMask instance_states);

  DDS_Subscriber *subscriber_;
};

static_assert(alignof(DDSSubscriber_impl) <= 8, "the participant reserves subscriber areas aligned to 8");
