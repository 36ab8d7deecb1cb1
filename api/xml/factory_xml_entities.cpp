// Topics, registered types, content-filtered topics, publishers, subscribers, writers and readers
// made from the elements of an XML participant configuration, each with its multiplicity.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/participant_factory.h"
#include "api/domain/topic_description.h"
#include "api/xml/factory_xml_creation.h"
#include "api/xml/xml_domain.h"
#include "korvane/dds_content_filtered_topic.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_subscriber_settings.h"
#include "korvane/dds_topic.h"
#include "korvane/dds_xml_object.h"

namespace {

// Turns elements of an XML participant configuration into live DDS entities. The outer create
// functions compose one name per copy and hand the list to the WithNamesI functions, which settle
// one QoS from a profile, the element or the parent's default, add the role name and create the
// copies in a loop. Four Kind structs fit that shared template code to publishers, subscribers,
// writers and readers. Endpoints first assert their topic, which registers its type on demand, and
// filtered readers also get a content-filtered topic. The first failure is returned, and entities
// made before it are left in place.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
constexpr uint32_t M = QEXLog_MODULE_DDS;

// The messages here share the second id argument 0x7D and count the third up from 0x00 to 0x10
// without a gap, so a new message takes the next number. Each text starts with a %s for the method
// name, which is why the calls pass the method both as log context and as first argument.
const QEXLogMessage kNotATopic_ss = {QEXLog_makeId(M, 0x7D, 0x00), "%s:Topic description \"%s\" is not a Topic\n"};
const QEXLogMessage kCreateTopic_sss = {QEXLog_makeId(M, 0x7D, 0x01),
                                        "%s:!create Topic \"%s\" described by XML Topic \"%s\"\n"};
const QEXLogMessage kNoTypeCode_ss = {QEXLog_makeId(M, 0x7D, 0x02),
                                      "%s:!get Type Code from XML RegisterType \"%s\"\n"};
const QEXLogMessage kNoProxy_ss = {QEXLog_makeId(M, 0x7D, 0x03),
                                   "%s:!create ProxyTypeSupport for registered type name \"%s\"\n"};
const QEXLogMessage kAddInfo_ss = {QEXLog_makeId(M, 0x7D, 0x04),
                                   "%s:Error adding ProxyTypeSupportInfo for registered type name \"%s\"\n"};
const QEXLogMessage kTypeNotFound_sss = {
    QEXLog_makeId(M, 0x7D, 0x05),
    "%s:type support or XML RegisterType \"%s\" not found in XML Participant \"%s\"\n"};
const QEXLogMessage kRegisterType_ss = {QEXLog_makeId(M, 0x7D, 0x06),
                                        "%s:Error registering type with registered name \"%s\"\n"};
const QEXLogMessage kAssertTopic_sss = {QEXLog_makeId(M, 0x7D, 0x07),
                                        "%s:!assert topic for XML Topic \"%s\" in XML Participant \"%s\"\n"};
// Says the same as kAssertTopic_sss under an id of its own. The reader creation hands this one to
// createEndpoints and the writer creation hands over the other, so the id tells the two paths
// apart.
const QEXLogMessage kAssertReaderTopic_sss = {QEXLog_makeId(M, 0x7D, 0x08),
                                              "%s:!assert topic for XML Topic \"%s\"in XML Participant \"%s\"\n"};
// Logged as a warning, not an error: the reader is still created, on the content-filtered topic
// that already has the name.
const QEXLogMessage kCftExists_sss = {QEXLog_makeId(M, 0x7D, 0x09),
                                      "%s: ContentFilteredTopic with name\"%s\" already exists.\n"
                                      "Filter settings in XML DataReader \"%s\" will be ignored\n"};
const QEXLogMessage kCreateCft_sss = {QEXLog_makeId(M, 0x7D, 0x0A),
                                      "%s:!create ContentFilteredTopic \"%s\" from XML DataReader \"%s\"\n"};
const QEXLogMessage kAssertCft_sss = {
    QEXLog_makeId(M, 0x7D, 0x0B), "%s:!assert ContentFilteredTopic for XML DataReader \"%s\" in XML Participant \"%s\"\n"};
// The text, not the letters that end the name, gives the arguments to pass: here three strings,
// the method, the element name and the QoS description.
const QEXLogMessage kElementQos_ss = {QEXLog_makeId(M, 0x7D, 0x0C), "%s:!get \"%s\" XML %s\n"};
// This message and kChildFailed_sss take four strings each; the last one is the qualified name of
// the element, so that nested elements with equal short names can be told apart in the log.
const QEXLogMessage kNamesFailed_ss = {QEXLog_makeId(M, 0x7D, 0x0D), "%s:!create %s from XML %s \"%s\"\n"};
const QEXLogMessage kChildFailed_sss = {QEXLog_makeId(M, 0x7D, 0x0E), "%s:!create %s from %s \"%s\"\n"};
const QEXLogMessage kNoParent_ss = {QEXLog_makeId(M, 0x7D, 0x0F), "%s:!get \"%s\" XML %s's parent XML Participant\n"};
const QEXLogMessage kNoTopicElement_sssss = {
    QEXLog_makeId(M, 0x7D, 0x10), "%s:XML Participant \"%s\" does not contain XML Topic \"%s\" referred by XML %s\"%s\"\n"};

// A topic that refers to one of these names skips the type lookup and
// DDS_FactoryXmlPlugin_assertRegisteredType, and the name goes to createTopic unchanged. A name
// added here is therefore no longer registered by this code.
const char *const kBuiltinTypeNames[] = {"DDS::String", "DDS::KeyedString", "DDS::Octets", "DDS::KeyedOctets"};

// Names of the property that assertPoolProperty sets from the configured buffer bound. They differ
// in the data_writer and data_reader part, so each endpoint kind carries its own as kPoolProperty.
constexpr const char *kWriterPoolProperty = "dds.data_writer.history.memory_manager.fast_pool.pool_buffer_max_size";
constexpr const char *kReaderPoolProperty = "dds.data_reader.history.memory_manager.fast_pool.pool_buffer_max_size";

// The cast from void pointer adjusts nothing and checks nothing, so the argument must be an XML
// element whose DDS_XMLObject part lies at its very start. Any other pointer would compile just as
// well.
const char *nameOf(const void *xmlObject) {
  return DDS_XMLObject_get_name(static_cast<const DDS_XMLObject *>(xmlObject));
}
const char *qualifiedNameOf(const void *xmlObject) {
  return DDS_XMLObject_get_fully_qualified_name(static_cast<const DDS_XMLObject *>(xmlObject));
}

bool isBuiltinTypeName(const char *name) {
  // The whole name must match, case included: "DDS::String" is found, while "DDS::string" or
  // "DDS::String2" is treated as an ordinary type reference.
  for (const char *builtin : kBuiltinTypeNames) {
    if (std::strcmp(builtin, name) == 0) return true;
  }
  return false;
}

// The entry table and service kind of this creation.
bool creationSettings(DDS_FactoryXmlPlugin *self, DDS_FactoryPluginSupport *table, DDS_ServiceQosPolicyKind *kind) {
  // Folds the return code into a bool and logs nothing itself. On false the callers give up
  // without reading table or kind. Only createEndpoints writes the kind into a QoS; the other
  // callers need just the table.
  return DDS_FactoryXmlPlugin_getCreationSettingsI(self, table, kind) == DDS_RETCODE_OK;
}

// The QoS of an entity kind and the calls that differ between kinds.
struct PublisherKind {
  using Qos = DDS_PublisherQos;
  using XmlElement = DDS_XMLPublisher;
  using Parent = DDS_DomainParticipant;
  using Entity = DDS_Publisher;
  using OutSeq = DDS_PublisherSeq;
  // These texts fill the messages of the shared templates: kQosText reports a failed profile read,
  // kDefaultText a failed read of the parent's default, kElementQosText a failed read of the
  // element's own QoS and kCreateText a failed creation.
  static constexpr const char *kQosText = "PublisherQos";
  static constexpr const char *kDefaultText = "default publisher QoS";
  static constexpr const char *kElementQosText = "Publisher's PublisherQos";
  static constexpr const char *kCreateText = "Publisher";
  static constexpr const char *kEnsureOutText = "Ensure output Publisher sequence length";
  // The last parameter is the topic name, which the group kinds ignore. It stays in the signature,
  // here and in fromDefault, so that entityQos can make the same call for all four kinds.
  static DDS_ReturnCode_t fromProfile(DDS_DomainParticipantFactory *f, Qos *q, const char *lib, const char *prof,
                                      const char *) {
    return DDS_DomainParticipantFactory_get_publisher_qos_from_profile(f, q, lib, prof);
  }
  // Absence and failure are kept apart: false here sends entityQos on to the parent's default,
  // whereas false from fromElement ends the creation with an error.
  static bool hasOwn(XmlElement *e) { return DDS_XMLPublisher_isQosPresent(e) != 0; }
  static bool fromElement(XmlElement *e, Qos *q) { return DDS_XMLPublisher_get_publisher_qos(e, q) != 0; }
  static DDS_ReturnCode_t fromDefault(Parent *p, Qos *q, const char *) {
    return DDS_DomainParticipant_get_default_publisher_qos(p, q);
  }
  static DDS_ReturnCode_t initialize(Qos *q) { return DDS_PublisherQos_initialize(q); }
  static void finalize(Qos *q) { DDS_PublisherQos_finalize(q); }
  // Null means that the QoS names no entity, and createNamedCopies then applies the composed
  // names. The role name is read the same way by assertRoleName.
  static const char *name(const Qos *q) { return DDS_EntityNameHelper_getPublisherEntityName(q); }
  static const char *roleName(const Qos *q) { return DDS_EntityNameHelper_getPublisherEntityRoleName(q); }
  static DDS_ReturnCode_t setName(Qos *q, const char *n) { return DDS_EntityNameHelper_setPublisherEntityName(q, n); }
  static DDS_ReturnCode_t setRoleName(Qos *q, const char *n) {
    return DDS_EntityNameHelper_setPublisherEntityRoleName(q, n);
  }
};

// Has the same member names and signatures as PublisherKind. The templates find the members by
// name, so one that createGroupsWithNames, entityQos or createNamedCopies starts to use has to
// exist in both group kinds.
struct SubscriberKind {
  using Qos = DDS_SubscriberQos;
  using XmlElement = DDS_XMLSubscriber;
  using Parent = DDS_DomainParticipant;
  using Entity = DDS_Subscriber;
  using OutSeq = DDS_SubscriberSeq;
  static constexpr const char *kQosText = "SubscriberQos";
  static constexpr const char *kDefaultText = "default subscriber QoS";
  static constexpr const char *kElementQosText = "Subscriber's SubscriberQos";
  static constexpr const char *kCreateText = "Subscriber";
  static constexpr const char *kEnsureOutText = "Ensure output Subscriber sequence length";
  static DDS_ReturnCode_t fromProfile(DDS_DomainParticipantFactory *f, Qos *q, const char *lib, const char *prof,
                                      const char *) {
    return DDS_DomainParticipantFactory_get_subscriber_qos_from_profile(f, q, lib, prof);
  }
  static bool hasOwn(XmlElement *e) { return DDS_XMLSubscriber_isQosPresent(e) != 0; }
  static bool fromElement(XmlElement *e, Qos *q) { return DDS_XMLSubscriber_get_subscriber_qos(e, q) != 0; }
  static DDS_ReturnCode_t fromDefault(Parent *p, Qos *q, const char *) {
    return DDS_DomainParticipant_get_default_subscriber_qos(p, q);
  }
  static DDS_ReturnCode_t initialize(Qos *q) { return DDS_SubscriberQos_initialize(q); }
  static void finalize(Qos *q) { DDS_SubscriberQos_finalize(q); }
  static const char *name(const Qos *q) { return DDS_EntityNameHelper_getSubscriberEntityName(q); }
  static const char *roleName(const Qos *q) { return DDS_EntityNameHelper_getSubscriberEntityRoleName(q); }
  static DDS_ReturnCode_t setName(Qos *q, const char *n) { return DDS_EntityNameHelper_setSubscriberEntityName(q, n); }
  static DDS_ReturnCode_t setRoleName(Qos *q, const char *n) {
    return DDS_EntityNameHelper_setSubscriberEntityRoleName(q, n);
  }
};

// Beyond the members it shares with the group kinds, this one has kElementText, kPoolProperty,
// parentParticipant, topicRef, participantOf and multiplicity, which createEndpoints and
// assertPoolProperty use. The group kinds lack them, so those templates do not compile for a
// publisher or subscriber. Parent is the publisher here, so the default QoS comes from it and not
// from the participant.
struct WriterKind {
  using Qos = DDS_DataWriterQos;
  using XmlElement = DDS_XMLDataWriter;
  using Parent = DDS_Publisher;
  using Entity = DDS_DataWriter;
  using OutSeq = DDS_DataWriterSeq;
  static constexpr const char *kQosText = "DataWriterQos";
  static constexpr const char *kDefaultText = "default writer QoS";
  static constexpr const char *kElementQosText = "DataWriter's DataWriterQos";
  static constexpr const char *kCreateText = "DataWriter";
  static constexpr const char *kEnsureOutText = "Ensure output DataWriter sequence length";
  static constexpr const char *kElementText = "DataWriter";
  static constexpr const char *kPoolProperty = kWriterPoolProperty;
  static DDS_ReturnCode_t fromProfile(DDS_DomainParticipantFactory *f, Qos *q, const char *lib, const char *prof,
                                      const char *topic) {
    return DDS_DomainParticipantFactory_get_datawriter_qos_from_profile_w_topic_name(f, q, lib, prof, topic);
  }
  static bool hasOwn(XmlElement *e) { return DDS_XMLDataWriter_isQosPresent(e) != 0; }
  static bool fromElement(XmlElement *e, Qos *q) { return DDS_XMLDataWriter_get_datawriter_qos(e, q) != 0; }
  static DDS_ReturnCode_t fromDefault(Parent *p, Qos *q, const char *topic) {
    return DDS_Publisher_get_default_datawriter_qos_w_topic_name(p, q, topic);
  }
  static DDS_ReturnCode_t initialize(Qos *q) { return DDS_DataWriterQos_initialize(q); }
  static void finalize(Qos *q) { DDS_DataWriterQos_finalize(q); }
  static const char *name(const Qos *q) { return DDS_EntityNameHelper_getDataWriterEntityName(q); }
  static const char *roleName(const Qos *q) { return DDS_EntityNameHelper_getDataWriterEntityRoleName(q); }
  static DDS_ReturnCode_t setName(Qos *q, const char *n) { return DDS_EntityNameHelper_setDataWriterEntityName(q, n); }
  static DDS_ReturnCode_t setRoleName(Qos *q, const char *n) {
    return DDS_EntityNameHelper_setDataWriterEntityRoleName(q, n);
  }
  static DDS_XMLParticipant *parentParticipant(XmlElement *e) { return DDS_XMLDataWriter_get_parent_xml_participant(e); }
  static const char *topicRef(XmlElement *e) { return DDS_XMLDataWriter_get_xml_topic_name(e); }
  static DDS_DomainParticipant *participantOf(Parent *p) { return DDS_Publisher_get_participant(p); }
  static DDS_UnsignedLong multiplicity(XmlElement *e) { return DDS_XMLDataWriter_get_multiplicity(e); }
};

// Mirrors WriterKind with the subscriber as parent. The one step that readers have and writers
// lack, the content-filtered topic, is not expressed here but in the lambda of
// DDS_FactoryXmlPlugin_createDataReadersWithNamesI.
struct ReaderKind {
  using Qos = DDS_DataReaderQos;
  using XmlElement = DDS_XMLDataReader;
  using Parent = DDS_Subscriber;
  using Entity = DDS_DataReader;
  using OutSeq = DDS_DataReaderSeq;
  static constexpr const char *kQosText = "DataReaderQos";
  static constexpr const char *kDefaultText = "default reader QoS";
  static constexpr const char *kElementQosText = "DataReader's DataReaderQos";
  static constexpr const char *kCreateText = "DataReader";
  static constexpr const char *kEnsureOutText = "Ensure output DataReader sequence length";
  static constexpr const char *kElementText = "DataReader";
  static constexpr const char *kPoolProperty = kReaderPoolProperty;
  static DDS_ReturnCode_t fromProfile(DDS_DomainParticipantFactory *f, Qos *q, const char *lib, const char *prof,
                                      const char *topic) {
    return DDS_DomainParticipantFactory_get_datareader_qos_from_profile_w_topic_name(f, q, lib, prof, topic);
  }
  static bool hasOwn(XmlElement *e) { return DDS_XMLDataReader_isQosPresent(e) != 0; }
  static bool fromElement(XmlElement *e, Qos *q) { return DDS_XMLDataReader_get_datareader_qos(e, q) != 0; }
  static DDS_ReturnCode_t fromDefault(Parent *p, Qos *q, const char *topic) {
    return DDS_Subscriber_get_default_datareader_qos_w_topic_name(p, q, topic);
  }
  static DDS_ReturnCode_t initialize(Qos *q) { return DDS_DataReaderQos_initialize(q); }
  static void finalize(Qos *q) { DDS_DataReaderQos_finalize(q); }
  static const char *name(const Qos *q) { return DDS_EntityNameHelper_getDataReaderEntityName(q); }
  static const char *roleName(const Qos *q) { return DDS_EntityNameHelper_getDataReaderEntityRoleName(q); }
  static DDS_ReturnCode_t setName(Qos *q, const char *n) { return DDS_EntityNameHelper_setDataReaderEntityName(q, n); }
  static DDS_ReturnCode_t setRoleName(Qos *q, const char *n) {
    return DDS_EntityNameHelper_setDataReaderEntityRoleName(q, n);
  }
  static DDS_XMLParticipant *parentParticipant(XmlElement *e) { return DDS_XMLDataReader_get_parent_xml_participant(e); }
  static const char *topicRef(XmlElement *e) { return DDS_XMLDataReader_get_xml_topic_name(e); }
  static DDS_DomainParticipant *participantOf(Parent *p) { return DDS_Subscriber_get_participant(p); }
  static DDS_UnsignedLong multiplicity(XmlElement *e) { return DDS_XMLDataReader_get_multiplicity(e); }
};

// An initialized QoS structure finalized at the end of its scope.
template <typename Kind>
struct ScopedQos {
  // The destructor releases this on each way out of the scope, which is what lets createEndpoints
  // and createGroupsWithNames return right after a failed step without cleanup of their own.
  typename Kind::Qos qos;
  ScopedQos() { Kind::initialize(&qos); }
  ~ScopedQos() { Kind::finalize(&qos); }
  // A copy would share the contents of the original, and both destructors would finalize them, so
  // copying is disabled.
  ScopedQos(const ScopedQos &) = delete;
  ScopedQos &operator=(const ScopedQos &) = delete;
};

// The QoS of one entity kind: the named profile, or the element's own QoS, or the parent's
// default (topic-name forms for writers and readers).
template <typename Kind>
DDS_ReturnCode_t entityQos(const char *method, DDS_FactoryXmlPlugin *self, typename Kind::XmlElement *element,
                           typename Kind::Parent *parent, const DDS_DomainParticipantConfigParams_t *configParams,
                           const char *topicName, typename Kind::Qos *qos) {
  // One source is chosen and nothing is merged. When the parameters name a profile, the element's
  // own QoS is not looked at, and a failed profile read is returned instead of falling back to it.
  // configParams is read here without a null test, so the public functions must check it first.
  if (!DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired(configParams)) {
    const DDS_ReturnCode_t result =
        Kind::fromProfile(self->factory, qos, configParams->domain_entity_qos_library_name,
                          configParams->domain_entity_qos_profile_name, topicName);
    if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, Kind::kQosText);
    return result;
  }
  // An element that has a QoS which cannot be read ends with ERROR. Going on to the default would
  // create an entity with settings other than the configured ones and hide the cause.
  if (Kind::hasOwn(element)) {
    if (!Kind::fromElement(element, qos)) {
      DDSLog_error(SUB, method, &kElementQos_ss, method, nameOf(element), Kind::kElementQosText);
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  }
  // The default is asked from the live parent entity, not from the XML, so it reflects what that
  // publisher, subscriber or participant holds at this moment.
  const DDS_ReturnCode_t result = Kind::fromDefault(parent, qos, topicName);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, Kind::kDefaultText);
  return result;
}

