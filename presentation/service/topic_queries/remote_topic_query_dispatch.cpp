// The dispatch of stored remote topic queries to the writers matched with the reader that sent
// them.
#include "presentation/service/topic_queries/remote_topic_query_dispatch.h"

#include "containers/skiplist.h"

#include "platform/log.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/writer/writer_record.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;

// Set while a record's read-write area is open. The iterator functions below use it to keep at
// most one area open per cursor: next closes an open one before moving, and getQuery refuses to
// open a second.
bool isModifying(const REDACursor *cursor) { return (cursor->_state & REDA_CURSOR_STATE_MODIFYING) != 0; }

}  // namespace

// Compares the reader's sequence number with the one stored with the query, then writes the
// resulting state back into the record, so each call affects the next. For a query stored with 10:
// a reader at 8 gives waiting, no dispatch; at 12 it gives dispatched with dispatch 1; a further
// reader change at 12 gives dispatched with dispatch 0, while a further match at 12 gives dispatch
// 1 again.
PRESPsServiceRemoteTopicQueryStateTransition *PRESPsServiceRemoteTopicQueryState_getNextState(
    PRESPsServiceRemoteTopicQueryStateTransition *stateTransition, PRESPsServiceRemoteTopicQueryRW *rwRtq,
    int32_t event, int64_t remoteReaderSyncSequenceNumber) {
  PRES_precondition(SUB, "PRESPsServiceRemoteTopicQueryState_getNextState",
                    stateTransition == nullptr || rwRtq == nullptr, "stateTransition == (0) || rwRtq == (0)",
                    return stateTransition);
  const int64_t r = remoteReaderSyncSequenceNumber;
  // A reader number of 0 skips the comparison and counts as in sync, as does an equal number. This
  // test comes before the one on the current state, so a query already dispatched goes back to
  // waiting when the reader's number is behind.
  if (r != 0 && r < rwRtq->syncSequenceNumber) {
    *stateTransition = {PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_WAITING, 0};
  } else if (rwRtq->state == PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED) {
    *stateTransition = {PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED,
                        event == PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_CHANGED ? 0 : 1};
  } else {
    *stateTransition = {PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED, 1};
  }
  // The state lives in the record's read-write area, so the caller must have that area open, as
  // getQuery leaves it.
  rwRtq->state = stateTransition->nextState;
  return stateTransition;
}

// The iterator is the table cursor itself, placed ahead of the first record, so next has to be
// called before getQuery. A non-null result must be given to finish; null leaves nothing to
// finish.
PRESPsServiceRemoteTopicQueryIterator *PRESPsService_getRemoteTopicQueryIterator(PRESPsService *service,
                                                                                  REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getRemoteTopicQueryIterator";
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "service == (0) || worker == (0)",
                    return nullptr);
  REDACursor *cursor = PRESParticipantTable_startCursor(service->tables.remoteTopicQueryCursor, worker, METHOD,
                                                        PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  return cursor;
}

// Returns 0 both at the end of the table and when a key or read-only area can't be read; only the
// log tells the two apart. The key and ro pointers come straight from the cursor and aren't copied
// here. Either may be null when the caller doesn't need it.
int PRESPsServiceRemoteTopicQueryIterator_next(PRESPsServiceRemoteTopicQueryIterator *iterator,
                                               const MIGRtpsGuid **key, const PRESPsServiceRemoteTopicQueryRO **ro,
                                               REDAWorker * /*worker*/) {
  const char *const METHOD = "PRESPsServiceRemoteTopicQueryIterator_next";
  PRES_precondition(SUB, METHOD, iterator == nullptr, "iterator == (0)", return 0);
  // Closes the area getQuery opened on the previous record, so a loop may continue from any point
  // without closing it. Left open, it would make the next getQuery fail. This also covers the last
  // record, since the closing happens before the move that finds no more.
  if (isModifying(iterator)) REDACursor_finishReadWriteArea(iterator);
  if (!REDACursor_gotoNext(iterator)) return 0;
  if (key != nullptr) {
    *key = static_cast<const MIGRtpsGuid *>(REDACursor_getKey(iterator));
    // A failed read ends the walk instead of skipping the record, so the records after it aren't
    // visited in this pass.
    if (*key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      return 0;
    }
  }
  if (ro != nullptr) {
    *ro = static_cast<const PRESPsServiceRemoteTopicQueryRO *>(REDACursor_getReadOnlyArea(iterator));
    if (*ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
      return 0;
    }
  }
  return 1;
}

// Opens the current record for modification. The area stays open until the following next, and the
// pointer should not be used beyond that.
int PRESPsServiceRemoteTopicQueryIterator_getQuery(PRESPsServiceRemoteTopicQueryIterator *iterator,
                                                   PRESPsServiceRemoteTopicQueryRW **rwRtq) {
  const char *const METHOD = "PRESPsServiceRemoteTopicQueryIterator_getQuery";
  PRES_precondition(SUB, METHOD,
                    iterator == nullptr || rwRtq == nullptr || (iterator->_state & REDA_CURSOR_STATE_ON_RECORD) == 0,
                    "iterator == (0) || rwRtq == (0) || the iterator is on no record", return 0);
  // Reached when getQuery is called twice on one record with no next in between. The second call
  // fails and nulls its own output, while the area from the first call stays open.
  if (isModifying(iterator)) {
    *rwRtq = nullptr;
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    return 0;
  }
  *rwRtq = static_cast<PRESPsServiceRemoteTopicQueryRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
  if (*rwRtq == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_REMOTE_TOPIC_QUERY_TABLE_NAME);
    return 0;
  }
  return 1;
}

