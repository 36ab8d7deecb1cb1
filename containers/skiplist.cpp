/*
 * Implements an ordered skip list whose nodes carry caller-owned user data, with creation and
 * destruction of nodes delegated to the functions of a description. Inserts and removals first
 * walk from the head's top level down, recording the last node passed on each level, then relink
 * those predecessors; lookups take the same walk but may stop early. Forward links are published
 * with release stores and read with acquire loads, so a walk can follow them while one writer
 * changes the list. Writers must be serialised by the caller, because the count, the last pointer
 * and the backward links are updated in separate steps.
 */
#include "containers/skiplist.h"

#include <cstring>
#include <new>

#include "containers/ordered_data_type.h"
#include "containers/string.h"
#include "containers/thread_counters.h"
#include "platform/heap.h"
#include "platform/time_utility.h"

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_SKIPLIST;

using Node = REDASkiplistNode;

// The acquire load pairs with the release stores that link a node, so a walk that sees the pointer
// also sees the user data and forward links written before it was published.
inline Node *next(const Node *node, int i) { return node->forward[i].load(std::memory_order_acquire); }

// The built-in unsigned word compares, evaluated inline: words in host order from the start of
// both values, word 0 most significant, exactly -1, 0 or 1.
template <int WORDS>
struct WordCompare {
  // Copying through memcpy lets keys sit at any alignment. The first differing word decides: {1,
  // 9} against {2, 0} gives -1 without looking at the second word. Only the first 4 * WORDS bytes
  // count, so user data may hold more after its key.
  int operator()(const void *a, const void *b) const {
    const unsigned char *pa = static_cast<const unsigned char *>(a);
    const unsigned char *pb = static_cast<const unsigned char *>(b);
    for (int i = 0; i < WORDS; ++i) {
      uint32_t x;
      uint32_t y;
      std::memcpy(&x, pa + 4 * i, 4);
      std::memcpy(&y, pb + 4 * i, 4);
      if (x != y) {
        return x > y ? 1 : -1;
      }
    }
    return 0;
  }
};

// Wraps a plain compare function as a functor, so that the same search template serves inlined and
// called compares.
struct CalledCompare {
  REDASkiplistCompareFunction fnc;
  int operator()(const void *a, const void *b) const { return fnc(a, b); }
};

// As CalledCompare, with the user data pointer given at initialisation passed as a third argument
// on every comparison.
struct CalledUserDataCompare {
  REDASkiplistCompareWithUserDataFunction fnc;
  void *userData;
  int operator()(const void *a, const void *b) const { return fnc(a, b, userData); }
};

// The number of key words of a built-in compare that the search evaluates inline, 0 for others.
int inlineWordCount(REDASkiplistCompareFunction compareFnc) {
  // The function's address is what identifies a built-in compare. A different function with the
  // same behaviour gives 0 here and is called through its pointer, which yields the same order at
  // a higher cost.
  if (compareFnc == REDAOrderedDataType_compareUInt) {
    return 1;
  }
  if (compareFnc == REDAOrderedDataType_compareDoubleUInt) {
    return 2;
  }
  if (compareFnc == REDAOrderedDataType_compareTripleUInt) {
    return 3;
  }
  if (compareFnc == REDAOrderedDataType_compareQuadUInt) {
    return 4;
  }
  if (compareFnc == REDAOrderedDataType_compareSextUInt) {
    return 6;
  }
  return 0;
}

// The walk from the top level down. With the path (assert and remove), update[i] gets the last
// node passed at each level; the candidate after level 0 (possibly null) is returned with the
// last comparison result in *c. Without it (find), the walk stops at the first equal node at
// whatever level.
template <bool kPath, typename Compare>
Node *search(const REDASkiplist *list, Node **update, int *c, const void *key, Compare compare) {
  // The comparison takes the node first and the key second, so a negative result means the node
  // lies before the key and the walk moves on. With nodes 10, 20, 30 and key 25, the walk passes
  // 10 and 20 and ends with 30 as candidate and 1 in *c. An empty list returns null with -1, the
  // initial result.
  Node *current = list->head;
  Node *x = nullptr;
  int result = -1;
  for (int i = list->level.load(std::memory_order_acquire); i >= 0; --i) {
    for (x = next(current, i); x != nullptr; x = next(current, i)) {
      result = compare(x->userData, key);
      if constexpr (!kPath) {
        // A match on an upper level is final for a lookup, since no predecessors are needed. A
        // path walk must go on down to level 0, or update would lack the lower levels.
        if (result == 0) {
          *c = 0;
          return x;
        }
      }
      // An equal node also stops the advance, so current stays strictly before the key. This is
      // what makes update[i] the predecessor of a matching node, ready for unlinking.
      if (result >= 0) {
        break;
      }
      current = x;
    }
    if constexpr (kPath) {
      update[i] = current;
    }
  }
  *c = result;
  return x;
}

