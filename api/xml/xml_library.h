// The QoS library element: a named group of QoS profiles and QoS elements under the root. The
// class is reopenable, so libraries of one name, in one document or in several documents merged
// into one tree, form one library. The libraries that the built-in documents load are never
// written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLQosLibrary {
  DDS_XMLObject parent;
};

// Names of the built-in libraries (compared exactly).
extern const char *const DDS_XMLQosLibrary_BUILTIN_NAME;
extern const char *const DDS_XMLQosLibrary_BUILTIN_EXPERIMENTAL_NAME;

DDS_XMLObject *DDS_XMLQosLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context);
void DDS_XMLQosLibrary_delete(DDS_XMLObject *self);
void DDS_XMLQosLibrary_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                    DDS_XMLContext *context);
void DDS_XMLQosLibrary_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context);
void DDS_XMLQosLibrary_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

DDS_Boolean DDS_XMLQosLibrary_initialize(DDS_XMLQosLibrary *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parent, const char *name);
void DDS_XMLQosLibrary_finalize(DDS_XMLQosLibrary *self);
