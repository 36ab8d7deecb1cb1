// Removal of samples and instances from the database-kept writer history: one sample (cached, or
// only a row), one instance, and the choice of the instance that gives way to a new one.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_cache.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_plugin.h"
#include "history/odbc_remove.h"
#include "history/odbc_sample.h"
#include "history/odbc_state_statements.h"
#include "history/virtual_writer_list.h"
#include "platform/log.h"

namespace {

using History = WriterHistoryOdbcHistory;

WriterHistoryOdbcInstance *instanceOf(REDAInlineListNode *node) {
  return node == nullptr ? nullptr
                         : static_cast<WriterHistoryOdbcInstance *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
}

void decrement(int32_t *count) {
  if (*count > 0) {
    --*count;
  }
}
void decrement(uint32_t *count) {
  if (*count > 0) {
    --*count;
  }
}

// The instance a removed sample counted in: its own, or the history's one instance.
WriterHistoryOdbcInstance *sampleInstance(History *me, WriterHistoryOdbcSample *sample) {
  WriterHistoryOdbcInstance *instance = WriterHistoryOdbcInstance_fromParent(sample->parent.instance);
  if (instance == nullptr && me->property.singleInstance && sample->parent.kind != ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    instance = me->odbcInstance;
  }
  return instance;
}

// One sample less in an instance (the counters of samples without a row follow when given).
void countSampleOut(History *me, WriterHistoryOdbcInstance *instance, bool withoutRow) {
  if (instance == nullptr) {
    return;
  }
  decrement(&instance->sampleCount);
  if (withoutRow) {
    decrement(&instance->notInDbSampleCount);
  }
  if (instance != me->odbcInstance) {
    WriterHistoryOdbc_moveToEmptyList(me, instance);
  }
}

int32_t notify(History *me, const MIGRtpsKeyHash *keyHash) {
  return me->listener.on_replace_instance == nullptr ? 0 : me->listener.on_replace_instance(&me->listener, keyHash);
}

// The search of one state for getInstanceToReplace.
struct Candidate {
  bool found = false;
  MIGRtpsKeyHash keyHash{};  // host order
  QEXNtpTime time{};
};

enum class Search { ALIVE, DISPOSED };

void searchInMemory(History *me, Search search, Candidate *out) {
  REDAInlineList *list = search == Search::ALIVE ? &me->aliveInstances : &me->disposedInstances;
  for (REDAInlineListNode *node = REDAInlineList_getFirst(list); node != nullptr; node = node->next) {
    WriterHistoryOdbcInstance *instance = instanceOf(node);
    if (instance->nonReclaimableSampleCount == 0) {
      out->found = true;
      out->keyHash = instance->parent.keyHash;
      out->time = search == Search::ALIVE ? instance->aliveTime : instance->disposeTime;
      return;
    }
  }
}

// 1 searched (rowsFetched_out tells whether the state held any row), 0 failure.
int searchInDatabase(History *me, Search search, int pass, Candidate *out, bool *rowsFetched_out, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT stmt = search == Search::ALIVE ? me->findOldestAliveInstanceStmt : me->findOldestDisposedInstanceStmt;
  SQLHSTMT count = me->countInstanceNonReclaimableSamplesStmt;
  WriterHistoryOdbcInstance *row = me->odbcInstance;
  if (!WriterHistoryBookkeeping_execute(cx, stmt, method,
                                        pass == 1 ? "find oldest instance, pass 1" : "find oldest instance, pass 2")) {
    WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return 0;
  }
  for (;;) {
    const int fetched = WriterHistoryBookkeeping_fetch(
        cx, stmt, method, pass == 1 ? "fetch oldest instance, pass 1" : "fetch oldest instance, pass 2");
    if (fetched < 0) {
      WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
      return 0;
    }
    if (fetched == 0) {
      break;
    }
    *rowsFetched_out = true;
    MIGRtpsKeyHash stored;
    std::memcpy(static_cast<void *>(&stored), &row->parent.keyHash, sizeof stored);
    me->keyHashBuffer = stored;
    row->nonReclaimableSampleCount = 0;
    const bool counted = WriterHistoryBookkeeping_execute(cx, count, method, "count instance nonreclaimable samples") &&
                         WriterHistoryBookkeeping_fetch(cx, count, method,
                                                        "fetch count instance nonreclaimable samples") >= 0;
    const SQLRETURN rc = cx->driver.SQLFreeStmt(count, SQL_CLOSE);
    if (!counted || !WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, count, cx, 0,
                                                             1, method, "close cursor")) {
      WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
      return 0;
    }
    if (!WriterHistoryOdbcPlugin_copyBigintsToInstance(me, row)) {
      WriterHistoryOdbcPlugin_logFatal(method, "copy instance bigints");
      WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
      return 0;
    }
    if (row->nonReclaimableSampleCount == 0) {
      if (!WriterHistoryOdbc_keyHashToHostOrder(&out->keyHash, &stored)) {
        WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
        return 0;
      }
      out->found = true;
      out->time = search == Search::ALIVE ? row->aliveTime : row->disposeTime;
      break;
    }
  }
  const SQLRETURN rc = cx->driver.SQLFreeStmt(stmt, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                                 "close cursor");
}

}  // namespace

