// Bounded logging of events that arrive at the rate of the network: input of peers that is
// dropped, peers refused at a full table.
//
// A site that can run once per received datagram must not log once per occurrence: a peer that
// sends malformed data at line rate would write millions of lines. Such a site keeps one
// QEXLogRate per kind of event; the first occurrence is logged at once, every later one is
// counted, and at most one line per period (QEX_LOG_RATE_PERIOD_SEC) reports how many there were
// since the line before. That line is the first occurrence counted since the line before (so it
// names the first sender of those it counts), with the count behind it. It is written by the next
// occurrence after the period, or, when none comes, by a flush (QEXLogRate_flush,
// QEXLogRateTable_flush) that the owner of the rates runs from a timed event once per period and
// when it shuts down: a burst that stops is still summed up, within two periods.
// Occurrences are timed by the caller's clock (a reception time), so that the period follows the
// clock the caller's tests drive; occurrences stamped a little out of order by racing threads
// fall into the same period.
//
// Parsers of peer data do not log each refusal: they note why they refused
// (QEXLog_noteInputFault), and the one site that drops the input takes the note
// (QEXLog_takeInputFault) and logs it once, rate-limited, with the sender. The note is per thread
// and keeps the first reason noted since it was last taken, which is the innermost one: the
// parser that found the fault notes before the callers that give up because of it.
//
// Nothing here allocates; a rate's state is guarded by a spin lock held for a few instructions
// (and for the formatting of one line per period), never while a line is written. A zero-filled
// QEXLogRate or QEXLogRateTable is ready for use.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"

// The shortest time between two lines of one kind.
constexpr int32_t QEX_LOG_RATE_PERIOD_SEC = 10;

// The text kept of the first occurrence counted since the last line (longer texts are cut).
constexpr int QEX_LOG_RATE_HELD_TEXT_SIZE = 256;

// The rate of one kind of event. Every field but the lock is read and written under the lock.
struct QEXLogRate {
  std::atomic<uint32_t> lock;
  std::atomic<int32_t> holding;  // 1 while a count is held (read without the lock by flushes)
  uint32_t state;     // 0 never seen, 2 running
  int64_t lastLine;   // time of the last line: seconds in the high word, the fraction low
  uint64_t pending;   // occurrences counted since the last line
  // The first occurrence counted since the last line, written with the count: held is 1 once it
  // is kept (with the site that logs it), 0 otherwise.
  int32_t held;
  int32_t aged;     // a flush has seen the count held
  int64_t latest;   // time of the latest occurrence counted
  uint32_t heldId;
  uint32_t heldSubmodule;
  uint32_t heldLevel;
  const QEXLogModule *heldModule;
  const char *heldMethod;
  char heldText[QEX_LOG_RATE_HELD_TEXT_SIZE];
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
// the occurrence is only counted. (The counting alone, without the kept text: the site macro
// below writes the lines.)
int QEXLogRate_admit(QEXLogRate *me, const QEXNtpTime *now, QEXLogRateReport *report);

// One occurrence at a site (what QEXLog_emitRateLimited expands to): counted; the first of a
// period is kept, and a line is written for the first occurrence ever, for the one after a quiet
// period, or for the kept one with the count once the period has passed. The variable arguments
// are those of message's format, its final "%s" (the count) included, passed as "". The number of
// lines written (0 or 1).
int QEXLogRate_emit(QEXLogRate *me, const QEXNtpTime *now, const QEXLogModule *module, uint32_t submodule,
                    uint32_t level, const char *method, const QEXLogMessage *message, ...);

// Writes the kept occurrence with its count when a flush before this one saw it held (a timed
// event that flushes once per period thus writes each count one to two periods after it began),
// or at once when force is set (a shutdown). The line says how long the counted occurrences
// took: from the line before to the latest of them. 1 when a line was written (or would have
// been, at a level that is off); *stillHolding (when not null) is set when a count is left held.
int QEXLogRate_flush(QEXLogRate *me, int force, int *stillHolding);

// Forgets everything the rate counted and kept (a test's fresh start of a process-wide rate).
void QEXLogRate_reset(QEXLogRate *me);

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

// QEXLogRate_flush over every rate of the table; the lines written.
int QEXLogRateTable_flush(QEXLogRateTable *me, int force, int *stillHolding);

// A rate-limited log site; MESSAGE's format ends with "%s", which receives the report's suffix.
//   QEXLog_emitRateLimited(&me->rate, now, PRESLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &TEMPLATE, args...)
// The occurrence is counted whether or not the level is enabled.
#define QEXLog_emitRateLimited(RATE, NOW, MODULE, SUBMODULE, LEVEL, METHOD, ...) \
  QEXLogRate_emit((RATE), (NOW), &(MODULE), (SUBMODULE), (LEVEL), (METHOD), __VA_ARGS__, "")

// The calling thread's note of why a parser refused peer input. fault must be a string that lives
// for the whole run (a literal). A note already made is kept until it is taken.
void QEXLog_noteInputFault(const char *fault);
// The note, or null when none was made since the last take; the note is cleared.
const char *QEXLog_takeInputFault();
