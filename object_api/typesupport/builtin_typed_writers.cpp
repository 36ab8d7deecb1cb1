// The typed writers of the built-in types: which class each built-in type support makes, the
// String writer's operations and the checks every typed writer's narrow makes.
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_string_data_writer.h"
#include "korvane/object_typed_data_writer.h"
#include "object_api/typesupport/builtin_type_supports.h"

// Makes and deletes the typed writers of the built-in types and builds the String writer on the
// untyped operations of its base class. Narrowing has two steps: this check logs and refuses a
// null writer or a wrong type name, testing null first because the name check is a call on the
// writer; then the class's own narrow does the dynamic_cast and reports failure through
// DDSTypedDataWriter_log_wrong_typeI. The String operations hand down the address of the text
// pointer, since a String sample is itself a pointer.
bool DDSTypedDataWriter_check_narrowI(DDSDataWriter *writer, const char *type_name, const char *method,
                                      uint32_t submodule) {
  if (writer == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_BAD_PARAMETER_s, "null writer");
    return false;
  }
  if (!writer->check_type_nameI(type_name)) {
    DDSLog_error(submodule, method, &DDS_LOG_BAD_PARAMETER_s, "wrong type writer");
    return false;
  }
  return true;
}

// Separate from the check above because the cast needs the target class, which only each narrow
// knows. The text equals that of a name mismatch, so the log does not tell the two cases apart.
void DDSTypedDataWriter_log_wrong_typeI(const char *method, uint32_t submodule) {
  DDSLog_error(submodule, method, &DDS_LOG_BAD_PARAMETER_s, "wrong type writer");
}

DDSDataWriter *DDSBuiltinTypedWriter_createI(DDSBuiltinTypeKind kind, DDSDataWriter *untyped_writer) {
  switch (kind) {
    // Four kinds share one writer class here, while on the reader side each of them has a class of
    // its own.
    case DDSBuiltinTypeKind::ParticipantBuiltinTopicData:
    case DDSBuiltinTypeKind::TopicBuiltinTopicData:
    case DDSBuiltinTypeKind::PublicationBuiltinTopicData:
    case DDSBuiltinTypeKind::SubscriptionBuiltinTopicData:
      return DDSDummyDataWriter::createI(untyped_writer);
    case DDSBuiltinTypeKind::ServiceRequest:
      return DDSServiceRequestDataWriter::createI(untyped_writer);
    case DDSBuiltinTypeKind::String:
      return DDSStringDataWriter::createI(untyped_writer);
    case DDSBuiltinTypeKind::Octets:
      return DDSOctetsDataWriter::createI(untyped_writer);
    case DDSBuiltinTypeKind::KeyedString:
      return DDSKeyedStringDataWriter::createI(untyped_writer);
    case DDSBuiltinTypeKind::KeyedOctets:
      return DDSKeyedOctetsDataWriter::createI(untyped_writer);
  }
  // A kind outside the cases gives null, so callers must test the result.
  return nullptr;
}

// Every typed writer class deletes alike, through the virtual destructor.
void DDSBuiltinTypedWriter_deleteI(DDSDataWriter *typed_writer) { DDSStringDataWriter::deleteI(typed_writer); }

// ---------------------------------------------------------------------------------------------
// The String writer

DDSStringDataWriter *DDSStringDataWriter::narrow(DDSDataWriter *writer) {
  static const char *const METHOD = "DDSStringDataWriter::narrow";
  // The String writer's narrow logs under the plugin submodule, whereas the String reader's logs
  // under the type support one; a log filter set for one does not cover the other.
  constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_PLUGIN;
  // The check has already logged its reason, so this path returns without a second message.
  if (!DDSTypedDataWriter_check_narrowI(writer, "DDS::String", METHOD, SUB)) {
    return nullptr;
  }
  auto *typed = dynamic_cast<DDSStringDataWriter *>(writer);
  // Reached with null only when the type name matched but the object is of another class. With
  // this line, every null result of narrow leaves exactly one message.
  if (typed == nullptr) DDSTypedDataWriter_log_wrong_typeI(METHOD, SUB);
  return typed;
}

// Gives null, not an exception, when memory runs out.
DDSStringDataWriter *DDSStringDataWriter::createI(DDSDataWriter *untyped_writer) {
  return new (std::nothrow) DDSStringDataWriter(untyped_writer);
}

