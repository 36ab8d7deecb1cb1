// The crypto state of a new match, and the hand-over of its per-channel crypto nodes.
#include "presentation/service/matching/match_security.h"

#include "platform/heap.h"
#include "platform/log.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/endpoint_crypto_tokens.h"
#include "presentation/service/channels/tracked_sample_event.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/matching/matching_events.h"

namespace {

// Sets up and tears down the crypto state of one endpoint match. The assert path registers the
// remote endpoint first, because the handle this yields is needed both to apply remote tokens that
// arrived early and to fill the local endpoint's own tokens. Token messages are not written on the
// spot: a tracked copy is posted with an event, and the event handler later writes it through the
// participant's security channel and gives it back. The removal path, which also serves as the
// undo of a failed assert, unlinks the per-channel nodes before it unregisters the remote
// endpoint.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr const char *METHOD = "PRESPsService_assertMatchSecurity";

// The participant's volatile-message-secure writer and reader: their matches need no token
// exchange of their own.
constexpr uint32_t VOLATILE_MESSAGE_SECURE_WRITER_OID = 0xFF0202C3u;
constexpr uint32_t VOLATILE_MESSAGE_SECURE_READER_OID = 0xFF0202C4u;
// Object ids of the channels of one writer lie this far apart.
constexpr uint32_t CHANNEL_OBJECT_ID_STEP = 256;

// The eight hex fields are two GUIDs of four words each, three for the prefix and one for the
// object id, so the arguments have to come local first, then remote, then the text.
const QEXLogMessage MATCH_SECURITY_NOTE_xxxxxxxxs = {
    QEXLog_makeId(M, 8, 0xD12),
    "[Local Participant: %x %x %x | Local Endpoint: %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "security: %s\n"};

void logPair(int level, const QEXLogMessage *message, const MIGRtpsGuid &local, const MIGRtpsGuid &remote,
             const char *what) {
  // The method name is fixed to the assert operation, so code that runs in the event or in removal
  // calls the underlying logger with its own name instead.
  PRESPsService_logEndpointPair(level, METHOD, message, local, remote, what);
}

// Shared by the two places where sending can fail: when the event is posted, and later when the
// event writes the message.
const char *sendFailureText(bool writer) {
  return writer ? "send datawriter crypto tokens" : "send datareader crypto tokens";
}

// Posts the event that writes the filled token message once the matching code has let go of its
// tables, with a tracked copy of the message.
bool postTokens(PRESPsService *me, PRESSecurityChannelSample *sample, int32_t kind, const MIGRtpsGuid &localGuid,
                const MIGRtpsGuid &remoteGuid) {
  // The lambda receives the tracked copy, not the caller's sample, and packs it with all that the
  // event needs to rebuild both GUIDs. The local prefix is left out because the handler reads it
  // from the participant again.
  return PRESPsService_postTrackedSampleEvent(
             me, &me->eventListeners.sendEndpointCryptoTokens, kind, sample, METHOD,
             [&](PRESSecurityChannelSample *copy) {
               return PRESPsServiceSendCryptoTokensEventStorage{copy, kind, remoteGuid.prefix, localGuid.objectId,
                                                                remoteGuid.objectId};
             }) != 0;
}

// Fills the sample with the local endpoint's tokens for the remote endpoint and has it sent there.
bool sendTokens(PRESPsService *me, PRESParticipant *participant, const PRESSecurityForwarder *forwarder,
                PRESSecurityChannelSample *sample, const PRESLocalEndpointSecurity *local,
                PRESSecurityHandle remoteCryptoHandle, const MIGRtpsGuid &localGuid, const MIGRtpsGuid &remoteGuid,
                bool writer) {
  // The forwarder holds this entry under another function type, so it is cast back to its real
  // signature before the call.
  const auto assertTokens = reinterpret_cast<PRESSecurityForwarder_AssertLocalEndpointInterceptorStateFunction>(
      forwarder->assertLocalEndpointInterceptorState);
  // A plug-in table without this entry counts as a failure, just like a call that returns false.
  // Nothing has been posted at this point, so the caller still holds the only sample to give back.
  if (assertTokens == nullptr ||
      !assertTokens(participant, sample, local->localCryptoHandle, remoteCryptoHandle, &localGuid, &remoteGuid)) {
    logPair(QEXLog_LEVEL_ERROR, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs, localGuid, remoteGuid,
            writer ? "assert local datawriter crypto tokens" : "assert local datareader crypto tokens");
    return false;
  }
  logPair(QEXLog_LEVEL_STATUS_REMOTE, &MATCH_SECURITY_NOTE_xxxxxxxxs, localGuid, remoteGuid,
          writer ? "sending datawriter crypto tokens" : "sending datareader crypto tokens");
  const int32_t kind =
      writer ? PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS : PRES_SECURITY_MESSAGE_DATAREADER_CRYPTO_TOKENS;
  // From a successful post on, the copy belongs to the event. The caller's sample is untouched by
  // that and can be refilled for the next channel.
  if (!postTokens(me, sample, kind, localGuid, remoteGuid)) {
    logPair(QEXLog_LEVEL_ERROR, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs, localGuid, remoteGuid,
            sendFailureText(writer));
    return false;
  }
  return true;
}

}  // namespace

int PRESPsService_assertMatchSecurity(PRESPsService *me, const PRESLocalEndpointSecurity *localEndpoint,
                                      int remoteIsProtected, const PRESPsServiceMatchingKey *key,
                                      int32_t channelCountOrIndex, const PRESPsServiceMatchSecurity *match,
                                      REDAWorker *worker) {
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localEndpoint == nullptr, "localEndpoint == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, key == nullptr, "matchingKey == ((void *)0)", return 0);
  // All three field pointers are dereferenced later without another check, so a partly filled
  // structure is refused here along with a null one.
  PRES_precondition(SUB, METHOD,
                    match == nullptr || match->cryptoTokensSample == nullptr ||
                        match->remoteCryptoTokensSet == nullptr || match->interceptorHandleState == nullptr,
                    "rwMatch == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESParticipant *participant = me->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "me->_participant == ((void *)0)", return 0);
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);
  const PRESSecurityForwarder *forwarder = security.forwarder;
  // Without security plug-ins the match counts as secured, and none of its fields is touched.
  if (forwarder == nullptr) return 1;

  const int32_t localEndpointKind = PRESParticipant_getEndpointType(key->localObjectId);
  PRES_precondition(SUB, METHOD, localEndpointKind == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "localEndpointKind == MIG_RTPS_RW_TYPE_UNKNOWN", return 0);
  // This flag selects the message kind, the meaning of channelCountOrIndex and the way the object
  // ids are shifted below.
  const bool writer = localEndpointKind == MIG_RTPS_RW_TYPE_WRITER;
  MIGRtpsGuid localGuid{};
  PRESParticipant_getGuid(participant, &localGuid);
  localGuid.objectId = key->localObjectId;
  // Taken as a copy because the reader branch moves the object id to the base writer, while the
  // key has to keep the id of the matched channel.
  MIGRtpsGuid remoteGuid = key->remoteGuid;
  // For a writer the argument is a count, for a reader an index. A writer passing 3 gets 3
  // channels; a reader passing 2 has a single channel here, and the 2 is used only to find the
  // remote writer's base id.
  const int32_t channelCount = writer ? channelCountOrIndex : 1;
  PRESInterceptorHandleState *state = match->interceptorHandleState;

  // Wrapped in a lambda so that each exit, good or bad, still passes through the return of the
  // sample and, on failure, through the undo.
  const bool ok = [&] {
    // This has to come first: the pending look-up and the token calls below read
    // remoteEndpointHandle from the state passed in here.
    if (!PRESParticipant_processMatchedRemoteEndpointSecurity(participant, state, key->localObjectId, &remoteGuid,
                                                              localEndpoint, remoteIsProtected, channelCount,
                                                              worker)) {
      logPair(QEXLog_LEVEL_ERROR, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs, localGuid, remoteGuid,
              "process matched remote endpoint security");
      return false;
    }
    // These two endpoints leave before the pending look-up and before a sample is fetched, with
    // the remote tokens already marked as set.
    if (key->localObjectId == VOLATILE_MESSAGE_SECURE_WRITER_OID ||
        key->localObjectId == VOLATILE_MESSAGE_SECURE_READER_OID) {
      *match->remoteCryptoTokensSet = 1;
      return true;
    }
    // Tokens the remote endpoint sent before this match existed.
    const PRESPsServicePendingMatchProcessingData pending = {localEndpointKind, localEndpoint->localCryptoHandle,
                                                             state->remoteEndpointHandle};
    // Starts as OK, so a look-up that returns 0 without giving a code is treated as a failure and
    // not as "no tokens stored".
    int32_t resultCode = PRES_RETCODE_OK;
    // Three outcomes: tokens applied, which sets the flag; none stored, which leaves the flag
    // alone and goes on, as the remote tokens may still arrive; any other code, which fails the
    // match.
    if (PRESPsService_removePendingMatch(me, key, &pending, &resultCode, worker)) {
      *match->remoteCryptoTokensSet = 1;
    } else if (resultCode != PRES_RETCODE_NO_PENDING_MATCH) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removePendingMatch");
      return false;
    }
    // Tested only after the pending look-up, so that stored remote tokens are applied even when
    // the local endpoint has none of its own to send.
    if (localEndpoint->localCryptoHandle == nullptr) return true;  // the local endpoint sends no tokens

    PRESSecurityChannel *channel = participant->_securityState.channel.load(std::memory_order_acquire);
    *match->cryptoTokensSample = PRESSecurityChannel_getSample(
        channel, writer ? PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS : PRES_SECURITY_MESSAGE_DATAREADER_CRYPTO_TOKENS,
        nullptr);
    if (*match->cryptoTokensSample == nullptr) {
      logPair(QEXLog_LEVEL_ERROR, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs, localGuid, remoteGuid,
              "get crypto tokens sample for security channel");
      return false;
    }
    if (writer) {
      // Kept apart because localGuid is overwritten on each pass, and the shift must start from
      // the first channel every time.
      const uint32_t baseObjectId = key->localObjectId;
      for (int32_t i = 0; i < channelCount; ++i) {
        // With a base of 0x80000003 and three channels the ids are 0x80000003, 0x80000103 and
        // 0x80000203. A step of 256 leaves the low byte, which holds the RTPS entity kind,
        // unchanged.
        localGuid.objectId = baseObjectId + static_cast<uint32_t>(i) * CHANNEL_OBJECT_ID_STEP;
        // One sample serves all channels: it is filled again on each pass, which works because
        // each posted event carries its own copy. The first failure ends the loop.
        if (!sendTokens(me, participant, forwarder, *match->cryptoTokensSample, localEndpoint,
                        state->remoteEndpointHandle, localGuid, remoteGuid, true)) {
          return false;
        }
      }
      return true;
    }
    // A reader's tokens go to the remote writer's base entity, whichever channel it matched.
    remoteGuid.objectId -= static_cast<uint32_t>(channelCountOrIndex) * CHANNEL_OBJECT_ID_STEP;
    return sendTokens(me, participant, forwarder, *match->cryptoTokensSample, localEndpoint,
                      state->remoteEndpointHandle, localGuid, remoteGuid, false);
  }();
  // The token messages went out as copies, so the match keeps no sample: one kept would only come
  // back with the match record, and removing a match gives none back.
  if (*match->cryptoTokensSample != nullptr) {
    PRESSecurityChannel *channel = participant->_securityState.channel.load(std::memory_order_acquire);
    // The kind must be the one the sample was fetched with. A failed return is logged but does not
    // change the result, and the field is cleared either way so that the sample cannot be returned
    // twice.
    if (!PRESSecurityChannel_returnSample(
            channel, *match->cryptoTokensSample,
            writer ? PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS : PRES_SECURITY_MESSAGE_DATAREADER_CRYPTO_TOKENS,
            worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "return crypto token message");
    }
    *match->cryptoTokensSample = nullptr;
  }
  if (ok) return 1;

