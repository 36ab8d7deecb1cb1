// The registry of content filter classes over the presentation participant's filter-type table:
// the internal record of a class and the wrappers that turn the presentation's calls into the
// class's operations.
#include <cstring>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/filter/participant_content_filters.h"
#include "containers/weak_reference.h"
#include "platform/heap.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/values/value_types.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t M = QEXLog_MODULE_DDS;
// The filter registry's own log group.
constexpr uint32_t GROUP = 0x9B;

const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, GROUP, 0x00), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, GROUP, 0x01), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, GROUP, 0x02), "ERROR: failed to unlock entity\n"};

// The presentation participant of a participant whose operations may run now; null after the
// logged refusal (*rc tells which).
PRESParticipant *enterRegistry(DDS_DomainParticipant *participant, const char *method, DDS_ReturnCode_t *rc,
                               DDS_ReturnCode_t illegalCode, REDAWorker **workerOut) {
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr ||
      !DDS_DomainParticipant_is_operation_legalI(participant, nullptr, DDS_BOOLEAN_TRUE, nullptr, worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    *rc = illegalCode;
    return nullptr;
  }
  PRESParticipant *presentation = DDS_DomainParticipant_get_presentation_participantI(participant);
  if (presentation == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "participant");
    *rc = DDS_RETCODE_ERROR;
    return nullptr;
  }
  *workerOut = worker;
  return presentation;
}

// A local parameter sequence over COUNT strings laid end to end in BLOCK (no copy). False when it
// cannot be sized (logged).
bool lendParameters(DDS_StringSeq *seq, const PRESSequenceString *block, DDS_Long count, const char *method) {
  if (!DDS_StringSeq_set_maximum(seq, count) || !DDS_StringSeq_set_length(seq, count)) {
    DDSLog_error(SUB, method, &DDS_LOG_SEQUENCE_SET_LENGTH_FAILURE_sd, "parameter sequence", count);
    return false;
  }
  const char *at = block != nullptr ? block->buffer : nullptr;
  for (DDS_Long i = 0; i < count; ++i) {
    *DDS_StringSeq_get_reference(seq, i) = const_cast<char *>(at);
    at += std::strlen(at) + 1;
  }
  return true;
}

// Detaches the lent strings so that the sequence frees none of them, and empties it.
void returnParameters(DDS_StringSeq *seq) {
  const DDS_Long length = DDS_StringSeq_get_length(seq);
  for (DDS_Long i = 0; i < length; ++i) {
    *DDS_StringSeq_get_reference(seq, i) = nullptr;
  }
  DDS_StringSeq_set_length(seq, 0);
  DDS_StringSeq_set_maximum(seq, 0);
}

// The number of zero-terminated strings in a packed block; the block's octets bound the walk.
DDS_Long countParameters(const PRESSequenceString *block) {
  if (block == nullptr || block->buffer == nullptr || block->length <= 0) {
    return 0;
  }
  DDS_Long count = 0;
  for (int32_t i = 0; i < block->length; ++i) {
    if (block->buffer[i] == '\0') {
      ++count;
    }
  }
  // A last string without its terminator is not read.
  return count;
}

