// Bounded logging of events that arrive at the rate of the network: input of peers that is
// dropped, peers refused at a full table.
//
// A site that can run once per received datagram must not log once per occurrence: a peer that
// sends malformed data at line rate would write millions of lines. Such a site keeps one
// QEXLogRate per kind of event; the first occurrence is logged at once, every later one is
// counted, and at most one line per period (QEX_LOG_RATE_PERIOD_SEC) reports how many there were
// since the line before. The count is reported with the next occurrence after the period: a burst
// that stops is summed up by the next one. Occurrences are timed by the caller's clock (a
// reception time), so that the period follows the clock the caller's tests drive; occurrences
// stamped a little out of order by racing threads fall into the same period.
//
// Parsers of peer data do not log each refusal: they note why they refused
// (QEXLog_noteInputFault), and the one site that drops the input takes the note
// (QEXLog_takeInputFault) and logs it once, rate-limited, with the sender. The note is per thread
// and keeps the first reason noted since it was last taken, which is the innermost one: the
// parser that found the fault notes before the callers that give up because of it.
//
// Everything here is lock-free and allocation-free; a zero-filled QEXLogRate or QEXLogRateTable
// is ready for use.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"

// The shortest time between two lines of one kind.
constexpr int32_t QEX_LOG_RATE_PERIOD_SEC = 10;

// The rate of one kind of event.
struct QEXLogRate {
  std::atomic<uint32_t> state;      // 0 never seen, 1 first line being claimed, 2 running
  std::atomic<int64_t> lastLine;    // time of the last line: seconds in the high word, the fraction low
  std::atomic<uint64_t> pending;    // occurrences not reported yet
};

// What a line reports: the occurrences it stands for (this one included), the seconds since the
// line before (0 for the first) and the text a line's format ends with ("" for the first line,
// else " (N times in the last S s)", "time" for one).
struct QEXLogRateReport {
  uint64_t occurrences;
  int64_t seconds;
  char suffix[64];
};

// Counts one occurrence at now. 1 when the caller logs a line now, with *report filled; 0 when
// the occurrence is only counted.
int QEXLogRate_admit(QEXLogRate *me, const QEXNtpTime *now, QEXLogRateReport *report);

// The rates of a site whose kinds are known only at run time (the fault texts parsers note): a
// kind is identified by its address (a message template or a string literal). When every slot is
// taken, the kinds that come later share the last slot.
constexpr int QEX_LOG_RATE_TABLE_SLOTS = 16;
struct QEXLogRateTableSlot {
  std::atomic<const void *> kind;
  QEXLogRate rate;
};
struct QEXLogRateTable {
  QEXLogRateTableSlot slots[QEX_LOG_RATE_TABLE_SLOTS];
};

// The rate of a kind (not null), taking a free slot for a new kind.
QEXLogRate *QEXLogRateTable_find(QEXLogRateTable *me, const void *kind);

// A rate-limited log site; MESSAGE's format ends with "%s", which receives the report's suffix.
//   QEXLog_emitRateLimited(&me->rate, now, PRESLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &TEMPLATE, args...)
// The occurrence is counted whether or not the level is enabled.
#define QEXLog_emitRateLimited(RATE, NOW, MODULE, SUBMODULE, LEVEL, METHOD, ...)                    \
  do {                                                                                             \
    QEXLogRateReport qexLogRateReport_;                                                            \
    if (QEXLogRate_admit((RATE), (NOW), &qexLogRateReport_) &&                                     \
        QEXLog_gate(&(MODULE), (SUBMODULE), (LEVEL))) {                                            \
      QEXLog_printFunctionMessage((METHOD), __VA_ARGS__, qexLogRateReport_.suffix);                \
    }                                                                                              \
  } while (0)

// The calling thread's note of why a parser refused peer input. fault must be a string that lives
// for the whole run (a literal). A note already made is kept until it is taken.
void QEXLog_noteInputFault(const char *fault);
// The note, or null when none was made since the last take; the note is cleared.
const char *QEXLog_takeInputFault();
