// The database side of the durable subscription manager: one row of "DS<suffix>" per state of a
// subscription for a virtual writer, written on every change of the subscription's acknowledged
// set, read back when a subscription or state is created, and deleted when the history no longer
// has the subscription. The rows change inside the open transaction of the regular connection,
// which the database history commits with its own changes.
#include <cstring>

#include "history/bookkeeping.h"
#include "history/durable_subscription.h"

namespace {

using Manager = WriterHistoryDurableSubscriptionManager;
using DurSub = WriterHistoryDurableSubscription;
using State = WriterHistoryDurableSubscriptionVirtualWriter;

// Converts the 8-byte units of maxIntervals into bytes: 32 units give 256. Binding and the length
// checks on restore share this figure, so it must match the space really allocated behind
// ackSnIntervalListBuffer.
SQLLEN intervalCapacity(const Manager *me) { return static_cast<SQLLEN>(me->maxIntervals) * 8; }

// Binders of the shared buffers: ds_name, dw_virtual_guid, last_proto_ack_sn, ack_sn_interval_list.
bool bindName(Manager *me, SQLHSTMT stmt, SQLUSMALLINT number, const char *method) {
  // ODBC keeps the address and reads the buffer only when the statement executes, so callers fill
  // dsNameBuffer just before each execute. The null length pointer means the text is taken up to
  // its terminating zero.
  return WriterHistoryBookkeeping_bindParameter(me->connection, stmt, number, SQL_C_CHAR, SQL_VARCHAR, me->dsNameBuffer,
                                                sizeof me->dsNameBuffer, nullptr, method, "bind ds_name");
}
// The length goes through dwVirtualGuidParamLength, which is also read at execute time and must
// hold the byte count of the GUID by then.
bool bindGuid(Manager *me, SQLHSTMT stmt, SQLUSMALLINT number, const char *method) {
  return WriterHistoryBookkeeping_bindParameter(me->connection, stmt, number, SQL_C_BINARY, SQL_BINARY,
                                                me->dwVirtualGuidBuffer, 16, &me->dwVirtualGuidParamLength, method,
                                                "bind dw_virtual_guid parameter");
}
// A fixed-size integer needs neither a buffer size nor a length indicator, hence 0 and null.
bool bindLastSn(Manager *me, SQLHSTMT stmt, SQLUSMALLINT number, const char *method) {
  return WriterHistoryBookkeeping_bindParameter(me->connection, stmt, number, SQL_C_SBIGINT, SQL_BIGINT,
                                                &me->lastProtoAckSnBuffer, 0, nullptr, method,
                                                "bind last_proto_ack_sn parameter");
}
// The pointer itself is bound, so the interval buffer must not be moved or freed while a statement
// using it can still execute. The length variable changes with each write and can carry
// SQL_NULL_DATA instead of a size.
bool bindIntervals(Manager *me, SQLHSTMT stmt, SQLUSMALLINT number, const char *method) {
  return WriterHistoryBookkeeping_bindParameter(me->connection, stmt, number, SQL_C_BINARY, SQL_VARBINARY,
                                                me->ackSnIntervalListBuffer.pointer, intervalCapacity(me),
                                                &me->ackSnIntervalListParamLength, method,
                                                "bind ack_sn_interval_list parameter");
}

// Prepares a statement with its locking retry and commits the regular connection; any failure
// rolls the regular connection back.
int finishStatement(Manager *me, bool bound, SQLHSTMT stmt, const char *sql, const char *method) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // When binding failed, the test stops here and sql, which may not have been filled, is not read.
  // A failed prepare or commit also falls through to the rollback below.
  if (bound && WriterHistoryOdbcPlugin_prepareWithRetry(cx, stmt, sql, cx->autocommitConnection, method)) {
    // With a connection handle given, SQLTransact ends the transaction of that connection only.
    // Row changes still pending there would be committed along with the prepare, or lost in the
    // rollback, so the statements have to be created before such work starts.
    SQLRETURN rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_COMMIT);
    if (WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection,
                                                cx, 0, 1, method, "commit transaction")) {
      return 1;
    }
  }
  SQLRETURN rc = cx->driver.SQLTransact(SQL_NULL_HENV, cx->manualCommitConnection, SQL_ROLLBACK);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, cx->manualCommitConnection, cx,
                                          0, 0, method, "rollback transaction");
  return 0;
}

