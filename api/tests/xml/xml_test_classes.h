// Test helpers shared by the XML parser tests: registering one element class with a core parser,
// and a plain named object class (an object record and nothing more).
#pragma once

#include <new>

#include "api/xml/xml_element_class.h"
#include "korvane/dds_xml_helper.h"
#include "korvane/dds_xml_object.h"
#include "platform/heap.h"
#include "xml/parser.h"

namespace korvane::test {

// Makes the class of one tag and registers it with parser: the class, or null when either step
// failed (a class that was made and refused is deleted again).
inline DDS_XMLExtensionClass *registerXmlTestClass(QEXXMLParser *parser, const char *tag, void *userData,
                                                   bool reopenable, bool root,
                                                   DDS_XMLExtensionClass_OnStartTagFunction onStartTag,
                                                   DDS_XMLExtensionClass_OnEndTagFunction onEndTag,
                                                   DDS_XMLExtensionClass_NewObjectFunction newObject,
                                                   DDS_XMLExtensionClass_DeleteObjectFunction deleteObject,
                                                   DDS_XMLExtensionClass_SaveFunction save) {
  DDS_XMLExtensionClass *extensionClass = DDS_XMLExtensionClass_new(
      tag, userData, reopenable ? 1 : 0, root ? 1 : 0, onStartTag, onEndTag, newObject, deleteObject, save);
  if (extensionClass == nullptr) return nullptr;
  if (!QEXXMLParser_registerExtensionClass(parser, extensionClass)) {
    DDS_XMLExtensionClass_delete(extensionClass);
    return nullptr;
  }
  return extensionClass;
}

// A plain object named by its "name" attribute.
inline DDS_XMLObject *newPlainTestObject(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                         const char **attr, DDS_XMLContext *) {
  DDS_XMLObject *object = nullptr;
  if (QEXOsapiHeap_allocateStructure(&object, "struct TestPlainObject") == nullptr) return nullptr;
  new (object) DDS_XMLObject();
  if (!DDS_XMLObject_initialize(object, extensionClass, parent, DDS_XMLHelper_get_attribute_value(attr, "name"),
                                nullptr)) {
    QEXOsapiHeap_freeStructure(object);
    return nullptr;
  }
  return object;
}

inline void deletePlainTestObject(DDS_XMLObject *object) {
  DDS_XMLObject_finalize(object);
  QEXOsapiHeap_freeStructure(object);
}

}  // namespace korvane::test
