// The process-wide type plug-ins of the built-in discovery topics, released when the participant
// factories that used them are deleted.
#pragma once

#include "korvane/dds_types.h"

// Called once per participant factory deletion with the two flags the factory recorded. Each set
// flag releases that factory's use (DDS_DomainParticipantGlobals_add_discovery_type_plugin_userI);
// the participant data and participant-state plug-ins (first flag) or the publication and
// subscription plug-ins (second flag) are deleted when no factory uses them any more.
void DDS_DomainParticipantDiscovery_finalize_type_plugins(DDS_Boolean participantDiscoveryUsed,
                                                          DDS_Boolean endpointDiscoveryUsed);
