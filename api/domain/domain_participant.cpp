#include "api/domain/domain_participant.h"

#include "api/base/api_log.h"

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
  return &self->_presentation._rtpsWellKnownPorts;
}

QEXNetioConfigurator *DDS_DomainParticipant_get_netio_configuratorI(const DDS_DomainParticipant *self) {
  DDSLog_precondition(SUB, "DDS_DomainParticipant_get_netio_configuratorI", self == ((void *)0), return nullptr);
  return self->_configurator._netioConfigurator;
}

PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_get_presentation_participantI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  return self->_presentation._participant;
}
