// Making room in the database-kept writer history: for one more sample or instance of the
// history, for one more sample of an instance, and the release of instances that hold no sample.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_cache.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_plugin.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_sample.h"
#include "platform/log.h"

namespace {

using History = WriterHistoryOdbcHistory;

constexpr int32_t kSession = 0;  // the history's one session

void logWarning(const char *method, const char *text) {
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_s,
              text);
}

ZOVA_WriterHistory_Plugin *pluginOf(History *me) { return reinterpret_cast<ZOVA_WriterHistory_Plugin *>(me->plugin); }

// Tells the listener that an instance is about to be replaced. A missing callback counts as
// consent and gives 0; callers treat any other result as a refusal and give up before they delete
// or purge the instance.
int32_t notify(History *me, const MIGRtpsKeyHash *keyHash) {
  return me->listener.on_replace_instance == nullptr ? 0 : me->listener.on_replace_instance(&me->listener, keyHash);
}

// The cache is searched by key hash in host order. A hash read from a row is in stored order and
// has to go through WriterHistoryOdbc_keyHashToHostOrder first, or the lookup misses. Null means
// only that the instance is not cached; its row may still exist.
WriterHistoryOdbcInstance *cachedInstance(History *me, const MIGRtpsKeyHash *hostKeyHash) {
  void *found = nullptr;
  return WriterHistoryOdbcCache_findNode(&found, &me->instanceCache, hostKeyHash)
             ? static_cast<WriterHistoryOdbcInstance *>(found)
             : nullptr;
}

// Decides how a sample is removed: a cached one has to go through
// WriterHistoryOdbcPlugin_checkRemoveSample, which may keep it, while for null the callers delete
// the database row directly.
WriterHistoryOdbcSample *cachedSample(History *me, const REDASequenceNumber *sn) {
  void *found = nullptr;
  return WriterHistoryOdbcCache_findNode(&found, &me->sampleCache, sn) ? static_cast<WriterHistoryOdbcSample *>(found)
                                                                       : nullptr;
}

// SQL_CLOSE drops the pending rows but leaves the statement prepared and its buffers bound, so the
// same handle can be executed again. False means the driver reported an error that was not
// accepted.
bool closeCursor(History *me, SQLHSTMT stmt, const char *method) {
  const SQLRETURN rc = me->connection->driver.SQLFreeStmt(stmt, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, me->connection, 0,
                                                 1, method, "close cursor") == 1;
}

// The lifespan pruning, then the keep-duration update (keep-duration mode), of the variant the
// history's state mode asks for. 1 done, 0 failure (logged).
bool pruneAndUpdate(History *me, int32_t *sampleReusable, int32_t *instanceReusable, const char *method,
                    const char *pruneText, bool (*enough)(History *, int32_t, int32_t, const void *),
                    const void *context, bool *enough_out) {
  *enough_out = false;
  // Both variants report through the two flags what they freed. The flags belong to the caller,
  // which goes on using them after this function returns.
  const int pruned = me->inMemoryState
                         ? WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(sampleReusable, instanceReusable, me)
                         : WriterHistoryOdbcPlugin_pruneLifespan(sampleReusable, instanceReusable, me);
  if (!pruned) {
    WriterHistoryOdbcPlugin_logFatal(method, pruneText);
    return false;
  }
  // The keep-duration pass below is skipped once the lifespan pruning alone has satisfied the
  // caller, so no more samples are given up than needed.
  if (enough(me, *sampleReusable, *instanceReusable, context)) {
    *enough_out = true;
    return true;
  }
  if (me->keepDurationMode) {
    // The current time is read anew and kept in two forms: me->now goes to the update call, and
    // me->bigints.now is the 64-bit form that statements bind as a parameter.
    if (!me->clock->getTime(me->clock, &me->now)) {
      WriterHistoryOdbcPlugin_logFatal(method, "get time");
      return false;
    }
    me->bigints.now = WriterHistoryOdbc_timeToBigint(&me->now);
    // Remembered so that a real removal can be told from a mere change of state. With 10 samples
    // held, a report that leaves the count at 10 gives no room, while one that brings it to 9
    // does.
    const int32_t heldBefore = me->sampleCount;
    int32_t reusable = 0;
    const int32_t rc =
        me->inMemoryState
            ? WriterHistoryOdbcPlugin_updateSampleKeepDurationWithInMemoryState(me, &reusable, nullptr, nullptr, 1,
                                                                                &kSession, &me->now)
            : WriterHistoryOdbcPlugin_updateSampleKeepDuration(me, &reusable, nullptr, nullptr, 1, &kSession, &me->now);
    if (rc != ZOVA_WRITERHISTORY_RETCODE_OK) {
      WriterHistoryOdbcPlugin_logFatal(method, "prune sample keep duration");
      return false;
    }
    // The update reports samples that became reclaimable; only those it removed make room (the
    // others are removed below, oldest first). Taking the report for room would let the history
    // grow past its limit by one sample at every write that finds a keep duration elapsed.
    if (reusable && me->sampleCount < heldBefore) {
      *sampleReusable = 1;
    }
    *enough_out = enough(me, *sampleReusable, *instanceReusable, context);
  }
  return true;
}

