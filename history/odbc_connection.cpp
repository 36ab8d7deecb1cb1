/*
 * Wraps the ODBC calls of a database-backed history in one error check, and adds commit, rollback,
 * retry and dialect handling on top. A driver return code goes through getOdbcDiagnostic and
 * getOdbcError to become a state, native code and message, which handleOdbcError then turns into
 * go on, locked, or logged failure. Prepare, definition and drop share runWithLockRetries, which
 * needs each attempt to separate a locking problem from a final answer. The connection record
 * carries the shared state: whether its manual-commit and autocommit handles are equal decides if
 * a rollback may happen at all, and pendingChanges counts towards the next batched commit.
 */
#include "history/odbc_connection.h"

#include <cstring>

#include "platform/string_utility.h"
#include "platform/thread.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// Messages of the check are built into buffers of this size.
constexpr int MESSAGE_SIZE = 1024;

// Pause between two attempts of a preparation that met a locking problem.
constexpr QEXNtpTime RETRY_PAUSE = {0, 100000000u};
// Six attempts mean at most five pauses. With separate connections there can be six rollbacks,
// because the last locked attempt is rolled back too.
constexpr int RETRY_ATTEMPTS_MAX = 6;

// Returns true when the pair is inconsistent. Kind and handle must both be zero or both be set, so
// kind 0 with a null handle passes, while a statement kind with a null handle is logged and
// refused.
bool handleKindMismatch(int kind, const void *handle, const char *method) {
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, method, handle == nullptr && kind != 0, return true);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, method, handle != nullptr && kind == 0, return true);
  return false;
}

// Only the TimesTen dialect can answer true, so on every other DBMS the retry loop ends after its
// first attempt. The connection is dereferenced unchecked; callers test it for null first or
// require it to be set.
bool isLockingProblem(const WriterHistoryOdbcDatabaseConnection *connection, int32_t nativeError) {
  return connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN &&
         (nativeError == 6001 || nativeError == 6002 || nativeError == 6003);
}

// With batched commits one manual-commit connection serves as all three: its open transaction
// holds the changes of every history on it until the next checkpoint, and is never rolled back.
bool commitsAreBatched(const WriterHistoryOdbcDatabaseConnection *connection) {
  // The test compares handles and does not look at separateConnections. Two null handles also
  // compare equal and count as batched.
  return connection->manualCommitConnection == connection->autocommitConnection;
}

// What one attempt of a statement that may meet a locking problem asks for.
enum class Attempt { Stop, Again };

// Outcomes of runWithLockRetries.
constexpr int RETRIES_STOPPED = 1;       // an attempt stopped: its own result holds
// The refused rollback has already been logged by handleOdbcError, so callers return failure
// without a message of their own.
constexpr int RETRIES_ROLLBACK_FAILED = 0;
constexpr int RETRIES_EXHAUSTED = -1;    // every attempt met a locking problem

// Runs attempt at most RETRY_ATTEMPTS_MAX times, pausing before every attempt but the first; after
// an attempt that met a locking problem the open transaction of rollbackConnection is rolled back.
template <typename AttemptFunction>
int runWithLockRetries(const WriterHistoryOdbcDatabaseConnection *connection, SQLHDBC rollbackConnection,
                       const char *functionName, const char *rollbackAction, AttemptFunction &&attempt) {
  // For example, a lock met on attempts 0 and 1 and cleared on attempt 2 gives two pauses, two
  // rollbacks when connections are separate, and RETRIES_STOPPED.
  for (int attempts = 0; attempts < RETRY_ATTEMPTS_MAX; ++attempts) {
    if (attempts > 0) {
      QEXOsapiThread_sleep(&RETRY_PAUSE);
    }
    // Stop means only that there is nothing to retry, not that the statement succeeded. The
    // callable must store its real result in a captured variable before it returns Stop.
    if (attempt() == Attempt::Stop) {
      return RETRIES_STOPPED;
    }
    // A batched connection's open transaction holds other operations' accepted changes: the
    // next attempt waits for the lock instead.
    if (commitsAreBatched(connection)) {
      continue;
    }
    // With a null environment and a connection handle, SQLTransact acts on that one connection, so
    // transactions on the other connections are untouched.
    SQLRETURN rc = connection->driver.SQLTransact(SQL_NULL_HENV, rollbackConnection, SQL_ROLLBACK);
    // No locking output is passed, so a locking error raised by the rollback itself is an ordinary
    // failure and ends the loop rather than being retried.
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, rollbackConnection,
                                                 connection, 0, 1, functionName, rollbackAction)) {
      return RETRIES_ROLLBACK_FAILED;
    }
  }
  return RETRIES_EXHAUSTED;
}

