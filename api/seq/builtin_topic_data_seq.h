// The internal operations of the built-in topic sample sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_builtin_topic_data_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ParticipantBuiltinTopicDataSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TopicBuiltinTopicDataSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_PublicationBuiltinTopicDataSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_SubscriptionBuiltinTopicDataSeq);
