// Publication policies: how a writer publishes (synchronously or through a flow controller, with a
// priority), batching, when its data counts as available (required endpoint groups and waiting
// times), the pace of its topic-query answers, and the type plug-in's settings (its opaque data and the CDR padding kind).
#pragma once

#include "korvane/dds_endpoint_group.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

// ---------------------------------------------------------------------------------------------
// Publish mode
// ---------------------------------------------------------------------------------------------

// The built-in flow controllers' names. A policy's name may point at one of these constants
// (recognised by address and never freed) or at a heap string the policy owns.
extern const char *const DDS_DEFAULT_FLOW_CONTROLLER_NAME;
extern const char *const DDS_FIXED_RATE_FLOW_CONTROLLER_NAME;
extern const char *const DDS_ON_DEMAND_FLOW_CONTROLLER_NAME;

enum DDS_PublishModeQosPolicyKind : DDS_Long {
  DDS_SYNCHRONOUS_PUBLISH_MODE_QOS = 0,
  DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS = 1,
};

inline constexpr DDS_Long DDS_PUBLICATION_PRIORITY_UNDEFINED = 0;
inline constexpr DDS_Long DDS_PUBLICATION_PRIORITY_AUTOMATIC = -1;

struct DDS_PublishModeQosPolicy {
  DDS_PublishModeQosPolicyKind kind;
  char *flow_controller_name;
  DDS_Long priority;

  // The defaults (DDS_PublishModeQosPolicy_initialize); allocates nothing.
  DDS_PublishModeQosPolicy();
  // Releases an owned name (DDS_PublishModeQosPolicy_finalize).
  ~DDS_PublishModeQosPolicy();
  DDS_PublishModeQosPolicy(const DDS_PublishModeQosPolicy &) = delete;
  DDS_PublishModeQosPolicy &operator=(const DDS_PublishModeQosPolicy &) = delete;
};

// Synchronous, the default flow controller's constant, priority 0; what the name held is not
// released (for memory not yet initialized).
void DDS_PublishModeQosPolicy_initialize(DDS_PublishModeQosPolicy *self);
// Releases an owned name, then stores the defaults.
DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_get_default(DDS_PublishModeQosPolicy *self);
// Releases an owned name and sets it null.
void DDS_PublishModeQosPolicy_finalize(DDS_PublishModeQosPolicy *self);
// Kind and priority; the name becomes a heap copy of the source's (null for null), so a source
// pointing at a built-in constant gives an owned copy. Null for a null argument or a failed copy.
DDS_PublishModeQosPolicy *DDS_PublishModeQosPolicy_copy(DDS_PublishModeQosPolicy *self,
                                                        const DDS_PublishModeQosPolicy *src);
