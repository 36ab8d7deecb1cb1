// The steps every timed event of the service shares.
#include "presentation/service/events/service_event_frame.h"

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_record.h"

namespace {
// Gives the timed events a common start: one function turns the raw event arguments into an
// enabled service or null, and a scoped object finds and claims the record of the one endpoint an
// event concerns. The object does its work in the constructor and reports the outcome only through
// its area, so a handler tests that before it touches the record or calls unfreeze(), which uses
// the cursor unchecked.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr const char *ARGUMENTS_TEXT =
    "listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) || now == ((void *)0) || "
    "time == ((void *)0) || snooze == ((void *)0) || storage == ((void *)0) || worker == ((void *)0) || "
    "service == ((void *)0)";
}  // namespace

PRESPsService *PRESPsServiceEvent_getEnabledService(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker,
                                                    const char *method, bool moreFailed, const char *moreText) {
  // The service is read through the listener before the full check below, so the listener needs
  // its own null test here.
  PRESPsService *service = listener != nullptr ? PRESPsServiceEventListener_getService(listener) : nullptr;
  const bool failed = listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                      time == nullptr || snooze == nullptr || storage == nullptr || worker == nullptr ||
                      service == nullptr || moreFailed;
  if (failed) {
    // A handler with a check of its own passes the text for it, because the fixed text names only
    // the shared arguments.
    if (moreText != nullptr) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_PRECONDITION_s, moreText);
      QEXLog_onPreconditionFailed();
    } else {
      PRES_precondition(SUB, method, true, ARGUMENTS_TEXT, (void)0);
    }
    return nullptr;
  }
  // The acquire load keeps the reads that follow it from being moved ahead of the test.
  if (service->_enabled.load(std::memory_order_acquire) == 0) return nullptr;
  return service;
}

PRESPsServiceEventEndpoint::PRESPsServiceEventEndpoint(PRESPsService *service, int32_t rwType,
                                                       const REDAWeakReference &endpointWR, const char *method,
                                                       REDAWorker *worker, int gotoLevel)
    : cursors_(worker, method),
      method_(method),
      table_(PRESPsService_getEndpointTableName(rwType)),
      rwType_(rwType) {
  const int slot = rwType == MIG_RTPS_RW_TYPE_WRITER ? PRES_PS_SERVICE_WRITER_CURSOR_CALLBACK
                                                     : PRES_PS_SERVICE_READER_CURSOR_CALLBACK;
  cursor_ = cursors_.start(PRESPsService_getEndpointCursor(service, rwType, slot), table_, false);
  if (cursor_ == nullptr) return;
  // The weak reference can outlive its endpoint, so this failure is logged at the caller's level.
  if (!REDACursor_gotoWeakReference(cursor_, nullptr, &endpointWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, gotoLevel, method, &PRESLog_GOTO_WR_FAILURE_s, table_);
    return;
  }
  area_ = REDACursor_modifyReadWriteArea(cursor_, nullptr);
  if (area_ == nullptr) {
    PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, table_);
    return;
  }
  // Set last, so that after any early return release() has no claim to finish.
  claimed_ = true;
}

bool PRESPsServiceEventEndpoint::enabled() const {
  if (area_ == nullptr) return false;
  const PRESEntity *entity = nullptr;
  if (rwType_ == MIG_RTPS_RW_TYPE_WRITER) {
    // A record may have no endpoint object; entity then stays null and the answer is false.
    const PRESPsWriter *w = writer()->_endpoint;
    if (w != nullptr) entity = &w->_parent.parent;
  } else {
    const PRESPsReader *r = reader()->_endpoint;
    if (r != nullptr) entity = &r->_parent.parent;
  }
  return entity != nullptr && entity->state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

bool PRESPsServiceEventEndpoint::unfreeze() {
  // claimed_ stays set, so release() still finishes the area after an unfreeze.
  if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
  PRES_logError(SUB, method_, &PRESLog_UNFREEZE_FAILURE_s, table_);
  return false;
}

void PRESPsServiceEventEndpoint::release() {
  // The destructor calls this before cursors_ is destroyed, and clearing the flag makes a second
  // call do nothing.
  if (claimed_) REDACursor_finishReadWriteArea(cursor_);
  claimed_ = false;
}
