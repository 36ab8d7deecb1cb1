/*
 * Builds the prepared statements with which a writer history later changes, counts, finds and
 * deletes the rows of its samples table and instances table. A builder checks its arguments, then
 * a short-lived Statement allocates the handle into a field of the history, binds addresses and
 * prepares the text. None of these statements is executed here: whoever runs one fills the bound
 * parameter fields first and reads the results from the bound fields. Since addresses are bound,
 * the history and its odbcSample and odbcInstance rows must exist before the builders that bind
 * them run, and must stay in place while the statements are in use.
 */
#include "history/odbc_state_statements.h"

#include "history/bookkeeping.h"
#include "history/odbc_connection.h"
#include "history/odbc_history.h"
#include "history/odbc_row_statements.h"
#include "history/odbc_sample.h"
#include "history/odbc_schema.h"
#include "platform/string_utility.h"

namespace {

constexpr uint32_t SUB = WriterHistoryLog_SUBMODULE_ODBC;

// Sizes of the text buffers (terminator included).
constexpr int PIECE_SIZE = 256;

// The texts compare states with < and >= as well as =, so the numeric order of these constants
// matters and not just that they differ: whatever is below KEEP_IF_POSSIBLE counts as not yet
// reclaimable.
constexpr int KEEP = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP;
constexpr int ELAPSED = ZOVA_WRITERHISTORY_SAMPLE_STATE_ELAPSED;
constexpr int NOT_ELAPSED = ZOVA_WRITERHISTORY_SAMPLE_STATE_NOT_ELAPSED;
constexpr int KEEP_IF_POSSIBLE = ZOVA_WRITERHISTORY_SAMPLE_STATE_KEEP_IF_POSSIBLE;

// The two messages differ in the logged text alone. SELECT builders use either one, so the
// constant's name does not tell the kind of statement.
constexpr const char *UPDATE_OVERFLOW = "string too long";
constexpr const char *DELETE_OVERFLOW = "sql string too long";

constexpr SQLLEN KEY_HASH_SIZE = WRITERHISTORY_ODBC_KEY_HASH_BOUND_LENGTH;
constexpr SQLLEN GUID_SIZE = 16;

// The connection handle a statement is allocated on.
enum class On { MANUAL_COMMIT, AUTOCOMMIT, ITERATION };

// Rule K (IfAck statements): a VOLATILE history deletes the rows the change completes.
bool deletesWhenComplete(const WriterHistoryOdbcHistory *me) { return me->property.durabilityKind == 0; }

// Rule R (plain changes into KEEP_IF_POSSIBLE): a VOLATILE history that waits for neither
// application nor durable acknowledgements deletes the rows at once.
bool deletesWhenReclaimable(const WriterHistoryOdbcHistory *me) {
  // With either kind of acknowledgement supported, a row entering KEEP_IF_POSSIBLE may still lack
  // a flag, so it must be updated and not deleted. A VOLATILE history with supportsAppAck set
  // therefore deletes under rule K but updates under rule R.
  return me->property.durabilityKind == 0 && !me->property.supportsAppAck &&
         !me->property.supportsRequiredSubscriptions;
}

// "+" before a state column on SQLite, nothing elsewhere.
const char *sqlitePrefix(const WriterHistoryOdbcHistory *me) {
  // In SQLite a unary plus leaves the value unchanged but keeps the term from being matched to an
  // index, so the sn or virtual_sn terms of the same WHERE clause are left to choose the index.
  return me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_SQLITE ? "+" : "";
}

// Selects the row-limit syntax: "SELECT FIRST 1" at the front for TimesTen, "LIMIT 1" at the end
// for the others.
bool isTimesTen(const WriterHistoryOdbcHistory *me) {
  return me->connection->dbmsKind == ZOVA_WRITERHISTORY_ODBC_DBMS_TIMESTEN;
}

// The checks of every builder; keyed builders also refuse a single-instance history.
bool refused(WriterHistoryOdbcHistory *hnd_in, const char *METHOD, bool keyed) {
  // The result is inverted compared with the builders: true means stop, and the builder then
  // returns 0. This must come before sqlitePrefix or a Statement is used, because both read
  // through the history pointer.
  QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, hnd_in == ((void *)0), return true);
  if (keyed) {
    QEXLog_precondition(WriterHistoryLog_g_module, SUB, METHOD, hnd_in->property.singleInstance, return true);
  }
  return false;
}

// Formats a piece of a text into its own buffer; a piece that does not fit is refused.
template <size_t N, typename... Args>
bool formatPiece(char (&piece)[N], const char *method, const char *overflowText, const char *format, Args... args) {
  // A negative result is taken as "did not fit", so the caller gets false and does not go on with
  // a cut piece of SQL.
  if (QEXOsapiUtility_snprintf(piece, N, format, args...) < 0) {
    QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method, &QEX_LOG_ANY_FAILURE_s, overflowText);
    return false;
  }
  return true;
}

// One statement being built: allocation and text, bindings, then the shared tail.
class Statement {
 public:
  // The handle is kept in the history's own field, reached through the member pointer, so it
  // outlives this object. There is no destructor that frees it: after a failed bind or prepare,
  // the field still holds what was allocated.
  Statement(WriterHistoryOdbcHistory *me, SQLHSTMT WriterHistoryOdbcHistory::*field, On on, const char *method)
      : me_(me), cx_(me->connection), statement_(&(me->*field)), manual_(on == On::MANUAL_COMMIT), method_(method) {
    // This connection is used for both allocation and prepare, so a statement is not prepared
    // against a different connection from the one that owns it.
    handle_ = on == On::MANUAL_COMMIT ? cx_->manualCommitConnection
              : on == On::AUTOCOMMIT  ? cx_->autocommitConnection
                                      : cx_->iterationConnection;
  }

  // Allocates the statement and formats its text; nothing is allocated for a history whose table
  // suffix is not one, since the suffix goes into the text as it stands.
  template <typename... Args>
  bool text(const char *overflowText, const char *format, Args... args) {
    // A table name cannot be a bound parameter in SQL, so the suffix is pasted in with %s.
    // Checking it here covers every text built through this class.
    if (!WriterHistoryOdbcPlugin_isTableSuffix(me_->tableSuffix)) {
      QEXLog_emit(WriterHistoryLog_g_module, SUB, QEXLog_LEVEL_ERROR, method_, &QEX_LOG_ANY_FAILURE_s,
                  "invalid table suffix");
      return false;
    }
    // The arguments must match the format in number order and type, since nothing checks them when
    // the format arrives as a variable. The formatted text stays in sql_ for prepare(), so text()
    // has to succeed before any bind or prepare call.
    return WriterHistoryBookkeeping_allocateStatement(cx_, handle_, statement_, sql_, method_, overflowText, format,
                                                      args...) != 0;
  }