// Runs the walk with the comparison the list was initialised for.
template <typename Walk>
Node *withCompare(const REDASkiplist *list, Walk walk) {
  // The compare is chosen once per walk, outside the loop, and each case instantiates its own
  // search. fastCompare is set by REDASkiplist_init when inlineWordCount is not 0, so the default
  // case is a fallback to the called forms.
  if (list->fastCompare) {
    switch (inlineWordCount(list->compareFnc)) {
      case 1: return walk(WordCompare<1>());
      case 2: return walk(WordCompare<2>());
      case 3: return walk(WordCompare<3>());
      case 4: return walk(WordCompare<4>());
      case 6: return walk(WordCompare<6>());
      default: break;
    }
  }
  if (list->compareWithUserDataFnc != nullptr) {
    return walk(CalledUserDataCompare{list->compareWithUserDataFnc, list->compareUserData});
  }
  return walk(CalledCompare{list->compareFnc});
}

// Fills update from level 0 up to the list's current level. Entries above that are left unset, and
// linkNewNode fills those it needs.
Node *walkPath(const REDASkiplist *list, Node **update, int *c, const void *key) {
  return withCompare(list, [&](auto compare) { return search<true>(list, update, c, key, compare); });
}

// Passes no update array, which the pathless search never touches.
Node *walkFind(const REDASkiplist *list, int *c, const void *key) {
  return withCompare(list, [&](auto compare) { return search<false>(list, nullptr, c, key, compare); });
}

// Picks the top level of a new node from the description's level function, or from the built-in
// random one when none is given. The upper clamp keeps the level inside the callers' update arrays
// of REDA_SKIPLIST_LEVEL_MAX + 1 entries. It does not enforce the description's own maximum:
// REDASkiplistNode_new refuses a level above that, and the insertion then fails.
inline int8_t chooseLevel(REDASkiplist *list) {
  const REDASkiplistDescription *desc = list->_desc;
  const int32_t count = list->nodeCount.load(std::memory_order_relaxed);
  int level = desc->levelFnc != nullptr
                  ? desc->levelFnc(desc->levelParam, static_cast<uint8_t>(desc->maximumLevel), count)
                  : REDASkiplist_getRandomLevel(nullptr, static_cast<uint8_t>(desc->maximumLevel), count);
  if (level > REDA_SKIPLIST_LEVEL_MAX) {
    level = REDA_SKIPLIST_LEVEL_MAX;
  }
  // A node of a negative level would have no link at all and could never be reached.
  if (level < 0) {
    level = 0;
  }
  return static_cast<int8_t>(level);
}

