// The domain and register-type elements of an application document. A `domain` (inside a
// `domain_library`) gives a domain id and holds the types to register and the topics to create in
// that domain; it may inherit all of this from a base domain named by base_name. The iteration
// over a domain's register types and topics yields its own entries in document order, then those
// of its base chain that it does not override (same name, same tag). A `register_type` names the
// XML type to register and the name to register it under. Neither element is written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLTopic;

struct DDS_XMLDomain {
  DDS_XMLObject parent;  // its base object is the base domain
  DDS_UnsignedLong domainId;
};

struct DDS_XMLRegisterType {
  DDS_XMLObject parent;
  char *typeRef;         // owned: the type_ref attribute, or null
  char *registeredName;  // owned: text of the registered_name child, or null
  char *signature;       // owned: text of a signature child, or null
  DDS_TypeCode *typeCode;  // found for typeRef on first demand; owned by the XML type object
};

// Element class operations of "domain".
DDS_XMLObject *DDS_XMLDomain_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context);
void DDS_XMLDomain_delete(DDS_XMLObject *self);
void DDS_XMLDomain_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                DDS_XMLContext *context);
void DDS_XMLDomain_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                              DDS_XMLContext *context);

// Initializes the object with its name and base name (the base must be a domain, whose id is
// inherited) and the domain_id text (a symbolic unsigned integer, or null). FALSE on failure,
// with the object finalized.
DDS_Boolean DDS_XMLDomain_initialize(DDS_XMLDomain *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                     const char *domainId, DDS_XMLContext *context);
void DDS_XMLDomain_finalize(DDS_XMLDomain *self);

DDS_Boolean DDS_XMLDomain_isXmlDomainObject(DDS_XMLObject *xmlObject);
// The object as a domain; a warning and null for an element of another kind.
DDS_XMLDomain *DDS_XMLDomain_narrow(DDS_XMLObject *xmlObject);

DDS_UnsignedLong DDS_XMLDomain_get_domain_id(DDS_XMLDomain *self);
DDS_XMLDomain *DDS_XMLDomain_getBase(DDS_XMLDomain *self);

// Iteration over the children with tag_name, the base chain included (see above).
DDS_XMLObject *DDS_XMLDomain_getXmlFirstElement(DDS_XMLDomain *self, const char *tagName);
DDS_XMLObject *DDS_XMLDomain_getNextXmlElement(DDS_XMLDomain *self, DDS_XMLObject *xmlObject, const char *tagName);
DDS_XMLRegisterType *DDS_XMLDomain_get_first_xml_register_type(DDS_XMLDomain *self);
DDS_XMLRegisterType *DDS_XMLDomain_get_next_xml_register_type(DDS_XMLDomain *self, DDS_XMLRegisterType *current);
DDS_XMLTopic *DDS_XMLDomain_get_first_xml_topic(DDS_XMLDomain *self);
DDS_XMLTopic *DDS_XMLDomain_get_next_xml_topic(DDS_XMLDomain *self, DDS_XMLTopic *current);

// Look-up by name, the base chain included; a child of that name of the other kind is a warning
// and null (the base is not asked).
DDS_XMLRegisterType *DDS_XMLDomain_getXmlRegisterType(DDS_XMLDomain *self, const char *xmlRegisterTypeName);
DDS_XMLTopic *DDS_XMLDomain_getXmlTopic(DDS_XMLDomain *self, const char *xmlTopicName);

// Element class operations of "register_type".
DDS_XMLObject *DDS_XMLRegisterType_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                       const char **attr, DDS_XMLContext *context);
void DDS_XMLRegisterType_delete(DDS_XMLObject *self);
void DDS_XMLRegisterType_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                      DDS_XMLContext *context);
void DDS_XMLRegisterType_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                    DDS_XMLContext *context);

DDS_Boolean DDS_XMLRegisterType_initialize(DDS_XMLRegisterType *self, DDS_XMLExtensionClass *extensionClass,
                                           DDS_XMLObject *parentObject, const char *name, const char *kind,
                                           const char *typeRef);
void DDS_XMLRegisterType_finalize(DDS_XMLRegisterType *self);

DDS_Boolean DDS_XMLRegisterType_isXmlRegisterTypeObject(DDS_XMLObject *xmlObject);
DDS_XMLRegisterType *DDS_XMLRegisterType_narrow(DDS_XMLObject *xmlObject);

// registeredName when set, else the element's name.
const char *DDS_XMLRegisterType_get_registered_type_name(DDS_XMLRegisterType *self);
const char *DDS_XMLRegisterType_get_xml_type_name(DDS_XMLRegisterType *self);
// The type code of the XML type typeRef names (kept after the first look-up), or null.
DDS_TypeCode *DDS_XMLRegisterType_get_type_code(DDS_XMLRegisterType *self);
// The XML type object typeRef names in the document, or null.
DDS_XMLObject *DDS_XMLRegisterType_lookUpXmlTypeCode(DDS_XMLRegisterType *self);
