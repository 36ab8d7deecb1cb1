/*
 * Applies the crypto tokens a remote participant sends and checks the signatures on its data and
 * discovery samples. The functions that take a worker find the sender's record by GUID prefix,
 * open its read-write area and decide by the security state held there. Both signature paths end
 * in PRESParticipant_verifySignedDataWithRemoteSecurity, which asks the security forwarder. The
 * area is finished before the cursor, and both must be finished on each path that opened them. For
 * a discovery sample the result says whether to process it, which is not the same as whether a
 * signature was checked.
 */
#include "presentation/participant/participant_crypto_tokens.h"

#include <cstring>

#include "containers/cursor.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/values/sample_signature.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";
// Capacity of the stack buffer that receives the marshalled epoch, nonce, status info and sample
// hash; it has to grow if that form does.
constexpr size_t DATA_TO_VERIFY_SIZE = 32;

// Lists the states in which a remote participant's signature can be checked. A state added later
// counts as unchecked until it is named here, and the two callers treat unchecked differently:
// signed data is refused, a discovery sample is let through.
bool isCheckedState(int32_t state) {
  return state == PRES_SECURITY_STATE_AUTHENTICATED || state == PRES_SECURITY_STATE_AUTHORIZED;
}

// Reports a sample refused by a rule, while functionError reports an operation that could not be
// carried out. Neither alters the outcome; the caller sets its own result.
void securityError(PRESParticipant *me, const char *method, const MIGRtpsGuidPrefix &remote, const char *text) {
  PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_ERROR, method, &PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs, &remote,
                                    text);
}
void functionError(PRESParticipant *me, const char *method, const MIGRtpsGuidPrefix &remote, const char *text) {
  PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_ERROR, method, &PRESLog_REMOTE_SECURITY_FUNCTION_FAILURE_xxxxxxs,
                                    &remote, text);
}

// The worker's first cursor on the record of prefix; null after the table message.
REDACursor *gotoRecord(PRESParticipant *me, const MIGRtpsGuidPrefix &prefix, const char *method, bool logMissing,
                       bool *missing, REDAWorker *worker) {
  // Cleared first so that a cursor that cannot be started is told apart from an absent record:
  // both return null, but only the failed lookup sets missing to true.
  if (missing != nullptr) *missing = false;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, method, RP, false);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &prefix)) {
    if (logMissing) PRES_logError(SUB, method, &PRESLog_GOTO_KEY_FAILURE_s, RP);
    if (missing != nullptr) *missing = true;
    // The caller gets null and so cannot finish the cursor itself. On success the cursor passes to
    // the caller, who must finish it.
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// On null the area was not opened: the caller then finishes the cursor alone, without finishing
// the area.
PRESRemoteParticipantRW *modify(REDACursor *cursor, const char *method) {
  auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, RP);
  return rw;
}

}  // namespace

// Finds the sender's record and hands the tokens to the forwarder together with the local and the
// remote interceptor handle. There is no return value: a failure is logged and the tokens are not
// kept for a later try.
void PRESParticipant_processParticipantCryptoTokens(PRESParticipant *me,
                                                    const PRESParticipantGenericMessage *tokensMetaDataIn,
                                                    const PRESSecurityChannelSample *tokensMessageIn,
                                                    REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_processParticipantCryptoTokens";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, tokensMetaDataIn == nullptr, "tokensMetaDataIn == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, tokensMessageIn == nullptr, "tokensMessageIn == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  const PRESSecurityForwarder *forwarder = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, forwarder == nullptr, "securityForwarder == ((void *)0)", return);
  const MIGRtpsGuidPrefix remote = tokensMetaDataIn->messageIdentitySource.prefix;
  // Tokens meant for another participant are not this participant's to apply (the channel's
  // dispatch has already checked that the sender is the writer that sent them).
  const MIGRtpsGuidPrefix &destination = tokensMetaDataIn->destinationParticipantGuid.prefix;
  // Only the prefixes are compared. An unknown destination passes, so tokens that name no
  // addressee are applied as well.
  if (!MIGRtpsGuidPrefix_isUnknown(destination) && !MIGRtpsGuidPrefix_equals(destination, me->_parent.guid.prefix)) {
    PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs,
                                      &remote, "ignoring crypto tokens addressed to another participant");
    return;
  }
  REDACursor *cursor = gotoRecord(me, remote, METHOD, true, nullptr, worker);
  if (cursor == nullptr) return;
  PRESRemoteParticipantRW *rw = modify(cursor, METHOD);
  if (rw != nullptr) {
    PRESRemoteParticipantInterceptorHandleNode *node = rw->security.interceptorHandleNode;
    // The tokens are set on the remote side's handle, so without a node, or with a node whose
    // handle is empty, there is nothing to apply them to.
    if (node == nullptr || node->handle == nullptr) {
      functionError(me, METHOD, remote, "received crypto tokens from unregistered participant");
    } else if (forwarder->setRemoteParticipantInterceptorState == nullptr ||
               !forwarder->setRemoteParticipantInterceptorState(me, me->_security.localInterceptorHandle,
                                                                node->handle, tokensMessageIn)) {
      // Also reached when the forwarder leaves this entry null, which counts as a failure.
      functionError(me, METHOD, remote, "set remote participant crypto tokens");
    }
    // Needed after the failures above too, because the area was opened whatever became of the
    // tokens.
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
}

