#include "testsupport/odbc_fake_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <strings.h>

namespace korvane::test {

namespace {

constexpr int kEntryCount = DLDRIVEROdbc_ENTRY_POINT_COUNT;

const char *const kEntryNames[kEntryCount] = {
    "SQLAllocConnect", "SQLAllocEnv", "SQLAllocStmt",  "SQLBindCol",    "SQLBindParameter",
    "SQLConnect",      "SQLDisconnect", "SQLError",    "SQLExecDirect", "SQLExecute",
    "SQLFetch",        "SQLFreeConnect", "SQLFreeEnv", "SQLFreeStmt",   "SQLGetInfo",
    "SQLPrepare",      "SQLRowCount",  "SQLSetConnectOption", "SQLTransact",
};

struct Diagnostic {
  std::string sqlState;
  int32_t nativeError;
  std::string message;
};

enum class HandleKind { Environment, Connection, Statement };

struct Handle {
  HandleKind kind;
  Handle *parent;  // the environment of a connection, the connection of a statement
  bool connected = false;
  std::deque<Diagnostic> diagnostics;
  // Statements.
  std::string prepared;      // the prepared text
  std::string lastExecuted;  // the text of the last execution (prepared or direct)
  std::map<int, FakeOdbcBinding> parameters;
  std::map<int, FakeOdbcBinding> columns;
  std::vector<FakeOdbcBinding> bindingLog;
  std::vector<FakeOdbcRow> rows;
  size_t nextRow = 0;
  bool cursorOpen = false;
  SQLLEN rowCount = -1;
};

struct ScriptedError {
  FakeOdbcScriptedError script;
  int matched = 0;
};

struct State {
  mutable std::mutex lock;
  std::string dbmsName = "SQLite";
  std::string dbmsVersion = "3.40.1";
  SQLLEN defaultRowCount = 1;
  std::vector<ScriptedError> errors;
  std::vector<FakeOdbcScriptedRows> rows;
  std::vector<FakeOdbcScriptedRowCount> rowCounts;
  std::vector<FakeOdbcStatementRecord> statements;
  std::vector<FakeOdbcBinding> bindings;
  std::vector<FakeOdbcConnectRecord> connects;
  std::vector<FakeOdbcTransactRecord> transactions;
  std::vector<FakeOdbcOptionRecord> options;
  int calls[kEntryCount] = {};
  int disconnects = 0;
  std::vector<std::string> misuse;
  std::unordered_map<const void *, std::unique_ptr<Handle>> live;
  // Freed handles stay allocated until reset(), so that a freed handle is never handed out again
  // and a second free of it is seen.
  std::vector<std::unique_ptr<Handle>> freed;
  std::deque<Diagnostic> handlelessDiagnostics;
};

// Never destroyed: a thread of the code under test may still call the driver while the program
// exits.
State &state() {
  static State *s = new State;
  return *s;
}

using Guard = std::lock_guard<std::mutex>;

std::string handleText(const void *h) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", h);
  return text;
}

void noteMisuse(State &s, OdbcEntry entry, const std::string &what) {
  s.misuse.push_back(std::string(odbcEntryName(entry)) + ": " + what);
}

Handle *find(State &s, const void *h, HandleKind kind) {
  auto it = s.live.find(h);
  if (it == s.live.end() || it->second->kind != kind) return nullptr;
  return it->second.get();
}

// The handle of a call, or null (misuse noted) when it is not a live handle of that kind.
Handle *lookup(State &s, OdbcEntry entry, const void *h, HandleKind kind) {
  Handle *handle = find(s, h, kind);
  if (handle == nullptr) noteMisuse(s, entry, "not a live handle " + handleText(h));
  return handle;
}

Handle *allocate(State &s, HandleKind kind, Handle *parent) {
  auto handle = std::make_unique<Handle>();
  handle->kind = kind;
  handle->parent = parent;
  Handle *raw = handle.get();
  s.live.emplace(raw, std::move(handle));
  return raw;
}

void release(State &s, Handle *handle) {
  auto it = s.live.find(handle);
  if (it == s.live.end()) return;
  s.freed.push_back(std::move(it->second));
  s.live.erase(it);
}

bool hasChildren(const State &s, const Handle *parent) {
  for (const auto &entry : s.live) {
    if (entry.second->parent == parent) return true;
  }
  return false;
}

void pushDiagnostic(Handle *handle, State &s, const std::string &sqlState, int32_t nativeError,
                    const std::string &message) {
  Diagnostic d{sqlState, nativeError, message};
  if (handle != nullptr) {
    handle->diagnostics.push_back(d);
  } else {
    s.handlelessDiagnostics.push_back(d);
  }
}

// Every call but SQLError starts with fresh diagnostics on its handle.
void beginCall(State &s, OdbcEntry entry, Handle *handle) {
  ++s.calls[static_cast<int>(entry)];
  if (handle != nullptr) handle->diagnostics.clear();
}

bool contains(const std::string &text, const std::string &part) {
  return part.empty() || text.find(part) != std::string::npos;
}

// The scripted failure this call meets, if any: the result to return.
bool scriptedFailure(State &s, OdbcEntry entry, Handle *handle, const std::string &text, SQLRETURN *result) {
  for (ScriptedError &e : s.errors) {
    if (e.script.entry != entry || e.script.count == 0 || !contains(text, e.script.sqlContains)) continue;
    ++e.matched;
    if (e.script.nth != 0 && e.matched != e.script.nth) continue;
    if (e.script.count > 0) --e.script.count;
    pushDiagnostic(handle, s, e.script.sqlState, e.script.nativeError, e.script.message);
    *result = e.script.result;
    return true;
  }
  return false;
}

std::string sqlText(const SQLCHAR *text, SQLINTEGER length) {
  if (text == nullptr) return "";
  const char *chars = reinterpret_cast<const char *>(text);
  if (length == SQL_NTS || length < 0) return chars;
  return std::string(chars, static_cast<size_t>(length));
}

std::string smallText(const SQLCHAR *text, SQLSMALLINT length) { return sqlText(text, length); }

template <typename T>
T readAs(const void *buffer) {
  T v;
  std::memcpy(&v, buffer, sizeof v);
  return v;
}

// A bound parameter's value as the caller's buffer holds it at the execution.
FakeOdbcValue parameterValue(State &s, const FakeOdbcBinding &b) {
  if (b.buffer == nullptr || (b.indicator != nullptr && *b.indicator == SQL_NULL_DATA)) return FakeOdbcValue::null();
  switch (b.cType) {
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
      return FakeOdbcValue::integerValue(readAs<int64_t>(b.buffer));
    case SQL_C_SLONG:
    case SQL_C_LONG:
      return FakeOdbcValue::integerValue(readAs<int32_t>(b.buffer));
    case SQL_C_ULONG:
      return FakeOdbcValue::integerValue(readAs<uint32_t>(b.buffer));
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      return FakeOdbcValue::integerValue(readAs<int16_t>(b.buffer));
    case SQL_C_USHORT:
      return FakeOdbcValue::integerValue(readAs<uint16_t>(b.buffer));
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return FakeOdbcValue::integerValue(readAs<int8_t>(b.buffer));
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
      return FakeOdbcValue::integerValue(readAs<uint8_t>(b.buffer));
    case SQL_C_DOUBLE:
      return FakeOdbcValue::realValue(readAs<double>(b.buffer));
    case SQL_C_FLOAT:
      return FakeOdbcValue::realValue(readAs<float>(b.buffer));
    case SQL_C_CHAR: {
      const char *chars = static_cast<const char *>(b.buffer);
      size_t n = 0;
      if (b.indicator != nullptr && *b.indicator >= 0) {
        n = static_cast<size_t>(*b.indicator);
      } else {
        n = b.bufferLength > 0 ? strnlen(chars, static_cast<size_t>(b.bufferLength)) : std::strlen(chars);
      }
      if (b.bufferLength > 0 && n > static_cast<size_t>(b.bufferLength)) {
        s.misuse.push_back("SQLExecute: parameter " + std::to_string(b.number) + " length beyond its buffer");
        n = static_cast<size_t>(b.bufferLength);
      }
      return FakeOdbcValue::text(std::string(chars, n));
    }
    default: {
      size_t n = b.bufferLength > 0 ? static_cast<size_t>(b.bufferLength) : 0;
      if (b.indicator != nullptr && *b.indicator >= 0) {
        size_t given = static_cast<size_t>(*b.indicator);
        if (b.bufferLength > 0 && given > n) {
          s.misuse.push_back("SQLExecute: parameter " + std::to_string(b.number) + " length beyond its buffer");
        } else {
          n = given;
        }
      }
      return FakeOdbcValue::binary(b.buffer, n);
    }
  }
}

std::vector<FakeOdbcValue> parameterValues(State &s, const Handle &statement) {
  std::vector<FakeOdbcValue> values;
  if (statement.parameters.empty()) return values;
  values.resize(static_cast<size_t>(statement.parameters.rbegin()->first));
  for (const auto &entry : statement.parameters) {
    values[static_cast<size_t>(entry.first - 1)] = parameterValue(s, entry.second);
  }
  return values;
}

// True for a query: the text begins, after white space, with SELECT in any letter case.
bool startsWithSelect(const std::string &text) {
  size_t i = text.find_first_not_of(" \t\r\n(");
  return i != std::string::npos && strncasecmp(text.c_str() + i, "SELECT", 6) == 0;
}

// The result set and row count of an execution that succeeded.
void openResult(State &s, Handle *statement) {
  statement->rows.clear();
  statement->nextRow = 0;
  statement->cursorOpen = startsWithSelect(statement->lastExecuted);
  bool scripted = false;
  for (FakeOdbcScriptedRows &r : s.rows) {
    if (r.times == 0 || !contains(statement->lastExecuted, r.sqlContains)) continue;
    if (r.times > 0) --r.times;
    statement->rows = r.rows;
    scripted = true;
    break;
  }
  if (scripted) statement->cursorOpen = true;
  statement->rowCount = scripted ? static_cast<SQLLEN>(statement->rows.size()) : s.defaultRowCount;
  for (FakeOdbcScriptedRowCount &c : s.rowCounts) {
    if (c.times == 0 || !contains(statement->lastExecuted, c.sqlContains)) continue;
    if (c.times > 0) --c.times;
    statement->rowCount = c.rowCount;
    break;
  }
}

template <typename T>
void writeAs(void *buffer, T v) {
  std::memcpy(buffer, &v, sizeof v);
}

// The octets of a non-null value as text (integers and reals in decimal).
std::string valueOctets(const FakeOdbcValue &v) {
  char text[64];
  switch (v.kind) {
    case FakeOdbcValue::Kind::Integer:
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v.integer));
      return text;
    case FakeOdbcValue::Kind::Real:
      std::snprintf(text, sizeof text, "%.17g", v.real);
      return text;
    default:
      return v.bytes;
  }
}

