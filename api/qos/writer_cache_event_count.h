// A writer-cache event count to and from the presentation layer's record of one cache level
// (the level index, then the same two counts).
#pragma once

#include <cstdint>

#include "korvane/dds_writer_cache_event_count.h"
#include "presentation/service/status/endpoint_status.h"

// Copies the two counts; the level index is not read.
void DDS_ReliableWriterCacheEventCount_from_presentation_count(DDS_ReliableWriterCacheEventCount *self,
                                                               const PRESReliableQueueEventCount *presentation);
// Stores the level index, then the two counts.
void DDS_ReliableWriterCacheEventCount_to_presentation_count(const DDS_ReliableWriterCacheEventCount *self,
                                                             PRESReliableQueueEventCount *presentation,
                                                             int32_t levelIndex);
