// The protocol statistics of a reliable writer: its local statistics, and the matched statistics
// of each remote reader and of each destination (writer locator) it sends to. Every 64-bit counter
// is followed by its _change twin, the increase since the last read that cleared the changes.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "protocol/reader_statistics.h"

struct COMMENDLocalWriterStatistics {
  uint64_t pushed_sample_count;
  uint64_t pushed_sample_count_change;
  uint64_t pushed_sample_bytes;
  uint64_t pushed_sample_bytes_change;
  uint64_t filtered_sample_count;
  uint64_t filtered_sample_count_change;
  uint64_t filtered_sample_bytes;
  uint64_t filtered_sample_bytes_change;
  uint64_t sent_heartbeat_count;
  uint64_t sent_heartbeat_count_change;
  uint64_t sent_heartbeat_bytes;
  uint64_t sent_heartbeat_bytes_change;
  uint64_t pulled_sample_count;
  uint64_t pulled_sample_count_change;
  uint64_t pulled_sample_bytes;
  uint64_t pulled_sample_bytes_change;
  uint64_t received_ack_count;
  uint64_t received_ack_count_change;
  uint64_t received_ack_bytes;
  uint64_t received_ack_bytes_change;
  uint64_t received_nack_count;
  uint64_t received_nack_count_change;
  uint64_t received_nack_bytes;
  uint64_t received_nack_bytes_change;
  uint64_t sent_gap_count;
  uint64_t sent_gap_count_change;
  uint64_t sent_gap_bytes;
  uint64_t sent_gap_bytes_change;
  uint64_t rejected_sample_count;
  uint64_t rejected_sample_count_change;
  int32_t send_window_size;
  REDASequenceNumber first_available_sample_sequence_number;
  REDASequenceNumber last_available_sample_sequence_number;
  REDASequenceNumber first_unacknowledged_sample_sequence_number;
  REDASequenceNumber first_available_sample_virtual_sequence_number;
  REDASequenceNumber last_available_sample_virtual_sequence_number;
  REDASequenceNumber first_unacknowledged_sample_virtual_sequence_number;
  uint32_t first_unacknowledged_sample_subscription_handle[4];  // a GUID in host order; zero: none
  REDASequenceNumber first_unelapsed_keep_duration_sample_sequence_number;
};

// One destination's statistics; also the by-locator status exchanged with the publish/subscribe
// layer.
struct COMMENDMatchedLocatorStats {
  uint64_t pushed_sample_count;
  uint64_t pushed_sample_count_change;
  uint64_t pushed_sample_bytes;
  uint64_t pushed_sample_bytes_change;
  uint64_t filtered_sample_count;
  uint64_t filtered_sample_count_change;
  uint64_t filtered_sample_bytes;
  uint64_t filtered_sample_bytes_change;
  uint64_t sent_heartbeat_count;
  uint64_t sent_heartbeat_count_change;
  uint64_t sent_heartbeat_bytes;
  uint64_t sent_heartbeat_bytes_change;
  uint64_t pulled_sample_count;
  uint64_t pulled_sample_count_change;
  uint64_t pulled_sample_bytes;
  uint64_t pulled_sample_bytes_change;
  uint64_t sent_gap_count;
  uint64_t sent_gap_count_change;
  uint64_t sent_gap_bytes;
  uint64_t sent_gap_bytes_change;
};
static_assert(sizeof(COMMENDMatchedLocatorStats) == 160);

// One matched remote reader's statistics, in the layout of the matched-subscription protocol
// status of the publish/subscribe layer.
struct COMMENDMatchedSubscriptionStats {
  uint64_t pushed_sample_count;
  uint64_t pushed_sample_count_change;
  uint64_t pushed_sample_bytes;
  uint64_t pushed_sample_bytes_change;
  uint64_t filtered_sample_count;
  uint64_t filtered_sample_count_change;
  uint64_t filtered_sample_bytes;
  uint64_t filtered_sample_bytes_change;
  uint64_t sent_heartbeat_count;
  uint64_t sent_heartbeat_count_change;
  uint64_t sent_heartbeat_bytes;
  uint64_t sent_heartbeat_bytes_change;
  uint64_t pulled_sample_count;
  uint64_t pulled_sample_count_change;
  uint64_t pulled_sample_bytes;
  uint64_t pulled_sample_bytes_change;
  uint64_t received_ack_count;
  uint64_t received_ack_count_change;
  uint64_t received_ack_bytes;
  uint64_t received_ack_bytes_change;
  uint64_t received_nack_count;
  uint64_t received_nack_count_change;
  uint64_t received_nack_bytes;
  uint64_t received_nack_bytes_change;
  uint64_t sent_gap_count;
  uint64_t sent_gap_count_change;
  uint64_t sent_gap_bytes;
  uint64_t sent_gap_bytes_change;
  uint64_t rejected_sample_count;
  uint64_t rejected_sample_count_change;
  REDASequenceNumber first_available_sample_sequence_number;
  REDASequenceNumber last_available_sample_sequence_number;
  REDASequenceNumber first_unacknowledged_sample_sequence_number;
  REDASequenceNumber first_available_sample_virtual_sequence_number;
  REDASequenceNumber last_available_sample_virtual_sequence_number;
  REDASequenceNumber first_unacknowledged_sample_virtual_sequence_number;
  uint32_t first_unacknowledged_sample_subscription_handle[4];
  REDASequenceNumber first_unelapsed_keep_duration_sample_sequence_number;
};
static_assert(sizeof(COMMENDMatchedSubscriptionStats) == 312);

// The empty statistics: counters and window 0, every sequence number unknown, no handle.
void COMMENDLocalWriterStatistics_initialize(COMMENDLocalWriterStatistics *stats);
// The value of a new remote reader's block.
void COMMENDMatchedSubscriptionStats_initialize(COMMENDMatchedSubscriptionStats *stats);

// Counts one event of `bytes` octets in a group of four counters that starts at `group`: the
// event count, its change, the byte count, its change.
inline void COMMENDStatistics_addEvent(uint64_t *group, uint64_t bytes) {
  COMMENDStatistics_add(&group[0], 1);
  COMMENDStatistics_add(&group[2], bytes);
}
