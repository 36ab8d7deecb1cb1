/*
 * Spreads nodes over an array of skiplists, one per bucket, so that a lookup hashes the key and
 * then searches one short list. Insert, remove and find go through bucketOf, while deletion and
 * iteration rely on the bucketIndex held in the node. Removal unlinks a node and hands it back,
 * and a separate deleteNode call frees it. The list keeps its own total in nodeCount, changed by
 * insert, remove and clear. The info functions take a snapshot of the counts and memory of the
 * buckets for printing.
 */
#include "containers/hashed_skiplist.h"

#include <cstring>
#include <new>

#include "containers/string.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_HASHED_SKIPLIST;

// Adds the key's first WORDS 32-bit words, so the key must have at least 4 * WORDS readable bytes.
// The sum is unsigned because it may wrap, which is undefined for signed integers.
template <int WORDS>
int wordSum(const void *key, int32_t bucketCount) {
  if (bucketCount <= 0) {
    return 0;
  }
  const unsigned char *p = static_cast<const unsigned char *>(key);
  uint32_t sum = 0;
  for (int i = 0; i < WORDS; ++i) {
    uint32_t w;
    // Copying the bytes lets the key have any alignment.
    std::memcpy(&w, p + 4 * i, 4);
    sum += w;
  }
  // The remainder of a signed sum has the sign of the sum; the bucket is its magnitude.
  const int32_t r = static_cast<int32_t>(sum) % bucketCount;
  // With 5 buckets, a sum of 0xFFFFFFF9 reads as -7, its remainder is -2 and the bucket is 2. The
  // magnitude stays below bucketCount, so the negation cannot overflow.
  return r < 0 ? -r : r;
}

// The built-in hash functions are recognised by address and computed directly, without a call
// through the pointer; the bucket is the same either way.
int bucketOf(const REDAHashedSkiplist *list, const void *key) {
  // A single-bucket list has a null hashFnc, so this return must come before the pointer is used.
  if (list->bucketCount <= 1) {
    return 0;
  }
  const REDAHashFunction f = list->hashFnc;
  if (f == REDAHashedSkiplist_hashInt) {
    return wordSum<1>(key, list->bucketCount);
  }
  if (f == REDAHashedSkiplist_hashDoubleInt) {
    return wordSum<2>(key, list->bucketCount);
  }
  if (f == REDAHashedSkiplist_hashTripleInt) {
    return wordSum<3>(key, list->bucketCount);
  }
  if (f == REDAHashedSkiplist_hashQuadInt) {
    return wordSum<4>(key, list->bucketCount);
  }
  if (f == REDAHashedSkiplist_hashQuintInt) {
    return wordSum<5>(key, list->bucketCount);
  }
  // The result indexes hashBucket as it is, so a caller's own hash function must return a value
  // from 0 to bucketCount - 1.
  return f(key, list->bucketCount);
}

// The head carries no user data; its level 0 link is the first real node, or null when the bucket
// is empty.
inline REDASkiplistNode *firstNode(const REDASkiplist *bucket) {
  return bucket->head->forward[0].load(std::memory_order_acquire);
}

// Serves both full deletion and a constructor that stopped halfway: bucketsMade tells how many
// leading entries of hashBucket were really created, and the rest are not touched.
void releaseList(REDAHashedSkiplist *list, int32_t bucketsMade) {
  if (list->hashBucket != nullptr) {
    for (int32_t i = 0; i < bucketsMade; ++i) {
      REDASkiplist_delete(list->hashBucket[i]);
    }
    QEXOsapiHeap_freeArray(list->hashBucket);
  }
  // The structure was built with placement new on heap memory, so the destructor is called by hand
  // before the memory is returned.
  list->~REDAHashedSkiplist();
  QEXOsapiHeap_freeStructure(list);
}

