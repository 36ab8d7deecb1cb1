#include "api/domain/domain_participant.h"

#include <cstdint>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "containers/active_database.h"
#include "containers/database.h"
#include "containers/logger.h"
#include "containers/string.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
}  // namespace

REDAWorker *DDS_DomainParticipant_get_workerI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_workerI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return DDS_DomainParticipantGlobals_get_worker_per_threadI(self->_globals);
}

DDS_Long DDS_DomainParticipant_get_participant_user_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_participant_user_data_max_lengthI", self == ((void *)0), return 0);
  return self->_participantUserDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_topic_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_topic_data_max_lengthI", self == ((void *)0), return 0);
  return self->_topicDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_publisher_group_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_publisher_group_data_max_lengthI", self == ((void *)0), return 0);
  return self->_publisherGroupDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_subscriber_group_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_subscriber_group_data_max_lengthI", self == ((void *)0), return 0);
  return self->_subscriberGroupDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_writer_user_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_writer_user_data_max_lengthI", self == ((void *)0), return 0);
  return self->_writerUserDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_reader_user_data_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_reader_user_data_max_lengthI", self == ((void *)0), return 0);
  return self->_readerUserDataMaxLength;
}

DDS_Long DDS_DomainParticipant_get_endpoint_group_max_countI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_endpoint_group_max_countI", self == ((void *)0), return 0);
  return self->_maxEndpointGroups;
}

DDS_Long DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI", self == ((void *)0), return 0);
  return self->_maxEndpointGroupCumulativeCharacters;
}

DDS_Long DDS_DomainParticipant_get_max_partitionsI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_max_partitionsI", self == ((void *)0), return 0);
  return self->_maxPartitions;
}

DDS_Long DDS_DomainParticipant_get_max_partition_cumulative_charactersI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_max_partition_cumulative_charactersI", self == ((void *)0), return 0);
  return self->_maxPartitionCumulativeCharacters;
}

DDS_Long DDS_DomainParticipant_get_channel_seq_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_channel_seq_max_lengthI", self == ((void *)0), return 0);
  return self->_channelSeqMaxLength;
}

DDS_Long DDS_DomainParticipant_get_channel_filter_expression_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_channel_filter_expression_max_lengthI", self == ((void *)0), return 0);
  return self->_channelFilterExpressionMaxLength;
}

DDS_Long DDS_DomainParticipant_get_participant_property_list_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_participant_property_list_max_lengthI", self == ((void *)0), return 0);
  return self->_participantPropertyListMaxLength;
}

DDS_Long DDS_DomainParticipant_get_participant_property_string_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_participant_property_string_max_lengthI", self == ((void *)0), return 0);
  return self->_participantPropertyStringMaxLength;
}

DDS_Long DDS_DomainParticipant_get_writer_property_list_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_writer_property_list_max_lengthI", self == ((void *)0), return 0);
  return self->_writerPropertyListMaxLength;
}

DDS_Long DDS_DomainParticipant_get_writer_property_string_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_writer_property_string_max_lengthI", self == ((void *)0), return 0);
  return self->_writerPropertyStringMaxLength;
}

DDS_Long DDS_DomainParticipant_get_reader_property_list_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_reader_property_list_max_lengthI", self == ((void *)0), return 0);
  return self->_readerPropertyListMaxLength;
}

DDS_Long DDS_DomainParticipant_get_reader_property_string_max_lengthI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_reader_property_string_max_lengthI", self == ((void *)0), return 0);
  return self->_readerPropertyStringMaxLength;
}

DDS_DomainId_t DDS_DomainParticipant_get_domain_id(const DDS_DomainParticipant *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_get_domain_id", self == nullptr, "self", return 0);
  return self->_domainId;
}

DDS_Long DDS_DomainParticipant_get_publish_subscribe_service_idI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_publish_subscribe_service_idI", self == ((void *)0),
                      return 0);
  return self->_service._serviceId;
}

DDS_Long DDS_DomainParticipant_get_rtps_overheadI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_rtps_overheadI", self == ((void *)0), return 0);
  return self->_rtpsOverhead;
}

