// The OS layer's own doubly linked list of nodes embedded in the caller's records. The list owns
// nothing and takes no lock: its owner guards it.
#pragma once

#include <cstdint>

struct QEXOsapiInlineListNode {
  QEXOsapiInlineListNode *next;
  QEXOsapiInlineListNode *prev;
};

struct QEXOsapiInlineList {
  QEXOsapiInlineListNode *head;
  QEXOsapiInlineListNode *tail;
};

// Submodule bit of the OS-layer inline list (shared with the heap).
constexpr uint32_t QEXOsapiLog_SUBMODULE_INLINE_LIST = 0x2;

void QEXOsapiInlineList_initialize(QEXOsapiInlineList *list);
void QEXOsapiInlineListNode_initialize(QEXOsapiInlineListNode *node);
void QEXOsapiInlineList_addNodeToBack(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node);
void QEXOsapiInlineList_addNodeToFront(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node);
// Unlinks a node of this list. A node that is in no list leaves the list as it is.
void QEXOsapiInlineList_removeNode(QEXOsapiInlineList *list, QEXOsapiInlineListNode *node);
