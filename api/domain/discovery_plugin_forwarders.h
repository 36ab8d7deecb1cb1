// The listener tables the participant's discovery plug-in manager drives every user discovery
// plug-in through: each forwarder converts the manager's discovery data into built-in topic data
// or keys and calls the user record whose address is the first word of the listener storage.
#pragma once

#include "discovery/manager/plugin_manager.h"

extern DISCParticipantDiscoveryPluginPDFListener ZOVA_Discovery_ParticipantPluginForwarder;
extern DISCEndpointDiscoveryPluginPDFListener ZOVA_Discovery_EndpointPluginForwarder;
