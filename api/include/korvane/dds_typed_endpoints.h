// The operations of the typed readers, writers and type supports, declared once for every sample
// type. A typed reader is its untyped DDS_DataReader under the typed name, a typed writer its
// untyped DDS_DataWriter: narrow and as_datareader / as_datawriter convert between the two names of
// one object, and every other operation forwards to the untyped operation of the same meaning with
// the sample type filled in.
//
// Reads and takes into a data sequence of maximum 0 lend the reader's samples (give them back with
// return_loan); into an owning sequence of positive maximum they copy. The data and info sequences
// belong to the caller and must not be shared between threads during a read, take or return_loan.
//
// Declaring the operations of a type (in its public header):
//   DDS_TYPED_DATA_READER_DECLARE(DDS_FooDataReader, DDS_Foo, DDS_FooSeq);
//   DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DECLARE(DDS_FooDataReader, DDS_Foo);  (optional)
//   DDS_TYPED_DATA_WRITER_DECLARE(DDS_FooDataWriter, DDS_Foo);
//   DDS_TYPED_TYPE_SUPPORT_DECLARE(DDS_FooTypeSupport, DDS_Foo);
#pragma once

#include "korvane/dds_print_format.h"

#include "korvane/dds_allocation_params.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_time.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/dds_write_params.h"

struct DDS_DataReader;
struct DDS_DataWriter;
struct DDS_ReadCondition;

// The read, take and loan operations of reader type R (samples S, data sequence Q) but the
// next-sample pair, whose sample argument differs between types.
#define DDS_TYPED_DATA_READER_DECLARE_COMMON(R, S, Q)                                                              \
  struct R;                                                                                                      \
  DDS_ReturnCode_t R##_read(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq, DDS_Long max_samples,        \
                            DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,                    \
                            DDS_InstanceStateMask instance_states);                                              \
  DDS_ReturnCode_t R##_take(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq, DDS_Long max_samples,        \
                            DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,                    \
                            DDS_InstanceStateMask instance_states);                                              \
  DDS_ReturnCode_t R##_read_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                  \
                                        DDS_Long max_samples, DDS_ReadCondition *condition);                     \
  DDS_ReturnCode_t R##_take_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                  \
                                        DDS_Long max_samples, DDS_ReadCondition *condition);                     \
  DDS_ReturnCode_t R##_read_instance(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                     \
                                     DDS_Long max_samples, const DDS_InstanceHandle_t *a_handle,                 \
                                     DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,           \
                                     DDS_InstanceStateMask instance_states);                                     \
  DDS_ReturnCode_t R##_take_instance(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                     \
                                     DDS_Long max_samples, const DDS_InstanceHandle_t *a_handle,                 \
                                     DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,           \
                                     DDS_InstanceStateMask instance_states);                                     \
  DDS_ReturnCode_t R##_read_instance_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,         \
                                                 DDS_Long max_samples, const DDS_InstanceHandle_t *a_handle,     \
                                                 DDS_ReadCondition *condition);                                  \
  DDS_ReturnCode_t R##_take_instance_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,         \
                                                 DDS_Long max_samples, const DDS_InstanceHandle_t *a_handle,     \
                                                 DDS_ReadCondition *condition);                                  \
  DDS_ReturnCode_t R##_read_next_instance(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                \
                                          DDS_Long max_samples, const DDS_InstanceHandle_t *previous_handle,     \
                                          DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,      \
                                          DDS_InstanceStateMask instance_states);                                \
  DDS_ReturnCode_t R##_take_next_instance(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,                \
                                          DDS_Long max_samples, const DDS_InstanceHandle_t *previous_handle,     \
                                          DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,      \
                                          DDS_InstanceStateMask instance_states);                                \
  DDS_ReturnCode_t R##_read_next_instance_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,    \
                                                      DDS_Long max_samples,                                      \
                                                      const DDS_InstanceHandle_t *previous_handle,               \
                                                      DDS_ReadCondition *condition);                             \
  DDS_ReturnCode_t R##_take_next_instance_w_condition(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,    \
                                                      DDS_Long max_samples,                                      \
                                                      const DDS_InstanceHandle_t *previous_handle,               \
                                                      DDS_ReadCondition *condition);                             \
  DDS_ReturnCode_t R##_read_or_take(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq, DDS_Long max_samples, \
                                    DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,            \
                                    DDS_InstanceStateMask instance_states, DDS_Boolean take);                    \
  DDS_ReturnCode_t R##_read_or_take_w_conditionI(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,         \
                                                 DDS_Long max_samples, DDS_ReadCondition *condition,             \
                                                 DDS_Boolean take);                                              \
  DDS_ReturnCode_t R##_read_or_take_instanceI(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,            \
                                              DDS_Long max_samples, const DDS_InstanceHandle_t *a_handle,        \
                                              DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,  \
                                              DDS_InstanceStateMask instance_states, DDS_Boolean take);          \
  DDS_ReturnCode_t R##_read_or_take_instance_w_conditionI(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq, \
                                                          DDS_Long max_samples,                                  \
                                                          const DDS_InstanceHandle_t *a_handle,                  \
                                                          DDS_ReadCondition *condition, DDS_Boolean take);       \
  DDS_ReturnCode_t R##_read_or_take_next_instanceI(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq,       \
                                                   DDS_Long max_samples,                                         \
                                                   const DDS_InstanceHandle_t *previous_handle,                  \
                                                   DDS_SampleStateMask sample_states,                            \
                                                   DDS_ViewStateMask view_states,                                \
                                                   DDS_InstanceStateMask instance_states, DDS_Boolean take);     \
  DDS_ReturnCode_t R##_read_or_take_next_instance_w_conditionI(                                                  \
      R *self, Q *received_data, DDS_SampleInfoSeq *info_seq, DDS_Long max_samples,                              \
      const DDS_InstanceHandle_t *previous_handle, DDS_ReadCondition *condition, DDS_Boolean take);              \
  /* Gives back what a read or take lent to the pair; OK at once when both own their buffers. */                \
  DDS_ReturnCode_t R##_return_loan(R *self, Q *received_data, DDS_SampleInfoSeq *info_seq);                      \
  DDS_ReturnCode_t R##_get_key_value(R *self, S *key_holder, const DDS_InstanceHandle_t *handle);                \
  /* The nil handle when there is no such instance or on failure. */                                             \
  DDS_InstanceHandle_t R##_lookup_instance(R *self, S const *key_holder);                                        \
  /* The typed reader when the reader's topic has this type's name (case matters), else null. */                \
  R *R##_narrow(DDS_DataReader *reader);                                                                         \
  DDS_DataReader *R##_as_datareader(R *self)

