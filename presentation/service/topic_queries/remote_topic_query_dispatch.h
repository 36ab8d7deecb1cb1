// The dispatch of the stored remote topic queries: their state machine (a query waits while the
// reader that sent it is behind its sync sequence number and is handed to the writers once it is
// in sync), the iterator over "pres remote topicQuery", and the hand-over of a remote reader's
// queries to a writer that becomes matched with it or sees its data change.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/service/topic_queries/remote_topic_query_table.h"
#include "rtps/guid.h"

struct PRESPsService;
struct PRESPsServiceWriterRW;
struct REDAWorker;

// The events of a stored query.
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_RECEIVED = 0;
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_MATCHED = 1;
constexpr int32_t PRES_PS_SERVICE_REMOTE_TOPIC_QUERY_EVENT_READER_CHANGED = 2;

// The next state of a query and whether it is handed to the writers now.
struct PRESPsServiceRemoteTopicQueryStateTransition {
  int32_t nextState;
  int32_t dispatch;
};

// The worker's cursor on the table, started and placed before the first record (the table is
// not locked).
typedef REDACursor PRESPsServiceRemoteTopicQueryIterator;

// Applies event to the record's state with the remote reader's property change epoch: in sync
// (epoch 0, or not below the query's sync sequence number) a waiting query is dispatched and
// becomes dispatched, and a dispatched one is dispatched again except on a reader change; out of
// sync every event makes the query wait without dispatch. The record takes the next state.
PRESPsServiceRemoteTopicQueryStateTransition *PRESPsServiceRemoteTopicQueryState_getNextState(
    PRESPsServiceRemoteTopicQueryStateTransition *stateTransition, PRESPsServiceRemoteTopicQueryRW *rwRtq,
    int32_t event, int64_t remoteReaderSyncSequenceNumber);

// Null when the cursor cannot be had or started ("!start %s").
PRESPsServiceRemoteTopicQueryIterator *PRESPsService_getRemoteTopicQueryIterator(PRESPsService *service,
                                                                                  REDAWorker *worker);
// Closes the area the previous getQuery opened and moves to the next record: 1, or 0 at the end
// (and after "!getKey %s" or "!getReadOnlyArea %s"). key and ro may be null.
int PRESPsServiceRemoteTopicQueryIterator_next(PRESPsServiceRemoteTopicQueryIterator *iterator,
                                               const MIGRtpsGuid **key, const PRESPsServiceRemoteTopicQueryRO **ro,
                                               REDAWorker *worker);
// The current record's read-write area, opened for change until the next move; 0 after
// "!modify %s".
int PRESPsServiceRemoteTopicQueryIterator_getQuery(PRESPsServiceRemoteTopicQueryIterator *iterator,
                                                   PRESPsServiceRemoteTopicQueryRW **rwRtq);
// Finishes the iterator's cursor; null does nothing.
void PRESPsServiceRemoteTopicQueryIterator_finish(PRESPsServiceRemoteTopicQueryIterator *iterator);

// Hands every stored query of the remote reader that the state machine lets go (with event) to
// the writer whose record writerCursor stands on and whose area rwWriter the caller holds open.
// A failed record is logged and the walk goes on.
void PRESPsService_dispatchMatchingTopicQueries(PRESPsService *service, REDACursor *writerCursor,
                                                PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *remoteReaderGuid,
                                                int64_t remoteReaderSyncSequenceNumber, int32_t event,
                                                REDAWorker *worker);
// The writer and the remote reader became matched (event 1), or the matched reader's data
// changed (event 2); the epoch is the remote reader record's property change epoch.
void PRESPsService_dispatchTopicQueriesOnMatch(PRESPsService *service, REDACursor *writerCursor,
                                               PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *remoteReaderGuid,
                                               int64_t remoteReaderSyncSequenceNumber, REDAWorker *worker);
void PRESPsService_dispatchTopicQueriesOnReaderChange(PRESPsService *service, REDACursor *writerCursor,
                                                      PRESPsServiceWriterRW *rwWriter,
                                                      const MIGRtpsGuid *remoteReaderGuid,
                                                      int64_t remoteReaderSyncSequenceNumber, REDAWorker *worker);