  // ODBC keeps the address and reads the value at execution, so value must point to a lasting
  // field and not to a local. The null indicator means that the parameter is a plain non-NULL
  // value.
  bool bigintParameter(SQLUSMALLINT number, void *value, const char *action) {
    return WriterHistoryBookkeeping_bindParameter(cx_, *statement_, number, SQL_C_SBIGINT, SQL_BIGINT, value, 0,
                                                  nullptr, method_, action) != 0;
  }

  // The indicator is read at execution as well: it carries the length of the bytes in the buffer
  // and has to be set before the statement runs.
  bool binaryParameter(SQLUSMALLINT number, void *buffer, SQLLEN size, SQLLEN *indicator, const char *action) {
    return WriterHistoryBookkeeping_bindParameter(cx_, *statement_, number, SQL_C_BINARY, SQL_BINARY, buffer, size,
                                                  indicator, method_, action) != 0;
  }

  // The size 0 suits the fixed-length C types used here, whose length follows from cType. Without
  // an indicator a NULL result has nowhere to be reported, so the selected column is expected to
  // hold a value.
  bool column(SQLUSMALLINT number, SQLSMALLINT cType, void *target, const char *action) {
    return WriterHistoryBookkeeping_bindColumn(cx_, *statement_, number, cType, target, 0, nullptr, method_, action) !=
           0;
  }

  // Unlike column(), this passes the buffer size, which bounds what a fetch may write, and an
  // indicator that receives the fetched length.
  bool binaryColumn(SQLUSMALLINT number, void *target, SQLLEN size, SQLLEN *indicator, const char *action) {
    return WriterHistoryBookkeeping_bindColumn(cx_, *statement_, number, SQL_C_BINARY, target, size, indicator, method_,
                                               action) != 0;
  }

  int prepare() {
    // One flag drives both transaction steps: a manual-commit statement is followed by a commit on
    // success and a rollback on failure, while autocommit and iteration statements get neither.
    const int manual = manual_ ? 1 : 0;
    return WriterHistoryOdbcPlugin_finishStatementPreparation(cx_, *statement_, sql_, handle_, manual, manual, method_);
  }

  // The statement as allocated, for the binders that take it.
  SQLHSTMT handle() const { return *statement_; }

 private:
  WriterHistoryOdbcHistory *me_;
  WriterHistoryOdbcDatabaseConnection *cx_;
  SQLHSTMT *statement_;
  bool manual_;
  const char *method_;
  SQLHDBC handle_;
  // Needed from text() until prepare() and then gone with the object; the bound addresses point
  // into the history, not into this buffer.
  char sql_[WRITERHISTORY_ODBC_SQL_SIZE];
};

// The row images' fields the statements bind.
void *sampleRowKeyHash(WriterHistoryOdbcHistory *me) { return &me->odbcSample->parent.keyHash; }
void *sampleRowVirtualGuid(WriterHistoryOdbcHistory *me) { return &me->odbcSample->virtualWriterGuid; }
// Results about instances go into the odbcInstance row and results about samples into the
// odbcSample row, so a query on one table does not overwrite the key hash held for the other.
void *instanceRowKeyHash(WriterHistoryOdbcHistory *me) { return &me->odbcInstance->parent.keyHash; }

// The three bindings of a virtual-interval statement.
bool bindVirtualInterval(Statement &s, WriterHistoryOdbcHistory *me) {
  // The numbers follow the order of the question marks: virtual_guid, then the two ends of the
  // interval. Both ends are inclusive in the texts that use this: first 5 and last 8 name
  // virtual_sn 5, 6, 7 and 8.
  return s.binaryParameter(1, sampleRowVirtualGuid(me), GUID_SIZE, &me->indicators.params.virtualGuid,
                           "bind virtual_guid parameter") &&
         s.bigintParameter(2, &me->firstVirtualSnParam, "bind virtual_sn parameter") &&
         s.bigintParameter(3, &me->lastVirtualSnParam, "bind virtual_sn parameter");
}

// The two bindings of an sn-range statement.
bool bindSnRange(Statement &s, WriterHistoryOdbcHistory *me) {
  // The same two fields serve ranges with different ends, so the caller must set them for the
  // statement it runs. With lower 5 and upper 8, the state changes (sn >= ? AND sn < ?) take 5, 6
  // and 7, while the ForProtocol flag changes (sn > ? AND sn <= ?) take 6, 7 and 8.
  return s.bigintParameter(1, &me->lowerSnParam, "bind sn parameter") &&
         s.bigintParameter(2, &me->upperSnParam, "bind sn parameter");
}

bool bindKeyHashParameter(Statement &s, WriterHistoryOdbcHistory *me) {
  // All statements that look up by key share this one buffer and indicator, so the key must be set
  // again before running one for another instance. The buffer is separate from the row images that
  // receive results, so a fetch into those leaves the search key as it was.
  return s.binaryParameter(1, &me->keyHashBuffer, KEY_HASH_SIZE, &me->indicators.params.instanceKeyHash,
                           "bind instance_key_hash parameter");
}

bool bindExpirationTime(Statement &s, WriterHistoryOdbcHistory *me) {
  // The bound value is a point in time and not a duration. The keep-duration changes take rows
  // with writer_timestamp <= ?, and the search for the oldest non-expired sample takes rows with >
  // ?, so one threshold splits the rows without a gap or an overlap.
  return s.bigintParameter(1, &me->keepDurationThresholdParam, "bind expiration_time parameter");
}

