// The internal operations of the object interface's sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/object_entity_sequences.h"
#include "korvane/object_std_string_seq.h"

// Each name here also has its DDS_SEQUENCE_DEFINE in object_sequences.cpp; a sequence type added
// to one list has to be added to the other too.
DDS_SEQUENCE_DECLARE_INTERNAL(DDSConditionSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDSDomainParticipantSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDSPublisherSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDSSubscriberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDSDataWriterSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDSDataReaderSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_StdStringSeq);
