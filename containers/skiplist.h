// Skip lists: the ordered container of the core. A list holds user-data pointers in the order of a
// compare function, without duplicates; it never owns the listed objects, only its nodes, which it
// makes and gives back through the callbacks of a shared description so that many lists can draw
// their nodes from the same per-level pools.
//
// Operations whose names end in EA change the list; the caller holds the lock that guards the
// list's owner. The list has no lock of its own. Forward searches and walks (findNode,
// gotoTopNode, gotoNextNode) may run without that lock while one change runs, as long as the owner
// keeps every unlinked node in memory while such a reader may stand on it: links are atomic words,
// a new node is complete before a predecessor points to it and is linked at level 0 first, and a
// removed node keeps its own links.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/log.h"

// Submodule bit of the skip lists in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_SKIPLIST = 0x200;

// The value of REDASkiplist::magic while a list is initialised.
constexpr int32_t REDA_SKIPLIST_MAGIC = 0x7344;
// The highest level any node may have.
constexpr int REDA_SKIPLIST_LEVEL_MAX = 31;

// Two-argument compare: the node's user data first, the caller's search argument second; negative,
// 0 or positive.
typedef int (*REDASkiplistCompareFunction)(const void *nodeUserData, const void *searchArgument);
// The same with the list's compare user data as third argument.
typedef int (*REDASkiplistCompareWithUserDataFunction)(const void *nodeUserData, const void *searchArgument,
                                                       void *compareUserData);

struct REDASkiplistNode {
  void *userData;      // the listed object; for the head, the value given at initialisation
  int8_t level;        // index of the node's highest forward link
  uint8_t userFlag;    // stored, never interpreted
  int32_t bucketIndex; // the bucket of a hashed skip list that holds the node; 0 in plain lists
  // The level-0 predecessor (the head for the first node, null for the head). Written and read
  // only under the owner's lock.
  REDASkiplistNode *backward;
  // level + 1 forward links; forward[i] is the next node at level i, null at the end.
  std::atomic<REDASkiplistNode *> forward[];
};

// Bytes of a node of the given level: the fixed fields and level + 1 links.
constexpr size_t REDASkiplistNode_getSize(int level) {
  return offsetof(REDASkiplistNode, forward) + static_cast<size_t>(level + 1) * sizeof(std::atomic<REDASkiplistNode *>);
}
static_assert(std::atomic<REDASkiplistNode *>::is_always_lock_free);

// Node memory for a node of the given level, or null.
typedef void *(*REDASkiplistNodeCreateFunction)(uint8_t level, void *nodeCreateParam);
// Gives a node's memory back.
typedef void (*REDASkiplistNodeDestroyFunction)(void *nodeDestroyParam, REDASkiplistNode *node);
// Chooses the level of a new node from the maximum level and the node count before the insertion.
typedef int8_t (*REDASkiplistLevelFunction)(void *levelParam, uint8_t maximumLevel, int32_t nodeCount);

// The node allocator and level choice shared by every list created with it; it outlives them.
struct REDASkiplistDescription {
  REDASkiplistNodeCreateFunction nodeCreateFnc;
  void *nodeCreateParam;
  REDASkiplistNodeDestroyFunction nodeDestroyFnc;
  void *nodeDestroyParam;
  REDASkiplistLevelFunction levelFnc;  // null selects REDASkiplist_getRandomLevel
  void *levelParam;
  int8_t maximumLevel;  // the head's level; 1 to 31 for the default allocators
};

struct REDASkiplist {
  int32_t magic;                     // REDA_SKIPLIST_MAGIC while initialised, else 0
  std::atomic<int32_t> nodeCount;    // user nodes; a momentary value when read without the lock
  REDASkiplistNode *head;            // made at initialisation with the description's maximum level
  REDASkiplistNode *last;            // the last user node, the head once emptied, null before the first insertion
  REDASkiplistDescription *_desc;    // not owned
  REDASkiplistCompareFunction compareFnc;
  std::atomic<int8_t> level;         // highest level linked from the head (0 when empty)
  REDASkiplistCompareWithUserDataFunction compareWithUserDataFnc;
  void *compareUserData;
  int32_t fastCompare;               // 1 when compareFnc is a built-in word compare, evaluated inline
};

// A diagnostic snapshot of one list.
struct REDASkiplistInfo {
  REDASkiplist *list;
  int32_t nodeCount;
  int32_t nodesAtLevel[REDA_SKIPLIST_LEVEL_MAX + 1];
  int32_t level;
  int32_t maximumLevel;
  int32_t memoryConsumption;  // bytes of the list structure, its head and its current nodes
};

void REDASkiplistDescription_init(REDASkiplistDescription *desc, int8_t maximumLevel,
                                  REDASkiplistNodeCreateFunction nodeCreateFnc, void *nodeCreateParam,
                                  REDASkiplistNodeDestroyFunction nodeDestroyFnc, void *nodeDestroyParam,
                                  REDASkiplistLevelFunction levelFnc, void *levelParam);
