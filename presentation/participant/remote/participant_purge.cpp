#include "presentation/participant/remote/participant_purge.h"

#include <algorithm>

#include "platform/heap.h"
#include "protocol/facade.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr QEXNtpTime TIME_INFINITE = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
const char *const TABLE = "remoteParticipant";

const QEXLogMessage ADD_FAILURE_s = {QEXLog_makeId(M, 1, 0x061), "!add %s\n"};
const QEXLogMessage REMOVE_FAILURE_xxx = {QEXLog_makeId(M, 1, 0x065), "!remove remote participant %x %x %x\n"};
const QEXLogMessage UNREGISTER_FAILURE_xxx = {QEXLog_makeId(M, 1, 0x066),
                                              "!unregister remote participant %x %x %x\n"};
const QEXLogMessage LEASE_BOUNDED_xxxdd = {
    QEXLog_makeId(M, 1, 0x067),
    "remote participant %x %x %x announced a lease of %d s, held to the maximum of %d s\n"};

bool readClock(PRESParticipant *me, QEXNtpTime *now) {
  return me->clock != nullptr && me->clock->getTime(me->clock, now);
}

// Whether the purge acts on a record: its lease (bounded by the participant's maximum) ran out
// since its last sign of life. Every record's lease is tested: a participant that went silent
// (killed, or cut off) is never unregistered by anyone else, and would otherwise stay for ever.
// With the purge flag clear and stateful discovery an expired registered record is kept, as the
// flag asks.
bool leaseRanOut(PRESParticipant *owner, int32_t unregistered, const QEXNtpTime &lastLiveliness,
                 const QEXNtpTime &lease, bool stateless, bool purge) {
  return PRESParticipant_isLivelinessExpired(owner, &lastLiveliness, &lease) != 0 &&
         (unregistered || stateless || purge);
}

// The pass decides from a copy: the participant may have shown liveliness, been announced again
// or gone since. This decides again, under the record's lock, with the participant's table area
// held by the caller, which acts on the answer before it leaves the area.
bool stillExpired(PRESParticipant *owner, const PRESRemoteParticipantKey &key, bool stateless, bool purge,
                  int32_t *unregistered, REDAWorker *worker, const char *method) {
  REDACursor *cursor =
      PRESParticipantTable_startCursor(owner->remoteParticipantCursorPerWorker, worker, method, TABLE, false);
  if (cursor == nullptr) return false;
  bool expired = false;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, &key)) {
    const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
    const auto *rw = static_cast<const PRESRemoteParticipantRW *>(
        ro == nullptr ? nullptr : REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (ro == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, TABLE);
    } else if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, TABLE);
    } else {
      *unregistered = rw->unregistered;
      expired = leaseRanOut(owner, rw->unregistered, rw->autoLivelinessTs,
                            PRESParticipant_getRemoteParticipantLease(owner, ro->leaseDuration), stateless, purge);
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return expired;
}

// The period actually used: never below the floor (also for a period of 0 or below).
QEXNtpTime floored(const PRESRemoteParticipantPurgeListener *me, const QEXNtpTime &period) {
  return QEXNtpTime_compare(period, me->minimumPeriod) < 0 ? me->minimumPeriod : period;
}

}  // namespace

QEXNtpTime PRESParticipant_getRemoteParticipantLease(const PRESParticipant *me, const QEXNtpTime &announced) {
  const QEXNtpTime &maximum = me->_property.remoteParticipantLeaseDurationMax;
  const QEXNtpTime zero = {0, 0};
  if (QEXNtpTime_compare(maximum, zero) <= 0 || QEXNtpTime_compare(announced, maximum) <= 0) return announced;
  return maximum;
}

QEXNtpTime PRESParticipant_boundNewRemoteParticipantLease(const PRESParticipant *me,
                                                          const PRESRemoteParticipantKey &key,
                                                          const QEXNtpTime &announced, const char *method) {
  const QEXNtpTime lease = PRESParticipant_getRemoteParticipantLease(me, announced);
  if (QEXNtpTime_compare(lease, announced) != 0) {
    PRES_logWarning(SUB, method, &LEASE_BOUNDED_xxxdd, key.hostId, key.appId, key.instanceId, announced.sec,
                    lease.sec);
  }
  return lease;
}

