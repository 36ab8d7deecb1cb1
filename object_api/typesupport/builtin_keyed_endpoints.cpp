// The forms the Octets, KeyedString and KeyedOctets readers and writers add to the typed
// templates: each builds a sample on the stack that borrows the caller's key, value text or bytes
// for the one untyped call and lets go of them before the sample is destroyed, so that nothing of
// the caller's is ever freed or kept.
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_builtin_data_writers.h"
#include "korvane/object_builtin_topic_readers.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
constexpr const char *WRITER_NARROW = "TDataWriter::narrow";
constexpr const char *READER_NARROW = "TDataReader::narrow";

// The value of the keyed-string samples that only name an instance: the serialization refuses a
// null value.
char g_emptyText[] = "";

// A KeyedString sample over the caller's key and value; both are let go before the sample's own
// destructor runs.
struct BorrowedKeyedString {
  DDS_KeyedString sample;
  BorrowedKeyedString(const char *key, const char *value) {
    sample.key = const_cast<char *>(key);
    sample.value = const_cast<char *>(value);
  }
  ~BorrowedKeyedString() {
    sample.key = nullptr;
    sample.value = nullptr;
  }
  BorrowedKeyedString(const BorrowedKeyedString &) = delete;
  BorrowedKeyedString &operator=(const BorrowedKeyedString &) = delete;
};

// A KeyedOctets sample over the caller's key and bytes (none: an empty payload), let go alike.
struct BorrowedKeyedOctets {
  DDS_KeyedOctets sample;
  BorrowedKeyedOctets(const char *key, const DDS_Octet *octets, DDS_Long length) {
    sample.key = const_cast<char *>(key);
    sample.length = length;
    sample.value = const_cast<DDS_Octet *>(octets);
  }
  ~BorrowedKeyedOctets() {
    sample.key = nullptr;
    sample.value = nullptr;
  }
  BorrowedKeyedOctets(const BorrowedKeyedOctets &) = delete;
  BorrowedKeyedOctets &operator=(const BorrowedKeyedOctets &) = delete;
};

struct BorrowedOctets {
  DDS_Octets sample;
  BorrowedOctets(const DDS_Octet *octets, DDS_Long length) {
    sample.length = length;
    sample.value = const_cast<DDS_Octet *>(octets);
  }
  ~BorrowedOctets() { sample.value = nullptr; }
  BorrowedOctets(const BorrowedOctets &) = delete;
  BorrowedOctets &operator=(const BorrowedOctets &) = delete;
};

// The payload of an octet sequence in sample (DDS_Octets or DDS_KeyedOctets): its contiguous
// buffer borrowed, or else (a discontiguous loan, or no buffer at all) a temporary copy of its
// elements, freed here. False, logged under method, when the copy cannot be made.
template <typename Sample>
class SequencePayload {
 public:
  SequencePayload(Sample &sample, const DDS_OctetSeq &octets, const char *method) : sample_(sample) {
    sample_.length = octets.length();
    const DDS_Octet *contiguous = octets.get_contiguous_buffer();
    if (contiguous != nullptr) {
      sample_.value = const_cast<DDS_Octet *>(contiguous);
      ok_ = true;
      return;
    }
    const size_t count = sample_.length > 0 ? static_cast<size_t>(sample_.length) : 0;
    // A zero-length copy still gets a block, as every octet buffer does.
    if (QEXOsapiHeap_allocateArray(&temporary_, count == 0 ? 1 : count, "DDS_Octet") == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_OUT_OF_RESOURCES_s, "initializing sample");
      sample_.value = nullptr;
      return;
    }
    for (DDS_Long i = 0; i < sample_.length; ++i) temporary_[i] = octets[i];
    sample_.value = temporary_;
    ok_ = true;
  }
  ~SequencePayload() {
    if (temporary_ != nullptr) QEXOsapiHeap_freeArray(temporary_);
    sample_.value = nullptr;
  }
  SequencePayload(const SequencePayload &) = delete;
  SequencePayload &operator=(const SequencePayload &) = delete;
  bool ok() const { return ok_; }

 private:
  Sample &sample_;
  DDS_Octet *temporary_ = nullptr;
  bool ok_ = false;
};

