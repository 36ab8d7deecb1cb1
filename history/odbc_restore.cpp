// Rebuilding a database-kept writer history from its WH row and its WS/WI tables.
//
// The one-off queries run on the history's ad-hoc statement (autocommit connection) with
// SQLExecDirect; the deletions run the prepared delete statement on the manual-commit connection and
// are committed one by one, so that a deleted row stays deleted even when a later step fails.
//
// Every fetched variable-length column is checked against its bound buffer before it is used: a
// value the driver had to cut (length above the buffer, or unknown) fails the restore instead of
// being read past the buffer.
#include "history/odbc_restore.h"

#include <cstring>

#include "containers/sequence_number.h"
#include "history/bookkeeping.h"
#include "history/odbc_cache.h"
#include "history/odbc_sample.h"
#include "history/odbc_history.h"
#include "history/odbc_schema.h"
#include "history/odbc_state_statements.h"
#include "history/remote_reader_manager.h"
#include "platform/heap.h"
#include "rtps/guid.h"

namespace {

using History = WriterHistoryOdbcHistory;

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// Stands for "no sequence number": a row outside any coherent set carries it as its set's first
// number, and a property without a configured initial virtual number carries it in firstVirtualSn.
constexpr REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};

// The macro takes the address of TEMPLATE, so it has to be a message object that exists in
// storage, as the local static kRefused does. At least one argument must follow it, because the
// comma before the argument list is fixed.
#define RESTORE_LOG(METHOD, TEMPLATE, ...) \
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &(TEMPLATE), __VA_ARGS__)
#define RESTORE_WARN(METHOD, TEMPLATE, ...) \
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_WARNING, (METHOD), &(TEMPLATE), __VA_ARGS__)
#define RESTORE_FATAL(METHOD, TEMPLATE, ...) \
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &(TEMPLATE), __VA_ARGS__)
// COND names the broken case, not the required one: passing hnd_in == null with return 0 makes a
// null history end the operation with a failure.
#define RESTORE_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, (METHOD), COND, ACTION)

REDASequenceNumber snFromColumn(int64_t value) {
  REDASequenceNumber sn;
  WriterHistoryOdbc_bigintToSn(&sn, value);
  return sn;
}

// Both forms are written together, since the prepared statements take the number from the bound
// 64-bit field. Changing targetSn alone would leave a statement running on the previous number.
void setTargetSn(History *me, const REDASequenceNumber &sn) {
  me->targetSn = sn;
  me->bigints.targetSn = WriterHistoryOdbc_snToBigint(&sn);
}

// The history's own copy of the writer's crypto tokens.
void freeTokens(History *me) {
  // The pointer and the length are cleared even when nothing was held, so a second call does
  // nothing more and no reader sees a length without a buffer.
  REDABuffer &tokens = me->property.encodedCryptoTokens;
  if (tokens.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(tokens.pointer);
  }
  tokens.pointer = nullptr;
  tokens.length = 0;
}

bool isUnknown(const REDASequenceNumber &sn) { return REDASequenceNumber_compare(sn, UNKNOWN_SN) == 0; }

// The ad-hoc statement of the history and its connection.
struct Query {
  // Nothing here is owned: the statement belongs to the history and is shared by the queries of
  // every restore operation. Column and parameter bindings therefore outlive a Query, and the next
  // query has to clear the ones it does not replace.
  History *me;
  const char *method;
  WriterHistoryOdbcDatabaseConnection *cx() const { return me->connection; }
  SQLHSTMT stmt() const { return me->hStmt; }

  // With allowNoData set, the end of the rows passes as a success, which lets fetch tell it apart
  // from an error. Elsewhere it is passed as 0, so only a real success gets through.
  bool check(SQLRETURN rc, int allowNoData, const char *action) const {
    return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt(), cx(),
                                                   allowNoData, 1, method, action) != 0;
  }
  // Bound columns keep pointing at the caller's variables until they are unbound, and many of
  // those are locals of a step that has returned. Running the next query without this could let a
  // fetch write into dead stack memory.
  bool unbind() const { return check(cx()->driver.SQLFreeStmt(stmt(), SQL_UNBIND), 0, "unbind columns"); }
  void close() const { WriterHistoryBookkeeping_closeCursor(cx(), stmt(), 1, method, "close cursor"); }
  // Unlike close, a failure here reaches the caller. It is used ahead of a query, where a cursor
  // left open on the shared statement would make the next execution fail.
  bool closeChecked() const { return check(cx()->driver.SQLFreeStmt(stmt(), SQL_CLOSE), 0, "close cursor"); }
  // Formats the text (the table suffix, integers and fixed fragments only) and runs it.
  template <typename... Arguments>
  bool run(const char *action, const char *format, Arguments... arguments) const {
    // The text only has to live until SQLExecDirect returns. Bound parameters are read during that
    // call too, so they must be bound and filled before run, while result columns may be bound
    // afterwards as long as it is before the first fetch.
    char sql[WRITERHISTORY_ODBC_SQL_SIZE];
    // A text that could not be formatted stops here, so a partial statement is not sent to the
    // database.
    return WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, method, format, arguments...) &&
           check(cx()->driver.SQLExecDirect(stmt(), reinterpret_cast<SQLCHAR *>(sql), SQL_NTS), 0, action);
  }
  bool bindCol(SQLUSMALLINT number, SQLSMALLINT cType, void *buffer, SQLLEN length, SQLLEN *indicator,
               const char *action) const {
    return WriterHistoryBookkeeping_bindColumn(cx(), stmt(), number, cType, buffer, length, indicator, method,
                                               action) != 0;
  }
  bool bindParam(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, void *buffer, SQLLEN length,
                 SQLLEN *indicator, const char *action) const {
    return WriterHistoryBookkeeping_bindParameter(cx(), stmt(), number, cType, sqlType, buffer, length, indicator,
                                                  method, action) != 0;
  }
  // Calls visit() for every fetched row until the end of the rows; false at a failed fetch or
  // when visit() gives false.
  template <typename Visit>
  bool eachRow(const char *action, Visit visit) const {
    // The cursor stays open both at the normal end and when visit gives false. The caller closes
    // it after a success, and finish or the failure path of restoreSamples closes it after a
    // failure.
    for (;;) {
      const int fetched = fetch(action);
      if (fetched <= 0) {
        return fetched == 0;
      }
      if (!visit()) {
        return false;
      }
    }
  }
  // 1 a row, 0 end of data, -1 failure (the cursor is then closed without a check).
  int fetch(const char *action) const {
    SQLRETURN rc = cx()->driver.SQLFetch(stmt());
    // The end of data is allowed through the check because an empty result is normal for most
    // callers. They decide for themselves what a 0 means.
    if (!check(rc, 1, action)) {
      WriterHistoryBookkeeping_closeCursor(cx(), stmt(), 0, method, "close cursor");
      return -1;
    }
    return rc == SQL_NO_DATA ? 0 : 1;
  }
};

// Fetch on a prepared statement: 1 a row, 0 end of data, -1 failure (cursor closed unchecked).
int fetchPrepared(History *me, SQLHSTMT stmt, const char *method, const char *action) {
  // The cursor is closed here only after a failure. After a row or the end of data it stays open,
  // so the caller must close it before the statement can be executed again.
  const int r = WriterHistoryBookkeeping_fetch(me->connection, stmt, method, action);
  if (r < 0) {
    WriterHistoryBookkeeping_closeCursor(me->connection, stmt, 0, method, "close cursor");
  }
  return r;
}

