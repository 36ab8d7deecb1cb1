// Shutdown of the publish/subscribe service: the last step before its deletion.
#include "containers/cursor.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "protocol/anon_reader_service.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/sr_reader_service.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
const QEXLogMessage REMOVE_TABLE_FAILURE_s = {QEXLog_makeId(M, 8, 0x021), "!remove table %s\n"};

struct TableToRemove {
  REDACursorPerWorker *cursor;
  const char *name;
};

// True when the group table holds a record (or cannot be looked at, which counts as holding one).
bool holdsGroups(REDACursorPerWorker *perWorker, const char *name, const char *method, REDAWorker *worker,
                 bool *failed) {
  if (perWorker == nullptr) return false;  // the table was never made: it holds nothing
  REDACursor *cursor = PRESParticipantTable_startCursor(perWorker, worker, method, name, false);
  if (cursor == nullptr) {
    *failed = true;
    return true;
  }
  const int32_t count = REDACursor_getTableRecordCount(cursor);
  REDACursor_finish(cursor);
  return count > 0;
}

}  // namespace

int PRESPsService_shutdown(PRESService *service, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_shutdown";
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  if (service == nullptr) return 0;
  QEXLog_preconditionNoText(PRESLog_g_module, SUB, METHOD, worker == nullptr, return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESPsServiceTables &t = me->tables;

  bool failed = false;
  const bool groups =
      holdsGroups(t.writerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_MAIN], PRES_PS_WRITER_GROUP_TABLE_NAME, METHOD,
                  worker, &failed) ||
      holdsGroups(t.readerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_MAIN], PRES_PS_READER_GROUP_TABLE_NAME, METHOD,
                  worker, &failed);
  if (failed) return 0;
  if (groups) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "group tables empty");
    PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_PRECONDITION_NOT_MET);
    return 0;
  }

  // Pending liveliness events find a new epoch and end.
  me->manualByParticipantLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel);
  me->manualByTopicLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel);
  me->readerLivelinessEpoch.fetch_add(1, std::memory_order_acq_rel);
  me->_enabled.store(0, std::memory_order_release);

  if (me->_beReaderService != nullptr) COMMENDBeReaderService_shutdown(&me->_beReaderService->methods, worker);
  if (me->_beWriterService != nullptr) COMMENDBeWriterService_shutdown(&me->_beWriterService->methods, worker);
  if (me->_srReaderService != nullptr) COMMENDSrReaderService_shutdown(&me->_srReaderService->methods, worker);
  if (me->_srWriterService != nullptr) COMMENDSrWriterService_shutdown(&me->_srWriterService->methods, worker);
  if (me->_anonReaderService != nullptr) COMMENDAnonReaderService_shutdown(&me->_anonReaderService->methods, worker);
  if (me->_anonWriterService != nullptr) COMMENDAnonWriterService_shutdown(&me->_anonWriterService->methods, worker);
  // The facade outlives the service: its generator and interpreter get their former forwarders.
  PRESPsService_uninstallForwarders(me);

  const TableToRemove pending[] = {
      {t.writerMatchPendingCursor, PRES_PS_WRITER_MATCH_PENDING_TABLE_NAME},
      {t.readerMatchPendingCursor, PRES_PS_READER_MATCH_PENDING_TABLE_NAME},
  };
  const TableToRemove others[] = {
      {t.writerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN], PRES_PS_WRITER_TABLE_NAME},
      {t.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN], PRES_PS_READER_TABLE_NAME},
      {t.remoteWriterCursor[0], PRES_PS_REMOTE_WRITER_TABLE_NAME},
      {t.remoteReaderCursor[0], PRES_PS_REMOTE_READER_TABLE_NAME},
      {t.writerMatchCursor[0], PRES_PS_WRITER_MATCH_TABLE_NAME},
      {t.readerMatchCursor[0], PRES_PS_READER_MATCH_TABLE_NAME},
      {t.writerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_MAIN], PRES_PS_WRITER_GROUP_TABLE_NAME},
      {t.readerGroupCursor[PRES_PS_SERVICE_GROUP_CURSOR_MAIN], PRES_PS_READER_GROUP_TABLE_NAME},
      {t.semaphoreCursor, PRES_PS_SEMAPHORE_TABLE_NAME},
      {t._partitionCursorPerWorker, PRES_PARTITION_TABLE_NAME},
      {t.filteredWriterRemoteReaderCursor[0], PRES_PS_FILTERED_WRITER_REMOTE_READER_TABLE_NAME},
      {t.filteredTypeWriterCursor, PRES_PS_FILTERED_TYPE_WRITER_TABLE_NAME},
      {t.remoteTopicQueryCursor, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME},
  };
  // Each table stays locked from its start to the end of the shutdown.
  REDACursor *started[sizeof pending / sizeof pending[0] + sizeof others / sizeof others[0]] = {};
  int startedCount = 0;
  int ok = 1;
  auto removeTable = [&](REDACursor *cursor, const char *name) {
    if (!REDACursor_removeTable(cursor, nullptr, nullptr)) {
      PRES_logError(SUB, METHOD, &REMOVE_TABLE_FAILURE_s, name);
      return false;
    }
    return true;
  };
  for (const TableToRemove &table : pending) {
    if (table.cursor == nullptr) continue;
    REDACursor *cursor = PRESParticipantTable_startCursor(table.cursor, worker, METHOD, table.name, true);
    if (cursor == nullptr) {
      ok = 0;
      break;
    }
    started[startedCount++] = cursor;
    if (!removeTable(cursor, table.name)) {
      ok = 0;
      break;
    }
  }
  const int firstOther = startedCount;
  for (size_t i = 0; ok && i < sizeof others / sizeof others[0]; ++i) {
    if (others[i].cursor == nullptr) continue;
    REDACursor *cursor = PRESParticipantTable_startCursor(others[i].cursor, worker, METHOD, others[i].name, true);
    if (cursor == nullptr) {
      ok = 0;
      break;
    }
    started[startedCount++] = cursor;
  }
  if (ok) {
    int k = firstOther;
    for (const TableToRemove &table : others) {
      if (table.cursor == nullptr) continue;
      if (!removeTable(started[k++], table.name)) {
        ok = 0;
        break;
      }
    }
  }
  while (startedCount > 0) REDACursor_finish(started[--startedCount]);
  return ok;
}
