#include "containers/smart_timer.h"

#include "platform/heap.h"

namespace {
constexpr uint32_t SUB = QEXEventLog_SUBMODULE_SMART_TIMER;

QEXEventSmartTimer *timerOf(QEXEventTimer *timer) { return static_cast<QEXEventSmartTimer *>(timer); }

// The duration rounded up to whole milliseconds. The semaphore waits whole milliseconds, the
// fraction rounded to the nearest: a duration with a part of a millisecond would end up to half a
// millisecond early, before the sleeper's clock has reached the time it sleeps for, and the sleeper
// would wake only to sleep again for what is left. Rounded up, the wait never ends early, and it
// is at most a millisecond longer than asked.
QEXNtpTime wholeMillisecondsAtLeast(const QEXNtpTime &duration) {
  if (QEXNtpTime_isInfinite(&duration) || duration.sec < 0) {
    return duration;
  }
  uint64_t ms = (static_cast<uint64_t>(duration.frac) * 1000u + 0xFFFFFFFFu) >> 32;
  int32_t seconds = duration.sec;
  if (ms >= 1000u) {
    ms -= 1000u;
    ++seconds;  // at most the infinite seconds, which wait without limit
  }
  return QEXNtpTime{seconds, QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(ms))};
}
}  // namespace

QEXEventSmartTimer *QEXEventSmartTimer_new() {
  const char *const METHOD_NAME = "QEXEventSmartTimer_new";
  QEXEventSmartTimer *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXEventSmartTimer", QEXEventLog_g_module, SUB, METHOD_NAME) ==
      nullptr) {
    return nullptr;
  }
  me->start = QEXEventSmartTimer_start;
  me->sleep = QEXEventSmartTimer_sleep;
  me->wakeup = QEXEventSmartTimer_wakeup;
  me->semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  if (me->semaphore == nullptr) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_CREATION_FAILURE_s, "semaphore");
    QEXEventSmartTimer_delete(me);
    return nullptr;
  }
  return me;
}

void QEXEventSmartTimer_delete(QEXEventSmartTimer *timer) {
  if (timer == nullptr) {
    return;
  }
  if (timer->semaphore != nullptr) {
    QEXOsapiSemaphore_delete(timer->semaphore);
  }
  QEXOsapiHeap_freeStructure(timer);
}

int32_t QEXEventSmartTimer_start(QEXEventTimer * /*timer*/) { return 1; }

int32_t QEXEventSmartTimer_sleep(QEXEventTimer *timer, const QEXNtpTime *duration) {
  const char *const METHOD_NAME = "QEXEventSmartTimer_sleep";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, timer == nullptr || duration == nullptr,
                            return 0);
  const QEXNtpTime wait = wholeMillisecondsAtLeast(*duration);
  const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(timerOf(timer)->semaphore, &wait);
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK || status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
    return 1;
  }
  QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
  return 0;
}

int32_t QEXEventSmartTimer_wakeup(QEXEventTimer *timer) {
  const char *const METHOD_NAME = "QEXEventSmartTimer_wakeup";
  QEXLog_preconditionNoText(QEXEventLog_g_module, SUB, METHOD_NAME, timer == nullptr, return 0);
  if (QEXOsapiSemaphore_give(timerOf(timer)->semaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXLog_emit(QEXEventLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}
