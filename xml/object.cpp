/*
 * Keeps the tree of named objects built from an XML document and resolves textual references
 * between them. An object is first initialized against its parent, which must already be set up,
 * and then attached in a separate step with QEXXMLObject_addChild. A parent holds its children
 * twice: in a skiplist keyed by name, used for lookups and deletion, and in an inline list in
 * order of addition, used for sibling walks. References made of names joined by "::" go through
 * QEXXMLObject_lookUpRef, which steps down one segment at a time and can widen the search to the
 * enclosing objects. Finalizing an object also deletes its children through their classes.
 */
#include "xml/object.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "containers/string.h"
#include "platform/heap.h"
#include "xml/extension_class.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kInitialized = 0x7344;
constexpr uint32_t kFinalized = 0x7345;
// Child names must be unique under a parent, so names with this prefix get a suffix in
// QEXXMLObject_initialize that keeps siblings from colliding.
constexpr const char kAnonymousPrefix[] = "anonymous_";
// "_" and the widest "%p" text that the suffix of an anonymous name may take.
constexpr size_t kAnonymousSuffixRoom = sizeof("_0xffffffffffffffffffffffffffffffff") - 1;

QEXXMLObject *childByName(QEXXMLObject *object, const char *name) {
  return QEXXMLObject_findChildByName(object, name);
}

// The child named by the text from start up to end, and the part of the reference after the
// "::" at end. The whole reference is at most QEXXMLObject_NAME_MAX_LENGTH characters.
QEXXMLObject *childBySegment(QEXXMLObject *object, const char *start, const char *end) {
  // QEXXMLObject_lookUpRef rejects references longer than the limit, and a segment is never longer
  // than its reference, so the extra character is enough for the terminator.
  char segment[QEXXMLObject_NAME_MAX_LENGTH + 1];
  const size_t length = static_cast<size_t>(end - start);
  std::memcpy(segment, start, length);
  segment[length] = '\0';
  return childByName(object, segment);
}

// Steps of a reference resolution at one object, without the outward search.
QEXXMLObject *lookUpHere(QEXXMLObject *object, const char *reference) {
  // Only the root answers to its own bare name here; other objects are found by name through their
  // parent.
  if (object->root == object && std::strcmp(reference, object->name) == 0) {
    return object;
  }
  const char *separator = std::strstr(reference, "::");
  if (separator == nullptr) {
    return childByName(object, reference);
  }
  const char *tail = separator + 2;
  const size_t headLength = static_cast<size_t>(separator - reference);
  // At an object "lib", "lib::prof" has a head of 3 characters and gives the child "prof", while
  // "lib::prof::x" goes on to resolve "x" at "prof". Comparing the lengths first keeps "li::prof"
  // from matching as a mere prefix. Once the object's own name matches, a child of the same name
  // is not tried.
  if (std::strlen(object->name) == headLength && std::strncmp(reference, object->name, headLength) == 0) {
    // The reference starts with the object itself.
    const char *next = std::strstr(tail, "::");
    if (next == nullptr) {
      return childByName(object, tail);
    }
    QEXXMLObject *child = childBySegment(object, tail, next);
    return child != nullptr ? QEXXMLObject_lookUpRef(child, next + 2, false) : nullptr;
  }
  // Here the first segment has to name a child: at "lib", "prof::x" resolves "x" at the child
  // "prof".
  QEXXMLObject *child = childBySegment(object, reference, separator);
  return child != nullptr ? QEXXMLObject_lookUpRef(child, tail, false) : nullptr;
}

void releaseIndex(QEXXMLObject *object) {
  // The index was set up on the description, so it has to be finalized while the description still
  // exists.
  REDASkiplist_finalize(&object->childIndex);
  REDASkiplist_deleteDefaultAllocator(&object->childIndexDescription);
}

}  // namespace

