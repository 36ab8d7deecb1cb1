/*
 * Puts the object interface of a data reader on top of the function-interface reader. The wrapper
 * is built inside the reader's own user-object area, and the type support registered for the
 * reader's type then makes the typed reader that the application holds. Creation runs in a fixed
 * order: make the reader disabled, build and mark the wrapper, make the typed reader, and only
 * then enable. Deletion asks the subscriber to delete the function-interface reader, and the
 * finalize hook takes down the typed reader and the wrapper. The other methods forward to reader_,
 * turning references into pointers and wrappers into function-interface objects on the way in, and
 * the reverse on the way out.
 */
#include "object_api/pubsub/data_reader_impl.h"

#include "api/base/api_log.h"
#include "api/domain/entity.h"
#include "api/domain/participant_types.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_reader_remote_writers.h"
#include "api/pubsub/subscriber.h"
#include "korvane/cdr/type_plugin.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_reader_qos_operations.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_log.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_topic_query.h"
#include "korvane/object_type_support.h"
#include "object_api/domain/finalize_hooks.h"
#include "object_api/domain/group_routes.h"
#include "object_api/domain/topic_impl.h"
#include "object_api/domain/wrapper_lookup.h"
#include "object_api/pubsub/wrapper_area.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/pubsub/reader_listener_forwarding.h"
#include "object_api/pubsub/topic_query_impl.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;

// The function-interface read condition of an application's read, query or index condition.
DDS_ReadCondition *cReadCondition(DDSReadCondition *condition) {
  // The downcast is unchecked. It holds because the read, query and index wrappers all derive from
  // DDSReadCondition_impl. The condition is dereferenced at once, so callers must reject null
  // first.
  return static_cast<DDSReadCondition_impl *>(condition->get_implI())->get_c_read_conditionI();
}