// Formats the SQL text and allocates the statement on the regular connection, so its row changes
// join that transaction. A null piece1 selects the formats with one placeholder, the table suffix;
// otherwise the order is piece1, suffix, piece2, and the format must have its three placeholders
// in that order.
bool allocate(Manager *me, SQLHSTMT *stmt, char (&sql)[1024], const char *method, const char *format,
              const char *piece1, const char *piece2) {
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  if (piece1 == nullptr) {
    return WriterHistoryBookkeeping_allocateStatement(cx, cx->manualCommitConnection, stmt, sql, method,
                                                      "sql string too long", format, me->tableSuffix) != 0;
  }
  return WriterHistoryBookkeeping_allocateStatement(cx, cx->manualCommitConnection, stmt, sql, method,
                                                    "sql string too long", format, piece1, me->tableSuffix,
                                                    piece2) != 0;
}

// Puts the row key into the buffers bound as ds_name and dw_virtual_guid. The copy needs no length
// check because both name arrays have the same declared size. The buffers are shared by several
// statements, so the key holds only until the next fill or fetch.
void fillKey(Manager *me, const DurSub *durSub, const State *state) {
  std::strcpy(me->dsNameBuffer, durSub->name);
  std::memcpy(me->dwVirtualGuidBuffer, &state->virtualGuid, 16);
}

}  // namespace

int WriterHistoryRemoteReaderManager_createInsertDurSubStatement(Manager *me) {
  const char *const METHOD = "WriterHistoryRemoteReaderManager_createInsertDurSubStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  char sql[1024];
  // The chain stops at the first failing step, so nothing is bound to a statement that could not
  // be allocated. finishStatement then gets false and rolls back.
  const bool bound =
      allocate(me, &me->insertDurSubStmt, sql, METHOD,
               "INSERT INTO DS%s (ds_name,dw_virtual_guid,last_proto_ack_sn,ack_sn_interval_list) VALUES (?,?,?,?)",
               nullptr, nullptr) &&
      bindName(me, me->insertDurSubStmt, 1, METHOD) && bindGuid(me, me->insertDurSubStmt, 2, METHOD) &&
      bindLastSn(me, me->insertDurSubStmt, 3, METHOD) && bindIntervals(me, me->insertDurSubStmt, 4, METHOD);
  return finishStatement(me, bound, me->insertDurSubStmt, sql, METHOD);
}

int WriterHistoryDurableSubscriptionManager_createUpdateDurSubStatement(Manager *me) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_createUpdateDurSubStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  char sql[1024];
  // Parameter numbers follow the question marks in the text, not the column order of the INSERT:
  // the two SET values are 1 and 2, and the key in the WHERE clause is 3 and 4. Changing the text
  // means renumbering the binders.
  const bool bound =
      allocate(me, &me->updateDurSubStmt, sql, METHOD,
               "UPDATE DS%s SET last_proto_ack_sn = ?,ack_sn_interval_list = ? WHERE ds_name = ? AND dw_virtual_guid = ?",
               nullptr, nullptr) &&
      bindLastSn(me, me->updateDurSubStmt, 1, METHOD) && bindIntervals(me, me->updateDurSubStmt, 2, METHOD) &&
      bindName(me, me->updateDurSubStmt, 3, METHOD) && bindGuid(me, me->updateDurSubStmt, 4, METHOD);
  return finishStatement(me, bound, me->updateDurSubStmt, sql, METHOD);
}