DDS_Long DDS_DomainParticipant_get_max_announced_locator_list_sizeI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_max_announced_locator_list_sizeI", self == ((void *)0),
                      return 0);
  return self->_presentation._maxAnnouncedLocatorListSize;
}

const DDS_RtpsWellKnownPorts_t *DDS_DomainParticipant_get_rtps_well_known_portsI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_rtps_well_known_portsI", self == ((void *)0),
                      return nullptr);
  return &self->_presentation._cachedWellKnownPorts;
}

QEXNetioConfigurator *DDS_DomainParticipant_get_netio_configuratorI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_netio_configuratorI", self == ((void *)0), return nullptr);
  return self->_configurator._netioConfigurator;
}

PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_presentation_participantI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return self->_presentation._presentationParticipant;
}

// ---------------------------------------------------------------------------------------------
// Construction and teardown

namespace {
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t RECORD_GROUP = 0x76;
const QEXLogMessage DDS_LOG_PARTICIPANT_DELETE_s = {QEXLog_makeId(M, RECORD_GROUP, 0x00), "!delete %s\n"};

constexpr const char *RTPS_OVERHEAD_PROPERTY = "dds.participant.protocol.rtps_overhead";

// The property's value as a count of bytes: decimal, 0x hexadecimal or leading-0 octal; -1 when
// it has no digit where a number begins, is negative or does not fit.
DDS_Long parseRtpsOverhead(const char *value) {
  int32_t parsed = 0;
  if (!REDAString_strToInt(value, &parsed) || parsed < 0) {
    return -1;
  }
  return parsed;
}

DDS_Boolean participantIsEnabled(DDS_Entity *self) { return DDS_DomainParticipant_is_enabledI(self); }
}  // namespace

