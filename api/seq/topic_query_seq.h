// The internal operations of the topic-query selection and data sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_topic_query_types.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TopicQuerySelectionSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TopicQueryDataSeq);
