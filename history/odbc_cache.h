// The bounded caches of a writer history kept in a database.
//
// A history keeps only some of its samples and instances in memory: the sample cache (records in
// sequence-number order) and the instance cache (records in key-hash order). A full cache makes room
// by evicting the first record, in key order, that is not in use; eviction finalizes and frees the
// record and, for an instance, first evicts its cached samples and writes the instance back when
// it must survive. A record outside the caches is read again from the database when needed.
//
// The disposed-instance cache remembers the key hashes (in their stored, network order) of disposed
// instances, so that with an autopurge delay of zero the disposed instances can be purged without a
// query while it is complete (it holds every disposed instance of the database).
//
// The caches belong to one history and have no lock: the plug-in's lock keeps the operations of one
// history apart. A cache has one iteration position, shared by all its users: a walk never adds to
// its cache and removes a record only once it has moved past it.
//
// Every operation returns 1 for success and 0 for failure unless said otherwise.
#pragma once

#include <cstdint>

#include "containers/skiplist.h"
#include "rtps/primitives.h"

struct WriterHistoryOdbcHistory;

// 1 when the record may be evicted.
typedef int (*WriterHistoryOdbcCacheCanRemoveFunction)(void *record);
// Finalizes and frees an evicted or removed record; 1 on success.
typedef int (*WriterHistoryOdbcCacheOnRemoveFunction)(void *record, void *callbackUserData);

struct WriterHistoryOdbcCache {
  REDASkiplistDescription skiplistDesc;  // the node allocator of the list
  REDASkiplist *skiplist;                // records ordered by the compare function
  REDASkiplistNode *iterationNode;       // where the cache's one iteration stands
  WriterHistoryOdbcCacheCanRemoveFunction canRemoveFnc;
  WriterHistoryOdbcCacheOnRemoveFunction onRemoveFnc;
  void *callbackUserData;  // the history
  int32_t currentSize;
  int32_t maxSize;  // -1: unlimited
};

// Skip-list levels and initial node count of a cache's node allocator.
constexpr int8_t WRITERHISTORY_ODBC_CACHE_MAX_LEVEL = 31;
constexpr int32_t WRITERHISTORY_ODBC_CACHE_INITIAL_NODES = 10;

// Makes the skip list and fills the fields (maximum size 0 is refused; -1 unlimited).
int WriterHistoryOdbcCache_new(WriterHistoryOdbcCache *cache_in, REDASkiplistCompareFunction compFnc_in,
                               WriterHistoryOdbcCacheCanRemoveFunction canRemoveFnc_in,
                               WriterHistoryOdbcCacheOnRemoveFunction onRemoveFnc_in, void *callBackUserData_in,
                               int32_t maxSize_in);
// Deletes the list and its node allocator; records still in it are not touched.
int WriterHistoryOdbcCache_delete(WriterHistoryOdbcCache *cache_in);
// Adds the record, evicting one first when full ("cache full" when none can go). A record whose key
// is already cached is refused ("node already in cache"); the caller keeps and frees it.
int WriterHistoryOdbcCache_addNode(WriterHistoryOdbcCache *cache_in, void *item_in);
// Evicts the first evictable record in key order; 0 when none can go.
int WriterHistoryOdbcCache_cleanupOneNode(WriterHistoryOdbcCache *cache_in);
// Removes the record with the key of item_in and releases it through the on-remove callback.
int WriterHistoryOdbcCache_removeNode(WriterHistoryOdbcCache *cache_in, const void *item_in);
// 1 and the record when a record with that key is cached, else 0 and none. The key has the form of
// the record's first field (a sequence number, or a 20-byte key hash).
int WriterHistoryOdbcCache_findNode(void **item_out, WriterHistoryOdbcCache *cache_in, const void *key_in);
int WriterHistoryOdbcCache_resetIteration(WriterHistoryOdbcCache *cache_in);
// 1 and the next record, or 0 and none at the end.
int WriterHistoryOdbcCache_getNextNode(void **item_out, WriterHistoryOdbcCache *cache_in);

// The cache orders (skip-list compares over the records' first fields).
int WriterHistoryOdbcPlugin_compareInstanceKeyHash(const void *left, const void *right);
int WriterHistoryOdbcPlugin_compareSampleSn(const void *left, const void *right);

