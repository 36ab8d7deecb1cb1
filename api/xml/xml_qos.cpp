// The QoS element object: creation from a start tag, the QoS structure of its kind filled from its
// base element or the kind's defaults, the base element's resolution and the QoS getters.
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/factory_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_qos.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "xml/extension_class.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr uint32_t kObjectInitialized = 0x7344;

bool sameTag(const char *left, const char *right) {
  return left != nullptr && right != nullptr && REDAString_compareIgnoreCase(left, right) == 0;
}

// The QoS element that object is, or null when it is an object of another class.
DDS_XMLQos *asQos(DDS_XMLObject *object) {
  if (object == nullptr) {
    return nullptr;
  }
  QEXXMLExtensionClass *extensionClass = QEXXMLObject_getExtensionClass(object);
  if (extensionClass == nullptr || extensionClass->newObject != DDS_XMLQos_new) {
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLQos *>(object);
}

bool isProfile(DDS_XMLObject *object) { return sameTag(QEXXMLObject_getTagName(object), "qos_profile"); }

// Whether candidate may be the base of an element of kind: the same kind, or a topic element for
// a writer or reader.
bool acceptable(const DDS_XMLQos *candidate, DDS_XMLQosKind kind) {
  if (candidate == nullptr) {
    return false;
  }
  return candidate->qosKind == kind ||
         (candidate->qosKind == DDS_XML_TOPIC_QOS && (kind == DDS_XML_DATAWRITER_QOS || kind == DDS_XML_DATAREADER_QOS));
}

bool filterMatches(const char *childFilter, const char *ownFilter) {
  return std::strcmp(childFilter, "*") == 0 || std::strcmp(childFilter, ownFilter) == 0 ||
         REDAString_fnmatch(childFilter, ownFilter, 0) == REDA_FNMATCH_MATCH;
}

// The base among the QoS children of one profile, or null.
DDS_XMLQos *scanProfile(DDS_XMLObject *profile, DDS_XMLQosKind kind, const char *ownFilter) {
  DDS_XMLQos *unfiltered = nullptr;
  DDS_XMLQos *topic = nullptr;
  for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(profile); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    DDS_XMLQos *candidate = asQos(child);
    if (!acceptable(candidate, kind)) {
      continue;
    }
    const bool sameKind = candidate->qosKind == kind;
    const char *childFilter = candidate->topic_filter;
    if (ownFilter != nullptr) {
      if (childFilter != nullptr) {
        if (!filterMatches(childFilter, ownFilter)) {
          continue;
        }
        if (sameKind) {
          return candidate;
        }
        if (topic == nullptr) {
          topic = candidate;
        }
      } else if (sameKind) {
        if (unfiltered == nullptr) {
          unfiltered = candidate;
        }
      } else if (topic == nullptr) {
        topic = candidate;
      }
    } else {
      if (childFilter != nullptr && std::strcmp(childFilter, "*") != 0) {
        continue;
      }
      if (sameKind) {
        return candidate;
      }
      if (topic == nullptr) {
        topic = candidate;
      }
    }
  }
  return unfiltered != nullptr ? unfiltered : topic;
}

void constructQos(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS: new (&self->qos.participant) DDS_DomainParticipantQos(); break;
    case DDS_XML_TOPIC_QOS: new (&self->qos.topic) DDS_TopicQos(); break;
    case DDS_XML_PUBLISHER_QOS: new (&self->qos.publisher) DDS_PublisherQos(); break;
    case DDS_XML_SUBSCRIBER_QOS: new (&self->qos.subscriber) DDS_SubscriberQos(); break;
    case DDS_XML_DATAWRITER_QOS: new (&self->qos.writer) DDS_DataWriterQos(); break;
    case DDS_XML_DATAREADER_QOS: new (&self->qos.reader) DDS_DataReaderQos(); break;
    case DDS_XML_PARTICIPANT_FACTORY_QOS: new (&self->qos.factory) DDS_DomainParticipantFactoryQos(); break;
    default: return;
  }
  self->qosConstructed = true;
}

