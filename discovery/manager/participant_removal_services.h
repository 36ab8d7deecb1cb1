// The services through which a participant discovery plug-in reports that a remote participant it
// asserted is gone: removal drops it, with its remote endpoints, for every plug-in at once;
// unregistration withdraws the calling plug-in's assertion and tears the participant down when no
// plug-in asserts it any longer. Each for one GUID or for every participant under one cookie; the
// inner forms run on a cursor already positioned on the record, its read-write area under
// modification.
#pragma once

#include "containers/cursor.h"
#include "containers/worker.h"
#include "discovery/manager/remote_participants.h"
#include "rtps/guid.h"

struct DISCParticipantDiscoveryPlugin;
struct DISCPluginManager;
struct DISCCookieHandle;

int DISCParticipantDiscoveryPlugin_removeRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                           const MIGRtpsGuid *guid,
                                                           const DISCDiscoveredBy *discoveredBy,
                                                           const DISCParticipantSourceInfo *sourceInfo,
                                                           REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                               const MIGRtpsGuid *guid,
                                                               const DISCDiscoveredBy *discoveredBy,
                                                               const DISCParticipantSourceInfo *sourceInfo,
                                                               REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_removeRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *me,
                                                                    int *failReason,
                                                                    const DISCCookieHandle *cookieHandle,
                                                                    const DISCDiscoveredBy *discoveredBy,
                                                                    const DISCParticipantSourceInfo *sourceInfo,
                                                                    REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantsByCookie(DISCParticipantDiscoveryPlugin *me,
                                                                        int *failReason,
                                                                        const DISCCookieHandle *cookieHandle,
                                                                        const DISCDiscoveredBy *discoveredBy,
                                                                        const DISCParticipantSourceInfo *sourceInfo,
                                                                        REDAWorker *worker);
// Inner forms: cursor positioned on the record of guid, remoteParticipantRW under modification.
// The removal does not write failReason; the unregistration sets it to 1 and writes lastReleased
// (may be null) on every way out.
int DISCParticipantDiscoveryPlugin_removeRemoteParticipantI(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                            const MIGRtpsGuid *guid, REDACursor *cursor,
                                                            DISCRemoteParticipantRW *remoteParticipantRW,
                                                            const DISCDiscoveredBy *discoveredBy,
                                                            const DISCParticipantSourceInfo *sourceInfo,
                                                            int notifyBuiltinReader, REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_unregisterRemoteParticipantI(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                                int *lastReleased, const MIGRtpsGuid *guid,
                                                                REDACursor *cursor,
                                                                DISCRemoteParticipantRW *remoteParticipantRW,
                                                                const DISCDiscoveredBy *discoveredBy,
                                                                const DISCParticipantSourceInfo *sourceInfo,
                                                                REDAWorker *worker);
// The presentation participant removed the remote participant of guid on its own (its lease ran
// out): every endpoint plug-in offered it hears of it, the built-in participant reader gets its
// dispose, the participant plug-ins' cookie entries go back and the manager's record goes. Nothing when there is no record, or while the services above
// remove it themselves.
void DISCPluginManager_forgetRemoteParticipant(DISCPluginManager *me, const MIGRtpsGuid *guid, REDAWorker *worker);
