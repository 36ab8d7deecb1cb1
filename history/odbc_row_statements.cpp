/*
 * Builds the prepared SQL statements that read and change the sample rows (WS tables), the
 * instance rows (WI tables) and the history's row in WH. Each create function allocates a
 * statement on one of the connection handles, formats its text, binds parameters and result
 * columns to buffers inside the history and prepares it. The first failure is remembered and turns
 * the remaining steps into no-ops, so the final prepare reports the outcome of the whole chain.
 * Binding is by position, so the order of the bind calls has to match the text. ODBC keeps the
 * buffer addresses, so the row buffers must exist before these functions run and must not move
 * while the statements are in use.
 */
#include "history/odbc_row_statements.h"

#include <sqlext.h>

#include <cstdarg>
#include <cstring>

#include "history/bookkeeping.h"
#include "history/odbc_history.h"
#include "history/odbc_sample.h"
#include "history/odbc_schema.h"
#include "history/odbc_state_statements.h"
#include "platform/heap.h"
#include "platform/string_utility.h"

namespace {

using History = WriterHistoryOdbcHistory;
using Connection = WriterHistoryOdbcDatabaseConnection;

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// Stored GUIDs are 16 bytes, stored key hashes 16 bytes and the length word.
constexpr SQLLEN GUID_SIZE = 16;
constexpr SQLLEN KEY_HASH_SIZE = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;

// Reports a failed step by name; it does not leave the function, so the caller still has to mark
// the statement as failed or return.
#define ROWSTMT_FATAL(METHOD, TEXT) \
  QEXLog_emitFatal(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, (METHOD), &QEX_LOG_ANY_FAILURE_s, (TEXT))
// Ends the calling function with 0 when COND holds, so it can be used only in functions that
// return an int. The null check of the history has to stand before a check that reads through it.
#define ROWSTMT_PRECONDITION(METHOD, COND) \
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, (METHOD), COND, return 0)

// The connection handles a statement can be allocated on.
enum class On { ManualCommit, Autocommit, Iteration };

// The column size of encapsulation i's user_data column: the largest serialized size of the
// encapsulation, lowered to database_sample_buffer_max_size when that is set (0: no column).
SQLLEN dataColumnSize(const History *me, int32_t i) {
  // Without a size table no encapsulation has a user_data column, and the sample statements are
  // built without them.
  if (me->property.serializedSampleMaxSizes == nullptr) {
    return 0;
  }
  SQLLEN size = me->property.serializedSampleMaxSizes[i].size;
  // A limit of 0 or less leaves the size alone. With a limit of 1024, a size of 65536 is lowered
  // to 1024 and a size of 512 stays 512.
  if (me->databaseSampleBufferMaxSize > 0 && size > me->databaseSampleBufferMaxSize) {
    size = me->databaseSampleBufferMaxSize;
  }
  // A negative size counts as no column, so the text and the bindings both leave this
  // encapsulation out.
  return size < 0 ? 0 : size;
}

// The column size of encapsulation i's key_data column (0: no column).
SQLLEN keyColumnSize(const History *me, int32_t i) {
  if (me->property.serializedKeyMaxSizes == nullptr) {
    return 0;
  }
  // Unlike sample data, the key size is not lowered by databaseSampleBufferMaxSize.
  const SQLLEN size = me->property.serializedKeyMaxSizes[i].size;
  return size < 0 ? 0 : size;
}

// Only the low 16 bits go into a column name: an id of 0x10001 gives 1, hence user_data_1 or
// key_data_1.
int encapsulationId(const History *me, int32_t i) {
  return static_cast<int>(me->encapsulations[i].encapsulationId & 0xFFFFu);
}

