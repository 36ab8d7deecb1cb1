// The typed writers of the built-in types: the plain instances of TDataWriter (the service request
// and the one placeholder writer that the four discovery types' type supports share,
// DDSDummyDataWriter, of type name "DDS_DummyData", which no writer of a discovery topic has), and
// the octets, keyed-string and keyed-octets writers, which add forms that take the payload or the
// key without a sample. The writer of "DDS::String" is a class of its own
// (object_string_data_writer.h).
//
// The added forms build a sample on the caller's stack that borrows the caller's texts and bytes
// for the one call; nothing of the caller's is kept, freed or changed. Their results are the
// untyped writer's (the type's serialization refuses a null key or value, a negative length, a
// null pointer with a positive length, and sizes beyond the type's).
//
// Ownership: as every typed writer (object_typed_data_writer.h).
#pragma once

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_service_request.h"
#include "korvane/object_typed_data_writer.h"

// The placeholder sample of the discovery types' writer; no object of it exists.
struct DDS_DummyData;

struct DDSServiceRequestDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_ServiceRequest;
  static constexpr const char *kTypeName = "DDS_ServiceRequest";
};
struct DDSDummyDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_DummyData;
  static constexpr const char *kTypeName = "DDS_DummyData";
};
struct DDSOctetsDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_Octets;
  static constexpr const char *kTypeName = "DDS::Octets";
};
struct DDSKeyedStringDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_KeyedString;
  static constexpr const char *kTypeName = "DDS::KeyedString";
};
struct DDSKeyedOctetsDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_KeyedOctets;
  static constexpr const char *kTypeName = "DDS::KeyedOctets";
};

using DDSServiceRequestDataWriter = TDataWriter<DDSServiceRequestDataWriterTraits>;
using DDSDummyDataWriter = TDataWriter<DDSDummyDataWriterTraits>;

// "DDS::Octets": besides the sample forms, writes from an octet sequence (its length, not its
// maximum; a sequence without a contiguous buffer is copied into a temporary array first, which
// failing gives OUT_OF_RESOURCES with nothing written) and from a pointer and a count.
class DDSOctetsDataWriter : public TDataWriter<DDSOctetsDataWriterTraits> {
 public:
  using Base = TDataWriter<DDSOctetsDataWriterTraits>;
  explicit DDSOctetsDataWriter(DDSDataWriter *untyped_writer) : Base(untyped_writer) {}
  ~DDSOctetsDataWriter() override = default;