const char *typeClassNameOf(const char *given, const void *typeCode) {
  if (given != nullptr || typeCode == nullptr) {
    return given;
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  const char *name = DDS_TypeCode_name(static_cast<const DDS_TypeCode *>(typeCode), &ex);
  return ex == DDS_EXCEPTION_NONE ? name : nullptr;
}

// The reader cookie: the octets of the PRESContentFilterCookieData presentation names the reader
// by (its match record and GUID); without one, a match reference that is invalid.
void makeReaderCookie(PRESContentFilterCookieData *data, DDS_Cookie_t *cookie, const PRESContentFilterCookieData *reader) {
  std::memset(data, 0, sizeof(*data));
  REDAWeakReference_setInvalid(&data->matchWR);
  if (reader != nullptr) {
    data->matchWR = reader->matchWR;
    data->readerGuid = reader->readerGuid;
  }
  DDS_OctetSeq_loan_contiguous(&cookie->value, reinterpret_cast<DDS_Octet *>(data), sizeof(*data), sizeof(*data));
}

void returnReaderCookie(DDS_Cookie_t *cookie) { DDS_OctetSeq_unloan(&cookie->value); }

DDS_FilterSampleInfo sampleInfoOf(const void *presInfo) {
  DDS_FilterSampleInfo info = DDS_FILTER_SAMPLE_INFO_DEFAULT;
  if (presInfo != nullptr) {
    DDS_FilterSampleInfo_from_pres_filter_sample_info(&info, static_cast<const PRESFilterSampleInfo *>(presInfo));
  }
  return info;
}

DDS_ContentFilterInternal *internalOf(void *filterData) { return static_cast<DDS_ContentFilterInternal *>(filterData); }

int evaluateWrapper(void *filterData, void *compiledData, const void *sample, const void *sampleInfo) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  const DDS_FilterSampleInfo info = sampleInfoOf(sampleInfo);
  return in->filter.evaluate(in->filter.filter_data, compiledData, sample, &info) ? 1 : 0;
}

void *writerEvaluateWrapper(void *filterData, void *writerFilterData, const void *sample, const void *sampleInfo,
                            bool serialized) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  const DDS_FilterSampleInfo info = sampleInfoOf(sampleInfo);
  if (serialized) {
    if (in->writer_evaluate_on_serialized == nullptr) return nullptr;
    return in->writer_evaluate_on_serialized(in->filter.filter_data, writerFilterData,
                                             static_cast<QEXCdrStream *>(const_cast<void *>(sample)), &info);
  }
  if (in->filter.writer_evaluate == nullptr) return nullptr;
  return in->filter.writer_evaluate(in->filter.filter_data, writerFilterData, sample, &info);
}

// The presentation calls writer evaluate with the serialized sample when the class evaluates
// serialized samples, else with the sample.
void *writerEvaluateSampleWrapper(void *filterData, void *writerFilterData, const void *sample,
                                  const void *sampleInfo) {
  return writerEvaluateWrapper(filterData, writerFilterData, sample, sampleInfo, false);
}
void *writerEvaluateSerializedWrapper(void *filterData, void *writerFilterData, const void *sample,
                                      const void *sampleInfo) {
  return writerEvaluateWrapper(filterData, writerFilterData, sample, sampleInfo, true);
}

int evaluateOnSerializedWrapper(void *filterData, void *compiledData, const void *serializedSample,
                                const void *sampleInfo) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  if (in->evaluate_on_serialized == nullptr) return 0;
  const DDS_FilterSampleInfo info = sampleInfoOf(sampleInfo);
  return in->evaluate_on_serialized(in->filter.filter_data, compiledData,
                                    static_cast<QEXCdrStream *>(const_cast<void *>(serializedSample)), &info)
             ? 1
             : 0;
}

int keyOnlyWrapper(void *filterData, void *compiledData) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  if (in->key_only_query == nullptr) return 0;
  return in->key_only_query(in->filter.filter_data, compiledData) ? 1 : 0;
}

void finalizeWrapper(void *filterData, void *compiledData) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  if (in->filter.finalize != nullptr) {
    in->filter.finalize(in->filter.filter_data, compiledData);
  }
}

void writerFinalizeWrapper(void *filterData, void *writerFilterData, const PRESContentFilterCookieData *reader) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  if (in->filter.writer_finalize == nullptr) return;
  PRESContentFilterCookieData data;
  DDS_Cookie_t cookie;
  makeReaderCookie(&data, &cookie, reader);
  in->filter.writer_finalize(in->filter.filter_data, writerFilterData, &cookie);
  returnReaderCookie(&cookie);
}

