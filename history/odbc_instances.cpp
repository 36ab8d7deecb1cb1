// Instances of the database-kept writer history: registration, unregistration, lookup, loans, the
// instance iteration, the purge of one instance with its samples and the autopurge settings.
//
// An instance of a keyed history lives as a row of WI<suffix> and, while in use, as a record of the
// instance cache (key hash in host order); the row holds the key hash in network order. The
// single-instance history keeps its instance in the instance row itself.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_add.h"
#include "history/odbc_cache.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_sample.h"
#include "platform/log.h"

namespace {

constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;
constexpr int32_t PRECONDITION = ZOVA_WRITERHISTORY_RETCODE_PRECONDITION;
constexpr int32_t FAILURE = ZOVA_WRITERHISTORY_RETCODE_FAILURE;
constexpr int32_t CONTENTION = ZOVA_WRITERHISTORY_RETCODE_RESOURCE_CONTENTION;
constexpr int32_t NOT_FOUND = ZOVA_WRITERHISTORY_RETCODE_INSTANCE_NOT_FOUND;
constexpr int32_t OUT_OF_ORDER = ZOVA_WRITERHISTORY_RETCODE_OUT_OF_ORDER;
constexpr int32_t UNSUPPORTED = ZOVA_WRITERHISTORY_RETCODE_UNSUPPORTED;

const MIGRtpsKeyHash defaultKeyHash = {{0}, 16};

void fatal(const char *method, const char *action) { WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, action); }

// Puts the history into its error state: the result of every failed database step.
int32_t fail(WriterHistoryOdbcHistory *hnd) {
  hnd->inErrorState.store(1);
  return FAILURE;
}

bool sameKeyHash(const MIGRtpsKeyHash &a, const MIGRtpsKeyHash &b) {
  return a.length == b.length && (a.length == 0 || std::memcmp(a.value, b.value, a.length > 16 ? 16 : a.length) == 0);
}

WriterHistoryOdbcHistory *historyOf(ZOVA_WriterHistory_Handle *history) {
  return static_cast<WriterHistoryOdbcHistory *>(history);
}

// Moves an instance's state node to the back of the list of its new state (in-memory state).
void moveStateNode(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, REDAInlineList *list) {
  if (!hnd->inMemoryState) {
    return;
  }
  if (instance->stateNode.node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(instance->stateNode.node.inlineList, &instance->stateNode.node);
  }
  REDAInlineList_addNodeToBackEA(list, &instance->stateNode.node);
}

// The source-timestamp rules of register and unregister, for a given timestamp. keyedInstanceScope:
// the order is kept per instance of a keyed history; instance: the instance found, or null.
// OK, or OUT_OF_ORDER (logged); *instanceAdopts_out tells whether the instance's own last source
// timestamp is to take the timestamp.
int32_t applySourceTimestamp(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance,
                             const QEXNtpTime &timestamp, bool *instanceAdopts_out, const char *method) {
  *instanceAdopts_out = false;
  const ZOVA_WriterHistory_Property &p = hnd->property;
  if (!p.destinationOrderBySourceTimestamp) {
    hnd->lastSourceTimestamp = timestamp;
    return OK;
  }
  const bool keyedInstanceScope = !p.singleInstance && p.destinationOrderScope == 0;
  QEXNtpTime reference = hnd->lastSourceTimestamp;
  if (keyedInstanceScope) {
    reference = instance != nullptr ? instance->lastSourceTimestamp : timestamp;
  }
  if (QEXNtpTime_compare(timestamp, reference) < 0) {
    QEXNtpTime bound{0, 0};
    if (!QEXNtpTime_isInfinite(&p.sourceTimestampTolerance)) {
      bound = QEXNtpTime_subtract(reference, p.sourceTimestampTolerance);
    }
    if (QEXNtpTime_compare(timestamp, bound) < 0) {
      QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, method,
                  &WriterHistoryLog_OUT_OF_ORDER, 0);
      return OUT_OF_ORDER;
    }
    if (instance != nullptr) {
      hnd->lastSourceTimestamp = instance->lastSourceTimestamp;
    }
    return OK;
  }
  hnd->lastSourceTimestamp = timestamp;
  *instanceAdopts_out = keyedInstanceScope;
  return OK;
}