QEXNtpTime PRESParticipant_addTime(const QEXNtpTime &time, const QEXNtpTime &duration) {
  if (time.sec == QEX_NTP_TIME_SEC_MAX || duration.sec == QEX_NTP_TIME_SEC_MAX) return TIME_INFINITE;
  return QEXNtpTime_add(time, duration);
}

int PRESParticipant_isLivelinessExpired(PRESParticipant *me, const QEXNtpTime *timestamp,
                                        const QEXNtpTime *leaseDuration) {
  const char *const METHOD = "PRESParticipant_isLivelinessExpired";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, timestamp == nullptr, "timestamp == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, leaseDuration == nullptr, "leaseDuration == ((void *)0)", return 0);
  if (leaseDuration->sec == QEX_NTP_TIME_SEC_MAX) return 0;
  QEXNtpTime expiration = PRESParticipant_addTime(*timestamp, *leaseDuration);
  QEXNtpTime now{};
  if (!readClock(me, &now)) return 0;
  return QEXNtpTime_compare(now, expiration) >= 0 ? 1 : 0;
}

PRESRemoteParticipantPurgeListener *PRESRemoteParticipantPurgeListener_initialize(PRESParticipant *owner) {
  PRESRemoteParticipantPurgeListener *me = nullptr;
  if (QEXOsapiHeap_allocateStructure(&me, "struct PRESRemoteParticipantPurgeListener") == nullptr) {
    PRES_logError(SUB, "PRESRemoteParticipantPurgeListener_initialize", &PRESLog_CREATE_FAILURE_s,
                  "participant liveliness check listener");
    return nullptr;
  }
  me->listener.onEvent = &PRESRemoteParticipantPurgeListener_onEvent;
  me->owner = owner;
  me->period = owner->_property.maxLivelinessLossDetectionPeriod;
  me->minimumPeriod = PRES_PURGE_PERIOD_MINIMUM_DEFAULT;
  me->started = 0;
  me->next = TIME_INFINITE;
  return me;
}

int PRESRemoteParticipantPurgeListener_setMinimumPeriod(PRESRemoteParticipantPurgeListener *me,
                                                        const QEXNtpTime *minimumPeriod) {
  if (me == nullptr || minimumPeriod == nullptr || minimumPeriod->sec < 0 ||
      (minimumPeriod->sec == 0 && minimumPeriod->frac == 0)) {
    return 0;
  }
  me->minimumPeriod = *minimumPeriod;
  return 1;
}

namespace {

// Posts the pass at one period from now, unless the pending one comes sooner and only an earlier
// pass is asked for. 1 when the pass is (still) pending.
int postPass(PRESRemoteParticipantPurgeListener *me, bool onlyEarlier) {
  const char *const METHOD = "PRESRemoteParticipantPurgeListener_start";
  PRESParticipant *owner = me->owner;
  QEXNtpTime now{};
  QEXEventGenerator *generator = owner->facade == nullptr ? nullptr : owner->facade->eventGenerator;
  int ok = 0;
  if (generator != nullptr && readClock(owner, &now)) {
    QEXNtpTime next = PRESParticipant_addTime(now, floored(me, me->period));
    if (onlyEarlier && me->started && QEXNtpTime_compare(me->next, next) <= 0) return 1;
    QEXNtpTime snooze = {0, 0};
    QEXEventGeneratorListenerStorage storage{};
    storage.pointer[0] = me;
    static_assert(sizeof(void *) <= sizeof(QEXEventGeneratorListenerStorage));
    ok = generator->postEvent(generator, &next, &snooze, &me->listener, &storage, sizeof(void *)) ? 1 : 0;
    if (ok) me->next = next;
  }
  if (!ok) {
    PRES_logError(SUB, METHOD, &ADD_FAILURE_s, "remote participant liveliness check event");
    return 0;
  }
  me->started = 1;
  return 1;
}

}  // namespace

int PRESRemoteParticipantPurgeListener_start(PRESRemoteParticipantPurgeListener *me) {
  return postPass(me, false);
}