void logRetriesExhausted(const char *functionName) {
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName, &QEX_LOG_ANY_FAILURE_s,
              "maximum number of retries reached when encountering locking problem");
}

// A null text contains nothing, so callers may pass on a missing error message without a check.
bool contains(const char *text, const char *part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// The state is compared whole and case-sensitively; a null state matches nothing.
bool isState(const char *odbcSqlState, const char *state) {
  return odbcSqlState != nullptr && std::strcmp(odbcSqlState, state) == 0;
}

}  // namespace

WriterHistoryOdbcDbmsKind WriterHistoryOdbcDbmsKind_fromName(const char *dbmsName) {
  // The exact names must match in full, so "MySQL" is recognised but "MySQL Server" falls through
  // to the generic dialect. "PostgreSQL" is found through the substring "Postgre".
  static constexpr DLDRIVEROdbcDbmsName kNames[] = {
      {"TimesTen", DLDRIVEROdbc_NAME_EQUALS, ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN},
      {"MySQL", DLDRIVEROdbc_NAME_EQUALS, ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL},
      {"SQLite", DLDRIVEROdbc_NAME_EQUALS, ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE},
      {"Postgre", DLDRIVEROdbc_NAME_CONTAINS, ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL},
  };
  return static_cast<WriterHistoryOdbcDbmsKind>(DLDRIVEROdbcHelper_match_dbms_name(
      dbmsName, kNames, sizeof kNames / sizeof kNames[0], ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER));
}

// Checks the arguments, returns early for codes that carry no diagnostics, then places the handle
// in the slot for its kind and asks the driver. A result of 1 does not prove that the outputs were
// written, so callers must preset them, as getOdbcDiagnostic does.
int WriterHistoryOdbcPlugin_getOdbcError(char *odbcSqlState_out, int32_t *nativeError_out, char *errorMessage_out,
                                         int16_t sizeofErrorMessage_in, SQLRETURN retcode_in, int odbcHndType_in,
                                         void *odbcHnd_in, const WriterHistoryOdbcDatabaseConnection *connection_in,
                                         const char *functionName_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getOdbcError";
  if (handleKindMismatch(odbcHndType_in, odbcHnd_in, METHOD)) {
    return 0;
  }
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, connection_in == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, functionName_in == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, odbcSqlState_out == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, nativeError_out == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, errorMessage_out == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, sizeofErrorMessage_in < 0, return 0);
  // SQL_SUCCESS, SQL_NO_DATA or SQL_INVALID_HANDLE, for example, leave here without touching the
  // outputs.
  if (retcode_in != SQL_ERROR && retcode_in != SQL_SUCCESS_WITH_INFO) {
    return 1;
  }
  // All three start null and the switch fills exactly one, which tells the driver whose
  // diagnostics are wanted.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  switch (odbcHndType_in) {
    // Without a handle the driver cannot be asked, so a fixed text with native code 0 stands in
    // and the read counts as successful.
    case WRITERHISTORY_ODBC_HANDLE_NONE:
      QEXOsapiUtility_snprintf(errorMessage_out, static_cast<size_t>(sizeofErrorMessage_in), "%s",
                               "no error information available");
      *nativeError_out = 0;
      odbcSqlState_out[0] = '\0';
      return 1;
    case WRITERHISTORY_ODBC_HANDLE_ENV:
      env = odbcHnd_in;
      break;
    case WRITERHISTORY_ODBC_HANDLE_DBC:
      dbc = odbcHnd_in;
      break;
    case WRITERHISTORY_ODBC_HANDLE_STMT:
      stmt = odbcHnd_in;
      break;
    // A nonzero kind other than environment, connection or statement passes the mismatch check
    // above and is refused only here.
    default:
      QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName_in, &QEX_LOG_ANY_FAILURE_s,
                  "invalid handle in SQLError");
      return 0;
  }
  // Only SQL_ERROR counts as a failed read. If the driver answers that it has no record, the
  // function still returns 1.
  if (DLDRIVEROdbcHelper_get_error(&connection_in->driver, env, dbc, stmt, odbcSqlState_out, nativeError_out,
                                   errorMessage_out, sizeofErrorMessage_in) == SQL_ERROR) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName_in, &QEX_LOG_ANY_FAILURE_s,
                "retrieve error information");
    return 0;
  }
  return 1;
}

