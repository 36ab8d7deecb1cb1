// Received endpoint crypto tokens: handed to the cryptography plug-in for the match of the sending
// remote endpoint with the local endpoint they are for, the match activated once when it waited
// only for them, or saved as a pending match until the match can take them.
#include "presentation/service/channels/endpoint_crypto_tokens.h"

#include "containers/cursor.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/channels/pending_matches.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/reader_matching.h"
#include "presentation/service/matching/writer_matching.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr const char *METHOD = "PRESPsService_processEndpointCryptoTokens";

// Both forwarder operations, for remote writers and for remote readers, fit this one signature, so
// the code below calls whichever was selected through a single pointer.
typedef int (*SetTokensFunction)(PRESParticipant *participant, PRESSecurityHandle localCryptoHandle,
                                 PRESSecurityHandle remoteCryptoHandle, const PRESSecurityChannelSample *tokensMessage);

// The tables and the plug-in operation the sender's kind selects: a remote writer's tokens are for
// a local reader, a remote reader's for a local writer.
struct Side {
  // Also decides which record types the untyped cursor areas are cast to, so it must agree with
  // the cursors held beside it.
  bool senderIsWriter;
  REDACursorPerWorker *remote;
  const char *remoteName;
  REDACursorPerWorker *local;
  const char *localName;
  REDACursorPerWorker *match;
  const char *matchName;
  SetTokensFunction setTokens;
  const char *word;
};

// Reads the operation straight from the forwarder, so the caller must have ruled out null first.
// The local cursor is asked for with the opposite kind to the sender's: a sending writer selects
// the reader table.
Side sideOf(PRESPsService *me, const PRESSecurityForwarder *forwarder, bool senderIsWriter) {
  if (senderIsWriter) {
    // The values are matched to the fields of Side by position. The three cursors share one type,
    // as do the names, so swapping two of them would still compile and search the wrong table.
    return {true,
            me->tables.remoteWriterCursor[0],
            PRES_PS_REMOTE_WRITER_TABLE_NAME,
            PRESPsService_getEndpointCursor(me, MIG_RTPS_RW_TYPE_READER, PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION),
            PRES_PS_READER_TABLE_NAME,
            me->tables.readerMatchCursor[0],
            PRES_PS_READER_MATCH_TABLE_NAME,
            forwarder->setRemoteDataWriterInterceptorState,
            "datawriter crypto tokens"};
  }
  return {false,
          me->tables.remoteReaderCursor[0],
          PRES_PS_REMOTE_READER_TABLE_NAME,
          PRESPsService_getEndpointCursor(me, MIG_RTPS_RW_TYPE_WRITER, PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION),
          PRES_PS_WRITER_TABLE_NAME,
          me->tables.writerMatchCursor[0],
          PRES_PS_WRITER_MATCH_TABLE_NAME,
          forwarder->setRemoteDataReaderInterceptorState,
          "datareader crypto tokens"};
}

// The fields of a match's read-write area the tokens change, on either side.
struct MatchFields {
  // State and handle are copies taken when the match is claimed, while the two flags below are
  // pointers into the record itself. Writing through them changes the match, and they may be used
  // only until its read-write area is finished.
  int32_t state;
  PRESSecurityHandle remoteCryptoHandle;
  int32_t *tokensApplied;
  int32_t *reported;
};

}  // namespace

