#include "api/domain/participant_discovery_type_plugins.h"

#include "api/domain/participant_globals.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"

void DDS_DomainParticipantDiscovery_finalize_type_plugins(DDS_Boolean participantDiscoveryUsed,
                                                          DDS_Boolean endpointDiscoveryUsed) {
  // Participants of another factory may still use the plug-ins: they go with the last user.
  DDS_DomainParticipantGlobals_remove_discovery_type_plugin_userI(
      DDS_DomainParticipantGlobals_get_instanceI(), participantDiscoveryUsed, endpointDiscoveryUsed,
      &DISCSimpleParticipantDiscoveryPlugin_finalizeTypePlugins, &DISCSimpleEndpointDiscoveryPlugin_finalizeTypePlugins);
}
