#include "object_api/pubsub/data_writer_impl.h"

#include "api/base/api_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_types.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_acknowledgments.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/publisher.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_data_writer.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_data_writer_matched.h"
#include "korvane/dds_data_writer_write.h"
#include "korvane/dds_log.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_topic.h"
#include "korvane/object_topic.h"
#include "korvane/object_type_support.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/wrapper_area.h"

namespace {

using Area = WrapperArea<DDSDataWriter_impl>;

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// Calls the application's callback; what it throws stays here, logged, and the caller gets the
// default result.
template <typename Call>
void guarded(const char *callback, Call &&call) {
  try {
    call();
  } catch (...) {
    DDSLog_error(SUB, callback, &DDS_LOG_ANY_s, "exception thrown by a listener");
  }
}

// The forwarders of a writer or publisher listener record. Stored is the class the record's
// listener data was stored as; a writer without a wrapper or typed writer reaches no callback.
template <typename Stored>
struct Forward {
  static DDSDataWriterListener *listenerOf(void *data) {
    return static_cast<DDSDataWriterListener *>(static_cast<Stored *>(data));
  }
  static DDSDataWriter *writerOf(DDS_DataWriter *writer) {
    return DDSDataWriter_impl::typed_writer_ofI(DDSDataWriter_impl::get_wrapperI(writer));
  }

  template <typename Status, void (DDSDataWriterListener::*Callback)(DDSDataWriter *, const Status &)>
  static void status(void *data, DDS_DataWriter *writer, const Status *status) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || status == nullptr) return;
    guarded("DDSDataWriterListener", [&] { (listenerOf(data)->*Callback)(w, *status); });
  }
  static void destinationUnreachable(void *data, DDS_DataWriter *writer, const DDS_InstanceHandle_t *handle,
                                     const DDS_Locator_t *destination) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || handle == nullptr || destination == nullptr) return;
    guarded("DDSDataWriterListener::on_destination_unreachable",
            [&] { listenerOf(data)->on_destination_unreachable(w, *handle, *destination); });
  }
  static void *dataRequest(void *data, DDS_DataWriter *writer, const DDS_Cookie_t *cookie) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || cookie == nullptr) return nullptr;
    void *result = nullptr;
    guarded("DDSDataWriterListener::on_data_request", [&] { result = listenerOf(data)->on_data_request(w, *cookie); });
    return result;
  }
  static void dataReturn(void *data, DDS_DataWriter *writer, void *sample, const DDS_Cookie_t *cookie) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || cookie == nullptr) return;
    guarded("DDSDataWriterListener::on_data_return", [&] { listenerOf(data)->on_data_return(w, sample, *cookie); });
  }
  static void sampleRemoved(void *data, DDS_DataWriter *writer, const DDS_Cookie_t *cookie) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || cookie == nullptr) return;
    guarded("DDSDataWriterListener::on_sample_removed", [&] { listenerOf(data)->on_sample_removed(w, *cookie); });
  }
  static void instanceReplaced(void *data, DDS_DataWriter *writer, const DDS_InstanceHandle_t *handle) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || handle == nullptr) return;
    guarded("DDSDataWriterListener::on_instance_replaced", [&] { listenerOf(data)->on_instance_replaced(w, *handle); });
  }
  static void applicationAcknowledgment(void *data, DDS_DataWriter *writer, const DDS_AcknowledgmentInfo *info) {
    DDSDataWriter *w = writerOf(writer);
    if (w == nullptr || data == nullptr || info == nullptr) return;
    guarded("DDSDataWriterListener::on_application_acknowledgment",
            [&] { listenerOf(data)->on_application_acknowledgment(w, *info); });
  }

  // The record in the function interface's field order; field 2 (offered incompatible QoS) and
  // field 3 (liveliness lost) reach the class's third and second callbacks.
  static DDS_DataWriterListener record(Stored *listener) {
    DDS_DataWriterListener r{};
    if (listener == nullptr) return r;
    using L = DDSDataWriterListener;
    r.listener_data = listener;
    r.on_offered_deadline_missed = &status<DDS_OfferedDeadlineMissedStatus, &L::on_offered_deadline_missed>;
    r.on_offered_incompatible_qos = &status<DDS_OfferedIncompatibleQosStatus, &L::on_offered_incompatible_qos>;
    r.on_liveliness_lost = &status<DDS_LivelinessLostStatus, &L::on_liveliness_lost>;
    r.on_publication_matched = &status<DDS_PublicationMatchedStatus, &L::on_publication_matched>;
    r.on_reliable_writer_cache_changed =
        &status<DDS_ReliableWriterCacheChangedStatus, &L::on_reliable_writer_cache_changed>;
    r.on_reliable_reader_activity_changed =
        &status<DDS_ReliableReaderActivityChangedStatus, &L::on_reliable_reader_activity_changed>;
    r.on_destination_unreachable = &destinationUnreachable;
    r.on_data_request = &dataRequest;
    r.on_data_return = &dataReturn;
    r.on_sample_removed = &sampleRemoved;
    r.on_instance_replaced = &instanceReplaced;
    r.on_application_acknowledgment = &applicationAcknowledgment;
    r.on_service_request_accepted = &status<DDS_ServiceRequestAcceptedStatus, &L::on_service_request_accepted>;
    return r;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// What the participant and its listener reach the writer's wrapper through

DDSDataWriter *DDSDataWriter_impl_typed_writer_ofI(DDS_DataWriter *writer) {
  return DDSDataWriter_impl::typed_writer_ofI(DDSDataWriter_impl::get_wrapperI(writer));
}
std::size_t DDSDataWriter_impl_get_user_object_sizeI() { return DDSDataWriter_impl::get_user_object_sizeI(); }
void DDSDataWriter_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker) {
  DDSDataWriter_impl::finalizeI(listener_data, user_object, worker);
}

