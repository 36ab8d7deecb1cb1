/*
 * Gives the batch QoS policy its defaults, equality test, consistency check, XML output and
 * conversion to and from the presentation layer's form. The functions keep no state between calls
 * and work only on the structures passed in. The consistency check is the one place here that
 * judges the values; the two converters copy them without any test. Each function goes through the
 * members by hand, so a new member has to be added wherever it should count.
 */
#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy.h"
#include "api/qos/qos_policy_checks.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The smallest meta-data limit a batch can work with.
constexpr DDS_Long kMinMetaDataBytes = 8;

// Compares the two fields exactly, without normalizing: 1 s with 0 ns and 0 s with 1000000000 ns
// count as different although they span the same time.
bool sameWords(const DDS_Duration_t &left, const DDS_Duration_t &right) {
  return left.sec == right.sec && left.nanosec == right.nanosec;
}

}  // namespace

void DDS_BatchQosPolicy_initialize(DDS_BatchQosPolicy *self) {
  self->enable = DDS_BOOLEAN_FALSE;
  // This finite limit keeps the defaults consistent once enable is set: with 1024 here and
  // max_samples unlimited, the first rule of is_consistentI sees only one unlimited limit and
  // passes.
  self->max_data_bytes = 1024;
  self->max_meta_data_bytes = DDS_LENGTH_UNLIMITED;
  self->max_samples = DDS_LENGTH_UNLIMITED;
  self->max_flush_delay = DDS_DURATION_INFINITE;
  self->source_timestamp_resolution = DDS_DURATION_INFINITE;
  self->thread_safe_write = DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_BatchQosPolicy_equals(const DDS_BatchQosPolicy *left, const DDS_BatchQosPolicy *right) {
  static const char *const METHOD = "DDS_BatchQosPolicy_equals";
  // Both null checks come before the identity test, so two null pointers give FALSE, not TRUE.
  DDSLog_checkParameter(SUB, METHOD, left == nullptr, "left", return DDS_BOOLEAN_FALSE);
  DDSLog_checkParameter(SUB, METHOD, right == nullptr, "right", return DDS_BOOLEAN_FALSE);
  if (left == right) return DDS_BOOLEAN_TRUE;
  return left->enable == right->enable &&
                 sameWords(left->source_timestamp_resolution, right->source_timestamp_resolution) &&
                 left->max_meta_data_bytes == right->max_meta_data_bytes &&
                 left->max_samples == right->max_samples && left->max_data_bytes == right->max_data_bytes &&
                 sameWords(left->max_flush_delay, right->max_flush_delay) &&
                 left->thread_safe_write == right->thread_safe_write
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_BatchQosPolicy_is_consistentI(const DDS_BatchQosPolicy *self) {
  // A disabled policy passes whatever its limits hold.
  if (!self->enable) return DDS_BOOLEAN_TRUE;
  const DDSQosCheck check(SUB, "DDS_BatchQosPolicy_is_consistentI");
  const bool unlimitedBytes = self->max_data_bytes == DDS_LENGTH_UNLIMITED;
  const bool unlimitedSamples = self->max_samples == DDS_LENGTH_UNLIMITED;
  // The && chain stops at the first broken rule. Bytes and samples may not both be unlimited, and
  // a limited value must be above 0, so a max_data_bytes of 0 fails the second rule. For the
  // meta-data limit 7 fails and 8 passes.
  return check.rule(!(unlimitedBytes && unlimitedSamples), "max_data_bytes", "max_samples") &&
                 check.rule(unlimitedBytes || self->max_data_bytes > 0, "max_data_bytes") &&
                 check.rule(self->max_meta_data_bytes == DDS_LENGTH_UNLIMITED ||
                                self->max_meta_data_bytes >= kMinMetaDataBytes,
                            "max_meta_data_bytes") &&
                 check.rule(unlimitedSamples || self->max_samples > 0, "max_samples")
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}

void DDS_BatchQosPolicy_save(const DDS_BatchQosPolicy *self, const DDS_BatchQosPolicy *base, QEXXMLSaveContext *dst) {
  (void)base;
  // When the opening step returns false nothing more is written and closeI is skipped as well, so
  // the opening and closing of "batch" stay paired.
  if (!DDS_QosPolicy_save_openI("DDS_BatchQosPolicy_save", self == nullptr || dst == nullptr,
                                "(self == (0) || dst == (0))", "batch", dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("enable", self->enable, dst);
  DDS_XMLHelper_save_length("max_data_bytes", self->max_data_bytes, dst);
  DDS_XMLHelper_save_length("max_samples", self->max_samples, dst);
  DDS_Duration_save("max_flush_delay", &self->max_flush_delay, dst);
  DDS_Duration_save("source_timestamp_resolution", &self->source_timestamp_resolution, dst);
  DDS_XMLHelper_save_bool("thread_safe_write", self->thread_safe_write, dst);
  DDS_QosPolicy_save_closeI("batch", dst);
}

void DDS_BatchQosPolicy_to_presentation_qos_policy(const DDS_BatchQosPolicy *self, PRESBatchQosPolicy *dst) {
  dst->enable = self->enable ? 1 : 0;
  dst->maxDataBytes = self->max_data_bytes;
  dst->maxMetaDataBytes = self->max_meta_data_bytes;
  dst->maxSamples = self->max_samples;
  DDS_Duration_to_ntp_time(&self->max_flush_delay, &dst->maxFlushDelay);
  DDS_Duration_to_ntp_time(&self->source_timestamp_resolution, &dst->sourceTimestampResolution);
  dst->threadSafeWrite = self->thread_safe_write ? 1 : 0;
}

// Mirrors to_presentation_qos_policy member by member. Neither pointer is tested, so both must be
// valid.
void DDS_BatchQosPolicy_from_presentation_qos_policy(DDS_BatchQosPolicy *self, const PRESBatchQosPolicy *src) {
  self->enable = src->enable != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  self->max_data_bytes = src->maxDataBytes;
  self->max_meta_data_bytes = src->maxMetaDataBytes;
  self->max_samples = src->maxSamples;
  DDS_Duration_from_ntp_time(&self->max_flush_delay, &src->maxFlushDelay);
  DDS_Duration_from_ntp_time(&self->source_timestamp_resolution, &src->sourceTimestampResolution);
  self->thread_safe_write = src->threadSafeWrite != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}
