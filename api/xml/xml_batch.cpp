#include "api/xml/xml_batch.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

// Converts the text of sec (symbolic integer) or nanosec (symbolic unsigned integer) into a
// temporary. The conversion reports into a copy of the context, so that a refusal is seen even
// when the context's error flag was already set; false after a refusal, with the flag set.
bool convertHalf(bool isSec, DDS_Long *sec, DDS_UnsignedLong *nanosec, const char *text, DDS_XMLContext *context) {
  DDS_XMLContext scratch{};
  if (context != nullptr) scratch = *context;
  scratch.error = 0;
  if (isSec) {
    DDS_XMLHelper_str_to_int(sec, text, &scratch);
  } else {
    DDS_XMLHelper_str_to_unsigned_int(nanosec, text, &scratch);
  }
  if (scratch.error == 0) return true;
  if (context != nullptr) context->error = 1;
  return false;
}

}  // namespace

void DDS_XMLQos_onEndBatchElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndBatchElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr,
                      if (context != nullptr) context->error = 1;
                      return);
  DDS_BatchQosPolicy *batch = self->qosKind == DDS_XML_DATAWRITER_QOS ? &self->qos.writer.batch : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, batch == ((void *)0), if (context != nullptr) context->error = 1;
                      return);

  if (tagIs(tag, "enable")) {
    DDS_XMLHelper_str_to_boolean(&batch->enable, text, context);
    return;
  }
  struct Limit {
    const char *tag;
    DDS_Long *field;
  };
  const Limit limits[] = {
      {"max_data_bytes", &batch->max_data_bytes},
      {"max_meta_data_bytes", &batch->max_meta_data_bytes},
      {"max_samples", &batch->max_samples},
  };
  for (const Limit &limit : limits) {
    if (tagIs(tag, limit.tag)) {
      DDS_XMLHelper_str_to_int(limit.field, text, context);
      return;
    }
  }
  const bool isSec = tagIs(tag, "sec");
  if (isSec || tagIs(tag, "nanosec")) {
    DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, if (context != nullptr) context->error = 1;
                        return);
    // Converted into a temporary and stored only once the enclosing duration is known.
    DDS_Long sec = 0;
    DDS_UnsignedLong nanosec = 0;
    if (!convertHalf(isSec, &sec, &nanosec, text, context)) {
      return;
    }
    DDS_Duration_t *duration = nullptr;
    switch (DDS_XMLQos_memberKindAtI(self, self->_depth)) {
      case DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY:
        duration = &batch->max_flush_delay;
        break;
      case DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_RESOLUTION:
        duration = &batch->source_timestamp_resolution;
        break;
      default:
        DDS_XMLQos_report_line_parse_errorI(METHOD_NAME, context, "field does not exist in qos policy");
        return;
    }
    if (isSec) {
      duration->sec = sec;
    } else {
      duration->nanosec = nanosec;
    }
    return;
  }
  if (tagIs(tag, "thread_safe_write")) {
    DDS_XMLHelper_str_to_boolean(&batch->thread_safe_write, text, context);
  }
  // Any other tag (the two duration elements, batch itself) changes nothing.
}
