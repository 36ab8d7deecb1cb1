/*
 * Hands out equal-sized aligned buffers by popping pointers off a stack and takes them back by
 * pushing them on again, with one heap block behind each growth. newPool checks the arguments and
 * sets up a pool without buffers; REDAFastBufferPool_growEmptyPoolEA is the one place that adds
 * them, called at creation or when getBuffer finds the stack empty. After each growth
 * REDAFastBufferPool_computeNextGrowth fixes how many buffers the next one adds. An optional mutex
 * guards the stack and the counts, and growth relies on its caller for that lock. A pool set
 * forwards each request to its first pool with large enough buffers, so a buffer has to go back
 * with a size that picks the same pool.
 */
#include "containers/buffer_pool.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/heap_monitor.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_FAST_BUFFER_POOL;

// A null mutex counts as taken, so callers run the same code for pools with and without
// multiThreadedAccess.
bool takeMutex(QEXOsapiSemaphore *mutex) {
  return mutex == nullptr || QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}
bool giveMutex(QEXOsapiSemaphore *mutex) {
  return mutex == nullptr || QEXOsapiSemaphore_give(mutex) == QEX_OSAPI_SEMAPHORE_STATUS_OK;
}

// Also gives 0 for a pool that has not grown yet, whose _stack and _stackTop are both null.
inline int32_t freeCount(const REDAFastBufferPool *pool) {
  return static_cast<int32_t>(pool->_stackTop - pool->_stack);
}

// The product is formed in size_t because it can pass the int32_t range: buffer 40000 of 65536
// bytes each starts at 2621440000, above INT32_MAX.
inline char *bufferAt(void *block, int32_t bufferSize, int32_t i) {
  return static_cast<char *>(block) + static_cast<size_t>(bufferSize) * static_cast<size_t>(i);
}

// The three allocation failures of a growth are printed as plain text under the pool's error gate.
bool allocationGate() { return QEXLog_gate(&REDALog_g_module, SUB, QEXLog_LEVEL_ERROR); }

// Labels the calling thread's next allocations as pool memory while heap monitoring is on.
class PoolHeapContext {
 public:
  PoolHeapContext(int32_t bufferCount, int32_t bufferSize) {
    // With monitoring off, context_ stays null and the destructor has nothing to undo.
    if (!QEXOsapiHeap_g_monitoringEnabled.load(std::memory_order_acquire)) {
      return;
    }
    context_ = QEXOsapiHeap_getContext();
    if (context_ == nullptr) {
      // A missing context costs only the label: the error is logged and the allocation goes ahead.
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDAFastBufferPool_growEmptyPoolEA",
                  &QEX_LOG_GET_FAILURE_s, "heap context");
      return;
    }
    context_->pool_alloc = 1;
    context_->pool_buffer_count = bufferCount;
    context_->pool_buffer_size = bufferSize;
  }
  // Clears the labels through the pointer kept at construction instead of testing the monitoring
  // flag again, so a label that was set is cleared even if monitoring is switched off in between.
  ~PoolHeapContext() {
    if (context_ != nullptr) {
      context_->pool_alloc = 0;
      context_->pool_buffer_count = 0;
      context_->pool_buffer_size = 0;
    }
  }
  // A copy would clear the labels when it is destroyed, while the first object still needs them.
  PoolHeapContext(const PoolHeapContext &) = delete;
  PoolHeapContext &operator=(const PoolHeapContext &) = delete;

 private:
  QEXOsapiHeapContext *context_ = nullptr;
};

void freeStorages(REDAFastBufferPool *pool) {
  for (REDAFastBufferPoolStorage *s = pool->_storageList; s != nullptr;) {
    // Read before the node is freed, since s->next is gone afterwards.
    REDAFastBufferPoolStorage *next = s->next;
    QEXOsapiHeap_freeBufferAligned(s->block);
    QEXOsapiHeap_freeStructure(s);
    s = next;
  }
  pool->_storageList = nullptr;
}

}  // namespace

