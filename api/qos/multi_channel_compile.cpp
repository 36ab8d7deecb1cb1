#include <cstring>

#include "api/base/api_log.h"
#include "api/filter/content_filter_names.h"
#include "api/filter/sql_deserialize.h"
#include "api/filter/sql_evaluate.h"
#include "api/filter/sql_priority.h"
#include "api/qos/multi_channel.h"
#include "api/seq/channel_settings_seq.h"
#include "api/seq/sequence_extras.h"
#include "cdr/type_plugin.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_sql_filter.h"
#include "platform/heap.h"
#include "presentation/participant/filters/content_filter_types.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

enum class FilterPath { sql, priority, user };

FilterPath pathOf(const char *name) {
  if (name == nullptr || std::strcmp(name, DDS_SQLFILTER_NAME) == 0 ||
      std::strcmp(name, DDS_STRINGMATCHFILTER_NAME) == 0) {
    return FilterPath::sql;
  }
  if (std::strcmp(name, DDS_PRIFILTER_NAME) == 0) {
    return FilterPath::priority;
  }
  return FilterPath::user;
}

// The filter's sample information from the presentation one, from the all-default value.
DDS_FilterSampleInfo sampleInfoOf(const void *presentation_info) {
  DDS_FilterSampleInfo info = DDS_FILTER_SAMPLE_INFO_DEFAULT;
  if (presentation_info != nullptr) {
    DDS_FilterSampleInfo_from_pres_filter_sample_info(&info, static_cast<const PRESFilterSampleInfo *>(presentation_info));
  }
  return info;
}

}  // namespace

int DDS_MultiChannelQosPolicy_sqlfilter_evaluate_wrapper(void *filter_data, void *compiled_filter, const void *sample,
                                                         const void *sample_info) {
  const DDS_FilterSampleInfo info = sampleInfoOf(sample_info);
  return DDS_SqlFilter_evaluate(filter_data, compiled_filter, sample, &info) ? 1 : 0;
}

int DDS_MultiChannelQosPolicy_sqlfilter_evaluate_on_serialized_wrapper(void *filter_data, void *compiled_filter,
                                                                       const void *serialized_sample,
                                                                       const void *sample_info) {
  const DDS_FilterSampleInfo info = sampleInfoOf(sample_info);
  auto *stream = static_cast<QEXCdrStream *>(const_cast<void *>(serialized_sample));
  return DDS_SqlFilter_evaluateOnSerialized(filter_data, compiled_filter, stream, &info) ? 1 : 0;
}

void DDS_MultiChannelQosPolicy_sqlfilter_finalize_wrapper(void *filter_data, void *compiled_filter) {
  DDS_SqlFilter_finalize(filter_data, compiled_filter);
}

int DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper(void *filter_data, void *compiled_filter, const void *sample,
                                                         const void *sample_info) {
  const DDS_FilterSampleInfo info = sampleInfoOf(sample_info);
  return DDS_PriFilter_evaluate(filter_data, compiled_filter, sample, &info) ? 1 : 0;
}

void DDS_MultiChannelQosPolicy_prifilter_finalize_wrapper(void *filter_data, void *compiled_filter) {
  DDS_PriFilter_delete(filter_data, compiled_filter);
}

