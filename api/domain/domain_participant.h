// The function interface's participant record: the resource limits it caches from its QoS, the
// process's shared globals and its presentation module. The record is the user-object area of
// its presentation participant; participant creation fills it once.
#pragma once

#include "api/domain/participant_globals.h"
#include "korvane/dds_domain_participant.h"
#include "korvane/dds_rtps_well_known_ports.h"
#include "korvane/dds_types.h"
#include "presentation/participant/participant_core.h"

struct PRESPsService;
struct QEXNetioConfigurator;

// The publish/subscribe service module: the service object, the id under which the presentation
// participant holds it, and a spare word.
struct DDS_DomainParticipantService {
  PRESPsService *_service;
  DDS_Long _serviceId;
  DDS_Long _spare;
};

// The transport configurator module; it holds the network configurator the transports are
// installed in.
struct DDS_DomainParticipantConfigurator {
  QEXNetioConfigurator *_netioConfigurator;
};

// The presentation glue of a participant; its first member is the presentation participant.
struct DDS_DomainParticipantPresentation {
  PRESParticipant *_participant;
  // The ports every default locator is computed from, as the wire protocol policy gave them.
  DDS_RtpsWellKnownPorts_t _rtpsWellKnownPorts;
  // The most locators an entity announces.
  DDS_Long _maxAnnouncedLocatorListSize;
};

struct DDS_DomainParticipant {
  DDS_DomainId_t _domainId;
  DDS_DomainParticipantService _service;
  // Resource limits copied from the QoS's resource_limits at creation, in this order.
  DDS_Long _participantUserDataMaxLength;
  DDS_Long _topicDataMaxLength;
  DDS_Long _publisherGroupDataMaxLength;
  DDS_Long _subscriberGroupDataMaxLength;
  DDS_Long _writerUserDataMaxLength;
  DDS_Long _readerUserDataMaxLength;
  DDS_Long _maxEndpointGroups;
  DDS_Long _maxEndpointGroupCumulativeCharacters;
  DDS_Long _maxPartitions;
  DDS_Long _maxPartitionCumulativeCharacters;
  DDS_Long _channelSeqMaxLength;
  DDS_Long _channelFilterExpressionMaxLength;
  DDS_Long _participantPropertyStringMaxLength;
  DDS_Long _participantPropertyListMaxLength;
  DDS_Long _transportInfoListMaxLength;
  DDS_Long _writerPropertyStringMaxLength;
  DDS_Long _writerPropertyListMaxLength;
  DDS_Long _readerPropertyStringMaxLength;
  DDS_Long _readerPropertyListMaxLength;
  // The bytes reserved for the RTPS message overhead ("dds.participant.protocol.rtps_overhead");
  // -1 when the participant was given none.
  DDS_Long _rtpsOverhead;
  // The per-process globals; null once the participant's service is finalized.
  DDS_DomainParticipantGlobals *_globals;
  DDS_DomainParticipantConfigurator _configurator;
  DDS_DomainParticipantPresentation _presentation;
};

// The calling thread's worker for this participant's process (made on the thread's first call),
// or null: a null participant ("!precondition"), a finalized one, or a worker that cannot be made.
REDAWorker *DDS_DomainParticipant_get_workerI(const DDS_DomainParticipant *self);

// The cached resource limits, one each; 0 for a null participant ("!precondition").
DDS_Long DDS_DomainParticipant_get_participant_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_topic_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_publisher_group_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_subscriber_group_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_user_data_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_endpoint_group_max_countI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_endpoint_group_max_cumulative_charactersI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_max_partitionsI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_max_partition_cumulative_charactersI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_channel_seq_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_channel_filter_expression_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_participant_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_participant_property_string_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_writer_property_string_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_property_list_max_lengthI(const DDS_DomainParticipant *self);
DDS_Long DDS_DomainParticipant_get_reader_property_string_max_lengthI(const DDS_DomainParticipant *self);
// The RTPS message overhead the participant reserves, -1 when none; 0 for a null participant
// ("!precondition").
DDS_Long DDS_DomainParticipant_get_rtps_overheadI(const DDS_DomainParticipant *self);

// The id of the publish/subscribe service in its presentation participant; 0 for a null
// participant ("!precondition").
DDS_Long DDS_DomainParticipant_get_publish_subscribe_service_idI(const DDS_DomainParticipant *self);
// The most locators an entity of this participant announces; 0 for a null participant.
DDS_Long DDS_DomainParticipant_get_max_announced_locator_list_sizeI(const DDS_DomainParticipant *self);
// The ports the participant's default locators are computed from; null for a null participant.
const DDS_RtpsWellKnownPorts_t *DDS_DomainParticipant_get_rtps_well_known_portsI(const DDS_DomainParticipant *self);
// Readies the participant's transports for the participant index to be read (the participant's
// enabling step; defined with the participant's enabling).
void DDS_DomainParticipant_before_get_participant_indexI(const DDS_DomainParticipant *self);
// The participant index in force; negative when none could be chosen (defined with the
// participant's enabling).
DDS_Long DDS_DomainParticipant_get_participant_indexI(const DDS_DomainParticipant *self);
struct DDS_DomainParticipantQos;
// The participant's QoS as it is in force, into qos (which must be initialized); defined with the
// participant factory.
DDS_ReturnCode_t DDS_DomainParticipant_get_qos(DDS_DomainParticipant *self, DDS_DomainParticipantQos *qos);
// The network configurator its transports are installed in; null for a null participant.
QEXNetioConfigurator *DDS_DomainParticipant_get_netio_configuratorI(const DDS_DomainParticipant *self);
// The participant's presentation participant; null for a null participant.
PRESParticipant *DDS_DomainParticipant_get_presentation_participantI(const DDS_DomainParticipant *self);
