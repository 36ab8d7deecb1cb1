// The crypto state of a new match: registering the remote endpoint against the local one with the
// security plug-ins, applying crypto tokens the remote side sent before the match existed, and
// sending the local endpoint's own tokens over the participant's security channel (one message per
// channel of a local writer). Without security plug-ins there is nothing to do. The per-channel
// crypto nodes of a match are handed to the protocol services with getInterceptorNodes.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/participant/participant_types.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/local_endpoint.h"
#include "presentation/service/records/match_record.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

// Security-channel message kinds of crypto tokens.
constexpr int32_t PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS = 4;  // "dds.sec.datawriter_crypto_tokens"
constexpr int32_t PRES_SECURITY_MESSAGE_DATAREADER_CRYPTO_TOKENS = 5;  // "dds.sec.datareader_crypto_tokens"

// The result code of a pending-match look-up that found no tokens.
constexpr int32_t PRES_RETCODE_NO_PENDING_MATCH = 0x020D1008;

// The security fields of a writer-side or reader-side match record's read-write area.
struct PRESPsServiceMatchSecurity {
  PRESSecurityChannelSample **cryptoTokensSample;
  int32_t *remoteCryptoTokensSet;
  PRESInterceptorHandleState *interceptorHandleState;
};

inline PRESPsServiceMatchSecurity PRESPsServiceWrrRW_getMatchSecurity(PRESPsServiceWrrRW *rw) {
  return {&rw->cryptoTokensSample, &rw->remoteCryptoTokensSet, &rw->_interceptorHandleState};
}
inline PRESPsServiceMatchSecurity PRESPsServiceRrwRW_getMatchSecurity(PRESPsServiceRrwRW *rw) {
  return {&rw->cryptoTokensSample, &rw->remoteCryptoTokensSet, &rw->_interceptorHandleState};
}

// What the pending-match table needs to apply stored remote tokens to a new match.
struct PRESPsServicePendingMatchProcessingData {
  int32_t localEndpointKind;  // MIG_RTPS_RW_TYPE_WRITER or MIG_RTPS_RW_TYPE_READER
  PRESSecurityHandle localCryptoHandle;
  PRESSecurityHandle remoteCryptoHandle;
};

// Applies and drops the tokens stored for the pair before its match existed: 1 when they were
// applied; 0 with PRES_RETCODE_NO_PENDING_MATCH in resultCode when none were stored; 0 on failure.
int PRESPsService_removePendingMatch(PRESPsService *me, const PRESPsServiceMatchingKey *key,
                                     const PRESPsServicePendingMatchProcessingData *data, int32_t *resultCode,
                                     REDAWorker *worker);

// The security of a new match of the local endpoint (key: the remote GUID and the local object
// id): 1 when it is in place, or when the participant has no security plug-ins; 0 after a failure,
// which leaves no partial state. remoteIsProtected is 1 when the remote endpoint's attribute mask
// has any of 0x4, 0x8, 0x10. channelCountOrIndex is a local writer's channel count, or for a local
// reader the remote writer's channel index of this match.
int PRESPsService_assertMatchSecurity(PRESPsService *me, const PRESLocalEndpointSecurity *localEndpoint,
                                      int remoteIsProtected, const PRESPsServiceMatchingKey *key,
                                      int32_t channelCountOrIndex, const PRESPsServiceMatchSecurity *match,
                                      REDAWorker *worker);

// The storage of the event that sends one token message of a new match: the tracked copy of the
// filled message, which the event owns until it gives it back, its kind, the destination
// participant and the two endpoints' object ids (the local one's prefix is the participant's).
// The tokens cannot be written where the match is made: the matching code holds its cursors on
// the remote-endpoint tables there, and the security channel's writer starts them again.
struct PRESPsServiceSendCryptoTokensEventStorage {
  PRESSecurityChannelSample *trackedSample;
  int32_t messageKind;
  MIGRtpsGuidPrefix destination;
  uint32_t localObjectId;
  uint32_t remoteObjectId;
};

// Writes the event's token message to the destination participant through the security channel
// and gives the copy back; a failed write is logged. Runs once.
int32_t PRESPsService_onSendEndpointCryptoTokensEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                      QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                      const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                      QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);

// The crypto nodes of channel i of a match into the receivers a protocol service keeps for the
// remote endpoint: the directed endpoint and participant nodes, then the matched ones. A slot
// whose node array is absent keeps its value.
void PRESPsService_getInterceptorNodes(const PRESInterceptorHandleState *state,
                                       MIGGeneratorRemoteEndpointReceivers *destination, int32_t channelIndex);
