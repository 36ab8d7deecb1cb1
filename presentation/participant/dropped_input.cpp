/*
 * Turns dropped or refused peer input into error lines and sees to it that counts held back by the
 * rate limit still get written. The two rate-limited loggers look up the rate of their kind in the
 * participant's droppedInputLog, emit through it and then arm a flush event. The atomic
 * droppedInputFlushPosted keeps that event single, and the event moves itself on while the table
 * still holds a count. The loss line for reliable writers stays outside this path: it relies on a
 * once-only mark that its caller owns.
 */
#include "presentation/participant/dropped_input.h"

#include "presentation/collator/reader_collator.h"
#include "protocol/facade.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/pres_log.h"

// PRESParticipant_logDroppedSample passes six values for these seven conversions; the trailing %s
// is left to QEXLog_emitRateLimited, so it has to stay last. The refusal template below works the
// same way with its %d%s.
const QEXLogMessage PRESLog_DROPPED_SAMPLE_XXXXXss = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E0),
    "dropped DATA of writer 0x%08X,0x%08X,0x%08X,0x%08X for reader 0x%08X: %s%s\n"};

const QEXLogMessage PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E1),
    "refused remote participant host=0x%08x, app=0x%08x, instance=0x%08x: the remote participant table holds its "
    "maximum of %d%s\n"};

const QEXLogMessage PRESLog_LIMIT_LOSS_XXXXdss = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 1, 0x0E2),
    "reliable writer 0x%08X,0x%08X,0x%08X,0x%08X: %d sample%s given up after reception: %s (later ones of this "
    "writer are counted as rejected only)\n"};

QEXLogRate *PRESParticipant_getDroppedInputRate(PRESParticipant *me, const void *kind) {
  return QEXLogRateTable_find(&me->droppedInputLog, kind);
}

namespace {

constexpr QEXNtpTime FLUSH_PERIOD = {QEX_LOG_RATE_PERIOD_SEC, 0};

// Saturates instead of overflowing: the period is subtracted from the maximum for the test, so the
// sum is formed only when it fits. With a period of 10, maximum - 10 becomes exactly the maximum,
// and maximum - 9 is clamped to it. The fraction of t is kept.
QEXNtpTime plusPeriod(const QEXNtpTime &t) {
  QEXNtpTime r = t;
  r.sec = t.sec <= QEX_NTP_TIME_SEC_MAX - FLUSH_PERIOD.sec ? t.sec + FLUSH_PERIOD.sec : QEX_NTP_TIME_SEC_MAX;
  return r;
}

}  // namespace

void PRESParticipant_armDroppedInputFlush(PRESParticipant *me) {
  if (me == nullptr || me->droppedInputFlushPosted.load(std::memory_order_acquire) != 0) return;
  if (me->postEnabled.load(std::memory_order_acquire) == 0 || me->facade == nullptr || me->clock == nullptr) return;
  QEXEventGenerator *generator = me->facade->eventGenerator;
  if (generator == nullptr) return;
  // The load at the top is only a cheap early exit. This exchange decides between threads that got
  // past it together: the one that reads 0 goes on to post, the others leave.
  if (me->droppedInputFlushPosted.exchange(1, std::memory_order_acq_rel) != 0) return;
  QEXNtpTime now{};
  if (!me->clock->getTime(me->clock, &now)) {
    // Nothing was posted, so the mark is given back; left set, it would make later occurrences
    // return early and their held counts would get no timed flush.
    me->droppedInputFlushPosted.store(0, std::memory_order_release);
    return;
  }
  const QEXNtpTime time = plusPeriod(now);
  const QEXNtpTime snooze = {0, 0};
  QEXEventGeneratorListenerStorage storage{};
  if (!generator->postEvent(generator, &time, &snooze, &me->flushDroppedInputListener.base, &storage, 0)) {
    me->droppedInputFlushPosted.store(0, std::memory_order_release);
    PRES_logError(PRESLog_SUBMODULE_PARTICIPANT, "PRESParticipant_armDroppedInputFlush", &QEX_LOG_ADD_FAILURE_s,
                  "flush dropped input event");
  }
}

int PRESParticipant_flushDroppedInput(PRESParticipant *me, int force) {
  if (me == nullptr) return 0;
  // No holding result is asked for, because only the event has to decide whether to run again.
  return QEXLogRateTable_flush(&me->droppedInputLog, force, nullptr);
}

