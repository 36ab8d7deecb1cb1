// Checks of the delivery policies and their conversions to and from the presentation layer. A
// policy that topics and endpoints hold in different presentation forms has one conversion per
// form; fields a form has beyond the policy's are left as they are.
#pragma once

#include <cstdint>

#include "korvane/dds_delivery_qos.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"

// Each logs its first failure ("inconsistent QoS policy: %s" or the pair form) and gives false.
DDS_Boolean DDS_ReliabilityQosPolicy_is_consistentI(const DDS_ReliabilityQosPolicy *self);
DDS_Boolean DDS_HistoryQosPolicy_is_consistentI(const DDS_HistoryQosPolicy *self);
DDS_Boolean DDS_ResourceLimitsQosPolicy_is_consistentI(const DDS_ResourceLimitsQosPolicy *self);
// The per-instance (or, when that is unlimited, the total) sample limit against the history
// depth, whatever the history kind.
DDS_Boolean DDS_ResourceLimitsQosPolicy_is_consistent_w_historyI(const DDS_ResourceLimitsQosPolicy *self,
                                                                 const DDS_HistoryQosPolicy *history);

// The kind tables. Each returns DDS_RETCODE_OK or, after its message, DDS_RETCODE_BAD_PARAMETER
// with the target untouched.
DDS_ReturnCode_t DDS_DurabilityQosPolicy_to_presentation_durability_kind(DDS_DurabilityQosPolicyKind kind,
                                                                         int32_t *presentation);
DDS_ReturnCode_t DDS_DurabilityQosPolicy_from_presentation_qos_policy_kind(DDS_DurabilityQosPolicyKind *kind,
                                                                           int32_t presentation);
DDS_ReturnCode_t HistoryQosPolicyKind_to_presentation_qos_policy_kind(DDS_HistoryQosPolicyKind kind,
                                                                      int32_t *presentation);
DDS_ReturnCode_t HistoryQosPolicyKind_from_presentation_qos_policy_kind(DDS_HistoryQosPolicyKind *kind,
                                                                        int32_t presentation);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_reliability_kind(DDS_ReliabilityQosPolicyKind kind,
                                                                           int32_t *presentation);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_reliability_kind(DDS_ReliabilityQosPolicyKind *kind,
                                                                             int32_t presentation);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_appack_mode_kind(DDS_AcknowledgmentModeKind kind,
                                                                           int32_t *presentation);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_appack_mode_kind(DDS_AcknowledgmentModeKind *kind,
                                                                             int32_t presentation);

// Kind, then direct_communication (converted even after a bad kind).
DDS_ReturnCode_t DDS_DurabilityQosPolicy_to_presentation_qos_policy(const DDS_DurabilityQosPolicy *self,
                                                                    PRESDurabilityQosPolicy *dst);
DDS_ReturnCode_t DDS_DurabilityQosPolicy_from_presentation_qos_policy(DDS_DurabilityQosPolicy *self,
                                                                      const PRESDurabilityQosPolicy *src);
// The delay, then the history kind (a bad one returns at once), depth and the three limits.
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(const DDS_DurabilityServiceQosPolicy *self,
                                                                           PRESDurabilityServiceQosPolicy *dst);
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_to_presentation_qos_policy(const DDS_DurabilityServiceQosPolicy *self,
                                                                           PRESTopicDurabilityServiceQosPolicy *dst);
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(
    DDS_DurabilityServiceQosPolicy *self, const PRESDurabilityServiceQosPolicy *src);
DDS_ReturnCode_t DDS_DurabilityServiceQosPolicy_from_presentation_qos_policy(
    DDS_DurabilityServiceQosPolicy *self, const PRESTopicDurabilityServiceQosPolicy *src);
// Maximum blocking time, acknowledgment mode, kind; the first bad value returns at once.
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_qos_policy(const DDS_ReliabilityQosPolicy *self,
                                                                     PRESReliabilityQosPolicy *dst);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_to_presentation_qos_policy(const DDS_ReliabilityQosPolicy *self,
                                                                     PRESEndpointReliabilityQosPolicy *dst);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_qos_policy(DDS_ReliabilityQosPolicy *self,
                                                                       const PRESReliabilityQosPolicy *src);
DDS_ReturnCode_t DDS_ReliabilityQosPolicy_from_presentation_qos_policy(DDS_ReliabilityQosPolicy *self,
                                                                       const PRESEndpointReliabilityQosPolicy *src);
// Kind (a bad one gives 3, the rest still converted), refilter (a bad one gives 3 silently), depth.
DDS_ReturnCode_t DDS_HistoryQosPolicy_to_presentation_qos_policy(const DDS_HistoryQosPolicy *self,
                                                                 PRESHistoryQosPolicy *dst);
DDS_ReturnCode_t DDS_HistoryQosPolicy_from_presentation_qos_policy(DDS_HistoryQosPolicy *self,
                                                                   const PRESHistoryQosPolicy *src);
// Cannot fail. The endpoint form's two increments and the topic form's growth increments stay.
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_ResourceLimitsQosPolicy *self,
                                                                        PRESResourceLimitsQosPolicy *dst);
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_ResourceLimitsQosPolicy *self,
                                                                        PRESTopicResourceLimitsQosPolicy *dst);
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(DDS_ResourceLimitsQosPolicy *self,
                                                                          const PRESResourceLimitsQosPolicy *src);
DDS_ReturnCode_t DDS_ResourceLimitsQosPolicy_from_presentation_qos_policy(DDS_ResourceLimitsQosPolicy *self,
                                                                          const PRESTopicResourceLimitsQosPolicy *src);
// Kind, scope, tolerance; a bad kind or scope gives 3 after its message, the rest still converted.
DDS_ReturnCode_t DDS_DestinationOrderQosPolicy_to_presentation_qos_policy(const DDS_DestinationOrderQosPolicy *self,
                                                                          PRESDestinationOrderQosPolicy *dst);
DDS_ReturnCode_t DDS_DestinationOrderQosPolicy_from_presentation_qos_policy(DDS_DestinationOrderQosPolicy *self,
                                                                            const PRESDestinationOrderQosPolicy *src);
