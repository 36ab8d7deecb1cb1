/*
 * Keeps the traffic counts of a writer, of its destination locators and of its matched readers.
 * The get and set calls find the writer's record by weak reference, and both go through one open
 * helper and one close helper that must be paired on success. The update call runs after a write
 * on a writer area and cursors the caller already holds, and records the same events in the
 * writer's, locators' and readers' records. The initializers put a record into the empty state
 * that the update call relies on when it tests the subscription handle for zero.
 */
#include "protocol/writer_statistics.h"

#include <cstring>

#include "protocol/commend_log.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = COMMENDLog_SUBMODULE_SR_WRITER;
constexpr uint32_t M = QEXLog_MODULE_COMMEND;
const QEXLogMessage LOG_GET_KEY_FAILURE_s = {QEXLog_makeId(M, 10, 0x001), "!getKey %s\n"};

// The members a clearing read resets, held as pointers to members so one loop can cover them. A
// change counter missing from this list keeps its value across such a read.
constexpr uint64_t COMMENDLocalWriterStatistics::*CHANGES[] = {
    &COMMENDLocalWriterStatistics::pushed_sample_count_change,
    &COMMENDLocalWriterStatistics::pushed_sample_bytes_change,
    &COMMENDLocalWriterStatistics::filtered_sample_count_change,
    &COMMENDLocalWriterStatistics::filtered_sample_bytes_change,
    &COMMENDLocalWriterStatistics::sent_heartbeat_count_change,
    &COMMENDLocalWriterStatistics::sent_heartbeat_bytes_change,
    &COMMENDLocalWriterStatistics::pulled_sample_count_change,
    &COMMENDLocalWriterStatistics::pulled_sample_bytes_change,
    &COMMENDLocalWriterStatistics::received_ack_count_change,
    &COMMENDLocalWriterStatistics::received_ack_bytes_change,
    &COMMENDLocalWriterStatistics::received_nack_count_change,
    &COMMENDLocalWriterStatistics::received_nack_bytes_change,
    &COMMENDLocalWriterStatistics::sent_gap_count_change,
    &COMMENDLocalWriterStatistics::sent_gap_bytes_change,
    &COMMENDLocalWriterStatistics::rejected_sample_count_change,
};

// The record's statistics, positioned and opened for change: null after logging.
COMMENDLocalWriterStatistics *openWriterStats(COMMENDSrWriterService *me, REDACursor **cursorOut,
                                              const REDAWeakReference *writer, const char *method,
                                              REDAWorker *worker) {
  REDACursor *cursor =
      COMMENDSrWriterService_startCursor(me->_writerCursorPW[0], worker, method, COMMEND_SRW_WRITER_TABLE_NAME, false);
  // No cursor was started, so there is nothing to finish; each later failure has to finish it.
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoWeakReference(cursor, nullptr, writer)) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &COMMENDLog_GOTO_WR_FAILURE_s, COMMEND_SRW_WRITER_TABLE_NAME);
    REDACursor_finish(cursor);
    return nullptr;
  }
  // Opened for modification even when the caller only reads, because a read may also clear the
  // change counters.
  auto *rw = static_cast<COMMENDSrWriterRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
  // A writer without statistics counts as a failure here, whereas the update call just skips that
  // record.
  if (rw == nullptr || rw->parent._stats == nullptr) {
    COMMEND_log(SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, "copyReadWriteArea of local SRW stats");
    // The area is finished only if it was opened; a null rw means there is none.
    if (rw != nullptr) REDACursor_finishReadWriteArea(cursor);
    REDACursor_finish(cursor);
    return nullptr;
  }
  *cursorOut = cursor;
  // On success the cursor and the area both stay open, so the pointer is to be used only until
  // closeWriterStats, which the caller must call once.
  return rw->parent._stats;
}

// Undoes openWriterStats in reverse order: the area belongs to the cursor's current record, so it
// goes first.
void closeWriterStats(REDACursor *cursor) {
  REDACursor_finishReadWriteArea(cursor);
  REDACursor_finish(cursor);
}

