// The function interface's participant record: the resource limits it caches from its QoS, the
// process's shared globals and its presentation module. The record is the user-object area of
// its presentation participant; participant creation fills it once.
#pragma once

#include "api/domain/participant_globals.h"
#include "korvane/dds_types.h"
#include "presentation/participant/participant_core.h"

// The presentation glue of a participant; its first member is the presentation participant.
struct DDS_DomainParticipantPresentation {
  PRESParticipant *_participant;
};

struct DDS_DomainParticipant {
  // Resource limits copied from the QoS's resource_limits at creation, in this order.
  DDS_Long _participantUserDataMaxLength;
  DDS_Long _topicDataMaxLength;
  DDS_Long _publisherGroupDataMaxLength;
  DDS_Long _subscriberGroupDataMaxLength;
  DDS_Long _writerUserDataMaxLength;
  DDS_Long _readerUserDataMaxLength;
  DDS_Long _maxEndpointGroups;
  DDS_Long _maxEndpointGroupCumulativeCharacters;
  DDS_Long _maxPartitions;
  DDS_Long _maxPartitionCumulativeCharacters;
  DDS_Long _channelSeqMaxLength;
  DDS_Long _channelFilterExpressionMaxLength;
  DDS_Long _participantPropertyStringMaxLength;
  DDS_Long _participantPropertyListMaxLength;
  DDS_Long _transportInfoListMaxLength;
  DDS_Long _writerPropertyStringMaxLength;
  DDS_Long _writerPropertyListMaxLength;
  DDS_Long _readerPropertyStringMaxLength;
  DDS_Long _readerPropertyListMaxLength;
  // The per-process globals; null once the participant's service is finalized.
  DDS_DomainParticipantGlobals *_globals;
  DDS_DomainParticipantPresentation _presentation;
};

// The calling thread's worker for this participant's process (made on the thread's first call),
// or null: a null participant ("!precondition"), a finalized one, or a worker that cannot be made.
REDAWorker *DDS_DomainParticipant_get_workerI(const DDS_DomainParticipant *self);
// The cached limit on a topic's topic data; 0 for a null participant.
DDS_Long DDS_DomainParticipant_get_topic_data_max_lengthI(const DDS_DomainParticipant *self);
// The participant's presentation participant; null for a null participant.
PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self);
