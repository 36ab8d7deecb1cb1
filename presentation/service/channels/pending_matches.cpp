// Pending matches: saving received crypto tokens for a pair whose match cannot take them yet,
// applying them when matching registers the match, and dropping them with either endpoint or with
// the remote participant.
#include "presentation/service/channels/pending_matches.h"

#include <cstring>

#include "containers/cursor.h"
#include "platform/log.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/endpoint_crypto_tokens.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_lifecycle.h"
#include "presentation/service/matching/match_security.h"
#include "presentation/service/matching/matching_events.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage PENDING_LIMIT_xxxd = {
    QEXLog_makeId(M, 8, 0xD21),
    "remote participant %x %x %x already holds %d pending crypto tokens: tokens for another endpoint dropped\n"};

// The pending table of a local endpoint kind: a local writer keeps remote readers' datareader
// tokens, a local reader remote writers' datawriter tokens.
struct PendingTable {
  REDACursorPerWorker *cursor;
  const char *name;
  int32_t messageKind;
};

PendingTable pendingTableOf(const PRESPsService *me, int32_t localEndpointType) {
  if (localEndpointType == MIG_RTPS_RW_TYPE_WRITER) {
    return {me->tables.writerMatchPendingCursor, PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME,
            PRES_SECURITY_MESSAGE_DATAREADER_CRYPTO_TOKENS};
  }
  return {me->tables.readerMatchPendingCursor, PRES_PS_READER_MATCH_PENDING_TABLE_NAME,
          PRES_SECURITY_MESSAGE_DATAWRITER_CRYPTO_TOKENS};
}

bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) {
  return MIGRtpsGuidPrefix_equals(a.prefix, b.prefix) && a.objectId == b.objectId;
}

PRESSecurityChannel *channelOf(const PRESPsService *me) {
  return me->_participant != nullptr ? me->_participant->_securityState.channel.load(std::memory_order_acquire)
                                     : nullptr;
}

// A saved sample back to the channel (kind 0: the channel's pool serves every kind).
bool giveBack(const PRESPsService *me, PRESSecurityChannelSample *sample, const char *method) {
  if (PRESSecurityChannel_returnSample(channelOf(me), sample, 0, nullptr)) return true;
  PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "return generic message sample");
  return false;
}

// Positions the cursor on the first record of the remote GUID (object id 0 of the local side): the
// remote GUID is the key's lead and its hash, so its records follow each other; false when no
// record is at or after it.
bool gotoFirstOf(REDACursor *c, const MIGRtpsGuid &remoteGuid) {
  const PRESPsServiceMatchingKey first = {remoteGuid, 0};
  return REDACursor_gotoKeyLargerOrEqual(c, nullptr, &first) != 0;
}

// The records of the remote participant in the table of the started cursor. Records are hashed by
// their remote GUID, so one participant's records lie in several buckets: the whole table is
// walked (the cap keeps it short). -1 when a key cannot be read.
int32_t countOfParticipant(REDACursor *c, const MIGRtpsGuidPrefix &prefix, const char *table, const char *method) {
  int32_t n = 0;
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, table);
      return -1;
    }
    if (MIGRtpsGuidPrefix_equals(key->remoteGuid.prefix, prefix)) ++n;
  }
  return n;
}

// Removes the record the cursor stands on (its finalizer gives the sample back).
bool removeCurrent(REDACursor *c, const char *table, const char *method) {
  if (REDACursor_modifyReadWriteArea(c, nullptr) == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table);
    return false;
  }
  const bool removed = REDACursor_removeRecord(c, nullptr, nullptr) != 0;
  REDACursor_finishReadWriteArea(c);
  if (!removed) PRES_logError(SUB, method, &PRESLog_REMOVE_RECORD_FAILURE_s, table);
  return removed;
}

// Removes, from the record the cursor stands on, every record whose key passes belongs (the walk
// stops at the first record that does not); false after a logged failure.
template <typename Belongs>
bool removeRun(REDACursor *c, const char *table, const char *method, Belongs &&belongs) {
  do {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_FAILURE_s, table);
      return false;
    }
    if (!belongs(*key)) return true;
    if (!removeCurrent(c, table, method)) return false;
  } while (REDACursor_gotoNext(c));
  return true;
}

}  // namespace

