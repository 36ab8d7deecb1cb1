/*
 * Builds and destroys the XML objects that stand for QoS profiles, and finds which QoS structure a
 * profile gives for each of seven kinds. Creation reads the attributes, initializes the core
 * object and then registers a marked profile with the root of its tree. Each typed getter hands
 * its row of tags and functions to getQos, which searches the profile's children, then those of
 * its base profiles, and falls back to the parser's default. The pointers returned lead into the
 * element or the parser, so callers do not own them.
 */
#include "api/xml/xml_profile.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/xml/xml_dds.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_parser_record.h"
#include "api/xml/xml_qos.h"
#include "containers/string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Tells the search in getQos whether a base is another profile, whose children must be searched in
// turn, or something else.
const char *const kProfileTag = "qos_profile";
// The core object's marker of an initialized object.
constexpr uint32_t kInitializedMarker = 0x7344;

// The boolean words of the value syntax, for the two marking attributes (which have their own
// message). An absent attribute is false.
bool readBooleanAttribute(const char *text, DDS_Boolean *value) {
  // The result says whether the text was readable, while the boolean itself goes to *value. Words
  // match in any case, so "YES" gives true, and the digits "1" and "0" must match exactly. For
  // other text, such as "2", the result is false and *value stays untouched.
  if (text == nullptr) {
    *value = DDS_BOOLEAN_FALSE;
    return true;
  }
  static const char *const kTrue[] = {"true", "yes", "DDS_BOOLEAN_TRUE", "BOOLEAN_TRUE"};
  static const char *const kFalse[] = {"false", "no", "DDS_BOOLEAN_FALSE", "BOOLEAN_FALSE"};
  for (const char *word : kTrue) {
    if (REDAString_compareIgnoreCase(text, word) == 0) {
      *value = DDS_BOOLEAN_TRUE;
      return true;
    }
  }
  for (const char *word : kFalse) {
    if (REDAString_compareIgnoreCase(text, word) == 0) {
      *value = DDS_BOOLEAN_FALSE;
      return true;
    }
  }
  if (std::strcmp(text, "1") == 0) {
    *value = DDS_BOOLEAN_TRUE;
    return true;
  }
  if (std::strcmp(text, "0") == 0) {
    *value = DDS_BOOLEAN_FALSE;
    return true;
  }
  return false;
}

bool tagIs(const DDS_XMLObject *object, const char *tag) {
  // An object without a tag name, or a null tag to look for, counts as no match, so the comparison
  // never receives a null string.
  const char *own = QEXXMLObject_getTagName(object);
  return own != nullptr && tag != nullptr && REDAString_compareIgnoreCase(own, tag) == 0;
}

// What the seven getters share: the tags a kind's elements carry, the accessor of such an element
// and the parser's default of the kind.
template <typename QOS>
struct KindRow {
  // The second tag is an alternative name for the same kind, or null when the kind has only one.
  const char *tags[2];
  // givenFlags is part of the signature for the participant factory's sake; the other kinds ignore
  // it, which lets one template serve all seven.
  QOS *(*accessor)(DDS_XMLQos *element, DDS_Long *givenFlags);
  // Supplies the answer when neither the profile nor its chain of bases has an element of the
  // kind.
  QOS *(*parserDefault)(DDS_XMLParser *parser);
};

bool hasKindTag(const DDS_XMLObject *object, const char *const tags[2]) {
  return tagIs(object, tags[0]) || (tags[1] != nullptr && tagIs(object, tags[1]));
}