// The instance of a key hash through the cache or the database. 1 and 2 put the history into its
// error state.
int32_t lookUp(WriterHistoryOdbcHistory *hnd, const MIGRtpsKeyHash *keyHash, WriterHistoryOdbcInstance **instance_out) {
  const int32_t result = WriterHistoryOdbcPlugin_instancePresent(instance_out, hnd, keyHash);
  if (result == PRECONDITION || result == FAILURE) {
    hnd->inErrorState.store(1);
  }
  return result;
}

// One loan of an instance ends; a keyed instance without loans may leave (its row and record).
int32_t endLoan(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, int32_t *reusable_out,
                const char *method, const char *action) {
  *reusable_out = 0;
  --instance->loanCount;
  if (instance->loanCount == 0 && !hnd->property.singleInstance) {
    if (!WriterHistoryOdbcPlugin_checkRemoveInstance(reusable_out, hnd, instance, 0) ||
        !WriterHistoryOdbcPlugin_commitIfSeparate(hnd->connection, method)) {
      fatal(method, action);
      return fail(hnd);
    }
  }
  return OK;
}

// The iteration's lent instance goes back, if any.
int32_t returnIterationLoan(WriterHistoryOdbcHistory *hnd, const char *method) {
  WriterHistoryOdbcInstance *instance = hnd->iterationInstance;
  hnd->iterationInstance = nullptr;
  if (instance == nullptr) {
    return OK;
  }
  int32_t reusable = 0;
  return endLoan(hnd, instance, &reusable, method, "return instance loan");
}

// The start of next_instance and end_instance_iteration: the iteration must run; the instance it
// lent last goes back.
int32_t stepIteration(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                      WriterHistoryOdbcHistory **hnd_out, const char *METHOD) {
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  WHODBC_PRECONDITION(METHOD, !hnd->inInstanceIteration, return PRECONDITION);
  *hnd_out = hnd;
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, nullptr, METHOD);
  if (entered != OK) {
    return entered;
  }
  return returnIterationLoan(hnd, METHOD);
}

// Closes the cursor of a keyed history's instance iteration (a single-instance history has none).
bool closeIterationCursor(WriterHistoryOdbcHistory *hnd, const char *method) {
  if (hnd->property.singleInstance) {
    return true;
  }
  WriterHistoryOdbcDatabaseConnection *cx = hnd->connection;
  const SQLRETURN rc = cx->driver.SQLFreeStmt(hnd->selectInstanceIterationStmt, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                 hnd->selectInstanceIterationStmt, cx, 0, 1, method,
                                                 "close cursor") == 1;
}

// Writes a registration: a new row for an instance without one, else the changed state.
bool writeRegistration(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, bool registered,
                       const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = hnd->connection;
  if (!instance->stored) {
    if (!WriterHistoryOdbcPlugin_copyToODBCInstance(hnd, instance)) {
      fatal(method, "copy to ODBC instance");
      return false;
    }
    if (!WriterHistoryBookkeeping_execute(cx, hnd->insertInstanceStmt, method, "insert instance")) {
      return false;
    }
    instance->stored = 1;
  } else if (registered) {
    if (!WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate(hnd, instance)) {
      fatal(method, "copy to ODBC instance");
      return false;
    }
    if (!WriterHistoryBookkeeping_execute(cx, hnd->updateInstanceAutoStmt, method, "update instance")) {
      return false;
    }
  }
  return true;
}

// Whether a cached sample of the instance is lent (the purge then waits).
bool instanceHasLentSample(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, bool *lent_out,
                           const char *method) {
  *lent_out = false;
  if (!WriterHistoryOdbcCache_resetIteration(&hnd->sampleCache)) {
    fatal(method, "reset sample cache iteration");
    return false;
  }
  void *record = nullptr;
  while (WriterHistoryOdbcCache_getNextNode(&record, &hnd->sampleCache)) {
    const auto *sample = static_cast<const WriterHistoryOdbcSample *>(record);
    if (sample->parent.instance == &instance->parent && sample->parent.loanCount != 0) {
      *lent_out = true;
      break;
    }
  }
  return true;
}