void WriterHistoryOdbc_setTargetSn(WriterHistoryOdbcHistory *hnd_in, const REDASequenceNumber &sn) {
  hnd_in->targetSn = sn;
  hnd_in->bigints.targetSn = WriterHistoryOdbc_snToBigint(&sn);
}

int WriterHistoryOdbc_updateRowsAfterSampleDelete(WriterHistoryOdbcHistory *hnd_in,
                                                  WriterHistoryOdbcInstance *instance_in, int rollbackOnCommitFailure_in,
                                                  const char *method) {
  History *me = hnd_in;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (instance_in != nullptr && !me->property.singleInstance &&
      static_cast<int64_t>(instance_in->sampleCount) - 1 == instance_in->notInDbSampleCount &&
      QEXNtpTime_isInfinite(&me->property.deadlinePeriod) && me->property.durabilityKind != 0) {
    if (!WriterHistoryOdbcPlugin_copyToODBCInstance(me, instance_in)) {
      WriterHistoryOdbcPlugin_logFatal(method, "copy instance");
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return 0;
    }
    if (!WriterHistoryBookkeeping_execute(cx, me->updateInstanceManualStmt, method, "update instance")) {
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return 0;
    }
  }
  if (me->sampleCount == me->notInDbSampleCount + 1) {
    if (!WriterHistoryOdbc_writeWriterHistoryRow(me, method)) {
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return 0;
    }
  }
  return !cx->separateConnections || WriterHistoryOdbcPlugin_commitTx(cx, rollbackOnCommitFailure_in, method) ? 1 : 0;
}

void WriterHistoryOdbc_moveToEmptyList(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in) {
  History *me = hnd_in;
  if (!me->inMemoryState || !me->property.replaceEmptyInstances || me->property.singleInstance ||
      instance_in->sampleCount != 0) {
    return;
  }
  REDAInlineList *list = !instance_in->parent.registered ? &me->emptyUnregisteredInstances
                         : instance_in->disposed         ? &me->emptyDisposedInstances
                                                         : &me->emptyAliveInstances;
  REDAInlineListNode *node = &instance_in->emptyNode.node;
  if (node->inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->inlineList, node);
  }
  instance_in->emptyNode.owner = instance_in;
  REDAInlineList_addNodeToBackEA(list, node);
}

