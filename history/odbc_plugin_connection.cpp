// The database connections of the plug-in's histories: making one from the history attributes,
// the list of shared connections, and releasing a connection with its last history.
//
// SQLite keeps one writer per database file, and a connection with batched commits holds the
// write lock between its checkpoints. So, within this process, a SQLite file that a batched
// connection uses serves no other connection: the file (as the database itself names it) is
// registered while the connection lives, and a connection that would break the rule is refused.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "history/odbc_history_internal.h"
#include "history/odbc_plugin.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// The room for the DBMS name and for a database file name.
constexpr size_t DBMS_NAME_SIZE = 256;
constexpr size_t DATABASE_FILE_SIZE = 4096;

// The SQLite files this process's connections use.
struct SqliteFileUse {
  // Serves as an identity for the unregistering and is not dereferenced here, so an entry can be
  // compared without touching a connection that another plug-in instance may own.
  const WriterHistoryOdbcDatabaseConnection *connection;
  std::string file;
  // Copied at registration, so that a later check against this entry need not read the other
  // connection's separateConnections.
  bool batched;
};

// The list is shared by the whole process, while the plug-in's mutex belongs to one plug-in
// instance; hence a lock of its own. The local static is built on first use, with no dependence on
// the initialization order of other files.
std::mutex &sqliteFileMutex() {
  static std::mutex m;
  return m;
}

std::vector<SqliteFileUse> &sqliteFiles() {
  static std::vector<SqliteFileUse> uses;
  return uses;
}

// Registers the connection's use of file; false, with the message logged, when a batched
// connection uses the file already or this batched one would share it.
bool registerSqliteFile(const WriterHistoryOdbcDatabaseConnection *connection, const char *file, const char *method) {
  // Relies on separateConnections being final: creation sets it when it settles the handles,
  // before the file is read and registered. 0 means that one handle does all the work with
  // autocommit off.
  const bool batched = connection->separateConnections == 0;
  // Held from the search to the push_back. Were it dropped between them, two creations could both
  // find the file free and both register it.
  std::lock_guard<std::mutex> lock(sqliteFileMutex());
  for (const SqliteFileUse &use : sqliteFiles()) {
    // Two unbatched connections may share a file, so the same name can stand in the list several
    // times. With an unbatched entry for a.db, a second unbatched connection is added, but a
    // batched one is refused; with a batched entry, both kinds are refused.
    if (use.file == file && (use.batched || batched)) {
      char message[DATABASE_FILE_SIZE + 128];
      QEXOsapiUtility_snprintf(message, sizeof message,
                               "SQLite database file %s already used by another connection of this process; a "
                               "connection with batched commits needs a file of its own",
                               file);
      WriterHistoryOdbcPlugin_logError(method, message);
      return false;
    }
  }
  sqliteFiles().push_back({connection, file, batched});
  return true;
}

// A connection without an entry (another DBMS, an in-memory database, a creation refused earlier)
// passes through with no effect. One creation registers at most one entry, so the search can stop
// at the first match, and it must, since erase invalidates the iterator.
void unregisterSqliteFile(const WriterHistoryOdbcDatabaseConnection *connection) {
  std::lock_guard<std::mutex> lock(sqliteFileMutex());
  std::vector<SqliteFileUse> &uses = sqliteFiles();
  for (auto it = uses.begin(); it != uses.end(); ++it) {
    if (it->connection == connection) {
      uses.erase(it);
      return;
    }
  }
}

