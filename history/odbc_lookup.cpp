// Sample lookup, sample iterations and loan returns of the database-kept writer history.
#include "history/odbc_lookup.h"

#include <cstring>

#include "history/bookkeeping.h"
#include "history/durable_subscription.h"
#include "history/odbc_cache.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_lifespan.h"
#include "history/odbc_reclaim.h"
#include "history/odbc_remove.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"

namespace {

using History = WriterHistoryOdbcHistory;
using Sample = WriterHistoryOdbcSample;

// A batch cursor is positioned again, or used at all, only for requests more than this many
// sequence numbers away.
constexpr uint32_t FAR_DISTANCE = 1000;

bool isDisposeKind(ZOVA_WriterHistory_SampleKind kind) {
  return kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE;
}

// Once this is set, operations that go through refused are turned away, so it is kept for failures
// that leave the history unusable. Less serious ones, such as a failed advance in advanceIfFirst,
// are logged without it.
void fail(History *me) { me->inErrorState.store(1); }

void logFatal(const char *method, const char *text) { WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, text); }
void logError(const char *method, const char *text) { WHODBC_ERROR(method, QEX_LOG_ANY_FAILURE_s, text); }

// The operation guard: the error state refuses, an inconsistent state is repaired first.
bool refused(History *me, const char *method) {
  // The order matters: the short circuit means no repair is tried on a history that is already in
  // its error state. A failed repair refuses the operation just the same.
  return WriterHistoryOdbc_refuseInErrorState(me, method) || !WriterHistoryOdbc_repairState(me, method);
}

// The time of the running operation: the caller's, or the history's clock.
void takeTime(History *me, const QEXNtpTime *now_in) {
  // The caller's time wins over the clock. With neither a time nor a usable clock, now keeps the
  // value of the operation before.
  if (now_in != nullptr) {
    me->now = *now_in;
  } else if (me->clock != nullptr && me->clock->getTime != nullptr) {
    me->clock->getTime(me->clock, &me->now);
  }
  // The 64-bit form is derived again on each path, so that now and bigints.now describe the same
  // moment.
  me->bigints.now = WriterHistoryOdbc_timeToBigint(&me->now);
}

// True when more than FAR_DISTANCE sequence numbers lie from a to b, both counted.
bool isFar(const REDASequenceNumber &a, const REDASequenceNumber &b) {
  // The count includes both ends: from 1 to 1000 gives 1000, which is not far, while 1 to 1001
  // gives 1001, which is. Numbers whose high words differ count as far even when they are close
  // together. The arithmetic is unsigned, so a must not lie after b.
  if (a.high != b.high) {
    return true;
  }
  return b.low - a.low + 1u > FAR_DISTANCE;
}

int compareSn(const REDASequenceNumber &a, const REDASequenceNumber &b) { return REDASequenceNumber_compare(a, b); }

// A data sample whose writer timestamp is not later than now minus a finite lifespan.
bool lifespanExpired(const History *me, const Sample *sample) {
  const QEXNtpTime &lifespan = me->property.lifespan;
  // An infinite lifespan has no threshold to subtract, and samples of other kinds, disposes among
  // them, do not expire by lifespan, so both leave before the time arithmetic.
  if (QEXNtpTime_isInfinite(&lifespan) || sample->parent.kind != ZOVA_WRITERHISTORY_DATA_SAMPLE) {
    return false;
  }
  // The bound itself counts as expired. With now at 100 s and a lifespan of 10 s the threshold is
  // 90 s: a timestamp of 90 s is expired, one of 91 s is not.
  const QEXNtpTime threshold = QEXNtpTime_subtract(me->now, lifespan);
  return QEXNtpTime_compare(sample->parent.receptionTime, threshold) <= 0;
}

WriterHistoryOdbcInstance *instanceOf(const Sample *sample) {
  return WriterHistoryOdbcInstance_fromParent(sample->parent.instance);
}

// The instance counts lent samples, not loans: two loans of one sample raise loanCount to 2 but
// lentSampleCount by 1. The return paths mirror this by lowering lentSampleCount when loanCount is
// back at 0. Samples without an instance, such as the end of a coherent set, have just their own
// count.
void lend(Sample *sample) {
  if (++sample->parent.loanCount == 1 && sample->parent.instance != nullptr) {
    ++instanceOf(sample)->lentSampleCount;
  }
}

// Takes a sample out of the reclaim counters, as its removal requires; what was counted goes to
// the flags so that a failed removal can be undone.
void uncount(History *me, Sample *sample, bool *nonReclaimable, bool *protocolUnacked) {
  *nonReclaimable = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 0) != 0;
  *protocolUnacked = WriterHistoryOdbcPlugin_isNonReclaimableSample(me, sample, 1) != 0;
  // Both flags are taken before a counter moves, because the caller may go on to change the
  // sample's state, after which the same questions could get other answers. The protocol count is
  // kept for the history alone, the other one for the instance too.
  WriterHistoryOdbcInstance *instance = instanceOf(sample);
  if (*nonReclaimable) {
    --me->nonReclaimableSampleCount;
    if (instance != nullptr) {
      --instance->nonReclaimableSampleCount;
    }
  }
  if (*protocolUnacked) {
    --me->protocolUnackedSampleCount;
  }
}

