// Application and durable acknowledgement of the database-kept writer history: the APP_ACK entry
// point, the application-acknowledgement query, and the two sweeps that push what the managers
// computed into the is_appack / is_durack flags of the cached samples and of the rows.
#include <sqlext.h>

#include <cstring>
#include <vector>

#include "history/durable_subscription.h"
#include "history/odbc_app_ack.h"
#include "history/odbc_cache.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_lookup.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "history/virtual_writer_list.h"
#include "platform/log_rate.h"
#include "rtps/app_ack.h"

namespace {

using History = WriterHistoryOdbcHistory;

constexpr int32_t OK = ZOVA_WRITERHISTORY_RETCODE_OK;
constexpr int32_t PRECONDITION = ZOVA_WRITERHISTORY_RETCODE_PRECONDITION;
constexpr int32_t FAILURE = ZOVA_WRITERHISTORY_RETCODE_FAILURE;

bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) { return MIGRtpsGuid_compare(&a, &b) == 0; }

bool isVolatile(const History *me) { return me->property.durabilityKind == 0; }

bool isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }

void fatal(const char *method, const char *text) { WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, text); }

// Zero covers three cases: the feature is off, there is no manager, or the manager has no
// subscription. Callers read it as nobody to wait for, so resolveDurAck then sets the durable flag
// at once.
int32_t durSubCount(History *me) {
  return me->property.supportsRequiredSubscriptions && me->durableSubscriptionManager != nullptr
             ? WriterHistoryDurableSubscriptionManager_getDurSubCount(me->durableSubscriptionManager)
             : 0;
}

int32_t appAckReaderCount(History *me) {
  return me->remoteReaderManager != nullptr
             ? WriterHistoryRemoteReaderManager_getAppAckRemoteReaderCount(me->remoteReaderManager)
             : 0;
}

// Wraps the shared execute helper for callers that add row counts up as int64_t; a count that is
// not positive arrives as 0, so it never lowers a running total.
bool executeChange(History *me, SQLHSTMT statement, int64_t *rows_out, const char *method, const char *action) {
  SQLLEN rows = 0;
  const bool ok = WriterHistoryOdbc_executeChange(me, statement, &rows, method, action);
  *rows_out = rows > 0 ? static_cast<int64_t>(rows) : 0;
  return ok;
}

// Which flag a sweep writes.
enum class Flag { App, Dur };

// One interval of one virtual writer: the completing statement first, the plain one only when the
// completing statement did not reach every number of the interval.
bool changeInterval(History *me, Flag flag, const MIGRtpsGuid &virtualGuid, const REDASequenceNumber &first,
                    const REDASequenceNumber &last, int64_t *reclaimed, const char *method) {
  // An empty interval, such as first 5 and last 4, counts as done and runs no statement.
  if (REDASequenceNumber_compare(first, last) > 0) {
    return true;
  }
  // The statements take no arguments at execution. The GUID and both bounds reach them through
  // these history fields, so all three must be set before either statement runs, and they stay
  // valid for the plain statement below.
  MIGRtpsGuid_toNetworkOrder(&me->odbcSample->virtualWriterGuid, &virtualGuid);
  me->firstVirtualSnParam = WriterHistoryOdbc_snToBigint(&first);
  me->lastVirtualSnParam = WriterHistoryOdbc_snToBigint(&last);
  const bool app = flag == Flag::App;
  int64_t rows = 0;
  if (!executeChange(me, app ? me->changeAppAckStateIfAckStmt : me->changeDurAckStateIfAckStmt, &rows, method,
                     app ? "change appack state if ack" : "change durack state if ack")) {
    return false;
  }
  *reclaimed += rows;
  // For 5 to 9 the size is 9 - 5 + 1 = 5: with 5 completed rows the plain statement is skipped,
  // with 3 it still runs. The unsigned arithmetic avoids signed overflow, and a range spanning all
  // 64-bit values wraps to 0, which the size test sends to the plain statement.
  const uint64_t size =
      static_cast<uint64_t>(me->lastVirtualSnParam) - static_cast<uint64_t>(me->firstVirtualSnParam) + 1u;
  if (static_cast<uint64_t>(rows) >= size && size != 0) {
    return true;
  }
  // The plain count is dropped on purpose: rows that got one flag but still wait for the other are
  // not reclaimable and must not enter *reclaimed.
  int64_t plain = 0;
  return executeChange(me, app ? me->changeAppAckStateStmt : me->changeDurAckStateStmt, &plain, method,
                       app ? "change appack state" : "change durack state");
}

