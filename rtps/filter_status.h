// Filter status: which content-filtered readers of a writer rejected a sample, and, in the writer's
// own status, which filter indexes are free to hand to a new filtered reader.
//
// Indexes 0 to 31 live in the two inline masks; indexes from 32 up live in an extension array of
// word pairs whose pair 0 is a header {pair count including the header, highest word index in use}
// and whose pair k holds the two masks of the indexes 32k to 32k + 31. The status owns its
// extension: COMMENDFilterStatusEx_finalize frees it.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"

struct COMMENDFilterStatusExPair {
  uint32_t resultMask;   // in the header: the pair count, header included
  uint32_t unknownMask;  // in the header: the highest word index in use
};

struct COMMENDFilterStatusEx {
  // Bit i (1 << i) for index i: the filter of the reader holding that index rejected the sample.
  uint32_t resultMask;
  // Bit i: no result for index i (not evaluated); in a writer's own status: index i is free.
  uint32_t unknownMask;
  COMMENDFilterStatusExPair *extension;  // null up to 32 indexes
  // Remote-reader lists the users of a sample's status attach to it; never copied.
  REDAInlineList *filteredReaders;
  REDAInlineList *notFilteredReaders;
};

// The index allocateIndex returns when no index below the capacity is free.
constexpr int32_t COMMEND_FILTER_STATUS_EX_NO_INDEX = 0x7FFFFFFF;

// Sets a status up for capacity indexes: no result for any, every index free; an extension of
// capacity / 32 + 1 pairs above 32. 0 when the extension cannot be allocated.
int COMMENDFilterStatusEx_initialize(COMMENDFilterStatusEx *me, int32_t capacity);
// Copies the masks and, when both have one, the extension (the lists are not copied). 0 when the
// two extensions differ in size, or only one of the two has an extension.
int COMMENDFilterStatusEx_copy(COMMENDFilterStatusEx *destination, const COMMENDFilterStatusEx *source);
// The lowest free index below the capacity, now marked allocated; COMMEND_FILTER_STATUS_EX_NO_INDEX
// when every index below the capacity (and within the extension) is taken.
int32_t COMMENDFilterStatusEx_allocateIndex(COMMENDFilterStatusEx *me, int32_t capacity);
// Gives the extension room for capacity indexes; the new indexes are free and without result.
// Up to 32 indexes the extension is freed. 0 when the reallocation fails (the status is unchanged).
int COMMENDFilterStatusEx_resize(COMMENDFilterStatusEx *me, int32_t capacity);
// Frees the extension; the masks stay.
void COMMENDFilterStatusEx_finalize(COMMENDFilterStatusEx *me);