// All 26 reader operations of reader type R; the next sample is copied into *received_data.
#define DDS_TYPED_DATA_READER_DECLARE(R, S, Q)                                                                   \
  DDS_TYPED_DATA_READER_DECLARE_COMMON(R, S, Q);                                                                 \
  DDS_ReturnCode_t R##_read_next_sample(R *self, S *received_data, DDS_SampleInfo *sample_info);                 \
  DDS_ReturnCode_t R##_take_next_sample(R *self, S *received_data, DDS_SampleInfo *sample_info);                 \
  DDS_ReturnCode_t R##_read_or_take_next_sampleI(R *self, S *received_data, DDS_SampleInfo *sample_info,         \
                                                 DDS_Boolean take)

// The three operations by which a reader of type R takes changes as if the writer of
// queue_writer_guid had sent them (into the queue kept for that writer).
#define DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DECLARE(R, S)                                                  \
  DDS_ReturnCode_t R##_add_sample_to_remote_writer_queue(R *self, S const *sample,                               \
                                                         const DDS_GUID_t *queue_writer_guid,                    \
                                                         const DDS_WriteParams_t *write_params);                 \
  DDS_ReturnCode_t R##_add_dispose_to_remote_writer_queue(R *self, const DDS_GUID_t *queue_writer_guid,          \
                                                          const DDS_WriteParams_t *write_params);                \
  DDS_ReturnCode_t R##_add_unregister_to_remote_writer_queue(R *self, const DDS_GUID_t *queue_writer_guid,       \
                                                             const DDS_WriteParams_t *write_params)