int PRESPsService_assertPendingMatch(PRESPsService *me, const PRESPsServiceMatchingKey *matchingKey,
                                     const PRESSecurityChannelSample *cryptoTokensSample,
                                     REDAExclusiveArea *localEndpointEA, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_assertPendingMatch";
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, matchingKey == nullptr, "matchingKey == (0)", return 0);
  PRES_precondition(SUB, METHOD, cryptoTokensSample == nullptr, "cryptoTokensSample == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const int32_t localType = PRESParticipant_getEndpointType(matchingKey->localObjectId);
  PRES_precondition(SUB, METHOD, localType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN", return 0);
  PRES_precondition(SUB, METHOD, me->_participant == nullptr, "participant == (0)", return 0);
  const PendingTable table = pendingTableOf(me, localType);
  PRES_precondition(SUB, METHOD, table.cursor == nullptr, "pending table == (0)", return 0);

  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *c = cursors.start(table.cursor, table.name, true);
  if (c == nullptr) return 0;
  // The cap counts both tables: the other one shares this one's area, so its count is stable too.
  if (!REDACursor_gotoKeyEqual(c, nullptr, matchingKey)) {
    const PendingTable other = pendingTableOf(
        me, localType == MIG_RTPS_RW_TYPE_WRITER ? MIG_RTPS_RW_TYPE_READER : MIG_RTPS_RW_TYPE_WRITER);
    REDACursor *o = cursors.start(other.cursor, other.name, true);
    if (o == nullptr) return 0;
    const MIGRtpsGuidPrefix &prefix = matchingKey->remoteGuid.prefix;
    const int32_t here = countOfParticipant(c, prefix, table.name, METHOD);
    const int32_t there = countOfParticipant(o, prefix, other.name, METHOD);
    if (here < 0 || there < 0) return 0;
    if (here + there >= PRES_PS_SERVICE_PENDING_MATCH_MAX_PER_REMOTE_PARTICIPANT) {
      PRES_logError(SUB, METHOD, &PENDING_LIMIT_xxxd, prefix.hostId, prefix.appId, prefix.instanceId,
                    here + there);
      return 0;
    }
  }
  int existed = 0;
  auto *rw = static_cast<PRESPsServicePendingMatchRW *>(REDACursor_assertAndModifyReadWriteArea(
      c, nullptr, &existed, nullptr, matchingKey, nullptr, localEndpointEA));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, table.name);
    return 0;
  }
  if (!existed) rw->cryptoTokensSample = nullptr;
  bool ok = true;
  // A newer message replaces the one saved before.
  if (rw->cryptoTokensSample != nullptr) {
    ok = giveBack(me, rw->cryptoTokensSample, METHOD);
    if (ok) rw->cryptoTokensSample = nullptr;
  }
  if (ok) {
    rw->cryptoTokensSample = PRESSecurityChannel_getSample(channelOf(me), table.messageKind, cryptoTokensSample);
    if (rw->cryptoTokensSample == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy crypto tokens sample");
      ok = false;
    }
  }
  // A record left without a sample (its copy failed) goes: no empty record is kept.
  if (rw->cryptoTokensSample == nullptr && !REDACursor_removeRecord(c, nullptr, nullptr)) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table.name);
  }
  REDACursor_finishReadWriteArea(c);
  return ok ? 1 : 0;
}

int PRESPsService_removePendingMatch(PRESPsService *me, const PRESPsServiceMatchingKey *matchingKey,
                                     const PRESPsServicePendingMatchProcessingData *processingData,
                                     int32_t *failReason, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removePendingMatch";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, matchingKey == nullptr, "matchingKey == (0)", return 0);
  PRES_precondition(SUB, METHOD, processingData == nullptr, "processingData == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  PRESParticipant *participant = me->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  const PRESSecurityForwarder *forwarder = participant->_security.forwarder;
  PRES_precondition(SUB, METHOD, forwarder == nullptr, "forwarder == (0)", return 0);
  const int32_t localType = PRESParticipant_getEndpointType(matchingKey->localObjectId);
  PRES_precondition(SUB, METHOD, localType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN", return 0);
  const PendingTable table = pendingTableOf(me, localType);
  // Without authentication there are no pending tables, so nothing can be pending.
  if (table.cursor == nullptr) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_NO_PENDING_MATCH;
    return 0;
  }
  const auto setTokens = localType == MIG_RTPS_RW_TYPE_WRITER ? forwarder->setRemoteDataReaderInterceptorState
                                                              : forwarder->setRemoteDataWriterInterceptorState;

  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *c = cursors.start(table.cursor, table.name, true);
  if (c == nullptr) return 0;
  if (!REDACursor_gotoKeyEqual(c, nullptr, matchingKey)) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_NO_PENDING_MATCH;
    return 0;
  }
  auto *rw = static_cast<PRESPsServicePendingMatchRW *>(REDACursor_modifyReadWriteArea(c, nullptr));
  if (rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, table.name);
    return 0;
  }
  const bool withHandle = processingData->remoteCryptoHandle != nullptr;
  if (withHandle && (setTokens == nullptr || !setTokens(participant, processingData->localCryptoHandle,
                                                        processingData->remoteCryptoHandle,
                                                        rw->cryptoTokensSample))) {
    REDACursor_finishReadWriteArea(c);
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set remote endpoint crypto tokens");
    return 0;  // the record stays: a later match may still apply them
  }
  const bool removed = REDACursor_removeRecord(c, nullptr, nullptr) != 0;
  REDACursor_finishReadWriteArea(c);
  if (!removed) {
    PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, table.name);
    return 0;
  }
  if (!withHandle) {
    MIGRtpsGuid local{participant->_parent.guid.prefix, matchingKey->localObjectId};
    PRESPsService_logEndpointPair(QEXLog_LEVEL_ERROR, METHOD, &PRESLog_ENDPOINT_SECURITY_NOTE_xxxxxxxxs, local,
                                  matchingKey->remoteGuid,
                                  "no remote crypto handle. Got crypto tokens from endpoint that is not compatible "
                                  "with local endpoint.");
    return 0;
  }
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}

