// The sizes of a data writer's and a data reader's internal structures beyond the topic-level
// resource limits: most come as an initial count allocated at once and a maximum to grow to
// (-1, LENGTH_UNLIMITED, where a maximum accepts it). Plain values: a copy is an assignment.
#pragma once

#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_types.h"

struct QEXXMLSaveContext;

inline constexpr DDS_Long DDS_LENGTH_AUTO = -2;
inline constexpr DDS_Long DDS_AUTO_MAX_TOTAL_INSTANCES = 0;

// Which instance a writer with a full instance table gives up for a new one.
typedef enum DDS_DataWriterResourceLimitsInstanceReplacementKind : int32_t {
  DDS_UNREGISTERED_INSTANCE_REPLACEMENT = 0,
  DDS_ALIVE_INSTANCE_REPLACEMENT = 1,
  DDS_DISPOSED_INSTANCE_REPLACEMENT = 2,
  DDS_ALIVE_THEN_DISPOSED_INSTANCE_REPLACEMENT = 3,
  DDS_DISPOSED_THEN_ALIVE_INSTANCE_REPLACEMENT = 4,
  DDS_ALIVE_OR_DISPOSED_INSTANCE_REPLACEMENT = 5,
} DDS_DataWriterResourceLimitsInstanceReplacementKind_t;

struct DDS_DataWriterResourceLimitsQosPolicy {
  DDS_Long initial_concurrent_blocking_threads;
  DDS_Long max_concurrent_blocking_threads;
  DDS_Long max_remote_reader_filters;
  DDS_Long initial_batches;
  DDS_Long max_batches;
  DDS_Long internal_length_limit;  // handed to the presentation layer; neither checked nor saved
  DDS_DataWriterResourceLimitsInstanceReplacementKind_t instance_replacement;
  DDS_Boolean replace_empty_instances;
  DDS_Boolean autoregister_instances;
  DDS_Long initial_virtual_writers;
  DDS_Long max_virtual_writers;
  DDS_Long max_remote_readers;
  DDS_Long max_app_ack_remote_readers;
  DDS_Long initial_active_topic_queries;
  DDS_Long max_active_topic_queries;
};

struct DDS_DataReaderResourceLimitsQosPolicy {
  DDS_Long max_remote_writers;
  DDS_Long max_remote_writers_per_instance;
  DDS_Long max_samples_per_remote_writer;
  DDS_Long max_infos;
  DDS_Long initial_remote_writers;
  DDS_Long initial_remote_writers_per_instance;
  DDS_Long initial_infos;
  DDS_Long initial_outstanding_reads;
  DDS_Long max_outstanding_reads;
  DDS_Long max_samples_per_read;
  DDS_Boolean disable_fragmentation_support;
  DDS_Long max_fragmented_samples;
  DDS_Long initial_fragmented_samples;
  DDS_Long max_fragmented_samples_per_remote_writer;
  DDS_Long max_fragments_per_sample;
  DDS_Boolean dynamically_allocate_fragmented_samples;
  DDS_Long max_total_instances;  // 0: AUTO_MAX_TOTAL_INSTANCES, -2: LENGTH_AUTO
  DDS_Long max_remote_virtual_writers;
  DDS_Long initial_remote_virtual_writers;
  DDS_Long max_remote_virtual_writers_per_instance;
  DDS_Long initial_remote_virtual_writers_per_instance;
  DDS_Long max_remote_writers_per_sample;
  DDS_Long max_query_condition_filters;
  DDS_Long max_app_ack_response_length;
  DDS_Boolean keep_minimum_state_for_instances;
  DDS_Long initial_topic_queries;
  DDS_Long max_topic_queries;
};

void DDS_DataWriterResourceLimitsQosPolicy_initialize(DDS_DataWriterResourceLimitsQosPolicy *self);
// Both null equal, one null unequal; else every field, internal_length_limit included.
DDS_Boolean DDS_DataWriterResourceLimitsQosPolicy_equals(const DDS_DataWriterResourceLimitsQosPolicy *left,
                                                         const DDS_DataWriterResourceLimitsQosPolicy *right);
DDS_Boolean DDS_DataWriterResourceLimitsQosPolicy_is_consistentI(const DDS_DataWriterResourceLimitsQosPolicy *self);
void DDS_DataWriterResourceLimitsQosPolicy_save(const DDS_DataWriterResourceLimitsQosPolicy *self,
                                                const DDS_DataWriterResourceLimitsQosPolicy *base,
                                                QEXXMLSaveContext *dst);

void DDS_DataReaderResourceLimitsQosPolicy_initialize(DDS_DataReaderResourceLimitsQosPolicy *self);
DDS_Boolean DDS_DataReaderResourceLimitsQosPolicy_equals(const DDS_DataReaderResourceLimitsQosPolicy *left,
                                                         const DDS_DataReaderResourceLimitsQosPolicy *right);
DDS_Boolean DDS_DataReaderResourceLimitsQosPolicy_is_consistentI(const DDS_DataReaderResourceLimitsQosPolicy *self);
void DDS_DataReaderResourceLimitsQosPolicy_save(const DDS_DataReaderResourceLimitsQosPolicy *self,
                                                const DDS_DataReaderResourceLimitsQosPolicy *base,
                                                QEXXMLSaveContext *dst);