// Appends one formatted piece to a list of its buffer; false when it does not fit.
bool appendPiece(char *list, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Appends after the current terminator, so the list has to be a terminated string before the first
// call. A negative result of QEXOsapiUtility_vsnprintf is taken as an overflow, unlike the
// standard function, which returns the length it would have needed.
bool appendPiece(char *list, size_t size, const char *format, ...) {
  const size_t used = std::strlen(list);
  va_list ap;
  va_start(ap, format);
  const int written = QEXOsapiUtility_vsnprintf(list + used, size - used, format, ap);
  va_end(ap);
  return written >= 0;
}

// The variable parts of a statement over the data (sample) or key (instance) columns: one
// "<prefix>_<id>," per encapsulation with a column, and one "?," marker each.
bool buildColumnLists(const History *me, bool keyColumns, char *columns, size_t columnsSize, char *markers,
                      size_t markersSize, const char *method) {
  // Starting from an empty string lets callers pass uninitialised buffers and gives an empty list
  // when no encapsulation has a column.
  columns[0] = '\0';
  // Markers are needed for an INSERT only; a SELECT passes null and gets just the names.
  if (markers != nullptr) {
    markers[0] = '\0';
  }
  const char *overflow = keyColumns ? "key_data string too long" : "user_data string too long";
  for (int32_t i = 0; i < me->encapsulationCount; ++i) {
    // The same size test decides in bindUserData and bindKeyData. If the two sides disagreed on
    // one encapsulation, each later parameter or column would be bound one position off.
    if ((keyColumns ? keyColumnSize(me, i) : dataColumnSize(me, i)) == 0) {
      continue;
    }
    // For data columns of the encapsulations 0 and 1 the lists become "user_data_0,user_data_1,"
    // and "?,?,". The comma at the end is wanted: the statement texts put the list directly in
    // front of another column or marker.
    if (!appendPiece(columns, columnsSize, keyColumns ? "key_data_%d," : "user_data_%d,", encapsulationId(me, i)) ||
        (markers != nullptr && !appendPiece(markers, markersSize, "%s", "?,"))) {
      ROWSTMT_FATAL(method, overflow);
      return false;
    }
  }
  return true;
}

// Binds the parameters and result columns of one statement in the order of the calls, numbered
// from 1; every bind after a failed one does nothing.
class Binder {
 public:
  // Stores the handle as given. RowStatement passes a null handle here and replaces it once the
  // allocation has succeeded, before anything is bound.
  Binder(Connection *cx, SQLHSTMT statement, const char *method) : cx_(cx), statement_(statement), method_(method) {}

  bool ok() const { return ok_; }
  void fail() { ok_ = false; }

  // The driver keeps the addresses of buffer and indicator and reads them when the statement is
  // executed, not here. Changing the bound field is therefore all that is needed to run the
  // statement with another value.
  Binder &parameter(SQLSMALLINT cType, SQLSMALLINT sqlType, void *buffer, SQLLEN length, SQLLEN *indicator,
                    const char *action) {
    // Counted before use because ODBC numbers parameters from 1. It counts on after a failure too,
    // which has no effect since nothing is bound any more.
    ++parameters_;
    ok_ = ok_ && WriterHistoryBookkeeping_bindParameter(cx_, statement_, parameters_, cType, sqlType, buffer, length,
                                                        indicator, method_, action);
    return *this;
  }
  // A fixed-size value needs no length and has no indicator, so it cannot be sent as NULL.
  Binder &bigintParameter(SQLBIGINT *value, const char *action) {
    return parameter(SQL_C_SBIGINT, SQL_BIGINT, value, 0, nullptr, action);
  }
  // The length is the size of the buffer and column; how many bytes are sent is taken from the
  // indicator at execution, so the indicator has to be set before each run.
  Binder &binaryParameter(void *buffer, SQLLEN length, SQLLEN *indicator, SQLSMALLINT sqlType, const char *action) {
    return parameter(SQL_C_BINARY, sqlType, buffer, length, indicator, action);
  }

  Binder &column(SQLSMALLINT cType, void *buffer, SQLLEN length, SQLLEN *indicator, const char *action) {
    // Result columns have a counter of their own, so parameter and column calls may be mixed as
    // long as each kind keeps its own order.
    ++columns_;
    ok_ = ok_ && WriterHistoryBookkeeping_bindColumn(cx_, statement_, columns_, cType, buffer, length, indicator,
                                                     method_, action);
    return *this;
  }
  // Bound without an indicator, so these columns have to hold a value in every row; there is
  // nowhere to report a NULL.
  Binder &bigintColumn(SQLBIGINT *value, const char *action) {
    return column(SQL_C_SBIGINT, value, 0, nullptr, action);
  }

 protected:
  Connection *cx_;
  SQLHSTMT statement_;
  const char *method_;
  // Shared with RowStatement, whose allocation, text and column steps use the same flag, so a
  // failure in any of them stops the others.
  bool ok_ = true;

 private:
  SQLUSMALLINT parameters_ = 0;
  SQLUSMALLINT columns_ = 0;
};

// A statement being built: allocated on its connection handle into its history field, its text
// formatted (the table suffix checked), then bound and prepared. Every step after a failed one
// does nothing.
class RowStatement : public Binder {
 public:
  // The base class is built with a null statement because the handle exists only after the
  // allocation below. The connection handle chosen here also decides in prepare whether the work
  // is committed.
  RowStatement(History *me, On on, SQLHSTMT *field, const char *method)
      : Binder(me->connection, SQL_NULL_HSTMT, method), me_(me), field_(field), manual_(on == On::ManualCommit) {
    handle_ = on == On::ManualCommit  ? cx_->manualCommitConnection
              : on == On::Autocommit ? cx_->autocommitConnection
                                     : cx_->iterationConnection;
    const SQLRETURN rc = cx_->driver.SQLAllocStmt(handle_, field_);
    ok_ = WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, handle_, cx_, 0, 1,
                                                  method_, "allocate statement") != 0;
    // A failed allocation leaves a definite null handle in the history's field instead of an
    // undefined value.
    if (!ok_) {
      *field_ = SQL_NULL_HSTMT;
    }
    // Needed before the first bind: until now the base class holds the null handle it was built
    // with.
    statement_ = *field_;
  }

  // Formats the text (1024 characters at most; an overflow is refused, never cut).
  template <typename... Arguments>
  RowStatement &text(const char *format, Arguments... arguments) {
    // The text is formatted into sql_ at once, so the strings passed in, such as column lists in
    // local arrays, need to live only until this call returns.
    ok_ = ok_ && WriterHistoryOdbcPlugin_formatSql(me_, sql_, sizeof sql_, method_, format, arguments...);
    return *this;
  }

  // The instance column set as the first result columns.
  RowStatement &instanceColumns() {
    // These columns are numbered by a separate Binder that starts at 1, and the count kept here
    // does not move. The SELECT list has to begin with them, and no further column may be bound
    // through this object afterwards.
    ok_ = ok_ && WriterHistoryOdbcPlugin_bindInstanceColumns(me_, statement_, method_);
    return *this;
  }

  // Prepares the text with the lock retry; a statement of the manual-commit connection is then
  // committed, and a failed preparation or commit rolled back there (rollbackAlways: whatever
  // connection the statement is on). 1 when prepared (and committed).
  int prepare(bool rollbackAlways = false) {
    // Normally only the manual-commit connection is rolled back, since the others leave no
    // transaction of this function open. With rollbackAlways a failure on the autocommit handle
    // asks for the rollback as well.
    const int rollback = manual_ || rollbackAlways ? 1 : 0;
    return ok_ && WriterHistoryOdbcPlugin_finishStatementPreparation(cx_, statement_, sql_, handle_, manual_ ? 1 : 0,
                                                                     rollback, method_)
               ? 1
               : 0;
  }

 private:
  History *me_;
  SQLHSTMT *field_;
  bool manual_;
  SQLHDBC handle_ = SQL_NULL_HDBC;
  char sql_[WRITERHISTORY_ODBC_SQL_SIZE] = "";
};

// The sample row's serialized-data buffer of encapsulation i.
void *userDataBuffer(History *me, int32_t i) { return me->odbcSample->parent.serializedData[i].buffer.pointer; }
// The instance row's key-data buffer of encapsulation i.
void *keyDataBuffer(History *me, int32_t i) { return me->odbcInstance->parent.serializedKey[i].pointer; }