// The type support registered for the reader's type with its participant, or null.
DDSTypeSupport *typeSupportOf(DDS_DataReader *reader) {
  // Two paths are followed from the reader: through its subscriber to the participant, and through
  // its topic to the type name. Both are needed, because type plugins are looked up by name within
  // a participant.
  DDS_Subscriber *subscriber = DDS_DataReader_get_subscriber(reader);
  DDS_DomainParticipant *participant = subscriber != nullptr ? DDS_Subscriber_get_participant(subscriber) : nullptr;
  DDS_TopicDescription *description = DDS_DataReader_get_topicdescription(reader);
  const char *typeName = description != nullptr ? DDS_TopicDescription_get_type_name(description) : nullptr;
  // These two tests cover all four lookups: participant is null when the subscriber was, and
  // typeName is null when the description was.
  if (participant == nullptr || typeName == nullptr) return nullptr;
  const PRESTypePlugin *plugin = DDS_DomainParticipant_get_type_pluginI(participant, typeName);
  // The user data comes back as a void pointer, so the cast is right only if it was stored as a
  // DDSTypeSupport pointer and not as a pointer to some derived class.
  return plugin != nullptr ? static_cast<DDSTypeSupport *>(PRESTypePlugin_getUserData(plugin)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Binding, creation and deletion

void *DDSDataReader_impl::operator new(std::size_t, DDS_DataReader *reader) noexcept {
  // The size is ignored because the area was reserved when the reader was made, using
  // get_user_object_sizeI. Returning null for a null reader or area makes the new expression yield
  // null without running the constructor.
  return reader != nullptr ? DDS_Entity_get_user_objectI(&reader->_entity) : nullptr;
}

// typedReader_ starts as null because the type support needs a finished wrapper to build the typed
// reader from; initializeI fills it in afterwards.
DDSDataReader_impl::DDSDataReader_impl(DDS_DataReader *reader)
    : DDSDomainEntity_impl(reader != nullptr ? &reader->_entity : nullptr),
      DDSDataReader(static_cast<DDSDataReader *>(this)),
      reader_(reader),
      typedReader_(nullptr) {}

// Only drops the pointers. The function-interface reader is the owner of this object's memory, and
// the typed reader is deleted by finalize_user_objectI, so deleting either here would be wrong.
DDSDataReader_impl::~DDSDataReader_impl() {
  reader_ = nullptr;
  typedReader_ = nullptr;
}

// Taken from WrapperArea, the helper that also marks, finds and clears the wrapper, so that the
// space reserved and the way it is used stay in step.
std::size_t DDSDataReader_impl::get_user_object_sizeI() { return WrapperArea<DDSDataReader_impl>::size; }

// Looks in the area through WrapperArea rather than casting its address, so a reader on which no
// wrapper has been built gives null instead of a pointer to unused memory.
DDSDataReader_impl *DDSDataReader_impl::get_wrapperI(DDS_DataReader *reader) {
  return reader != nullptr ? WrapperArea<DDSDataReader_impl>::built(DDS_Entity_get_user_objectI(&reader->_entity))
                           : nullptr;
}

// Goes from the function-interface reader to the object the application holds. The result is null
// for a null reader and for a reader without a wrapper.
DDSDataReader *DDSDataReader_impl::typed_reader_ofI(DDS_DataReader *reader) {
  DDSDataReader_impl *wrapper = get_wrapperI(reader);
  return wrapper != nullptr ? wrapper->get_typed_datareaderI() : nullptr;
}

// The way back from a typed reader to its wrapper, needed by createI because deleteI takes the
// wrapper.
DDSDataReader_impl *DDSDataReader_impl::from_readerI(DDSDataReader *reader) {
  return reader != nullptr ? static_cast<DDSDataReader_impl *>(reader->get_implI()) : nullptr;
}

// Shared by creation and set_listener so that both build the same record. With a null listener a
// record is still built, but those callers then pass a null pointer in its place.
DDS_DataReaderListener DDSDataReader_impl::listener_recordI(DDSDataReaderListener *listener) {
  return korvane_reader_forwarding::readerRecord<DDSDataReaderListener>(listener);
}

// Builds the wrapper and the typed reader for an existing function-interface reader. On null the
// wrapper may already be in the reader's area and marked. Nothing is undone here: the caller has
// to delete the reader, as create_disabledI does.
DDSDataReader *DDSDataReader_impl::initializeI(DDS_DataReader *reader) {
  static const char *const METHOD = "DDSDataReader_impl::initializeI";
  // Null when the reader is null or has no user-object area; see the placement operator new above.
  auto *impl = new (reader) DDSDataReader_impl(reader);
  if (impl == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "wrapper");
    return nullptr;
  }
  // Marked before the type support is looked up or called, so that get_wrapperI already finds the
  // wrapper during those steps, and the finalize hook finds it even if one of them fails.
  WrapperArea<DDSDataReader_impl>::mark(impl);
  DDSTypeSupport *typeSupport = typeSupportOf(reader);
  // Without a type support there is no typed reader to give the application. A topic whose type
  // name is not registered with this participant ends here.
  if (typeSupport == nullptr) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_INVALID_s, "user type not registered with participant");
    return nullptr;
  }
  DDSDataReader *typed = nullptr;
  // The type support is outside code and may throw. The exception is turned into a null result, so
  // that it follows the same path as an ordinary failure and the caller still gets to delete the
  // reader.
  try {
    typed = typeSupport->create_datareaderI(impl);
  } catch (...) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "exception thrown by a type support");
    typed = nullptr;
  }
  // Stored even when null; the finalize hook then deletes a null pointer, which does nothing.
  impl->typedReader_ = typed;
  if (typed != nullptr) {
    // From here on get_entity on the reader's status condition returns the typed reader, the same
    // pointer the application receives from creation.
    impl->get_status_condition_implI()->set_entityI(typed);
  }
  return typed;
}

// Makes the reader and its typed reader but does not enable it. need_enable is filled in by the
// function interface and tells the caller whether enabling is still to be done, which lets the
// caller finish its own work on the reader first.
DDSDataReader *DDSDataReader_impl::create_disabledI(DDS_Subscriber *subscriber, DDS_Boolean *need_enable,
                                                    DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                                    DDSDataReaderListener *listener, DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDataReader_impl::create_disabledI";
  // One null test then covers both a null topic and a topic that has no implementation behind it.
  DDSTopicDescription_impl *description = topic != nullptr ? topic->get_implI() : nullptr;
  if (description == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "topic");
    return nullptr;
  }
  const DDS_DataReaderListener record = listener_recordI(listener);
  DDS_DataReader *reader = DDS_Subscriber_create_datareader_disabledI(
      subscriber, need_enable, description->get_c_topic_descriptionI(), &qos,
      listener != nullptr ? &record : nullptr, mask);
  if (reader == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "reader");
    return nullptr;
  }
  // The reader exists from this point, so each failure after it has to delete the reader again.
  DDSDataReader *typed = initializeI(reader);
  if (typed == nullptr) {
    // A reader without its typed reader is unreachable through this interface: it goes again
    // rather than stay behind in its subscriber.
    if (DDS_Subscriber_delete_datareader(subscriber, reader) != DDS_RETCODE_OK) {
      // A failed deletion is only logged; the caller gets null in either case, since the typed
      // reader could not be made.
      DDSLog_error(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "reader");
    }
    return nullptr;
  }
  return typed;
}