// The role name when the QoS has none; the setter's code on failure.
template <typename Kind>
DDS_ReturnCode_t assertRoleName(const char *method, typename Kind::Qos *qos, const char *roleName) {
  // A role name that came with the profile or the XML QoS wins over the element's name. A null
  // roleName is accepted and leaves the QoS without one.
  if (Kind::roleName(qos) != nullptr || roleName == nullptr) return DDS_RETCODE_OK;
  const DDS_ReturnCode_t result = Kind::setRoleName(qos, roleName);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "Set entity role name");
  return result;
}

// Grows an output sequence to hold multiplicity entries.
template <typename Seq>
bool ensureOut(const char *method, Seq *out, DDS_Long multiplicity, const char *text) {
  // Null means that the caller does not want the created entities back, which counts as success;
  // createNamedCopies makes the same test before it stores.
  if (out == nullptr) return true;
  // Asking for the larger maximum keeps the room a sequence already has: multiplicity 3 with
  // maximum 8 asks for length 3 and maximum 8, while with maximum 2 it asks for length 3 and
  // maximum 3.
  if (!out->ensure_length(multiplicity, std::max(multiplicity, out->maximum()))) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
    return false;
  }
  return true;
}

// The named-creation loop shared by the four kinds: names each copy when the QoS names none,
// creates it through create(qos) and stores it in out.
template <typename Kind, typename Create>
DDS_ReturnCode_t createNamedCopies(const char *method, typename Kind::OutSeq *out, typename Kind::Qos *qos,
                                   DDS_StringSeq *names, DDS_Long multiplicity, const char *shortListText,
                                   Create &&create) {
  // The loop reads names up to index multiplicity - 1, so a shorter list is refused before
  // anything is created. A longer list is accepted and its extra names are ignored.
  if (DDS_StringSeq_get_length(names) < multiplicity) {
    DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, shortListText);
    return DDS_RETCODE_ERROR;
  }
  if (!ensureOut(method, out, multiplicity, Kind::kEnsureOutText)) return DDS_RETCODE_ERROR;
  // Must be read before the loop. setName below writes into the same qos, so asking again on the
  // second turn would find the first copy's name, and all copies would be called Writer instead of
  // Writer, Writer#1 and Writer#2.
  const bool qosNamesEntity = Kind::name(qos) != nullptr;
  for (DDS_Long i = 0; i < multiplicity; ++i) {
    const char *entryName = *DDS_StringSeq_get_reference(names, i);
    // When the QoS brings a name of its own, the list is ignored and all copies carry that one
    // name. A null entry sets nothing, so that copy goes out with whatever name the qos holds at
    // this point.
    if (!qosNamesEntity && entryName != nullptr) {
      const DDS_ReturnCode_t result = Kind::setName(qos, entryName);
      if (result != DDS_RETCODE_OK) {
        DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "Set entity name");
        return result;
      }
    }
    // The copies are made in index order from one qos structure, in which only the name changes.
    // On null the copies made so far are not deleted; they stay in out, whose length already is
    // multiplicity, and the entries from i on are not written by this loop.
    typename Kind::Entity *entity = create(qos, i);
    if (entity == nullptr) {
      DDSLog_error(SUB, method, &QEX_LOG_CREATION_FAILURE_s, Kind::kCreateText);
      return DDS_RETCODE_ERROR;
    }
    if (out != nullptr) (*out)[i] = entity;
  }
  return DDS_RETCODE_OK;
}