// The element of the kind that profile itself answers with: with a topic name the first child whose
// filter matches it, else the last child without filter; without one the first child without
// filter, else the last child filtered "*".
DDS_XMLObject *chooseChild(DDS_XMLObject *profile, const char *const tags[2], const char *topicName) {
  // Take children filtered "A*", unfiltered, "B*" and unfiltered, in that order. Topic "Alpha"
  // gets the first and "Beta" the third, while "Gamma" matches no filter and gets the fourth,
  // because each unfiltered child overwrites the one remembered before. With no topic name the
  // second is returned at once. Null means that the profile itself has nothing to offer for the
  // kind.
  DDS_XMLObject *remembered = nullptr;
  for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(profile); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    if (!hasKindTag(child, tags)) {
      continue;
    }
    // The cast depends on the tag test above: only children that carry a QoS tag of the kind may
    // be read as QoS elements.
    const char *filter = DDS_XMLQos_get_topic_filter(reinterpret_cast<DDS_XMLQos *>(child));
    if (topicName != nullptr) {
      if (filter != nullptr) {
        // The filter is the pattern and the topic name the text; swapping them would make
        // wildcards in the filter lose their meaning.
        if (REDAString_fnmatch(filter, topicName, 0) == REDA_FNMATCH_MATCH) {
          return child;
        }
      } else {
        // An unfiltered child must not end the search, since a later sibling may still have a
        // filter that matches the topic.
        remembered = child;
      }
    } else if (filter == nullptr) {
      return child;
    } else if (std::strcmp(filter, "*") == 0) {
      // Only the exact filter "*" can stand in for an unfiltered child here; one such as "A*" is
      // passed over because there is no topic to match it with.
      remembered = child;
    }
  }
  return remembered;
}

// The base chain is walked in a loop: a chain of any length costs no stack.
template <typename QOS>
QOS *getQos(const char *method, const KindRow<QOS> &row, DDS_XMLQosProfile *self, DDS_Long *givenFlags,
            DDS_Boolean *isDefault, const char *topicName) {
  // On a null self the function returns before *isDefault is written, so the caller's variable
  // keeps its old value.
  DDSLog_checkParameter(kSubmodule, method, self == nullptr, "self", return nullptr);
  DDS_XMLObject *profile = &self->parent;
  // The nearest profile wins over a better filter further away. If a profile has an unfiltered
  // writer_qos and its base has one filtered "Alpha", a request for topic "Alpha" still gets the
  // unfiltered one. The base is consulted only when chooseChild finds nothing at the current
  // level.
  for (;;) {
    DDS_XMLObject *chosen = chooseChild(profile, row.tags, topicName);
    if (chosen == nullptr) {
      // The walk goes on only while the base is itself a profile, so the chain of bases must come
      // to an end somewhere.
      DDS_XMLObject *base = QEXXMLObject_getBase(profile);
      if (base != nullptr && tagIs(base, kProfileTag)) {
        profile = base;
        continue;
      }
      // A profile may also have a single QoS element as its base. It answers only for its own kind
      // and its topic filter is not consulted; a request for another kind goes on to the parser's
      // default.
      if (base != nullptr && hasKindTag(base, row.tags)) {
        chosen = base;
      }
    }
    if (chosen != nullptr) {
      if (isDefault != nullptr) {
        *isDefault = DDS_BOOLEAN_FALSE;
      }
      return row.accessor(reinterpret_cast<DDS_XMLQos *>(chosen), givenFlags);
    }
    break;
  }
  // True tells the caller that the answer did not come from a profile or its bases. It is set
  // before the parser is looked up, so it can accompany a null result.
  if (isDefault != nullptr) {
    *isDefault = DDS_BOOLEAN_TRUE;
  }
  // By now profile is the last one reached in the chain, not necessarily self, and the parser is
  // taken from that object's extension class. With no parser there is no default to give and the
  // result is null.
  auto *parser = static_cast<DDS_XMLParser *>(QEXXMLExtensionClass_getUserData(QEXXMLObject_getExtensionClass(profile)));
  return parser == nullptr ? nullptr : row.parserDefault(parser);
}

// Accessors in the row's form.
DDS_DomainParticipantQos *participantAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLParticipantQos_get_dds_qos(e); }
DDS_TopicQos *topicAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLTopicQos_get_dds_qos(e); }
DDS_PublisherQos *publisherAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLPublisherQos_get_dds_qos(e); }
DDS_SubscriberQos *subscriberAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLSubscriberQos_get_dds_qos(e); }
DDS_DataWriterQos *writerAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLDataWriterQos_get_dds_qos(e); }
DDS_DataReaderQos *readerAccessor(DDS_XMLQos *e, DDS_Long *) { return DDS_XMLDataReaderQos_get_dds_qos(e); }
// The one accessor that passes givenFlags on; the six others leave the parameter unnamed and
// unused.
DDS_DomainParticipantFactoryQos *factoryAccessor(DDS_XMLQos *e, DDS_Long *givenFlags) {
  return DDS_XMLParticipantFactoryQos_get_dds_qos(e, givenFlags);
}

