// The helpers of the built-in topic data's type plug-ins: for every member type of the participant,
// topic, publication and subscription data a copy, an initialize, a finalize and a debug print,
// plus the locator-array helpers and the vendor id's presentation form.
//
// Copies give false, copying nothing, for a null argument; a failed copy of a policy with owned
// storage is logged and leaves the destination partly copied. Initialize gives false for a null
// sample. Prints go to the logger's print output, three spaces per indentation level; a null label
// writes no label line, a null structured value writes "NULL" one level below its label.
#pragma once

#include <cstdint>

#include "korvane/dds_content_filter_property.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_entity_name.h"
#include "korvane/dds_generated_types.h"
#include "korvane/dds_locator.h"
#include "korvane/dds_locator_filter.h"
#include "korvane/dds_product_version.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_time.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

// The vendor of an RTPS participant, first octet the high byte of the 16-bit number.
struct DDS_VendorId_t {
  DDS_Octet vendorId[2];
};

// The RTPS protocol version.
struct DDS_ProtocolVersion_t {
  DDS_Octet major;
  DDS_Octet minor;
};

// The destination buffers of the content-filter property copy: the topic, related topic and filter
// class names take up to 256 characters and their terminator, the expression up to 255. A longer
// source is refused, never cut.
inline constexpr DDS_Long DDS_CONTENT_FILTER_PROPERTY_NAME_BUFFER_SIZE = 257;
inline constexpr DDS_Long DDS_CONTENT_FILTER_PROPERTY_EXPRESSION_BUFFER_SIZE = 256;

DDS_Boolean DDS_BuiltinTopicKey_tPlugin_copy(DDS_BuiltinTopicKey_t *dst, const DDS_BuiltinTopicKey_t *src);
void DDS_BuiltinTopicKey_tPlugin_finalize(DDS_BuiltinTopicKey_t *sample);
DDS_Boolean DDS_BuiltinTopicKey_tPlugin_initialize(DDS_BuiltinTopicKey_t *sample);
void DDS_BuiltinTopicKey_tPlugin_print(const DDS_BuiltinTopicKey_t *sample, const char *desc, int indent);

// Copies the four texts into the destination's existing buffers (of the sizes above) and the
// parameters without allocating; false when a text or buffer is missing, a text is too long or the
// parameters do not fit. Finalize releases only the parameters (the texts are the caller's).
DDS_Boolean DDS_ContentFilterProperty_tPlugin_copy(DDS_ContentFilterProperty_t *dst,
                                                   const DDS_ContentFilterProperty_t *src);
void DDS_ContentFilterProperty_tPlugin_finalize(DDS_ContentFilterProperty_t *sample);
DDS_Boolean DDS_ContentFilterProperty_tPlugin_initialize(DDS_ContentFilterProperty_t *sample);
void DDS_ContentFilterProperty_tPlugin_print(const DDS_ContentFilterProperty_t *sample, const char *desc, int indent);

