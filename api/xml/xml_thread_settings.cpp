#include "api/xml/xml_thread_settings.h"

#include "api/base/api_log.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

bool tagIs(const char *tag, const char *member) { return REDAString_compareIgnoreCase(tag, member) == 0; }

bool isOneOf(const char *text, const char *const *words) {
  for (; *words != nullptr; ++words) {
    if (tagIs(text, *words)) return true;
  }
  return false;
}

constexpr const char *kStackSizeDefault[] = {"DDS_THREAD_STACK_SIZE_DEFAULT", "THREAD_STACK_SIZE_DEFAULT", nullptr};
constexpr const char *kNoRotation[] = {"CPU_NO_ROTATION", "DDS_THREAD_SETTINGS_CPU_NO_ROTATION",
                                       "THREAD_SETTINGS_CPU_NO_ROTATION", nullptr};
constexpr const char *kRoundRobin[] = {"CPU_RR_ROTATION", "DDS_THREAD_SETTINGS_CPU_RR_ROTATION",
                                       "THREAD_SETTINGS_CPU_RR_ROTATION", nullptr};

// Empties the inherited CPU list the first time a list member closes; false after a reported
// failure.
bool resetCpuListOnce(DDS_XMLQos *self, DDS_LongSeq *list, const char *method, DDS_XMLContext *context) {
  if (self->_appendToSequence != 0) return true;
  if (!DDS_LongSeq_set_maximum(list, 0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence maximum");
    return false;
  }
  if (!DDS_LongSeq_set_length(list, 0)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to set sequence length");
    return false;
  }
  self->_appendToSequence = 1;
  return true;
}

void appendCpu(DDS_LongSeq *list, const char *text, const char *method, DDS_XMLContext *context) {
  const DDS_Long n = DDS_LongSeq_get_length(list);
  if (!DDS_LongSeq_ensure_length(list, n + 1, n + 1)) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "failed to ensure sequence length");
    return;
  }
  DDS_UnsignedLong cpu = 0;
  DDS_XMLHelper_str_to_unsigned_int(&cpu, text, context);
  *DDS_LongSeq_get_reference(list, n) = static_cast<DDS_Long>(cpu);
}

}  // namespace

bool DDS_XMLQos_isThreadSettingsMemberI(const char *tag) {
  return tagIs(tag, "mask") || tagIs(tag, "priority") || tagIs(tag, "stack_size") || tagIs(tag, "cpu_list") ||
         tagIs(tag, "element") || tagIs(tag, "cpu_rotation");
}

void DDS_XMLQos_onEndThreadSettingsKindMaskElement(DDS_XMLQos *, DDS_ThreadSettingsKindMask *mask, const char *tag,
                                                   const char *text, DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndThreadSettingsKindMaskElement";
  DDSLog_precondition(kSubmodule, METHOD, context == ((void *)0), return);
  DDSLog_precondition(kSubmodule, METHOD, mask == ((void *)0) || tag == ((void *)0) || text == ((void *)0),
                      context->error = 1;
                      return);
  const int32_t errorBefore = context->error;
  DDS_UnsignedLong value = static_cast<DDS_UnsignedLong>(*mask);
  DDS_XMLHelper_str_to_thread_settings_kind_mask(&value, text, context);
  if (context->error != 0 && errorBefore == 0) {
    DDS_XMLQos_report_invalid_valueI(METHOD, context, tag);
    return;
  }
  *mask = static_cast<DDS_ThreadSettingsKindMask>(value);
}

void DDS_XMLQos_onEndThreadSettingsElement(DDS_XMLQos *self, DDS_ThreadSettings_t *thread,
                                           const DDS_ThreadSettings_t *defaultThread, const char *tag,
                                           const char *text, DDS_XMLContext *context) {
  static const char *const METHOD = "DDS_XMLQos_onEndThreadSettingsElement";
  DDSLog_precondition(kSubmodule, METHOD, context == ((void *)0), return);
  DDSLog_precondition(kSubmodule, METHOD, thread == ((void *)0), context->error = 1; return);
  DDSLog_precondition(kSubmodule, METHOD,
                      self == ((void *)0) || defaultThread == ((void *)0) || tag == ((void *)0) ||
                          text == ((void *)0),
                      context->error = 1;
                      return);
  if (tagIs(tag, "mask")) {
    DDS_XMLQos_onEndThreadSettingsKindMaskElement(self, &thread->mask, tag, text, context);
  } else if (tagIs(tag, "priority")) {
    DDS_XMLHelper_str_to_int(&thread->priority, text, context);
  } else if (tagIs(tag, "stack_size")) {
    if (isOneOf(text, kStackSizeDefault)) {
      thread->stack_size = defaultThread->stack_size;
    } else {
      DDS_XMLHelper_str_to_int(&thread->stack_size, text, context);
    }
  } else if (tagIs(tag, "cpu_list") || tagIs(tag, "element")) {
    if (!resetCpuListOnce(self, &thread->cpu_list, METHOD, context)) return;
    // The container's own closing adds no entry.
    if (tagIs(tag, "element")) {
      appendCpu(&thread->cpu_list, text, METHOD, context);
    }
  } else if (tagIs(tag, "cpu_rotation")) {
    if (isOneOf(text, kNoRotation)) {
      thread->cpu_rotation = DDS_THREAD_SETTINGS_CPU_NO_ROTATION;
    } else if (isOneOf(text, kRoundRobin)) {
      thread->cpu_rotation = DDS_THREAD_SETTINGS_CPU_RR_ROTATION;
    } else {
      DDS_XMLQos_report_invalid_valueI(METHOD, context, "cpu_rotation");
    }
  }
}