// Builds the message in two steps, the result code first and the action text in front of it. An
// SQL_ERROR with state 42000, native code 7, message "bad" and action "prepare statement" is
// logged as "prepare statement - ODBC: error: 42000 7 bad".
int WriterHistoryOdbcPlugin_logAndCheckODBCError(SQLRETURN retcode_in, int allowNoData_in, const char *functionName_in,
                                                 const char *odbcSqlState_in, int32_t nativeError_in,
                                                 const char *errorMessage_in, const char *actionText_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_logAndCheckODBCError";
  // This runs before the return code is looked at, so even SQL_SUCCESS gives 0 when one of these
  // texts is null. A null action text is allowed and is printed as empty.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD,
                      functionName_in == nullptr || odbcSqlState_in == nullptr || errorMessage_in == nullptr,
                      return 0);
  char message1[MESSAGE_SIZE];
  bool warning = false;
  switch (retcode_in) {
    case SQL_SUCCESS:
      return 1;
    case SQL_SUCCESS_WITH_INFO:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "warning: %s %d %s", odbcSqlState_in, nativeError_in,
                               errorMessage_in);
      warning = true;
      break;
    case SQL_ERROR:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "error: %s %d %s", odbcSqlState_in, nativeError_in,
                               errorMessage_in);
      break;
    case SQL_INVALID_HANDLE:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "%s", "invalid handle");
      break;
    case SQL_STILL_EXECUTING:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "%s", "still executing");
      break;
    case SQL_NEED_DATA:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "%s", "need data");
      break;
    case SQL_NO_DATA:
      // Allowed no data returns before any message is built, so the normal end of a fetch leaves
      // no trace in the log.
      if (allowNoData_in) {
        return 1;
      }
      QEXOsapiUtility_snprintf(message1, sizeof message1, "%s", "no data found");
      break;
    default:
      QEXOsapiUtility_snprintf(message1, sizeof message1, "%s", "unknown return code");
      break;
  }
  // The longest diagnostic from a WriterHistoryOdbcDiagnostic takes 9 + 5 + 1 + 11 + 1 + 512 = 539
  // characters. With the 9 of " - ODBC: " that leaves 475 for the action text before the message
  // is cut.
  char message2[MESSAGE_SIZE];
  QEXOsapiUtility_snprintf(message2, sizeof message2, "%s - ODBC: %s", actionText_in == nullptr ? "" : actionText_in,
                           message1);
  // Success with information is logged but still lets the caller go on.
  if (warning) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_WARNING, functionName_in, &QEX_LOG_ANY_FAILURE_s,
                message2);
    return 1;
  }
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName_in, &QEX_LOG_ANY_FAILURE_s,
                   message2);
  return 0;
}

