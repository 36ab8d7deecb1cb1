// Hashed skip lists: one ordered container spread over an array of buckets, each an ordinary skip
// list. A key is hashed to its bucket, then looked up in that bucket's list. Fewer than four
// buckets are not worth hashing: such a list is a single skip list and never hashes.
//
// As for the skip list, operations ending in EA change the list under the owner's lock, and finds
// and forward walks may run without it (each bucket follows the skip list's link-order rules).
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/skiplist.h"

// Submodule bit of the hashed skip lists in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_HASHED_SKIPLIST = 0x400;

// A hash function: the bucket of a key, 0 to bucketCount - 1.
typedef int (*REDAHashFunction)(const void *key, int32_t bucketCount);

// Given by a list's creator and copied into the list.
struct REDAHashDefinition {
  REDAHashFunction hashFnc;
  int32_t bucketCount;
};

struct REDAHashedSkiplist {
  REDASkiplist **hashBucket;         // bucketCount lists; the head of bucket i carries bucketIndex i
  REDAHashFunction hashFnc;          // null with a single bucket
  int32_t bucketCount;               // 1, or the definition's count when that is 4 or more
  std::atomic<int32_t> nodeCount;    // user nodes over all buckets
};

// A diagnostic snapshot of a hashed list: one skip-list snapshot per bucket.
struct REDAHashedSkiplistInfo {
  REDAHashedSkiplist *list;
  int32_t nodeCount;
  int32_t bucketCount;
  REDASkiplistInfo **bucketInfo;
  int32_t memoryConsumption;
};

REDAHashedSkiplist *REDAHashedSkiplist_new(REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                                           const REDAHashDefinition *hashDefinition);
void REDAHashedSkiplist_delete(REDAHashedSkiplist *list);
void REDAHashedSkiplist_clear(REDAHashedSkiplist *list);
REDASkiplistNode *REDAHashedSkiplist_assertNodeEA(REDAHashedSkiplist *list, int *alreadyExists, void *userData,
                                                  uint8_t userFlag);
REDASkiplistNode *REDAHashedSkiplist_removeNodeEA(REDAHashedSkiplist *list, const void *searchUserData);
// Gives a node unlinked by REDAHashedSkiplist_removeNodeEA back to its bucket's allocator.
void REDAHashedSkiplist_deleteNode(REDAHashedSkiplist *list, REDASkiplistNode *node);
// Searches the key's bucket: answer = the equal node, else the first node of that bucket ordered
// after the key, else null; found (may be null) = 1 only for an equal node.
void REDAHashedSkiplist_findNode(REDAHashedSkiplist *list, REDASkiplistNode **answer, int *found,
                                 const void *searchKey);
// A full walk visits bucket 0's nodes in key order, then bucket 1's, and so on.
void REDAHashedSkiplist_gotoTopNode(REDAHashedSkiplist *list, REDASkiplistNode **node);
int REDAHashedSkiplist_gotoNextNode(REDAHashedSkiplist *list, REDASkiplistNode **node);
int32_t REDAHashedSkiplist_getNodeCount(const REDAHashedSkiplist *list);

REDAHashedSkiplistInfo *REDAHashedSkiplistInfo_new(REDAHashedSkiplist *list);
REDAHashedSkiplistInfo *REDAHashedSkiplistInfo_init(REDAHashedSkiplist *list, REDAHashedSkiplistInfo *info);
void REDAHashedSkiplistInfo_print(const REDAHashedSkiplistInfo *info, int32_t indent);
void REDAHashedSkiplistInfo_delete(REDAHashedSkiplistInfo *info);

// Word-sum hashes of 1 to 5 key words: the 32-bit sum taken as signed, its signed remainder by the
// bucket count, made non-negative.
int REDAHashedSkiplist_hashInt(const void *key, int32_t bucketCount);
int REDAHashedSkiplist_hashDoubleInt(const void *key, int32_t bucketCount);
int REDAHashedSkiplist_hashTripleInt(const void *key, int32_t bucketCount);
int REDAHashedSkiplist_hashQuadInt(const void *key, int32_t bucketCount);
int REDAHashedSkiplist_hashQuintInt(const void *key, int32_t bucketCount);