// An acknowledgement-flag change that can complete a row: UPDATE or DELETE by rule K, the WHERE
// clause after the table suffix.
int buildIfAckFlagChange(WriterHistoryOdbcHistory *hnd_in, const char *METHOD,
                         SQLHSTMT WriterHistoryOdbcHistory::*field, const char *updateFormat, const char *deleteFormat,
                         bool virtualInterval) {
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  const char *p = sqlitePrefix(hnd_in);
  Statement s(hnd_in, field, On::MANUAL_COMMIT, METHOD);
  // Both formats of a caller must take the same arguments in the same order: suffix, three
  // prefixes, state. The new flag value is a literal in the UPDATE text, so it needs no argument
  // of its own.
  const bool remove = deletesWhenComplete(hnd_in);
  if (!(remove ? s.text(DELETE_OVERFLOW, deleteFormat, hnd_in->tableSuffix, p, p, p, KEEP_IF_POSSIBLE)
               : s.text(UPDATE_OVERFLOW, updateFormat, hnd_in->tableSuffix, p, p, p, KEEP_IF_POSSIBLE))) {
    return 0;
  }
  // The choice has to agree with the WHERE clause of the formats: three parameters for a virtual
  // writer's interval, two for an sn range.
  if (!(virtualInterval ? bindVirtualInterval(s, hnd_in) : bindSnRange(s, hnd_in))) {
    return 0;
  }
  return s.prepare();
}

// A state change over an sn range that needs both flags (IfAck, rule K).
int buildSnRangeIfAck(WriterHistoryOdbcHistory *hnd_in, const char *METHOD, SQLHSTMT WriterHistoryOdbcHistory::*field,
                      const char *updateFormat, const char *deleteFormat, int fromState) {
  // This has to run before the plain change over the same range. Once the plain one has moved the
  // rows out of fromState, this one no longer matches them, and a complete row of a VOLATILE
  // history with acknowledgements would stay in the table.
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  const char *p = sqlitePrefix(hnd_in);
  Statement s(hnd_in, field, On::MANUAL_COMMIT, METHOD);
  // The argument lists differ because the UPDATE has the new state ahead of the prefixes. On
  // SQLite the DELETE text reads "WHERE +is_appack=1 AND +is_durack=1 AND +sample_state=..." and
  // elsewhere the same without the plus signs.
  const bool ok =
      deletesWhenComplete(hnd_in)
          ? s.text(DELETE_OVERFLOW, deleteFormat, hnd_in->tableSuffix, p, p, p, fromState)
          : s.text(UPDATE_OVERFLOW, updateFormat, hnd_in->tableSuffix, KEEP_IF_POSSIBLE, p, p, p, fromState);
  // && binds tighter than ?:, so prepare() is reached when both the text and the bindings
  // succeeded, and otherwise the result is 0.
  return ok && bindSnRange(s, hnd_in) ? s.prepare() : 0;
}

// A plain state change over an sn range into KEEP_IF_POSSIBLE (rule R).
int buildSnRangeToPossible(WriterHistoryOdbcHistory *hnd_in, const char *METHOD,
                           SQLHSTMT WriterHistoryOdbcHistory::*field, int fromState) {
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  const char *p = sqlitePrefix(hnd_in);
  Statement s(hnd_in, field, On::MANUAL_COMMIT, METHOD);
  // The flags are not tested here. When the row is updated and still lacks a flag, it waits in
  // KEEP_IF_POSSIBLE until an IfAck flag change, which looks for sample_state>=KEEP_IF_POSSIBLE,
  // completes it.
  const bool ok =
      deletesWhenReclaimable(hnd_in)
          ? s.text(DELETE_OVERFLOW, "DELETE FROM WS%s WHERE %ssample_state=%d AND (sn >= ? AND sn < ?)",
                   hnd_in->tableSuffix, p, fromState)
          : s.text(UPDATE_OVERFLOW, "UPDATE WS%s SET sample_state=%d WHERE %ssample_state=%d AND (sn >= ? AND sn < ?)",
                   hnd_in->tableSuffix, KEEP_IF_POSSIBLE, p, fromState);
  return ok && bindSnRange(s, hnd_in) ? s.prepare() : 0;
}

// A state change of the rows written at or before the expiration time: UPDATE or DELETE by the
// given rule.
int buildKeepDurationChange(WriterHistoryOdbcHistory *hnd_in, const char *METHOD,
                            SQLHSTMT WriterHistoryOdbcHistory::*field, const char *updateFormat,
                            const char *deleteFormat, bool (*removes)(const WriterHistoryOdbcHistory *),
                            int fromState) {
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, field, On::MANUAL_COMMIT, METHOD);
  // The new state is fixed to KEEP_IF_POSSIBLE, so a change into another state cannot use this
  // helper. The rule must fit the texts: deletesWhenComplete goes with the IF_ACK pair, which
  // tests both flags, and deletesWhenReclaimable with the pair that does not.
  const bool ok = removes(hnd_in)
                      ? s.text(DELETE_OVERFLOW, deleteFormat, hnd_in->tableSuffix, fromState)
                      : s.text(UPDATE_OVERFLOW, updateFormat, hnd_in->tableSuffix, KEEP_IF_POSSIBLE, fromState);
  return ok && bindExpirationTime(s, hnd_in) ? s.prepare() : 0;
}

// The arguments are the suffix, the new state and then the old state. Swapping the two states
// would still format and prepare without an error but move rows the wrong way.
constexpr const char *KEEP_DURATION_UPDATE =
    "UPDATE WS%s SET sample_state=%d WHERE sample_state=%d AND writer_timestamp <= ? ";
constexpr const char *KEEP_DURATION_DELETE = "DELETE FROM WS%s WHERE sample_state=%d AND writer_timestamp <= ? ";
// The flag tests make this match complete rows alone, which is what allows the DELETE form to be
// used by a VOLATILE history that supports acknowledgements.
constexpr const char *KEEP_DURATION_IF_ACK_UPDATE =
    "UPDATE WS%s SET sample_state=%d WHERE is_appack=1 AND is_durack=1 AND sample_state=%d AND writer_timestamp <= ? ";
constexpr const char *KEEP_DURATION_IF_ACK_DELETE =
    "DELETE FROM WS%s WHERE is_appack=1 AND is_durack=1 AND sample_state=%d AND writer_timestamp <= ? ";

// The arguments are the suffix, the new state, three prefixes and the old state; the DELETE form
// below drops the new state. The range includes its lower end and excludes its upper end.
constexpr const char *SN_RANGE_KEEP_IF_ACK_UPDATE =
    "UPDATE WS%s SET sample_state=%d WHERE %sis_appack=1 AND %sis_durack=1 AND %ssample_state=%d AND (sn >=? AND sn < "
    "?)";
constexpr const char *SN_RANGE_KEEP_IF_ACK_DELETE =
    "DELETE FROM WS%s WHERE %sis_appack=1 AND %sis_durack=1 AND %ssample_state=%d AND (sn >=? AND sn < ?)";