// Creation in two steps: create_disabledI, then enable if it asked for that. The application gets
// either a complete reader or null.
DDSDataReader *DDSDataReader_impl::createI(DDS_Subscriber *subscriber, DDSTopicDescription *topic,
                                           const DDS_DataReaderQos &qos, DDSDataReaderListener *listener,
                                           DDS_StatusMask mask) {
  static const char *const METHOD = "DDSDataReader_impl::createI";
  DDS_Boolean needEnable = DDS_BOOLEAN_FALSE;
  DDSDataReader *typed = create_disabledI(subscriber, &needEnable, topic, qos, listener, mask);
  if (typed == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "reader");
    return nullptr;
  }
  // When needEnable is false, enable is not called and the reader is returned still disabled.
  // Enabling comes last so that the typed reader and the status condition's entity are in place
  // before the reader becomes active.
  if (needEnable && typed->enable() != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "ERROR: Failed to auto-enable entity");
    // typed must not be used after this call, because deleting the reader takes the typed reader
    // with it.
    deleteI(subscriber, from_readerI(typed));
    return nullptr;
  }
  return typed;
}

DDS_ReturnCode_t DDSDataReader_impl::deleteI(DDS_Subscriber *subscriber, DDSDataReader_impl *reader) {
  // Deleting nothing counts as success.
  if (reader == nullptr) return DDS_RETCODE_OK;
  // Neither the wrapper nor the typed reader is deleted here. Both depend on the
  // function-interface reader and are taken down by its finalize hook, and the subscriber's return
  // code goes to the caller unchanged.
  return DDS_Subscriber_delete_datareader(subscriber, reader->get_c_datareaderI());
}

// The finalize hook of readers, given the user-object area itself. The steps must stay in this
// order: take the typed reader out of the wrapper, clear the area, then delete the typed reader.
void DDSDataReader_impl::finalize_user_objectI(void *, void *user_object, REDAWorker *) {
  DDSDataReader_impl *impl = WrapperArea<DDSDataReader_impl>::built(user_object);
  // No wrapper was built in this area, for instance because the reader was made without this
  // interface, so there is nothing to take down.
  if (impl == nullptr) return;
  // Copied to a local because impl must not be touched once the area has been cleared.
  DDSDataReader *typed = impl->typedReader_;
  impl->typedReader_ = nullptr;
  WrapperArea<DDSDataReader_impl>::clear(user_object);
  delete typed;
}

// A plain function with the hook's signature, so that the place which registers it can name it
// without the definition of DDSDataReader_impl. The two functions that follow serve the same end.
void DDSDataReader_impl_finalizeI(void *listener_data, void *user_object, REDAWorker *worker) {
  DDSDataReader_impl::finalize_user_objectI(listener_data, user_object, worker);
}

std::size_t DDSDataReader_impl_get_user_object_sizeI() { return DDSDataReader_impl::get_user_object_sizeI(); }

DDSDataReader *DDSDataReader_impl_typed_reader_ofI(DDS_DataReader *reader) {
  return DDSDataReader_impl::typed_reader_ofI(reader);
}

// ---------------------------------------------------------------------------------------------
// Conditions and indexes