// The fast-pool property of writers and readers when the configuration bounds sample buffers.
template <typename Kind>
DDS_ReturnCode_t assertPoolProperty(const char *method, DDS_XMLParticipant *xmlParticipant, typename Kind::Qos *qos) {
  // Unlimited means that the configuration sets no bound, and the QoS stays as it was read.
  // DDS_FactoryXmlPlugin_assertRegisteredType puts the same field under the same test into the
  // serialization settings of the type, so the two places have to change together.
  if (xmlParticipant->sample_buffer_min_size == DDS_LENGTH_UNLIMITED) return DDS_RETCODE_OK;
  // Sixteen characters hold any 32-bit int: the longest, -2147483648, takes 11 characters and the
  // terminator.
  char value[16];
  std::snprintf(value, sizeof value, "%d", static_cast<int>(xmlParticipant->sample_buffer_min_size));
  if (DDS_PropertyQosPolicyHelper_assert_property(&qos->property, Kind::kPoolProperty, value, DDS_BOOLEAN_FALSE) !=
      DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_ASSERT_FAILURE_s, "Memory manager fast pool property");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// The shared part of the writer and reader creation: the parent participant element, the topic
// element, the topic and the QoS. create(qos, topic, index) makes one copy.
template <typename Kind, typename Create>
DDS_ReturnCode_t createEndpoints(const char *method, DDS_FactoryXmlPlugin *self, typename Kind::OutSeq *out,
                                 typename Kind::Parent *parent, typename Kind::XmlElement *element,
                                 const DDS_DomainParticipantConfigParams_t *configParams, DDS_StringSeq *names,
                                 const char *roleName, const char *shortListText, DDS_ReturnCode_t noParticipantCode,
                                 const QEXLogMessage &assertTopicMessage, Create &&create) {
  // An endpoint element names its topic by a reference that is resolved inside the participant
  // element it belongs to. These configuration checks come before the first creating call, so an
  // unresolved reference fails without leaving a topic behind.
  DDS_XMLParticipant *xmlParticipant = Kind::parentParticipant(element);
  if (xmlParticipant == nullptr) {
    DDSLog_error(SUB, method, &kNoParent_ss, method, nameOf(element), Kind::kElementText);
    return DDS_RETCODE_ERROR;
  }
  const char *topicRef = Kind::topicRef(element);
  // A missing reference and one that resolves to nothing end in the same message and code. For the
  // missing one the message gets an empty text, because %s must not receive a null pointer.
  DDS_XMLTopic *xmlTopic = topicRef == nullptr ? nullptr : DDS_XMLParticipant_get_xml_topic(xmlParticipant, topicRef);
  if (xmlTopic == nullptr) {
    DDSLog_error(SUB, method, &kNoTopicElement_sssss, method, nameOf(xmlParticipant),
                 topicRef == nullptr ? "" : topicRef, Kind::kElementText, nameOf(element));
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // The XML says which topic is meant, but the live publisher or subscriber says where it belongs:
  // the topic is created in that entity's participant.
  DDS_DomainParticipant *participant = Kind::participantOf(parent);
  if (participant == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, "domainParticipant == ((void *)0)");
    // The code is the caller's choice: the writer creation passes ERROR for this case and the
    // reader creation PRECONDITION_NOT_MET.
    return noParticipantCode;
  }
  // Creates the topic if the participant does not have it yet, so a single writer or reader can be
  // created without a prior DDS_FactoryXmlPlugin_createTopics. If a later step fails, the topic
  // stays in the participant.
  DDS_Topic *topic = DDS_FactoryXmlPlugin_assertTopic(self, participant, xmlParticipant, xmlTopic, configParams);
  if (topic == nullptr) {
    DDSLog_error(SUB, method, &assertTopicMessage, method, nameOf(xmlTopic), nameOf(xmlParticipant));
    return DDS_RETCODE_ERROR;
  }
  const char *topicName = DDS_XMLTopic_get_topic_name(xmlTopic);
  ScopedQos<Kind> scoped;
  // Comes after the topic steps because both the profile lookup and the parent's default take the
  // topic name, which can select a different QoS for each topic.
  DDS_ReturnCode_t result = entityQos<Kind>(method, self, element, parent, configParams, topicName, &scoped.qos);
  if (result != DDS_RETCODE_OK) return result;
  if ((result = assertRoleName<Kind>(method, &scoped.qos, roleName)) != DDS_RETCODE_OK) return result;
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  if (!creationSettings(self, &table, &serviceKind)) return DDS_RETCODE_ERROR;
  // Runs after the QoS has been read, so a service kind set for this creation overrides the one
  // from the profile or the XML. DDS_NO_SERVICE_QOS means that none was set and leaves theirs in
  // place.
  if (serviceKind != DDS_NO_SERVICE_QOS) scoped.qos.service.kind = serviceKind;
  if ((result = assertPoolProperty<Kind>(method, xmlParticipant, &scoped.qos)) != DDS_RETCODE_OK) return result;
  const DDS_Long multiplicity = static_cast<DDS_Long>(Kind::multiplicity(element));
  // Adds the values that are the same for all copies to the qos and index that vary. Capturing by
  // reference holds because createNamedCopies has finished with the lambda before this function
  // returns.
  return createNamedCopies<Kind>(method, out, &scoped.qos, names, multiplicity, shortListText,
                                 [&](typename Kind::Qos *qos, DDS_Long i) {
                                   return create(table, participant, xmlParticipant, topic, qos, i);
                                 });
}

// The outer form of every kind: the name list, the named creation with the element's own name as
// role name, and the message of a failure.
template <typename Call>
DDS_ReturnCode_t withNameList(const char *method, const void *element, DDS_Long multiplicity, const char *kind,
                              const char *baseNamePrecondition, const char *entitiesText, const char *elementText,
                              Call &&call) {
  // The element's name serves twice, as base of the copy names and, passed on to call, as role
  // name. An element Writer with multiplicity 3 gives the entities Writer, Writer#1 and Writer#2,
  // all with the role name Writer unless the QoS has its own.
  const char *baseName = nameOf(element);
  if (baseName == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, baseNamePrecondition);
    return DDS_RETCODE_ERROR;
  }
  DDS_StringSeq names;
  DDS_ReturnCode_t result = DDS_FactoryXmlPlugin_composeEntityNamesI(method, &names, baseName, multiplicity, kind);
  if (result == DDS_RETCODE_OK) {
    // This summary message, with the qualified element name, is added for failures of call. A
    // failed name composition has already logged its own message and gets none here.
    result = call(&names, baseName);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, method, &kNamesFailed_ss, method, entitiesText, elementText, qualifiedNameOf(element));
    }
  }
  // Also runs after a failure, since a composition that stopped halfway leaves the names allocated
  // until then in the list. The names exist only for the duration of call.
  DDS_StringSeq_finalize(&names);
  return result;
}

}  // namespace

