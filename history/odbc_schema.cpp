/*
 * Defines, resets and drops the tables in which a writer history is kept through ODBC. WH is
 * shared and holds a row per history, while the WI, WS and DS tables carry the history's suffix in
 * their names. Variable column lists are formatted first, formatSql puts them into the text of the
 * dialect, and the text runs on the history's one hStmt, so cursors and bound parameters must be
 * cleared between steps. When an object already exists, me->restore decides whether it is kept or
 * replaced. The WH table must exist before its row is inserted.
 */
#include "history/odbc_schema.h"

#include <cstdarg>
#include <cstring>

#include "platform/log.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// Buffers of the variable parts of the table texts (terminator included).
constexpr size_t COLUMN_FRAGMENT_SIZE = 256;
// Bounds the whole list, not one column. The longest entry, user_data_65535 VARBINARY(2147483647),
// takes 38 characters with its comma, so eight such columns (304 characters) fit and a ninth makes
// the formatting fail.
constexpr size_t COLUMN_LIST_SIZE = 320;
constexpr size_t KEY_HASH_TYPE_SIZE = 32;

// Stored widths.
constexpr int GUID_SIZE = 16;
constexpr int DS_NAME_SIZE = 256;
constexpr uint64_t INTERVAL_SIZE = 8;  // one stored interval of the durable subscription list

// Pages of the TimesTen hash clause for an unlimited table, and the largest count not divided.
constexpr int HASH_PAGES_UNLIMITED = 39062;
constexpr int HASH_PAGES_PLAIN_MAX = 390;
constexpr int HASH_PAGES_ROWS_PER_PAGE = 256;
constexpr int HASH_PAGES_DIVISOR = 5;

void logError(const char *method, const char *text) {
  QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// Used here when a drop or the reading of a diagnostic fails. Texts that do not fit, index errors
// and a keyed/unkeyed mismatch go through logError.
void logFatal(const char *method, const char *text) {
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, text);
}

// The history and its connection are there (the precondition of every operation).
bool missingHistory(const WriterHistoryOdbcHistory *hnd_in, const char *method) {
  // The macro runs its last argument when the condition holds, so a null handle returns true here,
  // before the next check reads hnd_in->connection.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, method, hnd_in == ((void *)0), return true);
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, method, hnd_in->connection == ((void *)0), return true);
  return false;
}

WriterHistoryOdbcDbmsKind dialectOf(const WriterHistoryOdbcHistory *me) { return me->connection->dbmsKind; }

bool isPostgres(const WriterHistoryOdbcHistory *me) {
  return dialectOf(me) == ZOVA_WRITERHISTORY_ODBC_DBMS_POSTGRESQL;
}

bool isTimesTen(const WriterHistoryOdbcHistory *me) { return dialectOf(me) == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN; }

// TimesTen names its types TT_* from 11.2 on; the two version numbers are compared each on its own.
bool usesTimesTenTypes(const WriterHistoryOdbcHistory *me) {
  return isTimesTen(me) && me->connection->dbmsVersion[0] >= 11 && me->connection->dbmsVersion[1] >= 2;
}

// A history that is not keyed has no WI table, no instance_key_hash column in WS and no I2 index,
// so this answer must stay the same for the life of its tables.
bool keyed(const WriterHistoryOdbcHistory *me) { return me->property.singleInstance == 0; }

// Formats a part of a table text; overflowMessage when it does not fit.
bool formatFragment(char *buffer, size_t size, const char *method, const char *overflowMessage, const char *format,
                    ...) __attribute__((format(printf, 5, 6)));
bool formatFragment(char *buffer, size_t size, const char *method, const char *overflowMessage, const char *format,
                    ...) {
  va_list ap;
  va_start(ap, format);
  const int written = QEXOsapiUtility_vsnprintf(buffer, size, format, ap);
  va_end(ap);
  // Only a negative result counts as an overflow. The caller must then give up the statement,
  // because a cut column list would change the table definition.
  if (written < 0) {
    logError(method, overflowMessage);
    return false;
  }
  return true;
}

