// The document type definition against which the XML parser checks documents: the declared
// elements with their content models and their declared attributes. The DTD text is parsed by
// expat as the document's external subset, through an external-entity parser of the running
// document parser. Each element keeps its own copy of the content model that expat reported (one
// heap block), so the entity parser is freed at the end of the DTD parse, while the document
// parser it depends on still exists: expat accounts the entity parser's memory on the document
// parser, which must therefore outlive it.
//
// The DTD always comes from the text the caller hands over (or a file the caller names); nothing
// a document or the DTD itself says makes this model open a file: external entities met inside
// the DTD are refused.
#pragma once

#include <expat.h>

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/skiplist.h"

// Element names hold fewer than this many characters.
constexpr int QEXXMLDtdParser_NAME_MAX_LENGTH = 512;

struct QEXXMLDtdAttribute {
  REDAInlineListNode node;  // in the element's attribute list
  char *name;               // owned
  char *type;               // owned or null: the declared type as expat reports it
  char *defaultValue;       // owned or null
  int32_t required;         // #REQUIRED
};

struct QEXXMLDtdElement {
  XML_Content *model;  // owned block; the top node's name is the element's name (the key)
  REDAInlineList attributes;
};

struct QEXXMLDtdParser {
  uint32_t initializationMarker;  // 0x7344 after initialization, 0x7345 after finalization
  int32_t error;                  // a declaration could not be stored
  XML_Parser entityParser;        // of the running DTD parse; null outside it
  REDASkiplist elementIndex;      // declared elements by name
  REDASkiplistDescription elementIndexDescription;
};

bool QEXXMLDtdParser_initialize(QEXXMLDtdParser *dtd);
void QEXXMLDtdParser_finalize(QEXXMLDtdParser *dtd);
// Reads a DTD from the strings (when not null) or else from the file, as the external subset of the
// document parser held by documentParserReference. The elements of an earlier DTD are deleted first;
// the elements read stay until the next parse or finalization.
bool QEXXMLDtdParser_parse(QEXXMLDtdParser *dtd, XML_Parser *documentParserReference, const char *entityContext,
                           int stringCount, const char **strings, const char *filePath);
QEXXMLDtdElement *QEXXMLDtdParser_getElement(QEXXMLDtdParser *dtd, const char *name);
void QEXXMLDtdParser_deleteElements(QEXXMLDtdParser *dtd);
// expat's declaration callbacks; the user data is the model.
void QEXXMLDtdParser_onElementDecl(void *dtd, const XML_Char *name, XML_Content *model);
void QEXXMLDtdParser_onAttlistDecl(void *dtd, const XML_Char *elementName, const XML_Char *attributeName,
                                   const XML_Char *type, const XML_Char *defaultValue, int isRequired);

// Makes an element named name with a copy of expat's model, which is then freed through
// modelOwner (on failure too).
QEXXMLDtdElement *QEXXMLDtdElement_new(const char *name, XML_Content *model, XML_Parser modelOwner);
// Frees the content model, the attributes and the element record.
void QEXXMLDtdElement_finalize(QEXXMLDtdElement *element);
bool QEXXMLDtdElement_addAttribute(QEXXMLDtdElement *element, QEXXMLDtdAttribute *attribute);
int QEXXMLDtdElement_compare(const void *left, const void *right);
QEXXMLDtdAttribute *QEXXMLDtdElement_getAttribute(QEXXMLDtdElement *element, const char *name);
// The node of the element's content model that names tagName, anywhere in the model.
XML_Content *QEXXMLDtdElement_findDescendant(QEXXMLDtdElement *element, const char *tagName);

XML_Content *XML_Content_findDescendant(XML_Content *content, const char *name);

QEXXMLDtdAttribute *QEXXMLDtdAttribute_new(const char *name, const char *type, const char *defaultValue,
                                           bool required);
void QEXXMLDtdAttribute_delete(QEXXMLDtdAttribute *attribute);
