#include "presentation/participant/participant_liveliness.h"

#include <cstddef>

#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/semaphore.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/participant/remote/remote_participant_records.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";
constexpr QEXNtpTime INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

const QEXLogMessage GOTO_KEY_s = {QEXLog_makeId(M, 2, 0x021), "!goto key %s\n"};
const QEXLogMessage COPY_IN_TABLE_s = {QEXLog_makeId(M, 2, 0x022), "!copy in table %s\n"};
const QEXLogMessage GET_RO_s = {QEXLog_makeId(M, 2, 0x023), "!getReadOnlyArea %s\n"};

bool enabled(const PRESParticipant *me) {
  return me->_parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

bool isOwnPrefix(const PRESParticipant *me, const MIGRtpsGuidPrefix *p) {
  const MIGRtpsGuidPrefix &o = me->_parent.guid.prefix;
  return o.hostId == p->hostId && o.appId == p->appId && o.instanceId == p->instanceId;
}

void now(PRESParticipant *me, QEXNtpTime *t) {
  if (me->clock == nullptr || !me->clock->getTime(me->clock, t)) {
    *t = QEXNtpTime{0, 0};
  }
}

REDACursor *startCursor(REDACursorPerWorker *perWorker, REDAWorker *worker, const char *method, const char *table) {
  auto *cursor = perWorker == nullptr
                     ? nullptr
                     : static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  if (cursor == nullptr || !REDACursor_start(cursor, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_START_CURSOR_FAILURE_s, table);
    return nullptr;
  }
  return cursor;
}

// Runs read on the remote participant's record (the worker's cursor on the table positioned on
// it); 0 with "!goto key %s" when there is none.
template <typename Read>
int withRemoteRecord(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix, REDAWorker *worker, const char *method,
                     Read read) {
  REDACursor *c = startCursor(me->remoteParticipantCursorPerWorker, worker, method, RP);
  if (c == nullptr) {
    return 0;
  }
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(c, nullptr, prefix)) {
    PRES_logError(SUB, method, &GOTO_KEY_s, RP);
  } else {
    ok = read(c) ? 1 : 0;
  }
  REDACursor_finish(c);
  return ok;
}

bool enterEa(PRESParticipant *me, REDAWorker *worker, const char *method) {
  return REDAWorker_enterExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, method);
}
void leaveEa(PRESParticipant *me, REDAWorker *worker, const char *method) {
  REDAWorker_leaveExclusiveAreaOrLog(worker, nullptr, me->tableEa, PRESLog_g_module, SUB, method);
}

// Clears nothing: the caller took the asserted flag. Stamps, copies out, tells the channel.
int refreshBody(PRESParticipant *me, QEXNtpTime *timestamp, REDAWorker *worker, const char *method) {
  now(me, &me->manualLivelinessTs);
  if (timestamp != nullptr) {
    *timestamp = me->manualLivelinessTs;
  }
  if (!enterEa(me, worker, method)) {
    return 0;
  }
  PRESInterParticipant *channel = me->_interParticipantChannel.load(std::memory_order_acquire);
  if (channel != nullptr) {
    PRESInterParticipant_changeManualLivelinessAsserted(channel, worker);
  }
  leaveEa(me, worker, method);
  return 1;
}
}  // namespace

int PRESParticipant_assertLiveliness(PRESParticipant *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_assertLiveliness";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  me->manualLivelinessAsserted.store(1, std::memory_order_release);
  QEXNtpTime t;
  now(me, &t);
  PRESParticipant_updateLiveliness(me, &t, worker);
  return 1;
}

