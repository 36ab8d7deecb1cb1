// The flow-controller property: its default, copy, check and presentation conversions.
#include "api/qos/flow_controller.h"

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "presentation/participant/participant_types.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;

// Bytes one token allows at least when the participant reserves no RTPS overhead.
constexpr DDS_Long kMinBytesPerTokenWithoutOverhead = 1024;
constexpr DDS_Duration_t kShortestPeriod = {0, 1};
constexpr DDS_Duration_t kLongestPeriod = {31536000, 0};  // one year

bool isInfinite(const DDS_Duration_t &d) {
  return d.sec == DDS_DURATION_INFINITE_SEC || d.nanosec == DDS_DURATION_INFINITE_NSEC;
}

bool inconsistent(const char *method, const char *field) {
  DDSLog_error(SUB, method, &DDS_LOG_INCONSISTENT_POLICY_s, field);
  return false;
}

int32_t countToPresentation(DDS_Long count) { return count < 0 ? -1 : count; }

}  // namespace

DDS_ReturnCode_t DDS_FlowControllerProperty_get_default(DDS_FlowControllerProperty_t *property) {
  return DDS_FlowControllerProperty_copy(property, &DDS_FLOW_CONTROLLER_PROPERTY_DEFAULT);
}

DDS_ReturnCode_t DDS_FlowControllerProperty_copy(DDS_FlowControllerProperty_t *out,
                                                 const DDS_FlowControllerProperty_t *in) {
  static const char *const METHOD = "DDS_FlowControllerProperty_copy";
  DDSLog_checkParameter(SUB, METHOD, out == nullptr, "out", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, in == nullptr, "in", return DDS_RETCODE_BAD_PARAMETER);
  *out = *in;
  return DDS_RETCODE_OK;
}

DDS_Boolean DDS_FlowControllerProperty_is_consistentI(const DDS_FlowControllerProperty_t *property,
                                                      const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_FlowControllerProperty_is_consistentI";
  DDSLog_precondition(SUB, METHOD, property == ((void *)0) || participant == ((void *)0), return false);
  const DDS_FlowControllerTokenBucketProperty_t &bucket = property->token_bucket;
  if (!isInfinite(bucket.period) && (DDS_Duration_compare(&bucket.period, &kShortestPeriod) < 0 ||
                                     DDS_Duration_compare(&bucket.period, &kLongestPeriod) > 0)) {
    return inconsistent(METHOD, "period");
  }
  if (bucket.bytes_per_token != -1) {
    const DDS_Long overhead = DDS_DomainParticipant_get_rtps_overheadI(participant);
    const bool valid = overhead < 0 ? bucket.bytes_per_token >= kMinBytesPerTokenWithoutOverhead
                                    : bucket.bytes_per_token > overhead;
    if (!valid) {
      return inconsistent(METHOD, "bytes_per_token");
    }
  }
  if (bucket.max_tokens == 0) {
    return inconsistent(METHOD, "max_tokens");
  }
  if (bucket.tokens_added_per_period == 0) {
    return inconsistent(METHOD, "tokens_added_per_period");
  }
  return true;
}

DDS_ReturnCode_t DDS_FlowControllerProperty_to_presentation_qos(const DDS_FlowControllerProperty_t *property,
                                                                PRESFlowControllerProperty *presentation) {
  static const char *const METHOD = "DDS_FlowControllerProperty_to_presentation_qos";
  DDSLog_precondition(SUB, METHOD, property == ((void *)0) || presentation == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  int32_t kind;
  switch (property->scheduling_policy) {
    case DDS_RR_FLOW_CONTROLLER_SCHED_POLICY:
      kind = PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN;
      break;
    case DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY:
      kind = PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF;
      break;
    case DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY:
      kind = PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF;
      break;
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "schedPolicy");
      return DDS_RETCODE_BAD_PARAMETER;
  }
  const DDS_FlowControllerTokenBucketProperty_t &bucket = property->token_bucket;
  presentation->schedPolicy = kind;
  presentation->tokenBucket.isPassive = isInfinite(bucket.period) ? 1 : 0;
  presentation->tokenBucket.bytesPerToken = countToPresentation(bucket.bytes_per_token);
  presentation->tokenBucket.maxTokens = countToPresentation(bucket.max_tokens);
  presentation->tokenBucket.tokensAddedPerPeriod = countToPresentation(bucket.tokens_added_per_period);
  presentation->tokenBucket.tokensLeakedPerPeriod = countToPresentation(bucket.tokens_leaked_per_period);
  DDS_Duration_to_ntp_time(&bucket.period, &presentation->tokenBucket.period);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_FlowControllerProperty_from_presentation_qos(DDS_FlowControllerProperty_t *property,
                                                                  const PRESFlowControllerProperty *presentation) {
  static const char *const METHOD = "DDS_FlowControllerProperty_from_presentation_qos";
  DDSLog_precondition(SUB, METHOD, property == ((void *)0) || presentation == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDS_FlowControllerSchedulingPolicy policy;
  switch (presentation->schedPolicy) {
    case PRES_FLOW_CONTROLLER_SCHED_POLICY_EDF:
      policy = DDS_EDF_FLOW_CONTROLLER_SCHED_POLICY;
      break;
    case PRES_FLOW_CONTROLLER_SCHED_POLICY_HPF:
      policy = DDS_HPF_FLOW_CONTROLLER_SCHED_POLICY;
      break;
    case PRES_FLOW_CONTROLLER_SCHED_POLICY_ROUND_ROBIN:
      policy = DDS_RR_FLOW_CONTROLLER_SCHED_POLICY;
      break;
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "scheduling_policy");
      return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_FlowControllerTokenBucketProperty_t &bucket = property->token_bucket;
  property->scheduling_policy = policy;
  bucket.bytes_per_token = presentation->tokenBucket.bytesPerToken;
  bucket.max_tokens = presentation->tokenBucket.maxTokens;
  bucket.tokens_added_per_period = presentation->tokenBucket.tokensAddedPerPeriod;
  bucket.tokens_leaked_per_period = presentation->tokenBucket.tokensLeakedPerPeriod;
  DDS_Duration_from_ntp_time(&bucket.period, &presentation->tokenBucket.period);
  return DDS_RETCODE_OK;
}