int writerAttachWrapper(void *filterData, void **writerFilterData, void *reserved) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  *writerFilterData = nullptr;
  return in->filter.writer_attach(in->filter.filter_data, writerFilterData, reserved) == DDS_RETCODE_OK ? 1 : 0;
}

void writerDetachWrapper(void *filterData, void *writerFilterData) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  in->filter.writer_detach(in->filter.filter_data, writerFilterData);
}

void writerReturnLoanWrapper(void *filterData, void *writerFilterData, void *result) {
  DDS_ContentFilterInternal *in = internalOf(filterData);
  if (in->filter.writer_return_loan != nullptr) {
    in->filter.writer_return_loan(in->filter.filter_data, writerFilterData, static_cast<DDS_CookieSeq *>(result));
  }
}

bool isOurs(const PRESContentFilter &record) { return record.compile == &DDS_ContentFilter_compile_wrapper; }

// Whether filter class name is registered, and by this registry; record is what the lookup read.
bool lookupOurs(PRESParticipant *presentation, const char *name, REDAWorker *worker, PRESContentFilter *record) {
  REDAWeakReference filterWR{};
  return PRESParticipant_lookupContentFilterType(presentation, name, record, &filterWR, 0, worker) && isOurs(*record);
}

}  // namespace

int DDS_ContentFilter_compile_wrapper(void *filter_data, void **compiled_data, const char *expression,
                                      const PRESSequenceString *parameters, const void *type_code,
                                      const char *type_class_name, void *old_compiled_data) {
  static const char *const METHOD = "DDS_ContentFilter_compile_wrapper";
  DDS_ContentFilterInternal *in = internalOf(filter_data);
  const DDS_Long count = countParameters(parameters);
  DDS_StringSeq seq;
  if (!lendParameters(&seq, parameters, count, METHOD)) {
    return -1;
  }
  void *compiled = nullptr;
  const DDS_ReturnCode_t rc =
      in->filter.compile(in->filter.filter_data, &compiled, expression, &seq,
                         static_cast<const DDS_TypeCode *>(type_code), typeClassNameOf(type_class_name, type_code),
                         old_compiled_data);
  returnParameters(&seq);
  if (compiled_data != nullptr) {
    *compiled_data = compiled;
  }
  if (rc == DDS_RETCODE_OK) return 0;
  return rc == DDS_RETCODE_BAD_PARAMETER ? 2 : 1;
}

int DDS_ContentFilter_writer_compile_wrapperI(void *filter_data, void *writer_filter_data, void **property,
                                              const char *expression, const PRESSequenceString *parameters,
                                              const void *type_code, const char *type_class_name,
                                              const PRESContentFilterCookieData *reader) {
  static const char *const METHOD = "DDS_ContentFilter_writer_compile_wrapperI";
  DDS_ContentFilterInternal *in = internalOf(filter_data);
  if (in->filter.writer_compile == nullptr) {
    return 0;
  }
  const DDS_Long count = countParameters(parameters);
  DDS_StringSeq seq;
  if (!lendParameters(&seq, parameters, count, METHOD)) {
    return -1;
  }
  PRESContentFilterCookieData data;
  DDS_Cookie_t cookie;
  makeReaderCookie(&data, &cookie, reader);
  DDS_ExpressionProperty out{};
  const DDS_ReturnCode_t rc = in->filter.writer_compile(
      in->filter.filter_data, writer_filter_data, &out, expression, &seq, static_cast<const DDS_TypeCode *>(type_code),
      typeClassNameOf(type_class_name, type_code), &cookie);
  returnReaderCookie(&cookie);
  returnParameters(&seq);
  if (rc != DDS_RETCODE_OK) {
    return 1;
  }
  // The two property octets, widened into the caller's pair of 32-bit words.
  if (property != nullptr) {
    auto *words = reinterpret_cast<int32_t *>(property);
    words[0] = out.key_only_filter;
    words[1] = out.writer_side_filter_optimization;
  }
  return 0;
}