// The outcome is only reported, not returned: the callers are already on their way to a failure.
// The null environment together with the connection handle limits the rollback to the
// manual-commit connection.
void rollback(History *me, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLRETURN rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_ROLLBACK);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection, cx, 0,
                                          1, method, "rollback transaction");
}

// Deletes the row of sn and commits at once; a failed deletion or commit rolls back.
bool deleteAndCommit(History *me, const REDASequenceNumber &sn, const char *method, const char *deleteAction) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The delete statement takes its key from the bound target number, so this has to come before
  // the execution. It also overwrites whatever target number the caller had set.
  setTargetSn(me, sn);
  if (!WriterHistoryBookkeeping_execute(cx, me->deleteSampleStmt, method, deleteAction)) {
    rollback(me, method);
    return false;
  }
  SQLRETURN rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection,
                                               cx, 0, 1, method, "commit transaction")) {
    rollback(me, method);
    return false;
  }
  // The count follows only after the commit has succeeded, so a deletion that was rolled back is
  // still counted. pruneSamples computes its excess from this field and depends on that. The guard
  // keeps it from going below 0.
  if (me->sampleCount > 0) {
    --me->sampleCount;
  }
  return true;
}

// The sequence number the last fetch of a sample statement left in the row buffer.
bool fetchedSn(History *me, REDASequenceNumber *sn, const char *method) {
  // The driver delivers the number as a 64-bit column value; the copy turns it into the sequence
  // number of the row sample. Without it parent.sn would still be the one of an earlier row.
  if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    return false;
  }
  *sn = me->odbcSample->parent.sn;
  return true;
}

// Runs a prepared oldest-first statement and deletes up to *excess of its rows, one by one (fewer
// when the rows run out).
bool deleteOldestRows(History *me, SQLHSTMT stmt, int64_t *excess, const char *method, const char *selectAction,
                      const char *fetchAction) {
  // The excess is both input and output, so a caller can chain two passes. With 10 samples and a
  // limit of 6 it starts at 4; if the first statement yields 3 rows, it comes back as 1 and the
  // second statement deletes only one more.
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (!WriterHistoryBookkeeping_execute(cx, stmt, method, selectAction)) {
    return false;
  }
  // The count is tested before the fetch, so an excess of 0 reads no row and the loop ends with
  // the cursor still open for the close below.
  while (*excess > 0) {
    const int row = fetchPrepared(me, stmt, method, fetchAction);
    if (row < 0) {
      return false;
    }
    if (row == 0) {
      break;
    }
    // The number is copied out of the shared row buffer before anything is deleted, so the
    // deletion does not depend on what the buffers hold afterwards.
    REDASequenceNumber sn;
    if (!fetchedSn(me, &sn, method) || !deleteAndCommit(me, sn, method, "delete sample")) {
      WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, method, "close cursor");
      return false;
    }
    // Only a committed deletion lowers the excess, so after a failure it still tells how many rows
    // were left to remove.
    --*excess;
  }
  WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, method, "close cursor");
  return true;
}

// Next deadline = now + period, the fractions carried into the seconds; infinite when either is
// infinite or the sum lies beyond the largest time.
QEXNtpTime nextDeadline(const QEXNtpTime &now, const QEXNtpTime &period) {
  constexpr QEXNtpTime kInfinite = {0x7FFFFFFF, 0xFFFFFFFFu};
  if (QEXNtpTime_isInfinite(&now) || QEXNtpTime_isInfinite(&period)) {
    return kInfinite;
  }
  // The sum is made in 64 bits so that the carry survives. For 10 s plus half a second and a
  // period of 2 s plus half a second, the fractions 0x80000000 + 0x80000000 give 0x100000000: the
  // shift adds 1, and the result is 13 s with fraction 0.
  const uint64_t fraction = static_cast<uint64_t>(now.frac) + period.frac;
  const int64_t seconds = static_cast<int64_t>(now.sec) + period.sec + static_cast<int64_t>(fraction >> 32);
  // The largest seconds value itself is already given to the infinite time, so a finite result
  // stays below it and the narrowing cast cannot overflow.
  if (seconds >= 0x7FFFFFFF) {
    return kInfinite;
  }
  return QEXNtpTime{static_cast<int32_t>(seconds), static_cast<uint32_t>(fraction)};
}

// The end of an operation: after a failure the ad-hoc cursor is closed and the open transaction
// rolled back. 1 for success, 0 for failure.
int finish(History *me, bool ok, const char *method) {
  // The rollback reaches only work that is still open. Rows that deleteAndCommit has removed stay
  // removed, and so do the updates made on the autocommit connection.
  if (!ok) {
    WriterHistoryBookkeeping_closeCursor(me->connection, me->hStmt, 0, method, "close cursor");
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
  }
  return ok ? 1 : 0;
}

}  // namespace

// Works in two queries: the first reads the stored length, the second reads the bytes into a
// buffer of exactly that size. On success the history owns the new buffer, or holds none when the
// length is 0; on failure it holds none either, since the earlier tokens are dropped too.
int WriterHistoryOdbcRestore_restoreCryptoTokens(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcRestore_restoreCryptoTokens";
  RESTORE_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  History *me = hnd_in;
  Query q{me, METHOD};
  SQLINTEGER length = 0;
  SQLLEN lengthIndicator = 0;
  SQLLEN tokensIndicator = 0;
  bool ok = false;
  do {
    if (!q.unbind() ||
        !q.run("select crypto tokens length", "SELECT crypto_tokens_length FROM WH WHERE id='%s'", me->tableSuffix) ||
        !q.bindCol(1, SQL_C_SLONG, &length, 0, &lengthIndicator, "bind crypto_tokens_length column")) {
      break;
    }
    const int row = q.fetch("fetch crypto_tokens_length");
    if (row < 0) {
      break;
    }
    q.close();
    // For a NULL column the driver sets only the indicator and leaves the variable untouched, so
    // the length is set to 0 explicitly. A missing WH row is treated the same way: there are no
    // tokens.
    if (row == 0 || lengthIndicator == SQL_NULL_DATA) {
      length = 0;
    }
    // The length comes from the database and decides an allocation, so it is limited before use. A
    // negative value would otherwise turn into a huge size in the cast below.
    if (length < 0 || length > WRITERHISTORY_ODBC_CRYPTO_TOKENS_MAX_LENGTH) {
      static const QEXLogMessage kRefused = {0, "stored crypto tokens length %d refused (0 to %d)\n"};
      RESTORE_LOG(METHOD, kRefused, static_cast<int>(length), WRITERHISTORY_ODBC_CRYPTO_TOKENS_MAX_LENGTH);
      break;
    }
    freeTokens(me);
    // Having no tokens is a success. The first query's cursor is already closed, so returning
    // directly leaves nothing to clean up.
    if (length == 0) {
      return 1;
    }
    char *tokens = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(reinterpret_cast<void **>(&tokens), static_cast<size_t>(length), 1) ==
        nullptr) {
      RESTORE_LOG(METHOD, QEXOsapiHeap_LOG_NO_SPACE_ALIGNED_dd, static_cast<int>(length), 1);
      break;
    }
    // Bytes that the fetch does not fill then read as zero instead of as old heap contents.
    std::memset(tokens, 0, static_cast<size_t>(length));
    // The buffer is handed to the history before the second query, so that each later failure can
    // release it through freeTokens below.
    me->property.encodedCryptoTokens.pointer = tokens;
    me->property.encodedCryptoTokens.length = length;
    if (!q.unbind() || !q.run("select crypto tokens", "SELECT crypto_tokens FROM WH WHERE id='%s'", me->tableSuffix) ||
        !q.bindCol(1, SQL_C_BINARY, tokens, length, &tokensIndicator, "bind crypto_tokens column")) {
      break;
    }
    const int tokenRow = q.fetch("fetch crypto_tokens");
    if (tokenRow < 0) {
      break;
    }
    q.close();
    // The buffer has the size the first query reported. If the value is longer by now, the driver
    // cuts it, and this check refuses the cut tokens.
    if (tokenRow == 1 && !WriterHistoryOdbc_checkFetchedLength(tokensIndicator, length, "crypto_tokens")) {
      break;
    }
    ok = true;
  } while (false);
  if (!ok) {
    freeTokens(me);
  }
  return finish(me, ok, METHOD);
}

