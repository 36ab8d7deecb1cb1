/*
 * Creates, finalizes and frees the three kinds of library element in an XML configuration tree,
 * writes QoS libraries back as XML, and finds domains and participants by name. For each kind, new
 * allocates the record, initialize sets up the embedded DDS_XMLObject with the "name" attribute,
 * and the address of that embedded object is handed out; delete turns it back into the library,
 * finalizes it and frees it. The domain and participant kinds share one initializer that resets
 * the record first, while the QoS kind tests the initialization marker first and accepts a
 * repeated call. Failures are logged and come back as null or 0.
 */
#include "api/xml/xml_library.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_participant_config.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
// The value of initializationMarker in an object that is set up. It is only compared here, never
// stored, so it has to agree with what DDS_XMLObject_initialize leaves in the field.
constexpr uint32_t kInitialized = 0x7344;

// The name's suffix gives the string arguments the format takes: ss for two, s for one. The last
// number of the id tells these messages apart, so a new message needs its own.
const QEXLogMessage kDomainNotFound_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x10),
                                           "XML Domain \"%s\" not found in XML DomainLibrary \"%s\"\n"};
const QEXLogMessage kParticipantNotFound_ss = {
    QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x11),
    "XML Participant \"%s\" not found in XML ParticipantLibrary \"%s\"\n"};
const QEXLogMessage kDeprecatedTag_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2C, 0x12),
                                         "XML tag <%s> is deprecated. It may be removed in future versions\n"};

// Clears the record and initializes its XML object; a failure is logged with word and leaves the
// object finalized.
bool initializeLibraryObject(DDS_XMLObject *object, DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                             const char *name, const char *method, const char *word) {
  // Whatever the record held is overwritten without being released, so the caller must not pass an
  // object that is still in use. The reset also removes any stale marker, which makes the test
  // after a failure below meaningful.
  new (object) DDS_XMLObject();
  if (!DDS_XMLObject_initialize(object, extensionClass, parent, name, nullptr)) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_INIT_FAILURE_s, word);
    // Initialization can fail before or after the marker is set. Finalizing is right only in the
    // second case; in the first there is no set-up object to finalize.
    if (object->initializationMarker == kInitialized) {
      DDS_XMLObject_finalize(object);
    }
    return false;
  }
  return true;
}

// Exact, case-sensitive comparison: "BuiltinQosLib" matches, "builtinqoslib" and "BuiltinQosLib2"
// do not. An object without a name counts as an ordinary library, and the null test keeps strcmp
// from reading a null pointer.
bool isBuiltinName(const char *name) {
  return name != nullptr && (std::strcmp(name, DDS_XMLQosLibrary_BUILTIN_NAME) == 0 ||
                             std::strcmp(name, DDS_XMLQosLibrary_BUILTIN_EXPERIMENTAL_NAME) == 0);
}

}  // namespace

// A const pointer at namespace scope has internal linkage by default; the extern declarations in
// the included header are what make these two names visible to other sources.
const char *const DDS_XMLQosLibrary_BUILTIN_NAME = "BuiltinQosLib";
const char *const DDS_XMLQosLibrary_BUILTIN_EXPERIMENTAL_NAME = "BuiltinQosLibExp";

DDS_Boolean DDS_XMLQosLibrary_initialize(DDS_XMLQosLibrary *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parent, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLQosLibrary_initialize";
  // The condition describes the bad case, and the last argument is the statement that leaves the
  // function when it holds.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  // A second call on a set-up library succeeds without touching it, so the new parent and name are
  // ignored. The marker is read before the record is constructed, which means the caller must
  // supply memory whose contents are already defined.
  if (self->parent.initializationMarker == kInitialized) {
    return 1;
  }
  new (&self->parent) DDS_XMLObject();
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parent, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML QosLibrary object");
    return 0;
  }
  return 1;
}

void DDS_XMLQosLibrary_finalize(DDS_XMLQosLibrary *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosLibrary_finalize", self == ((void *)0), return);
  // A library whose marker is not set is left alone, so this may be called on one that was never
  // set up, provided its memory is defined.
  if (self->parent.initializationMarker == kInitialized) {
    DDS_XMLObject_finalize(&self->parent);
  }
}

