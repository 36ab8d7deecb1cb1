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

// The C types of fixed size: octets, signedness, floating point.
struct FixedType {
  SQLSMALLINT cType;
  size_t size;
  bool isSigned;
  bool real;
};
constexpr FixedType kFixedTypes[] = {
    {SQL_C_SBIGINT, 8, true, false},  {SQL_C_UBIGINT, 8, false, false}, {SQL_C_SLONG, 4, true, false},
    {SQL_C_LONG, 4, true, false},     {SQL_C_ULONG, 4, false, false},   {SQL_C_SSHORT, 2, true, false},
    {SQL_C_SHORT, 2, true, false},    {SQL_C_USHORT, 2, false, false},  {SQL_C_STINYINT, 1, true, false},
    {SQL_C_TINYINT, 1, true, false},  {SQL_C_UTINYINT, 1, false, false}, {SQL_C_BIT, 1, false, false},
    {SQL_C_DOUBLE, 8, true, true},    {SQL_C_FLOAT, 4, true, true},
};

const FixedType *fixedType(SQLSMALLINT cType) {
  for (const FixedType &t : kFixedTypes) {
    if (t.cType == cType) return &t;
  }
  return nullptr;
}

// A fixed-size value as the buffer holds it (integers in the machine's byte order).
FakeOdbcValue readFixed(const FixedType &t, const void *buffer) {
  if (t.real) {
    if (t.size == sizeof(float)) {
      float f;
      std::memcpy(&f, buffer, sizeof f);
      return FakeOdbcValue::realValue(f);
    }
    double d;
    std::memcpy(&d, buffer, sizeof d);
    return FakeOdbcValue::realValue(d);
  }
  uint64_t bits = 0;
  std::memcpy(&bits, buffer, t.size);
  const unsigned unused = static_cast<unsigned>(64 - 8 * t.size);
  int64_t value = static_cast<int64_t>(bits);
  if (t.isSigned && unused > 0) value = static_cast<int64_t>(bits << unused) >> unused;
  return FakeOdbcValue::integerValue(value);
}