// Works on a record the caller already holds: both callers here pass the security part of an open
// read-write area and keep it open until the call returns. The prefix serves only the log lines. A
// result of 1 means the forwarder confirmed the signature; everything else gives 0.
int PRESParticipant_verifySignedDataWithRemoteSecurity(PRESParticipant *me,
                                                       const PRESRemoteParticipantSecurity *remoteSecurity,
                                                       const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                       const PRESSecurityOctets *signedData,
                                                       const PRESSecurityOctets *signature) {
  constexpr const char *METHOD = "PRESParticipant_verifySignedDataWithRemoteSecurity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteSecurity == nullptr, "remoteSecurity == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantPrefix == nullptr, "remoteParticipantPrefix == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, signedData == nullptr, "signedData == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, signature == nullptr, "signature == ((void *)0)", return 0);
  // The signature is checked against this identity, so its absence is a refusal and the forwarder
  // is not asked.
  if (remoteSecurity->identityHandle == nullptr) {
    functionError(me, METHOD, *remoteParticipantPrefix, "identity is not available for remote participant");
    return 0;
  }
  const PRESSecurityForwarder *forwarder = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, forwarder == nullptr, "securityForwarder == ((void *)0)", return 0);
  // A suite that cannot check the signature refuses the data.
  if (forwarder->verifyPrivateSignature == nullptr ||
      !forwarder->verifyPrivateSignature(me, signedData, signature, remoteSecurity->identityHandle)) {
    functionError(me, METHOD, *remoteParticipantPrefix, "verify_private_signature");
    return 0;
  }
  return 1;
}

