// The steps every writer callback of the protocol services shares: the worker's cursor of the
// callback's slot on "pres psWriter" started, the writer's record reached through the writer
// storage the protocol hands back and claimed, the writer enabled; and on every way out the claim
// given up and the cursor finished.
#pragma once

#include "containers/cursor.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/writer/writer_ack_callbacks.h"
#include "presentation/writer/writer_record.h"

// Whether the writer object in the record is there and enabled.
inline bool PRESPsServiceWriterRW_isEnabled(const PRESPsServiceWriterRW *rw) {
  return rw->_endpoint != nullptr &&
         rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED;
}

// The common steps of a writer callback: the worker's cursor of the slot started, the writer's
// record reached through the storage and claimed, the writer enabled. rw() is null after a logged
// failure; the claim and the cursor are given up when the scope ends.
class PRESPsServiceWriterCallbackScope {
 public:
  PRESPsServiceWriterCallbackScope(PRESPsService *service, const COMMENDWriterInfo *writerInfo, int slot,
                                   const char *method, REDAWorker *worker)
      : cursors_(worker, method), method_(method) {
    storage_ = PRESPsServiceWriterStorage_fromWriterInfo(writerInfo);
    const char *table = PRES_PS_WRITER_TABLE_NAME;
    cursor_ = cursors_.start(PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_WRITER, slot), table, false);
    if (cursor_ == nullptr) return;
    if (!REDACursor_gotoWeakReference(cursor_, nullptr, &storage_.writerWR)) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_GOTO_WR_FAILURE_s, table);
      return;
    }
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(cursor_, nullptr));
    if (rw == nullptr) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &PRESLog_GET_FAILURE_s, table);
      return;
    }
    claimed_ = true;
    if (!PRESPsServiceWriterRW_isEnabled(rw)) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method, &QEX_LOG_ALREADY_DESTROYED_s, table);
      return;
    }
    rw_ = rw;
  }
  PRESPsServiceWriterCallbackScope(const PRESPsServiceWriterCallbackScope &) = delete;
  PRESPsServiceWriterCallbackScope &operator=(const PRESPsServiceWriterCallbackScope &) = delete;
  ~PRESPsServiceWriterCallbackScope() {
    if (claimed_) REDACursor_finishReadWriteArea(cursor_);
  }
  PRESPsServiceWriterRW *rw() const { return rw_; }
  int32_t sessionId() const { return storage_.sessionId; }
  // The started cursor, on the writer's record once rw() is set.
  REDACursor *cursor() const { return cursor_; }
  // Gives the claim up (the cursor stays on the record) so that what follows may claim the record
  // again; false after "!unfreeze %s".
  bool unfreeze() {
    if (REDACursor_unfreezeReadWriteArea(cursor_)) return true;
    PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, method_, &PRESLog_UNFREEZE_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
    return false;
  }

 private:
  PRESPsServiceCursors cursors_;
  const char *method_;
  PRESPsServiceWriterStorage storage_{};
  REDACursor *cursor_ = nullptr;
  PRESPsServiceWriterRW *rw_ = nullptr;
  bool claimed_ = false;
};