// Selects rows by the same conditions as the KEEP pair above; the texts differ in blanks, and the
// old state comes in as an argument.
constexpr const char *SN_RANGE_ELAPSED_IF_ACK_UPDATE =
    "UPDATE WS%s SET sample_state=%d WHERE %sis_appack=1 AND %sis_durack=1 AND %ssample_state=%d AND (sn>= ? AND sn < "
    "?)";
constexpr const char *SN_RANGE_ELAPSED_IF_ACK_DELETE =
    "DELETE FROM WS%s WHERE %sis_appack=1 AND %sis_durack=1 AND %ssample_state=%d AND (sn>= ? AND sn < ?)";

// A single-column result into the instance or sample row's key hash.
bool bindKeyHashColumn(Statement &s, SQLUSMALLINT number, void *target, WriterHistoryOdbcHistory *me) {
  // The length indicator is shared by the instance and sample targets, so it describes the latest
  // fetch through any statement bound here and should be read before another one is fetched.
  return s.binaryColumn(number, target, KEY_HASH_SIZE, &me->indicators.columns.instanceKeyHash,
                        "bind instance_key_hash column");
}

}  // namespace

int WriterHistoryOdbcPlugin_finishStatementPreparation(const WriterHistoryOdbcDatabaseConnection *connection,
                                                       SQLHSTMT statement, const char *sql, SQLHDBC handle,
                                                       int commit_in, int rollbackOnFailure_in, const char *method) {
  // The statement must already have its text and bindings. A failed prepare skips the commit and
  // goes straight to the rollback decision below.
  if (WriterHistoryOdbcPlugin_prepareWithRetry(connection, statement, sql, handle, method)) {
    // Without a commit request success is reported at once, and the manual-commit connection is
    // not touched.
    if (!commit_in) {
      return 1;
    }
    // Passing a connection handle with a null environment limits the commit to this one
    // connection. It is the manual-commit connection whatever handle was given, so commit_in
    // belongs with statements allocated there. Committing here means that the prepare leaves no
    // transaction open behind it.
    SQLRETURN rc = connection->driver.SQLTransact(SQL_NULL_HENV, connection->manualCommitConnection, SQL_COMMIT);
    if (WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC,
                                                connection->manualCommitConnection, connection, 0, 1, method,
                                                "failed to commit transaction")) {
      return 1;
    }
  }
  // Reached after a failed prepare and after a failed commit. The result is 0 in both cases,
  // whether or not a rollback was asked for.
  if (rollbackOnFailure_in) {
    // Nothing with batched commits: that transaction also holds other operations' changes.
    WriterHistoryOdbcPlugin_rollbackTx(connection);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Acknowledgement flags

int WriterHistoryOdbcPlugin_createChangeAppAckStateIfAckStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Matches rows for which the application acknowledgement is the last thing missing: is_durack is
  // already 1 and the state has reached KEEP_IF_POSSIBLE. It must run before
  // createChangeAppAckStateStatement's statement for the same interval, because that one sets
  // is_appack to 1 and leaves nothing with is_appack=0 to match, so a VOLATILE history would keep
  // rows it should have deleted.
  return buildIfAckFlagChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeAppAckStateIfAckStatement",
      &WriterHistoryOdbcHistory::changeAppAckStateIfAckStmt,
      "UPDATE WS%s SET is_appack=1 WHERE %sis_appack=0 AND %sis_durack=1 AND %ssample_state>=%d AND virtual_guid=? "
      "AND (virtual_sn >= ? AND virtual_sn <= ?)",
      "DELETE FROM WS%s WHERE %sis_appack=0 AND %sis_durack=1 AND %ssample_state>=%d AND virtual_guid=? AND "
      "(virtual_sn >= ? AND virtual_sn <= ?)",
      true);
}

// Mirror of the application case: is_appack is already 1 and the durable acknowledgement completes
// the row. Whichever acknowledgement comes last finds the row, so the two can arrive in either
// order.
int WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckStatement(WriterHistoryOdbcHistory *hnd_in) {
  return buildIfAckFlagChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckStatement",
      &WriterHistoryOdbcHistory::changeDurAckStateIfAckStmt,
      "UPDATE WS%s SET is_durack=1 WHERE %sis_appack=1 AND %sis_durack=0 AND %ssample_state>=%d AND virtual_guid=? "
      "AND (virtual_sn >= ? AND virtual_sn <= ?)",
      "DELETE FROM WS%s WHERE %sis_appack=1 AND %sis_durack=0 AND %ssample_state>=%d AND virtual_guid=? AND "
      "(virtual_sn >= ? AND virtual_sn <= ?)",
      true);
}

// Selects by the history's own sn and not by virtual writer and virtual_sn. The lower bound is
// excluded, so it can be the last sn already handled: 10 and 15 cover 11 to 15.
int WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckForProtocolStatement(WriterHistoryOdbcHistory *hnd_in) {
  return buildIfAckFlagChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeDurAckStateIfAckForProtocolStatement",
      &WriterHistoryOdbcHistory::changeDurAckStateIfAckForProtocolStmt,
      "UPDATE WS%s SET is_durack=1 WHERE %sis_appack=1 AND %sis_durack=0 AND %ssample_state>=%d AND (sn > ? AND sn "
      "<= ?)",
      "DELETE FROM WS%s WHERE %sis_appack=1 AND %sis_durack=0 AND %ssample_state>=%d AND (sn > ? AND sn <= ?)", false);
}

namespace {

// A flag change of the rows a virtual writer's interval names that the IfAck twin left (UPDATE only).
int buildVirtualFlagChange(WriterHistoryOdbcHistory *hnd_in, const char *METHOD,
                           SQLHSTMT WriterHistoryOdbcHistory::*field, const char *format) {
  // The rows meant here still lack the other flag or are still below KEEP_IF_POSSIBLE, so they are
  // marked and kept even in a VOLATILE history. For example, a row with both flags 0 gets
  // is_appack=1 here, and the later durable acknowledgement can then complete it.
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, field, On::MANUAL_COMMIT, METHOD);
  // The format takes the suffix and a single prefix, since the flag is the one state column it
  // tests.
  return s.text(UPDATE_OVERFLOW, format, hnd_in->tableSuffix, sqlitePrefix(hnd_in)) && bindVirtualInterval(s, hnd_in)
             ? s.prepare()
             : 0;
}

}  // namespace

