// The internal operations of the entity, sample-info and instance-handle sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_instance_handle_seq.h"
#include "korvane/dds_sample_info_seq.h"

// One line per sequence type: the template's macro declares the internal operations under the
// sequence's name. As with the sibling headers, each declaration needs a DDS_SEQUENCE_DEFINE of
// the same name in one source file before its operations can be linked.
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_FlowControllerSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TopicQuerySeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ReadConditionSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_DomainParticipantSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_PublisherSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_SubscriberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TopicSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ContentFilteredTopicSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_DataReaderSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_DataWriterSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ConditionSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_SampleInfoSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_InstanceHandleSeq);