// Step d for one sample of the instance: it no longer counts as non-reclaimable or unacknowledged.
void forgetCounts(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in, const REDASequenceNumber &sn,
                  bool nonReclaimable, bool protocolUnacked) {
  if (nonReclaimable) {
    --hnd_in->nonReclaimableSampleCount;
    --instance_in->nonReclaimableSampleCount;
    if (hnd_in->inMemoryState) {
      if (REDASequenceNumber_compare(sn, hnd_in->firstUnackSn) == 0) {
        REDASequenceNumber_plusplus(&hnd_in->firstUnackSn);
      }
      if (REDASequenceNumber_compare(sn, hnd_in->firstNotElapsedSn) == 0) {
        REDASequenceNumber_plusplus(&hnd_in->firstNotElapsedSn);
      }
    }
  }
  if (protocolUnacked) {
    --hnd_in->protocolUnackedSampleCount;
  }
}

// Steps a to d of the purge for one cached sample of the instance: its counts out of the history
// and the instance, and the record out of the sample cache.
bool forgetCachedSample(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in,
                        WriterHistoryOdbcSample *sample, const char *method) {
  const bool stored = sample->stored != 0;
  const bool nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(hnd_in, sample, 0) != 0;
  const bool protocolUnacked = WriterHistoryOdbcPlugin_isNonReclaimableSample(hnd_in, sample, 1) != 0;
  const REDASequenceNumber sn = sample->parent.sn;
  if (!WriterHistoryOdbcCache_removeNode(&hnd_in->sampleCache, sample)) {
    fatal(method, "remove sample from cache");
    return false;
  }
  if (!stored) {
    if (hnd_in->inMemoryState) {
      WHODBC_PRECONDITION(method, instance_in->notInDbSampleCount == 0, return false);
      WHODBC_PRECONDITION(method, hnd_in->notInDbSampleCount == 0, return false);
    }
    if (instance_in->notInDbSampleCount > 0) {
      --instance_in->notInDbSampleCount;
    }
    if (hnd_in->notInDbSampleCount > 0) {
      --hnd_in->notInDbSampleCount;
    }
  }
  forgetCounts(hnd_in, instance_in, sn, nonReclaimable, protocolUnacked);
  return true;
}

// Step f: the first available sequence number moves on past a removed sample.
bool advancePast(WriterHistoryOdbcHistory *hnd, const REDASequenceNumber &sn, const char *method) {
  if (REDASequenceNumber_compare(sn, hnd->firstAvailableSn) == 0 && !WriterHistoryOdbc_advanceFirstAvailableSn(hnd)) {
    fatal(method, "advance first available sn");
    return false;
  }
  return true;
}

// Step 3 in database mode: the cached samples of the instance leave the cache, each once the walk
// has moved past it.
bool forgetCachedSamples(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, const char *method) {
  if (!WriterHistoryOdbcCache_resetIteration(&hnd->sampleCache)) {
    fatal(method, "reset sample cache iteration");
    return false;
  }
  WriterHistoryOdbcSample *pending = nullptr;
  void *record = nullptr;
  auto forget = [&](WriterHistoryOdbcSample *sample) {
    const REDASequenceNumber sn = sample->parent.sn;
    return forgetCachedSample(hnd, instance, sample, method) && advancePast(hnd, sn, method);
  };
  while (WriterHistoryOdbcCache_getNextNode(&record, &hnd->sampleCache)) {
    if (pending != nullptr && !forget(pending)) {
      return false;
    }
    pending = nullptr;
    auto *sample = static_cast<WriterHistoryOdbcSample *>(record);
    if (sample->parent.instance == &instance->parent) {
      pending = sample;
    }
  }
  return pending == nullptr || forget(pending);
}

