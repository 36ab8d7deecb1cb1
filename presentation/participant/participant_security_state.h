// The participant's own security settings and tokens, the decoding of protected messages and
// submessages received from remote participants, and the participant's trusted state (session
// epoch and nonce and the hash of its own discovery data) handed to the security plug-ins.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "presentation/participant/participant_core.h"

int PRESParticipant_getSecurity(const PRESParticipant *me, PRESParticipantSecurity *security);
PRESIdentityToken *PRESParticipant_getIdentityToken(PRESParticipant *me);
PRESPermissionsToken *PRESParticipant_getPermissionsToken(PRESParticipant *me);
int PRESParticipant_isAuthenticationEnabled(const PRESParticipant *me);
int PRESParticipant_areUnauthenticatedParticipantsAllowed(const PRESParticipant *me);
int PRESParticipant_isDiscoveryProtected(const PRESParticipant *me);
int PRESParticipant_isLivelinessProtected(const PRESParticipant *me);
int PRESParticipant_isParticipantDiscoveryStateless(const PRESParticipant *me);
int PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(const PRESParticipant *me);
int PRESParticipant_isReceivedDiscoveryProtectionDisabled(const PRESParticipant *me);

// Turns a protected message (wholeMessage non-zero) or submessage from the remote participant
// with the given prefix back into plain form. 1 decoded; 0 dropped, with plainBuffer->length 0.
int PRESParticipant_decode(PRESParticipant *me, REDABuffer *plainBuffer, const REDABuffer *encodedBuffer,
                           int wholeMessage, const MIGRtpsGuidPrefix *remoteParticipantId, REDAWorker *worker);
// Serializes the participant's discovery data through the discovery forwarder into a buffer that
// only grows. Without a forwarder it succeeds and leaves the buffer alone.
int PRESParticipant_serializeParticipantBuiltinTopicData(PRESParticipant *me,
                                                         PRESParticipantSerializedData *serialized,
                                                         const MIGRtpsGuid *guid,
                                                         const PRESParticipantParameter *data, int littleEndian);
int PRESParticipant_updateTrustedState(PRESParticipant *me);
