/*
 * Holds the value operations of the topic query dispatch policy: defaults, copy, comparison,
 * validation, XML output and conversion to and from the presentation form. Each works directly on
 * a caller-owned struct of three plain values, so nothing here allocates or needs releasing.
 * Validation stands apart from conversion: the two conversion functions check no ranges and return
 * OK in each case, so a policy has to pass the consistency check before its values are relied on.
 */
#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy.h"
#include "api/qos/qos_policy_checks.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// Inclusive upper bound for a finite samples_per_period; the unlimited marker is accepted
// separately.
constexpr DDS_Long kMaxSamplesPerPeriod = 100000000;

}  // namespace

// Delegates to the defaults, so an initialized policy and a default one cannot drift apart. self
// must not be null.
void DDS_TopicQueryDispatchQosPolicy_initialize(DDS_TopicQueryDispatchQosPolicy *self) {
  DDS_TopicQueryDispatchQosPolicy_get_default(self);
}

DDS_TopicQueryDispatchQosPolicy *DDS_TopicQueryDispatchQosPolicy_get_default(DDS_TopicQueryDispatchQosPolicy *self) {
  self->enable = DDS_BOOLEAN_FALSE;
  self->publication_period = {1, 0u};
  self->samples_per_period = DDS_LENGTH_UNLIMITED;
  return self;
}

DDS_TopicQueryDispatchQosPolicy *DDS_TopicQueryDispatchQosPolicy_copy(DDS_TopicQueryDispatchQosPolicy *self,
                                                                      const DDS_TopicQueryDispatchQosPolicy *src) {
  static const char *const METHOD = "DDS_TopicQueryDispatchQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return self);
  // A null src leaves self as it was; self is returned in either case.
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "src", return self);
  self->enable = src->enable;
  self->publication_period = src->publication_period;
  self->samples_per_period = src->samples_per_period;
  return self;
}

DDS_Boolean DDS_TopicQueryDispatchQosPolicy_equals(const DDS_TopicQueryDispatchQosPolicy *left,
                                                   const DDS_TopicQueryDispatchQosPolicy *right) {
  // A null on either side gives false, so two null policies do not count as equal.
  if (left == nullptr || right == nullptr) return DDS_BOOLEAN_FALSE;
  return left->enable == right->enable &&
                 DDS_Duration_compare(&left->publication_period, &right->publication_period) == 0 &&
                 left->samples_per_period == right->samples_per_period
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_TopicQueryDispatchQosPolicy_is_consistentI(const DDS_TopicQueryDispatchQosPolicy *self,
                                                           DDS_Boolean batching_enabled) {
  static const char *const METHOD = "DDS_TopicQueryDispatchQosPolicy_is_consistentI";
  // Batching conflicts only with an enabled policy. The range checks below apply to a disabled
  // policy too.
  if (self->enable && batching_enabled) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_sss, "topic_query_dispatch", "batch",
                 "Both policies currently not supported together");
    return DDS_BOOLEAN_FALSE;
  }
  const DDSQosCheck check(SUB, METHOD);
  const DDS_Duration_t &period = self->publication_period;
  const DDS_Long samples = self->samples_per_period;
  // The && chain stops at the first broken rule. An infinite period passes without regard to the
  // one-year limit, while a finite one may equal that limit but not exceed it. For samples, 0
  // fails, 1 and 100000000 pass, and 100000001 fails.
  return check.rule(!DDSQosDuration_isNegative(period), "publication_period") &&
                 check.rule(DDS_Duration_is_infiniteI(&period) ||
                                DDS_Duration_compare(&period, &DDS_DURATION_YEAR) <= 0,
                            "publication_period") &&
                 check.rule(samples == DDS_LENGTH_UNLIMITED || (samples >= 1 && samples <= kMaxSamplesPerPeriod),
                            "samples_per_period")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_TopicQueryDispatchQosPolicy_save(const DDS_TopicQueryDispatchQosPolicy *self,
                                          const DDS_TopicQueryDispatchQosPolicy *base, QEXXMLSaveContext *dst) {
  (void)base;
  // The null test comes before any member is read, and a refused open returns before members or
  // the closing tag are written. The base policy is not consulted, so members equal to its values
  // are written as well.
  if (!DDS_QosPolicy_save_openI("DDS_TopicQueryDispatchQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", "topic_query_dispatch", dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("enable", self->enable, dst);
  DDS_Duration_save("publication_period", &self->publication_period, dst);
  DDS_XMLHelper_save_long("samples_per_period", self->samples_per_period, dst);
  DDS_QosPolicy_save_closeI("topic_query_dispatch", dst);
}

DDS_ReturnCode_t DDS_TopicQueryDispatchQosPolicy_to_presentation_qos_policy(
    const DDS_TopicQueryDispatchQosPolicy *self, PRESTopicQueryDispatchQosPolicy *dst) {
  // Normalizes the flag to exactly 1 or 0. The sample count passes through unchanged, the
  // unlimited marker included.
  dst->enable = self->enable ? 1 : 0;
  DDS_Duration_to_ntp_time(&self->publication_period, &dst->publicationPeriod);
  dst->samplesPerPeriod = self->samples_per_period;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_TopicQueryDispatchQosPolicy_from_presentation_qos_policy(
    DDS_TopicQueryDispatchQosPolicy *self, const PRESTopicQueryDispatchQosPolicy *src) {
  // Any nonzero flag becomes DDS_BOOLEAN_TRUE, which keeps the direct comparison of enable in the
  // equality function meaningful.
  self->enable = src->enable != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_Duration_from_ntp_time(&self->publication_period, &src->publicationPeriod);
  self->samples_per_period = src->samplesPerPeriod;
  return DDS_RETCODE_OK;
}