// Step 3 in the in-memory state: every sample entry of the instance goes, its cached record too.
bool forgetSampleInfos(WriterHistoryOdbcHistory *hnd, WriterHistoryOdbcInstance *instance, const char *method) {
  REDAInlineListNode *node = REDAInlineList_getFirst(&instance->sampleInfoList);
  while (node != nullptr) {
    REDAInlineListNode *next = node->next;
    auto *info = static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
    const REDASequenceNumber sn = info->sn;
    hnd->odbcSample->parent.sn = sn;
    void *cached = nullptr;
    if (WriterHistoryOdbcCache_findNode(&cached, &hnd->sampleCache, &sn)) {
      if (!forgetCachedSample(hnd, instance, static_cast<WriterHistoryOdbcSample *>(cached), method)) {
        return false;
      }
    } else {
      // A sample out of the cache counts by its number alone, as the in-memory state decides.
      const bool nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(hnd, &sn) != 0;
      forgetCounts(hnd, instance, sn, nonReclaimable, nonReclaimable);
    }
    WriterHistoryOdbc_dropSampleInfo(hnd, info);
    if (!advancePast(hnd, sn, method)) {
      return false;
    }
    node = next;
  }
  return true;
}

// Step 5: the instance's sample rows and its own row leave the database.
bool deleteInstanceRows(WriterHistoryOdbcHistory *hnd_in, WriterHistoryOdbcInstance *instance_in, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = hnd_in->connection;
  MIGRtpsKeyHash stored;
  MIGRtpsKeyHash_toNetworkOrder(&stored, &instance_in->parent.keyHash);
  std::memcpy(&hnd_in->keyHashBuffer, &stored, sizeof hnd_in->keyHashBuffer);
  if (instance_in->disposed && !hnd_in->inMemoryState &&
      WriterHistoryOdbcDisposedInstanceCache_isActive(&hnd_in->disposedInstanceCache) &&
      !WriterHistoryOdbcDisposedInstanceCache_removeKeyHash(&hnd_in->disposedInstanceCache, &stored)) {
    WHODBC_FATAL(method, QEX_LOG_REMOVE_FAILURE_s, "instance_in from cache");
    return false;
  }
  if (instance_in->sampleCount != 0) {
    if (!WriterHistoryBookkeeping_execute(cx, hnd_in->deleteInstanceSamplesStmt, method, "delete instance_in samples")) {
      return false;
    }
    SQLLEN rows = 0;
    const SQLRETURN rc = cx->driver.SQLRowCount(hnd_in->deleteInstanceSamplesStmt, &rows);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                 hnd_in->deleteInstanceSamplesStmt, cx, 0, 1, method, "rowcount")) {
      return false;
    }
    // A count outside the instance_in's own rows would be a table changed behind the history.
    const uint32_t deleted =
        rows <= 0 ? 0u : rows >= static_cast<SQLLEN>(instance_in->sampleCount) ? instance_in->sampleCount
                                                                           : static_cast<uint32_t>(rows);
    hnd_in->sampleCount -= static_cast<int32_t>(deleted);
    hnd_in->statistics.sampleCount -= static_cast<int32_t>(deleted);
    instance_in->sampleCount -= deleted;
    if (deleted != 0) {
      hnd_in->firstAvailableSn = SN_UNKNOWN;
    }
  }
  WHODBC_PRECONDITION(method,
                      instance_in->sampleCount != 0 || (hnd_in->inMemoryState && instance_in->nonReclaimableSampleCount != 0),
                      return false);
  if (instance_in->stored) {
    if (!WriterHistoryBookkeeping_execute(cx, hnd_in->deleteInstanceStmt, method, "delete instance_in")) {
      return false;
    }
    instance_in->stored = 0;
  }
  return WriterHistoryOdbcPlugin_commitIfSeparate(cx, method) == 1;
}

}  // namespace