DDSReadCondition *DDSDataReader_impl::create_readcondition(DDS_SampleStateMask sample_states,
                                                           DDS_ViewStateMask view_states,
                                                           DDS_InstanceStateMask instance_states) {
  DDSReadCondition_impl *c = DDSReadCondition_impl::createI(reader_, sample_states, view_states, instance_states);
  // The cast names the part the application is to hold. It is the one get_impl2I returns, so a
  // wait set later gives back the same pointer.
  return c != nullptr ? static_cast<DDSReadCondition *>(c) : nullptr;
}
DDSReadCondition *DDSDataReader_impl::create_readcondition_w_params(const DDS_ReadConditionParams &params) {
  DDSReadCondition_impl *c = DDSReadCondition_impl::create_w_paramsI(reader_, params);
  return c != nullptr ? static_cast<DDSReadCondition *>(c) : nullptr;
}
DDSQueryCondition *DDSDataReader_impl::create_querycondition(DDS_SampleStateMask sample_states,
                                                             DDS_ViewStateMask view_states,
                                                             DDS_InstanceStateMask instance_states,
                                                             const char *query_expression,
                                                             const DDS_StringSeq &query_parameters) {
  DDSQueryCondition_impl *c = DDSQueryCondition_impl::createI(reader_, sample_states, view_states, instance_states,
                                                              query_expression, query_parameters);
  // Here the DDSQueryCondition part is handed out, not the DDSReadCondition part inherited through
  // the read wrapper. The two lie at different addresses in one object.
  return c != nullptr ? static_cast<DDSQueryCondition *>(c) : nullptr;
}
DDSQueryCondition *DDSDataReader_impl::create_querycondition_w_params(const DDS_QueryConditionParams &params) {
  DDSQueryCondition_impl *c = DDSQueryCondition_impl::create_w_paramsI(reader_, params);
  return c != nullptr ? static_cast<DDSQueryCondition *>(c) : nullptr;
}
DDSIndexCondition *DDSDataReader_impl::create_indexcondition(DDS_SampleStateMask sample_states,
                                                             DDS_ViewStateMask view_states,
                                                             DDS_InstanceStateMask instance_states,
                                                             const char *index_name,
                                                             const DDS_SampleInfo *sample_info) {
  DDSIndexCondition_impl *c = DDSIndexCondition_impl::createI(reader_, sample_states, view_states, instance_states,
                                                              index_name, sample_info);
  // As with query conditions, the part chosen must agree with get_impl2I of the index wrapper.
  return c != nullptr ? static_cast<DDSIndexCondition *>(c) : nullptr;
}
DDS_ReturnCode_t DDSDataReader_impl::create_index(const char *index_name) {
  // This call orders the index by sequence number, while create_index_2 makes a writer-ordered
  // one. delete_index takes only the name, whichever of the two made the index.
  return DDS_DataReader_create_by_sequence_number_index(reader_, index_name);
}
DDS_ReturnCode_t DDSDataReader_impl::create_index_2(const char *index_name) {
  return DDS_DataReader_create_writer_ordered_index(reader_, index_name);
}
DDS_ReturnCode_t DDSDataReader_impl::delete_index(const char *index_name) {
  return DDS_DataReader_delete_index(reader_, index_name);
}
DDS_ReturnCode_t DDSDataReader_impl::delete_readcondition(DDSReadCondition *condition) {
  // Null is accepted here as nothing to do, unlike in delete_topic_query, which answers null with
  // a bad-parameter code.
  if (condition == nullptr) return DDS_RETCODE_OK;
  // Serves query and index conditions too, since their implementations derive from
  // DDSReadCondition_impl. reader_ goes along so that the deletion is asked of this reader.
  return DDSReadCondition_impl::deleteI(reader_, static_cast<DDSReadCondition_impl *>(condition->get_implI()));
}
DDS_ReturnCode_t DDSDataReader_impl::delete_contained_entities() {
  // Read, query and index wrappers need no pass of their own here, because they live inside the
  // conditions being deleted. Pointers to them that the application still holds are invalid
  // afterwards.
  return DDS_DataReader_delete_contained_entities(reader_);
}

// ---------------------------------------------------------------------------------------------
// Forwarding

