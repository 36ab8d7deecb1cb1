#include "containers/skiplist_default_allocator.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "platform/semaphore.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_SKIPLIST;

void deletePools(REDAFastBufferPool **pools, int maximumLevel) {
  for (int level = 0; level <= maximumLevel; ++level) {
    REDAFastBufferPool_delete(pools[level]);
  }
  QEXOsapiHeap_freeArray(pools);
}

// The initial buffer count of the pool of level L: nodeCountInitial / 2^L, at least 1.
int32_t initialCountOfLevel(int32_t nodeCountInitial, int level) {
  const int32_t initial = nodeCountInitial >> level;
  return initial < 1 ? 1 : initial;
}

// The pool of one level: nodes of that level, unlimited growth doubling from its initial count.
REDAFastBufferPool *newLevelPool(const char *method, int level, int32_t initial) {
  REDAFastBufferPoolProperty property;
  std::memset(&property, 0, sizeof property);
  property.growth.initial = initial;
  property.growth.maximal = -1;
  property.growth.increment = -1;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(static_cast<int32_t>(REDASkiplistNode_getSize(level)),
                                                    static_cast<int32_t>(alignof(REDASkiplistNode)), &property);
  if (pool == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "fast buffer pool");
  }
  return pool;
}

// The levels whose pools are always made at once. A list's first two nodes are of level 0 and its
// next two of level 0 or 1, so a list of up to four nodes makes its allocations in the same order
// whatever levels its nodes draw.
constexpr int kLevelsMadeAtOnce = 2;

// The pool array: pool L holds nodes of level L and starts with nodeCountInitial / 2^L buffers
// (at least 1). Above the first two levels, a level whose pool would start with a single buffer
// gets it when its first node is asked for: a list of n nodes uses about log2(n) of its levels
// (up to 32), and most lists hold a handful, so most of those pools would never serve a node. Logs
// and returns null on a failure, having released what it made.
REDAFastBufferPool **newPools(const char *method, int maximumLevel, int32_t nodeCountInitial,
                              const char *arrayName) {
  REDAFastBufferPool **pools = nullptr;
  if (QEXOsapiHeap_allocateArray(&pools, static_cast<size_t>(maximumLevel) + 1, "struct REDAFastBufferPool *") ==
      nullptr) {
    if (arrayName != nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, arrayName);
    }
    return nullptr;
  }
  for (int level = 0; level <= maximumLevel; ++level) {
    const int32_t initial = initialCountOfLevel(nodeCountInitial, level);
    if (level >= kLevelsMadeAtOnce && initial == 1) {
      break;  // this level and every higher one start on demand
    }
    pools[level] = newLevelPool(method, level, initial);
    if (pools[level] == nullptr) {
      deletePools(pools, level - 1);
      return nullptr;
    }
  }
  return pools;
}

// The pool of level, made with its single initial buffer if this is the level's first node.
REDAFastBufferPool *levelPool(REDAFastBufferPool **pools, uint8_t level, const char *method) {
  if (pools[level] == nullptr) {
    pools[level] = newLevelPool(method, level, 1);
  }
  return pools[level];
}

}  // namespace

void *REDASkiplistDefaultAllocator_createSkiplistNode(uint8_t level, void *poolArray) {
  REDAFastBufferPool *pool = levelPool(static_cast<REDAFastBufferPool **>(poolArray), level,
                                       "REDASkiplistDefaultAllocator_createSkiplistNode");
  return pool != nullptr ? REDAFastBufferPool_getBuffer(pool) : nullptr;
}

void REDASkiplistDefaultAllocator_destroySkiplistNode(void *poolArray, REDASkiplistNode *node) {
  REDAFastBufferPool_returnBuffer(static_cast<REDAFastBufferPool **>(poolArray)[node->level], node);
}