void DDS_ContentFilter_fill_presentation_filterI(PRESContentFilter *record, DDS_ContentFilterInternal *internal,
                                                 DDS_Boolean serialized) {
  PRESContentFilter_initialize(record);
  record->compile = &DDS_ContentFilter_compile_wrapper;
  record->writerCompile = &DDS_ContentFilter_writer_compile_wrapperI;
  record->evaluate = &evaluateWrapper;
  record->writerEvaluate = serialized && internal->writer_evaluate_on_serialized != nullptr
                               ? &writerEvaluateSerializedWrapper
                               : &writerEvaluateSampleWrapper;
  record->evaluateOnSerialized = &evaluateOnSerializedWrapper;
  record->isInstanceFilter = &keyOnlyWrapper;
  record->finalize = &finalizeWrapper;
  record->writerFinalize = &writerFinalizeWrapper;
  record->writerAttach = internal->filter.writer_attach != nullptr ? &writerAttachWrapper : nullptr;
  record->writerDetach = internal->filter.writer_detach != nullptr ? &writerDetachWrapper : nullptr;
  record->writerReturnLoan = &writerReturnLoanWrapper;
  record->evaluateOnSerializedEnabled = serialized ? 1 : 0;
  record->filterData = internal;
}

DDS_ReturnCode_t DDS_ContentFilter_register_filter(DDS_DomainParticipant *participant, const char *name,
                                                   const DDS_ContentFilter *filter,
                                                   DDS_ContentFilterEvaluateOnSerializedFunction evaluate_on_serialized,
                                                   DDS_ContentFilterWriterEvaluateOnSerializedFunction
                                                       writer_evaluate_on_serialized,
                                                   DDS_ContentFilterKeyOnlyQueryFunction key_only_query,
                                                   DDS_Boolean serialized) {
  static const char *const METHOD = "DDS_ContentFilter_register_filter";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter == nullptr, "filter", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter->compile == nullptr, "compile of content filter",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, filter->evaluate == nullptr, "evaluate of content filter",
                        return DDS_RETCODE_BAD_PARAMETER);
  const int writerOps = (filter->writer_compile != nullptr) + (filter->writer_evaluate != nullptr) +
                        (filter->writer_finalize != nullptr) + (filter->writer_attach != nullptr) +
                        (filter->writer_detach != nullptr) + (filter->writer_return_loan != nullptr);
  DDSLog_checkParameter(SUB, METHOD, writerOps != 0 && writerOps != 6, "writer filter api",
                        return DDS_RETCODE_BAD_PARAMETER);
  // A class that evaluates serialized samples must say how.
  DDSLog_checkParameter(SUB, METHOD, serialized && evaluate_on_serialized == nullptr, "evaluate_on_serialized",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = nullptr;
  PRESParticipant *presentation = enterRegistry(participant, METHOD, &rc, DDS_RETCODE_ILLEGAL_OPERATION, &worker);
  if (presentation == nullptr) {
    return rc;
  }
  DDS_ContentFilterInternal *internal = nullptr;
  if (QEXOsapiHeap_allocateStructure(&internal, "struct DDS_ContentFilterInternal") == nullptr) {
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  internal->filter = *filter;
  internal->evaluate_on_serialized = evaluate_on_serialized;
  internal->writer_evaluate_on_serialized = writer_evaluate_on_serialized;
  internal->key_only_query = key_only_query;
  PRESContentFilter record;
  DDS_ContentFilter_fill_presentation_filterI(&record, internal, serialized);
  int failReason = 0;
  if (!PRESParticipant_registerContentFilterType(presentation, &failReason, name, &record, serialized ? 1 : 0,
                                                 worker)) {
    QEXOsapiHeap_freeStructure(internal);
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ContentFilter_unregister_filter(DDS_DomainParticipant *participant, const char *name,
                                                     void **filter_data) {
  static const char *const METHOD = "DDS_ContentFilter_unregister_filter";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = nullptr;
  PRESParticipant *presentation = enterRegistry(participant, METHOD, &rc, DDS_RETCODE_ERROR, &worker);
  if (presentation == nullptr) {
    return rc;
  }
  // Only a class registered here carries an internal record; the presentation's own default
  // filter carries its own filter object, which is not ours to release.
  PRESContentFilter record{};
  const bool ours = lookupOurs(presentation, name, worker, &record);
  int failReason = 0;
  void *data = nullptr;
  if (!PRESParticipant_unregisterContentFilterType(presentation, &failReason, name, &data, worker)) {
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  void *userData = nullptr;
  if (ours && data != nullptr) {
    auto *internal = static_cast<DDS_ContentFilterInternal *>(data);
    userData = internal->filter.filter_data;
    QEXOsapiHeap_freeStructure(internal);
  }
  if (filter_data != nullptr) {
    *filter_data = userData;
  }
  return DDS_RETCODE_OK;
}

void *DDS_ContentFilter_lookup_filter(DDS_DomainParticipant *participant, const char *name) {
  static const char *const METHOD = "DDS_ContentFilter_lookup_filter";
  DDSLog_checkParameter(SUB, METHOD, participant == nullptr, "participant", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, name == nullptr, "name", return nullptr);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = nullptr;
  PRESParticipant *presentation = enterRegistry(participant, METHOD, &rc, DDS_RETCODE_ERROR, &worker);
  if (presentation == nullptr) {
    return nullptr;
  }
  PRESContentFilter record{};
  if (!lookupOurs(presentation, name, worker, &record) || record.filterData == nullptr) {
    return nullptr;
  }
  return static_cast<DDS_ContentFilterInternal *>(record.filterData)->filter.filter_data;
}

DDS_ReturnCode_t DDS_ContentFilter_get_registered_filters(DDS_DomainParticipant *participant,
                                                          DDS_StringSeq *filter_names) {
  static const char *const METHOD = "DDS_ContentFilter_get_registered_filters";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0) || filter_names == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  REDAWorker *worker = nullptr;
  PRESParticipant *presentation = enterRegistry(participant, METHOD, &rc, DDS_RETCODE_ERROR, &worker);
  if (presentation == nullptr) {
    return rc;
  }
  // The names are written into the sequence's own strings; a lent buffer's strings are not ours
  // to reallocate.
  if (!DDS_StringSeq_has_ownership(filter_names)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_NOT_OWNER);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_Entity_lock(&participant->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  // The participant's lock is its table area, which registration enters too, so the count and the
  // copy see one table. Should a class come in between all the same, the copy never writes past the
  // counted room, and a grown table is counted again once.
  rc = DDS_RETCODE_ERROR;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int32_t count = 0;
    if (!PRESParticipant_getContentFilterTypes(presentation, nullptr, 0, &count, 0, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "content filter types");
      break;
    }
    if (!DDS_StringSeq_ensure_length(filter_names, count, count)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "filter_names");
      break;
    }
    int32_t copied = 0;
    char **buffer = DDS_StringSeq_get_contiguous_buffer(filter_names);
    if (PRESParticipant_getContentFilterTypes(presentation, buffer, count, &copied, 1, worker)) {
      rc = DDS_RETCODE_OK;
      // A class unregistered meanwhile leaves fewer names.
      DDS_StringSeq_set_length(filter_names, copied);
      break;
    }
    if (copied < count) {
      // Not a grown table: a failed copy.
      break;
    }
  }
  if (rc != DDS_RETCODE_OK) {
    DDS_StringSeq_finalize(filter_names);
    DDS_StringSeq_initialize(filter_names);
  }
  if (DDS_Entity_unlock(&participant->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_ENTITY_FAILURE);
  }
  return rc;
}
