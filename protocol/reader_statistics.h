// The protocol statistics of a local reader and of each remote writer matched to it. The reader
// services count into them while they receive and send; every counter has a _change twin that
// holds the increase since the last read that asked for the changes to be cleared.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"

struct COMMENDLocalReaderStatistics {
  uint64_t received_sample_count;
  uint64_t received_sample_count_change;
  uint64_t received_sample_bytes;
  uint64_t received_sample_bytes_change;
  uint64_t duplicate_sample_count;
  uint64_t duplicate_sample_count_change;
  uint64_t duplicate_sample_bytes;
  uint64_t duplicate_sample_bytes_change;
  uint64_t filtered_sample_count;
  uint64_t filtered_sample_count_change;
  uint64_t filtered_sample_bytes;
  uint64_t filtered_sample_bytes_change;
  uint64_t received_heartbeat_count;
  uint64_t received_heartbeat_count_change;
  uint64_t received_heartbeat_bytes;
  uint64_t received_heartbeat_bytes_change;
  uint64_t sent_ack_count;
  uint64_t sent_ack_count_change;
  uint64_t sent_ack_bytes;
  uint64_t sent_ack_bytes_change;
  uint64_t sent_nack_count;
  uint64_t sent_nack_count_change;
  uint64_t sent_nack_bytes;
  uint64_t sent_nack_bytes_change;
  uint64_t received_gap_count;
  uint64_t received_gap_count_change;
  uint64_t received_gap_bytes;
  uint64_t received_gap_bytes_change;
  uint64_t rejected_sample_count;
  uint64_t rejected_sample_count_change;
};

struct COMMENDMatchedPublicationStatistics {
  uint64_t received_sample_count;
  uint64_t received_sample_count_change;
  uint64_t received_sample_bytes;
  uint64_t received_sample_bytes_change;
  uint64_t duplicate_sample_count;
  uint64_t duplicate_sample_count_change;
  uint64_t duplicate_sample_bytes;
  uint64_t duplicate_sample_bytes_change;
  uint64_t received_heartbeat_count;
  uint64_t received_heartbeat_count_change;
  uint64_t received_heartbeat_bytes;
  uint64_t received_heartbeat_bytes_change;
  uint64_t sent_ack_count;
  uint64_t sent_ack_count_change;
  uint64_t sent_ack_bytes;
  uint64_t sent_ack_bytes_change;
  uint64_t sent_nack_count;
  uint64_t sent_nack_count_change;
  uint64_t sent_nack_bytes;
  uint64_t sent_nack_bytes_change;
  uint64_t received_gap_count;
  uint64_t received_gap_count_change;
  uint64_t received_gap_bytes;
  uint64_t received_gap_bytes_change;
  uint64_t rejected_sample_count;
  uint64_t rejected_sample_count_change;
  REDASequenceNumber first_available_sample_sequence_number;
  REDASequenceNumber last_available_sample_sequence_number;
  REDASequenceNumber last_committed_sample_sequence_number;
  int32_t uncommitted_sample_count;
};

// Adds amount to a counter and to its _change twin, which follows it.
inline void COMMENDStatistics_add(uint64_t *counter, uint64_t amount) {
  counter[0] += amount;
  counter[1] += amount;
}
