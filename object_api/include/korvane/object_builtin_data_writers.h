// The typed writers of the built-in types that are plain instances of TDataWriter: the service
// request, the octets, keyed-string and keyed-octets types, and the one placeholder writer that
// the four discovery types' type supports share (DDSDummyDataWriter, of type name
// "DDS_DummyData", which no writer of a discovery topic has). The writer of "DDS::String" is a
// class of its own (object_string_data_writer.h).
//
// Ownership: as every typed writer (object_typed_data_writer.h).
#pragma once

#include "korvane/dds_builtin_keyed_octets.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_octets.h"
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
using DDSOctetsDataWriter = TDataWriter<DDSOctetsDataWriterTraits>;
using DDSKeyedStringDataWriter = TDataWriter<DDSKeyedStringDataWriterTraits>;
using DDSKeyedOctetsDataWriter = TDataWriter<DDSKeyedOctetsDataWriterTraits>;