// Checks the stored settings, then the number of instance rows, and only then changes the table. A
// refused restore therefore leaves the WI rows as they were.
int WriterHistoryOdbcRestore_restoreInstances(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcRestore_restoreInstances";
  RESTORE_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  RESTORE_PRECONDITION(METHOD, hnd_in->property.singleInstance, return 0);
  History *me = hnd_in;
  Query q{me, METHOD};
  bool ok = false;
  do {
    SQLINTEGER kind = 0;
    SQLINTEGER scope = 0;
    if (!q.unbind() ||
        !q.run("source destination order with instance scope check",
               "SELECT source_dst_order_kind,source_dst_order_scope FROM WH WHERE id='%s'", me->tableSuffix) ||
        !q.bindCol(1, SQL_C_LONG, &kind, 0, nullptr, "bind destOrderKind column") ||
        !q.bindCol(2, SQL_C_LONG, &scope, 0, nullptr, "bind destOrderScope column")) {
      break;
    }
    const int row = q.fetch("fetch destination order qos");
    if (row < 0) {
      break;
    }
    q.close();
    // Only this pairing is refused: kind 1 with scope 0 in the WH row against kind 1 with scope 1
    // in the property. Other combinations go on, and without a WH row there is nothing to compare.
    if (row == 1 && kind == 1 && scope == 0 && me->property.destinationOrderBySourceTimestamp == 1 &&
        me->property.destinationOrderScope == 1) {
      RESTORE_LOG(METHOD, QEX_LOG_ANY_s,
                  "Inconsistent Destination Order QoS policy. Attempt to restore persisted data using source "
                  "timestamp kind and instance scope destination order with source timestamp kind and topic scope "
                  "destination order.");
      break;
    }
    SQLUINTEGER count = 0;
    if (!q.unbind() || !q.run("count number of instances", "SELECT COUNT(*) FROM WI%s", me->tableSuffix) ||
        !q.bindCol(1, SQL_C_ULONG, &count, 0, nullptr, "bind instanceCount column")) {
      break;
    }
    if (q.fetch("fetch number of instances") < 0) {
      break;
    }
    q.close();
    me->instanceCount = static_cast<int32_t>(count);
    const int32_t maxInstances = me->property.instanceCount.maximalCount;
    // A limit of -1 means unlimited. Instances are not trimmed as samples are: 5 rows with a limit
    // of 4 fail the restore. The test for values above the signed range comes first, because such
    // a count would turn negative in the cast and slip under the limit.
    if (maxInstances != -1 && (count > 0x7FFFFFFFu || maxInstances < static_cast<int32_t>(count))) {
      RESTORE_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "more instances present than allowed by maxInstances on restore");
      break;
    }
    if (!QEXNtpTime_isInfinite(&me->property.deadlinePeriod)) {
      QEXNtpTime now{};
      if (!me->clock->getTime(me->clock, &now)) {
        RESTORE_LOG(METHOD, QEX_LOG_GET_FAILURE_s, "current time");
        break;
      }
      // One deadline is computed for all rows, counted from the present time. The stored ones were
      // set during an earlier run and could have passed already.
      const QEXNtpTime deadline = nextDeadline(now, me->property.deadlinePeriod);
      me->odbcInstance->nextDeadline = deadline;
      // The parameter is bound to a field of the history and must hold its value before run
      // executes the statement.
      me->bigints.nextDeadlineParam = WriterHistoryOdbc_timeToBigint(&deadline);
      if (!q.unbind() ||
          !q.bindParam(1, SQL_C_SBIGINT, SQL_BIGINT, &me->bigints.nextDeadlineParam, 0, nullptr,
                       "bind next_deadline parameter") ||
          !q.run("select last instance sample", "UPDATE WI%s SET next_deadline = ?", me->tableSuffix)) {
        // Parameter bindings stay on the shared statement like column bindings do, so they are
        // removed on the failure path as well as after a success. A later query would otherwise
        // run with this one still attached.
        q.check(me->connection->driver.SQLFreeStmt(q.stmt(), SQL_RESET_PARAMS), 0, "reset parameters");
        break;
      }
      if (!q.check(me->connection->driver.SQLFreeStmt(q.stmt(), SQL_RESET_PARAMS), 0, "reset parameters")) {
        break;
      }
    }
    // Whatever the last run left in the rows, each instance starts again as neither disposed nor
    // alive. The update commits by itself, so a failure in a later operation does not bring the
    // old states back.
    if (!q.run("select last instance sample", "UPDATE WI%s SET dispose = 0, alive = 0", me->tableSuffix)) {
      break;
    }
    ok = true;
  } while (false);
  return finish(me, ok, METHOD);
}

// Relies on sampleCount matching the table, which countSamples sets up and deleteAndCommit
// maintains. The limit has to be a real number: callers test for the unlimited value -1 first,
// since here it would count as a limit below zero and ask for every row to go.
int WriterHistoryOdbcRestore_pruneSamples(WriterHistoryOdbcHistory *hnd_in, int32_t maxSamples_in,
                                          int keepIfPossibleFirst_in) {
  const char *const METHOD = "WriterHistoryOdbcRestore_pruneSamples";
  RESTORE_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  History *me = hnd_in;
  // Computed in 64 bits, so that no pair of 32-bit values can overflow the subtraction.
  int64_t excess = static_cast<int64_t>(me->sampleCount) - maxSamples_in;
  if (keepIfPossibleFirst_in && excess > 0 &&
      !deleteOldestRows(me, me->findOldestKeepIfPossibleSampleStmt, &excess, METHOD, "select oldest samples",
                        "fetch sample")) {
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return 0;
  }
  // Covers both a history that fitted from the start and one that the first pass has trimmed far
  // enough. The warning below is thus given only when ordinary samples have to go.
  if (excess <= 0) {
    return 1;
  }
  RESTORE_WARN(METHOD, QEX_LOG_ANY_FAILURE_s, "pruning samples to fit maximum number of samples");
  // Deletions of the first pass leave the last deleted number in the target field. It is set back
  // to zero before the next statement is executed, so that the second pass does not inherit it.
  const REDASequenceNumber zero = {0, 0};
  setTargetSn(me, zero);
  if (!deleteOldestRows(me, me->selectSampleStmt, &excess, METHOD, "select oldest samples", "fetch sample")) {
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return 0;
  }
  return 1;
}

