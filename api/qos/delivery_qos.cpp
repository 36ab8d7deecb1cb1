#include "api/qos/delivery_qos.h"

#include "api/qos/qos_policy_support.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The two resource-limit forms: the endpoint's plain words and the topic's growth triples.
void putLimits(const DDS_ResourceLimitsQosPolicy *self, PRESResourceLimitsQosPolicy *dst) {
  dst->initialSamples = self->initial_samples;
  dst->maxSamples = self->max_samples;
  dst->initialInstances = self->initial_instances;
  dst->maxInstances = self->max_instances;
  dst->maxSamplesPerInstance = self->max_samples_per_instance;
  dst->instanceHashBuckets = self->instance_hash_buckets;
}
void putLimits(const DDS_ResourceLimitsQosPolicy *self, PRESTopicResourceLimitsQosPolicy *dst) {
  dst->sampleCount.initial = self->initial_samples;
  dst->sampleCount.maximal = self->max_samples;
  dst->instanceCount.initial = self->initial_instances;
  dst->instanceCount.maximal = self->max_instances;
  dst->maxSamplesPerInstance = self->max_samples_per_instance;
  dst->instanceHashBuckets = self->instance_hash_buckets;
}
void getLimits(DDS_ResourceLimitsQosPolicy *self, const PRESResourceLimitsQosPolicy *src) {
  self->initial_samples = src->initialSamples;
  self->max_samples = src->maxSamples;
  self->initial_instances = src->initialInstances;
  self->max_instances = src->maxInstances;
  self->max_samples_per_instance = src->maxSamplesPerInstance;
  self->instance_hash_buckets = src->instanceHashBuckets;
}
void getLimits(DDS_ResourceLimitsQosPolicy *self, const PRESTopicResourceLimitsQosPolicy *src) {
  self->initial_samples = src->sampleCount.initial;
  self->max_samples = src->sampleCount.maximal;
  self->initial_instances = src->instanceCount.initial;
  self->max_instances = src->instanceCount.maximal;
  self->max_samples_per_instance = src->maxSamplesPerInstance;
  self->instance_hash_buckets = src->instanceHashBuckets;
}
// The durability service's three limits in either form.
void putServiceLimits(const DDS_DurabilityServiceQosPolicy *self, PRESResourceLimitsQosPolicy *dst) {
  dst->maxSamples = self->max_samples;
  dst->maxInstances = self->max_instances;
  dst->maxSamplesPerInstance = self->max_samples_per_instance;
}
void putServiceLimits(const DDS_DurabilityServiceQosPolicy *self, PRESTopicResourceLimitsQosPolicy *dst) {
  dst->sampleCount.maximal = self->max_samples;
  dst->instanceCount.maximal = self->max_instances;
  dst->maxSamplesPerInstance = self->max_samples_per_instance;
}
void getServiceLimits(DDS_DurabilityServiceQosPolicy *self, const PRESResourceLimitsQosPolicy *src) {
  self->max_samples = src->maxSamples;
  self->max_instances = src->maxInstances;
  self->max_samples_per_instance = src->maxSamplesPerInstance;
}
void getServiceLimits(DDS_DurabilityServiceQosPolicy *self, const PRESTopicResourceLimitsQosPolicy *src) {
  self->max_samples = src->sampleCount.maximal;
  self->max_instances = src->instanceCount.maximal;
  self->max_samples_per_instance = src->maxSamplesPerInstance;
}