// Fills a snapshot; on a failure releases what it made in it and returns null.
REDAHashedSkiplistInfo *fillInfo(REDAHashedSkiplist *list, REDAHashedSkiplistInfo *info) {
  info->list = list;
  info->nodeCount = REDAHashedSkiplist_getNodeCount(list);
  info->bucketCount = list->bucketCount;
  info->bucketInfo = nullptr;
  if (QEXOsapiHeap_allocateArray(&info->bucketInfo, static_cast<size_t>(list->bucketCount),
                                 "struct REDASkiplistInfo *") == nullptr) {
    return nullptr;
  }
  size_t bytes = sizeof(REDAHashedSkiplist);
  for (int32_t i = 0; i < list->bucketCount; ++i) {
    info->bucketInfo[i] = REDASkiplistInfo_new(list->hashBucket[i]);
    if (info->bucketInfo[i] == nullptr) {
      // Every bucket is needed for the sum: a partial snapshot is not kept.
      for (int32_t j = 0; j < i; ++j) {
        REDASkiplistInfo_delete(info->bucketInfo[j]);
      }
      QEXOsapiHeap_freeArray(info->bucketInfo);
      info->bucketInfo = nullptr;
      return nullptr;
    }
    bytes += static_cast<size_t>(info->bucketInfo[i]->memoryConsumption);
  }
  // The sum is kept in size_t and capped, so a huge list reports INT32_MAX rather than a negative
  // number.
  info->memoryConsumption = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
  return info;
}

}  // namespace

int REDAHashedSkiplist_hashInt(const void *key, int32_t bucketCount) { return wordSum<1>(key, bucketCount); }
int REDAHashedSkiplist_hashDoubleInt(const void *key, int32_t bucketCount) { return wordSum<2>(key, bucketCount); }
int REDAHashedSkiplist_hashTripleInt(const void *key, int32_t bucketCount) { return wordSum<3>(key, bucketCount); }
int REDAHashedSkiplist_hashQuadInt(const void *key, int32_t bucketCount) { return wordSum<4>(key, bucketCount); }
int REDAHashedSkiplist_hashQuintInt(const void *key, int32_t bucketCount) { return wordSum<5>(key, bucketCount); }

// Builds all the buckets up front; bucketCount and hashFnc are set here and not changed by the
// other functions. Returns null on bad arguments or when an allocation fails, with nothing left
// allocated.
REDAHashedSkiplist *REDAHashedSkiplist_new(REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                                           const REDAHashDefinition *hashDefinition) {
  const char *const METHOD = "REDAHashedSkiplist_new";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD,
                      desc == ((void *)0) || desc->nodeCreateFnc == ((void *)0) ||
                          desc->nodeDestroyFnc == ((void *)0) || compareFnc == ((void *)0),
                      return nullptr);
  REDAHashedSkiplist *list = nullptr;
  if (QEXOsapiHeap_allocateStructure(&list, "struct REDAHashedSkiplist") == nullptr) {
    return nullptr;
  }
  new (list) REDAHashedSkiplist();
  // Hashing is used only with a function and at least 4 buckets. A definition asking for 3
  // buckets, like a null one, gives a single plain skiplist.
  if (hashDefinition != nullptr && hashDefinition->bucketCount >= 4 && hashDefinition->hashFnc != nullptr) {
    list->bucketCount = hashDefinition->bucketCount;
    list->hashFnc = hashDefinition->hashFnc;
  } else {
    list->bucketCount = 1;
    list->hashFnc = nullptr;
  }
  if (QEXOsapiHeap_allocateArray(&list->hashBucket, static_cast<size_t>(list->bucketCount),
                                 "struct REDASkiplist *") == nullptr) {
    releaseList(list, 0);
    return nullptr;
  }
  for (int32_t i = 0; i < list->bucketCount; ++i) {
    // Each bucket is told its own index i, which iteration later needs to find the bucket that
    // follows.
    list->hashBucket[i] = REDASkiplist_new(desc, compareFnc, nullptr, i, 0);
    if (list->hashBucket[i] == nullptr) {
      QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_CREATION_FAILURE_s, "hashBucket");
      // If bucket i failed, entries 0 to i - 1 exist and are the ones released.
      releaseList(list, i);
      return nullptr;
    }
  }
  return list;
}