int PRESParticipant_verifyRemoteParticipantSignedDataI(PRESParticipant *me,
                                                       const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                       const PRESSecurityOctets *signedData,
                                                       const PRESSecurityOctets *signature, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_verifyRemoteParticipantSignedDataI";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantPrefix == nullptr, "remoteParticipantPrefix == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, signedData == nullptr, "signedData == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, signature == nullptr, "signature == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  REDACursor *cursor = gotoRecord(me, *remoteParticipantPrefix, METHOD, true, nullptr, worker);
  if (cursor == nullptr) return 0;
  // Stays 0 when the area cannot be opened or the state is not a checked one, so the caller sees
  // the same answer as for a bad signature.
  int result = 0;
  if (PRESRemoteParticipantRW *rw = modify(cursor, METHOD); rw != nullptr) {
    // Only an authenticated participant's data can be checked: a participant still pending, failed
    // or admitted without authentication has nothing its signature could be checked against, so
    // its data is not verified.
    if (isCheckedState(rw->security.state)) {
      result = PRESParticipant_verifySignedDataWithRemoteSecurity(me, &rw->security, remoteParticipantPrefix,
                                                                  signedData, signature);
      if (!result) PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "verify signed data");
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return result;
}

// Returns 1 when the sample should be processed and 0 when it should be dropped. The first
// matching test decides: no record yet, repeated sample, handshake running, state without
// authentication, then signature presence, nonce, epoch and the signature itself. The plain
// comparisons come before the forwarder call. A null signature is legal input, which is why no
// precondition covers it.
int PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI(PRESParticipant *me,
                                                                     const MIGRtpsGuidPrefix *remoteParticipantPrefix,
                                                                     const PRESSampleSignature *signature,
                                                                     int32_t statusInfo,
                                                                     const PRESSampleHash *sampleHash,
                                                                     REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_verifyRemoteParticipantDiscoverySampleSignatureI";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantPrefix == nullptr, "remoteParticipantPrefix == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, sampleHash == nullptr, "sampleHash == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const MIGRtpsGuidPrefix &remote = *remoteParticipantPrefix;
  bool missing = false;
  // A missing record is not logged, since it is the normal case for a participant heard for the
  // first time.
  REDACursor *cursor = gotoRecord(me, remote, METHOD, false, &missing, worker);
  if (cursor == nullptr) return missing ? 1 : 0;  // a new participant: its sample is processed

  uint8_t dataToVerify[DATA_TO_VERIFY_SIZE] = {};
  // The length goes in as the capacity and is read after marshalling as the number of bytes to
  // verify.
  REDABuffer data{static_cast<int32_t>(sizeof dataToVerify), reinterpret_cast<char *>(dataToVerify)};
  PRESSecurityOctets signedData{0, dataToVerify};
  PRESSecurityOctets signatureBuff{0, nullptr};
  // Without a signature both octet records stay empty; the null test further down answers before
  // they could reach the verification.
  if (signature != nullptr) {
    // Rebuilds the bytes the sender signed. Epoch and nonce come from the signature, status info
    // and hash from the sample, so a change to any of them makes the verification fail. The sender
    // has to marshal the same fields in the same way.
    if (!PRESSampleSignatureUtil_marshallSampleSignatureDataI(&data, static_cast<int64_t>(signature->epoch),
                                                              signature->nonce, static_cast<uint32_t>(statusInfo),
                                                              sampleHash)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "marshall data to verify");
      // Only the cursor is finished, because the read-write area is not open yet.
      REDACursor_finish(cursor);
      return 0;
    }
    signedData.length = static_cast<uint32_t>(data.length);
    // The length arrives with the signature, so it is cut to the maximum before it is paired with
    // the value pointer: one byte over the maximum is passed on as the maximum.
    signatureBuff.length = signature->length <= PRES_SAMPLE_SIGNATURE_MAX_LENGTH ? signature->length
                                                                                  : PRES_SAMPLE_SIGNATURE_MAX_LENGTH;
    // Points into the caller's signature without copying it, which is enough because it is used
    // only during this call.
    signatureBuff.bytes = signature->value;
  }
  // The refusing branches at the end of the chain only log and rely on this 0.
  int result = 0;
  PRESRemoteParticipantRW *rw = modify(cursor, METHOD);
  if (rw != nullptr) {
    const bool stateless = PRESParticipant_isParticipantDiscoveryStateless(me) != 0;
    const int32_t state = rw->security.state;
    // Assigned inside a condition of the chain below. Branches after that condition may use it;
    // branches before it still see null.
    const PRESRemoteParticipantRO *ro = nullptr;
    // A repeat needs a valid hash equal to the recorded one and a status info of 0. The same hash
    // with a nonzero status info is a change, not a repeat, and goes on to the later tests.
    if (PRESSampleHash_isValid(sampleHash) && PRESSampleHash_compare(sampleHash, &rw->sampleHash) == 0 &&
        statusInfo == 0) {
      // A repeated announcement: with stateless discovery it only proves the participant alive.
      if (stateless) {
        PRESParticipant_updateRemoteParticipantLivelinessTimestamps(me, rw, 0, 0);
        // Not an error: the timestamps are refreshed and the sample holds nothing new to process.
        result = 0;
      } else {
        // Without stateless discovery the repeat goes on to normal processing, and the timestamps
        // are not touched here.
        result = 1;
      }
    } else if (stateless && state == PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS) {
      // The update is dropped, not queued. Without stateless discovery the same state falls to the
      // next branch and the sample is processed.
      PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_WARNING, METHOD, &PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs,
                                        &remote, "authentication is in progress, ignoring discovery update");
      result = 0;
    } else if (!isCheckedState(state)) {
      result = 1;  // nothing to check the signature against
    } else if ((ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor))) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
      result = 0;
    } else if (signature == nullptr) {
      // A recorded nonce of 0 lets an unsigned sample pass; with any other value, say 5, a sample
      // without a signature is refused and logged.
      result = ro->nonce == 0 ? 1 : 0;
      if (!result) securityError(me, METHOD, remote, "received empty participant discovery sample signature");
    } else if (signature->nonce != ro->nonce) {
      // The nonce has to be the one recorded for this participant, so a signature made under a
      // different nonce is refused before any cryptographic work.
      securityError(me, METHOD, remote, "received participant discovery sample has an invalid nonce");
    } else if (signature->epoch < rw->epoch) {
      // An equal epoch is accepted: with 7 recorded, 6 is refused while 7 and 8 go on to the
      // verification. The recorded epoch is only read here, so this function does not advance it.
      securityError(me, METHOD, remote, "received participant discovery sample has an invalid epoch");
    } else if (PRESParticipant_verifySignedDataWithRemoteSecurity(me, &rw->security, &remote, &signedData,
                                                                  &signatureBuff)) {
      // The one branch that accepts a sample because its signature was confirmed.
      result = 1;
    } else {
      securityError(me, METHOD, remote, "verify signed discovery sample failed");
    }
    // Held until here because the verification reads the identity handle out of this area.
    REDACursor_finishReadWriteArea(cursor);
  }
  REDACursor_finish(cursor);
  return result;
}
