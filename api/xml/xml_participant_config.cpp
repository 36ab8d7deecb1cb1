#include "api/xml/xml_participant_config.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/qos/participant_qos.h"
#include "api/xml/xml_base_chain.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_domain.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
const char *const kTag = "domain_participant";

const QEXLogMessage kNotAParticipant_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x00),
                                           "%s: Element \"%s\" is not a XML Participant object\n"};
const QEXLogMessage kDomainNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x01),
                                           "%s:XML Domain \"%s\" not found referred by XML Participant \"%s\"\n"};
const QEXLogMessage kWriterNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x02),
                                           "%s:XML DataWriter \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kReaderNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x03),
                                           "%s:XML DataReader \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kPublisherNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x04),
                                              "%s:XML Publisher \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kSubscriberNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x05),
                                               "%s:XML Subscriber \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kTopicNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x06),
                                          "%s:XML Topic \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kDefaultProfileUsed_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x07),
                                              "%s: Default QoS profile will be used for entity %s\n"};
const QEXLogMessage kAny_s = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x30, 0x08), "%s\n"};

// The base participant without the narrow's warning: every base was checked to be a participant
// when the derived participant was created. Chains are walked with this in loops, so that a chain
// of any length takes no stack.
DDS_XMLParticipant *baseOf(DDS_XMLParticipant *participant) {
  DDS_XMLObject *base = QEXXMLObject_getBase(&participant->parent);
  return base != nullptr && DDS_XMLObject_tagIsI(base, kTag) ? reinterpret_cast<DDS_XMLParticipant *>(base) : nullptr;
}

// The first own child named name of self or, failing that, of the nearest base that has one;
// *last is the participant where the search ended.
DDS_XMLObject *findInChain(DDS_XMLParticipant *self, const char *name, DDS_XMLParticipant **last) {
  return DDS_XMLBaseChain_findI(self, name, last, baseOf, DDS_XMLHelper_get_child_by_name);
}

// The domain the chain refers to, or null; *named is the last domain_ref that was tried and
// *last the participant at the end of the chain.
DDS_XMLDomain *domainOf(DDS_XMLParticipant *self, const char *method, bool warn) {
  DDS_XMLParticipant *last = self;
  for (DDS_XMLParticipant *p = self; p != nullptr; p = baseOf(p)) {
    last = p;
    if (p->domain_ref != nullptr) {
      if (QEXXMLObject_getRoot(&p->parent) == nullptr) {
        DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, "Root object");
        return nullptr;
      }
      DDS_XMLObject *found = DDS_XMLObject_lookup(&p->parent, p->domain_ref);
      if (found != nullptr) {
        return DDS_XMLDomain_narrow(found);
      }
    }
  }
  if (warn && last->domain_ref != nullptr) {
    DDSLog_warning(kSubmodule, method, &kDomainNotFound_sss, method, last->domain_ref,
                   DDS_XMLObject_nameOrEmptyI(&last->parent));
  }
  return nullptr;
}

// Parses a domain_id text into *value; false (the context's error flag set) without digits and
// for an id that the signed member cannot hold (negative or above 2147483647).
bool parseDomainId(const char *text, DDS_Long *value, DDS_XMLContext *context) {
  DDS_UnsignedLong parsed = 0;
  if (!DDS_XMLHelper_read_unsigned_at_mostI(text, INT32_MAX, &parsed, context)) {
    return false;
  }
  *value = static_cast<DDS_Long>(parsed);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLParticipant_initialize(DDS_XMLParticipant *self, DDS_XMLExtensionClass *extensionClass,
                                          DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                          const char *domainRef, const char *domainId, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return 0);
  new (&self->parent) DDS_XMLObject();
  self->domain_ref = nullptr;
  self->domain_id = 0;
  self->domain_id_set = 0;
  self->sample_buffer_min_size = -1;
  self->sample_buffer_trim_to_size = 0;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, baseName)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Participant object");
    return 0;
  }
  const char *domainName = nullptr;
  DDS_XMLParticipant *base = nullptr;
  if (baseName != nullptr) {
    base = DDS_XMLParticipant_getBase(self);
    if (base == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "Base participant");
      DDS_XMLParticipant_finalize(self);
      return 0;
    }
    domainName = base->domain_ref;
    self->domain_id = base->domain_id;
    self->domain_id_set = base->domain_id_set;
  }
  if (domainRef != nullptr) {
    if (base != nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &kAny_s, "domain_ref is not overridable");
      DDS_XMLParticipant_finalize(self);
      return 0;
    }
    domainName = domainRef;
  }
  if (domainName != nullptr) {
    self->domain_ref = DDS_String_dup(domainName);
    if (self->domain_ref == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Domain name string duplication");
      DDS_XMLParticipant_finalize(self);
      return 0;
    }
  }
  if (domainId != nullptr) {
    if (!parseDomainId(domainId, &self->domain_id, context)) {
      DDS_XMLParticipant_finalize(self);
      return 0;
    }
    self->domain_id_set = 1;
  }
  return 1;
}

