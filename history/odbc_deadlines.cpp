// Offered deadlines of the database-kept writer history: a change of the deadline period carries
// every instance's next deadline over (rows and cached records), and the missed-deadline check
// finds and moves on every expired instance with one select, one bulk update and one select of
// the earliest deadline, however many instances missed it.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "history/odbc_instances.h"
#include "history/odbc_sample.h"
#include "platform/log.h"

namespace {

// Stands for "no deadline": deadlineAfter returns it when an operand is infinite, and the check
// reports it as the earliest deadline when it has none to report.
constexpr QEXNtpTime INFINITE_TIME = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};

// Two periods are the same when equal or both infinite.
bool samePeriod(const QEXNtpTime &a, const QEXNtpTime &b) {
  // The second test treats two infinite values as the same period even if their seconds and
  // fractions differ, where the comparison alone would take them for a change.
  return QEXNtpTime_compare(a, b) == 0 || (QEXNtpTime_isInfinite(&a) && QEXNtpTime_isInfinite(&b));
}

// now + period, infinite when either is.
QEXNtpTime deadlineAfter(const QEXNtpTime &now, const QEXNtpTime &period) {
  // An infinite operand goes out as INFINITE_TIME itself and never enters the addition, so the
  // result is still recognised as infinite. With now 100 s and a period of 10 s the sum is 110 s.
  if (QEXNtpTime_isInfinite(&now) || QEXNtpTime_isInfinite(&period)) {
    return INFINITE_TIME;
  }
  return QEXNtpTime_add(now, period);
}

// Logs the failed action under the calling method's name; the caller still has to return its own
// failure.
void fatal(const char *method, const char *action) {
  WHODBC_FATAL(method, QEX_LOG_ANY_FAILURE_s, action);
}

// The key hash of the fetched instance row into host order; a length word other than the bound
// 20 bytes or above 16 refuses the row.
bool fetchedKeyHash(WriterHistoryOdbcHistory *me, MIGRtpsKeyHash *keyHash_out) {
  // Reads the length word and the key hash that the last fetch left in the history's buffers, so
  // it must run after a fetch and before another one overwrites them. The row is refused here
  // whatever the length check returns.
  if (me->indicators.columns.instanceKeyHash != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH) {
    WriterHistoryOdbc_checkFetchedLength(me->indicators.columns.instanceKeyHash, 0, "instance_key_hash");
    return false;
  }
  // The converted hash goes to the caller's buffer, because the caches and the plugin's callers
  // work with host order while the row holds the stored form.
  return WriterHistoryOdbc_keyHashToHostOrder(keyHash_out, &me->odbcInstance->parent.keyHash) == 1;
}

