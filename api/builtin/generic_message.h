// The internal operations of the participant generic message sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_generic_message.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ParticipantGenericMessageSeq);
