// The core's intrusive doubly linked list. Every listed record carries a REDAInlineListNode as its
// first member, so a node pointer and the record pointer are the same address. The list never
// allocates and has no lock: the operations ending in EA expect the caller to hold whatever lock
// guards the list's owner, and so do the reads and walks, with one exception: every add links
// the new node in with a release store of the forward link that reaches it, so readers that walk
// forward with the Acquire reads below see each node whole, while one writer at a time adds
// under the owner's lock. Removing a node still needs those readers stopped.
#pragma once

#include <atomic>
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

// The operations every road runs many times a message are defined here, so that they inline into
// their callers; the rest are in inline_list.cpp.
namespace reda_inline_list_detail {
// A forward link that lock-free readers may follow (see above): stored last, with release, so
// that the node is whole before a reader can reach it.
inline void publishLink(REDAInlineListNode *&link, REDAInlineListNode *node) {
  std::atomic_ref<REDAInlineListNode *>(link).store(node, std::memory_order_release);
}
// Links a node in just after `after` (the list's head node for the front); the argument checks
// have been made.
inline void linkAfter(REDAInlineList *list, REDAInlineListNode *after, REDAInlineListNode *node) {
  REDAInlineListNode *next = after->next;
  node->inlineList = list;
  node->next = next;
  node->prev = after;
  if (next != nullptr) {
    next->prev = node;
  } else {
    list->_tail = node;
  }
  publishLink(after->next, node);
  ++list->_size;
}
inline void addToFront(REDAInlineList *list, REDAInlineListNode *node) { linkAfter(list, &list->_head, node); }
inline void addToBack(REDAInlineList *list, REDAInlineListNode *node) {
  linkAfter(list, list->_tail != nullptr ? list->_tail : &list->_head, node);
}
inline void clearNode(REDAInlineListNode *node) {
  node->inlineList = nullptr;
  node->next = nullptr;
  node->prev = nullptr;
}
inline void removeNode(REDAInlineList *list, REDAInlineListNode *node) {
  if (list->_tail == node) {
    list->_tail = node->prev;
    if (list->_tail == &list->_head) {
      list->_tail = nullptr;
    }
  }
  node->prev->next = node->next;
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  }
  --list->_size;
  clearNode(node);
}
}  // namespace reda_inline_list_detail

inline REDAInlineListNode *REDAInlineListNode_init(REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineListNode_init", node == ((void *)0),
                      return node);
  reda_inline_list_detail::clearNode(node);
  return node;
}

inline REDAInlineList *REDAInlineList_init(REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_init", list == ((void *)0),
                      return list);
  reda_inline_list_detail::clearNode(&list->_head);
  list->_tail = nullptr;
  list->_size = 0;
  list->_userData = nullptr;
  return list;
}

inline void REDAInlineList_addNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_addNodeToFrontEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != ((void *)0), return);
  reda_inline_list_detail::addToFront(list, node);
}

inline void REDAInlineList_addNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_addNodeToBackEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != ((void *)0), return);
  reda_inline_list_detail::addToBack(list, node);
}

void REDAInlineList_addNodeAfterEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                   REDAInlineListNode *node);
void REDAInlineList_addNodeBeforeEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                    REDAInlineListNode *node);
// A node already in this list stays where it is; a node in no list is added.
void REDAInlineList_assertNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node);
void REDAInlineList_assertNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node);
// Unlinks the node and clears its three fields, so that it can be added again.
inline void REDAInlineList_removeNodeEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_removeNodeEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != list, return);
  reda_inline_list_detail::removeNode(list, node);
}
// Removes every node (back to front) and re-initialises the list, user data included.
void REDAInlineList_removeAllNodesEA(REDAInlineList *list);

inline REDAInlineListNode *REDAInlineList_getFirst(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_getFirst", list == ((void *)0),
                      return nullptr);
  return list->_head.next;
}
inline REDAInlineListNode *REDAInlineList_getLast(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_getLast", list == ((void *)0),
                      return nullptr);
  return list->_tail;
}
// The forward walk of a reader that holds no lock while nodes are added (see above).
REDAInlineListNode *REDAInlineList_getFirstAcquire(const REDAInlineList *list);
REDAInlineListNode *REDAInlineListNode_getNextAcquire(const REDAInlineListNode *node);
void *REDAInlineList_getUserData(const REDAInlineList *list);
void REDAInlineList_setUserData(REDAInlineList *list, void *data);
inline int REDAInlineList_isNodeInList(const REDAInlineList *list, const REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, REDALog_SUBMODULE_INLINE_LIST, "REDAInlineList_isNodeInList",
                      list == ((void *)0) || node == ((void *)0), return 0);
  return node->inlineList == list ? 1 : 0;
}