// Starts from twice the last growth and cuts it by the increment, by the int32_t range of the
// count and by the maximal count, in that order. A result of 0 makes later growths fail.
// _bufferCount must already include the buffers just added, as both limits are measured from it.
int32_t REDAFastBufferPool_computeNextGrowth(const REDAFastBufferPool *pool, int32_t justAdded) {
  const REDAFastBufferPoolGrowthProperty &growth = pool->_property.growth;
  // Doubled in 64 bits because justAdded can exceed half of INT32_MAX.
  int64_t step = 2 * static_cast<int64_t>(justAdded);
  // A positive increment is an upper bound on the step, not the step itself: with an increment of
  // 40, a growth of 16 is followed by 32, and one of 32 by 40. A negative increment leaves the
  // doubling unbounded here.
  if (growth.increment > 0) {
    if (growth.increment < step) {
      step = growth.increment;
    }
  } else if (growth.increment == 0 && !pool->_property.unlimitedGrowth) {
    step = 0;
  }
  // Never more than the count can still take.
  const int64_t room = static_cast<int64_t>(INT32_MAX) - pool->_bufferCount;
  if (step > room) {
    step = room;
  }
  // unlimitedGrowth overrides a maximal count that is set; a negative maximal count also means no
  // limit.
  if (growth.maximal < 0 || pool->_property.unlimitedGrowth) {
    return static_cast<int32_t>(step);
  }
  if (pool->_bufferCount >= growth.maximal) {
    return 0;
  }
  // When less than one and a half steps remain, this growth takes all of it, so no small last
  // block is left over. With a maximal count of 100, 50 buffers and a step of 40, the 50 remaining
  // are below 60 and are added at once, not as 40 and then 10. With 30 buffers, 70 remain and the
  // step stays 40.
  const int64_t remaining = static_cast<int64_t>(growth.maximal) - pool->_bufferCount;
  return static_cast<int32_t>(remaining < (3 * step) / 2 ? remaining : step);
}

REDAFastBufferPoolGrowthProperty REDAFastBufferPoolGrowthProperty_startOnDemand(
    const REDAFastBufferPoolGrowthProperty &growth, int32_t bufferSize) {
  REDAFastBufferPoolGrowthProperty result = growth;
  // A growth the pool refuses (an initial count above the maximal one) stays as it is, so that the
  // creation still fails where it did; so does one without an increment, whose initial count the
  // pool requires to be its maximal one.
  if (growth.increment == 0 || (growth.maximal >= 0 && growth.initial > growth.maximal)) {
    return result;
  }
  // For buffers of 1000 bytes, 4096 / 1000 gives 4, so an initial count of 32 becomes 4 and one of
  // 3 stays. For 8192 bytes the quotient is 0 and the cap is raised to 1, because newPool refuses
  // an initial count below 1.
  const int32_t fit = bufferSize > 0 ? REDA_FAST_BUFFER_POOL_ON_DEMAND_INITIAL_BYTES / bufferSize : 0;
  const int32_t cap = fit < 1 ? 1 : fit;
  if (result.initial > cap) {
    result.initial = cap;
  }
  return result;
}

