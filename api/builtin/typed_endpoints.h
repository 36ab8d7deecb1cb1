// The typed layers over the untyped data reader and data writer, and the type support over a
// type's element and plug-in support operations: one class template each, instantiated over a
// traits type that names the sample, its sequence, the type name and the log names.
//
// A typed reader or writer is its untyped entity under another name: the layers keep no state,
// allocate nothing and take no lock. The reader's only work of its own is to describe the caller's
// data sequence to the untyped read (length, maximum, ownership, buffer, sample size) and to turn
// the untyped result back into that sequence: a loan becomes the sequence's discontiguous buffer
// (length and maximum the sample count), a copy only sets its length.
//
// Reader traits (R):
//   using Reader = the typed reader; using Sample = the sample; using Seq = the data sequence;
//   static constexpr const char *kTypeName; static constexpr const TDataReaderLogNames *kLogNames;
//   static constexpr bool kNextSampleIsText (the String reader's next-sample form);
//   DDS_TYPED_SEQUENCE_TRAITS(Seq) for the sequence operations.
// Writer traits (W): Writer, Sample, kTypeName; the log names are the template's.
// Type-support traits (T): Sample and the element and plug-in support operations as static
// functions (DDS_TYPED_TYPE_SUPPORT_TRAITS(prefix) writes them for a generated structure).
#pragma once

#include <cstring>
#include <type_traits>

#include "api/base/api_log.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_typed_endpoints.h"

// The untyped remote-writer-queue operations of a data reader: the typed readers of the
// service-request and generic-message channels reach them.
DDS_ReturnCode_t DDS_DataReader_add_sample_to_remote_writer_queue_untypedI(DDS_DataReader *self,
                                                                          const void *local_data,
                                                                          const DDS_GUID_t *queue_writer_guid,
                                                                          const DDS_WriteParams_t *write_params);
DDS_ReturnCode_t DDS_DataReader_add_dispose_to_remote_writer_queue(DDS_DataReader *self,
                                                                   const DDS_GUID_t *queue_writer_guid,
                                                                   const DDS_WriteParams_t *write_params);
DDS_ReturnCode_t DDS_DataReader_add_unregister_to_remote_writer_queue(DDS_DataReader *self,
                                                                      const DDS_GUID_t *queue_writer_guid,
                                                                      const DDS_WriteParams_t *write_params);

namespace dds_typed_detail {
constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_BUILTIN_TYPE_SUPPORT;
// "!%s": a step that failed.
extern const QEXLogMessage FAILURE_s;
}  // namespace dds_typed_detail

// The names under which a typed reader's operations log.
struct TDataReaderLogNames {
  const char *narrow;
  const char *asDataReader;
  const char *returnLoan;
  const char *readOrTake;
  const char *readOrTakeWCondition;
  const char *readOrTakeNextSample;
  const char *readOrTakeInstance;
  const char *readOrTakeInstanceWCondition;
  const char *readOrTakeNextInstance;
  const char *readOrTakeNextInstanceWCondition;
};

// The template's own names, for every instance that does not log under its function names.
inline constexpr TDataReaderLogNames kTDataReaderLogNames = {
    "TDataReader_narrow",
    "TDataReader_as_datareader",
    "TDataReader_return_loan",
    "TDataReader_read_or_take",
    "TDataReader_read_or_take_w_conditionI",
    "TDataReader_read_or_take_next_sampleI",
    "TDataReader_read_or_take_instanceI",
    "TDataReader_read_or_take_instance_w_conditionI",
    "TDataReader_read_or_take_next_instanceI",
    "TDataReader_read_or_take_next_instance_w_conditionI",
};