// The history's own protocol range (previous, current] that the durable subscriptions reached.
bool changeOwnProtocolRange(History *me, WriterHistoryVirtualWriter *vw, int64_t *reclaimed, const char *method) {
  // Equal numbers mean that nothing moved since the last pass. With previous 10 and current 14 the
  // bounds passed are 10 and 14, which stand for the samples 11 to 14.
  if (REDASequenceNumber_compare(vw->durAckSn, vw->previousDurAckSn) <= 0) {
    return true;
  }
  me->lowerSnParam = WriterHistoryOdbc_snToBigint(&vw->previousDurAckSn);
  me->upperSnParam = WriterHistoryOdbc_snToBigint(&vw->durAckSn);
  int64_t rows = 0;
  if (!executeChange(me, me->changeDurAckStateIfAckForProtocolStmt, &rows, method, "change durack state if ack")) {
    return false;
  }
  *reclaimed += rows;
  // Unlike changeInterval, this runs the plain statement every time, without comparing the
  // completed rows with the size of the range. Its count again stays out of *reclaimed.
  int64_t plain = 0;
  return executeChange(me, me->changeDurAckStateForProtocolStmt, &plain, method, "change durack state");
}

// Resolves the flag of one cached sample from the bookkeeping; the sample's virtual writer is made
// on the way when the application side needs it. 1 done, 2 failure.
int32_t resolveAppAck(History *me, WriterHistoryOdbcSample *s, int32_t appAckReaders,
                      WriterHistoryVirtualWriter **vw_out, const char *method) {
  // A set flag is final: the sweeps move it from 0 to 1 and do not ask the bookkeeping again. On
  // this path and the next *vw_out keeps the caller's null, which resolveDurAck passes on together
  // with the sample's GUID.
  if (s->isAppAck) {
    return OK;
  }
  if (appAckReaders == 0) {
    s->isAppAck = 1;
    return OK;
  }
  int reason = 0;
  int existed = 0;
  WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriterList_assertVirtualWriter(
      me->virtualWriterList, &reason, &existed, &s->virtualWriterGuid, 0, 0, 0, 0, 0);
  if (vw == nullptr) {
    // Reaching the limit is the one reason the sweep survives. Any other reason ends it with a
    // failure, which assertAppAck turns into the error state.
    if (reason != WRITERHISTORY_REASON_LIMIT) {
      WHODBC_FATAL(method, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
      return FAILURE;
    }
    // No room to follow this writer: nothing can wait for its acknowledgement.
    WHODBC_ERROR(method, QEX_LOG_CREATION_FAILURE_s, "virtual writer");
    s->isAppAck = 1;
    return OK;
  }
  *vw_out = vw;
  s->isAppAck =
      WriterHistoryVirtualWriterList_isSampleAppAck(me->virtualWriterList, vw, &s->virtualWriterGuid,
                                                    &s->parent.virtualSn)
          ? 1
          : 0;
  return OK;
}

// vw may be null, since the writer's GUID goes along with it. The check gets both the virtual and
// the protocol number of the sample, because durable subscriptions are followed in both
// numberings.
void resolveDurAck(History *me, WriterHistoryOdbcSample *s, int32_t durableSubscriptions,
                   WriterHistoryVirtualWriter *vw) {
  if (s->isDurAck) {
    return;
  }
  if (durableSubscriptions == 0) {
    s->isDurAck = 1;
    return;
  }
  s->isDurAck = WriterHistoryVirtualWriterList_isSampleDurAck(me->virtualWriterList, vw, &s->virtualWriterGuid,
                                                              &s->parent.virtualSn, &s->parent.sn)
                    ? 1
                    : 0;
}

// What a sweep does to one cached sample whose flags it may have completed. 0 or 2.
int32_t completeCachedSample(History *me, WriterHistoryOdbcSample *s, bool changed, int32_t *reusable,
                             const char *method) {
  // The changed argument keeps a sample from being counted twice: one that was complete before
  // this visit leaves here untouched. Both flags must be set, and the sample state must have
  // reached KEEP_IF_POSSIBLE, before the sample can leave the non-reclaimable count.
  if (!changed || !s->isAppAck || !s->isDurAck || s->sampleState < ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE) {
    return OK;
  }
  bool removed = false;
  // Only a VOLATILE history tries to drop the sample right away. Other histories keep it and
  // merely let it count as reclaimable.
  if (isVolatile(me)) {
    int32_t sampleReusable = 0;
    int32_t instanceReusable = 0;
    if (WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, s, 1, 1) == 0) {
      fatal(method, "check sample removal");
      return FAILURE;
    }
    removed = sampleReusable != 0;
    if (removed && reusable != nullptr) {
      *reusable = 1;
    }
  }
  // A sample without a row is counted here; the statements below count the rows they complete.
  if (removed || !s->stored) {
    // The unknown marker discards the remembered first available number, which this sample may
    // have carried; sweepCache computes it again once the walk is over.
    --me->nonReclaimableSampleCount;
    me->firstAvailableSn = SN_UNKNOWN;
  }
  return OK;
}