// The 16 operations of writer type W (samples S).
#define DDS_TYPED_DATA_WRITER_DECLARE(W, S)                                                                      \
  struct W;                                                                                                      \
  DDS_ReturnCode_t W##_write(W *self, S const *instance_data, const DDS_InstanceHandle_t *handle);               \
  DDS_ReturnCode_t W##_write_w_timestamp(W *self, S const *instance_data, const DDS_InstanceHandle_t *handle,    \
                                         const DDS_Time_t *source_timestamp);                                    \
  DDS_ReturnCode_t W##_write_w_params(W *self, S const *instance_data, DDS_WriteParams_t *params);               \
  DDS_ReturnCode_t W##_dispose(W *self, S const *instance_data, const DDS_InstanceHandle_t *handle);             \
  DDS_ReturnCode_t W##_dispose_w_timestamp(W *self, S const *instance_data, const DDS_InstanceHandle_t *handle,  \
                                           const DDS_Time_t *source_timestamp);                                  \
  DDS_ReturnCode_t W##_dispose_w_params(W *self, S const *instance_data, DDS_WriteParams_t *params);             \
  /* The three registrations give the nil handle on every failure. */                                            \
  DDS_InstanceHandle_t W##_register_instance(W *self, S const *instance_data);                                   \
  DDS_InstanceHandle_t W##_register_instance_w_timestamp(W *self, S const *instance_data,                        \
                                                         const DDS_Time_t *source_timestamp);                    \
  DDS_InstanceHandle_t W##_register_instance_w_params(W *self, S const *instance_data,                           \
                                                      DDS_WriteParams_t *params);                                \
  DDS_ReturnCode_t W##_unregister_instance(W *self, S const *instance_data, const DDS_InstanceHandle_t *handle);  \
  DDS_ReturnCode_t W##_unregister_instance_w_timestamp(W *self, S const *instance_data,                          \
                                                       const DDS_InstanceHandle_t *handle,                       \
                                                       const DDS_Time_t *source_timestamp);                      \
  DDS_ReturnCode_t W##_unregister_instance_w_params(W *self, S const *instance_data, DDS_WriteParams_t *params);  \
  DDS_ReturnCode_t W##_get_key_value(W *self, S *key_holder, const DDS_InstanceHandle_t *handle);                \
  DDS_InstanceHandle_t W##_lookup_instance(W *self, S const *key_holder);                                        \
  /* The typed writer when the writer's topic has this type's name (case matters), else null. */                \
  W *W##_narrow(DDS_DataWriter *writer);                                                                         \
  DDS_DataWriter *W##_as_datawriter(W *self)

// The sample operations of type support T (samples S) beside its registration. The initialize,
// finalize and delete operations return OK whatever the element operation reports; copy and the
// CDR-buffer conversions ERROR when the element operation fails.
#define DDS_TYPED_TYPE_SUPPORT_DECLARE(T, S)                                                                     \
  DDS_TypeCode *T##_get_typecode();                                                                              \
  S *T##_create_data();                                                                                          \
  S *T##_create_data_ex(DDS_Boolean allocate_pointers);                                                          \
  S *T##_create_data_w_params(const DDS_TypeAllocationParams_t *alloc_params);                                   \
  DDS_ReturnCode_t T##_delete_data(S *sample);                                                                   \
  DDS_ReturnCode_t T##_delete_data_ex(S *sample, DDS_Boolean delete_pointers);                                   \
  DDS_ReturnCode_t T##_delete_data_w_params(S *sample, const DDS_TypeDeallocationParams_t *dealloc_params);      \
  DDS_ReturnCode_t T##_initialize_data(S *sample);                                                               \
  DDS_ReturnCode_t T##_initialize_data_ex(S *sample, DDS_Boolean allocate_pointers);                             \
  DDS_ReturnCode_t T##_initialize_data_w_params(S *sample, const DDS_TypeAllocationParams_t *alloc_params);      \
  DDS_ReturnCode_t T##_finalize_data(S *sample);                                                                 \
  DDS_ReturnCode_t T##_finalize_data_ex(S *sample, DDS_Boolean delete_pointers);                                 \
  DDS_ReturnCode_t T##_finalize_data_w_params(S *sample, const DDS_TypeDeallocationParams_t *dealloc_params);    \
  /* Nothing to release: no effect. */                                                                           \
  void T##_finalize();                                                                                           \
  DDS_ReturnCode_t T##_copy_data(S *dst, S const *src);                                                          \
  void T##_print_data(S const *sample);                                                                          \
  /* Little-endian CDR with its header; a null buffer only measures. *length is the buffer's size on */          \
  /* entry and the bytes written (or needed) on return. */                                                       \
  DDS_ReturnCode_t T##_serialize_data_to_cdr_buffer(char *buffer, unsigned int *length, S const *sample);        \
  DDS_ReturnCode_t T##_deserialize_data_from_cdr_buffer(S *sample, const char *buffer, unsigned int length);     \
  /* The sample as text in the form property describes (the plug-in's data_to_string). */                     \
  DDS_ReturnCode_t T##_data_to_string(S const *sample, char *str, unsigned int *str_size,                        \
                                      const DDS_PrintFormatProperty *property)