// The rows of a keyed history carried over to the new period, then the cached records. A failure
// leaves the cursor closed; the caller rolls back.
bool carryRowsOver(WriterHistoryOdbcHistory *me, const QEXNtpTime &oldPeriod, const QEXNtpTime &newPeriod,
                   const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The row record is shared: each fetch of the select lands in it and in the history's bigint
  // buffers, so what is needed of one instance must be used before the next fetch.
  WriterHistoryOdbcInstance *row = me->odbcInstance;
  // With an infinite period a durable history writes an instance's next deadline back only when
  // the instance leaves the cache: the cached value is then the newer one.
  const bool cacheIsNewer = QEXNtpTime_isInfinite(&oldPeriod) && me->property.durabilityKind != 0;
  if (!WriterHistoryBookkeeping_execute(cx, me->selectInstanceStmt, method, "select instances")) {
    WriterHistoryBookkeeping_closeCursor(cx, me->selectInstanceStmt, 0, method, "close cursor");
    return false;
  }
  for (;;) {
    // A negative result is a failure, 0 the end of the rows, and anything else a row to carry
    // over.
    const int fetched = WriterHistoryBookkeeping_fetch(cx, me->selectInstanceStmt, method, "fetch instance");
    if (fetched < 0) {
      WriterHistoryBookkeeping_closeCursor(cx, me->selectInstanceStmt, 0, method, "close cursor");
      return false;
    }
    if (fetched == 0) {
      break;
    }
    // The 64-bit columns arrive in the history's bigint buffers and reach the record through this
    // copy. Without it, the next deadline read below would belong to an earlier row.
    bool ok = WriterHistoryOdbcPlugin_copyBigintsToInstance(me, row) == 1;
    if (!ok) {
      fatal(method, "copy instance bigints");
    }
    QEXNtpTime next = row->nextDeadline;
    // Example: the old period is infinite, the row holds 100 s and the cached record 130 s. A new
    // period of 10 s must give 140 s; starting from the row would give 110 s and disagree with the
    // cached record, which is moved further down. An instance that is not cached keeps the value
    // of its row.
    if (ok && cacheIsNewer) {
      MIGRtpsKeyHash keyHash;
      void *cached = nullptr;
      // The cache is searched by the host-order hash, so a hash that cannot be converted fails the
      // whole change instead of falling back to a row value that may be outdated.
      if (!fetchedKeyHash(me, &keyHash)) {
        fatal(method, "instance key hash");
        ok = false;
      } else if (WriterHistoryOdbcCache_findNode(&cached, &me->instanceCache, &keyHash)) {
        next = static_cast<WriterHistoryOdbcInstance *>(cached)->nextDeadline;
      }
    }
    if (ok) {
      QEXNtpTime moved;
      WriterHistoryOdbcPlugin_recomputeNextDeadline(&moved, &next, &oldPeriod, &newPeriod);
      // The update takes the moved deadline from this parameter buffer, so it is filled before the
      // statement is executed. The select's cursor stays open meanwhile; the two are separate
      // statements.
      me->bigints.nextDeadlineParam = WriterHistoryOdbc_timeToBigint(&moved);
      ok = WriterHistoryBookkeeping_execute(cx, me->updateInstanceManualStmt, method, "update instance") == 1;
    }
    // The failures of the copy, the key hash and the update meet here, so that the cursor is
    // closed once before the caller rolls back.
    if (!ok) {
      WriterHistoryBookkeeping_closeCursor(cx, me->selectInstanceStmt, 0, method, "close cursor");
      return false;
    }
  }
  WriterHistoryBookkeeping_closeCursor(cx, me->selectInstanceStmt, 1, method, "close cursor");
  // The iteration is reset before the commit, so a failure here can still be rolled back together
  // with the updated rows.
  if (!WriterHistoryOdbcCache_resetIteration(&me->instanceCache)) {
    fatal(method, "reset instance cache iteration");
    return false;
  }
  // The cached records are changed after this call has succeeded. A failure up to this point
  // leaves them on the old period, in step with the rows that the caller rolls back.
  if (!WriterHistoryOdbcPlugin_commitIfSeparate(cx, method)) {
    return false;
  }
  void *record = nullptr;
  // Cached records get the same formula as the rows. Nothing in this loop reports a failure, so
  // the rows and the cache end up on the same period.
  while (WriterHistoryOdbcCache_getNextNode(&record, &me->instanceCache)) {
    auto *instance = static_cast<WriterHistoryOdbcInstance *>(record);
    const QEXNtpTime next = instance->nextDeadline;
    WriterHistoryOdbcPlugin_recomputeNextDeadline(&instance->nextDeadline, &next, &oldPeriod, &newPeriod);
  }
  return true;
}

// Executes a one-row query, fetches its row (none allowed) and closes its cursor. -1 on failure,
// else the number of rows fetched (0 or 1).
int selectOne(WriterHistoryOdbcHistory *me, SQLHSTMT statement, const char *method, const char *executeText,
              const char *fetchText) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (!WriterHistoryBookkeeping_execute(cx, statement, method, executeText)) {
    WriterHistoryBookkeeping_closeCursor(cx, statement, 0, method, "close cursor");
    return -1;
  }
  // The fetched values stay in the bound buffers after the cursor is closed, which is why callers
  // can read them once this function has returned.
  const int fetched = WriterHistoryBookkeeping_fetch(cx, statement, method, fetchText);
  if (fetched < 0) {
    WriterHistoryBookkeeping_closeCursor(cx, statement, 0, method, "close cursor");
    return -1;
  }
  // SQL_CLOSE discards the cursor but keeps the prepared statement, so it can be executed again at
  // the next check. A failed close counts as a failure even though a row may have been fetched.
  const SQLRETURN rc = cx->driver.SQLFreeStmt(statement, SQL_CLOSE);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, cx, 0, 1, method,
                                               "close cursor")) {
    return -1;
  }
  return fetched;
}

