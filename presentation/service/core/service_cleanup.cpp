/*
 * Drops expired samples from the enabled endpoints, first walking the writer table and then the
 * reader table, with one time value for the whole pass. Each record is opened for modification,
 * pruned and closed before the cursor moves on. Readers also have their conditions recomputed from
 * the state their store reports after pruning. Both tables are started with locking, and the
 * shared cursors object holds them until the pass returns.
 */
#include "presentation/service/core/service_cleanup.h"

#include "containers/cursor.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_record.h"
#include "protocol/facade.h"

#include <atomic>

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
}  // namespace

// Falls back to the service's own clock when the facade or its internal clock is absent; with no
// clock at all the time stays zero.
QEXNtpTime PRESPsService_getParticipantTime(PRESPsService *service) {
  QEXNtpTime now = {0, 0};
  QEXClock *clock = service->_facade != nullptr && service->_facade->internalClock != nullptr
                        ? service->_facade->internalClock
                        : service->_clock;
  if (clock != nullptr) clock->getTime(clock, &now);
  return now;
}

void PRESPsService_pruneReaderStoreAndUpdateConditions(PRESPsServiceReaderRW *rw, const QEXNtpTime *now,
                                                       REDAWorker *worker) {
  // Both states start at zero, so a reader without a queue or collator has its conditions updated
  // as if nothing were stored.
  uint32_t readState = 0;
  uint32_t queryState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  // The object id's kind selects the store, and just that one is pruned: the queue for unkeyed
  // readers, the collator for the others.
  if (PRESPsReader_isUnkeyedKind(rw->_endpoint->_parent.parent.guid.objectId)) {
    if (rw->_queue != nullptr) {
      PRESPsReaderQueue_pruneAndUpdate(rw->_queue, now, 0, 0, nullptr, 0, nullptr, 0, &readState, queryState);
    }
  } else if (rw->_collator != nullptr) {
    PRESCstReaderCollator_pruneAndUpdate(rw->_collator, now, 0, 0, nullptr, 0, nullptr, 0, &readState, queryState);
  }
  PRESPsService_updateReaderConditions(rw, readState, queryState, false, worker);
}

void PRESPsService_cleanup(PRESService *service, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_cleanup";
  auto *me = reinterpret_cast<PRESPsService *>(service);
  if (me == nullptr || worker == nullptr) return;
  const QEXNtpTime now = PRESPsService_getParticipantTime(me);
  PRESPsServiceCursors cursors(worker, METHOD);

  REDACursor *wc = cursors.start(me->tables.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                                 PRES_PS_WRITER_TABLE_NAME, true);
  if (wc == nullptr) return;
  REDACursor_gotoTop(wc);
  while (REDACursor_gotoNext(wc)) {
    auto *rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(wc, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_TABLE_NAME);
      // Ends the whole pass, so the readers are not visited either; the destructor of cursors
      // still finishes the cursor.
      return;
    }
    // An endpoint not yet enabled, or a writer without a history driver, is passed over but its
    // area is still closed below.
    if (rw->_endpoint != nullptr && rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED &&
        rw->_whDriver != nullptr) {
      PRESWriterHistoryDriver_pruneLifespanExpiredEntries(rw->_whDriver, nullptr, nullptr, 0, &now, 0, worker);
    }
    REDACursor_finishReadWriteArea(wc);
  }

  // The writer cursor is still held at this point; on return the reader cursor is finished first,
  // then the writer's.
  REDACursor *rc = cursors.start(me->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_ITERATION],
                                 PRES_PS_READER_TABLE_NAME, true);
  if (rc == nullptr) return;
  REDACursor_gotoTop(rc);
  while (REDACursor_gotoNext(rc)) {
    auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(rc, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      return;
    }
    // Readers that are not enabled keep their conditions as they are, since the update runs only
    // together with the pruning.
    if (rw->_endpoint != nullptr && rw->_endpoint->_parent.parent.state.load(std::memory_order_acquire) == PRES_ENTITY_STATE_ENABLED) {
      PRESPsService_pruneReaderStoreAndUpdateConditions(rw, &now, worker);
    }
    REDACursor_finishReadWriteArea(rc);
  }
}