DDS_ReturnCode_t DDS_MultiChannelQosPolicy_compile(PRESParticipant *participant, const DDS_Topic *topic,
                                                   const PRESTypePlugin *type_plugin,
                                                   const DDS_MultiChannelQosPolicy *self,
                                                   PRESSequenceLocatorFilterPolicy *dst, REDAWorker *worker) {
  static const char *const METHOD = "DDS_MultiChannelQosPolicy_compile";
  if (topic == nullptr || type_plugin == nullptr || self == nullptr || dst == nullptr) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad parameter");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const uint32_t n = DDSSequence_lengthOf(&self->channels);
  if (n == 0) {
    const int32_t classFlag = dst->classFlag;
    *dst = PRESSequenceLocatorFilterPolicy{};
    dst->classFlag = classFlag;
    return DDS_RETCODE_OK;
  }
  const uint32_t maximum = static_cast<uint32_t>(self->channels.maximum());
  PRESLocatorFilterPolicyEntry *entries = nullptr;
  if (QEXOsapiHeap_allocateArray(&entries, maximum, "struct PRESLocatorFilterPolicy") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < maximum; ++i) {
    entries[i] = PRESLocatorFilterPolicyEntry{};
  }
  dst->_seq_buffer = entries;
  dst->_seq_maximum = maximum;
  dst->_seq_length = n;

  const FilterPath path = pathOf(self->filter_name);
  // The SQL filter compiles with a copy of the library's defaults, never with shared settings.
  DDS_SqlFilterGeneratorQos sqlQos = DDS_SQLFILTER_GENERATOR_QOS_DEFAULT;
  PRESContentFilter userClass{};
  dst->filterData = nullptr;
  dst->compile = nullptr;
  dst->perFilter = nullptr;
  dst->classFilterData = nullptr;
  switch (path) {
    case FilterPath::sql:
      dst->evaluate = &DDS_MultiChannelQosPolicy_sqlfilter_evaluate_wrapper;
      dst->evaluateOnSerialized = &DDS_MultiChannelQosPolicy_sqlfilter_evaluate_on_serialized_wrapper;
      dst->finalize = &DDS_MultiChannelQosPolicy_sqlfilter_finalize_wrapper;
      dst->classFlag = 1;
      break;
    case FilterPath::priority:
      dst->evaluate = &DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper;
      dst->evaluateOnSerialized = &DDS_MultiChannelQosPolicy_prifilter_evaluate_wrapper;
      dst->finalize = &DDS_MultiChannelQosPolicy_prifilter_finalize_wrapper;
      dst->classFlag = 0;
      break;
    case FilterPath::user:
      if (participant == nullptr ||
          !PRESParticipant_lookupContentFilterType(participant, self->filter_name, &userClass, nullptr, 0, worker)) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_ss, "specified locator filter not found ", self->filter_name);
        return DDS_RETCODE_ERROR;
      }
      dst->compile = userClass.compile;
      dst->evaluate = userClass.evaluate;
      dst->evaluateOnSerialized = userClass.evaluateOnSerialized;
      dst->perFilter = userClass.isInstanceFilter;
      dst->finalize = userClass.finalize;
      dst->classFilterData = userClass.filterData;
      dst->classFlag = userClass.evaluateOnSerializedEnabled;
      break;
  }

  const DDS_TypeCode *typeCode = type_plugin->typeCode;
  const char *typeClassName = type_plugin->endpointTypeName;
  DDS_StringSeq noParameters;
  PRESSequenceString noPresentationParameters{};
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_ChannelSettings_t *channel = DDSSequence_elementOf(&self->channels, i);
    if (channel == nullptr || channel->filter_expression == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "missing filter_expression");
      return DDS_RETCODE_BAD_PARAMETER;
    }
    PRESLocatorFilterPolicyEntry &entry = entries[i];
    if (channel->filter_expression[0] == '\0') {
      entry.matchesAll = 1;
      continue;
    }
    int code = 0;
    switch (path) {
      case FilterPath::sql:
        code = DDS_SqlFilter_compile(&sqlQos, &entry.compiledFilter, channel->filter_expression, &noParameters,
                                     typeCode, nullptr, nullptr);
        if (code == DDS_RETCODE_OK && entry.compiledFilter != nullptr) {
          entry.perFilterValue = DDS_SqlFilter_is_key_only(&sqlQos, entry.compiledFilter) ? 1 : 0;
        }
        break;
      case FilterPath::priority:
        code = DDS_PriFilter_compile(&sqlQos, &entry.compiledFilter, channel->filter_expression, &noParameters,
                                     typeCode, nullptr, nullptr);
        entry.priorityMarker = 1;
        break;
      case FilterPath::user:
        if (dst->compile != nullptr) {
          code = dst->compile(dst->classFilterData, &entry.compiledFilter, channel->filter_expression,
                              &noPresentationParameters, typeCode, typeClassName, nullptr);
          if (code <= 0 && entry.compiledFilter != nullptr && dst->perFilter != nullptr) {
            entry.perFilterValue = dst->perFilter(dst->classFilterData, entry.compiledFilter);
          }
        }
        break;
    }
    if (code > 0 || entry.compiledFilter == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "compilation failure");
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}
