// The cache and protocol statuses of readers and writers: statistics an application reads on
// demand. A cache status holds how many samples the reader's store (the writer's history) holds
// and has held at most; a protocol status counts the traffic of the entity's protocol, message kind
// by message kind, as a whole, for one matched remote endpoint or (writers) for one locator. Counts
// are signed 64-bit; a field ending in _change is the change of the field before it since the
// status was last read. A default-constructed record is its initialized value: counts 0, sequence
// numbers unknown, the handle nil.
//
// Every record has _initialize, _finalize and _copy (self, then source for _copy), which return
// DDS_RETCODE_BAD_PARAMETER for a null argument and DDS_RETCODE_OK otherwise, and _print (self,
// description or null, indentation level) to the print output.
#pragma once

#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_DataReaderCacheStatus {
  DDS_LongLong sample_count_peak = 0;
  DDS_LongLong sample_count = 0;
};

struct DDS_DataWriterCacheStatus {
  DDS_LongLong sample_count_peak = 0;
  DDS_LongLong sample_count = 0;
};

struct DDS_DataReaderProtocolStatus {
  DDS_LongLong received_sample_count = 0;
  DDS_LongLong received_sample_count_change = 0;
  DDS_LongLong received_sample_bytes = 0;
  DDS_LongLong received_sample_bytes_change = 0;
  DDS_LongLong duplicate_sample_count = 0;
  DDS_LongLong duplicate_sample_count_change = 0;
  DDS_LongLong duplicate_sample_bytes = 0;
  DDS_LongLong duplicate_sample_bytes_change = 0;
  DDS_LongLong filtered_sample_count = 0;
  DDS_LongLong filtered_sample_count_change = 0;
  DDS_LongLong filtered_sample_bytes = 0;
  DDS_LongLong filtered_sample_bytes_change = 0;
  DDS_LongLong received_heartbeat_count = 0;
  DDS_LongLong received_heartbeat_count_change = 0;
  DDS_LongLong received_heartbeat_bytes = 0;
  DDS_LongLong received_heartbeat_bytes_change = 0;
  DDS_LongLong sent_ack_count = 0;
  DDS_LongLong sent_ack_count_change = 0;
  DDS_LongLong sent_ack_bytes = 0;
  DDS_LongLong sent_ack_bytes_change = 0;
  DDS_LongLong sent_nack_count = 0;
  DDS_LongLong sent_nack_count_change = 0;
  DDS_LongLong sent_nack_bytes = 0;
  DDS_LongLong sent_nack_bytes_change = 0;
  DDS_LongLong received_gap_count = 0;
  DDS_LongLong received_gap_count_change = 0;
  DDS_LongLong received_gap_bytes = 0;
  DDS_LongLong received_gap_bytes_change = 0;
  DDS_LongLong rejected_sample_count = 0;
  DDS_LongLong rejected_sample_count_change = 0;
  DDS_SequenceNumber_t first_available_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t last_available_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t last_committed_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_Long uncommitted_sample_count = 0;
};

struct DDS_DataWriterProtocolStatus {
  DDS_LongLong pushed_sample_count = 0;
  DDS_LongLong pushed_sample_count_change = 0;
  DDS_LongLong pushed_sample_bytes = 0;
  DDS_LongLong pushed_sample_bytes_change = 0;
  DDS_LongLong filtered_sample_count = 0;
  DDS_LongLong filtered_sample_count_change = 0;
  DDS_LongLong filtered_sample_bytes = 0;
  DDS_LongLong filtered_sample_bytes_change = 0;
  DDS_LongLong sent_heartbeat_count = 0;
  DDS_LongLong sent_heartbeat_count_change = 0;
  DDS_LongLong sent_heartbeat_bytes = 0;
  DDS_LongLong sent_heartbeat_bytes_change = 0;
  DDS_LongLong pulled_sample_count = 0;
  DDS_LongLong pulled_sample_count_change = 0;
  DDS_LongLong pulled_sample_bytes = 0;
  DDS_LongLong pulled_sample_bytes_change = 0;
  DDS_LongLong received_ack_count = 0;
  DDS_LongLong received_ack_count_change = 0;
  DDS_LongLong received_ack_bytes = 0;
  DDS_LongLong received_ack_bytes_change = 0;
  DDS_LongLong received_nack_count = 0;
  DDS_LongLong received_nack_count_change = 0;
  DDS_LongLong received_nack_bytes = 0;
  DDS_LongLong received_nack_bytes_change = 0;
  DDS_LongLong sent_gap_count = 0;
  DDS_LongLong sent_gap_count_change = 0;
  DDS_LongLong sent_gap_bytes = 0;
  DDS_LongLong sent_gap_bytes_change = 0;
  DDS_LongLong rejected_sample_count = 0;
  DDS_LongLong rejected_sample_count_change = 0;
  DDS_Long send_window_size = 0;
  DDS_SequenceNumber_t first_available_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t last_available_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t first_unacknowledged_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t first_available_sample_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t last_available_sample_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  DDS_SequenceNumber_t first_unacknowledged_sample_virtual_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
  // The matched subscription that acknowledged least, its GUID as handle.
  DDS_InstanceHandle_t first_unacknowledged_sample_subscription_handle = DDS_HANDLE_NIL;
  DDS_SequenceNumber_t first_unelapsed_keep_duration_sample_sequence_number = DDS_SEQUENCE_NUMBER_UNKNOWN;
};

#define KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS(R)                      \
  DDS_ReturnCode_t R##_initialize(R *self);                            \
  DDS_ReturnCode_t R##_finalize(R *self);                              \
  DDS_ReturnCode_t R##_copy(R *self, const R *source);                 \
  void R##_print(const R *self, const char *description, int indent);

KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS(DDS_DataReaderCacheStatus)
KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS(DDS_DataWriterCacheStatus)
KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS(DDS_DataReaderProtocolStatus)
KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS(DDS_DataWriterProtocolStatus)
#undef KORVANE_DDS_PROTOCOL_STATUS_OPERATIONS
