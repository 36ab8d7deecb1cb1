// How a reader's conditions and topic queries reach the reader's record.
#include "presentation/reader/reader_record_access.h"

#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_tables.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
}  // namespace

// The cursor must already stand on the record. On success the area stays open, and closing it is
// left to the caller.
PRESPsServiceReaderRW *PRESPsReader_modifyRecordWithCursor(REDACursor *cursor, const char *method) {
  auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  if (rw == nullptr) PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
  return rw;
}

// Works in the order start, go to, modify, and each step needs the one before. *cursorOut is set
// once the cursor stands on the record, so it is also set when opening the area then fails, but
// stays untouched after an earlier failure.
PRESPsServiceReaderRW *PRESPsReader_openRecord(PRESPsServiceCursors &cursors, PRESPsReader *reader, int slot,
                                               bool lock, const char *method, REDACursor **cursorOut) {
  auto *service = reinterpret_cast<PRESPsService *>(reader->_parent.service);
  REDACursor *cursor = cursors.start(PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_READER, slot),
                                     PRES_PS_READER_TABLE_NAME, lock);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &reader->selfReference)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return nullptr;
  }
  *cursorOut = cursor;
  return PRESPsReader_modifyRecordWithCursor(cursor, method);
}

// Opens the record without locking the table and tests the state only then, through the record's
// own endpoint pointer, which may be null.
PRESPsServiceReaderRW *PRESPsReader_openEnabledRecord(PRESPsServiceCursors &cursors, PRESPsReader *reader, int slot,
                                                      const char *method, REDACursor **cursorOut,
                                                      const QEXLogMessage *disabledMessage, const char *disabledText) {
  PRESPsServiceReaderRW *rw = PRESPsReader_openRecord(cursors, reader, slot, false, method, cursorOut);
  if (rw == nullptr) return nullptr;
  if (rw->_endpoint == nullptr ||
      rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
    if (disabledMessage == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_TABLE_NAME);
    } else {
      PRES_logError(SUB, method, disabledMessage, disabledText);
    }
    // The caller gets null and so would not know to close the area; the cursor itself stays with
    // cursors.
    REDACursor_finishReadWriteArea(*cursorOut);
    return nullptr;
  }
  return rw;
}

bool PRESPsReader_isBeingDestroyed(const PRESPsReader *reader) {
  // Loaded once so that both comparisons judge the same value. A reader that has not been enabled
  // gives false here, although PRESPsReader_openEnabledRecord refuses it.
  const int32_t state = reader->_parent.parent.state.load(std::memory_order_acquire);
  return state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED;
}