// Links a new node of the chosen level after the recorded predecessors (steps shared by insert and
// append). The node is made before the list level is raised: a level that the node cannot have
// (one above the head's) must not become the list's, or every later walk would read past the head.
Node *linkNewNode(REDASkiplist *list, Node **update, void *userData, int32_t bucketIndex, uint8_t userFlag,
                  const char *method) {
  // update must hold the predecessors for every level up to the list's current one. When the node
  // cannot be made, null is returned before anything in the list has changed.
  const int8_t level = chooseLevel(list);
  Node *node = REDASkiplistNode_new(list, level, userData, bucketIndex, userFlag);
  if (node == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_CREATION_FAILURE_s, "node");
    return nullptr;
  }
  const int8_t listLevel = list->level.load(std::memory_order_relaxed);
  if (level > listLevel) {
    // The walk did not visit these levels, as no node reaches them yet; the head is the
    // predecessor there. For a list at level 1 and a node of level 3, update[2] and update[3]
    // become the head.
    for (int i = listLevel + 1; i <= level; ++i) {
      update[i] = list->head;
    }
    // Raised before a taller node is linked, so a reader never misses a top link.
    list->level.store(level, std::memory_order_release);
  }
  // The node's own links first: no reader can reach it yet.
  for (int i = 0; i <= level; ++i) {
    // The successor's backward link moves to the new node only if it pointed at this predecessor.
    // On an upper level the two may have other nodes between them, and then the successor's
    // backward link must stay as it is.
    Node *successor = update[i]->forward[i].load(std::memory_order_relaxed);
    node->forward[i].store(successor, std::memory_order_relaxed);
    if (successor != nullptr && successor->backward == update[i]) {
      successor->backward = node;
    }
  }
  // Then the predecessors, level 0 first; each store publishes the complete node.
  for (int i = 0; i <= level; ++i) {
    update[i]->forward[i].store(node, std::memory_order_release);
  }
  node->backward = update[0];
  // The node becomes the last one when the list was empty or when its level 0 predecessor was the
  // last. With 10 and 20 held, adding 30 moves last, while adding 15 has 10 as predecessor and
  // leaves it. After the removal of a sole node, last is the head, which the second test covers.
  if (list->last == nullptr || list->last == update[0]) {
    list->last = node;
  }
  // A separate load and store, not an atomic increment: two writers at once could lose a count.
  list->nodeCount.store(list->nodeCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return node;
}

// Shared start of both initialisations.
int initCommon(REDASkiplist *list, REDASkiplistDescription *desc, void *headUserData, int32_t headBucketIndex,
               uint8_t headFlag) {
  // Must come before the head is made, since REDASkiplistNode_new takes the level limit and the
  // create function from list->_desc. The pointer is kept, not a copy, so the description has to
  // outlive the list.
  list->_desc = desc;
  list->level.store(0, std::memory_order_relaxed);
  list->last = nullptr;
  list->nodeCount.store(0, std::memory_order_relaxed);
  // The head gets the maximum level so that it has a forward link for every level a node may
  // reach. It is a node like the others but is not counted in nodeCount.
  list->head = REDASkiplistNode_new(list, desc->maximumLevel, headUserData, headBucketIndex, headFlag);
  if (list->head == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDASkiplist_init", &QEX_LOG_CREATION_FAILURE_s,
                "head");
    return 0;
  }
  // Set last, so that a list whose head could not be made is not marked as initialised.
  list->magic = REDA_SKIPLIST_MAGIC;
  return 1;
}

// Releases the list structure alone; nodes must have been destroyed before.
void freeList(REDASkiplist *list) {
  list->~REDASkiplist();
  QEXOsapiHeap_freeStructure(list);
}

// A zeroed list from the heap, initialised by init; null (logged) when that fails.
template <typename Init>
REDASkiplist *newList(Init init) {
  REDASkiplist *list = nullptr;
  if (QEXOsapiHeap_allocateStructure(&list, "struct REDASkiplist") == nullptr) {
    return nullptr;
  }
  // Constructs the object in the heap memory, which starts the lifetime of its atomic members
  // before init stores into them.
  new (list) REDASkiplist();
  if (!init(list)) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDASkiplist_new", &QEX_LOG_INIT_FAILURE_s, "list");
    freeList(list);
    return nullptr;
  }
  return list;
}

// Destroys every user node of an initialised list (following forward[0], the next link read first).
void destroyUserNodes(REDASkiplist *list) {
  // Leaves the head's forward links pointing at destroyed nodes, so the caller must reset them or
  // free the head next.
  Node *node = list->head->forward[0].load(std::memory_order_relaxed);
  while (node != nullptr) {
    Node *following = node->forward[0].load(std::memory_order_relaxed);
    REDASkiplist_freeNode(list, node);
    node = following;
  }
}

}  // namespace

