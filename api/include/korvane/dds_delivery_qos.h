// The policies that decide how long samples live, how many are held and how they are delivered:
// durability, durability service, reliability, history, resource limits and destination order.
// Plain values, assigned by value.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

enum DDS_DurabilityQosPolicyKind : DDS_Enum {
  DDS_VOLATILE_DURABILITY_QOS = 0,
  DDS_TRANSIENT_LOCAL_DURABILITY_QOS = 1,
  DDS_TRANSIENT_DURABILITY_QOS = 2,
  DDS_PERSISTENT_DURABILITY_QOS = 3,
};

enum DDS_HistoryQosPolicyKind : DDS_Enum {
  DDS_KEEP_LAST_HISTORY_QOS = 0,
  DDS_KEEP_ALL_HISTORY_QOS = 1,
};

enum DDS_RefilterQosPolicyKind : DDS_Enum {
  DDS_NONE_REFILTER_QOS = 0,
  DDS_ALL_REFILTER_QOS = 1,
  DDS_ON_DEMAND_REFILTER_QOS = 2,
};

enum DDS_ReliabilityQosPolicyKind : DDS_Enum {
  DDS_BEST_EFFORT_RELIABILITY_QOS = 0,
  DDS_RELIABLE_RELIABILITY_QOS = 1,
};

enum DDS_AcknowledgmentModeKind : DDS_Enum {
  DDS_PROTOCOL_ACKNOWLEDGMENT_MODE = 0,
  DDS_APPLICATION_AUTO_ACKNOWLEDGMENT_MODE = 1,
  DDS_APPLICATION_ORDERED_ACKNOWLEDGMENT_MODE = 2,
  DDS_APPLICATION_EXPLICIT_ACKNOWLEDGMENT_MODE = 3,
};

enum DDS_DestinationOrderQosPolicyKind : DDS_Enum {
  DDS_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS = 0,
  DDS_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS = 1,
};

enum DDS_DestinationOrderQosPolicyScopeKind : DDS_Enum {
  DDS_INSTANCE_SCOPE_DESTINATIONORDER_QOS = 0,
  DDS_TOPIC_SCOPE_DESTINATIONORDER_QOS = 1,
};

inline constexpr DDS_Long DDS_LENGTH_UNLIMITED = -1;

struct DDS_DurabilityQosPolicy {
  DDS_DurabilityQosPolicyKind kind;
  DDS_Boolean direct_communication;
};

struct DDS_DurabilityServiceQosPolicy {
  DDS_Duration_t service_cleanup_delay;
  DDS_HistoryQosPolicyKind history_kind;
  DDS_Long history_depth;
  DDS_Long max_samples;
  DDS_Long max_instances;
  DDS_Long max_samples_per_instance;
};

struct DDS_ReliabilityQosPolicy {
  DDS_ReliabilityQosPolicyKind kind;
  DDS_Duration_t max_blocking_time;
  DDS_AcknowledgmentModeKind acknowledgment_kind;
};

struct DDS_HistoryQosPolicy {
  DDS_HistoryQosPolicyKind kind;
  DDS_Long depth;
  DDS_RefilterQosPolicyKind refilter;
};

struct DDS_ResourceLimitsQosPolicy {
  DDS_Long max_samples;
  DDS_Long max_instances;
  DDS_Long max_samples_per_instance;
  DDS_Long initial_samples;
  DDS_Long initial_instances;
  DDS_Long instance_hash_buckets;
};

struct DDS_DestinationOrderQosPolicy {
  DDS_DestinationOrderQosPolicyKind kind;
  DDS_DestinationOrderQosPolicyScopeKind scope;
  DDS_Duration_t source_timestamp_tolerance;
};

// Both null: true; one null: false; else field by field (durations by DDS_Duration_compare).
DDS_Boolean DDS_DurabilityQosPolicy_equals(const DDS_DurabilityQosPolicy *left, const DDS_DurabilityQosPolicy *right);
DDS_Boolean DDS_DurabilityServiceQosPolicy_equals(const DDS_DurabilityServiceQosPolicy *left,
                                                  const DDS_DurabilityServiceQosPolicy *right);
DDS_Boolean DDS_ReliabilityQosPolicy_equals(const DDS_ReliabilityQosPolicy *left, const DDS_ReliabilityQosPolicy *right);
DDS_Boolean DDS_HistoryQosPolicy_equals(const DDS_HistoryQosPolicy *left, const DDS_HistoryQosPolicy *right);
DDS_Boolean DDS_ResourceLimitsQosPolicy_equals(const DDS_ResourceLimitsQosPolicy *left,
                                               const DDS_ResourceLimitsQosPolicy *right);
DDS_Boolean DDS_DestinationOrderQosPolicy_equals(const DDS_DestinationOrderQosPolicy *left,
                                                 const DDS_DestinationOrderQosPolicy *right);

// Volatile, direct communication.
void DDS_DurabilityQosPolicy_get_default(DDS_DurabilityQosPolicy *self);
// No delay, keep last 1, every limit unlimited.
void DDS_DurabilityServiceQosPolicy_get_default(DDS_DurabilityServiceQosPolicy *self);
// Best effort, 100 ms blocking, protocol acknowledgment.
void DDS_ReliabilityQosPolicy_get_default(DDS_ReliabilityQosPolicy *self);
// Keep last 1, no refilter.
void DDS_HistoryQosPolicy_get_default(DDS_HistoryQosPolicy *self);
// Unlimited maxima, 32 initial samples and instances, one hash bucket.
void DDS_ResourceLimitsQosPolicy_get_default(DDS_ResourceLimitsQosPolicy *self);
// By reception time stamp, instance scope, 30 s tolerance.
void DDS_DestinationOrderQosPolicy_get_default(DDS_DestinationOrderQosPolicy *self);

// XML output, one element each. The durability leaves out "kind" when base has the same kind; the
// others ignore base.
void DDS_DurabilityQosPolicy_save(const DDS_DurabilityQosPolicy *self, const DDS_DurabilityQosPolicy *base,
                                  QEXXMLSaveContext *dst);
void DDS_DurabilityServiceQosPolicy_save(const DDS_DurabilityServiceQosPolicy *self,
                                         const DDS_DurabilityServiceQosPolicy *base, QEXXMLSaveContext *dst);
void DDS_ReliabilityQosPolicy_save(const DDS_ReliabilityQosPolicy *self, const DDS_ReliabilityQosPolicy *base,
                                   QEXXMLSaveContext *dst);
void DDS_HistoryQosPolicy_save(const DDS_HistoryQosPolicy *self, const DDS_HistoryQosPolicy *base,
                               QEXXMLSaveContext *dst);
void DDS_ResourceLimitsQosPolicy_save(const DDS_ResourceLimitsQosPolicy *self, const DDS_ResourceLimitsQosPolicy *base,
                                      QEXXMLSaveContext *dst);
void DDS_DestinationOrderQosPolicy_save(const DDS_DestinationOrderQosPolicy *self,
                                        const DDS_DestinationOrderQosPolicy *base, QEXXMLSaveContext *dst);
