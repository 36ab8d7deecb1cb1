// What every timed event of the service shares. A handler gets (listener, newTime, newSnooze, now,
// time, snooze, storage, worker); a nonzero result fires the same event again at newTime with
// newSnooze, 0 ends it. A handler first checks its arguments and that the service is enabled;
// one that works on a single writer or reader reaches the endpoint's record through the weak
// reference in its storage and claims the record's read-write area for the length of the
// firing, giving the claim up (unfreezing) before it calls a listener.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "platform/log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"

struct PRESPsServiceReaderRW;
struct PRESPsServiceWriterRW;

// The event's service, or null: after "!precondition: %s" (with the handler's expression text)
// when an argument, the service or (moreFailed) a handler's own check fails, silently when the
// service is not enabled.
PRESPsService *PRESPsServiceEvent_getEnabledService(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker,
                                                    const char *method, bool moreFailed = false,
                                                    const char *moreText = nullptr);

// The record of an event's writer or reader: the worker's callback cursor of the endpoint's
// table started, the record the weak reference names reached ("!goto WR %s" at the local-status
// level when the endpoint is gone, or at gotoLevel) and its read-write area claimed ("!modify %s").
// area() is null after a failure; the claim and the cursor are given up when the scope ends.
class PRESPsServiceEventEndpoint {
 public:
  PRESPsServiceEventEndpoint(PRESPsService *service, int32_t rwType, const REDAWeakReference &endpointWR,
                             const char *method, REDAWorker *worker,
                             int gotoLevel = QEXLog_LEVEL_STATUS_LOCAL);
  PRESPsServiceEventEndpoint(const PRESPsServiceEventEndpoint &) = delete;
  PRESPsServiceEventEndpoint &operator=(const PRESPsServiceEventEndpoint &) = delete;
  ~PRESPsServiceEventEndpoint() { release(); }

  void *area() const { return area_; }
  PRESPsServiceWriterRW *writer() const { return static_cast<PRESPsServiceWriterRW *>(area_); }
  PRESPsServiceReaderRW *reader() const { return static_cast<PRESPsServiceReaderRW *>(area_); }
  REDACursor *cursor() const { return cursor_; }
  // Whether the endpoint object is there and enabled.
  bool enabled() const;
  // Gives the claim up before a listener call (the cursor stays on the record); false after
  // "!unfreeze %s".
  bool unfreeze();
  // Ends the claim.
  void release();

 private:
  PRESPsServiceCursors cursors_;
  const char *method_;
  const char *table_;
  int32_t rwType_;
  REDACursor *cursor_ = nullptr;
  void *area_ = nullptr;
  bool claimed_ = false;
};
