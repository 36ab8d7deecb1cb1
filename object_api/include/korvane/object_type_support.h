// The interface of every type support: what ties one data type to the participants it is
// registered with, and makes the typed writer or reader of each writer or reader of its topics.
//
// Ownership: a type support object is made on the heap by its class's register_type and handed
// to the participant, which deletes it (through the virtual destructor) when the type is
// unregistered or the participant goes. The typed writers and readers it makes are deleted
// through delete_datawriterI and delete_datareaderI when their untyped writers and readers go.
#pragma once

#include "korvane/dds_types.h"

class DDSDataReader;
class DDSDataWriter;

class DDSTypeSupport {
 public:
  // The typed reader over the untyped reader, null on failure.
  virtual DDSDataReader *create_datareaderI(DDSDataReader *reader) = 0;
  virtual DDS_ReturnCode_t delete_datareaderI(DDSDataReader *reader) = 0;
  // The typed writer over the untyped writer, null on failure.
  virtual DDSDataWriter *create_datawriterI(DDSDataWriter *writer) = 0;
  virtual DDS_ReturnCode_t delete_datawriterI(DDSDataWriter *writer) = 0;
  virtual ~DDSTypeSupport() = default;

 protected:
  DDSTypeSupport() = default;
  DDSTypeSupport(const DDSTypeSupport &) = delete;
  DDSTypeSupport &operator=(const DDSTypeSupport &) = delete;
};