void REDAHashedSkiplist_delete(REDAHashedSkiplist *list) {
  if (list == nullptr) {
    return;
  }
  releaseList(list, list->bucketCount);
}

// Empties the buckets but keeps them, so the list can be filled again at once.
void REDAHashedSkiplist_clear(REDAHashedSkiplist *list) {
  if (list == nullptr) {
    return;
  }
  for (int32_t i = 0; i < list->bucketCount; ++i) {
    REDASkiplist_clear(list->hashBucket[i]);
  }
  list->nodeCount.store(0, std::memory_order_relaxed);
}

// Returns the node for userData, new or already present, or null on failure, in which case
// alreadyExists is left unwritten.
REDASkiplistNode *REDAHashedSkiplist_assertNodeEA(REDAHashedSkiplist *list, int *alreadyExists, void *userData,
                                                  uint8_t userFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_assertNodeEA",
                      (list==((void *)0)) || (userData==((void *)0)), return nullptr);
  const int bucket = bucketOf(list, userData);
  int existed = 0;
  // The bucket number goes along with the insert because deleteNode and gotoNextNode later read it
  // from the node instead of hashing again.
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(list->hashBucket[bucket], &existed, userData, bucket, userFlag);
  if (node != nullptr) {
    if (!existed) {
      // A separate load and store, not one atomic increment: two writers at the same time could
      // lose a count, so callers must let one writer in at a time. The atomic type still lets
      // other threads read the total.
      list->nodeCount.store(list->nodeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    if (alreadyExists != nullptr) {
      *alreadyExists = existed;
    }
  }
  return node;
}

// The total drops here, when the node is unlinked, and not in deleteNode. The caller holds the
// returned node until it passes it to deleteNode; null means nothing was removed.
REDASkiplistNode *REDAHashedSkiplist_removeNodeEA(REDAHashedSkiplist *list, const void *searchUserData) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_removeNodeEA",
                      (list==((void *)0)) || (searchUserData==((void *)0)), return nullptr);
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(list->hashBucket[bucketOf(list, searchUserData)], searchUserData);
  if (node != nullptr) {
    list->nodeCount.store(list->nodeCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  }
  return node;
}

// Takes a node already unlinked by removeNodeEA and leaves nodeCount alone.
void REDAHashedSkiplist_deleteNode(REDAHashedSkiplist *list, REDASkiplistNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_deleteNode",
                      (list==((void *)0)) || (node==((void *)0)), return);
  // The index picks the bucket that frees the node, so one outside the array is refused before it
  // is used.
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_deleteNode",
                      node->bucketIndex < 0 || node->bucketIndex >= list->bucketCount, return);
  REDASkiplist_freeNode(list->hashBucket[node->bucketIndex], node);
}

// Searches just the bucket the key hashes to, so answer and found say nothing about nodes in other
// buckets.
void REDAHashedSkiplist_findNode(REDAHashedSkiplist *list, REDASkiplistNode **answer, int *found,
                                 const void *searchKey) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_findNode",
                      list == ((void *)0) || answer == ((void *)0) || searchKey == ((void *)0), return);
  REDASkiplist_findNode(list->hashBucket[bucketOf(list, searchKey)], answer, found, searchKey);
}

// Gives the head of bucket 0 rather than a real node, so a walk starts here and calls gotoNextNode
// before reading any data.
void REDAHashedSkiplist_gotoTopNode(REDAHashedSkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_gotoTopNode",
                      list==((void *)0) || node==((void *)0), return);
  *node = list->hashBucket[0]->head;
}