int PRESParticipant_updateLiveliness(PRESParticipant *me, const QEXNtpTime *nowTime, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_updateLiveliness";
  PRES_precondition(SUB, METHOD, me == nullptr || nowTime == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || now == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  if (QEXOsapiSemaphore_take(me->lastLivelinessUpdateMutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  me->manualLivelinessAsserted.store(1, std::memory_order_release);
  me->lastLivelinessUpdate = *nowTime;
  if (QEXOsapiSemaphore_give(me->lastLivelinessUpdateMutex) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

int PRESParticipant_checkLiveliness(PRESParticipant *me, QEXNtpTime *manualLivelinessTs, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_checkLiveliness";
  PRES_precondition(SUB, METHOD, me == nullptr || manualLivelinessTs == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || manualLivelinessTs == ((void *)0) || worker == ((void *)0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  // Taking the flag by exchange: an assertion between the test and the clear is never lost.
  if (me->manualLivelinessAsserted.exchange(0, std::memory_order_acq_rel) != 0) {
    return refreshBody(me, manualLivelinessTs, worker, METHOD);
  }
  *manualLivelinessTs = me->manualLivelinessTs;
  return 1;
}

int PRESParticipant_refreshInternal(PRESParticipant *me, QEXNtpTime *timestamp, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_refreshInternal";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  me->manualLivelinessAsserted.exchange(0, std::memory_order_acq_rel);
  return refreshBody(me, timestamp, worker, METHOD);
}

int PRESParticipant_refresh(PRESParticipant *me, REDAWorker *worker) {
  return PRESParticipant_refreshInternal(me, nullptr, worker);
}

int PRESParticipant_getLastLivelinessUpdate(PRESParticipant *me, QEXNtpTime *livelinessLastUpdate,
                                            REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getLastLivelinessUpdate";
  PRES_precondition(SUB, METHOD, me == nullptr || livelinessLastUpdate == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || livelinessLastUpdate == ((void *)0) || worker == ((void *)0) || "
                    "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  if (QEXOsapiSemaphore_take(me->lastLivelinessUpdateMutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  *livelinessLastUpdate = me->lastLivelinessUpdate;
  if (QEXOsapiSemaphore_give(me->lastLivelinessUpdateMutex) == QEX_OSAPI_SEMAPHORE_STATUS_ERROR) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

int PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(PRESParticipant *me, QEXNtpTime *manualLivelinessTs,
                                                            QEXNtpTime *autoLivelinessTs,
                                                            const MIGRtpsGuidPrefix *prefix, int secure,
                                                            REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getLocalOrRemoteParticipantLivelinessTs";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || manualLivelinessTs == nullptr || autoLivelinessTs == nullptr ||
                        prefix == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || manualLivelinessTs == ((void *)0) || autoLivelinessTs == ((void *)0) || "
                    "worker == ((void *)0) || !((me->_parent).state == PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  if (isOwnPrefix(me, prefix)) {
    *manualLivelinessTs = me->manualLivelinessTs;
    now(me, autoLivelinessTs);
    return 1;
  }
  return withRemoteRecord(me, prefix, worker, METHOD, [&](REDACursor *c) {
    QEXNtpTime pair[2];
    const int offset = secure ? static_cast<int>(offsetof(PRESRemoteParticipantRW, secureManualLivelinessTs))
                              : static_cast<int>(offsetof(PRESRemoteParticipantRW, manualLivelinessTs));
    static_assert(offsetof(PRESRemoteParticipantRW, autoLivelinessTs) ==
                  offsetof(PRESRemoteParticipantRW, manualLivelinessTs) + sizeof(QEXNtpTime));
    static_assert(offsetof(PRESRemoteParticipantRW, secureAutoLivelinessTs) ==
                  offsetof(PRESRemoteParticipantRW, secureManualLivelinessTs) + sizeof(QEXNtpTime));
    if (!REDACursor_copyReadWriteArea(c, nullptr, pair, sizeof pair, offset, 0)) {
      PRES_logError(SUB, METHOD, &COPY_IN_TABLE_s, RP);
      return false;
    }
    *manualLivelinessTs = pair[0];
    *autoLivelinessTs = pair[1];
    return true;
  });
}

void PRESParticipant_setLivelinessUpdateRate(PRESParticipant *me, PRESService *service, const QEXNtpTime *rate,
                                             int secure, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_setLivelinessUpdateRate";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, rate == nullptr, "rate == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, !enabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return);
  if (!enterEa(me, worker, METHOD)) {
    return;
  }
  QEXNtpTime minimum = INFINITE;
  PRESParticipantServiceList_forEachNode(&me->serviceList, [&](PRESParticipantServiceNode *node) {
    QEXNtpTime &nodeRate = secure ? node->secureLivelinessRate : node->livelinessRate;
    if (node->service == service) {
      nodeRate = *rate;
    }
    if (QEXNtpTime_compare(nodeRate, minimum) < 0) {
      minimum = nodeRate;
    }
    return true;
  });
  QEXNtpTime &current = secure ? me->secureLivelinessRate : me->livelinessRate;
  if (QEXNtpTime_compare(minimum, current) != 0) {
    current = minimum;
    PRESInterParticipant *channel = me->_interParticipantChannel.load(std::memory_order_acquire);
    if (channel != nullptr) {
      PRESInterParticipant_changeAutomaticLivelinessRate(channel, &minimum, secure, worker);
    }
  }
  leaveEa(me, worker, METHOD);
}

int PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility(PRESParticipant *me, int *incompatible,
                                                                           const MIGRtpsGuidPrefix *prefix,
                                                                           REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getLocalOrRemoteParticipantShmemTransportCompatibility";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, incompatible == nullptr, "isShmemTransportIncompatible == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, prefix == nullptr, "remoteParticipantId == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, !enabled(me), "!((me->_parent).state == PRES_ENTITY_STATE_ENABLED)", return 0);
  if (isOwnPrefix(me, prefix)) {
    *incompatible = 0;
    return 1;
  }
  return withRemoteRecord(me, prefix, worker, METHOD, [&](REDACursor *c) {
    const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(c));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &GET_RO_s, RP);
      return false;
    }
    *incompatible = ro->isShmemTransportIncompatible;
    return true;
  });
}

int PRESParticipant_isEndpointIgnored(PRESParticipant *me, const MIGRtpsGuid *guid, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_isEndpointIgnored";
  PRES_precondition(SUB, METHOD, me == nullptr || guid == nullptr || worker == nullptr || !enabled(me),
                    "me == ((void *)0) || guid == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *c = startCursor(me->ignoredEntityCursorPerWorker, worker, METHOD, "ignoredEntity");
  if (c == nullptr) {
    return 0;
  }
  const MIGRtpsGuid participantKey = {guid->prefix, 0};
  const int ignored = REDACursor_gotoKeyEqual(c, nullptr, &participantKey) || REDACursor_gotoKeyEqual(c, nullptr, guid);
  REDACursor_finish(c);
  return ignored ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Iteration.

namespace {
// Enters (lock) or leaves the remote-participant table's area, which is the participant's own.
int lockOrUnlock(PRESParticipant *me, REDAWorker *worker, bool lock, const char *method) {
  PRES_precondition(SUB, method, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return 0);
  if (me->remoteParticipantCursorPerWorker == nullptr) {
    return 0;
  }
  REDACursor *c = startCursor(me->remoteParticipantCursorPerWorker, worker, method, RP);
  if (c == nullptr) {
    return 0;
  }
  REDAExclusiveArea *ea = me->tableEa;
  const int ok = ea != nullptr && (lock ? REDAWorker_enterExclusiveArea(worker, nullptr, ea)
                                        : REDAWorker_leaveExclusiveArea(worker, nullptr, ea));
  if (!ok) {
    PRES_logError(SUB, method, lock ? &QEX_LOG_SEMAPHORE_TAKE_FAILURE : &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
  REDACursor_finish(c);
  return ok ? 1 : 0;
}
}  // namespace

int PRESParticipant_lockTable(PRESParticipant *me, REDAWorker *worker) {
  return lockOrUnlock(me, worker, true, "PRESParticipant_lockTable");
}

int PRESParticipant_unlockTable(PRESParticipant *me, REDAWorker *worker) {
  return lockOrUnlock(me, worker, false, "PRESParticipant_unlockTable");
}

REDACursor *PRESParticipant_getRemoteParticipantIterator(PRESParticipant *me, REDAWorker *worker,
                                                         int32_t *recordCount) {
  constexpr const char *METHOD = "PRESParticipant_getRemoteParticipantIterator";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr, "me == ((void *)0) || worker == ((void *)0)",
                    return nullptr);
  if (me->remoteParticipantCursorPerWorker == nullptr) {
    return nullptr;
  }
  REDACursor *c = startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP);
  if (c != nullptr && recordCount != nullptr) {
    *recordCount = REDACursor_getTableRecordCount(c);
  }
  return c;
}

void PRESParticipant_returnRemoteParticipantIterator(REDACursor *iterator) {
  if (iterator != nullptr) {
    REDACursor_finish(iterator);
  }
}

int PRESParticipant_beginGetRemoteParticipants(PRESParticipant *me, REDACursor **iterator, int32_t *recordCount,
                                               REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_beginGetRemoteParticipants";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || iterator == ((void *)0)", return 0);
  if (!PRESParticipant_lockTable(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_lockTable");
    return 0;
  }
  *iterator = PRESParticipant_getRemoteParticipantIterator(me, worker, recordCount);
  if (*iterator == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_getRemoteParticipantIterator");
    PRESParticipant_unlockTable(me, worker);
    return 0;
  }
  REDACursor_gotoTop(*iterator);
  return 1;
}

int PRESParticipant_getNextRemoteParticipant(PRESParticipant *me, int *failReason, REDACursor *iterator,
                                             MIGRtpsGuidPrefix *prefix, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getNextRemoteParticipant";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || iter == ((void *)0)", return 0);
  if (failReason != nullptr) {
    *failReason = PRES_RETCODE_OK;
  }
  if (!REDACursor_gotoNext(iterator)) {
    REDACursor_gotoTop(iterator);
    return 0;
  }
  const auto *key = static_cast<const PRESRemoteParticipantKey *>(REDACursor_getKey(iterator));
  if (key == nullptr || prefix == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, RP);
    if (failReason != nullptr) {
      *failReason = PRES_RETCODE_ERROR;
    }
    REDACursor_gotoTop(iterator);
    return 0;
  }
  *prefix = *key;
  return 1;
}

int PRESParticipant_endGetRemoteParticipants(PRESParticipant *me, REDACursor *iterator, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_endGetRemoteParticipants";
  PRES_precondition(SUB, METHOD, me == nullptr || worker == nullptr || iterator == nullptr,
                    "me == ((void *)0) || worker == ((void *)0) || iterator == ((void *)0)", return 0);
  PRESParticipant_returnRemoteParticipantIterator(iterator);
  if (!PRESParticipant_unlockTable(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESParticipant_unLockTable");
    return 0;
  }
  return 1;
}