DDS_ReturnCode_t DDS_FactoryXmlPlugin_composeEntityNamesI(const char *method, DDS_StringSeq *names,
                                                          const char *baseName, DDS_Long multiplicity,
                                                          const char *kind) {
  char text[64];
  // A negative count is refused before it reaches the sequence. Zero is valid: the list is empty,
  // the loop does not run, and the creation that follows makes no copies and returns OK.
  if (multiplicity < 0 || !DDS_StringSeq_ensure_length(names, multiplicity, multiplicity)) {
    std::snprintf(text, sizeof text, "Ensure %s name sequence length", kind);
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
    return DDS_RETCODE_ERROR;
  }
  // Ten digits are what the largest 32-bit count, 2147483647, needs. With the base name Writer and
  // the token # the room is 6 + 1 + 10 = 17 characters, to which DDS_String_alloc adds the
  // terminator.
  const size_t room = std::strlen(baseName) + std::strlen(DDS_FACTORY_XML_PLUGIN_NAME_TOKEN) + 10;
  for (DDS_Long i = 0; i < multiplicity; ++i) {
    char **slot = DDS_StringSeq_get_reference(names, i);
    *slot = DDS_String_alloc(room);
    if (*slot == nullptr) {
      std::snprintf(text, sizeof text, "Allocate space for %s name", kind);
      DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
      return DDS_RETCODE_OUT_OF_RESOURCES;
    }
    // Copy 0 keeps the plain name, so an element with multiplicity 1 yields an entity called
    // exactly as in the configuration, and the numbers start at 1 with the second copy.
    if (i == 0) {
      std::memcpy(*slot, baseName, std::strlen(baseName) + 1);
    } else {
      DDSEntityConfigManage_composeName(*slot, baseName, DDS_FACTORY_XML_PLUGIN_NAME_TOKEN, static_cast<int>(i));
    }
  }
  return DDS_RETCODE_OK;
}

