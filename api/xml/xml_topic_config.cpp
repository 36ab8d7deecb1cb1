#include "api/xml/xml_topic_config.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_entity_qos_fill.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"

const QEXLogMessage DDS_XML_LOG_DEFAULT_PROFILE_USED_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x00),
                                                           "%s: Default QoS profile will be used for entity %s\n"};

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

const QEXLogMessage kNotATopic_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x01),
                                     "%s:Element \"%s\" is not a XML Topic object\n"};
const QEXLogMessage kNotAPublisher_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x02),
                                         "%s:Element \"%s\" is not a XML Publisher object\n"};
const QEXLogMessage kNotASubscriber_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x03),
                                          "%s:Element \"%s\" is not a XML Subscriber object\n"};
const QEXLogMessage kPublisherParent_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x04),
                                           "%s:Bad \"%s\" XMLPublisher's parent\n"};
const QEXLogMessage kSubscriberParent_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x05),
                                            "%s:Bad \"%s\" XMLSubscriber's parent is NULL\n"};
const QEXLogMessage kWriterNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x06),
                                           "%s:XML DataWriter \"%s\" not found in XML Publisher \"%s\"\n"};
const QEXLogMessage kReaderNotFound_sss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2E, 0x07),
                                           "%s:XML DataReader \"%s\" not found in XML Subscriber \"%s\"\n"};

// A multiplicity attribute: 1 when absent, else the symbolic unsigned integer as read. False
// (with the parse error report and the context's error flag) for text without digits and for a
// value that the signed member cannot hold (negative or above 2147483647).
bool readMultiplicity(const char *text, DDS_XMLContext *context, DDS_Long *out) {
  *out = 1;
  if (text == nullptr) {
    return true;
  }
  DDS_UnsignedLong value = 0;
  if (!DDS_XMLHelper_read_unsigned_at_mostI(text, INT32_MAX, &value, context)) {
    return false;
  }
  *out = static_cast<DDS_Long>(value);
  return true;
}

// The parent of a publisher or subscriber as a participant (the narrow warns for another kind).
DDS_XMLParticipant *parentParticipant(const char *method, DDS_XMLObject *self, const QEXLogMessage *noParent) {
  DDS_XMLObject *parent = QEXXMLObject_getParent(self);
  if (parent == nullptr) {
    DDSLog_warning(kSubmodule, method, noParent, method, DDS_XMLObject_nameOrEmptyI(self));
    return nullptr;
  }
  return DDS_XMLParticipant_narrow(parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Topic
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLTopic_initialize(DDS_XMLTopic *self, DDS_XMLExtensionClass *extensionClass,
                                    DDS_XMLObject *parentObject, const char *name, const char *xmlRegisterType,
                                    DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTopic_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlRegisterType == ((void *)0), return 0);
  new (&self->parent) DDS_XMLObject();
  self->register_type_ref = nullptr;
  self->registered_name = nullptr;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Topic object");
    return 0;
  }
  self->register_type_ref = DDS_String_dup(xmlRegisterType);
  if (self->register_type_ref == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "XML RegisterType name string duplication");
    DDS_XMLTopic_finalize(self);
    return 0;
  }
  if (context != nullptr) {
    context->currentTopicName = DDS_XMLTopic_get_topic_name(self);
  }
  return 1;
}

void DDS_XMLTopic_finalize(DDS_XMLTopic *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTopic_finalize", self == ((void *)0), return);
  DDS_String_free(self->register_type_ref);
  self->register_type_ref = nullptr;
  DDS_String_free(self->registered_name);
  self->registered_name = nullptr;
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLTopic_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTopic_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLTopic *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLTopic", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLTopic_initialize(self, extensionClass, parentObject, DDS_XMLHelper_get_attribute_value(attr, "name"),
                               DDS_XMLHelper_get_attribute_value(attr, "register_type_ref"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Topic object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLTopic_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTopic_delete", self == ((void *)0), return);
  DDS_XMLTopic *topic = reinterpret_cast<DDS_XMLTopic *>(self);
  DDS_XMLTopic_finalize(topic);
  QEXOsapiHeap_freeStructure(topic);
}

void DDS_XMLTopic_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLTopic_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                             DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLTopic_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || element_text == ((void *)0) ||
                          context == ((void *)0),
                      return);
  DDS_XMLTopic *topic = reinterpret_cast<DDS_XMLTopic *>(self);
  if (std::strcmp(tag_name, "registered_name") == 0) {
    // A second registered_name replaces the first; the QoS elements read after it see the new
    // name, those read before keep the filter they were given.
    char *copy = DDS_String_dup(element_text);
    if (copy == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "registered name duplication");
      context->error = 1;
      return;
    }
    DDS_String_free(topic->registered_name);
    topic->registered_name = copy;
    context->currentTopicName = DDS_XMLTopic_get_topic_name(topic);
  } else if (std::strcmp(tag_name, "topic") == 0) {
    context->currentTopicName = nullptr;
  }
}