// The default functions return the parser's own structure, not a copy. A change made through the
// pointer would show in each profile that falls back to that default.
DDS_DomainParticipantQos *participantDefault(DDS_XMLParser *p) { return &p->defaultParticipantQos; }
DDS_TopicQos *topicDefault(DDS_XMLParser *p) { return &p->defaultTopicQos; }
DDS_PublisherQos *publisherDefault(DDS_XMLParser *p) { return &p->defaultPublisherQos; }
DDS_SubscriberQos *subscriberDefault(DDS_XMLParser *p) { return &p->defaultSubscriberQos; }
DDS_DataWriterQos *writerDefault(DDS_XMLParser *p) { return &p->defaultDataWriterQos; }
DDS_DataReaderQos *readerDefault(DDS_XMLParser *p) { return &p->defaultDataReaderQos; }
DDS_DomainParticipantFactoryQos *factoryDefault(DDS_XMLParser *p) { return &p->defaultParticipantFactoryQos; }

const KindRow<DDS_DomainParticipantQos> kParticipantRow = {{"participant_qos", nullptr}, participantAccessor,
                                                           participantDefault};
const KindRow<DDS_TopicQos> kTopicRow = {{"topic_qos", nullptr}, topicAccessor, topicDefault};
const KindRow<DDS_PublisherQos> kPublisherRow = {{"publisher_qos", nullptr}, publisherAccessor, publisherDefault};
const KindRow<DDS_SubscriberQos> kSubscriberRow = {{"subscriber_qos", nullptr}, subscriberAccessor,
                                                   subscriberDefault};
// Writers and readers go by two tags each. Both names are searched in the same pass, so the order
// of the children decides between them, not the spelling.
const KindRow<DDS_DataWriterQos> kWriterRow = {{"writer_qos", "datawriter_qos"}, writerAccessor, writerDefault};
const KindRow<DDS_DataReaderQos> kReaderRow = {{"reader_qos", "datareader_qos"}, readerAccessor, readerDefault};
const KindRow<DDS_DomainParticipantFactoryQos> kFactoryRow = {{"participant_factory_qos", nullptr}, factoryAccessor,
                                                              factoryDefault};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

DDS_XMLObject *DDS_XMLQosProfile_new(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQosProfile_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      extensionClass == ((void *)0) || parentObject == ((void *)0) || context == ((void *)0),
                      return nullptr);
  const char *name = DDS_XMLHelper_get_attribute_value(attr, "name");
  const char *baseName = DDS_XMLHelper_get_attribute_value(attr, "base_name");
  DDS_Boolean isDefaultQos = DDS_BOOLEAN_FALSE;
  DDS_Boolean isDefaultFactoryProfile = DDS_BOOLEAN_FALSE;
  // Both boolean attributes are read before anything is allocated, so an unreadable word can
  // return at once with nothing to release.
  if (!readBooleanAttribute(DDS_XMLHelper_get_attribute_value(attr, "is_default_qos"), &isDefaultQos)) {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context, "boolean expected for attribute 'is_default_qos'");
    return nullptr;
  }
  if (!readBooleanAttribute(DDS_XMLHelper_get_attribute_value(attr, "is_default_participant_factory_profile"),
                            &isDefaultFactoryProfile)) {
    DDS_XMLHelper_report_parse_errorI(METHOD_NAME, context,
                                      "boolean expected for attribute 'is_default_participant_factory_profile'");
    return nullptr;
  }
  DDS_XMLQosProfile *self = nullptr;
  if (QEXOsapiHeap_allocateStructure(&self, "struct DDS_XMLQosProfile") == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d,
                 static_cast<int>(sizeof(DDS_XMLQosProfile)));
    return nullptr;
  }
  // After a failed initialization the structure is only freed, not passed to the delete function,
  // because there is no initialized core object to finalize.
  if (!DDS_XMLQosProfile_initialize(self, extensionClass, parentObject, name, baseName, isDefaultQos,
                                    isDefaultFactoryProfile)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML QosProfile object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  // The caller gets the embedded core object. DDS_XMLQosProfile_delete casts that address back to
  // the profile, so parent must remain the first member of the structure.
  return &self->parent;
}

