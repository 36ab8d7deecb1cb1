// The services through which a participant discovery plug-in reports what it learns: asserting a
// remote participant (the manager's record, the built-in participant reader, the presentation
// participant, the participant and endpoint plug-ins' listeners, the plug-in's cookie), the check
// of a participant announcement's signature, the plug-in's cookies, its user-data slot and the
// accessors of its manager's participant, domain and table area. Removal and unregistration are
// in participant_removal_services.h.
//
// Results are integer booleans. A fail reason, when given, is set to 1 on entry and changed only
// to 3 when the reported participant is the local one.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "discovery/manager/remote_participants.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_core.h"
#include "presentation/values/sample_signature.h"
#include "rtps/guid.h"

struct DISCParticipantDiscoveryPlugin;
struct DISCCookieHandle;

// The fail reason of a report about the local participant itself.
constexpr int DISC_FAIL_REASON_OWN_PARTICIPANT = 3;
// The fail reason of a new participant refused at a full remote-participant table (the manager's or
// the participant's): the refusal is logged, rate-limited, where the table is.
constexpr int DISC_FAIL_REASON_TABLE_FULL = 6;

// The kinds of a received announcement handed to the signature check.
constexpr int32_t DISC_SAMPLE_KIND_DATA = 1;
constexpr int32_t DISC_SAMPLE_KIND_DISPOSED = 2;
constexpr int32_t DISC_SAMPLE_KIND_UNREGISTERED = 4;

int DISCParticipantDiscoveryPlugin_assertRemoteParticipant(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                           int *ignored,
                                                           const DISCBuiltinTopicParticipantData *participantData,
                                                           const DISCDiscoveredBy *discoveredBy,
                                                           const DISCCookieHandle *cookieHandle,
                                                           const DISCParticipantSourceInfo *sourceInfo,
                                                           REDAWorker *worker);
// 1 when the announcement may be used; sampleKind is one of DISC_SAMPLE_KIND_*.
int DISCParticipantDiscoveryPlugin_verifyRemoteParticipantDiscoverySampleSignatureI(
    DISCParticipantDiscoveryPlugin *me, const MIGRtpsGuid *guid, const PRESSampleHash *sampleHash,
    const PRESSampleSignature *signature, int32_t sampleKind, REDAWorker *worker);

// The plug-in's cookies, through the manager's cookie operations with its participant-plug-in
// cursor; cookieValue is the plug-in's 32-octet value. Results and fail reasons are the manager's.
int DISCParticipantDiscoveryPlugin_assertCookie(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                DISCCookieHandle *cookieHandle, const void *cookieValue,
                                                REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_removeCookie(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                DISCCookieHandle *cookieHandle, REDAWorker *worker);
int DISCParticipantDiscoveryPlugin_removeCookieByValue(DISCParticipantDiscoveryPlugin *me, int *failReason,
                                                       const void *cookieValue, REDAWorker *worker);

// Accessors: the local domain id (-1 for a null handle), the manager's presentation participant and
// table area (null for a null handle), and the handle's user-data slot.
int32_t DISCParticipantDiscoveryPlugin_getDomainId(DISCParticipantDiscoveryPlugin *me);
PRESParticipant *DISCParticipantDiscoveryPlugin_getParticipant(DISCParticipantDiscoveryPlugin *me);
REDAExclusiveArea *DISCParticipantDiscoveryPlugin_getTableEa(DISCParticipantDiscoveryPlugin *me);
void *DISCParticipantDiscoveryPlugin_getUserData(DISCParticipantDiscoveryPlugin *me);
void DISCParticipantDiscoveryPlugin_setUserData(DISCParticipantDiscoveryPlugin *me, void *userData);

// The presentation participant's check of a signed participant announcement against the remote
// participant's security state (built with the security layer): 1 to process the sample, 0 to drop.
int PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(PRESParticipant *me,
                                                                     const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                                     const PRESSampleSignature *signature,
                                                                     int32_t statusInfo,
                                                                     const PRESSampleHash *sampleHash,
                                                                     REDAWorker *worker);
