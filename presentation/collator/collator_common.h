// Log sites of the virtual writers and the durable reader state (the presentation module's
// collator submodule), and the small helpers they share.
#pragma once

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "presentation/pres_log.h"

#define PRES_COLLATOR_ERROR(METHOD, ...) PRES_logError(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
#define PRES_COLLATOR_WARNING(METHOD, ...) PRES_logWarning(PRESLog_SUBMODULE_COLLATOR, (METHOD), __VA_ARGS__)
#define PRES_COLLATOR_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_COLLATOR, (METHOD), (COND), (TEXT), ACTION)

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
