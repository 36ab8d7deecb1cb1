// The operations of a data reader: its subscriber and topic description, its identity and
// keyed-ness, deleting what it contains, the indexes offered to index conditions, and the
// untyped read, take and loan road that the typed readers turn their sequences into.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DataReader;
struct DDS_Subscriber;
struct DDS_TopicDescription;
struct DDS_ReadCondition;

// The subscriber and topic description of the reader; null for a null reader.
DDS_Subscriber *DDS_DataReader_get_subscriber(DDS_DataReader *self);
DDS_TopicDescription *DDS_DataReader_get_topicdescription(DDS_DataReader *self);
// The reader's GUID as a built-in topic key.
DDS_ReturnCode_t DDS_DataReader_get_builtin_topic_key(DDS_DataReader *self, DDS_BuiltinTopicKey_t *key);
// Whether the reader that key stands for is a keyed reader.
DDS_Boolean DDS_DataReader_is_keyed(const DDS_BuiltinTopicKey_t *key);
// The nil handle always; otherwise a protected-key handle exactly when the reader protects its
// keys.
DDS_Boolean DDS_DataReader_is_instance_handle_compatible(DDS_DataReader *self, const DDS_InstanceHandle_t *handle);
// Deletes the reader's read, query and index conditions, then its topic queries.
DDS_ReturnCode_t DDS_DataReader_delete_contained_entities(DDS_DataReader *self);

// An ordering of two samples by their information records: negative, zero or positive.
typedef int (*DDS_DataReader_SampleCompareFunction)(const DDS_SampleInfo *left, const DDS_SampleInfo *right);
// A named index over the samples of an enabled reader, in the order of compare.
DDS_ReturnCode_t DDS_DataReader_create_index(DDS_DataReader *self, const char *index_name,
                                             DDS_DataReader_SampleCompareFunction compare);
// An index ordered by the writer's GUID, then by the sample's sequence number.
DDS_ReturnCode_t DDS_DataReader_create_writer_ordered_index(DDS_DataReader *self, const char *index_name);

// The read condition's reader; null for a null condition.
DDS_DataReader *DDS_ReadCondition_get_datareader(DDS_ReadCondition *self);

// The untyped road of the typed readers. Each read or take describes the caller's data sequence
// by its length, maximum, ownership, contiguous buffer and element size: a maximum of 0 asks for
// a loan of the reader's own samples, a positive maximum for a copy into the buffer. On OK,
// is_loan tells which happened, received_data holds the reader's array of sample pointers and
// data_count how many were read; the info sequence holds the samples' information. A lent read
// is given back with DDS_DataReader_return_loan_untypedI.
DDS_ReturnCode_t DDS_DataReader_read_or_take_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states, DDS_InstanceStateMask instance_states,
    DDS_Boolean take);
DDS_ReturnCode_t DDS_DataReader_read_or_take_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples, DDS_ReadCondition *condition,
    DDS_Boolean take);
DDS_ReturnCode_t DDS_DataReader_read_or_take_instance_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *a_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take);
DDS_ReturnCode_t DDS_DataReader_read_or_take_instance_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *a_handle, DDS_ReadCondition *condition, DDS_Boolean take);
DDS_ReturnCode_t DDS_DataReader_read_or_take_next_instance_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *previous_handle, DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
    DDS_InstanceStateMask instance_states, DDS_Boolean take);
DDS_ReturnCode_t DDS_DataReader_read_or_take_next_instance_w_condition_untypedI(
    DDS_DataReader *self, DDS_Boolean *is_loan, void ***received_data, DDS_Long *data_count,
    DDS_SampleInfoSeq *info_seq, DDS_Long data_seq_len, DDS_Long data_seq_max_len, DDS_Boolean data_seq_has_ownership,
    void *data_seq_contiguous_buffer_for_copy, DDS_Long data_size, DDS_Long max_samples,
    const DDS_InstanceHandle_t *previous_handle, DDS_ReadCondition *condition, DDS_Boolean take);
// Gives a lent read back: the info sequence must carry this reader's loan of received_data.
DDS_ReturnCode_t DDS_DataReader_return_loan_untypedI(DDS_DataReader *self, void **received_data, DDS_Long data_count,
                                                    DDS_SampleInfoSeq *info_seq);
// Copies the next sample into received_data and its information into sample_info; NO_DATA when
// there is none.
DDS_ReturnCode_t DDS_DataReader_read_or_take_next_sample_untypedI(DDS_DataReader *self, void *received_data,
                                                                 DDS_SampleInfo *sample_info, DDS_Boolean take);
// The handle of the instance whose key key_holder holds; the nil handle when there is none.
DDS_InstanceHandle_t DDS_DataReader_lookup_instance_untypedI(DDS_DataReader *self, const void *key_holder);
// Fills key_holder with the key of the instance handle stands for.
DDS_ReturnCode_t DDS_DataReader_get_key_value_untypedI(DDS_DataReader *self, void *key_holder,
                                                      const DDS_InstanceHandle_t *handle);
