// The topic queries of a data reader.
#include "presentation/reader/topic_query.h"

#include <cstring>
#include <new>

#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/records/record_finalizers.h"

namespace {

// Keeps a data reader's topic queries as a linked list hanging off the reader's record, and
// creates, finds, walks and deletes them. Functions given a reader open its record through the
// topic-query cursor slot; those given a reader record work on one the caller already has open.
// Creation only appends a query without a store, which enabling adds later. Deletion runs the
// other way: the remote-writer queues come off the match records, the store is deleted or left to
// its outstanding loans, then the query leaves the list and is freed. A query pointer is dead once
// its deletion has succeeded.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// Takes the topic query off the reader's list, which begins at rwReader->_topicQueryList.
void unlink(PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery) {
  // Walks the links rather than the nodes, so the first query needs no special case: in a list of
  // three, removing the second writes the third into the first one's next link. The casts rely on
  // node being the first member of PRESTopicQuery, which gives a node and its query the same
  // address.
  PRESTopicQuery **link = &rwReader->_topicQueryList;
  while (*link != nullptr && *link != topicQuery) link = reinterpret_cast<PRESTopicQuery **>(&(*link)->node.next);
  // The walk may also end at the null last link; a query that is not on the list then changes
  // nothing.
  if (*link == topicQuery) *link = reinterpret_cast<PRESTopicQuery *>(topicQuery->node.next);
}

const QEXLogMessage EXCEED_MAXIMUM_sd = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0x901), "%s exceed maximum count %d\n"};

PRESPsService *serviceOf(PRESPsReader *reader) { return reinterpret_cast<PRESPsService *>(reader->_parent.service); }

PRESPsServiceReaderRW *openReader(PRESPsServiceCursors &cursors, PRESPsReader *reader, bool lock, const char *method,
                                  REDACursor **cursorOut) {
  return PRESPsReader_openRecord(cursors, reader, PRES_PS_SERVICE_READER_CURSOR_TOPIC_QUERY, lock, method, cursorOut);
}

bool storeHasLoans(PRESTopicQuery *topicQuery) {
  // A query has one store at the most, chosen by the reader's kind. One with neither has lent
  // nothing and answers false.
  if (topicQuery->queue != nullptr) return PRESPsReaderQueue_hasOutstandingLoans(topicQuery->queue) != 0;
  return topicQuery->collator != nullptr && PRESCstReaderCollator_hasOutstandingLoans(topicQuery->collator) != 0;
}

// The reader's conditions after a store of its topic queries changed, in the delayed form; true
// when a fire is due.
bool updateConditionsDelayed(PRESPsServiceReaderRW *rw, REDAWorker *worker) {
  bool due = false;
  // The current state is stored whether or not anything watches it; only the trigger update
  // depends on watchedStates.
  rw->_readConditionState.currentState = PRESReadCondition_getReadConditionState(rw);
  if (rw->_readConditionState.watchedStates != 0) {
    PRESReadCondition_updateReadConditionTriggersDelayed(rw, worker);
    due = true;
  }
  uint32_t state[1 + PRES_QUERY_CONDITION_STATE_COUNT] = {};
  PRESReadCondition_getQueryConditionState(rw, state);
  for (int32_t index = 0; index < PRES_QUERY_CONDITION_STATE_COUNT; ++index) {
    // Word 0 is a mask of the query-condition indexes that have a state to take over, and word 1 +
    // index holds that state. With a mask of 1, states[0] is taken from state[1] and the other
    // indexes keep what they had.
    if ((state[0] & (1u << index)) == 0) continue;
    rw->_queryConditionState.states[index] = state[1 + index];
    PRESReadCondition_updateQueryConditionTriggersDelayed(rw, index, worker);
    due = true;
  }
  return due;
}

int32_t countOf(const PRESPsServiceReaderRW *rw) {
  // The list carries no counter, so its length is found by walking it, with the reader's record
  // open.
  int32_t n = 0;
  for (const PRESTopicQuery *q = rw->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) ++n;
  return n;
}

}  // namespace

