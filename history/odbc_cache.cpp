/*
 * Keeps a bounded set of samples and instances in memory over two skip lists, and a flat array of
 * disposed key hashes beside them. Adding to a full cache evicts the first unused record in key
 * order; each removal goes through removeNode, which unlinks the record and then hands it to the
 * cache's on-remove callback to be finalized and freed. The two caches are coupled: releasing an
 * instance walks the sample cache and removes that instance's samples first, relying on the
 * cachedSampleCount that the sample callback lowers. The disposed-instance array works alone,
 * comparing the number of hashes it holds with a running total to tell whether it is complete.
 */
#include "history/odbc_cache.h"

#include <cstring>

#include "containers/sequence_number.h"
#include "containers/skiplist_default_allocator.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/writer_history.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/ntp_time.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// COND spells out the forbidden case, not the required one, and ACTION must leave the function,
// since the lines after a check rely on it having passed.
#define WHO_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, (METHOD), COND, ACTION)
#define WHO_FATAL(METHOD, TEXT) \
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_ANY_FAILURE_s, (TEXT))

}  // namespace

int WriterHistoryOdbcCache_new(WriterHistoryOdbcCache *cache_in, REDASkiplistCompareFunction compFnc_in,
                               WriterHistoryOdbcCacheCanRemoveFunction canRemoveFnc_in,
                               WriterHistoryOdbcCacheOnRemoveFunction onRemoveFnc_in, void *callBackUserData_in,
                               int32_t maxSize_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_new";
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, compFnc_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, canRemoveFnc_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, onRemoveFnc_in == ((void *)0), return 0);
  // With a maximum of 0 the first add would already find the cache full and have nothing to evict,
  // so no record could enter.
  WHO_PRECONDITION(METHOD, maxSize_in == 0, return 0);
  // Clearing first leaves skiplist null on both failure paths below, so a later
  // WriterHistoryOdbcCache_delete finds nothing to release.
  std::memset(cache_in, 0, sizeof *cache_in);
  if (!REDASkiplist_newDefaultAllocator(&cache_in->skiplistDesc, WRITERHISTORY_ODBC_CACHE_MAX_LEVEL,
                                        WRITERHISTORY_ODBC_CACHE_INITIAL_NODES)) {
    WHO_FATAL(METHOD, "create cache skiplist");
    return 0;
  }
  cache_in->skiplist = REDASkiplist_new(&cache_in->skiplistDesc, compFnc_in, nullptr, 0, 0);
  if (cache_in->skiplist == nullptr) {
    // The allocator has to go here, because WriterHistoryOdbcCache_delete releases it only
    // together with an existing list.
    REDASkiplist_deleteDefaultAllocator(&cache_in->skiplistDesc);
    WHO_FATAL(METHOD, "create cache skiplist");
    return 0;
  }
  cache_in->iterationNode = nullptr;
  cache_in->canRemoveFnc = canRemoveFnc_in;
  cache_in->onRemoveFnc = onRemoveFnc_in;
  cache_in->callbackUserData = callBackUserData_in;
  cache_in->currentSize = 0;
  cache_in->maxSize = maxSize_in;
  return 1;
}

int WriterHistoryOdbcCache_delete(WriterHistoryOdbcCache *cache_in) {
  WHO_PRECONDITION("WriterHistoryOdbcCache_delete", cache_in == ((void *)0), return 0);
  if (cache_in->skiplist != nullptr) {
    // The list goes before its allocator, which supplied its nodes. The null pointer set next
    // makes a second delete harmless.
    REDASkiplist_delete(cache_in->skiplist);
    cache_in->skiplist = nullptr;
    REDASkiplist_deleteDefaultAllocator(&cache_in->skiplistDesc);
  }
  cache_in->iterationNode = nullptr;
  cache_in->currentSize = 0;
  return 1;
}

int WriterHistoryOdbcCache_addNode(WriterHistoryOdbcCache *cache_in, void *item_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_addNode";
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, item_in == ((void *)0), return 0);
  // The test is for equality, so a maximum of -1 never counts as full because currentSize does not
  // go below 0. With a maximum of 2 and unused samples 5 and 6 cached, adding 7 evicts 5 and
  // leaves 6 and 7. Eviction precedes the duplicate check, so even a refused record can cost a
  // cached one its place.
  if (cache_in->currentSize == cache_in->maxSize && !WriterHistoryOdbcCache_cleanupOneNode(cache_in)) {
    WHO_FATAL(METHOD, "cache full");
    return 0;
  }
  int alreadyExists = 0;
  if (REDASkiplist_assertNodeEA(cache_in->skiplist, &alreadyExists, item_in, 0, 0) == nullptr) {
    WHO_FATAL(METHOD, "REDASkiplist_assertNodeEA");
    return 0;
  }
  // The record cached earlier stays in place and currentSize is unchanged.
  if (alreadyExists) {
    WHO_FATAL(METHOD, "node already in cache");
    return 0;
  }
  ++cache_in->currentSize;
  return 1;
}