// The sequence operations a reader's traits carry, over sequence type SEQ (whose internal
// operations must be declared).
#define DDS_TYPED_SEQUENCE_TRAITS(SEQ)                                                                           \
  static DDS_Long seqLength(SEQ *s) { return SEQ##_get_length(s); }                                              \
  static DDS_Long seqMaximum(SEQ *s) { return SEQ##_get_maximum(s); }                                            \
  static DDS_Boolean seqOwns(SEQ *s) { return SEQ##_has_ownership(s); }                                          \
  static void *seqContiguous(SEQ *s) { return static_cast<void *>(SEQ##_get_contiguous_bufferI(s)); }           \
  static void **seqDiscontiguous(SEQ *s) { return reinterpret_cast<void **>(SEQ##_get_discontiguous_bufferI(s)); } \
  static DDS_Boolean seqLoan(SEQ *s, void **buffer, DDS_Long count) {                                            \
    return SEQ##_loan_discontiguous(s, reinterpret_cast<SEQ::Element **>(buffer), count, count);                 \
  }                                                                                                              \
  static DDS_Boolean seqSetLength(SEQ *s, DDS_Long length) { return SEQ##_set_length(s, length); }               \
  static DDS_Boolean seqUnloan(SEQ *s) { return SEQ##_unloan(s); }

template <typename R>
class TypedReaderLayer {
 public:
  using Reader = typename R::Reader;
  using Sample = typename R::Sample;
  using Seq = typename R::Seq;
  // The String reader copies the next sample's text into a character buffer; the others into a
  // sample.
  using NextSample = std::conditional_t<R::kNextSampleIsText, char *, Sample *>;

  static DDS_DataReader *untyped(Reader *self) { return reinterpret_cast<DDS_DataReader *>(self); }

  static Reader *narrow(DDS_DataReader *reader) {
    const char *const method = R::kLogNames->narrow;
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method, reader == nullptr, "null reader", return nullptr);
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method,
                          !DDS_DataReader_check_type_nameI(reader, R::kTypeName), "wrong type reader",
                          return nullptr);
    return reinterpret_cast<Reader *>(reader);
  }

  static DDS_DataReader *asDataReader(Reader *self) {
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, R::kLogNames->asDataReader, self == nullptr, "null reader",
                          return nullptr);
    return untyped(self);
  }

  static DDS_ReturnCode_t readOrTake(Reader *self, Seq *data, DDS_SampleInfoSeq *infos, DDS_Long max_samples,
                                     DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                     DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return run(R::kLogNames->readOrTake, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_untypedI(u.reader, u.isLoan, u.received, u.count, infos, u.length,
                                                  u.maximum, u.owns, u.buffer, kSampleSize, max_samples,
                                                  sample_states, view_states, instance_states, take);
    });
  }
  static DDS_ReturnCode_t readOrTakeWCondition(Reader *self, Seq *data, DDS_SampleInfoSeq *infos,
                                               DDS_Long max_samples, DDS_ReadCondition *condition,
                                               DDS_Boolean take) {
    return run(R::kLogNames->readOrTakeWCondition, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_w_condition_untypedI(u.reader, u.isLoan, u.received, u.count, infos,
                                                              u.length, u.maximum, u.owns, u.buffer, kSampleSize,
                                                              max_samples, condition, take);
    });
  }
  static DDS_ReturnCode_t readOrTakeInstance(Reader *self, Seq *data, DDS_SampleInfoSeq *infos,
                                             DDS_Long max_samples, const DDS_InstanceHandle_t *handle,
                                             DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                             DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return run(R::kLogNames->readOrTakeInstance, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_instance_untypedI(u.reader, u.isLoan, u.received, u.count, infos, u.length,
                                                           u.maximum, u.owns, u.buffer, kSampleSize, max_samples,
                                                           handle, sample_states, view_states, instance_states,
                                                           take);
    });
  }
  static DDS_ReturnCode_t readOrTakeInstanceWCondition(Reader *self, Seq *data, DDS_SampleInfoSeq *infos,
                                                       DDS_Long max_samples, const DDS_InstanceHandle_t *handle,
                                                       DDS_ReadCondition *condition, DDS_Boolean take) {
    return run(R::kLogNames->readOrTakeInstanceWCondition, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_instance_w_condition_untypedI(u.reader, u.isLoan, u.received, u.count,
                                                                       infos, u.length, u.maximum, u.owns, u.buffer,
                                                                       kSampleSize, max_samples, handle, condition,
                                                                       take);
    });
  }
  static DDS_ReturnCode_t readOrTakeNextInstance(Reader *self, Seq *data, DDS_SampleInfoSeq *infos,
                                                 DDS_Long max_samples, const DDS_InstanceHandle_t *previous,
                                                 DDS_SampleStateMask sample_states, DDS_ViewStateMask view_states,
                                                 DDS_InstanceStateMask instance_states, DDS_Boolean take) {
    return run(R::kLogNames->readOrTakeNextInstance, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_next_instance_untypedI(u.reader, u.isLoan, u.received, u.count, infos,
                                                                u.length, u.maximum, u.owns, u.buffer, kSampleSize,
                                                                max_samples, previous, sample_states, view_states,
                                                                instance_states, take);
    });
  }
  static DDS_ReturnCode_t readOrTakeNextInstanceWCondition(Reader *self, Seq *data, DDS_SampleInfoSeq *infos,
                                                           DDS_Long max_samples,
                                                           const DDS_InstanceHandle_t *previous,
                                                           DDS_ReadCondition *condition, DDS_Boolean take) {
    return run(R::kLogNames->readOrTakeNextInstanceWCondition, self, data, infos, [&](const Untyped &u) {
      return DDS_DataReader_read_or_take_next_instance_w_condition_untypedI(
          u.reader, u.isLoan, u.received, u.count, infos, u.length, u.maximum, u.owns, u.buffer, kSampleSize,
          max_samples, previous, condition, take);
    });
  }

  static DDS_ReturnCode_t readOrTakeNextSample(Reader *self, NextSample received, DDS_SampleInfo *info,
                                               DDS_Boolean take) {
    if constexpr (R::kNextSampleIsText) {
      // The reader's String copy writes the text through the address of the caller's pointer.
      if (received == nullptr) {
        DDSLog_error(dds_typed_detail::kSubmodule, R::kLogNames->readOrTakeNextSample, &DDS_LOG_COPY_FAILURE_s,
                     "sample");
        return DDS_RETCODE_ERROR;
      }
      return DDS_DataReader_read_or_take_next_sample_untypedI(untyped(self), static_cast<void *>(&received), info,
                                                             take);
    } else {
      return DDS_DataReader_read_or_take_next_sample_untypedI(untyped(self), static_cast<void *>(received), info,
                                                             take);
    }
  }

  static DDS_ReturnCode_t returnLoan(Reader *self, Seq *data, DDS_SampleInfoSeq *infos) {
    const char *const method = R::kLogNames->returnLoan;
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method, data == nullptr, "received_data",
                          return DDS_RETCODE_BAD_PARAMETER);
    // Both owning: nothing was lent.
    if (R::seqOwns(data) && infos != nullptr && DDS_SampleInfoSeq_has_ownership(infos)) {
      return DDS_RETCODE_OK;
    }
    const DDS_ReturnCode_t result =
        DDS_DataReader_return_loan_untypedI(untyped(self), R::seqDiscontiguous(data), R::seqMaximum(data), infos);
    if (result != DDS_RETCODE_OK) {
      return result;
    }
    if (!R::seqUnloan(data)) {
      DDSLog_error(dds_typed_detail::kSubmodule, method, &dds_typed_detail::FAILURE_s, "unloan sequence");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }

  static DDS_ReturnCode_t getKeyValue(Reader *self, Sample *key_holder, const DDS_InstanceHandle_t *handle) {
    return DDS_DataReader_get_key_value_untypedI(untyped(self), static_cast<void *>(key_holder), handle);
  }
  static DDS_InstanceHandle_t lookupInstance(Reader *self, const Sample *key_holder) {
    return DDS_DataReader_lookup_instance_untypedI(untyped(self), static_cast<const void *>(key_holder));
  }

  static DDS_ReturnCode_t addSampleToRemoteWriterQueue(Reader *self, const Sample *sample, const DDS_GUID_t *guid,
                                                       const DDS_WriteParams_t *params) {
    return DDS_DataReader_add_sample_to_remote_writer_queue_untypedI(untyped(self), static_cast<const void *>(sample),
                                                                    guid, params);
  }
  static DDS_ReturnCode_t addDisposeToRemoteWriterQueue(Reader *self, const DDS_GUID_t *guid,
                                                        const DDS_WriteParams_t *params) {
    return DDS_DataReader_add_dispose_to_remote_writer_queue(untyped(self), guid, params);
  }
  static DDS_ReturnCode_t addUnregisterToRemoteWriterQueue(Reader *self, const DDS_GUID_t *guid,
                                                           const DDS_WriteParams_t *params) {
    return DDS_DataReader_add_unregister_to_remote_writer_queue(untyped(self), guid, params);
  }

  // The stride of a copy into the caller's buffer: one sample structure.
  static constexpr DDS_Long kSampleSize = static_cast<DDS_Long>(sizeof(Sample));

 private:
  // What the untyped read is told about the data sequence, and where it reports back.
  struct Untyped {
    DDS_DataReader *reader;
    DDS_Boolean *isLoan;
    void ***received;
    DDS_Long *count;
    DDS_Long length;
    DDS_Long maximum;
    DDS_Boolean owns;
    void *buffer;
  };

  template <typename Call>
  static DDS_ReturnCode_t run(const char *method, Reader *self, Seq *data, DDS_SampleInfoSeq *infos, Call call) {
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method, data == nullptr, "received_data",
                          return DDS_RETCODE_BAD_PARAMETER);
    DDS_Boolean isLoan = DDS_BOOLEAN_TRUE;
    void **received = nullptr;
    DDS_Long count = 0;
    const Untyped u{untyped(self), &isLoan,          &received,          &count, R::seqLength(data),
                    R::seqMaximum(data), R::seqOwns(data), R::seqContiguous(data)};
    DDS_ReturnCode_t result = call(u);
    if (result == DDS_RETCODE_NO_DATA) {
      R::seqSetLength(data, 0);
      return result;
    }
    if (result != DDS_RETCODE_OK) {
      return result;
    }
    if (isLoan) {
      if (!R::seqLoan(data, received, count)) {
        DDS_DataReader_return_loan_untypedI(untyped(self), received, count, infos);
        return DDS_RETCODE_ERROR;
      }
      return DDS_RETCODE_OK;
    }
    return R::seqSetLength(data, count) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
};

template <typename W>
class TypedWriterLayer {
 public:
  using Writer = typename W::Writer;
  using Sample = typename W::Sample;

  static DDS_DataWriter *untyped(Writer *self) { return reinterpret_cast<DDS_DataWriter *>(self); }

  static Writer *narrow(DDS_DataWriter *writer) {
    const char *const method = "TDataWriter_narrow";
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method, writer == nullptr, "null writer", return nullptr);
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, method,
                          !DDS_DataWriter_check_type_nameI(writer, W::kTypeName), "wrong type writer",
                          return nullptr);
    return reinterpret_cast<Writer *>(writer);
  }
  static DDS_DataWriter *asDataWriter(Writer *self) {
    DDSLog_checkParameter(dds_typed_detail::kSubmodule, "TDataWriter_as_datawriter", self == nullptr, "null writer",
                          return nullptr);
    return untyped(self);
  }

  static DDS_ReturnCode_t write(Writer *self, const Sample *data, const DDS_InstanceHandle_t *handle) {
    return DDS_DataWriter_write_untyped_generalI(untyped(self), nullptr, nullptr, data, handle);
  }
  static DDS_ReturnCode_t writeWTimestamp(Writer *self, const Sample *data, const DDS_InstanceHandle_t *handle,
                                          const DDS_Time_t *timestamp) {
    return DDS_DataWriter_write_w_timestamp_untyped_generalI(untyped(self), nullptr, nullptr, data, handle,
                                                             timestamp);
  }
  static DDS_ReturnCode_t writeWParams(Writer *self, const Sample *data, DDS_WriteParams_t *params) {
    return DDS_DataWriter_write_w_params_untyped_generalI(untyped(self), nullptr, data, params);
  }
  static DDS_ReturnCode_t dispose(Writer *self, const Sample *data, const DDS_InstanceHandle_t *handle) {
    return DDS_DataWriter_dispose_untyped_generalI(untyped(self), nullptr, nullptr, data, handle);
  }
  static DDS_ReturnCode_t disposeWTimestamp(Writer *self, const Sample *data, const DDS_InstanceHandle_t *handle,
                                            const DDS_Time_t *timestamp) {
    return DDS_DataWriter_dispose_w_timestamp_untyped_generalI(untyped(self), nullptr, nullptr, data, handle,
                                                               timestamp);
  }
  static DDS_ReturnCode_t disposeWParams(Writer *self, const Sample *data, DDS_WriteParams_t *params) {
    return DDS_DataWriter_dispose_w_params_untyped_generalI(untyped(self), nullptr, data, params);
  }
  static DDS_InstanceHandle_t registerInstance(Writer *self, const Sample *data) {
    return DDS_DataWriter_register_instance_untypedI(untyped(self), data);
  }
  static DDS_InstanceHandle_t registerInstanceWTimestamp(Writer *self, const Sample *data,
                                                         const DDS_Time_t *timestamp) {
    return DDS_DataWriter_register_instance_w_timestamp_untypedI(untyped(self), data, timestamp);
  }
  static DDS_InstanceHandle_t registerInstanceWParams(Writer *self, const Sample *data, DDS_WriteParams_t *params) {
    return DDS_DataWriter_register_instance_w_params_untypedI(untyped(self), data, params);
  }
  static DDS_ReturnCode_t unregisterInstance(Writer *self, const Sample *data, const DDS_InstanceHandle_t *handle) {
    return DDS_DataWriter_unregister_instance_untyped_generalI(untyped(self), nullptr, data, handle);
  }
  static DDS_ReturnCode_t unregisterInstanceWTimestamp(Writer *self, const Sample *data,
                                                       const DDS_InstanceHandle_t *handle,
                                                       const DDS_Time_t *timestamp) {
    return DDS_DataWriter_unregister_instance_w_timestamp_untyped_generalI(untyped(self), nullptr, data, handle,
                                                                           timestamp);
  }
  static DDS_ReturnCode_t unregisterInstanceWParams(Writer *self, const Sample *data, DDS_WriteParams_t *params) {
    return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(untyped(self), nullptr, data, params);
  }
  static DDS_ReturnCode_t getKeyValue(Writer *self, Sample *key_holder, const DDS_InstanceHandle_t *handle) {
    return DDS_DataWriter_get_key_value_untypedI(untyped(self), key_holder, handle);
  }
  static DDS_InstanceHandle_t lookupInstance(Writer *self, const Sample *key_holder) {
    return DDS_DataWriter_lookup_instance_untypedI(untyped(self), key_holder);
  }
};