DDS_ReturnCode_t DDSDataReader_impl::wait_for_historical_data(const DDS_Duration_t &max_wait) {
  // As in the other forwarders, taking the address of a reference means the function interface is
  // not handed a null argument from here.
  return DDS_DataReader_wait_for_historical_data(reader_, &max_wait);
}
DDS_ReturnCode_t DDSDataReader_impl::acknowledge_sample_w_response(const DDS_SampleInfo &sample_info,
                                                                   const DDS_AckResponseData_t &response_data) {
  return DDS_DataReader_acknowledge_sample_w_response(reader_, &sample_info, &response_data);
}
DDS_ReturnCode_t DDSDataReader_impl::acknowledge_sample(const DDS_SampleInfo &sample_info) {
  return DDS_DataReader_acknowledge_sample(reader_, &sample_info);
}
DDS_ReturnCode_t DDSDataReader_impl::acknowledge_all_w_response(const DDS_AckResponseData_t &response_data) {
  // Response data needs a different function from acknowledge_all, which takes only the reader.
  return DDS_DataReader_acknowledge_allI(reader_, &response_data);
}
DDS_ReturnCode_t DDSDataReader_impl::acknowledge_all() { return DDS_DataReader_acknowledge_all(reader_); }
DDS_ReturnCode_t DDSDataReader_impl::set_last_publication_sequence_number(
    const DDS_InstanceHandle_t &publication_handle, DDS_SequenceNumber_t sequence_number) {
  // sequence_number was passed by value, so the function interface gets the address of a local
  // copy and nothing it might write there would reach the application.
  return DDS_DataReader_set_last_publication_sequence_number(reader_, &publication_handle, 0, &sequence_number);
}
DDS_ReturnCode_t DDSDataReader_impl::get_matched_publications(DDS_InstanceHandleSeq &publication_handles) {
  return DDS_DataReader_get_matched_publications(reader_, &publication_handles);
}
DDS_ReturnCode_t DDSDataReader_impl::get_matched_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                                                  const DDS_InstanceHandle_t &publication_handle) {
  return DDS_DataReader_get_matched_publication_data(reader_, &publication_data, &publication_handle);
}
DDS_ReturnCode_t DDSDataReader_impl::get_matched_publication_participant_data(
    DDS_ParticipantBuiltinTopicData &participant_data, const DDS_InstanceHandle_t &publication_handle) {
  return DDS_DataReader_get_matched_publication_participant_data(reader_, &participant_data, &publication_handle);
}
DDSTopicDescription *DDSDataReader_impl::get_topicdescription() {
  DDS_TopicDescription *description = DDS_DataReader_get_topicdescription(reader_);
  // Two steps: from the function-interface description to its implementation, then to the part the
  // application holds. The null test keeps a missing description out of both.
  return description != nullptr ? DDSTopicDescription_impl::as_application_descriptionI(
                                      DDSTopicDescription_impl::from_c_descriptionI(description))
                                : nullptr;
}
DDSSubscriber *DDSDataReader_impl::get_subscriber() {
  DDS_Subscriber *subscriber = DDS_DataReader_get_subscriber(reader_);
  // Returns the application's own subscriber object, found from the function-interface subscriber,
  // and makes no new one.
  return subscriber != nullptr ? DDSSubscriber_impl_interface_ofI(subscriber) : nullptr;
}
DDS_ReturnCode_t DDSDataReader_impl::get_sample_rejected_status(DDS_SampleRejectedStatus &status) {
  // The status is written straight into the caller's structure, here and in the status getters
  // below, so its contents count only when the return code is DDS_RETCODE_OK.
  return DDS_DataReader_get_sample_rejected_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_liveliness_changed_status(DDS_LivelinessChangedStatus &status) {
  return DDS_DataReader_get_liveliness_changed_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_requested_deadline_missed_status(DDS_RequestedDeadlineMissedStatus &status) {
  return DDS_DataReader_get_requested_deadline_missed_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_requested_incompatible_qos_status(
    DDS_RequestedIncompatibleQosStatus &status) {
  return DDS_DataReader_get_requested_incompatible_qos_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_sample_lost_status(DDS_SampleLostStatus &status) {
  return DDS_DataReader_get_sample_lost_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_subscription_matched_status(DDS_SubscriptionMatchedStatus &status) {
  return DDS_DataReader_get_subscription_matched_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_datareader_cache_status(DDS_DataReaderCacheStatus &status) {
  return DDS_DataReader_get_datareader_cache_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_datareader_protocol_status(DDS_DataReaderProtocolStatus &status) {
  return DDS_DataReader_get_datareader_protocol_status(reader_, &status);
}
DDS_ReturnCode_t DDSDataReader_impl::get_matched_publication_datareader_protocol_status(
    DDS_DataReaderProtocolStatus &status, const DDS_InstanceHandle_t &publication_handle) {
  return DDS_DataReader_get_matched_publication_datareader_protocol_status(reader_, &status, &publication_handle);
}
DDS_ReturnCode_t DDSDataReader_impl::set_qos(const DDS_DataReaderQos &qos) {
  return DDS_DataReader_set_qos(reader_, &qos);
}
DDS_ReturnCode_t DDSDataReader_impl::get_qos(DDS_DataReaderQos &qos) { return DDS_DataReader_get_qos(reader_, &qos); }
DDS_ReturnCode_t DDSDataReader_impl::set_qos_with_profile(const char *library_name, const char *profile_name) {
  return DDS_DataReader_set_qos_with_profile(reader_, library_name, profile_name);
}
DDS_ReturnCode_t DDSDataReader_impl::set_listener(DDSDataReaderListener *listener, DDS_StatusMask mask) {
  const DDS_DataReaderListener record = listener_recordI(listener);
  // A null listener goes on as a null pointer, so that the function interface sees no listener at
  // all and not a record with empty data. The mask is passed on in both cases.
  return DDS_DataReader_set_listener(reader_, listener != nullptr ? &record : nullptr, mask);
}
DDSDataReaderListener *DDSDataReader_impl::get_listener() {
  // Cleared first, so that listener_data is null if the call succeeds without setting it.
  DDS_DataReaderListener record{};
  // A failure also gives null, so the caller cannot tell it from a reader that has no listener.
  if (DDS_DataReader_get_listenerX(reader_, &record) != DDS_RETCODE_OK) return nullptr;
  // Undoes what listener_recordI did. The cast relies on listener_data having been stored as a
  // DDSDataReaderListener pointer.
  return static_cast<DDSDataReaderListener *>(record.listener_data);
}

// ---------------------------------------------------------------------------------------------
// Topic queries

DDSTopicQuery *DDSDataReader_impl::create_topic_query(const DDS_TopicQuerySelection &selection) {
  DDS_TopicQuery *query = DDS_DataReader_create_topic_query(reader_, &selection);
  // The wrapper is made only after the function interface has accepted the selection; a refused
  // query gives null without one.
  return query != nullptr ? DDSTopicQuery_impl::createI(query) : nullptr;
}
DDS_ReturnCode_t DDSDataReader_impl::delete_topic_query(DDSTopicQuery *topic_query) {
  // Checked before get_implI is called on it. Null is an error here, whereas delete_readcondition
  // lets it pass.
  if (topic_query == nullptr) {
    DDSLog_error(SUB, "DDSDataReader_impl::delete_topic_query", &DDS_LOG_BAD_PARAMETER_s, "topic_query");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  return DDSTopicQuery_impl::deleteI(reader_, topic_query->get_implI());
}
DDSTopicQuery *DDSDataReader_impl::lookup_topic_query(const DDS_GUID_t &guid) {
  DDS_TopicQuery *query = DDS_DataReader_lookup_topic_query(reader_, &guid);
  // Uses the wrapper the query already has and does not make another, so repeated lookups of one
  // guid give the application the same object.
  return query != nullptr ? DDSTopicQuery_impl::get_wrapperI(query) : nullptr;
}
DDS_Boolean DDSDataReader_impl::check_type_nameI(const char *type_name) {
  return DDS_DataReader_check_type_nameI(reader_, type_name);
}

// ---------------------------------------------------------------------------------------------
// Untyped reads, takes and loans

DDS_ReturnCode_t DDSDataReader_impl::read_or_take_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
    DDS_Boolean take) {
  // The typed reader's sequence cannot cross this untyped interface, so its length, maximum,
  // ownership and buffer come as separate arguments. The result comes back through is_loan,
  // received_data and data_count. When is_loan is set the samples are lent, and they must go back
  // through return_loan_untypedI. take decides whether the samples are also removed from the
  // reader.
  return DDS_DataReader_read_or_take_untypedI(reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len,
                                              data_seq_max_len, data_seq_has_ownership,
                                              data_seq_contiguous_buffer_for_copy, data_size, max_samples,
                                              sample_states, view_states, instance_states, take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_w_condition_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples, DDSReadCondition *condition,
    DDS_Boolean take) {
  // cReadCondition dereferences the condition, so null has to be stopped before the call.
  if (condition == nullptr) {
    DDSLog_error(SUB, "DDSDataReader_impl::read_or_take_w_condition_untypedI", &DDS_LOG_BAD_PARAMETER_s,
                 "condition");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // No state masks are passed: the condition carries its own, and a query condition its expression
  // as well.
  return DDS_DataReader_read_or_take_w_condition_untypedI(
      reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len, data_seq_max_len,
      data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, cReadCondition(condition),
      take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_next_sample_untypedI(void *received_data,
                                                                       DDS_SampleInfo &sample_info,
                                                                       DDS_Boolean take) {
  // Writes one sample into memory the caller provides. There is no loan flag among the arguments,
  // so the caller has nothing to return afterwards.
  return DDS_DataReader_read_or_take_next_sample_untypedI(reader_, received_data, &sample_info, take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_instance_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t &a_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take) {
  // Like the plain untyped read, but limited to the one instance named by a_handle.
  return DDS_DataReader_read_or_take_instance_untypedI(
      reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len, data_seq_max_len,
      data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, &a_handle, sample_states,
      view_states, instance_states, take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_instance_w_condition_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t &a_handle, DDSReadCondition *condition, DDS_Boolean take) {
  if (condition == nullptr) {
    DDSLog_error(SUB, "DDSDataReader_impl::read_or_take_instance_w_condition_untypedI", &DDS_LOG_BAD_PARAMETER_s,
                 "condition");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Joins both limits: the samples must belong to a_handle and also satisfy the condition.
  return DDS_DataReader_read_or_take_instance_w_condition_untypedI(
      reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len, data_seq_max_len,
      data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, &a_handle,
      cReadCondition(condition), take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_next_instance_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t &previous_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take) {
  // For walking through the instances. A loop begins with the nil handle, then passes the instance
  // handle of the samples it has just received as previous_handle, and ends when the call reports
  // that there is no data.
  return DDS_DataReader_read_or_take_next_instance_untypedI(
      reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len, data_seq_max_len,
      data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, &previous_handle,
      sample_states, view_states, instance_states, take);
}
DDS_ReturnCode_t DDSDataReader_impl::read_or_take_next_instance_w_condition_untypedI(
    DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
    DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t &previous_handle, DDSReadCondition *condition, DDS_Boolean take) {
  // Same rule as in the other calls with a condition: reject null before its implementation is
  // asked for.
  if (condition == nullptr) {
    DDSLog_error(SUB, "DDSDataReader_impl::read_or_take_next_instance_w_condition_untypedI",
                 &DDS_LOG_BAD_PARAMETER_s, "condition");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Steps to the next instance after previous_handle that has samples satisfying the condition, so
  // instances with no such samples are passed over.
  return DDS_DataReader_read_or_take_next_instance_w_condition_untypedI(
      reader_, &is_loan, &received_data, &data_count, &info_seq, data_seq_len, data_seq_max_len,
      data_seq_has_ownership, data_seq_contiguous_buffer_for_copy, data_size, max_samples, &previous_handle,
      cReadCondition(condition), take);
}
DDS_ReturnCode_t DDSDataReader_impl::return_loan_untypedI(void **received_data, DDS_Long data_count,
                                                          DDS_SampleInfoSeq &info_seq) {
  // Takes back what a lending read handed out. The pointer, the count and the info sequence must
  // be those of the same read, because samples and infos are lent together.
  return DDS_DataReader_return_loan_untypedI(reader_, received_data, data_count, &info_seq);
}
DDS_ReturnCode_t DDSDataReader_impl::get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) {
  // key_holder is a void pointer, so the type cannot be checked here. The typed reader must pass
  // an object of this reader's own type, whose key fields are then filled in from the handle.
  return DDS_DataReader_get_key_value_untypedI(reader_, key_holder, &handle);
}
DDS_InstanceHandle_t DDSDataReader_impl::lookup_instance_untypedI(const void *key_holder) {
  // The opposite of get_key_value_untypedI: it goes from key fields to a handle, and an instance
  // the reader does not know gives the nil handle. Only the key fields of key_holder matter.
  return DDS_DataReader_lookup_instance_untypedI(reader_, key_holder);
}
