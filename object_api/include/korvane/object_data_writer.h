// The untyped data writer of the object interface: the class every typed writer derives from.
// A DDSDataWriter holds one pointer, the untyped writer it forwards to; every operation below
// runs that writer's operation of the same name, which runs the middleware's. The *_untypedI
// operations take a pointer to a sample of the writer's type; the typed writers call them.
//
// Ownership: a writer belongs to the publisher that created it and is deleted through that
// publisher (delete_datawriter, delete_contained_entities), which also deletes the typed writer
// the application holds; after that every pointer to it is dangling. get_topic, get_publisher
// and get_statuscondition return objects the writer does not own. Statuses, QoS, sequences and
// samples passed in stay the caller's and are only read or filled. A listener stays the
// application's.
#pragma once

#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"
#include "korvane/object_entity.h"
#include "korvane/object_listeners.h"

// The declarations below use these three types only through pointers, so forward declarations are
// enough here. Code that calls through such a pointer has to include the header that defines the
// type.
struct DDS_DataWriter;
class DDSPublisher;
class DDSTopic;

// Apart from the target pointer there is no state here: no lock, cache or status is kept, and
// return codes come back unchanged. The calls on target_ are virtual, so the forwarding has to end
// in a class that overrides the operation. If a writer were its own target, an operation it leaves
// alone would call itself without end. An operation added here therefore needs a real
// implementation in the class that serves as target, or its calls never get past the forwarding.
class DDSDataWriter : public DDSDomainEntity {
 public:
  // A writer that forwards every operation to target (never null, never changed).
  explicit DDSDataWriter(DDSDataWriter *target) : target_(target) {}
  // Leaves the target alone: target_ is a raw pointer, and destroying this object does not delete
  // the writer behind it. The destructor is virtual, so deleting through a base pointer also runs
  // the typed writer's destructor.
  ~DDSDataWriter() override = default;

  // Returns the target's implementation object, not one for this wrapper, so two wrappers around
  // one target report the same one.
  DDSEntity_impl *get_implI() override { return target_->get_implI(); }
  DDS_ReturnCode_t enable() override { return target_->enable(); }
  DDSStatusCondition *get_statuscondition() override { return target_->get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return target_->get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return target_->get_instance_handle(); }
  // Locks the target, not this object. The matching unlock may therefore go through another
  // wrapper of the same target, and two wrappers of one target do not give independent locks.
  DDS_ReturnCode_t lock() override { return target_->lock(); }
  DDS_ReturnCode_t unlock() override { return target_->unlock(); }

