// Sequences of the four built-in topic samples (participants, topics, publications,
// subscriptions), which the typed readers of those topics lend their samples into or copy them
// into.
//
// Every slot of an owned buffer, not only those below the length, holds an initialized sample from
// the growth that allocates it until the buffer is replaced or released: a new topic, publication
// or subscription slot owns its two name buffers (255 characters each), a new participant slot owns
// nothing. Element copies (growth of the maximum, copy, copy_no_alloc, from_array, to_array) are
// the samples' deep copies, so every sample that enters or leaves an owned sequence has names,
// sequences, type code and TypeObject of its own; a sample copy that fails (a name that does not
// fit, a destination without name buffers, memory) fails the sequence operation. get returns an
// independent copy that outlives the sequence. Samples lent to a sequence stay the lender's.
#pragma once

#include "korvane/dds_participant_builtin_topic.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_topic_builtin_topic.h"
#include "korvane/dds_types.h"

struct DDS_ParticipantBuiltinTopicDataSeq;
DDS_SEQUENCE_DECLARE(DDS_ParticipantBuiltinTopicDataSeq,
                     DDSHookedElement<DDS_ParticipantBuiltinTopicData, &DDS_ParticipantBuiltinTopicData_initialize,
                                      &DDS_ParticipantBuiltinTopicData_copy,
                                      &DDS_ParticipantBuiltinTopicData_finalize>);
struct DDS_TopicBuiltinTopicDataSeq;
DDS_SEQUENCE_DECLARE(DDS_TopicBuiltinTopicDataSeq,
                     DDSHookedElement<DDS_TopicBuiltinTopicData, &DDS_TopicBuiltinTopicData_initialize,
                                      &DDS_TopicBuiltinTopicData_copy, &DDS_TopicBuiltinTopicData_finalize>);
struct DDS_PublicationBuiltinTopicDataSeq;
DDS_SEQUENCE_DECLARE(DDS_PublicationBuiltinTopicDataSeq,
                     DDSHookedElement<DDS_PublicationBuiltinTopicData, &DDS_PublicationBuiltinTopicData_initialize,
                                      &DDS_PublicationBuiltinTopicData_copy,
                                      &DDS_PublicationBuiltinTopicData_finalize>);
struct DDS_SubscriptionBuiltinTopicDataSeq;
DDS_SEQUENCE_DECLARE(DDS_SubscriptionBuiltinTopicDataSeq,
                     DDSHookedElement<DDS_SubscriptionBuiltinTopicData,
                                      &DDS_SubscriptionBuiltinTopicData_initialize,
                                      &DDS_SubscriptionBuiltinTopicData_copy,
                                      &DDS_SubscriptionBuiltinTopicData_finalize>);