// The is_appack=0 test leaves rows already acknowledged out of the update, so repeating an
// interval changes no row and adds nothing to the affected-row count.
int WriterHistoryOdbcPlugin_createChangeAppAckStateStatement(WriterHistoryOdbcHistory *hnd_in) {
  return buildVirtualFlagChange(hnd_in, "WriterHistoryOdbcPlugin_createChangeAppAckStateStatement",
                                &WriterHistoryOdbcHistory::changeAppAckStateStmt,
                                "UPDATE WS%s SET is_appack=1 WHERE %sis_appack=0 AND virtual_guid=? AND (virtual_sn >= "
                                "? AND virtual_sn <= ?)");
}

// Neither is_appack nor sample_state is tested, so it also marks the rows that the IfAck statement
// would complete; that one has to run first.
int WriterHistoryOdbcPlugin_createChangeDurAckStateStatement(WriterHistoryOdbcHistory *hnd_in) {
  return buildVirtualFlagChange(hnd_in, "WriterHistoryOdbcPlugin_createChangeDurAckStateStatement",
                                &WriterHistoryOdbcHistory::changeDurAckStateStmt,
                                "UPDATE WS%s SET is_durack=1 WHERE %sis_durack=0 AND virtual_guid=? AND (virtual_sn >= "
                                "? AND virtual_sn <= ?)");
}

int WriterHistoryOdbcPlugin_createChangeDurAckStateForProtocolStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createChangeDurAckStateForProtocolStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::changeDurAckStateForProtocolStmt, On::MANUAL_COMMIT, METHOD);
  // Takes no SQLite prefix, so the suffix is the sole argument. The range excludes its lower end
  // and includes its upper end, as in the IfAck statement for the protocol, so both can run with
  // the same two parameter values.
  return s.text(UPDATE_OVERFLOW, "UPDATE WS%s SET is_durack=1 WHERE is_durack=0 AND (sn > ? AND sn <= ?)",
                hnd_in->tableSuffix) &&
                 bindSnRange(s, hnd_in)
             ? s.prepare()
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Sample states over an sn range

int WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleIfAckStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Takes complete rows straight from KEEP, for histories where sn alone decides. The rows it
  // leaves, which lack a flag, are for the plain KEEP change over the same range.
  return buildSnRangeIfAck(hnd_in, "WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleIfAckStatement",
                           &WriterHistoryOdbcHistory::changeKeepToKeepIfPossibleIfAckStmt, SN_RANGE_KEEP_IF_ACK_UPDATE,
                           SN_RANGE_KEEP_IF_ACK_DELETE, KEEP);
}

// Second half of the path KEEP, ELAPSED, KEEP_IF_POSSIBLE: time has already run out for these
// rows, and the sn range now releases them.
int WriterHistoryOdbcPlugin_createChangeFromElapsedToKeepIfPossibleIfAckStatement(WriterHistoryOdbcHistory *hnd_in) {
  return buildSnRangeIfAck(hnd_in, "WriterHistoryOdbcPlugin_createChangeFromElapsedToKeepIfPossibleIfAckStatement",
                           &WriterHistoryOdbcHistory::changeElapsedToKeepIfPossibleIfAckStmt,
                           SN_RANGE_ELAPSED_IF_ACK_UPDATE, SN_RANGE_ELAPSED_IF_ACK_DELETE, ELAPSED);
}

int WriterHistoryOdbcPlugin_createChangeFromKeepToNotElapsedForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createChangeFromKeepToNotElapsedForReclaimableSnUpdateStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::changeKeepToNotElapsedForReclaimSnStmt, On::MANUAL_COMMIT, METHOD);
  // The row's sn has been released but its keep duration has not run out. It is therefore updated
  // under every durability kind and not deleted; the keep-duration statements that start from
  // NOT_ELAPSED take it further.
  return s.text(UPDATE_OVERFLOW, "UPDATE WS%s SET sample_state=%d WHERE %ssample_state=%d AND (sn >= ? AND sn < ?) ",
                hnd_in->tableSuffix, NOT_ELAPSED, sqlitePrefix(hnd_in), KEEP) &&
                 bindSnRange(s, hnd_in)
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // Goes to KEEP_IF_POSSIBLE without a stop at NOT_ELAPSED, so no writer timestamp is looked at.
  return buildSnRangeToPossible(hnd_in,
                                "WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForReclaimableSnUpdateStatement",
                                &WriterHistoryOdbcHistory::changeKeepToPossibleForReclaimSnStmt, KEEP);
}

int WriterHistoryOdbcPlugin_createChangeFromElapsedToPossibleForReclaimableSnUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // The rows were already found old enough when they became ELAPSED, so the sn range is the sole
  // remaining condition and the timestamp is not tested again.
  return buildSnRangeToPossible(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeFromElapsedToPossibleForReclaimableSnUpdateStatement",
      &WriterHistoryOdbcHistory::changeElapsedToPossibleForReclaimSnStmt, ELAPSED);
}

// ---------------------------------------------------------------------------------------------
// Sample states over writer timestamps

int WriterHistoryOdbcPlugin_createChangeFromKeepToElapsedForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createChangeFromKeepToElapsedForKeepDurationUpdateStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::changeKeepToElapsedForKeepDurationStmt, On::MANUAL_COMMIT, METHOD);
  // The counterpart of the NOT_ELAPSED change: here time has run out first and the sn has not been
  // released yet. The row must stay, so there is no DELETE form, and the statements that start
  // from ELAPSED finish the move. This is written out because buildKeepDurationChange can target
  // KEEP_IF_POSSIBLE alone.
  return s.text(UPDATE_OVERFLOW, KEEP_DURATION_UPDATE, hnd_in->tableSuffix, ELAPSED, KEEP) &&
                 bindExpirationTime(s, hnd_in)
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // Here age alone releases the row, with no ELAPSED step in between. With a threshold of 100,
  // rows stamped 100 or earlier change and a row stamped 101 stays in KEEP.
  return buildKeepDurationChange(hnd_in,
                                 "WriterHistoryOdbcPlugin_createChangeFromKeepToPossibleForKeepDurationUpdateStatement",
                                 &WriterHistoryOdbcHistory::changeKeepToPossibleForKeepDurationStmt,
                                 KEEP_DURATION_UPDATE, KEEP_DURATION_DELETE, deletesWhenReclaimable, KEEP);
}