int WriterHistoryOdbcPlugin_checkRemoveSample(int32_t *sampleReusable_out, int32_t *instanceReusable_out,
                                              WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcSample *sample_in,
                                              int advanceFirstAvailableSn_in, int checkInstance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_checkRemoveSample";
  WHODBC_PRECONDITION(METHOD,
                      sampleReusable_out == ((void *)0) || instanceReusable_out == ((void *)0) ||
                          hnd_in == ((void *)0) || sample_in == ((void *)0),
                      return 0);
  History *me = hnd_in;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  *sampleReusable_out = 0;
  *instanceReusable_out = 0;
  const bool keyed = !me->property.singleInstance;
  WriterHistoryOdbcInstance *instance = sampleInstance(me, sample_in);
  const REDASequenceNumber sn = sample_in->parent.sn;

  if (sample_in->stored) {
    WriterHistoryOdbc_setTargetSn(me, sn);
    if (!WriterHistoryBookkeeping_execute(cx, me->deleteSampleStmt, METHOD, "delete sample")) {
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return 0;
    }
    if (!WriterHistoryOdbc_updateRowsAfterSampleDelete(me, keyed ? instance : nullptr, 0, METHOD)) {
      return 0;
    }
    sample_in->stored = 0;
    if (me->pendingEndCoherencySample == sample_in) {
      me->pendingEndCoherencySample = nullptr;
    }
    ++me->notInDbSampleCount;
    if (instance != nullptr) {
      ++instance->notInDbSampleCount;
    }
  }
  sample_in->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED;
  sample_in->isAppAck = 1;
  sample_in->isDurAck = 1;

  if (!me->inMemoryState && me->virtualWriterList != nullptr) {
    if (!WriterHistoryVirtualWriterList_removeVirtualSample(me->virtualWriterList, &me->virtualGuid, &sn, nullptr)) {
      WHODBC_ERROR(METHOD, QEX_LOG_DELETED_s, "virtual sample");
    }
    if (!WriterHistoryBookkeeping_guidEquals(&sample_in->virtualWriterGuid, &me->virtualGuid) &&
        !WriterHistoryVirtualWriterList_removeVirtualSample(me->virtualWriterList, &sample_in->virtualWriterGuid,
                                                            &sample_in->parent.virtualSn, nullptr)) {
      WHODBC_ERROR(METHOD, QEX_LOG_DELETED_s, "virtual sample");
    }
  }

  // A copy loaded for one loan only is not in the cache: the end of that loan frees it.
  if (!sample_in->stored && sample_in->parent.loanCount == 0 && !sample_in->notCached) {
    if (!WriterHistoryOdbcCache_removeNode(&me->sampleCache, sample_in)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "remove sample from cache");
      return 0;
    }
    if (me->pendingEndCoherencySample == sample_in) {
      me->pendingEndCoherencySample = nullptr;
    }
    *sampleReusable_out = 1;
    countSampleOut(me, instance, true);
    decrement(&me->sampleCount);
    decrement(&me->statistics.sampleCount);
    decrement(&me->notInDbSampleCount);
  }

  if (advanceFirstAvailableSn_in && REDASequenceNumber_compare(me->firstAvailableSn, sn) == 0 &&
      !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    WriterHistoryOdbcPlugin_logError(METHOD, "advance first available sn");
  }

  if (checkInstance_in && keyed && instance != nullptr &&
      static_cast<int64_t>(instance->sampleCount) == instance->notInDbSampleCount &&
      !WriterHistoryOdbcPlugin_checkRemoveInstance(instanceReusable_out, me, instance, 0)) {
    WriterHistoryOdbcPlugin_logFatal(METHOD, "check instance removal");
    return 0;
  }
  return 1;
}

int WriterHistoryOdbcPlugin_checkRemoveInstance(int32_t *instanceReusable_out, WriterHistoryOdbcHistory *hnd_in,
                                                WriterHistoryOdbcInstance *instance_in, int notifyReplace_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_checkRemoveInstance";
  WHODBC_PRECONDITION(METHOD,
                      instance_in == ((void *)0) || hnd_in == ((void *)0) || hnd_in->property.singleInstance,
                      return 0);
  History *me = hnd_in;
  if (instanceReusable_out != nullptr) {
    *instanceReusable_out = 0;
  }
  if (instance_in->stored && !instance_in->parent.registered &&
      static_cast<int64_t>(instance_in->sampleCount) == instance_in->notInDbSampleCount) {
    MIGRtpsKeyHash_toNetworkOrder(&me->keyHashBuffer, &instance_in->parent.keyHash);
    if (!WriterHistoryBookkeeping_execute(me->connection, me->deleteInstanceStmt, METHOD, "delete instance")) {
      return 0;
    }
    instance_in->stored = 0;
    if (instance_in->disposed && !me->inMemoryState &&
        WriterHistoryOdbcDisposedInstanceCache_isActive(&me->disposedInstanceCache)) {
      WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&me->disposedInstanceCache, &me->keyHashBuffer);
    }
  }
  if (instance_in->stored || instance_in->loanCount > 0 || instance_in->sampleCount > 0) {
    return 1;
  }
  if (notifyReplace_in && notify(me, &instance_in->parent.keyHash) != 0) {
    WriterHistoryOdbcPlugin_logFatal(METHOD, "on replace instance");
    return 0;
  }
  if (!WriterHistoryOdbcCache_removeNode(&me->instanceCache, instance_in)) {
    WriterHistoryOdbcPlugin_logFatal(METHOD, "remove instance from cache");
    return 1;
  }
  if (instanceReusable_out != nullptr) {
    *instanceReusable_out = 1;
  }
  decrement(&me->instanceCount);
  return 1;
}