// Makes the storage node, the block and a larger stack, and initializes the new buffers, before it
// changes any field of the pool. A failure therefore only has to free those pieces: the pool keeps
// its buffers and its _nextGrowthCount, and a later call can try the same growth again.
int REDAFastBufferPool_growEmptyPoolEA(REDAFastBufferPool *pool) {
  const char *const METHOD_NAME = "REDAFastBufferPool_growEmptyPoolEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, pool==((void *)0), return 0);
  // 0 here is the normal end of a pool at its limit, so it is reported to the caller without a log
  // message.
  const int32_t n = pool->_nextGrowthCount;
  if (n <= 0) {
    return 0;
  }
  size_t blockBytes = 0;
  // Two separate limits: the block's size in bytes has to fit in size_t, and the new total has to
  // fit in int32_t. The second is tested by subtraction, so the test itself can't overflow; the
  // sum below depends on it.
  if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(n), static_cast<size_t>(pool->_bufferSize), &blockBytes) ||
      n > INT32_MAX - pool->_bufferCount) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "grow: the pool's size would overflow");
    return 0;
  }
  const int32_t newCount = pool->_bufferCount + n;

  REDAFastBufferPoolStorage *storage = nullptr;
  if (QEXOsapiHeap_allocateStructure(&storage, "struct REDAFastBufferPoolStorage") == nullptr) {
    if (allocationGate()) {
      QEXLog_printf("%s: !allocate container for buffer for %lu bytes\n", METHOD_NAME,
                    static_cast<unsigned long>(blockBytes));
    }
    return 0;
  }
  void *block = nullptr;
  {
    // The label carries the pool's total after this growth, not the count of this block alone. The
    // braces end its life right after the block is allocated, so the stack allocated next isn't
    // labelled as pool memory.
    PoolHeapContext context(newCount, pool->_bufferSize);
    QEXOsapiHeap_allocateBufferAligned(&block, blockBytes, pool->_bufferAlignment, "REDAFastBufferPool buffers");
  }
  if (block == nullptr) {
    if (allocationGate()) {
      QEXLog_printf("%s: !allocate buffer of %lu bytes\n", METHOD_NAME, static_cast<unsigned long>(blockBytes));
    }
    QEXOsapiHeap_freeStructure(storage);
    return 0;
  }
  // The stack is replaced by one with room for all buffers, old and new, which is why returning a
  // buffer never has to allocate.
  void **stack = nullptr;
  if (QEXOsapiHeap_allocateArray(&stack, static_cast<size_t>(newCount), "void*") == nullptr) {
    if (allocationGate()) {
      QEXLog_printf("%s: !allocate stack of %u buffers\n", METHOD_NAME, static_cast<unsigned>(newCount));
    }
    QEXOsapiHeap_freeBufferAligned(block);
    QEXOsapiHeap_freeStructure(storage);
    return 0;
  }
  // Runs while the block still belongs to this call alone, so a buffer that fails to initialize
  // never reaches the free stack.
  if (pool->_bufferInitializeFnc != nullptr) {
    for (int32_t i = 0; i < n; ++i) {
      if (!pool->_bufferInitializeFnc(bufferAt(block, pool->_bufferSize, i), pool->_bufferInitializeParam)) {
        QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s,
                    "newly allocated buffer");
        if (pool->_bufferFinalizeFnc != nullptr) {
          // Finalizes only the buffers whose initialization succeeded, last one first. If buffer 3
          // fails, buffers 2, 1 and 0 are finalized; the failed one is not, so the initialize
          // function has to undo its own partial work.
          for (int32_t j = i - 1; j >= 0; --j) {
            pool->_bufferFinalizeFnc(bufferAt(block, pool->_bufferSize, j), pool->_bufferFinalizeParam);
          }
        }
        QEXOsapiHeap_freeArray(stack);
        QEXOsapiHeap_freeBufferAligned(block);
        QEXOsapiHeap_freeStructure(storage);
        return 0;
      }
    }
  }
  // Nothing from here on can fail. The storage list now owns the block until freeStorages releases
  // it.
  storage->block = block;
  storage->next = pool->_storageList;
  pool->_storageList = storage;
  // The new buffers go in so that the block's first buffer comes out first. Buffers still free
  // (the pool is normally empty here) stay on top of them.
  for (int32_t i = 0; i < n; ++i) {
    // With n = 4, stack[0] gets buffer 3 and stack[3] gets buffer 0, which is popped first.
    stack[i] = bufferAt(block, pool->_bufferSize, n - 1 - i);
  }
  const int32_t stillFree = pool->_stack != nullptr ? freeCount(pool) : 0;
  // Copied in their old order above the n new entries. This has to come before the old stack is
  // freed.
  for (int32_t i = 0; i < stillFree; ++i) {
    stack[n + i] = pool->_stack[i];
  }
  QEXOsapiHeap_freeArray(pool->_stack);
  pool->_stack = stack;
  pool->_stackTop = stack + n + stillFree;
  pool->_bufferCount = newCount;
  // Comes after _bufferCount is updated, because the computation measures the remaining room from
  // it.
  pool->_nextGrowthCount = REDAFastBufferPool_computeNextGrowth(pool, n);
  return 1;
}

