// The module and typedef elements of a type definition. A module is a naming scope (its types are
// named by the module names and the type name joined by "::") and passes its member-id scheme on
// to the types directly inside it; modules of one name under one parent form one scope. A typedef
// declares an alias; its attributes are those of a member and the alias type code is built by the
// same member processing.
#pragma once

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLModule {
  DDS_XMLObject parent;
  // 0 sequential, 1 hash.
  DDS_Long autoidKind;
};

struct DDS_XMLTypedef {
  DDS_XMLTypeCode parent;
};

DDS_XMLObject *DDS_XMLModule_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context);
DDS_Boolean DDS_XMLModule_initialize(DDS_XMLModule *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context);
void DDS_XMLModule_finalize(DDS_XMLModule *self);
void DDS_XMLModule_delete(DDS_XMLObject *self);
void DDS_XMLModule_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLModule_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                              DDS_XMLContext *context);
void DDS_XMLModule_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

DDS_XMLObject *DDS_XMLTypedef_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                  const char **attr, DDS_XMLContext *context);
DDS_Boolean DDS_XMLTypedef_initialize(DDS_XMLTypedef *self, DDS_XMLExtensionClass *extensionClass,
                                      DDS_XMLObject *parentObject, const char *name, const char **attr,
                                      DDS_XMLContext *context);
void DDS_XMLTypedef_finalize(DDS_XMLTypedef *self);
void DDS_XMLTypedef_delete(DDS_XMLObject *self);
void DDS_XMLTypedef_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                 DDS_XMLContext *context);
void DDS_XMLTypedef_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                               DDS_XMLContext *context);
void DDS_XMLTypedef_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