template <typename Twin>
DDS_ReturnCode_t durabilityServiceTo(const DDS_DurabilityServiceQosPolicy *self, Twin *dst) {
  DDS_Duration_to_ntp_time(&self->service_cleanup_delay, &dst->serviceCleanupDelay);
  DDS_ReturnCode_t rc = HistoryQosPolicyKind_to_presentation_qos_policy_kind(self->history_kind, &dst->history.kind);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  dst->history.depth = self->history_depth;
  putServiceLimits(self, &dst->resourceLimits);
  return DDS_RETCODE_OK;
}
template <typename Twin>
DDS_ReturnCode_t durabilityServiceFrom(DDS_DurabilityServiceQosPolicy *self, const Twin *src) {
  DDS_Duration_from_ntp_time(&self->service_cleanup_delay, &src->serviceCleanupDelay);
  DDS_ReturnCode_t rc = HistoryQosPolicyKind_from_presentation_qos_policy_kind(&self->history_kind, src->history.kind);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  self->history_depth = src->history.depth;
  getServiceLimits(self, &src->resourceLimits);
  return DDS_RETCODE_OK;
}
template <typename Twin>
DDS_ReturnCode_t reliabilityTo(const DDS_ReliabilityQosPolicy *self, Twin *dst) {
  DDS_Duration_to_ntp_time(&self->max_blocking_time, &dst->maxBlockingTime);
  DDS_ReturnCode_t rc =
      DDS_ReliabilityQosPolicy_to_presentation_appack_mode_kind(self->acknowledgment_kind, &dst->acknowledgmentKind);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  return DDS_ReliabilityQosPolicy_to_presentation_reliability_kind(self->kind, &dst->kind);
}
template <typename Twin>
DDS_ReturnCode_t reliabilityFrom(DDS_ReliabilityQosPolicy *self, const Twin *src) {
  DDS_Duration_from_ntp_time(&self->max_blocking_time, &src->maxBlockingTime);
  DDS_ReturnCode_t rc =
      DDS_ReliabilityQosPolicy_from_presentation_appack_mode_kind(&self->acknowledgment_kind, src->acknowledgmentKind);
  if (rc != DDS_RETCODE_OK) {
    return rc;
  }
  return DDS_ReliabilityQosPolicy_from_presentation_reliability_kind(&self->kind, src->kind);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Equality and defaults
// ---------------------------------------------------------------------------------------------
DDS_Boolean DDS_DurabilityQosPolicy_equals(const DDS_DurabilityQosPolicy *left, const DDS_DurabilityQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->kind == right->kind && left->direct_communication == right->direct_communication;
}

DDS_Boolean DDS_DurabilityServiceQosPolicy_equals(const DDS_DurabilityServiceQosPolicy *left,
                                                  const DDS_DurabilityServiceQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_Duration_compare(&left->service_cleanup_delay, &right->service_cleanup_delay) == 0 &&
         left->history_kind == right->history_kind && left->history_depth == right->history_depth &&
         left->max_samples == right->max_samples && left->max_instances == right->max_instances &&
         left->max_samples_per_instance == right->max_samples_per_instance;
}

DDS_Boolean DDS_ReliabilityQosPolicy_equals(const DDS_ReliabilityQosPolicy *left, const DDS_ReliabilityQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->kind == right->kind && left->acknowledgment_kind == right->acknowledgment_kind &&
         DDS_Duration_compare(&left->max_blocking_time, &right->max_blocking_time) == 0;
}

DDS_Boolean DDS_HistoryQosPolicy_equals(const DDS_HistoryQosPolicy *left, const DDS_HistoryQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->kind == right->kind && left->depth == right->depth && left->refilter == right->refilter;
}

DDS_Boolean DDS_ResourceLimitsQosPolicy_equals(const DDS_ResourceLimitsQosPolicy *left,
                                               const DDS_ResourceLimitsQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->max_samples == right->max_samples && left->max_instances == right->max_instances &&
         left->max_samples_per_instance == right->max_samples_per_instance &&
         left->initial_samples == right->initial_samples && left->initial_instances == right->initial_instances &&
         left->instance_hash_buckets == right->instance_hash_buckets;
}

DDS_Boolean DDS_DestinationOrderQosPolicy_equals(const DDS_DestinationOrderQosPolicy *left,
                                                 const DDS_DestinationOrderQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return left->kind == right->kind && left->scope == right->scope &&
         DDS_Duration_compare(&left->source_timestamp_tolerance, &right->source_timestamp_tolerance) == 0;
}

void DDS_DurabilityQosPolicy_get_default(DDS_DurabilityQosPolicy *self) {
  self->kind = DDS_VOLATILE_DURABILITY_QOS;
  self->direct_communication = DDS_BOOLEAN_TRUE;
}

void DDS_DurabilityServiceQosPolicy_get_default(DDS_DurabilityServiceQosPolicy *self) {
  self->service_cleanup_delay = DDS_DURATION_ZERO;
  self->history_kind = DDS_KEEP_LAST_HISTORY_QOS;
  self->history_depth = 1;
  self->max_samples = DDS_LENGTH_UNLIMITED;
  self->max_instances = DDS_LENGTH_UNLIMITED;
  self->max_samples_per_instance = DDS_LENGTH_UNLIMITED;
}

void DDS_ReliabilityQosPolicy_get_default(DDS_ReliabilityQosPolicy *self) {
  self->kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
  self->max_blocking_time = {0, 100000000u};
  self->acknowledgment_kind = DDS_PROTOCOL_ACKNOWLEDGMENT_MODE;
}

void DDS_HistoryQosPolicy_get_default(DDS_HistoryQosPolicy *self) {
  self->kind = DDS_KEEP_LAST_HISTORY_QOS;
  self->depth = 1;
  self->refilter = DDS_NONE_REFILTER_QOS;
}

void DDS_ResourceLimitsQosPolicy_get_default(DDS_ResourceLimitsQosPolicy *self) {
  self->max_samples = DDS_LENGTH_UNLIMITED;
  self->max_instances = DDS_LENGTH_UNLIMITED;
  self->max_samples_per_instance = DDS_LENGTH_UNLIMITED;
  self->initial_samples = 32;
  self->initial_instances = 32;
  self->instance_hash_buckets = 1;
}

void DDS_DestinationOrderQosPolicy_get_default(DDS_DestinationOrderQosPolicy *self) {
  self->kind = DDS_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
  self->scope = DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS;
  self->source_timestamp_tolerance = {30, 0u};
}

// ---------------------------------------------------------------------------------------------
// Consistency
// ---------------------------------------------------------------------------------------------
namespace {
bool inRangeOrUnlimited(DDS_Long value, DDS_Long low, DDS_Long high) {
  return value == DDS_LENGTH_UNLIMITED || (value >= low && value <= high);
}
}  // namespace

DDS_Boolean DDS_ReliabilityQosPolicy_is_consistentI(const DDS_ReliabilityQosPolicy *self) {
  static const char *const METHOD = "DDS_ReliabilityQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  if (!DDS_Duration_is_infiniteI(&self->max_blocking_time) &&
      !DDS_Duration_is_in_rangeI(&self->max_blocking_time, &DDS_DURATION_ZERO, &DDS_DURATION_YEAR)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "max_blocking_time");
    return false;
  }
  if (self->acknowledgment_kind != DDS_PROTOCOL_ACKNOWLEDGMENT_MODE && self->kind != DDS_RELIABLE_RELIABILITY_QOS) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "reliability.kind", "reliability.acknowledgmentKind");
    return false;
  }
  return true;
}