// The group query on the ad-hoc statement returns only the instances above the limit. For each of
// them the prepared statements delete the surplus while the group cursor stays open on its own
// statement, and the cursor then moves on to the next instance.
int WriterHistoryOdbcRestore_pruneInstanceSamples(WriterHistoryOdbcHistory *hnd_in, int32_t maxInstanceSamples_in,
                                                  int keepIfPossibleFirst_in) {
  const char *const METHOD = "WriterHistoryOdbcRestore_pruneInstanceSamples";
  RESTORE_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  RESTORE_PRECONDITION(METHOD, hnd_in->property.singleInstance, return 0);
  // A negative limit means there is none, so nothing is read or deleted.
  if (maxInstanceSamples_in < 0) {
    return 1;
  }
  History *me = hnd_in;
  Query q{me, METHOD};
  // The groups are read whole before any deletion: the per-instance statements reuse the key-hash
  // buffer that the group query fills, and a cursor of the ad-hoc statement stays open meanwhile.
  SQLINTEGER maxParam = maxInstanceSamples_in;
  // The group query writes into these locals and not into the history's buffers, so the deletions
  // made for one instance cannot disturb the key and count of its group row.
  MIGRtpsKeyHash keyHash;
  SQLLEN keyHashIndicator = 0;
  SQLINTEGER count = 0;
  bool ok = false;
  bool warned = false;
  do {
    if (!q.unbind() ||
        !q.bindParam(1, SQL_C_SLONG, SQL_INTEGER, &maxParam, 0, nullptr, "bind max_instance_samples parameter") ||
        !q.run("count number of instances",
               "SELECT instance_key_hash,COUNT(*) FROM WS%s GROUP BY instance_key_hash HAVING COUNT(*) > ?",
               me->tableSuffix) ||
        !q.bindCol(1, SQL_C_BINARY, &keyHash, sizeof keyHash, &keyHashIndicator, "bind instance_key_hash_1 column") ||
        !q.bindCol(2, SQL_C_SLONG, &count, 0, nullptr, "bind num_instance_samples column")) {
      break;
    }
    // One instance with too many samples: its durably acknowledged samples first, then the oldest.
    const bool pruned = q.eachRow("fetch instance key with too many samples", [&] {
      if (!WriterHistoryOdbc_checkFetchedLength(keyHashIndicator, sizeof keyHash, "instance_key_hash")) {
        return false;
      }
      // With a limit of 3 and a group of 5 the excess is 2, and the rows with the two oldest
      // samples go. The count comes from the group row and not from sampleCount, which covers all
      // instances together.
      int64_t excess = static_cast<int64_t>(count) - maxInstanceSamples_in;
      // The per-instance statements select by this buffer, so the key must be in place before
      // deleteOldestRows executes one of them.
      me->keyHashBuffer = keyHash;
      if (keepIfPossibleFirst_in && excess > 0 &&
          !deleteOldestRows(me, me->findOldestKeepIfPossibleInstanceSampleStmt, &excess, METHOD,
                            "select oldest KEEP_IF_POSSIBLE instance samples", "fetch KEEP_IF_POSSIBLE sample")) {
        return false;
      }
      if (excess <= 0) {
        return true;
      }
      // The warning is given once per call, however many instances lose samples.
      if (!warned) {
        RESTORE_WARN(METHOD, QEX_LOG_ANY_FAILURE_s,
                     "pruning samples to fit history depth and maximum number of samples per instance");
        warned = true;
      }
      // The key is put back before the second statement is executed, since the first pass also
      // worked with the shared row buffers.
      me->keyHashBuffer = keyHash;
      return deleteOldestRows(me, me->findOldestInstanceSampleStmt, &excess, METHOD, "select oldest instance samples",
                              "fetch sample");
    });
    if (!pruned) {
      break;
    }
    q.close();
    if (!q.check(me->connection->driver.SQLFreeStmt(q.stmt(), SQL_RESET_PARAMS), 0, "reset parameters")) {
      break;
    }
    ok = true;
  } while (false);
  if (!ok) {
    // The result is ignored because the operation has failed already. What matters is that
    // maxParam, a local, does not stay bound to the shared statement after the return.
    me->connection->driver.SQLFreeStmt(me->hStmt, SQL_RESET_PARAMS);
  }
  return finish(me, ok, METHOD);
}