// One column per encapsulation whose size is not 0, in the order of the list ("user_data_<id>"
// or "key_data_<id>"), each ending with a comma.
bool formatEncapsulationColumns(const WriterHistoryOdbcHistory *me, bool keyColumns, char *buffer, size_t size,
                                const char *method) {
  const char *const overflowMessage = keyColumns ? "key_data string too long" : "user_data string too long";
  const ZOVA_WriterHistory_SizeAndAlignment *sizes =
      keyColumns ? me->property.serializedKeyMaxSizes : me->property.serializedSampleMaxSizes;
  // The list starts as an empty string, so a history without sizes or encapsulations adds nothing
  // to the table text and still succeeds.
  buffer[0] = '\0';
  size_t used = 0;
  for (int32_t i = 0; i < me->property.encapsulationCount; ++i) {
    if (sizes == nullptr || me->property.encapsulationInfos == nullptr) {
      break;
    }
    // A size of 0 or less means no column for this encapsulation. The index i still advances for
    // both arrays, which keeps sizes[i] and encapsulationInfos[i] paired.
    int32_t columnSize = sizes[i].size;
    if (columnSize <= 0) {
      continue;
    }
    // The database buffer limit caps sample columns but not key columns. With a limit of 1024, a
    // sample size of 4096 becomes VARBINARY(1024) and a size of 200 stays 200; a limit of 0 or
    // less leaves the size as it is.
    if (!keyColumns && me->databaseSampleBufferMaxSize > 0 && me->databaseSampleBufferMaxSize < columnSize) {
      columnSize = me->databaseSampleBufferMaxSize;
    }
    // Going through uint16_t keeps the id within 0 to 65535, so the column name cannot contain a
    // minus sign, which would break the SQL identifier.
    const int id = static_cast<uint16_t>(me->property.encapsulationInfos[i].encapsulationId);
    const char *const prefix = keyColumns ? "key_data" : "user_data";
    char *const next = buffer + used;
    const size_t left = size - used;
    // BYTEA takes no length, so on PostgreSQL the computed column size decides only whether the
    // column exists.
    const bool fits = isPostgres(me)
                          ? formatFragment(next, left, method, overflowMessage, "%s_%d BYTEA,", prefix, id)
                          : formatFragment(next, left, method, overflowMessage, "%s_%d VARBINARY(%u),", prefix, id,
                                           static_cast<unsigned>(columnSize));
    if (!fits) {
      return false;
    }
    // Moves to the terminator just written, so the next column overwrites it and the list stays
    // one string. As the terminator lies inside the buffer, left is at least 1 on the next pass.
    used += std::strlen(buffer + used);
  }
  return true;
}

// The TimesTen hash pages of a table holding at most maximum rows (negative: unlimited).
int hashPages(int32_t maximum) {
  // A limit of 25600 rows gives 100 pages, which stay as they are. A limit of 256000 gives 1000
  // pages, above 390, and is divided down to 200. An unlimited table starts from 39062 and ends at
  // 7812.
  int pages = maximum < 0 ? HASH_PAGES_UNLIMITED : maximum / HASH_PAGES_ROWS_PER_PAGE;
  if (pages > HASH_PAGES_PLAIN_MAX) {
    pages /= HASH_PAGES_DIVISOR;
  }
  return pages;
}

// The hash clause that ends the table text on TimesTen; empty elsewhere.
bool formatHashPages(const WriterHistoryOdbcHistory *me, const char *column, int32_t maximum, char *buffer,
                     const char *method) {
  // The caller's buffer must hold COLUMN_FRAGMENT_SIZE bytes, as no size is passed in. It is
  // emptied first because the table texts of every dialect end with this string, and outside
  // TimesTen it must add nothing.
  buffer[0] = '\0';
  if (!isTimesTen(me)) {
    return true;
  }
  return formatFragment(buffer, COLUMN_FRAGMENT_SIZE, method, "uniqueHash string too long",
                        " UNIQUE HASH ON (%s) PAGES =%d ", column, hashPages(maximum));
}

// Executes a text once on hStmt (the definition that follows a drop).
bool executeOnce(WriterHistoryOdbcHistory *me, const char *sql, const char *method, const char *action) {
  const WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // Runs without the retry helper and without an answer for an object that exists: whatever
  // handleOdbcError does not accept is a failure for the caller. SQL_NTS tells the driver that the
  // text ends at its terminator.
  SQLRETURN rc = cx->driver.SQLExecDirect(me->hStmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->hStmt, cx, 0, 1,
                                                 method, action) != 0;
}

// One index of a table: the text of the dialect (PostgreSQL skips an index that exists).
bool createIndex(WriterHistoryOdbcHistory *me, const char *method, const char *format, const char *postgresFormat) {
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  // Both texts must take exactly two %s, one for the index name and one for the table name. The
  // compiler cannot check this, since the format is chosen at run time and its warning is switched
  // off around the call.
  const char *const chosen = isPostgres(me) ? postgresFormat : format;
  // Only fixed texts of this file come here, each with the suffix twice.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int formatted =
      WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, method, chosen, me->tableSuffix, me->tableSuffix);
#pragma GCC diagnostic pop
  // If the text could not be formatted, the second call is skipped and nothing is executed. An
  // index that already exists is no error, because createIndexWithRetry fails only on
  // WRITERHISTORY_ODBC_DEFINITION_FAILED.
  if (!formatted || !WriterHistoryOdbcPlugin_createIndexWithRetry(me, sql)) {
    logError(method, "error creating index");
    return false;
  }
  return true;
}