// Stores the values unchecked; the list initialisers later refuse a description without a create
// or destroy function. levelFnc may be null, which selects the random level.
void REDASkiplistDescription_init(REDASkiplistDescription *desc, int8_t maximumLevel,
                                  REDASkiplistNodeCreateFunction nodeCreateFnc, void *nodeCreateParam,
                                  REDASkiplistNodeDestroyFunction nodeDestroyFnc, void *nodeDestroyParam,
                                  REDASkiplistLevelFunction levelFnc, void *levelParam) {
  desc->maximumLevel = maximumLevel;
  desc->nodeCreateFnc = nodeCreateFnc;
  desc->nodeCreateParam = nodeCreateParam;
  desc->nodeDestroyFnc = nodeDestroyFnc;
  desc->nodeDestroyParam = nodeDestroyParam;
  desc->levelFnc = levelFnc;
  desc->levelParam = levelParam;
}

int8_t REDASkiplistDescription_getMaxLevel(const REDASkiplistDescription *desc) {
  return desc != nullptr ? desc->maximumLevel : -1;
}

// compareFnc decides both the order and what counts as equal. It must return a negative, zero or
// positive value for (user data of a node, key), and its result for held nodes must not change
// while they are linked, or walks would miss them.
int REDASkiplist_init(REDASkiplist *list, REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                      void *headUserData, int32_t headBucketIndex, uint8_t headFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_init",
                      desc == ((void *)0) || desc->nodeCreateFnc == ((void *)0) ||
                          desc->nodeDestroyFnc == ((void *)0) || compareFnc == ((void *)0),
                      return 0);
  list->fastCompare = inlineWordCount(compareFnc) != 0 ? 1 : 0;
  list->compareFnc = compareFnc;
  list->compareWithUserDataFnc = nullptr;
  list->compareUserData = nullptr;
  return initCommon(list, desc, headUserData, headBucketIndex, headFlag);
}

int REDASkiplist_initWithUserDataCompare(REDASkiplist *list, REDASkiplistDescription *desc,
                                         REDASkiplistCompareWithUserDataFunction compareWithUserDataFnc,
                                         void *compareUserData, void *headUserData, int32_t headBucketIndex,
                                         uint8_t headFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_init",
                      desc == ((void *)0) || desc->nodeCreateFnc == ((void *)0) ||
                          desc->nodeDestroyFnc == ((void *)0) || compareWithUserDataFnc == ((void *)0),
                      return 0);
  // This form has no inline compare: withCompare skips the switch and calls the function with
  // compareUserData. That pointer is kept until finalisation, so what it refers to must stay valid
  // as long.
  list->fastCompare = 0;
  list->compareFnc = nullptr;
  list->compareWithUserDataFnc = compareWithUserDataFnc;
  list->compareUserData = compareUserData;
  return initCommon(list, desc, headUserData, headBucketIndex, headFlag);
}

REDASkiplist *REDASkiplist_new(REDASkiplistDescription *desc, REDASkiplistCompareFunction compareFnc,
                               void *headUserData, int32_t headBucketIndex, uint8_t headFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_new",
                      desc == ((void *)0) || desc->nodeCreateFnc == ((void *)0) ||
                          desc->nodeDestroyFnc == ((void *)0) || compareFnc == ((void *)0),
                      return nullptr);
  return newList([&](REDASkiplist *list) {
    return REDASkiplist_init(list, desc, compareFnc, headUserData, headBucketIndex, headFlag);
  });
}

REDASkiplist *REDASkiplist_newWithUserDataCompare(REDASkiplistDescription *desc,
                                                  REDASkiplistCompareWithUserDataFunction compareWithUserDataFnc,
                                                  void *compareUserData, void *headUserData,
                                                  int32_t headBucketIndex, uint8_t headFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_new",
                      desc == ((void *)0) || desc->nodeCreateFnc == ((void *)0) ||
                          desc->nodeDestroyFnc == ((void *)0) || compareWithUserDataFnc == ((void *)0),
                      return nullptr);
  return newList([&](REDASkiplist *list) {
    return REDASkiplist_initWithUserDataCompare(list, desc, compareWithUserDataFnc, compareUserData, headUserData,
                                                headBucketIndex, headFlag);
  });
}

int REDASkiplist_isInitialized(const REDASkiplist *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_isInitialized", list == ((void *)0), return 0);
  return list->magic == REDA_SKIPLIST_MAGIC ? 1 : 0;
}