// The exact reverse of uncount, driven by its flags instead of asking again. It must run on a
// sample that still exists, so callers first make sure that the failed removal did not release it.
void recount(History *me, Sample *sample, bool nonReclaimable, bool protocolUnacked) {
  WriterHistoryOdbcInstance *instance = instanceOf(sample);
  if (nonReclaimable) {
    ++me->nonReclaimableSampleCount;
    if (instance != nullptr) {
      ++instance->nonReclaimableSampleCount;
    }
  }
  if (protocolUnacked) {
    ++me->protocolUnackedSampleCount;
  }
}

// After the sample firstAvailableSn names was found absent: moves the first available sequence
// number on (a failure is only logged) and reports it as the first relevant one.
void advanceIfFirst(History *me, const REDASequenceNumber &sn, REDASequenceNumber *firstRelevant_out,
                    const char *method) {
  // Absence matters just at the front of the history. If the first available number is 5 and 8 is
  // missing, the front stays at 5; if 5 is missing, the front moves on and the caller's first
  // relevant number follows it.
  if (compareSn(sn, me->firstAvailableSn) != 0) {
    return;
  }
  // When the advance fails, the caller still receives whatever firstAvailableSn holds then, and
  // the lookup goes on.
  if (!WriterHistoryOdbc_advanceFirstAvailableSn(me)) {
    logError(method, "advance first available sn");
  }
  *firstRelevant_out = me->firstAvailableSn;
}

// Folds the bookkeeping result into success or failure. It does not close the statement on
// failure; callers that need it closed do so themselves.
bool execute(History *me, SQLHSTMT statement, const char *method, const char *action) {
  return WriterHistoryBookkeeping_execute(me->connection, statement, method, action) == 1;
}

// 1 a row, 0 no data, -1 failure (the cursor is closed then, unchecked).
int fetch(History *me, SQLHSTMT statement, const char *method, const char *action) {
  const int fetched = WriterHistoryBookkeeping_fetch(me->connection, statement, method, action);
  if (fetched < 0) {
    // Closing here spares the callers the clean-up after a negative result. For a row or for no
    // data the cursor stays open and closing it is up to the caller.
    me->connection->driver.SQLFreeStmt(statement, SQL_CLOSE);
  }
  return fetched;
}

bool closeCursor(History *me, SQLHSTMT statement, const char *method) {
  const SQLRETURN rc = me->connection->driver.SQLFreeStmt(statement, SQL_CLOSE);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement,
                                                 me->connection, 0, 1, method, "close cursor") == 1;
}

// The fetched 64-bit columns into the row buffer.
bool copyRowBigints(History *me, const char *method) {
  if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    logFatal(method, "copy sample bigints");
    return false;
  }
  return true;
}

// A dispose sample read from its row gets its derived data from the listener, which needs its
// instance; then the copies of its changeable fields are taken.
bool initializeDisposeSample(History *me, Sample *sample, const char *method) {
  // Other kinds need nothing from the listener and pass straight through, so callers may hand in
  // any sample without checking its kind first.
  if (!isDisposeKind(sample->parent.kind)) {
    return true;
  }
  ZOVA_WriterHistory_WriteParams params;
  // Cleared first so that the parameters not filled below reach the listener as zero. The three
  // identities are taken from the sample's own GUID fields, in the order related reader, source,
  // related source.
  std::memset(&params, 0, sizeof params);
  std::memcpy(params.identity[0], &sample->relatedReaderGuid, sizeof(MIGRtpsGuid));
  std::memcpy(params.identity[1], &sample->sourceGuid, sizeof(MIGRtpsGuid));
  std::memcpy(params.identity[2], &sample->relatedSourceGuid, sizeof(MIGRtpsGuid));
  if (me->listener.initialize_sample(&me->listener, &sample->parent, sample->parent.instance, 0, nullptr, nullptr,
                                     nullptr, &sample->parent.statusInfo, &params, nullptr) != 0) {
    return false;
  }
  // The copies have to be taken after the listener ran. Taken earlier, they would lack what it
  // filled in, and sampleChanged would then see a change when the loan ends and cause a needless
  // database update.
  if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(me, sample)) {
    logFatal(method, "store changeable sample fields");
    return false;
  }
  return true;
}

// The instance of a sample read from its row: none for the end of a coherent set, the single
// instance, or the cached (or then cached) instance of its key hash.
bool findInstance(History *me, const Sample *sample, WriterHistoryOdbcInstance **instance_out, const char *method) {
  *instance_out = nullptr;
  if (sample->parent.kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE) {
    return true;
  }
  // A history with a single instance needs no lookup by key hash; its one instance record serves
  // all samples that belong to an instance.
  if (me->property.singleInstance) {
    *instance_out = me->odbcInstance;
    return true;
  }
  // A successful call that yields no instance is treated as a failure too, so a true result with a
  // null instance_out comes from the end of a coherent set, not from a failed search.
  if (WriterHistoryOdbcPlugin_instancePresent(instance_out, me, &sample->parent.keyHash) !=
          ZOVA_WRITERHISTORY_RETCODE_OK ||
      *instance_out == nullptr) {
    logFatal(method, "find instance");
    *instance_out = nullptr;
    return false;
  }
  return true;
}

// The row in the row buffer as a sample record: cached, or temporary (freed when its loan ends).
bool loadRow(History *me, Sample **sample_out, bool temporary, const char *method) {
  // The kind is read from the row buffer, so the row must have been fetched and its 64-bit columns
  // copied before this runs, and nothing may fetch into the buffer in between. A temporary record
  // does not take part in the cache lookup and must be freed through freeTemporary.
  if (WriterHistoryOdbcPlugin_sampleCacheAdd(sample_out, me, 0, nullptr, nullptr, nullptr, me->odbcSample->parent.kind,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, temporary ? 1 : 0, 0,
                                             nullptr, nullptr) != ZOVA_WRITERHISTORY_RETCODE_OK ||
      *sample_out == nullptr) {
    logFatal(method, "add sample to cache");
    *sample_out = nullptr;
    return false;
  }
  return true;
}

