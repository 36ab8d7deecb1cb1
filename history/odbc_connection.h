// The ODBC database connection of a writer history kept in a database, and the one error check
// that follows every ODBC call the history and its bookkeeping objects make.
//
// A connection is one data source as one or more histories use it: the driver record, the
// environment and one or three connection handles, the SQL dialect, the commit batching and a
// reference count. The bookkeeping objects of the history (virtual writer list, remote reader
// manager, durable subscription manager) run their statements on it in database mode.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "platform/log.h"
#include "platform/ntp_time.h"
#include "platform/odbc_driver.h"
// The writer-history module's submodule bits.
#include "history/writer_history.h"

struct REDAExclusiveArea;
struct WriterHistoryOdbcEventToken;

// The SQL dialect of a data source, chosen from the DBMS name the driver reports.
enum WriterHistoryOdbcDbmsKind : int32_t {
  ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER = 0,
  ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN = 1,
  ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL = 2,
  ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE = 3,
  ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL = 4,
};

// Text limits of the connection record (terminator included).
constexpr int WRITERHISTORY_ODBC_DSN_SIZE = 512;
constexpr int WRITERHISTORY_ODBC_USERNAME_SIZE = 30;
constexpr int WRITERHISTORY_ODBC_PASSWORD_SIZE = 30;
constexpr int WRITERHISTORY_ODBC_DRIVER_LIBRARY_SIZE = 255;

// One ODBC data source as seen by the histories that use it.
struct WriterHistoryOdbcDatabaseConnection {
  REDAExclusiveArea *ea;  // the writers' exclusive area; with dsn the key of the shared list
  char dsn[WRITERHISTORY_ODBC_DSN_SIZE];
  char username[WRITERHISTORY_ODBC_USERNAME_SIZE];
  char password[WRITERHISTORY_ODBC_PASSWORD_SIZE];  // never logged
  char driverLibrary[WRITERHISTORY_ODBC_DRIVER_LIBRARY_SIZE];
  DLDRIVEROdbc driver;
  SQLHENV environmentHandle;
  SQLHDBC manualCommitConnection;  // autocommit off; the history's statements are committed on it
  SQLHDBC autocommitConnection;    // autocommit on, or manualCommitConnection when commits are batched
  SQLHDBC iterationConnection;     // autocommit on for long cursors, or manualCommitConnection
  int32_t shared;
  WriterHistoryOdbcDbmsKind dbmsKind;
  int32_t dbmsVersion[2];  // major, minor
  int32_t checkpointVolume;
  QEXNtpTime checkpointPeriod;
  int32_t separateConnections;  // 1: three connections, every change committed by its operation
  int32_t pendingChanges;
  WriterHistoryOdbcEventToken *eventToken;  // the commit event's token
  int32_t referenceCount;
};

// The dialect of a DBMS name: "TimesTen", "MySQL" and "SQLite" compared whole and case-sensitively,
// in that order, then any name containing "Postgre"; everything else is the generic dialect.
WriterHistoryOdbcDbmsKind WriterHistoryOdbcDbmsKind_fromName(const char *dbmsName);

// Handle kinds of the error check (the ODBC handle-type numbers; 0: no handle).
constexpr int WRITERHISTORY_ODBC_HANDLE_NONE = 0;
constexpr int WRITERHISTORY_ODBC_HANDLE_ENV = SQL_HANDLE_ENV;
constexpr int WRITERHISTORY_ODBC_HANDLE_DBC = SQL_HANDLE_DBC;
constexpr int WRITERHISTORY_ODBC_HANDLE_STMT = SQL_HANDLE_STMT;

// Size of the diagnostic message buffer (512 characters and the terminator).
constexpr int WRITERHISTORY_ODBC_ERROR_MESSAGE_SIZE = 513;

// Reads the first diagnostic record of the handle a call was made on, for SQL_ERROR and
// SQL_SUCCESS_WITH_INFO only (other codes leave the outputs as they are). 1 on success.
int WriterHistoryOdbcPlugin_getOdbcError(char *odbcSqlState_out, int32_t *nativeError_out, char *errorMessage_out,
                                         int16_t sizeofErrorMessage_in, SQLRETURN retcode_in, int odbcHndType_in,
                                         void *odbcHnd_in, const WriterHistoryOdbcDatabaseConnection *connection_in,
                                         const char *functionName_in);

// The check after every ODBC call: 1 when the caller may go on (success, success with information
// logged as a warning, no data when allowNoData_in, a TimesTen locking problem reported through
// lockingProblem_out, or any code when reportError_in is 0); otherwise the action text and the
// diagnostics are logged as a fatal error and the result is 0.
int WriterHistoryOdbcPlugin_handleOdbcError(int *lockingProblem_out, SQLRETURN retcode_in, int odbcHndType_in,
                                            void *odbcHnd_in, const WriterHistoryOdbcDatabaseConnection *connection_in,
                                            int allowNoData_in, int reportError_in, const char *functionName_in,
                                            const char *actionText_in);

// Logs a result code with its diagnostic record ("%s - ODBC: %s") and decides: 1 for success, success
// with information (a warning) and allowed no data; 0 otherwise.
int WriterHistoryOdbcPlugin_logAndCheckODBCError(SQLRETURN retcode_in, int allowNoData_in, const char *functionName_in,
                                                 const char *odbcSqlState_in, int32_t nativeError_in,
                                                 const char *errorMessage_in, const char *actionText_in);

// Rolls back the open transaction of the manual-commit connection; nothing when commits are batched.
void WriterHistoryOdbcPlugin_rollbackTx(const WriterHistoryOdbcDatabaseConnection *connection);

