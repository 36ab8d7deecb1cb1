// The core's intrusive doubly linked list. Every listed record carries a REDAInlineListNode as its
// first member, so a node pointer and the record pointer are the same address. The list never
// allocates and has no lock: the operations ending in EA expect the caller to hold whatever lock
// guards the list's owner, and so do the reads and walks, with one exception: every add links
// the new node in with a release store of the forward link that reaches it, so readers that walk
// forward with the Acquire reads below see each node whole, while one writer at a time adds
// under the owner's lock. Removing a node still needs those readers stopped.
#pragma once

#include <cstdint>

#include "platform/log.h"

// Submodule bit of inline lists in the containers module's mask pair.
constexpr uint32_t REDALog_SUBMODULE_INLINE_LIST = 0x10;

struct REDAInlineList;

struct REDAInlineListNode {
  REDAInlineList *inlineList;  // the list the node is in; null when in none
  REDAInlineListNode *next;    // toward the back; null for the last node
  REDAInlineListNode *prev;    // toward the front; the list's own head node for the first node
};

// The list's first member is its head node, so the address of the list is the address of that
// node: a backward walk along prev ends when it reaches the list, a forward walk ends at null.
struct REDAInlineList {
  REDAInlineListNode _head;  // _head.next is the first node; its inlineList and prev stay null
  REDAInlineListNode *_tail;
  int32_t _size;
  void *_userData;           // for the list's owner; never read here
};

REDAInlineListNode *REDAInlineListNode_init(REDAInlineListNode *node);
REDAInlineList *REDAInlineList_init(REDAInlineList *list);

void REDAInlineList_addNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node);
void REDAInlineList_addNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node);
void REDAInlineList_addNodeAfterEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                   REDAInlineListNode *node);
void REDAInlineList_addNodeBeforeEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                    REDAInlineListNode *node);
// A node already in this list stays where it is; a node in no list is added.
void REDAInlineList_assertNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node);
void REDAInlineList_assertNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node);
// Unlinks the node and clears its three fields, so that it can be added again.
void REDAInlineList_removeNodeEA(REDAInlineList *list, REDAInlineListNode *node);
// Removes every node (back to front) and re-initialises the list, user data included.
void REDAInlineList_removeAllNodesEA(REDAInlineList *list);

REDAInlineListNode *REDAInlineList_getFirst(const REDAInlineList *list);
REDAInlineListNode *REDAInlineList_getLast(const REDAInlineList *list);
// The forward walk of a reader that holds no lock while nodes are added (see above).
REDAInlineListNode *REDAInlineList_getFirstAcquire(const REDAInlineList *list);
REDAInlineListNode *REDAInlineListNode_getNextAcquire(const REDAInlineListNode *node);
void *REDAInlineList_getUserData(const REDAInlineList *list);
void REDAInlineList_setUserData(REDAInlineList *list, void *data);
int REDAInlineList_isNodeInList(const REDAInlineList *list, const REDAInlineListNode *node);