bool DDS_FactoryXmlPlugin_composeContentFilteredTopicNameI(char *name, const char *filteredTopicName, int index) {
  constexpr size_t kMax = DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX;
  // The base name cut to 255 characters; a suffix must leave the whole below 255.
  const size_t baseLength = std::min(std::strlen(filteredTopicName), kMax);
  std::memcpy(name, filteredTopicName, baseLength);
  name[baseLength] = '\0';
  // Index 0 takes the base name bare, even at the full 255 characters. A longer base name was cut
  // above without any sign to the caller.
  if (index < 1) return true;
  // snprintf returns the length it wanted to write, without the terminator, so written < room
  // means that nothing was lost. A base of 250 characters leaves room 5: index 12 prints "#12", 3
  // characters, and fits, while index 1234 needs 5 and is refused. A base of 255 characters leaves
  // room 0, and -1 then marks the suffix as not fitting.
  const size_t room = kMax - baseLength;  // characters left below the limit, terminator included
  const int written = room == 0 ? -1 : std::snprintf(name + baseLength, room, "#%d", index);
  // After false, name holds the base with a cut suffix or none, which could equal another copy's
  // name, so callers must not use it.
  return written >= 0 && static_cast<size_t>(written) < room;
}

// ---- Topics and types ----

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createTopics(DDS_FactoryXmlPlugin *self, DDS_DomainParticipant *participant,
                                                   DDS_XMLParticipant *xmlParticipant,
                                                   const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createTopics";
  // The condition given to these checks is the violation, not the requirement: when it is true,
  // the last argument is executed.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, xmlParticipant == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // A topic the participant already has counts as asserted, so a second call does not create it
  // again. The first failure ends the walk and the topics made before it stay. configParams is not
  // tested here but by the assertion of each topic.
  for (DDS_XMLTopic *xmlTopic = DDS_XMLParticipant_getFirstXmlTopic(xmlParticipant); xmlTopic != nullptr;
       xmlTopic = DDS_XMLParticipant_getNextXmlTopic(xmlParticipant, xmlTopic)) {
    if (DDS_FactoryXmlPlugin_assertTopic(self, participant, xmlParticipant, xmlTopic, configParams) == nullptr) {
      DDSLog_error(SUB, METHOD, &kAssertTopic_sss, METHOD, nameOf(xmlTopic), nameOf(xmlParticipant));
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

DDS_Topic *DDS_FactoryXmlPlugin_assertTopic(DDS_FactoryXmlPlugin *self, DDS_DomainParticipant *domainParticipant,
                                            DDS_XMLParticipant *xmlParticipant, DDS_XMLTopic *xmlTopic,
                                            const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_assertTopic";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || domainParticipant == ((void *)0) || xmlParticipant == ((void *)0) ||
                          xmlTopic == ((void *)0),
                      return nullptr);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return nullptr);
  const char *topicName = DDS_XMLTopic_get_topic_name(xmlTopic);
  DDSLog_precondition(SUB, METHOD, topicName == ((void *)0), return nullptr);
  // The lookup by topic name comes before anything else, so two XML topics with the same topic
  // name share the topic created first. The type and QoS of the second are not compared with it.
  DDS_TopicDescription *existing = DDS_DomainParticipant_lookup_topicdescription(domainParticipant, topicName);
  if (existing != nullptr) {
    // Topics and content-filtered topics share one set of names within a participant, so the
    // lookup can also return a filtered one. The callers need a real topic, hence the error
    // instead of a result.
    if (DDS_TopicDescription_is_topicI(existing)) return DDS_Topic_narrow(existing);
    DDSLog_error(SUB, METHOD, &kNotATopic_ss, METHOD, topicName);
    return nullptr;
  }
  const char *typeReference = DDS_XMLTopic_get_xml_register_type_name(xmlTopic);
  // The type name has three origins. A builtin name is used as it stands, a reference that finds a
  // type element gives way to that element's registered type name, and an unresolved reference is
  // kept as the name itself. The last can still succeed if a proxy was recorded under that name.
  const char *registeredTypeName = typeReference;
  if (typeReference != nullptr && !isBuiltinTypeName(typeReference)) {
    DDS_XMLRegisterType *xmlRegisterType = DDS_XMLParticipant_get_xml_register_type(xmlParticipant, typeReference);
    if (xmlRegisterType != nullptr) registeredTypeName = DDS_XMLRegisterType_get_registered_type_name(xmlRegisterType);
    DDSLog_precondition(SUB, METHOD, registeredTypeName == ((void *)0), return nullptr);
    // The type has to be registered with the participant before createTopic can refer to it by
    // name.
    if (DDS_FactoryXmlPlugin_assertRegisteredType(self, domainParticipant, xmlParticipant, registeredTypeName,
                                                  xmlRegisterType) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Assert registered type");
      return nullptr;
    }
  }
  // Catches an XML topic without a type reference, which skipped the block above. Standing before
  // the QoS is initialized, it can return without anything to finalize.
  DDSLog_precondition(SUB, METHOD, registeredTypeName == ((void *)0), return nullptr);
  DDS_TopicQos qos;
  DDS_TopicQos_initialize(&qos);
  DDS_Topic *topic = nullptr;
  // From here on a failure clears this flag instead of returning, so that the single
  // DDS_TopicQos_finalize at the end is reached on all paths.
  bool qosRead = true;
  // The sources and their order are those of entityQos: the profile, then the element's own QoS,
  // then the participant's default for this topic name.
  if (!DDS_FactoryXmlPlugin_isDomainEntityQosFromConfigurationRequired(configParams)) {
    if (DDS_DomainParticipantFactory_get_topic_qos_from_profile_w_topic_name(
            self->factory, &qos, configParams->domain_entity_qos_library_name,
            configParams->domain_entity_qos_profile_name, topicName) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "TopicQos");
      qosRead = false;
    }
  } else if (DDS_XMLTopic_isQosPresent(xmlTopic)) {
    if (!DDS_XMLTopic_get_topic_qos(xmlTopic, &qos)) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "TopicQos");
      qosRead = false;
    }
  } else if (DDS_DomainParticipant_get_default_topic_qos_w_topic_name(domainParticipant, &qos, topicName) !=
             DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "default topic QoS");
    qosRead = false;
  }
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  // Without a QoS or without the settings the topic stays null, which is the failure result. The
  // service kind comes along with the table but is not applied to topics.
  if (qosRead && creationSettings(self, &table, &serviceKind)) {
    // No listener is installed and the status mask is empty, as for the publishers, subscribers,
    // writers and readers created below.
    topic = table.createTopic(domainParticipant, topicName, registeredTypeName, &qos, nullptr, DDS_STATUS_MASK_NONE);
    if (topic == nullptr) DDSLog_error(SUB, METHOD, &kCreateTopic_sss, METHOD, topicName, nameOf(xmlTopic));
  }
  DDS_TopicQos_finalize(&qos);
  return topic;
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_assertRegisteredType(DDS_FactoryXmlPlugin *self,
                                                           DDS_DomainParticipant *domainParticipant,
                                                           DDS_XMLParticipant *xmlParticipant,
                                                           const char *registeredTypeName,
                                                           DDS_XMLRegisterType *xmlRegisterType) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_assertRegisteredType";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || domainParticipant == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, registeredTypeName == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // Looking up the proxy and adding a new one must happen under one hold of the lock. Otherwise
  // two threads asserting the same type could both miss it and both add a record.
  if (DDS_DomainParticipantFactory_lockI(self->factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock factory");
    return DDS_RETCODE_ERROR;
  }
  // The participant's handle and the registered type name together form the lookup key, so the
  // same type name in another participant is looked up separately.
  const DDS_InstanceHandle_t handle = DDS_Entity_get_instance_handle(reinterpret_cast<DDS_Entity *>(domainParticipant));
  DDS_ProxyTypeSupport *proxy = nullptr;
  bool failed = false;
  DDS_ProxyTypeSupportInfo *info = DDS_FactoryXmlPlugin_lookProxyTypeSupportInfo(self, &handle, registeredTypeName);
  // The type was asserted before for this participant. The recorded proxy is used again and
  // xmlRegisterType is not consulted, even if it carries a different type code.
  if (info != nullptr) {
    proxy = info->proxyTypeSupport;
    if (proxy == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s, "proxyTypeSupport == ((void *)0)");
      failed = true;
    }
  } else if (xmlRegisterType != nullptr) {
    // Without a record the type is built from its XML description: its type code becomes a dynamic
    // data proxy, which is then recorded for later assertions.
    DDS_TypeCode *typeCode = DDS_XMLRegisterType_get_type_code(xmlRegisterType);
    if (typeCode == nullptr) {
      DDSLog_error(SUB, METHOD, &kNoTypeCode_ss, METHOD, nameOf(xmlRegisterType));
      failed = true;
    } else {
      DDS_DynamicDataTypeProperty_t properties;
      if (xmlParticipant != nullptr) {
        // DDS_LENGTH_UNLIMITED is negative and min_size_serialized is unsigned, so the sentinel
        // has to be kept out of the conversion, where it would become a huge size. In that case
        // the default of the structure stays.
        if (xmlParticipant->sample_buffer_min_size != DDS_LENGTH_UNLIMITED) {
          properties.serialization.min_size_serialized =
              static_cast<DDS_UnsignedLong>(xmlParticipant->sample_buffer_min_size);
        }
        properties.serialization.trim_to_size = xmlParticipant->sample_buffer_trim_to_size;
      }
      // This entry is read straight from the plugin while the factory lock is held, not from a
      // copied table as in the entity creations.
      proxy = self->factoryPluginSupport.createDynamicDataProxyTypeSupport(typeCode, &properties);
      if (proxy == nullptr) {
        DDSLog_error(SUB, METHOD, &kNoProxy_ss, METHOD, registeredTypeName);
        // Until the add succeeds the proxy belongs to this function, which must delete it on
        // failure. After that the record holds it and it must not be deleted here.
        failed = true;
      } else if (DDS_FactoryXmlPlugin_addProxyTypeSupportInfo(self, &handle, registeredTypeName, proxy) == nullptr) {
        DDSLog_error(SUB, METHOD, &kAddInfo_ss, METHOD, registeredTypeName);
        DDS_ProxyTypeSupport_delete(proxy);
        proxy = nullptr;
        failed = true;
      }
    }
  } else {
    // Reached when there is neither a recorded proxy nor an XML type, for instance when
    // DDS_FactoryXmlPlugin_assertTopic passes on a reference it could not resolve.
    DDSLog_error(SUB, METHOD, &kTypeNotFound_sss, METHOD, registeredTypeName,
                 xmlParticipant == nullptr ? "" : nameOf(xmlParticipant));
    failed = true;
  }
  // The branches above set failed instead of returning, so the lock is released here on each of
  // them. A failed unlock ends the call with ERROR before the type is registered.
  if (DDS_DomainParticipantFactory_unlockI(self->factory) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock factory");
    return DDS_RETCODE_ERROR;
  }
  // The registration that follows runs after the lock has been released, and also for a proxy
  // found in the registry, so a repeated assertion reaches the participant again.
  if (failed) return DDS_RETCODE_ERROR;
  // The record keeps the proxy until the factory goes, so it outlives this registration.
  const DDS_ReturnCode_t result = DDS_ProxyTypeSupport_registerType(proxy, domainParticipant, registeredTypeName);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &kRegisterType_ss, METHOD, registeredTypeName);
    return result;
  }
  return DDS_RETCODE_OK;
}