int32_t WriterHistoryOdbcPlugin_registerInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                 const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData,
                                                 const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_registerInstance";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0) || instanceKeyHash_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  WHODBC_PRECONDITION(METHOD, hnd->property.singleInstance && !sameKeyHash(defaultKeyHash, *instanceKeyHash_in),
                      return PRECONDITION);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, now_in, METHOD);
  if (entered != OK) {
    return entered;
  }
  if (hnd->property.singleInstance && hnd->instanceCount != 0) {
    return OK;
  }
  const ZOVA_WriterHistory_Property &p = hnd->property;
  WriterHistoryOdbcInstance *instance = nullptr;
  int32_t found = NOT_FOUND;
  bool instanceAdopts = false;
  if (!p.singleInstance && sourceTimestamp != nullptr && p.destinationOrderBySourceTimestamp &&
      p.destinationOrderScope == 0) {
    found = lookUp(hnd, instanceKeyHash_in, &instance);
    if (found != OK && found != NOT_FOUND) {
      return fail(hnd);
    }
    const int32_t order = applySourceTimestamp(hnd, instance, *sourceTimestamp, &instanceAdopts, METHOD);
    if (order != OK) {
      return order;
    }
  } else {
    if (sourceTimestamp != nullptr) {
      const int32_t order = applySourceTimestamp(hnd, nullptr, *sourceTimestamp, &instanceAdopts, METHOD);
      if (order != OK) {
        return order;
      }
    }
    if (!p.singleInstance) {
      found = lookUp(hnd, instanceKeyHash_in, &instance);
      if (found != OK && found != NOT_FOUND) {
        return fail(hnd);
      }
    }
  }
  if (found == NOT_FOUND) {
    const QEXNtpTime timestamp = hnd->lastSourceTimestamp;
    const QEXNtpTime now = hnd->now;
    WriterHistoryOdbcInstance *added = nullptr;
    const int32_t result = WriterHistoryOdbcPlugin_addInstance(&added, hnd, instanceKeyHash_in, userData, &timestamp, &now);
    if (result != OK) {
      WriterHistoryOdbcPlugin_rollbackTx(hnd->connection);
      return result;
    }
    return WriterHistoryOdbcPlugin_commitIfSeparate(hnd->connection, METHOD) ? OK : fail(hnd);
  }
  const bool registeredNow = !instance->parent.registered;
  const QEXNtpTime oldAlive = instance->aliveTime;
  const QEXNtpTime oldLastSourceTimestamp = instance->lastSourceTimestamp;
  if (registeredNow) {
    instance->parent.registered = 1;
    ++hnd->registeredInstanceCount;
    instance->aliveTime = sourceTimestamp != nullptr ? *sourceTimestamp : hnd->lastSourceTimestamp;
    if (instanceAdopts) {
      instance->lastSourceTimestamp = *sourceTimestamp;
    }
  }
  if (!writeRegistration(hnd, instance, registeredNow, METHOD) ||
      !WriterHistoryOdbcPlugin_commitIfSeparate(hnd->connection, METHOD)) {
    if (registeredNow) {
      instance->parent.registered = 0;
      --hnd->registeredInstanceCount;
      instance->aliveTime = oldAlive;
      instance->lastSourceTimestamp = oldLastSourceTimestamp;
    }
    return fail(hnd);
  }
  if (registeredNow) {
    moveStateNode(hnd, instance, &hnd->aliveInstances);
  }
  return OK;
}

int32_t WriterHistoryOdbcPlugin_unregisterInstance(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsKeyHash *instanceKeyHash_in,
                                                   const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_unregisterInstance";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0) || instanceKeyHash_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  WHODBC_PRECONDITION(METHOD, hnd->property.singleInstance, return PRECONDITION);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, now_in, METHOD);
  if (entered != OK) {
    return entered;
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  const int32_t found = lookUp(hnd, instanceKeyHash_in, &instance);
  if (found != OK) {
    return found;
  }
  if (sourceTimestamp != nullptr) {
    bool instanceAdopts = false;
    const int32_t order = applySourceTimestamp(hnd, instance, *sourceTimestamp, &instanceAdopts, METHOD);
    if (order != OK) {
      return order;
    }
    if (instanceAdopts) {
      instance->lastSourceTimestamp = *sourceTimestamp;
    }
  }
  if (!instance->parent.registered) {
    return OK;
  }
  instance->parent.registered = 0;
  --hnd->registeredInstanceCount;
  int32_t removed = 0;
  if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&removed, hnd, instance, 0)) {
    fatal(METHOD, "check instance removal");
  } else if (removed) {
    // The record is released: nothing of it may be touched any more.
    return WriterHistoryOdbcPlugin_commitIfSeparate(hnd->connection, METHOD) ? OK : fail(hnd);
  } else if (!WriterHistoryOdbcPlugin_copyToODBCInstanceForUpdate(hnd, instance)) {
    fatal(METHOD, "copy instance for update");
  } else if (WriterHistoryBookkeeping_execute(hnd->connection, hnd->updateInstanceAutoStmt, METHOD,
                                              "update instance") &&
             WriterHistoryOdbcPlugin_commitIfSeparate(hnd->connection, METHOD)) {
    moveStateNode(hnd, instance, &hnd->unregisteredInstances);
    return OK;
  }
  instance->parent.registered = 1;
  ++hnd->registeredInstanceCount;
  return fail(hnd);
}

