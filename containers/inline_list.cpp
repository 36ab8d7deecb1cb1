#include "containers/inline_list.h"

#include <atomic>

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_INLINE_LIST;

inline REDAInlineListNode *headOf(REDAInlineList *list) { return &list->_head; }

// A forward link that lock-free readers may follow (see the header).
void publishLink(REDAInlineListNode *&link, REDAInlineListNode *node) {
  std::atomic_ref<REDAInlineListNode *>(link).store(node, std::memory_order_release);
}
REDAInlineListNode *readLink(const REDAInlineListNode *const &link) {
  return std::atomic_ref<REDAInlineListNode *>(const_cast<REDAInlineListNode *&>(link)).load(std::memory_order_acquire);
}
static_assert(std::atomic_ref<REDAInlineListNode *>::is_always_lock_free);

// Links a node in just after `after` (the list's head node for the front); the argument checks
// have been made.
void linkAfter(REDAInlineList *list, REDAInlineListNode *after, REDAInlineListNode *node) {
  REDAInlineListNode *next = after->next;
  node->inlineList = list;
  node->next = next;
  node->prev = after;
  if (next != nullptr) {
    next->prev = node;
  } else {
    list->_tail = node;
  }
  publishLink(after->next, node);  // last: the node is whole before a reader can reach it
  ++list->_size;
}

void addToFront(REDAInlineList *list, REDAInlineListNode *node) { linkAfter(list, headOf(list), node); }

void addToBack(REDAInlineList *list, REDAInlineListNode *node) {
  linkAfter(list, list->_tail != nullptr ? list->_tail : headOf(list), node);
}

void removeNode(REDAInlineList *list, REDAInlineListNode *node) {
  if (list->_tail == node) {
    list->_tail = node->prev;
    if (list->_tail == headOf(list)) {
      list->_tail = nullptr;
    }
  }
  node->prev->next = node->next;
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  }
  --list->_size;
  REDAInlineListNode_init(node);
}

}  // namespace

REDAInlineListNode *REDAInlineListNode_init(REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineListNode_init", node == ((void *)0), return node);
  node->inlineList = nullptr;
  node->next = nullptr;
  node->prev = nullptr;
  return node;
}

REDAInlineList *REDAInlineList_init(REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_init", list == ((void *)0), return list);
  REDAInlineListNode_init(&list->_head);
  list->_tail = nullptr;
  list->_size = 0;
  list->_userData = nullptr;
  return list;
}

void REDAInlineList_addNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_addNodeToFrontEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != ((void *)0), return);
  addToFront(list, node);
}

void REDAInlineList_addNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_addNodeToBackEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != ((void *)0), return);
  addToBack(list, node);
}

void REDAInlineList_addNodeAfterEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                   REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_addNodeAfterEA",
                      list == ((void *)0) || existingNode == ((void *)0) || node == ((void *)0) || existingNode->inlineList != list || node->inlineList != ((void *)0),
                      return);
  linkAfter(list, existingNode, node);
}

void REDAInlineList_addNodeBeforeEA(REDAInlineList *list, REDAInlineListNode *existingNode,
                                    REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_addNodeBeforeEA",
                      list == ((void *)0) || existingNode == ((void *)0) || node == ((void *)0) || existingNode->inlineList != list || node->inlineList != ((void *)0),
                      return);
  linkAfter(list, existingNode->prev, node);
}

void REDAInlineList_assertNodeToFrontEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_assertNodeToFrontEA",
                      list == ((void *)0) || node == ((void *)0) || (node->inlineList != ((void *)0) && node->inlineList != list),
                      return);
  if (node->inlineList == nullptr) {
    addToFront(list, node);
  }
}

void REDAInlineList_assertNodeToBackEA(REDAInlineList *list, REDAInlineListNode *node) {
  const char *const METHOD_NAME = "REDAInlineList_assertNodeToBackEA";
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, list == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME, node == ((void *)0), return);
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      (node->inlineList != ((void *)0) && node->inlineList != list), return);
  if (node->inlineList == nullptr) {
    addToBack(list, node);
  }
}

void REDAInlineList_removeNodeEA(REDAInlineList *list, REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_removeNodeEA",
                      list == ((void *)0) || node == ((void *)0) || node->inlineList != list, return);
  removeNode(list, node);
}

void REDAInlineList_removeAllNodesEA(REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_removeAllNodesEA", list == ((void *)0), return);
  while (list->_tail != nullptr) {
    removeNode(list, list->_tail);
  }
  REDAInlineList_init(list);
}

REDAInlineListNode *REDAInlineList_getFirst(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_getFirst", list == ((void *)0), return nullptr);
  return list->_head.next;
}

REDAInlineListNode *REDAInlineList_getFirstAcquire(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_getFirstAcquire", list == ((void *)0), return nullptr);
  return readLink(list->_head.next);
}

REDAInlineListNode *REDAInlineListNode_getNextAcquire(const REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineListNode_getNextAcquire", node == ((void *)0),
                      return nullptr);
  return readLink(node->next);
}

REDAInlineListNode *REDAInlineList_getLast(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_getLast", list == ((void *)0), return nullptr);
  return list->_tail;
}

void *REDAInlineList_getUserData(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_getUserData", list == ((void *)0), return nullptr);
  return list->_userData;
}

void REDAInlineList_setUserData(REDAInlineList *list, void *data) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_setUserData", list == ((void *)0), return);
  list->_userData = data;
}

int REDAInlineList_isNodeInList(const REDAInlineList *list, const REDAInlineListNode *node) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_isNodeInList",
                      list == ((void *)0) || node == ((void *)0), return 0);
  return node->inlineList == list ? 1 : 0;
}
