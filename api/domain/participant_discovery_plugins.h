// The discovery plug-ins a participant loads from its properties: "dds.discovery.endpoint.load_plugins"
// and "dds.discovery.participant.load_plugins" list property prefixes, one plug-in each (at most
// eight of a kind); under each prefix ".create_function_ptr" (an address set in code) or ".library"
// and ".create_function" name the create function, and every property under the prefix is the
// plug-in's configuration. The configurator owns what is loaded.
//
// A plug-in that was registered with the participant stays, with its library, until the
// configurator is finalized: the discovery plug-in manager keeps its listener storage and calls it
// for as long as the participant lives. A disable deletes only the plug-ins that were not
// registered; the next enable leaves registered slots as they are.
#pragma once

#include "api/domain/participant_modules.h"
#include "korvane/dds_property_qos_policy.h"

// Registration of a user discovery plug-in: korvane/dds_discovery_plugin.h.
#include "korvane/dds_discovery_plugin.h"

// At most this many plug-ins of each kind are loaded: one per slot of the configurator's arrays.
inline constexpr int DDS_DOMAIN_PARTICIPANT_DISCOVERY_PLUGIN_MAX = DDS_DOMAINPARTICIPANT_CONFIGURATOR_PLUGIN_MAX;

inline constexpr const char *DDS_DOMAIN_PARTICIPANT_ENDPOINT_DISCOVERY_LOAD_PLUGINS_PROPERTY =
    "dds.discovery.endpoint.load_plugins";
inline constexpr const char *DDS_DOMAIN_PARTICIPANT_PARTICIPANT_DISCOVERY_LOAD_PLUGINS_PROPERTY =
    "dds.discovery.participant.load_plugins";

// Loads and registers the endpoint discovery plug-ins the discovery properties list. OK when the
// list is absent or every entry was loaded and registered; ERROR (logged) at the first entry that
// fails, with the earlier entries' plug-ins left in their slots.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_load_endpoint_discovery_plugins(
    DDS_DomainParticipantConfigurator *self, DDS_DomainParticipant *participant,
    const DDS_PropertyQosPolicy *discoveryProperties, REDAWorker *worker);
// The same for participant discovery plug-ins.
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_load_participant_discovery_plugins(
    DDS_DomainParticipantConfigurator *self, DDS_DomainParticipant *participant,
    const DDS_PropertyQosPolicy *discoveryProperties, REDAWorker *worker);
// For finalize: every loaded plug-in, endpoint slots last to first, then participant slots last to
// first: its delete_plugin, then its library closed, then its slots emptied.
void DDS_DomainParticipantConfigurator_cleanup_discovery_plugins(DDS_DomainParticipantConfigurator *self);
// For disable: the same, for the plug-ins that were never registered only.
void DDS_DomainParticipantConfigurator_cleanup_unregistered_discovery_plugins(DDS_DomainParticipantConfigurator *self);
