// The typed data writers: TDataWriter<Traits> adds to DDSDataWriter the operations that take
// samples of one type (Traits::Sample) and narrow, which gives the typed view of a writer of a
// topic of that type (Traits::kTypeName). The typed operations hand the sample down as an
// untyped pointer, unchanged; what they return is the untyped writer's answer.
//
// Ownership: a typed writer is made by its type support when the untyped writer is created and
// deleted with it (through the publisher); the application never deletes one. Samples, handles
// and parameters stay the caller's. narrow returns the same object, or null.
#pragma once

#include <cstdint>
#include <new>

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"
#include "korvane/object_data_writer.h"

// The checks narrow makes before its cast: writer not null, and of a topic whose type name is
// type_name; false (logged under method, gated by submodule) otherwise.
bool DDSTypedDataWriter_check_narrowI(DDSDataWriter *writer, const char *type_name, const char *method,
                                      uint32_t submodule);
// The message of narrow for a writer whose topic has the type name but is not of the class.
void DDSTypedDataWriter_log_wrong_typeI(const char *method, uint32_t submodule);

// Traits: Sample, kTypeName; kNarrowName and kSubmodule name narrow's messages.
struct DDSTypedDataWriterTraitsBase {
  static constexpr const char *kNarrowName = "TDataWriter::narrow";
  static constexpr uint32_t kSubmodule = 0x10;
};

template <typename Traits>
class TDataWriter : public DDSDataWriter {
 public:
  using Sample = typename Traits::Sample;

  explicit TDataWriter(DDSDataWriter *untyped_writer) : DDSDataWriter(untyped_writer) {}
  ~TDataWriter() override = default;

  // The same object as the typed writer; null (logged) for null and for a writer of another type.
  static TDataWriter *narrow(DDSDataWriter *writer) {
    if (!DDSTypedDataWriter_check_narrowI(writer, Traits::kTypeName, Traits::kNarrowName, Traits::kSubmodule)) {
      return nullptr;
    }
    auto *typed = dynamic_cast<TDataWriter *>(writer);
    if (typed == nullptr) DDSTypedDataWriter_log_wrong_typeI(Traits::kNarrowName, Traits::kSubmodule);
    return typed;
  }
  // A typed writer over untyped_writer, or null when no memory is left.
  static TDataWriter *createI(DDSDataWriter *untyped_writer) {
    return new (std::nothrow) TDataWriter(untyped_writer);
  }
  // Deletes writer (null: nothing); always OK.
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer) {
    delete writer;
    return DDS_RETCODE_OK;
  }

  virtual DDS_InstanceHandle_t register_instance(const Sample &instance) {
    return DDSDataWriter::register_instance_untypedI(&instance);
  }
  virtual DDS_InstanceHandle_t register_instance_w_timestamp(const Sample &instance,
                                                             const DDS_Time_t &source_timestamp) {
    return DDSDataWriter::register_instance_w_timestamp_untypedI(&instance, source_timestamp);
  }
  virtual DDS_InstanceHandle_t register_instance_w_params(const Sample &instance, DDS_WriteParams_t &params) {
    return DDSDataWriter::register_instance_w_params_untypedI(&instance, params);
  }
  virtual DDS_ReturnCode_t unregister_instance(const Sample &instance, const DDS_InstanceHandle_t &handle) {
    return DDSDataWriter::unregister_instance_untypedI(&instance, handle);
  }
  virtual DDS_ReturnCode_t unregister_instance_w_timestamp(const Sample &instance, const DDS_InstanceHandle_t &handle,
                                                           const DDS_Time_t &source_timestamp) {
    return DDSDataWriter::unregister_instance_w_timestamp_untypedI(&instance, handle, source_timestamp);
  }
  virtual DDS_ReturnCode_t unregister_instance_w_params(const Sample &instance, DDS_WriteParams_t &params) {
    return DDSDataWriter::unregister_instance_w_params_untypedI(&instance, params);
  }
  virtual DDS_ReturnCode_t write(const Sample &data, const DDS_InstanceHandle_t &handle) {
    return DDSDataWriter::write_untypedI(&data, handle);
  }
  virtual DDS_ReturnCode_t write_w_timestamp(const Sample &data, const DDS_InstanceHandle_t &handle,
                                             const DDS_Time_t &source_timestamp) {
    return DDSDataWriter::write_w_timestamp_untypedI(&data, handle, source_timestamp);
  }
  virtual DDS_ReturnCode_t write_w_params(const Sample &data, DDS_WriteParams_t &params) {
    return DDSDataWriter::write_w_params_untypedI(&data, params);
  }
  virtual DDS_ReturnCode_t dispose(const Sample &instance, const DDS_InstanceHandle_t &handle) {
    return DDSDataWriter::dispose_untypedI(&instance, handle);
  }
  virtual DDS_ReturnCode_t dispose_w_timestamp(const Sample &instance, const DDS_InstanceHandle_t &handle,
                                               const DDS_Time_t &source_timestamp) {
    return DDSDataWriter::dispose_w_timestamp_untypedI(&instance, handle, source_timestamp);
  }
  virtual DDS_ReturnCode_t dispose_w_params(const Sample &instance, DDS_WriteParams_t &params) {
    return DDSDataWriter::dispose_w_params_untypedI(&instance, params);
  }
  virtual DDS_ReturnCode_t get_key_value(Sample &key_holder, const DDS_InstanceHandle_t &handle) {
    return DDSDataWriter::get_key_value_untypedI(&key_holder, handle);
  }
  virtual DDS_InstanceHandle_t lookup_instance(const Sample &key_holder) {
    return DDSDataWriter::lookup_instance_untypedI(&key_holder);
  }
};