PRESTopicQuery *PRESPsReader_createTopicQuery(PRESPsReader *reader, const PRESOctetGuid *guid,
                                              const PRESTopicQuerySelection *selection, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_createTopicQuery";
  PRES_precondition(SUB, METHOD, reader == nullptr || guid == nullptr || selection == nullptr || worker == nullptr,
                    "reader == (0) || guid == (0) || selection == (0) || worker == (0)", return nullptr);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, reader, false, METHOD, &cursor);
  if (rw == nullptr) return nullptr;
  if (PRESPsReader_isBeingDestroyed(reader)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    return nullptr;
  }
  const int32_t maximum = rw->_readerResourceLimits.maxTopicQueries;
  // A negative maximum means no limit, and the walk is then skipped. With a maximum of 2 the third
  // creation is refused, and with 0 even the first.
  if (maximum >= 0 && countOf(rw) >= maximum) {
    PRES_logError(SUB, METHOD, &EXCEED_MAXIMUM_sd, "TopicQuery", maximum);
    return nullptr;
  }
  PRESTopicQuery *topicQuery = nullptr;
  if (QEXOsapiHeap_allocateStructure(&topicQuery, "struct PRESTopicQuery") == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "TopicQuery");
    return nullptr;
  }
  // The allocation is raw memory. Value-initialising it leaves the store pointers and the user
  // object null and enabled at 0, which is what PRESTopicQuery_getQueue and the enabling code read
  // as "not enabled yet".
  new (topicQuery) PRESTopicQuery();
  REDAInlineListNode_init(&topicQuery->node);
  topicQuery->guid = *guid;
  topicQuery->reader = reader;
  PRESTopicQuerySelection_initialize(&topicQuery->selection);
  if (!PRESTopicQuerySelection_copy(&topicQuery->selection, selection)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy TopicQuerySelection");
    // The copy may have stopped halfway, so whatever the selection holds by now is released before
    // the memory goes. The query is not on the list yet and needs no unlinking.
    PRESTopicQuerySelection_finalize(&topicQuery->selection);
    QEXOsapiHeap_freeStructure(topicQuery);
    return nullptr;
  }
  // The query is linked only once it is complete, so a walk of the list cannot meet a half-made
  // one. Appending keeps creation order, which is also the order of enabling and destroying all
  // queries.
  PRESTopicQuery **link = &rw->_topicQueryList;
  while (*link != nullptr) link = reinterpret_cast<PRESTopicQuery **>(&(*link)->node.next);
  *link = topicQuery;
  return topicQuery;
}