int32_t WriterHistoryOdbcPlugin_findInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                             ZOVA_WriterHistory_Handle *history_in,
                                             const MIGRtpsKeyHash *instanceKeyHash_in, int32_t noLoan) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_findInstance";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, instance_out == ((void *)0), return PRECONDITION);
  *instance_out = nullptr;
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0) || instanceKeyHash_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, nullptr, METHOD);
  if (entered != OK) {
    return entered;
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  if (hnd->property.singleInstance) {
    if (hnd->instanceCount == 0 || !sameKeyHash(*instanceKeyHash_in, hnd->odbcInstance->parent.keyHash)) {
      return NOT_FOUND;
    }
    instance = hnd->odbcInstance;
  } else {
    const int32_t found = lookUp(hnd, instanceKeyHash_in, &instance);
    if (found != OK) {
      return found;
    }
  }
  if (!noLoan) {
    ++instance->loanCount;
  }
  *instance_out = &instance->parent;
  return OK;
}

int32_t WriterHistoryOdbcPlugin_returnInstanceLoan(ZOVA_WriterHistory_Plugin *self, int32_t *instanceReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   ZOVA_WriterHistory_Instance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_returnInstanceLoan";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, instanceReusable_out == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, instance_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcInstance *instance = WriterHistoryOdbcInstance_fromParent(instance_in);
  WHODBC_PRECONDITION(METHOD, instance->loanCount == 0, return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, nullptr, METHOD);
  if (entered != OK) {
    return entered;
  }
  return endLoan(hnd, instance, instanceReusable_out, METHOD, "check removal for instance");
}

int32_t WriterHistoryOdbcPlugin_beginInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in,
                                                       const MIGRtpsKeyHash *startKeyHash,
                                                       int32_t endPreviousIteration_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_beginInstanceIteration";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  WHODBC_PRECONDITION(METHOD, !endPreviousIteration_in && hnd->inInstanceIteration, return PRECONDITION);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd, nullptr, METHOD);
  if (entered != OK) {
    return entered;
  }
  WriterHistoryOdbcDatabaseConnection *cx = hnd->connection;
  if (hnd->inInstanceIteration) {
    if (!closeIterationCursor(hnd, METHOD)) {
      return fail(hnd);
    }
    // The instance the ended iteration lent goes back too, so that it can leave the cache.
    hnd->inInstanceIteration = 0;
    if (returnIterationLoan(hnd, METHOD) != OK) {
      return FAILURE;
    }
  }
  hnd->iterationInstance = nullptr;
  if (hnd->property.singleInstance) {
    hnd->singleInstanceIteration =
        hnd->instanceCount != 0 &&
        (startKeyHash == nullptr || sameKeyHash(*startKeyHash, hnd->odbcInstance->parent.keyHash));
    hnd->inInstanceIteration = 1;
    return OK;
  }
  if (startKeyHash != nullptr) {
    MIGRtpsKeyHash stored;
    MIGRtpsKeyHash_toNetworkOrder(&stored, startKeyHash);
    std::memcpy(&hnd->keyHashBuffer, &stored, sizeof hnd->keyHashBuffer);
  } else {
    std::memset(&hnd->keyHashBuffer, 0, sizeof hnd->keyHashBuffer);
  }
  if (!WriterHistoryBookkeeping_execute(cx, hnd->selectInstanceIterationStmt, METHOD, "select instances")) {
    cx->driver.SQLFreeStmt(hnd->selectInstanceIterationStmt, SQL_CLOSE);
    return fail(hnd);
  }
  hnd->inInstanceIteration = 1;
  return OK;
}