// The cache walk of both sweeps, then the first available sample again (the visits may have moved
// it).
template <typename Visit>
int32_t sweepCache(History *me, const char *method, Visit visit) {
  // Visits answer with result codes while the walk wants 1 for success, so the lambda maps OK to 1
  // and everything else to 0. The walk's own failures and those of a visit both end as FAILURE.
  if (!WriterHistoryOdbc_walkSampleCache(me, method,
                                         [&](WriterHistoryOdbcSample *s) { return visit(s) == OK ? 1 : 0; })) {
    return FAILURE;
  }
  REDASequenceNumber firstAvailable{};
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(&firstAvailable, me)) {
    // The cached images changed already: the caller puts the history into its error state.
    fatal(method, "get first available sn");
    return FAILURE;
  }
  return OK;
}

bool isOwnUnused(History *me, WriterHistoryVirtualWriter *vw) {
  return me->ownVirtualWriterUnused && sameGuid(vw->virtualGuid, me->virtualGuid);
}

// One virtual writer's whole known range.
void wholeRange(History *me, WriterHistoryVirtualWriter *vw, REDASequenceNumber *first, REDASequenceNumber *last) {
  // The refresh has to come first: the two bounds are read from what the list knows about the
  // writer, and older bounds could leave rows out of the range.
  WriterHistoryVirtualWriterList_refreshVirtualWriterInfo(me->virtualWriterList);
  *first = WriterHistoryVirtualWriter_firstVirtualSn(vw);
  *last = WriterHistoryVirtualWriter_lastVirtualSn(vw);
}

bool changeIntervals(History *me, Flag flag, WriterHistoryVirtualWriter *vw, REDASequenceNumberIntervalList *list,
                     int64_t *reclaimed, const char *method) {
  // No list means nothing newly acknowledged, which is a success.
  if (list == nullptr) {
    return true;
  }
  // The position is kept inside the list, as getNextInterval receives nothing else, so code in
  // this loop must not iterate the same list. The first failing interval stops the loop, with the
  // statements of earlier intervals already executed in the transaction.
  for (REDASequenceNumberListInterval *i = REDASequenceNumberIntervalList_getFirstInterval(list); i != nullptr;
       i = REDASequenceNumberIntervalList_getNextInterval(list)) {
    if (!changeInterval(me, flag, vw->virtualGuid, i->firstSn, i->lastSn, reclaimed, method)) {
      return false;
    }
  }
  return true;
}