void DDS_XMLParticipant_finalize(DDS_XMLParticipant *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_finalize", self == ((void *)0), return);
  DDS_String_free(self->domain_ref);
  self->domain_ref = nullptr;
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLParticipant_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                      const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLParticipant *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLParticipant", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLParticipant_initialize(self, extensionClass, parentObject,
                                     DDS_XMLHelper_get_attribute_value(attr, "name"),
                                     DDS_XMLHelper_get_attribute_value(attr, "base_name"),
                                     DDS_XMLHelper_get_attribute_value(attr, "domain_ref"),
                                     DDS_XMLHelper_get_attribute_value(attr, "domain_id"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Participant object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLParticipant_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_delete", self == ((void *)0), return);
  DDS_XMLParticipant *participant = reinterpret_cast<DDS_XMLParticipant *>(self);
  DDS_XMLParticipant_finalize(participant);
  QEXOsapiHeap_freeStructure(participant);
}

void DDS_XMLParticipant_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLParticipant_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                   DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_on_end_tag";
  if (self == nullptr || tag_name == nullptr || context == nullptr) {
    return;
  }
  DDS_XMLParticipant *participant = reinterpret_cast<DDS_XMLParticipant *>(self);
  const char *text = element_text != nullptr ? element_text : "";
  if (std::strcmp(tag_name, "sample_buffer_min_size") == 0) {
    const int32_t errorBefore = context->error;
    context->error = 0;
    DDS_XMLHelper_str_to_int(&participant->sample_buffer_min_size, text, context);
    const bool failed = context->error != 0;
    context->error = errorBefore != 0 || failed ? 1 : 0;
    if (!failed && participant->sample_buffer_min_size < -1) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
                   DDS_XMLContext_get_current_line_number(context), "sample_buffer_min_size cannot be a negative number");
      context->error = 1;
    }
  } else if (std::strcmp(tag_name, "sample_buffer_trim_to_size") == 0) {
    DDS_XMLHelper_str_to_boolean(&participant->sample_buffer_trim_to_size, text, context);
  }
}

// ---------------------------------------------------------------------------------------------
// Type tests
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLParticipant_isXmlParticipantObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_isXmlParticipantObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, kTag) ? 1 : 0;
}

DDS_XMLParticipant *DDS_XMLParticipant_narrow(DDS_XMLObject *xml_object) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_narrow";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, xml_object == nullptr, "xml_object", return nullptr);
  if (!DDS_XMLObject_tagIsI(xml_object, kTag)) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotAParticipant_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xml_object));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLParticipant *>(xml_object);
}

DDS_XMLParticipant *DDS_XMLParticipant_getBase(DDS_XMLParticipant *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipant_getBase", self == nullptr, "self", return nullptr);
  DDS_XMLObject *base = QEXXMLObject_getBase(&self->parent);
  return base != nullptr ? DDS_XMLParticipant_narrow(base) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Domain and QoS
// ---------------------------------------------------------------------------------------------

const char *DDS_XMLParticipant_get_xml_domain_name(DDS_XMLParticipant *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipant_get_xml_domain_name", self == nullptr, "self",
                        return nullptr);
  return self->domain_ref;
}

DDS_XMLDomain *DDS_XMLParticipant_get_xml_domain(DDS_XMLParticipant *self) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_get_xml_domain";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  return domainOf(self, METHOD_NAME, true);
}