// The callbacks of the two caches of a history (callbackUserData is the history).
int WriterHistoryOdbcPlugin_sampleCanRemoveFromCache(void *x);
int WriterHistoryOdbcPlugin_instanceCanRemoveFromCache(void *x);
int WriterHistoryOdbcPlugin_sampleCacheOnRemove(void *x, void *callBackUserData_in);
int WriterHistoryOdbcPlugin_instanceCacheOnRemove(void *x, void *callBackUserData_in);

// Key hashes of disposed instances, in stored (network) order, unordered.
struct WriterHistoryOdbcDisposedInstanceCache {
  MIGRtpsKeyHash *items;  // maxSize entries
  int32_t maxSize;        // 0: not used
  int32_t currentSize;
  int32_t totalDisposedInstances;  // disposed rows in the database; -1 unknown
};

int WriterHistoryOdbcDisposedInstanceCache_initialize(WriterHistoryOdbcDisposedInstanceCache *self, int32_t maxSize);
int WriterHistoryOdbcDisposedInstanceCache_finalize(WriterHistoryOdbcDisposedInstanceCache *self);
int WriterHistoryOdbcDisposedInstanceCache_clear(WriterHistoryOdbcDisposedInstanceCache *self, int32_t total);
int WriterHistoryOdbcDisposedInstanceCache_invalidateTotal(WriterHistoryOdbcDisposedInstanceCache *self);
int WriterHistoryOdbcDisposedInstanceCache_isActive(const WriterHistoryOdbcDisposedInstanceCache *self);
int WriterHistoryOdbcDisposedInstanceCache_isComplete(const WriterHistoryOdbcDisposedInstanceCache *self);
// One more disposed instance (held when there is room; no duplicate check).
int WriterHistoryOdbcDisposedInstanceCache_assertKeyHash(WriterHistoryOdbcDisposedInstanceCache *self,
                                                         const MIGRtpsKeyHash *keyHash);
// Index of the entry equal in all 20 bytes, or -1.
int32_t WriterHistoryOdbcDisposedInstanceCache_findKeyHash(const WriterHistoryOdbcDisposedInstanceCache *self,
                                                           const MIGRtpsKeyHash *keyHash);
// One disposed instance less (the last entry moves into the freed slot).
int WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(WriterHistoryOdbcDisposedInstanceCache *self,
                                                         const MIGRtpsKeyHash *keyHash);

// Refills the disposed-instance cache from the database (database mode only).
int WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(WriterHistoryOdbcHistory *hnd_in);

// The iteration over disposed instances: over the disposed-instance cache while it is complete,
// otherwise over the disposed rows of the instance table.
struct WriterHistoryOdbcDisposeInstanceIterator {
  WriterHistoryOdbcHistory *history;
  int32_t _cache_position;  // -1: reads the database; else entries of the cache already returned
};

int WriterHistoryOdbcPlugin_beginDisposedInstanceIteration(WriterHistoryOdbcHistory *hnd_in,
                                                           WriterHistoryOdbcDisposeInstanceIterator *iterator_out);
// The next disposed instance: hasNext_out 1 and its key hash (stored order) in keyHash_out, or 0.
int WriterHistoryOdbcDisposeInstanceIterator_advance(WriterHistoryOdbcDisposeInstanceIterator *self,
                                                     MIGRtpsKeyHash *keyHash_out, int *hasNext_out);
// The current key hash, 20 bytes as stored.
int WriterHistoryOdbcDisposeInstanceIterator_getKeyHash(WriterHistoryOdbcDisposeInstanceIterator *self,
                                                        MIGRtpsKeyHash *keyHash_out);
// Purges the current instance through the plug-in's purge-instance operation.
int WriterHistoryOdbcDisposeInstanceIterator_purgeInstance(WriterHistoryOdbcDisposeInstanceIterator *self);
int WriterHistoryOdbcDisposeInstanceIterator_endIteration(WriterHistoryOdbcDisposeInstanceIterator *self);

// Purges every disposed instance whose samples are all reclaimable; keptCount_out receives the
// number of disposed instances kept. The variant follows the history's inMemoryState.
int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(WriterHistoryOdbcHistory *hnd_in, int32_t *keptCount_out);
int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInDB(WriterHistoryOdbcHistory *hnd_in,
                                                                 int32_t *keptCount_out);
int WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstancesInMemory(WriterHistoryOdbcHistory *hnd_in,
                                                                     int32_t *keptCount_out);