int64_t valueInteger(const FakeOdbcValue &v) {
  switch (v.kind) {
    case FakeOdbcValue::Kind::Integer:
      return v.integer;
    case FakeOdbcValue::Kind::Real:
      return static_cast<int64_t>(v.real);
    default:
      return std::strtoll(v.bytes.c_str(), nullptr, 10);
  }
}

double valueReal(const FakeOdbcValue &v) {
  switch (v.kind) {
    case FakeOdbcValue::Kind::Integer:
      return static_cast<double>(v.integer);
    case FakeOdbcValue::Kind::Real:
      return v.real;
    default:
      return std::strtod(v.bytes.c_str(), nullptr);
  }
}

// Copies one column value into its bound buffer. False when the value is null and there is no
// indicator to say so; *truncated when a text or binary value did not fit.
bool fetchColumn(const FakeOdbcBinding &b, const FakeOdbcValue &v, bool *truncated) {
  if (v.kind == FakeOdbcValue::Kind::Null) {
    if (b.indicator == nullptr) return false;
    *b.indicator = v.indicator.value_or(SQL_NULL_DATA);
    return true;
  }
  SQLLEN length = 0;
  if (b.buffer != nullptr) {
    switch (b.cType) {
      case SQL_C_SBIGINT:
      case SQL_C_UBIGINT:
        writeAs<int64_t>(b.buffer, valueInteger(v));
        length = sizeof(int64_t);
        break;
      case SQL_C_SLONG:
      case SQL_C_LONG:
      case SQL_C_ULONG:
        writeAs<int32_t>(b.buffer, static_cast<int32_t>(valueInteger(v)));
        length = sizeof(int32_t);
        break;
      case SQL_C_SSHORT:
      case SQL_C_SHORT:
      case SQL_C_USHORT:
        writeAs<int16_t>(b.buffer, static_cast<int16_t>(valueInteger(v)));
        length = sizeof(int16_t);
        break;
      case SQL_C_STINYINT:
      case SQL_C_TINYINT:
      case SQL_C_UTINYINT:
      case SQL_C_BIT:
        writeAs<int8_t>(b.buffer, static_cast<int8_t>(valueInteger(v)));
        length = sizeof(int8_t);
        break;
      case SQL_C_DOUBLE:
        writeAs<double>(b.buffer, valueReal(v));
        length = sizeof(double);
        break;
      case SQL_C_FLOAT:
        writeAs<float>(b.buffer, static_cast<float>(valueReal(v)));
        length = sizeof(float);
        break;
      case SQL_C_CHAR: {
        const std::string octets = valueOctets(v);
        length = static_cast<SQLLEN>(octets.size());
        if (b.bufferLength > 0) {
          size_t room = static_cast<size_t>(b.bufferLength) - 1;
          size_t n = std::min(room, octets.size());
          std::memcpy(b.buffer, octets.data(), n);
          static_cast<char *>(b.buffer)[n] = '\0';
          if (n < octets.size()) *truncated = true;
        } else if (!octets.empty()) {
          *truncated = true;
        }
        break;
      }
      default: {
        const std::string octets = valueOctets(v);
        length = static_cast<SQLLEN>(octets.size());
        size_t room = b.bufferLength > 0 ? static_cast<size_t>(b.bufferLength) : 0;
        size_t n = std::min(room, octets.size());
        std::memcpy(b.buffer, octets.data(), n);
        if (n < octets.size()) *truncated = true;
        break;
      }
    }
  }
  if (b.indicator != nullptr) *b.indicator = v.indicator.value_or(length);
  return true;
}

