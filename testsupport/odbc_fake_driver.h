// A recording ODBC driver for the tests of code that runs SQL: a static driver record of the
// loader's shape (platform/odbc_driver.h: no library, the 19 entry points), handed to the code
// under test as the text of its address ("driver_ptr"). It executes nothing: it records every SQL
// text prepared or executed with its connection, every binding and the connect, disconnect and
// transaction calls; it answers the DBMS name and version of the case, scripted errors and
// scripted result rows. Handles are distinct non-null pointers, and what was freed is checked.
//
// There is one driver per program (the record is a single static object). A fixture calls
// reset() in SetUp, scripts what the case needs, and checks the records and openHandles() at the
// end. Every function may be called from any thread: the code under test may call the driver
// from its own threads while the test reads the records.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/odbc_driver.h"

namespace korvane::test {

// The driver's entry points, in the record's order.
enum class OdbcEntry : int {
  AllocConnect,
  AllocEnv,
  AllocStmt,
  BindCol,
  BindParameter,
  Connect,
  Disconnect,
  Error,
  ExecDirect,
  Execute,
  Fetch,
  FreeConnect,
  FreeEnv,
  FreeStmt,
  GetInfo,
  Prepare,
  RowCount,
  SetConnectOption,
  Transact,
};
// "SQLPrepare" and so on.
const char *odbcEntryName(OdbcEntry entry);

// One column value of a scripted row, or one parameter value seen at execution.
struct FakeOdbcValue {
  enum class Kind { Null, Integer, Real, Bytes };
  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0.0;
  std::string bytes;  // text or binary octets
  // When set, the indicator the fetch reports instead of the value's length (SQL_NO_TOTAL, a
  // negative or an oversized length: the tampered rows a reader must refuse).
  std::optional<SQLLEN> indicator;

  static FakeOdbcValue null();
  static FakeOdbcValue integerValue(int64_t v);
  static FakeOdbcValue realValue(double v);
  static FakeOdbcValue text(const std::string &s);
  static FakeOdbcValue binary(const void *data, size_t size);
  static FakeOdbcValue binary(const std::vector<uint8_t> &data);
  FakeOdbcValue withIndicator(SQLLEN value) const;

  bool operator==(const FakeOdbcValue &other) const;
};
using FakeOdbcRow = std::vector<FakeOdbcValue>;

// One SQL text as the driver saw it.
struct FakeOdbcStatementRecord {
  OdbcEntry entry = OdbcEntry::Prepare;  // Prepare, ExecDirect or Execute (the prepared text again)
  std::string sql;
  SQLHDBC connection = nullptr;
  SQLHSTMT statement = nullptr;
  // For ExecDirect and Execute: the bound parameters' values at the call, by parameter number
  // from 1 (index 0 is parameter 1; an unbound number is Null).
  std::vector<FakeOdbcValue> parameters;
};

// One SQLBindParameter or SQLBindCol call.
struct FakeOdbcBinding {
  bool parameter = true;  // SQLBindParameter; false: SQLBindCol
  SQLHSTMT statement = nullptr;
  int number = 0;              // parameter or column number, from 1
  SQLSMALLINT inputOutput = 0;  // parameters only
  SQLSMALLINT cType = 0;
  SQLSMALLINT sqlType = 0;  // parameters only
  SQLULEN columnSize = 0;   // parameters only
  SQLSMALLINT decimalDigits = 0;
  void *buffer = nullptr;
  SQLLEN bufferLength = 0;
  SQLLEN *indicator = nullptr;
};

// One SQLConnect call. The password is kept so that a test can show where it went.
struct FakeOdbcConnectRecord {
  SQLHDBC connection = nullptr;
  std::string dsn;
  std::string user;
  std::string password;
};

// One SQLTransact call.
struct FakeOdbcTransactRecord {
  SQLHDBC connection = nullptr;
  SQLUSMALLINT completion = SQL_COMMIT;  // SQL_COMMIT or SQL_ROLLBACK
};

// One SQLSetConnectOption call.
struct FakeOdbcOptionRecord {
  SQLHDBC connection = nullptr;
  SQLUSMALLINT option = 0;
  SQLULEN value = 0;
};

// A scripted failure. A call of the entry point matches when the SQL text it concerns contains
// sqlContains (any call when empty; the text is the one given to SQLPrepare or SQLExecDirect, and
// the statement's prepared or last executed text for the other statement calls); among matching
// calls, counted from 1 since the script was added, the nth fires (nth 0: every matching call).
// SQLConnect's text is the data source name. It fires count times (-1: without end), then is spent.
// The call returns result without doing its work, except SQL_SUCCESS_WITH_INFO, which does it; the
// diagnostic is left on the handle of the call (SQLAllocEnv: on no handle), where SQLError reads it.
struct FakeOdbcScriptedError {
  OdbcEntry entry = OdbcEntry::Execute;
  std::string sqlContains;
  int nth = 0;
  int count = 1;
  SQLRETURN result = SQL_ERROR;
  std::string sqlState = "HY000";
  int32_t nativeError = 0;
  std::string message = "scripted failure";
};

// Scripted result rows: the next matching execution (SQLExecute or SQLExecDirect whose text
// contains sqlContains; empty matches any) gets these rows as its result set, used up times
// executions (-1: every matching execution). SQLFetch copies a row's values into the bound
// columns and sets their indicators (binary and text truncated to the buffer, with 01004), then
// answers SQL_NO_DATA after the last row. Without a scripted result set a fetch finds no data.
struct FakeOdbcScriptedRows {
  std::string sqlContains;
  std::vector<FakeOdbcRow> rows;
  int times = 1;
};

// A scripted row count: SQLRowCount after a matching execution answers rowCount, times times
// (-1: without end). Otherwise the count is the number of scripted rows of the execution, or the
// default row count (1 unless set) for a statement without them.
struct FakeOdbcScriptedRowCount {
  std::string sqlContains;
  SQLLEN rowCount = 0;
  int times = 1;
};

class FakeOdbcDriver {
 public:
  // The driver of the program.
  static FakeOdbcDriver &instance();