// ---------------------------------------------------------------------------------------------
// Placement, creation and deletion

void *DDSDataWriter_impl::operator new(std::size_t, DDS_DataWriter *writer) noexcept {
  return writer != nullptr ? DDS_Entity_get_user_objectI(&writer->_entity) : nullptr;
}

DDSDataWriter_impl::DDSDataWriter_impl(DDS_DataWriter *writer)
    : DDSDomainEntity_impl(writer != nullptr ? &writer->_entity : nullptr),
      DDSDataWriter(static_cast<DDSDataWriter *>(this)),
      writer_(writer) {}

std::size_t DDSDataWriter_impl::get_user_object_sizeI() { return Area::size; }

DDSDataWriter_impl *DDSDataWriter_impl::get_wrapperI(DDS_DataWriter *writer) {
  return writer != nullptr ? Area::built(DDS_Entity_get_user_objectI(&writer->_entity)) : nullptr;
}

DDSDataWriter_impl *DDSDataWriter_impl::from_writerI(DDSDataWriter *writer) {
  if (writer == nullptr) return nullptr;
  return dynamic_cast<DDSDataWriter_impl *>(writer->get_implI());
}

DDS_DataWriterListener DDSDataWriter_impl::listener_recordI(DDSDataWriterListener *listener) {
  return Forward<DDSDataWriterListener>::record(listener);
}
DDS_DataWriterListener DDSDataWriter_impl::publisher_listener_recordI(DDSPublisherListener *listener) {
  return Forward<DDSPublisherListener>::record(listener);
}