  // Undo: the node arrays and the remote registration.
  const PRESPsServiceMatchingKey undoKey = {remoteGuid, key->localObjectId};
  // The GUIDs may have been shifted to another channel by now. That does no harm: removal uses
  // them for the log and for the entity kind, which the shift keeps, and finds what to release
  // through the state. The channel count must be the one used for the registration.
  if (!PRESPsService_removeMatchSecurity(me, &localGuid, &undoKey, state, channelCount, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeMatchSecurity");
  }
  return 0;
}

namespace {

// Writes the event's token message through the channel (while the service is enabled) and gives
// the tracked copy back.
void sendTrackedTokens(PRESPsService *me, PRESParticipant *participant, PRESSecurityChannel *channel,
                       const PRESPsServiceSendCryptoTokensEventStorage &s, const char *method, REDAWorker *worker) {
  const bool writer = s.messageKind == PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS;
  MIGRtpsGuid localGuid{};
  PRESParticipant_getGuid(participant, &localGuid);
  localGuid.objectId = s.localObjectId;
  const MIGRtpsGuid remoteGuid = {s.destination, s.remoteObjectId};
  // A disabled service skips the write without logging an error, since the first test already ends
  // the condition. The sample is still given back below.
  if (me->_enabled.load(std::memory_order_acquire) != 0 &&
      !PRESParticipant_writeOrChangeWriteEvent(participant, s.messageKind, &remoteGuid, nullptr, nullptr,
                                               s.trackedSample, 0, 1, 0, worker)) {
    PRESPsService_logEndpointPair(QEXLog_LEVEL_ERROR, method, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs,
                                  localGuid, remoteGuid, sendFailureText(writer));
  }
  // The event owns the copy until here, whatever happened before.
  if (!PRESSecurityChannel_returnTrackedSample(channel, s.trackedSample, s.messageKind)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "return crypto token message");
  }
}

}  // namespace