// The main database file of a SQLite connection (PRAGMA database_list), "" for an in-memory
// database. False when it cannot be read.
bool readSqliteFile(char *file, size_t size, WriterHistoryOdbcDatabaseConnection *cx, const char *method) {
  // Gives the caller a terminated string on the early return as well.
  file[0] = '\0';
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  // autocommitConnection is usable in both modes: it is either a handle of its own or, with
  // batched commits, the same handle as manualCommitConnection.
  SQLRETURN rc = cx->driver.SQLAllocStmt(cx->autocommitConnection, &stmt);
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->autocommitConnection,
                                               cx, 0, 1, method, "allocate statement (database file)")) {
    return false;
  }
  SQLLEN seq = 0;
  SQLLEN seqLength = 0;
  char name[DBMS_NAME_SIZE] = "";
  SQLLEN nameLength = 0;
  SQLLEN fileLength = 0;
  bool ok = false;
  bool found = false;
  rc = cx->driver.SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>("PRAGMA database_list")),
                                SQL_NTS);
  if (WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                              "read database file")) {
    ok = cx->driver.SQLBindCol(stmt, 1, SQL_C_SBIGINT, &seq, 0, &seqLength) == SQL_SUCCESS &&
         cx->driver.SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength) == SQL_SUCCESS &&
         cx->driver.SQLBindCol(stmt, 3, SQL_C_CHAR, file, static_cast<SQLLEN>(size), &fileLength) == SQL_SUCCESS;
    // Each fetch overwrites name and file, so the loop must stop on the row of "main"; going on
    // would replace its file with that of an attached database.
    while (ok && !found) {
      rc = cx->driver.SQLFetch(stmt);
      if (rc == SQL_NO_DATA) {
        break;
      }
      if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                                   "fetch database file")) {
        ok = false;
        break;
      }
      // A name cut short by its buffer is no name to compare.
      if (nameLength >= 0 && static_cast<size_t>(nameLength) < sizeof name && std::strcmp(name, "main") == 0) {
        found = true;
        // With a NULL column the driver reports the length and need not write the buffer, which
        // may still hold the previous row's text.
        if (fileLength == SQL_NULL_DATA) {
          file[0] = '\0';
        } else if (fileLength < 0 || static_cast<size_t>(fileLength) >= size) {
          WriterHistoryOdbcPlugin_logError(method, "database file name too long");
          ok = false;
        }
      }
    }
  }
  // Without a "main" row the buffer may hold the file of some other row, which must not be taken
  // for the main database.
  if (!found) {
    file[0] = '\0';
  }
  // Reached after failures too, so the statement does not outlive this function. It is dropped
  // before the commit below, which closes its cursor first. A failed drop is logged but leaves the
  // result as it was.
  rc = cx->driver.SQLFreeStmt(stmt, SQL_DROP);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, stmt, cx, 0, 1, method,
                                          "drop statement (database file)");
  if (cx->separateConnections == 0) {
    // The read began a transaction on the only connection: end it.
    rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT);
    // The handler stands to the left of && ok so that the commit's result is examined and logged
    // even when the read has already failed.
    ok = WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                                 cx->manualCommitConnection, cx, 0, 1, method, "commit transaction") &&
         ok;
  }
  return ok;
}

// Copies an attribute within its limit; false when it does not fit.
bool copyAttribute(char *out, size_t size, const char *value, const char *fallback) {
  const char *v = value != nullptr ? value : fallback;
  if (std::strlen(v) >= size) {
    return false;
  }
  std::strcpy(out, v);
  return true;
}