DDS_Boolean DDS_XMLTopic_isXmlTopicObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTopic_isXmlTopicObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "topic") ? 1 : 0;
}

DDS_XMLTopic *DDS_XMLTopic_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLTopic_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "topic")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotATopic_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLTopic *>(xmlObject);
}

DDS_XMLObject *DDS_XMLTopic_getXmlTopicQos(DDS_XMLTopic *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTopic_getXmlTopicQos", self == ((void *)0), return nullptr);
  return QEXXMLObject_getFirstChildWithTag(&self->parent, "topic_qos");
}

DDS_Boolean DDS_XMLTopic_isQosPresent(DDS_XMLTopic *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLTopic_isQosPresent", self == ((void *)0), return 0);
  return DDS_XMLTopic_getXmlTopicQos(self) != nullptr ? 1 : 0;
}

const char *DDS_XMLTopic_get_topic_name(DDS_XMLTopic *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLTopic_get_topic_name", self == nullptr, "self", return nullptr);
  return self->registered_name != nullptr ? self->registered_name : QEXXMLObject_getName(&self->parent);
}

const char *DDS_XMLTopic_get_xml_register_type_name(DDS_XMLTopic *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLTopic_get_xml_register_type_name", self == nullptr, "self",
                        return nullptr);
  return self->register_type_ref;
}

DDS_Boolean DDS_XMLTopic_get_topic_qos(DDS_XMLTopic *self, DDS_TopicQos *topic_qos) {
  const char *const METHOD_NAME = "DDS_XMLTopic_get_topic_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, topic_qos == nullptr, "topic_qos", return 0);
  return DDS_XMLEntityQos_getI(
      METHOD_NAME, &self->parent, DDS_XMLTopic_getXmlTopicQos(self), DDS_XMLTopicQos_get_dds_qos,
      [self](DDS_XMLDds *root) { return DDS_XMLDds_getDefaultTopicQos(root, DDS_XMLTopic_get_topic_name(self)); },
      topic_qos, &QEX_LOG_ANY_FAILURE_s, "TopicQos", "Copy TopicQos");
}

// ---------------------------------------------------------------------------------------------
// Publisher and subscriber
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLPublisher_initialize(DDS_XMLPublisher *self, DDS_XMLExtensionClass *extensionClass,
                                        DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                        DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return 0);
  new (&self->parent) DDS_XMLObject();
  self->multiplicity = 1;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Publisher object");
    return 0;
  }
  if (!readMultiplicity(multiplicity, context, &self->multiplicity)) {
    DDS_XMLPublisher_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLPublisher_finalize(DDS_XMLPublisher *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLPublisher_finalize", self == ((void *)0), return);
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLPublisher_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                    const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLPublisher *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLPublisher", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLPublisher_initialize(self, extensionClass, parentObject,
                                   DDS_XMLHelper_get_attribute_value(attr, "name"),
                                   DDS_XMLHelper_get_attribute_value(attr, "multiplicity"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Publisher object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLPublisher_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLPublisher_delete", self == ((void *)0), return);
  DDS_XMLPublisher *publisher = reinterpret_cast<DDS_XMLPublisher *>(self);
  DDS_XMLPublisher_finalize(publisher);
  QEXOsapiHeap_freeStructure(publisher);
}

void DDS_XMLPublisher_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLPublisher_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

DDS_Boolean DDS_XMLPublisher_isXmlPublisherObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLPublisher_isXmlPublisherObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "publisher") ? 1 : 0;
}