int WriterHistoryOdbcPlugin_deleteDatabaseSample(WriterHistoryOdbcHistory *hnd_in, const REDASequenceNumber *sn,
                                                 WriterHistoryOdbcInstance *instance_in,
                                                 WriterHistoryOdbcSampleInfo *info_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_deleteDatabaseSample";
  WHODBC_PRECONDITION(METHOD, hnd_in == ((void *)0) || sn == ((void *)0) || hnd_in->property.singleInstance,
                      return 0);
  History *me = hnd_in;
  const REDASequenceNumber target = *sn;  // sn may point into the entry that goes below
  WriterHistoryOdbc_setTargetSn(me, target);
  if (!WriterHistoryBookkeeping_execute(me->connection, me->deleteSampleStmt, METHOD,
                                        "delete oldest keepIfPossible instance sample")) {
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return 0;
  }
  if (!WriterHistoryOdbc_updateRowsAfterSampleDelete(me, instance_in, 1, METHOD)) {
    return 0;
  }
  decrement(&me->sampleCount);
  decrement(&me->statistics.sampleCount);
  countSampleOut(me, instance_in, false);
  if (info_in != nullptr) {
    WriterHistoryOdbc_dropSampleInfo(me, info_in);
  }
  if (REDASequenceNumber_compare(me->firstAvailableSn, target) == 0 && !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    WriterHistoryOdbcPlugin_logError(METHOD, "advance first available sn");
  }
  return 1;
}

int32_t WriterHistoryOdbcPlugin_getInstanceToReplace(MIGRtpsKeyHash *instanceKeyHash_out,
                                                     WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getInstanceToReplace";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || instanceKeyHash_out == ((void *)0) || hnd_in->property.singleInstance,
                      return ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  History *me = hnd_in;
  std::memset(static_cast<void *>(instanceKeyHash_out), 0, sizeof *instanceKeyHash_out);
  instanceKeyHash_out->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;

  const int32_t kind = me->property.instanceReplacementKind;
  Search first = Search::ALIVE;
  bool hasSecond = false;
  bool secondAlways = false;
  Search second = Search::DISPOSED;
  switch (kind) {
    case 1:  // alive
      break;
    case 2:  // disposed
      first = Search::DISPOSED;
      break;
    case 3:  // alive, then disposed
      hasSecond = true;
      break;
    case 4:  // disposed, then alive
      first = Search::DISPOSED;
      second = Search::ALIVE;
      hasSecond = true;
      break;
    case 5:  // the older of both
      hasSecond = true;
      secondAlways = true;
      break;
    default:
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
  }

  Candidate firstFound;
  Candidate secondFound;
  if (me->inMemoryState) {
    const bool noDisposed = REDAInlineList_getFirst(&me->disposedInstances) == nullptr;
    const bool noAlive = REDAInlineList_getFirst(&me->aliveInstances) == nullptr;
    if ((kind == 2 && noDisposed) || (noAlive && (kind == 1 || noDisposed))) {
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    searchInMemory(me, first, &firstFound);
    if (hasSecond && (secondAlways || !firstFound.found)) {
      searchInMemory(me, second, &secondFound);
    }
  } else {
    bool rowsFetched = false;
    if (!searchInDatabase(me, first, 1, &firstFound, &rowsFetched, METHOD)) {
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (hasSecond && (secondAlways || !firstFound.found) &&
        !searchInDatabase(me, second, 2, &secondFound, &rowsFetched, METHOD)) {
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    if (!rowsFetched) {
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
  }
  const Candidate *chosen = nullptr;
  if (firstFound.found && secondFound.found) {
    chosen = QEXNtpTime_compare(firstFound.time, secondFound.time) < 0 ? &firstFound : &secondFound;
  } else if (firstFound.found) {
    chosen = &firstFound;
  } else if (secondFound.found) {
    chosen = &secondFound;
  } else {
    return ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL;
  }
  *instanceKeyHash_out = chosen->keyHash;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}
