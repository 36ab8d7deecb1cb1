// The ODBC driver loader: the record of the ODBC entry points the middleware uses, filled from a
// driver-manager library loaded by name (unixODBC's "libodbc.so.2" by default).
//
// The record is a public layout of 20 pointer-sized fields: an application that has loaded a
// driver itself may hand a filled record to its users instead of a library name.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "platform/library.h"
#include "platform/log.h"

// Submodule bit of the ODBC driver loader in its own module's mask pair.
constexpr uint32_t DLDRIVERLog_SUBMODULE_ODBC = 0x2000;

// The driver manager loaded when no library is named; when it cannot be opened the loader tries
// DLDRIVEROdbc_FALLBACK_LIBRARY, the unversioned name of the same library.
inline constexpr const char *DLDRIVEROdbc_DEFAULT_LIBRARY = "libodbc.so.2";
inline constexpr const char *DLDRIVEROdbc_FALLBACK_LIBRARY = "libodbc.so";

// The entry points, with the driver manager's own prototypes (SQLLEN and SQLULEN are 64-bit).
typedef decltype(&::SQLAllocConnect) DLDRIVEROdbc_SQLAllocConnect;
typedef decltype(&::SQLAllocEnv) DLDRIVEROdbc_SQLAllocEnv;
typedef decltype(&::SQLAllocStmt) DLDRIVEROdbc_SQLAllocStmt;
typedef decltype(&::SQLBindCol) DLDRIVEROdbc_SQLBindCol;
typedef decltype(&::SQLBindParameter) DLDRIVEROdbc_SQLBindParameter;
typedef decltype(&::SQLConnect) DLDRIVEROdbc_SQLConnect;
typedef decltype(&::SQLDisconnect) DLDRIVEROdbc_SQLDisconnect;
typedef decltype(&::SQLError) DLDRIVEROdbc_SQLError;
typedef decltype(&::SQLExecDirect) DLDRIVEROdbc_SQLExecDirect;
typedef decltype(&::SQLExecute) DLDRIVEROdbc_SQLExecute;
typedef decltype(&::SQLFetch) DLDRIVEROdbc_SQLFetch;
typedef decltype(&::SQLFreeConnect) DLDRIVEROdbc_SQLFreeConnect;
typedef decltype(&::SQLFreeEnv) DLDRIVEROdbc_SQLFreeEnv;
typedef decltype(&::SQLFreeStmt) DLDRIVEROdbc_SQLFreeStmt;
typedef decltype(&::SQLGetInfo) DLDRIVEROdbc_SQLGetInfo;
typedef decltype(&::SQLPrepare) DLDRIVEROdbc_SQLPrepare;
typedef decltype(&::SQLRowCount) DLDRIVEROdbc_SQLRowCount;
typedef decltype(&::SQLSetConnectOption) DLDRIVEROdbc_SQLSetConnectOption;
typedef decltype(&::SQLTransact) DLDRIVEROdbc_SQLTransact;

// All zero when nothing is loaded.
struct DLDRIVEROdbc {
  QEXOsapiLibrary library;
  DLDRIVEROdbc_SQLAllocConnect SQLAllocConnect;
  DLDRIVEROdbc_SQLAllocEnv SQLAllocEnv;
  DLDRIVEROdbc_SQLAllocStmt SQLAllocStmt;
  DLDRIVEROdbc_SQLBindCol SQLBindCol;
  DLDRIVEROdbc_SQLBindParameter SQLBindParameter;
  DLDRIVEROdbc_SQLConnect SQLConnect;
  DLDRIVEROdbc_SQLDisconnect SQLDisconnect;
  DLDRIVEROdbc_SQLError SQLError;
  DLDRIVEROdbc_SQLExecDirect SQLExecDirect;
  DLDRIVEROdbc_SQLExecute SQLExecute;
  DLDRIVEROdbc_SQLFetch SQLFetch;
  DLDRIVEROdbc_SQLFreeConnect SQLFreeConnect;
  DLDRIVEROdbc_SQLFreeEnv SQLFreeEnv;
  DLDRIVEROdbc_SQLFreeStmt SQLFreeStmt;
  DLDRIVEROdbc_SQLGetInfo SQLGetInfo;
  DLDRIVEROdbc_SQLPrepare SQLPrepare;
  DLDRIVEROdbc_SQLRowCount SQLRowCount;
  DLDRIVEROdbc_SQLSetConnectOption SQLSetConnectOption;
  DLDRIVEROdbc_SQLTransact SQLTransact;
};