// Takes every virtual writer off one change list once its intervals are in the rows: with members
// (application-acknowledging readers, durable subscriptions) the intervals that all of them newly
// acknowledged, without them the writer's whole known range. The writer's own virtual writer is
// only taken off while the history has no sample of its own. Then the counts follow the rows the
// statements completed.
bool drainChangeList(History *me, Flag flag, bool withMembers, int32_t *samplesReusable_out, const char *method) {
  const bool app = flag == Flag::App;
  // Sums the completed rows of all writers on the queue, so that the counts are adjusted once
  // after the loop. An early return skips that adjustment; assertAppAck answers such a failure
  // with the error state.
  int64_t completed = 0;
  int64_t *reclaimed = &completed;
  REDAInlineList *queue = app ? &me->virtualWriterList->appAckDirtyList : &me->virtualWriterList->durAckDirtyList;
  // Takes the first node until the queue is empty. A node leaves the queue only after its
  // statements succeeded, so a writer whose statement failed is still queued.
  while (REDAInlineListNode *node = REDAInlineList_getFirst(queue)) {
    WriterHistoryVirtualWriter *vw = WriterHistoryVirtualWriter_fromDirtyNode(node);
    if (!isOwnUnused(me, vw)) {
      if (withMembers) {
        if (!changeIntervals(me, flag, vw, app ? vw->newAppAckedSnIntervalList : vw->newDurAckSnIntervalList,
                             reclaimed, method)) {
          return false;
        }
      } else {
        REDASequenceNumber first{};
        REDASequenceNumber last{};
        wholeRange(me, vw, &first, &last);
        // Without subscriptions everything known counts as durably acknowledged. The old durAckSn
        // moves to previousDurAckSn first, because changeOwnProtocolRange below works on that
        // pair: with durAckSn 10 and last 14 it covers 11 to 14.
        if (!app) {
          vw->previousDurAckSn = vw->durAckSn;
          vw->durAckSn = last;
        }
        if (!changeInterval(me, flag, vw->virtualGuid, first, last, reclaimed, method)) {
          return false;
        }
      }
      // Only the history's own virtual writer also has a protocol range to complete, and only for
      // the durable flag. With subscriptions the pair of numbers is taken as the managers left it.
      if (!app && sameGuid(vw->virtualGuid, me->virtualGuid) && !changeOwnProtocolRange(me, vw, reclaimed, method)) {
        return false;
      }
    }
    // Removing the node and clearing the dirty mark belong together: the mark tells whether the
    // writer is on the queue.
    REDAInlineList_removeNodeEA(queue, node);
    (app ? vw->isAppAckDirty : vw->isDurAckDirty) = 0;
  }
  // Must see the total before the instance recount below, and runs even when the total is 0, since
  // the WH row may need writing in that case too.
  if (!WriterHistoryOdbc_accountReclaimedRows(me, completed, samplesReusable_out, method)) {
    return false;
  }
  // In a VOLATILE history the completed rows were deleted, also those of samples outside the cache:
  // their instances hold fewer samples now.
  return !isVolatile(me) || WriterHistoryOdbcPlugin_recountInstanceSamples(me, completed, method);
}

// A newly acknowledged interval, copied out of the manager before anything else runs.
struct Range {
  // Both ends belong to the range, as inRanges compares with >= and <=; a single sample is {5, 5}.
  REDASequenceNumber first;
  REDASequenceNumber last;
};

bool inRanges(const std::vector<Range> &ranges, const REDASequenceNumber &sn) {
  for (const Range &r : ranges) {
    if (REDASequenceNumber_compare(sn, r.first) >= 0 && REDASequenceNumber_compare(sn, r.last) <= 0) {
      return true;
    }
  }
  return false;
}

// Tells the driver of every stored sample that the reader newly acknowledged, in virtual order.
int32_t notifyAppAck(History *me, MIGRtpsAppAckPerVirtualWriter *appAck, const std::vector<Range> &newlyAcked,
                     const MIGRtpsGuid *readerVirtualGuid, REDAWorker *worker, const char *method) {
  // An acknowledgement for a virtual writer that is not in the list is logged and answered with
  // OK, so that assertAppAck goes on to its sweep and commit without calling the listener.
  if (WriterHistoryVirtualWriterList_findVirtualWriter(me->virtualWriterList, &appAck->virtualGuid) == nullptr) {
    WHODBC_ERROR(method, QEX_LOG_GET_FAILURE_s, "virtual writer");
    return OK;
  }
  const MIGRtpsGuid virtualGuid = appAck->virtualGuid;
  bool firstInterval = true;
  for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(appAck); i != nullptr;
       i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(appAck)) {
    // newlyAcked must not be empty, which assertAppAck ensures by returning early. With 8 as the
    // first newly acknowledged number, an interval 1 to 5 ends below it and is skipped.
    if (REDASequenceNumber_compare(i->lastSn, newlyAcked.front().first) < 0) {
      continue;
    }
    REDASequenceNumber start = i->firstSn;
    // Raises the start so that old samples are not read for nothing. With newly acknowledged
    // ranges 8 to 9 and 12 to 12, an interval 6 to 12 starts at 8; samples 10 and 11 are still
    // visited but fail inRanges, so the listener hears of 8, 9 and 12.
    if (firstInterval && REDASequenceNumber_compare(start, newlyAcked.front().first) < 0) {
      start = newlyAcked.front().first;
    }
    firstInterval = false;
    // The interval record is the content's own and is refilled by the next call: keep what is used.
    const REDASequenceNumber last = i->lastSn;
    const REDABuffer response = i->userData;
    const int32_t validResponse = i->userDataValid;
    // Each iteration that was opened is closed again, also when fetching a sample fails. In that
    // case the result of closing is ignored, because a failure is returned anyway.
    if (WriterHistoryOdbcPlugin_beginVirtualSampleIteration(me, &virtualGuid, &start, 0) != OK) {
      fatal(method, "begin virtual sample iteration");
      return FAILURE;
    }
    for (;;) {
      ZOVA_WriterHistory_Sample *sample = nullptr;
      if (WriterHistoryOdbcPlugin_nextSampleI(me, &sample, 0) != OK) {
        fatal(method, "get next virtual sample");
        (void)WriterHistoryOdbcPlugin_endSampleIterationI(me, 0);
        return FAILURE;
      }
      // Samples come in virtual order, so the first one beyond the interval ends it, just as a
      // null sample does at the end of the history.
      if (sample == nullptr || REDASequenceNumber_compare(sample->virtualSn, last) > 0) {
        break;
      }
      // Skips samples this reader had acknowledged earlier, so a repeated acknowledgement does not
      // reach the listener a second time.
      if (!inRanges(newlyAcked, sample->virtualSn)) {
        continue;
      }
      const REDASequenceNumber virtualSn = sample->virtualSn;
      // The callback is not tested here: assertAppAck calls this function only when on_app_ack is
      // set.
      me->listener.on_app_ack(&me->listener, &virtualGuid, &virtualSn, nullptr, &response, validResponse,
                              readerVirtualGuid, 0, sample, worker);
    }
    if (WriterHistoryOdbcPlugin_endSampleIterationI(me, 0) != OK) {
      fatal(method, "end virtual sample iteration");
      return FAILURE;
    }
  }
  return OK;
}

