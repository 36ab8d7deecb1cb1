// The untyped data reader of the object interface: the class every typed reader derives from.
// A DDSDataReader holds one pointer, the untyped reader it forwards to; every operation below
// runs that reader's operation of the same name, which runs the middleware's. The *_untypedI
// operations deal in untyped samples of the reader's type; the typed readers build their typed
// read, take and return_loan on them.
//
// Ownership: a reader belongs to the subscriber that created it and is deleted through that
// subscriber (delete_datareader, delete_contained_entities), which also deletes the typed reader
// the application holds; after that every pointer to it is dangling. get_topicdescription,
// get_subscriber and get_statuscondition return objects the reader does not own. Conditions made
// by create_*condition belong to the reader (delete_readcondition, delete_contained_entities);
// a topic query made by create_topic_query belongs to the reader too and is deleted by
// delete_topic_query or delete_contained_entities. Statuses, QoS, sequences and samples passed in
// stay the caller's. A listener stays the application's.
#pragma once

#include "korvane/dds_acknowledgment_info.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_protocol_status.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_query_condition_params.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "korvane/dds_topic_query_types.h"
#include "korvane/dds_types.h"
#include "korvane/object_condition.h"
#include "korvane/object_entity.h"
#include "korvane/object_listeners.h"

struct DDS_DataReader;
class DDSSubscriber;
class DDSTopicDescription;
class DDSTopicQuery;

class DDSDataReader : public DDSDomainEntity {
 public:
  // A reader that forwards every operation to target (never null, never changed).
  explicit DDSDataReader(DDSDataReader *target) : target_(target) {}
  ~DDSDataReader() override = default;

  DDSEntity_impl *get_implI() override { return target_->get_implI(); }
  DDS_ReturnCode_t enable() override { return target_->enable(); }
  DDSStatusCondition *get_statuscondition() override { return target_->get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return target_->get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return target_->get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return target_->lock(); }
  DDS_ReturnCode_t unlock() override { return target_->unlock(); }