int32_t WriterHistoryOdbcPlugin_nextInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Instance **instance_out,
                                             ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_nextInstance";
  WHODBC_PRECONDITION(METHOD, instance_out == ((void *)0), return PRECONDITION);
  *instance_out = nullptr;
  WriterHistoryOdbcHistory *hnd = nullptr;
  const int32_t stepped = stepIteration(self, history_in, &hnd, METHOD);
  if (stepped != OK) {
    return stepped;
  }
  if (hnd->property.singleInstance) {
    if (hnd->singleInstanceIteration) {
      hnd->singleInstanceIteration = 0;
      ++hnd->odbcInstance->loanCount;
      hnd->iterationInstance = hnd->odbcInstance;
      *instance_out = &hnd->odbcInstance->parent;
    }
    return OK;
  }
  WriterHistoryOdbcDatabaseConnection *cx = hnd->connection;
  const int fetched = WriterHistoryBookkeeping_fetch(cx, hnd->selectInstanceIterationStmt, METHOD, "fetch instance");
  if (fetched < 0) {
    cx->driver.SQLFreeStmt(hnd->selectInstanceIterationStmt, SQL_CLOSE);
    return fail(hnd);
  }
  if (fetched == 0) {
    return OK;
  }
  WriterHistoryOdbcInstance *row = hnd->odbcInstance;
  if (!WriterHistoryOdbcPlugin_copyBigintsToInstance(hnd, row)) {
    fatal(METHOD, "copy instance bigints");
    return fail(hnd);
  }
  MIGRtpsKeyHash keyHash;
  if (hnd->indicators.columns.instanceKeyHash != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH ||
      !WriterHistoryOdbc_keyHashToHostOrder(&keyHash, &row->parent.keyHash)) {
    WriterHistoryOdbc_checkFetchedLength(hnd->indicators.columns.instanceKeyHash, 0, "instance_key_hash");
    fatal(METHOD, "instance key hash");
    return fail(hnd);
  }
  void *cached = nullptr;
  WriterHistoryOdbcInstance *instance = nullptr;
  if (WriterHistoryOdbcCache_findNode(&cached, &hnd->instanceCache, &keyHash)) {
    instance = static_cast<WriterHistoryOdbcInstance *>(cached);
  } else if (WriterHistoryOdbcPlugin_instanceCacheAdd(&instance, hnd, 0, nullptr, nullptr, 1) != OK) {
    fatal(METHOD, "add instance to cache");
    return fail(hnd);
  }
  ++instance->loanCount;
  hnd->iterationInstance = instance;
  *instance_out = &instance->parent;
  return OK;
}

int32_t WriterHistoryOdbcPlugin_endInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_endInstanceIteration";
  WriterHistoryOdbcHistory *hnd = nullptr;
  const int32_t stepped = stepIteration(self, history_in, &hnd, METHOD);
  if (stepped != OK) {
    return stepped;
  }
  if (!closeIterationCursor(hnd, METHOD)) {
    return fail(hnd);
  }
  hnd->singleInstanceIteration = 0;
  hnd->inInstanceIteration = 0;
  return OK;
}

