#include "api/xml/xml_database.h"

#include "api/base/api_log.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_thread_settings.h"
#include "containers/string.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Member kinds of the three duration elements of the policy.
constexpr int32_t kShutdownTimeout = 44;
constexpr int32_t kCleanupPeriod = 45;
constexpr int32_t kShutdownCleanupPeriod = 46;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

void failContext(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

}  // namespace

void DDS_XMLQos_onEndDatabaseElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDatabaseElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_DatabaseQosPolicy *database =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.database : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, database == ((void *)0), failContext(context); return);

  if (DDS_XMLQos_isThreadSettingsMemberI(tag)) {
    // The policy's defaults supply the stack size that THREAD_STACK_SIZE_DEFAULT stands for; the
    // default thread owns no CPU list, so the temporary needs no release.
    DDS_DatabaseQosPolicy defaults;
    DDS_DatabaseQosPolicy_get_default(&defaults);
    DDS_XMLQos_onEndThreadSettingsElement(self, &database->thread, &defaults.thread, tag, text, context);
    return;
  }

  const bool isSec = tagIs(tag, "sec");
  if (isSec || tagIs(tag, "nanosec")) {
    DDSLog_precondition(kSubmodule, METHOD_NAME, self->_depth < 2, failContext(context); return);
    // Converted into a temporary and stored only once the enclosing duration is known.
    DDS_XMLQosDurationHalf half;
    if (!DDS_XMLQos_convertDurationHalfStrictI(&half, isSec, text, context)) {
      return;
    }
    const DDS_XMLQosDurationMember members[] = {
        {kShutdownTimeout, &database->shutdown_timeout},
        {kCleanupPeriod, &database->cleanup_period},
        {kShutdownCleanupPeriod, &database->shutdown_cleanup_period},
    };
    DDS_XMLQos_storeDurationHalfAtDepthI(self, &half, members, sizeof(members) / sizeof(members[0]), METHOD_NAME,
                                         context);
    return;
  }

  if (tagIs(tag, "initial_records")) {
    DDS_XMLHelper_str_to_int(&database->initial_records, text, context);
  } else if (tagIs(tag, "max_skiplist_level")) {
    DDS_XMLHelper_str_to_int(&database->max_skiplist_level, text, context);
  } else if (tagIs(tag, "max_weak_references")) {
    DDS_XMLHelper_str_to_int(&database->max_weak_references, text, context);
  } else if (tagIs(tag, "initial_weak_references")) {
    DDS_XMLHelper_str_to_int(&database->initial_weak_references, text, context);
  }
}