// The connect of one handle. The diagnostics of a failed connect are logged with every
// occurrence of the password masked: a driver may echo what it was given.
bool connectHandle(WriterHistoryOdbcDatabaseConnection *cx, SQLHDBC dbc, const char *method, const char *action) {
  const SQLRETURN rc = cx->driver.SQLConnect(
      dbc, reinterpret_cast<SQLCHAR *>(cx->dsn), SQL_NTS, reinterpret_cast<SQLCHAR *>(cx->username), SQL_NTS,
      reinterpret_cast<SQLCHAR *>(cx->password), SQL_NTS);
  // Any other code, SQL_SUCCESS_WITH_INFO included, takes the path through the diagnostics, and
  // the check at the end decides whether it counts as a failure.
  if (rc == SQL_SUCCESS) {
    return true;
  }
  // An SQLSTATE has five characters; the sixth byte is for the terminator.
  char sqlState[6] = "";
  int32_t nativeError = 0;
  char message[WRITERHISTORY_ODBC_ERROR_MESSAGE_SIZE] = "";
  if (!WriterHistoryOdbcPlugin_getOdbcError(sqlState, &nativeError, message, sizeof message, rc,
                                            WRITERHISTORY_ODBC_HANDLE_DBC, dbc, cx, method)) {
    WriterHistoryOdbcPlugin_logFatal(method, "get ODBC error");
    return false;
  }
  const size_t secretLength = std::strlen(cx->password);
  // strstr finds an empty string at every position, so without this test an empty password would
  // drive the loop past the end of the message.
  if (secretLength > 0) {
    // The mask has the length of the password, so the message keeps its length and p stays valid.
    // With the password "abc", "login abc failed" becomes "login *** failed". This has to come
    // before the logging call below.
    for (char *p = std::strstr(message, cx->password); p != nullptr; p = std::strstr(p + 1, cx->password)) {
      std::memset(p, '*', secretLength);
    }
  }
  return WriterHistoryOdbcPlugin_logAndCheckODBCError(rc, 0, method, sqlState, nativeError, message, action) != 0;
}

// Shorthand for the calls made while a connection is being created. kind must match handle,
// because the handler reads the diagnostics from that handle; WRITERHISTORY_ODBC_HANDLE_NONE goes
// with nullptr, for the call that has no handle yet.
bool check(WriterHistoryOdbcDatabaseConnection *cx, SQLRETURN rc, int kind, void *handle, const char *method,
           const char *action) {
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, kind, handle, cx, 0, 1, method, action) != 0;
}

// Allocates, connects and sets the commit mode of one connection handle.
bool openHandle(WriterHistoryOdbcDatabaseConnection *cx, SQLHDBC *dbc, SQLULEN autocommit, const char *method,
                const char *allocateAction, const char *connectAction, const char *optionAction) {
  // On failure of the allocation or the connect, *dbc is left as SQL_NULL_HDBC, the value by which
  // the release recognizes a handle it has to skip.
  if (!check(cx, cx->driver.SQLAllocConnect(cx->environmentHandle, dbc), WRITERHISTORY_ODBC_HANDLE_ENV,
             cx->environmentHandle, method, allocateAction)) {
    *dbc = SQL_NULL_HDBC;
    return false;
  }
  if (!connectHandle(cx, *dbc, method, connectAction)) {
    // Never connected: freed here, so that the release does not disconnect it.
    cx->driver.SQLFreeConnect(*dbc);
    *dbc = SQL_NULL_HDBC;
    return false;
  }
  // If this fails, the handle stays in *dbc, connected. The caller must then run the release,
  // which disconnects and frees it.
  return check(cx, cx->driver.SQLSetConnectOption(*dbc, SQL_AUTOCOMMIT, autocommit), WRITERHISTORY_ODBC_HANDLE_DBC,
               *dbc, method, optionAction);
}

// The search key of connectionList: the two leading fields of a connection.
struct ConnectionKey {
  REDAExclusiveArea *ea;
  char dsn[WRITERHISTORY_ODBC_DSN_SIZE];
};
static_assert(offsetof(ConnectionKey, ea) == offsetof(WriterHistoryOdbcDatabaseConnection, ea));
static_assert(offsetof(ConnectionKey, dsn) == offsetof(WriterHistoryOdbcDatabaseConnection, dsn));

}  // namespace

