// A participant made from an XML participant configuration, alone or with every entity the
// configuration describes; a failure after the participant exists deletes it with all it holds.
#include <cstdio>
#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_creation.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_object.h"

namespace {

// Submodule for each log call in this file; M below goes into the ids of the three messages that
// follow, whose last numbers differ so that the ids stay distinct.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_XML_ENTITY;
constexpr uint32_t M = QEXLog_MODULE_DDS;

// The letters after the underscore count the string arguments: two for _ss, three for _sss. The
// first is the method name, so a call has to pass METHOD again after the message, or the later
// strings land in the wrong places.
const QEXLogMessage kParticipantQos_ss = {QEXLog_makeId(M, 0x7E, 0x00),
                                          "%s:!get \"%s\" XML Participant's ParticipantQos\n"};
const QEXLogMessage kCreateParticipants_ss = {QEXLog_makeId(M, 0x7E, 0x01),
                                              "%s:!create DomainParticipants from XML Participant \"%s\"\n"};
const QEXLogMessage kCreateFromParticipant_sss = {QEXLog_makeId(M, 0x7E, 0x02),
                                                  "%s:!create %s from XML Participant \"%s\"\n"};

constexpr const char *kMinBufferProperty = "dds.content_filter.sql.deserialized_sample.min_buffer_size";
constexpr const char *kTrimProperty = "dds.content_filter.sql.deserialized_sample.trim_to_size";
// Serves as both entity name and role name, for the implicit publisher and the implicit subscriber
// alike.
constexpr const char *kImplicitName = "implicit";
// A QoS whose entity name is exactly this text is treated as having no name, so the composed name
// may replace it.
constexpr const char *kUnnamed = "EntityName";

// The participant QoS before names, properties and service kind are applied.
DDS_ReturnCode_t participantQos(const char *method, DDS_FactoryXmlPlugin *self, DDS_XMLParticipant *xmlParticipant,
                                const DDS_DomainParticipantConfigParams_t *configParams,
                                DDS_DomainParticipantQos *qos) {
  // The QoS have three possible sources. With the configuration marker in either profile name, the
  // participant's own XML QoS win, and the factory default stands in when the XML has none.
  // Without the marker, the named profile is read.
  if (DDS_FactoryXmlPlugin_isParticipantQosFromConfigurationRequired(configParams)) {
    if (DDS_XMLParticipant_isQosPresent(xmlParticipant)) {
      if (!DDS_XMLParticipant_get_participant_qos(xmlParticipant, qos)) {
        DDSLog_error(SUB, method, &kParticipantQos_ss, method,
                     DDS_XMLObject_get_name(reinterpret_cast<DDS_XMLObject *>(xmlParticipant)));
        return DDS_RETCODE_ERROR;
      }
      return DDS_RETCODE_OK;
    }
    // Reached when the configuration was asked for but the XML participant carries no QoS. That is
    // not an error, so the result is whatever the factory's default lookup returns.
    const DDS_ReturnCode_t result = DDS_DomainParticipantFactory_get_default_participant_qos(self->factory, qos);
    if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "default participant QoS");
    return result;
  }
  // Neither name is the marker here, so both go to the factory as they stand. A failed lookup is
  // logged and its code returned, with no fall back to the default QoS.
  const DDS_ReturnCode_t result = DDS_DomainParticipantFactory_get_participant_qos_from_profile(
      self->factory, qos, configParams->participant_qos_library_name, configParams->participant_qos_profile_name);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "ParticipantQoS");
  return result;
}

// Names the implicit group through its default QoS; false after the message of the failed step.
template <typename Qos, typename Get, typename Set, typename SetName, typename SetRole>
bool nameImplicitGroup(const char *method, DDS_DomainParticipant *participant, Get &&get, Set &&set,
                       SetName &&setName, SetRole &&setRole, const char *kind, const char *defaultText) {
  Qos qos;
  bool ok = false;
  char text[64];
  // The steps run as one chain: read the default, set the name, set the role, store. The first
  // failure logs its own text and skips the rest, so a failed name or role leaves the
  // participant's default QoS as it was.
  if (get(participant, &qos) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_GET_FAILURE_s, defaultText);
  } else if (setName(&qos, kImplicitName) != DDS_RETCODE_OK) {
    std::snprintf(text, sizeof text, "Set implicit %s name", kind);
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
  } else if (setRole(&qos, kImplicitName) != DDS_RETCODE_OK) {
    std::snprintf(text, sizeof text, "Set implicit %s role name", kind);
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
  } else if (set(participant, &qos) != DDS_RETCODE_OK) {
    // The message wants the capitalised kind, picked by first letter: "publisher" gives
    // "Publisher", anything else "Subscriber". A further kind passed to this template would need
    // its own case here.
    std::snprintf(text, sizeof text, "Set default %s QoS", kind[0] == 'p' ? "Publisher" : "Subscriber");
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, text);
  } else {
    ok = true;
  }
  return ok;
}

}  // namespace