// Reads the diagnostics, then decides in a fixed order: locking problem, reporting switched off,
// and finally log and judge. Callers that pass lockingProblem_out must test the flag as well as
// the result, because a locked statement also returns 1 although it did not run.
int WriterHistoryOdbcPlugin_handleOdbcError(int *lockingProblem_out, SQLRETURN retcode_in, int odbcHndType_in,
                                            void *odbcHnd_in, const WriterHistoryOdbcDatabaseConnection *connection_in,
                                            int allowNoData_in, int reportError_in, const char *functionName_in,
                                            const char *actionText_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_handleOdbcError";
  if (handleKindMismatch(odbcHndType_in, odbcHnd_in, METHOD)) {
    return 0;
  }
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, connection_in == nullptr, return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, functionName_in == nullptr, return 0);
  // The flag is cleared only after the argument checks, so a caller must initialise its own
  // variable in case one of them fails.
  if (lockingProblem_out != nullptr) {
    *lockingProblem_out = 0;
  }
  WriterHistoryOdbcDiagnostic d;
  // A failed read of the diagnostics gives 0 and is logged even when reportError_in is 0.
  if (!WriterHistoryOdbcPlugin_getOdbcDiagnostic(&d, retcode_in, odbcHndType_in, odbcHnd_in, connection_in,
                                                 functionName_in)) {
    QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEX_LOG_ANY_FAILURE_s,
                     "get ODBC error");
    return 0;
  }
  // This comes before the reportError_in test so that quiet callers still learn about a lock and
  // can retry. A caller that passes no flag gets a locking problem handled like any other error.
  if (lockingProblem_out != nullptr && (retcode_in == SQL_ERROR || retcode_in == SQL_SUCCESS_WITH_INFO) &&
      isLockingProblem(connection_in, d.nativeError)) {
    *lockingProblem_out = 1;
    return 1;
  }
  if (!reportError_in) {
    return 1;
  }
  return WriterHistoryOdbcPlugin_logAndCheckODBCError(retcode_in, allowNoData_in, functionName_in, d.sqlState,
                                                      d.nativeError, d.message, actionText_in);
}

// Accepts a null connection or a null handle, so cleanup paths may call it at any stage. The null
// test on the connection must stay first, since the other two conditions read through it.
void WriterHistoryOdbcPlugin_rollbackTx(const WriterHistoryOdbcDatabaseConnection *connection) {
  if (connection == nullptr || connection->manualCommitConnection == SQL_NULL_HDBC ||
      commitsAreBatched(connection)) {
    return;
  }
  SQLRETURN rc = connection->driver.SQLTransact(SQL_NULL_HENV, connection->manualCommitConnection, SQL_ROLLBACK);
  // Reporting is off and the result is dropped: a refused rollback is not logged here and callers
  // cannot learn of it.
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                          connection->manualCommitConnection, connection, 0, 0,
                                          "WriterHistoryOdbcPlugin_rollbackTx", "rollback transaction");
}

// Unlike rollbackTx this does not accept a null connection. The failure is logged under method_in,
// so the log names the operation that wanted the commit.
int WriterHistoryOdbcPlugin_commitTx(const WriterHistoryOdbcDatabaseConnection *connection, int rollbackOnFailure_in,
                                     const char *method_in) {
  const SQLRETURN rc = connection->driver.SQLTransact(SQL_NULL_HENV, connection->manualCommitConnection, SQL_COMMIT);
  if (WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                              connection->manualCommitConnection, connection, 0, 1, method_in,
                                              "commit transaction")) {
    return 1;
  }
  // The commit error is logged before the rollback, whose own outcome does not change the result.
  if (rollbackOnFailure_in) {
    WriterHistoryOdbcPlugin_rollbackTx(connection);
  }
  return 0;
}

int WriterHistoryOdbcPlugin_commitIfSeparate(const WriterHistoryOdbcDatabaseConnection *connection,
                                             const char *method_in) {
  // Returning 1 here means that nothing was refused, not that the changes are committed; they stay
  // in the open transaction.
  if (!connection->separateConnections) {
    return 1;
  }
  // Passing 1 asks for a rollback after a failed commit, so that the next operation does not start
  // on top of this one's leftover changes.
  return WriterHistoryOdbcPlugin_commitTx(connection, 1, method_in);
}