namespace {

// The pool of both creations; startEmpty: no block until the first buffer is asked for.
REDAFastBufferPool *newPool(int32_t bufferSize, int32_t bufferAlignment,
                            REDAFastBufferPoolBufferInitializeFunction bufferInitializeFnc, void *bufferInitializeParam,
                            REDAFastBufferPoolBufferFinalizeFunction bufferFinalizeFnc, void *bufferFinalizeParam,
                            const REDAFastBufferPoolProperty *propertyIn, bool startEmpty) {
  // Failures of the on-demand creation are logged under this name too, since both creations run
  // through here.
  const char *const METHOD_NAME = "REDAFastBufferPool_newWithNotification";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, propertyIn == ((void *)0), return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, propertyIn->growth.initial < 1, return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      (((&propertyIn->growth)->maximal >= 0) && ((propertyIn->growth.initial) > (&propertyIn->growth)->maximal)),
                      return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, bufferSize < 1, return nullptr);
  // x & -x keeps only the lowest set bit, so it equals x just for powers of two: 8 & -8 is 8, but
  // 24 & -24 is also 8, and 24 is refused.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      !( ((bufferAlignment) > 0) && (((bufferAlignment) & (-bufferAlignment)) == (bufferAlignment)) ),
                      return nullptr);
  // Without an increment the pool never grows past its first block, so a maximal count that
  // differs from the initial one could not be reached.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      propertyIn->growth.increment == 0 && propertyIn->growth.maximal != propertyIn->growth.initial,
                      return nullptr);
  // Zeroing happens each time a buffer is handed out and would wipe out what the initialize
  // function set up once.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      bufferInitializeFnc != ((void *)0) && propertyIn->zeroBufferContent != 0, return nullptr);
  // Buffers lie back to back, so each one starts aligned only if the size is a multiple of the
  // alignment: 20 bytes aligned to 8 take 24. The result is checked against INT32_MAX because
  // _bufferSize is an int32_t.
  const size_t alignedSize = REDA_alignSize(static_cast<size_t>(bufferSize), static_cast<size_t>(bufferAlignment));
  if (alignedSize > static_cast<size_t>(INT32_MAX)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool: aligned buffer size too large");
    return nullptr;
  }

  REDAFastBufferPool *pool = nullptr;
  if (QEXOsapiHeap_allocateStructure(&pool, "struct REDAFastBufferPool") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool");
    return nullptr;
  }
  // Copied, so the caller's property need not outlive this call.
  pool->_property = *propertyIn;
  pool->_bufferSize = static_cast<int32_t>(alignedSize);
  pool->_bufferAlignment = bufferAlignment;
  pool->_bufferInitializeFnc = bufferInitializeFnc;
  pool->_bufferInitializeParam = bufferInitializeParam;
  pool->_bufferFinalizeFnc = bufferFinalizeFnc;
  pool->_bufferFinalizeParam = bufferFinalizeParam;
  pool->_bufferCount = 0;
  // The first growth is an ordinary one whose count is the initial count, whether it runs below or
  // at the first getBuffer.
  pool->_nextGrowthCount = propertyIn->growth.initial;
  pool->_storageList = nullptr;
  pool->_stack = nullptr;
  pool->_stackTop = nullptr;
  // Without multiThreadedAccess nothing is written to _mutex here, so it has to come null from the
  // allocation: takeMutex, giveMutex and the inline functions in the header read null as a pool
  // without locking.
  if (propertyIn->multiThreadedAccess) {
    pool->_mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
    if (pool->_mutex == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "mutex");
      QEXOsapiHeap_freeStructure(pool);
      return nullptr;
    }
  }
  // The growth runs without the mutex, which is fine here because no other thread has the pool
  // yet.
  if (!startEmpty && !REDAFastBufferPool_growEmptyPoolEA(pool)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool buffers");
    if (pool->_mutex != nullptr) {
      QEXOsapiSemaphore_delete(pool->_mutex);
    }
    QEXOsapiHeap_freeStructure(pool);
    return nullptr;
  }
  return pool;
}

}  // namespace