// Builds the QoS in layers and then creates the participant, without any contained entities. The
// order matters: the base QoS come first, because the name and role steps look at what they
// already hold, and the service kind is written last. Returns null after any failed step; the
// caller keeps ownership of both name strings.
DDS_DomainParticipant *DDS_FactoryXmlPlugin_createParticipantWithNameI(
    DDS_FactoryXmlPlugin *self, DDS_XMLParticipant *xmlParticipant,
    const DDS_DomainParticipantConfigParams_t *configParams, const char *participantName, const char *roleName) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createParticipantWithNameI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || xmlParticipant == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return nullptr);
  DDS_DomainParticipantQos qos;
  DDS_DomainParticipantQos_initialize(&qos);
  DDS_DomainParticipant *participant = nullptr;
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  // The loop runs once and serves as a common exit: each break lands on the finalize below, so the
  // QoS initialized above are released on success and on failure.
  do {
    if (participantQos(METHOD, self, xmlParticipant, configParams, &qos) != DDS_RETCODE_OK) break;
    const char *given = configParams->participant_name;
    // A null name or the marker text means the caller did not choose a name.
    const bool namedExplicitly = given != nullptr && std::strcmp(given, DDS_ENTITY_NAME_XML_CONFIG_MARKER) != 0;
    const char *qosName = DDS_EntityNameHelper_getParticipantEntityName(&qos);
    const bool unnamed = qosName == nullptr || std::strcmp(qosName, kUnnamed) == 0;
    // An explicit name replaces the one in the QoS; otherwise the composed name is used if the QoS
    // have none. With given "App" the result is "App". With the marker and a QoS name of
    // "EntityName" it is participantName. With the marker and a QoS name of "Sensor", name is null
    // and "Sensor" stays.
    const char *name = namedExplicitly ? given : (unnamed ? participantName : nullptr);
    if (name != nullptr && DDS_EntityNameHelper_setParticipantEntityName(&qos, name) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Set entity name");
      break;
    }
    // A role already in the QoS is kept. The conditions are ordered so that the setter runs just
    // when the QoS have no role and the caller gave one.
    if (DDS_EntityNameHelper_getParticipantEntityRoleName(&qos) == nullptr && roleName != nullptr &&
        DDS_EntityNameHelper_setParticipantEntityRoleName(&qos, roleName) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "Set entity role name");
      break;
    }
    // An unlimited minimum adds neither property, so the trim flag has an effect only together
    // with a finite minimum. A minimum of 4096 with the flag set gives the values "4096" and "1".
    if (xmlParticipant->sample_buffer_min_size != DDS_LENGTH_UNLIMITED) {
      // Room enough for any 32-bit value: a sign, ten digits and the terminator take 12
      // characters.
      char value[16];
      std::snprintf(value, sizeof value, "%d", static_cast<int>(xmlParticipant->sample_buffer_min_size));
      if (DDS_PropertyQosPolicyHelper_assert_property(&qos.property, kMinBufferProperty, value, DDS_BOOLEAN_FALSE) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s,
                     "content filter sql deserialized sample min buffer size property");
        break;
      }
      if (xmlParticipant->sample_buffer_trim_to_size &&
          DDS_PropertyQosPolicyHelper_assert_property(&qos.property, kTrimProperty, "1", DDS_BOOLEAN_FALSE) !=
              DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s,
                     "content filter sql deserialized sample trim-to-size property");
        break;
      }
    }
    // Both settings come from one locked copy, so the service kind and the creation function used
    // below belong together even if the plug-in is changed meanwhile.
    if (DDS_FactoryXmlPlugin_getCreationSettingsI(self, &table, &serviceKind) != DDS_RETCODE_OK) break;
    // The plug-in's kind overrides the one from the profile or the XML; DDS_NO_SERVICE_QOS means
    // no override.
    if (serviceKind != DDS_NO_SERVICE_QOS) qos.service.kind = serviceKind;
    // Here -1 stands for "take the domain of the XML participant". Any other value, 0 included, is
    // the caller's choice and wins over the XML.
    const DDS_DomainId_t domainId =
        configParams->domain_id == -1 ? DDS_XMLParticipant_get_domain_id(xmlParticipant) : configParams->domain_id;
    participant = table.createParticipant(domainId, &qos, nullptr, DDS_STATUS_MASK_NONE);
    if (participant == nullptr) DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DomainParticipant");
  } while (false);
  DDS_DomainParticipantQos_finalize(&qos);
  return participant;
}