// What the caller of createResources needs. It travels through pruneAndUpdate as an untyped
// context, so requestMet has to be paired with a Request and instanceHasRoom with an instance.
struct Request {
  bool sample;
  bool instance;
};

// One match is enough, even when both kinds were requested. A freed sample does not satisfy a
// request for an instance only, so that the search goes on in that case.
bool requestMet(History *, int32_t sampleReusable, int32_t instanceReusable, const void *context) {
  const auto *request = static_cast<const Request *>(context);
  return (sampleReusable && request->sample) || (instanceReusable && request->instance);
}

// A freed sample may have belonged to another instance, so the count of this instance is checked
// against its own limit as well. A limit of -1 means unlimited, and then any freed sample will do.
bool instanceHasRoom(History *me, int32_t sampleReusable, int32_t, const void *context) {
  const auto *instance = static_cast<const WriterHistoryOdbcInstance *>(context);
  return sampleReusable != 0 && (me->property.maxSamplesPerInstance == -1 ||
                                 static_cast<int64_t>(instance->sampleCount) <= me->property.maxSamplesPerInstance);
}

// The cast from the list node to WriterHistoryOdbcNode works because the inline node sits at the
// start of that structure; the owner pointer then leads to the sample entry.
WriterHistoryOdbcSampleInfo *sampleInfoOf(REDAInlineListNode *node) {
  return static_cast<WriterHistoryOdbcSampleInfo *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
}

// checkRemoveInstance with the replace notice; *released_out becomes 1 when the instance went.
bool releaseIfUnused(History *me, WriterHistoryOdbcInstance *instance, int32_t *released_out, const char *method,
                     const char *failureText) {
  // The answer goes into a local first, and the caller's flag is only raised, not cleared. A
  // release noted earlier in the same request therefore survives a later instance that has to
  // stay.
  int32_t released = 0;
  if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&released, me, instance, 1)) {
    WriterHistoryOdbcPlugin_logFatal(method, failureText);
    return false;
  }
  if (released) {
    *released_out = 1;
  }
  return true;
}