DDS_Boolean DDS_XMLQosProfile_initialize(DDS_XMLQosProfile *self, QEXXMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *baseName,
                                         DDS_Boolean isDefaultQos, DDS_Boolean isDefaultParticipantFactoryProfile) {
  const char *const METHOD_NAME = "DDS_XMLQosProfile_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || extensionClass == ((void *)0),
                      return DDS_BOOLEAN_FALSE);
  // A structure that already carries the marker is left untouched and reported as a success, so a
  // second call does not wipe a live profile. The marker is read before the memory is cleared, so
  // a new structure must not happen to contain it.
  if (self->parent.initializationMarker == kInitializedMarker) {
    return DDS_BOOLEAN_TRUE;
  }
  // Fields that are not set below start out as zero. This has to come before the core initializer,
  // whose work it would otherwise erase.
  std::memset(static_cast<void *>(self), 0, sizeof(*self));
  if (!QEXXMLObject_initialize(&self->parent, extensionClass, parentObject, name, baseName)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML QosProfile object");
    return DDS_BOOLEAN_FALSE;
  }
  self->_isDefaultQos = isDefaultQos;
  // The root is found from the initialized object, so this lookup has to follow
  // QEXXMLObject_initialize.
  DDS_XMLObject *root = QEXXMLObject_getRoot(&self->parent);
  if (isDefaultQos) {
    DDS_XMLDds_setDefaultQosProfileI(root, &self->parent);
  }
  // The two markings are independent and one profile may have both. This one is passed to the root
  // but not kept in the profile, unlike _isDefaultQos.
  if (isDefaultParticipantFactoryProfile) {
    DDS_XMLDds_setDefaultParticipantFactoryProfileI(root, &self->parent);
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_XMLQosProfile_finalize(DDS_XMLQosProfile *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosProfile_finalize", self == ((void *)0), return);
  // Without the marker there is no initialized core object, and the call does nothing.
  if (self->parent.initializationMarker == kInitializedMarker) {
    QEXXMLObject_finalize(&self->parent);
  }
}

void DDS_XMLQosProfile_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLQosProfile_delete", self == ((void *)0), return);
  auto *profile = reinterpret_cast<DDS_XMLQosProfile *>(self);
  // Finalizing must come first, as it reads the marker and the core object inside the structure
  // that is freed next.
  DDS_XMLQosProfile_finalize(profile);
  QEXOsapiHeap_freeStructure(profile);
}

// The profile's content is made of objects of their own classes.
void DDS_XMLQosProfile_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}
void DDS_XMLQosProfile_on_end_tag(DDS_XMLObject *, const char *, const char *, DDS_XMLContext *) {}

// ---------------------------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------------------------

DDS_DomainParticipantQos *DDS_XMLQosProfile_get_participant_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                                     const char *topicName) {
  // The flags argument is null here and in the five getters that follow, as only the participant
  // factory's getter has flags to return.
  return getQos("DDS_XMLQosProfile_get_participant_dds_qos", kParticipantRow, self, nullptr, isDefault, topicName);
}

DDS_TopicQos *DDS_XMLQosProfile_get_topic_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                  const char *topicName) {
  return getQos("DDS_XMLQosProfile_get_topic_dds_qos", kTopicRow, self, nullptr, isDefault, topicName);
}

DDS_PublisherQos *DDS_XMLQosProfile_get_publisher_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                          const char *topicName) {
  return getQos("DDS_XMLQosProfile_get_publisher_dds_qos", kPublisherRow, self, nullptr, isDefault, topicName);
}

DDS_SubscriberQos *DDS_XMLQosProfile_get_subscriber_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName) {
  return getQos("DDS_XMLQosProfile_get_subscriber_dds_qos", kSubscriberRow, self, nullptr, isDefault, topicName);
}

DDS_DataWriterQos *DDS_XMLQosProfile_get_datawriter_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName) {
  return getQos("DDS_XMLQosProfile_get_datawriter_dds_qos", kWriterRow, self, nullptr, isDefault, topicName);
}

