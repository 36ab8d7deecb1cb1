// Helpers shared by the bookkeeping objects of the writer histories (virtual writer list, remote
// reader manager, durable subscription manager): their log sites, the key compares of their skip
// lists, sequence-number arithmetic, and the allocation of their prepared statements.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "history/odbc_connection.h"
#include "history/virtual_writer_list.h"
#include "platform/log.h"
#include "rtps/guid.h"

// Log sites of the bookkeeping objects: error level of the common submodule.
#define WHB_LOG(METHOD, TEMPLATE, ...)                                                                     \
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, (METHOD), \
              &(TEMPLATE), __VA_ARGS__)
#define WHB_FATAL(METHOD, TEMPLATE, ...)                                                                        \
  QEXLog_emitFatal(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, QEXLog_LEVEL_ERROR, (METHOD), \
                   &(TEMPLATE), __VA_ARGS__)
// A failure that is fatal unless it was a configured limit (reason 5).
#define WHB_LOG_REASON(REASON, METHOD, TEMPLATE, ...) \
  do {                                               \
    if ((REASON) == 5) {                             \
      WHB_LOG(METHOD, TEMPLATE, __VA_ARGS__);         \
    } else {                                         \
      WHB_FATAL(METHOD, TEMPLATE, __VA_ARGS__);       \
    }                                                \
  } while (0)
#define WHB_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_COMMON, (METHOD), COND, ACTION)

inline bool WriterHistoryBookkeeping_guidEquals(const MIGRtpsGuid *a, const MIGRtpsGuid *b) {
  return MIGRtpsGuid_compare(a, b) == 0;
}

// A GUID in network byte order into a 16-byte bound buffer.
inline void WriterHistoryBookkeeping_guidToParam(unsigned char buffer[16], const MIGRtpsGuid *guid) {
  MIGRtpsGuid network;
  MIGRtpsGuid_toNetworkOrder(&network, guid);
  std::memcpy(buffer, &network, 16);
}

// A pool of equal records: zeroed when zero is set, the given growth.
inline REDAFastBufferPool *WriterHistoryBookkeeping_newPool(int32_t size, int32_t alignment, int32_t initial,
                                                            int32_t maximal, int zero) {
  REDAFastBufferPoolProperty property = {{initial < 1 ? 1 : initial, maximal, -1}, 0, zero, 0};
  if (maximal >= 0 && maximal < property.growth.initial) {
    property.growth.maximal = property.growth.initial;
  }
  return REDAFastBufferPool_new(size, alignment, &property);
}

// The interval-record pool of a bookkeeping object's interval lists.
inline REDAFastBufferPool *WriterHistoryBookkeeping_newIntervalPool(int32_t initial) {
  return WriterHistoryBookkeeping_newPool(static_cast<int32_t>(sizeof(REDASequenceNumberListInterval)),
                                          static_cast<int32_t>(alignof(REDASequenceNumberListInterval)), initial,
                                          -1, 0);
}

// Removes every record of a skip list through remove(record), always the first one, until none is
// left (remove takes the record out of the list).
template <typename Remove>
void WriterHistoryBookkeeping_removeAll(REDASkiplist *list, Remove remove) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  while (REDASkiplist_gotoNextNode(list, &node)) {
    remove(node->userData);
    REDASkiplist_gotoTopNode(list, &node);
  }
}

// Where an incremental walk over an ordered list starts: at the predecessor of the first changed
// record (whose stored prefix results are then used, fromPrefix), or at that record when it is the
// first. False when the record is not in the list.
bool WriterHistoryBookkeeping_findWalkStart(REDASkiplist *list, const void *firstChanged, REDASkiplistNode **start,
                                            bool *fromPrefix);

// Calls visit(record) for every record of a skip list in order; false at the first false.
template <typename Visit>
bool WriterHistoryBookkeeping_forEachRecord(REDASkiplist *list, Visit visit) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  while (REDASkiplist_gotoNextNode(list, &node)) {
    if (!visit(node->userData)) {
      return false;
    }
  }
  return true;
}

