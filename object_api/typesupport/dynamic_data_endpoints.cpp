// The typed DynamicData reader and writer, and the slots through which the DynamicData type
// supports make and delete them.
#include "korvane/object_dynamic_data_endpoints.h"

#include <new>

#include "api/base/api_log.h"
#include "api/dynamic_data/dynamic_data_plugin.h"
#include "korvane/dds_log.h"
#include "korvane/object_domain_participant.h"
#include "korvane/object_publisher.h"
#include "korvane/object_subscriber.h"
#include "korvane/object_topic.h"
#include "object_api/typesupport/dynamic_data_endpoints.h"

// Instantiates the reader and writer templates for DynamicData and adds narrowing, creation and
// deletion, and samples that fit an endpoint's type. The type supports come in through the four
// slot functions at the end, which forward to the static createI and deleteI methods. To make a
// sample, create_data_exp goes from the endpoint to its type name and to its participant, then
// asks the participant for the type code of that name. A missing link is logged by name and gives
// null. The caller owns the sample and gives it back through delete_data.
template class TDataReader<DDSDynamicDataReaderTraits>;
template class TDataWriter<DDSDynamicDataWriterTraits>;

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DYNAMIC_DATA;
// Narrow failures use this mask on the writer side because the reader's logging helper has the
// same one built in; both narrows therefore log alike.
constexpr uint32_t NARROW_SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;

// Returns a null sample pointer so that each step of create_data_exp can log and leave in a single
// statement.
DDS_DynamicData *missing(const char *method, const char *what) {
  DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, what);
  return nullptr;
}

