/*
 * Keeps a group of ODBC connections, one record per data source name, and opens or closes the
 * records on demand. A request looks the name up in an ordered list; a miss takes a record from
 * the pool, opens it and inserts it, while a hit is handed out only if the credentials match.
 * Opening acquires the driver table, the environment handle, the connection handle and the session
 * in that order, and closing releases them in reverse. The handles and flags in the record tell
 * closing how far opening came. A record that leaves use is closed first, then loses its password,
 * then goes back to the pool.
 */
#include "presentation/store/odbc_database_connection.h"

#include <sqlext.h>
#include <strings.h>

#include <cstddef>
#include <cstring>

#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"
#include "presentation/collator/collator_common.h"

const QEXLogMessage PRESLog_ODBC_ERROR_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 6, 0x001), "ODBC error: %s\n"};

namespace {

using Connection = PRESOdbcDatabaseConnection;
using Group = PRESOdbcDatabaseConnectionGroup;

constexpr int kMessageSize = 1024;

// The connection list's key is the data source name at the front of the record.
static_assert(offsetof(Connection, dsn) == 0, "the data source name leads the connection record");
// Both arguments are read as C strings, so a lookup may pass a bare name while the list holds
// whole records. This works only as long as dsn stays the first member.
int compareConnection(const void *left, const void *right) {
  return std::strcmp(static_cast<const char *>(left), static_cast<const char *>(right));
}

// Copies text into a buffer of size octets; false when it does not fit.
bool copyText(char *to, size_t size, const char *text) {
  const size_t length = std::strlen(text);
  // The terminator needs a place too, so a length equal to size is refused: with the 513 octets of
  // dsn, 512 characters fit and 513 do not. On refusal the target is left untouched.
  if (length >= size) {
    return false;
  }
  std::memcpy(to, text, length + 1);
  return true;
}

// A text that may be absent: copied, and the pointer set to the copy, or null when absent; false
// when it does not fit.
bool storeOptionalText(char *to, size_t size, const char *text, char **pointer) {
  *pointer = nullptr;
  // Absent is not the same as empty: an empty text is copied and gets a non-null pointer. The
  // pointer was cleared above, so it also stays null when the text does not fit.
  if (text == nullptr) {
    return true;
  }
  if (!copyText(to, size, text)) {
    return false;
  }
  *pointer = to;
  return true;
}

bool sameText(const char *stored, const char *requested) {
  // With at least one side null, the texts match only when both are null. A stored null therefore
  // differs from a requested empty text.
  if (stored == nullptr || requested == nullptr) {
    return stored == requested;
  }
  return std::strcmp(stored, requested) == 0;
}

// Masks every occurrence of secret in text, so that a driver message that echoes it is logged
// without it.
void maskSecret(char *text, const char *secret) {
  // An empty secret would match at every position without ever advancing the search, so it has to
  // be turned away here.
  if (secret == nullptr || secret[0] == '\0') {
    return;
  }
  const size_t length = std::strlen(secret);
  // The mask is as long as the secret, so the rest of the text keeps its place: "login abc failed"
  // with the secret "abc" becomes "login *** failed". The search resumes behind the mask, which
  // also lets it end when the secret itself consists of asterisks.
  for (char *at = std::strstr(text, secret); at != nullptr; at = std::strstr(at + length, secret)) {
    std::memset(at, '*', length);
  }
}

// Call this only after the record has been closed, because a failing close still logs through
// passwordPointer to mask the message. explicit_bzero is used since a plain memset of a buffer
// that is not read again may be optimised away.
void forget(Connection *self) {
  explicit_bzero(self->password, sizeof self->password);
  self->passwordPointer = nullptr;
}

}  // namespace