// Kind, names (as text; both null equal, one null unequal), priority.
DDS_Boolean DDS_PublishModeQosPolicy_equals(const DDS_PublishModeQosPolicy *left,
                                            const DDS_PublishModeQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Asynchronous publisher
// ---------------------------------------------------------------------------------------------

enum DDS_ThreadBlockingKind : DDS_Long {
  DDS_SEMAPHORE_BLOCKING_KIND = 0,
  DDS_SPIN_BLOCKING_KIND = 1,
};

// Whether a publisher runs its asynchronous-write, batch-flush and topic-query threads, and how.
struct DDS_AsynchronousPublisherQosPolicy {
  DDS_Boolean disable_asynchronous_write;
  DDS_ThreadSettings_t thread;
  DDS_Boolean disable_asynchronous_batch;
  DDS_ThreadSettings_t asynchronous_batch_thread;
  DDS_ThreadBlockingKind asynchronous_batch_blocking_kind;
  DDS_Boolean disable_topic_query_publication;
  DDS_ThreadSettings_t topic_query_publication_thread;

  // The three thread settings built empty, then the defaults; allocates nothing.
  DDS_AsynchronousPublisherQosPolicy();
  // Releases the three CPU lists (DDS_AsynchronousPublisherQosPolicy_finalize).
  ~DDS_AsynchronousPublisherQosPolicy();
  DDS_AsynchronousPublisherQosPolicy(const DDS_AsynchronousPublisherQosPolicy &) = delete;
  DDS_AsynchronousPublisherQosPolicy &operator=(const DDS_AsynchronousPublisherQosPolicy &) = delete;
};

// Every thread enabled, semaphore blocking, the three thread settings initialized afresh (what
// they held is not released).
void DDS_AsynchronousPublisherQosPolicy_initialize(DDS_AsynchronousPublisherQosPolicy *self);
void DDS_AsynchronousPublisherQosPolicy_get_default(DDS_AsynchronousPublisherQosPolicy *self);
void DDS_AsynchronousPublisherQosPolicy_finalize(DDS_AsynchronousPublisherQosPolicy *self);
// The flags and the blocking kind, then deep copies of the three thread settings in member order;
// null for a null argument or the first thread settings that cannot be copied.
DDS_AsynchronousPublisherQosPolicy *DDS_AsynchronousPublisherQosPolicy_copy(
    DDS_AsynchronousPublisherQosPolicy *self, const DDS_AsynchronousPublisherQosPolicy *src);
// Every field in member order; a null policy on either side gives false.
DDS_Boolean DDS_AsynchronousPublisherQosPolicy_equals(const DDS_AsynchronousPublisherQosPolicy *left,
                                                      const DDS_AsynchronousPublisherQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Availability
// ---------------------------------------------------------------------------------------------

struct DDS_AvailabilityQosPolicy {
  DDS_Boolean enable_required_subscriptions;
  DDS_Duration_t max_data_availability_waiting_time;
  DDS_Duration_t max_endpoint_availability_waiting_time;
  DDS_EndpointGroupSeq required_matched_endpoint_groups;

  // The defaults (DDS_AvailabilityQosPolicy_initialize); allocates nothing.
  DDS_AvailabilityQosPolicy();
  // Releases the groups (DDS_AvailabilityQosPolicy_finalize).
  ~DDS_AvailabilityQosPolicy();
  DDS_AvailabilityQosPolicy(const DDS_AvailabilityQosPolicy &) = delete;
  DDS_AvailabilityQosPolicy &operator=(const DDS_AvailabilityQosPolicy &) = delete;
};

// Not required, both waiting times DURATION_AUTO, no groups (an empty owning sequence).
void DDS_AvailabilityQosPolicy_initialize(DDS_AvailabilityQosPolicy *self);
void DDS_AvailabilityQosPolicy_get_default(DDS_AvailabilityQosPolicy *self);
// An owning sequence is finalized with its role names; a borrowing one is only re-initialized,
// its buffer left to the lender.
void DDS_AvailabilityQosPolicy_finalize(DDS_AvailabilityQosPolicy *self);
// The flag, the waiting times and a deep copy of the groups; null for a null argument or a failed
// sequence copy.
DDS_AvailabilityQosPolicy *DDS_AvailabilityQosPolicy_copy(DDS_AvailabilityQosPolicy *self,
                                                          const DDS_AvailabilityQosPolicy *src);
// Both null: true; one null: false; else the flag, the waiting times and the groups.
DDS_Boolean DDS_AvailabilityQosPolicy_equals(const DDS_AvailabilityQosPolicy *left,
                                             const DDS_AvailabilityQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Batch
// ---------------------------------------------------------------------------------------------

// Batching of samples into one protocol message. A plain value: no finalize and no copy of its
// own (assignment copies it).
struct DDS_BatchQosPolicy {
  DDS_Boolean enable;
  DDS_Long max_data_bytes;       // flush limit on the sample bytes; -1 unlimited
  DDS_Long max_meta_data_bytes;  // limit of the batch's meta data; -1 unlimited
  DDS_Long max_samples;          // flush limit on the samples; -1 unlimited
  DDS_Duration_t max_flush_delay;
  DDS_Duration_t source_timestamp_resolution;
  DDS_Boolean thread_safe_write;
};

// Disabled, 1024 data bytes, unlimited meta data and samples, infinite flush delay and
// time-stamp resolution, thread-safe writes.
void DDS_BatchQosPolicy_initialize(DDS_BatchQosPolicy *self);
// A policy is equal to itself; else every field exactly (durations word by word). Both arguments
// must be present (a null one is logged and gives false).
DDS_Boolean DDS_BatchQosPolicy_equals(const DDS_BatchQosPolicy *left, const DDS_BatchQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Topic-query dispatch
// ---------------------------------------------------------------------------------------------

// Whether and at what pace a writer answers topic queries. A plain value.
struct DDS_TopicQueryDispatchQosPolicy {
  DDS_Boolean enable;
  DDS_Duration_t publication_period;
  DDS_Long samples_per_period;  // -1 unlimited
};

// The defaults (DDS_TopicQueryDispatchQosPolicy_get_default).
void DDS_TopicQueryDispatchQosPolicy_initialize(DDS_TopicQueryDispatchQosPolicy *self);
// Disabled, a period of one second, unlimited samples per period; returns self.
DDS_TopicQueryDispatchQosPolicy *DDS_TopicQueryDispatchQosPolicy_get_default(DDS_TopicQueryDispatchQosPolicy *self);
// Every field when both are present (a null one is logged); returns self in every case.
DDS_TopicQueryDispatchQosPolicy *DDS_TopicQueryDispatchQosPolicy_copy(DDS_TopicQueryDispatchQosPolicy *self,
                                                                      const DDS_TopicQueryDispatchQosPolicy *src);
// A null side: false; else the flag, the period (DDS_Duration_compare) and the samples.
DDS_Boolean DDS_TopicQueryDispatchQosPolicy_equals(const DDS_TopicQueryDispatchQosPolicy *left,
                                                   const DDS_TopicQueryDispatchQosPolicy *right);

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------

enum DDS_CdrPaddingKind : DDS_Long {
  DDS_ZERO_CDR_PADDING = 0,
  DDS_NOT_SET_CDR_PADDING = 1,
  DDS_AUTO_CDR_PADDING = 2,
};

struct DDS_TypeSupportQosPolicy {
  void *plugin_data;  // the type plug-in's, not owned
  DDS_CdrPaddingKind cdr_padding_kind;
};

// No plug-in data, automatic padding.
DDS_TypeSupportQosPolicy *DDS_TypeSupportQosPolicy_get_default(DDS_TypeSupportQosPolicy *self);
// Both fields (the pointer itself, not what it points at).
DDS_TypeSupportQosPolicy *DDS_TypeSupportQosPolicy_copy(DDS_TypeSupportQosPolicy *self,
                                                        const DDS_TypeSupportQosPolicy *src);
// Both null: true; one null: false; else the same plug-in data pointer and padding kind.
DDS_Boolean DDS_TypeSupportQosPolicy_equals(const DDS_TypeSupportQosPolicy *left,
                                            const DDS_TypeSupportQosPolicy *right);
