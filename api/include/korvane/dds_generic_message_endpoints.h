// The typed reader, writer and type support of the participant generic message
// ("ParticipantGenericMessage"), on which the inter-participant generic-message channel runs.
// Registration and the type name are in korvane/dds_builtin_message_type_support.h.
#pragma once

#include "korvane/dds_builtin_message_type_support.h"
#include "korvane/dds_generic_message.h"
#include "korvane/dds_typed_endpoints.h"

DDS_TYPED_DATA_READER_DECLARE(DDS_ParticipantGenericMessageDataReader, DDS_ParticipantGenericMessage,
                              DDS_ParticipantGenericMessageSeq);
DDS_TYPED_DATA_READER_REMOTE_WRITER_QUEUE_DECLARE(DDS_ParticipantGenericMessageDataReader,
                                                  DDS_ParticipantGenericMessage);
DDS_TYPED_DATA_WRITER_DECLARE(DDS_ParticipantGenericMessageDataWriter, DDS_ParticipantGenericMessage);
DDS_TYPED_TYPE_SUPPORT_DECLARE(DDS_ParticipantGenericMessageTypeSupport, DDS_ParticipantGenericMessage);