// The user_data parameters or columns, one per encapsulation with a data column, in list order.
void bindUserData(Binder &s, History *me, bool asParameters) {
  // Takes the buffer addresses as they are now, so the serialized-data buffers have to be
  // allocated before the statements are created and kept for as long as these are used.
  for (int32_t i = 0; i < me->encapsulationCount && s.ok(); ++i) {
    const SQLLEN size = dataColumnSize(me, i);
    if (size == 0) {
      continue;
    }
    if (asParameters) {
      // The same buffer and indicator serve as parameter here and as result column below. A fetch
      // therefore overwrites the data and length of an insert being prepared, and both have to be
      // filled again before the insert runs.
      s.binaryParameter(userDataBuffer(me, i), size, &me->indicators.userData[i], SQL_VARBINARY,
                        "bind user_data parameter");
    } else {
      s.column(SQL_C_BINARY, userDataBuffer(me, i), size, &me->indicators.userData[i], "bind user_data column");
    }
  }
}

// The key_data parameters or columns, one per encapsulation with a key column, in list order.
void bindKeyData(Binder &s, History *me, bool asParameters) {
  // Skips the encapsulations that buildColumnLists skips, and walks them in the same order, so
  // that each position meets its name in the text.
  for (int32_t i = 0; i < me->encapsulationCount && s.ok(); ++i) {
    const SQLLEN size = keyColumnSize(me, i);
    if (size == 0) {
      continue;
    }
    if (asParameters) {
      // Key data, too, shares one buffer and indicator between writing and reading the instance
      // row.
      s.binaryParameter(keyDataBuffer(me, i), size, &me->indicators.keyData[i], SQL_VARBINARY,
                        "bind key_data parameter");
    } else {
      s.column(SQL_C_BINARY, keyDataBuffer(me, i), size, &me->indicators.keyData[i], "bind key_data column");
    }
  }
}

// The columns every find-sample and sample-iteration statement returns, in the order of their
// SELECT lists.
void bindSampleColumnSet(Binder &s, History *me) {
  WriterHistoryOdbcSample *row = me->odbcSample;
  // The 64-bit columns land in bigints.sampleColumns, not in the sample row. After a fetch,
  // WriterHistoryOdbcPlugin_copyBigintsToSample has to run before fields such as the sequence
  // number of the row are read.
  s.bigintColumn(&me->bigints.sampleColumns.sn, "bind sn column")
      .bigintColumn(&me->bigints.sampleColumns.setFirstSn, "bind set_first_sn column")
      .bigintColumn(&me->bigints.sampleColumns.virtualSn, "bind virtualSn column")
      .column(SQL_C_BINARY, &row->virtualWriterGuid, GUID_SIZE, &me->indicators.columns.virtualGuid,
              "bind virtual_guid column");
  // sampleRowSelect leaves instance_key_hash out in the same case. When it is present it takes
  // position 5 and source_timestamp moves from 5 to 6, as do all columns after it.
  if (!me->property.singleInstance) {
    s.column(SQL_C_BINARY, &row->parent.keyHash, KEY_HASH_SIZE, &me->indicators.columns.instanceKeyHash,
             "bind instance_key_hash column");
  }
  s.bigintColumn(&me->bigints.sampleColumns.sourceTimestamp, "bind source_timestamp column")
      .bigintColumn(&me->bigints.sampleColumns.writerTimestamp, "bind writer_timestamp column")
      .bigintColumn(&me->bigints.sampleColumns.deadline, "bind deadline column")
      .column(SQL_C_TINYINT, &row->parent.flags, 0, nullptr, "bind flags column");
  // The data columns lie between flags and protocol_parameters. Without keys, flags is column 8,
  // so one data column is number 9 and protocol_parameters number 10.
  bindUserData(s, me, false);
  // The buffer must hold inlineQosMaxSize bytes, and the indicator tells after a fetch how many
  // the row really had. It is the same indicator the insert and update statements read.
  s.column(SQL_C_BINARY, row->parent.inlineQos, me->property.inlineQosMaxSize, &me->indicators.protocolParameters,
           "bind protocol_parameters column")
      .column(SQL_C_SLONG, &row->signatureOffset, 0, nullptr, "bind signature_offset column")
      .column(SQL_C_SLONG, &row->bitmap, 0, nullptr, "bind bitmap column")
      .column(SQL_C_SLONG, &row->parent.kind, 0, nullptr, "bind kind column")
      .column(SQL_C_UTINYINT, &row->sampleState, 0, nullptr, "bind sample_state column")
      .column(SQL_C_SLONG, &row->parent.sampleValue, 0, nullptr, "bind priority column")
      .column(SQL_C_SLONG, &row->parent.statusInfo, 0, nullptr, "bind status_info_flags column")
      .column(SQL_C_BINARY, &row->sourceGuid, GUID_SIZE, &me->indicators.columns.sourceGuid, "bind source_guid column")
      .column(SQL_C_BINARY, &row->relatedSourceGuid, GUID_SIZE, &me->indicators.columns.relatedSourceGuid,
              "bind related_source_guid column")
      .column(SQL_C_BINARY, &row->relatedReaderGuid, GUID_SIZE, &me->indicators.columns.relatedReaderGuid,
              "bind related_reader_guid column")
      .column(SQL_C_UTINYINT, &row->isAppAck, 0, nullptr, "bind is_appack column")
      .column(SQL_C_UTINYINT, &row->isDurAck, 0, nullptr, "bind is_durack column");
}

// The instance key hash of the instance row as the only result column.
void bindInstanceKeyHashColumn(Binder &s, History *me) {
  // Writes into the shared instance row, so a caller that runs other instance statements between
  // two fetches has to copy the hash first, as releasePass of the room code does.
  s.column(SQL_C_BINARY, &me->odbcInstance->parent.keyHash, KEY_HASH_SIZE, &me->indicators.columns.instanceKeyHash,
           "bind instance_key_hash column");
}

