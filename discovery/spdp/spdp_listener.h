// The participant-discovery listener of the simple participant discovery plug-in: the functions of
// the ten-slot table the plug-in registers with the plug-in manager. Through them the plug-in
// follows the local participant's life (enabled: its entities enabled and the first announcement
// written; changed: the changed announcement written; deleted: its announcement disposed and its
// entities, remote built-in endpoints, remote participants and cookies torn down) and the remote
// participants' (enabled or changed: their locators become destinations and they are announced
// to; removed: their locators leave the destination list).
//
// Slot 0 (the cookie-value compare) is DISCListenerStorage_compare. Each callback checks its
// arguments ("!precondition: %s") and returns without effect when one is missing.
#pragma once

#include <cstdint>

#include "discovery/manager/plugin_manager.h"
#include "rtps/guid.h"

struct REDAWorker;

// Slot 1: the built-in endpoints of participant discovery, 0x3, with 0x180 for an EDS client.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    uint32_t *builtinEndpoints, void *listenerStorage, REDAWorker *worker);
// Slot 2: the enable sequence (topics, groups, announcer and detector, EDS client endpoints, the
// enabled flag, the first announcement and its repeats).
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *listenerStorage,
    REDAWorker *worker);
// Slot 3: a remote participant enabled: its locators become destinations, it is announced to.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo *remoteParticipantInfo,
    void *listenerStorage, REDAWorker *worker);
// Slot 4: the changed announcement written ("plugin not enabled" before the plug-in is enabled).
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *listenerStorage,
    REDAWorker *worker);
// Slot 5: a remote participant changed: its old locators lose their reference, then it is handled
// as discovered with its new data. discoveredBy is not read.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterRemoteParticipantChanged(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCBuiltinTopicParticipantData *oldData,
    const DISCDiscoveredBy *discoveredBy, void *listenerStorage,
    REDAWorker *worker);
// Slot 6: nothing.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantIgnored(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, void *listenerStorage, REDAWorker *worker);
// Slot 7: a remote participant about to be removed (lease expired, disposed, ignored): its
// locators leave the destination list.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeRemoteParticipantRemoved(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, const PRESMulticastLocatorQosPolicy *metatrafficMulticastLocator,
    const PRESLocatorQosPolicy *metatrafficUnicastLocator, void *listenerStorage,
    REDAWorker *worker);
// Slot 8: the teardown sequence; every step runs even when an earlier one failed.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, void *listenerStorage, REDAWorker *worker);
// Slot 9: nothing.
void DISCSimpleParticipantDiscoveryPluginPDFListener_onAfterLocalParticipantDeleted(
    DISCParticipantDiscoveryPluginPDFListener *listener, DISCParticipantDiscoveryPlugin *plugin,
    const MIGRtpsGuid *guid, void *listenerStorage, REDAWorker *worker);