// The type must not be null; both callers have checked it by then. A failed allocation is logged
// here, so callers can return the result as it is.
DDS_DynamicData *allocate(const char *method, const DDS_TypeCode *type, const DDS_DynamicDataProperty_t &property) {
  auto *sample = new (std::nothrow) DDS_DynamicData(type, property);
  if (sample == nullptr) DDSLog_error(SUB, method, &DDS_LOG_CREATE_FAILURE_s, "data");
  return sample;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The reader

DDSDynamicDataReader::~DDSDynamicDataReader() = default;

DDSDynamicDataReader *DDSDynamicDataReader::narrow(DDSDataReader *reader) {
  static const char *const METHOD = "TDataReader::narrow";
  if (reader == nullptr) {
    DDSTypedDataReader_logBadParameterI(METHOD, "null reader");
    return nullptr;
  }
  // The cast is tried only if the type name matches. A wrong name and a wrong class both end as
  // null here and share the one message below, unlike in the String reader, where a failed cast is
  // silent.
  auto *typed = reader->check_type_nameI(DDS_DYNAMIC_DATA_ENDPOINT_TYPE_NAME)
                    ? dynamic_cast<DDSDynamicDataReader *>(reader)
                    : nullptr;
  if (typed == nullptr) DDSTypedDataReader_logBadParameterI(METHOD, "wrong type reader");
  return typed;
}

DDSDynamicDataReader *DDSDynamicDataReader::createI(DDSDataReader *untyped_reader) {
  return new (std::nothrow) DDSDynamicDataReader(untyped_reader);
}

// Takes the base class because the slot function holds only a DDSDataReader pointer; null gives
// OK.
DDS_ReturnCode_t DDSDynamicDataReader::deleteI(DDSDataReader *reader) {
  delete reader;
  return DDS_RETCODE_OK;
}

// Each link is tested before the next call uses it, and the logged word tells where the chain
// broke.
DDS_DynamicData *DDSDynamicDataReader::create_data_exp(const DDS_DynamicDataProperty_t &property) {
  static const char *const METHOD = "DDSDynamicDataReader::create_data_exp";
  DDSTopicDescription *description = get_topicdescription();
  if (description == nullptr) return missing(METHOD, "topic");
  const char *typeName = description->get_type_name();
  if (typeName == nullptr) return missing(METHOD, "typename");
  DDSSubscriber *subscriber = get_subscriber();
  if (subscriber == nullptr) return missing(METHOD, "subscriber");
  DDSDomainParticipant *participant = subscriber->get_participant();
  if (participant == nullptr) return missing(METHOD, "participant");
  // The type name is the lookup key: for a topic whose type name is "Shape", the participant is
  // asked for the type code of "Shape".
  const DDS_TypeCode *type = participant->get_typecode(typeName);
  if (type == nullptr) return missing(METHOD, "typecode");
  return allocate(METHOD, type, property);
}

// Counterpart of create_data_exp, whose samples come from new and so must end in delete. Null is
// ignored.
void DDSDynamicDataReader::delete_data(DDS_DynamicData *sample) { delete sample; }

// ---------------------------------------------------------------------------------------------
// The writer

DDSDynamicDataWriter::~DDSDynamicDataWriter() = default;

DDSDynamicDataWriter *DDSDynamicDataWriter::narrow(DDSDataWriter *writer) {
  static const char *const METHOD = "TDataWriter::narrow";
  if (!DDSTypedDataWriter_check_narrowI(writer, DDS_DYNAMIC_DATA_ENDPOINT_TYPE_NAME, METHOD, NARROW_SUB)) {
    return nullptr;
  }
  auto *typed = dynamic_cast<DDSDynamicDataWriter *>(writer);
  // The name check logs its own failures, so this message appears only when the name matched but
  // the class did not.
  if (typed == nullptr) DDSTypedDataWriter_log_wrong_typeI(METHOD, NARROW_SUB);
  return typed;
}

DDSDynamicDataWriter *DDSDynamicDataWriter::createI(DDSDataWriter *untyped_writer) {
  return new (std::nothrow) DDSDynamicDataWriter(untyped_writer);
}

DDS_ReturnCode_t DDSDynamicDataWriter::deleteI(DDSDataWriter *writer) {
  delete writer;
  return DDS_RETCODE_OK;
}

DDS_DynamicData *DDSDynamicDataWriter::create_data_exp(const DDS_DynamicDataProperty_t &property) {
  static const char *const METHOD = "DDSDynamicDataWriter::create_data_exp";
  DDSTopic *topic = get_topic();
  if (topic == nullptr) return missing(METHOD, "topic");
  // The cast goes up to the topic description, the same interface from which the reader gets its
  // type name.
  const char *typeName = static_cast<DDSTopicDescription *>(topic)->get_type_name();
  if (typeName == nullptr) return missing(METHOD, "typename");
  // The writer reaches its participant through the publisher, as the reader does through the
  // subscriber; from there on the two chains are the same.
  DDSPublisher *publisher = get_publisher();
  if (publisher == nullptr) return missing(METHOD, "publisher");
  DDSDomainParticipant *participant = publisher->get_participant();
  if (participant == nullptr) return missing(METHOD, "participant");
  const DDS_TypeCode *type = participant->get_typecode(typeName);
  if (type == nullptr) return missing(METHOD, "typecode");
  return allocate(METHOD, type, property);
}

void DDSDynamicDataWriter::delete_data(DDS_DynamicData *sample) { delete sample; }

// ---------------------------------------------------------------------------------------------
// The type supports' slots

DDSDataReader *DDSDynamicDataTypedReader_createI(DDSDataReader *untyped_reader) {
  return DDSDynamicDataReader::createI(untyped_reader);
}
DDSDataWriter *DDSDynamicDataTypedWriter_createI(DDSDataWriter *untyped_writer) {
  return DDSDynamicDataWriter::createI(untyped_writer);
}
// The return code can be dropped because deleteI returns OK on its only path.
void DDSDynamicDataTypedReader_deleteI(DDSDataReader *typed_reader) { (void)DDSDynamicDataReader::deleteI(typed_reader); }
void DDSDynamicDataTypedWriter_deleteI(DDSDataWriter *typed_writer) { (void)DDSDynamicDataWriter::deleteI(typed_writer); }
