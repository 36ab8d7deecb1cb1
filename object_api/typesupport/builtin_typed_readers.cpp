// The typed readers of the built-in types: the template instances, the String reader and what
// the built-in type supports make and delete them through.
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/builtin_common.h"
#include "api/pubsub/data_reader_listener.h"
#include "korvane/dds_log.h"
#include "korvane/dds_string_data_reader.h"
#include "korvane/object_builtin_topic_readers.h"
#include "korvane/object_string_data_reader.h"
#include "object_api/pubsub/condition_impl.h"
#include "object_api/typesupport/builtin_type_supports.h"

// Instantiates the shared reader template for eight built-in types and spells out the String
// reader in full. A type support hands a kind and an untyped reader to
// DDSBuiltinTypedReader_createI, gets a typed object back, and later gives that object to
// DDSBuiltinTypedReader_deleteI. The String reader's data operations turn the object into its C
// reader through cReader, turn references into pointers, and return the C function's code
// unchanged. Conditions are unwrapped through cCondition after a null check, and next-sample calls
// pass through nextSample, which may refuse them. The key operations instead use the untyped calls
// of the base class.
template class TDataReader<DDSParticipantBuiltinTopicDataReaderTraits>;
template class TDataReader<DDSTopicBuiltinTopicDataReaderTraits>;
template class TDataReader<DDSPublicationBuiltinTopicDataReaderTraits>;
template class TDataReader<DDSSubscriptionBuiltinTopicDataReaderTraits>;
template class TDataReader<DDSServiceRequestReaderTraits>;
template class TDataReader<DDSOctetsReaderTraits>;
template class TDataReader<DDSKeyedStringReaderTraits>;
template class TDataReader<DDSKeyedOctetsReaderTraits>;

// DDSDynamicDataReader::narrow reports through this too, so its messages carry the built-in type
// support submodule and not the DynamicData one.
void DDSTypedDataReader_logBadParameterI(const char *name, const char *what) {
  DDSLog_error(DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT, name, &DDS_LOG_BAD_PARAMETER_s, what);
}
void DDSTypedDataReader_logFailureI(const char *name, const char *what) {
  DDSLog_error(DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT, name, &QEX_LOG_ANY_FAILURE_s, what);
}

// The kind must match the type of the untyped reader, since nothing here compares the two. There
// is no default label, so a compiler that checks enum switches can point out a kind added without
// a case.
DDSDataReader *DDSBuiltinTypedReader_createI(DDSBuiltinTypeKind kind, DDSDataReader *untyped_reader) {
  switch (kind) {
    case DDSBuiltinTypeKind::ParticipantBuiltinTopicData:
      return DDSParticipantBuiltinTopicDataDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::TopicBuiltinTopicData:
      return DDSTopicBuiltinTopicDataDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::PublicationBuiltinTopicData:
      return DDSPublicationBuiltinTopicDataDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::SubscriptionBuiltinTopicData:
      return DDSSubscriptionBuiltinTopicDataDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::ServiceRequest:
      return DDSServiceRequestDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::String:
      return DDSStringDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::Octets:
      return DDSOctetsDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::KeyedString:
      return DDSKeyedStringDataReader::createI(untyped_reader);
    case DDSBuiltinTypeKind::KeyedOctets:
      return DDSKeyedOctetsDataReader::createI(untyped_reader);
  }
  // Reached when the kind holds a value outside the cases. The String reader's createI also gives
  // null when allocation fails, so a null result alone does not tell the two apart.
  return nullptr;
}

// Deletes through the base pointer, so every typed reader depends on the base destructor being
// virtual. Null is accepted and does nothing.
void DDSBuiltinTypedReader_deleteI(DDSDataReader *typed_reader) { delete typed_reader; }

// ---------------------------------------------------------------------------------------------
// The String reader

