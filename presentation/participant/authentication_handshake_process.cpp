// Received handshake messages and authentication requests.
#include <cstring>
#include <memory>
#include <new>

#include "containers/cursor.h"
#include "platform/sample_hash.h"
#include "presentation/participant/authentication_handshake.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/matching/matching_events.h"

namespace {

// The submodule that the precondition and error logs in this source report under.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";

// A hash node's user data marks a message this side answered with its final handshake message.
void *const FINAL_MESSAGE_ANSWERED = reinterpret_cast<void *>(uintptr_t{1});

// The severity is the caller's choice, so the same status text form serves a dropped message
// (STATUS_REMOTE), a step of our own (STATUS_LOCAL) and the removal or ignoring of a participant
// (WARNING).
void logRemote(const PRESParticipant *me, uint32_t level, const char *method, const MIGRtpsGuidPrefix &remote,
               const char *text) {
  PRESParticipant_logRemoteSecurity(me, level, method, &PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs, &remote, text);
}

// Unlike logRemote, the severity is fixed at error: callers use it where a remote participant's
// state or a plug-in result cannot be accepted.
void logRemoteFunction(const PRESParticipant *me, const char *method, const MIGRtpsGuidPrefix &remote,
                       const char *text) {
  PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_ERROR, method, &PRESLog_REMOTE_SECURITY_FUNCTION_FAILURE_xxxxxxs,
                                    &remote, text);
}

// For failures on this side, such as a hash that cannot be stored; the text carries the local
// participant's three prefix parts, not the remote one's.
void logLocalFunction(const PRESParticipant *me, const char *method, const char *text) {
  const MIGRtpsGuidPrefix &l = me->_parent.guid.prefix;
  PRES_logError(SUB, method, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, l.hostId, l.appId, l.instanceId, text);
}

PRESSecurityChannel *channelOf(const PRESParticipant *me) {
  // The acquire load pairs with a release store of the pointer, so a thread that sees the channel
  // also sees what was written to it before it was published.
  return me->_securityState.channel.load(std::memory_order_acquire);
}

// A message is taken only from the participant whose built-in writer sent it: the source prefix
// of its message identity must be the prefix of the writer in the sample information. The
// dispatcher checks this first; a received message never reaches the plug-ins without it.
bool sentByItsSource(const PRESParticipant *me, const char *method, const PRESSampleInfo &info,
                     const MIGRtpsGuidPrefix &source) {
  // The prefix claimed in the message is compared with the writer's before any record is looked
  // up, so a participant cannot drive the handshake of another one by naming it as source.
  if (PRESSampleInfo_speaksForParticipant(&info, source)) return true;
  logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, method, source,
            "ignoring received message whose source is not the participant that sent it");
  return false;
}

// The first cursor on the record of the participant that sent a message, inside the participant's
// area: null (and nothing held) for a message its source did not send, an unknown participant, or
// a cursor or area that cannot be had.
REDACursor *openSendersRecord(PRESParticipant *me, const char *method, const PRESSampleInfo &info,
                              const MIGRtpsGuidPrefix &remote, REDAWorker *worker) {
  if (!sentByItsSource(me, method, info, remote)) return nullptr;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, method, RP, false);
  if (cursor == nullptr) return nullptr;
  // The key is the prefix alone. A sender that is not yet in the table is an expected case during
  // discovery, so it is logged as a status and the message is dropped.
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &remote)) {
    logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, method, remote,
              "ignoring received handshake (no discovery information available yet)");
    REDACursor_finish(cursor);
    return nullptr;
  }
  // The area is entered last, so a failure here has only the cursor to undo. A caller that gets a
  // cursor back owes two releases: REDACursor_finish first, then PRESParticipant_leaveArea once
  // its follow-up work is done.
  if (!PRESParticipant_enterArea(me, worker, method)) {
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// A precondition that fails is logged as such.
bool failsPrecondition(const char *method, bool failed, const char *text) {
  // The macro's last argument is the statement run on failure, here the return of true. That lets
  // a caller break out of its loop and reach the clean-up, where a plain return would leave the
  // cursor open and the area held.
  PRES_precondition(SUB, method, failed, text, return true);
  return false;
}

// The duplicate check needs the hash that the receiving reader computed.
const PRESSampleHash *hashOf(const PRESSampleInfo &info) {
  // Null means that no duplicate check is possible. Both callers then process the message without
  // recording it, so a repetition of it is handled as new.
  return PRESSampleHash_isValid(&info.sample_hash) ? &info.sample_hash : nullptr;
}

// What a handshake step leaves to do once the record is no longer open.
struct Outcome {
  // Wins over authorized: if admission succeeded but cancelling the request event failed, both are
  // set and the participant is removed.
  bool remove = false;
  // Set when authorization ends in the not-authorized state; carryOut tests it before the other
  // two.
  bool ignore = false;
  // Acted on only when neither of the other flags is set.
  bool authorized = false;
};

// Gives a held sample back to the channel.
void giveBack(PRESParticipant *me, const char *method, PRESSecurityChannelSample *&sample) {
  // Takes the pointer by reference and clears it even when the return fails, so a sample is
  // offered to the channel at most once and a null pointer is a harmless call.
  if (sample == nullptr) return;
  if (!PRESSecurityChannel_returnSample(channelOf(me), sample, PRES_SECURITY_CHANNEL_AUTH, nullptr)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "return generic message sample");
  }
  sample = nullptr;
}