// Refusals of peers' acknowledgements arrive at the rate of the network: logged rate-limited.
QEXLogRate g_unknownReaderRate{};
// Each kind of refusal has its own rate state, so a stream of one kind does not silence the other.
QEXLogRate g_invalidIntervalRate{};

void warnRefusedAppAck(QEXLogRate *rate, const QEXNtpTime *now, const char *method, const char *what) {
  // The caller may have no current time; the limiter then gets time zero instead of a null
  // pointer.
  const QEXNtpTime zero = {0, 0};
  QEXLog_emitRateLimited(rate, now != nullptr ? now : &zero, WriterHistoryLog_g_module,
                         WriterHistoryLog_SUBMODULE_ODBC, QEXLog_LEVEL_WARNING, method, &QEX_LOG_ANY_FAILURE_ss,
                         what);
}

// Every interval of a peer's acknowledgement numbers samples: 1 <= first <= last. One that does
// not cannot be kept in the interval lists.
bool hasOnlyValidIntervals(MIGRtpsAppAckPerVirtualWriter *appAck) {
  for (REDASequenceNumberListInterval *i = MIGRtpsAppAckPerVirtualWriter_getFirstInterval(appAck); i != nullptr;
       i = MIGRtpsAppAckPerVirtualWriter_getNextInterval(appAck)) {
    const int64_t first = REDASequenceNumber_toInt64(i->firstSn);
    const int64_t last = REDASequenceNumber_toInt64(i->lastSn);
    // 0 to 3 fails the first test and 5 to 4 the second, while 5 to 5 passes. A single bad
    // interval is enough for the caller to drop the whole acknowledgement, before any manager has
    // been changed.
    if (first < 1 || last < first) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Pushes durable acknowledgement into the flags. With sweepFlag it walks the cache, drains the
// change list and commits; without it only the list is drained and the caller commits, which is
// how changeAppAckState uses it after resolving the cached flags itself. forceFlag matters only
// when there is no subscription.
int32_t WriterHistoryOdbcPlugin_changeDurAckState(WriterHistoryOdbcHistory *hnd, int32_t *samplesReusable_out,
                                                  int sweepFlag, int forceFlag) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_changeDurAckState";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return PRECONDITION);
  History *me = hnd;
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  if (!me->property.supportsRequiredSubscriptions || me->durableSubscriptionManager == nullptr) {
    return OK;
  }
  const int32_t subscriptions = durSubCount(me);
  // Without subscriptions and without force the queued writers stay on the change list. With
  // force, resolveDurAck sets each cached flag it visits and drainChangeList covers the writers'
  // whole known ranges.
  if (subscriptions == 0 && !forceFlag) {
    return OK;
  }
  if (sweepFlag) {
    const int32_t r = sweepCache(me, METHOD, [&](WriterHistoryOdbcSample *s) {
      // Read before resolving, so that only a change from 0 to 1 is handed on as changed and a
      // sample acknowledged earlier is not counted again.
      const bool wasAcked = s->isDurAck != 0;
      resolveDurAck(me, s, subscriptions, nullptr);
      return completeCachedSample(me, s, !wasAcked && s->isDurAck, samplesReusable_out, METHOD);
    });
    if (r != OK) {
      return r;
    }
  }
  if (!drainChangeList(me, Flag::Dur, subscriptions > 0, samplesReusable_out, METHOD)) {
    return FAILURE;
  }
  // Only the sweeping form commits, because the other form runs inside its caller's transaction.
  if (sweepFlag && !WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD)) {
    return FAILURE;
  }
  return OK;
}