// Walks bucket by bucket, so nodes follow the compare order within a bucket but not across the
// whole list.
int REDAHashedSkiplist_gotoNextNode(REDAHashedSkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_gotoNextNode",
                      list==((void *)0) || node==((void *)0) || *node==((void *)0), return 0);
  REDASkiplistNode *following = (*node)->forward[0].load(std::memory_order_acquire);
  if (following != nullptr) {
    *node = following;
    return 1;
  }
  // Empty buckets are skipped: with 4 buckets and nodes only in 0 and 3, the last node of bucket 0
  // leads to the first of bucket 3. At the end the node becomes null and must not be passed in
  // again.
  for (int32_t i = (*node)->bucketIndex + 1; i < list->bucketCount; ++i) {
    following = firstNode(list->hashBucket[i]);
    if (following != nullptr) {
      *node = following;
      return 1;
    }
  }
  *node = nullptr;
  return 0;
}

// Returns the kept total without visiting the buckets, or -1 for a null list.
int32_t REDAHashedSkiplist_getNodeCount(const REDAHashedSkiplist *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplist_getNodeCount", list == ((void *)0), return -1);
  return list->nodeCount.load(std::memory_order_relaxed);
}

REDAHashedSkiplistInfo *REDAHashedSkiplistInfo_new(REDAHashedSkiplist *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplistInfo_new", list==((void *)0), return nullptr);
  REDAHashedSkiplistInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDAHashedSkiplistInfo") == nullptr) {
    return nullptr;
  }
  if (fillInfo(list, info) == nullptr) {
    QEXOsapiHeap_freeStructure(info);
    return nullptr;
  }
  return info;
}

// Fills a structure the caller provides, whereas the new function allocates one. The bucketInfo
// array and its entries come from the heap in both cases.
REDAHashedSkiplistInfo *REDAHashedSkiplistInfo_init(REDAHashedSkiplist *list, REDAHashedSkiplistInfo *info) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplistInfo_new",
                      list==((void *)0) || info==((void *)0), return nullptr);
  return fillInfo(list, info);
}

void REDAHashedSkiplistInfo_print(const REDAHashedSkiplistInfo *info, int32_t indent) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplistInfo_print", info==((void *)0), return);
  REDAString_printSpaces(indent);
  QEXLog_printf("HASHEDSKIPLISTINFO FOR LIST 0x%p\n", static_cast<void *>(info->list));
  REDAString_printSpaces(indent);
  QEXLog_printf("  number of nodes        : %d\n", info->nodeCount);
  REDAString_printSpaces(indent);
  QEXLog_printf("  number of buckets      : %d\n", info->bucketCount);
  REDAString_printSpaces(indent);
  QEXLog_printf("    (nodes@bucket :");
  // Only buckets with nodes are listed: " 3@5" means three nodes in bucket 5.
  for (int32_t i = 0; info->bucketInfo != nullptr && i < info->bucketCount; ++i) {
    if (info->bucketInfo[i] != nullptr && info->bucketInfo[i]->nodeCount > 0) {
      QEXLog_printf(" %d@%d", info->bucketInfo[i]->nodeCount, i);
    }
  }
  QEXLog_printf(")\n");
  REDAString_printSpaces(indent);
  QEXLog_printf("  memory consumption     : %d bytes (list overhead and current nodes)\n", info->memoryConsumption);
}

// Frees the structure itself as well as its bucket entries, so it suits an info from
// REDAHashedSkiplistInfo_new and not one placed on the stack.
void REDAHashedSkiplistInfo_delete(REDAHashedSkiplistInfo *info) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAHashedSkiplistInfo_delete", info==((void *)0), return);
  if (info->bucketInfo != nullptr) {
    for (int32_t i = 0; i < info->bucketCount; ++i) {
      if (info->bucketInfo[i] != nullptr) {
        REDASkiplistInfo_delete(info->bucketInfo[i]);
      }
    }
    QEXOsapiHeap_freeArray(info->bucketInfo);
  }
  QEXOsapiHeap_freeStructure(info);
}
