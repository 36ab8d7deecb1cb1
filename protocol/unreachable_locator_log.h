// The line of a remote endpoint that announces a locator no transport of the local participant
// reaches. Every endpoint of a participant announces the same locators, and a peer can announce
// ever new participants: the line names the participant, the locator and the cause (a unicast or
// a multicast locator) once for all of the participant's endpoints, and the lines of one cause are
// rate-limited (platform/log_rate.h): the first at once, then a count at most every 10 s in the
// line of the first participant counted. The rates are the facade's; a timed event of the facade
// writes a count that no later occurrence writes, and the facade's deletion writes what is left.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "netio/locator.h"
#include "rtps/guid.h"

#include <atomic>

#include "platform/log_rate.h"

struct COMMENDFacade;
struct COMMENDFacadeLog;

// The facade's log flush event: its listener and the lines it flushes.
struct COMMENDFacadeLogFlushListener {
  QEXEventGeneratorListener base;
  COMMENDFacadeLog *log;
};

// The facade's rate-limited lines: a rate per cause, the participant logged last per cause, and
// the timed event that writes a count no later occurrence writes (posted: 1).
struct COMMENDFacadeLog {
  QEXLogRateTable unreachableLog;
  std::atomic<uint64_t> unreachableLast[2];
  COMMENDFacadeLogFlushListener flushListener;
  std::atomic<int32_t> flushPosted;
};

// Made by the facade's creation (null when out of memory), deleted by its deletion after the
// event generator: what is held is written first.
COMMENDFacadeLog *COMMENDFacadeLog_new();
void COMMENDFacadeLog_delete(COMMENDFacadeLog *me);

// "participant 0x%08X,0x%08X,0x%08X announces the %s locator %s of its %s 0x%08X, which no
// transport of this participant reaches (not installed or not enabled)%s"
extern const QEXLogMessage COMMENDLog_UNREACHABLE_LOCATOR_XXXsssXs;

// Logs that the endpoint guid (what: "remote reader", "remote writer") announced locator, which
// no transport reaches (alias: the transports' alias list, for the locator's text; may be null).
void COMMENDFacade_logUnreachableLocator(COMMENDFacade *facade, uint32_t submodule, const char *method, const char *what,
                                         const MIGRtpsGuid *guid, const QEXNetioLocator *locator, const char *alias,
                                         bool multicast);

// Writes the counts held (force: all at once; else those the flush before saw held); the lines.
int COMMENDFacade_flushUnreachableLog(COMMENDFacade *facade, int force);

// The facade's flush event.
int32_t COMMENDFacade_onFlushLogEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                      const QEXNtpTime *now, const QEXNtpTime *time, const QEXNtpTime *snooze,
                                      QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
