// What the status operations of local writers and readers share: the endpoint's record in its
// table reached through the worker's cursor and held open for modification while the operation
// reads or changes it, with the state the operation needs; the status reads and writes, the
// status-change mask, the explicit listener call, the endpoint data and the record's exclusive
// area with entering and leaving it. The writer's and the reader's operations differ only in the
// endpoint kind they name.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/worker.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_record.h"

// The state an operation needs of the endpoint.
enum class PRESPsServiceEndpointStateRule {
  NotDestroyed,   // any state but the two of destruction, else "already destroyed"
  Enabled,        // enabled, else "already destroyed"
  EnabledSilent,  // enabled, else the operation's empty answer without a message
  Any,            // no test
};

// The record, table and status routines of each endpoint kind.
template <typename Endpoint>
struct PRESPsServiceEndpointKind;

template <>
struct PRESPsServiceEndpointKind<PRESPsWriter> {
  typedef PRESPsServiceWriterRW RW;
  typedef PRESPsWriterStatuses Statuses;
  static constexpr int32_t RW_TYPE = MIG_RTPS_RW_TYPE_WRITER;
  static const char *table() { return PRES_PS_WRITER_TABLE_NAME; }
  static bool readStatus(RW *rw, PRESStatusKind bit, void *out, int clear, REDAWorker *worker) {
    return PRESPsService_readWriterStatus(rw, bit, out, clear, worker);
  }
  static PRESStatusKind statusChange(const RW *rw) { return PRESPsService_getWriterStatusChange(rw); }
  static void deliver(PRESPsService *service, RW *rw, PRESStatusKind mask, REDAWorker *worker) {
    PRESPsService_deliverWriterStatuses(service, rw, mask, worker);
  }
};

template <>
struct PRESPsServiceEndpointKind<PRESPsReader> {
  typedef PRESPsServiceReaderRW RW;
  typedef PRESPsReaderStatuses Statuses;
  static constexpr int32_t RW_TYPE = MIG_RTPS_RW_TYPE_READER;
  static const char *table() { return PRES_PS_READER_TABLE_NAME; }
  static bool readStatus(RW *rw, PRESStatusKind bit, void *out, int clear, REDAWorker *worker) {
    return PRESPsService_readReaderStatus(rw, bit, out, clear, worker);
  }
  static PRESStatusKind statusChange(const RW *rw) { return PRESPsService_getReaderStatusChange(rw); }
  static void deliver(PRESPsService *service, RW *rw, PRESStatusKind mask, REDAWorker *worker) {
    PRESPsService_deliverReaderStatuses(service, rw, mask, worker);
  }
};

template <typename Endpoint>
PRESPsService *PRESPsServiceEndpoint_getService(const Endpoint *endpoint) {
  return reinterpret_cast<PRESPsService *>(endpoint->_parent.service);
}

// The endpoint's record through the worker's cursor of the slot, open for modification while the
// scope lasts; rw() is null after "!start %s", "!goto WR %s" or "!modify %s", or after a failed
// state test ("%s already destroyed" unless the rule is silent).
template <typename Endpoint>
class PRESPsServiceEndpointRecord {
 public:
  typedef PRESPsServiceEndpointKind<Endpoint> Kind;
  typedef typename Kind::RW RW;

  PRESPsServiceEndpointRecord(Endpoint *endpoint, PRESPsServiceEndpointStateRule rule, const char *method,
                              REDAWorker *worker, int slot = PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN)
      : cursors_(worker, method), method_(method) {
    const char *table = Kind::table();
    cursor_ = cursors_.start(
        PRESPsService_getEndpointCursor(PRESPsServiceEndpoint_getService(endpoint), Kind::RW_TYPE, slot), table,
        false);
    if (cursor_ == nullptr) return;
    if (!REDACursor_gotoWeakReference(cursor_, nullptr, &endpoint->selfReference)) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_GOTO_WR_FAILURE_s, table);
      return;
    }
    RW *rw = static_cast<RW *>(REDACursor_modifyReadWriteArea(cursor_, nullptr));
    if (rw == nullptr) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_MODIFY_FAILURE_s, table);
      return;
    }
    open_ = true;
    if (!passes(endpoint, rw, rule)) {
      if (rule != PRESPsServiceEndpointStateRule::EnabledSilent) {
        PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
      }
      return;
    }
    rw_ = rw;
  }
  PRESPsServiceEndpointRecord(const PRESPsServiceEndpointRecord &) = delete;
  PRESPsServiceEndpointRecord &operator=(const PRESPsServiceEndpointRecord &) = delete;
  ~PRESPsServiceEndpointRecord() {
    if (open_) REDACursor_finishReadWriteArea(cursor_);
  }

  RW *rw() const { return rw_; }
  REDACursor *cursor() const { return cursor_; }
  // Lets the listeners of this thread open the record again while its area stays held.
  bool unfreeze() {
    if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method_, &PRESLog_UNFREEZE_FAILURE_s, Kind::table());
    return false;
  }

 private:
  static bool passes(const Endpoint *endpoint, const RW *rw, PRESPsServiceEndpointStateRule rule) {
    switch (rule) {
      case PRESPsServiceEndpointStateRule::NotDestroyed: {
        const int32_t state = endpoint->_parent.parent.state.load(std::memory_order_acquire);
        return state != PRES_ENTITY_STATE_SHUTDOWN_WOKEN && state != PRES_ENTITY_STATE_DESTROYED;
      }
      case PRESPsServiceEndpointStateRule::Enabled:
      case PRESPsServiceEndpointStateRule::EnabledSilent:
        return rw->_endpoint != nullptr &&
               rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
      case PRESPsServiceEndpointStateRule::Any:
        return true;
    }
    return false;
  }

  PRESPsServiceCursors cursors_;
  const char *method_;
  REDACursor *cursor_ = nullptr;
  RW *rw_ = nullptr;
  bool open_ = false;
};

