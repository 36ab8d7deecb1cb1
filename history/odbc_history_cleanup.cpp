// Releasing one history kept in a database: its acknowledgement event, its tables when it asks for
// that, its statements, row images, caches, pools and bookkeeping objects, and the record itself.
#include <cstring>

#include "history/durable_subscription.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_plugin.h"
#include "history/odbc_schema.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"
#include "platform/heap.h"

namespace {

constexpr const char *METHOD = "WriterHistoryOdbcPlugin_handleCleanup";

// One droppable statement handle, named by a pointer to member so that a single loop can reach it
// in whatever history is being released. dropText goes to the ODBC error handler when that drop
// fails.
struct StatementField {
  SQLHSTMT WriterHistoryOdbcHistory::*field;
  const char *dropText;
};

// Builds the member pointer and the log text from one name, so the two cannot drift apart: hStmt
// gives the pointer to hStmt and the text "drop hStmt".
#define WHODBC_STATEMENT(NAME) {&WriterHistoryOdbcHistory::NAME, "drop " #NAME}
// Each entry names a handle that the record owns. sampleIterationStmtPtr has no entry, because it
// only points at another handle of the record, and dropping through it as well would drop that
// statement twice.
const StatementField STATEMENTS[] = {
    WHODBC_STATEMENT(hStmt),
    WHODBC_STATEMENT(selectInstanceStmt),
    WHODBC_STATEMENT(selectInstanceIterationStmt),
    WHODBC_STATEMENT(selectUnregisteredInstanceStmt),
    WHODBC_STATEMENT(selectAliveOrDisposedInstanceStmt),
    WHODBC_STATEMENT(findInstanceStmt),
    WHODBC_STATEMENT(getInstancesStmt),
    WHODBC_STATEMENT(insertInstanceStmt),
    WHODBC_STATEMENT(updateInstanceAutoStmt),
    WHODBC_STATEMENT(updateInstanceManualStmt),
    WHODBC_STATEMENT(deleteInstanceStmt),
    WHODBC_STATEMENT(deleteInstanceSamplesStmt),
    WHODBC_STATEMENT(selectSampleStmt),
    WHODBC_STATEMENT(selectSampleIterationStmt),
    WHODBC_STATEMENT(selectVirtualSampleIterationStmt),
    WHODBC_STATEMENT(insertSampleStmt),
    WHODBC_STATEMENT(findSampleStmt),
    WHODBC_STATEMENT(updateSampleStmt),
    WHODBC_STATEMENT(deleteSampleStmt),
    WHODBC_STATEMENT(countInstanceSamplesStmt),
    WHODBC_STATEMENT(findOldestInstanceSampleStmt),
    WHODBC_STATEMENT(findOldestKeepIfPossibleSampleStmt),
    WHODBC_STATEMENT(findOldestKeepIfPossibleInstanceSampleStmt),
    WHODBC_STATEMENT(pruneLifespanExpiredPerInstanceStmt),
    WHODBC_STATEMENT(pruneLifespanExpiredStmt),
    WHODBC_STATEMENT(countNonReclaimableSamplesStmt),
    WHODBC_STATEMENT(countProtocolUnackedSamplesStmt),
    WHODBC_STATEMENT(setReclaimableStmt),
    WHODBC_STATEMENT(updateNextDeadlineStmt),
    WHODBC_STATEMENT(earliestDeadlineStmt),
    WHODBC_STATEMENT(lastInstanceDeadlineExpiredStmt),
    WHODBC_STATEMENT(findOldestNonReclaimableSampleStmt),
    WHODBC_STATEMENT(findOldestNonExpiredSampleStmt),
    WHODBC_STATEMENT(updateWriterHistoryRowStmt),
    WHODBC_STATEMENT(changeNotElapsedToPossibleForKeepDurationStmt),
    WHODBC_STATEMENT(changeKeepToPossibleForKeepDurationStmt),
    WHODBC_STATEMENT(changeKeepToElapsedForKeepDurationStmt),
    WHODBC_STATEMENT(changeElapsedToPossibleForReclaimSnStmt),
    WHODBC_STATEMENT(changeKeepToPossibleForReclaimSnStmt),
    WHODBC_STATEMENT(changeKeepToNotElapsedForReclaimSnStmt),
    WHODBC_STATEMENT(countInstanceNonReclaimableSamplesStmt),
    WHODBC_STATEMENT(findDisposedInstancesStmt),
    WHODBC_STATEMENT(findOldestDisposedInstanceStmt),
    WHODBC_STATEMENT(findOldestAliveInstanceStmt),
    WHODBC_STATEMENT(getSampleInstanceStmt),
    WHODBC_STATEMENT(changeElapsedToKeepIfPossibleIfAckStmt),
    WHODBC_STATEMENT(changeKeepToKeepIfPossibleIfAckStmt),
    WHODBC_STATEMENT(changeKeepToKeepIfPossibleForKeepDurationIfAckStmt),
    WHODBC_STATEMENT(changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt),
    WHODBC_STATEMENT(changeAppAckStateIfAckStmt),
    WHODBC_STATEMENT(changeDurAckStateIfAckStmt),
    WHODBC_STATEMENT(changeDurAckStateIfAckForProtocolStmt),
    WHODBC_STATEMENT(changeAppAckStateStmt),
    WHODBC_STATEMENT(changeDurAckStateStmt),
    WHODBC_STATEMENT(changeDurAckStateForProtocolStmt),
    WHODBC_STATEMENT(selectNextRelevantStmt),
};
#undef WHODBC_STATEMENT
// 56 is hStmt plus the 55 statements that creation can prepare. A handle added to the record needs
// an entry here too, or its statement is not dropped with the history; the number then rises with
// it.
static_assert(sizeof STATEMENTS / sizeof STATEMENTS[0] == 56);

// A failure of a reported step: logged and counted unless errors are ignored.
void reported(int *result, int ignoreErrors, const char *text) {
  // With errors ignored a failing step neither logs nor changes the result, so the cleanup after a
  // failed creation can return 1 although such a step failed.
  if (!ignoreErrors) {
    WHODBC_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, text);
    *result = 0;
  }
}