int32_t PRESParticipant_onFlushDroppedInputEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                 const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                 QEXEventGeneratorListenerStorage *listenerStorage,
                                                 REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_onFlushDroppedInputEvent";
  PRESParticipant *me = PRESParticipantEventListener_checkArguments(METHOD, listener, newTime, newSnooze, now, time,
                                                                    snooze, listenerStorage, worker);
  if (me == nullptr) return 0;
  // Cleared first: an occurrence counted from here on posts the event again, unless this one stays.
  me->droppedInputFlushPosted.store(0, std::memory_order_release);
  int holding = 0;
  QEXLogRateTable_flush(&me->droppedInputLog, 0, &holding);
  // A nonzero old value means that another thread armed a fresh event after the mark was cleared
  // above; that event does the next flush and this one ends. Otherwise this event takes the mark
  // back and reschedules itself.
  if (!holding || me->droppedInputFlushPosted.exchange(1, std::memory_order_acq_rel) != 0) return 0;
  *newTime = plusPeriod(*now);
  *newSnooze = {0, 0};
  return 1;
}

void PRESParticipant_logDroppedSample(PRESParticipant *me, const MIGRtpsGuid *writerGuid, uint32_t readerObjectId,
                                      const char *fault, const QEXNtpTime *now, const char *method) {
  if (me == nullptr || writerGuid == nullptr || fault == nullptr || now == nullptr) return;
  // The fault pointer itself serves as the kind, so one fault needs the same literal at each call;
  // text built in a reused buffer would put unrelated drops under one rate.
  QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(me, fault), now, PRESLog_g_module,
                         PRESLog_SUBMODULE_PS_SERVICE, QEXLog_LEVEL_ERROR, method, &PRESLog_DROPPED_SAMPLE_XXXXXss,
                         writerGuid->prefix.hostId, writerGuid->prefix.appId, writerGuid->prefix.instanceId,
                         writerGuid->objectId, readerObjectId, fault);
  PRESParticipant_armDroppedInputFlush(me);
}

const char *PRESParticipant_rejectedReasonText(int32_t rejectedReason) {
  switch (rejectedReason) {
    // Reason 0 has no text, so a caller must be ready for null, as PRESReaderStore_logLimitLoss is
    // with its fallback.
    case 0:
      return nullptr;
    case PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT:
      return "the reader holds its maximum of instances";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT:
      return "the reader holds its maximum of samples";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT:
      return "the instance holds its maximum of samples";
    case PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT:
      return "the instance has its maximum of writers";
    case PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT:
      return "the writer holds its maximum of samples in the reader";
    case PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT:
      return "the reader has its maximum of virtual writers";
    case PRES_SAMPLE_REJECTED_BY_VIRTUAL_SAMPLE_LIMIT:
      return "the reader holds its maximum of virtual samples";
    default:
      return "a resource limit of the reader";
  }
}

void PRESParticipant_logRefusedRemoteParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix, int32_t limit,
                                                 const char *method) {
  if (me == nullptr || prefix == nullptr) return;
  QEXNtpTime now = {0, 0};
  // Without a clock the time stays 0 and the line still goes through the rate, but the arming call
  // below then posts no event.
  if (me->clock != nullptr) me->clock->getTime(me->clock, &now);
  QEXLog_emitRateLimited(PRESParticipant_getDroppedInputRate(me, &PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds), &now,
                         PRESLog_g_module, PRESLog_SUBMODULE_PARTICIPANT, QEXLog_LEVEL_ERROR, method,
                         &PRESLog_REMOTE_PARTICIPANT_REFUSED_xxxds, prefix->hostId, prefix->appId, prefix->instanceId,
                         limit);
  PRESParticipant_armDroppedInputFlush(me);
}

void PRESReaderStore_logLimitLoss(int32_t *logged, const MIGRtpsGuid *writerGuid, int32_t count,
                                  int32_t rejectedReason, uint32_t submodule, const char *method) {
  // A count of 0 or less returns before the mark is set, so it does not use up the writer's single
  // line. A count of 1 prints "1 sample", a count of 3 "3 samples".
  if (logged == nullptr || writerGuid == nullptr || *logged || count <= 0) return;
  *logged = 1;
  const char *limit = PRESParticipant_rejectedReasonText(rejectedReason);
  PRES_logError(submodule, method, &PRESLog_LIMIT_LOSS_XXXXdss, writerGuid->prefix.hostId, writerGuid->prefix.appId,
                writerGuid->prefix.instanceId, writerGuid->objectId, count, count == 1 ? "" : "s",
                limit != nullptr ? limit : "a resource limit of the reader");
}