int WriterHistoryOdbcPlugin_createChangeFromNotElapsedToPossibleForKeepDurationUpdateStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // Last step of the path KEEP, NOT_ELAPSED, KEEP_IF_POSSIBLE, for rows whose sn was released
  // earlier and whose time has now run out.
  return buildKeepDurationChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeFromNotElapsedToPossibleForKeepDurationUpdateStatement",
      &WriterHistoryOdbcHistory::changeNotElapsedToPossibleForKeepDurationStmt, KEEP_DURATION_UPDATE,
      KEEP_DURATION_DELETE, deletesWhenReclaimable, NOT_ELAPSED);
}

int WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleForKeepDurationIfAckStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // Run this before the plain KEEP change with the same threshold. It removes or moves the
  // complete rows, and the plain change then finds those that still wait for an acknowledgement.
  return buildKeepDurationChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeFromKeepToKeepIfPossibleForKeepDurationIfAckStatement",
      &WriterHistoryOdbcHistory::changeKeepToKeepIfPossibleForKeepDurationIfAckStmt, KEEP_DURATION_IF_ACK_UPDATE,
      KEEP_DURATION_IF_ACK_DELETE, deletesWhenComplete, KEEP);
}

int WriterHistoryOdbcPlugin_createChangeFromNotElapsedToKeepIfPossibleForKeepDurationIfAckStatement(
    WriterHistoryOdbcHistory *hnd_in) {
  // The same order applies for rows in NOT_ELAPSED: the IfAck form first, then the plain one,
  // which would otherwise take the complete rows out of that state.
  return buildKeepDurationChange(
      hnd_in, "WriterHistoryOdbcPlugin_createChangeFromNotElapsedToKeepIfPossibleForKeepDurationIfAckStatement",
      &WriterHistoryOdbcHistory::changeNotElapsedToKeepIfPossibleForKeepDurationIfAckStmt, KEEP_DURATION_IF_ACK_UPDATE,
      KEEP_DURATION_IF_ACK_DELETE, deletesWhenComplete, NOT_ELAPSED);
}

// ---------------------------------------------------------------------------------------------
// Counts

int WriterHistoryOdbcPlugin_createCountInstanceNonReclaimableSamplesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createCountInstanceNonReclaimableSamplesStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::countInstanceNonReclaimableSamplesStmt, On::AUTOCOMMIT, METHOD);
  // The parentheses are needed because AND binds tighter than OR: without them, rows of other
  // instances with a flag at 0 would be counted too. A history without application
  // acknowledgements leaves is_appack out, so that column's value does not affect the count. A row
  // with both flags at 1 that is still in KEEP counts through its state.
  return s.text(UPDATE_OVERFLOW,
                "SELECT COUNT(*) FROM WS%s WHERE (%s is_durack=0 OR sample_state < %d) AND instance_key_hash = ? ",
                hnd_in->tableSuffix, hnd_in->property.supportsAppAck ? "is_appack = 0 OR " : "", KEEP_IF_POSSIBLE) &&
                 bindKeyHashParameter(s, hnd_in) &&
                 s.column(1, SQL_C_SLONG, &hnd_in->odbcInstance->nonReclaimableSampleCount,
                          "bind instance nonreclaimable count column")
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createCountInstanceSamplesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createCountInstanceSamplesStatement";
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::countInstanceSamplesStmt, On::AUTOCOMMIT, METHOD);
  char sqlWhere[PIECE_SIZE];
  // The Statement above has allocated nothing yet, so a refused piece leaves the history's handle
  // field as it was. The count covers rows in any state and goes to the instance row as an
  // unsigned number.
  return formatPiece(sqlWhere, METHOD, "sqlWhere string too long", "%s", " WHERE instance_key_hash = ?") &&
                 s.text(DELETE_OVERFLOW, "SELECT COUNT(*) FROM WS%s%s", hnd_in->tableSuffix, sqlWhere) &&
                 bindKeyHashParameter(s, hnd_in) &&
                 s.column(1, SQL_C_ULONG, &hnd_in->odbcInstance->sampleCount, "bind sampleCount column")
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createCountNonReclaimableSamplesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createCountNonReclaimableSamplesStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::countNonReclaimableSamplesStmt, On::AUTOCOMMIT, METHOD);
  // No parentheses are needed here, since the clause has OR terms alone. A row is counted once
  // even when several of the terms hold for it.
  return s.text(UPDATE_OVERFLOW, "SELECT COUNT(*) FROM WS%s WHERE %s is_durack=0 OR sample_state < %d",
                hnd_in->tableSuffix, hnd_in->property.supportsAppAck ? "is_appack = 0 OR" : "", KEEP_IF_POSSIBLE) &&
                 s.column(1, SQL_C_SLONG, &hnd_in->nonReclaimableSampleCount, "bind nonreclaimable count column")
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createCountProtocolUnackedSamplesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createCountProtocolUnackedSamplesStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::countProtocolUnackedSamplesStmt, On::AUTOCOMMIT, METHOD);
  // Looks at the state and ignores both flags. A KEEP_IF_POSSIBLE row with is_durack=0 is thus
  // left out here but included in the non-reclaimable count, so over the same rows this count
  // cannot be the larger one.
  return s.text(UPDATE_OVERFLOW, "SELECT COUNT(*) FROM WS%s WHERE sample_state < %d", hnd_in->tableSuffix,
                KEEP_IF_POSSIBLE) &&
                 s.column(1, SQL_C_SLONG, &hnd_in->protocolUnackedSampleCount, "bind protocol unacked count column")
             ? s.prepare()
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Deletes

namespace {

int buildDeleteByKeyHash(WriterHistoryOdbcHistory *hnd_in, const char *METHOD, bool precondition,
                         SQLHSTMT WriterHistoryOdbcHistory::*field, const char *format) {
  // The precondition argument is passed on as the keyed flag: true also refuses a single-instance
  // history.
  if (refused(hnd_in, METHOD, precondition)) {
    return 0;
  }
  Statement s(hnd_in, field, On::AUTOCOMMIT, METHOD);
  // The statement is on the autocommit connection, so its prepare is followed by neither a commit
  // nor a rollback of the manual-commit transaction.
  return s.text(DELETE_OVERFLOW, format, hnd_in->tableSuffix) && bindKeyHashParameter(s, hnd_in) ? s.prepare() : 0;
}

}  // namespace

