// The handler of one XML tag: whether an element with the tag may be the document's root, whether
// a second element of the same name under the same parent reopens the first, and the callbacks
// through which the parser creates, feeds and deletes the tag's objects and through which the
// configuration layer saves them.
#pragma once

#include <cstdint>

struct QEXXMLObject;
struct QEXXMLContext;
struct QEXXMLSaveContext;
struct QEXXMLExtensionClass;

// A start tag inside the object of an element that has no class of its own. attributes is a
// null-terminated array of alternating names and values, valid during the call.
typedef void (*QEXXMLExtensionClass_OnStartTagCallback)(QEXXMLObject *object, const char *tagName,
                                                        const char **attributes, QEXXMLContext *context);
// The end tag of such an element, and the object's own end tag, with the element's trimmed and
// expanded text (valid during the call).
typedef void (*QEXXMLExtensionClass_OnEndTagCallback)(QEXXMLObject *object, const char *tagName,
                                                      const char *elementText, QEXXMLContext *context);
// Creates and initializes the object of a start tag; null means failure.
typedef QEXXMLObject *(*QEXXMLExtensionClass_NewObjectCallback)(QEXXMLExtensionClass *extensionClass,
                                                                QEXXMLObject *parent, const char **attributes,
                                                                QEXXMLContext *context);
// Finalizes and frees an object and with it its subtree.
typedef void (*QEXXMLExtensionClass_DeleteObjectCallback)(QEXXMLObject *object);
// Writes the object as XML.
typedef void (*QEXXMLExtensionClass_SaveCallback)(QEXXMLObject *object, QEXXMLSaveContext *saveContext);

struct QEXXMLExtensionClass {
  uint32_t initializationMarker;  // 0x7344 after initialization, 0x7345 after finalization
  char *tagName;                  // owned; the key of the parser's registry
  void *userData;                 // for the class's creator
  int32_t reopenable;
  int32_t rootAllowed;
  QEXXMLExtensionClass_OnStartTagCallback onStartTag;
  QEXXMLExtensionClass_OnEndTagCallback onEndTag;
  QEXXMLExtensionClass_NewObjectCallback newObject;
  QEXXMLExtensionClass_DeleteObjectCallback deleteObject;
  QEXXMLExtensionClass_SaveCallback save;
};

QEXXMLExtensionClass *QEXXMLExtensionClass_new(const char *tagName, void *userData, bool reopenable,
                                               bool rootAllowed, QEXXMLExtensionClass_OnStartTagCallback onStartTag,
                                               QEXXMLExtensionClass_OnEndTagCallback onEndTag,
                                               QEXXMLExtensionClass_NewObjectCallback newObject,
                                               QEXXMLExtensionClass_DeleteObjectCallback deleteObject,
                                               QEXXMLExtensionClass_SaveCallback save);
bool QEXXMLExtensionClass_initialize(QEXXMLExtensionClass *extensionClass, const char *tagName, void *userData,
                                     bool reopenable, bool rootAllowed,
                                     QEXXMLExtensionClass_OnStartTagCallback onStartTag,
                                     QEXXMLExtensionClass_OnEndTagCallback onEndTag,
                                     QEXXMLExtensionClass_NewObjectCallback newObject,
                                     QEXXMLExtensionClass_DeleteObjectCallback deleteObject,
                                     QEXXMLExtensionClass_SaveCallback save);
void QEXXMLExtensionClass_finalize(QEXXMLExtensionClass *extensionClass);
void QEXXMLExtensionClass_delete(QEXXMLExtensionClass *extensionClass);
// strcmp of the tag names; -1 when either class or tag name is null.
int QEXXMLExtensionClass_compare(const void *left, const void *right);
const char *QEXXMLExtensionClass_getTagName(const QEXXMLExtensionClass *extensionClass);
void *QEXXMLExtensionClass_getUserData(const QEXXMLExtensionClass *extensionClass);