// Works on any record type that has these two count members. A heartbeat is recorded in addition
// to the sample, not instead of it: with bytes 100 and heartbeat true, one event of 32 bytes goes
// to the heartbeat count and one of 100 to the pushed count.
template <typename Stats>
void countSent(Stats *s, uint64_t bytes, bool heartbeat) {
  if (heartbeat) {
    COMMENDStatistics_addEvent(&s->sent_heartbeat_count, 32);
  }
  COMMENDStatistics_addEvent(&s->pushed_sample_count, bytes);
}

// A writer's own or a matched reader's record, all counts zero and all sequence numbers unknown.
template <typename Stats>
void zeroWithUnknownSns(Stats *s) {
  // This must come before the loop, or it would wipe the unknown markers. In a local writer's
  // record it also zeroes the subscription handle, which marks it as not yet filled.
  std::memset(static_cast<void *>(s), 0, sizeof *s);
  for (REDASequenceNumber *sn :
       {&s->first_available_sample_sequence_number, &s->last_available_sample_sequence_number,
        &s->first_unacknowledged_sample_sequence_number, &s->first_available_sample_virtual_sequence_number,
        &s->last_available_sample_virtual_sequence_number, &s->first_unacknowledged_sample_virtual_sequence_number,
        &s->first_unelapsed_keep_duration_sample_sequence_number}) {
    *sn = SN_UNKNOWN;
  }
}

}  // namespace

void COMMENDLocalWriterStatistics_initialize(COMMENDLocalWriterStatistics *s) { zeroWithUnknownSns(s); }

void COMMENDMatchedSubscriptionStats_initialize(COMMENDMatchedSubscriptionStats *s) { zeroWithUnknownSns(s); }

// Returns 1 with a full copy in stats, or 0 on failure, in which case the failing paths here leave
// stats unwritten.
int COMMENDSrWriterService_getLocalWriterStatistics(COMMENDWriterService *service,
                                                    COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, int32_t clearChange,
                                                    REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_getLocalWriterStatistics";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || writer == ((void *)0) || worker == ((void *)0),
                       return 0);
  REDACursor *cursor = nullptr;
  COMMENDLocalWriterStatistics *stored = openWriterStats(me, &cursor, writer, method, worker);
  if (stored == nullptr) return 0;
  *stats = *stored;
  // Clearing follows the copy, so the caller still receives the changes. If a change counter holds
  // 5, the caller gets 5 and the stored one restarts at 0, while the running totals stay.
  if (clearChange != 0) {
    for (auto change : CHANGES) stored->*change = 0;
  }
  closeWriterStats(cursor);
  return 1;
}

// Replaces the whole record, including totals, changes, sequence numbers and handle. Storing an
// all-zero handle lets the next update fill it again.
int COMMENDSrWriterService_setLocalWriterStatistics(COMMENDWriterService *service,
                                                    const COMMENDLocalWriterStatistics *stats,
                                                    const REDAWeakReference *writer, REDAWorker *worker) {
  const char *method = "COMMENDSrWriterService_setLocalWriterStatistics";
  auto *me = reinterpret_cast<COMMENDSrWriterService *>(service);
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || stats == ((void *)0) || writer == ((void *)0) || worker == ((void *)0),
                       return 0);
  REDACursor *cursor = nullptr;
  COMMENDLocalWriterStatistics *stored = openWriterStats(me, &cursor, writer, method, worker);
  if (stored == nullptr) return 0;
  *stored = *stats;
  closeWriterStats(cursor);
  return 1;
}