namespace {

// The next sequence number after stored ones up to highest: the configured initial virtual sequence
// number only when it lies above them (a lower one would give the next sample an existing key).
REDASequenceNumber nextSnAfter(History *me, const REDASequenceNumber &highest, const char *method) {
  const REDASequenceNumber &initial = me->property.firstVirtualSn;
  // With 7 as the highest stored number, an initial number of 100 gives 100, while 5 or 7 gives 8
  // with the warning. Without a configured initial number the result is 8 and no warning.
  if (!isUnknown(initial) && REDASequenceNumber_compare(initial, highest) > 0) {
    return initial;
  }
  if (!isUnknown(initial)) {
    RESTORE_WARN(method, QEX_LOG_ANY_s,
                 "initial_virtual_sequence_number QoS setting cannot be set. Samples having greater or equal "
                 "sequence number have been restored.");
  }
  return REDASequenceNumber_plusOne(highest);
}

// Step of the restore: the row count of WS.
bool countSamples(const Query &q) {
  History *me = q.me;
  SQLUINTEGER count = 0;
  if (!q.unbind() || !q.closeChecked() ||
      !q.bindCol(1, SQL_C_ULONG, &count, 0, nullptr, "bind sampleCount column") ||
      !q.run("count number of samples", "SELECT COUNT(*) FROM WS%s", me->tableSuffix)) {
    return false;
  }
  const int row = q.fetch("fetch number of samples");
  if (row < 0) {
    return false;
  }
  q.close();
  // sampleCount is a signed 32-bit field, so a larger row count is refused here instead of turning
  // negative and passing as a history that needs no trimming.
  if (count > 0x7FFFFFFFu) {
    RESTORE_LOG(q.method, QEX_LOG_ANY_FAILURE_s, "count number of samples");
    return false;
  }
  me->sampleCount = row == 1 ? static_cast<int32_t>(count) : 0;
  return true;
}

// An empty sample table: the sequence numbers go on after the WH row's last one.
bool restoreFromWhRow(const Query &q) {
  History *me = q.me;
  if (!q.unbind() ||
      !q.run("select the last available sn", "SELECT last_available_sn,last_source_timestamp FROM WH WHERE id='%s'",
             me->tableSuffix) ||
      !q.bindCol(1, SQL_C_SBIGINT, &me->bigints.lastAvailableSnColumn, 0, nullptr, "bind last_available_sn column") ||
      !q.bindCol(2, SQL_C_SBIGINT, &me->bigints.lastSourceTimestampColumn, 0, nullptr, "bind last_source_timestamp column")) {
    return false;
  }
  if (q.fetch("fetch the last available sn") < 0) {
    return false;
  }
  q.close();
  if (!WriterHistoryOdbcPlugin_copyBigintsToWh(me)) {
    RESTORE_FATAL(q.method, QEX_LOG_ANY_FAILURE_s, "copy WH bigints");
    return false;
  }
  // With no samples stored, the first available and the oldest candidate number equal the next
  // one, which describes an empty range. The next sample to be written becomes the first
  // available.
  me->nextSn = nextSnAfter(me, me->lastAvailableSn, q.method);
  me->firstAvailableSn = me->nextSn;
  me->oldestCandidateSn = me->nextSn;
  me->pendingEndCoherencySample = nullptr;
  return true;
}

// Every stored sample counts as acknowledged by the protocol and the applications; the highest one
// sets the next sequence number.
bool resetAndReadHighest(const Query &q) {
  History *me = q.me;
  // The WHERE clause leaves rows that already have both marks alone, so a repeated restore does
  // not rewrite the whole table.
  if (!q.unbind() ||
      !q.run("reset samplestate", "UPDATE WS%s SET sample_state=%d, is_appack=1 WHERE sample_state!=%d or is_appack=0",
             me->tableSuffix, ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE,
             ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE)) {
    return false;
  }
  // Sorting downwards makes the first row the highest one, so a single fetch is enough. The
  // timestamp read is that of the row with the highest number, which need not be the latest
  // timestamp in the table.
  if (!q.unbind() ||
      !q.run("select last sn and timestamp", "SELECT sn,source_timestamp FROM WS%s ORDER BY sn DESC",
             me->tableSuffix) ||
      !q.bindCol(1, SQL_C_SBIGINT, &me->bigints.sampleColumns.sn, 0, nullptr, "bind sn column") ||
      !q.bindCol(2, SQL_C_SBIGINT, &me->bigints.sampleColumns.sourceTimestamp, 0, nullptr, "bind source_timestamp column")) {
    return false;
  }
  const int row = q.fetch("fetch last sn and timestamp");
  if (row < 0) {
    return false;
  }
  q.close();
  if (row == 0) {
    // Emptied between the count and this read: nothing else writes these tables.
    RESTORE_LOG(q.method, QEX_LOG_ANY_FAILURE_s, "fetch last sn and timestamp");
    return false;
  }
  if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    RESTORE_FATAL(q.method, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    return false;
  }
  WriterHistoryOdbc_bigintToTime(&me->lastSourceTimestamp, me->bigints.sampleColumns.sourceTimestamp);
  // This is taken before unfinished sets and surplus samples are deleted. If 6 and 7 are the last
  // rows and are then removed, the next sample still gets 8, so their numbers are not given out
  // again.
  me->nextSn = nextSnAfter(me, snFromColumn(me->bigints.sampleColumns.sn), q.method);
  // The deletions that follow can remove the lowest rows, so no first number is fixed yet. It is
  // marked as unknown instead of being guessed from the present rows.
  me->firstAvailableSn = UNKNOWN_SN;
  me->oldestCandidateSn = UNKNOWN_SN;
  me->nonReclaimableSampleCount = -1;
  me->inconsistentState = 1;
  return true;
}

// Deletes the members of a coherent set that has no end-of-set row after them (the writer stopped
// inside the set), from the highest sequence number down, and sets the last available one.
bool dropUnfinishedCoherentSet(const Query &q) {
  History *me = q.me;
  SQLINTEGER kind = 0;
  if (!q.unbind() ||
      !q.run("select last samples", "SELECT sn, kind, set_first_sn FROM WS%s ORDER BY sn DESC", me->tableSuffix) ||
      !q.bindCol(1, SQL_C_SBIGINT, &me->bigints.sampleColumns.sn, 0, nullptr, "bind sn column") ||
      !q.bindCol(2, SQL_C_SLONG, &kind, 0, nullptr, "bind kind column") ||
      !q.bindCol(3, SQL_C_SBIGINT, &me->bigints.sampleColumns.setFirstSn, 0, nullptr, "bind setFirstSn column")) {
    return false;
  }
  bool stopped = false;
  REDASequenceNumber stopSn = UNKNOWN_SN;
  // Take rows 5 (outside any set), 6 and 7 (members of a set starting at 6) with no end row. 7 and
  // 6 are deleted, 5 stops the walk, and lastAvailableSn becomes 5. If the top row is an
  // end-of-set row, the walk stops at once and nothing is deleted.
  for (;;) {
    const int row = q.fetch("fetch last sample");
    if (row < 0) {
      return false;
    }
    if (row == 0) {
      break;
    }
    const REDASequenceNumber sn = snFromColumn(me->bigints.sampleColumns.sn);
    const REDASequenceNumber setFirst = snFromColumn(me->bigints.sampleColumns.setFirstSn);
    if (kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE || isUnknown(setFirst)) {
      stopped = true;
      stopSn = sn;
      break;
    }
    if (!deleteAndCommit(me, sn, q.method, "delete last sample (unfinished coherent change)")) {
      WriterHistoryBookkeeping_closeCursor(me->connection, me->hStmt, 0, q.method, "close cursor");
      return false;
    }
  }
  q.close();
  if (stopped) {
    me->lastAvailableSn = stopSn;
  } else {
    // Each row belonged to the unfinished set, so the table is now empty. The last available
    // number is then the one before the next, which keeps the two fields adjacent.
    me->lastAvailableSn = me->nextSn;
    REDASequenceNumber_minusminus(&me->lastAvailableSn);
  }
  return true;
}

// Trims the stored samples to the writer's depth and resource limits.
bool pruneToLimits(History *me, const char *method) {
  // The total limit comes last so that it counts only what the narrower limits left. With A
  // holding 1 to 5, B holding 6 to 10, a depth of 3 and a total of 5, the depth leaves 3, 4, 5 and
  // 8, 9, 10, and the total removes just 3. The other way round, A would lose everything and only
  // three samples would remain.
  const ZOVA_WriterHistory_Property &p = me->property;
  const bool single = p.singleInstance != 0;
  if (p.historyKind == 0) {
    // A history without keys behaves as one instance, so the depth and the per-instance limit
    // apply to the whole table.
    const int ok = single ? WriterHistoryOdbcRestore_pruneSamples(me, p.historyDepth, 0)
                          : WriterHistoryOdbcRestore_pruneInstanceSamples(me, p.historyDepth, 0);
    if (!ok) {
      RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "prune instance samples to fit history depth");
      return false;
    }
  }
  if (p.maxSamplesPerInstance != -1) {
    const int ok = single ? WriterHistoryOdbcRestore_pruneSamples(me, p.maxSamplesPerInstance, 1)
                          : WriterHistoryOdbcRestore_pruneInstanceSamples(me, p.maxSamplesPerInstance, 1);
    if (!ok) {
      RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s,
                    "prune instance samples to fit maximum number of samples per instance");
      return false;
    }
  }
  if (p.sampleCount.maximalCount != -1 && !WriterHistoryOdbcRestore_pruneSamples(me, p.sampleCount.maximalCount, 1)) {
    RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "prune samples");
    return false;
  }
  return true;
}

}  // namespace

