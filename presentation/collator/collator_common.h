// Log sites of the virtual writers and the durable reader state (the presentation module's
// collator submodule), and the small helpers they share.
#pragma once

#include <cstdint>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/pres_log.h"

#define PRES_COLLATOR_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
#define PRES_COLLATOR_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
// A fault of a peer's sample: noted for the drop's one log line, the detail as a warning.
#define PRES_COLLATOR_INPUT_FAULT(METHOD, FAULT, ...) \
  PRES_logInputFault(PRESLog_SUBMODULE_COLLATOR, (METHOD), (FAULT), __VA_ARGS__)
#define PRES_COLLATOR_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_COLLATOR, (METHOD), (COND), (TEXT), ACTION)

// A writer's role name kept with its remote-writer queue: up to 64 characters in the queue's own
// buffer (of 65), a longer one in a heap string. *roleName stays null without a name. Returns the
// length of a name the heap had no room for (nothing is kept), else 0.
// Gives back a role name copied by PRESCollator_copyRoleName (heap unless it is in the buffer).
inline void PRESCollator_freeRoleName(char **roleName, const char *buffer) {
  if (*roleName != nullptr && *roleName != buffer) QEXOsapiHeap_freeString(*roleName);
  *roleName = nullptr;
}
inline size_t PRESCollator_copyRoleName(char **roleName, char *buffer, const char *name) {
  *roleName = nullptr;
  if (name == nullptr) return 0;
  const size_t length = std::strlen(name);
  if (length <= 64) {
    std::memcpy(buffer, name, length + 1);
    *roleName = buffer;
  } else if (QEXOsapiHeap_allocateString(roleName, length) == nullptr) {
    *roleName = nullptr;
    return length;
  } else {
    std::memcpy(*roleName, name, length + 1);
  }
  return 0;
}

// The number of samples a store can still take from one writer: the per-writer room (maxPerWriter
// less what the writer holds, in batches of the writer's largest) against the store's room
// (maxSamples less the stored ones, plus the polled ones with keepLast, in batches of the largest
// seen); a negative limit is unlimited. 64-bit arithmetic, never below 0 nor above INT32_MAX: a count
// a writer or the protocol left too high must not make the free count negative.
inline int32_t PRESCollator_freeCount(int32_t maxPerWriter, int32_t writerHeld, int32_t writerBatch,
                                      int32_t maxSamples, int32_t sampleCount, int32_t polledCount,
                                      bool keepLast, int32_t storeBatch) {
  int64_t perWriter = INT32_MAX;
  if (maxPerWriter >= 0) {
    perWriter = static_cast<int64_t>(maxPerWriter) - writerHeld;
    if (writerBatch != 0) perWriter /= writerBatch;
  }
  int64_t total = INT32_MAX;
  if (maxSamples >= 0) {
    total = static_cast<int64_t>(maxSamples) - sampleCount;
    if (keepLast) total += polledCount;
    if (storeBatch != 0) total /= storeBatch;
  }
  int64_t result = perWriter < total ? perWriter : total;
  if (result < 0) result = 0;
  return static_cast<int32_t>(result > INT32_MAX ? INT32_MAX : result);
}

// Heap copies of a store property's topic and type names ("unknown" for a null name); 0 after
// logging the heap failure under method, nothing then allocated.
int PRESCollator_copyNames(const char *method, const char *topicName, const char *typeName, char **topicCopy,
                           char **typeCopy);

// A store property copied with heap copies of its names (PRESCollator_copyNames), and the names
// given back.
template <class Property>
int PRESCollator_copyProperty(const char *method, Property *to, const Property *src) {
  char *topicName = nullptr;
  char *typeName = nullptr;
  if (!PRESCollator_copyNames(method, src->topicName, src->typeName, &topicName, &typeName)) {
    return 0;
  }
  *to = *src;
  to->topicName = topicName;
  to->typeName = typeName;
  return 1;
}
template <class Property>
void PRESCollator_finalizeProperty(Property *property) {
  if (property == nullptr) return;
  QEXOsapiHeap_freeString(property->topicName);
  QEXOsapiHeap_freeString(property->typeName);
  property->topicName = nullptr;
  property->typeName = nullptr;
}

// A time-out of zero seconds and zero fraction.
inline bool PRESCollator_isZeroTime(const QEXNtpTime *t) { return t->sec == 0 && t->frac == 0; }

// A walk through a skip list with an iterator of its own: the record at the next node (the
// iterator steps on), or null at the end (the iterator cleared).
inline void *PRESCollator_nextRecord(REDASkiplist *list, REDASkiplistNode **iterator) {
  if (*iterator == nullptr || !REDASkiplist_gotoNextNode(list, iterator)) {
    *iterator = nullptr;
    return nullptr;
  }
  return (*iterator)->userData;
}
inline void *PRESCollator_firstRecord(REDASkiplist *list, REDASkiplistNode **iterator) {
  REDASkiplist_gotoTopNode(list, iterator);
  return PRESCollator_nextRecord(list, iterator);
}

// Gives every record of an initialised skip list back to its pool and finalises the list.
inline void PRESCollator_returnAllRecords(REDASkiplist *list, REDAFastBufferPool *pool) {
  if (!REDASkiplist_isInitialized(list)) {
    return;
  }
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  while (REDASkiplist_gotoNextNode(list, &node)) {
    REDAFastBufferPool_returnBuffer(pool, node->userData);
  }
  REDASkiplist_finalize(list);
}