// Walks with a node of its own instead of iterationNode, so the search itself does not move an
// iteration in progress. Finding no evictable record is not logged here; addNode reports it as a
// full cache.
int WriterHistoryOdbcCache_cleanupOneNode(WriterHistoryOdbcCache *cache_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_cleanupOneNode";
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(cache_in->skiplist, &node);
  while (REDASkiplist_gotoNextNode(cache_in->skiplist, &node)) {
    if (cache_in->canRemoveFnc(node->userData)) {
      if (!WriterHistoryOdbcCache_removeNode(cache_in, node->userData)) {
        WHO_FATAL(METHOD, "remove node from cache");
        return 0;
      }
      // The walk has to end here: the node it stands on has just been freed.
      return 1;
    }
  }
  return 0;
}

// Finds the record by key, so item_in may be the record itself or another object that begins with
// the same key. If it is the record, the caller's pointer is dangling after success. The
// can-remove callback is not asked; a caller that removes directly must know that the record is
// not in use.
int WriterHistoryOdbcCache_removeNode(WriterHistoryOdbcCache *cache_in, const void *item_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_removeNode";
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, item_in == ((void *)0), return 0);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(cache_in->skiplist, item_in);
  if (node == nullptr) {
    WHO_FATAL(METHOD, "REDASkiplist_removeNodeEA");
    return 0;
  }
  // The record leaves the cache whatever its release gives: the list no longer holds it.
  --cache_in->currentSize;
  // In a walk over 5, 6 and 7 that stands on 6, removing 6 moves the position back to 5, so the
  // next step gives 7 and skips nothing.
  if (cache_in->iterationNode == node) {
    // A walk standing on this node goes on from its predecessor.
    cache_in->iterationNode = node->backward;
  }
  // The record pointer is taken before its node is freed, and the callback runs last because it
  // frees the memory holding the key by which the list finds the record.
  void *record = node->userData;
  REDASkiplist_freeNode(cache_in->skiplist, node);
  if (!cache_in->onRemoveFnc(record, cache_in->callbackUserData)) {
    WHO_FATAL(METHOD, "on remove callback function");
    return 0;
  }
  return 1;
}

// A miss is an ordinary result and is not logged; item_out is then null.
int WriterHistoryOdbcCache_findNode(void **item_out, WriterHistoryOdbcCache *cache_in, const void *key_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_findNode";
  WHO_PRECONDITION(METHOD, item_out == ((void *)0), return 0);
  *item_out = nullptr;
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, key_in == ((void *)0), return 0);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(cache_in->skiplist, &node, &found, key_in);
  if (!found || node == nullptr) {
    return 0;
  }
  *item_out = node->userData;
  return 1;
}

int WriterHistoryOdbcCache_resetIteration(WriterHistoryOdbcCache *cache_in) {
  WHO_PRECONDITION("WriterHistoryOdbcCache_resetIteration", cache_in == ((void *)0), return 0);
  // The top node stands before the first record, so the first getNextNode after a reset gives the
  // record with the lowest key.
  REDASkiplist_gotoTopNode(cache_in->skiplist, &cache_in->iterationNode);
  return 1;
}

int WriterHistoryOdbcCache_getNextNode(void **item_out, WriterHistoryOdbcCache *cache_in) {
  const char *const METHOD = "WriterHistoryOdbcCache_getNextNode";
  WHO_PRECONDITION(METHOD, item_out == ((void *)0), return 0);
  *item_out = nullptr;
  WHO_PRECONDITION(METHOD, cache_in == ((void *)0), return 0);
  // The position becomes null at the end, so further calls keep returning 0 until the iteration is
  // reset. A new cache starts in the same state.
  if (cache_in->iterationNode == nullptr || !REDASkiplist_gotoNextNode(cache_in->skiplist, &cache_in->iterationNode)) {
    cache_in->iterationNode = nullptr;
    return 0;
  }
  *item_out = cache_in->iterationNode->userData;
  return 1;
}

