// The writer and reader resource limits into and out of their presentation twins. Every value is
// copied one to one; the presentation-only words (growth increments, the writer's filter limit,
// the reader's carried word) are left as the target holds them.
#pragma once

#include "korvane/dds_endpoint_resource_limits.h"
#include "presentation/values/endpoint_qos_policy.h"

// The instance-replacement kind is copied only when it is one the other side knows (0 to 5).
void DDS_DataWriterResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_DataWriterResourceLimitsQosPolicy *self,
                                                                      PRESWriterResourceLimitsQosPolicy *dst);
DDS_DataWriterResourceLimitsQosPolicy *DDS_DataWriterResourceLimitsQosPolicy_from_presentation_qos_policy(
    DDS_DataWriterResourceLimitsQosPolicy *self, const PRESWriterResourceLimitsQosPolicy *src);
void DDS_DataReaderResourceLimitsQosPolicy_to_presentation_qos_policy(const DDS_DataReaderResourceLimitsQosPolicy *self,
                                                                      PRESReaderResourceLimitsQosPolicy *dst);
DDS_DataReaderResourceLimitsQosPolicy *DDS_DataReaderResourceLimitsQosPolicy_from_presentation_qos_policy(
    DDS_DataReaderResourceLimitsQosPolicy *self, const PRESReaderResourceLimitsQosPolicy *src);
