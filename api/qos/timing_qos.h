// Checks of the timing, ownership and lifecycle policies and their conversions to and from the
// presentation layer. Policies without a conversion of their own (deadline, latency budget,
// lifespan, ownership strength, transport priority, entity factory, protocol flags) are copied
// by the entity QoS conversions.
#pragma once

#include "korvane/dds_timing_qos.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"

// Each logs "inconsistent QoS policy: %s" with the failing field and gives false.
DDS_Boolean DDS_DeadlineQosPolicy_is_consistentI(const DDS_DeadlineQosPolicy *self);
DDS_Boolean DDS_LifespanQosPolicy_is_consistentI(const DDS_LifespanQosPolicy *self);
// The lease alone without check_assertions; with it, also the assertion count and the rate of at
// most one assertion per microsecond.
DDS_Boolean DDS_LivelinessQosPolicy_is_consistentI(const DDS_LivelinessQosPolicy *self, DDS_Boolean check_assertions);
DDS_Boolean DDS_TimeBasedFilterQosPolicy_is_consistentI(const DDS_TimeBasedFilterQosPolicy *self);
DDS_Boolean DDS_OwnershipStrengthQosPolicy_is_consistentI(const DDS_OwnershipStrengthQosPolicy *self);
DDS_Boolean DDS_ReaderDataLifecycleQosPolicy_is_consistentI(const DDS_ReaderDataLifecycleQosPolicy *self);

// Lease and assertions, then the kind (3 for an unknown one, after its message).
DDS_ReturnCode_t LivelinessQosPolicy_to_presentation_qos_policy(const DDS_LivelinessQosPolicy *self,
                                                                PRESLivelinessQosPolicy *dst);
DDS_ReturnCode_t LivelinessQosPolicy_from_presentation_qos_policy(DDS_LivelinessQosPolicy *self,
                                                                  const PRESLivelinessQosPolicy *src);
DDS_ReturnCode_t OwnershipQosPolicy_to_presentation_qos_policy(const DDS_OwnershipQosPolicy *self,
                                                               PRESOwnershipQosPolicy *dst);
DDS_ReturnCode_t OwnershipQosPolicy_from_presentation_qos_policy(DDS_OwnershipQosPolicy *self,
                                                                 const PRESOwnershipQosPolicy *src);
// The two flags, then the access scope.
DDS_ReturnCode_t PresentationQosPolicy_to_presentation_qos_policy(const DDS_PresentationQosPolicy *self,
                                                                  PRESPresentationQosPolicy *dst);
DDS_ReturnCode_t PresentationQosPolicy_from_presentation_qos_policy(DDS_PresentationQosPolicy *self,
                                                                    const PRESPresentationQosPolicy *src);
// Whole seconds held in the nanoseconds are carried into the seconds; cannot fail.
DDS_ReturnCode_t DDS_TimeBasedFilterQosPolicy_to_presentation_qos_policy(const DDS_TimeBasedFilterQosPolicy *self,
                                                                         PRESTimeBasedFilterQosPolicy *dst);
DDS_ReturnCode_t DDS_TimeBasedFilterQosPolicy_from_presentation_qos_policy(DDS_TimeBasedFilterQosPolicy *self,
                                                                           const PRESTimeBasedFilterQosPolicy *src);
DDS_ReturnCode_t DDS_WriterDataLifecycleQosPolicy_to_presentation_qos_policy(
    const DDS_WriterDataLifecycleQosPolicy *self, PRESWriterDataLifecycleQosPolicy *dst);
DDS_ReturnCode_t DDS_ReaderDataLifecycleQosPolicy_to_presentation_qos_policy(
    const DDS_ReaderDataLifecycleQosPolicy *self, PRESReaderDataLifecycleQosPolicy *dst);
DDS_ReturnCode_t DDS_ReaderDataLifecycleQosPolicy_from_presentation_qos_policy(
    DDS_ReaderDataLifecycleQosPolicy *self, const PRESReaderDataLifecycleQosPolicy *src);
