#include "platform/log_rate.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr uint32_t STATE_NEW = 0;
constexpr uint32_t STATE_CLAIMED = 1;
constexpr uint32_t STATE_RUNNING = 2;
constexpr int64_t PERIOD = static_cast<int64_t>(QEX_LOG_RATE_PERIOD_SEC) << 32;

int64_t timeValue(const QEXNtpTime *t) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(t->sec)) << 32 | t->frac);
}

thread_local const char *tl_inputFault = nullptr;

}  // namespace

int QEXLogRate_admit(QEXLogRate *me, const QEXNtpTime *now, QEXLogRateReport *report) {
  if (me == nullptr || now == nullptr || report == nullptr) return 0;
  const int64_t t = timeValue(now);
  me->pending.fetch_add(1, std::memory_order_relaxed);
  uint32_t state = me->state.load(std::memory_order_acquire);
  if (state == STATE_NEW) {
    if (!me->state.compare_exchange_strong(state, STATE_CLAIMED, std::memory_order_acq_rel)) return 0;
    me->lastLine.store(t, std::memory_order_relaxed);
    me->state.store(STATE_RUNNING, std::memory_order_release);
    report->occurrences = me->pending.exchange(0, std::memory_order_relaxed);
    report->seconds = 0;
    report->suffix[0] = '\0';
    return 1;
  }
  if (state != STATE_RUNNING) return 0;  // the first line is being written by another thread
  int64_t last = me->lastLine.load(std::memory_order_relaxed);
  // Receive threads stamp their occurrences a little apart, so a time a little before the last
  // line is an occurrence of the same period. A clock set back by more than a period starts a new
  // one: the line is not held back until the clock catches up.
  if (t >= last ? t - last < PERIOD : last - t <= PERIOD) return 0;
  if (!me->lastLine.compare_exchange_strong(last, t, std::memory_order_relaxed)) return 0;
  report->occurrences = me->pending.exchange(0, std::memory_order_relaxed);
  report->seconds = t >= last ? (t - last) >> 32 : 0;
  std::snprintf(report->suffix, sizeof report->suffix, " (%" PRIu64 " time%s in the last %" PRId64 " s)",
                report->occurrences, report->occurrences == 1 ? "" : "s", report->seconds);
  return 1;
}

QEXLogRate *QEXLogRateTable_find(QEXLogRateTable *me, const void *kind) {
  QEXLogRateTableSlot *last = &me->slots[QEX_LOG_RATE_TABLE_SLOTS - 1];
  for (QEXLogRateTableSlot &slot : me->slots) {
    const void *held = slot.kind.load(std::memory_order_acquire);
    if (held == kind) return &slot.rate;
    if (held == nullptr && &slot != last) {
      if (slot.kind.compare_exchange_strong(held, kind, std::memory_order_acq_rel) || held == kind) {
        return &slot.rate;
      }
    }
  }
  return &last->rate;
}

void QEXLog_noteInputFault(const char *fault) {
  if (tl_inputFault == nullptr) tl_inputFault = fault;
}

const char *QEXLog_takeInputFault() {
  const char *fault = tl_inputFault;
  tl_inputFault = nullptr;
  return fault;
}
