// The default node allocators of skip lists: one fast buffer pool per level, each sized for nodes
// of its level, with the initial counts halving per level. The plain allocator serves lists whose
// owners are guarded by one lock; the thread-safe one puts a mutex around the pools, so that lists
// guarded by different locks can share one description.
#pragma once

#include <cstdint>

#include "containers/skiplist.h"

struct REDAFastBufferPool;
struct QEXOsapiSemaphore;

// The thread-safe default allocator's parameter: the pool per level and the mutex around them.
struct REDASkiplistDefaultAllocatorParameter {
  REDAFastBufferPool **poolArray;  // maximumLevel + 1 pools; entry L serves nodes of level L (null until
                                   // its first node when it would start with one buffer)
  QEXOsapiSemaphore *mutex;
};

// Default node allocators: one fast buffer pool per level, with or without a mutex around them.
int REDASkiplist_newDefaultAllocator(REDASkiplistDescription *description, int8_t maximumLevel,
                                     int32_t nodeCountInitial);
int REDASkiplist_newDefaultAllocatorSafe(REDASkiplistDescription *description, int8_t maximumLevel,
                                         int32_t nodeCountInitial);
void REDASkiplist_deleteDefaultAllocator(REDASkiplistDescription *description);
void REDASkiplist_deleteDefaultAllocatorSafe(REDASkiplistDescription *description);

// The callbacks the default allocators set into a description.
void *REDASkiplistDefaultAllocator_createSkiplistNode(uint8_t level, void *poolArray);
void REDASkiplistDefaultAllocator_destroySkiplistNode(void *poolArray, REDASkiplistNode *node);
void *REDASkiplistDefaultAllocator_createSkiplistNodeSafe(uint8_t level, void *allocatorParameter);
void REDASkiplistDefaultAllocator_destroySkiplistNodeSafe(void *allocatorParameter, REDASkiplistNode *node);