DDS_XMLObject *DDS_XMLQosLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQosLibrary_new";
  // context must be given although nothing below reads it; DDS_XMLDomainLibrary_new, by contrast,
  // leaves its context unchecked.
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLQosLibrary *self = nullptr;
  // The helper reports a failed allocation itself, so the null return adds no message.
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLQosLibrary", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLQosLibrary_initialize(self, extensionClass, parentObject,
                                    DDS_XMLHelper_get_attribute_value(attr, "name"))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML QosLibrary object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  // The caller gets the embedded object, not the record. DDS_XMLQosLibrary_delete casts it back,
  // which works only while parent stays the first member of the structure.
  return &self->parent;
}

void DDS_XMLQosLibrary_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosLibrary_delete", self == ((void *)0), return);
  DDS_XMLQosLibrary *library = reinterpret_cast<DDS_XMLQosLibrary *>(self);
  // Finalizing comes before freeing because the object lives inside the record being released.
  DDS_XMLQosLibrary_finalize(library);
  QEXOsapiHeap_freeStructure(library);
}

// Nothing is left to do at the tags: the name was already read from the attributes in
// DDS_XMLQosLibrary_new, and the contents are child objects.
void DDS_XMLQosLibrary_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLQosLibrary_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

void DDS_XMLQosLibrary_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosLibrary_save", self == ((void *)0) || dst == ((void *)0), return);
  // Three cases write nothing at all, children included: a save that has already failed, an object
  // marked as suppressed, and a built-in library. The checks come before the first output so that
  // no half-written element is left behind.
  if (dst->failed || self->saveSuppressionMark != 0 || isBuiltinName(QEXXMLObject_getName(self))) {
    return;
  }
  // The name is escaped: a library named with a quote or an ampersand must read back as itself.
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<qos_library name=\"");
  DDS_XMLHelper_save_attribute_textI(dst, QEXXMLObject_getName(self));
  DDS_XMLHelper_save_freeform(dst, "\">\n");
  // The children go between the two tags. A library without any still gets both its opening and
  // its closing tag.
  DDS_XMLObject_save_children(self, dst);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</qos_library>\n");
}

// ---------------------------------------------------------------------------------------------
// Domain library
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLDomainLibrary_initialize(DDS_XMLDomainLibrary *self, DDS_XMLExtensionClass *extensionClass,
                                            DDS_XMLObject *parent, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLDomainLibrary_initialize";
  // Only self is checked here; extensionClass and parent are handed to DDS_XMLObject_initialize as
  // they are.
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return 0);
  return initializeLibraryObject(&self->parent, extensionClass, parent, name, METHOD_NAME, "XML DomainLibrary object")
             ? 1
             : 0;
}

void DDS_XMLDomainLibrary_finalize(DDS_XMLDomainLibrary *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomainLibrary_finalize", self == ((void *)0), return);
  // There is no marker test here, unlike in the QoS library, so the caller must pass a library
  // whose initialization succeeded and that has not been finalized yet.
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLDomainLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                        const char **attr, DDS_XMLContext *) {
  const char *const METHOD_NAME = "DDS_XMLDomainLibrary_new";
  // attr is the one argument checked at this point because it is read here directly, for the name.
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLDomainLibrary *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLDomainLibrary", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // On failure the initializer has already finalized whatever was set up, so only the memory is
  // released; calling delete here would finalize a second time. The failure is logged twice, once
  // by each function under its own name.
  if (!DDS_XMLDomainLibrary_initialize(self, extensionClass, parentObject,
                                       DDS_XMLHelper_get_attribute_value(attr, "name"))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML DomainLibrary object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLDomainLibrary_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDomainLibrary_delete", self == ((void *)0), return);
  DDS_XMLDomainLibrary *library = reinterpret_cast<DDS_XMLDomainLibrary *>(self);
  DDS_XMLDomainLibrary_finalize(library);
  QEXOsapiHeap_freeStructure(library);
}

void DDS_XMLDomainLibrary_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLDomainLibrary_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

DDS_XMLDomain *DDS_XMLDomainLibrary_getXmlDomain(DDS_XMLDomainLibrary *self, const char *xmlDomainName) {
  const char *const METHOD_NAME = "DDS_XMLDomainLibrary_getXmlDomain";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlDomainName == ((void *)0),
                      return nullptr);
  DDS_XMLObject *child = QEXXMLObject_lookUpChild(&self->parent, xmlDomainName);
  if (child == nullptr) {
    // The requested name comes first and the library's second, in the order of the format. For a
    // domain "D" sought in library "L" the text reads: XML Domain "D" not found in XML
    // DomainLibrary "L".
    DDSLog_warning(kSubmodule, METHOD_NAME, &kDomainNotFound_ss, xmlDomainName,
                   DDS_XMLObject_nameOrEmptyI(&self->parent));
    return nullptr;
  }
  // The warning above covers only a missing name. The result of narrowing a child that was found
  // is returned as it is, with no further message from here.
  return DDS_XMLDomain_narrow(child);
}