DDS_DomainParticipant *DDS_DomainParticipant_newI(DDS_DomainParticipantFactory *factory,
                                                  PRESParticipant *presentation_participant,
                                                  DDS_DomainId_t domain_id,
                                                  const DDS_DomainParticipantListener *listener,
                                                  DDS_DomainParticipantGlobals *globals,
                                                  const DDS_DomainParticipantConcurrency *concurrency,
                                                  const DDS_DomainParticipantDatabase *database,
                                                  const DDS_DomainParticipantConfigurator *configurator,
                                                  const DDS_DomainParticipantPresentation *presentation,
                                                  const DDS_DomainParticipantTrustPlugins *trust_plugins,
                                                  const DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipant_newI";
  DDSLog_precondition(SUB, METHOD,
                      presentation_participant == ((void *)0) || concurrency == ((void *)0) ||
                          database == ((void *)0) || configurator == ((void *)0) || presentation == ((void *)0) ||
                          trust_plugins == ((void *)0) || qos == ((void *)0),
                      return nullptr);
  void *storage = PRESParticipant_getUserObject(presentation_participant);
  if (storage == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "participant core storage");
    return nullptr;
  }
  // The area is raw memory the presentation participant reserved: start the record's lifetime
  // there, every member zeroed or at its own default.
  auto *self = new (storage) DDS_DomainParticipant();

  void *userObject = nullptr;
  const DDS_UserObjectSettings_t &settings = qos->user_object.participant_user_object;
  if (settings.size > 0) {
    const size_t alignment = settings.alignment > 0 ? static_cast<size_t>(settings.alignment) : 1u;
    userObject = static_cast<char *>(storage) + REDA_alignSize(sizeof(DDS_DomainParticipant), alignment);
  }
  self->_concurrency = *concurrency;
  DDS_Entity_initialize(&self->_entity, factory, DDS_DomainParticipant_enableI, DDS_DomainParticipant_get_status_changesI,
                        participantIsEnabled, DDS_DomainParticipant_get_instance_handleI,
                        &presentation_participant->_parent, userObject, concurrency->tableEA);
  if (listener != nullptr) {
    self->_listener = *listener;
  }
  self->_interfaceListener.listener_data = self;
  self->_interfaceListener.on_network_interface_changed = DDS_DomainParticipant_onNetworkInterfaceChanged;
  self->_domainId = domain_id;
  self->_globals = globals;
  self->_database = *database;
  self->_configurator = *configurator;
  // Deep copies: the records' own assignments copy what their members own.
  self->_presentation = *presentation;
  self->_trustPlugins.trustPlugins = trust_plugins->trustPlugins;
  self->_trustPlugins.participantPool = trust_plugins->participantPool;
  self->_trustPlugins.publicationPool = trust_plugins->publicationPool;
  self->_trustPlugins.subscriptionPool = trust_plugins->subscriptionPool;
  self->_trustPlugins.localTokens = trust_plugins->localTokens;
  // A token access control has not filled yet (no class id, no properties) stays the empty one.
  const DDS_DataHolder &token = trust_plugins->permissionsCredentialToken;
  if (token.class_id != nullptr || DDS_PropertySeq_get_length(const_cast<DDS_PropertySeq *>(&token.properties)) > 0 ||
      DDS_BinaryPropertySeq_get_length(const_cast<DDS_BinaryPropertySeq *>(&token.binary_properties)) > 0) {
    self->_trustPlugins.permissionsCredentialToken = token;
  }

  self->_vendorSpecificEntity = qos->protocol.vendor_specific_entity ? 1 : 0;
  self->_userObjectQos = qos->user_object;
  self->_useSharedExclusiveArea = qos->exclusive_area.use_shared_exclusive_area;

  const DDS_DomainParticipantResourceLimitsQosPolicy &limits = qos->resource_limits;
  self->_participantUserDataMaxLength = limits.participant_user_data_max_length;
  self->_topicDataMaxLength = limits.topic_data_max_length;
  self->_publisherGroupDataMaxLength = limits.publisher_group_data_max_length;
  self->_subscriberGroupDataMaxLength = limits.subscriber_group_data_max_length;
  self->_writerUserDataMaxLength = limits.writer_user_data_max_length;
  self->_readerUserDataMaxLength = limits.reader_user_data_max_length;
  self->_maxEndpointGroups = limits.max_endpoint_groups;
  self->_maxEndpointGroupCumulativeCharacters = limits.max_endpoint_group_cumulative_characters;
  self->_maxPartitions = limits.max_partitions;
  self->_maxPartitionCumulativeCharacters = limits.max_partition_cumulative_characters;
  self->_channelSeqMaxLength = limits.channel_seq_max_length;
  self->_channelFilterExpressionMaxLength = limits.channel_filter_expression_max_length;
  self->_participantPropertyStringMaxLength = limits.participant_property_string_max_length;
  self->_participantPropertyListMaxLength = limits.participant_property_list_max_length;
  self->_transportInfoListMaxLength = limits.transport_info_list_max_length;
  self->_writerPropertyStringMaxLength = limits.writer_property_string_max_length;
  self->_writerPropertyListMaxLength = limits.writer_property_list_max_length;
  self->_readerPropertyStringMaxLength = limits.reader_property_string_max_length;
  self->_readerPropertyListMaxLength = limits.reader_property_list_max_length;

  // The lookup does not change the policy; it takes a non-const one.
  const DDS_Property_t *overhead = DDS_PropertyQosPolicyHelper_lookup_property(
      const_cast<DDS_PropertyQosPolicy *>(&qos->property), RTPS_OVERHEAD_PROPERTY);
  self->_rtpsOverhead = overhead != nullptr ? parseRtpsOverhead(overhead->value) : -1;

  DDS_TopicQos_initialize(&self->_defaultTopicQos);
  DDS_TopicQos_get_defaultI(&self->_defaultTopicQos);
  DDS_PublisherQos_initialize(&self->_defaultPublisherQos);
  DDS_PublisherQos_get_defaultI(&self->_defaultPublisherQos);
  DDS_SubscriberQos_initialize(&self->_defaultSubscriberQos);
  DDS_SubscriberQos_get_defaultI(&self->_defaultSubscriberQos);
  DDS_DataWriterQos_initialize(&self->_defaultDataWriterQos);
  DDS_DataWriterQos_get_defaultI(&self->_defaultDataWriterQos);
  DDS_DataReaderQos_initialize(&self->_defaultDataReaderQos);
  DDS_DataReaderQos_get_defaultI(&self->_defaultDataReaderQos);
  DDS_FlowControllerProperty_get_default(&self->_defaultFlowControllerProperty);

  self->_participantId.store(qos->wire_protocol.participant_id, std::memory_order_release);
  self->_virtualSubscriptionWriter = nullptr;
  self->_virtualSubscriptionTopic = nullptr;
  self->_isBeingDestroyed.store(0, std::memory_order_release);
  return self;
}

