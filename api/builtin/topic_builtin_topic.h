// The topic built-in topic's plug-in and per-reader pool record, and the fill of a sample from a
// local topic's presentation property.
#pragma once

#include <cstdint>

#include "api/builtin/builtin_topic_support.h"
#include "containers/buffer_pool.h"
#include "korvane/dds_topic_builtin_topic.h"
#include "presentation/participant/topics/topic.h"

struct DDS_TopicBuiltinTopicDataPool {
  PRESTypePluginEndpointData endpointData;  // the default endpoint data
  REDAFastBufferPool *topicDataPool;        // topicDataMaxLength bytes; null when none can be lent
  int32_t topicDataMaxLength;
};

DDS_BUILTIN_TOPIC_PLUGIN_DECLARE(DDS_TopicBuiltinTopicData);

// The defaults without allocating: key zero, null strings, each policy's default, empty topic data.
void DDS_TopicBuiltinTopicData_initialize_to_defaultsI(DDS_TopicBuiltinTopicData *self);
// The transform of "DCPSTopic": discovery delivers no topic samples, so it always refuses (0)
// and touches nothing.
int DDS_TopicBuiltinTopicDataTransform(void *sample, const void *discoveryData, void *endpointData);
// The policies and topic data from a topic's presentation property (key and names are the
// caller's): the code of the first failing conversion, else OK.
DDS_ReturnCode_t DDS_TopicBuiltinTopicData_copy_from_presentation_propertyI(DDS_TopicBuiltinTopicData *self,
                                                                            const PRESTopicProperty *property);