// The parameters of the WH row's insert and reset, in their order: token length, tokens,
// destination-order kind and scope. tokenIndicator lives until the statement has run.
bool bindWriterHistoryRowParameters(WriterHistoryOdbcHistory *me, SQLLEN *tokenIndicator, const char *method) {
  const WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // Taken by reference on purpose: ODBC keeps the address of a bound value and reads it when the
  // statement runs, so &tokens.length must point into the history and not to a local copy. Without
  // a token buffer the indicator is SQL_NULL_DATA, and crypto_tokens is stored as NULL.
  REDABuffer &tokens = me->property.encodedCryptoTokens;
  *tokenIndicator = tokens.pointer == nullptr ? SQL_NULL_DATA : static_cast<SQLLEN>(tokens.length);
  struct Parameter {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    void *value;
    SQLLEN bufferLength;
    SQLLEN *indicator;
    const char *action;
  };
  // The order must match the question marks in both the INSERT and the UPDATE on WH. The array
  // itself may go out of scope after binding, because the driver receives the pointers stored in
  // it and not the address of an entry.
  const Parameter parameters[] = {
      {SQL_C_SLONG, SQL_INTEGER, &tokens.length, 0, nullptr, "bind crypto_token_length parameter"},
      {SQL_C_BINARY, SQL_BINARY, tokens.pointer, tokens.pointer == nullptr ? 0 : static_cast<SQLLEN>(tokens.length),
       tokenIndicator, "bind crypto_token parameter"},
      {SQL_C_SLONG, SQL_INTEGER, &me->property.destinationOrderBySourceTimestamp, 0, nullptr,
       "bind source_dst_order_kind parameter"},
      {SQL_C_SLONG, SQL_INTEGER, &me->property.destinationOrderScope, 0, nullptr,
       "bind source_dst_order_scope parameter"},
  };
  // ODBC numbers parameters from 1, so the token length is parameter 1 and the order scope is
  // parameter 4.
  SQLUSMALLINT number = 1;
  for (const Parameter &p : parameters) {
    SQLRETURN rc = cx->driver.SQLBindParameter(me->hStmt, number++, SQL_PARAM_INPUT, p.cType, p.sqlType, 0, 0,
                                               p.value, p.bufferLength, p.indicator);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->hStmt, cx, 0, 1,
                                                 method, p.action)) {
      return false;
    }
  }
  return true;
}

// Forgets the parameters bound on hStmt (their indicator lived on the caller's stack).
void resetParameters(WriterHistoryOdbcHistory *me, const char *method) {
  const WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLRETURN rc = cx->driver.SQLFreeStmt(me->hStmt, SQL_RESET_PARAMS);
  // The result is not passed on: by now the outcome of the row operation is settled, and a failed
  // reset does not change it.
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->hStmt, cx, 0, 1, method,
                                          "reset parameters");
}

// The reset of a kept WH row (restore 0).
bool resetWriterHistoryRow(WriterHistoryOdbcHistory *me, const char *method) {
  // The row goes back to the state of a new one, with both counters at 0 and the tokens and order
  // settings of the current properties. The id is kept, so the primary key does not change.
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  if (!WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, method,
                                         "UPDATE WH SET last_available_sn=0,last_source_timestamp=0,"
                                         "crypto_tokens_length=?,crypto_tokens=?,source_dst_order_kind=?,"
                                         "source_dst_order_scope=? WHERE id='%s'",
                                         me->tableSuffix)) {
    return false;
  }
  // This indicator replaces the one the caller bound for the INSERT. It goes out of scope when
  // this method returns, so the caller has to reset the parameters before hStmt runs anything
  // else.
  SQLLEN tokenIndicator = 0;
  return bindWriterHistoryRowParameters(me, &tokenIndicator, method) &&
         executeOnce(me, sql, method, "update writer history record");
}

// A kept samples table must be keyed as the history is: it has instance_key_hash exactly when
// the history is keyed.
bool checkKeptSampleTable(WriterHistoryOdbcHistory *me, const char *method) {
  const WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  if (!WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, method, "SELECT instance_key_hash FROM WS%s",
                                         me->tableSuffix)) {
    return false;
  }
  // The select is a probe, and no row is fetched. If it runs, the column exists; if the database
  // answers that the column is missing, the table belongs to an unkeyed history.
  SQLRETURN rc = cx->driver.SQLExecDirect(me->hStmt, reinterpret_cast<SQLCHAR *>(sql), SQL_NTS);
  bool hasKeyColumn = true;
  if (rc != SQL_SUCCESS) {
    // The diagnostic has to be read before hStmt is used again, since the next ODBC call on a
    // handle discards its records.
    WriterHistoryOdbcDiagnostic d;
    if (!WriterHistoryOdbcPlugin_getOdbcDiagnostic(&d, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->hStmt, cx, method)) {
      logFatal(method, "get ODBC error");
      return false;
    }
    // A missing column is an expected answer and not a failure. For other results
    // logAndCheckODBCError decides, and when it accepts one, such as a success with a warning, the
    // column counts as present.
    if (rc == SQL_ERROR && WriterHistoryOdbcPlugin_isMissingColumnAnswer(cx, d.sqlState, d.nativeError, d.message)) {
      hasKeyColumn = false;
    } else if (!WriterHistoryOdbcPlugin_logAndCheckODBCError(rc, 0, method, d.sqlState, d.nativeError, d.message,
                                                             "create sample table")) {
      logFatal(method, "log and check ODBC error");
      return false;
    }
  }
  if (hasKeyColumn) {
    // A select that ran leaves a cursor open on hStmt, and the index statements that follow use
    // the same handle. After the missing-column answer there is no cursor to close.
    rc = cx->driver.SQLFreeStmt(me->hStmt, SQL_CLOSE);
    if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, me->hStmt, cx, 0, 1,
                                                 method, "close cursor")) {
      return false;
    }
  }
  // Both mismatches end here: a keyed history over a table without the column, and an unkeyed
  // history over a table that has it. In the second case inserts could not fill the NOT NULL
  // column. The log text is the same for both.
  if (hasKeyColumn != keyed(me)) {
    logError(method, "attempt to restore on a keyed topic with an unkeyed topic");
    return false;
  }
  return true;
}