REDAFastBufferPool *REDAFastBufferPool_newWithNotification(int32_t bufferSize, int32_t bufferAlignment,
                                                           REDAFastBufferPoolBufferInitializeFunction bufferInitializeFnc,
                                                           void *bufferInitializeParam,
                                                           REDAFastBufferPoolBufferFinalizeFunction bufferFinalizeFnc,
                                                           void *bufferFinalizeParam,
                                                           const REDAFastBufferPoolProperty *propertyIn) {
  return newPool(bufferSize, bufferAlignment, bufferInitializeFnc, bufferInitializeParam, bufferFinalizeFnc,
                 bufferFinalizeParam, propertyIn, false);
}

REDAFastBufferPool *REDAFastBufferPool_newOnDemandWithNotification(
    int32_t bufferSize, int32_t bufferAlignment, REDAFastBufferPoolBufferInitializeFunction bufferInitializeFnc,
    void *bufferInitializeParam, REDAFastBufferPoolBufferFinalizeFunction bufferFinalizeFnc, void *bufferFinalizeParam,
    const REDAFastBufferPoolProperty *propertyIn) {
  // There is no growth to cut in a null property, so it is passed on for newPool to refuse.
  if (propertyIn == nullptr) {
    return newPool(bufferSize, bufferAlignment, bufferInitializeFnc, bufferInitializeParam, bufferFinalizeFnc,
                   bufferFinalizeParam, propertyIn, false);
  }
  // The cut is made in a local copy: the caller's property stays untouched, and the pool keeps its
  // own copy, so the local one may end with this call.
  REDAFastBufferPoolProperty property = *propertyIn;
  property.growth = REDAFastBufferPoolGrowthProperty_startOnDemand(propertyIn->growth, bufferSize);
  // Only a pool that may grow past its initial count starts empty: one whose initial count is all
  // it may hold (among them a growth that startOnDemand leaves as it is: none, or one the pool
  // refuses) is made as the plain creation makes it, its buffers at once or the same failure, so
  // that limits that preallocate everything take nothing from the heap later.
  const bool grows = propertyIn->growth.increment != 0 &&
                     (propertyIn->growth.maximal < 0 || propertyIn->growth.initial < propertyIn->growth.maximal);
  // For buffers of 1000 bytes with an initial count of 32, a negative increment and no maximal
  // count, nothing is allocated here; the first getBuffer makes 4 buffers, and the next growth
  // adds 8.
  return newPool(bufferSize, bufferAlignment, bufferInitializeFnc, bufferInitializeParam, bufferFinalizeFnc,
                 bufferFinalizeParam, &property, grows);
}

REDAFastBufferPool *REDAFastBufferPool_newOnDemand(int32_t bufferSize, int32_t bufferAlignment,
                                                   const REDAFastBufferPoolProperty *propertyIn) {
  return REDAFastBufferPool_newOnDemandWithNotification(bufferSize, bufferAlignment, nullptr, nullptr, nullptr,
                                                        nullptr, propertyIn);
}