int32_t WriterHistoryOdbcPlugin_purgeInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                              const MIGRtpsKeyHash *instanceKeyHash_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_purgeInstance";
  WriterHistoryOdbcHistory *hnd_in = historyOf(history_in);
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || hnd_in == ((void *)0) || hnd_in->property.singleInstance,
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, instanceKeyHash_in == ((void *)0), return PRECONDITION);
  const int32_t entered = WriterHistoryOdbcInstances_enter(hnd_in, nullptr, METHOD);
  if (entered != OK) {
    return entered;
  }
  if (hnd_in->inInstanceIteration || hnd_in->inSampleIteration) {
    return CONTENTION;
  }
  WriterHistoryOdbcInstance *instance_in = nullptr;
  const int32_t found = lookUp(hnd_in, instanceKeyHash_in, &instance_in);
  if (found != OK) {
    return found;
  }
  // Nothing changes while the driver holds the instance_in or one of its samples: the purge would
  // free what it still reads.
  bool lentSample = false;
  if (!instanceHasLentSample(hnd_in, instance_in, &lentSample, METHOD)) {
    return fail(hnd_in);
  }
  if (instance_in->loanCount != 0 || lentSample) {
    return CONTENTION;
  }
  const bool registered = instance_in->parent.registered != 0;
  const bool forgotten = hnd_in->inMemoryState ? forgetSampleInfos(hnd_in, instance_in, METHOD)
                                               : forgetCachedSamples(hnd_in, instance_in, METHOD);
  if (!forgotten) {
    return fail(hnd_in);
  }
  WHODBC_PRECONDITION(METHOD, instance_in->notInDbSampleCount != 0 || instance_in->cachedSampleCount != 0,
                      return fail(hnd_in));
  if ((instance_in->stored || instance_in->sampleCount != 0) && !deleteInstanceRows(hnd_in, instance_in, METHOD)) {
    WriterHistoryOdbcPlugin_rollbackTx(hnd_in->connection);
    return fail(hnd_in);
  }
  if (WriterHistoryOdbcCache_removeNode(&hnd_in->instanceCache, instance_in)) {
    --hnd_in->instanceCount;
    if (registered) {
      --hnd_in->registeredInstanceCount;
    }
  } else {
    fatal(METHOD, "remove instance_in from cache");
  }
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(&hnd_in->firstAvailableSn, hnd_in)) {
    fatal(METHOD, "compute first available sn");
    return fail(hnd_in);
  }
  hnd_in->oldestCandidateSn = hnd_in->firstAvailableSn;
  int32_t nonReclaimable = 0;
  int32_t protocolUnacked = 0;
  if (!hnd_in->inMemoryState &&
      WriterHistoryOdbcPlugin_getNonReclaimableSamplesCountI(hnd_in, &nonReclaimable, &protocolUnacked) != OK) {
    fatal(METHOD, "get non reclaimable sample count");
    return fail(hnd_in);
  }
  return OK;
}

int32_t WriterHistoryOdbcPlugin_setAutopurgeInstanceOnUnregisterDelay(
    ZOVA_WriterHistory_Plugin * /*self*/, ZOVA_WriterHistory_Handle * /*history_in*/,
    const QEXNtpTime *purgeInstanceOnUnregisterDelay_in) {
  if (QEXNtpTime_isInfinite(purgeInstanceOnUnregisterDelay_in)) {
    return OK;
  }
  WHODBC_ERROR("WriterHistoryOdbcPlugin_setAutopurgeInstanceOnUnregisterDelay", QEX_LOG_ANY_FAILURE_s,
               "autopurge_instance_on_unregister_delay not supported with ODBC writer history");
  return UNSUPPORTED;
}

int32_t WriterHistoryOdbcPlugin_setAutopurgeInstanceOnDisposeDelay(ZOVA_WriterHistory_Plugin *self,
                                                                   ZOVA_WriterHistory_Handle *history_in,
                                                                   const QEXNtpTime *purgeInstanceOnDisposeDelay_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setAutopurgeInstanceOnDisposeDelay";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || purgeInstanceOnDisposeDelay_in == ((void *)0),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return PRECONDITION);
  const QEXNtpTime delay = *purgeInstanceOnDisposeDelay_in;
  const bool infinite = QEXNtpTime_isInfinite(&delay);
  if (!infinite && (delay.sec != 0 || delay.frac != 0)) {
    WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s,
                 "The ODBC writer-history plugin only supports an autopurge_disposed_instances_delay value of zero or "
                 "infinite");
    return UNSUPPORTED;
  }
  WriterHistoryOdbcHistory *hnd = historyOf(history_in);
  hnd->property.autopurgeDisposedInstancesDelay = delay;
  WriterHistoryOdbcDisposedInstanceCache *cache = &hnd->disposedInstanceCache;
  if (infinite) {
    WriterHistoryOdbcDisposedInstanceCache_finalize(cache);
    return OK;
  }
  if (!hnd->inMemoryState && cache->items == nullptr) {
    if (!WriterHistoryOdbcDisposedInstanceCache_initialize(cache, hnd->disposedInstanceCacheMax)) {
      WHODBC_ERROR(METHOD, QEX_LOG_CREATION_FAILURE_s, "disposed instance cache");
      return FAILURE;
    }
    hnd->disposedInstanceCacheCreated = 1;
    if (!WriterHistoryOdbcPlugin_restoreDisposedInstanceCache(hnd)) {
      WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "restore disposed instance cache");
      return FAILURE;
    }
  }
  return OK;
}