int WriterHistoryOdbcPlugin_createDeleteInstanceSamplesStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Deletes the samples of the instance in any state, acknowledged or not, and leaves its row in
  // the instances table; deleteInstanceStmt removes that row.
  return buildDeleteByKeyHash(hnd_in, "WriterHistoryOdbcPlugin_createDeleteInstanceSamplesStatement", false,
                              &WriterHistoryOdbcHistory::deleteInstanceSamplesStmt,
                              "DELETE FROM WS%s WHERE instance_key_hash = ?");
}

int WriterHistoryOdbcPlugin_createDeleteInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Refuses single-instance histories because the instances table exists for keyed histories
  // alone.
  return buildDeleteByKeyHash(hnd_in, "WriterHistoryOdbcPlugin_createDeleteInstanceStatement", true,
                              &WriterHistoryOdbcHistory::deleteInstanceStmt,
                              "DELETE FROM WI%s WHERE instance_key_hash = ?");
}

int WriterHistoryOdbcPlugin_createDeleteSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createDeleteSampleStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::deleteSampleStmt, On::MANUAL_COMMIT, METHOD);
  // Unlike the deletes by key hash, this is allocated on the manual-commit connection, so a
  // deletion shares the transaction of the sample changes made there. The sn comes from its own
  // field, targetSn, and not from the range parameters.
  return s.text(DELETE_OVERFLOW, "DELETE FROM WS%s WHERE sn = ?", hnd_in->tableSuffix) &&
                 s.bigintParameter(1, &hnd_in->bigints.targetSn, "bind sn parameter")
             ? s.prepare()
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Instance queries

int WriterHistoryOdbcPlugin_createEarliestDeadlineStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createEarliestDeadlineStatement";
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::earliestDeadlineStmt, On::AUTOCOMMIT, METHOD);
  // The text sets no row limit: the first row fetched has the earliest deadline, and the cursor
  // can be closed after it. If no instance is both registered and not disposed there is no row,
  // and the bound field keeps its earlier value.
  return s.text(DELETE_OVERFLOW,
                "SELECT next_deadline FROM WI%s WHERE registered = 1 AND disposed = 0 ORDER BY next_deadline ASC",
                hnd_in->tableSuffix) &&
                 s.column(1, SQL_C_SBIGINT, &hnd_in->bigints.nextDeadlineColumn, "bind next_deadline column")
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createFindDisposedInstancesStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindDisposedInstancesStatement";
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  // This cursor is meant to be walked row by row, and it has the iteration connection to itself
  // among the statements built here. Each fetch overwrites the key hash of the instance row, so
  // use or copy it before fetching again. No order is asked for, so none may be relied on.
  Statement s(hnd_in, &WriterHistoryOdbcHistory::findDisposedInstancesStmt, On::ITERATION, METHOD);
  return s.text(DELETE_OVERFLOW, "SELECT instance_key_hash FROM WI%s WHERE disposed=1", hnd_in->tableSuffix) &&
                 bindKeyHashColumn(s, 1, instanceRowKeyHash(hnd_in), hnd_in)
             ? s.prepare()
             : 0;
}

namespace {

// The oldest instance of a kind: its key hash and the time it is ordered by.
int buildOldestInstance(WriterHistoryOdbcHistory *hnd_in, const char *METHOD, SQLHSTMT WriterHistoryOdbcHistory::*field,
                        const char *format, int64_t WriterHistoryOdbcBigints::*time, const char *timeAction) {
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  Statement s(hnd_in, field, On::AUTOCOMMIT, METHOD);
  // The columns are bound by position, so the format must select the key hash first and the time
  // second. The order is by that time alone, so which of several instances with the same time
  // comes first is not defined.
  return s.text(DELETE_OVERFLOW, format, hnd_in->tableSuffix) &&
                 bindKeyHashColumn(s, 1, instanceRowKeyHash(hnd_in), hnd_in) &&
                 s.column(2, SQL_C_SBIGINT, &(hnd_in->bigints.*time), timeAction)
             ? s.prepare()
             : 0;
}

}  // namespace

int WriterHistoryOdbcPlugin_createFindOldestAliveInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Leaves out disposed and unregistered instances, so the result can be empty although the table
  // has rows.
  return buildOldestInstance(
      hnd_in, "WriterHistoryOdbcPlugin_createFindOldestAliveInstanceStatement",
      &WriterHistoryOdbcHistory::findOldestAliveInstanceStmt,
      "SELECT instance_key_hash, alive FROM WI%s WHERE registered=1 AND disposed=0 ORDER BY alive ASC",
      &WriterHistoryOdbcBigints::alive, "bind alive column");
}

int WriterHistoryOdbcPlugin_createFindOldestDisposedInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Tests disposed alone, so registered and unregistered instances both qualify.
  return buildOldestInstance(hnd_in, "WriterHistoryOdbcPlugin_createFindOldestDisposedInstanceStatement",
                             &WriterHistoryOdbcHistory::findOldestDisposedInstanceStmt,
                             "SELECT instance_key_hash, dispose FROM WI%s WHERE disposed=1 ORDER BY dispose ASC",
                             &WriterHistoryOdbcBigints::dispose, "bind dispose column");
}

int WriterHistoryOdbcPlugin_createFindInstanceStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindInstanceStatement";
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::findInstanceStmt, On::AUTOCOMMIT, METHOD);
  char sqlKeyData[WRITERHISTORY_ODBC_COLUMN_LIST_SIZE];
  // The list is placed directly before next_deadline with no comma in between, so a non-empty list
  // must bring its own trailing comma. It also comes before the suffix in the arguments, as in the
  // text. The handle exists once text() has succeeded, so bindInstanceColumns must follow it, and
  // its column numbers must match this SELECT, key columns included.
  return WriterHistoryOdbcPlugin_buildKeyColumnList(hnd_in, sqlKeyData, sizeof sqlKeyData, METHOD) &&
                 s.text(
                     DELETE_OVERFLOW,
                     "SELECT instance_key_hash,registered,disposed,%snext_deadline,dispose,alive,lastSourceTimestamp "
                     "FROM WI%s WHERE instance_key_hash = ? ",
                     sqlKeyData, hnd_in->tableSuffix) &&
                 bindKeyHashParameter(s, hnd_in) &&
                 WriterHistoryOdbcPlugin_bindInstanceColumns(hnd_in, s.handle(), METHOD)
             ? s.prepare()
             : 0;
}

// ---------------------------------------------------------------------------------------------
// Oldest-sample queries