int WriterHistoryDurableSubscriptionManager_createSelectDurSubVirtualWriterStatement(Manager *me,
                                                                                     int allVirtualWriters) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_createSelectDurSubVirtualWriterStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  // The two variants need separate handles: restoreDurSubState keeps the cursor over all virtual
  // writers open while the state of a single one is read through the other statement.
  SQLHSTMT *stmt = allVirtualWriters ? &me->selectDurSubVirtualWritersStmt : &me->selectDurSubVirtualWriterStmt;
  char sql[1024];
  // With allVirtualWriters the text selects dw_virtual_guid as a third column and filters by name
  // alone; without it the GUID is the second parameter and no third column exists. Both variants
  // write columns 1 and 2 into the same buffers, so a fetch on one overwrites what the other
  // delivered.
  bool bound = allocate(me, stmt, sql, METHOD,
                        "SELECT last_proto_ack_sn, ack_sn_interval_list %s FROM DS%s WHERE ds_name = ? %s",
                        allVirtualWriters ? ",dw_virtual_guid" : "", allVirtualWriters ? "" : "AND dw_virtual_guid = ?") &&
               bindName(me, *stmt, 1, METHOD) && (allVirtualWriters || bindGuid(me, *stmt, 2, METHOD)) &&
               WriterHistoryBookkeeping_bindColumn(cx, *stmt, 1, SQL_C_SBIGINT, &me->lastProtoAckSnBuffer, 0, nullptr,
                                                   METHOD, "bind last_proto_ack_sn column") &&
               WriterHistoryBookkeeping_bindColumn(cx, *stmt, 2, SQL_C_BINARY, me->ackSnIntervalListBuffer.pointer,
                                                   intervalCapacity(me), &me->ackSnIntervalListColumnLength, METHOD,
                                                   "bind ack_sn_interval_list column");
  // The same GUID buffer that serves as a parameter elsewhere is the output column here.
  if (bound && allVirtualWriters) {
    bound = WriterHistoryBookkeeping_bindColumn(cx, *stmt, 3, SQL_C_BINARY, me->dwVirtualGuidBuffer, 16,
                                                &me->dwVirtualGuidColumnLength, METHOD, "dw_virtual_guid column");
  }
  return finishStatement(me, bound, *stmt, sql, METHOD);
}

int WriterHistoryDurableSubscriptionManager_createDeleteDurSubStatement(Manager *me) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_createDeleteDurSubStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  char sql[1024];
  // The key is the name alone, so one execution removes the rows of a subscription for all its
  // virtual writers.
  const bool bound = allocate(me, &me->deleteDurSubStmt, sql, METHOD, "DELETE FROM DS%s WHERE ds_name = ?", nullptr,
                              nullptr) &&
                     bindName(me, me->deleteDurSubStmt, 1, METHOD);
  return finishStatement(me, bound, me->deleteDurSubStmt, sql, METHOD);
}

int WriterHistoryDurableSubscriptionManager_createSelectAllDurSubStatement(Manager *me) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_createSelectAllDurSubStatement";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  char sql[1024];
  // A subscription has one row per virtual writer; DISTINCT makes a name with three rows arrive
  // once. Without it the synchronisation would take a pool buffer and run a DELETE for each
  // repeat. The name is fetched into the buffer that the other statements use as their parameter.
  const bool bound =
      allocate(me, &me->selectAllDurSubStmt, sql, METHOD, "SELECT DISTINCT ds_name FROM DS%s ", nullptr, nullptr) &&
      WriterHistoryBookkeeping_bindColumn(me->connection, me->selectAllDurSubStmt, 1, SQL_C_CHAR, me->dsNameBuffer,
                                          sizeof me->dsNameBuffer, &me->dsNameColumnLength, METHOD,
                                          "bind ds_name column");
  return finishStatement(me, bound, me->selectAllDurSubStmt, sql, METHOD);
}

