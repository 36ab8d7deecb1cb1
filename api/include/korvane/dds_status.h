// The communication statuses of topics, readers and writers: what has happened to an entity's
// communication since the application last looked (a get-status operation or a listener call).
// Counts are signed 32-bit; a count named total_count is cumulative, current_count (and the alive,
// not-alive, active and inactive counts) is what exists now, and the field of the same name with
// _change appended is its change since the status was last read. A default-constructed record is
// its initialized value: counts and reasons 0, handles nil.
//
// Every record has _initialize, _finalize and _copy (self, then source for _copy), which return
// DDS_RETCODE_BAD_PARAMETER for a null argument and DDS_RETCODE_OK otherwise. Only the two
// incompatible-QoS statuses and the acknowledgment response data own memory.
#pragma once

#include "korvane/dds_qos_policy_count_seq.h"
#include "korvane/dds_qos_policy_id.h"
#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_writer_cache_event_count.h"

// Why a reader rejected a sample; the values are the presentation layer's reason numbers (0 to 9).
enum DDS_SampleRejectedStatusKind : int32_t {
  DDS_NOT_REJECTED = 0,
  DDS_REJECTED_BY_INSTANCES_LIMIT = 1,
  DDS_REJECTED_BY_SAMPLES_LIMIT = 2,
  DDS_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT = 3,
  DDS_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT = 5,
  DDS_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT = 6,
  DDS_REJECTED_BY_VIRTUAL_WRITERS_LIMIT = 7,
  DDS_REJECTED_BY_VIRTUAL_SAMPLES_LIMIT = 8,
};

// Why a reader lost a sample; the values are the presentation layer's reason numbers (0 to 11).
enum DDS_SampleLostStatusKind : int32_t {
  DDS_NOT_LOST = 0,
  DDS_LOST_BY_INSTANCES_LIMIT = 2,
  DDS_LOST_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT = 3,
  DDS_LOST_BY_INCOMPLETE_COHERENT_SET = 4,
  DDS_LOST_BY_LARGE_COHERENT_SET = 5,
  DDS_LOST_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT = 6,
  DDS_LOST_BY_VIRTUAL_WRITERS_LIMIT = 7,
  DDS_LOST_BY_VIRTUAL_SAMPLES_LIMIT = 8,
  DDS_LOST_BY_INDEX_MANAGER = 11,
};

// ---------------------------------------------------------------------------------------------
// Topic
// ---------------------------------------------------------------------------------------------
struct DDS_InconsistentTopicStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
};

// ---------------------------------------------------------------------------------------------
// Reader
// ---------------------------------------------------------------------------------------------
struct DDS_SampleRejectedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_SampleRejectedStatusKind last_reason = DDS_NOT_REJECTED;
  DDS_InstanceHandle_t last_instance_handle = DDS_HANDLE_NIL;  // the instance of the last rejected sample
};

struct DDS_SampleLostStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_SampleLostStatusKind last_reason = DDS_NOT_LOST;
};

struct DDS_RequestedDeadlineMissedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_InstanceHandle_t last_instance_handle = DDS_HANDLE_NIL;
};

// The matched writers alive and not alive, and the last one whose liveliness changed.
struct DDS_LivelinessChangedStatus {
  DDS_Long alive_count = 0;
  DDS_Long not_alive_count = 0;
  DDS_Long alive_count_change = 0;
  DDS_Long not_alive_count_change = 0;
  DDS_InstanceHandle_t last_publication_handle = DDS_HANDLE_NIL;
};

// How often a matched writer offered what the reader's QoS could not accept: last_policy_id names
// the policy found incompatible last, policies holds one count per policy found so.
struct DDS_RequestedIncompatibleQosStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_QosPolicyId_t last_policy_id = DDS_INVALID_QOS_POLICY_ID;
  DDS_QosPolicyCountSeq policies;

  DDS_RequestedIncompatibleQosStatus() = default;
  ~DDS_RequestedIncompatibleQosStatus() = default;
  DDS_RequestedIncompatibleQosStatus(const DDS_RequestedIncompatibleQosStatus &) = delete;
  DDS_RequestedIncompatibleQosStatus &operator=(const DDS_RequestedIncompatibleQosStatus &) = delete;
};

struct DDS_SubscriptionMatchedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_Long current_count = 0;
  DDS_Long current_count_peak = 0;
  DDS_Long current_count_change = 0;  // may be negative
  DDS_InstanceHandle_t last_publication_handle = DDS_HANDLE_NIL;
};

// ---------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------
struct DDS_LivelinessLostStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
};

struct DDS_OfferedDeadlineMissedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_InstanceHandle_t last_instance_handle = DDS_HANDLE_NIL;
};

struct DDS_OfferedIncompatibleQosStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_QosPolicyId_t last_policy_id = DDS_INVALID_QOS_POLICY_ID;
  DDS_QosPolicyCountSeq policies;

  DDS_OfferedIncompatibleQosStatus() = default;
  ~DDS_OfferedIncompatibleQosStatus() = default;
  DDS_OfferedIncompatibleQosStatus(const DDS_OfferedIncompatibleQosStatus &) = delete;
  DDS_OfferedIncompatibleQosStatus &operator=(const DDS_OfferedIncompatibleQosStatus &) = delete;
};

