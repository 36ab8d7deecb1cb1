/*
 * Fills a caller's record of built-in topic reader limits with its defaults. Every assignment
 * overwrites the old value, so changes of the caller's own must come after this call; a null
 * record is ignored without a message.
 */
#include "korvane/dds_builtin_topic_reader_resource_limits.h"

void DDS_BuiltinTopicReaderResourceLimits_initialize(DDS_BuiltinTopicReaderResourceLimits_t *self) {
  if (self == nullptr) return;
  self->initial_samples = 64;
  self->max_samples = -1;
  self->initial_infos = 64;
  self->max_infos = -1;
  self->initial_outstanding_reads = 2;
  self->max_outstanding_reads = -1;
  self->max_samples_per_read = 1024;
  self->disable_fragmentation_support = DDS_BOOLEAN_FALSE;
  self->max_fragmented_samples = 1024;
  self->initial_fragmented_samples = 4;
  self->max_fragmented_samples_per_remote_writer = 256;
  self->max_fragments_per_sample = -1;
  self->dynamically_allocate_fragmented_samples = DDS_BOOLEAN_TRUE;
}