// Interval-list steps shared by the incremental intersections of both managers.
bool WriterHistoryBookkeeping_copyList(REDASequenceNumberIntervalList *to, REDASequenceNumberIntervalList *from);
inline void WriterHistoryBookkeeping_swapLists(REDASequenceNumberIntervalList **a, REDASequenceNumberIntervalList **b) {
  REDASequenceNumberIntervalList *t = *a;
  *a = *b;
  *b = t;
}
// One member of an intersection walk: the first sets the work list to the source, every later one
// intersects the work list with it (through the scratch list, whose pointer is swapped in).
bool WriterHistoryBookkeeping_intersectStep(REDASequenceNumberIntervalList **work,
                                            REDASequenceNumberIntervalList **scratch,
                                            REDASequenceNumberIntervalList *source, bool first, const char *method);
// The end of a walk for one writer: newList := work - result, then work and result change places.
bool WriterHistoryBookkeeping_finishIntersection(REDASequenceNumberIntervalList **work,
                                                 REDASequenceNumberIntervalList **result,
                                                 REDASequenceNumberIntervalList *newList, const char *method);
// Calls visit for every writer of a dirty list whose flag is set; false at the first false.
template <typename Visit>
bool WriterHistoryBookkeeping_forEachDirtyWriter(REDAInlineList *dirtyList, int32_t WriterHistoryVirtualWriter::*flag,
                                                 Visit visit) {
  for (REDAInlineListNode *d = REDAInlineList_getFirst(dirtyList); d != nullptr; d = d->next) {
    WriterHistoryVirtualWriter *w = WriterHistoryVirtualWriter_fromDirtyNode(d);
    if (w->*flag && !visit(w)) {
      return false;
    }
  }
  return true;
}

// The end of a walk: finish the one writer named (when the walk reached it), or every flagged
// writer of the dirty list, clearing its flag; false at the first failure.
template <typename Finish>
bool WriterHistoryBookkeeping_finishWriters(bool oneWriter, WriterHistoryVirtualWriter *single,
                                            REDAInlineList *dirtyList, int32_t WriterHistoryVirtualWriter::*flag,
                                            Finish finish) {
  if (oneWriter) {
    return single == nullptr || finish(single);
  }
  return WriterHistoryBookkeeping_forEachDirtyWriter(dirtyList, flag, [&](WriterHistoryVirtualWriter *w) {
    if (!finish(w)) {
      return false;
    }
    w->*flag = 0;
    return true;
  });
}

// Walks an ordered list from start to its end: visit(record, first) gives 1 to go on, 0 for a
// failure, -1 to end the walk early; the walk gives what ended it (1 at the end of the list).
template <typename Visit>
int WriterHistoryBookkeeping_walkFrom(REDASkiplist *list, REDASkiplistNode *start, Visit visit) {
  bool first = true;
  for (REDASkiplistNode *node = start; node != nullptr; first = false) {
    const int result = visit(node->userData, first);
    if (result != 1) {
      return result;
    }
    if (!REDASkiplist_gotoNextNode(list, &node)) {
      node = nullptr;
    }
  }
  return 1;
}

// Allocates a statement on a connection handle and formats its text into sql (1024 bytes); a text
// that does not fit is refused with the given message. 1 when both succeeded.
int WriterHistoryBookkeeping_allocateStatement(WriterHistoryOdbcDatabaseConnection *connection, SQLHDBC handle,
                                               SQLHSTMT *statement_out, char (&sql)[1024], const char *method,
                                               const char *overflowText, const char *format, ...)
    __attribute__((format(printf, 7, 8)));

// SQLBindParameter or SQLBindCol through the connection's driver, checked under the action text.
int WriterHistoryBookkeeping_bindParameter(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                           SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, void *buffer,
                                           SQLLEN bufferLength, SQLLEN *indicator, const char *method,
                                           const char *action);
int WriterHistoryBookkeeping_bindColumn(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                        SQLUSMALLINT number, SQLSMALLINT cType, void *buffer, SQLLEN bufferLength,
                                        SQLLEN *indicator, const char *method, const char *action);

// Drops a statement (errors read, not reported) and clears the handle.
void WriterHistoryBookkeeping_dropStatement(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT *statement,
                                            const char *method);

// Closes a statement's cursor; reported under the action text when report is set.
void WriterHistoryBookkeeping_closeCursor(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                          int report, const char *method, const char *action);

// Runs SQLExecute on a statement, checked under the action text. 1 on success.
int WriterHistoryBookkeeping_execute(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                     const char *method, const char *action);

// Runs SQLFetch: 1 with a row, 0 at the end of the rows, -1 on failure (logged under the action text).
int WriterHistoryBookkeeping_fetch(WriterHistoryOdbcDatabaseConnection *connection, SQLHSTMT statement,
                                   const char *method, const char *action);