// Best effort: a locator or reader that can't be reached is logged as a warning and skipped, and
// the rest are still counted. The cursors remain the caller's and are not finished here. Both
// reference arrays must be non-null even when their counts are 0.
void COMMENDSrWriterService_updateWriteStatistics(COMMENDSrWriterService *me, COMMENDSrWriterRW *rwWriter,
                                                  int32_t sampleSize, REDACursor *locatorStatCursor,
                                                  int32_t locatorCount, const REDAWeakReference *statsLocatorWRs,
                                                  REDACursor *remoteReaderStatCursor, int32_t readerCount,
                                                  const REDAWeakReference *statsRemoteReaderWRs,
                                                  int32_t heartbeatSent, const QEXNtpTime *heartbeatTime,
                                                  const QEXNtpTime *virtualHeartbeatTime) {
  const char *method = "COMMENDSrWriterService_updateWriteStatistics";
  COMMEND_precondition(SUB, method,
                       me == ((void *)0) || rwWriter == ((void *)0) || locatorStatCursor == ((void *)0) ||
                           statsLocatorWRs == ((void *)0) || remoteReaderStatCursor == ((void *)0) ||
                           statsRemoteReaderWRs == ((void *)0),
                       return);
  // The 32-bit size sign-extended, as the counters have always taken it.
  const uint64_t bytes = static_cast<uint64_t>(static_cast<int64_t>(sampleSize));
  const bool heartbeat = heartbeatSent != 0;
  COMMENDLocalWriterStatistics *ws = rwWriter->parent._stats;
  // Counted once per call, however many destinations there are: a 100-byte sample to 2 locators
  // and 3 readers adds one 100-byte pushed event here and one to each destination record that has
  // statistics.
  if (ws != nullptr) countSent(ws, bytes, heartbeat);

  for (int32_t i = 0; i < locatorCount; ++i) {
    if (!REDACursor_gotoWeakReference(locatorStatCursor, nullptr, &statsLocatorWRs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      continue;
    }
    auto *rw = static_cast<COMMENDSrWriterLocatorRW *>(REDACursor_modifyReadWriteArea(locatorStatCursor, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_MODIFY_FAILURE_s,
                  COMMEND_SRW_WRITER_LOCATOR_TABLE_NAME);
      continue;
    }
    // The times are stored whenever they are supplied, regardless of heartbeatSent and even if the
    // locator has no matchedStats.
    if (heartbeatTime != nullptr) rw->lastHbTime = *heartbeatTime;
    if (virtualHeartbeatTime != nullptr) rw->lastVirtualHbTime = *virtualHeartbeatTime;
    if (rw->matchedStats != nullptr) countSent(rw->matchedStats, bytes, heartbeat);
    // Finished before the next pass moves the cursor to another record.
    REDACursor_finishReadWriteArea(locatorStatCursor);
  }

  for (int32_t i = 0; i < readerCount; ++i) {
    if (!REDACursor_gotoWeakReference(remoteReaderStatCursor, nullptr, &statsRemoteReaderWRs[i])) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_GOTO_WR_FAILURE_s,
                  COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      continue;
    }
    if (ws != nullptr) {
      uint32_t *handle = ws->first_unacknowledged_sample_subscription_handle;
      // The OR is zero only if all four words are, so {0, 0, 5, 0} counts as filled and is kept.
      // The first reader whose key can be read fills the handle, and later readers and calls leave
      // it alone.
      if ((handle[0] | handle[1] | handle[2] | handle[3]) == 0) {
        const auto *key =
            static_cast<const COMMENDSrWriterRemoteReaderKey *>(REDACursor_getKey(remoteReaderStatCursor));
        if (key == nullptr) {
          COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &LOG_GET_KEY_FAILURE_s, COMMEND_SRW_REMOTE_READER_TABLE_NAME);
          // Skips this reader's counts too; the handle stays zero, so the next reader in the list
          // can fill it.
          continue;
        }
        // The reader's GUID as four words, prefix first and object id last. It is written before
        // the reader's area is opened, so it stays set even if that step fails.
        handle[0] = key->readerGuid.prefix.hostId;
        handle[1] = key->readerGuid.prefix.appId;
        handle[2] = key->readerGuid.prefix.instanceId;
        handle[3] = key->readerGuid.objectId;
      }
    }
    auto *rw =
        static_cast<COMMENDSrWriterRemoteReaderRW *>(REDACursor_modifyReadWriteArea(remoteReaderStatCursor, nullptr));
    if (rw == nullptr) {
      COMMEND_log(SUB, QEXLog_LEVEL_WARNING, method, &COMMENDLog_MODIFY_FAILURE_s,
                  COMMEND_SRW_REMOTE_READER_TABLE_NAME);
      continue;
    }
    if (rw->stats != nullptr) countSent(rw->stats, bytes, heartbeat);
    REDACursor_finishReadWriteArea(remoteReaderStatCursor);
  }
}
