/*
 * Builds the records of the domain and register_type elements and answers questions about them.
 * The new functions allocate a record and have it initialized from the XML attributes; the delete
 * functions finalize it and free the memory. A domain copies its base's id at creation, while its
 * children are looked up through the chain of base domains at the time of the call. A register
 * type collects its text children at their end tags and resolves its type reference on first use,
 * searching from the root of the XML tree. Records are passed around as pointers to their leading
 * XML object and cast back, so that member has to stay first.
 */
#include "api/xml/xml_domain.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_base_chain.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_topic_config.h"
#include "api/xml/xml_type_code.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// The last number of the id tells these four messages apart, 0x00 to 0x03; a further message needs
// one that is still free.
const QEXLogMessage kNotADomain_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x00),
                                      "Element \"%s\" is not a XML Domain object\n"};
const QEXLogMessage kNotARegisterType_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x01),
                                           "Element \"%s\" is not a XML RegisterType object\n"};
const QEXLogMessage kTopicNotFound_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x02),
                                          "XML Topic \"%s\" not found in XML Domain \"%s\"\n"};
const QEXLogMessage kTypeNotFound_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x03),
                                        "XML TypeCode \"%s\" not found referred by XML RegisterType \"%s\"\n"};

// The base domain of a domain, without the narrow's warning (every base of a domain was checked
// to be a domain when the domain was created).
DDS_XMLDomain *baseDomainOf(DDS_XMLDomain *domain) {
  // A base that is missing or has another tag gives null, which ends the walk along the chain.
  DDS_XMLObject *base = QEXXMLObject_getBase(&domain->parent);
  return base != nullptr && DDS_XMLObject_tagIsI(base, "domain") ? reinterpret_cast<DDS_XMLDomain *>(base) : nullptr;
}

// The first child of the domain or of its base chain named name, or null; the last domain of the
// chain that was asked is stored in last.
DDS_XMLObject *findInChain(DDS_XMLDomain *self, const char *name, DDS_XMLDomain **last) {
  // The search goes by name and not by tag, so a caller that wants a certain kind of element has
  // to narrow the result. A nearer child of the same name hides one further up the chain, even if
  // its tag is different.
  return DDS_XMLBaseChain_findI(self, name, last, baseDomainOf, QEXXMLObject_lookUpChild);
}

// Replaces *field by a copy of text; false (the field as it was) when the copy fails.
bool replaceString(char **field, const char *text) {
  // A null text is stored as an empty string, so after a success the field is not null.
  char *copy = DDS_String_dup(text != nullptr ? text : "");
  if (copy == nullptr) {
    return false;
  }
  // The old string is released after the copy has succeeded; freeing it earlier would leave the
  // field dangling when the duplication fails.
  DDS_String_free(*field);
  *field = copy;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Domain
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLDomain_initialize(DDS_XMLDomain *self, DDS_XMLExtensionClass *extensionClass,
                                     DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                     const char *domainId, DDS_XMLContext *context) {
  // On failure the function undoes what it has set up but leaves the memory of the record to its
  // caller, as DDS_XMLDomain_new expects.
  const char *const METHOD_NAME = "DDS_XMLDomain_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return 0);
  // Placement new begins the life of the parent object in memory that DDS_XMLDomain_new took from
  // the heap, so it has to come before the initialization of that object.
  new (&self->parent) DDS_XMLObject();
  // The id of a domain that has neither a base nor a domain_id attribute.
  self->domainId = 0;
  // There is no finalize on this path, since the parent object was not initialized. The failures
  // further down do need it.
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, baseName)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Domain object");
    return 0;
  }
  if (baseName != nullptr) {
    // DDS_XMLDomain_getBase narrows the base, so a base_name that leads to an element other than a
    // domain makes the creation fail. baseDomainOf relies on this check when it skips the warning.
    DDS_XMLDomain *base = DDS_XMLDomain_getBase(self);
    if (base == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "Base");
      DDS_XMLDomain_finalize(self);
      return 0;
    }
    // The id is copied once, so the base has to have its final id before a domain derived from it
    // is created.
    self->domainId = base->domainId;
  }
  // An own attribute wins over the inherited id: with a base of id 5, domain_id "7" gives 7 and no
  // attribute gives 5.
  if (domainId != nullptr) {
    DDS_UnsignedLong value = 0;
    if (!DDS_XMLHelper_read_unsignedI(domainId, &value, context)) {
      DDS_XMLDomain_finalize(self);
      return 0;
    }
    self->domainId = value;
  }
  return 1;
}

// Releases what the parent object holds but not the record itself; DDS_XMLDomain_delete does both.
void DDS_XMLDomain_finalize(DDS_XMLDomain *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_finalize", self == ((void *)0), return);
  DDS_XMLObject_finalize(&self->parent);
}