namespace {

// The stored end-of-coherent-set sample, cached and kept as the pending one (the first such row the
// database returns).
bool restorePendingEndCoherency(const Query &q) {
  History *me = q.me;
  // The ad-hoc query finds only the number. The prepared find statement then reads the complete
  // row into the history's row buffers, from which the cached sample is made.
  if (!q.unbind() ||
      !q.run("select end coherency sn", "SELECT sn  FROM WS%s WHERE kind=%d", me->tableSuffix,
             static_cast<int>(ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE)) ||
      !q.bindCol(1, SQL_C_SBIGINT, &me->bigints.sampleColumns.sn, 0, nullptr, "bind sn column")) {
    return false;
  }
  const int row = q.fetch("fetch end coherency sn");
  if (row < 0) {
    return false;
  }
  q.close();
  // Cleared before the outcome is known, so that a failure further down does not make
  // restoreSamples remove a node this step never added.
  me->pendingEndCoherencySample = nullptr;
  if (row == 0) {
    return true;
  }
  setTargetSn(me, snFromColumn(me->bigints.sampleColumns.sn));
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (!WriterHistoryBookkeeping_execute(cx, me->findSampleStmt, q.method, "select end coherency sn")) {
    return false;
  }
  const int sampleRow = fetchPrepared(me, me->findSampleStmt, q.method, "fetch end coherency sample");
  if (sampleRow < 0) {
    return false;
  }
  WriterHistoryBookkeeping_closeCursor(cx, me->findSampleStmt, 1, q.method, "close cursor");
  if (sampleRow == 0) {
    // The row went away between the two reads: nothing is pending.
    return true;
  }
  if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, me->odbcSample)) {
    RESTORE_FATAL(q.method, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    return false;
  }
  WriterHistoryOdbcSample *sample = nullptr;
  if (WriterHistoryOdbcPlugin_sampleCacheAdd(&sample, me, 0, nullptr, nullptr, nullptr,
                                             ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, 0, 0, nullptr,
                                             nullptr) != ZOVA_WRITERHISTORY_RETCODE_OK ||
      sample == nullptr) {
    RESTORE_FATAL(q.method, QEX_LOG_ANY_FAILURE_s, "add sample to cache");
    return false;
  }
  // From here on the sample sits in the cache. If a later step fails, restoreSamples takes it out
  // again.
  me->pendingEndCoherencySample = sample;
  return true;
}

// In-memory state, keyed history: every instance row into the instance cache (unlimited in this
// mode), its sample count recounted by the sample walk.
bool loadInstances(History *me, const char *method, bool *cursorOpen) {
  // cursorOpen tells the caller whether it has to close the instance cursor. It is true when a row
  // could not be copied or cached, but false after a failed fetch, because fetchPrepared has
  // closed the cursor by then.
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (!WriterHistoryBookkeeping_execute(cx, me->getInstancesStmt, method, "execute select instances statement")) {
    return false;
  }
  *cursorOpen = true;
  for (;;) {
    const int row = fetchPrepared(me, me->getInstancesStmt, method, "fetch instance");
    if (row < 0) {
      *cursorOpen = false;
      return false;
    }
    if (row == 0) {
      break;
    }
    if (!WriterHistoryOdbcPlugin_copyBigintsToInstance(me, me->odbcInstance)) {
      RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "copy instance bigints");
      return false;
    }
    WriterHistoryOdbcInstance *instance = nullptr;
    if (WriterHistoryOdbcPlugin_instanceCacheAdd(&instance, me, 0, nullptr, nullptr, 0) !=
            ZOVA_WRITERHISTORY_RETCODE_OK ||
        instance == nullptr) {
      RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "add instance to cache");
      return false;
    }
    // restoreSampleInfo adds one for each stored sample it links, so a count kept from the row
    // would be doubled.
    instance->sampleCount = 0;
  }
  *cursorOpen = false;
  WriterHistoryBookkeeping_closeCursor(cx, me->getInstancesStmt, 1, method, "close cursor");
  return true;
}

// A node can sit in one list at a time, so it leaves its present list before it is added. That
// list may be the target itself, in which case the node just moves to its end.
void moveToBack(REDAInlineList *list, WriterHistoryOdbcNode *node, void *owner) {
  if (node->node.inlineList != nullptr) {
    REDAInlineList_removeNodeEA(node->node.inlineList, &node->node);
  }
  node->owner = owner;
  REDAInlineList_addNodeToBackEA(list, &node->node);
}

