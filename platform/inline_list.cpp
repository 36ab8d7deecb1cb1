#include "platform/inline_list.h"

#include "platform/log.h"

void QEXOsapiInlineList_initialize(QEXOsapiInlineList *list) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_INLINE_LIST, "QEXOsapiInlineList_initialize",
                            list == nullptr, return);
  list->head = nullptr;
  list->tail = nullptr;
}

void QEXOsapiInlineListNode_initialize(QEXOsapiInlineListNode *node) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_INLINE_LIST,
                            "QEXOsapiInlineListNode_initialize", node == nullptr, return);
  node->next = nullptr;
  node->prev = nullptr;
}

void QEXOsapiInlineList_addNodeToBack(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_INLINE_LIST,
                            "QEXOsapiInlineList_addNodeToBack", list == nullptr || node == nullptr, return);
  if (list->tail != nullptr) {
    node->prev = list->tail;
    list->tail->next = node;
    list->tail = node;
  } else {
    list->head = node;
    list->tail = node;
    node->prev = nullptr;
  }
  node->next = nullptr;
}

void QEXOsapiInlineList_addNodeToFront(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_INLINE_LIST,
                            "QEXOsapiInlineList_addNodeToFront", list == nullptr || node == nullptr, return);
  if (list->head != nullptr) {
    node->next = list->head;
    list->head->prev = node;
    list->head = node;
  } else {
    list->head = node;
    list->tail = node;
    node->next = nullptr;
  }
  node->prev = nullptr;
}

void QEXOsapiInlineList_removeNode(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node) {
  QEXLog_preconditionNoText(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_INLINE_LIST, "QEXOsapiInlineList_removeNode",
                            list == nullptr || node == nullptr, return);
  if (node->next == nullptr && node->prev == nullptr) {
    // Unlinked both ways: the list's only member, or a node that is in no list at all. Only the
    // former empties the list; removing a detached node must not drop the members.
    if (list->head == node) {
      list->head = nullptr;
      list->tail = nullptr;
    }
    return;
  }
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  }
  if (list->head == node) {
    list->head = node->next;
  }
  if (list->tail == node) {
    list->tail = node->prev;
  }
  node->next = nullptr;
  node->prev = nullptr;
}