// A null list or one without the magic value is left alone, so a second call does nothing.
void REDASkiplist_finalize(REDASkiplist *list) {
  if (list == nullptr || list->magic != REDA_SKIPLIST_MAGIC) {
    return;
  }
  // Nodes and head go first, while _desc is still set: REDASkiplist_freeNode returns without doing
  // anything once _desc is null, and the nodes would leak.
  destroyUserNodes(list);
  REDASkiplist_freeNode(list, list->head);
  list->magic = 0;
  list->nodeCount.store(0, std::memory_order_relaxed);
  list->head = nullptr;
  list->last = nullptr;
  list->_desc = nullptr;
  list->compareFnc = nullptr;
  list->level.store(0, std::memory_order_relaxed);
  list->compareWithUserDataFnc = nullptr;
  list->compareUserData = nullptr;
  list->fastCompare = 0;
}

// The finalisation skips a list that was already finalised, and the structure itself is then
// released either way.
void REDASkiplist_delete(REDASkiplist *list) {
  if (list == nullptr) {
    return;
  }
  REDASkiplist_finalize(list);
  freeList(list);
}

// Empties the list but keeps its head, description and compare, so it can be filled again at once.
// The nodes are destroyed while the head still links to them, so no walk may run during the call.
void REDASkiplist_clear(REDASkiplist *list) {
  if (list == nullptr || list->head == nullptr || list->_desc == nullptr) {
    return;
  }
  destroyUserNodes(list);
  // All the head's levels are reset, not just those up to the list level; a link left behind would
  // lead a later walk into a destroyed node.
  for (int i = 0; i <= list->head->level; ++i) {
    list->head->forward[i].store(nullptr, std::memory_order_release);
  }
  list->level.store(0, std::memory_order_release);
  list->nodeCount.store(0, std::memory_order_relaxed);
  list->last = nullptr;
}

// Looks up userData as the key and inserts it as the content when no equal node exists, so it must
// begin with, or be, what the compare function reads. If an equal node exists, that node is
// returned unchanged and the given userData, bucketIndex and userFlag are not stored; the caller
// still has its own record to deal with.
REDASkiplistNode *REDASkiplist_assertNodeEA(REDASkiplist *list, int *alreadyExists, void *userData,
                                            int32_t bucketIndex, uint8_t userFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_assertNodeEA", list == ((void *)0), return nullptr);
  Node *update[REDA_SKIPLIST_LEVEL_MAX + 1];
  int c = 0;
  Node *candidate = walkPath(list, update, &c, userData);
  // The null test matters as well as c: the result describes the last comparison made, and a match
  // needs an actual node.
  if (c == 0 && candidate != nullptr) {
    if (alreadyExists != nullptr) {
      *alreadyExists = 1;
    }
    return candidate;
  }
  // On failure null is returned and *alreadyExists is left as the caller set it.
  Node *node = linkNewNode(list, update, userData, bucketIndex, userFlag, "REDASkiplist_assertNodeEA");
  if (node != nullptr && alreadyExists != nullptr) {
    *alreadyExists = 0;
  }
  return node;
}

// Appends without any comparison. The caller guarantees that the key sorts after every held one:
// appending 15 behind 20 would break the order, and a later search for 15 would stop at 20 and
// report it absent.
REDASkiplistNode *REDASkiplist_addNonExistingNodeAtEndEA(REDASkiplist *list, void *userData, int32_t bucketIndex,
                                                         uint8_t userFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_addNonExistingNodeAtEndEA", list == ((void *)0),
                      return nullptr);
  Node *update[REDA_SKIPLIST_LEVEL_MAX + 1];
  Node *current = list->head;
  // Goes as far right as possible on each level, so update ends up with the last node of every
  // level, or the head where a level is empty.
  for (int i = list->level.load(std::memory_order_relaxed); i >= 0; --i) {
    for (Node *x = next(current, i); x != nullptr; x = next(current, i)) {
      current = x;
    }
    update[i] = current;
  }
  return linkNewNode(list, update, userData, bucketIndex, userFlag, "REDASkiplist_addNonExistingNodeAtEndEA");
}