void DDS_DomainParticipant_destroyI(DDS_DomainParticipant *self) {
  if (self == nullptr) {
    return;
  }
  DDS_TopicQos_finalize(&self->_defaultTopicQos);
  DDS_PublisherQos_finalize(&self->_defaultPublisherQos);
  DDS_SubscriberQos_finalize(&self->_defaultSubscriberQos);
  DDS_DataWriterQos_finalize(&self->_defaultDataWriterQos);
  DDS_DataReaderQos_finalize(&self->_defaultDataReaderQos);
  self->~DDS_DomainParticipant();
}

DDS_ReturnCode_t DDS_DomainParticipant_prefinalizeI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_prefinalizeI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  const DDS_ReturnCode_t rc =
      DDS_DomainParticipantService_prefinalize(&self->_service, self->_presentation._presentationParticipant, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_PARTICIPANT_DELETE_s, "service prefinalize");
  }
  return rc;
}

DDS_ReturnCode_t DDS_DomainParticipant_finalizeI(DDS_DomainParticipant *self, REDAWorker *worker) {
  static const char *const METHOD = "DDS_DomainParticipant_finalizeI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  const DDS_ReturnCode_t rc =
      DDS_DomainParticipantService_finalize(&self->_service, self->_presentation._presentationParticipant, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_PARTICIPANT_DELETE_s, "service");
    return rc;
  }
  self->_globals = nullptr;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// QoS

DDS_ReturnCode_t DDS_DomainParticipant_get_qosI(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos,
                                                DDS_Boolean with_user_data_and_properties) {
  static const char *const METHOD = "DDS_DomainParticipant_get_qosI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || qos == ((void *)0), return DDS_RETCODE_PRECONDITION_NOT_MET);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  DDS_DomainParticipantConcurrency_get_qos(&self->_concurrency, &qos->exclusive_area);
  DDS_DomainParticipantDatabase_get_qos(&self->_database, &qos->database);
  DDS_DomainParticipantConfigurator_get_qos(&self->_configurator, qos, worker);
  const DDS_ReturnCode_t rc = DDS_DomainParticipantPresentation_get_qos(&self->_presentation, self, qos,
                                                                        with_user_data_and_properties, worker);
  if (rc != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant QoS");
    return rc;
  }
  DDS_DomainParticipantService_get_qos(&self->_service, qos, worker);
  DDS_DomainParticipantDiscovery_get_qos(&self->_discovery, qos, worker);
  DDS_DomainParticipantLiveliness_get_qos(&self->_liveliness, qos, worker);
  qos->wire_protocol.participant_id = self->_participantId.load(std::memory_order_acquire);
  qos->user_object = self->_userObjectQos;
  qos->resource_limits.max_partitions = self->_maxPartitions;
  qos->protocol.vendor_specific_entity = self->_vendorSpecificEntity != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_get_qos(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos) {
  static const char *const METHOD = "DDS_DomainParticipant_get_qos";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, qos == nullptr, "qos", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *context = DDS_DomainEntity_enter_contextI(&self->_entity, nullptr);
  ADVLOGContext_enter(context, &DDS_ACTIVITY_GET_QOS, 0, nullptr);
  const DDS_ReturnCode_t rc = DDS_DomainParticipant_get_qosI(self, qos, DDS_BOOLEAN_TRUE);
  ADVLOGContext_leave(context, &DDS_ACTIVITY_GET_QOS);
  DDS_DomainEntity_leave_contextI(context);
  return rc;
}

void DDS_DomainParticipant_get_user_object_qosI(const DDS_DomainParticipant *self,
                                                DDS_UserObjectQosPolicy *user_object_qos) {
  static const char *const METHOD = "DDS_DomainParticipant_get_user_object_qosI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return);
  DDSLog_checkParameter(SUB, METHOD, user_object_qos == nullptr, "userObjectQos", return);
  *user_object_qos = self->_userObjectQos;
}

// ---------------------------------------------------------------------------------------------
// Identity

DDS_DomainParticipantFactory *DDS_DomainParticipant_get_participant_factoryI(DDS_DomainParticipant *self) {
  DDSLog_checkParameter(SUB, "DDS_DomainParticipant_get_participant_factoryI", self == nullptr, "self",
                        return nullptr);
  if (self->_entity._factory == nullptr) {
    self->_entity._factory = DDS_DomainParticipantFactory_get_instance();
  }
  return self->_entity._factory;
}

DDS_DomainParticipant *DDS_DomainParticipant_get_from_presentation_participantI(
    const PRESParticipant *presentation_participant) {
  return static_cast<DDS_DomainParticipant *>(PRESParticipant_getUserObject(presentation_participant));
}

REDAExclusiveArea *DDS_DomainParticipant_get_ref_counting_exclusive_area(DDS_DomainParticipant *self, int level,
                                                                        DDS_Boolean use_table_area) {
  static const char *const METHOD = "DDS_DomainParticipant_get_ref_counting_exclusive_area";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  if (use_table_area || self->_useSharedExclusiveArea) {
    return self->_concurrency.tableEA;
  }
  REDAExclusiveArea *area = nullptr;
  QEXEventActiveDatabase *active = self->_database.activeDatabase;
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (active != nullptr && active->database != nullptr && worker != nullptr) {
    area = REDADatabase_createExclusiveArea(active->database, level, worker);
  }
  if (area == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "EA");
  }
  return area;
}