// Removal, ignoring or admission, with the table no longer in use.
void carryOut(PRESParticipant *me, const char *method, const Outcome &o, const MIGRtpsGuidPrefix &remote,
              const REDAWeakReference &remoteParticipantWR, const PRESParticipantParameter *parameter,
              bool sendCryptoTokens, bool isSecondary, REDAWorker *worker) {
  // At most one branch runs, in the order ignore, remove, admit. An Outcome with no flag set does
  // nothing, which is how a dropped, repeated or still pending message ends.
  if (o.ignore) {
    logRemote(me, QEXLog_LEVEL_WARNING, method, remote, "ignoring not authorized remote participant");
    const MIGRtpsGuid guid = {remote, 0};
    if (!PRESParticipant_ignoreDeniedRemoteParticipant(me, &guid, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "ignoreRemoteParticipant");
    }
  } else if (o.remove) {
    logRemote(me, QEXLog_LEVEL_WARNING, method, remote, "removing remote participant");
    int failReason = 0;
    if (!PRESParticipant_removeRemoteParticipantWithEndpoints(me, &failReason, &remote, worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "removeRemoteParticipant");
    }
  } else if (o.authorized && parameter != nullptr) {
    // The parameter must have been filled from the record before; processHandshake passes null
    // when it was not, and admission is then skipped.
    if (!PRESParticipant_onAfterExistingRemoteParticipantAuthorized(me, &me->_parent.guid.prefix, &remote,
                                                                    &remoteParticipantWR, parameter,
                                                                    sendCryptoTokens ? 1 : 0, isSecondary ? 1 : 0,
                                                                    worker)) {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "onAfterExistingRemoteParticipantAuthorized");
    }
  }
}

// The remote participant's announced data and trusted state, from its record (the property's
// members are the record's own buffers).
bool readRemoteParticipant(PRESParticipant *me, const char *method, REDACursor *cursor,
                           const PRESRemoteParticipantRW *rw, PRESRemoteParticipantProperty *property,
                           PRESTrustedState *trustedState) {
  // The read-only area is the first thing fetched, so on failure neither output has been touched
  // and the caller must not use them.
  const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
  if (ro == nullptr) {
    PRES_logError(SUB, method, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
    return false;
  }
  // Initialized first, then filled from both areas of the record: the immutable part from the
  // read-only area, the mutable part from the read-write one. The trusted state draws on both.
  PRESRemoteParticipantProperty_initialize(property);
  PRESParticipant_copyRoToImmutableRemoteParticipantProperty(me, property, ro, 1);
  PRESParticipant_copyRwToMutableRemoteParticipantProperty(property, rw, 1);
  PRESParticipant_copyToTrustedState(trustedState, ro, rw);
  return true;
}

}  // namespace

