// The domain participant element of an application document. A participant names the domain it
// joins (domain_ref, a qualified reference to a `domain` element) and its domain id, holds the
// register types, topics, publishers, subscribers, writers and readers to create, its participant
// QoS and its memory settings. It may inherit from a base participant (base_name): the derived one
// takes the base's domain, domain id and every named child that it does not redefine (same name,
// same tag), but not the base's participant QoS or memory settings. Never written back.
#pragma once

#include "api/xml/xml_element_class.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "xml/object.h"
#include "xml/parser.h"

struct DDS_XMLDomain;
struct DDS_XMLRegisterType;
struct DDS_XMLTopic;
struct DDS_XMLPublisher;
struct DDS_XMLSubscriber;
struct DDS_XMLDataWriter;
struct DDS_XMLDataReader;
struct DDS_XMLQos;

struct DDS_XMLParticipant {
  DDS_XMLObject parent;           // its base object is the base participant
  char *domain_ref;               // owned, or null: the qualified name of the participant's domain
  DDS_Long domain_id;             // own or inherited domain id; 0 when none is given
  DDS_Boolean domain_id_set;      // a domain_id attribute was given here or on the base chain
  DDS_Long sample_buffer_min_size;           // memory_management; -1 when not set
  DDS_Boolean sample_buffer_trim_to_size;    // memory_management; FALSE when not set
};

// Element class operations of "domain_participant" (no start-tag work, no save).
DDS_XMLObject *DDS_XMLParticipant_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                      const char **attr, DDS_XMLContext *context);
void DDS_XMLParticipant_delete(DDS_XMLObject *self);
void DDS_XMLParticipant_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                     DDS_XMLContext *context);
// Reads the members of memory_management; every other tag is ignored.
void DDS_XMLParticipant_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                   DDS_XMLContext *context);

// FALSE on failure, with the object finalized: a base that is not a participant, a domain_ref
// given beside a base, a domain_id without digits, a failed copy.
DDS_Boolean DDS_XMLParticipant_initialize(DDS_XMLParticipant *self, DDS_XMLExtensionClass *extensionClass,
                                          DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                          const char *domainRef, const char *domainId, DDS_XMLContext *context);
void DDS_XMLParticipant_finalize(DDS_XMLParticipant *self);

DDS_Boolean DDS_XMLParticipant_isXmlParticipantObject(DDS_XMLObject *xmlObject);
// The object as a participant; a warning and null for an element of another kind.
DDS_XMLParticipant *DDS_XMLParticipant_narrow(DDS_XMLObject *xml_object);
DDS_XMLParticipant *DDS_XMLParticipant_getBase(DDS_XMLParticipant *self);

const char *DDS_XMLParticipant_get_xml_domain_name(DDS_XMLParticipant *self);
// The domain domain_ref names (searched outward from the participant), or the base chain's.
DDS_XMLDomain *DDS_XMLParticipant_get_xml_domain(DDS_XMLParticipant *self);
// The own or inherited domain id when one was given, else the domain's, else 0.
DDS_Long DDS_XMLParticipant_get_domain_id(DDS_XMLParticipant *self);

DDS_XMLQos *DDS_XMLParticipant_getXmlParticipantQos(DDS_XMLParticipant *self);
DDS_Boolean DDS_XMLParticipant_isQosPresent(DDS_XMLParticipant *self);
// The own participant_qos, else the document's default participant QoS (with a warning), else
// the built-in defaults. participant_qos must be initialized by the caller.
DDS_Boolean DDS_XMLParticipant_get_participant_qos(DDS_XMLParticipant *self,
                                                   DDS_DomainParticipantQos *participant_qos);

// Look-ups by name along the base chain; register types and topics then ask the domain.
DDS_XMLRegisterType *DDS_XMLParticipant_get_xml_register_type(DDS_XMLParticipant *self,
                                                              const char *xml_registeredtype_name);
DDS_XMLTopic *DDS_XMLParticipant_get_xml_topic(DDS_XMLParticipant *self, const char *xml_topic_name);
DDS_XMLDataWriter *DDS_XMLParticipant_getXmlDataWriter(DDS_XMLParticipant *self, const char *name);
DDS_XMLDataReader *DDS_XMLParticipant_getXmlDataReader(DDS_XMLParticipant *self, const char *name);
DDS_XMLPublisher *DDS_XMLParticipant_getXmlPublisher(DDS_XMLParticipant *self, const char *name);
DDS_XMLSubscriber *DDS_XMLParticipant_getXmlSubscriber(DDS_XMLParticipant *self, const char *name);

// Iteration over the elements of a tag: the own children in document order, then those of the
// base chain that no participant nearer to self redefines by name.
DDS_XMLObject *DDS_XMLParticipant_getXmlFirstElement(DDS_XMLParticipant *self, const char *tagName);
DDS_XMLObject *DDS_XMLParticipant_getNextXmlElement(DDS_XMLParticipant *self, DDS_XMLObject *xmlObject,
                                                    const char *tagName);
DDS_XMLRegisterType *DDS_XMLParticipant_getFirstXmlRegisterType(DDS_XMLParticipant *self);
DDS_XMLRegisterType *DDS_XMLParticipant_getNextXmlRegisterType(DDS_XMLParticipant *self,
                                                               DDS_XMLRegisterType *current);
DDS_XMLTopic *DDS_XMLParticipant_getFirstXmlTopic(DDS_XMLParticipant *self);
DDS_XMLTopic *DDS_XMLParticipant_getNextXmlTopic(DDS_XMLParticipant *self, DDS_XMLTopic *current);
DDS_XMLPublisher *DDS_XMLParticipant_get_first_xml_publisher(DDS_XMLParticipant *self);
DDS_XMLPublisher *DDS_XMLParticipant_get_next_xml_publisher(DDS_XMLParticipant *self,
                                                            DDS_XMLPublisher *xml_publisher);
DDS_XMLSubscriber *DDS_XMLParticipant_get_first_xml_subscriber(DDS_XMLParticipant *self);
DDS_XMLSubscriber *DDS_XMLParticipant_get_next_xml_subscriber(DDS_XMLParticipant *self,
                                                              DDS_XMLSubscriber *xml_subscriber);
DDS_XMLDataWriter *DDS_XMLParticipant_get_first_xml_datawriter(DDS_XMLParticipant *self);
DDS_XMLDataWriter *DDS_XMLParticipant_get_next_xml_datawriter(DDS_XMLParticipant *self,
                                                              DDS_XMLDataWriter *xml_datawriter);
DDS_XMLDataReader *DDS_XMLParticipant_get_first_xml_datareader(DDS_XMLParticipant *self);
DDS_XMLDataReader *DDS_XMLParticipant_get_next_xml_datareader(DDS_XMLParticipant *self,
                                                              DDS_XMLDataReader *xml_datareader);
