// The untyped reader's implementation: built in place in the user-object area of its
// function-interface reader, it owns the typed reader the type support made for it (deleted by
// the reader's finalize hook) and answers every operation of DDSDataReader through the
// function interface.
#pragma once

#include <cstddef>

#include "korvane/dds_data_reader_listener.h"
#include "korvane/object_data_reader.h"
#include "object_api/domain/entity_impl.h"

struct DDS_DataReader;
struct DDS_Subscriber;
struct DDS_TopicDescription;
struct REDAWorker;

class DDSDataReader_impl : public DDSDomainEntity_impl, public DDSDataReader {
 public:
  explicit DDSDataReader_impl(DDS_DataReader *reader);
  ~DDSDataReader_impl() override;

  // The user-object area of reader (null for null); the area goes with the reader.
  static void *operator new(std::size_t size, DDS_DataReader *reader) noexcept;
  static void operator delete(void *, DDS_DataReader *) noexcept {}
  static void operator delete(void *) noexcept {}

  // A new reader of subscriber, enabled when the function interface asks for it; its typed
  // reader, or null (nothing is left behind then).
  static DDSDataReader *createI(DDS_Subscriber *subscriber, DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                DDSDataReaderListener *listener, DDS_StatusMask mask);
  // The same, never enabled here; *need_enable tells whether it should be.
  static DDSDataReader *create_disabledI(DDS_Subscriber *subscriber, DDS_Boolean *need_enable,
                                         DDSTopicDescription *topic, const DDS_DataReaderQos &qos,
                                         DDSDataReaderListener *listener, DDS_StatusMask mask);
  // Builds the wrapper in a reader that has none and makes its typed reader; null when the
  // reader's type has no type support or the type support made no typed reader (the wrapper
  // stays, without a typed reader).
  static DDSDataReader *initializeI(DDS_DataReader *reader);
  static DDS_ReturnCode_t deleteI(DDS_Subscriber *subscriber, DDSDataReader_impl *reader);
  // The reader's finalize hook: deletes the typed reader.
  static void finalize_user_objectI(void *listener_data, void *user_object, REDAWorker *worker);
  // The area the participant reserves for the wrapper and its tag.
  static std::size_t get_user_object_sizeI();
  static std::size_t get_user_object_alignmentI() { return 8; }
  // The wrapper in reader's area; null for null and for a reader whose area holds none (one the
  // function interface made by itself).
  static DDSDataReader_impl *get_wrapperI(DDS_DataReader *reader);
  // The typed reader of the wrapper of reader: what the application holds; null for null.
  static DDSDataReader *typed_reader_ofI(DDS_DataReader *reader);
  // The implementation of an application's reader (typed or not); null for null.
  static DDSDataReader_impl *from_readerI(DDSDataReader *reader);
  // The function-interface listener record for listener (all null for null).
  static DDS_DataReaderListener listener_recordI(DDSDataReaderListener *listener);

  DDSDataReader_impl *get_implI() override { return this; }
  DDS_ReturnCode_t enable() override { return DDSDomainEntity_impl::enable(); }
  DDSStatusCondition *get_statuscondition() override { return DDSDomainEntity_impl::get_statuscondition(); }
  DDS_StatusMask get_status_changes() override { return DDSDomainEntity_impl::get_status_changes(); }
  DDS_InstanceHandle_t get_instance_handle() override { return DDSDomainEntity_impl::get_instance_handle(); }
  DDS_ReturnCode_t lock() override { return DDSDomainEntity_impl::lock(); }
  DDS_ReturnCode_t unlock() override { return DDSDomainEntity_impl::unlock(); }
  DDSDataReader *as_interfaceI() override { return this; }
  virtual DDSDataReader *get_typed_datareaderI() { return typedReader_; }