QEXXMLObject *QEXXMLObject_findChildByName(QEXXMLObject *object, const char *name) {
  QEXXMLLog_precondition("QEXXMLObject_findChildByName", object == nullptr || name == nullptr, return nullptr);
  // The index compares whole objects, but QEXXMLObject_compare reads nothing except the name, so a
  // blank object carrying the name serves as the key. The key only borrows the text, and the
  // comparison does not write to it.
  QEXXMLObject key{};
  key.name = const_cast<char *>(name);
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&object->childIndex, &node, &found, &key);
  if (!found || node == nullptr) {
    return nullptr;
  }
  return static_cast<QEXXMLObject *>(node->userData);
}

QEXXMLObject *QEXXMLObject_fromProcessingNode(REDAInlineListNode *node) {
  if (node == nullptr) {
    return nullptr;
  }
  // Steps back from the embedded node to the object around it. The node must be an object's
  // processingNode; a siblingNode lies at another offset and would give a wrong address.
  return reinterpret_cast<QEXXMLObject *>(reinterpret_cast<char *>(node) - offsetof(QEXXMLObject, processingNode));
}

// The order of the child index. Neither tag nor class takes part, so two siblings with different
// tags but the same name are duplicates. A name must not change while its object is in an index.
int QEXXMLObject_compare(const void *left, const void *right) {
  const auto *a = static_cast<const QEXXMLObject *>(left);
  const auto *b = static_cast<const QEXXMLObject *>(right);
  QEXXMLLog_precondition("QEXXMLObject_compare", a == nullptr || b == nullptr || a->name == nullptr || b->name == nullptr,
                         return -1);
  return std::strcmp(a->name, b->name);
}

bool QEXXMLObject_initialize(QEXXMLObject *object, QEXXMLExtensionClass *extensionClass, QEXXMLObject *parent,
                             const char *name, const char *baseName) {
  const char *const METHOD_NAME = "QEXXMLObject_initialize";
  QEXXMLLog_precondition(METHOD_NAME, object == nullptr || extensionClass == nullptr || name == nullptr,
                         return false);
  // The marker is read before any field is set, so new memory must not hold this value by
  // accident. An object already initialized is left as it is, whatever the arguments say.
  if (object->initializationMarker == kInitialized) {
    return true;
  }
  object->name = nullptr;
  object->fullyQualifiedName = nullptr;
  object->base = nullptr;

  if (!REDASkiplist_newDefaultAllocator(&object->childIndexDescription, 4, 1)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "skiplist description");
    return false;
  }
  if (!REDASkiplist_init(&object->childIndex, &object->childIndexDescription, QEXXMLObject_compare, nullptr, 0, 0)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "skiplist");
    // The index itself does not exist yet, so releaseIndex, which would finalize it too, cannot be
    // used here.
    REDASkiplist_deleteDefaultAllocator(&object->childIndexDescription);
    return false;
  }
  REDAInlineListNode_init(&object->siblingNode);
  REDAInlineListNode_init(&object->processingNode);
  REDAInlineList_init(&object->childList);
  object->extensionClass = extensionClass;
  // Without a parent the object becomes the root of its own tree. Otherwise the root is copied
  // from the parent, which is why parents must be initialized before their children.
  object->root = parent != nullptr ? parent->root : object;
  object->parent = parent;

  const size_t nameLength = std::strlen(name);
  // A longer name could never be reached by reference, because QEXXMLObject_lookUpRef refuses
  // references above the same limit.
  if (nameLength > static_cast<size_t>(QEXXMLObject_NAME_MAX_LENGTH)) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ANY_s, "object name too long");
    releaseIndex(object);
    return false;
  }
  if (std::strncmp(name, kAnonymousPrefix, sizeof(kAnonymousPrefix) - 1) == 0) {
    // A generated name is made unique by the object's own address.
    const size_t room = nameLength + kAnonymousSuffixRoom;
    if (QEXOsapiHeap_allocateString(&object->name, room) == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(room));
      releaseIndex(object);
      return false;
    }
    // The room is a length without the terminator, hence the bound of one more.
    std::snprintf(object->name, room + 1, "%s_%p", name, static_cast<void *>(object));
  } else {
    object->name = REDAString_duplicate(name);
    if (object->name == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(nameLength));
      releaseIndex(object);
      return false;
    }
  }

  if (object->root == object) {
    object->fullyQualifiedName = REDAString_duplicate("");
  } else {
    const char *parentName = parent->fullyQualifiedName != nullptr ? parent->fullyQualifiedName : "";
    // The 2 is for the "::" between the names: a parent "::lib" and a name "prof" need 5 + 2 + 4 =
    // 11 characters for "::lib::prof".
    const size_t length = std::strlen(parentName) + 2 + std::strlen(object->name);
    if (QEXOsapiHeap_allocateString(&object->fullyQualifiedName, length) != nullptr) {
      std::snprintf(object->fullyQualifiedName, length + 1, "%s::%s", parentName, object->name);
    }
  }
  // Catches a failed allocation from either branch above. The object is not yet marked as
  // initialized, so finalize would skip it and everything taken so far must be released here.
  if (object->fullyQualifiedName == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d, static_cast<int>(nameLength));
    QEXOsapiHeap_freeString(object->name);
    object->name = nullptr;
    releaseIndex(object);
    return false;
  }

  if (baseName != nullptr) {
    // The search starts at the parent and moves outward, so a base must already be in the tree:
    // one that is declared later in the document is not found. It comes after the name, the root
    // and the index are set because a root object searches itself. The base is only pointed to,
    // not owned.
    object->base = QEXXMLObject_lookUp(parent != nullptr ? parent : object, baseName);
    if (object->base == nullptr) {
      QEXXMLLog_error(METHOD_NAME, &QEXXML_LOG_BASE_NOT_FOUND_s, baseName);
      QEXOsapiHeap_freeString(object->name);
      QEXOsapiHeap_freeString(object->fullyQualifiedName);
      object->name = nullptr;
      object->fullyQualifiedName = nullptr;
      releaseIndex(object);
      return false;
    }
  }
  object->reopened = 0;
  object->saveSuppressionMark = 0;
  // Set once nothing can fail any more. On the failure paths above the marker stays unset, so the
  // caller has just the object's memory to free.
  object->initializationMarker = kInitialized;
  return true;
}

