// The QoS library element: a named group of QoS profiles and QoS elements under the root. The
// class is reopenable, so libraries of one name, in one document or in several documents merged
// into one tree, form one library. The libraries that the built-in documents load are never
// written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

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

// The domain library element: the domains of an application document. Not reopenable and never
// written back.
struct DDS_XMLDomainLibrary {
  DDS_XMLObject parent;
};

// The participant library element, under the tags "domain_participant_library", "application"
// and the deprecated "participant_library": the domain participants of an application document.
// Not reopenable and never written back.
struct DDS_XMLParticipantLibrary {
  DDS_XMLObject parent;
};

struct DDS_XMLDomain;
struct DDS_XMLParticipant;

DDS_XMLObject *DDS_XMLDomainLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                        const char **attr, DDS_XMLContext *context);
void DDS_XMLDomainLibrary_delete(DDS_XMLObject *self);
void DDS_XMLDomainLibrary_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                       DDS_XMLContext *context);
void DDS_XMLDomainLibrary_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                     DDS_XMLContext *context);
DDS_Boolean DDS_XMLDomainLibrary_initialize(DDS_XMLDomainLibrary *self, DDS_XMLExtensionClass *extensionClass,
                                            DDS_XMLObject *parent, const char *name);
void DDS_XMLDomainLibrary_finalize(DDS_XMLDomainLibrary *self);
// The library's child named exactly xmlDomainName as a domain; a warning naming both names and
// null when there is none.
DDS_XMLDomain *DDS_XMLDomainLibrary_getXmlDomain(DDS_XMLDomainLibrary *self, const char *xmlDomainName);

DDS_XMLObject *DDS_XMLParticipantLibrary_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                             const char **attr, DDS_XMLContext *context);
void DDS_XMLParticipantLibrary_delete(DDS_XMLObject *self);
void DDS_XMLParticipantLibrary_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                            DDS_XMLContext *context);
void DDS_XMLParticipantLibrary_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                          DDS_XMLContext *context);
// An element of the class "participant_library" logs the deprecation warning once.
DDS_Boolean DDS_XMLParticipantLibrary_initialize(DDS_XMLParticipantLibrary *self,
                                                 DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                                 const char *name);
void DDS_XMLParticipantLibrary_finalize(DDS_XMLParticipantLibrary *self);
// The library's child named exactly xmlParticipantName as a participant; a warning naming both
// names and null when there is none.
DDS_XMLParticipant *DDS_XMLParticipantLibrary_getXmlParticipant(DDS_XMLParticipantLibrary *self,
                                                                const char *xmlParticipantName);