// Composes a unique name, creates the participant, then, if asked, fills it in a fixed order:
// topics, publishers, subscribers, and last the writers and readers that sit directly under the
// participant. One failed flag stops the later steps and leads to the rollback, so the caller gets
// a participant with all its entities or null.
DDS_DomainParticipant *DDS_FactoryXmlPlugin_createParticipant(DDS_FactoryXmlPlugin *self,
                                                              DDS_XMLParticipant *xmlParticipant,
                                                              const DDS_DomainParticipantConfigParams_t *configParams,
                                                              DDS_Boolean createContainedEntities) {
  constexpr const char *METHOD = "DDS_FactoryXmlPlugin_createParticipant";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, xmlParticipant == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, configParams == ((void *)0), return nullptr);
  auto *xmlObject = reinterpret_cast<DDS_XMLObject *>(xmlParticipant);
  // The base name feeds the composed name and also serves as the role name. Two participants from
  // one configuration may thus be called "P" and "P#1" while both are offered the role "P". The
  // qualified name appears in messages only.
  const char *baseName = DDS_XMLObject_get_name(xmlObject);
  const char *qualifiedName = DDS_XMLObject_get_fully_qualified_name(xmlObject);
  char *participantName = baseName == nullptr ? nullptr : DDS_FactoryXmlPlugin_composeParticipantName(self, baseName);
  // Covers a configuration without a name as well as a failed composition; nothing has been
  // created yet, so there is nothing to undo.
  if (participantName == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "compose participant name");
    return nullptr;
  }
  DDS_FactoryPluginSupport table;
  DDS_ServiceQosPolicyKind serviceKind = DDS_NO_SERVICE_QOS;
  // The table copied here is kept for the implicit groups and the rollback further down. A failed
  // copy gives null and shares the error path of a failed creation.
  DDS_DomainParticipant *participant =
      DDS_FactoryXmlPlugin_getCreationSettingsI(self, &table, &serviceKind) != DDS_RETCODE_OK
          ? nullptr
          : DDS_FactoryXmlPlugin_createParticipantWithNameI(self, xmlParticipant, configParams, participantName,
                                                            baseName);
  if (participant == nullptr) {
    DDSLog_error(SUB, METHOD, &kCreateParticipants_ss, METHOD, qualifiedName);
    DDS_String_free(participantName);
    return nullptr;
  }
  // Set by the first failing step. The loops test it before each element, and the two lookups of a
  // first writer and reader turn to null, so no further entity is started.
  bool failed = false;
  if (createContainedEntities) {
    // Topics go first because a DDS writer or reader is created on a topic that already exists.
    if (DDS_FactoryXmlPlugin_createTopics(self, participant, xmlParticipant, configParams) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &kCreateFromParticipant_sss, METHOD, "Topics", qualifiedName);
      failed = true;
    }
    for (DDS_XMLPublisher *e = DDS_XMLParticipant_get_first_xml_publisher(xmlParticipant); !failed && e != nullptr;
         e = DDS_XMLParticipant_get_next_xml_publisher(xmlParticipant, e)) {
      if (DDS_FactoryXmlPlugin_createPublishers(self, nullptr, participant, e, configParams, DDS_BOOLEAN_TRUE) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &kCreateFromParticipant_sss, METHOD, "Publishers", qualifiedName);
        failed = true;
      }
    }
    for (DDS_XMLSubscriber *e = DDS_XMLParticipant_get_first_xml_subscriber(xmlParticipant); !failed && e != nullptr;
         e = DDS_XMLParticipant_get_next_xml_subscriber(xmlParticipant, e)) {
      if (DDS_FactoryXmlPlugin_createSubscribers(self, nullptr, participant, e, configParams, DDS_BOOLEAN_TRUE) !=
          DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &kCreateFromParticipant_sss, METHOD, "Subscribers", qualifiedName);
        failed = true;
      }
    }
    // Writers listed directly under the participant have no publisher of their own in the XML and
    // go into the implicit one. When there are none, the implicit publisher is neither named nor
    // requested.
    DDS_XMLDataWriter *firstWriter = failed ? nullptr : DDS_XMLParticipant_get_first_xml_datawriter(xmlParticipant);
    if (firstWriter != nullptr) {
      DDS_Publisher *implicitPublisher = nullptr;
      // The naming works through the participant's default publisher QoS, so it has to come before
      // getImplicitPublisher. The explicit publishers were created above, before this default was
      // changed; the change is not undone afterwards.
      if (!nameImplicitGroup<DDS_PublisherQos>(
              METHOD, participant, DDS_DomainParticipant_get_default_publisher_qos,
              [](DDS_DomainParticipant *p, const DDS_PublisherQos *q) {
                return DDS_DomainParticipant_set_default_publisher_qos(p, q);
              },
              DDS_EntityNameHelper_setPublisherEntityName, DDS_EntityNameHelper_setPublisherEntityRoleName,
              "publisher", "Publisher default QoS")) {
        failed = true;
      } else if ((implicitPublisher = table.getImplicitPublisher(participant)) == nullptr) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "Implicit publisher");
        failed = true;
      }
      for (DDS_XMLDataWriter *e = firstWriter; !failed && e != nullptr;
           e = DDS_XMLParticipant_get_next_xml_datawriter(xmlParticipant, e)) {
        if (DDS_FactoryXmlPlugin_createDataWriters(self, nullptr, implicitPublisher, e, configParams) !=
            DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &kCreateFromParticipant_sss, METHOD, "DataWriters", qualifiedName);
          failed = true;
        }
      }
    }
    // The same pattern for readers, with the default subscriber QoS and the implicit subscriber.
    // It is skipped if anything before it failed, the writers included.
    DDS_XMLDataReader *firstReader = failed ? nullptr : DDS_XMLParticipant_get_first_xml_datareader(xmlParticipant);
    if (firstReader != nullptr) {
      DDS_Subscriber *implicitSubscriber = nullptr;
      if (!nameImplicitGroup<DDS_SubscriberQos>(
              METHOD, participant, DDS_DomainParticipant_get_default_subscriber_qos,
              [](DDS_DomainParticipant *p, const DDS_SubscriberQos *q) {
                return DDS_DomainParticipant_set_default_subscriber_qos(p, q);
              },
              DDS_EntityNameHelper_setSubscriberEntityName, DDS_EntityNameHelper_setSubscriberEntityRoleName,
              "subscriber", "Subscriber default QoS")) {
        failed = true;
      } else if ((implicitSubscriber = table.getImplicitSubscriber(participant)) == nullptr) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "Implicit subscriber");
        failed = true;
      }
      for (DDS_XMLDataReader *e = firstReader; !failed && e != nullptr;
           e = DDS_XMLParticipant_get_next_xml_datareader(xmlParticipant, e)) {
        if (DDS_FactoryXmlPlugin_createDataReaders(self, nullptr, implicitSubscriber, e, configParams) !=
            DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &kCreateFromParticipant_sss, METHOD, "DataReaders", qualifiedName);
          failed = true;
        }
      }
    }
  }
  // Contained entities go first, since DDS refuses to delete a participant that still holds some.
  // Deletion goes through the table copied at the start of this method.
  if (failed) {
    // The rollback: the codes of the two deletions are not looked at.
    (void)DDS_DomainParticipant_delete_contained_entities(participant);
    (void)table.deleteParticipant(participant);
    participant = nullptr;
  }
  // The composed string belongs to this method and is released after both success and rollback;
  // the two names taken from the XML object are not freed here.
  DDS_String_free(participantName);
  return participant;
}
