// The manager's configuration listeners: what the presentation participant and its services tell
// it of the local participant, its local writers and readers, and remote participants about to go,
// fanned out to the matching slot of every registered plug-in in registration order (every
// participant plug-in before any endpoint plug-in). The plug-ins' results are not looked at.
//
// Once the local participant is about to be deleted the manager is disabled: later events reach
// no plug-in, except the participant's own deletion.
#pragma once

#include "discovery/manager/plugin_manager.h"

// The local participant configuration listener (listener->listenerData is the manager).
void DISCPluginManager_onAfterLocalParticipantEnabled(PRESLocalParticipantConfigListener *listener,
                                                      const MIGRtpsGuid *guid, const PRESParticipantProperty *property,
                                                      REDAWorker *worker);
void DISCPluginManager_onAfterLocalParticipantPropertyChanged(PRESLocalParticipantConfigListener *listener,
                                                              const MIGRtpsGuid *guid,
                                                              const PRESParticipantProperty *property,
                                                              REDAWorker *worker);
// property is not read.
void DISCPluginManager_onBeforeLocalParticipantDeleted(PRESLocalParticipantConfigListener *listener,
                                                       const MIGRtpsGuid *guid, const PRESParticipantProperty *property,
                                                       REDAWorker *worker);
void DISCPluginManager_onAfterLocalParticipantDeleted(PRESLocalParticipantConfigListener *listener,
                                                      const MIGRtpsGuid *guid, const PRESParticipantProperty *property,
                                                      REDAWorker *worker);
// The participant gives the remote participant's prefix; the plug-ins get its participant GUID.
void DISCPluginManager_onBeforeRemoteParticipantRemoved(PRESLocalParticipantConfigListener *listener,
                                                        const MIGRtpsGuidPrefix *remotePrefix,
                                                        const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
                                                        const PRESLocatorQosPolicy *metatrafficUnicastLocator,
                                                        REDAWorker *worker);

// The local endpoint configuration listener of a service (a DISCPluginManagerLocalEndpointConfigListener).
// property is the endpoint's final property: a PRESPsSrWriterProperty for a writer, a
// PRESPsAnonReaderProperty for a reader.
void DISCPluginManager_onAfterLocalEndpointEnabled(PRESPsServiceLocalEndpointConfigListener *listener,
                                                   const MIGRtpsGuid *guid, const void *property, REDAWorker *worker);
void DISCPluginManager_onAfterLocalEndpointPropertyChanged(PRESPsServiceLocalEndpointConfigListener *listener,
                                                           const MIGRtpsGuid *guid, const void *property,
                                                           REDAWorker *worker);
void DISCPluginManager_onAfterLocalEndpointDeleted(PRESPsServiceLocalEndpointConfigListener *listener,
                                                   const MIGRtpsGuid *guid, int protectedFlag, REDAWorker *worker);
// What the service calls on a deletion (it passes no protected flag): the above with 0.
void DISCPluginManager_onAfterLocalEndpointDestruction(PRESPsServiceLocalEndpointConfigListener *listener,
                                                       const MIGRtpsGuid *guid, REDAWorker *worker);