// The text of the instance statements that read whole rows, with the condition that follows the
// table name.
int buildInstanceRowSelect(History *me, SQLHSTMT *field, On on, const char *condition, bool keyHashParameter,
                           const char *method) {
  char keyColumns[WRITERHISTORY_ODBC_COLUMN_LIST_SIZE] = "";
  RowStatement s(me, on, field, method);
  // A list that does not fit marks the statement as failed, and all later steps, the preparation
  // included, then do nothing and give 0.
  if (s.ok() && !buildColumnLists(me, true, keyColumns, sizeof keyColumns, nullptr, 0, method)) {
    s.fail();
  }
  // The column order is fixed by WriterHistoryOdbcPlugin_bindInstanceColumns, with the key data
  // between disposed and next_deadline. A column added here needs its bind at the same position
  // there.
  s.text(
         "SELECT instance_key_hash,registered,disposed,%snext_deadline,dispose,alive,lastSourceTimestamp FROM WI%s%s",
         keyColumns, me->tableSuffix, condition);
  if (keyHashParameter) {
    // The start key is read from keyHashBuffer and not from the instance row, because the row is
    // where each fetched hash is written.
    s.binaryParameter(&me->keyHashBuffer, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash, SQL_BINARY,
                      "bind instance_key_hash parameter");
  }
  return s.instanceColumns().prepare();
}

// A SELECT of the sample column set: "SELECT <head>sn,... FROM WS<suffix> WHERE <condition>".
RowStatement &sampleRowSelect(RowStatement &s, History *me, const char *head, const char *condition,
                              const char *method) {
  // Local storage is enough, since the text is formatted before this function returns.
  char dataColumns[WRITERHISTORY_ODBC_COLUMN_LIST_SIZE] = "";
  if (s.ok() && !buildColumnLists(me, false, dataColumns, sizeof dataColumns, nullptr, 0, method)) {
    s.fail();
  }
  // The names have to stay in the order of bindSampleColumnSet. The head goes directly before sn,
  // so a row limit placed there needs a space at its end; the condition supplies any ORDER BY and
  // LIMIT.
  return s.text(
                "SELECT %ssn,set_first_sn,virtual_sn,virtual_guid,%ssource_timestamp,writer_timestamp,deadline,flags,"
                "%sprotocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,"
                "source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS%s WHERE %s",
                head, me->property.singleInstance ? "" : "instance_key_hash,", dataColumns, me->tableSuffix,
                condition);
}

bool isTimesTen(const History *me) { return me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN; }

}  // namespace

int WriterHistoryOdbcPlugin_buildKeyColumnList(const WriterHistoryOdbcHistory *hnd_in, char *columns_out,
                                               size_t size_in, const char *method_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_buildKeyColumnList";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0) || columns_out == ((void *)0) || size_in == 0);
  // The caller's method name is used in the log when given, so an overflow is reported where the
  // list was needed.
  return buildColumnLists(hnd_in, true, columns_out, size_in, nullptr, 0, method_in == nullptr ? METHOD : method_in)
             ? 1
             : 0;
}

