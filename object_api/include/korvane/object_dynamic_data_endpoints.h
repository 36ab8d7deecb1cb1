// The typed reader and writer of DynamicData samples: every topic whose type was registered
// through a DynamicData type support (DDSDynamicDataTypeSupport, or the one a configuration's XML
// type makes), under whatever name, has a DDSDynamicDataReader and a DDSDynamicDataWriter. Both
// are the typed templates over DDS_DynamicData and add create_data_exp, a new empty sample of the
// topic's type, and delete_data.
//
// Ownership: the reader and writer are their type support's, as every typed endpoint's. A sample
// from create_data_exp is the caller's until it gives it to delete_data; neither class keeps a
// reference to it.
#pragma once

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_dynamic_data_seq.h"
#include "korvane/object_typed_data_reader.h"
#include "korvane/object_typed_data_writer.h"

struct DDSDynamicDataReaderTraits {
  using Sample = DDS_DynamicData;
  using Seq = DDS_DynamicDataSeq;
  // The endpoint type name of every DynamicData topic.
  static constexpr const char *kTypeName = "@DynamicData";
};
struct DDSDynamicDataWriterTraits : DDSTypedDataWriterTraitsBase {
  using Sample = DDS_DynamicData;
  static constexpr const char *kTypeName = "@DynamicData";
};

extern template class TDataReader<DDSDynamicDataReaderTraits>;
extern template class TDataWriter<DDSDynamicDataWriterTraits>;

class DDSDynamicDataReader : public TDataReader<DDSDynamicDataReaderTraits> {
 public:
  using Base = TDataReader<DDSDynamicDataReaderTraits>;
  explicit DDSDynamicDataReader(DDSDataReader *untyped_reader) : Base(untyped_reader) {}
  ~DDSDynamicDataReader() override;

  // The same object for a reader of any DynamicData topic; null (logged) for null and for a reader
  // of another type plug-in.
  static DDSDynamicDataReader *narrow(DDSDataReader *reader);
  static DDSDynamicDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSDataReader *reader);

  // A new sample of the type registered with the reader's participant under its topic's type
  // name, with property; null (logged) when the topic, type name, subscriber, participant or type
  // code is missing, or without memory.
  virtual DDS_DynamicData *create_data_exp(const DDS_DynamicDataProperty_t &property);
  // Destroys a sample of create_data_exp; null is ignored.
  virtual void delete_data(DDS_DynamicData *sample);
};

class DDSDynamicDataWriter : public TDataWriter<DDSDynamicDataWriterTraits> {
 public:
  using Base = TDataWriter<DDSDynamicDataWriterTraits>;
  explicit DDSDynamicDataWriter(DDSDataWriter *untyped_writer) : Base(untyped_writer) {}
  ~DDSDynamicDataWriter() override;

  static DDSDynamicDataWriter *narrow(DDSDataWriter *writer);
  static DDSDynamicDataWriter *createI(DDSDataWriter *untyped_writer);
  static DDS_ReturnCode_t deleteI(DDSDataWriter *writer);

  // As the reader's, through the writer's topic and publisher.
  virtual DDS_DynamicData *create_data_exp(const DDS_DynamicDataProperty_t &property);
  virtual void delete_data(DDS_DynamicData *sample);
};
