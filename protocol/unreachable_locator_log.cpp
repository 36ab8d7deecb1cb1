/*
 * Writes one error line for a remote participant that announces a locator which no local transport
 * reaches. An occurrence passes two filters: it is dropped when the same participant was the last
 * one seen for that cause, and otherwise goes to the cause's rate, which writes or counts it. Each
 * occurrence that reaches a rate also tries to arm one timed flush, which rearms itself while
 * counts are held. The last-participant words and the posted flag are atomics changed by exchange,
 * so concurrent callers agree on who logs and who posts.
 */
#include "protocol/unreachable_locator_log.h"

#include <new>

#include "platform/log_rate.h"
#include "protocol/commend_log.h"
#include "protocol/facade.h"

// Eight arguments fill this format. The direct emit passes an empty string for the last; the
// rate-limited call stops at the object id and leaves the last to QEXLog_emitRateLimited.
const QEXLogMessage COMMENDLog_UNREACHABLE_LOCATOR_XXXsssXs = {
    QEXLog_makeId(QEXLog_MODULE_COMMEND, 10, 0x0C0),
    "participant 0x%08X,0x%08X,0x%08X announces the %s locator %s of its %s 0x%08X, which no transport of this "
    "participant reaches (not installed or not enabled)%s\n"};

namespace {

// The kinds of the facade's rates: one per cause.
const char CAUSE_UNICAST = 0;
// The address, not the value, is the key of a rate, so both stay separate objects though both hold
// 0.
const char CAUSE_MULTICAST = 0;

constexpr QEXNtpTime FLUSH_PERIOD = {QEX_LOG_RATE_PERIOD_SEC, 0};

// A participant's prefix as one word, 0 never (the participant last logged per cause).
uint64_t prefixWord(const MIGRtpsGuidPrefix &p) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint32_t w : {p.hostId, p.appId, p.instanceId}) {
    h = (h ^ w) * 0x100000001b3ull;
  }
  // 0 is what a fresh log holds in unreachableLast, so a hash of 0 becomes 1; otherwise that
  // participant's first line would look like a repeat.
  return h == 0 ? 1 : h;
}

QEXNtpTime plusPeriod(const QEXNtpTime &t) {
  QEXNtpTime r = t;
  // Comparing against the maximum less the period avoids an overflowing sum: any later time
  // saturates at the maximum.
  r.sec = t.sec <= QEX_NTP_TIME_SEC_MAX - FLUSH_PERIOD.sec ? t.sec + FLUSH_PERIOD.sec : QEX_NTP_TIME_SEC_MAX;
  return r;
}

void armFlush(COMMENDFacade *facade, COMMENDFacadeLog *me, const QEXNtpTime &now) {
  QEXEventGenerator *generator = facade->eventGenerator;
  if (generator == nullptr || me->flushPosted.load(std::memory_order_acquire) != 0) return;
  // Of several threads that pass the load above, the one that swaps 0 for 1 posts the event.
  if (me->flushPosted.exchange(1, std::memory_order_acq_rel) != 0) return;
  const QEXNtpTime time = plusPeriod(now);
  const QEXNtpTime snooze = {0, 0};
  QEXEventGeneratorListenerStorage storage{};
  if (!generator->postEvent(generator, &time, &snooze, &me->flushListener.base, &storage, 0)) {
    // Clearing the flag lets the next occurrence try again.
    me->flushPosted.store(0, std::memory_order_release);
  }
}

}  // namespace

COMMENDFacadeLog *COMMENDFacadeLog_new() {
  auto *me = new (std::nothrow) COMMENDFacadeLog{};
  if (me == nullptr) return nullptr;
  me->flushListener.base.onEvent = &COMMENDFacade_onFlushLogEvent;
  me->flushListener.log = me;
  return me;
}

void COMMENDFacadeLog_delete(COMMENDFacadeLog *me) {
  if (me == nullptr) return;
  QEXLogRateTable_flush(&me->unreachableLog, 1, nullptr);
  delete me;
}

void COMMENDFacade_logUnreachableLocator(COMMENDFacade *facade, uint32_t submodule, const char *method, const char *what,
                                         const MIGRtpsGuid *guid, const QEXNetioLocator *locator, const char *alias,
                                         bool multicast) {
  if (facade == nullptr || guid == nullptr || locator == nullptr) return;
  char text[QEX_NETIO_LOCATOR_STRING_BUFFER_SIZE];
  if (!QEXNetioLocator_toString(locator, alias, text, sizeof text)) text[0] = '\0';
  COMMENDFacadeLog *log = facade->log;
  if (log == nullptr) {
    // A facade assembled by hand (a test's): every line, as it comes.
    QEXLog_emit(COMMENDLog_g_module, submodule, QEXLog_LEVEL_ERROR, method, &COMMENDLog_UNREACHABLE_LOCATOR_XXXsssXs,
                guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId, multicast ? "multicast" : "unicast",
                text, what != nullptr ? what : "endpoint", guid->objectId, "");
    return;
  }
  // The participant's other endpoints announce the same: one occurrence for all of them.
  const uint64_t word = prefixWord(guid->prefix);
  // Just the latest participant is remembered: A, A, B, A passes A, B and A again.
  if (log->unreachableLast[multicast ? 1 : 0].exchange(word, std::memory_order_acq_rel) == word) return;
  QEXNtpTime now{0, 0};
  QEXClock *clock = facade->internalClock;
  if (clock != nullptr) clock->getTime(clock, &now);
  QEXLogRate *rate = QEXLogRateTable_find(&log->unreachableLog, multicast ? &CAUSE_MULTICAST : &CAUSE_UNICAST);
  QEXLog_emitRateLimited(rate, &now, COMMENDLog_g_module, submodule, QEXLog_LEVEL_ERROR, method,
                         &COMMENDLog_UNREACHABLE_LOCATOR_XXXsssXs, guid->prefix.hostId, guid->prefix.appId, guid->prefix.instanceId,
                         multicast ? "multicast" : "unicast", text, what != nullptr ? what : "endpoint",
                         guid->objectId);
  armFlush(facade, log, now);
}

int COMMENDFacade_flushUnreachableLog(COMMENDFacade *facade, int force) {
  if (facade == nullptr || facade->log == nullptr) return 0;
  return QEXLogRateTable_flush(&facade->log->unreachableLog, force, nullptr);
}

int32_t COMMENDFacade_onFlushLogEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                      const QEXNtpTime *now, const QEXNtpTime *, const QEXNtpTime *,
                                      QEXEventGeneratorListenerStorage *, REDAWorker *) {
  if (listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr) return 0;
  // The cast relies on base being the listener's first member.
  COMMENDFacadeLog *me = reinterpret_cast<COMMENDFacadeLogFlushListener *>(listener)->log;
  if (me == nullptr) return 0;
  // Cleared before the flush, so an occurrence arriving meanwhile can post its own event; the
  // exchange below then sees 1 and this event ends instead of running twice.
  me->flushPosted.store(0, std::memory_order_release);
  int holding = 0;
  QEXLogRateTable_flush(&me->unreachableLog, 0, &holding);
  if (!holding || me->flushPosted.exchange(1, std::memory_order_acq_rel) != 0) return 0;
  *newTime = plusPeriod(*now);
  *newSnooze = {0, 0};
  return 1;
}