DDS_XMLPublisher *DDS_XMLPublisher_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "publisher")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotAPublisher_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLPublisher *>(xmlObject);
}

DDS_XMLObject *DDS_XMLPublisher_getXmlPublisherQos(DDS_XMLPublisher *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLPublisher_getXmlPublisherQos", self == ((void *)0), return nullptr);
  return QEXXMLObject_getFirstChildWithTag(&self->parent, "publisher_qos");
}

DDS_Boolean DDS_XMLPublisher_isQosPresent(DDS_XMLPublisher *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLPublisher_isQosPresent", self == ((void *)0), return 0);
  return DDS_XMLPublisher_getXmlPublisherQos(self) != nullptr ? 1 : 0;
}

DDS_Long DDS_XMLPublisher_get_multiplicity(DDS_XMLPublisher *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLPublisher_get_multiplicity", self == nullptr, "self", return 0);
  return self->multiplicity;
}

DDS_XMLParticipant *DDS_XMLPublisher_getParentXmlParticipant(DDS_XMLPublisher *self) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_getParentXmlParticipant";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return nullptr);
  return parentParticipant(METHOD_NAME, &self->parent, &kPublisherParent_ss);
}

DDS_XMLDataWriter *DDS_XMLPublisher_get_first_xml_datawriter(DDS_XMLPublisher *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLPublisher_get_first_xml_datawriter", self == nullptr, "self",
                        return nullptr);
  return reinterpret_cast<DDS_XMLDataWriter *>(QEXXMLObject_getFirstChildWithTag(&self->parent, "data_writer"));
}

DDS_XMLDataWriter *DDS_XMLPublisher_get_next_xml_datawriter(DDS_XMLPublisher *self,
                                                            DDS_XMLDataWriter *xml_datawriter) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_get_next_xml_datawriter";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, xml_datawriter == nullptr, "xml_datawriter", return nullptr);
  return reinterpret_cast<DDS_XMLDataWriter *>(
      QEXXMLObject_getNextSiblingWithTag(&xml_datawriter->parent, "data_writer"));
}

DDS_XMLDataWriter *DDS_XMLPublisher_getXmlDataWriter(DDS_XMLPublisher *self, const char *xmlDataWriterName) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_getXmlDataWriter";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlDataWriterName == ((void *)0),
                      return nullptr);
  DDS_XMLObject *child = QEXXMLObject_lookUpChild(&self->parent, xmlDataWriterName);
  if (child == nullptr) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kWriterNotFound_sss, METHOD_NAME, xmlDataWriterName,
                   DDS_XMLObject_nameOrEmptyI(&self->parent));
    return nullptr;
  }
  return DDS_XMLDataWriter_narrow(child);
}

DDS_Boolean DDS_XMLPublisher_get_publisher_qos(DDS_XMLPublisher *self, DDS_PublisherQos *publisher_qos) {
  const char *const METHOD_NAME = "DDS_XMLPublisher_get_publisher_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, publisher_qos == nullptr, "publisher_qos", return 0);
  return DDS_XMLEntityQos_getI(
      METHOD_NAME, &self->parent, DDS_XMLPublisher_getXmlPublisherQos(self), DDS_XMLPublisherQos_get_dds_qos,
      [](DDS_XMLDds *root) { return DDS_XMLDds_getDefaultPublisherQos(root); },
      publisher_qos, &QEX_LOG_ANY_FAILURE_s, "PublisherQos", "Copy PublisherQos");
}

