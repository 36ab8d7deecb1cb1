// The function interface's view of an element class: the core parser's class record with checked
// creation, release and the two accessors that the configuration classes use to reach their
// user data (the configuration parser for "qos_profile", the include context for the type
// classes).
#pragma once

#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/extension_class.h"

typedef QEXXMLExtensionClass DDS_XMLExtensionClass;

typedef QEXXMLExtensionClass_OnStartTagCallback DDS_XMLExtensionClass_OnStartTagFunction;
typedef QEXXMLExtensionClass_OnEndTagCallback DDS_XMLExtensionClass_OnEndTagFunction;
typedef QEXXMLExtensionClass_NewObjectCallback DDS_XMLExtensionClass_NewObjectFunction;
typedef QEXXMLExtensionClass_DeleteObjectCallback DDS_XMLExtensionClass_DeleteObjectFunction;
typedef QEXXMLExtensionClass_SaveCallback DDS_XMLExtensionClass_SaveFunction;

// A class for tag_name (copied). Every operation but save is required: a null one (or a null tag)
// logs "ERROR: Bad parameter: %s" with the parameter's name and gives null. The two flags are
// stored as 0 or 1.
DDS_XMLExtensionClass *DDS_XMLExtensionClass_new(const char *tag_name, void *user_data, DDS_Boolean reopenable,
                                                 DDS_Boolean root,
                                                 DDS_XMLExtensionClass_OnStartTagFunction on_start_tag_fcn,
                                                 DDS_XMLExtensionClass_OnEndTagFunction on_end_tag_fcn,
                                                 DDS_XMLExtensionClass_NewObjectFunction new_object_fcn,
                                                 DDS_XMLExtensionClass_DeleteObjectFunction delete_object_fcn,
                                                 DDS_XMLExtensionClass_SaveFunction save_fcn);
// The same into a caller's record; a record initialized already is left as it is (TRUE).
DDS_Boolean DDS_XMLExtensionClass_initialize(DDS_XMLExtensionClass *self, const char *tag_name, void *user_data,
                                             DDS_Boolean reopenable, DDS_Boolean root,
                                             DDS_XMLExtensionClass_OnStartTagFunction on_start_tag_fcn,
                                             DDS_XMLExtensionClass_OnEndTagFunction on_end_tag_fcn,
                                             DDS_XMLExtensionClass_NewObjectFunction new_object_fcn,
                                             DDS_XMLExtensionClass_DeleteObjectFunction delete_object_fcn,
                                             DDS_XMLExtensionClass_SaveFunction save_fcn);
void DDS_XMLExtensionClass_finalize(DDS_XMLExtensionClass *self);
void DDS_XMLExtensionClass_delete(DDS_XMLExtensionClass *self);
// Null (with "ERROR: Bad parameter: %s" and "self") for a null class.
const char *DDS_XMLExtensionClass_get_tag_name(const DDS_XMLExtensionClass *self);
void *DDS_XMLExtensionClass_get_user_data(const DDS_XMLExtensionClass *self);