// createResources step: deletes the uncached sample whose row was just read (targetSn). 1 done,
// 0 failure (rolled back, logged).
bool deleteOldestRow(History *me, int32_t *instanceReusable, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The database work comes before any change to the counters and lists in memory, so a failed
  // delete can be rolled back while the bookkeeping still matches the stored rows.
  if (!WriterHistoryBookkeeping_execute(cx, me->deleteSampleStmt, method, "delete oldest keepIfPossible sample")) {
    WriterHistoryOdbcPlugin_rollbackTx(cx);
    return false;
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  if (!me->property.singleInstance) {
    MIGRtpsKeyHash host;
    // The row carries the hash in stored order, while the instance cache is searched in host
    // order.
    if (!WriterHistoryOdbc_keyHashToHostOrder(&host, &me->odbcSample->parent.keyHash)) {
      WriterHistoryOdbcPlugin_rollbackTx(cx);
      return false;
    }
    // May be null for an instance that is not cached. The steps below then leave out its sample
    // count and its release.
    instance = cachedInstance(me, &host);
  }
  if (!WriterHistoryOdbc_updateRowsAfterSampleDelete(me, instance, 1, method)) {
    return false;
  }
  // The guard keeps the count from going below zero. The statistics copy is refreshed right after
  // it so that both show the same number.
  if (me->sampleCount > 0) {
    --me->sampleCount;
  }
  me->statistics.sampleCount = me->sampleCount;
  // Copied before the bookkeeping below, so the comparisons do not depend on me->targetSn staying
  // unchanged during the calls made there.
  const REDASequenceNumber target = me->targetSn;
  if (me->inMemoryState) {
    // The row's entry goes with it (from the history's list and its instance's list); the first
    // entry after it is the first available sample.
    REDASequenceNumber first = me->nextSn;
    // The walk relies on the list being in ascending sequence number order. With entries 5 and 7,
    // nextSn 8 and target 5, entry 5 is dropped and 7 becomes the first available; if 5 was the
    // only entry, the result is nextSn, 8.
    REDAInlineListNode *node = REDAInlineList_getFirst(&me->sampleInfoList);
    while (node != nullptr) {
      WriterHistoryOdbcSampleInfo *info = sampleInfoOf(node);
      const int order = REDASequenceNumber_compare(info->sn, target);
      if (order == 0) {
        // Dropping the entry takes its node out of the list, so the walk continues from the
        // returned successor and not from node->next.
        WriterHistoryOdbcSampleInfo *next = WriterHistoryOdbc_dropSampleInfo(me, info);
        node = next == nullptr ? nullptr : &next->listNode.node;
        continue;
      }
      if (order > 0) {
        first = info->sn;
        break;
      }
      node = node->next;
    }
    me->firstAvailableSn = first;
  } else if (REDASequenceNumber_compare(me->firstAvailableSn, target) == 0 &&
             !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    // Only logged: the row is already deleted and the counts are adjusted, so the deletion still
    // counts as done.
    WriterHistoryOdbcPlugin_logError(method, "advance first available sn");
  }
  if (me->property.singleInstance) {
    // A history without keys has no cached instance; the one instance row buffer holds its sample
    // count.
    if (me->odbcInstance->sampleCount > 0) {
      --me->odbcInstance->sampleCount;
    }
  } else if (instance != nullptr) {
    if (instance->sampleCount > 0) {
      --instance->sampleCount;
    }
    WriterHistoryOdbc_moveToEmptyList(me, instance);
    // This can free the instance, so it is the last use of the pointer. A release raises
    // instanceReusable, which lets one deletion satisfy a request for an instance too.
    return releaseIfUnused(me, instance, instanceReusable, method, "check sample instance");
  }
  return true;
}

// One row of a pass of deleteUnusedInstances whose instance holds no sample row. The row's key
// hash is given in stored order. 1 done, 0 failure.
enum class Release { DELETE_ROW, PURGE };

bool releaseEmptyInstance(History *me, const MIGRtpsKeyHash &stored, Release cachedRelease, int32_t *released_out,
                          const char *method) {
  MIGRtpsKeyHash host;
  if (!WriterHistoryOdbc_keyHashToHostOrder(&host, &stored)) {
    return false;
  }
  WriterHistoryOdbcInstance *instance = cachedInstance(me, &host);
  if (instance != nullptr) {
    if (cachedRelease == Release::DELETE_ROW) {
      // deleteInstanceStmt takes its key from keyHashBuffer, and the comparison in the database
      // needs the stored order, not the host order used for the cache.
      me->keyHashBuffer = stored;
      if (!WriterHistoryBookkeeping_execute(me->connection, me->deleteInstanceStmt, method, "delete instance")) {
        return false;
      }
      // Marks the cached instance as having no row any more before checkRemoveInstance decides
      // whether the cached part can go as well. That check may keep it, in which case released_out
      // stays as it was.
      instance->stored = 0;
      return releaseIfUnused(me, instance, released_out, method, "check remove instance");
    }
    // A copy, because the listener and the purge both need the hash and the purge ends the life of
    // the instance it came from.
    const MIGRtpsKeyHash keyHash = instance->parent.keyHash;
    // The listener is asked before the purge, so a refusal leaves both the row and the cached
    // instance in place.
    if (notify(me, &keyHash) != 0) {
      WriterHistoryOdbcPlugin_logFatal(method, "on replace instance");
      return false;
    }
    if (WriterHistoryOdbcPlugin_purgeInstance(pluginOf(me), me, &keyHash) != ZOVA_WRITERHISTORY_RETCODE_OK) {
      logWarning(method, "writer history full");
      return false;
    }
    *released_out = 1;
    return true;
  }
  // Not cached: the listener hears of it in host order, like every other replace notice.
  if (notify(me, &host) != 0) {
    WriterHistoryOdbcPlugin_logFatal(method, "on replace instance");
    return false;
  }
  // Set again right before the delete, so that the statement does not depend on the buffer having
  // survived the listener call.
  me->keyHashBuffer = stored;
  if (!WriterHistoryBookkeeping_execute(me->connection, me->deleteInstanceStmt, method, "delete instance")) {
    return false;
  }
  *released_out = 1;
  // An instance that exists only as a row is part of instanceCount too, so the count has to follow
  // the deleted row; the guard stops it at zero.
  if (me->instanceCount > 0) {
    --me->instanceCount;
  }
  return true;
}

// One pass over the rows of a select of instance key hashes: every row whose instance holds no
// sample row is released, up to the first release when stopAtFirst. 1 done, 0 failure.
bool releasePass(History *me, SQLHSTMT select, const char *selectText, const char *fetchText, Release cachedRelease,
                 bool stopAtFirst, int32_t *released_out, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The select stays open while this second statement runs once per row, so the two need separate
  // statement handles and separate result buffers.
  SQLHSTMT count = me->countInstanceSamplesStmt;
  if (!WriterHistoryBookkeeping_execute(cx, select, method, selectText)) {
    WriterHistoryBookkeeping_closeCursor(cx, select, 0, method, "close cursor");
    return false;
  }
  bool ok = true;
  for (;;) {
    // A positive result is a row, 0 is the end of the rows and a negative one a failure. Only the
    // end of the rows leaves the loop here with ok still true.
    const int fetched = WriterHistoryBookkeeping_fetch(cx, select, method, fetchText);
    if (fetched <= 0) {
      ok = fetched == 0;
      break;
    }
    // The reported length is checked before the hash is used: a shorter or null value would leave
    // old bytes in the buffer and could point at the wrong instance.
    if (me->indicators.columns.instanceKeyHash != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH) {
      WHODBC_ERROR(method, QEX_LOG_INVALID_s, "stored instance_key_hash");
      ok = false;
      break;
    }
    MIGRtpsKeyHash stored;
    // Taken out of the shared instance row at once, since later statements reuse that row and the
    // value is needed until the instance is released.
    std::memcpy(static_cast<void *>(&stored), &me->odbcInstance->parent.keyHash, sizeof stored);
    me->keyHashBuffer = stored;
    // The count statement writes into this field. Zeroing it first keeps the count of the previous
    // instance from being taken for this one when the fetch yields no row.
    me->odbcInstance->sampleCount = 0;
    const bool counted = WriterHistoryBookkeeping_execute(cx, count, method, "count instance samples") &&
                         WriterHistoryBookkeeping_fetch(cx, count, method, "fetch instance sample count") >= 0;
    // The close stands first in the condition so that it runs even when counting failed; an open
    // cursor would get in the way of the next execution of the same statement.
    if (!closeCursor(me, count, method) || !counted) {
      ok = false;
      break;
    }
    if (me->odbcInstance->sampleCount != 0) {
      continue;
    }
    if (!releaseEmptyInstance(me, stored, cachedRelease, released_out, method)) {
      ok = false;
      break;
    }
    if (stopAtFirst && *released_out) {
      break;
    }
  }
  // Reached from every exit of the loop. A failed close makes the whole pass fail even when the
  // rows were handled without error.
  const bool closed = closeCursor(me, select, method);
  return ok && closed;
}

}  // namespace