DDS_DataReaderQos *DDS_XMLQosProfile_get_datareader_dds_qos(DDS_XMLQosProfile *self, DDS_Boolean *isDefault,
                                                            const char *topicName) {
  return getQos("DDS_XMLQosProfile_get_datareader_dds_qos", kReaderRow, self, nullptr, isDefault, topicName);
}

DDS_DomainParticipantFactoryQos *DDS_XMLQosProfile_get_participant_factory_dds_qos(DDS_XMLQosProfile *self,
                                                                                   DDS_Long *givenFlags,
                                                                                   DDS_Boolean *isDefault,
                                                                                   const char *topicName) {
  // givenFlags reaches the accessor only when an element was found. When the parser's default is
  // returned, nothing here writes to it, so check *isDefault before relying on the flags.
  return getQos("DDS_XMLQosProfile_get_participant_factory_dds_qos", kFactoryRow, self, givenFlags, isDefault,
                topicName);
}

DDS_DomainParticipantQos *DDS_XMLQosProfile_get_participant_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                               DDS_Boolean *isDefault) {
  // Passing a null topic name selects the other rule of chooseChild: the first unfiltered element,
  // else the last one filtered "*". The remaining variants without a topic work the same way.
  return DDS_XMLQosProfile_get_participant_dds_qos(self, isDefault, nullptr);
}

DDS_TopicQos *DDS_XMLQosProfile_get_topic_dds_qos_no_topicI(DDS_XMLQosProfile *self, DDS_Boolean *isDefault) {
  return DDS_XMLQosProfile_get_topic_dds_qos(self, isDefault, nullptr);
}

DDS_PublisherQos *DDS_XMLQosProfile_get_publisher_dds_qos_no_topicI(DDS_XMLQosProfile *self, DDS_Boolean *isDefault) {
  return DDS_XMLQosProfile_get_publisher_dds_qos(self, isDefault, nullptr);
}

DDS_SubscriberQos *DDS_XMLQosProfile_get_subscriber_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault) {
  return DDS_XMLQosProfile_get_subscriber_dds_qos(self, isDefault, nullptr);
}

DDS_DataWriterQos *DDS_XMLQosProfile_get_datawriter_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault) {
  return DDS_XMLQosProfile_get_datawriter_dds_qos(self, isDefault, nullptr);
}

DDS_DataReaderQos *DDS_XMLQosProfile_get_datareader_dds_qos_no_topicI(DDS_XMLQosProfile *self,
                                                                      DDS_Boolean *isDefault) {
  return DDS_XMLQosProfile_get_datareader_dds_qos(self, isDefault, nullptr);
}

DDS_DomainParticipantFactoryQos *DDS_XMLQosProfile_get_participant_factory_dds_qos_no_topicI(
    DDS_XMLQosProfile *self, DDS_Long *givenFlags, DDS_Boolean *isDefault) {
  // Keeps givenFlags, which the other variants without a topic lack, and leaves the null check of
  // self to getQos.
  return DDS_XMLQosProfile_get_participant_factory_dds_qos(self, givenFlags, isDefault, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Element accessors
// ---------------------------------------------------------------------------------------------

DDS_TopicQos *DDS_XMLTopicQos_get_dds_qos(DDS_XMLQos *self) {
  // The kind must be checked before the member of qos is touched, since qosKind tells which one
  // the element holds. An element of another kind gives null, just as a null self does.
  DDSLog_checkParameter(kSubmodule, "DDS_XMLTopicQos_get_dds_qos",
                        self == nullptr || self->qosKind != DDS_XML_TOPIC_QOS, "self", return nullptr);
  return &self->qos.topic;
}

DDS_SubscriberQos *DDS_XMLSubscriberQos_get_dds_qos(DDS_XMLQos *self) {
  // A writer's element passed here, for instance, is refused with null instead of being read as
  // subscriber settings.
  DDSLog_checkParameter(kSubmodule, "DDS_XMLSubscriberQos_get_dds_qos",
                        self == nullptr || self->qosKind != DDS_XML_SUBSCRIBER_QOS, "self", return nullptr);
  return &self->qos.subscriber;
}