// The element and plug-in support operations of generated structure type PREFIX, as a type
// support's traits carry them.
#define DDS_TYPED_TYPE_SUPPORT_TRAITS(PREFIX)                                                                    \
  using Sample = PREFIX;                                                                                         \
  static DDS_TypeCode *typeCode() { return PREFIX##_get_typecode(); }                                            \
  static PREFIX *create() { return PREFIX##PluginSupport_create_data(); }                                        \
  static PREFIX *createEx(DDS_Boolean p) { return PREFIX##PluginSupport_create_data_ex(p); }                     \
  static PREFIX *createWParams(const DDS_TypeAllocationParams_t *a) {                                            \
    return PREFIX##PluginSupport_create_data_w_params(a);                                                        \
  }                                                                                                              \
  static void destroy(PREFIX *s) { PREFIX##PluginSupport_destroy_data(s); }                                      \
  static void destroyEx(PREFIX *s, DDS_Boolean p) { PREFIX##PluginSupport_destroy_data_ex(s, p); }               \
  static void destroyWParams(PREFIX *s, const DDS_TypeDeallocationParams_t *d) {                                 \
    PREFIX##PluginSupport_destroy_data_w_params(s, d);                                                           \
  }                                                                                                              \
  static void initialize(PREFIX *s) { PREFIX##_initialize(s); }                                                  \
  static void initializeEx(PREFIX *s, DDS_Boolean p) { PREFIX##_initialize_ex(s, p, DDS_BOOLEAN_TRUE); }         \
  static void initializeWParams(PREFIX *s, const DDS_TypeAllocationParams_t *a) {                                \
    PREFIX##_initialize_w_params(s, a);                                                                          \
  }                                                                                                              \
  static void finalize(PREFIX *s) { PREFIX##_finalize(s); }                                                      \
  static void finalizeEx(PREFIX *s, DDS_Boolean p) { PREFIX##_finalize_ex(s, p); }                               \
  static void finalizeWParams(PREFIX *s, const DDS_TypeDeallocationParams_t *d) { PREFIX##_finalize_w_params(s, d); } \
  static DDS_Boolean copy(PREFIX *dst, const PREFIX *src) { return PREFIX##_copy(dst, src); }                    \
  static void print(const PREFIX *s) { PREFIX##PluginSupport_print_data(s, nullptr, 0); }                        \
  static DDS_Boolean toCdr(char *b, unsigned int *n, const PREFIX *s) {                                          \
    return PREFIX##Plugin_serialize_to_cdr_buffer(b, n, s);                                                      \
  }                                                                                                              \
  static DDS_Boolean fromCdr(PREFIX *s, const char *b, unsigned int n) {                                         \
    return PREFIX##Plugin_deserialize_from_cdr_buffer(s, b, n);                                                  \
  }                                                                                                              \
  static DDS_ReturnCode_t toText(const PREFIX *s, char *t, unsigned int *n, const DDS_PrintFormatProperty *p) {  \
    return PREFIX##Plugin_data_to_string(s, t, n, p);                                                            \
  }

template <typename T>
class TypeSupportLayer {
 public:
  using Sample = typename T::Sample;

  static DDS_TypeCode *getTypecode() { return T::typeCode(); }
  static Sample *createData() { return T::create(); }
  static Sample *createDataEx(DDS_Boolean allocate_pointers) { return T::createEx(allocate_pointers); }
  static Sample *createDataWParams(const DDS_TypeAllocationParams_t *params) { return T::createWParams(params); }
  static DDS_ReturnCode_t deleteData(Sample *s) {
    T::destroy(s);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t deleteDataEx(Sample *s, DDS_Boolean delete_pointers) {
    T::destroyEx(s, delete_pointers);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t deleteDataWParams(Sample *s, const DDS_TypeDeallocationParams_t *params) {
    T::destroyWParams(s, params);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t initializeData(Sample *s) {
    T::initialize(s);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t initializeDataEx(Sample *s, DDS_Boolean allocate_pointers) {
    T::initializeEx(s, allocate_pointers);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t initializeDataWParams(Sample *s, const DDS_TypeAllocationParams_t *params) {
    T::initializeWParams(s, params);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t finalizeData(Sample *s) {
    T::finalize(s);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t finalizeDataEx(Sample *s, DDS_Boolean delete_pointers) {
    T::finalizeEx(s, delete_pointers);
    return DDS_RETCODE_OK;
  }
  static DDS_ReturnCode_t finalizeDataWParams(Sample *s, const DDS_TypeDeallocationParams_t *params) {
    T::finalizeWParams(s, params);
    return DDS_RETCODE_OK;
  }
  static void finalize() {}
  static DDS_ReturnCode_t copyData(Sample *dst, const Sample *src) {
    return T::copy(dst, src) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static void printData(const Sample *s) { T::print(s); }
  static DDS_ReturnCode_t serializeDataToCdrBuffer(char *buffer, unsigned int *length, const Sample *s) {
    return T::toCdr(buffer, length, s) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t deserializeDataFromCdrBuffer(Sample *s, const char *buffer, unsigned int length) {
    return T::fromCdr(s, buffer, length) ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  static DDS_ReturnCode_t dataToString(const Sample *s, char *str, unsigned int *size,
                                       const DDS_PrintFormatProperty *property) {
    return T::toText(s, str, size, property);
  }
};

// The operations of DDS_TYPED_DATA_READER_DECLARE_COMMON for reader type R over traits TR.
#define DDS_TYPED_DATA_READER_DEFINE_COMMON(R, TR)                                                               \
  using R##_Layer = TypedReaderLayer<TR>;                                                                        \
  DDS_ReturnCode_t R##_read(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m, DDS_SampleStateMask s,       \
                            DDS_ViewStateMask v, DDS_InstanceStateMask n) {                                      \
    return R##_Layer::readOrTake(self, d, i, m, s, v, n, DDS_BOOLEAN_FALSE);                                     \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m, DDS_SampleStateMask s,       \
                            DDS_ViewStateMask v, DDS_InstanceStateMask n) {                                      \
    return R##_Layer::readOrTake(self, d, i, m, s, v, n, DDS_BOOLEAN_TRUE);                                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                   \
                                        DDS_ReadCondition *c) {                                                  \
    return R##_Layer::readOrTakeWCondition(self, d, i, m, c, DDS_BOOLEAN_FALSE);                                 \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                   \
                                        DDS_ReadCondition *c) {                                                  \
    return R##_Layer::readOrTakeWCondition(self, d, i, m, c, DDS_BOOLEAN_TRUE);                                  \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_instance(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                      \
                                     const DDS_InstanceHandle_t *h, DDS_SampleStateMask s, DDS_ViewStateMask v,  \
                                     DDS_InstanceStateMask n) {                                                  \
    return R##_Layer::readOrTakeInstance(self, d, i, m, h, s, v, n, DDS_BOOLEAN_FALSE);                          \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_instance(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                      \
                                     const DDS_InstanceHandle_t *h, DDS_SampleStateMask s, DDS_ViewStateMask v,  \
                                     DDS_InstanceStateMask n) {                                                  \
    return R##_Layer::readOrTakeInstance(self, d, i, m, h, s, v, n, DDS_BOOLEAN_TRUE);                           \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_instance_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,          \
                                                 const DDS_InstanceHandle_t *h, DDS_ReadCondition *c) {          \
    return R##_Layer::readOrTakeInstanceWCondition(self, d, i, m, h, c, DDS_BOOLEAN_FALSE);                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_instance_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,          \
                                                 const DDS_InstanceHandle_t *h, DDS_ReadCondition *c) {          \
    return R##_Layer::readOrTakeInstanceWCondition(self, d, i, m, h, c, DDS_BOOLEAN_TRUE);                       \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_next_instance(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                 \
                                          const DDS_InstanceHandle_t *h, DDS_SampleStateMask s,                  \
                                          DDS_ViewStateMask v, DDS_InstanceStateMask n) {                        \
    return R##_Layer::readOrTakeNextInstance(self, d, i, m, h, s, v, n, DDS_BOOLEAN_FALSE);                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_next_instance(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,                 \
                                          const DDS_InstanceHandle_t *h, DDS_SampleStateMask s,                  \
                                          DDS_ViewStateMask v, DDS_InstanceStateMask n) {                        \
    return R##_Layer::readOrTakeNextInstance(self, d, i, m, h, s, v, n, DDS_BOOLEAN_TRUE);                       \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_next_instance_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,     \
                                                      const DDS_InstanceHandle_t *h, DDS_ReadCondition *c) {     \
    return R##_Layer::readOrTakeNextInstanceWCondition(self, d, i, m, h, c, DDS_BOOLEAN_FALSE);                  \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_next_instance_w_condition(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,     \
                                                      const DDS_InstanceHandle_t *h, DDS_ReadCondition *c) {     \
    return R##_Layer::readOrTakeNextInstanceWCondition(self, d, i, m, h, c, DDS_BOOLEAN_TRUE);                   \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m, DDS_SampleStateMask s, \
                                    DDS_ViewStateMask v, DDS_InstanceStateMask n, DDS_Boolean t) {               \
    return R##_Layer::readOrTake(self, d, i, m, s, v, n, t);                                                     \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take_w_conditionI(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,          \
                                                 DDS_ReadCondition *c, DDS_Boolean t) {                          \
    return R##_Layer::readOrTakeWCondition(self, d, i, m, c, t);                                                 \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take_instanceI(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,             \
                                              const DDS_InstanceHandle_t *h, DDS_SampleStateMask s,              \
                                              DDS_ViewStateMask v, DDS_InstanceStateMask n, DDS_Boolean t) {     \
    return R##_Layer::readOrTakeInstance(self, d, i, m, h, s, v, n, t);                                          \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take_instance_w_conditionI(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m, \
                                                          const DDS_InstanceHandle_t *h, DDS_ReadCondition *c,   \
                                                          DDS_Boolean t) {                                       \
    return R##_Layer::readOrTakeInstanceWCondition(self, d, i, m, h, c, t);                                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take_next_instanceI(R *self, TR::Seq *d, DDS_SampleInfoSeq *i, DDS_Long m,        \
                                                   const DDS_InstanceHandle_t *h, DDS_SampleStateMask s,         \
                                                   DDS_ViewStateMask v, DDS_InstanceStateMask n, DDS_Boolean t) { \
    return R##_Layer::readOrTakeNextInstance(self, d, i, m, h, s, v, n, t);                                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_or_take_next_instance_w_conditionI(R *self, TR::Seq *d, DDS_SampleInfoSeq *i,        \
                                                               DDS_Long m, const DDS_InstanceHandle_t *h,        \
                                                               DDS_ReadCondition *c, DDS_Boolean t) {            \
    return R##_Layer::readOrTakeNextInstanceWCondition(self, d, i, m, h, c, t);                                  \
  }                                                                                                              \
  DDS_ReturnCode_t R##_return_loan(R *self, TR::Seq *d, DDS_SampleInfoSeq *i) {                                  \
    return R##_Layer::returnLoan(self, d, i);                                                                    \
  }                                                                                                              \
  DDS_ReturnCode_t R##_get_key_value(R *self, TR::Sample *k, const DDS_InstanceHandle_t *h) {                    \
    return R##_Layer::getKeyValue(self, k, h);                                                                   \
  }                                                                                                              \
  DDS_InstanceHandle_t R##_lookup_instance(R *self, const TR::Sample *k) { return R##_Layer::lookupInstance(self, k); } \
  R *R##_narrow(DDS_DataReader *reader) { return R##_Layer::narrow(reader); }                                    \
  DDS_DataReader *R##_as_datareader(R *self) { return R##_Layer::asDataReader(self); }                           \
  DDS_ReturnCode_t R##_read_or_take_next_sampleI(R *self, R##_Layer::NextSample d, DDS_SampleInfo *i,            \
                                                 DDS_Boolean t) {                                                \
    return R##_Layer::readOrTakeNextSample(self, d, i, t);                                                       \
  }                                                                                                              \
  DDS_ReturnCode_t R##_read_next_sample(R *self, R##_Layer::NextSample d, DDS_SampleInfo *i) {                   \
    return R##_Layer::readOrTakeNextSample(self, d, i, DDS_BOOLEAN_FALSE);                                       \
  }                                                                                                              \
  DDS_ReturnCode_t R##_take_next_sample(R *self, R##_Layer::NextSample d, DDS_SampleInfo *i) {                   \
    return R##_Layer::readOrTakeNextSample(self, d, i, DDS_BOOLEAN_TRUE);                                        \
  }

// The remote-writer-queue operations of reader type R over traits TR.
#define DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DEFINE(R, TR)                                                  \
  DDS_ReturnCode_t R##_add_sample_to_remote_writer_queue(R *self, const TR::Sample *s, const DDS_GUID_t *g,      \
                                                         const DDS_WriteParams_t *p) {                           \
    return TypedReaderLayer<TR>::addSampleToRemoteWriterQueue(self, s, g, p);                                    \
  }                                                                                                              \
  DDS_ReturnCode_t R##_add_dispose_to_remote_writer_queue(R *self, const DDS_GUID_t *g,                          \
                                                          const DDS_WriteParams_t *p) {                          \
    return TypedReaderLayer<TR>::addDisposeToRemoteWriterQueue(self, g, p);                                      \
  }                                                                                                              \
  DDS_ReturnCode_t R##_add_unregister_to_remote_writer_queue(R *self, const DDS_GUID_t *g,                       \
                                                             const DDS_WriteParams_t *p) {                       \
    return TypedReaderLayer<TR>::addUnregisterToRemoteWriterQueue(self, g, p);                                   \
  }

// The 16 operations of writer type W over traits TW.
#define DDS_TYPED_DATA_WRITER_DEFINE(W, TW)                                                                      \
  using W##_Layer = TypedWriterLayer<TW>;                                                                        \
  DDS_ReturnCode_t W##_write(W *self, const TW::Sample *d, const DDS_InstanceHandle_t *h) {                      \
    return W##_Layer::write(self, d, h);                                                                         \
  }                                                                                                              \
  DDS_ReturnCode_t W##_write_w_timestamp(W *self, const TW::Sample *d, const DDS_InstanceHandle_t *h,            \
                                         const DDS_Time_t *t) {                                                  \
    return W##_Layer::writeWTimestamp(self, d, h, t);                                                            \
  }                                                                                                              \
  DDS_ReturnCode_t W##_write_w_params(W *self, const TW::Sample *d, DDS_WriteParams_t *p) {                      \
    return W##_Layer::writeWParams(self, d, p);                                                                  \
  }                                                                                                              \
  DDS_ReturnCode_t W##_dispose(W *self, const TW::Sample *d, const DDS_InstanceHandle_t *h) {                    \
    return W##_Layer::dispose(self, d, h);                                                                       \
  }                                                                                                              \
  DDS_ReturnCode_t W##_dispose_w_timestamp(W *self, const TW::Sample *d, const DDS_InstanceHandle_t *h,          \
                                           const DDS_Time_t *t) {                                                \
    return W##_Layer::disposeWTimestamp(self, d, h, t);                                                          \
  }                                                                                                              \
  DDS_ReturnCode_t W##_dispose_w_params(W *self, const TW::Sample *d, DDS_WriteParams_t *p) {                    \
    return W##_Layer::disposeWParams(self, d, p);                                                                \
  }                                                                                                              \
  DDS_InstanceHandle_t W##_register_instance(W *self, const TW::Sample *d) {                                     \
    return W##_Layer::registerInstance(self, d);                                                                 \
  }                                                                                                              \
  DDS_InstanceHandle_t W##_register_instance_w_timestamp(W *self, const TW::Sample *d, const DDS_Time_t *t) {    \
    return W##_Layer::registerInstanceWTimestamp(self, d, t);                                                    \
  }                                                                                                              \
  DDS_InstanceHandle_t W##_register_instance_w_params(W *self, const TW::Sample *d, DDS_WriteParams_t *p) {      \
    return W##_Layer::registerInstanceWParams(self, d, p);                                                       \
  }                                                                                                              \
  DDS_ReturnCode_t W##_unregister_instance(W *self, const TW::Sample *d, const DDS_InstanceHandle_t *h) {        \
    return W##_Layer::unregisterInstance(self, d, h);                                                            \
  }                                                                                                              \
  DDS_ReturnCode_t W##_unregister_instance_w_timestamp(W *self, const TW::Sample *d,                             \
                                                       const DDS_InstanceHandle_t *h, const DDS_Time_t *t) {     \
    return W##_Layer::unregisterInstanceWTimestamp(self, d, h, t);                                               \
  }                                                                                                              \
  DDS_ReturnCode_t W##_unregister_instance_w_params(W *self, const TW::Sample *d, DDS_WriteParams_t *p) {        \
    return W##_Layer::unregisterInstanceWParams(self, d, p);                                                     \
  }                                                                                                              \
  DDS_ReturnCode_t W##_get_key_value(W *self, TW::Sample *k, const DDS_InstanceHandle_t *h) {                    \
    return W##_Layer::getKeyValue(self, k, h);                                                                   \
  }                                                                                                              \
  DDS_InstanceHandle_t W##_lookup_instance(W *self, const TW::Sample *k) { return W##_Layer::lookupInstance(self, k); } \
  W *W##_narrow(DDS_DataWriter *writer) { return W##_Layer::narrow(writer); }                                    \
  DDS_DataWriter *W##_as_datawriter(W *self) { return W##_Layer::asDataWriter(self); }