int PRESPsReader_deleteTopicQuery(PRESPsReader *reader, int *failReason, PRESTopicQuery *topicQuery,
                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_deleteTopicQuery";
  // The reason is preset to an error so that the early returns need not set it; the deletion
  // replaces it with OK as its last step.
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, reader == nullptr || topicQuery == nullptr || worker == nullptr,
                    "reader == (0) || topicQuery == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, reader, true, METHOD, &cursor);
  if (rw == nullptr) return 0;
  const int ok = PRESPsService_deleteTopicQueryWithCursor(serviceOf(reader), failReason, topicQuery, cursor, rw, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic query");
  // Reached on success and on failure alike, so the record does not stay open for change after a
  // refused deletion.
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

int32_t PRESPsReader_getTopicQueryCount(PRESPsReader *reader, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_getTopicQueryCount";
  PRES_precondition(SUB, METHOD, reader == nullptr || worker == nullptr, "reader == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, reader, false, METHOD, &cursor);
  // Zero is also the answer when the record cannot be opened.
  if (rw == nullptr) return 0;
  const int32_t n = countOf(rw);
  REDACursor_finishReadWriteArea(cursor);
  return n;
}

PRESTopicQuery *PRESPsReader_findTopicQuery(PRESPsServiceReaderRW *rwReader, const PRESOctetGuid *guid) {
  if (rwReader == nullptr || guid == nullptr) return nullptr;
  for (PRESTopicQuery *q = rwReader->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    // Compares the whole GUID octet by octet. Creation does not look for an equal GUID, so among
    // equals the one created first is found.
    if (std::memcmp(&q->guid, guid, sizeof *guid) == 0) return q;
  }
  return nullptr;
}

const PRESOctetGuid *PRESTopicQuery_getQueryGuid(const PRESTopicQuery *self) { return &self->guid; }
const PRESTopicQuerySelection *PRESTopicQuery_getSelection(const PRESTopicQuery *self) { return &self->selection; }
void *PRESTopicQuery_getUserObject(const PRESTopicQuery *self) { return self->userObject; }
void PRESTopicQuery_setUserObject(PRESTopicQuery *self, void *userObject) { self->userObject = userObject; }
int32_t PRESTopicQuery_isEnabled(const PRESTopicQuery *self) { return self->enabled; }
PRESTopicQuery *PRESTopicQuery_getNextTopicQuery(const PRESTopicQuery *self) {
  return reinterpret_cast<PRESTopicQuery *>(self->node.next);
}

// Every failure return comes before the query is unlinked, so a query whose deletion fails is
// still on the list and still owned by the reader. After success the caller must not touch
// topicQuery again.
int PRESPsService_deleteTopicQueryWithCursor(PRESPsService *service, int *failReason, PRESTopicQuery *topicQuery,
                                             REDACursor * /*readerCursor*/, PRESPsServiceReaderRW *rwReader,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_deleteTopicQueryWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || topicQuery == nullptr || rwReader == nullptr || worker == nullptr,
                    "service == (0) || topicQuery == (0) || rwReader == (0) || worker == (0)", return 0);
  if (PRESPsReader_isBeingDestroyed(rwReader->_endpoint)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    return 0;
  }
  bool fire = false;
  // A query that was never enabled has no store, so there are no queues to give back and no
  // conditions to refresh.
  if (PRESTopicQuery_getQueue(topicQuery) != nullptr) {
    // The match records list nodes that belong to the store's queues. They must come off while the
    // store still exists, or the records would be left pointing into freed memory.
    if (!PRESPsService_returnTopicQueryRemoteWriterQueues(service, rwReader, topicQuery, worker)) return 0;
    // Recomputed after the queues went back, since their return can change the states. The
    // triggers are only prepared here and fire further down.
    fire = updateConditionsDelayed(rwReader, worker);
    if (storeHasLoans(topicQuery)) {
      // The reader's finish deletes the store when the last loan comes back.
      PRESTopicQueryQueueInfo *info = topicQuery->queue != nullptr
                                          ? PRESPsReaderQueue_getTopicQueryQueueInfo(topicQuery->queue)
                                          : PRESCstReaderCollator_getTopicQueryQueueInfo(topicQuery->collator);
      if (info != nullptr) info->deleted = 1;
      // With the pointers cleared the store no longer depends on the query, which is freed below
      // while the application still holds its loans. The store's info stays on the reader's queue
      // list, now marked as deleted.
      topicQuery->queue = nullptr;
      topicQuery->collator = nullptr;
    } else {
      PRESPsService_deleteTopicQueryStore(rwReader, topicQuery);
    }
  }
  unlink(rwReader, topicQuery);
  PRESTopicQuerySelection_finalize(&topicQuery->selection);
  // Fired after the query has left the list, so whoever wakes up no longer finds it there.
  if (fire) PRESReadCondition_fireDelayedTriggers(rwReader, worker);
  // The user object is read from the query, so its finalizer has to run before the query's memory
  // is freed.
  PRESPsService_finalizeUserObject(service, &PRESPsServiceEntityFinalizeListener::topicQuery, topicQuery->userObject,
                                   worker);
  QEXOsapiHeap_freeStructure(topicQuery);
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsService_destroyAllTopicQueriesWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_destroyAllTopicQueriesWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, service == nullptr || readerCursor == nullptr || worker == nullptr,
                    "service == (0) || readerCursor == (0) || worker == (0)", return 0);
  PRESPsServiceReaderRW *rw = PRESPsReader_modifyRecordWithCursor(readerCursor, METHOD);
  if (rw == nullptr) return 0;
  bool ok = true;
  PRESTopicQuery *topicQuery = rw->_topicQueryList;
  while (topicQuery != nullptr) {
    // Read before the deletion, which frees the node that holds the link.
    auto *next = reinterpret_cast<PRESTopicQuery *>(topicQuery->node.next);
    int reason = PRES_RETCODE_ERROR;
    if (!PRESPsService_deleteTopicQueryWithCursor(service, &reason, topicQuery, readerCursor, rw, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic query");
      // Hands out the reason of the query that failed. The queries before it are gone; it and
      // those after it stay on the list.
      setFailReason(failReason, reason);
      ok = false;
      break;
    }
    topicQuery = next;
  }
  REDACursor_finishReadWriteArea(readerCursor);
  if (ok) setFailReason(failReason, PRES_RETCODE_OK);
  return ok ? 1 : 0;
}

int PRESPsReader_destroyAllTopicQueries(PRESPsReader *reader, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsReader_destroyAllTopicQueries";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD, reader == nullptr || worker == nullptr, "reader == (0) || worker == (0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  if (openReader(cursors, reader, true, METHOD, &cursor) == nullptr) return 0;
  // The open served to place the cursor on the reader's record. The area is finished at once
  // because the function called next opens it for change itself, through the same cursor.
  REDACursor_finishReadWriteArea(cursor);
  const int ok = PRESPsService_destroyAllTopicQueriesWithCursor(serviceOf(reader), failReason, cursor, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_DESTRUCTION_FAILURE_s, "topic query");
  return ok;
}

namespace {

// What f answers of the reader's record, opened through the topic-query cursor and refused while
// the reader is being destroyed ("%s already destroyed"); null otherwise.
template <typename F>
PRESTopicQuery *withReader(PRESPsReader *reader, const char *method, REDAWorker *worker, F f) {
  // A null argument is answered with null and without a log message, unlike the preconditions of
  // the functions above.
  if (reader == nullptr || worker == nullptr) return nullptr;
  PRESPsServiceCursors cursors(worker, method);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = openReader(cursors, reader, false, method, &cursor);
  if (rw == nullptr) return nullptr;
  PRESTopicQuery *result = nullptr;
  if (PRESPsReader_isBeingDestroyed(reader)) {
    PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
  } else {
    // f runs while the record is open, so the list cannot be read after the area has been
    // finished.
    result = f(rw);
  }
  REDACursor_finishReadWriteArea(cursor);
  return result;
}

}  // namespace

PRESTopicQuery *PRESPsReader_getFirstTopicQuery(PRESPsReader *reader, REDAWorker *worker) {
  return withReader(reader, "PRESPsReader_getFirstTopicQuery", worker,
                    [](PRESPsServiceReaderRW *rw) { return rw->_topicQueryList; });
}

PRESTopicQuery *PRESPsReader_getNextTopicQuery(PRESPsReader *reader, PRESTopicQuery *topicQuery, REDAWorker *worker) {
  if (topicQuery == nullptr) return nullptr;
  // The link is read from topicQuery itself without searching the list, so the query must still
  // exist. A caller that deletes while walking has to fetch the next query first.
  return withReader(reader, "PRESPsReader_getNextTopicQuery", worker,
                    [&](PRESPsServiceReaderRW *) { return PRESTopicQuery_getNextTopicQuery(topicQuery); });
}

PRESTopicQuery *PRESPsReader_lookupTopicQuery(PRESPsReader *reader, const PRESOctetGuid *guid, REDAWorker *worker) {
  return withReader(reader, "PRESPsReader_lookupTopicQuery", worker,
                    [&](PRESPsServiceReaderRW *rw) { return PRESPsReader_findTopicQuery(rw, guid); });
}

PRESTopicQuery *PRESTopicQuery_getNextTopicQueryEnabled(const PRESTopicQuery *self) {
  // Starts behind self, whether or not self is enabled, and skips the queries not enabled; null at
  // the end of the list.
  PRESTopicQuery *next = self == nullptr ? nullptr : PRESTopicQuery_getNextTopicQuery(self);
  while (next != nullptr && !next->enabled) next = PRESTopicQuery_getNextTopicQuery(next);
  return next;
}

PRESTopicQuery *PRESPsReader_getFirstTopicQueryEnabledEA(PRESPsServiceReaderRW *rwReader) {
  PRESTopicQuery *first = rwReader == nullptr ? nullptr : rwReader->_topicQueryList;
  // The first query is tested here because the function below looks only at those after its
  // argument.
  if (first == nullptr || first->enabled) return first;
  return PRESTopicQuery_getNextTopicQueryEnabled(first);
}

void *PRESTopicQuery_getQueue(const PRESTopicQuery *self) {
  if (self == nullptr) return nullptr;
  // The answer is untyped: a caller that needs the store's type must go by the pointer that is set
  // or by the reader's kind. The enabling code compares it as a plain address.
  if (self->queue != nullptr) return self->queue;
  return self->collator;
}
