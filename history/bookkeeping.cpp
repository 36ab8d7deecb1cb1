/*
 * Runs ODBC statement calls through the connection's driver table and passes each return code to
 * one handler, labelled with the caller's method and, mostly, action text. A statement is
 * allocated and its SQL text formatted first; preparing that text is left to the caller, and
 * binding, executing, fetching, closing and dropping work on the resulting handle. The other half
 * serves incremental interval-list intersections: a start node is found, each source is folded
 * into a work list, and the finish step derives what is new. Nothing is stored here, so handles,
 * buffers and lists belong to the caller.
 */
#include "history/bookkeeping.h"

#include <cstdarg>

#include "platform/string_utility.h"

int WriterHistoryBookkeeping_allocateStatement(WriterHistoryOdbcDatabaseConnection *connection, SQLHDBC handle,
                                               SQLHSTMT *statement_out, char (&sql)[1024], const char *method,
                                               const char *overflowText, const char *format, ...) {
  SQLRETURN rc = connection->driver.SQLAllocStmt(handle, statement_out);
  // A failed allocation nulls the handle, so a later drop does nothing. If formatting fails
  // further down, the handle stays allocated and the caller must still drop it.
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_DBC, handle, connection, 0, 1,
                                               method, "allocate statement")) {
    *statement_out = SQL_NULL_HSTMT;
    return 0;
  }
  va_list ap;
  va_start(ap, format);
  // sizeof gives 1024 here because sql is a reference to an array; with a plain pointer parameter
  // it would give the pointer's size.
  const int length = QEXOsapiUtility_vsnprintf(sql, sizeof sql, format, ap);
  va_end(ap);
  if (length < 0) {
    WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, overflowText);
    return 0;
  }
  return 1;
}

int WriterHistoryBookkeeping_bindParameter(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                           SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, void *buffer,
                                           SQLLEN bufferLength, SQLLEN *indicator, const char *method,
                                           const char *action) {
  // ODBC keeps the addresses of buffer and indicator and reads them at execution, so both must
  // outlive this call.
  SQLRETURN rc = connection->driver.SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, 0, 0, buffer,
                                                     bufferLength, indicator);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection,
                                                 0, 1, method, action);
}

int WriterHistoryBookkeeping_bindColumn(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                        SQLUSMALLINT number, SQLSMALLINT cType, void *buffer, SQLLEN bufferLength,
                                        SQLLEN *indicator, const char *method, const char *action) {
  // The driver writes to these addresses on each fetch, so they must stay valid until the column
  // is unbound or the statement dropped.
  SQLRETURN rc = connection->driver.SQLBindCol(statement, number, cType, buffer, bufferLength, indicator);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection,
                                                 0, 1, method, action);
}

void WriterHistoryBookkeeping_dropStatement(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT *statement,
                                            const char *method) {
  // The handle is nulled below even if the drop fails, so repeated calls are harmless.
  if (connection == nullptr || *statement == SQL_NULL_HSTMT) {
    return;
  }
  SQLRETURN rc = connection->driver.SQLFreeStmt(*statement, SQL_DROP);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, *statement, connection, 0, 0,
                                          method, "drop statement");
  *statement = SQL_NULL_HSTMT;
}

void WriterHistoryBookkeeping_closeCursor(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                          int report, const char *method, const char *action) {
  // SQL_CLOSE discards pending rows but keeps the prepared text and bindings, so the statement can
  // be executed again.
  SQLRETURN rc = connection->driver.SQLFreeStmt(statement, SQL_CLOSE);
  WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection, 0,
                                          report, method, action);
}

int WriterHistoryBookkeeping_execute(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                     const char *method, const char *action) {
  SQLRETURN rc = connection->driver.SQLExecute(statement);
  return WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection,
                                                 0, 1, method, action);
}

int WriterHistoryBookkeeping_fetch(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                   const char *method, const char *action) {
  SQLRETURN rc = connection->driver.SQLFetch(statement);
  // The 1 after connection, which is 0 in the other calls, lets the end of the rows pass as a
  // non-error.
  if (!WriterHistoryOdbcPlugin_handleOdbcError(nullptr, rc, WRITERHISTORY_ODBC_HANDLE_STMT, statement, connection, 1,
                                               1, method, action)) {
    return -1;
  }
  // Compare the result with 1: the failure value -1 also tests as true.
  return rc == SQL_NO_DATA ? 0 : 1;
}

bool WriterHistoryBookkeeping_copyList(REDASequenceNumberIntervalList *to, REDASequenceNumberIntervalList *from) {
  // Merging into an emptied list yields a copy. The two lists must differ, or the source would be
  // cleared first.
  REDASequenceNumberIntervalList_clear(to);
  return REDASequenceNumberIntervalList_mergeWithUserData(to, nullptr, from, nullptr, nullptr) != 0;
}

bool WriterHistoryBookkeeping_intersectStep(REDASequenceNumberIntervalList **work,
                                            REDASequenceNumberIntervalList **scratch,
                                            REDASequenceNumberIntervalList *source, bool first, const char *method) {
  if (first) {
    if (!WriterHistoryBookkeeping_copyList(*work, source)) {
      WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, "merge sequence number interval");
      return false;
    }
    return true;
  }
  if (!REDASequenceNumberIntervalList_intersect(*scratch, *work, source)) {
    WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, "intersect sequence number interval list");
    return false;
  }
  // With work 1-10 and source 5-12, scratch receives 5-10 and becomes work. Only the caller's
  // pointers change places, so copies of them taken earlier go stale.
  WriterHistoryBookkeeping_swapLists(scratch, work);
  return true;
}

bool WriterHistoryBookkeeping_finishIntersection(REDASequenceNumberIntervalList **work,
                                                 REDASequenceNumberIntervalList **result,
                                                 REDASequenceNumberIntervalList *newList, const char *method) {
  // Subtract before swapping: with work 1-10 and old result 1-6, newList gets 7-10, then result
  // becomes 1-10. On failure both pointers stay as they were.
  if (!REDASequenceNumberIntervalList_substract(newList, *work, *result)) {
    WHB_FATAL(method, QEX_LOG_ANY_FAILURE_s, "substract sequence number interval list");
    return false;
  }
  WriterHistoryBookkeeping_swapLists(work, result);
  return true;
}

bool WriterHistoryBookkeeping_findWalkStart(REDASkiplist *list, const void *firstChanged, REDASkiplistNode **start,
                                            bool *fromPrefix) {
  int found = 0;
  REDASkiplist_findNode(list, start, &found, firstChanged);
  *fromPrefix = false;
  if (!found) {
    return false;
  }
  // Stepping back on a copy leaves start at the changed record when it has no predecessor. For
  // records A, B, C, a change to B starts at A with fromPrefix true; a change to A starts at A
  // with it false.
  REDASkiplistNode *previous = *start;
  if (REDASkiplist_gotoPreviousNode(list, &previous) && previous != nullptr && previous->userData != nullptr) {
    *start = previous;
    *fromPrefix = true;
  }
  return true;
}