int WriterHistoryOdbcPlugin_bindInstanceColumns(WriterHistoryOdbcHistory *hnd_in, SQLHSTMT statement_in,
                                                const char *method_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_bindInstanceColumns";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0) || hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  WriterHistoryOdbcInstance *row = me->odbcInstance;
  // Numbers the columns from 1 on any statement, so the caller's SELECT has to start with exactly
  // this column set.
  Binder s(me->connection, statement_in, method_in == nullptr ? METHOD : method_in);
  s.column(SQL_C_BINARY, &row->parent.keyHash, KEY_HASH_SIZE, &me->indicators.columns.instanceKeyHash,
           "bind instance_key_hash column")
      .column(SQL_C_SLONG, &row->parent.registered, 0, nullptr, "bind registered column")
      .column(SQL_C_UTINYINT, &row->disposed, 0, nullptr, "bind disposed column");
  bindKeyData(s, me, false);
  // next_deadline has separate fields for reading and writing, but dispose, alive and
  // lastSourceTimestamp are also the parameters of the insert and update statements. A fetch
  // overwrites them, so they have to be set again before such a statement is executed.
  s.bigintColumn(&me->bigints.nextDeadlineColumn, "bind next_deadline column")
      .bigintColumn(&me->bigints.dispose, "bind dispose column")
      .bigintColumn(&me->bigints.alive, "bind alive column")
      .bigintColumn(&me->bigints.lastSourceTimestamp, "bind lastSourceTimestamp column");
  return s.ok() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Sample statements

int WriterHistoryOdbcPlugin_createInsertSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createInsertSampleStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  // On the manual-commit connection, so an inserted row becomes permanent only with the commit of
  // its transaction and can be rolled back together with related changes.
  RowStatement s(me, On::ManualCommit, &me->insertSampleStmt, METHOD);
  if (!s.ok()) {
    return 0;
  }
  // Both start as null, which lets the error branch tell which of the two allocations failed.
  char *columns = nullptr;
  char *markers = nullptr;
  // The second allocation is not tried after a failed first one, so columns being null identifies
  // the size to log.
  if (QEXOsapiHeap_allocateArray(&columns, WRITERHISTORY_ODBC_COLUMN_LIST_SIZE, "char") == nullptr ||
      QEXOsapiHeap_allocateArray(&markers, WRITERHISTORY_ODBC_MARKER_LIST_SIZE, "char") == nullptr) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, METHOD, &QEXOsapiHeap_LOG_NO_SPACE_ARRAY_dd,
                columns == nullptr ? WRITERHISTORY_ODBC_COLUMN_LIST_SIZE : WRITERHISTORY_ODBC_MARKER_LIST_SIZE, 1);
    // Marks the failure without returning, so that control still reaches the release of an array
    // that was allocated.
    s.fail();
  }
  char keyHashColumn[WRITERHISTORY_ODBC_KEY_FRAGMENT_SIZE];
  char keyHashMarker[WRITERHISTORY_ODBC_KEY_FRAGMENT_SIZE];
  const bool keyed = !me->property.singleInstance;
  // A history without keys gets an empty fragment for both the name and the marker, so one format
  // string serves both kinds of table.
  if (s.ok() && QEXOsapiUtility_snprintf(keyHashColumn, sizeof keyHashColumn, "%s",
                                         keyed ? "instance_key_hash," : "") < 0) {
    ROWSTMT_FATAL(METHOD, "sqlInstanceGuid string too long");
    s.fail();
  }
  if (s.ok() && QEXOsapiUtility_snprintf(keyHashMarker, sizeof keyHashMarker, "%s", keyed ? "?," : "") < 0) {
    ROWSTMT_FATAL(METHOD, "sqlInstanceGuidParam string too long");
    s.fail();
  }
  if (s.ok() && !buildColumnLists(me, false, columns, WRITERHISTORY_ODBC_COLUMN_LIST_SIZE, markers,
                                  WRITERHISTORY_ODBC_MARKER_LIST_SIZE, METHOD)) {
    s.fail();
  }
  // After a failure the fragments and lists may be unset, so no text is built from them; the binds
  // and the preparation below then do nothing.
  if (!s.ok()) {
  } else if (me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_MYSQL) {
    // By position: the values follow the column order of the table definition.
    s.text("INSERT INTO WS%s  VALUES (?,?,?,?,%s?,?,?,?,%s?,?,?,?,?,?,?,?,?,?,?,?)",
           me->tableSuffix, keyHashMarker, markers);
  } else {
    s.text(
           "INSERT INTO WS%s (sn,set_first_sn,virtual_sn,virtual_guid,%ssource_timestamp,writer_timestamp,deadline,"
           "flags,%sprotocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,"
           "source_guid,related_source_guid,related_reader_guid,is_appack,is_durack) VALUES "
           "(?,?,?,?,%s?,?,?,?,%s?,?,?,?,?,?,?,?,?,?,?,?)",
           me->tableSuffix, keyHashColumn, columns, keyHashMarker, markers);
  }
  // The lists can go before the statement is prepared because their contents are already part of
  // the formatted text.
  QEXOsapiHeap_freeArray(columns);
  QEXOsapiHeap_freeArray(markers);

  WriterHistoryOdbcSample *row = me->odbcSample;
  // The order follows the markers. A keyed history with two data columns has 23: four up to
  // virtual_guid, the key hash as 5, timestamps to flags as 6 to 9, the data as 10 and 11, and the
  // remaining twelve as 12 to 23.
  s.bigintParameter(&me->bigints.sampleParams.sn, "bind sn parameter")
      .bigintParameter(&me->bigints.sampleParams.setFirstSn, "bind set_first_sn parameter")
      .bigintParameter(&me->bigints.sampleParams.virtualSn, "bind virtual_sn parameter")
      .binaryParameter(&row->virtualWriterGuid, GUID_SIZE, &me->indicators.params.virtualGuid, SQL_BINARY,
                       "bind virtual_guid parameter");
  // Bound straight to the hash of the sample row, so that field has to hold the stored byte order
  // when the insert is executed.
  if (keyed) {
    s.binaryParameter(&row->parent.keyHash, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash, SQL_BINARY,
                      "bind instance_key_hash parameter");
  }
  // The sampleParams values are kept apart from the sampleColumns values that a fetch fills, so
  // reading a row does not disturb the numbers and times of the next insert.
  s.bigintParameter(&me->bigints.sampleParams.sourceTimestamp, "bind source_timestamp parameter")
      .bigintParameter(&me->bigints.sampleParams.writerTimestamp, "bind writer_timestamp parameter")
      .bigintParameter(&me->bigints.sampleParams.deadline, "bind deadline parameter")
      .parameter(SQL_C_TINYINT, SQL_TINYINT, &row->parent.flags, 0, nullptr, "bind flags parameter");
  // Has to stand between flags and protocol_parameters, where the marker list was placed in the
  // text.
  bindUserData(s, me, true);
  s.binaryParameter(row->parent.inlineQos, me->property.inlineQosMaxSize, &me->indicators.protocolParameters,
                    SQL_VARBINARY, "bind protocol_parameters parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->signatureOffset, 0, nullptr, "bind signature_offset parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->bitmap, 0, nullptr, "bind bitmap parameter")
      .parameter(SQL_C_SLONG, SQL_TINYINT, &row->parent.kind, 0, nullptr, "bind kind parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->sampleState, 0, nullptr, "bind sample_state parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->parent.sampleValue, 0, nullptr, "bind priority parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->parent.statusInfo, 0, nullptr, "bind status_info_flags parameter")
      .binaryParameter(&row->sourceGuid, GUID_SIZE, &me->indicators.params.sourceGuid, SQL_BINARY,
                       "bind source_guid parameter")
      .binaryParameter(&row->relatedSourceGuid, GUID_SIZE, &me->indicators.params.relatedSourceGuid, SQL_BINARY,
                       "bind related_source_guid parameter")
      .binaryParameter(&row->relatedReaderGuid, GUID_SIZE, &me->indicators.params.relatedReaderGuid, SQL_BINARY,
                       "bind related_reader_guid parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->isAppAck, 0, nullptr, "bind is_appack parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->isDurAck, 0, nullptr, "bind is_durack parameter");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createUpdateSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createUpdateSampleStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  WriterHistoryOdbcSample *row = me->odbcSample;
  // On the autocommit connection, so each execution takes effect by itself and is not undone by a
  // rollback of the manual-commit connection.
  RowStatement s(me, On::Autocommit, &me->updateSampleStmt, METHOD);
  // Writes only what can change after a sample was stored; the data, timestamps, kind and GUIDs
  // keep their inserted values. The sequence number belongs to the WHERE clause and is therefore
  // the last parameter, number 9.
  s.text(
         "UPDATE WS%s SET deadline=?,flags=?,protocol_parameters=?,signature_offset=?,bitmap=?,sample_state = ?,"
         "is_appack = ?,is_durack = ? WHERE sn = ?",
         me->tableSuffix)
      .bigintParameter(&me->bigints.sampleParams.deadline, "bind deadline parameter")
      .parameter(SQL_C_TINYINT, SQL_TINYINT, &row->parent.flags, 0, nullptr, "bind flags parameter")
      .binaryParameter(row->parent.inlineQos, me->property.inlineQosMaxSize, &me->indicators.protocolParameters,
                       SQL_VARBINARY, "bind protocol_parameters parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->signatureOffset, 0, nullptr, "bind signature_offset parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->bitmap, 0, nullptr, "bind bitmap parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->sampleState, 0, nullptr, "bind sample_state parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->isAppAck, 0, nullptr, "bind is_appack parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->isDurAck, 0, nullptr, "bind is_durack parameter")
      .bigintParameter(&me->bigints.sampleParams.sn, "bind sn parameter");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createFindSampleStatement(WriterHistoryOdbcHistory *hnd_in, SQLHSTMT *statement_out,
                                                      int exact_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindSampleStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0) || statement_out == ((void *)0));
  History *me = hnd_in;
  // The handle goes into the field chosen by the caller, so the exact and the range form can exist
  // side by side. They share one set of row buffers, and a fetch from one overwrites the row read
  // by the other.
  RowStatement s(me, On::Autocommit, statement_out, METHOD);
  // The range form reads a batch of rows: FIRST n after SELECT on TimesTen, LIMIT n at the end
  // elsewhere.
  char first[WRITERHISTORY_ODBC_ROW_LIMIT_SIZE] = "";
  char limit[WRITERHISTORY_ODBC_ROW_LIMIT_SIZE] = "";
  if (!exact_in) {
    // With a readBatch of 32, TimesTen gets "FIRST 32" in front of the column list, while the
    // other databases get "LIMIT 32" behind the condition.
    if (QEXOsapiUtility_snprintf(isTimesTen(me) ? first : limit, WRITERHISTORY_ODBC_ROW_LIMIT_SIZE,
                                 isTimesTen(me) ? "FIRST %d" : "LIMIT %d", me->readBatch) < 0) {
      ROWSTMT_FATAL(METHOD, "sql string too long");
      s.fail();
    }
  }
  // One more character than the limit text, for the space that separates it from sn.
  char head[WRITERHISTORY_ODBC_ROW_LIMIT_SIZE + 1];
  // Just large enough for the range form: "sn >= ? " takes 8 characters, and the limit with its
  // terminator fits in the rest. A longer condition needs a larger array.
  char condition[WRITERHISTORY_ODBC_ROW_LIMIT_SIZE + 8];
  QEXOsapiUtility_snprintf(head, sizeof head, "%s ", first);
  QEXOsapiUtility_snprintf(condition, sizeof condition, "sn %s ? %s", exact_in ? "=" : ">=", limit);
  // The searched number has a field of its own, so the sequence number of a fetched row does not
  // change the parameter of the next execution.
  sampleRowSelect(s, me, head, condition, METHOD).bigintParameter(&me->bigints.targetSn, "bind target_sn parameter");
  bindSampleColumnSet(s, me);
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createSelectSampleIterationStatement(WriterHistoryOdbcHistory *hnd_in, int virtual_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectSampleIterationStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  // Placed on the iteration handle because its cursor stays open over many fetches; in ODBC the
  // end of a transaction can close the cursors open on the same connection.
  RowStatement s(me, On::Iteration, virtual_in ? &me->selectVirtualSampleIterationStmt : &me->selectSampleIterationStmt,
                 METHOD);
  if (virtual_in) {
    // The GUID parameter and the virtual_guid result column share one buffer. It must be set
    // before the execution; each row then writes back an equal value, since the condition selects
    // only that GUID.
    sampleRowSelect(s, me, "", "virtual_guid= ? AND virtual_sn >= ? ORDER BY virtual_sn ASC", METHOD)
        .binaryParameter(&me->odbcSample->virtualWriterGuid, GUID_SIZE, &me->indicators.params.virtualGuid, SQL_BINARY,
                         "bind virtual_guid parameter")
        .bigintParameter(&me->bigints.targetSn, "bind virtual_sn parameter");
  } else {
    sampleRowSelect(s, me, "", "sn>= ? ORDER BY sn ASC", METHOD)
        .bigintParameter(&me->bigints.targetSn, "bind target_sn parameter");
  }
  bindSampleColumnSet(s, me);
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createSelectSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectSampleStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->selectSampleStmt, METHOD);
  // Returns just the sequence numbers in ascending order, without a limit, so a caller can walk
  // the stored samples without loading their data into the shared sample row.
  s.text("SELECT sn FROM WS%s WHERE sn >= ? ORDER BY sn ASC", me->tableSuffix)
      .bigintParameter(&me->bigints.targetSn, "bind target_sn parameter")
      .bigintColumn(&me->bigints.sampleColumns.sn, "bind sn column");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createSelectNextSnStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectNextSnStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->selectNextRelevantStmt, METHOD);
  // Finds the first stored number at or after the target: with rows 3, 5 and 9 and target 4 it
  // returns 5. No row means that nothing is stored from the target on. The limit of one row has to
  // be written differently on TimesTen.
  s.text(
         isTimesTen(me) ? "SELECT FIRST 1 sn FROM WS%s WHERE sn >= ? ORDER BY sn ASC"
                        : "SELECT sn FROM WS%s WHERE sn >= ? ORDER BY sn ASC LIMIT 1",
         me->tableSuffix)
      .bigintParameter(&me->bigints.targetSn, "bind target_sn parameter")
      .bigintColumn(&me->bigints.sampleColumns.sn, "bind sn column");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createGetSampleInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createGetSampleInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  // Samples of a history without keys have no instance_key_hash column, so the statement could not
  // be prepared there.
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->getSampleInstanceStmt, METHOD);
  s.text("SELECT instance_key_hash  FROM WS%s WHERE sn = ? ", me->tableSuffix)
      .bigintParameter(&me->bigints.targetSn, "bind target_sn parameter")
      .column(SQL_C_BINARY, &me->keyHashBuffer, KEY_HASH_SIZE, &me->indicators.columns.instanceKeyHash,
              "bind instance_key_hash column");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createSetReclaimableStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSetReclaimableStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  RowStatement s(me, On::ManualCommit, &me->setReclaimableStmt, METHOD);
  // A row that may still be asked for stays, marked reclaimable; otherwise it goes.
  if (me->property.durabilityKind != 0 || me->property.supportsAppAck || me->property.supportsRequiredSubscriptions) {
    s.text("UPDATE WS%s SET sample_state=%d WHERE sn=?", me->tableSuffix,
           static_cast<int>(ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE));
  } else {
    s.text("DELETE FROM WS%s WHERE sn=?", me->tableSuffix);
  }
  // Both texts have a single marker for the sequence number, so one bind serves either. It reads
  // sampleParams.sn, not the targetSn used by the select statements.
  s.bigintParameter(&me->bigints.sampleParams.sn, "bind sn parameter");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createPruneLifespanExpiredStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createPruneLifespanExpiredStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  RowStatement s(me, On::ManualCommit, &me->pruneLifespanExpiredStmt, METHOD);
  // The limit is inclusive: with a threshold of 100 a row written at 100 goes and one written at
  // 101 stays. Rows of another kind than data samples are not touched, however old they are.
  s.text("DELETE FROM WS%s WHERE kind = %d AND writer_timestamp <= ?", me->tableSuffix,
         static_cast<int>(ZOVA_WRITERHISTORY_DATA_SAMPLE))
      .bigintParameter(&me->lifespanThresholdParam, "bind marker parameter");
  return s.prepare();
}

