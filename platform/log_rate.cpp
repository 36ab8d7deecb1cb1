#include "platform/log_rate.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t STATE_NEW = 0;
constexpr uint32_t STATE_RUNNING = 2;
constexpr int64_t PERIOD = static_cast<int64_t>(QEX_LOG_RATE_PERIOD_SEC) << 32;

int64_t timeValue(const QEXNtpTime *t) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(t->sec)) << 32 | t->frac);
}

thread_local const char *tl_inputFault = nullptr;

// The lock of a rate: held for a few instructions (and one formatting per period).
class Hold {
 public:
  explicit Hold(QEXLogRate *rate) : rate_(rate) {
    for (int spins = 0; rate_->lock.exchange(1, std::memory_order_acquire) != 0; ++spins) {
      if (spins > 64) std::this_thread::yield();
    }
  }
  ~Hold() { rate_->lock.store(0, std::memory_order_release); }
  Hold(const Hold &) = delete;
  Hold &operator=(const Hold &) = delete;

 private:
  QEXLogRate *rate_;
};

// Whether the period since the last line is over at t. Receive threads stamp their occurrences a
// little apart, so a time a little before the last line is an occurrence of the same period. A
// clock set back by more than a period starts a new one: the line is not held back until the
// clock catches up.
bool periodOver(int64_t last, int64_t t) { return t >= last ? t - last >= PERIOD : last - t > PERIOD; }

void fillReport(QEXLogRateReport *report, uint64_t occurrences, int64_t last, int64_t t) {
  report->occurrences = occurrences;
  report->seconds = t >= last ? (t - last) >> 32 : 0;
  std::snprintf(report->suffix, sizeof report->suffix, " (%" PRIu64 " time%s in the last %" PRId64 " s)",
                report->occurrences, report->occurrences == 1 ? "" : "s", report->seconds);
}

// What an occurrence or a flush leaves to do once the lock is given back.
enum class Action { NONE, HOLD, PRINT_CURRENT, PRINT_HELD };

// A line that was decided under the lock, written after it.
struct HeldLine {
  uint32_t id = 0;
  uint32_t submodule = 0;
  uint32_t level = 0;
  const QEXLogModule *module = nullptr;
  const char *method = nullptr;
  char text[QEX_LOG_RATE_HELD_TEXT_SIZE] = {};
};

// The text of one occurrence: the message formatted with its count argument "", its final line
// break taken off.
void formatText(char *text, size_t size, const QEXLogMessage *message, va_list ap) {
  text[0] = '\0';
  if (message == nullptr || message->format == nullptr) return;
  va_list copy;
  va_copy(copy, ap);
  std::vsnprintf(text, size, message->format, copy);
  va_end(copy);
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '\n') text[--n] = '\0';
}

void writeLine(const QEXLogModule *module, uint32_t submodule, uint32_t level, const char *method, uint32_t id,
               const char *text, const char *suffix) {
  if (module == nullptr || !QEXLog_gate(module, submodule, level)) return;
  const QEXLogMessage line = {id, "%s%s\n"};
  QEXLog_printFunctionMessage(method, &line, text, suffix);
}

// Counting under the lock: the action the occurrence asks for, the report filled for a line.
Action count(QEXLogRate *me, int64_t t, QEXLogRateReport *report) {
  if (me->state == STATE_NEW) {
    me->state = STATE_RUNNING;
    me->lastLine = t;
    me->pending = 0;
    report->occurrences = 1;
    report->seconds = 0;
    report->suffix[0] = '\0';
    return Action::PRINT_CURRENT;
  }
  const int64_t last = me->lastLine;
  if (!periodOver(last, t)) {
    ++me->pending;
    if (me->pending == 1 || t > me->latest) me->latest = t;
    if (me->held) return Action::NONE;
    me->held = 1;
    me->aged = 0;
    me->holding.store(1, std::memory_order_release);
    return Action::HOLD;
  }
  fillReport(report, me->pending + 1, last, t);
  me->lastLine = t;
  me->pending = 0;
  const bool held = me->held != 0;
  me->held = 0;
  me->holding.store(0, std::memory_order_release);
  return held ? Action::PRINT_HELD : Action::PRINT_CURRENT;
}