void PRESPsService_removeLocalEndpointPendingMatches(PRESPsService *me, uint32_t objectId, int *failReason,
                                                     REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removeLocalEndpointPendingMatches";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return);
  const int32_t localType = PRESParticipant_getEndpointType(objectId);
  PRES_precondition(SUB, METHOD, localType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "localEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN", return);
  const PendingTable table = pendingTableOf(me, localType);
  if (table.cursor == nullptr) return;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *c = cursors.start(table.cursor, table.name, true);
  if (c == nullptr) return;
  // The key leads with the remote GUID, so a local endpoint's records lie all over the table.
  REDACursor_gotoTop(c);
  while (REDACursor_gotoNext(c)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, table.name);
      return;
    }
    if (key->localObjectId == objectId && !removeCurrent(c, table.name, METHOD)) return;
  }
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
}

int PRESPsService_removeRemoteEndpointPendingMatches(PRESPsService *me, const MIGRtpsGuid *remoteGuid,
                                                     uint32_t localObjectId, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removeRemoteEndpointPendingMatches";
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, remoteGuid == nullptr, "guid == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const int32_t remoteType = PRESParticipant_getEndpointType(remoteGuid->objectId);
  PRES_precondition(SUB, METHOD, remoteType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "remoteEndpointType == MIG_RTPS_RW_TYPE_UNKNOWN", return 0);
  // A remote reader's tokens wait for local writers, a remote writer's for local readers.
  const PendingTable table =
      pendingTableOf(me, remoteType == MIG_RTPS_RW_TYPE_READER ? MIG_RTPS_RW_TYPE_WRITER : MIG_RTPS_RW_TYPE_READER);
  if (table.cursor == nullptr) return 1;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *c = cursors.start(table.cursor, table.name, true);
  if (c == nullptr) return 0;
  if (!gotoFirstOf(c, *remoteGuid)) return 1;
  const MIGRtpsGuid guid = *remoteGuid;
  return removeRun(c, table.name, METHOD,
                   [&](const PRESPsServiceMatchingKey &key) {
                     return sameGuid(key.remoteGuid, guid) &&
                            (localObjectId == 0 || key.localObjectId == localObjectId);
                   })
             ? 1
             : 0;
}

int PRESPsService_removeRemoteParticipantPendingMatches(PRESPsService *me, const MIGRtpsGuidPrefix *prefix,
                                                        REDAWorker *worker) {
  constexpr const char *METHOD = "PRESPsService_removeRemoteParticipantPendingMatches";
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return 0);
  PRES_precondition(SUB, METHOD, prefix == nullptr, "prefix == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const MIGRtpsGuidPrefix p = *prefix;
  int ok = 1;
  for (const int32_t localType : {MIG_RTPS_RW_TYPE_WRITER, MIG_RTPS_RW_TYPE_READER}) {
    const PendingTable table = pendingTableOf(me, localType);
    if (table.cursor == nullptr) continue;
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *c = cursors.start(table.cursor, table.name, true);
    if (c == nullptr) {
      ok = 0;
      continue;
    }
    // The participant's records lie in the buckets of its several endpoints: the whole table.
    REDACursor_gotoTop(c);
    while (REDACursor_gotoNext(c)) {
      const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(c));
      if (key == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, table.name);
        ok = 0;
        break;
      }
      if (MIGRtpsGuidPrefix_equals(key->remoteGuid.prefix, p) && !removeCurrent(c, table.name, METHOD)) {
        ok = 0;
        break;
      }
    }
  }
  return ok;
}

void PRESPsService_finalizePendingMatchRecord(void *service, void * /*key*/, void * /*readOnlyArea*/, void *rw,
                                              REDAWorker * /*worker*/) {
  constexpr const char *METHOD = "PRESPsService_finalizePendingMatchRecord";
  auto *me = static_cast<PRESPsService *>(service);
  PRES_precondition(SUB, METHOD, me == nullptr, "service == (0)", return);
  PRES_precondition(SUB, METHOD, rw == nullptr, "rw == (0)", return);
  PRES_precondition(SUB, METHOD, me->_participant == nullptr, "participant == (0)", return);
  auto *pending = static_cast<PRESPsServicePendingMatchRW *>(rw);
  if (pending->cryptoTokensSample == nullptr) return;
  if (giveBack(me, pending->cryptoTokensSample, METHOD)) pending->cryptoTokensSample = nullptr;
}