// A status read: the copy, and with clearChange its change fields and its condition bit reset.
template <typename Endpoint, typename Status>
int PRESPsServiceEndpoint_getStatus(Endpoint *me, Status *status, int clearChange, PRESStatusKind bit,
                                    const char *method, REDAWorker *worker) {
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceEndpointRecord<Endpoint> record(me, PRESPsServiceEndpointStateRule::NotDestroyed, method, worker);
  if (record.rw() == nullptr) return 0;
  return PRESPsServiceEndpointKind<Endpoint>::readStatus(record.rw(), bit, status, clearChange, worker) ? 1 : 0;
}

// A status overwritten whole; the condition and the listeners are left alone. *failReason (may be
// null) is 0x020D1001 from entry on.
template <typename Endpoint, typename Status, typename Field>
int PRESPsServiceEndpoint_setStatus(Endpoint *me, int *failReason, const Status *status, Field field,
                                    PRESPsServiceEndpointStateRule rule, const char *method, REDAWorker *worker) {
  if (failReason != nullptr) *failReason = 0x020D1001;
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || status == nullptr || worker == nullptr,
                    "me == ((void *)0) || status == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceEndpointRecord<Endpoint> record(me, rule, method, worker);
  if (record.rw() == nullptr) return 0;
  record.rw()->statuses.*field = *status;
  return 1;
}

// The statuses that changed since they were last read; 0 unless enabled, and on any failure.
template <typename Endpoint>
PRESStatusKind PRESPsServiceEndpoint_getStatusChange(Endpoint *me, const char *method, REDAWorker *worker) {
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceEndpointRecord<Endpoint> record(me, PRESPsServiceEndpointStateRule::EnabledSilent, method, worker);
  if (record.rw() == nullptr) return 0;
  return PRESPsServiceEndpointKind<Endpoint>::statusChange(record.rw());
}

// Every status of the mask delivered through the listener that takes it, on the service's
// notification cursor; an empty mask reaches no record. The record's area stays held through the
// listeners, which may open the record again (a read, a take, a status read).
template <typename Endpoint>
int PRESPsServiceEndpoint_callListener(Endpoint *me, int *failReason, PRESStatusKind mask, const char *method,
                                       REDAWorker *worker) {
  if (failReason != nullptr) *failReason = 0x020D1001;
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return 0);
  if (mask == 0) return 1;
  PRESPsServiceEndpointRecord<Endpoint> record(me, PRESPsServiceEndpointStateRule::Enabled, method, worker,
                                               PRES_PS_SERVICE_ENDPOINT_CURSOR_NOTIFY);
  if (record.rw() == nullptr || !record.unfreeze()) return 0;
  PRESPsServiceEndpointKind<Endpoint>::deliver(PRESPsServiceEndpoint_getService(me), record.rw(), mask, worker);
  return 1;
}

// What the type plug-in returned for the endpoint; null unless enabled.
template <typename Endpoint>
void *PRESPsServiceEndpoint_getEndpointData(Endpoint *me, const char *method, REDAWorker *worker) {
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESPsServiceEndpointRecord<Endpoint> record(me, PRESPsServiceEndpointStateRule::EnabledSilent, method, worker);
  return record.rw() != nullptr ? record.rw()->endpointData : nullptr;
}

// The exclusive area of the endpoint's record; null unless enabled.
template <typename Endpoint>
REDAExclusiveArea *PRESPsServiceEndpoint_getEA(Endpoint *me, const char *method, REDAWorker *worker) {
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, method, me == nullptr || worker == nullptr,
                    "me == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESPsServiceEndpointRecord<Endpoint> record(me, PRESPsServiceEndpointStateRule::Enabled, method, worker);
  if (record.rw() == nullptr) return nullptr;
  return REDACursor_getRecordEA(record.cursor());
}

// Entering the area (none, or a refusal: "!take semaphore") and leaving it (none: nothing to
// leave; a refusal: "!give semaphore").
inline int PRESPsServiceEndpoint_enterArea(REDAExclusiveArea *ea, const char *method, REDAWorker *worker) {
  if (ea == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  return 1;
}
inline int PRESPsServiceEndpoint_leaveArea(REDAExclusiveArea *ea, const char *method, REDAWorker *worker) {
  if (ea == nullptr) return 1;
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}
