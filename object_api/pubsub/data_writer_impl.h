// The untyped writer's wrapper. It lives in the user object of its function-interface writer and
// goes with the writer's record (its destructor does not run on deletion). It owns the typed
// writer the type support made for it: the writer finalize hook deletes that one.
#pragma once

#include <cstddef>

#include "korvane/dds_datawriter_qos.h"
#include "korvane/object_data_writer.h"
#include "object_api/domain/entity_impl.h"

struct DDS_DataWriter;
struct DDS_DataWriterListener;
struct DDS_Publisher;
struct REDAWorker;

class DDSDataWriter_impl : public DDSDomainEntity_impl, public DDSDataWriter {
 public:
  explicit DDSDataWriter_impl(DDS_DataWriter *writer);
  ~DDSDataWriter_impl() override { writer_ = nullptr; }

  // The writer's user object (null for null); it goes with the writer.
  static void *operator new(std::size_t size, DDS_DataWriter *writer) noexcept;
  static void operator delete(void *, DDS_DataWriter *) noexcept {}
  static void operator delete(void *) noexcept {}

  // The typed writer of a new writer of publisher; enabled when the publisher's factory QoS
  // says so. Null on failure, with nothing left in the publisher.
  static DDSDataWriter *createI(DDS_Publisher *publisher, DDSTopic *topic, const DDS_DataWriterQos &qos,
                                DDSDataWriterListener *listener, DDS_StatusMask mask);
  // The same, never enabled; *need_enable tells whether it should be.
  static DDSDataWriter *create_disabledI(DDS_Publisher *publisher, DDS_Boolean *need_enable, DDSTopic *topic,
                                         const DDS_DataWriterQos &qos, DDSDataWriterListener *listener,
                                         DDS_StatusMask mask);
  static DDS_ReturnCode_t deleteI(DDS_Publisher *publisher, DDSDataWriter_impl *writer);
  // The factory's finalize hook of writers: deletes the typed writer.
  static void finalizeI(void *listener_data, void *user_object, REDAWorker *worker);
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }

  // The wrapper in writer's user object; null for null and for a writer whose area holds none
  // (one the function interface made by itself).
  static DDSDataWriter_impl *get_wrapperI(DDS_DataWriter *writer);
  // The wrapper behind a writer the application holds (typed or not); null for null and for an
  // object that is no writer of this interface.
  static DDSDataWriter_impl *from_writerI(DDSDataWriter *writer);
  // The typed writer of impl; null for null.
  static DDSDataWriter *typed_writer_ofI(DDSDataWriter_impl *impl) {
    return impl != nullptr ? impl->get_typed_datawriterI() : nullptr;
  }
  // The listener record for listener: its data is the listener, stored as ListenerClass (the
  // class the forwarders read it back as); all zero for null.
  static DDS_DataWriterListener listener_recordI(DDSDataWriterListener *listener);
  static DDS_DataWriterListener publisher_listener_recordI(DDSPublisherListener *listener);

  DDSDataWriter_impl *get_implI() override { return this; }
  DDS_ReturnCode_t enable() override { return DDSDomainEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSDomainEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSDomainEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDomainEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSDomainEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSDomainEntity_impl::unlock(); }
  // The writer's own interface part (not the typed writer).
  DDSDataWriter *as_interfaceI() override { return this; }
  virtual DDSDataWriter *get_typed_datawriterI() { return typed_; }

  DDS_DataWriter *get_c_datawriterI() override { return writer_; }
  DDS_ReturnCode_t unblock_wait_for_acknowledgmentsI() override;
  DDS_ReturnCode_t unblock_wait_for_sample_acknowledgmentI(const DDS_SampleIdentity_t &identity) override;
  DDS_ReturnCode_t get_liveliness_lost_status(DDS_LivelinessLostStatus &status) override;
  DDS_ReturnCode_t get_offered_deadline_missed_status(DDS_OfferedDeadlineMissedStatus &status) override;
  DDS_ReturnCode_t get_offered_incompatible_qos_status(DDS_OfferedIncompatibleQosStatus &status) override;
  DDS_ReturnCode_t get_publication_matched_status(DDS_PublicationMatchedStatus &status) override;
  DDS_ReturnCode_t get_reliable_writer_cache_changed_status(DDS_ReliableWriterCacheChangedStatus &status) override;
  DDS_ReturnCode_t get_reliable_reader_activity_changed_status(
      DDS_ReliableReaderActivityChangedStatus &status) override;
  DDS_ReturnCode_t get_datawriter_cache_status(DDS_DataWriterCacheStatus &status) override;
  DDS_ReturnCode_t get_datawriter_protocol_status(DDS_DataWriterProtocolStatus &status) override;
  DDS_ReturnCode_t get_matched_subscription_datawriter_protocol_status(
      DDS_DataWriterProtocolStatus &status, const DDS_InstanceHandle_t &subscription_handle) override;
  DDS_ReturnCode_t get_service_request_accepted_status(DDS_ServiceRequestAcceptedStatus &status) override;
  DDS_ReturnCode_t get_matched_subscription_datawriter_protocol_status_by_locator(
      DDS_DataWriterProtocolStatus &status, const DDS_Locator_t &locator) override;
  DDS_ReturnCode_t assert_liveliness() override;
  DDS_ReturnCode_t get_matched_subscription_locators(DDS_LocatorSeq &locators) override;
  DDS_ReturnCode_t get_matched_subscriptions(DDS_InstanceHandleSeq &subscription_handles) override;
  DDS_ReturnCode_t get_matched_subscription_data(DDS_SubscriptionBuiltinTopicData &subscription_data,
                                                 const DDS_InstanceHandle_t &subscription_handle) override;
  DDS_ReturnCode_t get_matched_subscription_participant_data(DDS_ParticipantBuiltinTopicData &participant_data,
                                                             const DDS_InstanceHandle_t &subscription_handle) override;
  DDSTopic *get_topic() override;
  DDSPublisher *get_publisher() override;
  DDS_ReturnCode_t wait_for_acknowledgments(const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t wait_for_sample_acknowledgment(const DDS_SampleIdentity_t &identity,
                                                  const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t is_sample_app_acknowledged(DDS_Boolean &is_app_ack, const DDS_SampleIdentity_t &identity) override;
  DDS_ReturnCode_t wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t set_qos(const DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t get_qos(DDS_DataWriterQos &qos) override;
  DDS_ReturnCode_t set_listener(DDSDataWriterListener *listener, DDS_StatusMask mask) override;
  DDSDataWriterListener *get_listener() override;
  DDS_ReturnCode_t flush() override;
  DDS_Boolean check_type_nameI(const char *type_name) override;
  DDS_InstanceHandle_t register_instance_untypedI(const void *instance) override;
  DDS_InstanceHandle_t register_instance_w_timestamp_untypedI(const void *instance,
                                                              const DDS_Time_t &source_timestamp) override;
  DDS_InstanceHandle_t register_instance_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) override;
  DDS_ReturnCode_t unregister_instance_untypedI(const void *instance, const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t unregister_instance_w_timestamp_untypedI(const void *instance, const DDS_InstanceHandle_t &handle,
                                                            const DDS_Time_t &source_timestamp) override;
  DDS_ReturnCode_t unregister_instance_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) override;
  DDS_ReturnCode_t write_untypedI(const void *data, const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t write_w_timestamp_untypedI(const void *data, const DDS_InstanceHandle_t &handle,
                                              const DDS_Time_t &source_timestamp) override;
  DDS_ReturnCode_t write_w_params_untypedI(const void *data, DDS_WriteParams_t &params) override;
  DDS_ReturnCode_t dispose_untypedI(const void *instance, const DDS_InstanceHandle_t &handle) override;
  DDS_ReturnCode_t dispose_w_timestamp_untypedI(const void *instance, const DDS_InstanceHandle_t &handle,
                                                const DDS_Time_t &source_timestamp) override;
  DDS_ReturnCode_t dispose_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) override;
  DDS_ReturnCode_t get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) override;
  DDS_InstanceHandle_t lookup_instance_untypedI(const void *key_holder) override;

 private:
  DDS_DataWriter *writer_;
  DDSDataWriter *typed_ = nullptr;
};

static_assert(alignof(DDSDataWriter_impl) <= 8, "the participant reserves writer areas aligned to 8");