DDS_TopicDescription *DDS_FactoryXmlPlugin_assertContentFilteredTopic(DDS_FactoryXmlPlugin *self,
                                                                      DDS_DomainParticipant *domainParticipant,
                                                                      DDS_Topic *relatedTopic,
                                                                      DDS_XMLDataReader *xmlDataReader, int index) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_assertContentFilteredTopic";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || domainParticipant == ((void *)0) || relatedTopic == ((void *)0) ||
                          xmlDataReader == ((void *)0),
                      return nullptr);
  const char *filteredName = DDS_XmlDataReader_get_filtered_topic_name(xmlDataReader);
  DDSLog_precondition(SUB, METHOD, filteredName == ((void *)0), return nullptr);
  char name[DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX + 1];
  // index is the number of the reader copy, so a filtered topic name F gives the copies F, F#1 and
  // F#2, each with a content-filtered topic of its own.
  if (!DDS_FactoryXmlPlugin_composeContentFilteredTopicNameI(name, filteredName, index)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "compose ContentFilteredTopic name");
    return nullptr;
  }
  DDS_TopicDescription *existing = DDS_DomainParticipant_lookup_topicdescription(domainParticipant, name);
  // Reuse happens within a single creation too. With a subscriber element of multiplicity 2 and a
  // filtered reader of multiplicity 1, both readers have index 0, so the second one finds the
  // filtered topic of the first and logs this warning.
  if (existing != nullptr && DDS_ContentFilteredTopic_narrow(existing) != nullptr) {
    DDSLog_warning(SUB, METHOD, &kCftExists_sss, METHOD, name, qualifiedNameOf(xmlDataReader));
    return existing;
  }
  // The name is another topic description's (a topic's): no content-filtered topic can have it.
  if (existing != nullptr) {
    DDSLog_error(SUB, METHOD, &kCreateCft_sss, METHOD, name, qualifiedNameOf(xmlDataReader));
    return nullptr;
  }
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  if (!creationSettings(self, &table, &serviceKind)) return nullptr;
  const char *expression = DDS_XmlDataReader_get_filter_expression(xmlDataReader);
  // A missing expression is replaced by an empty string, so that the entry receives a string
  // rather than null. The parameters and the filter name are passed on as the element returns
  // them, without a test.
  DDS_TopicDescription *description = table.createContentFilteredTopic(
      domainParticipant, name, relatedTopic, expression == nullptr ? "" : expression,
      DDS_XmlDataReader_get_filter_parameters(xmlDataReader), DDS_XmlDataReader_get_filter_name(xmlDataReader));
  if (description == nullptr) {
    DDSLog_error(SUB, METHOD, &kCreateCft_sss, METHOD, name, qualifiedNameOf(xmlDataReader));
  }
  return description;
}

