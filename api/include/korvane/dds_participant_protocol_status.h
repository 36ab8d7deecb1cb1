// The participant's protocol status: the RTPS messages its receive facade dropped because their
// checksum did not match.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipantProtocolStatus {
  // Messages dropped for a wrong checksum since the participant started.
  DDS_LongLong corrupted_message_count;
  // The same since the count was last read with reset.
  DDS_LongLong corrupted_message_count_change;
  // When the last such message arrived; seconds -1 until the first.
  DDS_Time_t last_corrupted_message_timestamp;
};

// Both counts 0, the time stamp seconds -1 and nanoseconds 0. BAD_PARAMETER for a null status.
DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_initialize(DDS_DomainParticipantProtocolStatus *self);
// The three fields. BAD_PARAMETER for a null destination or source.
DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_copy(DDS_DomainParticipantProtocolStatus *self,
                                                          const DDS_DomainParticipantProtocolStatus *source);
// Holds nothing to release. BAD_PARAMETER for a null status.
DDS_ReturnCode_t DDS_DomainParticipantProtocolStatus_finalize(DDS_DomainParticipantProtocolStatus *self);