// Writes the state as its row, by UPDATE if the row is known to exist and by INSERT otherwise. The
// result is durable only once the surrounding transaction commits.
int WriterHistoryDurableSubscriptionManager_persistDurSubState(Manager *me, DurSub *durSub, State *state) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_persistDurSubState";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || durSub == ((void *)0) || state == ((void *)0), return 0);
  fillKey(me, durSub, state);
  // The list is serialised straight into the bound buffer, limited to its capacity. On failure no
  // statement runs and the stored row keeps its former value.
  if (!REDASequenceNumberIntervalList_toBuffer(&state->ackSnIntervalList, &me->ackSnIntervalListBuffer,
                                               me->maxIntervals * 8, 1, 1)) {
    WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "persist durable subscription");
    return 0;
  }
  // An empty acknowledged set is stored as NULL; the restore turns NULL back into a length of 0.
  me->ackSnIntervalListParamLength =
      me->ackSnIntervalListBuffer.length == 0 ? SQL_NULL_DATA : static_cast<SQLLEN>(me->ackSnIntervalListBuffer.length);
  me->lastProtoAckSnBuffer = REDASequenceNumber_toInt64(state->lastProtocolAckSn);
  // The flag is set by a successful INSERT or by a restore that found a row, so a state read from
  // the table updates its row instead of adding a second one.
  if (state->isPersisted) {
    return WriterHistoryBookkeeping_execute(me->connection, me->updateDurSubStmt, METHOD, "execute UPDATE stmt");
  }
  // A failed INSERT leaves isPersisted at 0, so the next change of the state tries the INSERT
  // again.
  if (!WriterHistoryBookkeeping_execute(me->connection, me->insertDurSubStmt, METHOD, "execute INSERT stmt")) {
    return 0;
  }
  state->isPersisted = 1;
  return 1;
}

// Reads the row of one state and rebuilds its quorum levels from it. Finding no row is a success:
// the state stays as it was, with isPersisted at 0, and its first write will be an INSERT.
int WriterHistoryDurableSubscriptionManager_restoreDurSubVirtualWriterState(Manager *me, DurSub *durSub,
                                                                            State *state) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_restoreDurSubVirtualWriterState";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || durSub == ((void *)0) || state == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT stmt = me->selectDurSubVirtualWriterStmt;
  fillKey(me, durSub, state);
  me->ackSnIntervalListColumnLength = intervalCapacity(me);
  int ok = WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "execute SELECT stmt");
  // A negative result is a failure, 0 means no row and a positive one means a row was fetched. A
  // failed execute is mapped to -1 so that both failures take the same path.
  int fetched = ok ? WriterHistoryBookkeeping_fetch(cx, stmt, METHOD, "fetch dur sub state") : -1;
  if (fetched < 0) {
    ok = 0;
  } else if (fetched > 0) {
    state->lastProtocolAckSn = REDASequenceNumber_fromInt64(me->lastProtoAckSnBuffer);
    SQLLEN length = me->ackSnIntervalListColumnLength;
    if (length == SQL_NULL_DATA) {
      length = 0;
    }
    if (length < 0) {
      // SQL_NO_TOTAL or a value no driver should give: the stored length is unknown.
      WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "restore dur sub state: unknown ack_sn_interval_list length");
      ok = 0;
    } else {
      // The next write of this state replaces the longer stored value with the shortened list, so
      // the dropped intervals are then gone from the table as well.
      if (length > intervalCapacity(me)) {
        // A list written with a larger interval maximum arrives cut to the bound buffer, with its
        // whole length in the indicator: keep the whole intervals that arrived.
        const SQLLEN kept = intervalCapacity(me) - intervalCapacity(me) % REDA_SEQUENCE_NUMBER_INTERVAL_BUFFER_ENTRY_SIZE;
        QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, QEXLog_LEVEL_WARNING, METHOD,
                    &QEX_LOG_ANY_s, "stored ack_sn_interval_list longer than the interval maximum: later intervals dropped");
        length = kept;
      }
      // The descriptor points at the bound buffer without copying it, so the list must be parsed
      // before another fetch or write reuses that memory.
      REDABuffer buffer = {static_cast<int32_t>(length), me->ackSnIntervalListBuffer.pointer};
      REDASequenceNumberIntervalList_clear(&state->ackSnIntervalList);
      if (!REDASequenceNumberIntervalList_fromBuffer(&state->ackSnIntervalList, &buffer)) {
        WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "restore dur sub state");
        ok = 0;
      }
    }
    int changed = 0;
    if (ok) {
      // Protocol acknowledgement is stored as one number and becomes the interval from 1 up to it:
      // a stored 7 gives 1 to 7. A stored 0 would give an interval ending before its start, so the
      // comparison below skips that call.
      REDASequenceNumberListInterval protocol;
      protocol.firstSn = {0, 1};
      protocol.lastSn = state->lastProtocolAckSn;
      // The row holds the combined set and not which readers acknowledged, so the restored numbers
      // are entered at all quorum levels (the argument 1). The stored list goes in as application
      // acknowledgement and the interval as protocol acknowledgement. The changed result is not
      // used, as the values have just come from the row.
      if (!WriterHistoryDurableSubscriptionManager_updateDurSubQuorumState(me, &changed, state, 1, nullptr,
                                                                           &state->ackSnIntervalList) ||
          (REDASequenceNumber_compare(state->lastProtocolAckSn, REDASequenceNumber{0, 1}) >= 0 &&
           !WriterHistoryDurableSubscriptionManager_updateDurSubQuorumState(me, &changed, state, 1, &protocol,
                                                                            nullptr))) {
        WHB_FATAL(METHOD, QEX_LOG_ANY_FAILURE_s, "update dur sub quorum");
        ok = 0;
      }
    }
    // Set only after the list and the quorum levels have been rebuilt; a failure on the way leaves
    // the flag untouched and returns 0.
    if (ok) {
      state->isPersisted = 1;
    }
  }
  // Reached on success, on no row and on failure alike, because ODBC refuses to execute a
  // statement again while its cursor is open.
  WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, METHOD, "close SELECT stmt");
  return ok;
}