void freeTemporary(History *me, Sample *sample, const char *method) {
  // A failed free is logged but not reported, since the callers are already ending a loan or
  // handling another failure and could not do more about it.
  if (!WriterHistoryOdbcPlugin_freeSample(me, sample)) {
    logFatal(method, "free ODBC sample");
  }
}

// What a find_sample read of the database found.
enum class Read { Row, NoRow, Passed, Failed };

// The requested row through the reader's batch cursor (range form, at most readBatch rows).
Read readThroughCursor(History *me, WriterHistoryRemoteReader *reader, const REDASequenceNumber &requestSn,
                       const char *method) {
  // The cursor outlives the call: after a hit it stays open, so that the next higher request can
  // go on fetching where this one stopped. The reader's open flag and sequence number carry that
  // position between calls and have to match the real state of the statement.
  SQLHSTMT cursor = reader->findSampleStmt;
  // Recorded before reading, whatever the outcome. findSample compares the next request with it,
  // so a repeated or lower number does not come back to this cursor, which can only move forward.
  WriterHistoryOdbcReaderCursor_setSn(reader, requestSn);
  bool openedNow = false;
  auto open = [&]() {
    WriterHistoryOdbc_setTargetSn(me, requestSn);
    if (!execute(me, cursor, method, "select sample")) {
      return false;
    }
    WriterHistoryOdbcReaderCursor_setOpen(reader, true);
    openedNow = true;
    return true;
  };
  auto close = [&]() {
    // The flag is cleared before the close is attempted, so a cursor whose close failed is not
    // taken for an open one by a later request.
    WriterHistoryOdbcReaderCursor_setOpen(reader, false);
    return closeCursor(me, cursor, method);
  };
  if (!WriterHistoryOdbcReaderCursor_isOpen(reader) && !open()) {
    return Read::Failed;
  }
  for (;;) {
    // The loop ends because open runs at most once per call beyond the first position: it sets
    // openedNow, and both ways of opening again need openedNow to be unset.
    const int fetched = fetch(me, cursor, method, "fetch sample");
    if (fetched < 0) {
      // fetch has already closed the statement, so just the flag is left to bring into line.
      WriterHistoryOdbcReaderCursor_setOpen(reader, false);
      return Read::Failed;
    }
    if (fetched == 0) {
      if (!close()) {
        return Read::Failed;
      }
      // No rows from a cursor opened at the request proves that neither the request nor anything
      // above it is stored. From an older cursor it merely means that its batch is used up: with
      // batches of 100 rows opened at 1, request 101 finds the end and needs a new batch.
      if (openedNow) {
        return Read::NoRow;
      }
      // Rows of an earlier call ran out: read again from the request on.
      if (!open()) {
        return Read::Failed;
      }
      continue;
    }
    if (!copyRowBigints(me, method)) {
      return Read::Failed;
    }
    // Rows are expected in rising order, so comparing with the request tells whether to take the
    // row, read on or give up.
    const int order = compareSn(me->odbcSample->parent.sn, requestSn);
    if (order == 0) {
      return Read::Row;
    }
    // The row above the request has been consumed and cannot be fetched again from this cursor. If
    // 9 comes up while 7 is asked for, keeping the cursor open would make a later request for 9
    // miss its row, so it is closed.
    if (order > 0) {
      return close() ? Read::Passed : Read::Failed;
    }
    // Below the request: a cursor of an earlier call that stands far behind is positioned again.
    // A cursor opened at the request in this call yields no lower rows; should the database give
    // them all the same, they are only read past (at most readBatch of them).
    if (!openedNow && isFar(me->odbcSample->parent.sn, requestSn)) {
      // Standing at 50 with a request for 60, the few rows between are fetched and skipped. With a
      // request for 2000 the distance is 1951, so the cursor is closed and opened again at 2000.
      if (!close() || !open()) {
        return Read::Failed;
      }
    }
  }
}

// The requested row through the exact find-sample statement.
Read readSingleRow(History *me, const REDASequenceNumber &requestSn, const char *method) {
  WriterHistoryOdbc_setTargetSn(me, requestSn);
  if (!execute(me, me->findSampleStmt, method, "select sample")) {
    me->connection->driver.SQLFreeStmt(me->findSampleStmt, SQL_CLOSE);
    return Read::Failed;
  }
  const int fetched = fetch(me, me->findSampleStmt, method, "fetch sample");
  if (fetched < 0) {
    return Read::Failed;
  }
  // Closed before the result is looked at, row or no row, so that the shared statement is ready
  // for its next execution. The values already fetched are still there for copyRowBigints, which
  // does not use the cursor.
  if (!closeCursor(me, me->findSampleStmt, method)) {
    return Read::Failed;
  }
  if (fetched == 0) {
    return Read::NoRow;
  }
  return copyRowBigints(me, method) ? Read::Row : Read::Failed;
}