// Releases the object's contents but not its memory, which the class's deleteObject frees. The
// object is not taken out of its parent's index or list, so an attached child should be deleted
// through its parent and not on its own.
void QEXXMLObject_finalize(QEXXMLObject *object) {
  if (object == nullptr || object->initializationMarker != kInitialized) {
    return;
  }
  QEXOsapiHeap_freeString(object->name);
  QEXOsapiHeap_freeString(object->fullyQualifiedName);
  object->name = nullptr;
  object->fullyQualifiedName = nullptr;

  // The children go in name order; the index nodes stay valid until the index is finalized.
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(&object->childIndex, &node);
  while (REDASkiplist_gotoNextNode(&object->childIndex, &node)) {
    auto *child = static_cast<QEXXMLObject *>(node->userData);
    // A class has to supply deleteObject for its objects to be freed here. The callback normally
    // ends in this function for the child, which takes the deletion down the tree. The child's
    // name is gone afterwards, so the index may still be stepped through but no longer searched.
    if (child != nullptr && child->extensionClass != nullptr && child->extensionClass->deleteObject != nullptr) {
      child->extensionClass->deleteObject(child);
    }
  }
  releaseIndex(object);
  // The list's links run through nodes inside the children just deleted, so the list is reset
  // without being walked.
  REDAInlineList_init(&object->childList);
  object->root = nullptr;
  object->parent = nullptr;
  object->initializationMarker = kFinalized;
}