DDS_Boolean DDS_DomainParticipant_is_enabledI(DDS_Entity *self) {
  auto *participant = reinterpret_cast<DDS_DomainParticipant *>(self);
  return PRESParticipant_isEnabled(participant->_presentation._presentationParticipant) ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_InstanceHandle_t DDS_DomainParticipant_get_instance_handleI(DDS_Entity *self) {
  auto *participant = reinterpret_cast<DDS_DomainParticipant *>(self);
  DDS_InstanceHandle_t handle = DDS_HANDLE_NIL;
  PRESParticipant_getInstanceHandle(participant->_presentation._presentationParticipant, &handle);
  return handle;
}

// ---------------------------------------------------------------------------------------------
// Accessors without checks

PRESPsService *DDS_DomainParticipant_get_publish_subscribe_serviceI(const DDS_DomainParticipant *self) {
  return self->_service._service;
}

DDS_Long DDS_DomainParticipant_get_service_idI(const DDS_DomainParticipant *self) {
  return self->_service._serviceId;
}

DISCPluginManager *DDS_DomainParticipant_get_discovery_plugin_managerI(const DDS_DomainParticipant *self) {
  return self->_discovery.pluginManager;
}

DDS_DiscoveryConfigQosPolicy *DDS_DomainParticipant_get_discovery_configurationI(DDS_DomainParticipant *self) {
  return &self->_presentation._discoveryConfig;
}

DDS_Builtin *DDS_DomainParticipant_get_builtin_data_readersI(DDS_DomainParticipant *self) { return &self->_builtin; }

DDS_DomainParticipantListNode *DDS_DomainParticipant_get_participant_list_nodeI(DDS_DomainParticipant *self) {
  return &self->_factoryNode;
}

REDAExclusiveArea *DDS_DomainParticipant_get_topic_exclusive_areaI(const DDS_DomainParticipant *self) {
  return self->_concurrency.recordEA;
}

DDS_Boolean DDS_DomainParticipant_is_vendor_specificI(const DDS_DomainParticipant *self) {
  return self->_vendorSpecificEntity != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_Boolean DDS_DomainParticipant_is_builtin_subscriberI(const DDS_DomainParticipant *self,
                                                         const DDS_Subscriber *subscriber) {
  return subscriber != nullptr && self->_builtin._builtinSubscriber.load(std::memory_order_acquire) == subscriber
             ? DDS_BOOLEAN_TRUE
             : DDS_BOOLEAN_FALSE;
}
