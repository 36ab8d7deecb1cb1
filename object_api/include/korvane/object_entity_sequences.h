// The object interface's sequences of its own entities and conditions: a wait set's conditions,
// the participant factory's participants, a participant's publishers and subscribers, a
// publisher's writers, a subscriber's readers. They hold pointers only: nothing they do creates, copies or deletes the
// objects pointed to. Each has the header and element width of its function-interface twin.
#pragma once

#include <cstddef>

#include "korvane/dds_entity_sequences.h"
#include "korvane/object_sequence.h"

class DDSCondition;
class DDSDomainParticipant;
class DDSPublisher;
class DDSSubscriber;
class DDSDataWriter;
class DDSDataReader;

DDS_SEQUENCE_DECLARE(DDSConditionSeq, DDSObjectElement<DDSCondition *>);
DDS_SEQUENCE_DECLARE(DDSDomainParticipantSeq, DDSObjectElement<DDSDomainParticipant *>);
DDS_SEQUENCE_DECLARE(DDSPublisherSeq, DDSObjectElement<DDSPublisher *>);
DDS_SEQUENCE_DECLARE(DDSSubscriberSeq, DDSObjectElement<DDSSubscriber *>);
DDS_SEQUENCE_DECLARE(DDSDataWriterSeq, DDSObjectElement<DDSDataWriter *>);
DDS_SEQUENCE_DECLARE(DDSDataReaderSeq, DDSObjectElement<DDSDataReader *>);

#define DDS_OBJECT_SEQUENCE_TWIN(SEQ, TWIN)                                                  \
  static_assert(sizeof(SEQ) == sizeof(TWIN) && sizeof(SEQ::Element) == sizeof(TWIN::Element) && \
                    offsetof(SEQ, _contiguous_buffer) == offsetof(TWIN, _contiguous_buffer) &&  \
                    offsetof(SEQ, _absolute_maximum) == offsetof(TWIN, _absolute_maximum),      \
                #SEQ " has the layout of " #TWIN)
DDS_OBJECT_SEQUENCE_TWIN(DDSConditionSeq, DDS_ConditionSeq);
DDS_OBJECT_SEQUENCE_TWIN(DDSDomainParticipantSeq, DDS_DomainParticipantSeq);
DDS_OBJECT_SEQUENCE_TWIN(DDSPublisherSeq, DDS_PublisherSeq);
DDS_OBJECT_SEQUENCE_TWIN(DDSSubscriberSeq, DDS_SubscriberSeq);
DDS_OBJECT_SEQUENCE_TWIN(DDSDataWriterSeq, DDS_DataWriterSeq);
DDS_OBJECT_SEQUENCE_TWIN(DDSDataReaderSeq, DDS_DataReaderSeq);
#undef DDS_OBJECT_SEQUENCE_TWIN