DDS_Boolean DDS_XMLSubscriber_initialize(DDS_XMLSubscriber *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return 0);
  new (&self->parent) DDS_XMLObject();
  self->multiplicity = 1;
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Subscriber object");
    return 0;
  }
  if (!readMultiplicity(multiplicity, context, &self->multiplicity)) {
    DDS_XMLSubscriber_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLSubscriber_finalize(DDS_XMLSubscriber *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLSubscriber_finalize", self == ((void *)0), return);
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLSubscriber_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLSubscriber *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLSubscriber", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLSubscriber_initialize(self, extensionClass, parentObject,
                                    DDS_XMLHelper_get_attribute_value(attr, "name"),
                                    DDS_XMLHelper_get_attribute_value(attr, "multiplicity"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Subscriber object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLSubscriber_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLSubscriber_delete", self == ((void *)0), return);
  DDS_XMLSubscriber *subscriber = reinterpret_cast<DDS_XMLSubscriber *>(self);
  DDS_XMLSubscriber_finalize(subscriber);
  QEXOsapiHeap_freeStructure(subscriber);
}

void DDS_XMLSubscriber_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLSubscriber_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

DDS_Boolean DDS_XMLSubscriber_isXmlSubscriberObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLSubscriber_isXmlSubscriberObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "subscriber") ? 1 : 0;
}

DDS_XMLSubscriber *DDS_XMLSubscriber_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "subscriber")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotASubscriber_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLSubscriber *>(xmlObject);
}

DDS_XMLObject *DDS_XMLSubscriber_getXmlSubscriberQos(DDS_XMLSubscriber *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLSubscriber_getXmlSubscriberQos", self == ((void *)0), return nullptr);
  return QEXXMLObject_getFirstChildWithTag(&self->parent, "subscriber_qos");
}

DDS_Boolean DDS_XMLSubscriber_isQosPresent(DDS_XMLSubscriber *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLSubscriber_isQosPresent", self == ((void *)0), return 0);
  return DDS_XMLSubscriber_getXmlSubscriberQos(self) != nullptr ? 1 : 0;
}

DDS_Long DDS_XMLSubscriber_get_multiplicity(DDS_XMLSubscriber *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLSubscriber_get_multiplicity", self == nullptr, "self", return 0);
  return self->multiplicity;
}

DDS_XMLParticipant *DDS_XMLSubscriber_getParentXmlParticipant(DDS_XMLSubscriber *self) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_getParentXmlParticipant";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0), return nullptr);
  return parentParticipant(METHOD_NAME, &self->parent, &kSubscriberParent_ss);
}

DDS_XMLDataReader *DDS_XMLSubscriber_get_first_xml_datareader(DDS_XMLSubscriber *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLSubscriber_get_first_xml_datareader", self == nullptr, "self",
                        return nullptr);
  return reinterpret_cast<DDS_XMLDataReader *>(QEXXMLObject_getFirstChildWithTag(&self->parent, "data_reader"));
}

DDS_XMLDataReader *DDS_XMLSubscriber_get_next_xml_datareader(DDS_XMLSubscriber *self,
                                                             DDS_XMLDataReader *xml_datareader) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_get_next_xml_datareader";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, xml_datareader == nullptr, "xml_datareader", return nullptr);
  return reinterpret_cast<DDS_XMLDataReader *>(
      QEXXMLObject_getNextSiblingWithTag(&xml_datareader->parent, "data_reader"));
}

DDS_XMLDataReader *DDS_XMLSubscriber_getXmlDataReader(DDS_XMLSubscriber *self, const char *xmlDataReaderName) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_getXmlDataReader";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || xmlDataReaderName == ((void *)0),
                      return nullptr);
  DDS_XMLObject *child = QEXXMLObject_lookUpChild(&self->parent, xmlDataReaderName);
  if (child == nullptr) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kReaderNotFound_sss, METHOD_NAME, xmlDataReaderName,
                   DDS_XMLObject_nameOrEmptyI(&self->parent));
    return nullptr;
  }
  return DDS_XMLDataReader_narrow(child);
}

DDS_Boolean DDS_XMLSubscriber_get_subscriber_qos(DDS_XMLSubscriber *self, DDS_SubscriberQos *subscriber_qos) {
  const char *const METHOD_NAME = "DDS_XMLSubscriber_get_subscriber_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, subscriber_qos == nullptr, "subscriber_qos", return 0);
  return DDS_XMLEntityQos_getI(
      METHOD_NAME, &self->parent, DDS_XMLSubscriber_getXmlSubscriberQos(self), DDS_XMLSubscriberQos_get_dds_qos,
      [](DDS_XMLDds *root) { return DDS_XMLDds_getDefaultSubscriberQos(root); },
      subscriber_qos, &QEX_LOG_ANY_s, "SubscriberQos", "Copy SubscriberQos");
}