DDS_Long DDS_XMLParticipant_get_domain_id(DDS_XMLParticipant *self) {
  if (self == nullptr) {
    return 0;
  }
  if (self->domain_id_set) {
    return self->domain_id;
  }
  DDS_XMLDomain *domain = DDS_XMLParticipant_get_xml_domain(self);
  if (domain != nullptr) {
    return static_cast<DDS_Long>(DDS_XMLDomain_get_domain_id(domain));
  }
  return self->domain_id;
}

DDS_XMLQos *DDS_XMLParticipant_getXmlParticipantQos(DDS_XMLParticipant *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipant_getXmlParticipantQos", self == nullptr, "self",
                        return nullptr);
  return reinterpret_cast<DDS_XMLQos *>(QEXXMLObject_getFirstChildWithTag(&self->parent, "participant_qos"));
}

DDS_Boolean DDS_XMLParticipant_isQosPresent(DDS_XMLParticipant *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipant_isQosPresent", self == nullptr, "self", return 0);
  return DDS_XMLParticipant_getXmlParticipantQos(self) != nullptr ? 1 : 0;
}

DDS_Boolean DDS_XMLParticipant_get_participant_qos(DDS_XMLParticipant *self,
                                                   DDS_DomainParticipantQos *participant_qos) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_get_participant_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, participant_qos == nullptr, "participant_qos", return 0);
  const DDS_DomainParticipantQos *source = nullptr;
  DDS_XMLQos *own = DDS_XMLParticipant_getXmlParticipantQos(self);
  if (own != nullptr) {
    source = DDS_XMLParticipantQos_get_dds_qos(own);
    if (source == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "DomainParticipantQos");
      return 0;
    }
  } else {
    DDS_XMLDds *root = DDS_XMLDds_narrowI(QEXXMLObject_getRoot(&self->parent));
    source = root != nullptr ? DDS_XMLDds_getDefaultParticipantQos(root) : nullptr;
    if (source == nullptr) {
      DDS_DomainParticipantQos_finalize(participant_qos);
      if (DDS_DomainParticipantQos_initialize(participant_qos) != DDS_RETCODE_OK ||
          DDS_DomainParticipantQos_get_defaultI(participant_qos) != DDS_RETCODE_OK) {
        DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_GET_FAILURE_s, "default DomainParticipantQos");
        return 0;
      }
      return 1;
    }
    DDSLog_warning(kSubmodule, METHOD_NAME, &kDefaultProfileUsed_ss, METHOD_NAME,
                   QEXXMLObject_getFullyQualifiedName(&self->parent));
  }
  if (DDS_DomainParticipantQos_copy(participant_qos, source) != DDS_RETCODE_OK) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Copy DomainParticipantQos");
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Look-ups by name
// ---------------------------------------------------------------------------------------------

namespace {

// The own or inherited child named name, narrowed by narrowFn; the warning naming the participant
// where the search ended when no participant of the chain has it.
template <typename T>
T *namedChild(DDS_XMLParticipant *self, const char *name, const char *method, T *(*narrowFn)(DDS_XMLObject *),
              const QEXLogMessage &notFound) {
  DDS_XMLParticipant *last = self;
  DDS_XMLObject *child = findInChain(self, name, &last);
  if (child != nullptr) {
    return narrowFn(child);
  }
  DDSLog_warning(kSubmodule, method, &notFound, method, name, DDS_XMLObject_nameOrEmptyI(&last->parent));
  return nullptr;
}

}  // namespace

DDS_XMLDataWriter *DDS_XMLParticipant_getXmlDataWriter(DDS_XMLParticipant *self, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_getXmlDataWriter";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, name == nullptr, "name", return nullptr);
  return namedChild(self, name, METHOD_NAME, DDS_XMLDataWriter_narrow, kWriterNotFound_sss);
}

DDS_XMLDataReader *DDS_XMLParticipant_getXmlDataReader(DDS_XMLParticipant *self, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_getXmlDataReader";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, name == nullptr, "name", return nullptr);
  return namedChild(self, name, METHOD_NAME, DDS_XMLDataReader_narrow, kReaderNotFound_sss);
}