// The first sequence number above requestSn that a reader may still be sent: the next cached
// sample that is not just held in memory, else the next stored row, else nextSn.
bool findNextRelevantSn(History *me, const REDASequenceNumber &requestSn, REDASequenceNumber *next_out,
                        const char *method) {
  // Cached samples are tried first, one number after the other, which saves a query while the
  // cache has no gap. For request 10 with 11 and 12 held only in memory and 13 stored, the result
  // is 13.
  REDASequenceNumber probe = REDASequenceNumber_plusOne(requestSn);
  void *node = nullptr;
  while (WriterHistoryOdbcCache_findNode(&node, &me->sampleCache, &probe)) {
    if (static_cast<Sample *>(node)->sampleState != ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
      *next_out = probe;
      return true;
    }
    REDASequenceNumber_plusplus(&probe);
  }
  // The first number missing from the cache ends the walk, and the query starts again right after
  // the request rather than at the number the walk had reached.
  WriterHistoryOdbc_setTargetSn(me, REDASequenceNumber_plusOne(requestSn));
  if (!execute(me, me->selectNextRelevantStmt, method, "select next sample")) {
    me->connection->driver.SQLFreeStmt(me->selectNextRelevantStmt, SQL_CLOSE);
    return false;
  }
  const int fetched = fetch(me, me->selectNextRelevantStmt, method, "fetch next sample");
  if (fetched < 0 || !closeCursor(me, me->selectNextRelevantStmt, method)) {
    return false;
  }
  // Nothing above the request is stored, so the next number that can matter is the one the next
  // written sample will get.
  if (fetched == 0) {
    *next_out = me->nextSn;
    return true;
  }
  // This overwrites the sequence number in the row buffer. A row that is still needed from there
  // must have been turned into a sample record before this function runs.
  if (!copyRowBigints(me, method)) {
    return false;
  }
  *next_out = me->odbcSample->parent.sn;
  return true;
}

