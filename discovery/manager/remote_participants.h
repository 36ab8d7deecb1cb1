// The plug-in manager's record of one remote participant (the read-write area of a
// "DISC_RemoteParticipants" record): which participant plug-ins assert it and under which cookie
// entries, which endpoint plug-ins were offered it on each one's behalf and what they answered,
// the two gates of endpoint discovery (resumption and authentication) and the copy of its data
// kept while it waits for resumption. Also the manager's operations on these records: offering a
// participant to the participant and endpoint plug-ins, keeping its data, the record finalizer,
// the authentication and ignore callbacks of the presentation participant, resumption, and the
// removal of a remote participant's endpoints.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "discovery/data/participant_data.h"
#include "platform/ntp_time.h"
#include "rtps/guid.h"

struct DISCPluginManager;
struct DISCParticipantDiscoveryPlugin;
struct DISCCookieAssertedEntity;
struct PRESLocalParticipantConfigListener;

// The most participant and endpoint discovery plug-ins one manager holds.
constexpr int DISC_REMOTE_PARTICIPANT_PLUGIN_MAX = 8;

// Five words a participant discovery plug-in gives with each report: how it learned of the
// participant. Stored with the participant and handed to every listener; a first word 0 is none.
struct DISCParticipantSourceInfo {
  int32_t value[5];
};

// The origin of a discovery report: the writer of the announcement and its source time (zero: none).
struct DISCDiscoveredBy {
  MIGRtpsGuid writerGuid;
  QEXNtpTime sourceTimestamp;
};

// The read-only area of a remote participant's record: three words, {0, -1, 0} when made.
struct DISCRemoteParticipantRO {
  int32_t value[3];
};
constexpr DISCRemoteParticipantRO DISC_REMOTE_PARTICIPANT_RO_DEFAULT = {{0, -1, 0}};

// What an endpoint plug-in's onAfterRemoteParticipantEnabled answers when it could not take the
// participant for a reason that may pass (a built-in endpoint that could not be made), as opposed
// to 0, a rejection: the manager stores it as not accepted and offers the participant again at its
// next assertion.
constexpr int32_t DISC_EDP_LISTENER_RESULT_FAILED = -1;

// The record is compared octet by octet: it lives only in the table's zeroed areas (or in a copy
// made with memset), so its padding is always zero.
struct DISCRemoteParticipantRW {
  int32_t _assertSerial;     // 0 until the record is initialized by its first successful assertion
  int32_t _numPdpAsserters;
  int32_t _pdpAsserted[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];
  DISCCookieAssertedEntity *_pdpAssertedEntity[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];  // cleared by cookie removal
  int32_t _pid800EValue;
  int32_t _numActivatedEdpPlugins[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];
  int32_t _edpListenerResult[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX][DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];
  // Per participant plug-in: 1 when an endpoint plug-in offered on its behalf answered
  // DISC_EDP_LISTENER_RESULT_FAILED; the next assertion by that plug-in offers again.
  int32_t _edpOfferFailed[DISC_REMOTE_PARTICIPANT_PLUGIN_MAX];
  int32_t _ignored;
  int32_t _endpointDiscoveryEnabled;
  int32_t _pendingAuthentication;
  uint32_t _builtinEndpointMask;  // the endpoint set last asserted
  int32_t _hasIdentityToken;      // whether the last assertion carried an identity token
  // 1 while the discovery services remove the participant: the presentation participant's removal
  // callback, which they cause, leaves the record to them.
  int32_t _removing;
  DISCBuiltinTopicParticipantData _participantData;  // parameter: the kept copy, or null
  DISCParticipantSourceInfo _sourceInfo;
};

// Calls onAfterRemoteParticipantEnabled of every participant plug-in. 1, or 0 on a bad argument.
int DISCPluginManager_activatePdpListenersForRemoteParticipant(DISCPluginManager *me,
                                                               const DISCBuiltinTopicParticipantData *participantData,
                                                               const DISCParticipantSourceInfo *remoteParticipantInfo,
                                                               REDAWorker *worker);
// Offers the participant to the endpoint plug-ins on behalf of the participant plug-in pdp, up to
// the redundancy level, storing their answers in the record. 1 also when a gate is closed.
int DISCPluginManager_activateEdpListenersForRemoteParticipant(
    DISCPluginManager *me, DISCParticipantDiscoveryPlugin *pdp, DISCRemoteParticipantRW *remoteParticipantRW,
    const DISCBuiltinTopicParticipantData *participantData, const DISCParticipantSourceInfo *remoteParticipantInfo,
    const QEXNtpTime *timestamp, REDAWorker *worker);
// Keeps a copy of the participant data in the record while endpoint discovery is not enabled for
// every participant. 1, or 0 when a buffer could not be had or the copy failed.
int DISCPluginManager_updateRemoteParticipantRW(DISCPluginManager *self, DISCRemoteParticipantRW *remoteParticipantRW,
                                                const DISCBuiltinTopicParticipantData *participantData);
// The record finalizer of "DISC_RemoteParticipants" (param: the manager): gives back the kept copy.
void DISCRemoteParticipantRW_finalize(void *param, void *key, void *readOnlyArea, void *readWriteArea,
                                      REDAWorker *worker);
// The presentation participant's callbacks (listener: the manager's configuration listener).
int DISCPluginManager_onAfterRemoteParticipantAuthenticated(PRESLocalParticipantConfigListener *listener,
                                                            const MIGRtpsGuid *guid,
                                                            const PRESParticipantParameter *participantParameter,
                                                            REDAWorker *worker);
void DISCPluginManager_onBeforeRemoteParticipantIgnored(PRESLocalParticipantConfigListener *listener,
                                                        const MIGRtpsGuid *guid, REDAWorker *worker);
// Opens the resumption gate of one remote participant and offers it to the endpoint plug-ins.
int DISCPluginManager_resumeEndpointDiscovery(DISCPluginManager *me, const MIGRtpsGuid *participantGuid,
                                              REDAWorker *worker);
// Unregisters every remote endpoint of the participant in the presentation participant and drops
// their records from "DISC_RemoteWriters" and "DISC_RemoteReaders".
int DISCPluginManager_unregisterRemoteEndpointsOfRemoteParticipant(DISCPluginManager *me, int *failReason,
                                                                   const MIGRtpsGuid *participantGuid,
                                                                   REDAWorker *worker);