// A bound parameter's value as the caller's buffer holds it at the execution.
FakeOdbcValue parameterValue(State &s, const FakeOdbcBinding &b) {
  if (b.buffer == nullptr || (b.indicator != nullptr && *b.indicator == SQL_NULL_DATA)) return FakeOdbcValue::null();
  if (const FixedType *t = fixedType(b.cType)) return readFixed(*t, b.buffer);
  switch (b.cType) {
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

// Writes the value into the buffer as the fixed-size type; its length.
SQLLEN writeFixed(const FixedType &t, void *buffer, const FakeOdbcValue &v) {
  if (t.real) {
    if (t.size == sizeof(float)) {
      const float f = static_cast<float>(valueReal(v));
      std::memcpy(buffer, &f, sizeof f);
    } else {
      const double d = valueReal(v);
      std::memcpy(buffer, &d, sizeof d);
    }
  } else {
    const uint64_t bits = static_cast<uint64_t>(valueInteger(v));
    std::memcpy(buffer, &bits, t.size);  // the low octets: little-endian machines only
  }
  return static_cast<SQLLEN>(t.size);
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
  const FixedType *fixed = fixedType(b.cType);
  if (fixed != nullptr) {
    if (b.buffer != nullptr) length = writeFixed(*fixed, b.buffer, v);
  } else {
    // Text and binary: cut to the buffer (text keeps room for its terminator); the length is the
    // value's whole length.
    const std::string octets = valueOctets(v);
    length = static_cast<SQLLEN>(octets.size());
    const bool text = b.cType == SQL_C_CHAR;
    const size_t capacity = b.bufferLength > 0 ? static_cast<size_t>(b.bufferLength) : 0;
    const size_t room = text && capacity > 0 ? capacity - 1 : capacity;
    const size_t n = std::min(room, octets.size());
    if (b.buffer != nullptr && n > 0) std::memcpy(b.buffer, octets.data(), n);
    if (b.buffer != nullptr && text && capacity > 0) static_cast<char *>(b.buffer)[n] = '\0';
    if (n < octets.size()) *truncated = true;
  }
  if (b.indicator != nullptr) *b.indicator = v.indicator.value_or(length);
  return true;
}

// ---- the entry points ----

// One call of an entry point on a handle: the driver's lock held, the call counted, the handle
// looked up (null, the misuse noted, when it is not live) and its diagnostics cleared.
class Call {
 public:
  Call(OdbcEntry entry, const void *h, HandleKind kind) : s(state()), guard_(s.lock), entry_(entry) {
    handle = lookup(s, entry, h, kind);
    beginCall(s, entry, handle);
  }
  // A call on no handle (SQLAllocEnv): its diagnostics are the handleless ones.
  explicit Call(OdbcEntry entry) : s(state()), guard_(s.lock), entry_(entry) {
    beginCall(s, entry, nullptr);
    s.handlelessDiagnostics.clear();
  }
  // True when a scripted failure ends the call, with its result in *result; a scripted
  // SQL_SUCCESS_WITH_INFO lets the call go on and makes success().
  bool scripted(const std::string &text, SQLRETURN *result) {
    if (!scriptedFailure(s, entry_, handle, text, result)) return false;
    if (*result != SQL_SUCCESS_WITH_INFO) return true;
    info_ = true;
    return false;
  }
  SQLRETURN success() const { return info_ ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS; }
  // Fails the call with a diagnostic on its handle.
  SQLRETURN fail(const char *sqlState, const char *message) {
    pushDiagnostic(handle, s, sqlState, 0, message);
    return SQL_ERROR;
  }
  void misuse(const std::string &what) { noteMisuse(s, entry_, what); }

  State &s;
  Handle *handle = nullptr;

 private:
  Guard guard_;
  OdbcEntry entry_;
  bool info_ = false;
};

// The text of a statement that the scripts of its calls match: its prepared text, or the last
// one it executed directly.
const std::string &statementTextOf(const Handle &st) { return st.prepared.empty() ? st.lastExecuted : st.prepared; }

// The three allocations: the parent (none for an environment), the scripted failure, the
// output, and the handle (a statement only on a connected connection).
SQLRETURN allocateFor(OdbcEntry entry, const void *parentHandle, HandleKind kind, SQLHANDLE *out) {
  const HandleKind parentKind = kind == HandleKind::Statement ? HandleKind::Connection : HandleKind::Environment;
  const bool root = kind == HandleKind::Environment;
  std::optional<Call> call;
  if (root) {
    call.emplace(entry);
  } else {
    call.emplace(entry, parentHandle, parentKind);
  }
  Call &c = *call;
  if (!root && c.handle == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted("", &r)) {
    if (out != nullptr) *out = nullptr;
    return r;
  }
  if (out == nullptr) {
    c.misuse("null output");
    return SQL_ERROR;
  }
  if (kind == HandleKind::Statement && !c.handle->connected) {
    *out = nullptr;
    return c.fail("08003", "Connection not open");
  }
  *out = allocate(c.s, kind, c.handle);
  return c.success();
}

SQLRETURN SQL_API fakeAllocEnv(SQLHENV *environment) {
  return allocateFor(OdbcEntry::AllocEnv, nullptr, HandleKind::Environment, environment);
}

SQLRETURN SQL_API fakeAllocConnect(SQLHENV environment, SQLHDBC *connection) {
  return allocateFor(OdbcEntry::AllocConnect, environment, HandleKind::Connection, connection);
}

SQLRETURN SQL_API fakeAllocStmt(SQLHDBC connection, SQLHSTMT *statement) {
  return allocateFor(OdbcEntry::AllocStmt, connection, HandleKind::Statement, statement);
}

// Both bindings: the statement, the scripted failure, the number, the records.
SQLRETURN bind(const FakeOdbcBinding &b) {
  Call c(b.parameter ? OdbcEntry::BindParameter : OdbcEntry::BindCol, b.statement, HandleKind::Statement);
  Handle *st = c.handle;
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted(statementTextOf(*st), &r)) return r;
  if (b.number == 0) return c.fail("07009", "Invalid descriptor index");
  c.s.bindings.push_back(b);
  st->bindingLog.push_back(b);
  if (b.parameter) {
    st->parameters[b.number] = b;
  } else if (b.buffer == nullptr && b.indicator == nullptr) {
    st->columns.erase(b.number);
  } else {
    st->columns[b.number] = b;
  }
  return c.success();
}

SQLRETURN SQL_API fakeBindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER buffer,
                              SQLLEN bufferLength, SQLLEN *indicator) {
  return bind({.parameter = false, .statement = statement, .number = column, .cType = cType, .buffer = buffer,
               .bufferLength = bufferLength, .indicator = indicator});
}

