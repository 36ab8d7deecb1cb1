// The operations of a data writer: its publisher and topic, its identity and keyed-ness, the
// instance handles it takes, the object id a writer of a topic gets, and its QoS.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_types.h"

struct DDS_DataWriter;
struct DDS_Publisher;
struct DDS_Topic;

// The writer's publisher and topic; null (logged) for a null writer.
DDS_Publisher *DDS_DataWriter_get_publisher(DDS_DataWriter *self);
DDS_Topic *DDS_DataWriter_get_topic(DDS_DataWriter *self);
// The writer's GUID as a built-in topic key.
DDS_ReturnCode_t DDS_DataWriter_get_builtin_topic_key(DDS_DataWriter *self, DDS_BuiltinTopicKey_t *key);
// Whether the writer that key stands for is a user writer of a keyed topic.
DDS_Boolean DDS_DataWriter_is_keyed(const DDS_BuiltinTopicKey_t *key);
// The nil handle always; a secure handle exactly when the writer protects its keys, an ordinary
// one otherwise.
DDS_Boolean DDS_DataWriter_is_instance_handle_compatible(DDS_DataWriter *self, const DDS_InstanceHandle_t *handle);
// protocol->rtps_object_id << 8 with the entity-kind octet of the topic's key kind and the
// protocol's vendor-specific and meta flags; 0 (logged) on failure.
DDS_UnsignedLong DDS_DataWriter_generateUserObjectId(DDS_Topic *topic, const DDS_DataWriterProtocolQosPolicy *protocol);

// The writer's current QoS; rtps_object_id is the id the writer actually has.
DDS_ReturnCode_t DDS_DataWriter_get_qos(DDS_DataWriter *self, DDS_DataWriterQos *qos);
// A new QoS, or DDS_DATAWRITER_QOS_DEFAULT for the publisher's default for the writer's topic.
// The transport, multi-channel and protocol identity policies of creation can never change.
DDS_ReturnCode_t DDS_DataWriter_set_qos(DDS_DataWriter *self, const DDS_DataWriterQos *qos);
// The writer QoS of a profile (null names: the publisher's defaults), then set_qos.
DDS_ReturnCode_t DDS_DataWriter_set_qos_with_profile(DDS_DataWriter *self, const char *library_name,
                                                     const char *profile_name);