// Commits the manual-commit connection ("commit transaction", logged as failing in method_in):
// 1 when committed. On a failure, with rollbackOnFailure_in, the transaction is rolled back
// (nothing when commits are batched, as for WriterHistoryOdbcPlugin_rollbackTx).
int WriterHistoryOdbcPlugin_commitTx(const WriterHistoryOdbcDatabaseConnection *connection, int rollbackOnFailure_in,
                                     const char *method_in);

// The end of an operation that ran statements on the manual-commit connection: with separate
// connections its transaction is committed at once (a failure rolls it back: 0); with batched
// commits nothing happens here (the volume or the period commits). 1 otherwise.
int WriterHistoryOdbcPlugin_commitIfSeparate(const WriterHistoryOdbcDatabaseConnection *connection,
                                             const char *method_in);

// One addition under batched commits by volume: when checkpointVolume is above 1 the connection's
// pendingChanges grows by one and, on reaching checkpointVolume, the transaction is committed and
// the count starts again at 0. A failed commit is logged only.
void WriterHistoryOdbcPlugin_countBatchedChange(WriterHistoryOdbcDatabaseConnection *connection,
                                                const char *method_in);

// Prepares a statement whose handle is allocated and whose bindings are made, retrying on a
// locking problem: at most 6 attempts, a pause of the core time {0 s, 100000000} before each
// retry, and a rollback of rollbackConnection after each locking problem (none when commits are
// batched, as for WriterHistoryOdbcPlugin_rollbackTx). 1 when prepared.
int WriterHistoryOdbcPlugin_prepareWithRetry(const WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                             const char *sql, SQLHDBC rollbackConnection, const char *functionName);

// The definitions of a history's tables: what a refused definition's diagnostic says, and running
// a definition or a drop with the retries of a locking problem.

// The first diagnostic record of a call.
struct WriterHistoryOdbcDiagnostic {
  char sqlState[6];
  int32_t nativeError;
  char message[WRITERHISTORY_ODBC_ERROR_MESSAGE_SIZE];
};

// WriterHistoryOdbcPlugin_getOdbcError into a cleared diagnostic record. 1 when read.
int WriterHistoryOdbcPlugin_getOdbcDiagnostic(WriterHistoryOdbcDiagnostic *diagnostic_out, SQLRETURN retcode_in,
                                              int odbcHndType_in, void *odbcHnd_in,
                                              const WriterHistoryOdbcDatabaseConnection *connection_in,
                                              const char *functionName_in);

// The kind of object a definition makes, for the answers that mean "it exists already".
enum WriterHistoryOdbcDefinedObject : int32_t {
  WRITERHISTORY_ODBC_DEFINED_TABLE = 0,           // WH, WS<suffix>, DS<suffix>
  WRITERHISTORY_ODBC_DEFINED_INSTANCE_TABLE = 1,  // WI<suffix>
  WRITERHISTORY_ODBC_DEFINED_INDEX = 2,
  WRITERHISTORY_ODBC_DEFINED_ROW = 3,  // the WH row (a duplicate key)
};

// 1 when the diagnostic of a refused definition means that its object exists in the dialect of
// the connection:
// - table: "S0001" or "42S01"; "42P07" on PostgreSQL; on SQLite "S1000" with a message containing
//   "already exists" (for the instance table any SQLite "S1000");
// - index: "S0011" or "42S11"; native 1061 on MySQL; "42P07" on PostgreSQL; any SQLite "S1000";
// - row: "23000"; "23505" on PostgreSQL; SQLite "S1000" with native 19.
int WriterHistoryOdbcPlugin_isExistingObjectAnswer(const WriterHistoryOdbcDatabaseConnection *connection,
                                                   WriterHistoryOdbcDefinedObject object, const char *odbcSqlState,
                                                   int32_t nativeError, const char *errorMessage);

// 1 when the diagnostic of a refused query means that a column it names is missing: "S0022" or
// "42S22"; "42703" on PostgreSQL; on SQLite "S1000" with a message containing "no such column".
int WriterHistoryOdbcPlugin_isMissingColumnAnswer(const WriterHistoryOdbcDatabaseConnection *connection,
                                                  const char *odbcSqlState, int32_t nativeError,
                                                  const char *errorMessage);

// Results of WriterHistoryOdbcPlugin_executeDefinitionWithRetry.
constexpr int WRITERHISTORY_ODBC_DEFINITION_FAILED = 0;
constexpr int WRITERHISTORY_ODBC_DEFINITION_DONE = 1;
constexpr int WRITERHISTORY_ODBC_DEFINITION_EXISTS = 2;

// Executes a definition (SQLExecDirect on statement) with at most 6 attempts, a pause of the core
// time {0 s, 100000000} before each retry and a rollback of the autocommit connection after each
// TimesTen locking problem (native 6001, 6002, 6003; no rollback when commits are batched). DONE
// on success (success with information logged as a warning), EXISTS when the diagnostic says the
// object exists, FAILED otherwise (the action text logged as fatal; "maximum number of retries
// reached when encountering locking problem" after six locking problems).
int WriterHistoryOdbcPlugin_executeDefinitionWithRetry(const WriterHistoryOdbcDatabaseConnection *connection,
                                                       SQLHSTMT statement, const char *sql,
                                                       WriterHistoryOdbcDefinedObject object,
                                                       const char *functionName, const char *actionText);

// Executes a drop or delete with the same attempts. A refusal that is not a locking problem fails
// (logged under the action text), or with quiet_in ends the operation with 1, unlogged; six
// locking problems end it with 1 when quiet, else with the retries message and 0.
int WriterHistoryOdbcPlugin_executeDropWithRetry(const WriterHistoryOdbcDatabaseConnection *connection,
                                                 SQLHSTMT statement, const char *sql, int quiet_in,
                                                 const char *functionName, const char *actionText);