// Recreates the states of one subscription from its rows: the outer cursor supplies only the
// GUIDs, and asserting each state brings in its stored content through the single-row statement.
int WriterHistoryDurableSubscriptionManager_restoreDurSubState(Manager *me, DurSub *durSub) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_restoreDurSubState";
  WHB_PRECONDITION(METHOD, me == ((void *)0) || durSub == ((void *)0), return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT stmt = me->selectDurSubVirtualWritersStmt;
  std::strcpy(me->dsNameBuffer, durSub->name);
  int ok = WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "execute SELECT stmt");
  while (ok) {
    // The indicator is reset before each fetch so that the size check below never sees a value
    // from an earlier row.
    me->dwVirtualGuidColumnLength = 16;
    const int fetched = WriterHistoryBookkeeping_fetch(cx, stmt, METHOD, "fetch virtual writer state");
    if (fetched <= 0) {
      ok = fetched == 0;
      break;
    }
    // A row with a NULL or wrongly sized GUID is logged and passed over; the remaining rows are
    // still restored.
    if (me->dwVirtualGuidColumnLength != 16) {
      WHB_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "restore dur sub state: dw_virtual_guid is not 16 bytes");
      continue;
    }
    // The inner read of the state overwrites the bound buffers: the GUID is taken first.
    MIGRtpsGuid guid;
    std::memcpy(&guid, me->dwVirtualGuidBuffer, sizeof guid);
    int reason = 0;
    if (WriterHistoryDurableSubscriptionManager_assertDurSubVirtualWriter(me, &reason, durSub, &guid) == nullptr) {
      WHB_LOG_REASON(reason, METHOD, QEX_LOG_ASSERT_FAILURE_s, "durable subscription virtual writer");
      // Reaching the resource limit does not fail the restore: that virtual writer goes without a
      // state and the loop continues. Any other reason ends the loop and makes the result 0.
      if (reason != WRITERHISTORY_REASON_LIMIT) {
        ok = 0;
      }
    }
    std::strcpy(me->dsNameBuffer, durSub->name);
  }
  WriterHistoryBookkeeping_closeCursor(cx, stmt, 1, METHOD, "close SELECT stmt");
  return ok;
}

