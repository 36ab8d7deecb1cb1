// The resource limits of the built-in topic readers (-1: unlimited).
#pragma once

#include "korvane/dds_types.h"

struct DDS_BuiltinTopicReaderResourceLimits_t {
  DDS_Long initial_samples;
  DDS_Long max_samples;
  DDS_Long initial_infos;
  DDS_Long max_infos;
  DDS_Long initial_outstanding_reads;
  DDS_Long max_outstanding_reads;
  DDS_Long max_samples_per_read;
  DDS_Boolean disable_fragmentation_support;
  DDS_Long max_fragmented_samples;
  DDS_Long initial_fragmented_samples;
  DDS_Long max_fragmented_samples_per_remote_writer;
  DDS_Long max_fragments_per_sample;
  DDS_Boolean dynamically_allocate_fragmented_samples;
};

// The defaults: 64 samples and 64 infos to start with, unlimited maxima, 2 outstanding reads to
// start with, 1024 samples per read; fragmentation supported with 1024 fragmented samples (4 to
// start with, 256 per remote writer), any number of fragments per sample, allocated as needed.
void DDS_BuiltinTopicReaderResourceLimits_initialize(DDS_BuiltinTopicReaderResourceLimits_t *self);
