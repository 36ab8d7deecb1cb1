#include "api/xml/xml_qos_save.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_attribute_text.h"
#include "api/xml/xml_qos.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// A blank, name="value" with the value's markup characters as entities.
void saveAttribute(QEXXMLSaveContext *dst, const char *name, const char *value) {
  DDS_XMLHelper_save_freeform(dst, " %s=\"", name);
  DDS_XMLHelper_save_attribute_textI(dst, value);
  DDS_XMLHelper_save_freeform(dst, "\"");
}

bool startsWith(const char *text, const char *prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The differences of one entity QoS against a reference: the base element's QoS when the base is of
// the element's own kind, else a temporary holding the defaults (carrying the base topic QoS's
// policies for a writer or reader).
void saveDifferences(DDS_XMLQos *self, DDS_XMLQos *base, QEXXMLSaveContext *dst) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_PARTICIPANT_QOS) {
        DDS_DomainParticipantQos_save(&self->qos.participant, &base->qos.participant, dst);
        return;
      }
      DDS_DomainParticipantQos reference;
      DDS_DomainParticipantQos_initialize(&reference);
      DDS_DomainParticipantQos_get_defaultI(&reference);
      DDS_DomainParticipantQos_save(&self->qos.participant, &reference, dst);
      DDS_DomainParticipantQos_finalize(&reference);
      return;
    }
    case DDS_XML_TOPIC_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_TOPIC_QOS) {
        DDS_TopicQos_save(&self->qos.topic, &base->qos.topic, dst);
        return;
      }
      DDS_TopicQos reference;
      DDS_TopicQos_initialize(&reference);
      DDS_TopicQos_get_defaultI(&reference);
      DDS_TopicQos_save(&self->qos.topic, &reference, dst);
      DDS_TopicQos_finalize(&reference);
      return;
    }
    case DDS_XML_PUBLISHER_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_PUBLISHER_QOS) {
        DDS_PublisherQos_save(&self->qos.publisher, &base->qos.publisher, dst);
        return;
      }
      DDS_PublisherQos reference;
      DDS_PublisherQos_initialize(&reference);
      DDS_PublisherQos_get_defaultI(&reference);
      DDS_PublisherQos_save(&self->qos.publisher, &reference, dst);
      DDS_PublisherQos_finalize(&reference);
      return;
    }
    case DDS_XML_SUBSCRIBER_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_SUBSCRIBER_QOS) {
        DDS_SubscriberQos_save(&self->qos.subscriber, &base->qos.subscriber, dst);
        return;
      }
      DDS_SubscriberQos reference;
      DDS_SubscriberQos_initialize(&reference);
      DDS_SubscriberQos_get_defaultI(&reference);
      DDS_SubscriberQos_save(&self->qos.subscriber, &reference, dst);
      DDS_SubscriberQos_finalize(&reference);
      return;
    }
    case DDS_XML_DATAWRITER_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_DATAWRITER_QOS) {
        DDS_DataWriterQos_save(&self->qos.writer, &base->qos.writer, dst);
        return;
      }
      DDS_DataWriterQos reference;
      DDS_DataWriterQos_initialize(&reference);
      DDS_DataWriterQos_get_defaultI(&reference);
      if (base != nullptr && base->qosKind == DDS_XML_TOPIC_QOS) {
        DDS_DataWriterQos_copy_from_topic_qos(&reference, &base->qos.topic);
      }
      DDS_DataWriterQos_save(&self->qos.writer, &reference, dst);
      DDS_DataWriterQos_finalize(&reference);
      return;
    }
    case DDS_XML_DATAREADER_QOS: {
      if (base != nullptr && base->qosKind == DDS_XML_DATAREADER_QOS) {
        DDS_DataReaderQos_save(&self->qos.reader, &base->qos.reader, dst);
        return;
      }
      DDS_DataReaderQos reference;
      DDS_DataReaderQos_initialize(&reference);
      DDS_DataReaderQos_get_defaultI(&reference);
      if (base != nullptr && base->qosKind == DDS_XML_TOPIC_QOS) {
        DDS_DataReaderQos_copy_from_topic_qos(&reference, &base->qos.topic);
      }
      DDS_DataReaderQos_save(&self->qos.reader, &reference, dst);
      DDS_DataReaderQos_finalize(&reference);
      return;
    }
    default:
      // The participant-factory QoS is written as its tags only.
      return;
  }
}

}  // namespace

void DDS_XMLQosProfile_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosProfile_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  const char *name = DDS_XMLObject_get_name(self);
  const char *baseName = DDS_XMLHelper_get_qualified_base_name(self);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<qos_profile");
  saveAttribute(dst, "name", name != nullptr ? name : "");
  if (baseName != nullptr) {
    saveAttribute(dst, "base_name", baseName);
  }
  DDS_XMLHelper_save_freeform(dst, ">\n");
  DDS_XMLObject_save_children(self, dst);
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</qos_profile>\n");
}

void DDS_XMLQos_save(DDS_XMLObject *self, QEXXMLSaveContext *dst) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQos_save", self == ((void *)0) || dst == ((void *)0), return);
  if (dst->failed || self->saveSuppressionMark != 0) {
    return;
  }
  auto *element = reinterpret_cast<DDS_XMLQos *>(self);
  const char *name = DDS_XMLObject_get_name(self);
  const char *tag = DDS_XMLObject_get_tag_name(self);
  DDS_XMLQos *base = DDS_XMLQos_find_base_qosI(element);
  // An element that inherits only through its profile has no base name of its own.
  const char *baseName = base != nullptr ? DDS_XMLHelper_get_qualified_base_name(self) : nullptr;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "<%s", tag != nullptr ? tag : "");
  // Names the tree gives unnamed elements begin with "anonymous"; defaults are not named either.
  if (name != nullptr && !startsWith(name, "default") && !startsWith(name, "anonymous")) {
    saveAttribute(dst, "name", name);
  }
  if (baseName != nullptr) {
    saveAttribute(dst, "base_name", baseName);
  }
  // The filter decides which topics the element serves and which base its derived elements
  // take: a text read back without it would answer other topics.
  const char *filter = DDS_XMLQos_get_topic_filter(element);
  if (filter != nullptr) {
    saveAttribute(dst, "topic_filter", filter);
  }
  DDS_XMLHelper_save_freeform(dst, ">\n");
  ++dst->depth;
  saveDifferences(element, base, dst);
  --dst->depth;
  QEXXMLSaveContext_indent(dst);
  DDS_XMLHelper_save_freeform(dst, "</%s>\n", tag != nullptr ? tag : "");
}