struct DDS_PublicationMatchedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_Long current_count = 0;
  DDS_Long current_count_peak = 0;
  DDS_Long current_count_change = 0;
  DDS_InstanceHandle_t last_subscription_handle = DDS_HANDLE_NIL;
};

// The matched reliable readers active and inactive, and the last one whose activity changed.
struct DDS_ReliableReaderActivityChangedStatus {
  DDS_Long active_count = 0;
  DDS_Long inactive_count = 0;
  DDS_Long active_count_change = 0;
  DDS_Long inactive_count_change = 0;
  DDS_InstanceHandle_t last_instance_handle = DDS_HANDLE_NIL;
};

// How often the writer's count of samples its history cannot yet reclaim became zero, reached the
// maximum, fell to the low watermark or rose to the high watermark; that count now and its peak.
struct DDS_ReliableWriterCacheChangedStatus {
  DDS_ReliableWriterCacheEventCount empty_reliable_writer_cache{0, 0};
  DDS_ReliableWriterCacheEventCount full_reliable_writer_cache{0, 0};
  DDS_ReliableWriterCacheEventCount low_watermark_reliable_writer_cache{0, 0};
  DDS_ReliableWriterCacheEventCount high_watermark_reliable_writer_cache{0, 0};
  DDS_Long unacknowledged_sample_count = 0;
  DDS_Long unacknowledged_sample_count_peak = 0;
};

// Requests accepted by a service of the writer (1: topic queries).
struct DDS_ServiceRequestAcceptedStatus {
  DDS_Long total_count = 0;
  DDS_Long total_count_change = 0;
  DDS_Long current_count = 0;
  DDS_Long current_count_change = 0;
  DDS_InstanceHandle_t last_request_handle = DDS_HANDLE_NIL;
  DDS_Long service_id = 0;
};

// The octets a reader attaches to an application-level acknowledgment.
struct DDS_AckResponseData_t {
  DDS_OctetSeq value;

  DDS_AckResponseData_t() = default;
  ~DDS_AckResponseData_t() = default;
  DDS_AckResponseData_t(const DDS_AckResponseData_t &) = delete;
  DDS_AckResponseData_t &operator=(const DDS_AckResponseData_t &) = delete;
};

#define KORVANE_DDS_STATUS_VALUE_OPERATIONS(R)                  \
  DDS_ReturnCode_t R##_initialize(R *self);                     \
  DDS_ReturnCode_t R##_finalize(R *self);                       \
  DDS_ReturnCode_t R##_copy(R *self, const R *source);

KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_InconsistentTopicStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_SampleRejectedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_SampleLostStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_RequestedDeadlineMissedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_LivelinessChangedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_SubscriptionMatchedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_LivelinessLostStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_OfferedDeadlineMissedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_PublicationMatchedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_ReliableReaderActivityChangedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_ReliableWriterCacheChangedStatus)
KORVANE_DDS_STATUS_VALUE_OPERATIONS(DDS_ServiceRequestAcceptedStatus)
#undef KORVANE_DDS_STATUS_VALUE_OPERATIONS

// The incompatible-QoS statuses own their policies sequence: initialize before use, finalize
// after. _initialize gives BAD_PARAMETER when the sequence cannot be initialized; _copy gives
// OUT_OF_RESOURCES, after logging, when the policies cannot be copied (the destination's counts
// are then copied, its policies left as they were).
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_initialize(DDS_RequestedIncompatibleQosStatus *self);
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_finalize(DDS_RequestedIncompatibleQosStatus *self);
DDS_ReturnCode_t DDS_RequestedIncompatibleQosStatus_copy(DDS_RequestedIncompatibleQosStatus *self,
                                                         const DDS_RequestedIncompatibleQosStatus *source);
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_initialize(DDS_OfferedIncompatibleQosStatus *self);
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_finalize(DDS_OfferedIncompatibleQosStatus *self);
DDS_ReturnCode_t DDS_OfferedIncompatibleQosStatus_copy(DDS_OfferedIncompatibleQosStatus *self,
                                                       const DDS_OfferedIncompatibleQosStatus *source);

// An empty owning octet sequence; a null self is logged.
void DDS_AckResponseData_t_initialize(DDS_AckResponseData_t *self);
// Releases the owned octets (maximum 0); a null self is logged.
void DDS_AckResponseData_t_finalize(DDS_AckResponseData_t *self);
// Deep copy; self, or null (logged) for a null argument or a failed octet copy.
DDS_AckResponseData_t *DDS_AckResponseData_t_copy(DDS_AckResponseData_t *self, const DDS_AckResponseData_t *src);
// Both null: true; exactly one null: false; else the octets compared.
DDS_Boolean DDS_AckResponseData_t_equals(const DDS_AckResponseData_t *left, const DDS_AckResponseData_t *right);
