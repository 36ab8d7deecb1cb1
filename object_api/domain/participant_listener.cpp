/*
 * Connects an application's C++ participant listener to the function interface, and registers or
 * unregisters groups of ready-made types. A listener is turned into a C record whose callbacks are
 * the forwarders below and whose data words hold the listener pointer. When a callback fires, its
 * forwarder looks up the C++ wrapper of the C entity, drops the call if the wrapper or a required
 * argument is missing, and otherwise calls the listener inside guarded(). The reverse function
 * recognises such a record by one forwarder's address. The type functions run tables of steps in
 * order, stopping at the first failure.
 */
#include "object_api/domain/participant_listener.h"

#include <cstddef>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/typesupport/builtin_type_supports.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Every word of the record holds the same pointer, stored as this exact class.
DDSDomainParticipantListener *listenerOf(void *listener_data) {
  // A cast from void * applies no base-class offset, so the forwarders first return to this class
  // and only then convert to the base they need, such as DDSDataWriterListener; that second cast
  // does adjust the address.
  return static_cast<DDSDomainParticipantListener *>(listener_data);
}

// Calls the application's callback; what it throws stays here, logged, and the caller gets the
// default result.
template <typename Call>
void guarded(const char *callback, Call &&call) {
  // The forwarders are called through C function pointers, and a C caller cannot handle a C++
  // exception. It ends here, and the forwarder returns as if the callback had finished.
  try {
    call();
  } catch (...) {
    DDSLog_error(SUB, callback, &DDS_LOG_ANY_s, "exception thrown by a listener");
  }
}

// The forwarders. An entity without a wrapper (made by the function interface directly) reaches
// no application callback.
void onInconsistentTopic(void *data, DDS_Topic *topic, const DDS_InconsistentTopicStatus *status) {
  DDSTopic *t = DDSTopic_impl_interface_ofI(topic);
  // The C side passes a pointer but the C++ callback takes a reference, so null has to be ruled
  // out before the dereference.
  if (t == nullptr || status == nullptr) return;
  guarded("DDSTopicListener::on_inconsistent_topic", [&] {
    // The cast picks the base that declares the callback, which keeps the name unambiguous in a
    // class with several listener bases. The call is still virtual, so the application's override
    // runs.
    static_cast<DDSTopicListener *>(listenerOf(data))->on_inconsistent_topic(t, *status);
  });
}

// The callback is a template argument because the C signature has no room to pass it at run time.
// With DDS_LivelinessLostStatus and on_liveliness_lost, the instance is a plain function of (void
// *, DDS_DataWriter *, const DDS_LivelinessLostStatus *), whose address fits the record.
template <typename Status, void (DDSDataWriterListener::*Callback)(DDSDataWriter *, const Status &)>
void writerStatus(void *data, DDS_DataWriter *writer, const Status *status) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || status == nullptr) return;
  // One body serves many callbacks, so a logged exception names just the listener class, not the
  // callback that threw.
  guarded("DDSDataWriterListener", [&] {
    (static_cast<DDSDataWriterListener *>(listenerOf(data))->*Callback)(w, *status);
  });
}

void onDestinationUnreachable(void *data, DDS_DataWriter *writer, const DDS_InstanceHandle_t *handle,
                              const DDS_Locator_t *destination) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || handle == nullptr || destination == nullptr) return;
  guarded("DDSDataWriterListener::on_destination_unreachable", [&] {
    static_cast<DDSDataWriterListener *>(listenerOf(data))->on_destination_unreachable(w, *handle, *destination);
  });
}

void *onDataRequest(void *data, DDS_DataWriter *writer, const DDS_Cookie_t *cookie) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || cookie == nullptr) return nullptr;
  // Assigned through the lambda's reference capture once the callback has returned. If it throws,
  // the value is still null, the same answer as for a writer without a wrapper.
  void *result = nullptr;
  guarded("DDSDataWriterListener::on_data_request", [&] {
    result = static_cast<DDSDataWriterListener *>(listenerOf(data))->on_data_request(w, *cookie);
  });
  return result;
}

void onDataReturn(void *data, DDS_DataWriter *writer, void *sample, const DDS_Cookie_t *cookie) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  // sample is not tested: it is handed on as a pointer, so a null reaches the listener as null,
  // whereas cookie is dereferenced.
  if (w == nullptr || cookie == nullptr) return;
  guarded("DDSDataWriterListener::on_data_return", [&] {
    static_cast<DDSDataWriterListener *>(listenerOf(data))->on_data_return(w, sample, *cookie);
  });
}

// Shaped like a writerStatus instance but written out, so an exception is logged under the
// callback's own name; the next two forwarders do the same.
void onSampleRemoved(void *data, DDS_DataWriter *writer, const DDS_Cookie_t *cookie) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || cookie == nullptr) return;
  guarded("DDSDataWriterListener::on_sample_removed", [&] {
    static_cast<DDSDataWriterListener *>(listenerOf(data))->on_sample_removed(w, *cookie);
  });
}

