/*
 * Guards and forwards operations on one node of the parsed XML tree. A null argument is logged and
 * answered with null, 0 or a plain return, before the call goes on to the QEXXMLObject function
 * with the same pointer. Saving is the one part with its own control flow: DDS_XMLObject_save
 * hands the node to the save function of its extension class, and DDS_XMLObject_save_children
 * calls it for the nodes one level down. The two recurse through those class functions and share
 * the depth counter of the save context.
 */
#include "korvane/dds_xml_object.h"

#include "api/base/api_log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

}  // namespace

// Every accessor: the object's check, then the tree's answer.
#define DDS_XML_OBJECT_ACCESSOR(TYPE, NAME, CONST, CORE, FAILURE)                                \
  TYPE DDS_XMLObject_##NAME(CONST DDS_XMLObject *self) {                                         \
    DDSLog_checkParameter(kSubmodule, "DDS_XMLObject_" #NAME, self == nullptr, "self", return FAILURE); \
    return CORE(self);                                                                          \
  }

// The last macro argument is the answer for a null self, and the third is left empty where the
// function takes a non-const object. For get_child_count that answer is 0, so the value alone does
// not tell a null object from one without children.
DDS_XML_OBJECT_ACCESSOR(const char *, get_tag_name, const, QEXXMLObject_getTagName, nullptr)
DDS_XML_OBJECT_ACCESSOR(const char *, get_name, const, QEXXMLObject_getName, nullptr)
DDS_XML_OBJECT_ACCESSOR(const char *, get_fully_qualified_name, const, QEXXMLObject_getFullyQualifiedName, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_parent, const, QEXXMLObject_getParent, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_root, const, QEXXMLObject_getRoot, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_base, const, QEXXMLObject_getBase, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_Long, get_child_count, , QEXXMLObject_getChildCount, 0)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_first_child, , QEXXMLObject_getFirstChild, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_last_child, , QEXXMLObject_getLastChild, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_next_sibling, const, QEXXMLObject_getNextSibling, nullptr)
DDS_XML_OBJECT_ACCESSOR(DDS_XMLObject *, get_prev_sibling, const, QEXXMLObject_getPrevSibling, nullptr)

#undef DDS_XML_OBJECT_ACCESSOR

// The accessors with a second argument, checked under its own name.
#define DDS_XML_OBJECT_LOOKUP(NAME, CONST, ARGUMENT, CORE)                                        \
  DDS_XMLObject *DDS_XMLObject_##NAME(CONST DDS_XMLObject *self, const char *ARGUMENT) {          \
    DDSLog_checkParameter(kSubmodule, "DDS_XMLObject_" #NAME, self == nullptr, "self", return nullptr); \
    DDSLog_checkParameter(kSubmodule, "DDS_XMLObject_" #NAME, ARGUMENT == nullptr, #ARGUMENT,    \
                          return nullptr);                                                        \
    return CORE(self, ARGUMENT);                                                                  \
  }

// The logged name of the first one is the interface's own spelling.
DDS_XMLObject *DDS_XMLObject_get_first_child_with_tag(DDS_XMLObject *self, const char *child_tag_name) {
  const char *const METHOD_NAME = "DDS_XMLObject_get_first_child_with_tag";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, child_tag_name == nullptr, "child_tag_ame", return nullptr);
  return QEXXMLObject_getFirstChildWithTag(self, child_tag_name);
}
// self is tested before the second argument, so when both are null the log names self alone.
DDS_XML_OBJECT_LOOKUP(get_next_sibling_with_tag, const, sibling_tag_name, QEXXMLObject_getNextSiblingWithTag)
DDS_XML_OBJECT_LOOKUP(get_prev_sibling_with_tag, const, sibling_tag_name, QEXXMLObject_getPrevSiblingWithTag)
DDS_XML_OBJECT_LOOKUP(lookup_child, , child_name, QEXXMLObject_findChildByName)
DDS_XML_OBJECT_LOOKUP(lookup, , name, QEXXMLObject_lookUp)

#undef DDS_XML_OBJECT_LOOKUP

DDS_Boolean DDS_XMLObject_initialize(DDS_XMLObject *self, QEXXMLExtensionClass *extension_class, DDS_XMLObject *parent,
                                     const char *name, const char *base_name) {
  const char *const METHOD_NAME = "DDS_XMLObject_initialize";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, extension_class == nullptr, "extension_class", return 0);
  // parent, name and base_name go on unchecked. A null in one of them is not refused here, and its
  // meaning is settled by the core call.
  if (!QEXXMLObject_initialize(self, extension_class, parent, name, base_name)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML object");
    return 0;
  }
  return 1;
}

void DDS_XMLObject_finalize(DDS_XMLObject *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLObject_finalize", self == nullptr, "self", return);
  QEXXMLObject_finalize(self);
}

void DDS_XMLObject_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  const char *const METHOD_NAME = "DDS_XMLObject_save";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, dst == nullptr, "dst", return);
  QEXXMLExtensionClass *extensionClass = QEXXMLObject_getExtensionClass(self);
  // A class may have no save function. The element is then left out without a message, and so is
  // its subtree, because children are written when a save function calls
  // DDS_XMLObject_save_children.
  if (extensionClass != nullptr && extensionClass->save != nullptr) {
    extensionClass->save(self, dst);
  }
}

void DDS_XMLObject_save_children(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  const char *const METHOD_NAME = "DDS_XMLObject_save_children";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, dst == nullptr, "dst", return);
  // The depth is shared through dst, so it must be back at its old value on return: an element
  // saved at depth 2 has its children saved at 3, and its closing part sees 2 again.
  ++dst->depth;
  for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(self); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    // The next sibling is read from child after this call, so a save function must leave the node
    // linked in its tree.
    DDS_XMLObject_save(child, dst);
  }
  --dst->depth;
}
