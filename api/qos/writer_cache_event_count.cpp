/*
 * Copies a total and its change between the public event count and the presentation record, field
 * by field and without checks.
 */
#include "api/qos/writer_cache_event_count.h"

void DDS_ReliableWriterCacheEventCount_from_presentation_count(DDS_ReliableWriterCacheEventCount *self,
                                                               const PRESReliableQueueEventCount *presentation) {
  self->total_count = presentation->totalCount;
  self->total_count_change = presentation->totalCountChange;
}

void DDS_ReliableWriterCacheEventCount_to_presentation_count(const DDS_ReliableWriterCacheEventCount *self,
                                                             PRESReliableQueueEventCount *presentation,
                                                             int32_t levelIndex) {
  // The public count is not consulted for the level, so the caller must pass the index that
  // belongs to this record.
  presentation->eventKind = levelIndex;
  presentation->totalCount = self->total_count;
  presentation->totalCountChange = self->total_count_change;
}
