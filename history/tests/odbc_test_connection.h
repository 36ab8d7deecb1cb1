// A connection record over a real data source as the database-backed history opens one with
// separate connections: the driver manager loaded, the environment, one manual-commit connection
// and two autocommit ones, the dialect read from the driver.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "history/odbc_connection.h"

namespace korvane::test {

inline SQLHDBC connectOdbcDataSource(WriterHistoryOdbcDatabaseConnection *cx, const char *dsn, int autocommit,
                                     const char *user = "", const char *password = "") {
  SQLHDBC dbc = SQL_NULL_HDBC;
  EXPECT_EQ(SQL_SUCCESS, cx->driver.SQLAllocConnect(cx->environmentHandle, &dbc));
  SQLRETURN rc = cx->driver.SQLConnect(dbc, (SQLCHAR *)dsn, SQL_NTS, (SQLCHAR *)user, SQL_NTS, (SQLCHAR *)password,
                                       SQL_NTS);
  EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
  rc = cx->driver.SQLSetConnectOption(dbc, SQL_AUTOCOMMIT, autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
  EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << rc;
  return dbc;
}

// Opens the record over the data source; the dialect is the one the driver reports. The user and
// password go to SQLConnect only.
inline void openOdbcConnection(WriterHistoryOdbcDatabaseConnection *cx, const char *dsn, const char *user = "",
                               const char *password = "") {
  std::memset(static_cast<void *>(cx), 0, sizeof *cx);
  ASSERT_TRUE(DLDRIVEROdbc_load(&cx->driver, DLDRIVEROdbc_DEFAULT_LIBRARY));
  ASSERT_EQ(SQL_SUCCESS, cx->driver.SQLAllocEnv(&cx->environmentHandle));
  cx->manualCommitConnection = connectOdbcDataSource(cx, dsn, 0, user, password);
  cx->autocommitConnection = connectOdbcDataSource(cx, dsn, 1, user, password);
  cx->iterationConnection = connectOdbcDataSource(cx, dsn, 1, user, password);
  cx->separateConnections = 1;
  cx->checkpointVolume = 1;
  cx->referenceCount = 1;
  char name[256] = {};
  SQLSMALLINT length = 0;
  ASSERT_EQ(SQL_SUCCESS, cx->driver.SQLGetInfo(cx->autocommitConnection, SQL_DBMS_NAME, name, sizeof name, &length));
  cx->dbmsKind = WriterHistoryOdbcDbmsKind_fromName(name);
}

// Disconnects and frees what openOdbcConnection made and unloads the driver manager.
inline void closeOdbcConnection(WriterHistoryOdbcDatabaseConnection *cx) {
  for (SQLHDBC dbc : {cx->manualCommitConnection, cx->autocommitConnection, cx->iterationConnection}) {
    if (dbc != SQL_NULL_HDBC) {
      cx->driver.SQLDisconnect(dbc);
      cx->driver.SQLFreeConnect(dbc);
    }
  }
  if (cx->environmentHandle != SQL_NULL_HENV) {
    cx->driver.SQLFreeEnv(cx->environmentHandle);
  }
  DLDRIVEROdbc_unload(&cx->driver);
  std::memset(static_cast<void *>(cx), 0, sizeof *cx);
}

}  // namespace korvane::test