DDS_Boolean DDS_DeadlineQosPolicyPlugin_copy(DDS_DeadlineQosPolicy *dst, const DDS_DeadlineQosPolicy *src);
void DDS_DeadlineQosPolicyPlugin_finalize(DDS_DeadlineQosPolicy *sample);
DDS_Boolean DDS_DeadlineQosPolicyPlugin_initialize(DDS_DeadlineQosPolicy *sample);
void DDS_DeadlineQosPolicyPlugin_print(const DDS_DeadlineQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_DestinationOrderQosPolicyKindPlugin_copy(DDS_DestinationOrderQosPolicyKind *dst,
                                                         const DDS_DestinationOrderQosPolicyKind *src);
void DDS_DestinationOrderQosPolicyKindPlugin_finalize(DDS_DestinationOrderQosPolicyKind *sample);
DDS_Boolean DDS_DestinationOrderQosPolicyKindPlugin_initialize(DDS_DestinationOrderQosPolicyKind *sample);
void DDS_DestinationOrderQosPolicyKindPlugin_print(const DDS_DestinationOrderQosPolicyKind *sample, const char *desc,
                                                   int indent);

DDS_Boolean DDS_DestinationOrderQosPolicyScopeKindPlugin_copy(DDS_DestinationOrderQosPolicyScopeKind *dst,
                                                              const DDS_DestinationOrderQosPolicyScopeKind *src);
void DDS_DestinationOrderQosPolicyScopeKindPlugin_finalize(DDS_DestinationOrderQosPolicyScopeKind *sample);
DDS_Boolean DDS_DestinationOrderQosPolicyScopeKindPlugin_initialize(DDS_DestinationOrderQosPolicyScopeKind *sample);
void DDS_DestinationOrderQosPolicyScopeKindPlugin_print(const DDS_DestinationOrderQosPolicyScopeKind *sample,
                                                        const char *desc, int indent);

// kind and scope only (not the tolerance).
DDS_Boolean DDS_DestinationOrderQosPolicyPlugin_copy(DDS_DestinationOrderQosPolicy *dst,
                                                     const DDS_DestinationOrderQosPolicy *src);
void DDS_DestinationOrderQosPolicyPlugin_finalize(DDS_DestinationOrderQosPolicy *sample);
DDS_Boolean DDS_DestinationOrderQosPolicyPlugin_initialize(DDS_DestinationOrderQosPolicy *sample);
void DDS_DestinationOrderQosPolicyPlugin_print(const DDS_DestinationOrderQosPolicy *sample, const char *desc,
                                               int indent);

DDS_Boolean DDS_DurabilityQosPolicyKindPlugin_copy(DDS_DurabilityQosPolicyKind *dst,
                                                   const DDS_DurabilityQosPolicyKind *src);
void DDS_DurabilityQosPolicyKindPlugin_finalize(DDS_DurabilityQosPolicyKind *sample);
DDS_Boolean DDS_DurabilityQosPolicyKindPlugin_initialize(DDS_DurabilityQosPolicyKind *sample);
void DDS_DurabilityQosPolicyKindPlugin_print(const DDS_DurabilityQosPolicyKind *sample, const char *desc, int indent);

// kind only.
DDS_Boolean DDS_DurabilityQosPolicyPlugin_copy(DDS_DurabilityQosPolicy *dst, const DDS_DurabilityQosPolicy *src);
void DDS_DurabilityQosPolicyPlugin_finalize(DDS_DurabilityQosPolicy *sample);
DDS_Boolean DDS_DurabilityQosPolicyPlugin_initialize(DDS_DurabilityQosPolicy *sample);
void DDS_DurabilityQosPolicyPlugin_print(const DDS_DurabilityQosPolicy *sample, const char *desc, int indent);

// Copy: all six members; initialize: only service_cleanup_delay.
DDS_Boolean DDS_DurabilityServiceQosPolicyPlugin_copy(DDS_DurabilityServiceQosPolicy *dst,
                                                      const DDS_DurabilityServiceQosPolicy *src);
void DDS_DurabilityServiceQosPolicyPlugin_finalize(DDS_DurabilityServiceQosPolicy *sample);
DDS_Boolean DDS_DurabilityServiceQosPolicyPlugin_initialize(DDS_DurabilityServiceQosPolicy *sample);
void DDS_DurabilityServiceQosPolicyPlugin_print(const DDS_DurabilityServiceQosPolicy *sample, const char *desc,
                                                int indent);

DDS_Boolean DDS_Duration_tPlugin_copy(DDS_Duration_t *dst, const DDS_Duration_t *src);
void DDS_Duration_tPlugin_finalize(DDS_Duration_t *sample);
DDS_Boolean DDS_Duration_tPlugin_initialize(DDS_Duration_t *sample);
void DDS_Duration_tPlugin_print(const DDS_Duration_t *sample, const char *desc, int indent);

// Initialize preallocates a buffer of DDS_ENTITY_NAME_MAX_LENGTH characters and the terminator
// for name and then role_name (false, logged, when memory runs out); finalize frees both.
void DDS_EntityNameQosPolicyPlugin_finalize(DDS_EntityNameQosPolicy *sample);
DDS_Boolean DDS_EntityNameQosPolicyPlugin_initialize(DDS_EntityNameQosPolicy *sample);
void DDS_EntityNameQosPolicyPlugin_print(const DDS_EntityNameQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_GroupDataQosPolicyPlugin_copy(DDS_GroupDataQosPolicy *dst, const DDS_GroupDataQosPolicy *src);
void DDS_GroupDataQosPolicyPlugin_finalize(DDS_GroupDataQosPolicy *sample);
DDS_Boolean DDS_GroupDataQosPolicyPlugin_initialize(DDS_GroupDataQosPolicy *sample);
void DDS_GroupDataQosPolicyPlugin_print(const DDS_GroupDataQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_HistoryQosPolicyKindPlugin_copy(DDS_HistoryQosPolicyKind *dst, const DDS_HistoryQosPolicyKind *src);
void DDS_HistoryQosPolicyKindPlugin_finalize(DDS_HistoryQosPolicyKind *sample);
DDS_Boolean DDS_HistoryQosPolicyKindPlugin_initialize(DDS_HistoryQosPolicyKind *sample);
void DDS_HistoryQosPolicyKindPlugin_print(const DDS_HistoryQosPolicyKind *sample, const char *desc, int indent);

// Copy: kind, depth, refilter; initialize: kind and depth (refilter stays).
DDS_Boolean DDS_HistoryQosPolicyPlugin_copy(DDS_HistoryQosPolicy *dst, const DDS_HistoryQosPolicy *src);
void DDS_HistoryQosPolicyPlugin_finalize(DDS_HistoryQosPolicy *sample);
DDS_Boolean DDS_HistoryQosPolicyPlugin_initialize(DDS_HistoryQosPolicy *sample);
void DDS_HistoryQosPolicyPlugin_print(const DDS_HistoryQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_LatencyBudgetQosPolicyPlugin_copy(DDS_LatencyBudgetQosPolicy *dst,
                                                  const DDS_LatencyBudgetQosPolicy *src);
void DDS_LatencyBudgetQosPolicyPlugin_finalize(DDS_LatencyBudgetQosPolicy *sample);
DDS_Boolean DDS_LatencyBudgetQosPolicyPlugin_initialize(DDS_LatencyBudgetQosPolicy *sample);
void DDS_LatencyBudgetQosPolicyPlugin_print(const DDS_LatencyBudgetQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_LifespanQosPolicyPlugin_copy(DDS_LifespanQosPolicy *dst, const DDS_LifespanQosPolicy *src);
void DDS_LifespanQosPolicyPlugin_finalize(DDS_LifespanQosPolicy *sample);
DDS_Boolean DDS_LifespanQosPolicyPlugin_initialize(DDS_LifespanQosPolicy *sample);
void DDS_LifespanQosPolicyPlugin_print(const DDS_LifespanQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_LivelinessQosPolicyKindPlugin_copy(DDS_LivelinessQosPolicyKind *dst,
                                                   const DDS_LivelinessQosPolicyKind *src);
void DDS_LivelinessQosPolicyKindPlugin_finalize(DDS_LivelinessQosPolicyKind *sample);
DDS_Boolean DDS_LivelinessQosPolicyKindPlugin_initialize(DDS_LivelinessQosPolicyKind *sample);
void DDS_LivelinessQosPolicyKindPlugin_print(const DDS_LivelinessQosPolicyKind *sample, const char *desc, int indent);

DDS_Boolean DDS_LivelinessQosPolicyPlugin_copy(DDS_LivelinessQosPolicy *dst, const DDS_LivelinessQosPolicy *src);
void DDS_LivelinessQosPolicyPlugin_finalize(DDS_LivelinessQosPolicy *sample);
DDS_Boolean DDS_LivelinessQosPolicyPlugin_initialize(DDS_LivelinessQosPolicy *sample);
void DDS_LivelinessQosPolicyPlugin_print(const DDS_LivelinessQosPolicy *sample, const char *desc, int indent);

// A null policy prints nothing at all.
DDS_Boolean DDS_LocatorFilterQosPolicyPlugin_copy(DDS_LocatorFilterQosPolicy *dst,
                                                  const DDS_LocatorFilterQosPolicy *src);
void DDS_LocatorFilterQosPolicyPlugin_finalize(DDS_LocatorFilterQosPolicy *sample);
DDS_Boolean DDS_LocatorFilterQosPolicyPlugin_initialize(DDS_LocatorFilterQosPolicy *sample);
void DDS_LocatorFilterQosPolicyPlugin_print(const DDS_LocatorFilterQosPolicy *sample, const char *desc, int indent);

// Copy: kind, port, address and the encapsulations without allocating.
DDS_Boolean DDS_Locator_tPlugin_copy(DDS_Locator_t *dst, const DDS_Locator_t *src);
void DDS_Locator_tPlugin_finalize(DDS_Locator_t *sample);
DDS_Boolean DDS_Locator_tPlugin_initialize(DDS_Locator_t *sample);
void DDS_Locator_tPlugin_print(const DDS_Locator_t *sample, const char *desc, int indent);

DDS_Boolean DDS_OwnershipQosPolicyKindPlugin_copy(DDS_OwnershipQosPolicyKind *dst,
                                                  const DDS_OwnershipQosPolicyKind *src);
void DDS_OwnershipQosPolicyKindPlugin_finalize(DDS_OwnershipQosPolicyKind *sample);
DDS_Boolean DDS_OwnershipQosPolicyKindPlugin_initialize(DDS_OwnershipQosPolicyKind *sample);
void DDS_OwnershipQosPolicyKindPlugin_print(const DDS_OwnershipQosPolicyKind *sample, const char *desc, int indent);

DDS_Boolean DDS_OwnershipQosPolicyPlugin_copy(DDS_OwnershipQosPolicy *dst, const DDS_OwnershipQosPolicy *src);
void DDS_OwnershipQosPolicyPlugin_finalize(DDS_OwnershipQosPolicy *sample);
DDS_Boolean DDS_OwnershipQosPolicyPlugin_initialize(DDS_OwnershipQosPolicy *sample);
void DDS_OwnershipQosPolicyPlugin_print(const DDS_OwnershipQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_OwnershipStrengthQosPolicyPlugin_copy(DDS_OwnershipStrengthQosPolicy *dst,
                                                      const DDS_OwnershipStrengthQosPolicy *src);
void DDS_OwnershipStrengthQosPolicyPlugin_finalize(DDS_OwnershipStrengthQosPolicy *sample);
DDS_Boolean DDS_OwnershipStrengthQosPolicyPlugin_initialize(DDS_OwnershipStrengthQosPolicy *sample);
void DDS_OwnershipStrengthQosPolicyPlugin_print(const DDS_OwnershipStrengthQosPolicy *sample, const char *desc,
                                                int indent);

DDS_Boolean DDS_PartitionQosPolicyPlugin_copy(DDS_PartitionQosPolicy *dst, const DDS_PartitionQosPolicy *src);
void DDS_PartitionQosPolicyPlugin_finalize(DDS_PartitionQosPolicy *sample);
DDS_Boolean DDS_PartitionQosPolicyPlugin_initialize(DDS_PartitionQosPolicy *sample);
void DDS_PartitionQosPolicyPlugin_print(const DDS_PartitionQosPolicy *sample, const char *desc, int indent);
// One partition name: the label, ": " and the quoted text, or NULL.
void DDS_PartitionQosPolicyPlugin_print_name(const void *name, const char *desc, int indent);

DDS_Boolean DDS_PresentationQosPolicyAccessScopeKindPlugin_copy(DDS_PresentationQosPolicyAccessScopeKind *dst,
                                                                const DDS_PresentationQosPolicyAccessScopeKind *src);
void DDS_PresentationQosPolicyAccessScopeKindPlugin_finalize(DDS_PresentationQosPolicyAccessScopeKind *sample);
DDS_Boolean DDS_PresentationQosPolicyAccessScopeKindPlugin_initialize(DDS_PresentationQosPolicyAccessScopeKind *sample);
void DDS_PresentationQosPolicyAccessScopeKindPlugin_print(const DDS_PresentationQosPolicyAccessScopeKind *sample,
                                                          const char *desc, int indent);

DDS_Boolean DDS_PresentationQosPolicyPlugin_copy(DDS_PresentationQosPolicy *dst, const DDS_PresentationQosPolicy *src);
void DDS_PresentationQosPolicyPlugin_finalize(DDS_PresentationQosPolicy *sample);
DDS_Boolean DDS_PresentationQosPolicyPlugin_initialize(DDS_PresentationQosPolicy *sample);
void DDS_PresentationQosPolicyPlugin_print(const DDS_PresentationQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_ProductVersion_tPlugin_copy(DDS_ProductVersion_t *dst, const DDS_ProductVersion_t *src);
void DDS_ProductVersion_tPlugin_finalize(DDS_ProductVersion_t *sample);
DDS_Boolean DDS_ProductVersion_tPlugin_initialize(DDS_ProductVersion_t *sample);
void DDS_ProductVersion_tPlugin_print(const DDS_ProductVersion_t *sample, const char *desc, int indent);

DDS_Boolean DDS_PropertyQosPolicyPlugin_copy(DDS_PropertyQosPolicy *dst, const DDS_PropertyQosPolicy *src);
void DDS_PropertyQosPolicyPlugin_finalize(DDS_PropertyQosPolicy *sample);
DDS_Boolean DDS_PropertyQosPolicyPlugin_initialize(DDS_PropertyQosPolicy *sample);
void DDS_PropertyQosPolicyPlugin_print(const DDS_PropertyQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_ProtocolVersion_tPlugin_copy(DDS_ProtocolVersion_t *dst, const DDS_ProtocolVersion_t *src);
void DDS_ProtocolVersion_tPlugin_finalize(DDS_ProtocolVersion_t *sample);
DDS_Boolean DDS_ProtocolVersion_tPlugin_initialize(DDS_ProtocolVersion_t *sample);
void DDS_ProtocolVersion_tPlugin_print(const DDS_ProtocolVersion_t *sample, const char *desc, int indent);

DDS_Boolean DDS_ReliabilityQosPolicyKindPlugin_copy(DDS_ReliabilityQosPolicyKind *dst,
                                                    const DDS_ReliabilityQosPolicyKind *src);
void DDS_ReliabilityQosPolicyKindPlugin_finalize(DDS_ReliabilityQosPolicyKind *sample);
DDS_Boolean DDS_ReliabilityQosPolicyKindPlugin_initialize(DDS_ReliabilityQosPolicyKind *sample);
void DDS_ReliabilityQosPolicyKindPlugin_print(const DDS_ReliabilityQosPolicyKind *sample, const char *desc,
                                              int indent);

// Copy: kind, max_blocking_time, acknowledgment_kind; initialize: kind and max_blocking_time.
DDS_Boolean DDS_ReliabilityQosPolicyPlugin_copy(DDS_ReliabilityQosPolicy *dst, const DDS_ReliabilityQosPolicy *src);
void DDS_ReliabilityQosPolicyPlugin_finalize(DDS_ReliabilityQosPolicy *sample);
DDS_Boolean DDS_ReliabilityQosPolicyPlugin_initialize(DDS_ReliabilityQosPolicy *sample);
void DDS_ReliabilityQosPolicyPlugin_print(const DDS_ReliabilityQosPolicy *sample, const char *desc, int indent);

// Copy: all six members; initialize: the first five (instance_hash_buckets stays).
DDS_Boolean DDS_ResourceLimitsQosPolicyPlugin_copy(DDS_ResourceLimitsQosPolicy *dst,
                                                   const DDS_ResourceLimitsQosPolicy *src);
void DDS_ResourceLimitsQosPolicyPlugin_finalize(DDS_ResourceLimitsQosPolicy *sample);
DDS_Boolean DDS_ResourceLimitsQosPolicyPlugin_initialize(DDS_ResourceLimitsQosPolicy *sample);
void DDS_ResourceLimitsQosPolicyPlugin_print(const DDS_ResourceLimitsQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_ServiceQosPolicyKindPlugin_copy(DDS_ServiceQosPolicyKind *dst, const DDS_ServiceQosPolicyKind *src);
void DDS_ServiceQosPolicyKindPlugin_finalize(DDS_ServiceQosPolicyKind *sample);
DDS_Boolean DDS_ServiceQosPolicyKindPlugin_initialize(DDS_ServiceQosPolicyKind *sample);
void DDS_ServiceQosPolicyKindPlugin_print(const DDS_ServiceQosPolicyKind *sample, const char *desc, int indent);

DDS_Boolean DDS_ServiceQosPolicyPlugin_copy(DDS_ServiceQosPolicy *dst, const DDS_ServiceQosPolicy *src);
void DDS_ServiceQosPolicyPlugin_finalize(DDS_ServiceQosPolicy *sample);
DDS_Boolean DDS_ServiceQosPolicyPlugin_initialize(DDS_ServiceQosPolicy *sample);
void DDS_ServiceQosPolicyPlugin_print(const DDS_ServiceQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_TimeBasedFilterQosPolicyPlugin_copy(DDS_TimeBasedFilterQosPolicy *dst,
                                                    const DDS_TimeBasedFilterQosPolicy *src);
void DDS_TimeBasedFilterQosPolicyPlugin_finalize(DDS_TimeBasedFilterQosPolicy *sample);
DDS_Boolean DDS_TimeBasedFilterQosPolicyPlugin_initialize(DDS_TimeBasedFilterQosPolicy *sample);
void DDS_TimeBasedFilterQosPolicyPlugin_print(const DDS_TimeBasedFilterQosPolicy *sample, const char *desc,
                                              int indent);

DDS_Boolean DDS_TopicDataQosPolicyPlugin_copy(DDS_TopicDataQosPolicy *dst, const DDS_TopicDataQosPolicy *src);
void DDS_TopicDataQosPolicyPlugin_finalize(DDS_TopicDataQosPolicy *sample);
DDS_Boolean DDS_TopicDataQosPolicyPlugin_initialize(DDS_TopicDataQosPolicy *sample);
void DDS_TopicDataQosPolicyPlugin_print(const DDS_TopicDataQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_TransportPriorityQosPolicyPlugin_copy(DDS_TransportPriorityQosPolicy *dst,
                                                      const DDS_TransportPriorityQosPolicy *src);
void DDS_TransportPriorityQosPolicyPlugin_finalize(DDS_TransportPriorityQosPolicy *sample);
DDS_Boolean DDS_TransportPriorityQosPolicyPlugin_initialize(DDS_TransportPriorityQosPolicy *sample);
void DDS_TransportPriorityQosPolicyPlugin_print(const DDS_TransportPriorityQosPolicy *sample, const char *desc,
                                                int indent);

DDS_Boolean DDS_UserDataQosPolicyPlugin_copy(DDS_UserDataQosPolicy *dst, const DDS_UserDataQosPolicy *src);
void DDS_UserDataQosPolicyPlugin_finalize(DDS_UserDataQosPolicy *sample);
DDS_Boolean DDS_UserDataQosPolicyPlugin_initialize(DDS_UserDataQosPolicy *sample);
void DDS_UserDataQosPolicyPlugin_print(const DDS_UserDataQosPolicy *sample, const char *desc, int indent);

DDS_Boolean DDS_VendorId_tPlugin_copy(DDS_VendorId_t *dst, const DDS_VendorId_t *src);
void DDS_VendorId_tPlugin_finalize(DDS_VendorId_t *sample);
DDS_Boolean DDS_VendorId_tPlugin_initialize(DDS_VendorId_t *sample);
void DDS_VendorId_tPlugin_print(const DDS_VendorId_t *sample, const char *desc, int indent);

// The 16-bit presentation vendor id as two octets, the high byte first.
void DDS_VendorId_t_from_presentationI(DDS_VendorId_t *self, const uint16_t *presentationVendorId);
// Initializes count consecutive locators (the count held in a pointer-sized value, as the
// discovery data's locator lists lend it); true.
DDS_Boolean DDS_Locator_t_initialize_array(DDS_Locator_t *first, const void *count);
// Finalizes count consecutive locators; the number finalized.
DDS_Long DDS_Locator_t_finalize_array(DDS_Locator_t *first, DDS_Long count);