// The caller gets the address of the leading XML object and gives the same pointer to
// DDS_XMLDomain_delete, which casts it back to the record.
DDS_XMLObject *DDS_XMLDomain_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                 const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDomain_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLDomain *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLDomain", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLDomain_initialize(self, extensionClass, parentObject, DDS_XMLHelper_get_attribute_value(attr, "name"),
                                DDS_XMLHelper_get_attribute_value(attr, "base_name"),
                                DDS_XMLHelper_get_attribute_value(attr, "domain_id"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Domain object");
    // The failed initialize has already cleaned up after itself, so just the memory is left to
    // free. DDS_XMLDomain_delete here would finalize the object a second time.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLDomain_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_delete", self == ((void *)0), return);
  DDS_XMLDomain *domain = reinterpret_cast<DDS_XMLDomain *>(self);
  DDS_XMLDomain_finalize(domain);
  QEXOsapiHeap_freeStructure(domain);
}

// Both tag handlers are empty because a domain takes its own data from the attributes, which are
// read in DDS_XMLDomain_new.
void DDS_XMLDomain_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLDomain_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

// Asks the same question as DDS_XMLDomain_narrow but without a warning, which suits code that
// merely probes an element.
DDS_Boolean DDS_XMLDomain_isXmlDomainObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_isXmlDomainObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "domain") ? 1 : 0;
}

// An element with another tag is logged as a warning and gives null, so a caller must check the
// result before using it.
DDS_XMLDomain *DDS_XMLDomain_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLDomain_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "domain")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotADomain_s, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLDomain *>(xmlObject);
}

// The inherited id is already in the field, so no walk along the bases is needed. A null self also
// gives 0, the same value as a domain without any id.
DDS_UnsignedLong DDS_XMLDomain_get_domain_id(DDS_XMLDomain *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDomain_get_domain_id", self == nullptr, "self", return 0);
  return self->domainId;
}

// Null can mean that there is no base or that the base is not a domain; the second case also logs
// a warning.
DDS_XMLDomain *DDS_XMLDomain_getBase(DDS_XMLDomain *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDomain_getBase", self == nullptr, "self", return nullptr);
  DDS_XMLObject *base = QEXXMLObject_getBase(&self->parent);
  return base != nullptr ? DDS_XMLDomain_narrow(base) : nullptr;
}

// Own and inherited children come from a single walk, in which baseDomainOf supplies the step from
// one domain to its base.
DDS_XMLObject *DDS_XMLDomain_getXmlFirstElement(DDS_XMLDomain *self, const char *tagName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_getXmlFirstElement", self == ((void *)0) || tagName == ((void *)0),
                      return nullptr);
  return DDS_XMLBaseChain_firstVisibleI(self, tagName, baseDomainOf, QEXXMLObject_findChildByName);
}

// xmlObject may belong to a base domain, so self has to remain the domain the iteration began with
// and not the parent of the current element.
DDS_XMLObject *DDS_XMLDomain_getNextXmlElement(DDS_XMLDomain *self, DDS_XMLObject *xmlObject, const char *tagName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_getNextXmlElement",
                      self == ((void *)0) || xmlObject == ((void *)0) || tagName == ((void *)0), return nullptr);
  return DDS_XMLBaseChain_nextVisibleI(self, xmlObject, tagName, baseDomainOf, QEXXMLObject_findChildByName);
}

DDS_XMLRegisterType *DDS_XMLDomain_get_first_xml_register_type(DDS_XMLDomain *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDomain_get_first_xml_register_type", self == nullptr, "self",
                        return nullptr);
  // The cast needs no narrowing because the walk was asked for this tag.
  return reinterpret_cast<DDS_XMLRegisterType *>(DDS_XMLDomain_getXmlFirstElement(self, "register_type"));
}

DDS_XMLRegisterType *DDS_XMLDomain_get_next_xml_register_type(DDS_XMLDomain *self, DDS_XMLRegisterType *current) {
  const char *const METHOD_NAME = "DDS_XMLDomain_get_next_xml_register_type";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, current == nullptr, "xml_registeredtype", return nullptr);
  // Null after the last element ends an iteration that began with
  // DDS_XMLDomain_get_first_xml_register_type.
  return reinterpret_cast<DDS_XMLRegisterType *>(
      DDS_XMLDomain_getNextXmlElement(self, &current->parent, "register_type"));
}

// A topic element's record begins with its XML object, as every element record does.
DDS_XMLTopic *DDS_XMLDomain_get_first_xml_topic(DDS_XMLDomain *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDomain_get_first_xml_topic", self == nullptr, "self", return nullptr);
  return reinterpret_cast<DDS_XMLTopic *>(DDS_XMLDomain_getXmlFirstElement(self, "topic"));
}

