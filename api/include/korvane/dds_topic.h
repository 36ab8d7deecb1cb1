// The operations of a topic and of a topic description: the name and type of what a reader
// reads, the participant it belongs to, and converting between a topic, its description and its
// entity.
#pragma once

#include "korvane/dds_builtin_topic_key.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_types.h"

struct DDS_Topic;
struct DDS_TopicDescription;
struct DDS_DomainParticipant;

// The topic name and the registered type name (a content-filtered topic's related topic's type),
// owned by the middleware; null for a null description or a multitopic.
const char *DDS_TopicDescription_get_name(DDS_TopicDescription *self);
const char *DDS_TopicDescription_get_type_name(DDS_TopicDescription *self);
// The type plug-in's endpoint type name, or null.
const char *DDS_TopicDescription_get_endpoint_type_name(DDS_TopicDescription *self);
// The data type's key kind into *key_kind; ERROR for a null description.
DDS_ReturnCode_t DDS_TopicDescription_get_key_kind(DDS_TopicDescription *self, DDS_Long *key_kind);
// The participant the description belongs to; null for a null description.
DDS_DomainParticipant *DDS_TopicDescription_get_participant(DDS_TopicDescription *self);

// The topic whose description or entity this is; null for anything else.
DDS_Topic *DDS_Topic_narrow(DDS_TopicDescription *self);
DDS_Topic *DDS_Topic_narrow_from_entity(DDS_Entity *self);
// The topic's description and entity parts.
DDS_TopicDescription *DDS_Topic_as_topicdescription(DDS_Topic *self);
DDS_Entity *DDS_Topic_as_entity(DDS_Topic *self);
// The topic's GUID as a built-in topic key.
DDS_ReturnCode_t DDS_Topic_get_builtin_topic_key(DDS_Topic *self, DDS_BuiltinTopicKey_t *key);