// ---- Publishers and subscribers ----

namespace {

template <typename Kind, typename CreateEntity>
DDS_ReturnCode_t createGroupsWithNames(const char *method, DDS_FactoryXmlPlugin *self, typename Kind::OutSeq *out,
                                       DDS_DomainParticipant *participant, typename Kind::XmlElement *element,
                                       const DDS_DomainParticipantConfigParams_t *configParams, DDS_StringSeq *names,
                                       const char *roleName, DDS_Long multiplicity, const char *shortListText,
                                       CreateEntity &&createEntity) {
  // One QoS serves all copies of the group, with only the name changed by createNamedCopies. The
  // participant is the parent whose default applies, and the topic name is null because neither
  // group kind uses it.
  ScopedQos<Kind> scoped;
  DDS_ReturnCode_t result = entityQos<Kind>(method, self, element, participant, configParams, nullptr, &scoped.qos);
  if (result != DDS_RETCODE_OK) return result;
  if ((result = assertRoleName<Kind>(method, &scoped.qos, roleName)) != DDS_RETCODE_OK) return result;
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  if (!creationSettings(self, &table, &serviceKind)) return DDS_RETCODE_ERROR;
  // The index is dropped because a publisher or subscriber needs nothing per copy beyond the name
  // that is already in the qos.
  return createNamedCopies<Kind>(method, out, &scoped.qos, names, multiplicity, shortListText,
                                 [&](typename Kind::Qos *qos, DDS_Long) { return createEntity(table, qos); });
}

}  // namespace

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createPublishersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_PublisherSeq *outPublishers, DDS_DomainParticipant *domainParticipant,
    DDS_XMLPublisher *xmlPublisher, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *publisherNameSeq, const char *roleName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createPublishersWithNamesI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || domainParticipant == ((void *)0) || xmlPublisher == ((void *)0) ||
                          publisherNameSeq == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // Makes the publishers alone; the writers inside the element are left to
  // DDS_FactoryXmlPlugin_createPublishers. outPublishers may be null, and publisherNameSeq must
  // hold at least as many names as the multiplicity.
  return createGroupsWithNames<PublisherKind>(
      METHOD, self, outPublishers, domainParticipant, xmlPublisher, configParams, publisherNameSeq, roleName,
      DDS_XMLPublisher_get_multiplicity(xmlPublisher), "DDS_StringSeq_get_length(publisherNameSeq) < multiplicity",
      [&](const DDS_FactoryPluginSupport &table, DDS_PublisherQos *qos) {
        return table.createPublisher(domainParticipant, qos, nullptr, DDS_STATUS_MASK_NONE);
      });
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createSubscribersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_SubscriberSeq *outSubscribers, DDS_DomainParticipant *domainParticipant,
    DDS_XMLSubscriber *xmlSubscriber, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *subscriberNameSeq, const char *roleName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createSubscribersWithNamesI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || domainParticipant == ((void *)0) || xmlSubscriber == ((void *)0) ||
                          subscriberNameSeq == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // Follows the publisher form step by step and differs in the kind and the table entry, so a
  // change to the order of steps belongs in createGroupsWithNames, where both get it.
  return createGroupsWithNames<SubscriberKind>(
      METHOD, self, outSubscribers, domainParticipant, xmlSubscriber, configParams, subscriberNameSeq, roleName,
      DDS_XMLSubscriber_get_multiplicity(xmlSubscriber),
      "DDS_StringSeq_get_length(subscriberNameSeq) < multiplicity",
      [&](const DDS_FactoryPluginSupport &table, DDS_SubscriberQos *qos) {
        return table.createSubscriber(domainParticipant, qos, nullptr, DDS_STATUS_MASK_NONE);
      });
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createPublishers(DDS_FactoryXmlPlugin *self, DDS_PublisherSeq *outPublishers,
                                                       DDS_DomainParticipant *domainParticipant,
                                                       DDS_XMLPublisher *xmlPublisher,
                                                       const DDS_DomainParticipantConfigParams_t *configParams,
                                                       DDS_Boolean createDataWriters) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createPublishers";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || domainParticipant == ((void *)0) ||
                                       xmlPublisher == ((void *)0) || configParams == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  const DDS_Long multiplicity = DDS_XMLPublisher_get_multiplicity(xmlPublisher);
  DDS_PublisherSeq localPublishers;
  // The publishers are needed below as parents of the writers even when the caller does not ask
  // for them, so a local list takes their place.
  DDS_PublisherSeq *publishers = outPublishers != nullptr ? outPublishers : &localPublishers;
  DDS_ReturnCode_t result = withNameList(
      METHOD, xmlPublisher, multiplicity, "publisher", "publisherBaseName == ((void *)0)", "Publishers", "Publisher",
      [&](DDS_StringSeq *names, const char *baseName) {
        return DDS_FactoryXmlPlugin_createPublishersWithNamesI(self, publishers, domainParticipant, xmlPublisher,
                                                               configParams, names, baseName);
      });
  // Each writer element is carried out once per publisher copy. Two publishers and a writer
  // element of multiplicity 3 give six writers, and the names Writer, Writer#1 and Writer#2 occur
  // in both publishers.
  if (result == DDS_RETCODE_OK && createDataWriters) {
    for (DDS_XMLDataWriter *xmlWriter = DDS_XMLPublisher_get_first_xml_datawriter(xmlPublisher);
         xmlWriter != nullptr && result == DDS_RETCODE_OK;
         xmlWriter = DDS_XMLPublisher_get_next_xml_datawriter(xmlPublisher, xmlWriter)) {
      for (DDS_Long i = 0; i < multiplicity; ++i) {
        result = DDS_FactoryXmlPlugin_createDataWriters(self, nullptr, (*publishers)[i], xmlWriter, configParams);
        if (result != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &kChildFailed_sss, METHOD, "DataWriters", "XMLPublisher",
                       qualifiedNameOf(xmlPublisher));
          // Leaves the inner loop only; the outer one ends through its test of result. The
          // publishers and writers made so far remain.
          break;
        }
      }
    }
  }
  // Releases a list of pointers, not the publishers themselves. It is empty when the caller
  // supplied a sequence of its own.
  DDS_PublisherSeq_finalize(&localPublishers);
  return result;
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createSubscribers(DDS_FactoryXmlPlugin *self, DDS_SubscriberSeq *outSubscribers,
                                                        DDS_DomainParticipant *domainParticipant,
                                                        DDS_XMLSubscriber *xmlSubscriber,
                                                        const DDS_DomainParticipantConfigParams_t *configParams,
                                                        DDS_Boolean createDataReaders) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createSubscribers";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || domainParticipant == ((void *)0) ||
                                       xmlSubscriber == ((void *)0) || configParams == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  const DDS_Long multiplicity = DDS_XMLSubscriber_get_multiplicity(xmlSubscriber);
  DDS_SubscriberSeq localSubscribers;
  DDS_SubscriberSeq *subscribers = outSubscribers != nullptr ? outSubscribers : &localSubscribers;
  DDS_ReturnCode_t result = withNameList(
      METHOD, xmlSubscriber, multiplicity, "subscriber", "subscriberBaseName == ((void *)0)", "Subscribers",
      "Subscriber", [&](DDS_StringSeq *names, const char *baseName) {
        return DDS_FactoryXmlPlugin_createSubscribersWithNamesI(self, subscribers, domainParticipant, xmlSubscriber,
                                                                configParams, names, baseName);
      });
  // Readers are made per subscriber copy, as writers are per publisher. The index of a filtered
  // reader starts at 0 again in each subscriber, so later subscribers share the content-filtered
  // topics made for the first.
  if (result == DDS_RETCODE_OK && createDataReaders) {
    for (DDS_XMLDataReader *xmlReader = DDS_XMLSubscriber_get_first_xml_datareader(xmlSubscriber);
         xmlReader != nullptr && result == DDS_RETCODE_OK;
         xmlReader = DDS_XMLSubscriber_get_next_xml_datareader(xmlSubscriber, xmlReader)) {
      for (DDS_Long i = 0; i < multiplicity; ++i) {
        // The null output means that these readers are not reported back; after this call they are
        // reached through their subscriber.
        result = DDS_FactoryXmlPlugin_createDataReaders(self, nullptr, (*subscribers)[i], xmlReader, configParams);
        if (result != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &kChildFailed_sss, METHOD, "DataReaders", "XMLSubscriber",
                       qualifiedNameOf(xmlSubscriber));
          break;
        }
      }
    }
  }
  DDS_SubscriberSeq_finalize(&localSubscribers);
  return result;
}

