// The node of the XML object tree: one per element that has an extension class. Every
// configuration class embeds a QEXXMLObject as the first part of its own record and initializes
// it from its new-object callback. A node knows its name and fully qualified name ("::"-separated
// from the root), its parent and root, an optional base object, its children (in document order
// and indexed by name) and its class. References between elements are resolved in the tree:
// relative ones at the object and then outward through the enclosing objects, absolute ones
// ("::" first) once from the root.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/skiplist.h"

struct QEXXMLExtensionClass;

// Names (and the first segment of a reference) hold at most this many characters.
constexpr int QEXXMLObject_NAME_MAX_LENGTH = 512;

struct QEXXMLObject {
  REDAInlineListNode siblingNode;     // in the parent's child list
  REDAInlineListNode processingNode;  // in the parser's processing list while the element is open
  uint32_t initializationMarker;      // 0x7344 after initialization, 0x7345 after finalization
  char *fullyQualifiedName;           // owned; "" for an object without parent
  char *name;                         // owned
  int32_t reopened;                   // set by the parser when a start tag maps onto this object
  uint32_t saveSuppressionMark;       // set from the parser's object mark at creation
  QEXXMLObject *root;
  QEXXMLObject *parent;
  QEXXMLObject *base;
  REDASkiplistDescription childIndexDescription;
  REDASkiplist childIndex;            // children by name
  REDAInlineList childList;           // children in document order
  QEXXMLExtensionClass *extensionClass;
};

bool QEXXMLObject_initialize(QEXXMLObject *object, QEXXMLExtensionClass *extensionClass, QEXXMLObject *parent,
                             const char *name, const char *baseName);
// Frees the names and deletes every child through its class (in name order). The object is not
// unlinked from its own parent.
void QEXXMLObject_finalize(QEXXMLObject *object);
bool QEXXMLObject_addChild(QEXXMLObject *parent, QEXXMLObject *child);
// strcmp of the names; -1 when either object or name is null.
int QEXXMLObject_compare(const void *left, const void *right);

const char *QEXXMLObject_getName(const QEXXMLObject *object);
const char *QEXXMLObject_getFullyQualifiedName(const QEXXMLObject *object);
const char *QEXXMLObject_getTagName(const QEXXMLObject *object);
QEXXMLExtensionClass *QEXXMLObject_getExtensionClass(const QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getParent(const QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getRoot(const QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getBase(const QEXXMLObject *object);
int QEXXMLObject_getChildCount(QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getFirstChild(QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getLastChild(QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getNextSibling(const QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getPrevSibling(const QEXXMLObject *object);
QEXXMLObject *QEXXMLObject_getFirstChildWithTag(QEXXMLObject *object, const char *tagName);
QEXXMLObject *QEXXMLObject_getNextSiblingWithTag(const QEXXMLObject *object, const char *tagName);
QEXXMLObject *QEXXMLObject_getPrevSiblingWithTag(const QEXXMLObject *object, const char *tagName);
// The child named exactly name, through the child index.
QEXXMLObject *QEXXMLObject_findChildByName(QEXXMLObject *object, const char *name);
// The first child in document order named name.
QEXXMLObject *QEXXMLObject_lookUpChild(QEXXMLObject *object, const char *name);
QEXXMLObject *QEXXMLObject_lookUpRef(QEXXMLObject *object, const char *reference, bool searchUp);
QEXXMLObject *QEXXMLObject_lookUp(QEXXMLObject *object, const char *reference);

// The object whose sibling or processing node is given.
inline QEXXMLObject *QEXXMLObject_fromSiblingNode(REDAInlineListNode *node) {
  return node == nullptr ? nullptr : reinterpret_cast<QEXXMLObject *>(node);
}
QEXXMLObject *QEXXMLObject_fromProcessingNode(REDAInlineListNode *node);