  // The same object as an Octets writer; null (logged) for null and for a writer of another type.
  static DDSOctetsDataWriter *narrow(DDSDataWriter *writer);
  // An Octets writer over untyped_writer, or null when no memory is left.
  static DDSOctetsDataWriter *createI(DDSDataWriter *untyped_writer);
  // Deletes writer (null: nothing); always OK.
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);

  using Base::write;
  using Base::write_w_params;
  using Base::write_w_timestamp;
  virtual DDS_ReturnCode_t write(const DDS_OctetSeq &octets, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write(const DDS_Octet *octets, DDS_Long length, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write_w_timestamp(const DDS_OctetSeq &octets, const DDS_InstanceHandle_t &handle,
                                             const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_timestamp(const DDS_Octet *octets, DDS_Long length,
                                             const DDS_InstanceHandle_t &handle, const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_params(const DDS_OctetSeq &octets, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t write_w_params(const DDS_Octet *octets, DDS_Long length, DDS_WriteParams_t &params);
};

// "DDS::KeyedString": every typed operation also names its instance by the key text alone (the
// value sent is then ""), and the writes take the key and the value text. get_key_value's key
// form fills the caller's buffer, which must have room for the type's allocated key size; a null
// buffer is refused (BAD_PARAMETER) before anything is asked of the writer.
class DDSKeyedStringDataWriter : public TDataWriter<DDSKeyedStringDataWriterTraits> {
 public:
  using Base = TDataWriter<DDSKeyedStringDataWriterTraits>;
  explicit DDSKeyedStringDataWriter(DDSDataWriter *untyped_writer) : Base(untyped_writer) {}
  ~DDSKeyedStringDataWriter() override = default;

  static DDSKeyedStringDataWriter *narrow(DDSDataWriter *writer);
  static DDSKeyedStringDataWriter *createI(DDSDataWriter *untyped_writer);
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);

  using Base::dispose;
  using Base::dispose_w_params;
  using Base::dispose_w_timestamp;
  using Base::get_key_value;
  using Base::lookup_instance;
  using Base::register_instance;
  using Base::register_instance_w_params;
  using Base::register_instance_w_timestamp;
  using Base::unregister_instance;
  using Base::unregister_instance_w_params;
  using Base::unregister_instance_w_timestamp;
  using Base::write;
  using Base::write_w_params;
  using Base::write_w_timestamp;
  virtual DDS_InstanceHandle_t register_instance(const char *key);
  virtual DDS_InstanceHandle_t register_instance_w_timestamp(const char *key, const DDS_Time_t &source_timestamp);
  virtual DDS_InstanceHandle_t register_instance_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t unregister_instance(const char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t unregister_instance_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                                           const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t unregister_instance_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t write(const char *key, const char *value, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write_w_timestamp(const char *key, const char *value, const DDS_InstanceHandle_t &handle,
                                             const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_params(const char *key, const char *value, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t dispose(const char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t dispose_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                               const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t dispose_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t get_key_value(char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(const char *key);
};

// "DDS::KeyedOctets": the key forms of the keyed-string writer (the payload sent is then empty)
// and writes from a key with an octet sequence or with a pointer and a count, whose payload is
// handled as the Octets writer's.
class DDSKeyedOctetsDataWriter : public TDataWriter<DDSKeyedOctetsDataWriterTraits> {
 public:
  using Base = TDataWriter<DDSKeyedOctetsDataWriterTraits>;
  explicit DDSKeyedOctetsDataWriter(DDSDataWriter *untyped_writer) : Base(untyped_writer) {}
  ~DDSKeyedOctetsDataWriter() override = default;

  static DDSKeyedOctetsDataWriter *narrow(DDSDataWriter *writer);
  static DDSKeyedOctetsDataWriter *createI(DDSDataWriter *untyped_writer);
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);

  using Base::dispose;
  using Base::dispose_w_params;
  using Base::dispose_w_timestamp;
  using Base::get_key_value;
  using Base::lookup_instance;
  using Base::register_instance;
  using Base::register_instance_w_params;
  using Base::register_instance_w_timestamp;
  using Base::unregister_instance;
  using Base::unregister_instance_w_params;
  using Base::unregister_instance_w_timestamp;
  using Base::write;
  using Base::write_w_params;
  using Base::write_w_timestamp;
  virtual DDS_InstanceHandle_t register_instance(const char *key);
  virtual DDS_InstanceHandle_t register_instance_w_timestamp(const char *key, const DDS_Time_t &source_timestamp);
  virtual DDS_InstanceHandle_t register_instance_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t unregister_instance(const char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t unregister_instance_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                                           const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t unregister_instance_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t write(const char *key, const DDS_OctetSeq &octets, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write(const char *key, const DDS_Octet *octets, DDS_Long length,
                                 const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t write_w_timestamp(const char *key, const DDS_OctetSeq &octets,
                                             const DDS_InstanceHandle_t &handle, const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_timestamp(const char *key, const DDS_Octet *octets, DDS_Long length,
                                             const DDS_InstanceHandle_t &handle, const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t write_w_params(const char *key, const DDS_OctetSeq &octets, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t write_w_params(const char *key, const DDS_Octet *octets, DDS_Long length,
                                          DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t dispose(const char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_ReturnCode_t dispose_w_timestamp(const char *key, const DDS_InstanceHandle_t &handle,
                                               const DDS_Time_t &source_timestamp);
  virtual DDS_ReturnCode_t dispose_w_params(const char *key, DDS_WriteParams_t &params);
  virtual DDS_ReturnCode_t get_key_value(char *key, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(const char *key);
};
