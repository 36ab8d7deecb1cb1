// A stand-in ODBC driver manager that the loader tests open at run time. Built twice: complete,
// and without SQLRowCount (KORVANE_FAKE_ODBC_NO_ROW_COUNT) to show a partly resolvable library.
// Only SQLGetInfo does anything: it answers the version text set by korvaneFakeOdbc_setVersion.
#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {
const char *g_versionText = "12.1";
SQLRETURN g_versionResult = SQL_SUCCESS;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void korvaneFakeOdbc_setVersion(const char *text, int result) {
  g_versionText = text;
  g_versionResult = static_cast<SQLRETURN>(result);
}

#define FAKE_ODBC_EXPORT extern "C" __attribute__((visibility("default"))) SQLRETURN SQL_API

FAKE_ODBC_EXPORT SQLAllocConnect(SQLHENV, SQLHDBC *) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLAllocEnv(SQLHENV *) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLAllocStmt(SQLHDBC, SQLHSTMT *) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLBindCol(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLBindParameter(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
                                  SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN *) {
  return SQL_ERROR;
}
FAKE_ODBC_EXPORT SQLConnect(SQLHDBC, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) {
  return SQL_ERROR;
}
FAKE_ODBC_EXPORT SQLDisconnect(SQLHDBC) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR *, SQLINTEGER *, SQLCHAR *, SQLSMALLINT,
                          SQLSMALLINT *) {
  return SQL_NO_DATA;
}
FAKE_ODBC_EXPORT SQLExecDirect(SQLHSTMT, SQLCHAR *, SQLINTEGER) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLExecute(SQLHSTMT) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLFetch(SQLHSTMT) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLFreeConnect(SQLHDBC) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLFreeEnv(SQLHENV) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLGetInfo(SQLHDBC, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                            SQLSMALLINT *length) {
  if (infoType != SQL_DBMS_VER || value == nullptr || bufferLength <= 0) {
    return SQL_ERROR;
  }
  size_t n = std::strlen(g_versionText);
  if (n >= static_cast<size_t>(bufferLength)) {
    n = static_cast<size_t>(bufferLength) - 1;
  }
  std::memcpy(value, g_versionText, n);
  static_cast<char *>(value)[n] = '\0';
  if (length != nullptr) {
    *length = static_cast<SQLSMALLINT>(n);
  }
  return g_versionResult;
}
FAKE_ODBC_EXPORT SQLPrepare(SQLHSTMT, SQLCHAR *, SQLINTEGER) { return SQL_ERROR; }
#ifndef KORVANE_FAKE_ODBC_NO_ROW_COUNT
FAKE_ODBC_EXPORT SQLRowCount(SQLHSTMT, SQLLEN *) { return SQL_ERROR; }
#endif
FAKE_ODBC_EXPORT SQLSetConnectOption(SQLHDBC, SQLUSMALLINT, SQLULEN) { return SQL_ERROR; }
FAKE_ODBC_EXPORT SQLTransact(SQLHENV, SQLHDBC, SQLUSMALLINT) { return SQL_ERROR; }

}  // extern "C"