void PRESRemoteParticipantPurgeListener_updateDetectionPeriod(PRESRemoteParticipantPurgeListener *me,
                                                              const QEXNtpTime *newPeriod) {
  if (me == nullptr || newPeriod == nullptr || QEXNtpTime_compare(*newPeriod, me->period) >= 0) return;
  QEXNtpTime old = me->period;
  me->period = *newPeriod;
  if (me->started && !postPass(me, true)) {
    PRES_logWarning(SUB, "PRESRemoteParticipantPurgeListener_updateDetectionPeriod", &PRESLog_TEXT_s,
                    "participant loss detection period update will be delayed");
    me->period = old;
  }
}

void PRESRemoteParticipantPurgeListener_delete(PRESRemoteParticipantPurgeListener *me) {
  if (me == nullptr) return;
  me->listener.onEvent = nullptr;
  me->owner = nullptr;
  me->period = TIME_INFINITE;
  me->started = 0;
  QEXOsapiHeap_freeStructure(me);
}

int32_t PRESRemoteParticipantPurgeListener_onEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime * /*time*/, const QEXNtpTime *snooze,
                                                   QEXEventGeneratorListenerStorage * /*storage*/,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESRemoteParticipantPurgeListener_onEvent";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || worker == nullptr || now == nullptr || newTime == nullptr ||
                        snooze == nullptr || newSnooze == nullptr,
                    "listener == ((void *)0) || worker == ((void *)0) || now == ((void *)0) || newTime == ((void "
                    "*)0) || snooze == ((void *)0) || newSnooze == ((void *)0)",
                    return 0);
  auto *me = reinterpret_cast<PRESRemoteParticipantPurgeListener *>(listener);
  PRESParticipant *owner = me->owner;
  const bool stateless = owner->useStatelessParticipantDiscoveryReader != 0;
  const bool purge = owner->_property.remoteParticipantPurgeEnabled != 0;
  QEXNtpTime minimumLease = TIME_INFINITE;
  // The earliest time still to come at which an alive record's lease runs out.
  QEXNtpTime earliestExpiry = TIME_INFINITE;
  QEXNtpTime clockNow{};
  const bool clockRead = readClock(owner, &clockNow);
  REDACursor *cursor =
      PRESParticipantTable_startCursor(owner->remoteParticipantCursorPerWorker2, worker, METHOD, TABLE, false);
  if (cursor != nullptr) {
    for (REDACursor_gotoTop(cursor); REDACursor_gotoNext(cursor);) {
      PRESRemoteParticipantRW rw{};
      if (!REDACursor_copyReadWriteArea(cursor, nullptr, &rw, sizeof rw, 0, 0)) {
        const auto *area = static_cast<const PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
        if (area == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, TABLE);
          continue;
        }
        rw.unregistered = area->unregistered;
        rw.autoLivelinessTs = area->autoLivelinessTs;
        REDACursor_finishReadWriteArea(cursor);
      }
      const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
      if (ro == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, TABLE);
        continue;
      }
      const QEXNtpTime lease = PRESParticipant_getRemoteParticipantLease(owner, ro->leaseDuration);
      // An alive record's lease takes part in the next period; an announced lease of 0 or below
      // is no period and never enters the minimum.
      auto countAlive = [&] {
        const QEXNtpTime zero = {0, 0};
        if (QEXNtpTime_compare(lease, zero) <= 0) return;
        if (QEXNtpTime_compare(lease, minimumLease) < 0) minimumLease = lease;
        const QEXNtpTime expiry = PRESParticipant_addTime(rw.autoLivelinessTs, lease);
        if (clockRead && QEXNtpTime_compare(expiry, clockNow) > 0 && QEXNtpTime_compare(expiry, earliestExpiry) < 0) {
          earliestExpiry = expiry;
        }
      };
      if (!leaseRanOut(owner, rw.unregistered, rw.autoLivelinessTs, lease, stateless, purge)) {
        countAlive();
        continue;
      }
      const auto *key = static_cast<const PRESRemoteParticipantKey *>(REDACursor_getKey(cursor));
      if (key == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, "remote participant key");
        continue;
      }
      const PRESRemoteParticipantKey k = *key;
      // Decided again and acted on with the table area held: an announcement or a handshake
      // cannot renew the record between the decision and the removal.
      if (!PRESParticipant_enterArea(owner, worker, METHOD)) continue;
      int32_t unregistered = 0;
      if (!stillExpired(owner, k, stateless, purge, &unregistered, worker, METHOD)) {
        countAlive();  // alive after all (or gone meanwhile)
      } else if (unregistered || !stateless) {
        // The removal tells the configuration listener, and so discovery, which forgets the
        // participant's endpoints and stops announcing to it.
        if (purge && !PRESParticipant_removeRemoteParticipantWithEndpoints(owner, nullptr, &k, worker)) {
          PRES_logError(SUB, METHOD, &REMOVE_FAILURE_xxx, k.hostId, k.appId, k.instanceId);
        }
      } else if (!PRESParticipant_unregisterRemoteParticipant(owner, nullptr, &k, worker)) {
        PRES_logError(SUB, METHOD, &UNREGISTER_FAILURE_xxx, k.hostId, k.appId, k.instanceId);
      }
      PRESParticipant_leaveArea(owner, worker, METHOD);
    }
    REDACursor_finish(cursor);
  }
  const QEXNtpTime &maxPeriod = owner->_property.maxLivelinessLossDetectionPeriod;
  const QEXNtpTime period = QEXNtpTime_compare(minimumLease, maxPeriod) < 0 ? minimumLease : maxPeriod;
  QEXNtpTime next = PRESParticipant_addTime(*now, floored(me, period));
  // A period as long as the shortest lease would find a participant silent since just after the
  // last pass only one period after its lease ran out: the pass comes when the first lease runs
  // out (on the participant's clock, taken as the event's), never sooner than the floor.
  if (QEXNtpTime_compare(earliestExpiry, TIME_INFINITE) != 0) {
    const QEXNtpTime atExpiry = PRESParticipant_addTime(*now, QEXNtpTime_subtract(earliestExpiry, clockNow));
    const QEXNtpTime soonest = PRESParticipant_addTime(*now, me->minimumPeriod);
    if (QEXNtpTime_compare(atExpiry, next) < 0) {
      next = QEXNtpTime_compare(atExpiry, soonest) < 0 ? soonest : atExpiry;
    }
  }
  // Under the participant's table area, where a new record shortens the period.
  const bool entered = PRESParticipant_enterArea(owner, worker, METHOD);
  me->period = period;
  me->next = next;
  if (entered) PRESParticipant_leaveArea(owner, worker, METHOD);
  *newTime = next;
  *newSnooze = *snooze;
  return 1;
}

