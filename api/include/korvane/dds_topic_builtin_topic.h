// The sample of the built-in topic "DCPSTopic": a topic's name, type name and QoS. Discovery never
// delivers topic samples (the topic transform always refuses); samples are filled from a local
// topic's presentation property.
//
// The sample owns its two strings (heap strings of at most 255 characters) and its topic data.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_builtin_topic_support.h"
#include "korvane/dds_data_qos.h"
#include "korvane/dds_delivery_qos.h"
#include "korvane/dds_timing_qos.h"
#include "korvane/dds_types.h"

inline constexpr const char *DDS_TOPIC_BUILTIN_TOPIC_NAME = "DCPSTopic";
inline constexpr const char *DDS_TOPIC_BUILTIN_TOPIC_TYPE_NAME = "DDS_TopicBuiltinTopicData";
// The longest name and type name a topic sample holds, without the terminator.
inline constexpr DDS_Long DDS_TOPIC_BUILTIN_TOPIC_NAME_MAX_LENGTH = 255;

struct DDS_TopicBuiltinTopicData {
  DDS_BuiltinTopicKey_t key;
  char *name;
  char *type_name;
  DDS_DurabilityQosPolicy durability;
  DDS_DurabilityServiceQosPolicy durability_service;
  DDS_DeadlineQosPolicy deadline;
  DDS_LatencyBudgetQosPolicy latency_budget;
  DDS_LivelinessQosPolicy liveliness;
  DDS_ReliabilityQosPolicy reliability;
  DDS_TransportPriorityQosPolicy transport_priority;
  DDS_LifespanQosPolicy lifespan;
  DDS_DestinationOrderQosPolicy destination_order;
  DDS_HistoryQosPolicy history;
  DDS_ResourceLimitsQosPolicy resource_limits;
  DDS_OwnershipQosPolicy ownership;
  DDS_TopicDataQosPolicy topic_data;

  // The defaults of DDS_TopicBuiltinTopicData_initialize_to_defaultsI: null strings, nothing
  // allocated.
  DDS_TopicBuiltinTopicData();
  // An independent copy (defaults, then DDS_TopicBuiltinTopicData_copy).
  DDS_TopicBuiltinTopicData(const DDS_TopicBuiltinTopicData &src);
  // DDS_TopicBuiltinTopicData_copy; its result is dropped.
  DDS_TopicBuiltinTopicData &operator=(const DDS_TopicBuiltinTopicData &src);
  // DDS_TopicBuiltinTopicData_finalize.
  ~DDS_TopicBuiltinTopicData();
};

// The defaults, then a 255-character buffer for name and for type_name (a failed allocation is
// logged and leaves the string null). False, logged ("self"), for a null sample.
DDS_Boolean DDS_TopicBuiltinTopicData_initialize(DDS_TopicBuiltinTopicData *self);
// Frees both strings (set null) and the topic data; may be called again.
void DDS_TopicBuiltinTopicData_finalize(DDS_TopicBuiltinTopicData *self);
// Key, names (each replaced by a copy of the source's, refused above 255 characters), the
// policies and the topic data. Null after the message of the first failure.
DDS_TopicBuiltinTopicData *DDS_TopicBuiltinTopicData_copy(DDS_TopicBuiltinTopicData *self,
                                                          const DDS_TopicBuiltinTopicData *src);
DDS_BUILTIN_TOPIC_VALUE_FORMS_DECLARE(DDS_TopicBuiltinTopicData);
DDS_BUILTIN_TOPIC_TYPE_SUPPORT_DECLARE(DDS_TopicBuiltinTopicData);
DDS_BUILTIN_TOPIC_PLUGIN_SUPPORT_DECLARE(DDS_TopicBuiltinTopicData);