void PRESOdbcDatabaseConnection_logError(const Connection *self, SQLHENV environment, SQLHDBC connection,
                                         SQLHSTMT statement, const char *method) {
  char state[6] = "";
  int32_t native = 0;
  char message[kMessageSize] = "";
  // Writes into the local buffer rather than logging directly, so that the password can be masked
  // before the text reaches the log.
  const SQLRETURN rc = DLDRIVEROdbcHelper_get_error(&self->driver, environment, connection, statement, state, &native,
                                                    message, static_cast<SQLSMALLINT>(sizeof message));
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    return;  // the driver has nothing to tell
  }
  maskSecret(message, self->passwordPointer);
  PRES_COLLATOR_ERROR(method, &PRESLog_ODBC_ERROR_s, message);
}

// Builds the allocator, the list and the pool in that order. On a failure the half-built group
// goes to the delete method, which reads the two flags to learn what there is to undo.
Group *PRESOdbcDatabaseConnectionGroup_new() {
  constexpr const char *METHOD = "PRESOdbcDatabaseConnectionGroup_new";
  Group *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct PRESOdbcDatabaseConnectionGroup", PRESLog_g_module,
                                          PRESLog_SUBMODULE_COLLATOR, METHOD) == nullptr) {
    return nullptr;
  }
  if (!REDASkiplist_newDefaultAllocator(&self->connectionDescription, REDA_SKIPLIST_LEVEL_MAX, 2)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "odbc connection list");
    PRESOdbcDatabaseConnectionGroup_delete(self);
    return nullptr;
  }
  // Set only after success, since the delete method releases the allocator on the strength of this
  // flag alone.
  self->allocatorCreated = 1;
  if (!REDASkiplist_init(&self->connectionList, &self->connectionDescription, compareConnection, nullptr, 0, 0)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_INIT_FAILURE_s, "odbc connection list");
    PRESOdbcDatabaseConnectionGroup_delete(self);
    return nullptr;
  }
  self->connectionListInitialized = 1;
  const REDAFastBufferPoolProperty property = {{2, -1, -1}, 0, 1, 0};
  self->connectionPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(Connection)),
                                                static_cast<int32_t>(alignof(Connection)), &property);
  if (self->connectionPool == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "connection pool");
    PRESOdbcDatabaseConnectionGroup_delete(self);
    return nullptr;
  }
  return self;
}

// Takes fully and partly built groups alike. The list is finalized before its allocator is
// deleted, and the records go back before the pool itself is deleted.
void PRESOdbcDatabaseConnectionGroup_delete(Group *self) {
  constexpr const char *METHOD = "PRESOdbcDatabaseConnectionGroup_delete";
  if (self == nullptr) {
    return;
  }
  if (self->connectionListInitialized) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(&self->connectionList, &node);
    // The loop advances before it reads userData, so the top node is never taken for a connection.
    while (REDASkiplist_gotoNextNode(&self->connectionList, &node)) {
      auto *connection = static_cast<Connection *>(node->userData);
      if (!PRESOdbcDatabaseConnection_close(connection)) {
        PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error closing database connection");
      }
      forget(connection);
      REDAFastBufferPool_returnBuffer(self->connectionPool, connection);
    }
    REDASkiplist_finalize(&self->connectionList);
  }
  if (self->allocatorCreated) {
    REDASkiplist_deleteDefaultAllocator(&self->connectionDescription);
  }
  REDAFastBufferPool_delete(self->connectionPool);
  QEXOsapiHeap_freeStructure(self);
}