// Runs one handshake step for the sender. The record is opened, the message is checked against the
// state and the hash list, the plug-in is called, and its result decides the new state, the answer
// and whether authorization follows. What must be done to the participant as a whole is only noted
// in an Outcome and carried out after the cursor is finished. Every path after openSendersRecord
// succeeds runs down to the end of the function, because the cursor and the area are released
// there.
void PRESParticipant_processHandshake(PRESParticipant *me, const PRESSampleInfo *sampleInfo,
                                      const PRESParticipantGenericMessage *handshakeMetaDataIn,
                                      const PRESSecurityChannelSample *message, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_processHandshake";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, handshakeMetaDataIn == nullptr, "handshakeMetaDataIn == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, sampleInfo == nullptr, "sampleInfo == ((void *)0)", return);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return);
  const MIGRtpsGuidPrefix remote = handshakeMetaDataIn->messageIdentitySource.prefix;
  const MIGRtpsGuid remoteGuid = {remote, PRES_PARTICIPANT_ENTITY_ID};
  // Allocated before the record is opened, so that a failed allocation can return at once with
  // nothing to release. The nothrow form is what makes the null test below meaningful.
  std::unique_ptr<PRESRemoteParticipantProperty> property(new (std::nothrow) PRESRemoteParticipantProperty());
  if (property == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return;
  }
  REDACursor *cursor = openSendersRecord(me, METHOD, *sampleInfo, remote, worker);
  if (cursor == nullptr) return;

  // Starts with no flag set, so if the read-write area cannot be had, carryOut does nothing and
  // only the releases below take effect.
  Outcome outcome;
  bool isSecondary = false;
  bool sendCryptoTokens = false;
  REDAWeakReference remoteParticipantWR{};
  PRESSecurityChannelSample *newSample = nullptr;  // the plug-in's answer until the record takes it
  PRESSecurityChannelSample *replaced = nullptr;   // the record's previous message, given back last
  bool haveProperty = false;
  PRESRemoteParticipantSecurity *working = nullptr;

  auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
  } else {
    // Points into the record, at the primary security state until the message is found to belong
    // to a re-authentication. It must not be used after the read-write area is finished.
    working = &rw->security;
    // Copied out of the record because admission needs it after the cursor is gone. The primary
    // state's reference serves a re-authentication as well.
    remoteParticipantWR = rw->security.remoteParticipantWR;
    const PRESSampleHash *hash = hashOf(*sampleInfo);
    PRESSampleHashNode *node = hash != nullptr ? PRESSampleHashList_getSampleHashNode(&rw->sampleHashList, hash)
                                               : nullptr;
    // Runs once; a break skips the remaining steps but still reaches the return of samples and the
    // cancelling of the request event below. A return in here would leak both samples, the cursor
    // and the area.
    do {
      if (rw->security.state == PRES_SECURITY_STATE_AUTHENTICATION_FAILED) {
        outcome.remove = true;
        break;
      }
      // Without an identity there is nothing to run a handshake with. The participant is removed
      // unless unauthenticated participants are allowed, in which case the message is just
      // dropped.
      if (rw->security.identityHandle == nullptr) {
        if (!me->_security.allowUnauthenticatedParticipants) {
          logRemoteFunction(me, METHOD, remote,
                            "remote participant identity is null and local participant does not accept "
                            "unauthenticated participants");
          outcome.remove = true;
        }
        break;
      }
      // This test comes before the already-authenticated test below on purpose. If our final
      // message was lost, the peer repeats its message while we are already authorized; the other
      // order would drop the repetition and leave the peer without its answer.
      if (node != nullptr) {
        // A repetition never reaches the plug-in; one we answered with our final message gets that
        // message again, with the identity it was sent with.
        if (node->userData == FINAL_MESSAGE_ANSWERED &&
            !PRESParticipant_writeOrChangeWriteEvent(me, PRES_SECURITY_CHANNEL_AUTH, &remoteGuid, nullptr,
                                                     handshakeMetaDataIn, working->handshakeMessage, 0, 0, 0,
                                                     worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "send auth message");
          outcome.remove = true;
        }
        break;
      }
      // With the first authentication settled, a new message can only belong to a
      // re-authentication. For example, a primary state of AUTHORIZED with a secondary one of
      // HANDSHAKE_IN_PROGRESS switches working to the secondary state; with any other secondary
      // state the message is dropped.
      if (rw->security.state == PRES_SECURITY_STATE_AUTHORIZED ||
          rw->security.state == PRES_SECURITY_STATE_UNAUTHENTICATED) {
        if (rw->secondarySecurity.state != PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS) {
          logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, remote,
                    "ignoring received handshake (already authenticated, no secondary authentication in progress)");
          // Left before the hash is recorded, so the same message is not taken for a duplicate if
          // it arrives again once a re-authentication is in progress.
          break;
        }
        working = &rw->secondarySecurity;
        isSecondary = true;
      }
      // Recorded before the plug-in sees the message, so even a message the plug-in rejects is not
      // handed to it a second time.
      if (hash != nullptr) {
        node = PRESSampleHashList_addSampleHash(&rw->sampleHashList, me->sampleHashPool, hash);
        // A message that cannot be recorded is dropped here, since its repetitions could not be
        // told from new messages. The participant is kept.
        if (node == nullptr) {
          logLocalFunction(me, METHOD, "addSampleHash");
          break;
        }
        // The mark stays clear until the result is known. Only an OK_FINAL_MESSAGE result sets it,
        // so a repetition of any other message is dropped without an answer.
        node->userData = nullptr;
      }
      // Taken as room for the plug-in's answer. It belongs to this function until the record takes
      // it over; otherwise giveBack returns it below.
      newSample = PRESSecurityChannel_getSample(channelOf(me), PRES_SECURITY_CHANNEL_AUTH, nullptr);
      if (newSample == nullptr) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "generic message sample");
      }

      // The plug-in step: the reply to a handshake the peer began, or the next step of ours.
      const bool reply = working->handshakeHandle == nullptr;
      // A null handle means that no handshake has been started on this state, so the peer began
      // it. The call receives the handle's address and is expected to set it, so the sender's next
      // message takes the other branch.
      if (reply) {
        if (failsPrecondition(METHOD, fw->beginHandshakeReply == nullptr,
                              "securityForwarder->beginHandshakeReply == ((void *)0)")) {
          break;
        }
        working->latestValidationResult = fw->beginHandshakeReply(
            me, &working->handshakeHandle, newSample, message, working->identityHandle, me->_security.identityHandle,
            &remote, PRESParticipant_getLocalSerializedParticipantData(me));
        // A result other than failed must come with a handle. Otherwise the next message would
        // look like the start of a new handshake, so the step ends before the state is changed.
        if (failsPrecondition(METHOD,
                              working->latestValidationResult != PRES_VALIDATION_FAILED &&
                                  working->handshakeHandle == nullptr,
                              "remoteSecurity->latestValidationResult != PRES_VALIDATION_FAILED && "
                              "remoteSecurity->handshakeHandle == ((void *)0)")) {
          break;
        }
      } else {
        if (failsPrecondition(METHOD, fw->processHandshake == nullptr,
                              "securityForwarder->processHandshake == ((void *)0)")) {
          break;
        }
        // The existing handle is passed by value: this call advances a handshake and does not
        // create one.
        working->latestValidationResult =
            fw->processHandshake(me, newSample, message, working->handshakeHandle, &remote);
      }
      bool send = false;
      bool final = false;
      // A break in here leaves only the switch, so a failed or unexpected result goes on to the
      // tests below with the state unchanged. One bad message therefore does not by itself end a
      // handshake in progress.
      switch (working->latestValidationResult) {
        case PRES_VALIDATION_OK:
          // Nothing is left to send: the peer's message was the last one, so the stored message
          // needs no further resending.
          working->resendHandshake = 0;
          working->state = PRES_SECURITY_STATE_AUTHENTICATED;
          break;
        case PRES_VALIDATION_FAILED:
          logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, remote,
                    reply ? "begin_handshake_reply returned VALIDATION_FAILED, ignoring received handshake message"
                          : "process_handshake returned VALIDATION_FAILED, ignoring received handshake message");
          break;
        // The handshake goes on: our answer is sent, and the state tells later calls that another
        // message is expected.
        case PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE:
          send = true;
          working->state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
          break;
        // Our answer is the last message of the handshake. This side is authenticated already, yet
        // the answer must still go out for the peer to finish.
        case PRES_VALIDATION_OK_FINAL_MESSAGE:
          send = true;
          final = true;
          working->state = PRES_SECURITY_STATE_AUTHENTICATED;
          break;
        default:
          logRemoteFunction(me, METHOD, remote,
                            reply ? "begin_handshake_reply returned UNEXPECTED value"
                                  : "process_handshake returned UNEXPECTED value");
          break;
      }
      if (send) {
        // The record takes the answer; the message it held goes back to the channel while this
        // side still holds the participant's area, which a resend event holds from its copy of
        // the record to its send: it never sends a returned sample.
        replaced = working->handshakeMessage;
        // Ownership moves from newSample to the record, which keeps the message so that it can be
        // sent again. Clearing newSample keeps the giveBack below from returning a sample the
        // record still uses.
        working->handshakeMessage = newSample;
        newSample = nullptr;
        // Set before the write, together with the stored message, because a repetition is answered
        // from exactly these two.
        if (node != nullptr) node->userData = final ? FINAL_MESSAGE_ANSWERED : nullptr;
        // A pending message is resent until the peer answers. A final one expects no answer, so it
        // is sent again only when the peer repeats its own message.
        working->resendHandshake = final ? 0 : 1;
        if (!PRESParticipant_writeOrChangeWriteEvent(me, PRES_SECURITY_CHANNEL_AUTH, &remoteGuid,
                                                     final ? nullptr : &remoteParticipantWR, handshakeMetaDataIn,
                                                     working->handshakeMessage, isSecondary ? 1 : 0, 1, 0, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "send auth message");
          outcome.remove = true;
          break;
        }
        logRemote(me, QEXLog_LEVEL_STATUS_LOCAL, METHOD, remote, "posted auth_handshake periodic event");
      }
      // Both the state and this step's result must agree. If the state is already AUTHENTICATED
      // and a new message gets VALIDATION_FAILED, the state still reads AUTHENTICATED, and testing
      // it alone would authorize on the strength of a rejected message.
      if (working->state != PRES_SECURITY_STATE_AUTHENTICATED ||
          (working->latestValidationResult != PRES_VALIDATION_OK &&
           working->latestValidationResult != PRES_VALIDATION_OK_FINAL_MESSAGE)) {
        break;
      }
      // Authorization.
      PRESTrustedState trustedState{};
      // Authorization judges the data the participant announced, so without it no decision can be
      // made and the participant is removed.
      if (!readRemoteParticipant(me, METHOD, cursor, rw, property.get(), &trustedState)) {
        outcome.remove = true;
        break;
      }
      haveProperty = true;
      // The verdict comes back in working->state, which is why the state and not a return value is
      // tested next.
      PRESParticipant_authorizeRemoteParticipant(me, working, &property->parameter, &trustedState, &remote);
      if (working->state == PRES_SECURITY_STATE_AUTHORIZED) {
        outcome.authorized = true;
      } else {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "authorize remote participant");
        // A trust mismatch only removes the participant, while a refusal has it ignored. Any other
        // state sets neither flag: the error is logged and the record stays.
        outcome.remove = working->state == PRES_SECURITY_STATE_TRUST_MISMATCH;
        outcome.ignore = working->state == PRES_SECURITY_STATE_NOT_AUTHORIZED;
      }
    } while (false);

    // Still null-safe on every path: null if the record took the sample or none was obtained,
    // otherwise the unused sample of a step that had nothing to send.
    giveBack(me, METHOD, newSample);
    giveBack(me, METHOD, replaced);
    // Runs after every way out of the loop, including drops and duplicates. While the handshake is
    // in progress the request event is left alone; once the state is anything else, such as
    // AUTHORIZED, the event has no purpose and is cancelled.
    if (working->state != PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS &&
        !PRESParticipant_writeOrChangeWriteEvent(me, PRES_SECURITY_CHANNEL_AUTH_REQUEST, &remoteGuid,
                                                 &remoteParticipantWR, nullptr, nullptr, isSecondary ? 1 : 0, 0, 1,
                                                 worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "cancel auth.request");
      outcome.remove = true;
    }
    // Read now because working points into the record, which is closed by the next call.
    sendCryptoTokens = working->cryptoTokensMessage != nullptr;
    REDACursor_finishReadWriteArea(cursor);
  }
  // Finished before carryOut, since removing, ignoring or admitting a participant must find the
  // table no longer in use by this cursor.
  REDACursor_finish(cursor);

  if (isSecondary) {
    // A failing re-authentication never removes or ignores a participant already admitted.
    outcome.remove = false;
    // The authorized flag is left as it is, so a re-authentication that succeeded is still carried
    // out even if cancelling its request event failed.
    outcome.ignore = false;
  }
  carryOut(me, METHOD, outcome, remote, remoteParticipantWR, haveProperty ? &property->parameter : nullptr,
           sendCryptoTokens, isSecondary, worker);
  // The area is held until the outcome has been carried out, and this is the only place that
  // leaves it once openSendersRecord has succeeded.
  PRESParticipant_leaveArea(me, worker, METHOD);
}