// The key forms of get_key_value: a null buffer would make the key copy allocate a text of its own
// that no one hands back.
bool keyBufferGiven(const char *key, const char *method) {
  if (key != nullptr) return true;
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "key");
  return false;
}

template <typename Typed>
Typed *narrowWriter(DDSDataWriter *writer, const char *type_name) {
  if (!DDSTypedDataWriter_check_narrowI(writer, type_name, WRITER_NARROW, SUB)) return nullptr;
  auto *typed = dynamic_cast<Typed *>(writer);
  if (typed == nullptr) DDSTypedDataWriter_log_wrong_typeI(WRITER_NARROW, SUB);
  return typed;
}

template <typename Typed>
Typed *narrowReader(DDSDataReader *reader, const char *type_name) {
  if (reader == nullptr) {
    DDSTypedDataReader_logBadParameterI(READER_NARROW, "null reader");
    return nullptr;
  }
  if (!reader->check_type_nameI(type_name)) {
    DDSTypedDataReader_logBadParameterI(READER_NARROW, "wrong type reader");
    return nullptr;
  }
  auto *typed = dynamic_cast<Typed *>(reader);
  if (typed == nullptr) DDSTypedDataReader_logBadParameterI(READER_NARROW, "wrong type reader");
  return typed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The Octets writer

DDSOctetsDataWriter *DDSOctetsDataWriter::narrow(DDSDataWriter *writer) {
  return narrowWriter<DDSOctetsDataWriter>(writer, "DDS::Octets");
}
DDSOctetsDataWriter *DDSOctetsDataWriter::createI(DDSDataWriter *untyped_writer) {
  return new (std::nothrow) DDSOctetsDataWriter(untyped_writer);
}
DDS_ReturnCode_t DDSOctetsDataWriter::deleteI(DDSDataWriter *writer) {
  delete writer;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDSOctetsDataWriter::write(const DDS_OctetSeq &octets, const DDS_InstanceHandle_t &handle) {
  BorrowedOctets temp(nullptr, 0);
  SequencePayload<DDS_Octets> payload(temp.sample, octets, "DDSOctetsDataWriter::write");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSOctetsDataWriter::write(const DDS_Octet *octets, DDS_Long length,
                                            const DDS_InstanceHandle_t &handle) {
  BorrowedOctets temp(octets, length);
  return DDSDataWriter::write_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSOctetsDataWriter::write_w_timestamp(const DDS_OctetSeq &octets, const DDS_InstanceHandle_t &handle,
                                                        const DDS_Time_t &source_timestamp) {
  BorrowedOctets temp(nullptr, 0);
  SequencePayload<DDS_Octets> payload(temp.sample, octets, "DDSOctetsDataWriter::write_w_timestamp");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSOctetsDataWriter::write_w_timestamp(const DDS_Octet *octets, DDS_Long length,
                                                        const DDS_InstanceHandle_t &handle,
                                                        const DDS_Time_t &source_timestamp) {
  BorrowedOctets temp(octets, length);
  return DDSDataWriter::write_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSOctetsDataWriter::write_w_params(const DDS_OctetSeq &octets, DDS_WriteParams_t &params) {
  BorrowedOctets temp(nullptr, 0);
  SequencePayload<DDS_Octets> payload(temp.sample, octets, "DDSOctetsDataWriter::write_w_params");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSOctetsDataWriter::write_w_params(const DDS_Octet *octets, DDS_Long length,
                                                     DDS_WriteParams_t &params) {
  BorrowedOctets temp(octets, length);
  return DDSDataWriter::write_w_params_untypedI(&temp.sample, params);
}

// ---------------------------------------------------------------------------------------------
// The KeyedString writer and reader

DDSKeyedStringDataWriter *DDSKeyedStringDataWriter::narrow(DDSDataWriter *writer) {
  return narrowWriter<DDSKeyedStringDataWriter>(writer, "DDS::KeyedString");
}
DDSKeyedStringDataWriter *DDSKeyedStringDataWriter::createI(DDSDataWriter *untyped_writer) {
  return new (std::nothrow) DDSKeyedStringDataWriter(untyped_writer);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::deleteI(DDSDataWriter *writer) {
  delete writer;
  return DDS_RETCODE_OK;
}

DDS_InstanceHandle_t DDSKeyedStringDataWriter::register_instance(const char *key) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::register_instance_untypedI(&temp.sample);
}
DDS_InstanceHandle_t DDSKeyedStringDataWriter::register_instance_w_timestamp(const char *key,
                                                                             const DDS_Time_t &source_timestamp) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::register_instance_w_timestamp_untypedI(&temp.sample, source_timestamp);
}
DDS_InstanceHandle_t DDSKeyedStringDataWriter::register_instance_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::register_instance_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::unregister_instance(const char *key, const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::unregister_instance_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::unregister_instance_w_timestamp(const char *key,
                                                                           const DDS_InstanceHandle_t &handle,
                                                                           const DDS_Time_t &source_timestamp) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::unregister_instance_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::unregister_instance_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::unregister_instance_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::write(const char *key, const char *value,
                                                 const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedString temp(key, value);
  return DDSDataWriter::write_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::write_w_timestamp(const char *key, const char *value,
                                                             const DDS_InstanceHandle_t &handle,
                                                             const DDS_Time_t &source_timestamp) {
  BorrowedKeyedString temp(key, value);
  return DDSDataWriter::write_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::write_w_params(const char *key, const char *value,
                                                          DDS_WriteParams_t &params) {
  BorrowedKeyedString temp(key, value);
  return DDSDataWriter::write_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::dispose(const char *key, const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::dispose_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::dispose_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                                               const DDS_Time_t &source_timestamp) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::dispose_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::dispose_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::dispose_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedStringDataWriter::get_key_value(char *key, const DDS_InstanceHandle_t &handle) {
  if (!keyBufferGiven(key, "DDSKeyedStringDataWriter::get_key_value")) return DDS_RETCODE_BAD_PARAMETER;
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::get_key_value_untypedI(&temp.sample, handle);
}
DDS_InstanceHandle_t DDSKeyedStringDataWriter::lookup_instance(const char *key) {
  BorrowedKeyedString temp(key, g_emptyText);
  return DDSDataWriter::lookup_instance_untypedI(&temp.sample);
}

DDSKeyedStringDataReader *DDSKeyedStringDataReader::narrow(DDSDataReader *reader) {
  return narrowReader<DDSKeyedStringDataReader>(reader, "DDS::KeyedString");
}
DDSKeyedStringDataReader *DDSKeyedStringDataReader::createI(DDSDataReader *untyped_reader) {
  return new (std::nothrow) DDSKeyedStringDataReader(untyped_reader);
}
DDS_ReturnCode_t DDSKeyedStringDataReader::deleteI(DDSDataReader *reader) {
  delete reader;
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDSKeyedStringDataReader::get_key_value(char *key, const DDS_InstanceHandle_t &handle) {
  if (!keyBufferGiven(key, "DDSKeyedStringDataReader::get_key_value")) return DDS_RETCODE_BAD_PARAMETER;
  // Neither reader form serializes the value, which stays null.
  BorrowedKeyedString temp(key, nullptr);
  return DDSDataReader::get_key_value_untypedI(&temp.sample, handle);
}
DDS_InstanceHandle_t DDSKeyedStringDataReader::lookup_instance(const char *key) {
  BorrowedKeyedString temp(key, nullptr);
  return DDSDataReader::lookup_instance_untypedI(&temp.sample);
}

// ---------------------------------------------------------------------------------------------
// The KeyedOctets writer and reader

DDSKeyedOctetsDataWriter *DDSKeyedOctetsDataWriter::narrow(DDSDataWriter *writer) {
  return narrowWriter<DDSKeyedOctetsDataWriter>(writer, "DDS::KeyedOctets");
}
DDSKeyedOctetsDataWriter *DDSKeyedOctetsDataWriter::createI(DDSDataWriter *untyped_writer) {
  return new (std::nothrow) DDSKeyedOctetsDataWriter(untyped_writer);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::deleteI(DDSDataWriter *writer) {
  delete writer;
  return DDS_RETCODE_OK;
}

DDS_InstanceHandle_t DDSKeyedOctetsDataWriter::register_instance(const char *key) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::register_instance_untypedI(&temp.sample);
}
DDS_InstanceHandle_t DDSKeyedOctetsDataWriter::register_instance_w_timestamp(const char *key,
                                                                             const DDS_Time_t &source_timestamp) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::register_instance_w_timestamp_untypedI(&temp.sample, source_timestamp);
}
DDS_InstanceHandle_t DDSKeyedOctetsDataWriter::register_instance_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::register_instance_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::unregister_instance(const char *key, const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::unregister_instance_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::unregister_instance_w_timestamp(const char *key,
                                                                           const DDS_InstanceHandle_t &handle,
                                                                           const DDS_Time_t &source_timestamp) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::unregister_instance_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::unregister_instance_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::unregister_instance_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write(const char *key, const DDS_OctetSeq &octets,
                                                 const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  SequencePayload<DDS_KeyedOctets> payload(temp.sample, octets, "DDSKeyedOctetsDataWriter::write");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write(const char *key, const DDS_Octet *octets, DDS_Long length,
                                                 const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedOctets temp(key, octets, length);
  return DDSDataWriter::write_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write_w_timestamp(const char *key, const DDS_OctetSeq &octets,
                                                             const DDS_InstanceHandle_t &handle,
                                                             const DDS_Time_t &source_timestamp) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  SequencePayload<DDS_KeyedOctets> payload(temp.sample, octets, "DDSKeyedOctetsDataWriter::write_w_timestamp");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write_w_timestamp(const char *key, const DDS_Octet *octets,
                                                             DDS_Long length, const DDS_InstanceHandle_t &handle,
                                                             const DDS_Time_t &source_timestamp) {
  BorrowedKeyedOctets temp(key, octets, length);
  return DDSDataWriter::write_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write_w_params(const char *key, const DDS_OctetSeq &octets,
                                                          DDS_WriteParams_t &params) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  SequencePayload<DDS_KeyedOctets> payload(temp.sample, octets, "DDSKeyedOctetsDataWriter::write_w_params");
  if (!payload.ok()) return DDS_RETCODE_OUT_OF_RESOURCES;
  return DDSDataWriter::write_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::write_w_params(const char *key, const DDS_Octet *octets, DDS_Long length,
                                                          DDS_WriteParams_t &params) {
  BorrowedKeyedOctets temp(key, octets, length);
  return DDSDataWriter::write_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::dispose(const char *key, const DDS_InstanceHandle_t &handle) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::dispose_untypedI(&temp.sample, handle);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::dispose_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                                               const DDS_Time_t &source_timestamp) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::dispose_w_timestamp_untypedI(&temp.sample, handle, source_timestamp);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::dispose_w_params(const char *key, DDS_WriteParams_t &params) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::dispose_w_params_untypedI(&temp.sample, params);
}
DDS_ReturnCode_t DDSKeyedOctetsDataWriter::get_key_value(char *key, const DDS_InstanceHandle_t &handle) {
  if (!keyBufferGiven(key, "DDSKeyedOctetsDataWriter::get_key_value")) return DDS_RETCODE_BAD_PARAMETER;
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::get_key_value_untypedI(&temp.sample, handle);
}
DDS_InstanceHandle_t DDSKeyedOctetsDataWriter::lookup_instance(const char *key) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataWriter::lookup_instance_untypedI(&temp.sample);
}

DDSKeyedOctetsDataReader *DDSKeyedOctetsDataReader::narrow(DDSDataReader *reader) {
  return narrowReader<DDSKeyedOctetsDataReader>(reader, "DDS::KeyedOctets");
}
DDSKeyedOctetsDataReader *DDSKeyedOctetsDataReader::createI(DDSDataReader *untyped_reader) {
  return new (std::nothrow) DDSKeyedOctetsDataReader(untyped_reader);
}
DDS_ReturnCode_t DDSKeyedOctetsDataReader::deleteI(DDSDataReader *reader) {
  delete reader;
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDSKeyedOctetsDataReader::get_key_value(char *key, const DDS_InstanceHandle_t &handle) {
  if (!keyBufferGiven(key, "DDSKeyedOctetsDataReader::get_key_value")) return DDS_RETCODE_BAD_PARAMETER;
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataReader::get_key_value_untypedI(&temp.sample, handle);
}
DDS_InstanceHandle_t DDSKeyedOctetsDataReader::lookup_instance(const char *key) {
  BorrowedKeyedOctets temp(key, nullptr, 0);
  return DDSDataReader::lookup_instance_untypedI(&temp.sample);
}