// The missed deadlines of a keyed history; false on a failure (logged).
bool checkKeyedDeadlines(WriterHistoryOdbcHistory *me, int32_t *missed_out, MIGRtpsKeyHash *lastKeyHash_out,
                         QEXNtpTime *minNext_out, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The expired instance is selected before the update. Once the deadlines have been moved on,
  // none of them would be found expired and the key hash to report would be lost.
  const int expired = selectOne(me, me->lastInstanceDeadlineExpiredStmt, method,
                                "execute select last instance deadline expired statement",
                                "fetch last instance with deadline expired");
  if (expired < 0) {
    return false;
  }
  // Without an expired row the update is skipped, and the missed count and key hash keep the
  // values the caller preset.
  if (expired == 1) {
    if (!fetchedKeyHash(me, lastKeyHash_out)) {
      fatal(method, "instance key hash");
      return false;
    }
    // The next deadline counts from now, not from the missed one. With a period of 10 s, a
    // deadline of 100 s and now at 135 s it becomes 145 s, so the instance counts as one miss
    // although several periods have passed.
    const QEXNtpTime next = deadlineAfter(me->now, me->property.deadlinePeriod);
    me->bigints.nextDeadlineParam = WriterHistoryOdbc_timeToBigint(&next);
    if (!WriterHistoryBookkeeping_execute(cx, me->updateNextDeadlineStmt, method, "update next deadlines")) {
      return false;
    }
    SQLLEN rows = 0;
    // The number of rows changed by the update is the number of missed deadlines. A driver may
    // report a negative count when it does not know it, which becomes 0; a count beyond 32 bits is
    // capped at INT32_MAX.
    const SQLRETURN rc = cx->driver.SQLRowCount(me->updateNextDeadlineStmt, &rows);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->updateNextDeadlineStmt,
                                                 cx, 0, 1, method, "rowcount")) {
      return false;
    }
    *missed_out = rows < 0 ? 0 : rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rows);
    if (!WriterHistoryOdbcCache_resetIteration(&me->instanceCache)) {
      fatal(method, "reset instance cache iteration");
      return false;
    }
    void *record = nullptr;
    // The cached copies of the moved rows must follow, or they would keep an expired deadline.
    // They are not added to the missed count, which already covers their rows.
    while (WriterHistoryOdbcCache_getNextNode(&record, &me->instanceCache)) {
      auto *instance = static_cast<WriterHistoryOdbcInstance *>(record);
      // Unregistered and disposed instances owe no samples and are passed over. A deadline equal
      // to now counts as missed.
      if (instance->parent.registered && !instance->disposed &&
          QEXNtpTime_compare(instance->nextDeadline, me->now) <= 0) {
        instance->nextDeadline = next;
      }
    }
  }
  // This runs whether or not anything expired, and after the update, so that the deadlines just
  // moved on are taken into account.
  const int earliest =
      selectOne(me, me->earliestDeadlineStmt, method, "select the earliest deadline", "fetch earliest deadline");
  if (earliest < 0) {
    return false;
  }
  if (!WriterHistoryOdbcPlugin_copyBigintsToInstance(me, me->odbcInstance)) {
    fatal(method, "copy instance bigints");
    return false;
  }
  // Without a row, the output keeps the infinite time set by the caller; the record then holds no
  // fresh deadline to report.
  if (earliest == 1) {
    *minNext_out = me->odbcInstance->nextDeadline;
  }
  return true;
}

}  // namespace