// Deletes the rows of subscriptions the history does not have. It works in two passes: first the
// unknown names are collected, then, with the cursor closed, they are deleted. If the table names
// A, B and C and the history has A and C, only B is queued and deleted.
int WriterHistoryDurableSubscriptionManager_syncDurSubWithDb(Manager *me) {
  const char *const METHOD = "WriterHistoryDurableSubscriptionManager_syncDurSubWithDb";
  WHB_PRECONDITION(METHOD, me == ((void *)0), return 0);
  WHB_PRECONDITION(METHOD, me->connection == ((void *)0) || me->maxIntervals <= 0, return 0);
  WriterHistoryOdbcDatabaseConnection *cx = me->connection;
  SQLHSTMT stmt = me->selectAllDurSubStmt;
  // Holds subscription buffers borrowed just to carry a name; they never enter durSubList.
  REDAInlineList unknown;
  REDAInlineList_init(&unknown);
  int ok = WriterHistoryBookkeeping_execute(cx, stmt, METHOD, "execute SELECT stmt");
  // Becomes true only when the fetch reports the end of the rows, so an interrupted read leads to
  // no deletion.
  bool readAll = false;
  while (ok) {
    const int fetched = WriterHistoryBookkeeping_fetch(cx, stmt, METHOD, "fetch dur sub");
    if (fetched <= 0) {
      ok = fetched == 0;
      readAll = ok;
      break;
    }
    if (me->dsNameColumnLength < 0 || me->dsNameColumnLength > WRITERHISTORY_DURABLE_SUBSCRIPTION_NAME_MAX_LENGTH) {
      // No subscription of the history can have such a name, and the cut name could be another's.
      WHB_LOG(METHOD, QEX_LOG_ANY_FAILURE_s, "fetch dur sub: ds_name longer than 255 characters skipped");
      continue;
    }
    DurSub *known = WriterHistoryDurableSubscriptionManager_findDurSub(me, me->dsNameBuffer);
    if (known != nullptr) {
      known->changeCount += 1;
      continue;
    }
    // The unknown names are all held at once, so the pool needs a free buffer for each. Running
    // out fails the synchronisation without deleting anything.
    DurSub *temporary = static_cast<DurSub *>(REDAFastBufferPool_getBuffer(me->durSubPool));
    if (temporary == nullptr) {
      WHB_FATAL(METHOD, QEX_LOG_GET_FAILURE_s, "durable subscription");
      ok = 0;
      break;
    }
    std::memset(static_cast<void *>(temporary), 0, sizeof *temporary);
    std::strcpy(temporary->name, me->dsNameBuffer);
    REDAInlineList_addNodeToBackEA(&unknown, &temporary->node);
  }
  // Closed before the second pass, because the DELETE takes its parameter from the buffer this
  // cursor fetches into and changes the table it reads.
  WriterHistoryBookkeeping_closeCursor(cx, stmt, 0, METHOD, "close SELECT stmt");
  REDAInlineListNode *node = nullptr;
  // Runs after a failure too, since the borrowed buffers must go back to the pool in any case.
  // Once a DELETE fails, the remaining names are released without being deleted.
  while ((node = REDAInlineList_getFirst(&unknown)) != nullptr) {
    // The cast from node to subscription is valid because node is the first member of the
    // structure.
    DurSub *temporary = reinterpret_cast<DurSub *>(node);
    if (ok && readAll) {
      std::strcpy(me->dsNameBuffer, temporary->name);
      ok = WriterHistoryBookkeeping_execute(cx, me->deleteDurSubStmt, METHOD, "execute DELETE stmt");
    }
    // Unlinked before the buffer is returned, because the list node lies inside that buffer. No
    // other cleanup is needed, as only the name and the node were ever set.
    REDAInlineList_removeNodeEA(&unknown, node);
    REDAFastBufferPool_returnBuffer(me->durSubPool, temporary);
  }
  return ok && readAll ? 1 : 0;
}