int WriterHistoryOdbcPlugin_pruneLifespanExpiredPerInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_pruneLifespanExpiredPerInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  // On the manual-commit connection, like the statement for the whole history, so the deletion can
  // be committed or rolled back together with the counts that depend on it.
  RowStatement s(me, On::ManualCommit, &me->pruneLifespanExpiredPerInstanceStmt, METHOD);
  // Uses the same threshold field as the statement for the whole history, so it has to be set for
  // the intended check before either runs. The hash must be in keyHashBuffer in stored order.
  s.text("DELETE FROM WS%s WHERE instance_key_hash = ? AND kind=%d AND writer_timestamp <= ?",
         me->tableSuffix, static_cast<int>(ZOVA_WRITERHISTORY_DATA_SAMPLE))
      .binaryParameter(&me->keyHashBuffer, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash, SQL_BINARY,
                       "bind instance_key_hash parameter")
      .bigintParameter(&me->lifespanThresholdParam, "bind marker parameter");
  return s.prepare();
}

// ---------------------------------------------------------------------------------------------
// Instance statements

int WriterHistoryOdbcPlugin_createInsertInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createInsertInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  WriterHistoryOdbcInstance *row = me->odbcInstance;
  char columns[WRITERHISTORY_ODBC_COLUMN_LIST_SIZE];
  char markers[WRITERHISTORY_ODBC_COLUMN_LIST_SIZE];
  // An inserted instance row is permanent at once, whereas sample rows wait for the commit on the
  // other connection. A rollback there does not remove the instance.
  RowStatement s(me, On::Autocommit, &me->insertInstanceStmt, METHOD);
  // Fills both local arrays; if it fails they are not read, because the formatting below is
  // skipped.
  if (s.ok() && !buildColumnLists(me, true, columns, sizeof columns, markers, sizeof markers, METHOD)) {
    s.fail();
  }
  // Seven fixed markers plus one per key column. With a single key column the hash is parameter 1,
  // disposed 3, the key data 4, next_deadline 5 and lastSourceTimestamp 8.
  s.text(
         "INSERT INTO WI%s (instance_key_hash,registered,disposed,%snext_deadline,dispose,alive,lastSourceTimestamp) "
         "VALUES (?,?,?,%s?,?,?,?)",
         me->tableSuffix, columns, markers)
      .binaryParameter(&row->parent.keyHash, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash, SQL_BINARY,
                       "bind instance_key_hash parameter")
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->parent.registered, 0, nullptr, "bind registered parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->disposed, 0, nullptr, "bind disposed parameter");
  // Has to follow disposed and come before next_deadline, where the key markers stand in the text.
  bindKeyData(s, me, true);
  s.bigintParameter(&me->bigints.nextDeadlineParam, "bind next_deadline parameter")
      .bigintParameter(&me->bigints.dispose, "bind dispose parameter")
      .bigintParameter(&me->bigints.alive, "bind alive parameter")
      .bigintParameter(&me->bigints.lastSourceTimestamp, "bind lastSourceTimestamp parameter");
  return s.prepare();
}

