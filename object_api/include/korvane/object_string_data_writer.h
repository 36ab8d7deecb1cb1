// The typed writer of the built-in type "DDS::String": its sample is a text (a pointer to a
// zero-terminated string). Every operation hands the untyped writer the address of the caller's
// text pointer, unchanged; "DDS::String" has no key, so the key operations give the untyped
// writer's answer for an unkeyed type.
//
// Ownership: as every typed writer (object_typed_data_writer.h); the texts stay the caller's,
// neither kept nor freed.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"
#include "korvane/object_data_writer.h"

class DDSStringDataWriter : public DDSDataWriter {
 public:
  explicit DDSStringDataWriter(DDSDataWriter *untyped_writer) : DDSDataWriter(untyped_writer) {}
  ~DDSStringDataWriter() override = default;

  // The same object as a String writer; null (logged) for null and for a writer of another type.
  static DDSStringDataWriter *narrow(DDSDataWriter *writer);
  // A String writer over untyped_writer, or null when no memory is left.
  static DDSStringDataWriter *createI(DDSDataWriter *untyped_writer);
  // Deletes writer (null: nothing); always OK.
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);

  virtual DDS_InstanceHandle_t register_instance(const char *instance);
  virtual DDS_InstanceHandle_t register_instance_w_timestamp(const char *instance, const DDS_Time_t &source_timestamp);
  virtual DDS_InstanceHandle_t register_instance_w_params(const char *instance, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t unregister_instance(const char *instance, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t unregister_instance_w_timestamp(const char *instance, const DDS_InstanceHandle_t &handle,
                                                           const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t unregister_instance_w_params(const char *instance, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t write(const char *data, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write_w_timestamp(const char *data, const DDS_InstanceHandle_t &handle,
                                             const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_params(const char *data, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t dispose(const char *instance, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t dispose_w_timestamp(const char *instance, const DDS_InstanceHandle_t &handle,
                                               const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t dispose_w_params(const char *instance, DDS_WriteParams_t &params);
  // key_holder is the caller's text pointer, filled by the untyped writer.
  virtual DDS_ReturnCode_t get_key_value(char *&key_holder, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(const char *key_holder);
};
