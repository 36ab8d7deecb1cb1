// The enum and bitset elements of a type definition. An enum builds an enumeration type code from
// its enumerator children; a bitset keeps its named flags and is, in the type system, an alias of
// the smallest unsigned integer type that holds its bit bound.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLEnum;
struct DDS_XMLBitset;

DDS_XMLObject *DDS_XMLEnum_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                               DDS_XMLContext *context);
void DDS_XMLEnum_delete(DDS_XMLObject *self);
void DDS_XMLEnum_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr, DDS_XMLContext *context);
void DDS_XMLEnum_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                            DDS_XMLContext *context);
void DDS_XMLEnum_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
DDS_Boolean DDS_XMLEnum_initialize(DDS_XMLEnum *self, DDS_XMLExtensionClass *extensionClass,
                                   DDS_XMLObject *parentObject, const char *name, const char *extensibility,
                                   DDS_XMLContext *context);
void DDS_XMLEnum_finalize(DDS_XMLEnum *self);

DDS_XMLObject *DDS_XMLBitset_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context);
void DDS_XMLBitset_delete(DDS_XMLObject *self);
void DDS_XMLBitset_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLBitset_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                              DDS_XMLContext *context);
void DDS_XMLBitset_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
DDS_Boolean DDS_XMLBitset_initialize(DDS_XMLBitset *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char *name, DDS_Long bitBound);
void DDS_XMLBitset_finalize(DDS_XMLBitset *self);