// Works on lists in the in-memory state mode and on rows otherwise. A result of 1 with
// *instanceReusable_out at 0 is a success that found nothing to release, so callers have to look
// at both.
int WriterHistoryOdbcPlugin_deleteUnusedInstances(int32_t *instanceReusable_out, WriterHistoryOdbcHistory *hnd_in,
                                                  int includeEmptyInstances_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_deleteUnusedInstances";
  WHODBC_PRECONDITION(METHOD,
                      instanceReusable_out == ((void *)0) || hnd_in == ((void *)0) || hnd_in->property.singleInstance,
                      return 0);
  History *me = hnd_in;
  *instanceReusable_out = 0;
  // Registered or disposed instances are given up only when the caller asks for it and the
  // history's property allows it.
  const bool sweepEmpty = includeEmptyInstances_in && me->property.replaceEmptyInstances;
  if (me->inMemoryState) {
    if (!sweepEmpty) {
      return 1;
    }
    REDAInlineListNode *node = nullptr;
    // The order is the order of preference: an alive instance is given up only when no empty
    // unregistered or disposed one exists. At most one instance is purged per call in this mode.
    for (REDAInlineList *list : {&me->emptyUnregisteredInstances, &me->emptyDisposedInstances, &me->emptyAliveInstances}) {
      node = REDAInlineList_getFirst(list);
      if (node != nullptr) {
        break;
      }
    }
    if (node == nullptr) {
      return 1;
    }
    const auto *instance =
        static_cast<const WriterHistoryOdbcInstance *>(reinterpret_cast<WriterHistoryOdbcNode *>(node)->owner);
    const MIGRtpsKeyHash keyHash = instance->parent.keyHash;  // the purge frees the instance
    if (notify(me, &keyHash) != 0) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "on replace instance");
      return 0;
    }
    if (WriterHistoryOdbcPlugin_purgeInstance(pluginOf(me), me, &keyHash) != ZOVA_WRITERHISTORY_RETCODE_OK) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "purge instance");
      return 0;
    }
    *instanceReusable_out = 1;
    return 1;
  }
  // Unregistered instances come first, and one release ends the pass. The purging pass below runs
  // only if this one found nothing.
  if (!releasePass(me, me->selectUnregisteredInstanceStmt, "select unregistered instances",
                   "fetch unregistered instance", Release::DELETE_ROW, true, instanceReusable_out, METHOD)) {
    return 0;
  }
  if (*instanceReusable_out || !sweepEmpty) {
    return 1;
  }
  // Unlike the first pass, this one does not stop at the first release: each selected instance
  // without a sample row is purged, so one call can free several.
  return releasePass(me, me->selectAliveOrDisposedInstanceStmt, "select alive or disposed instances",
                     "fetch alive or disposed instance", Release::PURGE, false, instanceReusable_out, METHOD)
             ? 1
             : 0;
}