// Builds one of two statements with the same text and parameters. The one on the manual-commit
// connection takes part in the open transaction, the autocommit one takes effect by itself, so a
// caller has to choose the handle by whether the change must be undone on a rollback.
int WriterHistoryOdbcPlugin_createUpdateInstanceStatement(WriterHistoryOdbcHistory *hnd_in, int autocommit_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createUpdateInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  WriterHistoryOdbcInstance *row = me->odbcInstance;
  RowStatement s(me, autocommit_in ? On::Autocommit : On::ManualCommit,
                 autocommit_in ? &me->updateInstanceAutoStmt : &me->updateInstanceManualStmt, METHOD);
  // The key data is left out because it belongs to the key hash and does not change with the
  // instance's state. The hash of the instance row selects the row as the last parameter, number
  // 7.
  s.text(
         "UPDATE WI%s SET registered = ?,disposed = ?,next_deadline = ?,dispose = ?,alive = ?,"
         "lastSourceTimestamp = ? WHERE instance_key_hash = ?",
         me->tableSuffix)
      .parameter(SQL_C_SLONG, SQL_INTEGER, &row->parent.registered, 0, nullptr, "bind registered parameter")
      .parameter(SQL_C_UTINYINT, SQL_TINYINT, &row->disposed, 0, nullptr, "bind disposed parameter")
      .bigintParameter(&me->bigints.nextDeadlineParam, "bind next_deadline parameter")
      .bigintParameter(&me->bigints.dispose, "bind dispose parameter")
      .bigintParameter(&me->bigints.alive, "bind alive parameter")
      .bigintParameter(&me->bigints.lastSourceTimestamp, "bind lastSourceTimestamp parameter")
      .binaryParameter(&row->parent.keyHash, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash, SQL_BINARY,
                       "bind instance_key_hash parameter");
  // Asks for a rollback after a failure even in the autocommit variant, which by default would be
  // left alone.
  return s.prepare(true);
}

