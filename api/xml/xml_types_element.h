// The `types` element (and the `type_library` element of configuration documents) and the
// unresolved-symbol records of type definitions. A type, constant or enumerator named before it
// is defined is recorded as a DDS_XMLSymbol in the list of the innermost open `types` element (the
// parse context's user slot points at that list); the element's end tag resolves the records in
// repeated passes and patches the type codes and constants that wait on them.
#pragma once

#include <cstdint>

#include "api/xml/xml_element_class.h"
#include "containers/inline_list.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

// Kinds of reference.
enum : DDS_Long {
  DDS_XML_SYMBOL_MEMBER_TYPE = 0,        // type of a member, or of a typedef
  DDS_XML_SYMBOL_BASE_TYPE = 1,          // base type of a value type
  DDS_XML_SYMBOL_DISCRIMINATOR_TYPE = 2, // discriminator type of a union
  DDS_XML_SYMBOL_CONST_TYPE = 3,         // type of a "nonBasic" constant
  DDS_XML_SYMBOL_EXPRESSION = 4,         // bound, dimension, case label or constant value
};

// Attribute kinds of an expression record on a type object.
enum : DDS_Long {
  DDS_XML_SYMBOL_ATTRIBUTE_NONE = 0,
  DDS_XML_SYMBOL_ATTRIBUTE_STRING_BOUND = 13,
  DDS_XML_SYMBOL_ATTRIBUTE_SEQUENCE_BOUND = 14,
  DDS_XML_SYMBOL_ATTRIBUTE_ARRAY_DIMENSION = 15,
  DDS_XML_SYMBOL_ATTRIBUTE_WSTRING_BOUND = 21,
};

struct DDS_XMLSymbol;
typedef void (*DDS_XMLSymbol_ReportNotFoundFunction)(DDS_XMLSymbol *symbol);
typedef DDS_Boolean (*DDS_XMLSymbol_ValidateFunction)(DDS_XMLSymbol *symbol);

// One unresolved reference; owned by the list it is in.
struct DDS_XMLSymbol {
  REDAInlineListNode node;  // membership in the pending list (first member)
  DDS_Long kind;
  DDS_XMLObject *referrer;  // the object that holds the reference
  char *name;               // owned: the referenced name (kinds 0 to 3) or the expression text (kind 4)
  DDS_Long line;            // the document line where the reference was met
  DDS_XMLSymbol_ReportNotFoundFunction reportNotFound;  // null for kind 4
  DDS_XMLSymbol_ValidateFunction validate;              // null for kind 4
  DDS_Long attributeKind;   // for kind 4 on a type object: 13, 14, 15 or 0
  DDS_Long memberIndex;     // -1: the referrer's own type code
  DDS_Long dimensionIndex;  // -1: none
  DDS_Long labelIndex;      // -1: none
  DDS_XMLObject *resolved;  // the object found for the name; null until then
};

// A record with the context's current line and a copy of name; null (with the context's error
// flag) when memory runs out. The creator fills the indices and adds it with
// DDS_XMLSymbol_add_to_current_list.
DDS_XMLSymbol *DDS_XMLSymbol_new(DDS_Long kind, DDS_XMLObject *referrer, const char *name,
                                 DDS_XMLSymbol_ValidateFunction validate,
                                 DDS_XMLSymbol_ReportNotFoundFunction reportNotFound, DDS_XMLContext *context);
void DDS_XMLSymbol_delete(DDS_XMLSymbol *self);

// Puts the record at the front of the context's current unresolved-symbol list. With no list
// current (a document that has no `types` element open in the context's slot), the record joins
// the list of the nearest enclosing `types` or `type_library` object of its referrer. False (the
// record is not added, the caller still owns it) when neither exists.
DDS_Boolean DDS_XMLSymbol_add_to_current_list(DDS_XMLSymbol *self, DDS_XMLContext *context);

// The object of a `types` or `type_library` element.
struct DDS_XMLTypes {
  DDS_XMLObject parent;
  REDAInlineList pendingSymbols;      // of DDS_XMLSymbol, newest first
  REDAInlineList *previousSymbolList; // the context's current list when this element started
  int32_t open;                       // between the element's start (or reopening) and its end tag
};

DDS_XMLObject *DDS_XMLTypes_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject, const char **attr,
                                DDS_XMLContext *context);
DDS_Boolean DDS_XMLTypes_initialize(DDS_XMLTypes *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, DDS_XMLContext *context);
void DDS_XMLTypes_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                               DDS_XMLContext *context);
// The resolution of the element's pending records.
void DDS_XMLTypes_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                             DDS_XMLContext *context);
void DDS_XMLTypes_finalize(DDS_XMLTypes *self);
void DDS_XMLTypes_delete(DDS_XMLObject *self);
void DDS_XMLTypes_save(DDS_XMLObject *self, QEXXMLSaveContext *dst);

// Whether object was made by the `types` or `type_library` class (tag compared exactly).
DDS_Boolean DDS_XMLTypes_is_types_object(const DDS_XMLObject *object);
// The nearest `types` or `type_library` object enclosing object (object itself included); null
// when there is none.
DDS_XMLTypes *DDS_XMLTypes_find_enclosing(DDS_XMLObject *object);