DDS_Boolean DDS_HistoryQosPolicy_is_consistentI(const DDS_HistoryQosPolicy *self) {
  static const char *const METHOD = "DDS_HistoryQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  if (self->depth < 1 || self->depth > 100000000) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "depth");
    return false;
  }
  return true;
}

DDS_Boolean DDS_ResourceLimitsQosPolicy_is_consistentI(const DDS_ResourceLimitsQosPolicy *self) {
  static const char *const METHOD = "DDS_ResourceLimitsQosPolicy_is_consistentI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  const char *single = nullptr;
  const char *pair = nullptr;
  if (!inRangeOrUnlimited(self->max_samples, 1, 100000000)) {
    single = "max_samples";
  } else if (!inRangeOrUnlimited(self->max_instances, 1, 1000000)) {
    single = "max_instances";
  } else if (!inRangeOrUnlimited(self->max_samples_per_instance, 1, 100000000)) {
    single = "max_samples_per_instance";
  } else if (self->max_samples != DDS_LENGTH_UNLIMITED && self->max_samples_per_instance != DDS_LENGTH_UNLIMITED &&
             self->max_samples_per_instance > self->max_samples) {
    pair = "max_samples_per_instance";
  } else if (self->initial_samples < 1 || self->initial_samples > 100000000) {
    single = "initial_samples";
  } else if (self->max_samples != DDS_LENGTH_UNLIMITED && self->initial_samples > self->max_samples) {
    pair = "initial_samples";
  } else if (self->initial_instances < 1 || self->initial_instances > 1000000) {
    single = "initial_instances";
  } else if (self->max_instances != DDS_LENGTH_UNLIMITED && self->initial_instances > self->max_instances) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "max_instances", "initial_instances");
    return false;
  } else if (!inRangeOrUnlimited(self->instance_hash_buckets, 1, 1000000)) {
    single = "instance_hash_buckets";
  }
  if (single != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, single);
    return false;
  }
  if (pair != nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "max_samples", pair);
    return false;
  }
  return true;
}