  // The static driver record: library handle null, every entry point set.
  static const DLDRIVEROdbc *record();
  // The record's address as the "driver_ptr" attribute takes it ("0x..." hexadecimal).
  static std::string recordText();

  // Forgets every record and script and sets the database product the driver reports
  // (SQLGetInfo of SQL_DBMS_NAME and SQL_DBMS_VER). Handles still open stay counted as open.
  void reset(const std::string &dbmsName = "SQLite", const std::string &dbmsVersion = "3.40.1");
  void setDbms(const std::string &dbmsName, const std::string &dbmsVersion);
  // The count SQLRowCount answers for an execution without scripted rows or row count.
  void setDefaultRowCount(SQLLEN rowCount);

  // Scripts.
  void scriptError(const FakeOdbcScriptedError &error);
  // Shorthand: the nth matching call of entry (0: every one) fails count times with the diagnostic.
  void failCall(OdbcEntry entry, const std::string &sqlContains, const std::string &sqlState, int32_t nativeError,
                int count = 1, int nth = 0, const std::string &message = "scripted failure");
  void scriptRows(const FakeOdbcScriptedRows &rows);
  void scriptRows(const std::string &sqlContains, const std::vector<FakeOdbcRow> &rows, int times = 1);
  void scriptRowCount(const std::string &sqlContains, SQLLEN rowCount, int times = 1);

  // Records (copies, taken under the driver's lock).
  std::vector<FakeOdbcStatementRecord> statements() const;
  // The SQL texts of statements() whose entry is the one given, in order.
  std::vector<std::string> sqlTexts(OdbcEntry entry = OdbcEntry::Prepare) const;
  // Every SQL text prepared or executed directly, in order (the texts a golden file lists).
  std::vector<std::string> preparedAndDirectTexts() const;
  std::vector<FakeOdbcBinding> bindings() const;
  // The bindings made on one statement since it was allocated or its bindings were reset.
  std::vector<FakeOdbcBinding> bindingsOf(SQLHSTMT statement) const;
  std::vector<FakeOdbcConnectRecord> connects() const;
  std::vector<FakeOdbcTransactRecord> transactions() const;
  std::vector<FakeOdbcOptionRecord> options() const;
  // Number of calls of the entry point since reset().
  int callCount(OdbcEntry entry) const;
  int connectCount() const;
  int disconnectCount() const;
  int commitCount() const;
  int rollbackCount() const;
  // The prepared text of a live statement ("" when it has none or is not live).
  std::string statementText(SQLHSTMT statement) const;
  // The connection of a live statement (null when it is not live).
  SQLHDBC connectionOf(SQLHSTMT statement) const;

  // Handles allocated and not yet freed (environments, connections and statements), whenever
  // allocated; a test that freed everything it made sees 0.
  int openHandles() const;
  // Misuse seen since reset(): a handle freed twice or never allocated, a connection freed while
  // connected or with live statements, an environment freed with live connections, a statement
  // call on a freed handle. Empty when the code under test used the driver correctly.
  std::vector<std::string> misuse() const;

 private:
  FakeOdbcDriver() = default;
};

}  // namespace korvane::test