REDAFastBufferPool *REDAFastBufferPool_new(int32_t bufferSize, int32_t bufferAlignment,
                                           const REDAFastBufferPoolProperty *propertyIn) {
  return REDAFastBufferPool_newWithNotification(bufferSize, bufferAlignment, nullptr, nullptr, nullptr, nullptr,
                                                propertyIn);
}

// Doesn't take the mutex, so no other thread may still be using the pool. A null pool is ignored,
// which lets REDAFastBufferPoolSet_delete run over a set that was only partly filled.
void REDAFastBufferPool_delete(REDAFastBufferPool *pool) {
  if (pool == nullptr) {
    return;
  }
  // Has to run before the blocks are freed, because the buffers lie inside them. Only the free
  // stack is walked: the pool keeps no list of the buffers that are out.
  if (pool->_bufferFinalizeFnc != nullptr) {
    const int32_t free = freeCount(pool);
    for (int32_t i = 0; i < free; ++i) {
      pool->_bufferFinalizeFnc(pool->_stack[i], pool->_bufferFinalizeParam);
    }
    // This comparison is made only for a pool with a finalize function. It just warns; the
    // deletion goes on.
    if (free != pool->_bufferCount) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_WARNING, "REDAFastBufferPool_delete", &QEX_LOG_ANY_FAILURE_s,
                  "all buffers returned");
    }
  }
  QEXOsapiHeap_freeArray(pool->_stack);
  freeStorages(pool);
  if (pool->_mutex != nullptr) {
    QEXOsapiSemaphore_delete(pool->_mutex);
  }
  QEXOsapiHeap_freeStructure(pool);
}

// Takes what the inline REDAFastBufferPool_getBuffer leaves over: a null pool, a pool with a
// mutex, an empty stack, or buffers that have to be zeroed.
void *reda_buffer_pool_detail::getBuffer(REDAFastBufferPool *pool) {
  const char *const METHOD_NAME = "REDAFastBufferPool_getBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, pool==((void *)0), return nullptr);
  if (!takeMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  // The growth runs with the mutex still held, because it replaces _stack and _stackTop, which
  // other threads would otherwise be reading. When it fails, the mutex is given back before
  // returning.
  if (pool->_stackTop == pool->_stack && !REDAFastBufferPool_growEmptyPoolEA(pool)) {
    giveMutex(pool->_mutex);
    return nullptr;
  }
  void *buffer = *--pool->_stackTop;
  if (!giveMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return buffer;
  }
  // Done after the mutex is released: the buffer is off the stack and belongs to this caller, so
  // other threads needn't wait while it is cleared. The whole aligned size is zeroed, not just the
  // requested size.
  if (pool->_property.zeroBufferContent) {
    std::memset(buffer, 0, static_cast<size_t>(pool->_bufferSize));
  }
  return buffer;
}

// Gives null, without a log message, when the stack is empty. That includes a pool created empty
// on demand until REDAFastBufferPool_getBuffer has made its first block.
void *REDAFastBufferPool_getBufferNoMalloc(REDAFastBufferPool *pool) {
  const char *const METHOD_NAME = "REDAFastBufferPool_getBufferNoMalloc";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, pool==((void *)0), return nullptr);
  if (!takeMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  void *buffer = pool->_stackTop != pool->_stack ? *--pool->_stackTop : nullptr;
  if (!giveMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  return buffer;
}

// Takes the returns that the inline REDAFastBufferPool_returnBuffer doesn't finish itself: null
// arguments, a pool with a mutex, or a stack that is already full. The buffer goes on top, so the
// one returned last is handed out next, and it is neither finalized nor cleared on the way in.
void reda_buffer_pool_detail::returnBuffer(REDAFastBufferPool *pool, void *buffer) {
  const char *const METHOD_NAME = "REDAFastBufferPool_returnBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, pool==((void *)0) || buffer==((void *)0), return);
  if (!takeMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return;
  }
  if (freeCount(pool) >= pool->_bufferCount) {
    // Every buffer is free already: this one was returned twice (or is not the pool's). Pushing it
    // would write past the stack.
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s,
                "return buffer: every buffer of the pool is already free");
  } else {
    *pool->_stackTop++ = buffer;
  }
  if (!giveMutex(pool->_mutex)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

// Gives the size after rounding up to the alignment, so it can be larger than the one asked for:
// 24 for 20 bytes aligned to 8.
int32_t REDAFastBufferPool_getBufferSize(const REDAFastBufferPool *pool) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPool_getBufferSize", pool==((void *)0), return 0);
  return pool->_bufferSize;
}

// Points into the pool itself, so it is valid only until the pool is deleted. For a pool created
// on demand, growth.initial is the count after the cut, not necessarily the one the owner gave.
const REDAFastBufferPoolProperty *REDAFastBufferPool_getProperty(const REDAFastBufferPool *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPool_getProperty", me == ((void *)0), return nullptr);
  return &me->_property;
}

void REDAFastBufferPool_getInfo(const REDAFastBufferPool *pool, REDAFastBufferPoolInfo *info) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPool_getInfo",
                      pool==((void *)0) || info==((void *)0), return);
  // A shared pool is read under its mutex so that the free count is a consistent one.
  const bool locked = takeMutex(pool->_mutex);
  info->pool = pool;
  info->bufferSize = pool->_bufferSize;
  info->bufferAlignment = pool->_bufferAlignment;
  info->bufferCount = pool->_bufferCount;
  // The pool counts only what it allocated and what is free, so the buffers in use are the
  // difference: 12 allocated with 5 free makes 7.
  info->buffersInUse = pool->_bufferCount - freeCount(pool);
  info->maximalCount = pool->_property.growth.maximal;
  // Only a mutex that was taken is given back; the fields above are filled in even when taking it
  // failed.
  if (locked) {
    giveMutex(pool->_mutex);
  }
}