// Common entry of the deadline operations: it refuses a history in the error state, repairs its
// state and fixes the current time. It must succeed before anything uses me->now or runs a
// statement that depends on the time.
int32_t WriterHistoryOdbcInstances_enter(WriterHistoryOdbcHistory *hnd_in, const QEXNtpTime *now_in,
                                         const char *method) {
  if (WriterHistoryOdbc_refuseInErrorState(hnd_in, method)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (!WriterHistoryOdbc_repairState(hnd_in, method)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // A time passed by the caller takes precedence over the clock. Without either, or when the clock
  // fails, the operation is refused.
  if (now_in != nullptr) {
    hnd_in->now = *now_in;
  } else if (hnd_in->clock == nullptr || !hnd_in->clock->getTime(hnd_in->clock, &hnd_in->now)) {
    WHODBC_ERROR(method, QEX_LOG_GET_FAILURE_s, "current time");
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // The same instant is kept in two forms, one for comparisons in memory and one for the
  // statements, so that the rows and the cached records are judged against the same time.
  hnd_in->bigints.now = WriterHistoryOdbc_timeToBigint(&hnd_in->now);
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

// Moves a next deadline from one period to another while keeping the time it counts from. A next
// deadline of 110 s under a period of 10 s becomes 104 s under 4 s. Under an infinite period the
// field holds the starting time itself: 110 s becomes 100 s, and a later change to 4 s gives 104
// s. It returns 0 for a null argument, else 1.
int WriterHistoryOdbcPlugin_recomputeNextDeadline(QEXNtpTime *nextDeadline_out, const QEXNtpTime *nextDeadline_in,
                                                  const QEXNtpTime *oldPeriod_in, const QEXNtpTime *newPeriod_in) {
  WHODBC_PRECONDITION("WriterHistoryOdbcPlugin_recomputeNextDeadline",
                      nextDeadline_out == ((void *)0) || nextDeadline_in == ((void *)0) ||
                          oldPeriod_in == ((void *)0) || newPeriod_in == ((void *)0),
                      return 0);
  // The value is copied first, so the input and the output may be the same object.
  const QEXNtpTime next = *nextDeadline_in;
  const bool oldInfinite = QEXNtpTime_isInfinite(oldPeriod_in);
  const bool newInfinite = QEXNtpTime_isInfinite(newPeriod_in);
  // This case must come first. Two infinite periods would otherwise enter the next branch, which
  // would return infinite and lose the starting time the field holds.
  if (samePeriod(*oldPeriod_in, *newPeriod_in)) {
    *nextDeadline_out = next;
  } else if (oldInfinite) {
    // The next deadline held the time the deadline counts from.
    *nextDeadline_out = deadlineAfter(next, *newPeriod_in);
  } else if (newInfinite) {
    *nextDeadline_out = QEXNtpTime_subtract(next, *oldPeriod_in);
  } else if (QEXNtpTime_isInfinite(&next)) {
    *nextDeadline_out = QEXNtpTime_subtract(INFINITE_TIME, *oldPeriod_in);
  } else {
    *nextDeadline_out = QEXNtpTime_subtract(QEXNtpTime_add(next, *newPeriod_in), *oldPeriod_in);
  }
  return 1;
}

int32_t WriterHistoryOdbcPlugin_setDeadline(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                            const QEXNtpTime *deadlinePeriod_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_setDeadline";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, deadlinePeriod_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  auto *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  const int32_t entered = WriterHistoryOdbcInstances_enter(me, nullptr, METHOD);
  if (entered != ZOVA_WRITERHISTORY_RETCODE_OK) {
    return entered;
  }
  // The old period is needed to undo its share in each next deadline, so the property keeps it
  // until the instances have been moved.
  const QEXNtpTime oldPeriod = me->property.deadlinePeriod;
  const QEXNtpTime newPeriod = *deadlinePeriod_in;
  if (samePeriod(oldPeriod, newPeriod)) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  // A single-instance history has just the record in memory to move, so no statement is run here.
  if (me->property.singleInstance) {
    const QEXNtpTime next = me->odbcInstance->nextDeadline;
    WriterHistoryOdbcPlugin_recomputeNextDeadline(&me->odbcInstance->nextDeadline, &next, &oldPeriod, &newPeriod);
  } else if (!carryRowsOver(me, oldPeriod, newPeriod, METHOD)) {
    // The rollback takes back the rows already updated. The error state then makes later calls
    // fail at WriterHistoryOdbcInstances_enter instead of working on a half-changed history.
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    me->inErrorState.store(1);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  // The new period is stored last, so a failed change leaves the property on the old one.
  me->property.deadlinePeriod = newPeriod;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_checkDeadline(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineMissedCount_out,
                                              MIGRtpsKeyHash *lastInstanceKeyHash_out,
                                              QEXNtpTime *minNextDeadline_out, ZOVA_WriterHistory_Handle *history_in,
                                              const QEXNtpTime *now_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_checkDeadline";
  WHODBC_PRECONDITION(METHOD, self == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, self->classId != (2), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, deadlineMissedCount_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, lastInstanceKeyHash_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WHODBC_PRECONDITION(METHOD, minNextDeadline_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  auto *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  *deadlineMissedCount_out = 0;
  // The outputs get their "nothing missed" values before the first step that can fail, so they are
  // defined on each return below: a count of 0, a zero key hash of length 16 and an infinite next
  // deadline.
  std::memset(lastInstanceKeyHash_out, 0, sizeof *lastInstanceKeyHash_out);
  lastInstanceKeyHash_out->length = 16;
  *minNextDeadline_out = INFINITE_TIME;
  const int32_t entered = WriterHistoryOdbcInstances_enter(me, now_in, METHOD);
  if (entered != ZOVA_WRITERHISTORY_RETCODE_OK) {
    return entered;
  }
  // With an infinite period the next deadline fields hold starting times, not deadlines. Comparing
  // them with now would report misses that never happened, so the check stops here.
  if (me->instanceCount == 0 || QEXNtpTime_isInfinite(&me->property.deadlinePeriod)) {
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  if (me->property.singleInstance) {
    WriterHistoryOdbcInstance *instance = me->odbcInstance;
    // The same test as for the cached records of a keyed history, but here the record itself
    // decides and the count can be at most 1.
    if (QEXNtpTime_compare(instance->nextDeadline, me->now) <= 0 && instance->parent.registered &&
        !instance->disposed) {
      *deadlineMissedCount_out = 1;
      *lastInstanceKeyHash_out = instance->parent.keyHash;
      instance->nextDeadline = deadlineAfter(me->now, me->property.deadlinePeriod);
    }
    *minNextDeadline_out = instance->nextDeadline;
    return ZOVA_WRITERHISTORY_RETCODE_OK;
  }
  // A failure may come after some deadlines were moved on, so the history is put in the error
  // state and further operations are refused.
  if (!checkKeyedDeadlines(me, deadlineMissedCount_out, lastInstanceKeyHash_out, minNextDeadline_out, METHOD)) {
    me->inErrorState.store(1);
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}