// One stored sample of the in-memory walk (the row is in the sample row and the read-side values).
bool restoreSampleInfo(History *me, const char *method) {
  // Runs once per row, in ascending sequence order. It builds an entry, appends it to the
  // history's sample list, registers it with the virtual writers and finally links it to its
  // instance. The order of the rows thus becomes the order of the lists.
  WriterHistoryOdbcSample *row = me->odbcSample;
  const bool keyed = me->property.singleInstance == 0;
  const bool endOfSet = row->parent.kind == ZOVA_WRITERHISTORY_END_COHERENCY_SAMPLE;
  MIGRtpsKeyHash keyHash = {};
  if (!WriterHistoryOdbc_checkFetchedLength(me->indicators.columns.virtualGuid, WRITERHISTORY_ODBC_GUID_BOUND_LENGTH,
                                            "virtual_guid")) {
    return false;
  }
  if (keyed && !endOfSet) {
    // The row's instance is found by its key hash: a cut, missing or over-long one places it nowhere.
    if (!WriterHistoryOdbc_checkFetchedLength(me->indicators.columns.instanceKeyHash,
                                              WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH, "instance_key_hash") ||
        me->indicators.columns.instanceKeyHash != WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH ||
        !WriterHistoryOdbc_keyHashToHostOrder(&keyHash, &row->parent.keyHash)) {
      RESTORE_LOG(method, QEX_LOG_ANY_s, "stored sample with an invalid instance key hash refused");
      return false;
    }
  }
  WriterHistoryOdbcSampleInfo *entry = nullptr;
  if (endOfSet) {
    // One embedded entry serves the end-of-set rows: a later one takes it over.
    entry = &me->embeddedSampleInfo;
    // The embedded entry has to leave the list before the memset below. Clearing its links while
    // its neighbours still point at it would break the list.
    if (entry->listNode.node.inlineList != nullptr) {
      REDAInlineList_removeNodeEA(entry->listNode.node.inlineList, &entry->listNode.node);
    }
  } else {
    entry = static_cast<WriterHistoryOdbcSampleInfo *>(REDAFastBufferPool_getBuffer(me->sampleInfoPool));
    if (entry == nullptr) {
      RESTORE_FATAL(method, QEX_LOG_GET_FAILURE_s, "instance sample info");
      return false;
    }
  }
  std::memset(static_cast<void *>(entry), 0, sizeof *entry);
  if (!WriterHistoryOdbcPlugin_copyBigintsToSample(me, row)) {
    RESTORE_FATAL(method, QEX_LOG_ANY_FAILURE_s, "copy sample bigints");
    // The entry is in no list yet, so it can go straight back to the pool. The embedded one does
    // not come from the pool and must not be returned there.
    if (!endOfSet) {
      REDAFastBufferPool_returnBuffer(me->sampleInfoPool, entry);
    }
    return false;
  }
  entry->sn = row->parent.sn;
  entry->kind = row->parent.kind;
  entry->writerTimestamp = row->parent.receptionTime;
  // A row without a virtual GUID counts as the writer's own sample. A stored GUID is in network
  // order and is converted before it is compared.
  MIGRtpsGuid writerGuid = me->virtualGuid;
  if (me->indicators.columns.virtualGuid != SQL_NULL_DATA) {
    MIGRtpsGuid_toHostOrder(&writerGuid, &row->virtualWriterGuid);
  }
  entry->listNode.owner = entry;
  REDAInlineList_addNodeToBackEA(&me->sampleInfoList, &entry->listNode.node);
  // Each sample is registered under the writer's own GUID with its own number. A sample that came
  // from another virtual writer is registered a second time: a row with sn 12 and virtual_sn 4
  // counts as 12 for the own writer and as 4 for the original one.
  if (me->virtualWriterList != nullptr) {
    if (!WriterHistoryVirtualWriterList_addVirtualSample(me->virtualWriterList, &entry->virtualSample, &entry->sn,
                                                         &entry->sn, &me->virtualGuid, 1, 1, entry)) {
      RESTORE_FATAL(method, QEX_LOG_ADD_FAILURE_s, "virtual sample");
    }
    if (MIGRtpsGuid_compare(&writerGuid, &me->virtualGuid) != 0) {
      if (!WriterHistoryVirtualWriterList_addVirtualSample(me->virtualWriterList, &entry->originalVirtualSample,
                                                           &entry->sn, &row->parent.virtualSn, &writerGuid, 1, 1,
                                                           entry)) {
        RESTORE_FATAL(method, QEX_LOG_ADD_FAILURE_s, "virtual sample");
      }
    } else if (me->remoteReaderManager != nullptr) {
      me->remoteReaderManager->skipOwnVirtualWriter = 0;
    }
  }
  // An end-of-set row marks the end of a set and belongs to no instance, so it is neither linked
  // to one nor counted.
  if (endOfSet) {
    return true;
  }
  WriterHistoryOdbcInstance *instance = nullptr;
  if (!keyed) {
    instance = me->odbcInstance;
  } else if (WriterHistoryOdbcPlugin_instancePresent(&instance, me, &keyHash) != ZOVA_WRITERHISTORY_RETCODE_OK ||
             instance == nullptr) {
    RESTORE_FATAL(method, QEX_LOG_ADD_FAILURE_s, "instance");
    return false;
  }
  entry->instance = instance;
  entry->instanceNode.owner = entry;
  REDAInlineList_addNodeToBackEA(&instance->sampleInfoList, &entry->instanceNode.node);
  if (keyed) {
    // Each sample moves its instance to the back of the list for its state, so instances end up
    // ordered by their latest sample. For samples 1 of A, 2 of B and 3 of A the list reads B, A,
    // with the longest unwritten instance in front.
    ++instance->sampleCount;
    REDAInlineList *list = !instance->parent.registered ? &me->unregisteredInstances
                           : instance->disposed          ? &me->disposedInstances
                                                         : &me->aliveInstances;
    moveToBack(list, &instance->stateNode, instance);
  }
  return true;
}

bool restoreInMemoryState(const Query &q, bool *instanceCursorOpen) {
  History *me = q.me;
  const bool keyed = me->property.singleInstance == 0;
  // The instances must be cached before the samples are read, because restoreSampleInfo looks up
  // each sample's instance and fails the restore when it finds none.
  if (keyed && !loadInstances(me, q.method, instanceCursorOpen)) {
    return false;
  }
  WriterHistoryOdbcSample *row = me->odbcSample;
  // The kind column is written straight into the sample's field, so that field must have exactly
  // the size the driver writes.
  static_assert(sizeof row->parent.kind == sizeof(SQLINTEGER));
  // The numbers are counted up because the key hash is selected only for keyed histories: kind is
  // column 5 there and column 4 otherwise. The binds must keep the order of the select list.
  SQLUSMALLINT column = 1;
  if (!q.unbind() ||
      !q.run("select samples",
             "SELECT sn, virtual_sn,virtual_guid,%skind,source_timestamp,writer_timestamp FROM WS%s ORDER BY sn ASC",
             keyed ? "instance_key_hash, " : "", me->tableSuffix) ||
      !q.bindCol(column++, SQL_C_SBIGINT, &me->bigints.sampleColumns.sn, 0, nullptr, "bind sn column") ||
      !q.bindCol(column++, SQL_C_SBIGINT, &me->bigints.sampleColumns.virtualSn, 0, nullptr, "bind virtualSn column") ||
      !q.bindCol(column++, SQL_C_BINARY, &row->virtualWriterGuid, WRITERHISTORY_ODBC_GUID_BOUND_LENGTH,
                 &me->indicators.columns.virtualGuid, "bind virtual_guid column") ||
      (keyed && !q.bindCol(column++, SQL_C_BINARY, &row->parent.keyHash, WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH,
                           &me->indicators.columns.instanceKeyHash, "bind instance_key_hash column")) ||
      !q.bindCol(column++, SQL_C_SLONG, &row->parent.kind, 0, nullptr, "bind kind column") ||
      !q.bindCol(column++, SQL_C_SBIGINT, &me->bigints.sampleColumns.sourceTimestamp, 0, nullptr,
                 "bind source_timestamp column") ||
      !q.bindCol(column++, SQL_C_SBIGINT, &me->bigints.sampleColumns.writerTimestamp, 0, nullptr,
                 "bind writer_timestamp column")) {
    return false;
  }
  if (!q.eachRow("fetch sn", [&] { return restoreSampleInfo(me, q.method); })) {
    return false;
  }
  q.close();
  return true;
}

// Database state: the virtual writers from two aggregate queries, and whether the writer's own
// virtual writer has a stored sample.
bool assertWriter(History *me, const MIGRtpsGuid &guid, int64_t count, int64_t firstVirtual, int64_t lastVirtual,
                  int64_t first, int64_t last, const char *method) {
  // The list works with unsigned counts, so a negative one is passed as 0 instead of wrapping to a
  // huge value.
  int reason = 0;
  int existed = 0;
  if (WriterHistoryVirtualWriterList_assertVirtualWriter(me->virtualWriterList, &reason, &existed, &guid,
                                                         static_cast<uint64_t>(count < 0 ? 0 : count), firstVirtual,
                                                         lastVirtual, first, last) == nullptr) {
    RESTORE_FATAL(method, QEX_LOG_ASSERT_FAILURE_s, "virtual writer");
    return false;
  }
  return true;
}