void *REDASkiplistDefaultAllocator_createSkiplistNodeSafe(uint8_t level, void *allocatorParameter) {
  const char *const METHOD = "REDASkiplistDefaultAllocator_createSkiplistNodeSafe";
  auto *param = static_cast<REDASkiplistDefaultAllocatorParameter *>(allocatorParameter);
  if (QEXOsapiSemaphore_take(param->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return nullptr;
  }
  REDAFastBufferPool *pool = levelPool(param->poolArray, level, METHOD);
  void *buffer = pool != nullptr ? REDAFastBufferPool_getBuffer(pool) : nullptr;
  if (QEXOsapiSemaphore_give(param->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  return buffer;
}

void REDASkiplistDefaultAllocator_destroySkiplistNodeSafe(void *allocatorParameter, REDASkiplistNode *node) {
  const char *const METHOD = "REDASkiplistDefaultAllocator_destroySkiplistNodeSafe";
  auto *param = static_cast<REDASkiplistDefaultAllocatorParameter *>(allocatorParameter);
  if (QEXOsapiSemaphore_take(param->mutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return;
  }
  REDAFastBufferPool_returnBuffer(param->poolArray[node->level], node);
  if (QEXOsapiSemaphore_give(param->mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

int REDASkiplist_newDefaultAllocator(REDASkiplistDescription *description, int8_t maximumLevel,
                                     int32_t nodeCountInitial) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_newDefaultAllocator",
                      (description==((void *)0)) || (maximumLevel<1) || (maximumLevel>(31)) ||
                          (nodeCountInitial < 1),
                      return 0);
  REDAFastBufferPool **pools = newPools("REDASkiplist_newDefaultAllocator", maximumLevel, nodeCountInitial, nullptr);
  if (pools == nullptr) {
    return 0;
  }
  REDASkiplistDescription_init(description, maximumLevel, REDASkiplistDefaultAllocator_createSkiplistNode, pools,
                               REDASkiplistDefaultAllocator_destroySkiplistNode, pools, nullptr, nullptr);
  return 1;
}

int REDASkiplist_newDefaultAllocatorSafe(REDASkiplistDescription *description, int8_t maximumLevel,
                                         int32_t nodeCountInitial) {
  const char *const METHOD = "REDASkiplist_newDefaultAllocatorSafe";
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_newDefaultAllocatorSafe",
                      (description==((void *)0)) || (maximumLevel<1) || (maximumLevel>(31)) ||
                          (nodeCountInitial < 1),
                      return 0);
  REDASkiplistDefaultAllocatorParameter *param = nullptr;
  if (QEXOsapiHeap_allocateStructure(&param, "struct REDASkiplistDefaultAllocatorParameter") == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s,
                "allocatorParameter");
    return 0;
  }
  param->mutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (param->mutex == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "mutex");
    QEXOsapiHeap_freeStructure(param);
    return 0;
  }
  param->poolArray = newPools(METHOD, maximumLevel, nodeCountInitial, "poolArray");
  if (param->poolArray == nullptr) {
    QEXOsapiSemaphore_delete(param->mutex);
    QEXOsapiHeap_freeStructure(param);
    return 0;
  }
  REDASkiplistDescription_init(description, maximumLevel, REDASkiplistDefaultAllocator_createSkiplistNodeSafe,
                               param, REDASkiplistDefaultAllocator_destroySkiplistNodeSafe, param, nullptr,
                               nullptr);
  return 1;
}

void REDASkiplist_deleteDefaultAllocator(REDASkiplistDescription *description) {
  if (description == nullptr ||
      description->nodeCreateFnc != REDASkiplistDefaultAllocator_createSkiplistNode) {
    return;
  }
  deletePools(static_cast<REDAFastBufferPool **>(description->nodeCreateParam), description->maximumLevel);
  description->nodeCreateFnc = nullptr;
}

void REDASkiplist_deleteDefaultAllocatorSafe(REDASkiplistDescription *description) {
  if (description == nullptr ||
      description->nodeCreateFnc != REDASkiplistDefaultAllocator_createSkiplistNodeSafe) {
    return;
  }
  auto *param = static_cast<REDASkiplistDefaultAllocatorParameter *>(description->nodeCreateParam);
  QEXOsapiSemaphore_delete(param->mutex);
  deletePools(param->poolArray, description->maximumLevel);
  QEXOsapiHeap_freeStructure(param);
  description->nodeCreateFnc = nullptr;
  description->nodeCreateParam = nullptr;
  description->nodeDestroyParam = nullptr;
}