  DDS_DataReader *get_c_datareaderI() override { return reader_; }
  DDSReadCondition *create_readcondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                         DDS_InstanceStateMask instance_states) override;
  DDSReadCondition *create_readcondition_w_params(const DDS_ReadConditionParams &params) override;
  DDSQueryCondition *create_querycondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                           DDS_InstanceStateMask instance_states, const char *query_expression,
                                           const DDS_StringSeq &query_parameters) override;
  DDSQueryCondition *create_querycondition_w_params(const DDS_QueryConditionParams &params) override;
  DDSIndexCondition *create_indexcondition(DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                           DDS_InstanceStateMask instance_states, const char *index_name,
                                           const DDS_SampleInfo *sample_info) override;
  DDS_ReturnCode_t create_index(const char *index_name) override;
  DDS_ReturnCode_t create_index_2(const char *index_name) override;
  DDS_ReturnCode_t delete_index(const char *index_name) override;
  DDS_ReturnCode_t delete_readcondition(DDSReadCondition *condition) override;
  DDS_ReturnCode_t delete_contained_entities() override;
  DDS_ReturnCode_t wait_for_historical_data(const DDS_Duration_t &max_wait) override;
  DDS_ReturnCode_t acknowledge_sample_w_response(const DDS_SampleInfo &sample_info,
                                                 const DDS_AckResponseData_t &response_data) override;
  DDS_ReturnCode_t acknowledge_sample(const DDS_SampleInfo &sample_info) override;
  DDS_ReturnCode_t acknowledge_all_w_response(const DDS_AckResponseData_t &response_data) override;
  DDS_ReturnCode_t acknowledge_all() override;
  DDS_ReturnCode_t set_last_publication_sequence_number(const DDS_InstanceHandle_t &publication_handle,
                                                        DDS_SequenceNumber_t sequence_number) override;
  DDS_ReturnCode_t get_matched_publications(DDS_InstanceHandleSeq &publication_handles) override;
  DDS_ReturnCode_t get_matched_publication_data(DDS_PublicationBuiltinTopicData &publication_data,
                                                const DDS_InstanceHandle_t &publication_handle) override;
  DDS_ReturnCode_t get_matched_publication_participant_data(DDS_ParticipantBuiltinTopicData &participant_data,
                                                            const DDS_InstanceHandle_t &publication_handle) override;
  DDSTopicDescription *get_topicdescription() override;
  DDSSubscriber *get_subscriber() override;
  DDS_ReturnCode_t get_sample_rejected_status(DDS_SampleRejectedStatus &status) override;
  DDS_ReturnCode_t get_liveliness_changed_status(DDS_LivelinessChangedStatus &status) override;
  DDS_ReturnCode_t get_requested_deadline_missed_status(DDS_RequestedDeadlineMissedStatus &status) override;
  DDS_ReturnCode_t get_requested_incompatible_qos_status(DDS_RequestedIncompatibleQosStatus &status) override;
  DDS_ReturnCode_t get_sample_lost_status(DDS_SampleLostStatus &status) override;
  DDS_ReturnCode_t get_subscription_matched_status(DDS_SubscriptionMatchedStatus &status) override;
  DDS_ReturnCode_t get_datareader_cache_status(DDS_DataReaderCacheStatus &status) override;
  DDS_ReturnCode_t get_datareader_protocol_status(DDS_DataReaderProtocolStatus &status) override;
  DDS_ReturnCode_t get_matched_publication_datareader_protocol_status(
      DDS_DataReaderProtocolStatus &status, const DDS_InstanceHandle_t &publication_handle) override;
  DDS_ReturnCode_t set_qos(const DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t get_qos(DDS_DataReaderQos &qos) override;
  DDS_ReturnCode_t set_qos_with_profile(const char *library_name, const char *profile_name) override;
  DDS_ReturnCode_t set_listener(DDSDataReaderListener *listener, DDS_StatusMask mask) override;
  DDSDataReaderListener *get_listener() override;
  DDSTopicQuery *create_topic_query(const DDS_TopicQuerySelection &selection) override;
  DDS_ReturnCode_t delete_topic_query(DDSTopicQuery *topic_query) override;
  DDSTopicQuery *lookup_topic_query(const DDS_GUID_t &guid) override;
  DDS_Boolean check_type_nameI(const char *type_name) override;
  DDS_ReturnCode_t read_or_take_untypedI(DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count,
                                         DDS_SampleInfoSeq &info_seq, DDS_Long data_seq_len,
                                         DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
                                         void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size,
                                         DDS_Long max_samples, DDS_SampleStateMask sample_states,
                                         DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
                                         DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_w_condition_untypedI(DDS_Boolean &is_loan, void **&received_data,
                                                     DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
                                                     DDS_Long data_seq_len, DDS_Long data_seq_max_len,
                                                     DDS_Boolean data_seq_has_ownership,
                                                     void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size,
                                                     DDS_Long max_samples, DDSReadCondition *condition,
                                                     DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_next_sample_untypedI(void *received_data, DDS_SampleInfo &sample_info,
                                                     DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_instance_untypedI(DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count,
                                                  DDS_SampleInfoSeq &info_seq, DDS_Long data_seq_len,
                                                  DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
                                                  void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size,
                                                  DDS_Long max_samples, const DDS_InstanceHandle_t &a_handle,
                                                  DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                  DDS_InstanceStateMask instance_states, DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_instance_w_condition_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &a_handle, DDSReadCondition *condition, DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_next_instance_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &previous_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
      DDS_InstanceStateMask instance_states, DDS_Boolean take) override;
  DDS_ReturnCode_t read_or_take_next_instance_w_condition_untypedI(
      DDS_Boolean &is_loan, void **&received_data, DDS_Long &data_count, DDS_SampleInfoSeq &info_seq,
      DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
      void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
      const DDS_InstanceHandle_t &previous_handle, DDSReadCondition *condition, DDS_Boolean take) override;
  DDS_ReturnCode_t return_loan_untypedI(void **received_data, DDS_Long data_count,
                                        DDS_SampleInfoSeq &info_seq) override;
  DDS_ReturnCode_t get_key_value_untypedI(void *key_holder, const DDS_InstanceHandle_t &handle) override;
  DDS_InstanceHandle_t lookup_instance_untypedI(const void *key_holder) override;

 private:
  DDS_DataReader *reader_;
  DDSDataReader *typedReader_;
};

static_assert(alignof(DDSDataReader_impl) <= 8, "the participant reserves reader areas aligned to 8");