Connection *PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(Group *self, const char *dsn, const char *username,
                                                                     const char *password, const DLDRIVEROdbc *driver,
                                                                     const char *driverLib) {
  constexpr const char *METHOD = "PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr || dsn == nullptr, "self == ((void *)0) || dsn == ((void *)0)",
                             return nullptr);
  // A request with neither a driver table nor a library name falls back to the default library.
  // The name matters only when driver is null, because opening prefers a given table.
  if (driverLib == nullptr) {
    driverLib = DLDRIVEROdbc_DEFAULT_LIBRARY;
  }
  char key[PRES_ODBC_DSN_LENGTH_MAX + 1];
  // An overlong name is refused before the lookup, so no record is taken from the pool for it.
  if (!copyText(key, sizeof key, dsn)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "DSN too long");
    return nullptr;
  }
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(&self->connectionList, &node, &found, key);
  if (found) {
    auto *connection = static_cast<Connection *>(node->userData);
    if (sameText(connection->usernamePointer, username) && sameText(connection->passwordPointer, password)) {
      return connection;
    }
    // The data source is open for another user or with another password.
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "the data source is open with other credentials");
    // The list is keyed by the name alone, so a second connection with other credentials has no
    // place in it; the request fails and the existing connection stays as it is.
    return nullptr;
  }
  auto *connection = static_cast<Connection *>(REDAFastBufferPool_getBuffer(self->connectionPool));
  if (connection == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "connection");
    return nullptr;
  }
  if (!PRESOdbcDatabaseConnection_open(connection, dsn, username, password, driver, driverLib)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error opening database connection");
    // Opening may have copied the password before it failed, and it has already closed the record
    // and logged by now, so the wipe comes here, ahead of the return to the pool.
    forget(connection);
    REDAFastBufferPool_returnBuffer(self->connectionPool, connection);
    return nullptr;
  }
  // The record serves as data and key at once, through the name at its front. Its dsn must not
  // change while it is in the list, or the order and later lookups would break.
  if (REDASkiplist_assertNodeEA(&self->connectionList, nullptr, connection, 0, 0) == nullptr) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ADD_FAILURE_s, "connection");
    // The connection is open but in no list, so nothing else would close it later.
    PRESOdbcDatabaseConnection_close(connection);
    forget(connection);
    REDAFastBufferPool_returnBuffer(self->connectionPool, connection);
    return nullptr;
  }
  return connection;
}

int PRESOdbcDatabaseConnection_open(Connection *self, const char *dsn, const char *username, const char *password,
                                    const DLDRIVEROdbc *driver, const char *driverLib) {
  constexpr const char *METHOD = "PRESOdbcDatabaseConnection_open";
  PRES_COLLATOR_PRECONDITION(METHOD, self == nullptr || dsn == nullptr || (driverLib == nullptr && driver == nullptr),
                             "dsn == ((void *)0) || (driverLib == ((void *)0) && driver == ((void *)0))", return 0);
  if (self->environmentHandle != SQL_NULL_HENV || self->connectionHandle != SQL_NULL_HDBC || self->connected ||
      self->driverLoaded) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_PRECONDITION);
    QEXLog_onPreconditionFailed();
  }
  // Shared exit for every failure below. Closing checks each handle and flag, so it can be called
  // at any stage and releases just what was acquired.
  auto fail = [self]() {
    PRESOdbcDatabaseConnection_close(self);
    return 0;
  };
  // The texts are copied before the driver is touched, because SQLConnect below is given the
  // record's own copies.
  if (!copyText(self->dsn, sizeof self->dsn, dsn)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "DSN too long");
    return fail();
  }
  if (!storeOptionalText(self->username, sizeof self->username, username, &self->usernamePointer)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "username too long");
    return fail();
  }
  if (!storeOptionalText(self->password, sizeof self->password, password, &self->passwordPointer)) {
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "password too long");
    return fail();
  }
  if (driver != nullptr) {
    // Copies the table of function pointers; the 0 in the flag keeps closing from unloading a
    // library that the application owns.
    self->driver = *driver;
    self->driverLoadedByConnection = 0;
  } else {
    if (!DLDRIVEROdbc_load(&self->driver, driverLib)) {
      PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error loading ODBC driver");
      return fail();
    }
    self->driverLoadedByConnection = 1;
  }
  self->driverLoaded = 1;

  if (self->driver.SQLAllocEnv(&self->environmentHandle) != SQL_SUCCESS) {
    // A failed call may leave anything in the output, so the handle is reset and closing will not
    // try to free it. There is also no environment to ask for a driver message, hence the plain
    // log text.
    self->environmentHandle = SQL_NULL_HENV;
    PRES_COLLATOR_ERROR(METHOD, &QEX_LOG_ANY_s, "error creating ODBC env");
    return fail();
  }
  if (self->driver.SQLAllocConnect(self->environmentHandle, &self->connectionHandle) != SQL_SUCCESS) {
    self->connectionHandle = SQL_NULL_HDBC;
    // Without a connection handle, the diagnostic is requested from the environment.
    PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, SQL_NULL_HDBC, SQL_NULL_HSTMT, METHOD);
    return fail();
  }
  // A missing user name or password goes to the driver as null with length 0.
  SQLRETURN rc = self->driver.SQLConnect(
      self->connectionHandle, reinterpret_cast<SQLCHAR *>(self->dsn), SQL_NTS,
      reinterpret_cast<SQLCHAR *>(self->usernamePointer), self->usernamePointer != nullptr ? SQL_NTS : 0,
      reinterpret_cast<SQLCHAR *>(self->passwordPointer), self->passwordPointer != nullptr ? SQL_NTS : 0);
  if (rc != SQL_SUCCESS) {
    PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, self->connectionHandle, SQL_NULL_HSTMT, METHOD);
    return fail();
  }
  // From here on closing must disconnect before it frees the connection handle; the later failure
  // exit relies on this flag.
  self->connected = 1;
  char product[256];
  if (DLDRIVEROdbcHelper_get_dbms_name(product, sizeof product, &self->driver, self->connectionHandle) != SQL_SUCCESS) {
    PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, self->connectionHandle, SQL_NULL_HSTMT, METHOD);
    return fail();
  }
  static constexpr DLDRIVEROdbcDbmsName kDialects[] = {
      {"MySQL", DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE, PRES_ODBC_DIALECT_MYSQL},
      {"TimesTen", DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE, PRES_ODBC_DIALECT_TIMESTEN},
      {"PostgreSQL", DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE, PRES_ODBC_DIALECT_POSTGRESQL},
  };
  // Case is ignored, so a reported "mysql" gives PRES_ODBC_DIALECT_MYSQL. A product outside the
  // table gives PRES_ODBC_DIALECT_OTHER and is no error.
  self->dialect = DLDRIVEROdbcHelper_match_dbms_name(product, kDialects, sizeof kDialects / sizeof kDialects[0],
                                                     PRES_ODBC_DIALECT_OTHER);
  return 1;
}

