// The sample information record: what a read or take tells about each sample it lends. Both
// received-sample stores keep a pool of these records and lend one beside every returned sample.
//
// The public part, from the sample state to the sample signature, is laid out exactly as the
// function interface's public sample information, which copies it as one block; the three words
// after it never leave the presentation layer.
#pragma once

#include <cstdint>

#include "korvane/cdr/type_plugin.h"
#include "korvane/containers/sequence_number.h"
#include "korvane/platform/sample_hash.h"
#include "korvane/presentation/value_types.h"

struct PRESSampleSignature;
struct QEXNtpTime;

// A time as the function interface gives it: signed seconds and unsigned nanoseconds.
struct PRESDdsTime {
  int32_t sec;
  uint32_t nanosec;
};

// The time an unknown source time stamp is reported as.
constexpr PRESDdsTime PRES_DDS_TIME_INVALID = {-1, 0};

// A core time as seconds and nanoseconds: the fraction rounded to the nearest nanosecond;
// 1000000000 nanoseconds (the largest fractions) carry into the seconds unless they are infinite.
void PRESDdsTime_fromNtpTime(PRESDdsTime *out, const QEXNtpTime *in);
// Seconds and nanoseconds as a core time: the seconds as they are, the nanoseconds rounded to the
// nearest fraction (QEXNtpTime_fractionFromNanoseconds), so that PRESDdsTime_fromNtpTime gives the
// same time back; nanoseconds are not normalized first.
void PRESDdsTime_toNtpTime(QEXNtpTime *out, const PRESDdsTime *in);

struct PRESSampleInfo {
  int32_t sample_state;
  int32_t view_state;
  int32_t instance_state;
  PRESDdsTime source_timestamp;  // PRES_DDS_TIME_INVALID when unknown
  PRESTypePluginInstanceHandle instance_handle;
  // The writer GUID, each word most significant octet first, length 16, valid 1; the nil handle
  // (16 zero octets, length 16, valid 0) when the writer is unknown.
  PRESTypePluginInstanceHandle publication_handle;
  int32_t disposed_generation_count;
  int32_t no_writers_generation_count;
  int32_t sample_rank;
  int32_t generation_rank;
  int32_t absolute_generation_rank;
  uint8_t valid_data;  // 1 for a real sample, 0 for an instance-state pseudo-sample
  PRESDdsTime reception_timestamp;
  REDASequenceNumber publication_sequence_number;
  REDASequenceNumber reception_sequence_number;
  PRESOctetGuid publication_virtual_guid;
  REDASequenceNumber publication_virtual_sequence_number;
  PRESOctetGuid original_publication_virtual_guid;
  REDASequenceNumber original_publication_virtual_sequence_number;
  PRESOctetGuid related_original_publication_virtual_guid;
  REDASequenceNumber related_original_publication_virtual_sequence_number;
  int32_t flag;
  PRESOctetGuid source_guid;
  PRESOctetGuid related_source_guid;
  PRESOctetGuid related_subscription_guid;
  PRESOctetGuid topic_query_guid;
  PRESSampleHash sample_hash;            // marked not computed unless the store computes sample hashes
  PRESSampleSignature *sample_signature;  // the entry's, valid while the loan lasts
  // Private to the presentation layer.
  void *extension;  // reserved for the store's info-pool listener; read and take leave it alone
  void *sample;     // the lent sample; null for an instance-state pseudo-sample
  void *owner;      // the store that filled the record
};