  // The middleware's reader.
  virtual DDS_DataReader *get_c_datareaderI() { return target_->get_c_datareaderI(); }
  // Conditions of the reader (null on failure); they belong to the reader.
  virtual DDSReadCondition *create_readcondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                 DDS_InstanceStateMask instance_states) {
    return target_->create_readcondition(sample_states, view_states, instance_states);
  }
  virtual DDSReadCondition *create_readcondition_w_params(const DDS_ReadConditionParams &params) {
    return target_->create_readcondition_w_params(params);
  }
  virtual DDSQueryCondition *create_querycondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                   DDS_InstanceStateMask instance_states,
                                                   const char *query_expression,
                                                   const DDS_StringSeq &query_parameters) {
    return target_->create_querycondition(sample_states, view_states, instance_states, query_expression,
                                          query_parameters);
  }
  virtual DDSQueryCondition *create_querycondition_w_params(const DDS_QueryConditionParams &params) {
    return target_->create_querycondition_w_params(params);
  }
  // sample_info gives the indexed value the condition selects.
  virtual DDSIndexCondition *create_indexcondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                   DDS_InstanceStateMask instance_states, const char *index_name,
                                                   const DDS_SampleInfo *sample_info) {
    return target_->create_indexcondition(sample_states, view_states, instance_states, index_name, sample_info);
  }
  // An index ordered by the samples' sequence numbers.
  virtual DDS_ReturnCode_t create_index(const char *index_name) { return target_->create_index(index_name); }
  // An index ordered by the samples' writers, then their sequence numbers.
  virtual DDS_ReturnCode_t create_index_2(const char *index_name) { return target_->create_index_2(index_name); }
  virtual DDS_ReturnCode_t delete_index(const char *index_name) { return target_->delete_index(index_name); }
  // OK for null.
  virtual DDS_ReturnCode_t delete_readcondition(DDSReadCondition *condition) {
    return target_->delete_readcondition(condition);
  }
  virtual DDS_ReturnCode_t delete_contained_entities() { return target_->delete_contained_entities(); }
  virtual DDS_ReturnCode_t wait_for_historical_data(const DDS_Duration_t &max_wait) {
    return target_->wait_for_historical_data(max_wait);
  }
  virtual DDS_ReturnCode_t acknowledge_sample_w_response(const DDS_SampleInfo &sample_info,
                                                         const DDS_AckResponseData_t &response_data) {
    return target_->acknowledge_sample_w_response(sample_info, response_data);
  }
  virtual DDS_ReturnCode_t acknowledge_sample(const DDS_SampleInfo &sample_info) {
    return target_->acknowledge_sample(sample_info);
  }
  virtual DDS_ReturnCode_t acknowledge_all_w_response(const DDS_AckResponseData_t &response_data) {
    return target_->acknowledge_all_w_response(response_data);
  }
  virtual DDS_ReturnCode_t acknowledge_all() { return target_->acknowledge_all(); }
  virtual DDS_ReturnCode_t set_last_publication_sequence_number(const DDS_InstanceHandle_t &publication_handle,
                                                                DDS_SequenceNumber_t sequence_number) {
    return target_->set_last_publication_sequence_number(publication_handle, sequence_number);
  }
  virtual DDS_ReturnCode_t get_matched_publications(DDS_InstanceHandleSeq &publication_handles) {
    return target_->get_matched_publications(publication_handles);
  }
  virtual DDS_ReturnCode_t get_matched_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                                        const DDS_InstanceHandle_t &publication_handle) {
    return target_->get_matched_publication_data(publication_data, publication_handle);
  }
  virtual DDS_ReturnCode_t get_matched_publication_participant_data(DDS_ParticipantBuiltinTopicData &participant_data,
                                                                    const DDS_InstanceHandle_t &publication_handle) {
    return target_->get_matched_publication_participant_data(participant_data, publication_handle);
  }
  // The topic description the reader was created for, as the application holds it.
  virtual DDSTopicDescription *get_topicdescription() { return target_->get_topicdescription(); }
  virtual DDSSubscriber *get_subscriber() { return target_->get_subscriber(); }
  virtual DDS_ReturnCode_t get_sample_rejected_status(DDS_SampleRejectedStatus &status) {
    return target_->get_sample_rejected_status(status);
  }
  virtual DDS_ReturnCode_t get_liveliness_changed_status(DDS_LivelinessChangedStatus &status) {
    return target_->get_liveliness_changed_status(status);
  }
  virtual DDS_ReturnCode_t get_requested_deadline_missed_status(DDS_RequestedDeadlineMissedStatus &status) {
    return target_->get_requested_deadline_missed_status(status);
  }
  virtual DDS_ReturnCode_t get_requested_incompatible_qos_status(DDS_RequestedIncompatibleQosStatus &status) {
    return target_->get_requested_incompatible_qos_status(status);
  }
  virtual DDS_ReturnCode_t get_sample_lost_status(DDS_SampleLostStatus &status) {
    return target_->get_sample_lost_status(status);
  }
  virtual DDS_ReturnCode_t get_subscription_matched_status(DDS_SubscriptionMatchedStatus &status) {
    return target_->get_subscription_matched_status(status);
  }
  virtual DDS_ReturnCode_t get_datareader_cache_status(DDS_DataReaderCacheStatus &status) {
    return target_->get_datareader_cache_status(status);
  }
  virtual DDS_ReturnCode_t get_datareader_protocol_status(DDS_DataReaderProtocolStatus &status) {
    return target_->get_datareader_protocol_status(status);
  }
  virtual DDS_ReturnCode_t get_matched_publication_datareader_protocol_status(
      DDS_DataReaderProtocolStatus &status, const DDS_InstanceHandle_t &publication_handle) {
    return target_->get_matched_publication_datareader_protocol_status(status, publication_handle);
  }
  virtual DDS_ReturnCode_t set_qos(const DDS_DataReaderQos &qos) { return target_->set_qos(qos); }
  virtual DDS_ReturnCode_t get_qos(DDS_DataReaderQos &qos) { return target_->get_qos(qos); }
  virtual DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) {
    return target_->set_qos_with_profile(library_name, profile_name);
  }
  // Installs listener (null: none) for the statuses of mask.
  virtual DDS_ReturnCode_t set_listener(DDSDataReaderListener *listener, DDS_StatusMask mask) {
    return target_->set_listener(listener, mask);
  }
  virtual DDSDataReaderListener *get_listener() { return target_->get_listener(); }
  // A topic query of the reader (null on failure); it belongs to the reader.
  virtual DDSTopicQuery *create_topic_query(const DDS_TopicQuerySelection &selection) {
    return target_->create_topic_query(selection);
  }
  // BAD_PARAMETER for null.
  virtual DDS_ReturnCode_t delete_topic_query(DDSTopicQuery *topic_query) {
    return target_->delete_topic_query(topic_query);
  }
  // The reader's topic query of that GUID, or null.
  virtual DDSTopicQuery *lookup_topic_query(const DDS_GUID_t &guid) { return target_->lookup_topic_query(guid); }
  // True exactly when the reader's topic has this endpoint type name.
  virtual DDS_Boolean check_type_nameI(const char *type_name) { return target_->check_type_nameI(type_name); }

  // The untyped reads and takes. The caller's data sequence is described by its length, maximum,
  // ownership and contiguous buffer; a maximum of 0 gets a loan (is_loan true, received_data and
  // data_count name the lent samples, to be given back with return_loan_untypedI), a positive
  // maximum a copy into the buffer (elements of data_size bytes).
  virtual DDS_ReturnCode_t read_or_take_untypedI(DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count,
                                                 DDS_SampleInfoSeq &info_seq, DDS_Long data_seq_len,
                                                 DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
                                                 void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size,
                                                 DDS_Long max_samples, DDS_SampleStateMask sample_states,
                                                 DDS_ViewStateMask view_states,
                                                 DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return target_->read_or_take_untypedI(is_loan, received_data, data_count, info_seq, data_seq_len,
                                          data_seq_max_len, data_seq_has_ownership,
                                          data_seq_contiguous_buffer_for_copy, data_size, max_samples,
                                          sample_states, view_states, instance_states, take);
  }
  // BAD_PARAMETER for a null condition.
  virtual DDS_ReturnCode_t read_or_take_w_condition_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      DDSReadCondition *condition, DDS_Boolean take) {
    return target_->read_or_take_w_condition_untypedI(is_loan, received_data, data_count, info_seq, data_seq_len,
                                                      data_seq_max_len, data_seq_has_ownership,
                                                      data_seq_contiguous_buffer_for_copy, data_size, max_samples,
                                                      condition, take);
  }
  // Copies the next sample into received_data (a sample of the reader's type).
  virtual DDS_ReturnCode_t read_or_take_next_sample_untypedI(void *received_data, DDS_SampleInfo &sample_info,
                                                             DDS_Boolean take) {
    return target_->read_or_take_next_sample_untypedI(received_data, sample_info, take);
  }
  virtual DDS_ReturnCode_t read_or_take_instance_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &a_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
      DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return target_->read_or_take_instance_untypedI(is_loan, received_data, data_count, info_seq, data_seq_len,
                                                   data_seq_max_len, data_seq_has_ownership,
                                                   data_seq_contiguous_buffer_for_copy, data_size, max_samples,
                                                   a_handle, sample_states, view_states, instance_states, take);
  }
  virtual DDS_ReturnCode_t read_or_take_instance_w_condition_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &a_handle, DDSReadCondition *condition, DDS_Boolean take) {
    return target_->read_or_take_instance_w_condition_untypedI(
        is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len, data_seq_has_ownership,
        data_seq_contiguous_buffer_for_copy, data_size, max_samples, a_handle, condition, take);
  }
  virtual DDS_ReturnCode_t read_or_take_next_instance_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &previous_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
      DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return target_->read_or_take_next_instance_untypedI(
        is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len, data_seq_has_ownership,
        data_seq_contiguous_buffer_for_copy, data_size, max_samples, previous_handle, sample_states, view_states,
        instance_states, take);
  }
  virtual DDS_ReturnCode_t read_or_take_next_instance_w_condition_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &previous_handle, DDSReadCondition *condition, DDS_Boolean take) {
    return target_->read_or_take_next_instance_w_condition_untypedI(
        is_loan, received_data, data_count, info_seq, data_seq_len, data_seq_max_len, data_seq_has_ownership,
        data_seq_contiguous_buffer_for_copy, data_size, max_samples, previous_handle, condition, take);
  }
  // Gives back what a read or take lent: received_data and info_seq must be the pair it lent.
  virtual DDS_ReturnCode_t return_loan_untypedI(void **received_data, DDS_Long data_count,
                                                DDS_SampleInfoSeq &info_seq) {
    return target_->return_loan_untypedI(received_data, data_count, info_seq);
  }
  virtual DDS_ReturnCode_t get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) {
    return target_->get_key_value_untypedI(key_holder, handle);
  }
  // The nil handle when there is no such instance.
  virtual DDS_InstanceHandle_t lookup_instance_untypedI(const void *key_holder) {
    return target_->lookup_instance_untypedI(key_holder);
  }
  // Reserved: null and false.
  virtual void *reserved1() { return nullptr; }
  virtual bool reserved2(void *) { return false; }
  virtual bool reserved3(void *) { return false; }
  virtual bool reserved4(void *) { return false; }

 private:
  DDSDataReader *target_;
};