namespace {

// Unlinks node, whose predecessors on every level the walk to it left in update.
void unlinkWalkedNode(REDASkiplist *list, Node **update, Node *node) {
  // Only the predecessors change, level 0 first; the node keeps its own links so that a reader
  // standing on it still moves on.
  const int listLevel = list->level.load(std::memory_order_relaxed);
  // The loop ends at the first level where the predecessor does not point at the node, which is
  // just above the node's own top level. For a node of level 1 in a list of level 3, levels 0 and
  // 1 are relinked and level 2 stops it.
  for (int i = 0; i <= listLevel && update[i]->forward[i].load(std::memory_order_relaxed) == node; ++i) {
    Node *successor = node->forward[i].load(std::memory_order_relaxed);
    update[i]->forward[i].store(successor, std::memory_order_release);
    if (successor != nullptr && successor->backward == node) {
      successor->backward = update[i];
    }
  }
  if (list->last == node) {
    // When the sole node goes, this sets last to the head, not to null; REDASkiplist_gotoLastNode
    // and REDASkiplist_gotoPreviousNode therefore test for the head.
    list->last = update[0];
  }
  list->nodeCount.store(list->nodeCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  int level = listLevel;
  // Drops levels that have become empty so that later walks do not start there. If the removed
  // node was alone on levels 2 and 3, a list level of 3 falls to 1. Level 0 is kept even when the
  // list is empty.
  while (level > 0 && list->head->forward[level].load(std::memory_order_relaxed) == nullptr) {
    --level;
  }
  if (level != listLevel) {
    list->level.store(static_cast<int8_t>(level), std::memory_order_release);
  }
}

}  // namespace

// Unlinks the node that equals searchKey and returns it without destroying it, or null when there
// is none. The caller reads what it needs from the node and then passes it to
// REDASkiplist_freeNode, once no walk can still be standing on it.
REDASkiplistNode *REDASkiplist_removeNodeEA(REDASkiplist *list, const void *searchKey) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_removeNodeEA", list == ((void *)0), return nullptr);
  Node *update[REDA_SKIPLIST_LEVEL_MAX + 1];
  int c = 0;
  Node *node = walkPath(list, update, &c, searchKey);
  if (c != 0 || node == nullptr) {
    return nullptr;
  }
  unlinkWalkedNode(list, update, node);
  return node;
}

REDASkiplistNode *REDASkiplist_removeNodeOfUserDataEA(REDASkiplist *list, const void *searchKey,
                                                      const void *userData) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_removeNodeOfUserDataEA", list == ((void *)0),
                      return nullptr);
  Node *update[REDA_SKIPLIST_LEVEL_MAX + 1];
  int c = 0;
  Node *node = walkPath(list, update, &c, searchKey);
  // An equal key is not enough here: the node must hold this very pointer. If the key was
  // meanwhile taken by another record, the list stays untouched and null is returned.
  if (c != 0 || node == nullptr || node->userData != userData) {
    return nullptr;
  }
  unlinkWalkedNode(list, update, node);
  return node;
}

// Hands the node to the description's destroy function without unlinking it; a node still in the
// list must be removed first. The list must not be finalised yet, as the destroy function is found
// through _desc.
void REDASkiplist_freeNode(REDASkiplist *list, REDASkiplistNode *node) {
  if (node == nullptr || list == nullptr || list->_desc == nullptr) {
    return;
  }
  list->_desc->nodeDestroyFnc(list->_desc->nodeDestroyParam, node);
}

// Without a match, *answer is the first node after the key, or null when the key lies past the
// end. With nodes 10, 20, 30, key 15 gives node 20 and found 0, and key 35 gives null. A caller
// that passes a null found cannot tell a match from such a successor.
void REDASkiplist_findNode(REDASkiplist *list, REDASkiplistNode **answer, int *found, const void *searchKey) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_findNode",
                      list == ((void *)0) || answer == ((void *)0) || searchKey == ((void *)0), return);
  ++REDAThreadCounters_g_own.keyLookups;
  int c = 0;
  *answer = walkFind(list, &c, searchKey);
  if (found != nullptr) {
    *found = (c == 0 && *answer != nullptr) ? 1 : 0;
  }
}