// Orders by length first and by bytes second, so a hash of length 8 comes before one of length 16
// whatever their bytes. Both arguments must point to a complete key hash, since the whole
// structure is copied even when its length is short.
int WriterHistoryOdbcPlugin_compareInstanceKeyHash(const void *left, const void *right) {
  MIGRtpsKeyHash a;
  MIGRtpsKeyHash b;
  std::memcpy(&a, left, sizeof a);
  std::memcpy(&b, right, sizeof b);
  if (a.length != b.length) {
    return a.length < b.length ? -1 : 1;
  }
  // A cached key hash never holds more than its 16 value bytes (longer stored ones are refused).
  size_t length = a.length < sizeof a.value ? a.length : sizeof a.value;
  // Two hashes of length 0 are equal, so a cache can hold just one record with such a key.
  return length == 0 ? 0 : std::memcmp(a.value, b.value, length);
}

// Compares at offset 0, which lets findNode take a bare sequence number as key; the sequence
// number must therefore stay the first field of a sample record.
int WriterHistoryOdbcPlugin_compareSampleSn(const void *left, const void *right) {
  return REDASequenceNumber_compareAt<0>(left, right);
}

// With maxSize 0 no array is made and isActive gives 0, yet the total is still counted from 0. A
// failed allocation leaves the same inactive state and returns 0.
int WriterHistoryOdbcDisposedInstanceCache_initialize(WriterHistoryOdbcDisposedInstanceCache *self, int32_t maxSize) {
  const char *const METHOD = "WriterHistoryOdbcDisposedInstanceCache_initialize";
  WHO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, maxSize < 0, return 0);
  self->items = nullptr;
  self->maxSize = 0;
  self->currentSize = 0;
  self->totalDisposedInstances = 0;
  if (maxSize > 0) {
    if (QEXOsapiHeap_allocateArray(&self->items, static_cast<size_t>(maxSize), "struct MIGRtpsKeyHash") == nullptr) {
      self->items = nullptr;
      return 0;
    }
    self->maxSize = maxSize;
  }
  return 1;
}

int WriterHistoryOdbcDisposedInstanceCache_finalize(WriterHistoryOdbcDisposedInstanceCache *self) {
  WHO_PRECONDITION("WriterHistoryOdbcDisposedInstanceCache_finalize", self == ((void *)0), return 0);
  if (self->items != nullptr) {
    QEXOsapiHeap_freeArray(self->items);
    self->items = nullptr;
  }
  self->maxSize = 0;
  self->currentSize = 0;
  // An unknown total keeps isComplete at 0 after finalization; a total of 0 would equal the empty
  // size and pass as complete.
  self->totalDisposedInstances = -1;
  return 1;
}

// Forgets the entries but keeps the array for reuse. Because assertKeyHash also raises a known
// total, the total given here must not include instances that will be asserted afterwards:
// clearing with 3 and then asserting those 3 gives 3 entries against a total of 6.
int WriterHistoryOdbcDisposedInstanceCache_clear(WriterHistoryOdbcDisposedInstanceCache *self, int32_t total) {
  WHO_PRECONDITION("WriterHistoryOdbcDisposedInstanceCache_clear", self == ((void *)0), return 0);
  self->currentSize = 0;
  self->totalDisposedInstances = total;
  return 1;
}

// The held entries stay and can still be found, but the cache counts as incomplete until clear
// sets a known total; assertKeyHash and removeKeyHash leave -1 as it is.
int WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(WriterHistoryOdbcDisposedInstanceCache *self) {
  WHO_PRECONDITION("WriterHistoryOdbcDisposedInstanceCache_invalidateTotal", self == ((void *)0), return 0);
  self->totalDisposedInstances = -1;
  return 1;
}

int WriterHistoryOdbcDisposedInstanceCache_isActive(const WriterHistoryOdbcDisposedInstanceCache *self) {
  WHO_PRECONDITION("WriterHistoryOdbcDisposedInstanceCache_isActive", self == ((void *)0), return 0);
  return self->items != nullptr ? 1 : 0;
}

int WriterHistoryOdbcDisposedInstanceCache_isComplete(const WriterHistoryOdbcDisposedInstanceCache *self) {
  WHO_PRECONDITION("WriterHistoryOdbcDisposedInstanceCache_isComplete", self == ((void *)0), return 0);
  // An unknown total of -1 never matches, as currentSize is at least 0. With room for 2, three
  // disposals give 2 entries against a total of 3, hence incomplete; once the one that did not fit
  // is removed, 2 equals 2 and the cache is complete again.
  return self->currentSize == self->totalDisposedInstances ? 1 : 0;
}

int WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(WriterHistoryOdbcDisposedInstanceCache *self,
                                                         const MIGRtpsKeyHash *keyHash) {
  const char *const METHOD = "WriterHistoryOdbcDisposedInstanceCache_assertKeyHash";
  WHO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, keyHash == ((void *)0), return 0);
  // A hash that finds no room is dropped without an error; the total raised below records that it
  // is absent.
  if (self->currentSize < self->maxSize) {
    std::memcpy(&self->items[self->currentSize], keyHash, sizeof *keyHash);
    ++self->currentSize;
  }
  if (self->totalDisposedInstances >= 0) {
    ++self->totalDisposedInstances;
  }
  return 1;
}

int32_t WriterHistoryOdbcDisposedInstanceCache_findKeyHash(const WriterHistoryOdbcDisposedInstanceCache *self,
                                                           const MIGRtpsKeyHash *keyHash) {
  const char *const METHOD = "WriterHistoryOdbcDisposedInstanceCache_findKeyHash";
  WHO_PRECONDITION(METHOD, self == ((void *)0), return -1);
  WHO_PRECONDITION(METHOD, keyHash == ((void *)0), return -1);
  for (int32_t i = 0; i < self->currentSize; ++i) {
    // Compares the bytes past the hash's length too, unlike compareInstanceKeyHash, so the caller
    // must pass the hash in exactly the form in which it was asserted.
    if (std::memcmp(&self->items[i], keyHash, sizeof *keyHash) == 0) {
      return i;
    }
  }
  return -1;
}

// A hash that is not held still lowers a known total, since it may be one that found no room. Call
// it just once for an instance that really was counted as disposed, or isComplete gives a wrong
// answer.
int WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(WriterHistoryOdbcDisposedInstanceCache *self,
                                                         const MIGRtpsKeyHash *keyHash) {
  const char *const METHOD = "WriterHistoryOdbcDisposedInstanceCache_removeKeyHash";
  WHO_PRECONDITION(METHOD, self == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, keyHash == ((void *)0), return 0);
  int32_t index = WriterHistoryOdbcDisposedInstanceCache_findKeyHash(self, keyHash);
  if (index >= 0) {
    WHO_PRECONDITION(METHOD, self->currentSize <= 0, return 0);
    --self->currentSize;
    // Removing the first of A, B, C leaves C, B. Positions are therefore not stable across a
    // removal: an index kept by a caller may now name another entry.
    if (index != self->currentSize) {
      self->items[index] = self->items[self->currentSize];
    }
  }
  if (self->totalDisposedInstances >= 0) {
    WHO_PRECONDITION(METHOD, self->totalDisposedInstances == 0, return 0);
    --self->totalDisposedInstances;
  }
  return 1;
}

// The callbacks of a history's two caches.

int WriterHistoryOdbcPlugin_sampleCanRemoveFromCache(void *x) {
  WHO_PRECONDITION("WriterHistoryOdbcPlugin_sampleCanRemoveFromCache", x == ((void *)0), return 0);
  const auto *sample = static_cast<const WriterHistoryOdbcSample *>(x);
  // A sample on loan is still referenced outside the cache, so it must stay; an end-coherency
  // sample is held back from eviction even without a loan.
  return sample->parent.loanCount == 0 && sample->parent.kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE ? 1 : 0;
}

int WriterHistoryOdbcPlugin_instanceCanRemoveFromCache(void *x) {
  WHO_PRECONDITION("WriterHistoryOdbcPlugin_instanceCanRemoveFromCache", x == ((void *)0), return 0);
  const auto *instance = static_cast<const WriterHistoryOdbcInstance *>(x);
  // Evicting an instance also removes its cached samples, so one lent sample is enough to keep the
  // whole instance.
  return instance->loanCount == 0 && instance->lentSampleCount == 0 ? 1 : 0;
}

int WriterHistoryOdbcPlugin_sampleCacheOnRemove(void *x, void *callBackUserData_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_sampleCacheOnRemove";
  WHO_PRECONDITION(METHOD, x == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, callBackUserData_in == ((void *)0), return 0);
  auto *hnd = static_cast<WriterHistoryOdbcHistory *>(callBackUserData_in);
  auto *sample = static_cast<WriterHistoryOdbcSample *>(x);
  // The listener reports success as 0, the reverse of the functions here. It runs while the sample
  // is still intact.
  if (hnd->listener.finalize_sample != nullptr && hnd->listener.finalize_sample(&hnd->listener, &sample->parent) != 0) {
    WHO_FATAL(METHOD, "finalize sample");
    return 0;
  }
  // Read before the sample is freed, because the count of its instance is adjusted afterwards.
  WriterHistoryOdbcInstance *instance = WriterHistoryOdbcInstance_fromParent(sample->parent.instance);
  if (!WriterHistoryOdbcPlugin_freeSample(hnd, sample)) {
    WHO_FATAL(METHOD, "free sample");
    return 0;
  }
  if (instance != nullptr && instance->cachedSampleCount > 0) {
    // instanceCacheOnRemove watches this count to learn when the last cached sample of the
    // instance is gone.
    --instance->cachedSampleCount;
  }
  return 1;
}