DDSDataWriter *DDSDataWriter_impl::create_disabledI(DDS_Publisher *publisher, DDS_Boolean *need_enable,
                                                    DDSTopic *topic, const DDS_DataWriterQos &qos,
                                                    DDSDataWriterListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDataWriter_impl::create_disabledI";
  const DDS_DataWriterListener record = listener_recordI(listener);
  DDS_Topic *cTopic = topic != nullptr ? topic->get_c_topicI() : nullptr;
  DDS_DataWriter *writer = DDS_Publisher_create_datawriter_disabledI(publisher, need_enable, cTopic, &qos,
                                                                     listener != nullptr ? &record : nullptr, mask);
  if (writer == nullptr) {
    return nullptr;
  }
  DDSDataWriter_impl *impl = new (writer) DDSDataWriter_impl(writer);
  DDSTypeSupport *typeSupport = nullptr;
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "writer user object");
  } else {
    Area::mark(impl);
    const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(
        DDS_Publisher_get_participant(publisher),
        DDS_TopicDescription_get_type_name(DDS_Topic_as_topicdescription(cTopic)));
    typeSupport = plugin != nullptr ? static_cast<DDSTypeSupport *>(PRESTypePlugin_getUserData(plugin)) : nullptr;
    if (typeSupport == nullptr) {
      DDSLog_warning(SUB, METHOD, &QEX_LOG_INVALID_s, "user type not registered with participant");
    }
  }
  DDSDataWriter *typed = nullptr;
  if (typeSupport != nullptr) {
    typed = typeSupport->create_datawriterI(static_cast<DDSDataWriter *>(impl));
    impl->typed_ = typed;
  }
  if (typed == nullptr) {
    // A writer no application can reach would stay in the publisher for good and keep it from
    // being deleted: it goes again (its finalize hook finds no typed writer).
    if (DDS_Publisher_delete_datawriter(publisher, writer) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "writer");
    }
    return nullptr;
  }
  impl->get_status_condition_implI()->set_entityI(typed);
  return typed;
}

DDSDataWriter *DDSDataWriter_impl::createI(DDS_Publisher *publisher, DDSTopic *topic, const DDS_DataWriterQos &qos,
                                           DDSDataWriterListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDataWriter_impl::createI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDSDataWriter *writer = create_disabledI(publisher, &needEnable, topic, qos, listener, mask);
  if (writer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "writer");
    return nullptr;
  }
  if (needEnable && writer->enable() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    deleteI(publisher, from_writerI(writer));
    return nullptr;
  }
  return writer;
}

DDS_ReturnCode_t DDSDataWriter_impl::deleteI(DDS_Publisher *publisher, DDSDataWriter_impl *writer) {
  return DDS_Publisher_delete_datawriter(publisher, writer != nullptr ? writer->writer_ : nullptr);
}

void DDSDataWriter_impl::finalizeI(void *, void *user_object, REDAWorker *) {
  DDSDataWriter_impl *impl = Area::built(user_object);
  if (impl == nullptr) return;
  DDSDataWriter *typed = impl->get_typed_datawriterI();
  impl->typed_ = nullptr;
  Area::clear(user_object);
  delete typed;
}

// ---------------------------------------------------------------------------------------------
// Forwarded operations