// An existing table that restore 0 replaces: dropped, then defined once more.
bool recreateTable(WriterHistoryOdbcHistory *me, int (*drop)(WriterHistoryOdbcHistory *, int), const char *sql,
                   const char *method, const char *dropAction, const char *createAction) {
  // The drop is called with quiet 0. If it fails, the definition is not tried, as the old table
  // may still be in place with its old columns.
  if (!drop(me, 0)) {
    logFatal(method, dropAction);
    return false;
  }
  return executeOnce(me, sql, method, createAction);
}

}  // namespace

// Accepts exactly WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH characters out of 0-9 and A-V, so lower
// case is refused. The suffix is pasted into SQL text as part of names and between quotes, and
// this alphabet contains no quote, blank or semicolon. A shorter text fails at its terminator, so
// nothing behind it is read.
int WriterHistoryOdbcPlugin_isTableSuffix(const char *text) {
  if (text == nullptr) {
    return 0;
  }
  for (int i = 0; i < WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'V'))) {
      return 0;
    }
  }
  return text[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH] == '\0' ? 1 : 0;
}

// The output buffer needs WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH + 1 bytes. The assertion ties the
// suffix length to the GUID string length, so that the terminator is written directly behind the
// last character.
void WriterHistoryOdbcPlugin_formatTableSuffix(char *suffix_out, const MIGRtpsGuid *guid_in) {
  static_assert(WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH == MIG_RTPS_GUID_STRING_LENGTH);
  MIGRtpsGuid_toString(guid_in, suffix_out);
  suffix_out[WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH] = '\0';
}

// Every statement text built here passes through this method, including those without a suffix in
// them, so a history with a malformed suffix gets no SQL at all. Returns 1 with a complete text,
// or 0 after logging under the name of the calling function.
int WriterHistoryOdbcPlugin_formatSql(const WriterHistoryOdbcHistory *hnd_in, char *buffer_out, size_t bufferSize_in,
                                      const char *functionName_in, const char *format_in, ...) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_formatSql";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD,
                      hnd_in == ((void *)0) || buffer_out == ((void *)0) || bufferSize_in == 0 ||
                          functionName_in == ((void *)0) || format_in == ((void *)0),
                      return 0);
  buffer_out[0] = '\0';
  if (!WriterHistoryOdbcPlugin_isTableSuffix(hnd_in->tableSuffix)) {
    logError(functionName_in, "invalid table suffix");
    return 0;
  }
  va_list ap;
  va_start(ap, format_in);
  const int written = QEXOsapiUtility_vsnprintf(buffer_out, bufferSize_in, format_in, ap);
  va_end(ap);
  if (written < 0) {
    // Clears what was written so far. A cut statement could still be valid SQL with another
    // meaning, for example a DELETE that has lost its WHERE clause.
    buffer_out[0] = '\0';
    logError(functionName_in, "sql string too long");
    return 0;
  }
  return 1;
}

