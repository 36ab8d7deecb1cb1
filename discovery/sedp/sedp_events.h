// The endpoint discovery listener of the simple endpoint discovery plug-in: what it does when the
// local participant is about to be enabled, enabled or deleted, when a remote participant is
// enabled, unregistered or deleted, and when a local writer or reader is enabled, changed or
// deleted. With these events it switches its built-in entities on and off, connects its
// announcers and detectors to the remote participants' built-in endpoints, and publishes the local
// participant's publications and subscriptions on its announcers. Every slot finds the plug-in
// through the listener's listenerData; the plug-in manager is the only caller.
#pragma once

#include <cstdint>

#include "discovery/manager/plugin_manager.h"

struct DISCSimpleEndpointDiscoveryPlugin;

// The slots in table order (slot 0 is DISCListenerStorage_compare, the 32 octets compared).
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    uint32_t *builtinEndpoints, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeLocalParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    void *listenerStorage, REDAWorker *worker);
// 1: accepted (its built-in endpoints asserted, or none to assert); 0: rejected;
// DISC_EDP_LISTENER_RESULT_FAILED: an assertion failed, to be offered again.
int DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterRemoteParticipantEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicParticipantData *data, const DISCRemoteParticipantInfo *remoteParticipantInfo,
    void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantUnregistered(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int accepted, int lastAsserterGone, const DISCDiscoveredBy *discoveredBy, void *listenerStorage,
    REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onBeforeRemoteParticipantDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int accepted, const DISCDiscoveredBy *discoveredBy, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicPublicationData *data, int protectedFlag, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterChanged(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicPublicationData *data, int protectedFlag, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalWriterDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int protectedFlag, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderEnabled(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderChanged(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin,
    const DISCBuiltinTopicSubscriptionData *data, int protectedFlag, void *listenerStorage, REDAWorker *worker);
void DISCSimpleEndpointDiscoveryPluginPDFListener_onAfterLocalReaderDeleted(
    DISCEndpointDiscoveryPluginPDFListener *listener, DISCEndpointDiscoveryPlugin *plugin, const MIGRtpsGuid *guid,
    int protectedFlag, void *listenerStorage, REDAWorker *worker);

// Fills the table with the slots above and listenerData with the plug-in.
void DISCSimpleEndpointDiscoveryPluginPDFListener_fill(DISCEndpointDiscoveryPluginPDFListener *listener,
                                                       DISCSimpleEndpointDiscoveryPlugin *plugin);

// The number of samples a local detector keeps per remote announcer, from the detector's maximum
// samples per remote writer: 0 to 256; unlimited (negative) or above 256 gives 256.
int32_t DISCSimpleEndpointDiscoveryPlugin_samplesPerRemoteAnnouncer(int32_t maxSamplesPerRemoteWriter);