// The number of entry points after the library handle.
constexpr int DLDRIVEROdbc_ENTRY_POINT_COUNT = 19;

// Loader messages (ODBC driver loader module).
extern const QEXLogMessage DLDRIVEROdbc_LOG_LOAD_DRIVER_FAILURE_s;    // "Error loading %s driver"
extern const QEXLogMessage DLDRIVEROdbc_LOG_LOAD_SYMBOL_FAILURE_s;    // "Error loading symbol %s"
extern const QEXLogMessage DLDRIVEROdbc_LOG_UNLOAD_DRIVER_FAILURE_s;  // "Error unloading %s driver"

// Clears the record, opens the library called name and binds the 19 entry points. On any failure
// the library is released again and the record left all zero.
int DLDRIVEROdbc_load(DLDRIVEROdbc *driver, const char *name);

// A driver record that an application filled itself, named by the text of its address (the
// "driver_ptr" setting: hexadecimal, "0x" optional), copied into driver_out with the library
// handle null, so that releasing the copy never closes the application's library. The record is
// data: it must lie whole in an object the dynamic loader has mapped (the program or a library),
// and each of its entry points in loaded code; an address on the heap, on a stack or in no object,
// and a text that names no address, are refused. 1 when copied; 0 with driver_out all zero.
int DLDRIVEROdbc_copyFromAddressText(DLDRIVEROdbc *driver_out, const char *text);

// Releases the record's library and clears the record; a record without library succeeds at once.
// A library the system refuses to release leaves the record as it is.
int DLDRIVEROdbc_unload(DLDRIVEROdbc *driver);

// The database system's version as two numbers, version[0] the major and version[1] the minor
// version ("08.00.0000" gives 8 and 0; a missing part gives 0).
int DLDRIVEROdbcHelper_get_version(int32_t version[2], const DLDRIVEROdbc *driver, SQLHDBC connection);

// The database product name (SQLGetInfo of SQL_DBMS_NAME) into name, terminated within size
// octets whatever the driver wrote; the driver's result code.
SQLRETURN DLDRIVEROdbcHelper_get_dbms_name(char *name, size_t size, const DLDRIVEROdbc *driver, SQLHDBC connection);

// How an entry of a product-name table matches a name.
enum DLDRIVEROdbcNameMatch : int32_t {
  DLDRIVEROdbc_NAME_EQUALS = 0,              // the whole name, letter case counted
  DLDRIVEROdbc_NAME_EQUALS_IGNORE_CASE = 1,  // the whole name, letter case ignored
  DLDRIVEROdbc_NAME_CONTAINS = 2,            // the text anywhere in the name, letter case counted
};

// One entry of a product-name table: the text, how it matches and the dialect it stands for.
struct DLDRIVEROdbcDbmsName {
  const char *text;
  DLDRIVEROdbcNameMatch match;
  int32_t dialect;
};

// The dialect of the first table entry that matches the name, in table order; otherwise (and for
// a null name) the given dialect.
int32_t DLDRIVEROdbcHelper_match_dbms_name(const char *name, const DLDRIVEROdbcDbmsName *table, size_t count,
                                           int32_t otherwise);

// The first diagnostic record of the handle a call failed on, through the driver's SQLError with
// the environment, connection and statement handles (the unused ones null). On SQL_SUCCESS and
// SQL_SUCCESS_WITH_INFO the texts are terminated within their buffers (sqlState holds 6 octets)
// and nativeError is set; the outputs are left as they are otherwise. The SQLError result code,
// or SQL_ERROR when the driver has no SQLError.
SQLRETURN DLDRIVEROdbcHelper_get_error(const DLDRIVEROdbc *driver, SQLHENV environment, SQLHDBC connection,
                                       SQLHSTMT statement, char *sqlState, int32_t *nativeError, char *message,
                                       SQLSMALLINT messageSize);