bool QEXXMLObject_addChild(QEXXMLObject *parent, QEXXMLObject *child) {
  const char *const METHOD_NAME = "QEXXMLObject_addChild";
  QEXXMLLog_precondition(METHOD_NAME, parent == nullptr || child == nullptr, return false);
  int alreadyExists = 0;
  // The index goes first because it is what detects a duplicate name. The child must already be
  // initialized, since its name is the key, and its parent pointer was set then, not here.
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(&parent->childIndex, &alreadyExists, child, 0, 0);
  if (node == nullptr) {
    QEXXMLLog_error(METHOD_NAME, &QEX_LOG_ADD_FAILURE_s, "XML object");
    return false;
  }
  // The earlier child keeps its place and the new one is not linked, so on false the child still
  // belongs to the caller.
  if (alreadyExists) {
    if (QEXLog_gate(&QEXXMLLog_g_module, QEXXMLLog_SUBMODULE_PARSER, QEXLog_LEVEL_ERROR)) {
      QEXLog_printf("%s: XML object with name '%s' already exists\n", METHOD_NAME,
                    child->fullyQualifiedName != nullptr ? child->fullyQualifiedName : "");
    }
    return false;
  }
  // Reached only after the index took the child, which keeps index and list holding the same
  // objects.
  REDAInlineList_addNodeToBackEA(&parent->childList, &child->siblingNode);
  return true;
}

const char *QEXXMLObject_getName(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getName", object == nullptr, return nullptr);
  return object->name;
}

const char *QEXXMLObject_getFullyQualifiedName(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getFullyQualifiedName", object == nullptr, return nullptr);
  return object->fullyQualifiedName;
}

const char *QEXXMLObject_getTagName(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getTagName", object == nullptr, return nullptr);
  // The text belongs to the class, so it is valid only as long as the class is.
  return object->extensionClass != nullptr ? object->extensionClass->tagName : nullptr;
}

QEXXMLExtensionClass *QEXXMLObject_getExtensionClass(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getExtensionClass", object == nullptr, return nullptr);
  return object->extensionClass;
}

QEXXMLObject *QEXXMLObject_getParent(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getParent", object == nullptr, return nullptr);
  return object->parent;
}

QEXXMLObject *QEXXMLObject_getRoot(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getRoot", object == nullptr, return nullptr);
  return object->root;
}

// The base was resolved once, during initialization; null means that no base was named.
QEXXMLObject *QEXXMLObject_getBase(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getBase", object == nullptr, return nullptr);
  return object->base;
}

int QEXXMLObject_getChildCount(QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getChildCount", object == nullptr, return 0);
  // Taken from the index, which holds the same children as the sibling list, so nothing is walked.
  return REDASkiplist_getNodeCount(&object->childIndex);
}

// First means first added, not first by name: the list keeps the order of the
// QEXXMLObject_addChild calls.
QEXXMLObject *QEXXMLObject_getFirstChild(QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getFirstChild", object == nullptr, return nullptr);
  return QEXXMLObject_fromSiblingNode(REDAInlineList_getFirst(&object->childList));
}

QEXXMLObject *QEXXMLObject_getLastChild(QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getLastChild", object == nullptr, return nullptr);
  return QEXXMLObject_fromSiblingNode(REDAInlineList_getLast(&object->childList));
}

QEXXMLObject *QEXXMLObject_getNextSibling(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getNextSibling", object == nullptr, return nullptr);
  // A node in no list belongs to a root or to an object not yet added, and such an object has no
  // siblings.
  if (object->siblingNode.inlineList == nullptr) {
    return nullptr;
  }
  return QEXXMLObject_fromSiblingNode(object->siblingNode.next);
}

QEXXMLObject *QEXXMLObject_getPrevSibling(const QEXXMLObject *object) {
  QEXXMLLog_precondition("QEXXMLObject_getPrevSibling", object == nullptr, return nullptr);
  // The head is a bare node inside the list and not part of an object, so converting it would
  // yield a pointer to no object. The owning list is needed to recognize it.
  const REDAInlineList *list = object->siblingNode.inlineList;
  REDAInlineListNode *previous = object->siblingNode.prev;
  // The first node's predecessor is the list's own head node.
  if (list == nullptr || previous == nullptr || previous == &list->_head) {
    return nullptr;
  }
  return QEXXMLObject_fromSiblingNode(previous);
}

namespace {

// The first object from start on, along step, whose class has the tag.
QEXXMLObject *firstWithTag(QEXXMLObject *start, QEXXMLObject *(*step)(const QEXXMLObject *), const char *tagName) {
  for (QEXXMLObject *object = start; object != nullptr; object = step(object)) {
    // An object without a class has no tag and is passed over.
    const char *tag = QEXXMLObject_getTagName(object);
    if (tag != nullptr && std::strcmp(tag, tagName) == 0) {
      return object;
    }
  }
  return nullptr;
}

}  // namespace

