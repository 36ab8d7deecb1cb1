// Multitopics: topic descriptions that would join several topics by a subscription expression.
// They are not supported: a participant refuses to create one, and narrowing a topic
// description to a multitopic always gives null.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_MultiTopic;
struct DDS_TopicDescription;

// Always null.
DDS_MultiTopic *DDS_MultiTopic_narrow(DDS_TopicDescription *topic_description);
// The subscription expression; null for a null multitopic.
const char *DDS_MultiTopic_get_subscription_expression(DDS_MultiTopic *self);
// Copy the expression parameters out of and into the multitopic.
DDS_ReturnCode_t DDS_MultiTopic_get_expression_parameters(DDS_MultiTopic *self, DDS_StringSeq *parameters);
DDS_ReturnCode_t DDS_MultiTopic_set_expression_parameters(DDS_MultiTopic *self, const DDS_StringSeq *parameters);