// ---- Writers and readers ----

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataWritersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_DataWriterSeq *outWriters, DDS_Publisher *publisher,
    DDS_XMLDataWriter *xmlDataWriter, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *writerNameSeq, const char *roleName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createDataWritersWithNamesI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || publisher == ((void *)0) || xmlDataWriter == ((void *)0) ||
                          writerNameSeq == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // A writer is created on the topic itself, so the lambda leaves the participant, the XML
  // participant and the index unused. They are in the signature because the reader form needs
  // them.
  return createEndpoints<WriterKind>(
      METHOD, self, outWriters, publisher, xmlDataWriter, configParams, writerNameSeq, roleName,
      "DDS_StringSeq_get_length(writerNameSeq) < multiplicity", DDS_RETCODE_ERROR, kAssertTopic_sss,
      [&](const DDS_FactoryPluginSupport &table, DDS_DomainParticipant *, DDS_XMLParticipant *, DDS_Topic *topic,
          DDS_DataWriterQos *qos, DDS_Long) {
        return table.createDataWriter(publisher, topic, qos, nullptr, DDS_STATUS_MASK_NONE);
      });
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataReadersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_DataReaderSeq *outReaders, DDS_Subscriber *subscriber,
    DDS_XMLDataReader *xmlDataReader, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *readerNameSeq, const char *roleName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createDataReadersWithNamesI";
  DDSLog_precondition(SUB, METHOD,
                      self == ((void *)0) || subscriber == ((void *)0) || xmlDataReader == ((void *)0) ||
                          readerNameSeq == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  return createEndpoints<ReaderKind>(
      METHOD, self, outReaders, subscriber, xmlDataReader, configParams, readerNameSeq, roleName,
      "DDS_StringSeq_get_length(readerNameSeq) < multiplicity", DDS_RETCODE_PRECONDITION_NOT_MET,
      kAssertReaderTopic_sss,
      [&](const DDS_FactoryPluginSupport &table, DDS_DomainParticipant *participant,
          DDS_XMLParticipant *xmlParticipant, DDS_Topic *topic, DDS_DataReaderQos *qos,
          DDS_Long i) -> DDS_DataReader * {
        // Without a filter the reader is created on the topic itself. With one, the description is
        // replaced by the content-filtered topic of this copy, chosen by i.
        DDS_TopicDescription *description = DDS_Topic_as_topicdescription(topic);
        if (DDS_XmlDataReader_has_filter(xmlDataReader)) {
          description = DDS_FactoryXmlPlugin_assertContentFilteredTopic(self, participant, topic, xmlDataReader,
                                                                        static_cast<int>(i));
          if (description == nullptr) {
            DDSLog_error(SUB, METHOD, &kAssertCft_sss, METHOD, nameOf(xmlDataReader), nameOf(xmlParticipant));
            // The null makes createNamedCopies report a failed DataReader creation and return
            // ERROR, so the message above is the one that points to the filtered topic as the
            // cause.
            return nullptr;
          }
        }
        return table.createDataReader(subscriber, description, qos, nullptr, DDS_STATUS_MASK_NONE);
      });
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataWriters(DDS_FactoryXmlPlugin *self, DDS_DataWriterSeq *outWriters,
                                                        DDS_Publisher *publisher, DDS_XMLDataWriter *xmlDataWriter,
                                                        const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createDataWriters";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || publisher == ((void *)0) || xmlDataWriter == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // The count is unsigned in the element. A value beyond the range of DDS_Long turns negative in
  // the conversion and is then refused by DDS_FactoryXmlPlugin_composeEntityNamesI.
  return withNameList(METHOD, xmlDataWriter, static_cast<DDS_Long>(DDS_XMLDataWriter_get_multiplicity(xmlDataWriter)),
                      "writer", "writerBaseName == ((void *)0)", "DataWriters", "DataWriter",
                      [&](DDS_StringSeq *names, const char *baseName) {
                        return DDS_FactoryXmlPlugin_createDataWritersWithNamesI(self, outWriters, publisher,
                                                                                xmlDataWriter, configParams, names,
                                                                                baseName);
                      });
}

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataReaders(DDS_FactoryXmlPlugin *self, DDS_DataReaderSeq *outReaders,
                                                        DDS_Subscriber *subscriber, DDS_XMLDataReader *xmlDataReader,
                                                        const DDS_DomainParticipantConfigParams_t *configParams) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createDataReaders";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || subscriber == ((void *)0) || xmlDataReader == ((void *)0),
                      return DDS_RETCODE_BAD_PARAMETER);
  // configParams is not tested here: a null one is refused with BAD_PARAMETER by
  // DDS_FactoryXmlPlugin_createDataReadersWithNamesI, after the names were composed, and
  // withNameList releases them.
  return withNameList(METHOD, xmlDataReader, static_cast<DDS_Long>(DDS_XMLDataReader_get_multiplicity(xmlDataReader)),
                      "reader", "readerBaseName == ((void *)0)", "DataReaders", "DataReader",
                      [&](DDS_StringSeq *names, const char *baseName) {
                        return DDS_FactoryXmlPlugin_createDataReadersWithNamesI(self, outReaders, subscriber,
                                                                                xmlDataReader, configParams, names,
                                                                                baseName);
                      });
}
