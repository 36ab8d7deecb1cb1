// The typed reader of the built-in "DDS::String" type: samples are zero-terminated texts, a
// sequence of samples a DDS_StringSeq. Reads and takes into an empty pair of sequences lend the
// reader's own string pointers (give them back with return_loan); into owning sequences of
// positive maximum they copy.
//
// read_next_sample and take_next_sample copy the next text, terminating zero included, into the
// caller's buffer, which must have room for the longest text the type allows (its maximum length
// plus one). For a String type configured without a maximum length they refuse with
// PRECONDITION_NOT_MET and leave the buffer untouched: no buffer size could be known to be enough.
//
// Ownership: the typed reader is what create_datareader returned for a "DDS::String" topic; it
// goes with its reader and is never deleted by the application. Sequences, buffers and key
// holders stay the caller's; lent texts stay the reader's until return_loan.
#pragma once

#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"
#include "korvane/object_data_reader.h"
#include "korvane/object_typed_data_reader.h"

class DDSStringDataReader : public DDSDataReader {
 public:
  explicit DDSStringDataReader(DDSDataReader *untyped_reader) : DDSDataReader(untyped_reader) {}
  ~DDSStringDataReader() override = default;

  // The same object when reader's topic has the type "DDS::String"; null (logged) otherwise.
  static DDSStringDataReader *narrow(DDSDataReader *reader);
  // Made and deleted only by the String type support.
  static DDSStringDataReader *createI(DDSDataReader *untyped_reader);
  static DDS_ReturnCode_t deleteI(DDSStringDataReader *reader);

  KORVANE_TYPED_READER_FORWARDS

  virtual DDS_ReturnCode_t read(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                DDS_InstanceStateMask instance_states);
  virtual DDS_ReturnCode_t take(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq, DDS_Long max_samples,
                                DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                DDS_InstanceStateMask instance_states);
  // BAD_PARAMETER for a null condition, for every condition form.
  virtual DDS_ReturnCode_t read_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                            DDS_Long max_samples, DDSReadCondition *condition);
  virtual DDS_ReturnCode_t take_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                            DDS_Long max_samples, DDSReadCondition *condition);
  virtual DDS_ReturnCode_t read_next_sample(char *received_data, DDS_SampleInfo &sample_info);
  virtual DDS_ReturnCode_t take_next_sample(char *received_data, DDS_SampleInfo &sample_info);
  virtual DDS_ReturnCode_t read_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                         DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                         DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                         DDS_InstanceStateMask instance_states);
  virtual DDS_ReturnCode_t take_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                         DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                         DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                         DDS_InstanceStateMask instance_states);
  virtual DDS_ReturnCode_t read_instance_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                     DDSReadCondition *condition);
  virtual DDS_ReturnCode_t take_instance_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                     DDSReadCondition *condition);
  virtual DDS_ReturnCode_t read_next_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                              DDS_Long max_samples, const DDS_InstanceHandle_t &previous_handle,
                                              DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                              DDS_InstanceStateMask instance_states);
  virtual DDS_ReturnCode_t take_next_instance(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                              DDS_Long max_samples, const DDS_InstanceHandle_t &previous_handle,
                                              DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                              DDS_InstanceStateMask instance_states);
  virtual DDS_ReturnCode_t read_next_instance_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                          DDS_Long max_samples,
                                                          const DDS_InstanceHandle_t &previous_handle,
                                                          DDSReadCondition *condition);
  virtual DDS_ReturnCode_t take_next_instance_w_condition(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq,
                                                          DDS_Long max_samples,
                                                          const DDS_InstanceHandle_t &previous_handle,
                                                          DDSReadCondition *condition);
  // Gives back what a read or take lent to the pair; OK at once when both own their buffers.
  virtual DDS_ReturnCode_t return_loan(DDS_StringSeq &received_data, DDS_SampleInfoSeq &info_seq);
  // "DDS::String" has no key: these answer as the untyped reader does for an unkeyed type.
  virtual DDS_ReturnCode_t get_key_value(char *&key_holder, const DDS_InstanceHandle_t &handle);
  virtual DDS_InstanceHandle_t lookup_instance(char *&key_holder);
};