void onInstanceReplaced(void *data, DDS_DataWriter *writer, const DDS_InstanceHandle_t *handle) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || handle == nullptr) return;
  guarded("DDSDataWriterListener::on_instance_replaced", [&] {
    static_cast<DDSDataWriterListener *>(listenerOf(data))->on_instance_replaced(w, *handle);
  });
}

void onApplicationAcknowledgment(void *data, DDS_DataWriter *writer, const DDS_AcknowledgmentInfo *info) {
  DDSDataWriter *w = DDSDataWriter_impl_typed_writer_ofI(writer);
  if (w == nullptr || info == nullptr) return;
  guarded("DDSDataWriterListener::on_application_acknowledgment", [&] {
    static_cast<DDSDataWriterListener *>(listenerOf(data))->on_application_acknowledgment(w, *info);
  });
}

// The status is passed by reference to the C caller's own structure, without a copy. A listener
// that needs the values later must copy them during the callback.
template <typename Status, void (DDSDataReaderListener::*Callback)(DDSDataReader *, const Status &)>
void readerStatus(void *data, DDS_DataReader *reader, const Status *status) {
  DDSDataReader *r = DDSDataReader_impl_typed_reader_ofI(reader);
  if (r == nullptr || status == nullptr) return;
  guarded("DDSDataReaderListener", [&] {
    (static_cast<DDSDataReaderListener *>(listenerOf(data))->*Callback)(r, *status);
  });
}

void onDataAvailable(void *data, DDS_DataReader *reader) {
  DDSDataReader *r = DDSDataReader_impl_typed_reader_ofI(reader);
  if (r == nullptr) return;
  guarded("DDSDataReaderListener::on_data_available",
          [&] { static_cast<DDSDataReaderListener *>(listenerOf(data))->on_data_available(r); });
}

void onDataOnReaders(void *data, DDS_Subscriber *subscriber) {
  DDSSubscriber *s = DDSSubscriber_impl_interface_ofI(subscriber);
  if (s == nullptr) return;
  guarded("DDSSubscriberListener::on_data_on_readers",
          [&] { static_cast<DDSSubscriberListener *>(listenerOf(data))->on_data_on_readers(s); });
}

}  // namespace

DDS_DomainParticipantListener DDSDomainParticipant_listener_recordI(DDSDomainParticipantListener *listener) {
  // The braces set every field to null, so a null listener yields a record without callbacks, and
  // a field not assigned below stays null.
  DDS_DomainParticipantListener record{};
  if (listener == nullptr) {
    return record;
  }
  // Converted from the full listener type, as listenerOf() expects. Storing a pointer to one of
  // its bases could give a different address and break every forwarder.
  void *data = listener;
  record.as_topiclistener.listener_data = data;
  // This address also serves as the mark by which DDSDomainParticipant_listener_of_recordI() knows
  // the record, so it must be set for every non-null listener.
  record.as_topiclistener.on_inconsistent_topic = &onInconsistentTopic;
  DDS_DataWriterListener &w = record.as_publisherlistener.as_datawriterlistener;
  // The writer and reader parts have data words of their own, and each needs the pointer because a
  // forwarder sees only the data word it is called with.
  w.listener_data = data;
  w.on_offered_deadline_missed =
      &writerStatus<DDS_OfferedDeadlineMissedStatus, &DDSDataWriterListener::on_offered_deadline_missed>;
  w.on_offered_incompatible_qos =
      &writerStatus<DDS_OfferedIncompatibleQosStatus, &DDSDataWriterListener::on_offered_incompatible_qos>;
  w.on_liveliness_lost = &writerStatus<DDS_LivelinessLostStatus, &DDSDataWriterListener::on_liveliness_lost>;
  w.on_publication_matched =
      &writerStatus<DDS_PublicationMatchedStatus, &DDSDataWriterListener::on_publication_matched>;
  w.on_reliable_writer_cache_changed =
      &writerStatus<DDS_ReliableWriterCacheChangedStatus, &DDSDataWriterListener::on_reliable_writer_cache_changed>;
  w.on_reliable_reader_activity_changed =
      &writerStatus<DDS_ReliableReaderActivityChangedStatus,
                    &DDSDataWriterListener::on_reliable_reader_activity_changed>;
  w.on_destination_unreachable = &onDestinationUnreachable;
  w.on_data_request = &onDataRequest;
  w.on_data_return = &onDataReturn;
  w.on_sample_removed = &onSampleRemoved;
  w.on_instance_replaced = &onInstanceReplaced;
  w.on_application_acknowledgment = &onApplicationAcknowledgment;
  w.on_service_request_accepted =
      &writerStatus<DDS_ServiceRequestAcceptedStatus, &DDSDataWriterListener::on_service_request_accepted>;
  DDS_DataReaderListener &r = record.as_subscriberlistener.as_datareaderlistener;
  r.listener_data = data;
  r.on_requested_deadline_missed =
      &readerStatus<DDS_RequestedDeadlineMissedStatus, &DDSDataReaderListener::on_requested_deadline_missed>;
  r.on_requested_incompatible_qos =
      &readerStatus<DDS_RequestedIncompatibleQosStatus, &DDSDataReaderListener::on_requested_incompatible_qos>;
  r.on_sample_rejected = &readerStatus<DDS_SampleRejectedStatus, &DDSDataReaderListener::on_sample_rejected>;
  r.on_liveliness_changed = &readerStatus<DDS_LivelinessChangedStatus, &DDSDataReaderListener::on_liveliness_changed>;
  r.on_data_available = &onDataAvailable;
  r.on_subscription_matched =
      &readerStatus<DDS_SubscriptionMatchedStatus, &DDSDataReaderListener::on_subscription_matched>;
  r.on_sample_lost = &readerStatus<DDS_SampleLostStatus, &DDSDataReaderListener::on_sample_lost>;
  record.as_subscriberlistener.on_data_on_readers = &onDataOnReaders;
  return record;
}