void PRESParticipant_updateRemoteParticipantLivelinessTimestamps(PRESParticipant *me, PRESRemoteParticipantRW *rw,
                                                                 int manual, int secure) {
  QEXNtpTime now{};
  if (me == nullptr || rw == nullptr || !readClock(me, &now)) return;
  (secure ? rw->secureAutoLivelinessTs : rw->autoLivelinessTs) = now;
  if (manual) (secure ? rw->secureManualLivelinessTs : rw->manualLivelinessTs) = now;
}

int PRESParticipant_updateRemoteParticipantLiveliness(PRESParticipant *me, int *failReason,
                                                      const PRESRemoteParticipantKey *key, int manual, int secure,
                                                      REDAWorker *worker) {
  const char *const METHOD = "PRESParticipant_updateRemoteParticipantLiveliness";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || worker == nullptr || key == nullptr ||
                        !(me->_parent.state == PRES_ENTITY_STATE_ENABLED),
                    "me == ((void *)0) || worker == ((void *)0) || !((me->_parent).state == "
                    "PRES_ENTITY_STATE_ENABLED)",
                    return 0);
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, TABLE, false);
  if (cursor == nullptr) return 0;
  int ok = 0;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, key)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_KEY_FAILURE_s, TABLE);
  } else if (auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
             rw == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, TABLE);
  } else {
    PRESParticipant_updateRemoteParticipantLivelinessTimestamps(me, rw, manual, secure);
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
    ok = 1;
  }
  REDACursor_finish(cursor);
  return ok;
}