// With a checkpointVolume of 3, the first two changes raise pendingChanges to 1 and 2 and return;
// the third reaches 3, commits and resets it to 0. The counter is a plain field updated without a
// lock here, so callers sharing a connection must serialise their calls.
void WriterHistoryOdbcPlugin_countBatchedChange(WriterHistoryOdbcDatabaseConnection *connection,
                                                const char *method_in) {
  // A volume of 1 or less switches counting off, and pendingChanges is left as it is.
  if (connection->checkpointVolume <= 1) {
    return;
  }
  if (++connection->pendingChanges < connection->checkpointVolume) {
    return;
  }
  (void)WriterHistoryOdbcPlugin_commitTx(connection, 0, method_in);
  // The count restarts whatever the commit returned, so after a failure the next attempt comes
  // only after another full volume of changes. No rollback is requested for the failed commit,
  // since the transaction may hold the changes of several histories.
  connection->pendingChanges = 0;
}

// The lambda leaves the outcome of the latest attempt in result, while the loop reports separately
// why it ended. Both are needed to form the return value.
int WriterHistoryOdbcPlugin_prepareWithRetry(const WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                             const char *sql, SQLHDBC rollbackConnection, const char *functionName) {
  int result = 0;
  const int outcome = runWithLockRetries(
      connection, rollbackConnection, functionName, "rollback transaction (locking problem)", [&]() {
        int locked = 0;
        // The ODBC prototype takes a non-const text pointer, hence the cast. SQL_NTS tells the
        // driver that the text is null-terminated.
        SQLRETURN rc = connection->driver.SQLPrepare(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)),
                                                     SQL_NTS);
        result = WriterHistoryOdbcPlugin_handleOdbcError(&locked, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement,
                                                         connection, 0, 1, functionName, "prepare statement");
        // A locked attempt has result 1 with the flag set. A real error has result 0 and stops the
        // loop at once, already logged.
        return result && locked ? Attempt::Again : Attempt::Stop;
      });
  if (outcome == RETRIES_EXHAUSTED) {
    logRetriesExhausted(functionName);
    return 0;
  }
  // result may still be 1 from a locked attempt when the rollback after it failed, so it is used
  // only if an attempt actually stopped the loop.
  return outcome == RETRIES_STOPPED ? result : 0;
}

int WriterHistoryOdbcPlugin_getOdbcDiagnostic(WriterHistoryOdbcDiagnostic *diagnostic_out, SQLRETURN retcode_in,
                                              int odbcHndType_in, void *odbcHnd_in,
                                              const WriterHistoryOdbcDatabaseConnection *connection_in,
                                              const char *functionName_in) {
  // Clearing is required because getOdbcError leaves its outputs alone for codes without
  // diagnostics, and callers compare and print these fields regardless. diagnostic_out must not be
  // null.
  diagnostic_out->sqlState[0] = '\0';
  diagnostic_out->nativeError = 0;
  diagnostic_out->message[0] = '\0';
  return WriterHistoryOdbcPlugin_getOdbcError(diagnostic_out->sqlState, &diagnostic_out->nativeError,
                                              diagnostic_out->message, WRITERHISTORY_ODBC_ERROR_MESSAGE_SIZE,
                                              retcode_in, odbcHndType_in, odbcHnd_in, connection_in, functionName_in);
}

