// The participant's transport configurator: the network configurator its transports are installed
// in, and every built-in, custom and discovery plug-in installed there on the participant's behalf.
//
// initialize makes the network configurator; enable installs the built-in transports, the
// transports and discovery plug-ins that the participant's properties name and the default routes,
// all inside the participant's table area; disable takes all of it out again; finalize deletes the
// plug-ins, shuts the network configurator down and deletes it once the database's cleanup thread
// has finalized its tables. A wait for that cleanup that times out is reported and can be
// completed by a later finalize, once the database has ended its cleanup thread.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_participant_resource_limits.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct QEXClock;
struct REDAWorker;
struct REDAExclusiveArea;
struct ZOVA_Transport_Listener;

// Zeroes the record, keeps the QoS values it serves, makes its shutdown listener and semaphore and
// the network configurator over the active database's table database and tableEA, and gives the
// built-in transports' stored records their defaults. OK, or OUT_OF_RESOURCES with the record
// finalized.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_initialize(DDS_DomainParticipantConfigurator *self,
                                                              const DDS_DomainParticipantQos *qos,
                                                              QEXEventActiveDatabase *active_database,
                                                              REDAExclusiveArea *table_ea,
                                                              const DDS_Duration_t *shutdown_timeout,
                                                              REDAWorker *worker);
// OK at once when enabled. Otherwise, inside tableEA: the built-in transports, the custom
// transports (with transport properties), the discovery plug-ins (with discovery properties) and
// the default routes; a failing step disables the configurator again and its code is returned.
// guid and initial_peers are not used.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_enable(DDS_DomainParticipantConfigurator *self,
                                                          const DDS_GUID_t *guid, QEXClock *clock,
                                                          DDS_DomainParticipant *participant,
                                                          const DDS_PropertyQosPolicy *transport_properties,
                                                          const DDS_PropertyQosPolicy *discovery_properties,
                                                          const DDS_StringSeq *initial_peers, REDAWorker *worker);
// Inside tableEA: the default routes removed, the unregistered discovery plug-ins, all custom and
// all built-in transports deleted; state 0. Every step runs; OK or ERROR.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_disable(DDS_DomainParticipantConfigurator *self,
                                                           REDAWorker *worker);
// Deletes every plug-in, shuts the network configurator down, wakes the database's cleanup thread
// and waits at most shutdownTimeout for the configurator's tables to be finalized; then deletes
// the network configurator and zeroes the record (OK). A wait that times out logs and returns
// TIMEOUT, keeping the network configurator, the listener and the semaphore: call finalize again
// once the database has ended its cleanup thread (it then neither shuts down nor wakes anything,
// only takes the semaphore and deletes). A record never initialized: OK.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_finalize(DDS_DomainParticipantConfigurator *self,
                                                            REDAWorker *worker);
// The network configurator's stop listener: gives the semaphore param.
void DDS_DomainParticipantConfigurator_onShutdown(void *object, void *param, REDAWorker *worker);

// The kept remote_participant_allocation.incremental_count.
void DDS_DomainParticipantConfigurator_get_resource_limits(DDS_DomainParticipantConfigurator *self,
                                                           DDS_DomainParticipantResourceLimitsQosPolicy *qos,
                                                           REDAWorker *worker);
// OK when the QoS keeps the incremental count (two negative values are equal), the built-in mask
// and the receiver pool buffer size; else IMMUTABLE_POLICY with the first one that changed.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_set_qos(DDS_DomainParticipantConfigurator *self,
                                                           const DDS_DomainParticipantQos *qos, REDAWorker *worker);

// Gives listener to every built-in plug-in, then to every custom plug-in (each from the last slot
// to the first): 0 success, 1 a plug-in refused, 4 self null.
int DDS_DomainParticipantConfigurator_setup_transports_listener(DDS_DomainParticipantConfigurator *self,
                                                                const ZOVA_Transport_Listener *listener);
// Removes plugin: a built-in or custom one is also deleted; any other one installed in the network
// configurator only has its routes removed and is uninstalled.
void DDS_DomainParticipantConfigurator_uninstall_transport_plugin(DDS_DomainParticipantConfigurator *self,
                                                                  ZOVA_Transport_Plugin *plugin, REDAWorker *worker);
DDS_Boolean DDS_DomainParticipantConfigurator_is_builtin_transport_plugin(
    const DDS_DomainParticipantConfigurator *self, const ZOVA_Transport_Plugin *plugin);
DDS_Boolean DDS_DomainParticipantConfigurator_is_custom_transport_plugin(const DDS_DomainParticipantConfigurator *self,
                                                                         const ZOVA_Transport_Plugin *plugin);
// True when the transport installed under the locator's alias is a TCP or TLS one (class 8 to 11).
DDS_Boolean DDS_DomainParticipantConfigurator_is_tcp_transport_locator(QEXNetioConfigurator *netio_configurator,
                                                                       const char *locator, REDAWorker *worker);