// Tries the cheapest loss first and stops as soon as the request is met: expired samples, then
// unused instances, then the oldest reclaimable samples, and at last the replacement of a whole
// instance. OK means that something requested was freed, OUT_OF_RESOURCES or HISTORY_FULL that
// nothing could be.
int32_t WriterHistoryOdbcPlugin_createResources(WriterHistoryOdbcHistory *hnd_in, int instanceReusable_in,
                                                int sampleReusable_in, int replaceInstance, int includeEmptyInstances) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createResources";
  WHODBC_PRECONDITION(METHOD, hnd_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_OK);
  WHODBC_PRECONDITION(METHOD, !sampleReusable_in && !instanceReusable_in, return ZOVA_WRITERHISTORY_RETCODE_OK);
  History *me = hnd_in;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  const Request request{sampleReusable_in != 0, instanceReusable_in != 0};
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  bool done = false;
  if (!pruneAndUpdate(me, &sampleReusable, &instanceReusable, METHOD, "prune lifespan", requestMet, &request, &done)) {
    return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
  }
  if (done) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  // Runs only if an instance is wanted, since releasing an unused instance frees no sample. A
  // history without keys has no instance rows to search.
  if (!me->property.singleInstance && request.instance) {
    if (!WriterHistoryOdbcPlugin_deleteUnusedInstances(&instanceReusable, me, includeEmptyInstances)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "delete unused instances");
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    if (requestMet(me, sampleReusable, instanceReusable, &request)) {
      return ZOVA_WRITERHISTORY_RETCODE_OK;
    }
  }

  // The oldest samples that may go, from the oldest candidate on.
  REDASequenceNumber target = me->oldestCandidateSn;
  while (!requestMet(me, sampleReusable, instanceReusable, &request) &&
         REDASequenceNumber_compare(target, me->nextSn) < 0) {
    // Sets the number for findSampleStmt, and deleteOldestRow later reads the same target to know
    // which entry goes with the row.
    WriterHistoryOdbc_setTargetSn(me, target);
    if (!WriterHistoryBookkeeping_execute(cx, me->findSampleStmt, METHOD, "find sample")) {
      WriterHistoryBookkeeping_closeCursor(cx, me->findSampleStmt, 0, METHOD, "close cursor");
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    const int fetched = WriterHistoryBookkeeping_fetch(cx, me->findSampleStmt, METHOD, "fetch find sample");
    if (fetched < 0) {
      WriterHistoryBookkeeping_closeCursor(cx, me->findSampleStmt, 0, METHOD, "close cursor");
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    // Closed before the row is used, so the statement is free for the next round. The fetched
    // values stay in the bound buffers of me->odbcSample and me->bigints.
    if (!closeCursor(me, me->findSampleStmt, METHOD)) {
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    if (fetched == 0) {
      // A number without a row is a gap and is skipped for good. With candidate 5, nextSn 9 and
      // rows 7 and 8, two rounds find nothing and move both numbers to 7; removing 7 then leaves
      // the candidate at 8.
      REDASequenceNumber_plusplus(&me->oldestCandidateSn);
      REDASequenceNumber_plusplus(&target);
      continue;
    }
    // The 64-bit columns are fetched into me->bigints, so the sequence number in odbcSample is not
    // valid for this row until they are copied.
    if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "copy sample bigints");
      return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
    // The first sample that must be kept ends the search: later samples are not taken ahead of an
    // older one that is still needed.
    if (WriterHistoryOdbcPlugin_isNonReclaimableSample(me, me->odbcSample, 0)) {
      break;
    }
    int32_t removed = 0;
    WriterHistoryOdbcSample *cached = cachedSample(me, &me->odbcSample->parent.sn);
    if (cached != nullptr) {
      int32_t released = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveSample(&removed, &released, me, cached, 1, 1)) {
        WriterHistoryOdbcPlugin_logFatal(METHOD, "check sample removal");
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
      }
      // Removing the last sample of an instance can release the instance too, which may meet the
      // request without any replacement.
      if (released) {
        instanceReusable = 1;
      }
    } else {
      if (!deleteOldestRow(me, &instanceReusable, METHOD)) {
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
      }
      removed = 1;
    }
    if (removed) {
      sampleReusable = 1;
      REDASequenceNumber_plusplus(&me->oldestCandidateSn);
    }
    REDASequenceNumber_plusplus(&target);
  }
  if (requestMet(me, sampleReusable, instanceReusable, &request)) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }

  // The last resort gives up an instance that may still hold samples, so it needs an instance
  // request, the caller's permission and a replacement kind other than 0.
  if (request.instance && replaceInstance && me->property.instanceReplacementKind != 0) {
    MIGRtpsKeyHash keyHash;
    switch (WriterHistoryOdbcPlugin_getInstanceToReplace(&keyHash, me)) {
      case ZOVA_WRITERHISTORY_RETCODE_OK:
        // The listener is told first and the purge runs only if it agrees. Either failure ends in
        // RETCODE_FAILURE, which sets it apart from a history that merely has no room.
        if (notify(me, &keyHash) == 0 &&
            WriterHistoryOdbcPlugin_purgeInstance(pluginOf(me), me, &keyHash) == ZOVA_WRITERHISTORY_RETCODE_OK) {
          return ZOVA_WRITERHISTORY_RETCODE_OK;
        }
        WriterHistoryOdbcPlugin_logFatal(METHOD, "on replace instance");
        return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
      case ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL:
        logWarning(METHOD, "writer history full");
        return ZOVA_WRITERHISTORY_RETCODE_HISTORY_FULL;
      case ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES:
        logWarning(METHOD, "out of resources");
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
      default:
        return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
    }
  }
  return ZOVA_WRITERHISTORY_RETCODE_OUT_OF_RESOURCES;
}

