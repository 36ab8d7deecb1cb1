/*
 * Implements the duration tests and the open, enumeration and close steps shared by the XML saves
 * of the policies. The failed flag of the save context links the steps: a bad enumeration value
 * sets it, and later opens see it and write nothing.
 */
#include "api/qos/qos_policy.h"

#include "api/base/api_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

}  // namespace

// Null counts as not infinite.
DDS_Boolean DDS_Duration_is_infiniteI(const DDS_Duration_t *value) {
  return value != nullptr && (value->sec == DDS_DURATION_INFINITE_SEC || value->nanosec == DDS_DURATION_INFINITE_NSEC)
             ? 1
             : 0;
}

DDS_Boolean DDS_Duration_is_in_rangeI(const DDS_Duration_t *value, const DDS_Duration_t *lower,
                                      const DDS_Duration_t *upper) {
  if (value == nullptr || lower == nullptr || upper == nullptr) {
    return 0;
  }
  return DDS_Duration_compare(value, lower) >= 0 && DDS_Duration_compare(value, upper) <= 0 ? 1 : 0;
}

bool DDS_QosPolicy_save_openI(const char *method, bool missing, const char *precondition_text, const char *tag,
                              QEXXMLSaveContext *dst) {
  // Tested before dst->failed is read, since dst may be null here.
  if (missing || tag == nullptr || dst == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_PRECONDITION_s,
                 precondition_text != nullptr ? precondition_text : "(self == (0) || dst == (0))");
    QEXLog_onPreconditionFailed();
    return false;
  }
  if (dst->failed != 0) {
    return false;
  }
  DDS_XMLHelper_save_tag(tag, DDS_XML_TAG_BLOCK_OPEN, dst);
  return true;
}

void DDS_QosPolicy_save_closeI(const char *tag, QEXXMLSaveContext *dst) {
  DDS_XMLHelper_save_tag(tag, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

bool DDS_QosPolicy_save_enumI(const char *method, const char *policy_tag, const char *field_tag, int32_t value,
                              const char *const *names, int32_t count, QEXXMLSaveContext *dst) {
  // The range is checked before names is indexed. A null entry inside the range is refused as
  // well, so a table can leave a gap for an unsupported value.
  if (names == nullptr || value < 0 || value >= count || names[value] == nullptr) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_INCONSISTENT_ENTITY_ss, policy_tag != nullptr ? policy_tag : "",
                 field_tag != nullptr ? field_tag : "");
    // Setting the flag makes later policy saves into this context stop at their opening step.
    if (dst != nullptr) {
      dst->failed = 1;
    }
    return false;
  }
  DDS_XMLHelper_save_string(field_tag, names[value], dst);
  return true;
}