// Brings both flags up to date in one cache walk, then drains the application list and after it
// the durable list. The managers must have computed their new state beforehand, as assertAppAck
// does, since this function only carries that state into samples and rows.
int32_t WriterHistoryOdbcPlugin_changeAppAckState(WriterHistoryOdbcHistory *hnd, int32_t *samplesReusable_out,
                                                  int commitFlag) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_changeAppAckState";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return PRECONDITION);
  History *me = hnd;
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  if (me->virtualWriterList == nullptr) {
    return OK;
  }
  const int32_t readers = appAckReaderCount(me);
  const int32_t subscriptions = durSubCount(me);
  int32_t r = sweepCache(me, METHOD, [&](WriterHistoryOdbcSample *s) {
    // Looks at both flags together: a sample with isAppAck 1 and isDurAck 0 that now gets its
    // second flag counts as changed, one that already had both does not.
    const bool wasComplete = s->isAppAck && s->isDurAck;
    WriterHistoryVirtualWriter *vw = nullptr;
    if (resolveAppAck(me, s, readers, &vw, METHOD) != OK) {
      return FAILURE;
    }
    resolveDurAck(me, s, subscriptions, vw);
    return completeCachedSample(me, s, !wasComplete, samplesReusable_out, METHOD);
  });
  if (r != OK) {
    return r;
  }
  if (!drainChangeList(me, Flag::App, readers > 0, samplesReusable_out, METHOD)) {
    return FAILURE;
  }
  // A local flag is needed because changeDurAckState begins by setting its output to 0. Passing
  // samplesReusable_out would wipe out a 1 set by the cache walk or by the application list.
  int32_t reusable = 0;
  r = WriterHistoryOdbcPlugin_changeDurAckState(me, &reusable, 0, 0);
  if (r != OK) {
    fatal(METHOD, "change dur ack state");
    return FAILURE;
  }
  if (reusable && samplesReusable_out != nullptr) {
    *samplesReusable_out = 1;
  }
  if (commitFlag && !WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD)) {
    return FAILURE;
  }
  return OK;
}

