#include "api/xml/xml_batch.h"

#include "api/base/api_log.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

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
    DDS_XMLQosDurationHalf half;
    if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
      return;
    }
    const DDS_XMLQosDurationMember members[] = {
        {DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY, &batch->max_flush_delay},
        {DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_RESOLUTION, &batch->source_timestamp_resolution},
    };
    DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), METHOD_NAME,
                                         context);
    return;
  }
  if (tagIs(tag, "thread_safe_write")) {
    DDS_XMLHelper_str_to_boolean(&batch->thread_safe_write, text, context);
  }
  // Any other tag (the two duration elements, batch itself) changes nothing.
}
