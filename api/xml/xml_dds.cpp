#include "api/xml/xml_dds.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kInitialized = 0x7344;

}  // namespace

DDS_Boolean DDS_XMLDds_initialize(DDS_XMLDds *self, DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                  const char *name) {
  const char *const METHOD_NAME = "DDS_XMLDds_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parent) DDS_XMLObject();
  self->defaultQosObject = nullptr;
  self->defaultParticipantFactoryObject = nullptr;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parent, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML root object");
    return 0;
  }
  return 1;
}

void DDS_XMLDds_finalize(DDS_XMLDds *self) {
  if (self == nullptr || self->parent.initializationMarker != kInitialized) {
    return;
  }
  DDS_XMLObject_finalize(&self->parent);
  self->defaultQosObject = nullptr;
  self->defaultParticipantFactoryObject = nullptr;
}

DDS_XMLObject *DDS_XMLDds_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDds_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject != ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLDds *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLDds", DDSLog_g_module, kSubmodule, METHOD_NAME) ==
      nullptr) {
    return nullptr;
  }
  if (!DDS_XMLDds_initialize(self, extensionClass, nullptr, DDS_XMLHelper_get_attribute_value(attr, "name"))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML root object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLDds_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDds_delete", self == ((void *)0), return);
  DDS_XMLDds *root = reinterpret_cast<DDS_XMLDds *>(self);
  DDS_XMLDds_finalize(root);
  QEXOsapiHeap_freeStructure(root);
}

void DDS_XMLDds_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLDds_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLDds_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDds_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed) {
    return;
  }
  DDS_XMLHelper_save_freeform(dst, "<dds xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n");
  DDS_XMLObject_save_children(self, dst);
  DDS_XMLHelper_save_freeform(dst, "</dds>\n");
}

DDS_XMLDds *DDS_XMLDds_narrowI(DDS_XMLObject *object) {
  if (object == nullptr) {
    return nullptr;
  }
  QEXXMLExtensionClass *extensionClass = QEXXMLObject_getExtensionClass(object);
  if (extensionClass == nullptr || extensionClass->newObject != DDS_XMLDds_new ||
      object->initializationMarker != kInitialized) {
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLDds *>(object);
}

void DDS_XMLDds_setDefaultQosProfileI(DDS_XMLObject *root, DDS_XMLObject *marked) {
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(root);
  if (dds != nullptr) {
    dds->defaultQosObject = marked;
  }
}

void DDS_XMLDds_setDefaultParticipantFactoryProfileI(DDS_XMLObject *root, DDS_XMLObject *marked) {
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(root);
  if (dds != nullptr) {
    dds->defaultParticipantFactoryObject = marked;
  }
}

void DDS_XMLDds_clearDefaultMarksI(DDS_XMLObject *root) {
  DDS_XMLDds *dds = DDS_XMLDds_narrowI(root);
  if (dds != nullptr) {
    dds->defaultQosObject = nullptr;
    dds->defaultParticipantFactoryObject = nullptr;
  }
}

DDS_XMLObject *DDS_XMLDds_getDefaultQosObject(const DDS_XMLDds *self) { return self->defaultQosObject; }

DDS_XMLObject *DDS_XMLDds_getDefaultParticipantFactoryObject(const DDS_XMLDds *self) {
  return self->defaultParticipantFactoryObject;
}