// Orders by DSN, then by the address of the exclusive area, so the same DSN used in two areas
// gives two separate connections. Both arguments are read through ConnectionKey, whether they are
// keys or connections.
int WriterHistoryOdbcPlugin_compareDatabaseConnections(const void *left, const void *right) {
  const auto *l = static_cast<const ConnectionKey *>(left);
  const auto *r = static_cast<const ConnectionKey *>(right);
  const int c = std::strcmp(l->dsn, r->dsn);
  if (c != 0) {
    return c;
  }
  // Compared as integers, and by < and > instead of a subtraction, whose result might not fit an
  // int.
  const uintptr_t a = reinterpret_cast<uintptr_t>(l->ea);
  const uintptr_t b = reinterpret_cast<uintptr_t>(r->ea);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Builds a connection in steps, each skipped once ok is false, so that every failure after the
// buffer is taken ends in the one cleanup at the bottom. The caller must hold the plug-in's mutex,
// as that cleanup is told it is held. On success the caller owns one reference; on failure
// *connection_out stays null.
int WriterHistoryOdbcPlugin_createDatabaseConnection(WriterHistoryOdbcDatabaseConnection **connection_out,
                                                     WriterHistoryOdbcPlugin *me_in, int shared_in,
                                                     REDAExclusiveArea *ea_in,
                                                     const ZOVA_WriterHistory_AttributeSeq *properties_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_createDatabaseConnection";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME,
                      connection_out == ((void *)0) || me_in == ((void *)0) || properties_in == ((void *)0), return 0);
  *connection_out = nullptr;
  // Fetched and checked before a buffer is taken, so this exit has nothing to release.
  const char *dsn = ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "dsn");
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME,
                      ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "dsn") == ((void *)0),
                      return 0);
  auto *cx = static_cast<WriterHistoryOdbcDatabaseConnection *>(REDAFastBufferPool_getBuffer(me_in->connectionPool));
  if (cx == nullptr) {
    WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, "get buffer for database connection");
    return 0;
  }
  // The release depends on these zeros: a null SQLTransact tells it that no driver was filled in,
  // and separateConnections reads 0 until the handles are settled.
  std::memset(static_cast<void *>(cx), 0, sizeof(*cx));
  cx->environmentHandle = SQL_NULL_HENV;
  cx->manualCommitConnection = SQL_NULL_HDBC;
  cx->autocommitConnection = SQL_NULL_HDBC;
  cx->iterationConnection = SQL_NULL_HDBC;
  cx->shared = shared_in;
  // ea is half of the list key and the area that the commit event enters, so it must not change
  // while the connection is listed or its event is scheduled.
  cx->ea = ea_in;
  cx->pendingChanges = 0;
  // The creator's reference. It also makes the cleanup of a failed creation count down to 0 and
  // release everything at once.
  cx->referenceCount = 1;
  const char *failure = nullptr;
  bool ok = WriterHistoryOdbcPlugin_createEventToken(&cx->eventToken, me_in) != 0;
  if (ok) {
    if (!copyAttribute(cx->dsn, sizeof cx->dsn, dsn, "")) {
      failure = "DSN too long";
    } else if (!copyAttribute(cx->username, sizeof cx->username,
                              ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "username"), "")) {
      failure = "UID too long";
    } else if (!copyAttribute(cx->password, sizeof cx->password,
                              ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "password"), "")) {
      failure = "authorization string too long";
    } else if (!copyAttribute(cx->driverLibrary, sizeof cx->driverLibrary,
                              ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "driver"),
                              DLDRIVEROdbc_DEFAULT_LIBRARY)) {
      failure = "odbc library name too long";
    }
    ok = failure == nullptr;
  }
  int32_t periodMs = 0;
  if (ok) {
    // Volume 1 with period 0 is the unbatched setting. The range checks below refuse a volume
    // under 1 and a negative period, so the split into seconds and fraction works on a
    // non-negative number.
    cx->checkpointVolume = 1;
    if (!WriterHistoryOdbc_readIntAttribute(&cx->checkpointVolume, properties_in, "checkpoint_volume") ||
        cx->checkpointVolume < 1) {
      failure = "checkpoint_volume must be greater than 0";
    } else if (!WriterHistoryOdbc_readIntAttribute(&periodMs, properties_in, "checkpoint_period") || periodMs < 0) {
      failure = "checkpoint_period must be greater or equal to 0";
    } else {
      // A period of 2500 ms gives sec 2 and the fraction for the remaining 500 ms.
      cx->checkpointPeriod.sec = periodMs / 1000;
      cx->checkpointPeriod.frac = QEXNtpTime_fractionFromMilliseconds(static_cast<uint32_t>(periodMs % 1000));
    }
    ok = failure == nullptr;
  }
  if (failure != nullptr) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, failure);
  }
  if (ok) {
    const char *driverPointer = ZOVA_WriterHistory_AttributeSeq_get_attribute_value(properties_in, "driver_ptr");
    // driver_ptr takes precedence over the driver attribute: the library named there is then not
    // loaded, though its name must still have fitted its buffer above.
    if (driverPointer != nullptr) {
      // A record is data: copied without a library handle, so that the release closes nothing.
      if (!DLDRIVEROdbc_copyFromAddressText(&cx->driver, driverPointer)) {
        WriterHistoryOdbcPlugin_logError(METHOD_NAME, "get ODBC driver pointer from property");
        ok = false;
      }
    } else if (!DLDRIVEROdbc_load(&cx->driver, cx->driverLibrary)) {
      WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, "load ODBC driver");
      ok = false;
    }
  }
  // The order is fixed by ODBC: a connection handle is allocated from an environment. The && chain
  // stops at the first failure and leaves the later handles null.
  ok = ok &&
       check(cx, cx->driver.SQLAllocEnv(&cx->environmentHandle), WRITERHISTORY_ODBC_HANDLE_NONE, nullptr, METHOD_NAME,
             "allocate environment handle") &&
       openHandle(cx, &cx->manualCommitConnection, SQL_AUTOCOMMIT_OFF, METHOD_NAME,
                  "allocate regular connection handle", "connect on regular connection handle",
                  "turn autocommit off for regular connection handle");
  // Either setting is enough: a period of 500 ms with volume 1 is batched, and so is volume 10
  // with period 0.
  const bool batched = cx->checkpointPeriod.sec != 0 || cx->checkpointPeriod.frac != 0 || cx->checkpointVolume > 1;
  if (ok && batched) {
    // Asked of each batched connection, including one with period 0 that schedules no event below.
    if (me_in->context.wf == ((void *)0) || me_in->context.clock == ((void *)0)) {
      QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD_NAME, &QEX_LOG_PRECONDITION_s,
                  "me_in->context.wf == ((void *)0) || me_in->context.clock == ((void *)0)");
      ok = false;
    } else {
      // All three roles share the one handle, which was opened with autocommit off, so in this
      // mode work done through autocommitConnection is also part of the open transaction. The
      // release compares the handles to avoid freeing this one three times.
      cx->autocommitConnection = cx->manualCommitConnection;
      cx->iterationConnection = cx->manualCommitConnection;
      cx->separateConnections = 0;
    }
  } else if (ok) {
    // Unbatched work gets three connections of its own. If the second or third cannot be opened,
    // those already open stay in cx for the cleanup.
    ok = openHandle(cx, &cx->autocommitConnection, SQL_AUTOCOMMIT_ON, METHOD_NAME,
                    "allocate autocommit connection handle", "connect on autocommit connection handle",
                    "turn autocommit on for autocommit connection handle") &&
         openHandle(cx, &cx->iterationConnection, SQL_AUTOCOMMIT_ON, METHOD_NAME,
                    "allocate autocommit iteration connection handle",
                    "connect on autocommit iteration connection handle",
                    "turn autocommit on for internal iteration connection handle");
    cx->separateConnections = 1;
  }
  // Every connect is over, made or failed: the password is not needed any more, and a refused
  // record goes back to the pool without it.
  std::memset(cx->password, 0, sizeof cx->password);
  if (ok) {
    char dbmsName[DBMS_NAME_SIZE];
    // Asked of the open connection, since the DBMS behind a DSN is known for certain only there.
    // The kind found here decides whether the file rule below applies.
    ok = check(cx, DLDRIVEROdbcHelper_get_dbms_name(dbmsName, sizeof dbmsName, &cx->driver, cx->autocommitConnection),
               WRITERHISTORY_ODBC_HANDLE_DBC, cx->autocommitConnection, METHOD_NAME, "SQLGetInfo on DBMS name");
    if (ok) {
      cx->dbmsKind = WriterHistoryOdbcDbmsKind_fromName(dbmsName);
      if (!DLDRIVEROdbcHelper_get_version(cx->dbmsVersion, &cx->driver, cx->autocommitConnection)) {
        WriterHistoryOdbcPlugin_logError(METHOD_NAME, "DLDRIVEROdbcHelper_getDatabaseVersion");
        ok = false;
      }
    }
  }
  if (ok && cx->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE) {
    char file[DATABASE_FILE_SIZE];
    // The file is taken from the database rather than from the DSN, so two DSNs that lead to the
    // same file are still seen as one. An empty name stands for no file, so there is nothing to
    // share and nothing is registered.
    ok = readSqliteFile(file, sizeof file, cx, METHOD_NAME) &&
         (file[0] == '\0' || registerSqliteFile(cx, file, METHOD_NAME));
  }
  // Kept as the last step: once scheduled, the event may commit on this connection, so it must be
  // complete by then. A batch set by checkpoint_volume alone gets no event.
  if (ok && batched && (cx->checkpointPeriod.sec != 0 || cx->checkpointPeriod.frac != 0)) {
    QEXNtpTime now = {0, 0};
    if (!me_in->context.clock->getTime(me_in->context.clock, &now)) {
      WriterHistoryOdbcPlugin_logError(METHOD_NAME, "get time");
      ok = false;
    } else {
      // The first commit is due one period from now; after that, the callback computes each next
      // time from the same checkpointPeriod.
      const QEXNtpTime due = QEXEventGenerator_computeDeadline(now, cx->checkpointPeriod);
      ok = WriterHistoryOdbcPlugin_scheduleEvent(me_in, cx->eventToken, &due, &me_in->commitTransactionListener, cx,
                                                 cx->ea, METHOD_NAME) != 0;
    }
  }
  if (!ok) {
    // Errors are ignored here because the cause has been logged already. The record must not be
    // used afterwards.
    WriterHistoryOdbcPlugin_cleanupDatabaseConnection(me_in, cx, 1, 1);
    return 0;
  }
  *connection_out = cx;
  return 1;
}