// Raises the next relevant sequence number to limit, kept below nextSn and not under the first
// relevant one.
void raiseNextRelevant(History *me, REDASequenceNumber *nextRelevant, const REDASequenceNumber &limit,
                       const REDASequenceNumber &firstRelevant) {
  *nextRelevant = limit;
  // Example with nextSn 25 and first relevant 10: a limit of 30 becomes 25, a limit of 3 becomes
  // 10, and a limit of 18 stays. A result equal to nextSn means that nothing stored is left for
  // this reader. The upper bound is tested first and wins.
  if (compareSn(*nextRelevant, me->nextSn) >= 0) {
    *nextRelevant = me->nextSn;
  } else if (compareSn(*nextRelevant, firstRelevant) < 0) {
    *nextRelevant = firstRelevant;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// find_sample

int32_t WriterHistoryOdbcPlugin_findSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                           REDASequenceNumber *firstRelevantSn_out,
                                           REDASequenceNumber *nextRelevantSn_out,
                                           REDASequenceNumber *firstRelevantVirtualSn_out,
                                           REDASequenceNumber *nextRelevantVirtualSn_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                           const REDASequenceNumber *requestSn_in,
                                           const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_findSample";
  (void)sessionId_in;
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD,
                      sample_out == ((void *)0) || firstRelevantSn_out == ((void *)0) ||
                          nextRelevantSn_out == ((void *)0) || firstRelevantVirtualSn_out == ((void *)0) ||
                          nextRelevantVirtualSn_out == ((void *)0) || requestSn_in == ((void *)0),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = static_cast<History *>(history_in);
  *sample_out = nullptr;
  // Copied by value because the outputs are written before the request is used for the last time;
  // a caller passing the same variable for both would otherwise change its own request.
  const REDASequenceNumber requestSn = *requestSn_in;
  *nextRelevantSn_out = SN_UNKNOWN;
  if (refused(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  takeTime(me, now_in);

  Sample *candidate = nullptr;
  bool temporary = false;  // candidate is a loaded sample not yet settled, freed on failure
  // Shared exit for failures from here on. A cached candidate is left to the cache, a temporary
  // one has no other owner and is freed, and the history enters its error state.
  auto failure = [&]() {
    if (candidate != nullptr && temporary) {
      freeTemporary(me, candidate, METHOD);
    }
    *sample_out = nullptr;
    fail(me);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  };
  // Unlike failure, this withdraws a candidate that exists but must not be sent; the call goes on
  // and still reports the relevant numbers.
  auto drop = [&]() {
    if (candidate != nullptr && temporary) {
      freeTemporary(me, candidate, METHOD);
    }
    candidate = nullptr;
    temporary = false;
  };

  // Computed before the lookup, because advanceIfFirst may replace it below and the later limits
  // are held against it.
  if (!WriterHistoryOdbcPlugin_computeFirstAvailableSn(firstRelevantSn_out, me)) {
    logFatal(METHOD, "compute first available sn");
    return failure();
  }

  // Stays null without a GUID, without a manager or for an unknown reader. The lookup then uses
  // the single-row statement, and no acknowledgement filter is applied.
  WriterHistoryRemoteReader *reader = nullptr;
  if (remoteReaderGuid != nullptr && me->remoteReaderManager != nullptr) {
    reader = WriterHistoryRemoteReaderManager_findRemoteReader(me->remoteReaderManager, remoteReaderGuid, 0);
  }

  void *cached = nullptr;
  // The cache must be asked before the database: a cached record carries loans, acknowledgement
  // state and changes that its row may not show yet.
  if (WriterHistoryOdbcCache_findNode(&cached, &me->sampleCache, &requestSn)) {
    Sample *node = static_cast<Sample *>(cached);
    if (node->sampleState == ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
      // Held in memory only until its loans end: it counts as gone.
      advanceIfFirst(me, requestSn, firstRelevantSn_out, METHOD);
    } else {
      candidate = node;
    }
  } else {
    WriterHistoryOdbc_setTargetSn(me, requestSn);
    // The batch cursor serves a reader that is catching up. With nextSn 5000, request 100 is far
    // enough to open one and request 4500 is not, though a cursor that is already open also serves
    // near requests. The request must lie above the reader's last cursor request; repeats and
    // steps back are read singly.
    const bool batch = reader != nullptr && reader->findSampleStmt != SQL_NULL_HSTMT &&
                       (WriterHistoryOdbcReaderCursor_isOpen(reader) || isFar(requestSn, me->nextSn)) &&
                       compareSn(WriterHistoryOdbcReaderCursor_getSn(reader), requestSn) < 0;
    const Read read = batch ? readThroughCursor(me, reader, requestSn, METHOD) : readSingleRow(me, requestSn, METHOD);
    switch (read) {
      case Read::Failed:
        return failure();
      case Read::NoRow:
        advanceIfFirst(me, requestSn, firstRelevantSn_out, METHOD);
        break;
      case Read::Passed:
        advanceIfFirst(me, requestSn, firstRelevantSn_out, METHOD);
        *nextRelevantSn_out = requestSn;
        break;
      case Read::Row: {
        // Loaded as temporary, so the record belongs to this call until it is lent. From this
        // point each exit has to free it, lend it or drop it.
        if (!loadRow(me, &candidate, true, METHOD)) {
          return failure();
        }
        temporary = true;
        WriterHistoryOdbcInstance *instance = nullptr;
        // The instance has to be known before the dispose initialization, which hands it to the
        // listener, and before lend, which counts the loan on it.
        if (!findInstance(me, candidate, &instance, METHOD)) {
          return failure();
        }
        candidate->parent.instance = instance != nullptr ? &instance->parent : nullptr;
        if (!initializeDisposeSample(me, candidate, METHOD)) {
          return failure();
        }
        break;
      }
    }
  }

  // An expired data sample is not lent. A cached one leaves the history now (outside the
  // in-memory state, whose lifespan pruning removes it); a temporary one is only freed, its row
  // is left to the lifespan pruning.
  if (candidate != nullptr && lifespanExpired(me, candidate)) {
    if (temporary) {
      drop();
    } else if (me->inMemoryState) {
      candidate = nullptr;
    } else {
      bool nonReclaimable = false;
      bool protocolUnacked = false;
      // The counters are lowered ahead of the removal, which expects the sample to be uncounted
      // already. The flags keep what was taken off for the failure path.
      uncount(me, candidate, &nonReclaimable, &protocolUnacked);
      int32_t sampleReusable = 0;
      int32_t instanceReusable = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveSample(&sampleReusable, &instanceReusable, me, candidate, 1, 1)) {
        logFatal(METHOD, "remove sample");
        // Counting again touches the sample, so it is done only if the failed removal did not
        // release the record. The rollback then withdraws the unfinished database work.
        if (!sampleReusable) {
          recount(me, candidate, nonReclaimable, protocolUnacked);
        }
        WriterHistoryOdbcPlugin_rollbackTx(me->connection);
        candidate = nullptr;
        return failure();
      }
      candidate = nullptr;
    }
  }

  REDASequenceNumber nextRelevant = *nextRelevantSn_out;
  // Searched after the candidate was loaded, since the search reuses the row buffer. A number
  // already settled by the switch is kept and saves the query.
  if (WriterHistoryOdbc_isUnknownSn(nextRelevant) && !findNextRelevantSn(me, requestSn, &nextRelevant, METHOD)) {
    return failure();
  }

  if (reader != nullptr) {
    // Brings the application acknowledgement state up to date before it is used as a filter. If
    // that fails, the lookup goes on with the values known so far, which is why it is logged as an
    // error and nothing more.
    if (reader->isAppAck &&
        !WriterHistoryRemoteReaderManager_refreshRemoteReaderInfo(me->remoteReaderManager, reader, nullptr)) {
      logError(METHOD, "refresh remote reader info from database");
    }
    const REDASequenceNumber firstUnacked = reader->firstNonAppAckedSn;
    // firstNonAppAckedSn is the first number still wanted, so the comparison is strict. If it is
    // 20, a next relevant number of 12 is raised to 20, a candidate 19 is dropped and a candidate
    // 20 is kept.
    if (compareSn(nextRelevant, firstUnacked) < 0) {
      raiseNextRelevant(me, &nextRelevant, firstUnacked, *firstRelevantSn_out);
    }
    if (candidate != nullptr && compareSn(candidate->parent.sn, firstUnacked) < 0) {
      drop();
    }
    WriterHistoryDurableSubscription *durSub =
        reader->hasDurableSubscription && me->durableSubscriptionManager != nullptr
            ? WriterHistoryDurableSubscriptionManager_findDurSub(me->durableSubscriptionManager,
                                                                 reader->durableSubscriptionName)
            : nullptr;
    if (durSub != nullptr) {
      WriterHistoryRemoteReaderManager_refreshDurSubLastProtocolAckSn(me->durableSubscriptionManager, durSub);
      const REDASequenceNumber acked = durSub->lastProtocolAckSn;
      // lastProtocolAckSn is itself acknowledged, so this bound is inclusive, unlike the one
      // above. If it is 20, a next relevant number of 18 or 20 becomes 21, and a candidate 20 is
      // dropped.
      if (compareSn(nextRelevant, acked) <= 0) {
        raiseNextRelevant(me, &nextRelevant, REDASequenceNumber_plusOne(acked), *firstRelevantSn_out);
      }
      if (candidate != nullptr && compareSn(candidate->parent.sn, acked) <= 0) {
        drop();
      }
    }
  }

  *nextRelevantSn_out = nextRelevant;
  *firstRelevantVirtualSn_out = *firstRelevantSn_out;
  *nextRelevantVirtualSn_out = nextRelevant;
  // The relevant numbers are filled in for this result as well, so the caller can tell which
  // numbers to skip. NOT_FOUND does not put the history into its error state.
  if (candidate == nullptr) {
    return ZOVA_WRITERHISTORY_RETCODE_NOT_FOUND;
  }
  // The loan is what keeps the sample alive for the caller. Each successful lookup therefore has
  // to be paired with a returnSampleLoan, which also frees a temporary sample.
  lend(candidate);
  *sample_out = &candidate->parent;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Loan returns

bool WriterHistoryOdbcPlugin_sampleChanged(WriterHistoryOdbcHistory *hnd_in, const WriterHistoryOdbcSample *sample_in) {
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_sampleChanged", hnd_in == ((void *)0) || sample_in == ((void *)0),
                      return false);
  const Sample *s = sample_in;
  // The live fields are compared with the copies storeChangeableSampleFields took, cheapest first.
  // A true result makes the loan return write the row again.
  if (s->parent.flags != s->savedFlags || s->signatureOffset != s->savedSignatureOffset ||
      s->bitmap != s->savedBitmap) {
    return true;
  }
  // No saved parameters at all: the mere presence of inline QoS now is the change, whatever its
  // length.
  if (s->savedProtocolParameters == nullptr) {
    return s->parent.inlineQos != nullptr;
  }
  if (s->savedProtocolParametersLength == 0) {
    return s->parent.inlineQosLength != 0;
  }
  // Equal, non-zero lengths are established before the byte comparison, which could otherwise read
  // past the shorter buffer. With 16 bytes saved and 12 present the answer is already true here.
  if (s->parent.inlineQos == nullptr || s->parent.inlineQosLength == 0 ||
      s->parent.inlineQosLength != s->savedProtocolParametersLength) {
    return true;
  }
  return std::memcmp(s->parent.inlineQos, s->savedProtocolParameters,
                     static_cast<size_t>(s->savedProtocolParametersLength)) != 0;
}

int32_t WriterHistoryOdbcPlugin_returnSampleLoanI(WriterHistoryOdbcHistory *hnd, int32_t *sampleReusable_out,
                                                  ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_returnSampleLoanI";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  {
    const ZOVA_WriterHistory_Sample *sample = sample_in;
    // A sample that is not lent is turned away, because lowering its count from 0 would break the
    // pairing of loans with the instance's lent count.
    WHODBC_PRECONDITION(METHOD, sampleReusable_out == ((void *)0) || sample == ((void *)0) || sample->loanCount == 0,
                        return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  }
  Sample *sample = WriterHistoryOdbcSample_fromParent(sample_in);
  History *me = hnd;
  *sampleReusable_out = 0;
  if (refused(me, METHOD)) {
    // The loan of a sample read for it alone ends all the same: nothing else would free it.
    if (sample->notCached && --sample->parent.loanCount == 0) {
      // The instance's lent count is lowered before the record is freed, as the sample is needed
      // to reach its instance. A cached sample keeps its loan count when the operation is refused.
      if (sample->parent.instance != nullptr) {
        --instanceOf(sample)->lentSampleCount;
      }
      freeTemporary(me, sample, METHOD);
    }
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  takeTime(me, now_in);
  // Mirrors lend: the instance loses one lent sample when the last loan ends, so with two loans
  // the first return leaves its count alone.
  if (--sample->parent.loanCount == 0 && sample->parent.instance != nullptr) {
    --instanceOf(sample)->lentSampleCount;
  }
  // A temporary sample exists only while it is lent: its last loan frees it, whatever the result.
  auto finish = [&](int32_t result) {
    if (sample->notCached && sample->parent.loanCount == 0) {
      freeTemporary(me, sample, METHOD);
    }
    return result;
  };
  auto failure = [&]() {
    fail(me);
    return finish(ZOVA_WRITERHISTORY_RETCODE_FAILURE);
  };
  // Temporary samples skip expiry and removal. They are not part of the cache, and their end is
  // settled by finish alone.
  if (!sample->notCached) {
    if (lifespanExpired(me, sample)) {
      if (me->inMemoryState) {
        int32_t instanceReusable = 0;
        // The pruning covers the whole history and may release this very sample, so the sample is
        // not touched after it and the function returns without looking for changes.
        if (!WriterHistoryOdbcPlugin_pruneLifespanWithInMemoryState(sampleReusable_out, &instanceReusable, me)) {
          logFatal(METHOD, "prune instance lifespan");
          return failure();
        }
        return ZOVA_WRITERHISTORY_RETCODE_OK;
      }
      bool nonReclaimable = false;
      bool protocolUnacked = false;
      // Taken off the counters while its old state still stands; the assignments that follow
      // change what the counting looks at. From then on the sample counts as gone for findSample,
      // and its record remains for as long as other loans do.
      uncount(me, sample, &nonReclaimable, &protocolUnacked);
      sample->sampleState = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED;
      sample->isAppAck = 1;
      sample->isDurAck = 1;
    }
    // Reached for a sample that expired just now as well as for one that left the history earlier
    // while it was lent. The last loan to end does the removal; with loans remaining, it is put
    // off to a later return.
    if (sample->parent.loanCount == 0 && sample->sampleState == ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_STORED) {
      int32_t instanceReusable = 0;
      if (!WriterHistoryOdbcPlugin_checkRemoveSample(sampleReusable_out, &instanceReusable, me, sample, 1, 1)) {
        logFatal(METHOD, "check sample removal");
        return failure();
      }
      if (*sampleReusable_out) {
        return ZOVA_WRITERHISTORY_RETCODE_OK;  // released: nothing of it is left to write
      }
    }
  }
  // Unchanged samples cost no database access. A temporary sample takes part as well, so changes
  // made to it while it was lent reach its row before finish frees it.
  if (WriterHistoryOdbcPlugin_sampleChanged(me, sample)) {
    if (!WriterHistoryOdbcPlugin_copyToODBCSampleForUpdate(me, sample)) {
      logFatal(METHOD, "copy to ODBC sample for update");
      return failure();
    }
    if (!execute(me, me->updateSampleStmt, METHOD, "update sample")) {
      return failure();
    }
    // Fresh copies are taken after the update succeeded, so that the next return of a cached
    // sample compares with what the row now holds and does not write it again.
    if (!WriterHistoryOdbcPlugin_storeChangeableSampleFields(me, sample)) {
      logFatal(METHOD, "store changeable sample fields");
      return failure();
    }
  }
  return finish(ZOVA_WRITERHISTORY_RETCODE_OK);
}

int32_t WriterHistoryOdbcPlugin_returnSampleLoan(ZOVA_WriterHistory_Plugin *self, int32_t *sampleReusable_out,
                                                 ZOVA_WriterHistory_Handle *history_in,
                                                 ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_returnSampleLoan";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  return WriterHistoryOdbcPlugin_returnSampleLoanI(static_cast<History *>(history_in), sampleReusable_out, sample_in,
                                                   now_in);
}

// ---------------------------------------------------------------------------------------------
// Sample iterations

namespace {

// Gives back the sample the running iteration lent last.
bool returnIterationSample(History *me, const char *method) {
  // Having nothing to give back is normal: it is so right after the begin, at the end of the rows,
  // and after a failure.
  if (me->iterationSample == nullptr) {
    return true;
  }
  Sample *sample = me->iterationSample;
  // Cleared before the return, so that a failing return cannot lead to the same loan being given
  // back twice. The null time makes the return use the history's own clock.
  me->iterationSample = nullptr;
  int32_t reusable = 0;
  if (WriterHistoryOdbcPlugin_returnSampleLoanI(me, &reusable, &sample->parent, nullptr) !=
      ZOVA_WRITERHISTORY_RETCODE_OK) {
    logFatal(method, "return sample loan");
    return false;
  }
  return true;
}

// Opens one of the two iteration cursors from the start in targetSn (and, for the virtual one,
// the GUID in the row buffer), ending a running iteration first when asked to.
int32_t beginIteration(History *hnd, SQLHSTMT *statement, const REDASequenceNumber &start,
                       const MIGRtpsGuid *writerVirtualGuid, int32_t endPreviousIteration_in, const char *method) {
  // Without the caller's consent a running iteration is not broken off; the call is refused as a
  // bad argument and the running one stays usable.
  WHODBC_PRECONDITION(method, !endPreviousIteration_in && hnd->inSampleIteration,
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = hnd;
  if (refused(me, method)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (me->inSampleIteration) {
    // The sample goes back before its cursor is closed, and the cursor is found through
    // sampleIterationStmtPtr, since the running iteration may be of the other type than the one
    // about to start.
    if (!returnIterationSample(me, method) || !closeCursor(me, *me->sampleIterationStmtPtr, method)) {
      fail(me);
      return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
    }
    me->inSampleIteration = 0;
  }
  // The start is set only after the old iteration has ended, because giving back a changed sample
  // runs an update of its own and works with the same shared ODBC state.
  WriterHistoryOdbc_setTargetSn(me, start);
  if (writerVirtualGuid != nullptr) {
    // The GUID is bound in network byte order and needs its length indicator set. The plain
    // iteration passes no GUID and leaves both as they are.
    MIGRtpsGuid_toNetworkOrder(&me->odbcSample->virtualWriterGuid, writerVirtualGuid);
    me->indicators.params.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
  }
  if (!execute(me, *statement, method, "execute select samples statement")) {
    me->connection->driver.SQLFreeStmt(*statement, SQL_CLOSE);
    fail(me);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // The state is switched over once the statement has run, so a failed begin does not leave a
  // history that claims to be iterating.
  me->sampleIterationStmtPtr = statement;
  me->iterationSample = nullptr;
  me->inSampleIteration = 1;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

}  // namespace

int32_t WriterHistoryOdbcPlugin_beginSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                     const REDASequenceNumber *firstSn,
                                                     int32_t endPreviousIteration_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_beginSampleIteration";
  (void)sessionId_in;
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = static_cast<History *>(history_in);
  // Without a first number the iteration starts from zero.
  const REDASequenceNumber start = firstSn != nullptr ? *firstSn : REDASequenceNumber{0, 0};
  return beginIteration(me, &me->selectSampleIterationStmt, start, nullptr, endPreviousIteration_in, METHOD);
}

int32_t WriterHistoryOdbcPlugin_beginVirtualSampleIteration(WriterHistoryOdbcHistory *hnd,
                                                            const MIGRtpsGuid *writerVirtualGuid,
                                                            const REDASequenceNumber *virtualSn,
                                                            int32_t endPreviousIteration_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_beginVirtualSampleIteration";
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, writerVirtualGuid == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, virtualSn == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // Unlike the plugin operation, the start here is a virtual sequence number and is taken together
  // with the writer's virtual GUID. The samples are then fetched with nextSampleI, as nextSample
  // accepts the plain cursor alone.
  return beginIteration(hnd, &hnd->selectVirtualSampleIterationStmt, *virtualSn, writerVirtualGuid,
                        endPreviousIteration_in, METHOD);
}

int32_t WriterHistoryOdbcPlugin_nextSampleI(WriterHistoryOdbcHistory *hnd, ZOVA_WriterHistory_Sample **sample_out,
                                            int32_t sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_nextSampleI";
  (void)sessionId_in;
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, sample_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *sample_out = nullptr;
  WHODBC_PRECONDITION(METHOD, !hnd->inSampleIteration, return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = hnd;
  if (refused(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  Sample *added = nullptr;  // the sample this call put into the cache
  bool lentCounted = false;
  // Undoes just what this call did. The instance is read before the sample leaves the cache,
  // because the record may not be used afterwards, and lentCounted tells whether its lent count
  // was raised at all.
  auto failure = [&]() {
    if (added != nullptr) {
      --added->parent.loanCount;
      WriterHistoryOdbcInstance *instance = instanceOf(added);
      // The cache's release also takes the sample off its instance's cached count.
      if (!WriterHistoryOdbcCache_removeNode(&me->sampleCache, added)) {
        logFatal(METHOD, "remove sample from cache");
      } else if (lentCounted && instance != nullptr) {
        --instance->lentSampleCount;
      }
    }
    me->iterationSample = nullptr;
    *sample_out = nullptr;
    fail(me);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  };
  // The sample of the previous call goes back before the next row is fetched, since writing its
  // changes could disturb a row waiting in the shared buffer. The caller must not use the earlier
  // sample after calling this again, unless it holds another loan.
  if (!returnIterationSample(me, METHOD)) {
    return failure();
  }
  SQLHSTMT cursor = *me->sampleIterationStmtPtr;
  const int fetched = fetch(me, cursor, METHOD, "fetch sample");
  if (fetched < 0) {
    return failure();
  }
  // The end of the rows is a success with a null sample. The iteration stays open until it is
  // ended or replaced.
  if (fetched == 0) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  if (!copyRowBigints(me, METHOD)) {
    return failure();
  }
  void *cached = nullptr;
  const REDASequenceNumber sn = me->odbcSample->parent.sn;
  // A cached record is preferred to the row, so that all users of a sample share one record with
  // its loans and unsaved changes.
  if (WriterHistoryOdbcCache_findNode(&cached, &me->sampleCache, &sn)) {
    Sample *node = static_cast<Sample *>(cached);
    lend(node);
    me->iterationSample = node;
    *sample_out = &node->parent;
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  if (!loadRow(me, &added, false, METHOD)) {
    return failure();
  }
  // The loan is taken before the steps that can fail, because failure takes one loan off whenever
  // this call has added a sample.
  ++added->parent.loanCount;
  WriterHistoryOdbcInstance *instance = nullptr;
  if (!findInstance(me, added, &instance, METHOD)) {
    return failure();
  }
  if (instance != nullptr) {
    added->parent.instance = &instance->parent;
    // The cached count per instance is kept up here for keyed histories only; a history with a
    // single instance does without it.
    if (!me->property.singleInstance) {
      ++instance->cachedSampleCount;
    }
    if (added->parent.loanCount == 1) {
      ++instance->lentSampleCount;
      lentCounted = true;
    }
  }
  if (!initializeDisposeSample(me, added, METHOD)) {
    return failure();
  }
  // Remembered last, when nothing can fail any more. Until the next step or the end of the
  // iteration this loan keeps the sample alive.
  me->iterationSample = added;
  *sample_out = &added->parent;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_nextSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_nextSample";
  WHODBC_PRECONDITION(METHOD,
                      self == ((void *)0) || history_in == ((void *)0) || sample_out == ((void *)0) ||
                          self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  *sample_out = nullptr;
  History *hnd = static_cast<History *>(history_in);
  WHODBC_PRECONDITION(METHOD, !hnd->inSampleIteration, return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // A virtual iteration uses the same state but another statement, and must not be advanced
  // through the plugin operation.
  WHODBC_PRECONDITION(METHOD, *hnd->sampleIterationStmtPtr != hnd->selectSampleIterationStmt,
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  return WriterHistoryOdbcPlugin_nextSampleI(hnd, sample_out, sessionId_in);
}

int32_t WriterHistoryOdbcPlugin_endSampleIterationI(WriterHistoryOdbcHistory *hnd, int32_t sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_endSampleIterationI";
  (void)sessionId_in;
  WHODBC_PRECONDITION(METHOD, hnd == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, !hnd->inSampleIteration, return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  History *me = hnd;
  if (refused(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // The last lent sample is still on loan even when the caller stops early, so it is given back
  // before the cursor is closed. Both have to succeed before the history is marked as not
  // iterating.
  if (!returnIterationSample(me, METHOD) || !closeCursor(me, *me->sampleIterationStmtPtr, METHOD)) {
    fail(me);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  me->inSampleIteration = 0;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_endSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_endSampleIteration";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0) || history_in == ((void *)0) || self->classId != (2),
                      return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // The internal form ends either type of iteration, as it closes whichever cursor
  // sampleIterationStmtPtr names.
  return WriterHistoryOdbcPlugin_endSampleIterationI(static_cast<History *>(history_in), sessionId_in);
}
