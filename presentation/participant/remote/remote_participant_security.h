// The security decisions on a remote participant: its initial security state when discovery
// reports it (authentication off, an unauthenticated participant allowed or denied, a handshake to
// begin, or already authenticated), its authorization by the access-control plug-in with the
// crypto handle node that the record and the service share, the step after a pending or renewed
// authorization completes, and the checks the service makes through the participant for remote
// endpoints and secured matches, with the node arrays of a match's crypto sessions.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/match_record.h"
#include "rtps/guid.h"

// The kind of an endpoint by the low six bits of its entity id's last octet: 2 or 3 a writer; 4,
// 7, 0x3C or 0x3D a reader; anything else neither. Bit 0x80 marks a built-in endpoint.
constexpr int32_t MIG_RTPS_RW_TYPE_UNKNOWN = 0;
constexpr int32_t MIG_RTPS_RW_TYPE_READER = 1;
constexpr int32_t MIG_RTPS_RW_TYPE_WRITER = 2;
int32_t PRESParticipant_getEndpointType(uint32_t objectId);
bool PRESParticipant_isBuiltinEndpoint(uint32_t objectId);

// The entity id of a participant in a GUID.
constexpr uint32_t PRES_PARTICIPANT_ENTITY_ID = 0x000001C1;

// The security lines about a remote participant: the local and the remote GUID prefix words, then
// the text, at the given level.
extern const QEXLogMessage PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs;            // "... security: %s"
extern const QEXLogMessage PRESLog_REMOTE_SECURITY_FUNCTION_FAILURE_xxxxxxs;  // "... !security function %s"
void PRESParticipant_logRemoteSecurity(const PRESParticipant *me, uint32_t level, const char *method,
                                       const QEXLogMessage *message, const MIGRtpsGuidPrefix *remote,
                                       const char *text);

// What the handshake is given of the local participant's discovery data: the form the trusted state
// was computed from.
const PRESParticipantSerializedData *PRESParticipant_getLocalSerializedParticipantData(const PRESParticipant *me);

// Fills security (the primary record, or with primarySecurity given the secondary one of a
// re-authentication) for the remote participant; the outcome is security->state.
void PRESParticipant_getRemoteParticipantInitialSecurityState(
    PRESParticipant *me, PRESRemoteParticipantSecurity *security, const PRESRemoteParticipantSecurity *primarySecurity,
    const REDAWeakReference *remoteParticipantWR, const PRESParticipantParameter *participantParameter,
    const PRESTrustedState *trustedState, const MIGRtpsGuidPrefix *remoteParticipantId,
    const void *receivedAuthRequestMessage, REDAWorker *worker);
// Admits a participant without authentication (state 5), telling the security log.
void PRESParticipant_allowUnauthenticatedRemoteParticipant(PRESParticipant *me, PRESRemoteParticipantSecurity *security,
                                                           const MIGRtpsGuidPrefix *remoteParticipantId);
// Authorizes an authenticated participant: state 7 (authorized), 6 (denied) or 3 (the trusted state
// does not verify, or its crypto handle node cannot be had).
void PRESParticipant_authorizeRemoteParticipant(PRESParticipant *me, PRESRemoteParticipantSecurity *security,
                                                const PRESParticipantParameter *participantParameter,
                                                const PRESTrustedState *trustedState,
                                                const MIGRtpsGuidPrefix *remoteParticipantId);
// After a pending or renewed authorization succeeded: a renewal (isSecondary) replaces the primary
// record by the secondary one and drops the participant's endpoints first; then the participant is
// made known to the built-in channels, its crypto tokens are sent when asked, and discovery is
// told. 1 when discovery took the participant.
int PRESParticipant_onAfterExistingRemoteParticipantAuthorized(
    PRESParticipant *me, const MIGRtpsGuidPrefix *localParticipantId, const MIGRtpsGuidPrefix *remoteParticipantId,
    const REDAWeakReference *remoteParticipantWR, const PRESParticipantParameter *participantParameter,
    int sendCryptoTokens, int isSecondary, REDAWorker *worker);

// The crypto handle node of the remote participant's primary security record, or null (also for
// an unknown participant). 0 on a table failure.
int PRESParticipant_getRemoteParticipantInterceptorHandleNodePt(PRESParticipant *me,
                                                                PRESRemoteParticipantInterceptorHandleNode **node,
                                                                const MIGRtpsGuidPrefix *remoteParticipantId,
                                                                REDAWorker *worker);
// Whether access control lets a remote endpoint (a PRESPsRemoteWriterProperty or
// PRESPsRemoteReaderProperty by the GUID's kind) be asserted.
int PRESParticipant_checkRemoteEndpoint(PRESParticipant *me, const MIGRtpsGuid *remoteEndpointGuid,
                                        const void *remoteEndpointProperty, REDAWorker *worker);
// The security attribute mask of an endpoint (0 with authentication off).
int PRESParticipant_getEndpointSecAttributes(PRESParticipant *me, uint32_t *attributeMask,
                                             const MIGRtpsGuid *endpointGuid, const char *topicName,
                                             REDAWorker *worker);
// The security of a new match of a local endpoint and a remote one: the match permission, the
// crypto registration of the remote endpoint and the node arrays of its sessions.
int PRESParticipant_processMatchedRemoteEndpointSecurity(PRESParticipant *me, PRESInterceptorHandleState *state,
                                                         uint32_t localEndpointObjectId,
                                                         const MIGRtpsGuid *remoteEndpointGuid,
                                                         const PRESLocalEndpointSecurity *localEndpointSecurity,
                                                         int remoteProtected, int32_t sessionCount, REDAWorker *worker);
// One node array of a match for sessionCount sessions (1 to PRES_MAX_MATCH_SESSION_COUNT): the
// preallocated array for up to two, a zeroed heap array beyond, which the match's owner frees. An
// array already set stays.
int PRESInterceptorHandleState_assertNodeArray(MIGInterceptorHandleNode **arrayOut, int32_t sessionCount,
                                               MIGInterceptorHandleNode *preallocatedArray);