DDS_Boolean DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(const DDS_ResourceLimitsQosPolicy *self,
                                                                 const DDS_HistoryQosPolicy *history) {
  static const char *const METHOD = "DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || history == ((void *)0), return false);
  const bool perInstanceUnlimited = self->max_samples_per_instance == DDS_LENGTH_UNLIMITED;
  const DDS_Long limit = perInstanceUnlimited ? self->max_samples : self->max_samples_per_instance;
  if (limit < 0 || (history->depth >= 0 && limit >= history->depth)) {
    return true;
  }
  DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "history.depth",
               perInstanceUnlimited ? "resource_limits.max_samples (max_samples_per_instance is unlimited)"
                                    : "resource_limits.max_samples_per_instance");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Kind tables
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DurabilityQosPolicy_to_presentation_durability_kind(DDS_DurabilityQosPolicyKind kind,
                                                                         int32_t *presentation) {
  if (kind < DDS_VOLATILE_DURABILITY_QOS || kind > DDS_PERSISTENT_DURABILITY_QOS) {
    DDSLog_error(SUB, "DDS_DurabilityQosPolicy_to_presentation_durability_kind", &DDS_LOG_SET_FAILURE_s,
                 "durability (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *presentation = kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DurabilityQosPolicy_from_presentation_qos_policy_kind(DDS_DurabilityQosPolicyKind *kind,
                                                                           int32_t presentation) {
  if (presentation < 0 || presentation > 3) {
    DDSLog_error(SUB, "DDS_DurabilityQosPolicy_from_presentation_qos_policy_kind", &DDS_LOG_GET_FAILURE_s,
                 "durability (unknown kind)");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *kind = static_cast<DDS_DurabilityQosPolicyKind>(presentation);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t HistoryQosPolicyKind_to_presentation_qos_policy_kind(DDS_HistoryQosPolicyKind kind,
                                                                      int32_t *presentation) {
  switch (kind) {
    case DDS_KEEP_LAST_HISTORY_QOS:
      *presentation = PRES_KEEP_LAST_HISTORY_QOS;
      return DDS_RETCODE_OK;
    case DDS_KEEP_ALL_HISTORY_QOS:
      *presentation = PRES_KEEP_ALL_HISTORY_QOS;
      return DDS_RETCODE_OK;
  }
  DDSLog_error(SUB, "HistoryQosPolicyKind_to_presentation_qos_policy_kind", &DDS_LOG_BAD_PARAMETER_s,
               "history (unknown kind)");
  return DDS_RETCODE_BAD_PARAMETER;
}

DDS_ReturnCode_t HistoryQosPolicyKind_from_presentation_qos_policy_kind(DDS_HistoryQosPolicyKind *kind,
                                                                        int32_t presentation) {
  switch (presentation) {
    case PRES_KEEP_LAST_HISTORY_QOS:
      *kind = DDS_KEEP_LAST_HISTORY_QOS;
      return DDS_RETCODE_OK;
    case PRES_KEEP_ALL_HISTORY_QOS:
      *kind = DDS_KEEP_ALL_HISTORY_QOS;
      return DDS_RETCODE_OK;
    default:
      break;
  }
  DDSLog_error(SUB, "HistoryQosPolicyKind_from_presentation_qos_policy_kind", &DDS_LOG_BAD_PARAMETER_s,
               "history (unknown kind)");
  return DDS_RETCODE_BAD_PARAMETER;
}

DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_reliability_kind(DDS_ReliabilityQosPolicyKind kind,
                                                                           int32_t *presentation) {
  switch (kind) {
    case DDS_BEST_EFFORT_RELIABILITY_QOS:
      *presentation = 1;
      return DDS_RETCODE_OK;
    case DDS_RELIABLE_RELIABILITY_QOS:
      *presentation = 2;
      return DDS_RETCODE_OK;
  }
  DDSLog_error(SUB, "DDS_ReliabilityQosPolicy_to_presentation_reliability_kind", &DDS_LOG_BAD_PARAMETER_s, "self");
  return DDS_RETCODE_BAD_PARAMETER;
}

DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_reliability_kind(DDS_ReliabilityQosPolicyKind *kind,
                                                                             int32_t presentation) {
  switch (presentation) {
    case 1:
      *kind = DDS_BEST_EFFORT_RELIABILITY_QOS;
      return DDS_RETCODE_OK;
    case 2:
      *kind = DDS_RELIABLE_RELIABILITY_QOS;
      return DDS_RETCODE_OK;
    default:
      break;
  }
  DDSLog_error(SUB, "DDS_ReliabilityQosPolicy_from_presentation_reliability_kind", &DDS_LOG_BAD_PARAMETER_s, "src");
  return DDS_RETCODE_BAD_PARAMETER;
}

DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_appack_mode_kind(DDS_AcknowledgmentModeKind kind,
                                                                           int32_t *presentation) {
  if (kind < DDS_PROTOCOL_ACKNOWLEDGMENT_MODE || kind > DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE) {
    DDSLog_error(SUB, "DDS_ReliabilityQosPolicy_to_presentation_appack_mode_kind", &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *presentation = kind;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_appack_mode_kind(DDS_AcknowledgmentModeKind *kind,
                                                                             int32_t presentation) {
  if (presentation < 0 || presentation > 3) {
    DDSLog_error(SUB, "DDS_ReliabilityQosPolicy_from_presentation_appack_mode_kind", &DDS_LOG_BAD_PARAMETER_s, "src");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  *kind = static_cast<DDS_AcknowledgmentModeKind>(presentation);
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------
DDS_ReturnCode_t DDS_DurabilityQosPolicy_to_presentation_qos_policy(const DDS_DurabilityQosPolicy *self,
                                                                    PRESDurabilityQosPolicy *dst) {
  const DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_to_presentation_durability_kind(self->kind, &dst->kind);
  dst->direct_communication = self->direct_communication;
  return rc;
}

DDS_ReturnCode_t DDS_DurabilityQosPolicy_from_presentation_qos_policy(DDS_DurabilityQosPolicy *self,
                                                                      const PRESDurabilityQosPolicy *src) {
  const DDS_ReturnCode_t rc = DDS_DurabilityQosPolicy_from_presentation_qos_policy_kind(&self->kind, src->kind);
  self->direct_communication = static_cast<DDS_Boolean>(src->direct_communication & 0xFF);
  return rc;
}

DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(const DDS_DurabilityServiceQosPolicy *self,
                                                                           PRESDurabilityServiceQosPolicy *dst) {
  return durabilityServiceTo(self, dst);
}
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(const DDS_DurabilityServiceQosPolicy *self,
                                                                           PRESTopicDurabilityServiceQosPolicy *dst) {
  return durabilityServiceTo(self, dst);
}
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(
    DDS_DurabilityServiceQosPolicy *self, const PRESDurabilityServiceQosPolicy *src) {
  return durabilityServiceFrom(self, src);
}
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(
    DDS_DurabilityServiceQosPolicy *self, const PRESTopicDurabilityServiceQosPolicy *src) {
  return durabilityServiceFrom(self, src);
}

DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_qos_policy(const DDS_ReliabilityQosPolicy *self,
                                                                     PRESReliabilityQosPolicy *dst) {
  return reliabilityTo(self, dst);
}
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_qos_policy(const DDS_ReliabilityQosPolicy *self,
                                                                     PRESEndpointReliabilityQosPolicy *dst) {
  return reliabilityTo(self, dst);
}
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_qos_policy(DDS_ReliabilityQosPolicy *self,
                                                                       const PRESReliabilityQosPolicy *src) {
  return reliabilityFrom(self, src);
}
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_qos_policy(DDS_ReliabilityQosPolicy *self,
                                                                       const PRESEndpointReliabilityQosPolicy *src) {
  return reliabilityFrom(self, src);
}

DDS_ReturnCode_t DDS_HistoryQosPolicy_to_presentation_qos_policy(const DDS_HistoryQosPolicy *self,
                                                                 PRESHistoryQosPolicy *dst) {
  DDS_ReturnCode_t rc = HistoryQosPolicyKind_to_presentation_qos_policy_kind(self->kind, &dst->kind);
  // NONE 0 and ALL 1 change places; ON_DEMAND 2 stays.
  switch (self->refilter) {
    case DDS_NONE_REFILTER_QOS:
      dst->refilter = 1;
      break;
    case DDS_ALL_REFILTER_QOS:
      dst->refilter = 0;
      break;
    case DDS_ON_DEMAND_REFILTER_QOS:
      dst->refilter = 2;
      break;
    default:
      rc = DDS_RETCODE_BAD_PARAMETER;
      break;
  }
  dst->depth = self->depth;
  return rc;
}

DDS_ReturnCode_t DDS_HistoryQosPolicy_from_presentation_qos_policy(DDS_HistoryQosPolicy *self,
                                                                   const PRESHistoryQosPolicy *src) {
  DDS_ReturnCode_t rc = HistoryQosPolicyKind_from_presentation_qos_policy_kind(&self->kind, src->kind);
  switch (src->refilter) {
    case 1:
      self->refilter = DDS_NONE_REFILTER_QOS;
      break;
    case 0:
      self->refilter = DDS_ALL_REFILTER_QOS;
      break;
    case 2:
      self->refilter = DDS_ON_DEMAND_REFILTER_QOS;
      break;
    default:
      rc = DDS_RETCODE_BAD_PARAMETER;
      break;
  }
  self->depth = src->depth;
  return rc;
}

DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_ResourceLimitsQosPolicy *self,
                                                                        PRESResourceLimitsQosPolicy *dst) {
  putLimits(self, dst);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_ResourceLimitsQosPolicy *self,
                                                                        PRESTopicResourceLimitsQosPolicy *dst) {
  putLimits(self, dst);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(DDS_ResourceLimitsQosPolicy *self,
                                                                          const PRESResourceLimitsQosPolicy *src) {
  getLimits(self, src);
  return DDS_RETCODE_OK;
}
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(DDS_ResourceLimitsQosPolicy *self,
                                                                          const PRESTopicResourceLimitsQosPolicy *src) {
  getLimits(self, src);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(const DDS_DestinationOrderQosPolicy *self,
                                                                          PRESDestinationOrderQosPolicy *dst) {
  static const char *const METHOD = "DDS_DestinationOrderQosPolicy_to_presentation_qos_policy";
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (self->kind == DDS_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS ||
      self->kind == DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS) {
    dst->kind = self->kind;
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "destination order (unknown kind)");
    rc = DDS_RETCODE_BAD_PARAMETER;
  }
  if (self->scope == DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS || self->scope == DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS) {
    dst->scope = self->scope;
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "destination order (unknown accesScope)");
    rc = DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_Duration_to_ntp_time(&self->source_timestamp_tolerance, &dst->sourceTimestampTolerance);
  return rc;
}

DDS_ReturnCode_t DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(DDS_DestinationOrderQosPolicy *self,
                                                                            const PRESDestinationOrderQosPolicy *src) {
  static const char *const METHOD = "DDS_DestinationOrderQosPolicy_from_presentation_qos_policy";
  DDS_ReturnCode_t rc = DDS_RETCODE_OK;
  if (src->kind == 0 || src->kind == 1) {
    self->kind = static_cast<DDS_DestinationOrderQosPolicyKind>(src->kind);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "destination order (unknown kind)");
    rc = DDS_RETCODE_BAD_PARAMETER;
  }
  if (src->scope == 0 || src->scope == 1) {
    self->scope = static_cast<DDS_DestinationOrderQosPolicyScopeKind>(src->scope);
  } else {
    DDSLog_error(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "destination order (unknown accesScope)");
    rc = DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_Duration_from_ntp_time(&self->source_timestamp_tolerance, &src->sourceTimestampTolerance);
  return rc;
}

// ---------------------------------------------------------------------------------------------
// XML output
// ---------------------------------------------------------------------------------------------
namespace {
constexpr const char *kVoidPrecondition = "(self == ((void *)0) || dst == ((void *)0))";
constexpr const char *kZeroPrecondition = "(self == (0) || dst == (0))";
constexpr const char *const kDurabilityKinds[] = {"VOLATILE_DURABILITY_QOS", "TRANSIENT_LOCAL_DURABILITY_QOS",
                                                  "TRANSIENT_DURABILITY_QOS", "PERSISTENT_DURABILITY_QOS"};
constexpr const char *const kHistoryKinds[] = {"KEEP_LAST_HISTORY_QOS", "KEEP_ALL_HISTORY_QOS"};
constexpr const char *const kRefilterKinds[] = {"NONE_REFILTER_QOS", "ALL_REFILTER_QOS", "ON_DEMAND_REFILTER_QOS"};
constexpr const char *const kReliabilityKinds[] = {"BEST_EFFORT_RELIABILITY_QOS", "RELIABLE_RELIABILITY_QOS"};
constexpr const char *const kAcknowledgmentKinds[] = {
    "PROTOCOL_ACKNOWLEDGMENT_MODE", "APPLICATION_AUTO_ACKNOWLEDGMENT_MODE", "APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE",
    "APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE"};
constexpr const char *const kDestinationOrderKinds[] = {"BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS",
                                                        "BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS"};
constexpr const char *const kDestinationOrderScopes[] = {"INSTANCE_SCOPE_DESTINATIONORDER_QOS",
                                                         "TOPIC_SCOPE_DESTINATIONORDER_QOS"};
}  // namespace

void DDS_DurabilityQosPolicy_save(const DDS_DurabilityQosPolicy *self, const DDS_DurabilityQosPolicy *base,
                                  QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_DurabilityQosPolicy_save";
  constexpr const char *TAG = "durability";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  if ((base == nullptr || base->kind != self->kind) &&
      !DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kDurabilityKinds, dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("direct_communication", self->direct_communication, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_DurabilityServiceQosPolicy_save(const DDS_DurabilityServiceQosPolicy *self,
                                         const DDS_DurabilityServiceQosPolicy *, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_DurabilityServiceQosPolicy_save";
  constexpr const char *TAG = "durability_service";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "history_kind", self->history_kind, kHistoryKinds, dst)) {
    return;
  }
  DDS_XMLHelper_save_long("history_depth", self->history_depth, dst);
  DDS_XMLHelper_save_length("max_samples", self->max_samples, dst);
  DDS_XMLHelper_save_length("max_instances", self->max_instances, dst);
  DDS_XMLHelper_save_length("max_samples_per_instance", self->max_samples_per_instance, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_ReliabilityQosPolicy_save(const DDS_ReliabilityQosPolicy *self, const DDS_ReliabilityQosPolicy *,
                                   QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_ReliabilityQosPolicy_save";
  constexpr const char *TAG = "reliability";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kReliabilityKinds, dst)) {
    return;
  }
  DDS_Duration_save("max_blocking_time", &self->max_blocking_time, dst);
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "acknowledgment_kind", self->acknowledgment_kind, kAcknowledgmentKinds,
                                dst)) {
    return;
  }
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_HistoryQosPolicy_save(const DDS_HistoryQosPolicy *self, const DDS_HistoryQosPolicy *,
                               QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_HistoryQosPolicy_save";
  constexpr const char *TAG = "history";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kVoidPrecondition, TAG, dst)) {
    return;
  }
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kHistoryKinds, dst)) {
    return;
  }
  DDS_XMLHelper_save_long("depth", self->depth, dst);
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "refilter", self->refilter, kRefilterKinds, dst)) {
    return;
  }
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_ResourceLimitsQosPolicy_save(const DDS_ResourceLimitsQosPolicy *self, const DDS_ResourceLimitsQosPolicy *,
                                      QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_ResourceLimitsQosPolicy_save";
  constexpr const char *TAG = "resource_limits";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kVoidPrecondition, TAG, dst)) {
    return;
  }
  DDS_XMLHelper_save_length("max_samples", self->max_samples, dst);
  DDS_XMLHelper_save_length("max_instances", self->max_instances, dst);
  DDS_XMLHelper_save_length("max_samples_per_instance", self->max_samples_per_instance, dst);
  DDS_XMLHelper_save_long("initial_samples", self->initial_samples, dst);
  DDS_XMLHelper_save_long("initial_instances", self->initial_instances, dst);
  DDS_XMLHelper_save_long("instance_hash_buckets", self->instance_hash_buckets, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}

void DDS_DestinationOrderQosPolicy_save(const DDS_DestinationOrderQosPolicy *self,
                                        const DDS_DestinationOrderQosPolicy *, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_DestinationOrderQosPolicy_save";
  constexpr const char *TAG = "destination_order";
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, kZeroPrecondition, TAG, dst)) {
    return;
  }
  if (!DDS_QosPolicy_save_enumI(METHOD, TAG, "kind", self->kind, kDestinationOrderKinds, dst) ||
      !DDS_QosPolicy_save_enumI(METHOD, TAG, "scope", self->scope, kDestinationOrderScopes, dst)) {
    return;
  }
  DDS_Duration_save("source_timestamp_tolerance", &self->source_timestamp_tolerance, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}