// Runs on the event generator after the matching code has finished. The time arguments are unused
// and each path returns 0, so a failed write is not tried again.
int32_t PRESPsService_onSendEndpointCryptoTokensEvent(QEXEventGeneratorListener *listener, QEXNtpTime * /*newTime*/,
                                                      QEXNtpTime * /*newSnooze*/, const QEXNtpTime * /*now*/,
                                                      const QEXNtpTime * /*time*/, const QEXNtpTime * /*snooze*/,
                                                      QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  constexpr const char *EVENT_METHOD = "PRESPsService_onSendEndpointCryptoTokensEvent";
  PRES_precondition(SUB, EVENT_METHOD, listener == nullptr, "listener == (0)", return 0);
  PRES_precondition(SUB, EVENT_METHOD, storage == nullptr, "storage == (0)", return 0);
  PRES_precondition(SUB, EVENT_METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESPsService *me = PRESPsServiceEventListener_getService(listener);
  PRES_precondition(SUB, EVENT_METHOD, me == nullptr || me->_participant == nullptr, "service == (0)", return 0);
  // The fields are taken out of the generic event storage by value, so the rest works on a local
  // structure.
  const auto s = PRESPsServiceEvent_fromStorage<PRESPsServiceSendCryptoTokensEventStorage>(storage);
  PRESParticipant *participant = me->_participant;
  // The channel is used inside the participant's area, in which it is detached before it goes: a
  // channel already gone gave every tracked copy back when it went.
  if (!PRESParticipant_enterArea(participant, worker, EVENT_METHOD)) return 0;
  PRESSecurityChannel *channel = participant->_securityState.channel.load(std::memory_order_acquire);
  if (channel != nullptr && s.trackedSample != nullptr) {
    sendTrackedTokens(me, participant, channel, s, EVENT_METHOD, worker);
  }
  PRESParticipant_leaveArea(participant, worker, EVENT_METHOD);
  return 0;
}

// Hands out pointers into the match's node arrays, so they are borrowed and must not be used after
// the match's security is removed. The range check uses the general session limit, not the length
// of this match's arrays, so the caller must pass an index below the match's own channel count.
void PRESPsService_getInterceptorNodes(const PRESInterceptorHandleState *state,
                                       MIGGeneratorRemoteEndpointReceivers *destination, int32_t channelIndex) {
  PRES_precondition(SUB, "PRESPsService_getInterceptorNodes",
                    state == nullptr || destination == nullptr || channelIndex < 0 ||
                        channelIndex >= PRES_MAX_MATCH_SESSION_COUNT,
                    "state == ((void *)0) || destination == ((void *)0) || channelIndex out of range", return);
  // The directed arrays fill the receiver's message slots and the matched arrays its all slots;
  // endpoint nodes go to the submessage slot and participant nodes to the message slot of each
  // pair.
  if (state->directedEndpointNodes != nullptr) {
    destination->messageSubmessageNode = &state->directedEndpointNodes[channelIndex];
  }
  if (state->directedParticipantNodes != nullptr) {
    destination->messageMessageNode = &state->directedParticipantNodes[channelIndex];
  }
  if (state->matchedEndpointNodes != nullptr) {
    destination->allSubmessageNode = &state->matchedEndpointNodes[channelIndex];
  }
  if (state->matchedParticipantNodes != nullptr) {
    destination->allMessageNode = &state->matchedParticipantNodes[channelIndex];
  }
}

namespace {

// Takes the nodes of one array off the lists they are in and gives a heap array back; the field
// is cleared.
void releaseNodeArray(MIGInterceptorHandleNode **array, MIGInterceptorHandleNode *preallocated, int32_t count) {
  // An absent array is skipped, and since the field is cleared at the end, a second call for the
  // same field does nothing.
  if (*array == nullptr) return;
  // The array embedded in the state has a fixed length, whatever the channel count. For a heap
  // array the caller's count is the only record of its length, so it must match the allocation.
  const int32_t nodes = *array == preallocated ? PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT : count;
  for (int32_t i = 0; i < nodes; ++i) {
    REDAInlineListNode &n = (*array)[i].node;
    // A node that was never linked has no list and is skipped. Linked ones have to come off before
    // the array is freed, or the list would keep pointers into released memory.
    if (n.inlineList != nullptr) REDAInlineList_removeNodeEA(n.inlineList, &n);
  }
  // Only a heap array is freed; the embedded one is part of the state and lives as long as it
  // does.
  if (*array != preallocated) QEXOsapiHeap_freeArray(*array);
  *array = nullptr;
}

}  // namespace

int PRESPsService_removeMatchSecurity(PRESPsService *service, const MIGRtpsGuid *localGuid,
                                      const PRESPsServiceMatchingKey *key, PRESInterceptorHandleState *state,
                                      int32_t channelCount, REDAWorker *worker) {
  const char *const REMOVE_METHOD = "PRESPsService_removeMatchSecurity";
  PRES_precondition(SUB, REMOVE_METHOD, service == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, REMOVE_METHOD, localGuid == nullptr, "localEndpointGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, REMOVE_METHOD, key == nullptr, "remoteEndpointGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, REMOVE_METHOD, state == nullptr, "rwMatch == ((void *)0)", return 0);
  PRES_precondition(SUB, REMOVE_METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESParticipant *participant = service->_participant;
  PRES_precondition(SUB, REMOVE_METHOD, participant == nullptr, "participant == ((void *)0)", return 0);
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);
  const PRESSecurityForwarder *forwarder = security.forwarder;
  if (forwarder == nullptr) return 1;
  const int32_t localKind = PRESParticipant_getEndpointType(localGuid->objectId);
  PRES_precondition(SUB, REMOVE_METHOD, localKind == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN", return 0);
  // The crypto-token sample of the match is given back by the caller, which holds the match's
  // read-write area; here go the node arrays and the remote endpoint's registration.
  const int32_t count = channelCount > 0 ? channelCount : 1;
  releaseNodeArray(&state->matchedParticipantNodes, state->matchedParticipantNodeArray, count);
  releaseNodeArray(&state->directedParticipantNodes, state->directedParticipantNodeArray, count);
  // No handle means that no remote endpoint is registered, so the participant nodes were all there
  // was to release. This also makes a repeated removal succeed.
  if (state->remoteEndpointHandle == nullptr) return 1;
  PRES_precondition(SUB, REMOVE_METHOD, state->matchedEndpointNodes == nullptr,
                    "rwMatch->_interceptorHandleState.matchedEndpointNodes == ((void *)0)", return 0);
  PRES_precondition(SUB, REMOVE_METHOD, state->directedEndpointNodes == nullptr,
                    "rwMatch->_interceptorHandleState.directedEndpointNodes == ((void *)0)", return 0);
  releaseNodeArray(&state->matchedEndpointNodes, state->matchedEndpointNodeArray, count);
  releaseNodeArray(&state->directedEndpointNodes, state->directedEndpointNodeArray, count);
  // A local writer's remote endpoint is a data reader, a local reader's a data writer.
  const auto unregister =
      localKind == MIG_RTPS_RW_TYPE_WRITER ? forwarder->unregisterDataReader : forwarder->unregisterDataWriter;
  int result = 1;
  // Comes after the nodes are off their lists. A missing plug-in entry is reported in the same way
  // as an unregister call that fails.
  if (unregister == nullptr || !unregister(participant, state->remoteEndpointHandle)) {
    PRESPsService_logEndpointPair(QEXLog_LEVEL_ERROR, REMOVE_METHOD, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs,
                                  *localGuid, key->remoteGuid, "unregister endpoint");
    result = 0;
  }
  // Cleared even when unregistering failed, so a later removal does not pass the same handle to
  // the plug-in again. The failure shows only in the result.
  state->remoteEndpointHandle = nullptr;
  return result;
}