DDS_XMLTopic *DDS_XMLDomain_get_next_xml_topic(DDS_XMLDomain *self, DDS_XMLTopic *current) {
  const char *const METHOD_NAME = "DDS_XMLDomain_get_next_xml_topic";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, current == nullptr, "xml_topic", return nullptr);
  return reinterpret_cast<DDS_XMLTopic *>(
      DDS_XMLDomain_getNextXmlElement(self, reinterpret_cast<DDS_XMLObject *>(current), "topic"));
}

DDS_XMLRegisterType *DDS_XMLDomain_getXmlRegisterType(DDS_XMLDomain *self, const char *xmlRegisterTypeName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomain_getXmlRegisterType",
                      self == ((void *)0) || xmlRegisterTypeName == ((void *)0), return nullptr);
  // The lookup stores the last domain it asked here; this function has no use for it, while
  // DDS_XMLDomain_getXmlTopic names it in its warning.
  DDS_XMLDomain *last = nullptr;
  DDS_XMLObject *child = findInChain(self, xmlRegisterTypeName, &last);
  // A name that is not found gives null without a message. A child of that name with another tag
  // also gives null, but the narrow logs a warning.
  return child != nullptr ? DDS_XMLRegisterType_narrow(child) : nullptr;
}

DDS_XMLTopic *DDS_XMLDomain_getXmlTopic(DDS_XMLDomain *self, const char *xmlTopicName) {
  const char *const METHOD_NAME = "DDS_XMLDomain_getXmlTopic";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlTopicName == ((void *)0), return nullptr);
  DDS_XMLDomain *last = nullptr;
  DDS_XMLObject *child = findInChain(self, xmlTopicName, &last);
  if (child == nullptr) {
    // Named after the end of the chain, the domain that was asked last.
    DDSLog_warning(kSubmodule, METHOD_NAME, &kTopicNotFound_ss, xmlTopicName,
                   DDS_XMLObject_nameOrEmptyI(&last->parent));
    return nullptr;
  }
  // The search went by name alone, so the child found may be something other than a topic;
  // narrowing settles that.
  return DDS_XMLTopic_narrow(child);
}

// ---------------------------------------------------------------------------------------------
// Register type
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLRegisterType_initialize(DDS_XMLRegisterType *self, DDS_XMLExtensionClass *extensionClass,
                                           DDS_XMLObject *parentObject, const char *name, const char *kind,
                                           const char *typeRef) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  // The name is required because DDS_XMLRegisterType_get_registered_type_name falls back on it
  // when there is no registered_name child.
  DDSLog_precondition(kSubmodule, METHOD_NAME, name == ((void *)0), return 0);
  new (&self->parent) DDS_XMLObject();
  // The pointers are cleared before the first step that can fail, since
  // DDS_XMLRegisterType_finalize frees the strings on the failure path below.
  self->typeRef = nullptr;
  self->registeredName = nullptr;
  self->signature = nullptr;
  self->typeCode = nullptr;
  // The attribute has no effect beyond this warning, and the element is still created.
  if (kind != nullptr) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &DDS_LOG_ANY_s,
                   "XML attribute 'kind' in tag <register_type> is deprecated and will be ignored");
  }
  // type_ref is optional: without it the field stays null and the type code queries give null.
  if (typeRef != nullptr) {
    self->typeRef = DDS_String_dup(typeRef);
    if (self->typeRef == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Duplicate type name");
      // Nothing is owned at this point, neither a string nor an initialized parent, so a plain
      // return is enough.
      return 0;
    }
  }
  // The last argument is the base name; a register type is created without one.
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML RegisterType object");
    // Needed to free the type_ref copy made above, even though the parent object failed to
    // initialize.
    DDS_XMLRegisterType_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLRegisterType_finalize(DDS_XMLRegisterType *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLRegisterType_finalize", self == ((void *)0), return);
  // These three strings are copies owned by the record. Their pointers are cleared afterwards so
  // that a second call cannot free them again.
  DDS_String_free(self->typeRef);
  DDS_String_free(self->registeredName);
  DDS_String_free(self->signature);
  self->typeRef = nullptr;
  self->registeredName = nullptr;
  self->signature = nullptr;
  // The type code is dropped and not deleted, because the record keeps a mere reference to what
  // DDS_XMLTypeCode_get_dds_typecode returned.
  self->typeCode = nullptr;
  // This function also runs after DDS_XMLObject_initialize has failed, so the parent is finalized
  // just when its marker says it was initialized.
  if (self->parent.initializationMarker == 0x7344) {
    DDS_XMLObject_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLRegisterType_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                       const char **attr, DDS_XMLContext *) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLRegisterType *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLRegisterType", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLRegisterType_initialize(self, extensionClass, parentObject,
                                      DDS_XMLHelper_get_attribute_value(attr, "name"),
                                      DDS_XMLHelper_get_attribute_value(attr, "kind"),
                                      DDS_XMLHelper_get_attribute_value(attr, "type_ref"))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML RegisterType object");
    // Initialize leaves no strings behind when it fails, so freeing the record completes the
    // cleanup.
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLRegisterType_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLRegisterType_delete", self == ((void *)0), return);
  DDS_XMLRegisterType *registerType = reinterpret_cast<DDS_XMLRegisterType *>(self);
  // The strings have to go first, as their pointers are lost once the record is freed.
  DDS_XMLRegisterType_finalize(registerType);
  QEXOsapiHeap_freeStructure(registerType);
}