SQLRETURN SQL_API fakeBindParameter(SQLHSTMT statement, SQLUSMALLINT parameter, SQLSMALLINT inputOutput,
                                    SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                    SQLSMALLINT decimalDigits, SQLPOINTER buffer, SQLLEN bufferLength,
                                    SQLLEN *indicator) {
  return bind({.parameter = true, .statement = statement, .number = parameter, .inputOutput = inputOutput,
               .cType = cType, .sqlType = sqlType, .columnSize = columnSize, .decimalDigits = decimalDigits,
               .buffer = buffer, .bufferLength = bufferLength, .indicator = indicator});
}

SQLRETURN SQL_API fakeConnect(SQLHDBC connection, SQLCHAR *dsn, SQLSMALLINT dsnLength, SQLCHAR *user,
                              SQLSMALLINT userLength, SQLCHAR *password, SQLSMALLINT passwordLength) {
  Call c(OdbcEntry::Connect, connection, HandleKind::Connection);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  FakeOdbcConnectRecord record{connection, sqlText(dsn, dsnLength), sqlText(user, userLength),
                               sqlText(password, passwordLength)};
  c.s.connects.push_back(record);
  SQLRETURN r;
  if (c.scripted(record.dsn, &r)) return r;
  if (c.handle->connected) return c.fail("08002", "Connection name in use");
  c.handle->connected = true;
  return c.success();
}

SQLRETURN SQL_API fakeDisconnect(SQLHDBC connection) {
  Call c(OdbcEntry::Disconnect, connection, HandleKind::Connection);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted("", &r)) return r;
  if (!c.handle->connected) return c.fail("08003", "Connection not open");
  // As the driver manager does, disconnecting frees the connection's statements.
  std::vector<Handle *> statements;
  for (const auto &entry : c.s.live) {
    if (entry.second->parent == c.handle) statements.push_back(entry.second.get());
  }
  for (Handle *st : statements) release(c.s, st);
  c.handle->connected = false;
  ++c.s.disconnects;
  return c.success();
}