void REDAFastBufferPoolInfo_display(const REDAFastBufferPoolInfo *info) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPoolInfo_display", info==((void *)0), return);
  std::printf("FastBuffer at 0x%p\n", static_cast<const void *>(info->pool));
  std::printf("  Buffer Size: %d bytes\n", info->bufferSize);
  std::printf("  Buffer Alignment: %d bytes\n", info->bufferAlignment);
  std::printf("  Number of Buffers currently allocated by pool: %d buffers\n", info->bufferCount);
  std::printf("  Number of buffers currently in use by application: %d buffers\n", info->buffersInUse);
  std::printf("  Number of Buffers the pool can grow to: ");
  // A negative maximal count means no limit, as in REDAFastBufferPool_computeNextGrowth.
  if (info->maximalCount < 0) {
    std::printf("unlimited\n");
  } else {
    std::printf("%d buffers\n", info->maximalCount);
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Pool set

REDAFastBufferPoolSet *REDAFastBufferPoolSet_new(int32_t poolCount, const int32_t *bufferSizes,
                                                 int32_t bufferAlignment,
                                                 const REDAFastBufferPoolProperty *propertyIn) {
  const char *const METHOD_NAME = "REDAFastBufferPoolSet_new";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, poolCount < 1, return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, propertyIn == ((void *)0), return nullptr);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, bufferSizes == ((void *)0), return nullptr);
  // The sizes must not decrease, because REDAFastBufferPoolSet_getPool stops at the first pool
  // that fits. Equal neighbours are accepted, but the search then always ends at the first of them
  // and the second is never used.
  for (int32_t i = 0; i < poolCount; ++i) {
    const bool bad = bufferSizes[i] < 1 || (i > 0 && bufferSizes[i] < bufferSizes[i - 1]);
    if (bad) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_PRECONDITION_s,
                  "bufferSizes[i] < 1");
      QEXLog_onPreconditionFailed();
      return nullptr;
    }
  }
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      !( ((bufferAlignment) > 0) && (((bufferAlignment) & (-bufferAlignment)) == (bufferAlignment)) ),
                      return nullptr);
  REDAFastBufferPoolSet *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct REDAFastBufferPoolSet") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool set");
    return nullptr;
  }
  if (QEXOsapiHeap_allocateArray(&me->_pools, static_cast<size_t>(poolCount), "REDAFastBufferPool*") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                "fast buffer pool array");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  me->_poolCount = poolCount;
  // The sizes were checked to be in ascending order, so the last is the largest. This is the size
  // as given, before rounding up to the alignment.
  me->_maxBufferSize = bufferSizes[poolCount - 1];
  for (int32_t i = 0; i < poolCount; ++i) {
    me->_pools[i] = REDAFastBufferPool_new(bufferSizes[i], bufferAlignment, propertyIn);
    if (me->_pools[i] == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s,
                  "fast buffer pool");
      // The delete walks all _poolCount slots, including those not filled yet; these have to be
      // null, which REDAFastBufferPool_delete skips.
      REDAFastBufferPoolSet_delete(me);
      return nullptr;
    }
  }
  return me;
}