// Takes the base class, not the String writer, so that DDSBuiltinTypedWriter_deleteI can use it
// for every kind. Null is accepted and gives OK.
DDS_ReturnCode_t DDSStringDataWriter::deleteI(DDSDataWriter *writer) {
  delete writer;
  return DDS_RETCODE_OK;
}

// The address passed is that of this function's own parameter, so it is good only until the call
// returns. The same holds for the other operations below that take the text pointer by value.
DDS_InstanceHandle_t DDSStringDataWriter::register_instance(const char *instance) {
  return DDSDataWriter::register_instance_untypedI(&instance);
}
DDS_InstanceHandle_t DDSStringDataWriter::register_instance_w_timestamp(const char *instance,
                                                                        const DDS_Time_t &source_timestamp) {
  return DDSDataWriter::register_instance_w_timestamp_untypedI(&instance, source_timestamp);
}
// The parameters travel by non-const reference, so the base call is able to write into the
// caller's structure.
DDS_InstanceHandle_t DDSStringDataWriter::register_instance_w_params(const char *instance, DDS_WriteParams_t &params) {
  return DDSDataWriter::register_instance_w_params_untypedI(&instance, params);
}
DDS_ReturnCode_t DDSStringDataWriter::unregister_instance(const char *instance, const DDS_InstanceHandle_t &handle) {
  return DDSDataWriter::unregister_instance_untypedI(&instance, handle);
}
DDS_ReturnCode_t DDSStringDataWriter::unregister_instance_w_timestamp(const char *instance,
                                                                      const DDS_InstanceHandle_t &handle,
                                                                      const DDS_Time_t &source_timestamp) {
  return DDSDataWriter::unregister_instance_w_timestamp_untypedI(&instance, handle, source_timestamp);
}
// Has no handle argument, unlike the two forms above; whatever is needed beyond the text must come
// from params.
DDS_ReturnCode_t DDSStringDataWriter::unregister_instance_w_params(const char *instance, DDS_WriteParams_t &params) {
  return DDSDataWriter::unregister_instance_w_params_untypedI(&instance, params);
}
DDS_ReturnCode_t DDSStringDataWriter::write(const char *data, const DDS_InstanceHandle_t &handle) {
  return DDSDataWriter::write_untypedI(&data, handle);
}
DDS_ReturnCode_t DDSStringDataWriter::write_w_timestamp(const char *data, const DDS_InstanceHandle_t &handle,
                                                        const DDS_Time_t &source_timestamp) {
  return DDSDataWriter::write_w_timestamp_untypedI(&data, handle, source_timestamp);
}
DDS_ReturnCode_t DDSStringDataWriter::write_w_params(const char *data, DDS_WriteParams_t &params) {
  return DDSDataWriter::write_w_params_untypedI(&data, params);
}
// Disposing declares the instance itself gone, while unregistering only says that this writer will
// no longer update it.
DDS_ReturnCode_t DDSStringDataWriter::dispose(const char *instance, const DDS_InstanceHandle_t &handle) {
  return DDSDataWriter::dispose_untypedI(&instance, handle);
}
DDS_ReturnCode_t DDSStringDataWriter::dispose_w_timestamp(const char *instance, const DDS_InstanceHandle_t &handle,
                                                          const DDS_Time_t &source_timestamp) {
  return DDSDataWriter::dispose_w_timestamp_untypedI(&instance, handle, source_timestamp);
}
DDS_ReturnCode_t DDSStringDataWriter::dispose_w_params(const char *instance, DDS_WriteParams_t &params) {
  return DDSDataWriter::dispose_w_params_untypedI(&instance, params);
}
// The parameter is a reference, so the base call gets the address of the caller's own pointer and
// can fill in the key through it.
DDS_ReturnCode_t DDSStringDataWriter::get_key_value(char *&key_holder, const DDS_InstanceHandle_t &handle) {
  return DDSDataWriter::get_key_value_untypedI(&key_holder, handle);
}
DDS_InstanceHandle_t DDSStringDataWriter::lookup_instance(const char *key_holder) {
  return DDSDataWriter::lookup_instance_untypedI(&key_holder);
}
