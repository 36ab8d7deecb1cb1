// Creation of entities from the XML participant configuration: a participant with its topics,
// publishers, subscribers, writers and readers, and each of those alone. Every entity is made
// through the entry table the creation copied when it started (DDS_FactoryXmlPlugin_getCreationSettingsI).
//
// The callers hold the loaded documents pinned (DDS_DomainParticipantFactory_pin_documentsI) while
// these operations walk the configuration; none of them takes the factory lock except the type
// assertion, around the registry. No operation here deletes what it created before a failure,
// except the participant creation, which rolls the whole participant back.
#pragma once

#include <cstddef>

#include "api/domain/participant_factory.h"
#include "api/xml/factory_xml_plugin.h"
#include "api/xml/xml_endpoint_config.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_participant_config_params.h"

struct DDS_Topic;
struct DDS_TopicDescription;
struct DDS_Publisher;
struct DDS_Subscriber;

// Builds the n names of an element with multiplicity n: baseName, baseName#1, ... baseName#(n-1),
// each with room for the base name, the token and ten digits. OUT_OF_RESOURCES ("Allocate space
// for <kind> name") or ERROR ("Ensure <kind> name sequence length").
DDS_ReturnCode_t DDS_FactoryXmlPlugin_composeEntityNamesI(const char *method, DDS_StringSeq *names,
                                                          const char *baseName, DDS_Long multiplicity,
                                                          const char *kind);

// The longest content-filtered topic name, in characters.
inline constexpr size_t DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX = 255;
// The content-filtered topic name of reader index of a filtered reader element into name (room for
// DDS_FACTORY_XML_PLUGIN_CFT_NAME_MAX characters and the terminator): filteredTopicName cut to
// that many characters, then for index 1 or more "#" and index, which must leave the whole below
// the maximum; false when the suffix does not fit.
bool DDS_FactoryXmlPlugin_composeContentFilteredTopicNameI(char *name, const char *filteredTopicName, int index);

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createTopics(DDS_FactoryXmlPlugin *self, DDS_DomainParticipant *participant,
                                                   DDS_XMLParticipant *xmlParticipant,
                                                   const DDS_DomainParticipantConfigParams_t *configParams);
DDS_Topic *DDS_FactoryXmlPlugin_assertTopic(DDS_FactoryXmlPlugin *self, DDS_DomainParticipant *domainParticipant,
                                            DDS_XMLParticipant *xmlParticipant, DDS_XMLTopic *xmlTopic,
                                            const DDS_DomainParticipantConfigParams_t *configParams);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_assertRegisteredType(DDS_FactoryXmlPlugin *self,
                                                           DDS_DomainParticipant *domainParticipant,
                                                           DDS_XMLParticipant *xmlParticipant,
                                                           const char *registeredTypeName,
                                                           DDS_XMLRegisterType *xmlRegisterType);
DDS_TopicDescription *DDS_FactoryXmlPlugin_assertContentFilteredTopic(DDS_FactoryXmlPlugin *self,
                                                                      DDS_DomainParticipant *domainParticipant,
                                                                      DDS_Topic *relatedTopic,
                                                                      DDS_XMLDataReader *xmlDataReader, int index);

DDS_ReturnCode_t DDS_FactoryXmlPlugin_createPublishers(DDS_FactoryXmlPlugin *self, DDS_PublisherSeq *outPublishers,
                                                       DDS_DomainParticipant *domainParticipant,
                                                       DDS_XMLPublisher *xmlPublisher,
                                                       const DDS_DomainParticipantConfigParams_t *configParams,
                                                       DDS_Boolean createDataWriters);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createPublishersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_PublisherSeq *outPublishers, DDS_DomainParticipant *domainParticipant,
    DDS_XMLPublisher *xmlPublisher, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *publisherNameSeq, const char *roleName);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createSubscribers(DDS_FactoryXmlPlugin *self, DDS_SubscriberSeq *outSubscribers,
                                                        DDS_DomainParticipant *domainParticipant,
                                                        DDS_XMLSubscriber *xmlSubscriber,
                                                        const DDS_DomainParticipantConfigParams_t *configParams,
                                                        DDS_Boolean createDataReaders);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createSubscribersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_SubscriberSeq *outSubscribers, DDS_DomainParticipant *domainParticipant,
    DDS_XMLSubscriber *xmlSubscriber, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *subscriberNameSeq, const char *roleName);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataWriters(DDS_FactoryXmlPlugin *self, DDS_DataWriterSeq *outWriters,
                                                        DDS_Publisher *publisher, DDS_XMLDataWriter *xmlDataWriter,
                                                        const DDS_DomainParticipantConfigParams_t *configParams);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataWritersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_DataWriterSeq *outWriters, DDS_Publisher *publisher,
    DDS_XMLDataWriter *xmlDataWriter, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *writerNameSeq, const char *roleName);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataReaders(DDS_FactoryXmlPlugin *self, DDS_DataReaderSeq *outReaders,
                                                        DDS_Subscriber *subscriber, DDS_XMLDataReader *xmlDataReader,
                                                        const DDS_DomainParticipantConfigParams_t *configParams);
DDS_ReturnCode_t DDS_FactoryXmlPlugin_createDataReadersWithNamesI(
    DDS_FactoryXmlPlugin *self, DDS_DataReaderSeq *outReaders, DDS_Subscriber *subscriber,
    DDS_XMLDataReader *xmlDataReader, const DDS_DomainParticipantConfigParams_t *configParams,
    DDS_StringSeq *readerNameSeq, const char *roleName);

// The participant alone (participantName: the unique name; roleName: the element's own name).
DDS_DomainParticipant *DDS_FactoryXmlPlugin_createParticipantWithNameI(
    DDS_FactoryXmlPlugin *self, DDS_XMLParticipant *xmlParticipant,
    const DDS_DomainParticipantConfigParams_t *configParams, const char *participantName, const char *roleName);
// The participant and, when createContainedEntities is true, its topics, publishers with their
// writers, subscribers with their readers, and its own writers and readers in the implicit
// groups, in that order; a failure after the participant exists deletes it with all it contains.
DDS_DomainParticipant *DDS_FactoryXmlPlugin_createParticipant(DDS_FactoryXmlPlugin *self,
                                                              DDS_XMLParticipant *xmlParticipant,
                                                              const DDS_DomainParticipantConfigParams_t *configParams,
                                                              DDS_Boolean createContainedEntities);

// What the entity creations from configuration run: create(plugin, element, params) on the pinned
// element of configuration_name, with default configuration parameters (every QoS from the
// configuration), the documents unpinned afterwards. failed is the result when the element cannot
// be found (the failed step's message is logged).
template <typename Result, typename Create>
Result DDS_FactoryXmlPlugin_withConfigElementI(DDS_DomainParticipantFactory *factory, const char *method,
                                              const char *configuration_name, Result failed, Create &&create) {
  DDS_ReturnCode_t found = DDS_RETCODE_ERROR;
  DDS_XMLObject *element = DDS_DomainParticipantFactory_pin_config_objectI(factory, method, configuration_name, &found);
  if (element == nullptr) return failed;
  DDS_DomainParticipantConfigParams_t params;
  DDS_DomainParticipantConfigParams_t_initialize(&params);
  Result result = create(factory->_xmlPlugin, element, &params);
  DDS_DomainParticipantConfigParams_t_finalize(&params);
  DDS_DomainParticipantFactory_unpin_documentsI(factory);
  return result;
}