// ---------------------------------------------------------------------------------------------
// Participant library
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLParticipantLibrary_initialize(DDS_XMLParticipantLibrary *self,
                                                 DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                                 const char *name) {
  const char *const METHOD_NAME = "DDS_XMLParticipantLibrary_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0), return 0);
  if (!initializeLibraryObject(&self->parent, extensionClass, parent, name, METHOD_NAME,
                               "XML ParticipantLibrary object")) {
    return 0;
  }
  // The tag comes from the extension class, not from the document text, and is looked at only
  // after initialization succeeded, so a failed library logs its error without the deprecation
  // warning. The warning does not change the result: the library is usable and 1 is returned. Two
  // elements of the deprecated class give two warnings.
  const char *tag = DDS_XMLExtensionClass_get_tag_name(extensionClass);
  if (tag != nullptr && std::strcmp(tag, "participant_library") == 0) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kDeprecatedTag_s, "participant_library");
  }
  return 1;
}

void DDS_XMLParticipantLibrary_finalize(DDS_XMLParticipantLibrary *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipantLibrary_finalize", self == ((void *)0), return);
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLParticipantLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                             const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLParticipantLibrary_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0) ||
                          attr == ((void *)0),
                      return nullptr);
  DDS_XMLParticipantLibrary *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLParticipantLibrary", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // As with the domain library, a failed initializer leaves nothing to finalize, so the record is
  // simply freed.
  if (!DDS_XMLParticipantLibrary_initialize(self, extensionClass, parentObject,
                                            DDS_XMLHelper_get_attribute_value(attr, "name"))) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML ParticipantLibrary object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLParticipantLibrary_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipantLibrary_delete", self == ((void *)0), return);
  // Valid only for an object that DDS_XMLParticipantLibrary_new returned: the cast relies on
  // parent being at the start of the record, and the record must come from the same heap
  // functions.
  DDS_XMLParticipantLibrary *library = reinterpret_cast<DDS_XMLParticipantLibrary *>(self);
  DDS_XMLParticipantLibrary_finalize(library);
  QEXOsapiHeap_freeStructure(library);
}

void DDS_XMLParticipantLibrary_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLParticipantLibrary_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

DDS_XMLParticipant *DDS_XMLParticipantLibrary_getXmlParticipant(DDS_XMLParticipantLibrary *self,
                                                                const char *xmlParticipantName) {
  const char *const METHOD_NAME = "DDS_XMLParticipantLibrary_getXmlParticipant";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlParticipantName == ((void *)0),
                      return nullptr);
  // The lookup is made on this library's own object, so a participant that belongs to another
  // library has to be asked for there.
  DDS_XMLObject *child = QEXXMLObject_lookUpChild(&self->parent, xmlParticipantName);
  if (child == nullptr) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kParticipantNotFound_ss, xmlParticipantName,
                   DDS_XMLObject_nameOrEmptyI(&self->parent));
    return nullptr;
  }
  return DDS_XMLParticipant_narrow(child);
}