SQLRETURN SQL_API fakeError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLCHAR *sqlState,
                            SQLINTEGER *nativeError, SQLCHAR *message, SQLSMALLINT messageSize,
                            SQLSMALLINT *messageLength) {
  State &s = state();
  Guard g(s.lock);
  ++s.calls[static_cast<int>(OdbcEntry::Error)];
  std::deque<Diagnostic> *queue = &s.handlelessDiagnostics;
  const void *h = statement != SQL_NULL_HSTMT ? statement : connection != SQL_NULL_HDBC ? connection : environment;
  if (h != nullptr) {
    const HandleKind kind = statement != SQL_NULL_HSTMT    ? HandleKind::Statement
                            : connection != SQL_NULL_HDBC ? HandleKind::Connection
                                                          : HandleKind::Environment;
    Handle *handle = lookup(s, OdbcEntry::Error, h, kind);
    if (handle == nullptr) return SQL_INVALID_HANDLE;
    queue = &handle->diagnostics;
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

// Records an SQL text the statement is given (SQLPrepare, SQLExecDirect) or executes again
// (SQLExecute), with the parameters' values when it is executed; an execution opens its result
// set. As the SQLite and PostgreSQL drivers do, a new text closes the cursor of the last one.
SQLRETURN takeText(OdbcEntry entry, SQLHSTMT statement, const SQLCHAR *given, SQLINTEGER length) {
  Call c(entry, statement, HandleKind::Statement);
  Handle *st = c.handle;
  if (st == nullptr) return SQL_INVALID_HANDLE;
  if (entry == OdbcEntry::Execute && st->prepared.empty()) {
    c.misuse("statement " + handleText(statement) + " not prepared");
    return c.fail("HY010", "Function sequence error");
  }
  const std::string text = entry == OdbcEntry::Execute ? st->prepared : sqlText(given, length);
  FakeOdbcStatementRecord record;
  record.entry = entry;
  record.sql = text;
  record.connection = st->parent;
  record.statement = statement;
  if (entry != OdbcEntry::Prepare) record.parameters = parameterValues(c.s, *st);
  c.s.statements.push_back(std::move(record));
  SQLRETURN r;
  if (c.scripted(text, &r)) return r;
  if (entry == OdbcEntry::Prepare) {
    st->cursorOpen = false;
    st->rows.clear();
    st->prepared = text;
  } else {
    st->lastExecuted = text;
    openResult(c.s, st);
  }
  return c.success();
}

SQLRETURN SQL_API fakeExecDirect(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length) {
  return takeText(OdbcEntry::ExecDirect, statement, text, length);
}

SQLRETURN SQL_API fakeExecute(SQLHSTMT statement) { return takeText(OdbcEntry::Execute, statement, nullptr, 0); }

SQLRETURN SQL_API fakePrepare(SQLHSTMT statement, SQLCHAR *text, SQLINTEGER length) {
  return takeText(OdbcEntry::Prepare, statement, text, length);
}

SQLRETURN SQL_API fakeFetch(SQLHSTMT statement) {
  Call c(OdbcEntry::Fetch, statement, HandleKind::Statement);
  Handle *st = c.handle;
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted(st->lastExecuted, &r)) return r;
  if (!st->cursorOpen || st->nextRow >= st->rows.size()) return SQL_NO_DATA;
  const FakeOdbcRow &row = st->rows[st->nextRow++];
  bool truncated = false;
  for (const auto &entry : st->columns) {
    const size_t index = static_cast<size_t>(entry.first - 1);
    if (index >= row.size()) {
      c.misuse("column " + std::to_string(entry.first) + " bound beyond the scripted row");
      return c.fail("07009", "Invalid descriptor index");
    }
    if (!fetchColumn(entry.second, row[index], &truncated)) {
      return c.fail("22002", "Indicator variable required but not supplied");
    }
  }
  if (truncated) {
    pushDiagnostic(st, c.s, "01004", 0, "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return c.success();
}

// Frees an environment or a connection; refused while it is in use (a connection still
// connected, an environment with connections).
SQLRETURN freeHandle(OdbcEntry entry, const void *h, HandleKind kind) {
  Call c(entry, h, kind);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted("", &r)) return r;
  const char *inUse = nullptr;
  if (kind == HandleKind::Connection && c.handle->connected) inUse = " still connected";
  if (kind == HandleKind::Environment && hasChildren(c.s, c.handle)) inUse = " still has connections";
  if (inUse != nullptr) {
    c.misuse(handleText(h) + inUse);
    return c.fail("HY010", "Function sequence error");
  }
  release(c.s, c.handle);
  return c.success();
}

SQLRETURN SQL_API fakeFreeConnect(SQLHDBC connection) {
  return freeHandle(OdbcEntry::FreeConnect, connection, HandleKind::Connection);
}

SQLRETURN SQL_API fakeFreeEnv(SQLHENV environment) {
  return freeHandle(OdbcEntry::FreeEnv, environment, HandleKind::Environment);
}

// Forgets the statement's bindings of one kind (parameters or columns).
void unbind(Handle *st, bool parameters) {
  (parameters ? st->parameters : st->columns).clear();
  st->bindingLog.erase(std::remove_if(st->bindingLog.begin(), st->bindingLog.end(),
                                      [parameters](const FakeOdbcBinding &b) { return b.parameter == parameters; }),
                       st->bindingLog.end());
}

SQLRETURN SQL_API fakeFreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
  Call c(OdbcEntry::FreeStmt, statement, HandleKind::Statement);
  Handle *st = c.handle;
  if (st == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted(statementTextOf(*st), &r)) return r;
  switch (option) {
    case SQL_CLOSE:
      st->cursorOpen = false;
      st->rows.clear();
      st->nextRow = 0;
      break;
    case SQL_DROP:
      release(c.s, st);
      break;
    case SQL_UNBIND:
      unbind(st, false);
      break;
    case SQL_RESET_PARAMS:
      unbind(st, true);
      break;
    default:
      return c.fail("HY092", "Invalid attribute/option identifier");
  }
  return c.success();
}

SQLRETURN SQL_API fakeGetInfo(SQLHDBC connection, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT bufferLength,
                              SQLSMALLINT *length) {
  Call c(OdbcEntry::GetInfo, connection, HandleKind::Connection);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted("", &r)) return r;
  std::string text;
  switch (infoType) {
    case SQL_DBMS_NAME:
      text = c.s.dbmsName;
      break;
    case SQL_DBMS_VER:
      text = c.s.dbmsVersion;
      break;
    case SQL_DRIVER_NAME:
      text = "korvane_fake_odbc";
      break;
    default:
      return c.fail("HY096", "Information type out of range");
  }
  if (length != nullptr) *length = static_cast<SQLSMALLINT>(text.size());
  if (value == nullptr || bufferLength <= 0) return text.empty() ? c.success() : SQL_SUCCESS_WITH_INFO;
  size_t n = std::min(static_cast<size_t>(bufferLength) - 1, text.size());
  std::memcpy(value, text.data(), n);
  static_cast<char *>(value)[n] = '\0';
  if (n < text.size()) {
    pushDiagnostic(c.handle, c.s, "01004", 0, "String data, right truncated");
    return SQL_SUCCESS_WITH_INFO;
  }
  return c.success();
}

