/*
 * Adds the less frequent operations of the intrusive list to the inline ones in the header:
 * placing a node beside another, adding a node that may already be listed, emptying the list, and
 * the forward reads that need no lock. The changes check their arguments and then hand over to the
 * header's helpers, which keep links, tail and size in step. A reader without the lock starts at
 * REDAInlineList_getFirstAcquire and goes on with REDAInlineListNode_getNextAcquire, both of which
 * load the link through readLink.
 */
#include "containers/inline_list.h"

#include <atomic>

namespace {

constexpr uint32_t SUB = REDALog_SUBMODULE_INLINE_LIST;

// A forward link that lock-free readers may follow (see the header).
REDAInlineListNode *readLink(const REDAInlineListNode *const &link) {
  // atomic_ref needs a non-const object, hence the const_cast; the link is loaded and not written.
  // The acquire pairs with the release store in publishLink, so a reader that reaches a node also
  // sees the links set before it was published.
  return std::atomic_ref<REDAInlineListNode *>(const_cast<REDAInlineListNode *&>(link)).load(std::memory_order_acquire);
}
static_assert(std::atomic_ref<REDAInlineListNode *>::is_always_lock_free);

using reda_inline_list_detail::addToBack;
using reda_inline_list_detail::addToFront;
using reda_inline_list_detail::linkAfter;
using reda_inline_list_detail::removeNode;

}  // namespace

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
  // prev of the first node is the list's head node, so adding before the first node needs no case
  // of its own.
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
  // Reads node->inlineList, so it must come after the null check.
  QEXLog_precondition(REDALog_g_module, SUB, METHOD_NAME,
                      (node->inlineList != ((void *)0) && node->inlineList != list), return);
  if (node->inlineList == nullptr) {
    addToBack(list, node);
  }
}

void REDAInlineList_removeAllNodesEA(REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_removeAllNodesEA", list == ((void *)0), return);
  while (list->_tail != nullptr) {
    // removeNode moves _tail to the previous node, or to null once that is the head node: with A
    // and B listed, _tail goes B, A, null and the loop ends.
    removeNode(list, list->_tail);
  }
  REDAInlineList_init(list);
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

void *REDAInlineList_getUserData(const REDAInlineList *list) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_getUserData", list == ((void *)0), return nullptr);
  return list->_userData;
}

void REDAInlineList_setUserData(REDAInlineList *list, void *data) {
  QEXLog_precondition(REDALog_g_module, SUB, "REDAInlineList_setUserData", list == ((void *)0), return);
  list->_userData = data;
}