// The order matters: samples leave first because they point to the instance, the write-back needs
// its fields intact, and the lists must let go of it before its memory is freed. The sample walk
// uses the sample cache's shared iteration position, so a caller's own walk of that cache loses
// its place when an instance is evicted.
int WriterHistoryOdbcPlugin_instanceCacheOnRemove(void *x, void *callBackUserData_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_instanceCacheOnRemove";
  WHO_PRECONDITION(METHOD, x == ((void *)0), return 0);
  WHO_PRECONDITION(METHOD, callBackUserData_in == ((void *)0), return 0);
  auto *hnd = static_cast<WriterHistoryOdbcHistory *>(callBackUserData_in);
  auto *instance = static_cast<WriterHistoryOdbcInstance *>(x);
  if (instance->cachedSampleCount > 0) {
    if (!WriterHistoryOdbcCache_resetIteration(&hnd->sampleCache)) {
      WHO_FATAL(METHOD, "reset sample cache iteration");
      return 0;
    }
    // A sample of the instance is removed once the walk has moved past it.
    WriterHistoryOdbcSample *pending = nullptr;
    void *record = nullptr;
    while (WriterHistoryOdbcCache_getNextNode(&record, &hnd->sampleCache)) {
      if (pending != nullptr) {
        if (!WriterHistoryOdbcCache_removeNode(&hnd->sampleCache, pending)) {
          return 0;
        }
        pending = nullptr;
      }
      // Suppose sample 6 is the instance's one cached sample among 5, 6 and 7. The walk marks 6,
      // moves to 7, removes 6, which brings the count to 0, and stops here without visiting the
      // rest.
      if (instance->cachedSampleCount == 0) {
        break;
      }
      auto *sample = static_cast<WriterHistoryOdbcSample *>(record);
      if (sample->parent.instance == &instance->parent) {
        pending = sample;
      }
    }
    // When the instance's sample is the last record of the cache, the loop ends before it could be
    // removed, so that is done here.
    if (pending != nullptr && !WriterHistoryOdbcCache_removeNode(&hnd->sampleCache, pending)) {
      return 0;
    }
    // A remaining count means that samples may still point to this instance, so it is not freed.
    if (instance->cachedSampleCount > 0) {
      WHO_FATAL(METHOD, "remove samples from cache");
      return 0;
    }
  }
  // An instance without samples is not written back, nor is any instance when durabilityKind is 0
  // or the deadline period is finite.
  if (QEXNtpTime_isInfinite(&hnd->property.deadlinePeriod) && hnd->property.durabilityKind != 0 &&
      instance->sampleCount != 0) {
    // The copy precedes the execution, as a prepared statement reads its bound parameters when it
    // is executed.
    if (!WriterHistoryOdbcPlugin_copyToODBCInstance(hnd, instance)) {
      WHO_FATAL(METHOD, "copy instance");
      return 0;
    }
    SQLRETURN rc = hnd->connection->driver.SQLExecute(hnd->updateInstanceAutoStmt);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, hnd->updateInstanceAutoStmt,
                                                 hnd->connection, 0, 1, METHOD, "update instance")) {
      return 0;
    }
  }
  // The nodes are unlinked, not freed. They are reset so that none keeps a pointer to the list
  // head inside the instance about to be freed.
  REDAInlineListNode *node = nullptr;
  while ((node = REDAInlineList_getFirst(&instance->sampleInfoList)) != nullptr) {
    REDAInlineList_removeNodeEA(&instance->sampleInfoList, node);
    REDAInlineListNode_init(node);
  }
  if (hnd->listener.finalize_instance != nullptr &&
      hnd->listener.finalize_instance(&hnd->listener, &instance->parent) != 0) {
    WHO_FATAL(METHOD, "finalize instance");
    return 0;
  }
  for (WriterHistoryOdbcNode *listNode : {&instance->stateNode, &instance->emptyNode}) {
    // A null inlineList means that the node is in no list. A linked node left in place would leave
    // its list pointing into freed memory.
    if (listNode->node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(listNode->node.inlineList, &listNode->node);
    }
  }
  if (!WriterHistoryOdbcPlugin_freeInstance(hnd, instance)) {
    WHO_FATAL(METHOD, "free instance");
    return 0;
  }
  return 1;
}