// Starts a re-authentication at the peer's request. The primary security state stays in force
// while the secondary one is set up; if that needs a handshake, the later messages arrive through
// PRESParticipant_processHandshake, which finds the secondary state in progress. Here too the
// record is closed before the outcome is carried out.
void PRESParticipant_processAuthRequest(PRESParticipant *me, const PRESSampleInfo *sampleInfo,
                                        const PRESParticipantGenericMessage *messageMetaData,
                                        const PRESSecurityChannelSample *message, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_processAuthRequest";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, messageMetaData == nullptr, "messageMetaData == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, sampleInfo == nullptr, "sampleInfo == ((void *)0)", return);
  const MIGRtpsGuidPrefix remote = messageMetaData->messageIdentitySource.prefix;
  std::unique_ptr<PRESRemoteParticipantProperty> property(new (std::nothrow) PRESRemoteParticipantProperty());
  if (property == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return;
  }
  REDACursor *cursor = openSendersRecord(me, METHOD, *sampleInfo, remote, worker);
  if (cursor == nullptr) return;
  bool authorized = false;
  bool sendCryptoTokens = false;
  REDAWeakReference remoteParticipantWR{};
  auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
  } else {
    // Requests share the record's hash list with handshake messages. The state is tested before
    // the hash is stored, so a request that comes too early is not recorded and can still be
    // accepted when it is repeated.
    const PRESSampleHash *hash = hashOf(*sampleInfo);
    // Stays false when there is no valid hash, so such a request is processed as new.
    bool alreadyThere = false;
    PRESTrustedState trustedState{};
    // Only an admitted participant with no re-authentication under way starts one.
    if ((rw->security.state != PRES_SECURITY_STATE_AUTHENTICATED &&
         rw->security.state != PRES_SECURITY_STATE_AUTHORIZED) ||
        rw->secondarySecurity.state != 0) {
    } else if (hash != nullptr &&
               !PRESSampleHashList_assertSampleHash(&rw->sampleHashList, &alreadyThere, me->sampleHashPool, hash)) {
      // As with a handshake message, a request that cannot be recorded is dropped, because its
      // repetitions could start further attempts.
      logLocalFunction(me, METHOD, "assertSampleHash");
    } else if (alreadyThere) {
      // A repeated request.
    } else {
      logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, remote, "processing auth request...");
      // If the record's data cannot be read, the secondary state is left untouched and the request
      // has no effect.
      if (readRemoteParticipant(me, METHOD, cursor, rw, property.get(), &trustedState)) {
        remoteParticipantWR = rw->security.remoteParticipantWR;
        // Fills the secondary state, with the primary one passed beside it. The request message
        // goes along for the plug-in step.
        PRESParticipant_getRemoteParticipantInitialSecurityState(me, &rw->secondarySecurity, &rw->security,
                                                                 &remoteParticipantWR, &property->parameter,
                                                                 &trustedState, &remote, message, worker);
        // Three results are possible. AUTHORIZED needs no handshake and is carried out below;
        // HANDSHAKE_IN_PROGRESS is kept for the messages to come; any other state means the
        // attempt came to nothing, and what it set up is released while the record is still open.
        if (rw->secondarySecurity.state == PRES_SECURITY_STATE_AUTHORIZED) {
          authorized = true;
          sendCryptoTokens = rw->secondarySecurity.cryptoTokensMessage != nullptr;
        } else if (rw->secondarySecurity.state != PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS) {
          PRESParticipant_finalizeRemoteParticipantSecurity(me, &rw->secondarySecurity);
        }
      }
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  Outcome outcome;
  outcome.authorized = authorized;
  // Neither remove nor ignore is ever set here, so a failed request cannot cost an admitted
  // participant its place. The parameter may be passed unconditionally because authorized is set
  // only after it was filled.
  carryOut(me, METHOD, outcome, remote, remoteParticipantWR, &property->parameter, sendCryptoTokens, true, worker);
  PRESParticipant_leaveArea(me, worker, METHOD);
}