int WriterHistoryOdbcPlugin_createGetInstancesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createGetInstancesStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  // Reads all instance rows in no particular order, so a caller must not draw conclusions from the
  // sequence of the hashes.
  return buildInstanceRowSelect(hnd_in, &hnd_in->getInstancesStmt, On::Autocommit, "", false, METHOD);
}

int WriterHistoryOdbcPlugin_createSelectInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  // The same rows as getInstancesStmt but ordered by hash, which gives repeated runs over
  // unchanged rows the same sequence.
  return buildInstanceRowSelect(hnd_in, &hnd_in->selectInstanceStmt, On::Autocommit, " ORDER BY instance_key_hash",
                                false, METHOD);
}

int WriterHistoryOdbcPlugin_createSelectInstanceIterationStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectInstanceIterationStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  // The start key is inclusive: beginning at the hash of the last row already seen returns that
  // row again. The order by hash is what makes a later start from a remembered hash possible.
  return buildInstanceRowSelect(hnd_in, &hnd_in->selectInstanceIterationStmt, On::Iteration,
                                " WHERE instance_key_hash >= ? ORDER BY instance_key_hash", true, METHOD);
}

int WriterHistoryOdbcPlugin_createSelectUnregisteredInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectUnregisteredInstanceStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  // deleteUnusedInstances walks this result and counts the samples of each row, so the statement
  // itself does not tell whether an instance is empty.
  RowStatement s(me, On::Autocommit, &me->selectUnregisteredInstanceStmt, METHOD);
  // The second selected column is read by no one.
  s.text(
         "SELECT instance_key_hash,registered FROM WI%s WHERE registered=%d ORDER BY instance_key_hash",
         me->tableSuffix, 0);
  bindInstanceKeyHashColumn(s, me);
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createSelectAliveOrDisposedInstancesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createSelectAliveOrDisposedInstancesStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->selectAliveOrDisposedInstanceStmt, METHOD);
  // The OR also lets in an instance that is disposed and no longer registered. Such a row appears
  // in the unregistered select as well, so the two results can overlap.
  s.text(
         "SELECT instance_key_hash FROM WI%s WHERE registered=1 OR disposed=1 ORDER BY instance_key_hash",
         me->tableSuffix);
  bindInstanceKeyHashColumn(s, me);
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createLastInstanceDeadlineExpiredStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createLastInstanceDeadlineExpiredStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->lastInstanceDeadlineExpiredStmt, METHOD);
  // The descending order makes the first fetched row the one with the highest key hash among the
  // expired instances. The limit is inclusive: with now at 500, a next_deadline of 500 counts as
  // expired and 501 does not.
  s.text(
         "SELECT instance_key_hash FROM WI%s WHERE registered = 1 AND disposed = 0 AND next_deadline <= ? "
         "ORDER BY instance_key_hash DESC",
         me->tableSuffix)
      .bigintParameter(&me->bigints.now, "bind now parameter");
  bindInstanceKeyHashColumn(s, me);
  return s.prepare();
}

int WriterHistoryOdbcPlugin_createUpdateNextDeadlineStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createUpdateNextDeadlineStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->property.singleInstance);
  History *me = hnd_in;
  RowStatement s(me, On::Autocommit, &me->updateNextDeadlineStmt, METHOD);
  // Repeats the condition of lastInstanceDeadlineExpiredStmt and reads the same now field. Leaving
  // that value unchanged between the two keeps the updated rows in line with those selected,
  // unless rows changed in the meantime.
  s.text(
         "UPDATE WI%s SET next_deadline=? WHERE registered = 1 AND disposed = 0 AND next_deadline <= ?",
         me->tableSuffix)
      .bigintParameter(&me->bigints.nextDeadlineParam, "bind next_deadline parameter")
      .bigintParameter(&me->bigints.now, "bind now parameter");
  return s.prepare();
}

// ---------------------------------------------------------------------------------------------
// The WH row

int WriterHistoryOdbcPlugin_createUpdateWriterHistoryRowStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createUpdateWriterHistoryRowStatement";
  ROWSTMT_PRECONDITION(METHOD, hnd_in == ((void *)0));
  ROWSTMT_PRECONDITION(METHOD, hnd_in->connection == ((void *)0));
  History *me = hnd_in;
  // The WH update waits for the commit of the manual-commit connection, so the recorded last
  // sequence number can become permanent together with the sample changes of the same transaction.
  RowStatement s(me, On::ManualCommit, &me->updateWriterHistoryRowStmt, METHOD);
  // The WH table carries no suffix in its name; the history's row is found by the suffix as its
  // id. It is written into the text as a literal, so the statement stays tied to this history and
  // takes only two parameters.
  s.text("UPDATE WH SET last_available_sn=?,last_source_timestamp=? WHERE id='%s'",
         me->tableSuffix)
      .bigintParameter(&me->bigints.lastAvailableSnParam, "bind last_available_sn parameter")
      .bigintParameter(&me->bigints.lastSourceTimestampParam, "bind last_source_timestamp parameter");
  return s.prepare();
}