// Tries the common ODBC states first and the answers of single DBMSs after them. Callers use it to
// treat a refused definition as already satisfied, so widening a match here would hide real errors
// from them.
int WriterHistoryOdbcPlugin_isExistingObjectAnswer(const WriterHistoryOdbcDatabaseConnection *connection,
                                                   WriterHistoryOdbcDefinedObject object, const char *odbcSqlState,
                                                   int32_t nativeError, const char *errorMessage) {
  if (connection == nullptr || odbcSqlState == nullptr) {
    return 0;
  }
  const WriterHistoryOdbcDbmsKind kind = connection->dbmsKind;
  // S1000 is the general error state of ODBC 2 and does not say what went wrong, so some branches
  // below also look at the message or the native code.
  const bool sqliteGeneral = kind == ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE && isState(odbcSqlState, "S1000");
  switch (object) {
    case WRITERHISTORY_ODBC_DEFINED_TABLE:
    case WRITERHISTORY_ODBC_DEFINED_INSTANCE_TABLE:
      // The two spellings are the ODBC 2 and ODBC 3 states for the same condition; which one
      // arrives depends on the driver and the ODBC version in use.
      if (isState(odbcSqlState, "S0001") || isState(odbcSqlState, "42S01")) {
        return 1;
      }
      if (kind == ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL && isState(odbcSqlState, "42P07")) {
        return 1;
      }
      // On SQLite, S1000 with the message "disk I/O error" gives 0 for a plain table but 1 for the
      // instance table, where the message is not consulted.
      return sqliteGeneral &&
             (object == WRITERHISTORY_ODBC_DEFINED_INSTANCE_TABLE || contains(errorMessage, "already exists"));
    case WRITERHISTORY_ODBC_DEFINED_INDEX:
      if (isState(odbcSqlState, "S0011") || isState(odbcSqlState, "42S11")) {
        return 1;
      }
      // The native number is trusted only for the MySQL dialect, because native codes have no
      // common meaning across DBMSs.
      if (kind == ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL && nativeError == 1061) {
        return 1;
      }
      // PostgreSQL reports an existing index as an existing relation.
      if (kind == ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL && isState(odbcSqlState, "42P07")) {
        return 1;
      }
      return sqliteGeneral;
    case WRITERHISTORY_ODBC_DEFINED_ROW:
      if (isState(odbcSqlState, "23000")) {
        return 1;
      }
      if (kind == ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL && isState(odbcSqlState, "23505")) {
        return 1;
      }
      // Here the native code replaces the message test: S1000 with native code 19 is an existing
      // row, and S1000 with another code is a failure.
      return sqliteGeneral && nativeError == 19;
  }
  // Reached only for an object value outside the enumeration, which is answered as not existing.
  return 0;
}

// Works like isExistingObjectAnswer: common states first, then one PostgreSQL state, then SQLite's
// general state narrowed by its message. A null message is accepted and simply does not match on
// SQLite.
int WriterHistoryOdbcPlugin_isMissingColumnAnswer(const WriterHistoryOdbcDatabaseConnection *connection,
                                                  const char *odbcSqlState, int32_t nativeError,
                                                  const char *errorMessage) {
  (void)nativeError;
  if (connection == nullptr || odbcSqlState == nullptr) {
    return 0;
  }
  if (isState(odbcSqlState, "S0022") || isState(odbcSqlState, "42S22")) {
    return 1;
  }
  if (connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL && isState(odbcSqlState, "42703")) {
    return 1;
  }
  return connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE && isState(odbcSqlState, "S1000") &&
         contains(errorMessage, "no such column");
}