SQLRETURN SQL_API fakeRowCount(SQLHSTMT statement, SQLLEN *rowCount) {
  Call c(OdbcEntry::RowCount, statement, HandleKind::Statement);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  SQLRETURN r;
  if (c.scripted(c.handle->lastExecuted, &r)) return r;
  if (rowCount == nullptr) {
    c.misuse("null output");
    return SQL_ERROR;
  }
  *rowCount = c.handle->rowCount;
  return c.success();
}

SQLRETURN SQL_API fakeSetConnectOption(SQLHDBC connection, SQLUSMALLINT option, SQLULEN value) {
  Call c(OdbcEntry::SetConnectOption, connection, HandleKind::Connection);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  c.s.options.push_back(FakeOdbcOptionRecord{connection, option, value});
  SQLRETURN r;
  if (c.scripted("", &r)) return r;
  return c.success();
}

SQLRETURN SQL_API fakeTransact(SQLHENV environment, SQLHDBC connection, SQLUSMALLINT completion) {
  const bool onConnection = connection != SQL_NULL_HDBC;
  Call c(OdbcEntry::Transact, onConnection ? connection : environment,
         onConnection ? HandleKind::Connection : HandleKind::Environment);
  if (c.handle == nullptr) return SQL_INVALID_HANDLE;
  c.s.transactions.push_back(FakeOdbcTransactRecord{connection, completion});
  SQLRETURN r;
  if (c.scripted("", &r)) return r;
  if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) return c.fail("HY012", "Invalid transaction operation code");
  if (onConnection && !c.handle->connected) return c.fail("08003", "Connection not open");
  return c.success();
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