// Yields the head, which holds no element. A forward walk starts here and calls
// REDASkiplist_gotoNextNode before reading each node.
void REDASkiplist_gotoTopNode(REDASkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_gotoTopNode",
                      list==((void *)0) || node==((void *)0), return);
  *node = list->head;
}

// Returns 0 with *node null at the end of the list; a further call with that null fails the
// precondition.
int REDASkiplist_gotoNextNode(REDASkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_gotoNextNode",
                      list==((void *)0) || node==((void *)0) || *node==((void *)0), return 0);
  *node = next(*node, 0);
  return *node != nullptr ? 1 : 0;
}

// Returns 0 on reaching the head, with *node then set to the head, so the result must be checked
// before the node's user data is taken as an element.
int REDASkiplist_gotoPreviousNode(REDASkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_gotoPreviousNode",
                      list==((void *)0) || node==((void *)0) || *node==((void *)0), return 0);
  *node = (*node)->backward;
  return (*node != nullptr && *node != list->head) ? 1 : 0;
}

// Reads the stored last pointer without walking. For an empty list it returns 0, with *node null
// if nothing was ever added or the list was cleared, and the head if the nodes were removed one by
// one.
int REDASkiplist_gotoLastNode(REDASkiplist *list, REDASkiplistNode **node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_gotoLastNode",
                      list==((void *)0) || node==((void *)0), return 0);
  *node = list->last;
  return (*node != nullptr && *node != list->head) ? 1 : 0;
}

int32_t REDASkiplist_getNodeCount(const REDASkiplist *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_getNodeCount", list == ((void *)0), return -1);
  return list->nodeCount.load(std::memory_order_relaxed);
}

int8_t REDASkiplist_getLevel(const REDASkiplist *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplist_getLevel", list == ((void *)0), return -1);
  return list->level.load(std::memory_order_relaxed);
}

// Suggests a maximum level for a description: the base-two logarithm of the expected count, capped
// at REDA_SKIPLIST_LEVEL_MAX. A count of zero or less gives the cap, and a count of 1 gives 1,
// where the logarithm would be 0.
uint8_t REDASkiplist_getOptimumMaximumLevel(int32_t expectedNodeCount) {
  if (expectedNodeCount <= 0) {
    return REDA_SKIPLIST_LEVEL_MAX;
  }
  if (expectedNodeCount == 1) {
    return 1;
  }
  const int k = QEXOsapiUtility_log2(static_cast<uint32_t>(expectedNodeCount), 0);
  return static_cast<uint8_t>(k < REDA_SKIPLIST_LEVEL_MAX ? k : REDA_SKIPLIST_LEVEL_MAX);
}

// Makes an unlinked node with null links. level is the highest index, so the create function must
// supply room for level + 1 forward links. userData is stored as a pointer and is not copied.
REDASkiplistNode *REDASkiplistNode_new(REDASkiplist *list, int8_t level, void *userData, int32_t bucketIndex,
                                       uint8_t userFlag) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplistNode_new", level > list->_desc->maximumLevel,
                      return nullptr);
  void *memory = list->_desc->nodeCreateFnc(static_cast<uint8_t>(level), list->_desc->nodeCreateParam);
  if (memory == nullptr) {
    QEXLog_emit(REDALog_g_module, SUB, QEXLog_LEVEL_ERROR, "REDASkiplistNode_new", &QEX_LOG_CREATION_FAILURE_s,
                "node");
    return nullptr;
  }
  Node *node = static_cast<Node *>(memory);
  node->userData = userData;
  node->bucketIndex = bucketIndex;
  node->userFlag = userFlag;
  node->level = level;
  node->backward = nullptr;
  for (int i = 0; i <= level; ++i) {
    // The memory comes from the caller's create function, so each atomic link is constructed in
    // place before use.
    new (&node->forward[i]) std::atomic<Node *>(nullptr);
  }
  return node;
}