void DDS_XMLRegisterType_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

// Takes the text of the registered_name and signature children as they close; any other tag is
// ignored. A null text is allowed and a null context is tolerated.
void DDS_XMLRegisterType_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                    DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || tag_name == ((void *)0), return);
  DDS_XMLRegisterType *registerType = reinterpret_cast<DDS_XMLRegisterType *>(self);
  // A second child of the same kind replaces the first, which is freed.
  if (strcasecmp(tag_name, "registered_name") == 0) {
    // When the copy fails the earlier name stays in place, and the context error tells the parser
    // side about the failure.
    if (!replaceString(&registerType->registeredName, element_text)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "registered name duplication");
      if (context != nullptr) context->error = 1;
    }
  } else if (strcasecmp(tag_name, "signature") == 0) {
    if (!replaceString(&registerType->signature, element_text)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "signature duplication");
      if (context != nullptr) context->error = 1;
    }
  }
}

DDS_Boolean DDS_XMLRegisterType_isXmlRegisterTypeObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLRegisterType_isXmlRegisterTypeObject", xmlObject == ((void *)0),
                      return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "register_type") ? 1 : 0;
}

DDS_XMLRegisterType *DDS_XMLRegisterType_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "register_type")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotARegisterType_s, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLRegisterType *>(xmlObject);
}

// A registered_name child wins over the element's name: an element named "A" with registered_name
// "B" gives "B", and without that child gives "A". The string still belongs to the record, so it
// must not be freed or kept past the record's life.
const char *DDS_XMLRegisterType_get_registered_type_name(DDS_XMLRegisterType *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLRegisterType_get_registered_type_name", self == nullptr, "self",
                        return nullptr);
  return self->registeredName != nullptr ? self->registeredName : QEXXMLObject_getName(&self->parent);
}

// The reference as written in type_ref, not checked against any type; null when the attribute was
// absent.
const char *DDS_XMLRegisterType_get_xml_type_name(DDS_XMLRegisterType *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLRegisterType_get_xml_type_name", self == nullptr, "self",
                        return nullptr);
  return self->typeRef;
}

// Searches from the root of the tree and not from the enclosing domain, so the type may be defined
// outside the domain that registers it.
DDS_XMLObject *DDS_XMLRegisterType_lookUpXmlTypeCode(DDS_XMLRegisterType *self) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_lookUpXmlTypeCode";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDS_XMLObject *root = QEXXMLObject_getRoot(&self->parent);
  if (root == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "Root object");
    return nullptr;
  }
  // An absent reference is no error and gives null silently, unlike a reference that leads
  // nowhere, which is logged below.
  if (self->typeRef == nullptr) {
    return nullptr;
  }
  DDS_XMLObject *found = DDS_XMLHelper_lookupXmlTypeCode(root, self->typeRef);
  if (found == nullptr) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kTypeNotFound_ss, self->typeRef,
                   DDS_XMLObject_nameOrEmptyI(&self->parent));
  }
  return found;
}

DDS_TypeCode *DDS_XMLRegisterType_get_type_code(DDS_XMLRegisterType *self) {
  const char *const METHOD_NAME = "DDS_XMLRegisterType_get_type_code";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  // The lookup is put off until the first request and its result is kept. A failed one leaves the
  // field null, so the next call searches again.
  if (self->typeCode == nullptr && self->typeRef != nullptr) {
    DDS_XMLObject *xmlType = DDS_XMLRegisterType_lookUpXmlTypeCode(self);
    if (xmlType == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "XML TypeCode not found");
      return nullptr;
    }
    self->typeCode = DDS_XMLTypeCode_get_dds_typecode(reinterpret_cast<DDS_XMLTypeCode *>(xmlType));
  }
  // Null without a logged error means that the element has no type_ref or that the type element
  // gave no type code.
  return self->typeCode;
}