// Step 2: the tables and the WH row, only when the history asks for it on its destruction.
void dropTables(WriterHistoryOdbcHistory *me, int *result) {
  // Each drop is tried even when an earlier one failed, so one table that cannot be dropped does
  // not keep the others or the row. Failures are reported with 0 for ignoreErrors, since
  // handleCleanup comes here only when errors count.
  WriterHistoryOdbcPlugin *plugin = me->plugin;
  const bool timesTen = me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
  // On TimesTen the definitions run under the plug-in mutex, as they do in creation. Without the
  // mutex nothing is dropped and the result becomes 0.
  if (timesTen && !WriterHistoryOdbcPlugin_takeMutex(plugin, METHOD)) {
    *result = 0;
    return;
  }
  // A single-instance history got no instance table at creation, so there is none to drop.
  if (!me->property.singleInstance && !WriterHistoryOdbcPlugin_dropInstanceTable(me, 0)) {
    reported(result, 0, "dropInstanceTable");
  }
  if (!WriterHistoryOdbcPlugin_dropSampleTable(me, 0)) {
    reported(result, 0, "dropSampleTable");
  }
  if (me->property.supportsRequiredSubscriptions && !WriterHistoryOdbcPlugin_dropDurSubTable(me, 0)) {
    reported(result, 0, "dropDurSubTable");
  }
  if (!WriterHistoryOdbcPlugin_deleteWriterHistoryRow(me, 0)) {
    reported(result, 0, "delete writer history row");
  }
  if (timesTen && !WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD)) {
    *result = 0;
  }
}

// Steps 6 and 9: frees every cached record, then the cache.
void deleteCache(WriterHistoryOdbcHistory *me, WriterHistoryOdbcCache *cache, int (*freeRecord)(WriterHistoryOdbcHistory *, void *),
                 int ignoreErrors, const char *resetText, const char *freeText, const char *deleteText, int *result) {
  // Without a restarted iteration the records cannot be walked, so nothing is freed here and the
  // cache itself is not deleted either.
  if (!WriterHistoryOdbcCache_resetIteration(cache)) {
    reported(result, ignoreErrors, resetText);
    return;
  }
  void *record = nullptr;
  // The records are released before the cache that leads to them. One that cannot be freed is
  // reported and the walk goes on with the next.
  while (WriterHistoryOdbcCache_getNextNode(&record, cache)) {
    if (!freeRecord(me, record)) {
      reported(result, ignoreErrors, freeText);
    }
  }
  if (!WriterHistoryOdbcCache_delete(cache)) {
    reported(result, ignoreErrors, deleteText);
  }
}

