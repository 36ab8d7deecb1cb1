// Fast buffer pools: equal-sized, aligned buffers pre-allocated in blocks, handed out and taken
// back through a stack of free buffers. A pool grows by a whole block only when it is empty, within
// the limits of its growth property; memory is freed only when the pool is deleted. A pool set
// serves requests from the first of several pools whose buffers are large enough.
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "platform/semaphore.h"
#include "korvane/containers/buffer_pool.h"

// Submodule bit of fast buffer pools and pool sets in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_FAST_BUFFER_POOL = 0x2;

// Called once on every new buffer; 0 undoes the growth.
typedef int (*REDAFastBufferPoolBufferInitializeFunction)(void *buffer, void *param);
// Called on the free buffers when the pool is deleted, and on the buffers of an undone growth.
typedef void (*REDAFastBufferPoolBufferFinalizeFunction)(void *buffer, void *param);

// One growth's block, holding its buffers back to back, _bufferSize apart.
struct REDAFastBufferPoolStorage {
  void *block;
  REDAFastBufferPoolStorage *next;  // the next older storage
};

struct REDAFastBufferPool {
  REDAFastBufferPoolProperty _property;
  int32_t _bufferSize;       // the requested size rounded up to the alignment
  int32_t _bufferAlignment;  // a positive power of two
  REDAFastBufferPoolBufferInitializeFunction _bufferInitializeFnc;
  void *_bufferInitializeParam;
  REDAFastBufferPoolBufferFinalizeFunction _bufferFinalizeFnc;
  void *_bufferFinalizeParam;
  int32_t _bufferCount;      // buffers allocated so far
  int32_t _nextGrowthCount;  // buffers the next growth adds; 0: the pool can't grow any more
  REDAFastBufferPoolStorage *_storageList;  // newest first
  QEXOsapiSemaphore *_mutex;  // only with multiThreadedAccess
  // The entry above the last free buffer (_stack itself when none is free); the stack has room for
  // every buffer at once.
  void **_stackTop;
  void **_stack;
};

struct REDAFastBufferPoolInfo {
  const REDAFastBufferPool *pool;
  int32_t bufferSize;
  int32_t bufferAlignment;
  int32_t bufferCount;   // buffers allocated
  int32_t buffersInUse;  // allocated minus free
  int32_t maximalCount;  // growth.maximal
};

struct REDAFastBufferPoolSet {
  int32_t _poolCount;
  int32_t _maxBufferSize;       // the size given for the last, largest pool
  REDAFastBufferPool **_pools;  // smallest buffers first
};

REDAFastBufferPool *REDAFastBufferPool_newWithNotification(int32_t bufferSize, int32_t bufferAlignment,
                                                           REDAFastBufferPoolBufferInitializeFunction bufferInitializeFnc,
                                                           void *bufferInitializeParam,
                                                           REDAFastBufferPoolBufferFinalizeFunction bufferFinalizeFnc,
                                                           void *bufferFinalizeParam,
                                                           const REDAFastBufferPoolProperty *propertyIn);
REDAFastBufferPool *REDAFastBufferPool_new(int32_t bufferSize, int32_t bufferAlignment,
                                           const REDAFastBufferPoolProperty *propertyIn);
// Buffers still in use are freed with their blocks, without being finalized.
void REDAFastBufferPool_delete(REDAFastBufferPool *pool);
namespace reda_buffer_pool_detail {
void *getBuffer(REDAFastBufferPool *pool);
void returnBuffer(REDAFastBufferPool *pool, void *buffer);
}  // namespace reda_buffer_pool_detail