// Each attempt classifies the answer in order: plain success, existing object, locking problem,
// then everything else through logAndCheckODBCError. It reads the diagnostics itself instead of
// calling handleOdbcError, which would log an existing object as a fatal error before it could be
// recognised.
int WriterHistoryOdbcPlugin_executeDefinitionWithRetry(const WriterHistoryOdbcDatabaseConnection *connection,
                                                       SQLHSTMT statement, const char *sql,
                                                       WriterHistoryOdbcDefinedObject object,
                                                       const char *functionName, const char *actionText) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_executeDefinitionWithRetry";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD,
                      connection == nullptr || statement == nullptr || sql == nullptr || functionName == nullptr ||
                          actionText == nullptr,
                      return WRITERHISTORY_ODBC_DEFINITION_FAILED);
  int result = WRITERHISTORY_ODBC_DEFINITION_FAILED;
  const int outcome = runWithLockRetries(
      connection, connection->autocommitConnection, functionName, "failed to rollback transaction (locking problem)",
      [&]() {
        SQLRETURN rc =
            connection->driver.SQLExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
        // Plain success carries no diagnostics, so the read below is skipped.
        if (rc == SQL_SUCCESS) {
          result = WRITERHISTORY_ODBC_DEFINITION_DONE;
          return Attempt::Stop;
        }
        WriterHistoryOdbcDiagnostic d;
        if (!WriterHistoryOdbcPlugin_getOdbcDiagnostic(&d, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection,
                                                       functionName)) {
          QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName, &QEX_LOG_ANY_FAILURE_s,
                           "get ODBC error");
          result = WRITERHISTORY_ODBC_DEFINITION_FAILED;
          return Attempt::Stop;
        }
        // Only these two codes make getOdbcError fill the record; for others it is still cleared
        // and must not be matched against states or native codes.
        const bool diagnosed = rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO;
        // Success with information is tested too, so a driver that accepts the definition but
        // notes that the object is there also yields EXISTS.
        if (diagnosed &&
            WriterHistoryOdbcPlugin_isExistingObjectAnswer(connection, object, d.sqlState, d.nativeError, d.message)) {
          result = WRITERHISTORY_ODBC_DEFINITION_EXISTS;
          return Attempt::Stop;
        }
        // result stays FAILED while attempts repeat, so nothing from a locked attempt can pass for
        // an answer.
        if (diagnosed && isLockingProblem(connection, d.nativeError)) {
          return Attempt::Again;
        }
        // SQL_SUCCESS has already returned and no data is not allowed here, so this holds only for
        // success with information.
        if (WriterHistoryOdbcPlugin_logAndCheckODBCError(rc, 0, functionName, d.sqlState, d.nativeError, d.message,
                                                         actionText)) {
          result = WRITERHISTORY_ODBC_DEFINITION_DONE;
          return Attempt::Stop;
        }
        QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, functionName, &QEX_LOG_ANY_FAILURE_s,
                         actionText);
        result = WRITERHISTORY_ODBC_DEFINITION_FAILED;
        return Attempt::Stop;
      });
  if (outcome == RETRIES_EXHAUSTED) {
    logRetriesExhausted(functionName);
    return WRITERHISTORY_ODBC_DEFINITION_FAILED;
  }
  return outcome == RETRIES_STOPPED ? result : WRITERHISTORY_ODBC_DEFINITION_FAILED;
}

// Unlike a definition, a drop needs no special answers, so each attempt relies on handleOdbcError
// alone. quiet_in turns off its error logging and makes any final refusal count as done, which
// suits dropping an object that may not exist.
int WriterHistoryOdbcPlugin_executeDropWithRetry(const WriterHistoryOdbcDatabaseConnection *connection,
                                                 SQLHSTMT statement, const char *sql, int quiet_in,
                                                 const char *functionName, const char *actionText) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_executeDropWithRetry";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD,
                      connection == nullptr || statement == nullptr || sql == nullptr || functionName == nullptr ||
                          actionText == nullptr,
                      return 0);
  int result = 0;
  const int outcome = runWithLockRetries(
      connection, connection->autocommitConnection, functionName, "rollback transaction (locking problem)", [&]() {
        int locked = 0;
        SQLRETURN rc =
            connection->driver.SQLExecDirect(statement, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
        const int accepted = WriterHistoryOdbcPlugin_handleOdbcError(&locked, rc, WRITERHISTORY_ODBC_HANDLE_STMT,
                                                                     statement, connection, 0, quiet_in ? 0 : 1,
                                                                     functionName, actionText);
        // With quiet_in nearly every code is accepted, so the locked flag is what separates a
        // statement worth repeating from one that is finished.
        if (accepted && locked) {
          return Attempt::Again;
        }
        // When quiet, even a failure to read the diagnostics ends as 1; otherwise the verdict of
        // handleOdbcError stands.
        result = quiet_in ? 1 : accepted;
        return Attempt::Stop;
      });
  if (outcome == RETRIES_EXHAUSTED) {
    if (quiet_in) {
      return 1;
    }
    logRetriesExhausted(functionName);
    return 0;
  }
  // A failed rollback between attempts gives 0 even with quiet_in, which covers only the drop's
  // own refusals and locks.
  return outcome == RETRIES_STOPPED ? result : 0;
}