// Gives the cache's untyped record its real type, in the signature that deleteCache calls. It must
// be paired with sampleCache only, since the cast is not checked.
int freeCachedSample(WriterHistoryOdbcHistory *me, void *record) {
  return WriterHistoryOdbcPlugin_freeSample(me, static_cast<WriterHistoryOdbcSample *>(record));
}

// The counterpart for instanceCache, with the same unchecked cast.
int freeCachedInstance(WriterHistoryOdbcHistory *me, void *record) {
  return WriterHistoryOdbcPlugin_freeInstance(me, static_cast<WriterHistoryOdbcInstance *>(record));
}

// A null pool is skipped and the pointer is cleared afterwards, so a history whose creation
// stopped between two pools goes through the same calls as a complete one.
void deletePool(REDAFastBufferPool **pool) {
  if (*pool != nullptr) {
    REDAFastBufferPool_delete(*pool);
    *pool = nullptr;
  }
}

// The same null test and reset for heap arrays. What the elements point at is not released, so
// pools held in an array have to be deleted first.
template <typename T>
void freeArray(T **array) {
  if (*array != nullptr) {
    QEXOsapiHeap_freeArray(*array);
    *array = nullptr;
  }
}

}  // namespace

// The order follows dependence: the event first, then what needs the connection's driver, then
// records before the pools, and the record itself last. The connection is not released here; both
// createHistory and destroyHistory do that afterwards, from a pointer they keep in a variable of
// their own, because hnd_in must not be used after this call.
int WriterHistoryOdbcPlugin_handleCleanup(WriterHistoryOdbcHistory *hnd_in, int ignoreErrors) {
  WHODBC_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  WriterHistoryOdbcHistory *me = hnd_in;
  WriterHistoryOdbcPlugin *plugin = me->plugin;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  int result = 1;

  // 1. The acknowledgement event: the token tells a pending event that the history is gone.
  if (me->eventToken != nullptr) {
    (void)WriterHistoryOdbcPlugin_withdrawEventToken(plugin, &me->eventToken, &plugin->ackListener, me,
                                                     cx != nullptr ? cx->ea : nullptr, METHOD);
  }

  // 2. Tables. Only a destruction drops them: the cleanup after a failed creation (errors
  // ignored) leaves every stored table and the WH row as it found them, since they may hold the
  // history an earlier run left for a restore.
  if (cx != nullptr && me->hStmt != SQL_NULL_HSTMT && me->cleanupOnDestroy && !ignoreErrors) {
    dropTables(me, &result);
  }

  // 3. Statements.
  if (cx != nullptr) {
    for (const StatementField &statement : STATEMENTS) {
      SQLHSTMT &handle = me->*statement.field;
      // The table covers histories of every kind. Statements whose condition did not hold at
      // creation, or that creation never reached, are still null and are passed over.
      if (handle == SQL_NULL_HSTMT) {
        continue;
      }
      const SQLRETURN rc = cx->driver.SQLFreeStmt(handle, SQL_DROP);
      if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, handle, cx, 0,
                                                   !ignoreErrors, METHOD, statement.dropText)) {
        result = 0;
      }
      // Cleared even when the drop failed, so that nothing later uses or drops the handle again.
      handle = SQL_NULL_HSTMT;
    }
  }
  // It pointed at one of the handles just dropped.
  me->sampleIterationStmtPtr = nullptr;

  // 4. Crypto tokens.
  REDABuffer &tokens = me->property.encodedCryptoTokens;
  // While a loan is out the buffer is not freed, since the borrower holds the same pointer. This
  // is logged but does not change the result.
  if (me->cryptoTokensLoanCount > 0) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "cannot free cryptoTokens because of outstanding loan");
  } else if (tokens.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(tokens.pointer);
    tokens = REDABuffer{0, nullptr};
  }

  // 5. Row images.
  if (me->odbcInstance != nullptr) {
    // The row images are freed ahead of the sample allocator and the pools, which are deleted only
    // in later steps.
    if (!WriterHistoryOdbcPlugin_freeInstance(me, me->odbcInstance)) {
      reported(&result, ignoreErrors, "free ODBC instance");
    }
    me->odbcInstance = nullptr;
  }
  if (me->odbcSample != nullptr) {
    if (!WriterHistoryOdbcPlugin_freeSample(me, me->odbcSample)) {
      reported(&result, ignoreErrors, "free ODBC sample");
    }
    me->odbcSample = nullptr;
  }

  // 6 to 8. Samples, the allocator and the sample pools.
  if (me->sampleCacheCreated) {
    // The created flag decides whether there is a cache to delete. Creation sets it only after
    // WriterHistoryOdbcCache_new succeeded, so a cache that was never set up is not walked.
    deleteCache(me, &me->sampleCache, freeCachedSample, ignoreErrors, "reset sample cache iteration", "free sample",
                "delete sample cache", &result);
    me->sampleCacheCreated = 0;
  }
  // Deleted only now that the sample row image and the cached samples have been released. A
  // listener without deleteAllocator gets no call.
  if (me->sampleAllocator != nullptr && me->listener.allocator.deleteAllocator != nullptr) {
    me->listener.allocator.deleteAllocator(me->sampleAllocator);
    me->sampleAllocator = nullptr;
  }
  deletePool(&me->serializedDataPool);
  deletePool(&me->protocolParameterPool);
  deletePool(&me->samplePool);
  deletePool(&me->sampleInfoPool);

  // 9 and 10. Instances and their pools.
  if (me->instanceCacheCreated) {
    deleteCache(me, &me->instanceCache, freeCachedInstance, ignoreErrors, "reset instance cache iteration",
                "free instance", "delete instance cache", &result);
    me->instanceCacheCreated = 0;
  }
  if (me->keyDataPools != nullptr) {
    // The array has at least one entry, but pools are created only for the first
    // encapsulationCount of them. With a count of 2, entries 0 and 1 are visited, and one whose
    // key size was 0 is null and skipped. The pools go before the array, which holds the last
    // pointers to them.
    for (int32_t i = 0; i < me->encapsulationCount; ++i) {
      deletePool(&me->keyDataPools[i]);
    }
    freeArray(&me->keyDataPools);
  }
  deletePool(&me->keyDataArrayPool);
  deletePool(&me->instancePool);
  if (me->disposedInstanceCacheCreated) {
    (void)WriterHistoryOdbcDisposedInstanceCache_finalize(&me->disposedInstanceCache);
    me->disposedInstanceCacheCreated = 0;
  }

  // 11 to 15. Under the plug-in mutex: the arrays, the bookkeeping objects and the record.
  if (!WriterHistoryOdbcPlugin_takeMutex(plugin, METHOD)) {
    return 0;
  }
  // property holds second pointers to the three arrays freed next. The fields encapsulations,
  // serializedSampleMaxSizes and serializedKeyMaxSizes are the owners, so the copies are wiped and
  // the memory is freed once.
  memset(static_cast<void *>(&me->property), 0, sizeof me->property);
  freeArray(&me->encapsulations);
  freeArray(&me->serializedSampleMaxSizes);
  freeArray(&me->serializedKeyMaxSizes);
  freeArray(&me->indicators.keyData);
  freeArray(&me->indicators.userData);
  // The two managers were created with a pointer to virtualWriterList, so they are deleted before
  // it, in the reverse of their order of creation.
  if (me->durableSubscriptionManager != nullptr) {
    WriterHistoryDurableSubscriptionManager_delete(me->durableSubscriptionManager);
    me->durableSubscriptionManager = nullptr;
  }
  if (me->remoteReaderManager != nullptr) {
    WriterHistoryRemoteReaderManager_delete(me->remoteReaderManager);
    me->remoteReaderManager = nullptr;
  }
  if (me->virtualWriterList != nullptr) {
    WriterHistoryVirtualWriterList_delete(me->virtualWriterList);
    me->virtualWriterList = nullptr;
  }
  // The record was built by placement new in pool memory, so its destructor is called by hand and
  // the memory returns to the pool, not to the heap.
  me->~WriterHistoryOdbcHistory();
  REDAFastBufferPool_returnBuffer(plugin->historyPool, me);
  if (!WriterHistoryOdbcPlugin_giveMutex(plugin, METHOD)) {
    result = 0;
  }
  return result;
}