QEXXMLObject *QEXXMLObject_getFirstChildWithTag(QEXXMLObject *object, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLObject_getFirstChildWithTag", object == nullptr || tagName == nullptr,
                         return nullptr);
  // The first child itself is a candidate, so it is the start of the walk.
  return firstWithTag(QEXXMLObject_getFirstChild(object), QEXXMLObject_getNextSibling, tagName);
}

QEXXMLObject *QEXXMLObject_getNextSiblingWithTag(const QEXXMLObject *object, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLObject_getNextSiblingWithTag", object == nullptr || tagName == nullptr,
                         return nullptr);
  // Starting one step on leaves the object itself out, so a loop that passes in its last result
  // moves forward.
  return firstWithTag(QEXXMLObject_getNextSibling(object), QEXXMLObject_getNextSibling, tagName);
}

QEXXMLObject *QEXXMLObject_getPrevSiblingWithTag(const QEXXMLObject *object, const char *tagName) {
  QEXXMLLog_precondition("QEXXMLObject_getPrevSiblingWithTag", object == nullptr || tagName == nullptr,
                         return nullptr);
  // Walks backward, so the nearest earlier sibling with the tag is returned, not the first one in
  // the list.
  return firstWithTag(QEXXMLObject_getPrevSibling(object), QEXXMLObject_getPrevSibling, tagName);
}

// Walks the sibling list and compares each name, so its cost grows with the number of children;
// QEXXMLObject_findChildByName answers the same question from the index.
QEXXMLObject *QEXXMLObject_lookUpChild(QEXXMLObject *object, const char *name) {
  QEXXMLLog_precondition("QEXXMLObject_lookUpChild", object == nullptr || name == nullptr, return nullptr);
  for (QEXXMLObject *child = QEXXMLObject_getFirstChild(object); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    if (child->name != nullptr && std::strcmp(child->name, name) == 0) {
      return child;
    }
  }
  return nullptr;
}

QEXXMLObject *QEXXMLObject_lookUpRef(QEXXMLObject *object, const char *reference, bool searchUp) {
  const char *const METHOD_NAME = "QEXXMLObject_lookUpRef";
  QEXXMLLog_precondition(METHOD_NAME, object == nullptr || reference == nullptr, return nullptr);
  // This bound protects the fixed buffer in childBySegment. It stands after the null check because
  // it reads the reference.
  QEXXMLLog_precondition(METHOD_NAME, std::strlen(reference) > static_cast<size_t>(QEXXMLObject_NAME_MAX_LENGTH),
                         return nullptr);
  // A relative reference is tried at the object and then at each enclosing object, innermost
  // first; an absolute one is resolved once from the root.
  for (QEXXMLObject *at = object; at != nullptr; at = at->parent) {
    // Finalizing sets the name to null, and the comparisons in lookUpHere need one, so the search
    // ends at such an object.
    if (at->name == nullptr) {
      return nullptr;
    }
    // From below a root not itself named "lib", "::lib::prof" becomes "lib::prof" at the root,
    // which leads to the child "lib" and then "prof". Passing false makes this one attempt, with
    // no outward search.
    if (std::strncmp(reference, "::", 2) == 0 && at->root != at && at->root != nullptr) {
      return QEXXMLObject_lookUpRef(at->root, reference + 2, false);
    }
    QEXXMLObject *found = lookUpHere(at, reference);
    if (found != nullptr) {
      return found;
    }
    // The steps down in lookUpHere pass false. If they climbed, "lib::x" with no "x" in "lib"
    // could return an unrelated "x" from an enclosing object.
    if (!searchUp) {
      break;
    }
  }
  return nullptr;
}

// For a reference "other" made at "prof" inside "lib", the children of "prof" are tried first,
// then those of "lib", then the root, so the innermost match hides the outer ones.
QEXXMLObject *QEXXMLObject_lookUp(QEXXMLObject *object, const char *reference) {
  return QEXXMLObject_lookUpRef(object, reference, true);
}
