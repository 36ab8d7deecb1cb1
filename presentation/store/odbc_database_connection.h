// The ODBC connections of durable reader state. The readers of one subscriber that name the same
// data source share one connection: each subscriber owns a connection group, which opens a
// connection on the first request for a data source name and closes them all when the subscriber
// is deleted. Connections of different subscribers are separate, also for one data source.
//
// The password is kept only to compare later requests with and to connect; it is never logged.
// A driver table given by the application (already loaded) is used as it stands and stays the
// application's; otherwise the connection loads the driver manager library itself.
#pragma once

#include <sql.h>

#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/skiplist.h"
#include "platform/log.h"
#include "platform/odbc_driver.h"

// Characters of the texts (the records keep one more for the terminator).
constexpr int PRES_ODBC_DSN_LENGTH_MAX = 512;
constexpr int PRES_ODBC_USERNAME_LENGTH_MAX = 100;
constexpr int PRES_ODBC_PASSWORD_LENGTH_MAX = 100;

// The SQL dialects, chosen from the product name the database reports.
constexpr int32_t PRES_ODBC_DIALECT_MYSQL = 0;
constexpr int32_t PRES_ODBC_DIALECT_TIMESTEN = 1;
constexpr int32_t PRES_ODBC_DIALECT_POSTGRESQL = 2;
constexpr int32_t PRES_ODBC_DIALECT_OTHER = 3;

// The driver's message, logged after a failed ODBC call.
extern const QEXLogMessage PRESLog_ODBC_ERROR_s;  // "ODBC error: %s"

struct PRESOdbcDatabaseConnection {
  char dsn[PRES_ODBC_DSN_LENGTH_MAX + 1];  // also the group's key
  char username[PRES_ODBC_USERNAME_LENGTH_MAX + 1];
  char *usernamePointer;  // null when none was given
  char password[PRES_ODBC_PASSWORD_LENGTH_MAX + 1];
  char *passwordPointer;  // null when none was given
  int32_t dialect;        // PRES_ODBC_DIALECT_*
  SQLHENV environmentHandle;
  int32_t connected;
  SQLHDBC connectionHandle;
  int32_t driverLoaded;
  int32_t driverLoadedByConnection;  // 0: the table came from the application
  DLDRIVEROdbc driver;
};

struct PRESOdbcDatabaseConnectionGroup {
  int32_t allocatorCreated;
  REDASkiplistDescription connectionDescription;
  REDASkiplist connectionList;  // ordered by data source name, byte by byte
  int32_t connectionListInitialized;
  REDAFastBufferPool *connectionPool;
};

PRESOdbcDatabaseConnectionGroup *PRESOdbcDatabaseConnectionGroup_new();
// Closes every connection and frees the group; null does nothing.
void PRESOdbcDatabaseConnectionGroup_delete(PRESOdbcDatabaseConnectionGroup *self);
// The connection of the data source, opened when the group has none. A connection the group
// already holds is returned only to a request with the same user name and password (both absent,
// or equal texts); the driver of the first request stays in force. Null on failure.
PRESOdbcDatabaseConnection *PRESOdbcDatabaseConnectionGroup_assertDatabaseConnection(
    PRESOdbcDatabaseConnectionGroup *self, const char *dsn, const char *username, const char *password,
    const DLDRIVEROdbc *driver, const char *driverLib);

// Connects an unopened connection record: 1, or 0 with the record closed again.
int PRESOdbcDatabaseConnection_open(PRESOdbcDatabaseConnection *self, const char *dsn, const char *username,
                                    const char *password, const DLDRIVEROdbc *driver, const char *driverLib);
// 1 when everything was released, 0 at the first failure; null succeeds.
int PRESOdbcDatabaseConnection_close(PRESOdbcDatabaseConnection *self);

// Logs "ODBC error: %s" with the driver's first diagnostic record of the failed call (the
// environment, the connection and the statement handle it was made on; null handles are passed as
// null) under the caller's method.
void PRESOdbcDatabaseConnection_logError(const PRESOdbcDatabaseConnection *self, SQLHENV environment,
                                         SQLHDBC connection, SQLHSTMT statement, const char *method);