void PRESPsServiceRemoteTopicQueryIterator_finish(PRESPsServiceRemoteTopicQueryIterator *iterator) {
  if (iterator == nullptr) return;
  REDACursor_finish(iterator);
}

namespace {
// Whether the writer has begun the query and not seen it cancelled.
bool writerServes(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid) {
  // A writer without a list has begun no query, and there is nothing to search.
  if (rwWriter->_matchedTopicQueryList == nullptr) return false;
  REDASkiplistNode *node = nullptr;
  int found = 0;
  REDASkiplist_findNode(rwWriter->_matchedTopicQueryList, &node, &found, topicQueryGuid);
  return found != 0;
}
}  // namespace

// Walks the whole table for one writer and one reader. Each query of that reader goes through the
// state machine and, if due, is begun on the writer. A query that fails is logged and the walk
// goes on; the caller gets no result.
void PRESPsService_dispatchMatchingTopicQueries(PRESPsService *service, REDACursor *writerCursor,
                                                PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *remoteReaderGuid,
                                                int64_t remoteReaderSyncSequenceNumber, int32_t event,
                                                REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_dispatchMatchingTopicQueries";
  PRES_precondition(SUB, METHOD,
                    service == nullptr || writerCursor == nullptr || rwWriter == nullptr ||
                        remoteReaderGuid == nullptr || worker == nullptr,
                    "service == (0) || writerCursor == (0) || rwWriter == (0) || remoteReaderGuid == (0) || "
                    "worker == (0)",
                    return);
  // Leaving before the walk also leaves the stored states alone, so a writer with dispatch
  // disabled can't move a waiting query to dispatched.
  if (!rwWriter->_topicQueryDispatch.enable) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_ANY_s,
                "ignoring TopicQuery for this DataWriter because it doesn't enable them");
    return;
  }
  PRESPsServiceRemoteTopicQueryIterator *iterator = PRESPsService_getRemoteTopicQueryIterator(service, worker);
  if (iterator == nullptr) return;
  PRESTypePluginInstanceHandle readerHandle{};
  // One handle serves the whole loop, because only queries with this reader's GUID get past the
  // filter.
  PRESTopic_guidToInstanceHandle(&readerHandle, remoteReaderGuid);
  const MIGRtpsGuid *key = nullptr;
  const PRESPsServiceRemoteTopicQueryRO *ro = nullptr;
  while (PRESPsServiceRemoteTopicQueryIterator_next(iterator, &key, &ro, worker)) {
    // Filtering on the read-only area first means that records of other readers are never opened
    // for modification.
    if (MIGRtpsGuid_compare(&ro->relatedReaderGuid, remoteReaderGuid) != 0) continue;
    PRESPsServiceRemoteTopicQueryRW *rw = nullptr;
    if (!PRESPsServiceRemoteTopicQueryIterator_getQuery(iterator, &rw)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get query from table");
      continue;
    }
    PRESPsServiceRemoteTopicQueryStateTransition transition{};
    // The state belongs to the query, not to the writer. With a waiting query stored with 5 and a
    // reader change to 7, the first writer gets dispatch 1 and the second gets 0, but is still
    // handed the query because it doesn't serve it yet. On a change to 8, writers that serve it
    // are skipped.
    PRESPsServiceRemoteTopicQueryState_getNextState(&transition, rw, event, remoteReaderSyncSequenceNumber);
    // A reader change reaches the reader's writers one after the other: the first moves a waiting
    // query on to dispatched, and the others would never be handed it. In sync, a writer that does
    // not serve the query yet is handed it all the same.
    if (!transition.dispatch &&
        !(event == PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_CHANGED &&
          transition.nextState == PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_STATE_DISPATCHED && !writerServes(rwWriter, key))) {
      continue;
    }
    int failReason = 0;
    // The selection passed here points into the open read-write area, so the iterator must stay on
    // this record during the call. A failure doesn't undo the dispatched state; a later reader
    // change tries again as long as writerServes finds no entry for the query.
    if (!PRESPsWriter_beginTopicQueryPublication(writerCursor, rwWriter, &failReason, &rw->selection, key,
                                                 &readerHandle, &ro->topicQueryInstanceHandle, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "begin publication");
    }
  }
  PRESPsServiceRemoteTopicQueryIterator_finish(iterator);
}

// With the matched event, an in-sync query is handed over even when its state is already
// dispatched, so a writer matched later still gets the queries that earlier writers received.
void PRESPsService_dispatchTopicQueriesOnMatch(PRESPsService *service, REDACursor *writerCursor,
                                               PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *remoteReaderGuid,
                                               int64_t remoteReaderSyncSequenceNumber, REDAWorker *worker) {
  PRESPsService_dispatchMatchingTopicQueries(service, writerCursor, rwWriter, remoteReaderGuid,
                                             remoteReaderSyncSequenceNumber,
                                             PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_MATCHED, worker);
}

// With the changed event, an in-sync query is handed over only if it was not yet dispatched or
// this writer doesn't serve it, so repeated changes don't begin it again on a writer that has it.
void PRESPsService_dispatchTopicQueriesOnReaderChange(PRESPsService *service, REDACursor *writerCursor,
                                                      PRESPsServiceWriterRW *rwWriter,
                                                      const MIGRtpsGuid *remoteReaderGuid,
                                                      int64_t remoteReaderSyncSequenceNumber, REDAWorker *worker) {
  PRESPsService_dispatchMatchingTopicQueries(service, writerCursor, rwWriter, remoteReaderGuid,
                                             remoteReaderSyncSequenceNumber,
                                             PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_CHANGED, worker);
}
