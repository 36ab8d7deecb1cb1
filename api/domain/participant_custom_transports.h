// Custom transport plug-ins named by the participant's transport properties: the entries of
// "dds.transport.load_plugins", each a property prefix whose properties say where the plug-in's
// create function is (a library and a symbol, or an address set in code) and how it is installed
// (aliases, network address). An entry under "dds.transport.UDPv4", ".UDPv6" or ".shmem" makes one
// more instance of that built-in transport. The configurator loads them while the participant is
// enabled and owns them, with their libraries, until it cleans them up.
#pragma once

#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_types.h"

struct DDS_DomainParticipant;
struct DDS_DomainParticipantConfigurator;
struct REDAWorker;
struct ZOVA_Transport_Plugin;

// The most entries of "dds.transport.load_plugins" that are loaded.
constexpr int DDS_DOMAIN_PARTICIPANT_CUSTOM_TRANSPORT_MAX = 8;

// Loads and registers every plug-in the list names into the configurator's slots (slot i for
// entry i). OK when the list is absent; ERROR when an entry's create function, library, symbol,
// network address, creation or registration fails; the code of a failed property step otherwise.
// Plug-ins made before a failure stay in their slots (cleanup removes them).
DDS_ReturnCode_t DDS_DomainParticipantConfigurator_setup_custom_transports(DDS_DomainParticipantConfigurator *self,
                                                                         DDS_DomainParticipant *participant,
                                                                         DDS_Long receiver_pool_buffer_size,
                                                                         const DDS_PropertyQosPolicy *transport_properties,
                                                                         REDAWorker *worker);

// Uninstalls and deletes the given plug-in (null: every one), last slot first, and closes its
// library.
void DDS_DomainParticipantConfigurator_cleanup_custom_transports(DDS_DomainParticipantConfigurator *self,
                                                                 ZOVA_Transport_Plugin *plugin, REDAWorker *worker);
