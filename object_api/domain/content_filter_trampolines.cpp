#include "api/base/api_log.h"
#include "korvane/dds_log.h"
#include "korvane/object_content_filter.h"

// The functions of a filter record made from a filter object: each takes the record's filter data
// as the object and calls the operation of the same name. The record holds the object as a
// DDSContentFilter, the writer-side functions read it back as a DDSWriterContentFilter.
namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_TOPIC;

DDSContentFilter *filterOf(void *filter_data) { return static_cast<DDSContentFilter *>(filter_data); }
DDSWriterContentFilter *writerFilterOf(void *filter_data) {
  return static_cast<DDSWriterContentFilter *>(filterOf(filter_data));
}

template <typename Result, typename Call>
Result guarded(const char *method, Result failure, Call &&call) {
  try {
    return call();
  } catch (...) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_s, "exception thrown by a content filter");
    return failure;
  }
}

DDS_ReturnCode_t compileTrampoline(void *filter_data, void **new_compile_data, const char *expression,
                                   const DDS_StringSeq *parameters, const DDS_TypeCode *type_code,
                                   const char *type_class_name, void *old_compile_data) {
  return guarded<DDS_ReturnCode_t>("DDSContentFilter::compile", DDS_RETCODE_ERROR, [&] {
    return filterOf(filter_data)->compile(new_compile_data, expression, parameters, type_code, type_class_name,
                                          old_compile_data);
  });
}

DDS_Boolean evaluateTrampoline(void *filter_data, void *compile_data, const void *sample,
                               const DDS_FilterSampleInfo *sample_info) {
  return guarded<DDS_Boolean>("DDSContentFilter::evaluate", DDS_BOOLEAN_FALSE,
                 [&] { return filterOf(filter_data)->evaluate(compile_data, sample, sample_info); });
}

void finalizeTrampoline(void *filter_data, void *compile_data) {
  guarded("DDSContentFilter::finalize", 0, [&] {
    filterOf(filter_data)->finalize(compile_data);
    return 0;
  });
}

DDS_ReturnCode_t writerCompileTrampoline(void *filter_data, void *writer_filter_data, DDS_ExpressionProperty *property,
                                         const char *expression, const DDS_StringSeq *parameters,
                                         const DDS_TypeCode *type_code, const char *type_class_name,
                                         const DDS_Cookie_t *reader_cookie) {
  return guarded<DDS_ReturnCode_t>("DDSWriterContentFilter::writer_compile", DDS_RETCODE_ERROR, [&] {
    return writerFilterOf(filter_data)
        ->writer_compile(writer_filter_data, property, expression, parameters, type_code, type_class_name,
                         reader_cookie);
  });
}

DDS_CookieSeq *writerEvaluateTrampoline(void *filter_data, void *writer_filter_data, const void *sample,
                                        const DDS_FilterSampleInfo *sample_info) {
  return guarded("DDSWriterContentFilter::writer_evaluate", static_cast<DDS_CookieSeq *>(nullptr), [&] {
    return writerFilterOf(filter_data)->writer_evaluate(writer_filter_data, sample, sample_info);
  });
}

void writerFinalizeTrampoline(void *filter_data, void *writer_filter_data, const DDS_Cookie_t *reader_cookie) {
  guarded("DDSWriterContentFilter::writer_finalize", 0, [&] {
    writerFilterOf(filter_data)->writer_finalize(writer_filter_data, reader_cookie);
    return 0;
  });
}

DDS_ReturnCode_t writerAttachTrampoline(void *filter_data, void **writer_filter_data, void *reserved) {
  return guarded<DDS_ReturnCode_t>("DDSWriterContentFilter::writer_attach", DDS_RETCODE_ERROR,
                 [&] { return writerFilterOf(filter_data)->writer_attach(writer_filter_data, reserved); });
}

void writerDetachTrampoline(void *filter_data, void *writer_filter_data) {
  guarded("DDSWriterContentFilter::writer_detach", 0, [&] {
    writerFilterOf(filter_data)->writer_detach(writer_filter_data);
    return 0;
  });
}

void writerReturnLoanTrampoline(void *filter_data, void *writer_filter_data, DDS_CookieSeq *cookies) {
  guarded("DDSWriterContentFilter::writer_return_loan", 0, [&] {
    writerFilterOf(filter_data)->writer_return_loan(writer_filter_data, cookies);
    return 0;
  });
}

}  // namespace

void DDSContentFilter::fill_content_filterI(DDS_ContentFilter &record) {
  record = DDS_ContentFilter{};
  record.compile = &compileTrampoline;
  record.evaluate = &evaluateTrampoline;
  record.finalize = &finalizeTrampoline;
  record.filter_data = this;
}

void DDSWriterContentFilter::fill_content_filterI(DDS_ContentFilter &record) {
  DDSContentFilter::fill_content_filterI(record);
  record.writer_compile = &writerCompileTrampoline;
  record.writer_evaluate = &writerEvaluateTrampoline;
  record.writer_finalize = &writerFinalizeTrampoline;
  record.writer_attach = &writerAttachTrampoline;
  record.writer_detach = &writerDetachTrampoline;
  record.writer_return_loan = &writerReturnLoanTrampoline;
}