DDS_XMLPublisher *DDS_XMLParticipant_getXmlPublisher(DDS_XMLParticipant *self, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_getXmlPublisher";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, name == nullptr, "name", return nullptr);
  return namedChild(self, name, METHOD_NAME, DDS_XMLPublisher_narrow, kPublisherNotFound_sss);
}

DDS_XMLSubscriber *DDS_XMLParticipant_getXmlSubscriber(DDS_XMLParticipant *self, const char *name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_getXmlSubscriber";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, name == nullptr, "name", return nullptr);
  return namedChild(self, name, METHOD_NAME, DDS_XMLSubscriber_narrow, kSubscriberNotFound_sss);
}

DDS_XMLRegisterType *DDS_XMLParticipant_get_xml_register_type(DDS_XMLParticipant *self,
                                                              const char *xml_registeredtype_name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_get_xml_register_type";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, xml_registeredtype_name == nullptr, "xml_registeredtype_name",
                        return nullptr);
  DDS_XMLParticipant *last = self;
  DDS_XMLObject *child = findInChain(self, xml_registeredtype_name, &last);
  if (child != nullptr) {
    return DDS_XMLRegisterType_narrow(child);
  }
  DDS_XMLDomain *domain = domainOf(self, METHOD_NAME, true);
  return domain != nullptr ? DDS_XMLDomain_getXmlRegisterType(domain, xml_registeredtype_name) : nullptr;
}

DDS_XMLTopic *DDS_XMLParticipant_get_xml_topic(DDS_XMLParticipant *self, const char *xml_topic_name) {
  const char *const METHOD_NAME = "DDS_XMLParticipant_get_xml_topic";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, xml_topic_name == nullptr, "xml_topic_name", return nullptr);
  DDS_XMLParticipant *last = self;
  DDS_XMLObject *child = findInChain(self, xml_topic_name, &last);
  if (child != nullptr) {
    return DDS_XMLTopic_narrow(child);
  }
  DDS_XMLDomain *domain = domainOf(self, METHOD_NAME, true);
  if (domain != nullptr) {
    return DDS_XMLDomain_getXmlTopic(domain, xml_topic_name);
  }
  // Nothing is written to the standard output: the program's console is not ours.
  DDSLog_warning(kSubmodule, METHOD_NAME, &kTopicNotFound_sss, METHOD_NAME, xml_topic_name,
                 DDS_XMLObject_nameOrEmptyI(&last->parent));
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Iteration
// ---------------------------------------------------------------------------------------------

DDS_XMLObject *DDS_XMLParticipant_getXmlFirstElement(DDS_XMLParticipant *self, const char *tagName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_getXmlFirstElement",
                      self == ((void *)0) || tagName == ((void *)0), return nullptr);
  return DDS_XMLBaseChain_firstVisibleI(self, tagName, baseOf, DDS_XMLHelper_get_child_by_name);
}

DDS_XMLObject *DDS_XMLParticipant_getNextXmlElement(DDS_XMLParticipant *self, DDS_XMLObject *xmlObject,
                                                    const char *tagName) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_getNextXmlElement",
                      self == ((void *)0) || xmlObject == ((void *)0) || tagName == ((void *)0), return nullptr);
  return DDS_XMLBaseChain_nextVisibleI(self, xmlObject, tagName, baseOf, DDS_XMLHelper_get_child_by_name);
}

DDS_XMLRegisterType *DDS_XMLParticipant_getFirstXmlRegisterType(DDS_XMLParticipant *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_getFirstXmlRegisterType", self == ((void *)0),
                      return nullptr);
  return reinterpret_cast<DDS_XMLRegisterType *>(DDS_XMLParticipant_getXmlFirstElement(self, "register_type"));
}

DDS_XMLRegisterType *DDS_XMLParticipant_getNextXmlRegisterType(DDS_XMLParticipant *self,
                                                               DDS_XMLRegisterType *current) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_getNextXmlRegisterType", self == ((void *)0),
                      return nullptr);
  return reinterpret_cast<DDS_XMLRegisterType *>(DDS_XMLParticipant_getNextXmlElement(
      self, current != nullptr ? &current->parent : nullptr, "register_type"));
}

