// The participant's publish/subscribe service module: creates the service from the participant
// QoS, registers it with the presentation participant under id 1, enables, shuts down and deletes
// it, reads back and guards the service part of the participant QoS, and installs the status
// listener of the monitoring hooks. Its record is DDS_DomainParticipantService
// (participant_modules.h); get_qos, prefinalize and finalize are declared with the participant
// record (domain_participant.h).
#pragma once

#include "api/domain/domain_participant.h"
#include "presentation/participant/participant_config.h"
#include "presentation/service/core/ps_service.h"

// The id under which the participant's presentation participant holds its service.
constexpr DDS_Long DDS_DOMAIN_PARTICIPANT_SERVICE_ID = 1;

// Creates the service from the QoS's resource limits, discovery configuration and user objects
// and registers it; on failure the module undoes itself (prefinalize, finalize) and the code is
// returned: BAD_PARAMETER for a missing argument, the conversion's code, OUT_OF_RESOURCES when the
// service cannot be made, ERROR when it cannot be registered. dds_participant is not used.
DDS_ReturnCode_t DDS_DomainParticipantService_initialize(
    DDS_DomainParticipantService *self, DDS_DomainParticipantFactory *factory, const DDS_DomainParticipantQos *qos,
    PRESParticipant *participant, DDS_DomainParticipant *dds_participant, QEXNetioConfigurator *configurator,
    const PRESPsServiceListener *service_listener, DDS_StatusMask mask,
    PRESRemoteEndpointConfigListener *remote_endpoint_config_listener,
    const PRESPsServiceBuiltinChannelForwarder *builtin_channel_forwarder, QEXEventActiveDatabase *active_db,
    REDAExclusiveArea *table_ea, REDAExclusiveArea *remote_ea, REDAExclusiveArea *blocking_ea, QEXClock *clock,
    REDAWorkerFactory *worker_factory, REDAWorker *worker);
DDS_ReturnCode_t DDS_DomainParticipantService_enable(DDS_DomainParticipantService *self, REDAWorker *worker);
// prefinalize (declared with the participant record) takes the service out of the presentation
// participant and shuts it down; an active presentation participant gives its services up only
// once it was woken for shutdown, so deletion wakes it first. A service the participant does not
// hold (its registration failed) is shut down without touching the one registered under its id.
// PRECONDITION_NOT_MET while the service still has a publisher or subscriber group.
DDS_ReturnCode_t DDS_DomainParticipantService_checkShutdownPrecondition(DDS_DomainParticipantService *self,
                                                                        PRESParticipant *participant,
                                                                        REDAWorker *worker);
// OK when the service's resource limits and user objects equal the requested ones, else
// IMMUTABLE_POLICY; the service is never changed.
DDS_ReturnCode_t DDS_DomainParticipantService_set_qos(DDS_DomainParticipantService *self,
                                                      const DDS_DomainParticipantQos *qos, REDAWorker *worker);
DDS_Long DDS_DomainParticipantService_get_service_id(const DDS_DomainParticipantService *self);
PRESPsService *DDS_DomainParticipantService_get_service(const DDS_DomainParticipantService *self);
// A new status listener whose data is listener_data and whose four operations are the monitoring
// hooks'; null after a log when self is null or the record cannot be allocated.
PRESPsServiceStatusListener *DDS_DomainParticipantService_create_status_listener(DDS_DomainParticipantService *self,
                                                                                 void *listener_data);
DDS_ReturnCode_t DDS_DomainParticipantService_set_status_listener(DDS_DomainParticipantService *self,
                                                                  void *listener_data, REDAWorker *worker);
void DDS_DomainParticipantService_unset_status_listener(DDS_DomainParticipantService *self, void *listener_data,
                                                        REDAWorker *worker);

// The monitoring hooks' four status callbacks, which the status listener installs; their
// listener data is the DDS participant.
void DDS_DomainParticipantMonitoring_onNewWriterLocatorPair(void *listener_data, const MIGRtpsGuid *writer_guid,
                                                             const QEXNetioLocator *locator, REDAWorker *worker);
void DDS_DomainParticipantMonitoring_onDeletedWriterLocatorPair(void *listener_data, const MIGRtpsGuid *writer_guid,
                                                                 const QEXNetioLocator *locator, REDAWorker *worker);
void DDS_DomainParticipantMonitoring_onNewMatchingPair(void *listener_data, const MIGRtpsGuid *local_guid,
                                                        const MIGRtpsGuid *remote_guid, REDAWorker *worker);
void DDS_DomainParticipantMonitoring_onDeletedMatchingPair(void *listener_data, const MIGRtpsGuid *local_guid,
                                                            const MIGRtpsGuid *remote_guid, REDAWorker *worker);