// Takes one reader's acknowledgement in a fixed order: refuse what cannot be used, update the
// reader and durable subscription state, recompute the writers' state, tell the listener, push the
// flags, commit, purge. Refusals return OK and change nothing; failures from the state update
// onwards set the error state, which makes later calls fail at the check below.
int32_t WriterHistoryOdbcPlugin_assertAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                             ZOVA_WriterHistory_Handle *history_in,
                                             MIGRtpsAppAckPerVirtualWriter *appAck,
                                             const MIGRtpsGuid * /*remoteReaderGuid*/,
                                             const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t /*sessionId*/,
                                             const QEXNtpTime *now, REDAWorker *worker) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_assertAppAck";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return PRECONDITION);
  WHODBC_PRECONDITION(METHOD, appAck == ((void *)0) || remoteReaderVirtualGuid == ((void *)0), return PRECONDITION);
  if (samplesReusable_out != nullptr) {
    *samplesReusable_out = 0;
  }
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  // Logs, sets the error state and yields FAILURE, so every exit through it leaves the history
  // refusing further work. Paths whose callee has already logged set the state directly instead.
  auto fail = [&](const char *text) {
    fatal(METHOD, text);
    me->inErrorState.store(1);
    return FAILURE;
  };
  WriterHistoryRemoteReaderManager *readers = me->remoteReaderManager;
  WriterHistoryRemoteReader *reader =
      readers != nullptr ? WriterHistoryRemoteReaderManager_findRemoteReader(readers, remoteReaderVirtualGuid, 1)
                         : nullptr;
  // An unknown reader is no failure of the history: it is worth a warning, and the history stays
  // usable.
  if (reader == nullptr) {
    warnRefusedAppAck(&g_unknownReaderRate, now, METHOD, "get remote reader");
    return OK;
  }
  if (!hasOnlyValidIntervals(appAck)) {
    warnRefusedAppAck(&g_invalidIntervalRate, now, METHOD, "invalid sequence number interval: acknowledgement dropped");
    return OK;
  }
  REDASequenceNumberIntervalList *newly = nullptr;
  if (!WriterHistoryRemoteReaderManager_updateRemoteReaderAppAckState(readers, &newly, reader, nullptr, appAck)) {
    return fail("update remote reader app ack state");
  }
  // A repeated acknowledgement brings nothing new and ends here, without listener call, sweep or
  // commit. This return also guarantees notifyAppAck a non-empty range vector.
  if (newly == nullptr || REDASequenceNumberIntervalList_getIntervalCount(newly) == 0) {
    return OK;
  }
  std::vector<Range> newlyAcked;
  for (REDASequenceNumberListInterval *i = REDASequenceNumberIntervalList_getFirstInterval(newly); i != nullptr;
       i = REDASequenceNumberIntervalList_getNextInterval(newly)) {
    newlyAcked.push_back({i->firstSn, i->lastSn});
  }
  const MIGRtpsGuid virtualWriter = appAck->virtualGuid;
  WriterHistoryDurableSubscriptionManager *subscriptions = me->durableSubscriptionManager;
  const bool durable =
      me->property.supportsRequiredSubscriptions && subscriptions != nullptr && reader->hasDurableSubscription;
  int protocolMoved = 0;
  if (durable) {
    if (!WriterHistoryDurableSubscriptionManager_updateDurSubAckState(subscriptions, nullptr, reader, &virtualWriter,
                                                                      nullptr, newly)) {
      return fail("update durable subscription app ack state");
    }
    // A failed refresh is only logged; the steps below go on with the values the reader already
    // holds.
    if (!WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(readers, reader, nullptr)) {
      WHODBC_ERROR(METHOD, QEX_LOG_ANY_FAILURE_s, "refresh remote reader info from database");
    }
    REDASequenceNumberListInterval moved{};
    // Copied because the next call receives the reader itself as well and may change it while the
    // number is still in use.
    const REDASequenceNumber firstNonAppAcked = reader->firstNonAppAckedSn;
    WriterHistoryRemoteReaderManager_updateRemoteReaderProtocolAckState(readers, &protocolMoved, &moved,
                                                                        &firstNonAppAcked, reader);
    // Protocol progress is recorded under the history's own virtual GUID and as one interval,
    // whereas the call above recorded the acknowledged virtual writer with a list of intervals.
    if (protocolMoved && !WriterHistoryDurableSubscriptionManager_updateDurSubAckState(
                             subscriptions, nullptr, reader, &me->virtualGuid, &moved, nullptr)) {
      return fail("update durable subscription app ack state");
    }
  }
  // A zero ackPeriod means the flags are pushed within this call. Otherwise only the reader and
  // subscription state is updated here, and samplesReusable_out stays 0.
  const bool immediate = isZeroTime(me->ackPeriod);
  if (immediate) {
    // An inconsistent state has to be repaired before new acknowledgement state is computed and
    // swept over it.
    if (me->inconsistentState && !WriterHistoryOdbc_repairState(me, METHOD)) {
      me->inErrorState.store(1);
      return FAILURE;
    }
    // These updates decide what the sweep further down finds: changeAppAckState drains the change
    // lists and asks the virtual writer list about each cached sample, so it must run after them.
    if (!WriterHistoryRemoteReaderManager_updateAppAckState(readers, &virtualWriter)) {
      return fail("update app ack state");
    }
    if (durable) {
      if (!WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, &virtualWriter) ||
          (protocolMoved &&
           !WriterHistoryDurableSubscriptionManager_updateDurAckState(subscriptions, &me->virtualGuid))) {
        return fail("update dur ack state");
      }
    }
  }
  // The listener is told before the sweep, because in a VOLATILE history the sweep may remove the
  // very samples that the listener is to be given.
  if (me->listener.on_app_ack != nullptr &&
      notifyAppAck(me, appAck, newlyAcked, remoteReaderVirtualGuid, worker, METHOD) != OK) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  // Passes 0 for the commit flag, so that the flag changes share the commit below with the
  // acknowledgement state.
  if (immediate && WriterHistoryOdbcPlugin_changeAppAckState(me, samplesReusable_out, 0) != OK) {
    return fail("change app ack state");
  }
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(me->connection, METHOD)) {
    me->inErrorState.store(1);
    return FAILURE;
  }
  // Purging waits until the acknowledgement is committed. It applies only with a zero delay and
  // more than one instance; a single-instance history has no disposed instances to clear out this
  // way.
  if (isZeroTime(me->property.autopurgeDisposedInstancesDelay) && !me->property.singleInstance) {
    int32_t kept = 0;
    if (!WriterHistoryOdbcPlugin_purgeReclaimableDisposedInstances(me, &kept)) {
      return fail("purge reclaimable disposed instances");
    }
  }
  return OK;
}

