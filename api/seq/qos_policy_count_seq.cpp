/*
 * Converts between the interface's sequence of policy counts and the presentation layer's counter
 * array. On the way in, the sequence is first sized for all the source counters, the ones that
 * counted something are packed to its front, and the length is then cut to those. On the way out,
 * each element's policy id is translated and looked up in a table whose order gives the counter's
 * slot. Both directions use the sequence operations that the macro below defines for this type.
 */
#include "api/base/api_log.h"
#include "api/qos/qos_policy_id.h"
#include "api/seq/qos_policy_count_seq_conversions.h"
#include "api/seq/sequence_template.h"

DDS_SEQUENCE_DEFINE(DDS_QosPolicyCountSeq);

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The presentation policy id of each counter, by counter index.
constexpr int32_t kCounterPolicies[PRES_INCOMPATIBLE_QOS_POLICY_COUNT] = {
    PRES_RELIABILITY_QOS_POLICY_ID, PRES_OWNERSHIP_QOS_POLICY_ID,      PRES_PRESENTATION_QOS_POLICY_ID,
    PRES_LIVELINESS_QOS_POLICY_ID,  PRES_DURABILITY_QOS_POLICY_ID,     PRES_DEADLINE_QOS_POLICY_ID,
    PRES_LATENCYBUDGET_QOS_POLICY_ID, PRES_DESTINATIONORDER_QOS_POLICY_ID,
};

}  // namespace

// The position in the table is the result, so the table must keep the order of the counter array.
// PRES_OWNERSHIP_QOS_POLICY_ID stands second and gives 1; moving an entry would send its counts to
// another slot.
int32_t DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI(int32_t presentationPolicyId) {
  for (int32_t index = 0; index < PRES_INCOMPATIBLE_QOS_POLICY_COUNT; ++index) {
    if (kCounterPolicies[index] == presentationPolicyId) {
      return index;
    }
  }
  DDSLog_error(kSubmodule, "DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI", &DDS_LOG_BAD_PARAMETER_s,
               "No corresponding pres qos incompatible index");
  return -1;
}

DDS_ReturnCode_t DDS_QosPolicyCountSeq_from_presentation_sequence(DDS_QosPolicyCountSeq *self,
                                                                  const PRESQosPolicyCount *src, int32_t src_length) {
  constexpr const char *kMethod = "DDS_QosPolicyCountSeq_from_presentation_sequence";
  DDSLog_precondition(kSubmodule, kMethod, src_length < 0, return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_QosPolicyCountSeq_get_maximum(self) < src_length) {
    // A sequence that cannot grow (lent, or held below src_length by its absolute maximum) keeps
    // the room it has, and the length check below refuses it.
    DDS_QosPolicyCountSeq_set_maximum(self, src_length);
    // The length follows the maximum actually reached, not src_length, so no second growth is
    // tried. If growth from 3 to 8 was refused, the length becomes 3 and differs from 8 below.
    DDS_QosPolicyCountSeq_set_length(self, DDS_QosPolicyCountSeq_get_maximum(self));
  } else {
    DDS_QosPolicyCountSeq_set_length(self, src_length);
  }
  if (DDS_QosPolicyCountSeq_get_length(self) != src_length) {
    DDSLog_error(kSubmodule, kMethod, &QEX_LOG_ANY_FAILURE_s, "unable to resize sequence");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  // Slot to write next. It advances at most once per source counter, so it stays at or below j and
  // within the length set above.
  int32_t kept = 0;
  for (int32_t j = 0; j < src_length; ++j) {
    DDS_QosPolicyCount *element = DDS_QosPolicyCountSeq_get_reference(self, kept);
    if (element == nullptr) {
      DDSLog_error(kSubmodule, kMethod, &DDS_LOG_GET_FAILURE_s, "policy count address");
      return DDS_RETCODE_ERROR;
    }
    // A counter that counted nothing is overwritten by the next kept one, or cut off below.
    element->count = src[j].count;
    if (src[j].count > 0) {
      element->policy_id = DDS_QosPolicyId_from_presentation_idI(src[j].policyId);
      ++kept;
    }
  }
  // Drops the slots behind the kept ones. Source counts 0, 2, 0, 5 leave kept at 2, with the
  // elements holding 2 and 5.
  if (!DDS_QosPolicyCountSeq_set_length(self, kept)) {
    DDSLog_error(kSubmodule, kMethod, &QEX_LOG_ANY_FAILURE_s, "unable to shrink sequence");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_QosPolicyCountSeq_to_presentation_sequence(const DDS_QosPolicyCountSeq *self,
                                                                PRESQosPolicyCount *dst, int32_t dst_length) {
  constexpr const char *kMethod = "DDS_QosPolicyCountSeq_to_presentation_sequence";
  // Elements are only read here.
  DDS_QosPolicyCountSeq *readable = const_cast<DDS_QosPolicyCountSeq *>(self);
  const int32_t n = DDS_QosPolicyCountSeq_get_length(readable);
  DDSLog_precondition(kSubmodule, kMethod, dst_length < 0, return DDS_RETCODE_BAD_PARAMETER);
  for (int32_t i = 0; i < n && i < dst_length; ++i) {
    const DDS_QosPolicyCount *element = DDS_QosPolicyCountSeq_get_reference(readable, i);
    if (element == nullptr) {
      DDSLog_error(kSubmodule, kMethod, &DDS_LOG_GET_FAILURE_s, "policy count address");
      return DDS_RETCODE_ERROR;
    }
    const int32_t presentationId = DDS_QosPolicyId_to_presentation_idI(element->policy_id);
    const int32_t index = DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI(presentationId);
    if (index != -1) {
      dst[index].policyId = presentationId;
      dst[index].count = element->count;
    }
  }
  return DDS_RETCODE_OK;
}