  // The middleware's writer.
  virtual DDS_DataWriter *get_c_datawriterI() { return target_->get_c_datawriterI(); }
  virtual DDS_ReturnCode_t unblock_wait_for_acknowledgmentsI() { return target_->unblock_wait_for_acknowledgmentsI(); }
  virtual DDS_ReturnCode_t unblock_wait_for_sample_acknowledgmentI(const DDS_SampleIdentity_t &identity) {
    return target_->unblock_wait_for_sample_acknowledgmentI(identity);
  }
  // The status getters fill the caller's structure, so look at the return code before using the
  // contents. By the DDS standard, reading a communication status also resets its change counts.
  // Two parts of an application polling the same writer, even through different wrappers, thus
  // take changes from each other.
  virtual DDS_ReturnCode_t get_liveliness_lost_status(DDS_LivelinessLostStatus &status) {
    return target_->get_liveliness_lost_status(status);
  }
  virtual DDS_ReturnCode_t get_offered_deadline_missed_status(DDS_OfferedDeadlineMissedStatus &status) {
    return target_->get_offered_deadline_missed_status(status);
  }
  virtual DDS_ReturnCode_t get_offered_incompatible_qos_status(DDS_OfferedIncompatibleQosStatus &status) {
    return target_->get_offered_incompatible_qos_status(status);
  }
  virtual DDS_ReturnCode_t get_publication_matched_status(DDS_PublicationMatchedStatus &status) {
    return target_->get_publication_matched_status(status);
  }
  virtual DDS_ReturnCode_t get_reliable_writer_cache_changed_status(DDS_ReliableWriterCacheChangedStatus &status) {
    return target_->get_reliable_writer_cache_changed_status(status);
  }
  virtual DDS_ReturnCode_t get_reliable_reader_activity_changed_status(
      DDS_ReliableReaderActivityChangedStatus &status) {
    return target_->get_reliable_reader_activity_changed_status(status);
  }
  virtual DDS_ReturnCode_t get_datawriter_cache_status(DDS_DataWriterCacheStatus &status) {
    return target_->get_datawriter_cache_status(status);
  }
  virtual DDS_ReturnCode_t get_datawriter_protocol_status(DDS_DataWriterProtocolStatus &status) {
    return target_->get_datawriter_protocol_status(status);
  }
  // Narrows the protocol status to one matched reader, named by a handle such as
  // get_matched_subscriptions delivers.
  virtual DDS_ReturnCode_t get_matched_subscription_datawriter_protocol_status(
      DDS_DataWriterProtocolStatus &status, const DDS_InstanceHandle_t &subscription_handle) {
    return target_->get_matched_subscription_datawriter_protocol_status(status, subscription_handle);
  }
  virtual DDS_ReturnCode_t get_service_request_accepted_status(DDS_ServiceRequestAcceptedStatus &status) {
    return target_->get_service_request_accepted_status(status);
  }
  // Selects by locator instead of by handle; get_matched_subscription_locators is the source of
  // suitable locators.
  virtual DDS_ReturnCode_t get_matched_subscription_datawriter_protocol_status_by_locator(
      DDS_DataWriterProtocolStatus &status, const DDS_Locator_t &locator) {
    return target_->get_matched_subscription_datawriter_protocol_status_by_locator(status, locator);
  }
  // In the DDS standard a write asserts liveliness too, so this call matters for a writer with a
  // manual liveliness setting that has nothing to write for a while.
  virtual DDS_ReturnCode_t assert_liveliness() { return target_->assert_liveliness(); }
  virtual DDS_ReturnCode_t get_matched_subscription_locators(DDS_LocatorSeq &locators) {
    return target_->get_matched_subscription_locators(locators);
  }
  // Supplies the handles that the two lookups below take. Matching can change between the calls,
  // so a handle from this list may already be out of date when it is looked up; check each return
  // code.
  virtual DDS_ReturnCode_t get_matched_subscriptions(DDS_InstanceHandleSeq &subscription_handles) {
    return target_->get_matched_subscriptions(subscription_handles);
  }
  virtual DDS_ReturnCode_t get_matched_subscription_data(DDS_SubscriptionBuiltinTopicData &subscription_data,
                                                         const DDS_InstanceHandle_t &subscription_handle) {
    return target_->get_matched_subscription_data(subscription_data, subscription_handle);
  }
  virtual DDS_ReturnCode_t get_matched_subscription_participant_data(
      DDS_ParticipantBuiltinTopicData &participant_data, const DDS_InstanceHandle_t &subscription_handle) {
    return target_->get_matched_subscription_participant_data(participant_data, subscription_handle);
  }
  // The topic and publisher the writer was created with.
  virtual DDSTopic *get_topic() { return target_->get_topic(); }
  virtual DDSPublisher *get_publisher() { return target_->get_publisher(); }
  // Can block the calling thread. The limit goes to the target as given, and a timeout comes back
  // as the target's return code; nothing is retried here.
  virtual DDS_ReturnCode_t wait_for_acknowledgments(const DDS_Duration_t &max_wait) {
    return target_->wait_for_acknowledgments(max_wait);
  }
  virtual DDS_ReturnCode_t wait_for_sample_acknowledgment(const DDS_SampleIdentity_t &identity,
                                                          const DDS_Duration_t &max_wait) {
    return target_->wait_for_sample_acknowledgment(identity, max_wait);
  }
  // Gives two answers: the return code says whether the question could be answered, is_app_ack
  // what the answer is. Read the flag only after checking the code.
  virtual DDS_ReturnCode_t is_sample_app_acknowledged(DDS_Boolean &is_app_ack, const DDS_SampleIdentity_t &identity) {
    return target_->is_sample_app_acknowledged(is_app_ack, identity);
  }
  virtual DDS_ReturnCode_t wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) {
    return target_->wait_for_asynchronous_publishing(max_wait);
  }
  virtual DDS_ReturnCode_t set_qos(const DDS_DataWriterQos &qos) { return target_->set_qos(qos); }
  // Neither name is checked here, null included; both reach the target as passed.
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) {
    return target_->set_qos_with_profile(library_name, profile_name);
  }
  virtual DDS_ReturnCode_t get_qos(DDS_DataWriterQos &qos) { return target_->get_qos(qos); }
  // The listener is called with the typed writer; null removes it.
  virtual DDS_ReturnCode_t set_listener(DDSDataWriterListener *listener, DDS_StatusMask mask) {
    return target_->set_listener(listener, mask);
  }
  // Asks the target, so it also reports a listener that was installed through another wrapper of
  // the same target.
  virtual DDSDataWriterListener *get_listener() { return target_->get_listener(); }
  virtual DDS_ReturnCode_t flush() { return target_->flush(); }
  // Whether the writer's topic has the type name type_name.
  virtual DDS_Boolean check_type_nameI(const char *type_name) { return target_->check_type_nameI(type_name); }

  // Returns a handle instead of a return code, so failure shows as the nil handle, as in the DDS
  // standard. The void pointer carries no type: the caller must make sure that it points to a
  // sample of this writer's type, because the compiler cannot.
  virtual DDS_InstanceHandle_t register_instance_untypedI(const void *instance) {
    return target_->register_instance_untypedI(instance);
  }
  virtual DDS_InstanceHandle_t register_instance_w_timestamp_untypedI(const void *instance,
                                                                      const DDS_Time_t &source_timestamp) {
    return target_->register_instance_w_timestamp_untypedI(instance, source_timestamp);
  }
  // params is not const, unlike the timestamp above, so the target may write to it. Do not share
  // one object between concurrent calls.
  virtual DDS_InstanceHandle_t register_instance_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) {
    return target_->register_instance_w_params_untypedI(instance, params);
  }
  // Unregistering says that this writer will no longer update the instance; dispose_untypedI says
  // that the instance itself is gone. Keep the two apart when changing callers.
  virtual DDS_ReturnCode_t unregister_instance_untypedI(const void *instance, const DDS_InstanceHandle_t &handle) {
    return target_->unregister_instance_untypedI(instance, handle);
  }
  virtual DDS_ReturnCode_t unregister_instance_w_timestamp_untypedI(const void *instance,
                                                                    const DDS_InstanceHandle_t &handle,
                                                                    const DDS_Time_t &source_timestamp) {
    return target_->unregister_instance_w_timestamp_untypedI(instance, handle, source_timestamp);
  }
  // Takes no separate handle, unlike the two forms above; everything beyond the sample travels in
  // params.
  virtual DDS_ReturnCode_t unregister_instance_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) {
    return target_->unregister_instance_w_params_untypedI(instance, params);
  }
  // By the DDS standard a nil handle lets the middleware find the instance from the sample's key,
  // while any other handle must belong to the instance that key names.
  virtual DDS_ReturnCode_t write_untypedI(const void *data, const DDS_InstanceHandle_t &handle) {
    return target_->write_untypedI(data, handle);
  }
  virtual DDS_ReturnCode_t write_w_timestamp_untypedI(const void *data, const DDS_InstanceHandle_t &handle,
                                                      const DDS_Time_t &source_timestamp) {
    return target_->write_w_timestamp_untypedI(data, handle, source_timestamp);
  }
  virtual DDS_ReturnCode_t write_w_params_untypedI(const void *data, DDS_WriteParams_t &params) {
    return target_->write_w_params_untypedI(data, params);
  }
  virtual DDS_ReturnCode_t dispose_untypedI(const void *instance, const DDS_InstanceHandle_t &handle) {
    return target_->dispose_untypedI(instance, handle);
  }
  virtual DDS_ReturnCode_t dispose_w_timestamp_untypedI(const void *instance, const DDS_InstanceHandle_t &handle,
                                                        const DDS_Time_t &source_timestamp) {
    return target_->dispose_w_timestamp_untypedI(instance, handle, source_timestamp);
  }
  virtual DDS_ReturnCode_t dispose_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) {
    return target_->dispose_w_params_untypedI(instance, params);
  }
  // Goes from handle to key and writes into key_holder, which must be a sample of the writer's
  // type; lookup_instance_untypedI goes the other way and only reads it.
  virtual DDS_ReturnCode_t get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) {
    return target_->get_key_value_untypedI(key_holder, handle);
  }
  // Looks up without registering, as the DDS standard has it: an instance the writer does not know
  // yields the nil handle.
  virtual DDS_InstanceHandle_t lookup_instance_untypedI(const void *key_holder) {
    return target_->lookup_instance_untypedI(key_holder);
  }

  // Reserved: they do nothing, on every writer alike.
  virtual void *reserved1(void *) { return nullptr; }
  // Unlike the operations above, the reserved ones answer here and never reach target_. As virtual
  // functions they still take up vtable slots on the usual ABIs, so removing or reordering them
  // changes the binary layout for code already compiled against this class.
  virtual DDS_Boolean reserved2(void *) { return DDS_BOOLEAN_FALSE; }
  virtual DDS_Boolean reserved3(void *) { return DDS_BOOLEAN_FALSE; }
  virtual DDS_Boolean reserved4(void *) { return DDS_BOOLEAN_FALSE; }

 private:
  // Being const, the pointer cannot be redirected after construction, and the class gets no
  // implicit copy assignment.
  DDSDataWriter *const target_;
};