// Every element record begins with its XML object, so the casts below go both ways.
DDS_XMLTopic *DDS_XMLParticipant_getFirstXmlTopic(DDS_XMLParticipant *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipant_getFirstXmlTopic", self == nullptr, "self", return nullptr);
  return reinterpret_cast<DDS_XMLTopic *>(DDS_XMLParticipant_getXmlFirstElement(self, "topic"));
}

DDS_XMLTopic *DDS_XMLParticipant_getNextXmlTopic(DDS_XMLParticipant *self, DDS_XMLTopic *current) {
  DDSLog_precondition(kSubmodule, "DDS_XMLParticipant_getNextXmlTopic", self == ((void *)0), return nullptr);
  return reinterpret_cast<DDS_XMLTopic *>(
      DDS_XMLParticipant_getNextXmlElement(self, reinterpret_cast<DDS_XMLObject *>(current), "topic"));
}

namespace {

template <typename T>
T *firstOf(DDS_XMLParticipant *self, const char *method, const char *tag) {
  DDSLog_checkParameter(kSubmodule, method, self == nullptr, "self", return nullptr);
  return reinterpret_cast<T *>(DDS_XMLParticipant_getXmlFirstElement(self, tag));
}

template <typename T>
T *nextOf(DDS_XMLParticipant *self, T *current, const char *method, const char *tag, const char *currentName) {
  DDSLog_checkParameter(kSubmodule, method, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, method, current == nullptr, currentName, return nullptr);
  return reinterpret_cast<T *>(
      DDS_XMLParticipant_getNextXmlElement(self, reinterpret_cast<DDS_XMLObject *>(current), tag));
}

}  // namespace

DDS_XMLPublisher *DDS_XMLParticipant_get_first_xml_publisher(DDS_XMLParticipant *self) {
  return firstOf<DDS_XMLPublisher>(self, "DDS_XMLParticipant_get_first_xml_publisher", "publisher");
}

DDS_XMLPublisher *DDS_XMLParticipant_get_next_xml_publisher(DDS_XMLParticipant *self,
                                                            DDS_XMLPublisher *xml_publisher) {
  return nextOf(self, xml_publisher, "DDS_XMLParticipant_get_next_xml_publisher", "publisher", "xml_publisher");
}

DDS_XMLSubscriber *DDS_XMLParticipant_get_first_xml_subscriber(DDS_XMLParticipant *self) {
  return firstOf<DDS_XMLSubscriber>(self, "DDS_XMLParticipant_get_first_xml_subscriber", "subscriber");
}

DDS_XMLSubscriber *DDS_XMLParticipant_get_next_xml_subscriber(DDS_XMLParticipant *self,
                                                              DDS_XMLSubscriber *xml_subscriber) {
  return nextOf(self, xml_subscriber, "DDS_XMLParticipant_get_next_xml_subscriber", "subscriber",
                "xml_subscriber");
}

DDS_XMLDataWriter *DDS_XMLParticipant_get_first_xml_datawriter(DDS_XMLParticipant *self) {
  return firstOf<DDS_XMLDataWriter>(self, "DDS_XMLParticipant_get_first_xml_datawriter", "data_writer");
}

DDS_XMLDataWriter *DDS_XMLParticipant_get_next_xml_datawriter(DDS_XMLParticipant *self,
                                                              DDS_XMLDataWriter *xml_datawriter) {
  return nextOf(self, xml_datawriter, "DDS_XMLParticipant_get_next_xml_datawriter", "data_writer",
                "xml_datawriter");
}

DDS_XMLDataReader *DDS_XMLParticipant_get_first_xml_datareader(DDS_XMLParticipant *self) {
  return firstOf<DDS_XMLDataReader>(self, "DDS_XMLParticipant_get_first_xml_datareader", "data_reader");
}

DDS_XMLDataReader *DDS_XMLParticipant_get_next_xml_datareader(DDS_XMLParticipant *self,
                                                              DDS_XMLDataReader *xml_datareader) {
  return nextOf(self, xml_datareader, "DDS_XMLParticipant_get_next_xml_datareader", "data_reader",
                "xml_datareader");
}