// WH is shared between histories, so an existing table counts as success and is left alone
// whatever me->restore says. Dropping it would remove the rows of other histories.
int WriterHistoryOdbcPlugin_createWriterHistoryTable(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createWriterHistoryTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  WriterHistoryOdbcHistory *me = hnd_in;
  char tokensColumn[COLUMN_LIST_SIZE];
  // The fragment ends with a comma because it is spliced between two columns. PostgreSQL has no
  // BLOB type and gets BYTEA.
  if (!formatFragment(tokensColumn, sizeof tokensColumn, METHOD, "crypto_tokens string too long", "%s",
                      isPostgres(me) ? "crypto_tokens BYTEA," : "crypto_tokens BLOB,")) {
    return 0;
  }
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  const bool formatted =
      usesTimesTenTypes(me)
          ? WriterHistoryOdbcPlugin_formatSql(
                me, sql, sizeof sql, METHOD,
                "CREATE TABLE WH (id CHAR(%d),last_available_sn TT_BIGINT NOT NULL,last_source_timestamp TT_BIGINT "
                "NOT NULL,crypto_tokens_length TT_INT, %ssource_dst_order_kind TT_INT NOT NULL,"
                "source_dst_order_scope TT_INT NOT NULL,primary key (id))",
                WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH, tokensColumn)
          : WriterHistoryOdbcPlugin_formatSql(
                me, sql, sizeof sql, METHOD,
                "CREATE TABLE WH (id CHAR(%d),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT "
                "NULL,crypto_tokens_length INT, %ssource_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT "
                "NULL,primary key (id))",
                WRITERHISTORY_ODBC_TABLE_SUFFIX_LENGTH, tokensColumn);
  if (!formatted) {
    return 0;
  }
  return WriterHistoryOdbcPlugin_executeDefinitionWithRetry(me->connection, me->hStmt, sql,
                                                            WRITERHISTORY_ODBC_DEFINED_TABLE, METHOD,
                                                            "create writer history table") !=
                 WRITERHISTORY_ODBC_DEFINITION_FAILED
             ? 1
             : 0;
}

// Inserts the history's row and learns from the answer whether the history is known already. An
// existing row is kept when restoring, and restoreFromDatabase becomes 1; otherwise it is reset in
// place and the flag becomes 0. A newly inserted row leaves the flag untouched.
int WriterHistoryOdbcPlugin_createWriterHistoryRow(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createWriterHistoryRow";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  WriterHistoryOdbcHistory *me = hnd_in;
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  // There is no column list, so the seven values depend on the column order in the CREATE TABLE of
  // WH: id, two counters at 0, then token length, tokens, order kind and order scope. A column
  // added or moved there must be changed here as well.
  if (!WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, METHOD, "INSERT INTO WH VALUES ('%s',0,0,?,?,?,?)",
                                         me->tableSuffix)) {
    return 0;
  }
  SQLLEN tokenIndicator = 0;
  bool ok = bindWriterHistoryRowParameters(me, &tokenIndicator, METHOD);
  if (ok) {
    switch (WriterHistoryOdbcPlugin_executeDefinitionWithRetry(me->connection, me->hStmt, sql,
                                                               WRITERHISTORY_ODBC_DEFINED_ROW, METHOD,
                                                               "insert wh row")) {
      case WRITERHISTORY_ODBC_DEFINITION_DONE:
        break;
      case WRITERHISTORY_ODBC_DEFINITION_EXISTS:
        if (me->restore) {
          me->restoreFromDatabase = 1;
        } else {
          ok = resetWriterHistoryRow(me, METHOD);
          if (ok) {
            me->restoreFromDatabase = 0;
          }
        }
        break;
      default:
        ok = false;
        break;
    }
  }
  // Runs on all paths after the binding, also when a bind failed halfway or the row was reset.
  // Otherwise hStmt would keep pointers to indicators on stack frames that are gone.
  resetParameters(me, METHOD);
  return ok ? 1 : 0;
}

// Removes this history's row and leaves the WH table in place, since other histories may have rows
// in it. The value returned is the one of executeDropWithRetry.
int WriterHistoryOdbcPlugin_deleteWriterHistoryRow(WriterHistoryOdbcHistory *hnd_in, int quiet_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_deleteWriterHistoryRow";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  if (!WriterHistoryOdbcPlugin_formatSql(hnd_in, sql, sizeof sql, METHOD, "DELETE FROM WH WHERE id='%s'",
                                         hnd_in->tableSuffix)) {
    return 0;
  }
  return WriterHistoryOdbcPlugin_executeDropWithRetry(hnd_in->connection, hnd_in->hStmt, sql, quiet_in, METHOD,
                                                      "delete writer history row");
}