namespace {

// The sample rows of the instance in the key-hash buffer, oldest first.
int buildInstanceSamples(WriterHistoryOdbcHistory *hnd_in, const char *METHOD,
                         SQLHSTMT WriterHistoryOdbcHistory::*field, const char *format, const char *appAckPiece) {
  if (refused(hnd_in, METHOD, true)) {
    return 0;
  }
  Statement s(hnd_in, field, On::AUTOCOMMIT, METHOD);
  // The arguments are the suffix, the acknowledgement piece and the state, and a format that needs
  // fewer uses the leading ones. The key hash must stay the single question mark, since it is
  // bound as parameter 1.
  return s.text(DELETE_OVERFLOW, format, hnd_in->tableSuffix, hnd_in->property.supportsAppAck ? appAckPiece : "",
                KEEP_IF_POSSIBLE) &&
                 bindKeyHashParameter(s, hnd_in) &&
                 s.column(1, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.sn, "bind sn column")
             ? s.prepare()
             : 0;
}

}  // namespace

int WriterHistoryOdbcPlugin_createFindOldestInstanceSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  // The text has no piece and no state: the two extra arguments are not formatted.
  return buildInstanceSamples(hnd_in, "WriterHistoryOdbcPlugin_createFindOldestInstanceSampleStatement",
                              &WriterHistoryOdbcHistory::findOldestInstanceSampleStmt,
                              "SELECT sn FROM WS%s WHERE instance_key_hash = ? ORDER BY sn ASC", "");
}

int WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleInstanceSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  // Finds the oldest sample that may be given up: acknowledged as far as the history supports it
  // and in KEEP_IF_POSSIBLE. With supportsAppAck the clause starts "is_appack=1 AND is_durack=1";
  // without it, is_durack=1 alone is tested.
  return buildInstanceSamples(
      hnd_in, "WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleInstanceSampleStatement",
      &WriterHistoryOdbcHistory::findOldestKeepIfPossibleInstanceSampleStmt,
      "SELECT sn FROM WS%s WHERE %s is_durack=1 AND sample_state=%d AND instance_key_hash=? ORDER BY sn ASC",
      "is_appack=1 AND");
}

int WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindOldestKeepIfPossibleSampleStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  // This one flag decides both whether the key hash is selected and whether column 2 is bound. The
  // two must change together, or a binding would name a column that the result does not have.
  const bool keyed = !hnd_in->property.singleInstance;
  Statement s(hnd_in, &WriterHistoryOdbcHistory::findOldestKeepIfPossibleSampleStmt, On::AUTOCOMMIT, METHOD);
  char sqlInstanceGuid[PIECE_SIZE];
  // For a keyed history the list becomes "SELECT sn, instance_key_hash", which tells the caller
  // which instance the sample belongs to. The hash goes to the sample row and not to the instance
  // row.
  return formatPiece(sqlInstanceGuid, METHOD, "sqlInstanceGuid string too long", "%s",
                     keyed ? ", instance_key_hash" : "") &&
                 s.text(DELETE_OVERFLOW,
                        "SELECT sn%s FROM WS%s WHERE  %s is_durack=1 AND sample_state=%d ORDER BY sn ASC",
                        sqlInstanceGuid, hnd_in->tableSuffix, hnd_in->property.supportsAppAck ? "is_appack=1 AND" : "",
                        KEEP_IF_POSSIBLE) &&
                 s.column(1, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.sn, "bind sn column") &&
                 (!keyed || bindKeyHashColumn(s, 2, sampleRowKeyHash(hnd_in), hnd_in))
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createFindOldestNonExpiredSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindOldestNonExpiredSampleStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::findOldestNonExpiredSampleStmt, On::AUTOCOMMIT, METHOD);
  // The parentheses keep the timestamp test applied to both states. ELAPSED is left out because
  // those rows have already passed the threshold. With a threshold of 100, a row stamped 100 is
  // skipped and one stamped 101 can be returned.
  const char *format = isTimesTen(hnd_in) ? "SELECT FIRST 1 sn,writer_timestamp  FROM WS%s WHERE  (sample_state = %d "
                                            "OR  sample_state = %d) AND writer_timestamp > ?  ORDER BY sn ASC"
                                          : "SELECT sn,writer_timestamp  FROM WS%s WHERE (sample_state = %d OR  "
                                            "sample_state = %d) AND writer_timestamp > ?  ORDER BY sn ASC  LIMIT 1";
  // Both dialect texts take the same arguments in the same order, so one call serves both. The
  // result is the lowest sn among the matching rows, which need not be the one with the earliest
  // timestamp.
  return s.text(DELETE_OVERFLOW, format, hnd_in->tableSuffix, NOT_ELAPSED, KEEP) && bindExpirationTime(s, hnd_in) &&
                 s.column(1, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.sn, "bind sn column") &&
                 s.column(2, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.writerTimestamp,
                          "bind writer_timestamp column")
             ? s.prepare()
             : 0;
}

int WriterHistoryOdbcPlugin_createFindOldestNonReclaimableSampleStatement(WriterHistoryOdbcHistory *hnd_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_createFindOldestNonReclaimableSampleStatement";
  if (refused(hnd_in, METHOD, false)) {
    return 0;
  }
  Statement s(hnd_in, &WriterHistoryOdbcHistory::findOldestNonReclaimableSampleStmt, On::AUTOCOMMIT, METHOD);
  // Uses the same condition as the count of non-reclaimable samples, so this finds a row exactly
  // when that count over the same rows is above 0. Change the two together.
  const char *format = isTimesTen(hnd_in) ? "SELECT FIRST 1 sn,writer_timestamp FROM WS%s WHERE  %s is_durack=0 OR "
                                            "sample_state < %d  ORDER BY sn ASC"
                                          : "SELECT sn,writer_timestamp FROM WS%s WHERE  %s is_durack=0 OR "
                                            "sample_state < %d  ORDER BY sn ASC LIMIT 1";
  return s.text(DELETE_OVERFLOW, format, hnd_in->tableSuffix, hnd_in->property.supportsAppAck ? "is_appack=0 OR" : "",
                KEEP_IF_POSSIBLE) &&
                 s.column(1, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.sn, "bind sn column") &&
                 s.column(2, SQL_C_SBIGINT, &hnd_in->bigints.sampleColumns.writerTimestamp,
                          "bind writer_timestamp column")
             ? s.prepare()
             : 0;
}
