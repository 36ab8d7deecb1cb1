// The multitopic record: a topic description of its own kind with a subscription expression and
// its parameters. No participant makes one; the record exists for the operations that read it.
#pragma once

#include "api/domain/topic.h"
#include "korvane/dds_multi_topic.h"

struct DDS_DomainParticipant;

struct DDS_MultiTopic {
  DDS_TopicDescription _topicDescription;
  char *_subscriptionExpression{};
  DDS_StringSeq _expressionParameters;
};

DDS_MultiTopic *DDS_MultiTopic_createI(DDS_DomainParticipant *participant, const char *type_name, const char *name,
                                       const char *subscription_expression,
                                       const DDS_StringSeq *expression_parameters);
void DDS_MultiTopic_deleteI(DDS_MultiTopic *self);