// Drops one reference and, with the last one, releases everything the connection holds.
// mutexHeld_in says whether the caller already has the plug-in's mutex; if not, it is taken here
// and given back on each way out. A 0 after the last reference still means that the record is
// gone.
int WriterHistoryOdbcPlugin_cleanupDatabaseConnection(WriterHistoryOdbcPlugin *me_in,
                                                      WriterHistoryOdbcDatabaseConnection *connection_in,
                                                      int ignoreErrors_in, int mutexHeld_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_cleanupDatabaseConnection";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, me_in == ((void *)0), return 0);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME, connection_in == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = connection_in;
  // The reference count and the list are plug-in state that other writers' creations read under
  // the mutex: the whole release runs under it.
  if (!mutexHeld_in && !WriterHistoryOdbcPlugin_takeMutex(me_in, METHOD_NAME)) {
    return 0;
  }
  // Other histories still use the connection: nothing but the count changes.
  if (--cx->referenceCount > 0) {
    return mutexHeld_in || WriterHistoryOdbcPlugin_giveMutex(me_in, METHOD_NAME) ? 1 : 0;
  }
  int result = 1;
  if (cx->shared) {
    // The connection serves as its own search key, so ea and dsn must be intact here. A shared
    // connection refused during its creation was not listed yet, so finding no node is no error.
    REDASkiplistNode *node = REDASkiplist_removeNodeEA(me_in->connectionList, cx);
    if (node != nullptr) {
      REDASkiplist_freeNode(me_in->connectionList, node);
    }
  }
  // Comes before any disconnect, because the commit callback uses manualCommitConnection. Once the
  // token is withdrawn, a callback that has yet to check it leaves without reading the connection.
  if (!WriterHistoryOdbcPlugin_withdrawEventToken(me_in, &cx->eventToken, &me_in->commitTransactionListener, cx,
                                                  cx->ea, METHOD_NAME)) {
    result = 0;
  }
  // Entries are found by address, so this must happen before the buffer returns to the pool; a
  // later connection could receive the same address and be taken for this one.
  unregisterSqliteFile(cx);
  const int report = ignoreErrors_in ? 0 : 1;
  // Notes a failure in result and carries on, so that one handle that will not close does not keep
  // the others open.
  auto step = [&](SQLRETURN rc, int kind, void *handle, const char *action) {
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, kind, handle, cx, 0, report, METHOD_NAME, action)) {
      result = 0;
    }
  };
  const DLDRIVEROdbc &d = cx->driver;
  // Every handle is obtained through the driver's functions, so without them there is none to free
  // and no library to unload.
  if (d.SQLTransact != nullptr) {
    const bool connected = cx->manualCommitConnection != SQL_NULL_HDBC && cx->environmentHandle != SQL_NULL_HENV;
    // Commits what the batch still holds: ODBC refuses to disconnect while a transaction is open.
    // separateConnections is also 0 in a record refused early, so the equality of the handles is
    // what shows that batched mode was really set up.
    if (cx->separateConnections == 0 && connected && cx->manualCommitConnection == cx->autocommitConnection) {
      step(d.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT), WRITERHISTORY_ODBC_HANDLE_DBC,
           cx->manualCommitConnection, "commit transaction");
    }
    // With batched commits all three handles are equal, so this block and the next are skipped and
    // the shared handle is closed once, as autocommitConnection. That one must come last, since
    // both comparisons read it. After a partial creation the null handles are skipped.
    if (cx->manualCommitConnection != SQL_NULL_HDBC && cx->manualCommitConnection != cx->autocommitConnection) {
      step(d.SQLDisconnect(cx->manualCommitConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection,
           "disconnect (manual commit connection)");
      step(d.SQLFreeConnect(cx->manualCommitConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection,
           "free manual connection handle");
    }
    if (cx->iterationConnection != SQL_NULL_HDBC && cx->iterationConnection != cx->autocommitConnection) {
      step(d.SQLDisconnect(cx->iterationConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->iterationConnection,
           "disconnect (autocommit iteration connection)");
      step(d.SQLFreeConnect(cx->iterationConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->iterationConnection,
           "free autocommit iteration connection handle");
    }
    if (cx->autocommitConnection != SQL_NULL_HDBC) {
      step(d.SQLDisconnect(cx->autocommitConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->autocommitConnection,
           "disconnect (autocommit connection)");
      step(d.SQLFreeConnect(cx->autocommitConnection), WRITERHISTORY_ODBC_HANDLE_DBC, cx->autocommitConnection,
           "free autocommit connection handle");
    }
    // Freed after the connections, as ODBC does not free an environment that still has connection
    // handles.
    if (cx->environmentHandle != SQL_NULL_HENV) {
      step(d.SQLFreeEnv(cx->environmentHandle), WRITERHISTORY_ODBC_HANDLE_ENV, cx->environmentHandle,
           "free environment handle");
    }
    // Must follow the last driver call: unloading may take away the code behind the function
    // pointers. ignoreErrors_in silences the message here, but the result still becomes 0.
    if (!DLDRIVEROdbc_unload(&cx->driver)) {
      if (!ignoreErrors_in) {
        WriterHistoryOdbcPlugin_logFatal(METHOD_NAME, "unload ODBC driver");
      }
      result = 0;
    }
  }
  // cx is invalid from here on; the mutex, if taken here, is still held.
  REDAFastBufferPool_returnBuffer(me_in->connectionPool, cx);
  if (!mutexHeld_in && !WriterHistoryOdbcPlugin_giveMutex(me_in, METHOD_NAME)) {
    result = 0;
  }
  return result;
}

// Returns a listed connection with one more reference, or makes a new one. The caller must hold
// the plug-in's mutex from the search to the insertion; otherwise two histories could each create
// a connection for the same key. Each success must be matched by one call of the cleanup.
int WriterHistoryOdbcPlugin_getDatabaseConnection(WriterHistoryOdbcDatabaseConnection **connection_out,
                                                  WriterHistoryOdbcPlugin *me_in, REDAExclusiveArea *ea_in,
                                                  const ZOVA_WriterHistory_AttributeSeq *attributes_in) {
  const char *const METHOD_NAME = "WriterHistoryOdbcPlugin_getDatabaseConnection";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME,
                      connection_out == ((void *)0) || me_in == ((void *)0) || attributes_in == ((void *)0), return 0);
  *connection_out = nullptr;
  int32_t shared = 0;
  if (!WriterHistoryOdbc_readIntAttribute(&shared, attributes_in, "shared") || (shared != 0 && shared != 1)) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "shared is not 0 or 1");
    return 0;
  }
  // A connection that is not shared skips the list on both sides: it is neither looked up here nor
  // inserted below.
  if (shared == 1) {
    ConnectionKey key{};
    key.ea = ea_in;
    const char *dsn = ZOVA_WriterHistory_AttributeSeq_get_attribute_value(attributes_in, "dsn");
    QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD_NAME,
                        ZOVA_WriterHistory_AttributeSeq_get_attribute_value(attributes_in, "dsn") == ((void *)0),
                        return 0);
    // Refused rather than cut, since a shortened DSN could match the connection of another data
    // source.
    if (!copyAttribute(key.dsn, sizeof key.dsn, dsn, "")) {
      WriterHistoryOdbcPlugin_logError(METHOD_NAME, "DSN too long");
      return 0;
    }
    REDASkiplistNode *node = nullptr;
    int found = 0;
    REDASkiplist_findNode(me_in->connectionList, &node, &found, &key);
    // The match rests on DSN and area alone. The other attributes are not compared, so the history
    // works with the user and the checkpoint settings with which the connection was first made.
    if (found && node != nullptr) {
      auto *cx = static_cast<WriterHistoryOdbcDatabaseConnection *>(node->userData);
      ++cx->referenceCount;
      *connection_out = cx;
      return 1;
    }
  }
  WriterHistoryOdbcDatabaseConnection *cx = nullptr;
  // A failed creation has already released its record, so there is nothing to clean up here.
  if (!WriterHistoryOdbcPlugin_createDatabaseConnection(&cx, me_in, shared, ea_in, attributes_in)) {
    WriterHistoryOdbcPlugin_logError(METHOD_NAME, "create database connection");
    return 0;
  }
  if (shared == 1) {
    int exists = 0;
    // Inserted only once creation has succeeded, so a search does not come upon a half-made
    // connection.
    if (REDASkiplist_assertNodeEA(me_in->connectionList, &exists, cx, 0, 0) == nullptr) {
      WriterHistoryOdbcPlugin_logError(METHOD_NAME, "REDASkiplist_assertNodeEA on database connection");
      // The connection did not get into the list, so the cleanup must not try to remove it from
      // there.
      cx->shared = 0;
      WriterHistoryOdbcPlugin_cleanupDatabaseConnection(me_in, cx, 1, 1);
      return 0;
    }
  }
  *connection_out = cx;
  return 1;
}
