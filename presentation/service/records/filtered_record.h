// The records of writer-side filtering: "pres filtered type writer" (one per writer and content
// filter type: the filter type's operations and what its writer attach returned for the writer)
// and "pres filtered writer remote reader" (one per writer and remote reader whose filter the
// writer evaluates, binding the reader to a filter index of the writer's history).
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/weak_reference.h"
#include "presentation/participant/participant_types.h"
#include "presentation/writer/writer_record.h"

// Key of "pres filtered type writer": the writer key, then the filter class name's record in the
// participant's string table.
struct PRESFilteredTypeWriterKey {
  PRESPsServiceEndpointKey writerKey;
  REDAWeakReference filterNameWR;
};

struct PRESFilteredTypeWriterRO {
  PRESContentFilter presContentFilter;
  void *reservedData;  // what the filter type's writer attach returned for this writer
};

// Key of "pres filtered writer remote reader"; ordered by writer key, then notWriterCompiled, then
// notKeyOnly, then filterIndex (unsigned).
struct PRESFilteredWrrKey {
  PRESPsServiceEndpointKey writerKey;
  uint32_t filterIndex;
  int32_t notWriterCompiled;
  int32_t notKeyOnly;
};
static_assert(sizeof(PRESFilteredWrrKey) == 5 * sizeof(uint32_t), "the filtered key is five words");

struct PRESFilteredWrrRO {
  REDAWeakReference remoteReaderWR;
  REDAWeakReference matchWR;
};

struct PRESFilteredWrrRW {
  REDAInlineListNode node;
  REDAWeakReference matchFilterReference;  // invalid when the record is created
  int32_t remoteReaderReliable;
  REDAWeakReference filteredwrrWR;  // the record's own reference, only for key-only readers
};