// Initialize, defaults, then the base's structure over them. False when the structure could not
// be initialized or copied.
bool fillQos(DDS_XMLQos *self, DDS_XMLQos *base) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS: {
      DDS_DomainParticipantQos *qos = &self->qos.participant;
      if (DDS_DomainParticipantQos_initialize(qos) != DDS_RETCODE_OK ||
          DDS_DomainParticipantQos_get_defaultI(qos) != DDS_RETCODE_OK) {
        return false;
      }
      if (base != nullptr) {
        if (DDS_DomainParticipantQos_copy(qos, &base->qos.participant) != DDS_RETCODE_OK) {
          return false;
        }
        self->multicastReceiveAddressesGiven = base->multicastReceiveAddressesGiven;
        self->initialPeersGiven = base->initialPeersGiven;
      }
      return true;
    }
    case DDS_XML_TOPIC_QOS:
      if (DDS_TopicQos_initialize(&self->qos.topic) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_TopicQos_get_defaultI(&self->qos.topic);
      return base == nullptr || DDS_TopicQos_copy(&self->qos.topic, &base->qos.topic) == DDS_RETCODE_OK;
    case DDS_XML_PUBLISHER_QOS:
      if (DDS_PublisherQos_initialize(&self->qos.publisher) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_PublisherQos_get_defaultI(&self->qos.publisher);
      return base == nullptr || DDS_PublisherQos_copy(&self->qos.publisher, &base->qos.publisher) == DDS_RETCODE_OK;
    case DDS_XML_SUBSCRIBER_QOS:
      if (DDS_SubscriberQos_initialize(&self->qos.subscriber) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_SubscriberQos_get_defaultI(&self->qos.subscriber);
      return base == nullptr ||
             DDS_SubscriberQos_copy(&self->qos.subscriber, &base->qos.subscriber) == DDS_RETCODE_OK;
    case DDS_XML_DATAWRITER_QOS:
      if (DDS_DataWriterQos_initialize(&self->qos.writer) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_DataWriterQos_get_defaultI(&self->qos.writer);
      if (base == nullptr) {
        return true;
      }
      if (base->qosKind == DDS_XML_TOPIC_QOS) {
        DDS_DataWriterQos_copy_from_topic_qos(&self->qos.writer, &base->qos.topic);
        return true;
      }
      return DDS_DataWriterQos_copy(&self->qos.writer, &base->qos.writer) == DDS_RETCODE_OK;
    case DDS_XML_DATAREADER_QOS:
      if (DDS_DataReaderQos_initialize(&self->qos.reader) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_DataReaderQos_get_defaultI(&self->qos.reader);
      if (base == nullptr) {
        return true;
      }
      if (base->qosKind == DDS_XML_TOPIC_QOS) {
        DDS_DataReaderQos_copy_from_topic_qos(&self->qos.reader, &base->qos.topic);
        return true;
      }
      return DDS_DataReaderQos_copy(&self->qos.reader, &base->qos.reader) == DDS_RETCODE_OK;
    case DDS_XML_PARTICIPANT_FACTORY_QOS:
      if (DDS_DomainParticipantFactoryQos_initialize(&self->qos.factory) != DDS_RETCODE_OK) {
        return false;
      }
      DDS_DomainParticipantFactoryQos_get_defaultI(&self->qos.factory);
      return base == nullptr ||
             DDS_DomainParticipantFactoryQos_copy(&self->qos.factory, &base->qos.factory) == DDS_RETCODE_OK;
    default:
      return false;
  }
}

// Finalizes and destroys the structure of the kind; false for an unknown kind.
bool releaseQos(DDS_XMLQos *self) {
  if (!self->qosConstructed) {
    return true;
  }
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      DDS_DomainParticipantQos_finalize(&self->qos.participant);
      self->qos.participant.~DDS_DomainParticipantQos();
      break;
    case DDS_XML_TOPIC_QOS:
      DDS_TopicQos_finalize(&self->qos.topic);
      self->qos.topic.~DDS_TopicQos();
      break;
    case DDS_XML_PUBLISHER_QOS:
      DDS_PublisherQos_finalize(&self->qos.publisher);
      self->qos.publisher.~DDS_PublisherQos();
      break;
    case DDS_XML_SUBSCRIBER_QOS:
      DDS_SubscriberQos_finalize(&self->qos.subscriber);
      self->qos.subscriber.~DDS_SubscriberQos();
      break;
    case DDS_XML_DATAWRITER_QOS:
      DDS_DataWriterQos_finalize(&self->qos.writer);
      self->qos.writer.~DDS_DataWriterQos();
      break;
    case DDS_XML_DATAREADER_QOS:
      DDS_DataReaderQos_finalize(&self->qos.reader);
      self->qos.reader.~DDS_DataReaderQos();
      break;
    case DDS_XML_PARTICIPANT_FACTORY_QOS:
      DDS_DomainParticipantFactoryQos_finalize(&self->qos.factory);
      self->qos.factory.~DDS_DomainParticipantFactoryQos();
      break;
    default:
      return false;
  }
  self->qosConstructed = false;
  return true;
}

void releaseParseBuffers(DDS_XMLQos *self) {
  DDS_String_free(self->topic_filter);
  self->topic_filter = nullptr;
  DDS_XMLQos_release_property_buffersI(self);
}

// A boolean attribute: false when absent, else its word; false with the error reported for
// another text.
bool booleanAttribute(const char **attr, const char *name, const char *message, DDS_Boolean *value,
                      DDS_XMLContext *context) {
  *value = 0;
  const char *text = DDS_XMLHelper_get_attribute_value(attr, name);
  if (text == nullptr) {
    return true;
  }
  const int word = DDS_XMLQos_boolean_wordI(text);
  if (word < 0) {
    DDS_XMLHelper_report_parse_errorI("DDS_XMLQos_new", context, message);
    return false;
  }
  *value = word == 1 ? 1 : 0;
  return true;
}

}  // namespace

DDS_XMLQosKind DDS_XMLQos_kind_from_tagI(const char *tag) {
  static const struct {
    const char *tag;
    DDS_XMLQosKind kind;
  } kTags[] = {
      {"participant_qos", DDS_XML_PARTICIPANT_QOS},   {"topic_qos", DDS_XML_TOPIC_QOS},
      {"publisher_qos", DDS_XML_PUBLISHER_QOS},       {"subscriber_qos", DDS_XML_SUBSCRIBER_QOS},
      {"datawriter_qos", DDS_XML_DATAWRITER_QOS},     {"writer_qos", DDS_XML_DATAWRITER_QOS},
      {"datareader_qos", DDS_XML_DATAREADER_QOS},     {"reader_qos", DDS_XML_DATAREADER_QOS},
      {"participant_factory_qos", DDS_XML_PARTICIPANT_FACTORY_QOS},
  };
  for (const auto &entry : kTags) {
    if (sameTag(tag, entry.tag)) {
      return entry.kind;
    }
  }
  return -1;
}

DDS_XMLQos *DDS_XMLQos_find_base_qosI(DDS_XMLQos *self) {
  if (self == nullptr) {
    return nullptr;
  }
  DDS_XMLObject *object = &self->parent;
  DDS_XMLObject *start = QEXXMLObject_getBase(object);
  if (start == nullptr) {
    DDS_XMLObject *parent = QEXXMLObject_getParent(object);
    start = parent != nullptr ? QEXXMLObject_getBase(parent) : nullptr;
  }
  // Up the chain of base profiles; a loop, since chains may be long.
  for (DDS_XMLObject *current = start; current != nullptr; current = QEXXMLObject_getBase(current)) {
    if (!isProfile(current)) {
      DDS_XMLQos *candidate = asQos(current);
      return acceptable(candidate, self->qosKind) && candidate != self ? candidate : nullptr;
    }
    DDS_XMLQos *found = scanProfile(current, self->qosKind, self->topic_filter);
    if (found != nullptr && found != self) {
      return found;
    }
  }
  return nullptr;
}

DDS_Boolean DDS_XMLQos_initialize(DDS_XMLQos *self, QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                  const char *name, const char *baseName, const char *topicFilter,
                                  DDS_Boolean isDefaultQos, DDS_Boolean isDefaultParticipantFactoryProfile) {
  const char *const METHOD_NAME = "DDS_XMLQos_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || extensionClass == nullptr, return 0);
  if (self->parent.initializationMarker == kObjectInitialized) {
    return 1;
  }
  const DDS_XMLQosKind kind = DDS_XMLQos_kind_from_tagI(QEXXMLExtensionClass_getTagName(extensionClass));
  DDSLog_precondition(kSubmodule, METHOD_NAME, kind < 0, return 0);
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parent, name, baseName)) {
    return 0;
  }
  self->_propertyName = nullptr;
  self->_propertyValueBuffer = nullptr;
  self->_propertyValue = nullptr;
  std::memset(self->_policyDefined, 0, sizeof(self->_policyDefined));
  std::memset(self->_policyDefinedLine, 0, sizeof(self->_policyDefinedLine));
  std::memset(self->_memberKinds, 0, sizeof(self->_memberKinds));
  self->_currentPolicy = static_cast<DDS_QosPolicyId_t>(0);
  self->_endElementHandler = nullptr;
  self->entityFactoryGiven = 0;
  self->loggingGiven = 0;
  self->multicastReceiveAddressesGiven = 0;
  self->initialPeersGiven = 0;
  self->topic_filter = nullptr;
  self->_depth = 0;
  if (topicFilter != nullptr) {
    self->topic_filter = DDS_String_dup(topicFilter);
    if (self->topic_filter == nullptr) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRING_d,
                   static_cast<int>(std::strlen(topicFilter)));
      DDS_XMLObject_finalize(&self->parent);
      return 0;
    }
  }
  self->qosKind = kind;
  DDS_XMLQos *base = DDS_XMLQos_find_base_qosI(self);
  constructQos(self);
  const bool filled = fillQos(self, base);
  self->isDefaultQos = isDefaultQos;
  self->_entityNameNilMask = 0;
  if (!filled) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "dds qos");
    DDS_XMLQos_finalize(self);
    return 0;
  }
  // Only a dds root carries the marks; a later marked element replaces an earlier one.
  DDS_XMLObject *root = QEXXMLObject_getRoot(&self->parent);
  if (isDefaultQos) {
    DDS_XMLDds_setDefaultQosProfileI(root, &self->parent);
  }
  if (isDefaultParticipantFactoryProfile) {
    DDS_XMLDds_setDefaultParticipantFactoryProfileI(root, &self->parent);
  }
  return 1;
}