bool restoreVirtualWriters(const Query &q) {
  History *me = q.me;
  WriterHistoryOdbcSample *row = me->odbcSample;
  // The first query describes the writer itself, for which virtual and real numbers are the same:
  // with rows 3 to 9 both ranges are 3 to 9. The second adds one entry per stored GUID, with its
  // virtual range next to the real one.
  if (me->virtualWriterList != nullptr) {
    int64_t minSn = 0;
    int64_t maxSn = 0;
    if (!q.unbind() || !q.closeChecked() ||
        !q.run("select virtual writer info", "SELECT MIN(sn), MAX(sn) FROM WS%s ", me->tableSuffix) ||
        !q.bindCol(1, SQL_C_SBIGINT, &minSn, 0, nullptr, "bind MIN(sn) column") ||
        !q.bindCol(2, SQL_C_SBIGINT, &maxSn, 0, nullptr, "bind MAX(sn) column")) {
      return false;
    }
    if (q.fetch("fetch sn") < 0) {
      return false;
    }
    q.close();
    if (!assertWriter(me, me->virtualGuid, me->sampleCount, minSn, maxSn, minSn, maxSn, q.method)) {
      return false;
    }
    int64_t count = 0;
    int64_t minVirtualSn = 0;
    int64_t maxVirtualSn = 0;
    if (!q.unbind() || !q.closeChecked() ||
        !q.run("select virtual writer info",
               "SELECT virtual_guid, COUNT(*), MIN(virtual_sn), MAX(virtual_sn), MIN(sn), MAX(sn) FROM WS%s GROUP BY "
               "virtual_guid ",
               me->tableSuffix) ||
        !q.bindCol(1, SQL_C_BINARY, &row->virtualWriterGuid, WRITERHISTORY_ODBC_GUID_BOUND_LENGTH,
                   &me->indicators.columns.virtualGuid, "bind virtual_guid column") ||
        !q.bindCol(2, SQL_C_SBIGINT, &count, 0, nullptr, "bind COUNT(*) column") ||
        !q.bindCol(3, SQL_C_SBIGINT, &minVirtualSn, 0, nullptr, "bind MIN(virtual_sn) column") ||
        !q.bindCol(4, SQL_C_SBIGINT, &maxVirtualSn, 0, nullptr, "bind MAX(virtual_sn) column") ||
        !q.bindCol(5, SQL_C_SBIGINT, &minSn, 0, nullptr, "bind MIN(sn) column") ||
        !q.bindCol(6, SQL_C_SBIGINT, &maxSn, 0, nullptr, "bind MAX(sn) column")) {
      return false;
    }
    const bool walked = q.eachRow("fetch sn", [&] {
      if (!WriterHistoryOdbc_checkFetchedLength(me->indicators.columns.virtualGuid,
                                                WRITERHISTORY_ODBC_GUID_BOUND_LENGTH, "virtual_guid")) {
        return false;
      }
      MIGRtpsGuid guid = me->virtualGuid;
      // Rows without a GUID form a group of their own, which is credited to the writer itself.
      if (me->indicators.columns.virtualGuid != SQL_NULL_DATA) {
        MIGRtpsGuid_toHostOrder(&guid, &row->virtualWriterGuid);
      }
      return assertWriter(me, guid, count, minVirtualSn, maxVirtualSn, minSn, maxSn, q.method);
    });
    if (!walked) {
      return false;
    }
    // The aggregate columns are bound to locals of this block, so they are unbound before the
    // block ends.
    if (!q.unbind()) {
      return false;
    }
    q.close();
  }
  if (me->remoteReaderManager != nullptr) {
    int64_t sn = 0;
    // TimesTen limits a result with FIRST, while the other branch uses LIMIT. One row is enough,
    // since only the existence of a sample matters.
    const bool timesTen = me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
    if (!q.closeChecked()) {
      return false;
    }
    // The column holds GUIDs in network order, so the parameter is converted the same way; in host
    // order it could miss rows that exist. The row buffer serves as parameter storage here.
    MIGRtpsGuid_toNetworkOrder(&row->virtualWriterGuid, &me->virtualGuid);
    me->indicators.params.virtualGuid = WRITERHISTORY_ODBC_GUID_BOUND_LENGTH;
    bool ok = q.bindParam(1, SQL_C_BINARY, SQL_BINARY, &row->virtualWriterGuid, WRITERHISTORY_ODBC_GUID_BOUND_LENGTH,
                          &me->indicators.params.virtualGuid, "bind virtual_guid parameter") &&
              q.run("select virtual writer info",
                    timesTen ? "SELECT FIRST 1 sn FROM WS%s WHERE virtual_guid = ?"
                             : "SELECT sn FROM WS%s WHERE virtual_guid = ? LIMIT 1",
                    me->tableSuffix) &&
              q.bindCol(1, SQL_C_SBIGINT, &sn, 0, nullptr, "bind COUNT(*) column");
    // A failed bind or execution is turned into a failed fetch, so that the parameters are reset
    // on each path before the function returns.
    const int fetched = ok ? q.fetch("fetch sn") : -1;
    q.check(me->connection->driver.SQLFreeStmt(q.stmt(), SQL_RESET_PARAMS), 0, "reset parameters");
    if (fetched < 0) {
      return false;
    }
    if (fetched == 1) {
      me->remoteReaderManager->skipOwnVirtualWriter = 0;
    }
    if (!q.unbind()) {
      return false;
    }
    q.close();
  }
  return true;
}

}  // namespace

int WriterHistoryOdbcRestore_restoreSamples(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcRestore_restoreSamples";
  RESTORE_PRECONDITION(METHOD, hnd_in == ((void *)0), return 0);
  History *me = hnd_in;
  Query q{me, METHOD};
  bool instanceCursorOpen = false;
  bool ok = false;
  do {
    if (!countSamples(q)) {
      break;
    }
    if (me->sampleCount == 0) {
      if (!restoreFromWhRow(q)) {
        break;
      }
    } else {
      // Unfinished sets go before the trimming. With a depth of 2 and rows 5, 6 and 7, where 6 and
      // 7 are unfinished, trimming first would delete 5 and the set removal the rest; in this
      // order 5 survives. The pending end row is looked up last, so that it is one that was kept.
      if (!resetAndReadHighest(q) || !dropUnfinishedCoherentSet(q) || !pruneToLimits(me, METHOD) ||
          !restorePendingEndCoherency(q)) {
        break;
      }
    }
    // This runs for an empty sample table too, as the instance table can still have rows to load.
    // The aggregate queries of the other branch are skipped then, because MIN and MAX have no
    // value without rows.
    if (me->inMemoryState) {
      if (!restoreInMemoryState(q, &instanceCursorOpen)) {
        break;
      }
    } else if (me->sampleCount != 0 && (me->virtualWriterList != nullptr || me->remoteReaderManager != nullptr)) {
      if (!restoreVirtualWriters(q)) {
        break;
      }
    }
    // Stored samples all count as acknowledged, so the first unacknowledged number is the next one
    // to be written.
    me->firstUnackSn = me->nextSn;
    me->firstNotElapsedSn = me->nextSn;
    me->firstNonReclaimableSampleInfo = nullptr;
    ok = true;
  } while (false);
  if (!ok) {
    WriterHistoryBookkeeping_closeCursor(me->connection, me->hStmt, 0, METHOD, "close cursor");
    if (instanceCursorOpen) {
      WriterHistoryBookkeeping_closeCursor(me->connection, me->getInstancesStmt, 0, METHOD, "close cursor");
    }
    // The pending sample is taken out of the cache and forgotten, so a failed restore leaves no
    // cached copy behind. Deletions already committed are kept, and a new attempt starts by
    // counting the rows again.
    if (me->pendingEndCoherencySample != nullptr) {
      WriterHistoryOdbcCache_removeNode(&me->sampleCache, me->pendingEndCoherencySample);
      me->pendingEndCoherencySample = nullptr;
    }
    WriterHistoryOdbcPlugin_rollbackTx(me->connection);
    return 0;
  }
  return 1;
}