// The three pair messages take the same nine arguments in the same order, four words of the local
// GUID, four of the remote one and a text, which lets one function emit them all. A change to one
// format's arguments has to be made in the others and in that function.
const QEXLogMessage PRESLog_ENDPOINT_SECURITY_RECEIVED_xxxxxxxxs = {
    QEXLog_makeId(M, 8, 0xD22),
    "[Local Participant: %x %x %x | Local Endpoint: %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "security: received %s\n"};
const QEXLogMessage PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs = {
    QEXLog_makeId(M, 8, 0xD23),
    "[Local Participant: %x %x %x | Local Endpoint %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "security: %s\n"};
const QEXLogMessage PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs = {
    QEXLog_makeId(M, 8, 0xD24),
    "[Local Participant: %x %x %x | Local Endpoint: %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "!security function %s\n"};

void PRESPsService_logEndpointPair(int32_t level, const char *method, const QEXLogMessage *message,
                                   const MIGRtpsGuid &localGuid, const MIGRtpsGuid &remoteGuid, const char *text) {
  // The order of the arguments must follow the formats above: local GUID first, then remote, each
  // as host, app, instance and object id, with the text last for the closing %s.
  QEXLog_emit(PRESLog_g_module, SUB, static_cast<uint32_t>(level), method, message, localGuid.prefix.hostId,
              localGuid.prefix.appId, localGuid.prefix.instanceId, localGuid.objectId, remoteGuid.prefix.hostId,
              remoteGuid.prefix.appId, remoteGuid.prefix.instanceId, remoteGuid.objectId, text);
}

// Works in stages: check the addressing, find the local endpoint, find the match, hand the tokens
// to the plug-in, then report the pair if these tokens were the last thing it waited for. Returns
// 1 when the plug-in took the tokens or they were saved as pending, and 0 when they were dropped
// or a step failed.
int PRESPsService_processEndpointCryptoTokens(PRESPsService *me, const PRESParticipantGenericMessage *tokensMetaDataIn,
                                              PRESSecurityChannelSample *tokensMessageIn, REDAWorker *worker) {
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, tokensMetaDataIn == nullptr, "tokensMetaDataIn == (0)", return 0);
  PRES_precondition(SUB, METHOD, tokensMessageIn == nullptr, "tokensMessageIn == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESParticipant *participant = me->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  const PRESSecurityForwarder *forwarder = participant->_security.forwarder;
  PRES_precondition(SUB, METHOD, forwarder == nullptr, "forwarder == (0)", return 0);
  // Both GUIDs are copied, since the lambdas, the matching key and the report calls below use them
  // until the end of the function.
  const MIGRtpsGuid sender = tokensMetaDataIn->sourceEndpointGuid;
  const MIGRtpsGuid localGuid = tokensMetaDataIn->destinationEndpointGuid;
  // The sender and the destination come from a peer's message: one that names neither a writer
  // nor a reader as its sender, or an endpoint of another participant as its destination, is
  // dropped with a remote-status line.
  const int32_t senderType = PRESParticipant_getEndpointType(sender.objectId);
  if (senderType == MIG_RTPS_RW_TYPE_UNKNOWN) {
    PRESPsService_logEndpointPair(QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs,
                                  localGuid, sender,
                                  "ignoring crypto tokens whose sender is neither a datawriter nor a datareader");
    return 0;
  }
  // Only the prefix is compared here. Whether the object id names an existing local endpoint is
  // found out by the table walk below.
  if (!MIGRtpsGuidPrefix_equals(participant->_parent.guid.prefix, localGuid.prefix)) {
    PRESPsService_logEndpointPair(QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs,
                                  localGuid, sender,
                                  "ignoring crypto tokens whose destination is an endpoint of another participant");
    return 0;
  }
  const Side side = sideOf(me, forwarder, senderType == MIG_RTPS_RW_TYPE_WRITER);
  PRESPsService_logEndpointPair(QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_ENDPOINT_SECURITY_RECEIVED_xxxxxxxxs,
                                localGuid, sender, side.word);
  auto note = [&](const char *text) {
    PRESPsService_logEndpointPair(QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs,
                                  localGuid, sender, text);
  };
  // Returns 0 so that a caller can log and leave in one statement. The level defaults to error and
  // is lowered for a remote reader whose record is not found.
  auto fail = [&](const char *text, int32_t level = QEXLog_LEVEL_ERROR) {
    PRESPsService_logEndpointPair(level, METHOD, &PRESLog_ENDPOINT_SECURITY_FAILURE_xxxxxxxxs, localGuid, sender,
                                  text);
    return 0;
  };

  // Cursors in the fixed order remote, local, match; the match table stays locked throughout.
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *remote = cursors.start(side.remote, side.remoteName, false);
  // A cursor that fails to start leaves the later ones null too, so the single test of match
  // covers all three.
  REDACursor *local = remote != nullptr ? cursors.start(side.local, side.localName, false) : nullptr;
  REDACursor *match = local != nullptr ? cursors.start(side.match, side.matchName, true) : nullptr;
  if (match == nullptr) return 0;

  // The local endpoint: its key's second word is its object id.
  bool found = false;
  REDACursor_gotoTop(local);
  // The walk is linear because only the object id is known, not the whole key. Testing found
  // before moving on keeps the cursor on the matching record, which the calls below rely on.
  while (!found && REDACursor_gotoNext(local)) {
    const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(local));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, side.localName);
      return 0;
    }
    found = key->objectId == localGuid.objectId;
  }
  if (!found) {
    note("destination endpoint of crypto tokens no longer exists");
    return 0;
  }
  // Needed in case the tokens have to be saved: the pending record is then created under the same
  // exclusive area as its local endpoint.
  REDAExclusiveArea *localEA = REDACursor_getRecordEA(local);
  if (localEA == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "local endpoint record EA");
    return 0;
  }
  // Claimed to read the local crypto handle. The pointer is kept as well, because the report calls
  // at the end take the endpoint's read-write area.
  void *localRW = REDACursor_modifyReadWriteArea(local, nullptr);
  if (localRW == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, side.localName);
    return 0;
  }
  // Exactly one of these two pointers is set, following the sender's kind. The later choices
  // between reader and writer handling depend on that.
  auto *readerRW = side.senderIsWriter ? static_cast<PRESPsServiceReaderRW *>(localRW) : nullptr;
  auto *writerRW = side.senderIsWriter ? nullptr : static_cast<PRESPsServiceWriterRW *>(localRW);
  const PRESSecurityHandle localCryptoHandle = readerRW != nullptr ? readerRW->_endpoint->security.localCryptoHandle
                                                                   : writerRW->_endpoint->security.localCryptoHandle;
  // The record's area stays entered (the match is changed inside it); only the claim goes.
  if (!REDACursor_unfreezeReadWriteArea(local)) {
    PRES_logError(SUB, METHOD, &PRESLog_UNFREEZE_FAILURE_s, side.localName);
    return 0;
  }

  // The remote GUID comes first and the local side is given by object id alone, its prefix having
  // been checked above. Tokens from remote writer W for local reader R are looked up as {W, R's
  // object id}.
  const PRESPsServiceMatchingKey matchingKey = {sender, localGuid.objectId};
  // Counts as success when the tokens are stored, although the plug-in has not seen them yet. The
  // pending table keeps its own copy of the sample, so the caller's message need not outlive this
  // call.
  auto save = [&] {
    if (PRESPsService_assertPendingMatch(me, &matchingKey, tokensMessageIn, localEA, worker)) return 1;
    return fail("save crypto tokens from undiscovered endpoint");
  };
  // Without a match record there is no remote crypto handle to set tokens on, so they wait in the
  // pending table under this same key.
  if (!REDACursor_gotoKeyEqual(match, nullptr, &matchingKey)) {
    note("remote endpoint not discovered yet.");
    return save();
  }
  // From here on, each way out has to finish the match's read-write area before it returns.
  void *matchRW = REDACursor_modifyReadWriteArea(match, nullptr);
  if (matchRW == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, side.matchName);
    return 0;
  }
  auto *rrw = side.senderIsWriter ? static_cast<PRESPsServiceRrwRW *>(matchRW) : nullptr;
  auto *wrr = side.senderIsWriter ? nullptr : static_cast<PRESPsServiceWrrRW *>(matchRW);
  // Both record types carry the same four values, so they are gathered once and the steps up to
  // the report need not ask which side they are on.
  const MatchFields m = rrw != nullptr ? MatchFields{rrw->_state, rrw->_interceptorHandleState.remoteEndpointHandle,
                                                     &rrw->remoteCryptoTokensSet, &rrw->_isMatchReported}
                                       : MatchFields{wrr->_state, wrr->_interceptorHandleState.remoteEndpointHandle,
                                                     &wrr->remoteCryptoTokensSet, &wrr->_isMatchReported};

  // A null handle has two outcomes. In the invalid state the tokens are saved and the result is
  // that of the save; in another state they are dropped with a note and the result is 0.
  if (m.remoteCryptoHandle == nullptr) {
    REDACursor_finishReadWriteArea(match);
    // A pair that is not a valid match yet keeps the tokens for when it becomes one.
    if (m.state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID) return save();
    note("no remote crypto handle. Got crypto tokens from session writer that is not compatible with this reader.");
    return 0;
  }
  // A missing operation is handled like one that fails. The applied flag is still untouched at
  // this point, so if the peer sends the tokens again they are treated as the first ones.
  if (side.setTokens == nullptr ||
      !side.setTokens(participant, localCryptoHandle, m.remoteCryptoHandle, tokensMessageIn)) {
    REDACursor_finishReadWriteArea(match);
    return fail("set remote endpoint crypto tokens");
  }
  // Tokens sent again, or a match that is not active: the plug-in has them, the match keeps its
  // state. A match already reported is not reported again.
  const bool first = *m.tokensApplied == 0;
  *m.tokensApplied = 1;
  // On the reader side a match that is not marked as a reporting session also stops here: its
  // tokens are applied but no pair is reported. With an active, unreported match, the first
  // message passes this test and a repeat finds the applied flag at 1 and returns 1.
  if (!first || m.state != PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE || *m.reported != 0 ||
      (rrw != nullptr && rrw->_isReportingSession == 0)) {
    REDACursor_finishReadWriteArea(match);
    return 1;
  }
  *m.reported = 1;
  // The writer's GUID is copied out first, because the match record must not be read once its area
  // is finished, and the area is finished before the report is made.
  if (rrw != nullptr) {
    const MIGRtpsGuid remoteWriterGuid = rrw->_remoteWriterGuid;
    REDACursor_finishReadWriteArea(match);
    PRESPsService_reportNewRrwPair(me, readerRW, &remoteWriterGuid, worker);
    return 1;
  }
  // A local writer: the remote reader's record tells how it is served and its property epoch.
  if (!REDACursor_gotoKeyEqual(remote, nullptr, &sender)) {
    REDACursor_finishReadWriteArea(match);
    return fail("get remote reader entry", QEXLog_LEVEL_STATUS_REMOTE);
  }
  const auto *readerRO = static_cast<const PRESPsServiceRemoteReaderRO *>(REDACursor_getReadOnlyArea(remote));
  // The epoch lies in the read-write area, so that area has to be claimed even though it is only
  // read.
  const auto *remoteRW = static_cast<const PRESPsServiceRemoteReaderRW *>(REDACursor_modifyReadWriteArea(remote, nullptr));
  if (readerRO == nullptr || remoteRW == nullptr) {
    // The remote area is finished only if it was really claimed, since a failed read-only lookup
    // can also lead here. The match is still claimed in either case.
    if (remoteRW != nullptr) REDACursor_finishReadWriteArea(remote);
    REDACursor_finishReadWriteArea(match);
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_READER_TABLE_NAME);
    return 0;
  }
  // Both values are copied out while the record is held, and the reliability flag is reduced to 0
  // or 1, so the report below needs nothing more from the remote reader's record.
  const int reliable = readerRO->isReliable != 0 ? 1 : 0;
  const int64_t epoch = remoteRW->vendorValue;
  REDACursor_finishReadWriteArea(remote);
  REDACursor_finishReadWriteArea(match);
  // The local cursor still stands on the writer's record found by the walk, and is passed on
  // together with that record's read-write area.
  PRESPsService_reportNewWrrPair(me, local, writerRW, &sender, reliable, epoch, METHOD, worker);
  return 1;
}
