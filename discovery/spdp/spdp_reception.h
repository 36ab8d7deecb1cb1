// Receiving participant announcements: the detector's listener (announcements on
// "DISCParticipant"), the participant-proxy reader's listener (announcements relayed by a
// participant-announcement server to an EDS client, on "DISCParticipantProxy"), and the
// participant-state message with which an EDS client tells that server it accepted a relayed
// participant.
//
// Both listeners run on the receive thread that stored the samples; they take every sample, report
// each accepted participant to the participant layer through the participant plug-in services
// (assert, remove, unregister), assert or remove the remote built-in endpoints that let the local
// built-in readers match the remote participant's writers, and give the loan back.
#pragma once

#include <cstdint>

#include "platform/log.h"
#include "rtps/guid.h"

struct DISCSimpleParticipantDiscoveryPlugin;
struct PRESPsReader;
struct PRESPsReaderListener;
struct REDAWorker;

// Messages the listener's teardown shares (discovery module, participant discovery).
extern const QEXLogMessage DISCLog_SPDP_REMOVE_REMOTE_PARTICIPANT;  // 0x020C2016 "!remove remote participant"

// The five option words handed to every plug-in service call: the third is 0 on the announcement
// channel and 1 on the proxy channel.
constexpr int32_t DISC_SPDP_PLUGIN_OPTION_ANNOUNCEMENT_CHANNEL = 0;
constexpr int32_t DISC_SPDP_PLUGIN_OPTION_PROXY_CHANNEL = 1;

// The default sample limit per remote writer of the proxy channel, and its ceiling.
constexpr int32_t DISC_SPDP_PROXY_SAMPLES_PER_REMOTE_WRITER_MAX = 256;

// The detector's data-available callback; listener is the plug-in's detector listener record
// (DISCSimpleParticipantDiscoveryPluginReaderListener), whose data is the plug-in.
void DISCSimpleParticipantDiscoveryPluginReaderListener_onDataAvailable(PRESPsReaderListener *listener,
                                                                        PRESPsReader *reader, REDAWorker *worker);
// The detector's liveliness-updated callback (status: the GUID of the remote writer that showed
// activity). A repeated announcement carries the sequence number already received, so it is not
// delivered as data; its announcer's activity still stamps the remote participant's liveliness,
// as an announcement does.
void DISCSimpleParticipantDiscoveryPluginReaderListener_onLivelinessUpdated(PRESPsReaderListener *listener,
                                                                           PRESPsReader *reader, const void *status,
                                                                           REDAWorker *worker);
// The proxy reader's data-available callback; listener is the plug-in's proxy reader listener
// record.
void DISCSimpleParticipantDiscoveryPlugin_participantProxyReaderListenerOnDataAvailable(
    PRESPsReaderListener *listener, PRESPsReader *reader, REDAWorker *worker);
// Writes one participant-state message (accepted, from the local participant, about guid) on the
// state writer; 1 on success, 0 on failure.
int DISCSimpleParticipantDiscoveryPlugin_signalPAServerAccepted(DISCSimpleParticipantDiscoveryPlugin *me,
                                                               const MIGRtpsGuid *guid, REDAWorker *worker);