void REDAFastBufferPoolSet_delete(REDAFastBufferPoolSet *me) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPoolSet_delete", me == ((void *)0), return);
  for (int32_t i = 0; i < me->_poolCount; ++i) {
    REDAFastBufferPool_delete(me->_pools[i]);
  }
  QEXOsapiHeap_freeArray(me->_pools);
  QEXOsapiHeap_freeStructure(me);
}

// Compares with the rounded size of each pool, not the size given for it. With sizes 20 and 100
// aligned to 8, the pools hold 24 and 104 bytes: a request for 22 gets the first pool, one for 25
// the second, and one for 105 null. No lock is needed, since the array and the sizes don't change
// after creation.
REDAFastBufferPool *REDAFastBufferPoolSet_getPool(REDAFastBufferPoolSet *me, int32_t bufferSize) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAFastBufferPoolSet_getPool",
                      me == ((void *)0) || bufferSize <= 0, return nullptr);
  for (int32_t i = 0; i < me->_poolCount; ++i) {
    if (me->_pools[i]->_bufferSize >= bufferSize) {
      return me->_pools[i];
    }
  }
  return nullptr;
}

void *REDAFastBufferPoolSet_getBuffer(REDAFastBufferPoolSet *me, int32_t bufferSize) {
  const char *const METHOD_NAME = "REDAFastBufferPoolSet_getBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, me == ((void *)0) || bufferSize <= 0, return nullptr);
  // Measured against the size given for the last pool, so with 100 aligned to 8 a request for 102
  // is refused here, although REDAFastBufferPoolSet_getPool would find its 104-byte pool.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, bufferSize > me->_maxBufferSize, return nullptr);
  REDAFastBufferPool *pool = REDAFastBufferPoolSet_getPool(me, bufferSize);
  return pool != nullptr ? REDAFastBufferPool_getBuffer(pool) : nullptr;
}

// The buffer itself doesn't tell which pool it came from; bufferSize alone decides. Pass the size
// used to get it: with pools of 24 and 104 bytes, a buffer obtained for 22 and returned with 50
// would land in the larger pool and later be handed out as 104 bytes.
void REDAFastBufferPoolSet_returnBuffer(REDAFastBufferPoolSet *me, void *buffer, int32_t bufferSize) {
  const char *const METHOD_NAME = "REDAFastBufferPoolSet_returnBuffer";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, me == ((void *)0) || bufferSize <= 0, return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, bufferSize > me->_maxBufferSize, return);
  REDAFastBufferPool *pool = REDAFastBufferPoolSet_getPool(me, bufferSize);
  if (pool != nullptr) {
    REDAFastBufferPool_returnBuffer(pool, buffer);
  }
}