// Each low 1 bit of the random word raises the level by one, so with evenly spread bits about half
// the nodes rise one level, a quarter two. Halving n bounds the level by the logarithm of the
// current count: with nodeCount 5 and low bits 111, n goes 2, 1, 0 and the level is 2. With 0 or 1
// nodes it is 0.
int8_t REDASkiplist_getRandomLevel(void * /*levelParam*/, uint8_t maximumLevel, int32_t nodeCount) {
  // Keeps maximumLevel low bits, so the run of ones cannot exceed that maximum. 32 and more are
  // handled apart, because shifting a 32-bit value by 32 is undefined.
  const uint32_t mask = maximumLevel >= 32 ? 0xFFFFFFFFu : ((1u << maximumLevel) - 1u);
  uint32_t r = static_cast<uint32_t>(QEXOsapiUtility_rand()) & mask;
  int32_t n = nodeCount;
  int8_t level = 0;
  while ((r & 1u) != 0) {
    n >>= 1;
    if (n <= 0) {
      break;
    }
    ++level;
    r >>= 1;
  }
  return level;
}

// ---------------------------------------------------------------------------------------------
// Snapshots

REDASkiplistInfo *REDASkiplistInfo_new(REDASkiplist *list) {
  // Takes a copy of the figures that the caller must release with REDASkiplistInfo_delete. Later
  // changes to the list do not show in it.
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplistInfo_new", list==((void *)0), return nullptr);
  REDASkiplistInfo *info = nullptr;
  if (QEXOsapiHeap_allocateStructure(&info, "struct REDASkiplistInfo") == nullptr) {
    return nullptr;
  }
  info->list = list;
  info->nodeCount = list->nodeCount.load(std::memory_order_relaxed);
  info->maximumLevel = list->_desc != nullptr ? list->_desc->maximumLevel : 0;
  info->level = list->level.load(std::memory_order_relaxed);
  std::memset(info->nodesAtLevel, 0, sizeof info->nodesAtLevel);
  // Starts with the list structure and its head node; the user nodes are added per level below.
  size_t bytes = sizeof(REDASkiplist) + REDASkiplistNode_getSize(info->maximumLevel);
  if (list->head != nullptr) {
    for (Node *node = next(list->head, 0); node != nullptr; node = next(node, 0)) {
      // Counts each node once, under its top level, not on every level it is linked in. A level
      // outside the array's range is counted as 0 to keep the index within bounds.
      const int level = node->level >= 0 && node->level <= REDA_SKIPLIST_LEVEL_MAX ? node->level : 0;
      ++info->nodesAtLevel[level];
    }
  }
  for (int level = 0; level <= REDA_SKIPLIST_LEVEL_MAX; ++level) {
    bytes += static_cast<size_t>(info->nodesAtLevel[level]) * REDASkiplistNode_getSize(level);
  }
  // Caps the sum at INT32_MAX, since a plain conversion could turn a large size negative.
  info->memoryConsumption = bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
  return info;
}

// Uses the list pointer as a printed value and does not follow it, so a snapshot can be printed
// after its list was deleted.
void REDASkiplistInfo_print(const REDASkiplistInfo *info, int32_t indent) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplistInfo_print", info==((void *)0), return);
  REDAString_printSpaces(indent);
  QEXLog_printf("SKIPLISTINFO FOR LIST 0x%p\n", static_cast<void *>(info->list));
  REDAString_printSpaces(indent);
  QEXLog_printf("  number of nodes        : %d\n", info->nodeCount);
  REDAString_printSpaces(indent);
  QEXLog_printf("    (nodes@level :");
  for (int level = 0; level <= info->level && level <= REDA_SKIPLIST_LEVEL_MAX; ++level) {
    QEXLog_printf(" %d@%d", info->nodesAtLevel[level], level);
  }
  // One closing entry stands for the unused levels up to the maximum. With counts 3 and 1, level 1
  // and maximum 6 the line reads " 3@0 1@1 ... 0@6".
  if (info->level < info->maximumLevel) {
    QEXLog_printf(" ... 0@%d", info->maximumLevel);
  }
  QEXLog_printf(")\n");
  REDAString_printSpaces(indent);
  QEXLog_printf("  memory consumption     : %d bytes (list overhead and current nodes)\n", info->memoryConsumption);
}

// Frees the snapshot; the list it describes is not affected.
void REDASkiplistInfo_delete(REDASkiplistInfo *info) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDASkiplistInfo_delete", info==((void *)0), return);
  QEXOsapiHeap_freeStructure(info);
}