DDS_ReturnCode_t DDSDataWriter_impl::unblock_wait_for_acknowledgmentsI() {
  return DDS_DataWriter_unblock_wait_for_acknowledgmentsI(writer_);
}
DDS_ReturnCode_t DDSDataWriter_impl::unblock_wait_for_sample_acknowledgmentI(const DDS_SampleIdentity_t &identity) {
  return DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(writer_, &identity);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_liveliness_lost_status(DDS_LivelinessLostStatus &status) {
  return DDS_DataWriter_get_liveliness_lost_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_offered_deadline_missed_status(DDS_OfferedDeadlineMissedStatus &status) {
  return DDS_DataWriter_get_offered_deadline_missed_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_offered_incompatible_qos_status(DDS_OfferedIncompatibleQosStatus &status) {
  return DDS_DataWriter_get_offered_incompatible_qos_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_publication_matched_status(DDS_PublicationMatchedStatus &status) {
  return DDS_DataWriter_get_publication_matched_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_reliable_writer_cache_changed_status(
    DDS_ReliableWriterCacheChangedStatus &status) {
  return DDS_DataWriter_get_reliable_writer_cache_changed_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_reliable_reader_activity_changed_status(
    DDS_ReliableReaderActivityChangedStatus &status) {
  return DDS_DataWriter_get_reliable_reader_activity_changed_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_datawriter_cache_status(DDS_DataWriterCacheStatus &status) {
  return DDS_DataWriter_get_datawriter_cache_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_datawriter_protocol_status(DDS_DataWriterProtocolStatus &status) {
  return DDS_DataWriter_get_datawriter_protocol_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscription_datawriter_protocol_status(
    DDS_DataWriterProtocolStatus &status, const DDS_InstanceHandle_t &subscription_handle) {
  return DDS_DataWriter_get_matched_subscription_datawriter_protocol_status(writer_, &status, &subscription_handle);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_service_request_accepted_status(DDS_ServiceRequestAcceptedStatus &status) {
  return DDS_DataWriter_get_service_request_accepted_status(writer_, &status);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscription_datawriter_protocol_status_by_locator(
    DDS_DataWriterProtocolStatus &status, const DDS_Locator_t &locator) {
  return DDS_DataWriter_get_matched_subscription_datawriter_protocol_status_by_locator(writer_, &status, &locator);
}
DDS_ReturnCode_t DDSDataWriter_impl::assert_liveliness() { return DDS_DataWriter_assert_liveliness(writer_); }
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscription_locators(DDS_LocatorSeq &locators) {
  return DDS_DataWriter_get_matched_subscription_locators(writer_, &locators);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscriptions(DDS_InstanceHandleSeq &subscription_handles) {
  return DDS_DataWriter_get_matched_subscriptions(writer_, &subscription_handles);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscription_data(DDS_SubscriptionBuiltinTopicData &subscription_data,
                                                                   const DDS_InstanceHandle_t &subscription_handle) {
  return DDS_DataWriter_get_matched_subscription_data(writer_, &subscription_data, &subscription_handle);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_matched_subscription_participant_data(
    DDS_ParticipantBuiltinTopicData &participant_data, const DDS_InstanceHandle_t &subscription_handle) {
  return DDS_DataWriter_get_matched_subscription_participant_data(writer_, &participant_data, &subscription_handle);
}
DDSTopic *DDSDataWriter_impl::get_topic() {
  DDS_Topic *topic = DDS_DataWriter_get_topic(writer_);
  return topic != nullptr ? DDSTopic_impl_interface_ofI(topic) : nullptr;
}
DDSPublisher *DDSDataWriter_impl::get_publisher() {
  DDS_Publisher *publisher = DDS_DataWriter_get_publisher(writer_);
  return publisher != nullptr ? DDSPublisher_impl_interface_ofI(publisher) : nullptr;
}
DDS_ReturnCode_t DDSDataWriter_impl::wait_for_acknowledgments(const DDS_Duration_t &max_wait) {
  return DDS_DataWriter_wait_for_acknowledgments(writer_, &max_wait);
}
DDS_ReturnCode_t DDSDataWriter_impl::wait_for_sample_acknowledgment(const DDS_SampleIdentity_t &identity,
                                                                    const DDS_Duration_t &max_wait) {
  return DDS_DataWriter_wait_for_sample_acknowledgment(writer_, &identity, &max_wait);
}
DDS_ReturnCode_t DDSDataWriter_impl::is_sample_app_acknowledged(DDS_Boolean &is_app_ack,
                                                                const DDS_SampleIdentity_t &identity) {
  return DDS_DataWriter_is_sample_app_acknowledged(writer_, &is_app_ack, &identity);
}
DDS_ReturnCode_t DDSDataWriter_impl::wait_for_asynchronous_publishing(const DDS_Duration_t &max_wait) {
  return DDS_DataWriter_wait_for_asynchronous_publishing(writer_, &max_wait);
}
DDS_ReturnCode_t DDSDataWriter_impl::set_qos(const DDS_DataWriterQos &qos) {
  return DDS_DataWriter_set_qos(writer_, &qos);
}
DDS_ReturnCode_t DDSDataWriter_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_DataWriter_set_qos_with_profile(writer_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_qos(DDS_DataWriterQos &qos) { return DDS_DataWriter_get_qos(writer_, &qos); }

DDS_ReturnCode_t DDSDataWriter_impl::set_listener(DDSDataWriterListener *listener, DDS_StatusMask mask) {
  const DDS_DataWriterListener record = listener_recordI(listener);
  return DDS_DataWriter_set_listener(writer_, listener != nullptr ? &record : nullptr, mask);
}
DDSDataWriterListener *DDSDataWriter_impl::get_listener() {
  DDS_DataWriterListener record{};
  if (DDS_DataWriter_get_listenerX(writer_, &record) != DDS_RETCODE_OK) {
    return nullptr;
  }
  // Only a record this class filled holds a DDSDataWriterListener.
  using F = Forward<DDSDataWriterListener>;
  if (record.on_publication_matched !=
      &F::status<DDS_PublicationMatchedStatus, &DDSDataWriterListener::on_publication_matched>) {
    return nullptr;
  }
  return static_cast<DDSDataWriterListener *>(record.listener_data);
}
DDS_ReturnCode_t DDSDataWriter_impl::flush() { return DDS_DataWriter_flush(writer_); }
DDS_Boolean DDSDataWriter_impl::check_type_nameI(const char *type_name) {
  return DDS_DataWriter_check_type_nameI(writer_, type_name);
}

DDS_InstanceHandle_t DDSDataWriter_impl::register_instance_untypedI(const void *instance) {
  return DDS_DataWriter_register_instance_untypedI(writer_, instance);
}
DDS_InstanceHandle_t DDSDataWriter_impl::register_instance_w_timestamp_untypedI(const void *instance,
                                                                                const DDS_Time_t &source_timestamp) {
  return DDS_DataWriter_register_instance_w_timestamp_untypedI(writer_, instance, &source_timestamp);
}
DDS_InstanceHandle_t DDSDataWriter_impl::register_instance_w_params_untypedI(const void *instance,
                                                                             DDS_WriteParams_t &params) {
  return DDS_DataWriter_register_instance_w_params_untypedI(writer_, instance, &params);
}
DDS_ReturnCode_t DDSDataWriter_impl::unregister_instance_untypedI(const void *instance,
                                                                  const DDS_InstanceHandle_t &handle) {
  return DDS_DataWriter_unregister_instance_untyped_generalI(writer_, nullptr, instance, &handle);
}
DDS_ReturnCode_t DDSDataWriter_impl::unregister_instance_w_timestamp_untypedI(const void *instance,
                                                                              const DDS_InstanceHandle_t &handle,
                                                                              const DDS_Time_t &source_timestamp) {
  return DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(writer_, nullptr, instance, &handle,
                                                                         &source_timestamp);
}
DDS_ReturnCode_t DDSDataWriter_impl::unregister_instance_w_params_untypedI(const void *instance,
                                                                           DDS_WriteParams_t &params) {
  return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(writer_, nullptr, instance, &params);
}
DDS_ReturnCode_t DDSDataWriter_impl::write_untypedI(const void *data, const DDS_InstanceHandle_t &handle) {
  return DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, data, &handle);
}
DDS_ReturnCode_t DDSDataWriter_impl::write_w_timestamp_untypedI(const void *data, const DDS_InstanceHandle_t &handle,
                                                                const DDS_Time_t &source_timestamp) {
  return DDS_DataWriter_write_w_timestamp_untyped_generalI(writer_, nullptr, nullptr, data, &handle,
                                                           &source_timestamp);
}
DDS_ReturnCode_t DDSDataWriter_impl::write_w_params_untypedI(const void *data, DDS_WriteParams_t &params) {
  return DDS_DataWriter_write_w_params_untyped_generalI(writer_, nullptr, data, &params);
}
DDS_ReturnCode_t DDSDataWriter_impl::dispose_untypedI(const void *instance, const DDS_InstanceHandle_t &handle) {
  return DDS_DataWriter_dispose_untyped_generalI(writer_, nullptr, nullptr, instance, &handle);
}
DDS_ReturnCode_t DDSDataWriter_impl::dispose_w_timestamp_untypedI(const void *instance,
                                                                  const DDS_InstanceHandle_t &handle,
                                                                  const DDS_Time_t &source_timestamp) {
  return DDS_DataWriter_dispose_w_timestamp_untyped_generalI(writer_, nullptr, nullptr, instance, &handle,
                                                             &source_timestamp);
}
DDS_ReturnCode_t DDSDataWriter_impl::dispose_w_params_untypedI(const void *instance, DDS_WriteParams_t &params) {
  return DDS_DataWriter_dispose_w_params_untyped_generalI(writer_, nullptr, instance, &params);
}
DDS_ReturnCode_t DDSDataWriter_impl::get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) {
  return DDS_DataWriter_get_key_value_untypedI(writer_, key_holder, &handle);
}
DDS_InstanceHandle_t DDSDataWriter_impl::lookup_instance_untypedI(const void *key_holder) {
  return DDS_DataWriter_lookup_instance_untypedI(writer_, key_holder);
}