namespace {

constexpr uint32_t STRING_SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;

// The cast makes no run-time check. The type check belongs to narrow, which compares the type name
// before it hands out a DDSStringDataReader.
DDS_StringDataReader *cReader(DDSDataReader *self) {
  // The function interface's typed reader is its untyped reader under the typed name.
  return reinterpret_cast<DDS_StringDataReader *>(self->get_c_datareaderI());
}

// The condition is dereferenced at once, so callers must rule out null first; each _w_condition
// method below does so before it gets here.
DDS_ReadCondition *cCondition(DDSReadCondition *condition) {
  return static_cast<DDSReadCondition_impl *>(condition->get_implI())->get_c_read_conditionI();
}

// The next-sample copy writes the whole text into the caller's buffer, which is only sound for a
// type with a maximum length: without one, the copy would replace the buffer instead.
bool nextSampleHasNoBound(DDSDataReader *self) {
  // Without endpoint data the answer is false, so nextSample goes on to the C function and leaves
  // the outcome to its return code.
  void *endpoint = DDS_DataReader_get_endpoint_dataI(self->get_c_datareaderI());
  // Only the unbounded marker counts as having no bound. If the size comes back as 1024, for
  // example, it differs from the marker, the result is false and the copy is allowed.
  return endpoint != nullptr && DDS_BuiltinType_getAllocSizeI(endpoint) == DDS_BUILTIN_TYPE_UNBOUNDED_SIZE;
}

// Shared body of read_next_sample and take_next_sample; the method argument is the public name, so
// the log shows which of them was called. The caller's buffer must have room for the longest text
// the type allows, because no buffer length is passed along.
DDS_ReturnCode_t nextSample(DDSDataReader *self, const char *method, char *received_data,
                            DDS_SampleInfo &sample_info, DDS_Boolean take) {
  // This test has to come before either C call: on refusal the buffer and the sample info stay
  // untouched, and a take removes nothing from the reader.
  if (nextSampleHasNoBound(self)) {
    DDSLog_error(STRING_SUB, method, &QEX_LOG_PRECONDITION_s,
                 "a String type without maximum length cannot be copied into a caller's buffer");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // A read leaves the sample in the reader, while a take removes it, so a repeated take moves on
  // through the queue.
  return take ? DDS_StringDataReader_take_next_sample(cReader(self), received_data, &sample_info)
              : DDS_StringDataReader_read_next_sample(cReader(self), received_data, &sample_info);
}

}  // namespace

// Gives back the same object under its typed class, or null; nothing is allocated and ownership
// does not change. Null is tested first because the name check is a call on the reader.
DDSStringDataReader *DDSStringDataReader::narrow(DDSDataReader *reader) {
  static const char *const METHOD = "DDSStringDataReader::narrow";
  if (reader == nullptr) {
    DDSTypedDataReader_logBadParameterI(METHOD, "null reader");
    return nullptr;
  }
  if (!reader->check_type_nameI("DDS::String")) {
    DDSTypedDataReader_logBadParameterI(METHOD, "wrong type reader");
    return nullptr;
  }
  // The name check looks at the type, this cast at the C++ class. A reader that has the right type
  // name but is an object of another class gives null here, without a log message.
  return dynamic_cast<DDSStringDataReader *>(reader);
}

// The nothrow form turns a failed allocation into a null result instead of an exception, and
// DDSBuiltinTypedReader_createI passes that null on.
DDSStringDataReader *DDSStringDataReader::createI(DDSDataReader *untyped_reader) {
  return new (std::nothrow) DDSStringDataReader(untyped_reader);
}

// Null is accepted and also gives OK, since deleting a null pointer does nothing.
DDS_ReturnCode_t DDSStringDataReader::deleteI(DDSStringDataReader *reader) {
  delete reader;
  return DDS_RETCODE_OK;
}

// The samples stay in the reader and can be read again. If the sequences come in without storage
// of their own, the middleware lends its buffers, and that loan must go back through return_loan
// with the same two sequences.
DDS_ReturnCode_t DDSStringDataReader::read(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                           DDS_Long max_samples, DDS_SampleStateMask sample_states,
                                           DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_read(cReader(this), &received_data, &info_seq, max_samples, sample_states, view_states,
                                   instance_states);
}
// Works as read does, loans included, but the returned samples leave the reader, so a later read
// or take does not see them again.
DDS_ReturnCode_t DDSStringDataReader::take(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                           DDS_Long max_samples, DDS_SampleStateMask sample_states,
                                           DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_take(cReader(this), &received_data, &info_seq, max_samples, sample_states, view_states,
                                   instance_states);
}
// The condition carries the sample, view and instance states to match, which is why no masks are
// passed.
DDS_ReturnCode_t DDSStringDataReader::read_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                       DDS_Long max_samples, DDSReadCondition *condition) {
  // cCondition would dereference the null pointer, so it is refused here, before the sequences are
  // touched.
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_read_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                               cCondition(condition));
}
DDS_ReturnCode_t DDSStringDataReader::take_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                       DDS_Long max_samples, DDSReadCondition *condition) {
  // The early return comes before the C call, so a null condition takes no samples out of the
  // reader.
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_take_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                               cCondition(condition));
}
// The text is copied into the caller's own buffer, so there is no loan to return afterwards.
DDS_ReturnCode_t DDSStringDataReader::read_next_sample(char *received_data, DDS_SampleInfo &sample_info) {
  return nextSample(this, "DDSStringDataReader::read_next_sample", received_data, sample_info, DDS_BOOLEAN_FALSE);
}
// When nextSample refuses an unbounded type, the sample remains in the reader and can still be
// fetched with take, which uses sequences.
DDS_ReturnCode_t DDSStringDataReader::take_next_sample(char *received_data, DDS_SampleInfo &sample_info) {
  return nextSample(this, "DDSStringDataReader::take_next_sample", received_data, sample_info, DDS_BOOLEAN_TRUE);
}
// Limits read to the samples of the one instance that the handle names; the three masks then
// filter within that instance.
DDS_ReturnCode_t DDSStringDataReader::read_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                    DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                    DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_read_instance(cReader(this), &received_data, &info_seq, max_samples, &a_handle,
                                            sample_states, view_states, instance_states);
}
DDS_ReturnCode_t DDSStringDataReader::take_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                    DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                    DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_take_instance(cReader(this), &received_data, &info_seq, max_samples, &a_handle,
                                            sample_states, view_states, instance_states);
}
// Two filters work together: the handle picks the instance, and the condition supplies the states
// its samples must have.
DDS_ReturnCode_t DDSStringDataReader::read_instance_w_condition(DDS_StringSeq &received_data,
                                                                DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                                                const DDS_InstanceHandle_t &a_handle,
                                                                DDSReadCondition *condition) {
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_read_instance_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                                        &a_handle, cCondition(condition));
}
DDS_ReturnCode_t DDSStringDataReader::take_instance_w_condition(DDS_StringSeq &received_data,
                                                                DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                                                const DDS_InstanceHandle_t &a_handle,
                                                                DDSReadCondition *condition) {
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_take_instance_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                                        &a_handle, cCondition(condition));
}
// Serves to walk the instances in handle order. Start with the nil handle, pass the instance
// handle from the returned sample info as the next previous_handle, and stop when the result is
// "no data".
DDS_ReturnCode_t DDSStringDataReader::read_next_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                         DDS_Long max_samples,
                                                         const DDS_InstanceHandle_t &previous_handle,
                                                         DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_read_next_instance(cReader(this), &received_data, &info_seq, max_samples,
                                                 &previous_handle, sample_states, view_states, instance_states);
}
// The walk also works while taking: the previous handle only marks a position in the order, so
// that instance need not have samples left.
DDS_ReturnCode_t DDSStringDataReader::take_next_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                         DDS_Long max_samples,
                                                         const DDS_InstanceHandle_t &previous_handle,
                                                         DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states) {
  return DDS_StringDataReader_take_next_instance(cReader(this), &received_data, &info_seq, max_samples,
                                                 &previous_handle, sample_states, view_states, instance_states);
}
// The same walk over instances, with the condition in place of the masks. Pass the same condition
// at each step, or the walk will mix different selections.
DDS_ReturnCode_t DDSStringDataReader::read_next_instance_w_condition(DDS_StringSeq &received_data,
                                                                     DDS_SampleInfoSeq &info_seq,
                                                                     DDS_Long max_samples,
                                                                     const DDS_InstanceHandle_t &previous_handle,
                                                                     DDSReadCondition *condition) {
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_read_next_instance_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                                             &previous_handle, cCondition(condition));
}
DDS_ReturnCode_t DDSStringDataReader::take_next_instance_w_condition(DDS_StringSeq &received_data,
                                                                     DDS_SampleInfoSeq &info_seq,
                                                                     DDS_Long max_samples,
                                                                     const DDS_InstanceHandle_t &previous_handle,
                                                                     DDSReadCondition *condition) {
  if (condition == nullptr) return DDS_RETCODE_BAD_PARAMETER;
  return DDS_StringDataReader_take_next_instance_w_condition(cReader(this), &received_data, &info_seq, max_samples,
                                                             &previous_handle, cCondition(condition));
}
// Both sequences must be the pair that one read or take on this reader filled; they are returned
// together, not one by one.
DDS_ReturnCode_t DDSStringDataReader::return_loan(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq) {
  return DDS_StringDataReader_return_loan(cReader(this), &received_data, &info_seq);
}
// A String sample is itself a char pointer, so the untyped call gets the address of that pointer.
// The parameter is a reference, which makes it the address of the caller's own variable.
DDS_ReturnCode_t DDSStringDataReader::get_key_value(char *&key_holder, const DDS_InstanceHandle_t &handle) {
  return DDSDataReader::get_key_value_untypedI(&key_holder, handle);
}
// Passes the address of the caller's pointer, as get_key_value does, because the untyped call
// expects the address of a sample and not the text itself.
DDS_InstanceHandle_t DDSStringDataReader::lookup_instance(char *&key_holder) {
  return DDSDataReader::lookup_instance_untypedI(&key_holder);
}