// Answers from the virtual writer list, without reading the cached flag or the rows. The writer is
// given by GUID with a null entry, so the caller needs only the sample's original identity.
int32_t WriterHistoryOdbcPlugin_isSampleAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *is_app_ack,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               const ZOVA_WriterHistory_OriginalWriterInfo *identity) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_isSampleAppAck";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || history_in == ((void *)0) || identity == ((void *)0) ||
                          is_app_ack == ((void *)0) || self->classId != (2),
                      return PRECONDITION);
  History *me = static_cast<History *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return FAILURE;
  }
  WHODBC_PRECONDITION_NO_TEXT(METHOD, !me->property.supportsAppAck || me->virtualWriterList == nullptr,
                              return PRECONDITION);
  *is_app_ack = WriterHistoryVirtualWriterList_isSampleAppAck(me->virtualWriterList, nullptr, &identity->writerGuid,
                                                              &identity->sn)
                    ? 1
                    : 0;
  return OK;
}

// Executes a prepared statement whose parameters the caller has already set, and fetches the row
// count only when rows_out is given. It does not commit. On failure *rows_out is 0.
bool WriterHistoryOdbc_executeChange(WriterHistoryOdbcHistory *hnd, SQLHSTMT stmt, SQLLEN *rows_out,
                                     const char *method, const char *action) {
  WriterHistoryOdbcDatabaseConnection *cx = hnd->connection;
  if (rows_out != nullptr) {
    *rows_out = 0;
  }
  const SQLRETURN rc = cx->driver.SQLExecute(stmt);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 1, 1, method,
                                               action)) {
    return false;
  }
  // SQL_NO_DATA is how ODBC reports an update or delete that matched no row: a success with the
  // count left at 0.
  if (rc == SQL_NO_DATA || rows_out == nullptr) {
    return true;
  }
  // A driver may report -1 when it does not know the count. That becomes 0, which makes
  // changeInterval run its plain statement too instead of trusting an unknown number.
  SQLLEN rows = 0;
  const SQLRETURN rowRc = cx->driver.SQLRowCount(stmt, &rows);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rowRc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                               "get row count")) {
    return false;
  }
  *rows_out = rows > 0 ? rows : 0;
  return true;
}

// The two fields must be filled before the execution, because the statement reads its values from
// them. No row count is requested, and the commit is left to the caller.
bool WriterHistoryOdbc_writeWriterHistoryRow(WriterHistoryOdbcHistory *hnd, const char *method) {
  hnd->bigints.lastAvailableSnParam = WriterHistoryOdbc_snToBigint(&hnd->lastAvailableSn);
  hnd->bigints.lastSourceTimestampParam = WriterHistoryOdbc_timeToBigint(&hnd->lastSourceTimestamp);
  return WriterHistoryOdbc_executeChange(hnd, hnd->updateWriterHistoryRowStmt, nullptr, method,
                                         "update writer history row");
}

bool WriterHistoryOdbc_accountReclaimedRows(WriterHistoryOdbcHistory *hnd, int64_t reclaimed,
                                            int32_t *samplesReusable_out, const char *method) {
  History *me = hnd;
  // Tested before the counts are lowered. With 12 samples, 8 reclaimed and 4 not in the database,
  // 12 - 8 = 4 means no sample row is left, so the WH row must carry the last sequence number and
  // source timestamp.
  if (isVolatile(me) && me->sampleCount - reclaimed == me->notInDbSampleCount &&
      !WriterHistoryOdbc_writeWriterHistoryRow(me, method)) {
    return false;
  }
  if (reclaimed > 0) {
    if (samplesReusable_out != nullptr) {
      *samplesReusable_out = 1;
    }
    const auto count = static_cast<int32_t>(reclaimed);
    // In a VOLATILE history the completed rows are gone, so they leave the sample counts as well.
    // Elsewhere they stay held and merely become reclaimable: 12 samples with 9 non-reclaimable
    // and 3 completed become 12 and 6.
    if (isVolatile(me)) {
      me->sampleCount -= count;
      me->statistics.sampleCount -= count;
      me->firstAvailableSn = SN_UNKNOWN;
    }
    me->nonReclaimableSampleCount -= count;
  }
  return true;
}
