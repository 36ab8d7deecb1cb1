// The publisher's wrapper. It lives in the user object of its function-interface publisher and
// goes with the publisher's record (its destructor does not run on deletion); it owns nothing.
#pragma once

#include <cstddef>

#include "korvane/object_publisher.h"
#include "object_api/domain/entity_impl.h"

struct DDS_DomainParticipant;
struct DDS_Publisher;
struct REDAWorker;

class DDSPublisher_impl : public DDSDomainEntity_impl, public DDSPublisher {
 public:
  explicit DDSPublisher_impl(DDS_Publisher *publisher);
  ~DDSPublisher_impl() override { publisher_ = nullptr; }

  // The publisher's user object (null for null); it goes with the publisher.
  static void *operator new(std::size_t size, DDS_Publisher *publisher) noexcept;
  static void operator delete(void *, DDS_Publisher *) noexcept {}
  static void operator delete(void *) noexcept {}

  // A new publisher of participant, enabled when the participant's factory QoS says so; null on
  // failure, with no publisher left.
  static DDSPublisher_impl *createI(DDS_DomainParticipant *participant, const DDS_PublisherQos &qos,
                                    DDSPublisherListener *listener, DDS_StatusMask mask);
  // The same, never enabled; *need_enable tells whether it should be.
  static DDSPublisher_impl *create_disabledI(DDS_DomainParticipant *participant, DDS_Boolean *need_enable,
                                             const DDS_PublisherQos &qos, DDSPublisherListener *listener,
                                             DDS_StatusMask mask);
  // The wrapper built in an existing publisher's user object; null for null.
  static DDSPublisher_impl *wrapI(DDS_Publisher *publisher);
  static DDS_ReturnCode_t deleteI(DDS_DomainParticipant *participant, DDSPublisher_impl *publisher);
  // The factory's finalize hook of publishers: the wrapper holds nothing outside its area.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The wrapper in publisher's user object; null for null and for a publisher whose area holds
  // none (one the function interface made by itself).
  static DDSPublisher_impl *get_wrapperI(DDS_Publisher *publisher);
  // The publisher the application holds for impl; null for null.
  static DDSPublisher *as_application_publisherI(DDSPublisher_impl *impl) {
    return impl != nullptr ? impl->as_interfaceI() : nullptr;
  }
  // The wrapper behind a publisher the application holds; null for null and for an object that
  // is no publisher of this interface.
  static DDSPublisher_impl *from_publisherI(DDSPublisher *publisher);

  DDSPublisher_impl *get_implI() override { return this; }
  DDS_ReturnCode_t enable() override { return DDSDomainEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSDomainEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSDomainEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDomainEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSDomainEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSDomainEntity_impl::unlock(); }
  DDSPublisher *as_interfaceI() override { return this; }
  virtual DDSDataWriter *create_datawriter_disabled(DDS_Boolean *need_enable, DDSTopic *topic,
                                                    const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                                    DDS_StatusMask mask);
  virtual DDSDataWriter *create_datawriter_disabled_with_profile(DDS_Boolean *need_enable, DDSTopic *topic,
                                                                 const char *library_name, const char *profile_name,
                                                                 DDSDataWriterListener *listener,
                                                                 DDS_StatusMask mask);
  // A writer of the topic named topic_name (found, or created with type_name and enabled, by the
  // participant); messages name caller and entity.
  virtual DDSDataWriter *create_datawriter_for_topic_nameI(const char *caller, const char *entity,
                                                           const char *topic_name, const char *type_name,
                                                           const DDS_DataWriterQos &qos,
                                                           DDSDataWriterListener *listener, DDS_StatusMask mask);
  // Deletes writer, then its topic through the participant.
  virtual DDS_ReturnCode_t delete_datawriter_and_topicI(const char *caller, const char *entity,
                                                        DDSDataWriter *writer);

  DDS_ReturnCode_t get_default_datawriter_qos(DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t get_default_datawriter_qos_w_topic_name(DDS_DataWriterQos &qos, const char *topic_name) override;
  DDS_ReturnCode_t set_default_datawriter_qos(const DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t set_default_datawriter_qos_with_profile(const char *library_name,
                                                           const char *profile_name) override;
  DDS_ReturnCode_t set_default_library(const char *library_name) override;
  const char *get_default_library() override;
  DDS_ReturnCode_t set_default_profile(const char *library_name, const char *profile_name) override;
  const char *get_default_profile() override;
  const char *get_default_profile_library() override;
  DDSDataWriter *create_datawriter(DDSTopic *topic, const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                   DDS_StatusMask mask) override;
  DDSDataWriter *create_datawriter_with_profile(DDSTopic *topic, const char *library_name, const char *profile_name,
                                                DDSDataWriterListener *listener, DDS_StatusMask mask) override;
  DDS_ReturnCode_t delete_datawriter(DDSDataWriter *writer) override;
  DDSDataWriter *lookup_datawriter(const char *topic_name) override;
  DDS_ReturnCode_t get_all_datawriters(DDSDataWriterSeq &writers) override;
  DDS_ReturnCode_t suspend_publications() override;
  DDS_ReturnCode_t resume_publications() override;
  DDS_ReturnCode_t begin_coherent_changes() override;
  DDS_ReturnCode_t end_coherent_changes() override;
  DDSDomainParticipant *get_participant() override;
  DDS_ReturnCode_t delete_contained_entities() override;
  DDS_ReturnCode_t copy_from_topic_qos(DDS_DataWriterQos &datawriter_qos, const DDS_TopicQos &topic_qos) override;
  DDS_ReturnCode_t wait_for_acknowledgments(const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t set_qos(const DDS_PublisherQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_qos(DDS_PublisherQos &qos) override;
  DDS_ReturnCode_t set_listener(DDSPublisherListener *listener, DDS_StatusMask mask) override;
  DDSPublisherListener *get_listener() override;
  DDS_Publisher *get_c_publisherI() override { return publisher_; }
  DDSDataWriter *lookup_datawriter_by_name(const char *datawriter_name) override;

 private:
  DDS_Publisher *publisher_;
};

static_assert(alignof(DDSPublisher_impl) <= 8, "the participant reserves publisher areas aligned to 8");
