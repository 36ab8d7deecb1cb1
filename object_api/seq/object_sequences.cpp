/*
 * Expands the definition macro once for each sequence type that object_sequences.h declares the
 * internal operations of.
 */
#include "object_api/seq/object_sequences.h"

DDS_SEQUENCE_DEFINE(DDSConditionSeq);
DDS_SEQUENCE_DEFINE(DDSDomainParticipantSeq);
DDS_SEQUENCE_DEFINE(DDSPublisherSeq);
DDS_SEQUENCE_DEFINE(DDSSubscriberSeq);
DDS_SEQUENCE_DEFINE(DDSDataWriterSeq);
DDS_SEQUENCE_DEFINE(DDSDataReaderSeq);
DDS_SEQUENCE_DEFINE(DDS_StdStringSeq);