// Valid for keyed histories only; a single-instance history is refused before any SQL is built. An
// existing table is kept with restoreFromDatabase set to 1 when restoring, and is otherwise
// dropped and defined again.
int WriterHistoryOdbcPlugin_createInstanceTable(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createInstanceTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, hnd_in->property.singleInstance, return 0);
  WriterHistoryOdbcHistory *me = hnd_in;
  char keyHashType[KEY_HASH_TYPE_SIZE];
  char keyColumns[COLUMN_LIST_SIZE];
  char hashClause[COLUMN_FRAGMENT_SIZE];
  // The parts are built in turn, and the first one that does not fit ends the method with its own
  // message logged. The PostgreSQL text does not use keyHashType, as it writes BYTEA directly.
  if (!formatFragment(keyHashType, sizeof keyHashType, METHOD, "sqlKeyHashType string too long", "%s",
                      dialectOf(me) == ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL ? "VARBINARY" : "BINARY") ||
      !formatEncapsulationColumns(me, true, keyColumns, sizeof keyColumns, METHOD) ||
      !formatHashPages(me, "instance_key_hash", me->property.instanceCount.maximalCount, hashClause, METHOD)) {
    return 0;
  }
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  bool formatted;
  // The three texts must keep the same columns in the same order and differ in types only.
  // PostgreSQL has no TINYINT, so disposed is SMALLINT there. keyColumns brings its own trailing
  // comma, which is why next_deadline follows its %s directly.
  if (isPostgres(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WI%s (instance_key_hash BYTEA NOT NULL,registered INT NOT NULL,disposed SMALLINT NOT NULL,"
        "%snext_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT "
        "NOT NULL,primary key (instance_key_hash)) %s",
        me->tableSuffix, keyColumns, hashClause);
  } else if (usesTimesTenTypes(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WI%s (instance_key_hash %s(%d) NOT NULL,registered TT_INT NOT NULL,disposed TT_TINYINT NOT "
        "NULL,%snext_deadline TT_BIGINT NOT NULL,dispose TT_BIGINT NOT NULL,alive TT_BIGINT NOT NULL,"
        "lastSourceTimestamp TT_BIGINT NOT NULL,primary key (instance_key_hash)) %s",
        me->tableSuffix, keyHashType, static_cast<int>(WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH), keyColumns, hashClause);
  } else {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WI%s (instance_key_hash %s(%d) NOT NULL,registered INT NOT NULL,disposed TINYINT NOT NULL,"
        "%snext_deadline BIGINT NOT NULL,dispose BIGINT NOT NULL,alive BIGINT NOT NULL,lastSourceTimestamp BIGINT "
        "NOT NULL,primary key (instance_key_hash)) %s",
        me->tableSuffix, keyHashType, static_cast<int>(WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH), keyColumns, hashClause);
  }
  if (!formatted) {
    return 0;
  }
  switch (WriterHistoryOdbcPlugin_executeDefinitionWithRetry(me->connection, me->hStmt, sql,
                                                             WRITERHISTORY_ODBC_DEFINED_INSTANCE_TABLE, METHOD,
                                                             "create instance table")) {
    case WRITERHISTORY_ODBC_DEFINITION_DONE:
      break;
    case WRITERHISTORY_ODBC_DEFINITION_EXISTS:
      if (me->restore) {
        me->restoreFromDatabase = 1;
        break;
      }
      if (!recreateTable(me, WriterHistoryOdbcPlugin_dropInstanceTable, sql, METHOD, "drop instance table",
                         "create instance table")) {
        return 0;
      }
      // The new table is empty, so there are no instances to load from it.
      me->restoreFromDatabase = 0;
      break;
    default:
      return 0;
  }
  // Reached for new, rebuilt and kept tables alike. For a kept table the index is normally there
  // already, and that answer is accepted.
  return createIndex(me, METHOD, "CREATE INDEX I3%s ON WI%s (registered) ",
                     "CREATE INDEX IF NOT EXISTS I3%s ON WI%s (registered) ")
             ? 1
             : 0;
}

// Builds the table keyed by sn, with instance_key_hash present only for a keyed history. Unlike
// the instance table, it never changes restoreFromDatabase; a kept table is only checked for the
// matching kind of key.
int WriterHistoryOdbcPlugin_createSampleTable(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSampleTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  WriterHistoryOdbcHistory *me = hnd_in;
  char keyHashColumn[COLUMN_FRAGMENT_SIZE] = "";
  char dataColumns[COLUMN_LIST_SIZE];
  char hashClause[COLUMN_FRAGMENT_SIZE];
  // For an unkeyed history the condition stops at keyed(me), and keyHashColumn stays empty, so the
  // column disappears from the table text without leaving a stray comma.
  if (keyed(me) &&
      !(isPostgres(me) ? formatFragment(keyHashColumn, sizeof keyHashColumn, METHOD, "sqlInstanceGuid string too long",
                                        "%s", "instance_key_hash BYTEA NOT NULL,")
                       : formatFragment(keyHashColumn, sizeof keyHashColumn, METHOD, "sqlInstanceGuid string too long",
                                        "instance_key_hash BINARY(%d) NOT NULL,",
                                        static_cast<int>(WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH)))) {
    return 0;
  }
  // The hash clause names sn, which is also the primary key of the table, and its page count comes
  // from the sample limit. For the instance table the instance limit is used.
  if (!formatEncapsulationColumns(me, false, dataColumns, sizeof dataColumns, METHOD) ||
      !formatHashPages(me, "sn", me->property.sampleCount.maximalCount, hashClause, METHOD)) {
    return 0;
  }
  const unsigned protocolParametersSize = static_cast<unsigned>(me->property.inlineQosMaxSize);
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  bool formatted;
  if (isPostgres(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WS%s (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid "
        "BYTEA,%ssource_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags "
        "SMALLINT NOT NULL,%sprotocol_parameters BYTEA,signature_offset INT NOT NULL,bitmap INT NOT NULL,kind "
        "SMALLINT NOT NULL,sample_state SMALLINT NOT NULL, priority INT,status_info_flags INT,source_guid BYTEA,"
        "related_source_guid BYTEA,related_reader_guid BYTEA,is_appack SMALLINT NOT NULL,is_durack SMALLINT NOT "
        "NULL,primary key (sn)) %s",
        me->tableSuffix, keyHashColumn, dataColumns, hashClause);
  } else if (usesTimesTenTypes(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WS%s (sn TT_BIGINT NOT NULL,set_first_sn TT_BIGINT NOT NULL,virtual_sn TT_BIGINT NOT NULL,"
        "virtual_guid BINARY(%d) NOT NULL,%ssource_timestamp TT_BIGINT NOT NULL,writer_timestamp TT_BIGINT NOT "
        "NULL,deadline TT_BIGINT NOT NULL,flags TT_TINYINT NOT NULL,%sprotocol_parameters VARBINARY(%u),"
        "signature_offset TT_INT NOT NULL,bitmap TT_INT NOT NULL,kind TT_TINYINT NOT NULL,sample_state TT_TINYINT "
        "NOT NULL, priority TT_INT, status_info_flags TT_INT,source_guid BINARY(%d),related_source_guid "
        "BINARY(%d),related_reader_guid BINARY(%d),is_appack TT_TINYINT NOT NULL,is_durack TT_TINYINT NOT NULL,"
        "primary key (sn)) %s",
        me->tableSuffix, GUID_SIZE, keyHashColumn, dataColumns, protocolParametersSize, GUID_SIZE, GUID_SIZE,
        GUID_SIZE, hashClause);
  } else {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE WS%s (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid "
        "BINARY(%d),%ssource_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,"
        "flags TINYINT NOT NULL,%sprotocol_parameters VARBINARY(%u),signature_offset INT NOT NULL,bitmap INT NOT "
        "NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT "
        "NULL,source_guid BINARY(%d),related_source_guid BINARY(%d),related_reader_guid BINARY(%d),is_appack "
        "TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) %s",
        me->tableSuffix, GUID_SIZE, keyHashColumn, dataColumns, protocolParametersSize, GUID_SIZE, GUID_SIZE,
        GUID_SIZE, hashClause);
  }
  if (!formatted) {
    return 0;
  }
  switch (WriterHistoryOdbcPlugin_executeDefinitionWithRetry(me->connection, me->hStmt, sql,
                                                             WRITERHISTORY_ODBC_DEFINED_TABLE, METHOD,
                                                             "create sample table")) {
    case WRITERHISTORY_ODBC_DEFINITION_DONE:
      break;
    case WRITERHISTORY_ODBC_DEFINITION_EXISTS:
      // When restoring, the samples are kept, but only if the table is keyed like the history.
      // Otherwise the table is dropped and defined again from the same text. Either failure ends
      // the method before an index is created.
      if (me->restore ? !checkKeptSampleTable(me, METHOD)
                      : !recreateTable(me, WriterHistoryOdbcPlugin_dropSampleTable, sql, METHOD, "drop sample table",
                                       "create sample table")) {
        return 0;
      }
      break;
    default:
      return 0;
  }
  if (!createIndex(me, METHOD, "CREATE INDEX I1%s ON WS%s (sample_state) ",
                   "CREATE INDEX IF NOT EXISTS I1%s ON WS%s (sample_state) ")) {
    return 0;
  }
  // I2 covers a column that exists only in keyed tables, so for an unkeyed history the statement
  // would fail and must be skipped.
  if (keyed(me) && !createIndex(me, METHOD, "CREATE INDEX I2%s ON WS%s (instance_key_hash) ",
                                "CREATE INDEX IF NOT EXISTS I2%s ON WS%s (instance_key_hash) ")) {
    return 0;
  }
  return createIndex(me, METHOD, "CREATE INDEX I4%s ON WS%s (virtual_guid, virtual_sn) ",
                     "CREATE INDEX IF NOT EXISTS I4%s ON WS%s (virtual_guid, virtual_sn) ") &&
                 createIndex(me, METHOD, "CREATE INDEX I6%s ON WS%s (is_appack,is_durack,sample_state) ",
                             "CREATE INDEX IF NOT EXISTS I6%s ON WS%s (is_appack,is_durack,sample_state) ")
             ? 1
             : 0;
}

// Creates the table of durable subscriptions, with one row per pair of ds_name and
// dw_virtual_guid. An existing table is accepted as it is when restoring, without a check of its
// columns or of the width of its interval list.
int WriterHistoryOdbcPlugin_createDurSubTable(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createDurSubTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  WriterHistoryOdbcHistory *me = hnd_in;
  // The width of the stored interval list, in 64 bits: eight bytes per interval of the largest
  // attribute value do not fit in 32.
  const int32_t intervals = me->durableSubscriptionMaxIntervals < 0 ? 0 : me->durableSubscriptionMaxIntervals;
  // A limit of 256 intervals gives VARBINARY(2048), and the largest 32-bit limit, 2147483647,
  // gives 17179869176. Negative limits were turned into 0 above, because converting them to
  // uint64_t would yield an enormous count. The type is unsigned long long to match %llu.
  const unsigned long long intervalListSize = INTERVAL_SIZE * static_cast<uint64_t>(intervals);
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  bool formatted;
  if (isPostgres(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE DS%s (ds_name VARCHAR(%d),dw_virtual_guid BYTEA,last_proto_ack_sn BIGINT,ack_sn_interval_list "
        "BYTEA,primary key (ds_name, dw_virtual_guid))",
        me->tableSuffix, DS_NAME_SIZE);
  } else if (usesTimesTenTypes(me)) {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE DS%s (ds_name TT_VARCHAR(%d),dw_virtual_guid BINARY(%d),last_proto_ack_sn TT_BIGINT,"
        "ack_sn_interval_list VARBINARY(%llu),primary key (ds_name, dw_virtual_guid))",
        me->tableSuffix, DS_NAME_SIZE, GUID_SIZE, intervalListSize);
  } else {
    formatted = WriterHistoryOdbcPlugin_formatSql(
        me, sql, sizeof sql, METHOD,
        "CREATE TABLE DS%s (ds_name VARCHAR(%d),dw_virtual_guid BINARY(%d),last_proto_ack_sn BIGINT,"
        "ack_sn_interval_list VARBINARY(%llu),primary key (ds_name, dw_virtual_guid))",
        me->tableSuffix, DS_NAME_SIZE, GUID_SIZE, intervalListSize);
  }
  if (!formatted) {
    return 0;
  }
  switch (WriterHistoryOdbcPlugin_executeDefinitionWithRetry(me->connection, me->hStmt, sql,
                                                             WRITERHISTORY_ODBC_DEFINED_TABLE, METHOD,
                                                             "create durable subscription table")) {
    case WRITERHISTORY_ODBC_DEFINITION_DONE:
      return 1;
    case WRITERHISTORY_ODBC_DEFINITION_EXISTS:
      return me->restore || recreateTable(me, WriterHistoryOdbcPlugin_dropDurSubTable, sql, METHOD,
                                          "drop durable subscription table", "create durable subscription table")
                 ? 1
                 : 0;
    default:
      return 0;
  }
}

// Returns 1 both when the index was created and when it was there before, so it can be repeated on
// a kept table.
int WriterHistoryOdbcPlugin_createIndexWithRetry(WriterHistoryOdbcHistory *hnd_in, const char *sql) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createIndexWithRetry";
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, hnd_in == ((void *)0) || sql == ((void *)0), return 0);
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  // The generic dialect is understood only through the standard answers: it gets no index.
  if (dialectOf(hnd_in) == ZOVA_WRITERHISTORY_ODBC_DBMS_OTHER) {
    // Reported as success, so that the creation of the table can go on without the index.
    return 1;
  }
  return WriterHistoryOdbcPlugin_executeDefinitionWithRetry(hnd_in->connection, hnd_in->hStmt, sql,
                                                            WRITERHISTORY_ODBC_DEFINED_INDEX, METHOD,
                                                            "create index") != WRITERHISTORY_ODBC_DEFINITION_FAILED
             ? 1
             : 0;
}

namespace {

// The table name is the two-letter prefix followed by the suffix of the history, so only this
// history's own table is reached. If the text cannot be formatted, 0 is returned and nothing is
// dropped.
int dropTable(WriterHistoryOdbcHistory *me, const char *prefix, int quiet, const char *method, const char *action) {
  char sql[WRITERHISTORY_ODBC_SQL_SIZE];
  if (!WriterHistoryOdbcPlugin_formatSql(me, sql, sizeof sql, method, "DROP TABLE %s%s", prefix, me->tableSuffix)) {
    return 0;
  }
  return WriterHistoryOdbcPlugin_executeDropWithRetry(me->connection, me->hStmt, sql, quiet, method, action);
}

}  // namespace

// Also handed to recreateTable as a function pointer, so its signature must stay the same as that
// of the two other table drops.
int WriterHistoryOdbcPlugin_dropSampleTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_dropSampleTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  return dropTable(hnd_in, "WS", quiet_in, METHOD, "drop sample table");
}

int WriterHistoryOdbcPlugin_dropInstanceTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_dropInstanceTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  // A single-instance history never gets a WI table here, so the call is refused with 0, even with
  // quiet set. Callers have to check for a keyed history first.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, hnd_in->property.singleInstance, return 0);
  return dropTable(hnd_in, "WI", quiet_in, METHOD, "drop instance table");
}

// Drops the subscriptions of this history together with their acknowledged intervals. It does not
// look at me->restore; that choice lies with the caller.
int WriterHistoryOdbcPlugin_dropDurSubTable(WriterHistoryOdbcHistory *hnd_in, int quiet_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_dropDurSubTable";
  if (missingHistory(hnd_in, METHOD)) {
    return 0;
  }
  return dropTable(hnd_in, "DS", quiet_in, METHOD, "drop durable subscription table");
}