// The description's maximum level.
int8_t REDASkiplistDescription_getMaxLevel(const REDASkiplistDescription *desc);

int REDASkiplist_init(REDASkiplist *list, REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                      void *headUserData, int32_t headBucketIndex, uint8_t headFlag);
int REDASkiplist_initWithUserDataCompare(REDASkiplist *list, REDASkiplistDescription *desc,
                                         REDASkiplistCompareWithUserDataFunction compareWithUserDataFnc,
                                         void *compareUserData, void *headUserData, int32_t headBucketIndex,
                                         uint8_t headFlag);
REDASkiplist *REDASkiplist_new(REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                               void *headUserData, int32_t headBucketIndex, uint8_t headFlag);
REDASkiplist *REDASkiplist_newWithUserDataCompare(REDASkiplistDescription *desc,
                                                  REDASkiplistCompareWithUserDataFunction compareWithUserDataFnc,
                                                  void *compareUserData, void *headUserData,
                                                  int32_t headBucketIndex, uint8_t headFlag);
int REDASkiplist_isInitialized(const REDASkiplist *list);
// Destroys every node, the head included, and zeroes the list; the user objects are not touched.
void REDASkiplist_finalize(REDASkiplist *list);
void REDASkiplist_delete(REDASkiplist *list);
// Destroys every user node; the list stays initialised and empty.
void REDASkiplist_clear(REDASkiplist *list);

// Inserts a node for userData, or returns the node that holds an equal key (alreadyExists 1, the
// list unchanged). Null when no node could be made. alreadyExists is written only with a node.
REDASkiplistNode *REDASkiplist_assertNodeEA(REDASkiplist *list, int *alreadyExists, void *userData,
                                            int32_t bucketIndex, uint8_t userFlag);
// Appends a node for userData, which the caller guarantees orders after every listed node.
REDASkiplistNode *REDASkiplist_addNonExistingNodeAtEndEA(REDASkiplist *list, void *userData, int32_t bucketIndex,
                                                         uint8_t userFlag);
// Unlinks the node equal to searchKey and returns it (its links left as they were), or null. The
// caller gives it back with REDASkiplist_freeNode once no reader can stand on it.
REDASkiplistNode *REDASkiplist_removeNodeEA(REDASkiplist *list, const void *searchKey);
// As REDASkiplist_removeNodeEA, but only when the node equal to searchKey holds userData: null,
// the list unchanged, when no node is equal or the equal node holds other data. One walk, where a
// find followed by a removal takes two.
REDASkiplistNode *REDASkiplist_removeNodeOfUserDataEA(REDASkiplist *list, const void *searchKey,
                                                      const void *userData);
void REDASkiplist_freeNode(REDASkiplist *list, REDASkiplistNode *node);
// answer = the node equal to searchKey, else the first node ordered after it, else null; found (may
// be null) = 1 only for an equal node.
void REDASkiplist_findNode(REDASkiplist *list, REDASkiplistNode **answer, int *found, const void *searchKey);

void REDASkiplist_gotoTopNode(REDASkiplist *list, REDASkiplistNode **node);
int REDASkiplist_gotoNextNode(REDASkiplist *list, REDASkiplistNode **node);
// Backward navigation runs under the owner's lock.
int REDASkiplist_gotoPreviousNode(REDASkiplist *list, REDASkiplistNode **node);
int REDASkiplist_gotoLastNode(REDASkiplist *list, REDASkiplistNode **node);
int32_t REDASkiplist_getNodeCount(const REDASkiplist *list);
int8_t REDASkiplist_getLevel(const REDASkiplist *list);
// The maximum level that suits a list of at most expectedNodeCount nodes (<= 0: unlimited).
uint8_t REDASkiplist_getOptimumMaximumLevel(int32_t expectedNodeCount);

REDASkiplistNode *REDASkiplistNode_new(REDASkiplist *list, int8_t level, void *userData, int32_t bucketIndex,
                                       uint8_t userFlag);
// Each further level with probability 1/2, never above maximumLevel nor floor(log2(nodeCount)).
int8_t REDASkiplist_getRandomLevel(void *levelParam, uint8_t maximumLevel, int32_t nodeCount);

// A list of records ordered by a key at a fixed offset within the record: the compares read the
// key bytes at that offset (with memcpy), so a search passes the address of a bare key shifted
// back by the offset, and needs no record.
template <size_t OFFSET>
inline const void *REDASkiplist_searchKey(const void *key) {
  return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(key) - OFFSET);
}
// The key of such a record (or of a search key made as above).
template <typename Key, size_t OFFSET>
inline Key REDASkiplist_keyAt(const void *record) {
  Key key;
  std::memcpy(&key, reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(record) + OFFSET), sizeof key);
  return key;
}

REDASkiplistInfo *REDASkiplistInfo_new(REDASkiplist *list);
void REDASkiplistInfo_print(const REDASkiplistInfo *info, int32_t indent);
void REDASkiplistInfo_delete(REDASkiplistInfo *info);
