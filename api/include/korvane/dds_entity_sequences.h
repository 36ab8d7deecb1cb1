// The function interface's lists of entities: sequences of entity handles (pointers to the
// entities' function-interface objects). A sequence only holds the addresses: nothing it does
// creates, copies, finalizes or deletes an entity, a copy names the same entities as its source,
// and new slots are null.
#pragma once

#include "korvane/dds_sequence.h"

struct DDS_FlowController;
struct DDS_TopicQuery;
struct DDS_ReadCondition;
struct DDS_DomainParticipant;
struct DDS_Publisher;
struct DDS_Subscriber;
struct DDS_Topic;
struct DDS_ContentFilteredTopic;
struct DDS_DataReader;
struct DDS_DataWriter;
struct DDS_Condition;

struct DDS_FlowControllerSeq;
struct DDS_TopicQuerySeq;
struct DDS_ReadConditionSeq;
struct DDS_DomainParticipantSeq;
struct DDS_PublisherSeq;
struct DDS_SubscriberSeq;
struct DDS_TopicSeq;
struct DDS_ContentFilteredTopicSeq;
struct DDS_DataReaderSeq;
struct DDS_DataWriterSeq;
struct DDS_ConditionSeq;

DDS_SEQUENCE_DECLARE(DDS_FlowControllerSeq, DDSPlainElement<DDS_FlowController *>);
DDS_SEQUENCE_DECLARE(DDS_TopicQuerySeq, DDSPlainElement<DDS_TopicQuery *>);
DDS_SEQUENCE_DECLARE(DDS_ReadConditionSeq, DDSPlainElement<DDS_ReadCondition *>);
DDS_SEQUENCE_DECLARE(DDS_DomainParticipantSeq, DDSPlainElement<DDS_DomainParticipant *>);
DDS_SEQUENCE_DECLARE(DDS_PublisherSeq, DDSPlainElement<DDS_Publisher *>);
DDS_SEQUENCE_DECLARE(DDS_SubscriberSeq, DDSPlainElement<DDS_Subscriber *>);
DDS_SEQUENCE_DECLARE(DDS_TopicSeq, DDSPlainElement<DDS_Topic *>);
DDS_SEQUENCE_DECLARE(DDS_ContentFilteredTopicSeq, DDSPlainElement<DDS_ContentFilteredTopic *>);
DDS_SEQUENCE_DECLARE(DDS_DataReaderSeq, DDSPlainElement<DDS_DataReader *>);
DDS_SEQUENCE_DECLARE(DDS_DataWriterSeq, DDSPlainElement<DDS_DataWriter *>);
DDS_SEQUENCE_DECLARE(DDS_ConditionSeq, DDSPlainElement<DDS_Condition *>);