// Releases in the reverse order of opening and stops at the first failure. Each stage clears its
// field once it has succeeded, so another call resumes at the stage that failed: if freeing the
// connection handle fails, the next call does not disconnect again. A record that is already
// closed passes through and yields 1.
int PRESOdbcDatabaseConnection_close(Connection *self) {
  constexpr const char *METHOD = "PRESOdbcDatabaseConnection_close";
  if (self == nullptr) {
    return 1;
  }
  if (self->connectionHandle != SQL_NULL_HDBC) {
    if (self->connected) {
      if (self->driver.SQLDisconnect(self->connectionHandle) != SQL_SUCCESS) {
        PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, self->connectionHandle, SQL_NULL_HSTMT,
                                            METHOD);
        return 0;
      }
      self->connected = 0;
    }
    if (self->driver.SQLFreeConnect(self->connectionHandle) != SQL_SUCCESS) {
      PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, SQL_NULL_HDBC, SQL_NULL_HSTMT, METHOD);
      return 0;
    }
    self->connectionHandle = SQL_NULL_HDBC;
  }
  if (self->environmentHandle != SQL_NULL_HENV) {
    if (self->driver.SQLFreeEnv(self->environmentHandle) != SQL_SUCCESS) {
      PRESOdbcDatabaseConnection_logError(self, self->environmentHandle, SQL_NULL_HDBC, SQL_NULL_HSTMT, METHOD);
      return 0;
    }
    self->environmentHandle = SQL_NULL_HENV;
  }
  if (self->driverLoadedByConnection) {
    // Comes after both handles are freed, because the calls that free them go through this driver
    // table.
    DLDRIVEROdbc_unload(&self->driver);
    self->driverLoadedByConnection = 0;
  }
  self->driverLoaded = 0;
  return 1;
}