// A free buffer (zeroed with zeroBufferContent), growing the pool when it is empty; null when it
// can't grow. A pool without a mutex that has a free buffer to hand out as it stands gives it
// here; the rest is reda_buffer_pool_detail's.
inline void *REDAFastBufferPool_getBuffer(REDAFastBufferPool *pool) {
  if (pool != nullptr && pool->_mutex == nullptr && pool->_stackTop != pool->_stack &&
      !pool->_property.zeroBufferContent) {
    return *--pool->_stackTop;
  }
  return reda_buffer_pool_detail::getBuffer(pool);
}
// A free buffer or null; never grows, never zeroes.
void *REDAFastBufferPool_getBufferNoMalloc(REDAFastBufferPool *pool);
// Gives a buffer back. A return while every buffer is already free (a double return) is refused
// and logged.
inline void REDAFastBufferPool_returnBuffer(REDAFastBufferPool *pool, void *buffer) {
  if (pool != nullptr && buffer != nullptr && pool->_mutex == nullptr &&
      pool->_stackTop - pool->_stack < pool->_bufferCount) {
    *pool->_stackTop++ = buffer;
    return;
  }
  reda_buffer_pool_detail::returnBuffer(pool, buffer);
}
int32_t REDAFastBufferPool_getBufferSize(const REDAFastBufferPool *pool);
const REDAFastBufferPoolProperty *REDAFastBufferPool_getProperty(const REDAFastBufferPool *me);
void REDAFastBufferPool_getInfo(const REDAFastBufferPool *pool, REDAFastBufferPoolInfo *info);
// Adds a block; the caller holds the pool's mutex when there is one. 1 when a block was added.
int REDAFastBufferPool_growEmptyPoolEA(REDAFastBufferPool *pool);
// The buffers the growth after one of justAdded buffers adds.
int32_t REDAFastBufferPool_computeNextGrowth(const REDAFastBufferPool *pool, int32_t justAdded);
void REDAFastBufferPoolInfo_display(const REDAFastBufferPoolInfo *info);

// What a pool that its owner lets start small makes at its creation: at most this many bytes of
// buffers (and always one buffer); the rest comes block by block as the pool is used.
constexpr int32_t REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES = 4096;
// growth with its initial count cut to the buffers of bufferSize bytes that fit in
// REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES (at least one) when the pool grows past that count
// (a non-zero increment); a growth without an increment keeps its initial count, and so does a
// growth the pool refuses (an initial count above the maximal one). The maximal count and the
// increment stay as they are, so the pool reaches the same limit.
REDAFastBufferPoolGrowthProperty REDAFastBufferPoolGrowthProperty_startOnDemand(
    const REDAFastBufferPoolGrowthProperty &growth, int32_t bufferSize);
// The pool of an owner that lets it start small, for the many pools a participant makes that most
// programs never draw from: its growth cut by REDAFastBufferPoolGrowthProperty_startOnDemand, and
// no buffer made until the first is asked for (getBuffer then makes the first block, of the cut
// initial count). A pool whose initial count is all it may hold (a growth that startOnDemand leaves
// as it is among them) makes its buffers at creation, as the plain creation does.
REDAFastBufferPool *REDAFastBufferPool_newOnDemand(int32_t bufferSize, int32_t bufferAlignment,
                                                   const REDAFastBufferPoolProperty *propertyIn);
REDAFastBufferPool *REDAFastBufferPool_newOnDemandWithNotification(
    int32_t bufferSize, int32_t bufferAlignment, REDAFastBufferPoolBufferInitializeFunction bufferInitializeFnc,
    void *bufferInitializeParam, REDAFastBufferPoolBufferFinalizeFunction bufferFinalizeFnc, void *bufferFinalizeParam,
    const REDAFastBufferPoolProperty *propertyIn);

REDAFastBufferPoolSet *REDAFastBufferPoolSet_new(int32_t poolCount, const int32_t *bufferSizes,
                                                 int32_t bufferAlignment,
                                                 const REDAFastBufferPoolProperty *propertyIn);
void REDAFastBufferPoolSet_delete(REDAFastBufferPoolSet *me);
REDAFastBufferPool *REDAFastBufferPoolSet_getPool(REDAFastBufferPoolSet *me, int32_t bufferSize);
void *REDAFastBufferPoolSet_getBuffer(REDAFastBufferPoolSet *me, int32_t bufferSize);
void REDAFastBufferPoolSet_returnBuffer(REDAFastBufferPoolSet *me, void *buffer, int32_t bufferSize);