// ---- the entry points ----

SQLRETURN SQL_API fakeAllocEnv(SQLHENV *environment) {
  State &s = state();
  Guard g(s.lock);
  beginCall(s, OdbcEntry::AllocEnv, nullptr);
  s.handlelessDiagnostics.clear();
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::AllocEnv, nullptr, "", &r) && r != SQL_SUCCESS_WITH_INFO) {
    if (environment != nullptr) *environment = SQL_NULL_HENV;
    return r;
  }
  if (environment == nullptr) {
    noteMisuse(s, OdbcEntry::AllocEnv, "null output");
    return SQL_ERROR;
  }
  *environment = allocate(s, HandleKind::Environment, nullptr);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeAllocConnect(SQLHENV environment, SQLHDBC *connection) {
  State &s = state();
  Guard g(s.lock);
  Handle *env = lookup(s, OdbcEntry::AllocConnect, environment, HandleKind::Environment);
  beginCall(s, OdbcEntry::AllocConnect, env);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::AllocConnect, env, "", &r) && r != SQL_SUCCESS_WITH_INFO) {
    if (connection != nullptr) *connection = SQL_NULL_HDBC;
    return r;
  }
  if (connection == nullptr) {
    noteMisuse(s, OdbcEntry::AllocConnect, "null output");
    return SQL_ERROR;
  }
  *connection = allocate(s, HandleKind::Connection, env);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeAllocStmt(SQLHDBC connection, SQLHSTMT *statement) {
  State &s = state();
  Guard g(s.lock);
  Handle *dbc = lookup(s, OdbcEntry::AllocStmt, connection, HandleKind::Connection);
  beginCall(s, OdbcEntry::AllocStmt, dbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::AllocStmt, dbc, "", &r) && r != SQL_SUCCESS_WITH_INFO) {
    if (statement != nullptr) *statement = SQL_NULL_HSTMT;
    return r;
  }
  if (statement == nullptr) {
    noteMisuse(s, OdbcEntry::AllocStmt, "null output");
    return SQL_ERROR;
  }
  if (!dbc->connected) {
    pushDiagnostic(dbc, s, "08003", 0, "Connection not open");
    *statement = SQL_NULL_HSTMT;
    return SQL_ERROR;
  }
  *statement = allocate(s, HandleKind::Statement, dbc);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeBindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                              SQLLEN bufferLength, SQLLEN *indicator) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::BindCol, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::BindCol, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::BindCol, st, st->prepared, &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (column == 0) {
    pushDiagnostic(st, s, "07009", 0, "Invalid descriptor index");
    return SQL_ERROR;
  }
  FakeOdbcBinding b;
  b.parameter = false;
  b.statement = statement;
  b.number = column;
  b.cType = cType;
  b.buffer = buffer;
  b.bufferLength = bufferLength;
  b.indicator = indicator;
  s.bindings.push_back(b);
  st->bindingLog.push_back(b);
  if (buffer == nullptr && indicator == nullptr) {
    st->columns.erase(column);
  } else {
    st->columns[column] = b;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeBindParameter(SQLHSTMT statement, SQLUSMALLINT parameter, SQLSMALLINT inputOutput,
                                    SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                    SQLSMALLINT decimalDigits, SQLPOINTER buffer, SQLLEN bufferLength,
                                    SQLLEN *indicator) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::BindParameter, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::BindParameter, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::BindParameter, st, st->prepared, &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (parameter == 0) {
    pushDiagnostic(st, s, "07009", 0, "Invalid descriptor index");
    return SQL_ERROR;
  }
  FakeOdbcBinding b;
  b.parameter = true;
  b.statement = statement;
  b.number = parameter;
  b.inputOutput = inputOutput;
  b.cType = cType;
  b.sqlType = sqlType;
  b.columnSize = columnSize;
  b.decimalDigits = decimalDigits;
  b.buffer = buffer;
  b.bufferLength = bufferLength;
  b.indicator = indicator;
  s.bindings.push_back(b);
  st->bindingLog.push_back(b);
  st->parameters[parameter] = b;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeConnect(SQLHDBC connection, SQLCHAR *dsn, SQLSMALLINT dsnLength, SQLCHAR *user,
                              SQLSMALLINT userLength, SQLCHAR *password, SQLSMALLINT passwordLength) {
  State &s = state();
  Guard g(s.lock);
  Handle *dbc = lookup(s, OdbcEntry::Connect, connection, HandleKind::Connection);
  beginCall(s, OdbcEntry::Connect, dbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  FakeOdbcConnectRecord record{connection, smallText(dsn, dsnLength), smallText(user, userLength),
                               smallText(password, passwordLength)};
  s.connects.push_back(record);
  SQLRETURN r;
  bool info = false;
  if (scriptedFailure(s, OdbcEntry::Connect, dbc, record.dsn, &r)) {
    if (r != SQL_SUCCESS_WITH_INFO) return r;
    info = true;
  }
  if (dbc->connected) {
    pushDiagnostic(dbc, s, "08002", 0, "Connection name in use");
    return SQL_ERROR;
  }
  dbc->connected = true;
  return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API fakeDisconnect(SQLHDBC connection) {
  State &s = state();
  Guard g(s.lock);
  Handle *dbc = lookup(s, OdbcEntry::Disconnect, connection, HandleKind::Connection);
  beginCall(s, OdbcEntry::Disconnect, dbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  bool info = false;
  if (scriptedFailure(s, OdbcEntry::Disconnect, dbc, "", &r)) {
    if (r != SQL_SUCCESS_WITH_INFO) return r;
    info = true;
  }
  if (!dbc->connected) {
    pushDiagnostic(dbc, s, "08003", 0, "Connection not open");
    return SQL_ERROR;
  }
  // As the driver manager does, disconnecting frees the connection's statements.
  std::vector<Handle *> statements;
  for (const auto &entry : s.live) {
    if (entry.second->parent == dbc) statements.push_back(entry.second.get());
  }
  for (Handle *st : statements) release(s, st);
  dbc->connected = false;
  ++s.disconnects;
  return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API fakeError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLCHAR *sqlState,
                            SQLINTEGER *nativeError, SQLCHAR *message, SQLSMALLINT messageSize,
                            SQLSMALLINT *messageLength) {
  State &s = state();
  Guard g(s.lock);
  ++s.calls[static_cast<int>(OdbcEntry::Error)];
  std::deque<Diagnostic> *queue = nullptr;
  if (statement != SQL_NULL_HSTMT) {
    Handle *h = lookup(s, OdbcEntry::Error, statement, HandleKind::Statement);
    if (h == nullptr) return SQL_INVALID_HANDLE;
    queue = &h->diagnostics;
  } else if (connection != SQL_NULL_HDBC) {
    Handle *h = lookup(s, OdbcEntry::Error, connection, HandleKind::Connection);
    if (h == nullptr) return SQL_INVALID_HANDLE;
    queue = &h->diagnostics;
  } else if (environment != SQL_NULL_HENV) {
    Handle *h = lookup(s, OdbcEntry::Error, environment, HandleKind::Environment);
    if (h == nullptr) return SQL_INVALID_HANDLE;
    queue = &h->diagnostics;
  } else {
    queue = &s.handlelessDiagnostics;
  }
  if (queue->empty()) return SQL_NO_DATA;
  const Diagnostic d = queue->front();
  queue->pop_front();
  if (sqlState != nullptr) {
    char state6[6] = {};
    std::strncpy(state6, d.sqlState.c_str(), 5);
    std::memcpy(sqlState, state6, sizeof state6);
  }
  if (nativeError != nullptr) *nativeError = d.nativeError;
  if (messageLength != nullptr) *messageLength = static_cast<SQLSMALLINT>(d.message.size());
  bool truncated = false;
  if (message != nullptr && messageSize > 0) {
    size_t n = std::min(static_cast<size_t>(messageSize) - 1, d.message.size());
    std::memcpy(message, d.message.data(), n);
    message[n] = '\0';
    truncated = n < d.message.size();
  }
  return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// An execution of the statement's current text, the scripted failure already looked at.
SQLRETURN execute(State &s, OdbcEntry entry, Handle *st, SQLHSTMT statement, const std::string &text) {
  FakeOdbcStatementRecord record;
  record.entry = entry;
  record.sql = text;
  record.connection = st->parent;
  record.statement = statement;
  record.parameters = parameterValues(s, *st);
  s.statements.push_back(std::move(record));
  SQLRETURN r;
  bool info = false;
  if (scriptedFailure(s, entry, st, text, &r)) {
    if (r != SQL_SUCCESS_WITH_INFO) return r;
    info = true;
  }
  // As the SQLite and PostgreSQL drivers do, an execution closes the cursor of the last one.
  st->lastExecuted = text;
  openResult(s, st);
  return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API fakeExecDirect(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::ExecDirect, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::ExecDirect, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  return execute(s, OdbcEntry::ExecDirect, st, statement, sqlText(text, length));
}

SQLRETURN SQL_API fakeExecute(SQLHSTMT statement) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::Execute, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::Execute, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  if (st->prepared.empty()) {
    noteMisuse(s, OdbcEntry::Execute, "statement " + handleText(statement) + " not prepared");
    pushDiagnostic(st, s, "HY010", 0, "Function sequence error");
    return SQL_ERROR;
  }
  return execute(s, OdbcEntry::Execute, st, statement, st->prepared);
}

SQLRETURN SQL_API fakeFetch(SQLHSTMT statement) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::Fetch, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::Fetch, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::Fetch, st, st->lastExecuted, &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (!st->cursorOpen || st->nextRow >= st->rows.size()) return SQL_NO_DATA;
  const FakeOdbcRow &row = st->rows[st->nextRow++];
  bool truncated = false;
  for (const auto &entry : st->columns) {
    const size_t index = static_cast<size_t>(entry.first - 1);
    if (index >= row.size()) {
      noteMisuse(s, OdbcEntry::Fetch, "column " + std::to_string(entry.first) + " bound beyond the scripted row");
      pushDiagnostic(st, s, "07009", 0, "Invalid descriptor index");
      return SQL_ERROR;
    }
    if (!fetchColumn(entry.second, row[index], &truncated)) {
      pushDiagnostic(st, s, "22002", 0, "Indicator variable required but not supplied");
      return SQL_ERROR;
    }
  }
  if (truncated) {
    pushDiagnostic(st, s, "01004", 0, "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeFreeConnect(SQLHDBC connection) {
  State &s = state();
  Guard g(s.lock);
  ++s.calls[static_cast<int>(OdbcEntry::FreeConnect)];
  Handle *dbc = lookup(s, OdbcEntry::FreeConnect, connection, HandleKind::Connection);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  dbc->diagnostics.clear();
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::FreeConnect, dbc, "", &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (dbc->connected) {
    noteMisuse(s, OdbcEntry::FreeConnect, "connection " + handleText(connection) + " still connected");
    pushDiagnostic(dbc, s, "HY010", 0, "Function sequence error");
    return SQL_ERROR;
  }
  release(s, dbc);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeFreeEnv(SQLHENV environment) {
  State &s = state();
  Guard g(s.lock);
  ++s.calls[static_cast<int>(OdbcEntry::FreeEnv)];
  Handle *env = lookup(s, OdbcEntry::FreeEnv, environment, HandleKind::Environment);
  if (env == nullptr) return SQL_INVALID_HANDLE;
  env->diagnostics.clear();
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::FreeEnv, env, "", &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (hasChildren(s, env)) {
    noteMisuse(s, OdbcEntry::FreeEnv, "environment " + handleText(environment) + " still has connections");
    pushDiagnostic(env, s, "HY010", 0, "Function sequence error");
    return SQL_ERROR;
  }
  release(s, env);
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::FreeStmt, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::FreeStmt, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::FreeStmt, st, st->prepared.empty() ? st->lastExecuted : st->prepared, &r) &&
      r != SQL_SUCCESS_WITH_INFO) {
    return r;
  }
  switch (option) {
    case SQL_CLOSE:
      st->cursorOpen = false;
      st->rows.clear();
      st->nextRow = 0;
      return SQL_SUCCESS;
    case SQL_DROP:
      release(s, st);
      return SQL_SUCCESS;
    case SQL_UNBIND:
      st->columns.clear();
      st->bindingLog.erase(std::remove_if(st->bindingLog.begin(), st->bindingLog.end(),
                                          [](const FakeOdbcBinding &b) { return !b.parameter; }),
                           st->bindingLog.end());
      return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
      st->parameters.clear();
      st->bindingLog.erase(std::remove_if(st->bindingLog.begin(), st->bindingLog.end(),
                                          [](const FakeOdbcBinding &b) { return b.parameter; }),
                           st->bindingLog.end());
      return SQL_SUCCESS;
    default:
      pushDiagnostic(st, s, "HY092", 0, "Invalid attribute/option identifier");
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API fakeGetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                              SQLSMALLINT *length) {
  State &s = state();
  Guard g(s.lock);
  Handle *dbc = lookup(s, OdbcEntry::GetInfo, connection, HandleKind::Connection);
  beginCall(s, OdbcEntry::GetInfo, dbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::GetInfo, dbc, "", &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  std::string text;
  switch (infoType) {
    case SQL_DBMS_NAME:
      text = s.dbmsName;
      break;
    case SQL_DBMS_VER:
      text = s.dbmsVersion;
      break;
    case SQL_DRIVER_NAME:
      text = "korvane_fake_odbc";
      break;
    default:
      pushDiagnostic(dbc, s, "HY096", 0, "Information type out of range");
      return SQL_ERROR;
  }
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(text.size());
  if (value == nullptr || bufferLength <= 0) return text.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  size_t n = std::min(static_cast<size_t>(bufferLength) - 1, text.size());
  std::memcpy(value, text.data(), n);
  static_cast<char *>(value)[n] = '\0';
  if (n < text.size()) {
    pushDiagnostic(dbc, s, "01004", 0, "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakePrepare(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::Prepare, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::Prepare, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  FakeOdbcStatementRecord record;
  record.entry = OdbcEntry::Prepare;
  record.sql = sqlText(text, length);
  record.connection = st->parent;
  record.statement = statement;
  s.statements.push_back(record);
  SQLRETURN r;
  bool info = false;
  if (scriptedFailure(s, OdbcEntry::Prepare, st, record.sql, &r)) {
    if (r != SQL_SUCCESS_WITH_INFO) return r;
    info = true;
  }
  st->cursorOpen = false;
  st->rows.clear();
  st->prepared = record.sql;
  return info ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

SQLRETURN SQL_API fakeRowCount(SQLHSTMT statement, SQLLEN *rowCount) {
  State &s = state();
  Guard g(s.lock);
  Handle *st = lookup(s, OdbcEntry::RowCount, statement, HandleKind::Statement);
  beginCall(s, OdbcEntry::RowCount, st);
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::RowCount, st, st->lastExecuted, &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (rowCount == nullptr) {
    noteMisuse(s, OdbcEntry::RowCount, "null output");
    return SQL_ERROR;
  }
  *rowCount = st->rowCount;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeSetConnectOption(SQLHDBC connection, SQLUSMALLINT option, SQLULEN value) {
  State &s = state();
  Guard g(s.lock);
  Handle *dbc = lookup(s, OdbcEntry::SetConnectOption, connection, HandleKind::Connection);
  beginCall(s, OdbcEntry::SetConnectOption, dbc);
  if (dbc == nullptr) return SQL_INVALID_HANDLE;
  s.options.push_back(FakeOdbcOptionRecord{connection, option, value});
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::SetConnectOption, dbc, "", &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  return SQL_SUCCESS;
}

SQLRETURN SQL_API fakeTransact(SQLHENV environment, SQLHDBC connection, SQLUSMALLINT completion) {
  State &s = state();
  Guard g(s.lock);
  Handle *h = connection != SQL_NULL_HDBC ? lookup(s, OdbcEntry::Transact, connection, HandleKind::Connection)
                                          : lookup(s, OdbcEntry::Transact, environment, HandleKind::Environment);
  beginCall(s, OdbcEntry::Transact, h);
  if (h == nullptr) return SQL_INVALID_HANDLE;
  s.transactions.push_back(FakeOdbcTransactRecord{connection, completion});
  SQLRETURN r;
  if (scriptedFailure(s, OdbcEntry::Transact, h, "", &r) && r != SQL_SUCCESS_WITH_INFO) return r;
  if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
    pushDiagnostic(h, s, "HY012", 0, "Invalid transaction operation code");
    return SQL_ERROR;
  }
  if (h->kind == HandleKind::Connection && !h->connected) {
    pushDiagnostic(h, s, "08003", 0, "Connection not open");
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// The record: data of this program, so that it lies in a loaded object as a driver record given
// by address must.
const DLDRIVEROdbc g_record = {
    nullptr,        fakeAllocConnect, fakeAllocEnv,     fakeAllocStmt,  fakeBindCol,
    fakeBindParameter, fakeConnect,   fakeDisconnect,   fakeError,      fakeExecDirect,
    fakeExecute,    fakeFetch,        fakeFreeConnect,  fakeFreeEnv,    fakeFreeStmt,
    fakeGetInfo,    fakePrepare,      fakeRowCount,     fakeSetConnectOption, fakeTransact,
};

}  // namespace

const char *odbcEntryName(OdbcEntry entry) {
  const int index = static_cast<int>(entry);
  return index >= 0 && index < kEntryCount ? kEntryNames[index] : "?";
}

FakeOdbcValue FakeOdbcValue::null() { return FakeOdbcValue{}; }

FakeOdbcValue FakeOdbcValue::integerValue(int64_t v) {
  FakeOdbcValue value;
  value.kind = Kind::Integer;
  value.integer = v;
  return value;
}

FakeOdbcValue FakeOdbcValue::realValue(double v) {
  FakeOdbcValue value;
  value.kind = Kind::Real;
  value.real = v;
  return value;
}

FakeOdbcValue FakeOdbcValue::text(const std::string &s) {
  FakeOdbcValue value;
  value.kind = Kind::Bytes;
  value.bytes = s;
  return value;
}

FakeOdbcValue FakeOdbcValue::binary(const void *data, size_t size) {
  FakeOdbcValue value;
  value.kind = Kind::Bytes;
  if (size > 0) value.bytes.assign(static_cast<const char *>(data), size);
  return value;
}

FakeOdbcValue FakeOdbcValue::binary(const std::vector<uint8_t> &data) { return binary(data.data(), data.size()); }

FakeOdbcValue FakeOdbcValue::withIndicator(SQLLEN value) const {
  FakeOdbcValue copy = *this;
  copy.indicator = value;
  return copy;
}

bool FakeOdbcValue::operator==(const FakeOdbcValue &other) const {
  return kind == other.kind && integer == other.integer && real == other.real && bytes == other.bytes &&
         indicator == other.indicator;
}

FakeOdbcDriver &FakeOdbcDriver::instance() {
  static FakeOdbcDriver driver;
  return driver;
}

const DLDRIVEROdbc *FakeOdbcDriver::record() { return &g_record; }

std::string FakeOdbcDriver::recordText() {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&g_record)));
  return text;
}

void FakeOdbcDriver::reset(const std::string &dbmsName, const std::string &dbmsVersion) {
  State &s = state();
  Guard g(s.lock);
  s.dbmsName = dbmsName;
  s.dbmsVersion = dbmsVersion;
  s.defaultRowCount = 1;
  s.errors.clear();
  s.rows.clear();
  s.rowCounts.clear();
  s.statements.clear();
  s.bindings.clear();
  s.connects.clear();
  s.transactions.clear();
  s.options.clear();
  std::fill(std::begin(s.calls), std::end(s.calls), 0);
  s.disconnects = 0;
  s.misuse.clear();
  s.freed.clear();
  s.handlelessDiagnostics.clear();
}

void FakeOdbcDriver::setDbms(const std::string &dbmsName, const std::string &dbmsVersion) {
  State &s = state();
  Guard g(s.lock);
  s.dbmsName = dbmsName;
  s.dbmsVersion = dbmsVersion;
}

void FakeOdbcDriver::setDefaultRowCount(SQLLEN rowCount) {
  State &s = state();
  Guard g(s.lock);
  s.defaultRowCount = rowCount;
}

void FakeOdbcDriver::scriptError(const FakeOdbcScriptedError &error) {
  State &s = state();
  Guard g(s.lock);
  s.errors.push_back(ScriptedError{error, 0});
}

void FakeOdbcDriver::failCall(OdbcEntry entry, const std::string &sqlContains, const std::string &sqlState,
                              int32_t nativeError, int count, int nth, const std::string &message) {
  FakeOdbcScriptedError e;
  e.entry = entry;
  e.sqlContains = sqlContains;
  e.nth = nth;
  e.count = count;
  e.sqlState = sqlState;
  e.nativeError = nativeError;
  e.message = message;
  scriptError(e);
}

void FakeOdbcDriver::scriptRows(const FakeOdbcScriptedRows &rows) {
  State &s = state();
  Guard g(s.lock);
  s.rows.push_back(rows);
}

void FakeOdbcDriver::scriptRows(const std::string &sqlContains, const std::vector<FakeOdbcRow> &rows, int times) {
  scriptRows(FakeOdbcScriptedRows{sqlContains, rows, times});
}

void FakeOdbcDriver::scriptRowCount(const std::string &sqlContains, SQLLEN rowCount, int times) {
  State &s = state();
  Guard g(s.lock);
  s.rowCounts.push_back(FakeOdbcScriptedRowCount{sqlContains, rowCount, times});
}

std::vector<FakeOdbcStatementRecord> FakeOdbcDriver::statements() const {
  State &s = state();
  Guard g(s.lock);
  return s.statements;
}

std::vector<std::string> FakeOdbcDriver::sqlTexts(OdbcEntry entry) const {
  State &s = state();
  Guard g(s.lock);
  std::vector<std::string> texts;
  for (const FakeOdbcStatementRecord &r : s.statements) {
    if (r.entry == entry) texts.push_back(r.sql);
  }
  return texts;
}

std::vector<std::string> FakeOdbcDriver::preparedAndDirectTexts() const {
  State &s = state();
  Guard g(s.lock);
  std::vector<std::string> texts;
  for (const FakeOdbcStatementRecord &r : s.statements) {
    if (r.entry == OdbcEntry::Prepare || r.entry == OdbcEntry::ExecDirect) texts.push_back(r.sql);
  }
  return texts;
}

std::vector<FakeOdbcBinding> FakeOdbcDriver::bindings() const {
  State &s = state();
  Guard g(s.lock);
  return s.bindings;
}

std::vector<FakeOdbcBinding> FakeOdbcDriver::bindingsOf(SQLHSTMT statement) const {
  State &s = state();
  Guard g(s.lock);
  const Handle *st = find(s, statement, HandleKind::Statement);
  return st == nullptr ? std::vector<FakeOdbcBinding>{} : st->bindingLog;
}

std::vector<FakeOdbcConnectRecord> FakeOdbcDriver::connects() const {
  State &s = state();
  Guard g(s.lock);
  return s.connects;
}

std::vector<FakeOdbcTransactRecord> FakeOdbcDriver::transactions() const {
  State &s = state();
  Guard g(s.lock);
  return s.transactions;
}

std::vector<FakeOdbcOptionRecord> FakeOdbcDriver::options() const {
  State &s = state();
  Guard g(s.lock);
  return s.options;
}

int FakeOdbcDriver::callCount(OdbcEntry entry) const {
  State &s = state();
  Guard g(s.lock);
  const int index = static_cast<int>(entry);
  return index >= 0 && index < kEntryCount ? s.calls[index] : 0;
}

int FakeOdbcDriver::connectCount() const { return callCount(OdbcEntry::Connect); }

int FakeOdbcDriver::disconnectCount() const {
  State &s = state();
  Guard g(s.lock);
  return s.disconnects;
}

int FakeOdbcDriver::commitCount() const {
  State &s = state();
  Guard g(s.lock);
  return static_cast<int>(std::count_if(s.transactions.begin(), s.transactions.end(),
                                        [](const FakeOdbcTransactRecord &t) { return t.completion == SQL_COMMIT; }));
}

int FakeOdbcDriver::rollbackCount() const {
  State &s = state();
  Guard g(s.lock);
  return static_cast<int>(std::count_if(s.transactions.begin(), s.transactions.end(),
                                        [](const FakeOdbcTransactRecord &t) { return t.completion == SQL_ROLLBACK; }));
}

std::string FakeOdbcDriver::statementText(SQLHSTMT statement) const {
  State &s = state();
  Guard g(s.lock);
  const Handle *st = find(s, statement, HandleKind::Statement);
  if (st == nullptr) return "";
  return st->prepared.empty() ? st->lastExecuted : st->prepared;
}

SQLHDBC FakeOdbcDriver::connectionOf(SQLHSTMT statement) const {
  State &s = state();
  Guard g(s.lock);
  const Handle *st = find(s, statement, HandleKind::Statement);
  return st == nullptr ? nullptr : st->parent;
}

int FakeOdbcDriver::openHandles() const {
  State &s = state();
  Guard g(s.lock);
  return static_cast<int>(s.live.size());
}

std::vector<std::string> FakeOdbcDriver::misuse() const {
  State &s = state();
  Guard g(s.lock);
  return s.misuse;
}

}  // namespace korvane::test
