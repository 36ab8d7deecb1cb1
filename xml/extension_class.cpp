/*
 * Builds and tears down the record that ties an XML tag to the callbacks handling its objects.
 * QEXXMLExtensionClass_new allocates a record and passes it to QEXXMLExtensionClass_initialize;
 * QEXXMLExtensionClass_delete undoes both steps in reverse order. The initialization marker links
 * these steps: it turns a repeated initialize or finalize into a call that changes nothing. The
 * record owns its copy of the tag name and nothing else, since the user data and the callbacks are
 * stored as given. QEXXMLExtensionClass_compare orders records by tag name alone, so two records
 * for one tag count as equal.
 */
#include "xml/extension_class.h"

#include <cstring>

#include "containers/string.h"
#include "platform/heap.h"
#include "xml/xml_log.h"

namespace {
constexpr uint32_t kInitialized = 0x7344;
constexpr uint32_t kFinalized = 0x7345;
}  // namespace

bool QEXXMLExtensionClass_initialize(QEXXMLExtensionClass *extensionClass, const char *tagName, void *userData,
                                     bool reopenable, bool rootAllowed,
                                     QEXXMLExtensionClass_OnStartTagCallback onStartTag,
                                     QEXXMLExtensionClass_OnEndTagCallback onEndTag,
                                     QEXXMLExtensionClass_NewObjectCallback newObject,
                                     QEXXMLExtensionClass_DeleteObjectCallback deleteObject,
                                     QEXXMLExtensionClass_SaveCallback save) {
  QEXXMLLog_precondition("QEXXMLExtensionClass_initialize", extensionClass == nullptr || tagName == nullptr,
                         return false);
  // The marker is read before anything is written, so fresh memory must not hold this value by
  // accident. For a record already set up, the new arguments are ignored and the call still
  // succeeds.
  if (extensionClass->initializationMarker == kInitialized) {
    return true;
  }
  extensionClass->userData = userData;
  extensionClass->reopenable = reopenable ? 1 : 0;
  extensionClass->rootAllowed = rootAllowed ? 1 : 0;
  // The copy lets the caller's text go away after the call.
  extensionClass->tagName = REDAString_duplicate(tagName);
  if (extensionClass->tagName == nullptr) {
    QEXXMLLog_error("QEXXMLExtensionClass_initialize", &QEXOsapiHeap_LOG_NO_SPACE_STRING_d,
                    static_cast<int>(std::strlen(tagName)));
    return false;
  }
  extensionClass->onStartTag = onStartTag;
  extensionClass->onEndTag = onEndTag;
  extensionClass->newObject = newObject;
  extensionClass->deleteObject = deleteObject;
  extensionClass->save = save;
  // Set last, so that a record whose name copy failed does not pass for initialized and finalize
  // leaves it alone.
  extensionClass->initializationMarker = kInitialized;
  return true;
}

QEXXMLExtensionClass *QEXXMLExtensionClass_new(const char *tagName, void *userData, bool reopenable,
                                               bool rootAllowed, QEXXMLExtensionClass_OnStartTagCallback onStartTag,
                                               QEXXMLExtensionClass_OnEndTagCallback onEndTag,
                                               QEXXMLExtensionClass_NewObjectCallback newObject,
                                               QEXXMLExtensionClass_DeleteObjectCallback deleteObject,
                                               QEXXMLExtensionClass_SaveCallback save) {
  QEXXMLExtensionClass *extensionClass = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&extensionClass, "struct QEXXMLExtensionClass", QEXXMLLog_g_module,
                                          QEXXMLLog_SUBMODULE_PARSER, "QEXXMLExtensionClass_new") == nullptr) {
    return nullptr;
  }
  if (!QEXXMLExtensionClass_initialize(extensionClass, tagName, userData, reopenable, rootAllowed, onStartTag,
                                       onEndTag, newObject, deleteObject, save)) {
    // A failed initialize holds no name copy, so the bare record is all there is to free.
    QEXXMLLog_error("QEXXMLExtensionClass_new", &QEX_LOG_INIT_FAILURE_s, "extension class");
    QEXOsapiHeap_freeStructure(extensionClass);
    return nullptr;
  }
  return extensionClass;
}

// Acts only on an initialized record, so the name is freed once however often this is called. The
// user data stays in the record and remains the creator's to free.
void QEXXMLExtensionClass_finalize(QEXXMLExtensionClass *extensionClass) {
  if (extensionClass == nullptr || extensionClass->initializationMarker != kInitialized) {
    return;
  }
  QEXOsapiHeap_freeString(extensionClass->tagName);
  extensionClass->tagName = nullptr;
  extensionClass->initializationMarker = kFinalized;
}

void QEXXMLExtensionClass_delete(QEXXMLExtensionClass *extensionClass) {
  if (extensionClass == nullptr) {
    return;
  }
  // Finalize reads the marker and the name from the record, so it has to run before the memory is
  // freed.
  QEXXMLExtensionClass_finalize(extensionClass);
  QEXOsapiHeap_freeStructure(extensionClass);
}

int QEXXMLExtensionClass_compare(const void *left, const void *right) {
  const auto *a = static_cast<const QEXXMLExtensionClass *>(left);
  const auto *b = static_cast<const QEXXMLExtensionClass *>(right);
  QEXXMLLog_precondition("QEXXMLExtensionClass_compare",
                         a == nullptr || b == nullptr || a->tagName == nullptr || b->tagName == nullptr, return -1);
  return std::strcmp(a->tagName, b->tagName);
}

// The text belongs to the class: it is valid until finalization, after which this returns null.
const char *QEXXMLExtensionClass_getTagName(const QEXXMLExtensionClass *extensionClass) {
  QEXXMLLog_precondition("QEXXMLExtensionClass_getTagName", extensionClass == nullptr, return nullptr);
  return extensionClass->tagName;
}

void *QEXXMLExtensionClass_getUserData(const QEXXMLExtensionClass *extensionClass) {
  QEXXMLLog_precondition("QEXXMLExtensionClass_getUserData", extensionClass == nullptr, return nullptr);
  return extensionClass->userData;
}