DDSDomainParticipantListener *DDSDomainParticipant_listener_of_recordI(const DDS_DomainParticipantListener &record) {
  // Without this test, the data word of a record filled elsewhere would be read as a C++ listener.
  // An empty record fails it as well, since its callback is null, so a null listener comes back as
  // null.
  if (record.as_topiclistener.on_inconsistent_topic != &onInconsistentTopic) {
    return nullptr;
  }
  return listenerOf(record.as_topiclistener.listener_data);
}

// ---------------------------------------------------------------------------------------------
// The built-in types of a new participant

namespace {

using TypeSupportCall = DDS_ReturnCode_t (*)(DDSDomainParticipant *, const char *);
// The type name is a function rather than a string, so it is asked for when the step runs and the
// tables hold nothing but function addresses.
struct TypeSupportStep {
  TypeSupportCall call;
  const char *(*typeName)();
};

template <std::size_t N>
DDS_ReturnCode_t runInOrder(DDSDomainParticipant *participant, const TypeSupportStep (&steps)[N]) {
  for (const TypeSupportStep &step : steps) {
    const DDS_ReturnCode_t result = step.call(participant, step.typeName());
    // Earlier steps are not undone. If the second of four registrations fails, the first type
    // stays registered, the last two are not tried, and the caller gets the second step's code.
    if (result != DDS_RETCODE_OK) return result;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDSDomainParticipant_register_builtin_topic_typesI(DDSDomainParticipant *participant) {
  static const TypeSupportStep kSteps[] = {
      {&DDSParticipantBuiltinTopicDataTypeSupport::register_type,
       &DDSParticipantBuiltinTopicDataTypeSupport::get_type_name},
      {&DDSPublicationBuiltinTopicDataTypeSupport::register_type,
       &DDSPublicationBuiltinTopicDataTypeSupport::get_type_name},
      {&DDSSubscriptionBuiltinTopicDataTypeSupport::register_type,
       &DDSSubscriptionBuiltinTopicDataTypeSupport::get_type_name},
      {&DDSTopicBuiltinTopicDataTypeSupport::register_type, &DDSTopicBuiltinTopicDataTypeSupport::get_type_name},
      {&DDSServiceRequestTypeSupport::register_type, &DDSServiceRequestTypeSupport::get_type_name},
  };
  return runInOrder(participant, kSteps);
}

// Its table lists the same four types as the one for unregistering, so a type added to either
// belongs in both.
DDS_ReturnCode_t DDSDomainParticipant_register_predef_typesI(DDSDomainParticipant *participant) {
  static const TypeSupportStep kSteps[] = {
      {&DDSStringTypeSupport::register_type, &DDSStringTypeSupport::get_type_name},
      {&DDSOctetsTypeSupport::register_type, &DDSOctetsTypeSupport::get_type_name},
      {&DDSKeyedStringTypeSupport::register_type, &DDSKeyedStringTypeSupport::get_type_name},
      {&DDSKeyedOctetsTypeSupport::register_type, &DDSKeyedOctetsTypeSupport::get_type_name},
  };
  return runInOrder(participant, kSteps);
}

// Stops at the first failure too: if the keyed string step fails, strings and octets are already
// unregistered while keyed octets have not been tried.
DDS_ReturnCode_t DDSDomainParticipant_unregister_predef_typesI(DDSDomainParticipant *participant) {
  static const TypeSupportStep kSteps[] = {
      {&DDSStringTypeSupport::unregister_type, &DDSStringTypeSupport::get_type_name},
      {&DDSOctetsTypeSupport::unregister_type, &DDSOctetsTypeSupport::get_type_name},
      {&DDSKeyedStringTypeSupport::unregister_type, &DDSKeyedStringTypeSupport::get_type_name},
      {&DDSKeyedOctetsTypeSupport::unregister_type, &DDSKeyedOctetsTypeSupport::get_type_name},
  };
  return runInOrder(participant, kSteps);
}