void DDS_XMLQos_finalize(DDS_XMLQos *self) {
  const char *const METHOD_NAME = "DDS_XMLQos_finalize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr, return);
  if (self->parent.initializationMarker != kObjectInitialized) {
    return;
  }
  DDS_XMLObject_finalize(&self->parent);
  if (!releaseQos(self)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_PRECONDITION_s, "unknown self->qosKind");
    return;
  }
  releaseParseBuffers(self);
}

DDS_XMLObject *DDS_XMLQos_new(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attr,
                              DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, extensionClass == nullptr || attr == nullptr, return nullptr);
  void *raw = nullptr;
  if (QEXOsapiHeap_allocateBufferNotAligned(&raw, sizeof(DDS_XMLQos), "struct DDS_XMLQos") == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(DDS_XMLQos)));
    return nullptr;
  }
  DDS_XMLQos *self = new (raw) DDS_XMLQos();

  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  const char *baseName = DDS_XMLHelper_get_attribute_value(attr, "base_name");
  if (baseName == nullptr) {
    baseName = DDS_XMLHelper_get_attribute_value(attr, "base_qos_name");
  }
  const char *topicFilter = DDS_XMLHelper_get_attribute_value(attr, "topic_filter");
  if (topicFilter == nullptr && context != nullptr) {
    // Inside a topic's element the topic's name is the filter.
    topicFilter = context->currentTopicName;
  }
  DDS_Boolean isDefaultQos = 0;
  DDS_Boolean isDefaultFactory = 0;
  bool ok = booleanAttribute(attr, "is_default_qos", "boolean expected for attribute 'is_default_qos'",
                             &isDefaultQos, context) &&
            booleanAttribute(attr, "is_default_participant_factory_profile",
                             "boolean expected for attribute 'is_default_participant_factory_profile'",
                             &isDefaultFactory, context);
  if (ok && !DDS_XMLQos_initialize(self, extensionClass, parent, name, baseName, topicFilter, isDefaultQos,
                                   isDefaultFactory)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML QoS object");
    ok = false;
  }
  if (!ok) {
    self->~DDS_XMLQos();
    QEXOsapiHeap_freeBufferNotAligned(raw);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLQos_delete(DDS_XMLObject *object) {
  const char *const METHOD_NAME = "DDS_XMLQos_delete";
  DDSLog_precondition(kSubmodule, METHOD_NAME, object == nullptr, return);
  DDS_XMLQos *self = reinterpret_cast<DDS_XMLQos *>(object);
  DDS_XMLQos_finalize(self);
  self->~DDS_XMLQos();
  QEXOsapiHeap_freeBufferNotAligned(self);
}

bool DDS_XMLQos_ensure_property_buffersI(DDS_XMLQos *self) {
  if (self->_propertyName != nullptr) {
    return true;
  }
  char *block = nullptr;
  if (QEXOsapiHeap_allocateString(&block, 2 * DDS_XMLQos_PROPERTY_BUFFER_SIZE - 1) == nullptr) {
    return false;
  }
  self->_propertyName = block;
  self->_propertyValueBuffer = block + DDS_XMLQos_PROPERTY_BUFFER_SIZE;
  if (self->_propertyValue == nullptr) {
    self->_propertyValue = self->_propertyValueBuffer;
  }
  return true;
}

void DDS_XMLQos_release_property_buffersI(DDS_XMLQos *self) {
  if (self->_propertyValue != nullptr && self->_propertyValue != self->_propertyValueBuffer) {
    DDS_String_free(self->_propertyValue);
  }
  self->_propertyValue = nullptr;
  if (self->_propertyName != nullptr) {
    QEXOsapiHeap_freeString(self->_propertyName);
  }
  self->_propertyName = nullptr;
  self->_propertyValueBuffer = nullptr;
}

const char *DDS_XMLQos_get_topic_filter(const DDS_XMLQos *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLQos_get_topic_filter", self == nullptr, "self", return nullptr);
  return self->topic_filter;
}

#define DDS_XMLQOS_GETTER(NAME, TYPE, KIND, MEMBER)                                                   \
  TYPE *DDS_XML##NAME##_get_dds_qos(DDS_XMLQos *self) {                                               \
    DDSLog_checkParameter(kSubmodule, "DDS_XML" #NAME "_get_dds_qos",                                 \
                          self == nullptr || self->qosKind != (KIND) || !self->qosConstructed, "self", \
                          return nullptr);                                                            \
    return &self->qos.MEMBER;                                                                         \
  }

DDS_XMLQOS_GETTER(ParticipantQos, DDS_DomainParticipantQos, DDS_XML_PARTICIPANT_QOS, participant)
DDS_XMLQOS_GETTER(PublisherQos, DDS_PublisherQos, DDS_XML_PUBLISHER_QOS, publisher)
DDS_XMLQOS_GETTER(DataWriterQos, DDS_DataWriterQos, DDS_XML_DATAWRITER_QOS, writer)
DDS_XMLQOS_GETTER(DataReaderQos, DDS_DataReaderQos, DDS_XML_DATAREADER_QOS, reader)

#undef DDS_XMLQOS_GETTER

DDS_DomainParticipantFactoryQos *DDS_XMLParticipantFactoryQos_get_dds_qos(DDS_XMLQos *self, DDS_Long *givenFlags) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLParticipantFactoryQos_get_dds_qos",
                        self == nullptr || self->qosKind != DDS_XML_PARTICIPANT_FACTORY_QOS || !self->qosConstructed,
                        "self", return nullptr);
  if (givenFlags != nullptr) {
    givenFlags[0] = self->entityFactoryGiven;
    givenFlags[1] = self->loggingGiven;
  }
  return &self->qos.factory;
}