// The sample operations of type support T over traits TT.
#define DDS_TYPED_TYPE_SUPPORT_DEFINE(T, TT)                                                                     \
  using T##_Layer = TypeSupportLayer<TT>;                                                                        \
  DDS_TypeCode *T##_get_typecode() { return T##_Layer::getTypecode(); }                                          \
  TT::Sample *T##_create_data() { return T##_Layer::createData(); }                                              \
  TT::Sample *T##_create_data_ex(DDS_Boolean p) { return T##_Layer::createDataEx(p); }                           \
  TT::Sample *T##_create_data_w_params(const DDS_TypeAllocationParams_t *a) { return T##_Layer::createDataWParams(a); } \
  DDS_ReturnCode_t T##_delete_data(TT::Sample *s) { return T##_Layer::deleteData(s); }                           \
  DDS_ReturnCode_t T##_delete_data_ex(TT::Sample *s, DDS_Boolean p) { return T##_Layer::deleteDataEx(s, p); }    \
  DDS_ReturnCode_t T##_delete_data_w_params(TT::Sample *s, const DDS_TypeDeallocationParams_t *d) {              \
    return T##_Layer::deleteDataWParams(s, d);                                                                   \
  }                                                                                                              \
  DDS_ReturnCode_t T##_initialize_data(TT::Sample *s) { return T##_Layer::initializeData(s); }                   \
  DDS_ReturnCode_t T##_initialize_data_ex(TT::Sample *s, DDS_Boolean p) { return T##_Layer::initializeDataEx(s, p); } \
  DDS_ReturnCode_t T##_initialize_data_w_params(TT::Sample *s, const DDS_TypeAllocationParams_t *a) {            \
    return T##_Layer::initializeDataWParams(s, a);                                                               \
  }                                                                                                              \
  DDS_ReturnCode_t T##_finalize_data(TT::Sample *s) { return T##_Layer::finalizeData(s); }                       \
  DDS_ReturnCode_t T##_finalize_data_ex(TT::Sample *s, DDS_Boolean p) { return T##_Layer::finalizeDataEx(s, p); } \
  DDS_ReturnCode_t T##_finalize_data_w_params(TT::Sample *s, const DDS_TypeDeallocationParams_t *d) {            \
    return T##_Layer::finalizeDataWParams(s, d);                                                                 \
  }                                                                                                              \
  void T##_finalize() { T##_Layer::finalize(); }                                                                 \
  DDS_ReturnCode_t T##_copy_data(TT::Sample *dst, const TT::Sample *src) { return T##_Layer::copyData(dst, src); } \
  void T##_print_data(const TT::Sample *s) { T##_Layer::printData(s); }                                          \
  DDS_ReturnCode_t T##_serialize_data_to_cdr_buffer(char *b, unsigned int *n, const TT::Sample *s) {             \
    return T##_Layer::serializeDataToCdrBuffer(b, n, s);                                                         \
  }                                                                                                              \
  DDS_ReturnCode_t T##_deserialize_data_from_cdr_buffer(TT::Sample *s, const char *b, unsigned int n) {          \
    return T##_Layer::deserializeDataFromCdrBuffer(s, b, n);                                                     \
  }                                                                                                              \
  DDS_ReturnCode_t T##_data_to_string(const TT::Sample *s, char *t, unsigned int *n,                             \
                                      const DDS_PrintFormatProperty *p) {                                        \
    return T##_Layer::dataToString(s, t, n, p);                                                                  \
  }