void takeHeld(QEXLogRate *me, HeldLine *line) {
  line->id = me->heldId;
  line->submodule = me->heldSubmodule;
  line->level = me->heldLevel;
  line->module = me->heldModule;
  line->method = me->heldMethod;
  std::memcpy(line->text, me->heldText, sizeof line->text);
}

}  // namespace

int QEXLogRate_admit(QEXLogRate *me, const QEXNtpTime *now, QEXLogRateReport *report) {
  if (me == nullptr || now == nullptr || report == nullptr) return 0;
  Hold hold(me);
  const Action action = count(me, timeValue(now), report);
  return action == Action::PRINT_CURRENT || action == Action::PRINT_HELD ? 1 : 0;
}

int QEXLogRate_emit(QEXLogRate *me, const QEXNtpTime *now, const QEXLogModule *module, uint32_t submodule,
                    uint32_t level, const char *method, const QEXLogMessage *message, ...) {
  if (me == nullptr || now == nullptr || message == nullptr) return 0;
  QEXLogRateReport report{};
  HeldLine line;
  Action action = Action::NONE;
  va_list ap;
  va_start(ap, message);
  {
    Hold hold(me);
    action = count(me, timeValue(now), &report);
    if (action == Action::HOLD) {
      me->heldId = message->id;
      me->heldSubmodule = submodule;
      me->heldLevel = level;
      me->heldModule = module;
      me->heldMethod = method;
      formatText(me->heldText, sizeof me->heldText, message, ap);
    } else if (action == Action::PRINT_HELD) {
      takeHeld(me, &line);
    }
  }
  int written = 0;
  if (action == Action::PRINT_CURRENT && QEXLog_gate(module, submodule, level)) {
    // The line of this occurrence, formatted at its full length.
    char text[1024];
    formatText(text, sizeof text, message, ap);
    writeLine(module, submodule, level, method, message->id, text, report.suffix);
    written = 1;
  } else if (action == Action::PRINT_HELD) {
    writeLine(line.module, line.submodule, line.level, line.method, line.id, line.text, report.suffix);
    written = 1;
  }
  va_end(ap);
  return written;
}

int QEXLogRate_flush(QEXLogRate *me, int force, int *stillHolding) {
  if (me == nullptr || me->holding.load(std::memory_order_acquire) == 0) return 0;
  QEXLogRateReport report{};
  HeldLine line;
  {
    Hold hold(me);
    if (!me->held) return 0;
    if (!force && !me->aged) {
      me->aged = 1;
      if (stillHolding != nullptr) *stillHolding = 1;
      return 0;
    }
    const int64_t last = me->lastLine;
    const int64_t latest = me->latest >= last ? me->latest : last;
    fillReport(&report, me->pending, last, latest);
    takeHeld(me, &line);
    // The next period runs from the latest occurrence reported.
    me->lastLine = latest;
    me->pending = 0;
    me->held = 0;
    me->holding.store(0, std::memory_order_release);
  }
  writeLine(line.module, line.submodule, line.level, line.method, line.id, line.text, report.suffix);
  return 1;
}

void QEXLogRate_reset(QEXLogRate *me) {
  if (me == nullptr) return;
  Hold hold(me);
  me->state = STATE_NEW;
  me->lastLine = 0;
  me->pending = 0;
  me->held = 0;
  me->aged = 0;
  me->latest = 0;
  me->holding.store(0, std::memory_order_release);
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

int QEXLogRateTable_flush(QEXLogRateTable *me, int force, int *stillHolding) {
  if (me == nullptr) return 0;
  int written = 0;
  for (QEXLogRateTableSlot &slot : me->slots) {
    written += QEXLogRate_flush(&slot.rate, force, stillHolding);
  }
  return written;
}

void QEXLog_noteInputFault(const char *fault) {
  if (tl_inputFault == nullptr) tl_inputFault = fault;
}

const char *QEXLog_takeInputFault() {
  const char *fault = tl_inputFault;
  tl_inputFault = nullptr;
  return fault;
}