// Makes room for one more sample of a given instance by removing that instance's own oldest
// removable sample when pruning was not enough. The instance may be released on the way, so a
// caller must not rely on the pointer afterwards without checking.
int WriterHistoryOdbcPlugin_createInstanceResources(WriterHistoryOdbcHistory *hnd_in,
                                                    WriterHistoryOdbcInstance *instance_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createInstanceResources";
  WHODBC_PRECONDITION(METHOD,
                      hnd_in == ((void *)0) || instance_in == ((void *)0) || hnd_in->property.singleInstance,
                      return 0);
  History *me = hnd_in;
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  int32_t sampleReusable = 0;
  int32_t instanceReusable = 0;
  bool enough = false;
  if (!pruneAndUpdate(me, &sampleReusable, &instanceReusable, METHOD, "prune instance lifespan", instanceHasRoom,
                      instance_in, &enough)) {
    return 0;
  }
  if (enough) {
    return 1;
  }
  // A sample freed by the pruning may belong to another instance, so the flag starts over and from
  // here on stands for samples of this instance only.
  sampleReusable = 0;

  if (me->inMemoryState) {
    REDAInlineListNode *node = REDAInlineList_getFirst(&instance_in->sampleInfoList);
    while (node != nullptr) {
      // Read before anything is removed, because dropping the entry takes its node out of the
      // list.
      REDAInlineListNode *next = node->next;
      WriterHistoryOdbcSampleInfo *info = sampleInfoOf(node);
      const REDASequenceNumber sn = info->sn;
      // The list is walked from its oldest entry, so one that must be kept ends the attempt
      // instead of letting a newer sample go in its place.
      if (WriterHistoryOdbcPlugin_isNonReclaimableSampleSn(me, &sn)) {
        return 0;
      }
      me->odbcSample->parent.sn = sn;
      WriterHistoryOdbcSample *cached = cachedSample(me, &sn);
      if (cached != nullptr) {
        if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, cached, 0, 0)) {
          WriterHistoryOdbcPlugin_logFatal(METHOD, "remove sample");
          return 0;
        }
        WriterHistoryOdbc_dropSampleInfo(me, info);
        // The first available number moves only when that very sample went; removing a later one
        // leaves it valid.
        if (REDASequenceNumber_compare(sn, me->firstAvailableSn) == 0 && !WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
          WriterHistoryOdbcPlugin_logFatal(METHOD, "advance first available sn");
          return 0;
        }
        // Equal counts mean that no remaining sample of the instance is stored in the database,
        // which is when the instance is checked for release.
        if (static_cast<int64_t>(instance_in->sampleCount) == instance_in->notInDbSampleCount) {
          // The instance may be released here: nothing of it is read afterwards.
          const bool last = instance_in->sampleCount == 0;
          if (!WriterHistoryOdbcPlugin_checkRemoveInstance(&instanceReusable, me, instance_in, 1)) {
            WriterHistoryOdbcPlugin_logFatal(METHOD, "remove instance");
            return 0;
          }
          // An instance that held no sample any more has room by definition, whatever
          // sampleReusable says.
          if (last) {
            return 1;
          }
        }
      } else {
        if (!WriterHistoryOdbcPlugin_deleteDatabaseSample(me, &sn, instance_in, info)) {
          WriterHistoryOdbcPlugin_logFatal(METHOD, "delete database sample");
          return 0;
        }
        sampleReusable = 1;
      }
      if (sampleReusable) {
        return 1;
      }
      node = next;
    }
    return 1;
  }

  SQLHSTMT stmt = me->findOldestKeepIfPossibleInstanceSampleStmt;
  // Instances in the cache hold their hash in host order, while the stored column is compared in
  // network order.
  MIGRtpsKeyHash_toNetworkOrder(&me->keyHashBuffer, &instance_in->parent.keyHash);
  if (!WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "find oldest keepIfPossible instance sample")) {
    WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, METHOD, "close cursor");
    return 0;
  }
  for (;;) {
    // Tested at the top so that both ways of removing a sample leave through one place that closes
    // the cursor.
    if (sampleReusable) {
      return closeCursor(me, stmt, METHOD) ? 1 : 0;
    }
    const int fetched = WriterHistoryBookkeeping_fetch(cx, stmt, METHOD, "fetch oldest keepIfPossible instance sample");
    // The end of the rows and a failed fetch both give 0: no sample of this instance could be
    // removed.
    if (fetched <= 0) {
      closeCursor(me, stmt, METHOD);
      return 0;
    }
    if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "copy sample bigints");
      closeCursor(me, stmt, METHOD);
      return 0;
    }
    // A copy, because the calls below can reuse the shared sample row while the number is still
    // needed.
    const REDASequenceNumber sn = me->odbcSample->parent.sn;
    WriterHistoryOdbcSample *cached = cachedSample(me, &sn);
    if (cached == nullptr) {
      // No entry is passed because this branch is reached only outside the in-memory state mode,
      // where the list walk above is not used.
      if (!WriterHistoryOdbcPlugin_deleteDatabaseSample(me, &sn, instance_in, nullptr)) {
        WriterHistoryOdbcPlugin_logFatal(METHOD, "delete database sample");
        closeCursor(me, stmt, METHOD);
        return 0;
      }
      sampleReusable = 1;
    } else if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, cached, 1, 1)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD, "remove sample");
      closeCursor(me, stmt, METHOD);
      return 0;
    }
  }
}
