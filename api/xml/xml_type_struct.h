// The struct, valuetype and sparse_valuetype elements of a type definition. Each element object
// builds its type code while the document is read: the type code is created, empty, at the start
// tag, and each `member` child adds one member. A `struct` that names a base type is built as a
// value type with that base. A base that is not defined yet is recorded as an unresolved symbol
// of the enclosing `types` element and filled in when that element ends.
#pragma once

#include "api/xml/xml_element_class.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"

struct DDS_XMLSymbol;

struct DDS_XMLStruct {
  DDS_XMLTypeCode parent;
};

struct DDS_XMLValueType {
  DDS_XMLTypeCode parent;
};

// The member-id scheme of a struct, value type or union from its autoid attribute (null when
// absent: the scheme of a parent `module`, else sequential). An unknown word logs "Parse error: %s"
// with "expected values: 'sequential' or 'hash'", sets the error flag and gives FALSE.
DDS_Boolean DDS_XMLTypeCode_parseAutoidKind(const char *autoid, DDS_XMLObject *parentObject, DDS_XMLContext *context,
                                            DDS_Long *kind);

// The check on a found base type: a valuetype derives from a valuetype or a struct, a
// sparse_valuetype only from a sparse_valuetype. A failure is logged at the record's line.
DDS_Boolean DDS_XMLTypeCode_validateBaseTypeSymbol(DDS_XMLSymbol *symbol);

DDS_XMLObject *DDS_XMLStruct_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context);
DDS_Boolean DDS_XMLStruct_initialize(DDS_XMLStruct *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context);
void DDS_XMLStruct_finalize(DDS_XMLStruct *self);
void DDS_XMLStruct_delete(DDS_XMLObject *self);
void DDS_XMLStruct_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLStruct_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                              DDS_XMLContext *context);
void DDS_XMLStruct_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

DDS_XMLObject *DDS_XMLValueType_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                    const char **attr, DDS_XMLContext *context);
DDS_Boolean DDS_XMLValueType_initialize(DDS_XMLValueType *self, DDS_XMLExtensionClass *extensionClass,
                                        DDS_XMLObject *parentObject, const char **attr, DDS_XMLContext *context);
void DDS_XMLValueType_finalize(DDS_XMLValueType *self);
void DDS_XMLValueType_delete(DDS_XMLObject *self);
void DDS_XMLValueType_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                   DDS_XMLContext *context);
void DDS_XMLValueType_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                 DDS_XMLContext *context);
// Writes the element under its own tag (valuetype, sparse_valuetype, or struct for a struct with
// a base) and names its base (baseClass, or baseType for a struct), so that the written element
// reads back as the same kind of type with the same base.
void DDS_XMLValueType_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);
