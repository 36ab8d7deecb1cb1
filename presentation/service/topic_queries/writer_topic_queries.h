// The topic queries a writer answers: the active queries whose history it still publishes (one
// node each, from the writer's node pool), the matched query GUIDs and the pool of accepted
// service-request snapshots; their release with the writer, and the cancelling of every active
// query when the writer goes.
#pragma once

#include "containers/inline_list.h"
#include "presentation/driver/writer_history_query_iterator.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/writer/writer_record.h"
#include "rtps/guid.h"

struct PRESContentFilterPolicy;
struct PRESTopicQuerySelection;
struct PRESPsService;
struct REDACursor;
struct REDAWorker;

// One active topic query of a writer. The node owns the content filter policy its iterator holds.
struct PRESPsWriterActiveTopicQuery {
  REDAInlineListNode node;  // in the writer's _activeTopicQueryList
  MIGRtpsGuid topicQueryGuid;
  PRESInstanceHandle directedReaderHandle;
  // The walk over the history the query still has to publish, with the query's compiled filter.
  PRESWriterHistoryQueryIterator iterator;
};

// The writer's active-query list, with a node pool when topic-query dispatch is on (its initial
// count and increment the writer's, its maximum the service's); 0 when the pool cannot be made.
int PRESPsService_initializeWriterActiveTopicQueryList(PRESPsServiceWriterRW *rwWriter);
// With topic-query dispatch: the pool of matched query GUIDs (the service's growth), the skip
// list's allocator and the skip list ordered by GUID; 0 after the logged failure (what was made
// stays for the finalizer). Without: nothing, 1.
int PRESPsService_initializeWriterMatchedTopicQueryList(PRESPsService *service, PRESPsServiceWriterRW *rwWriter);
// With topic-query dispatch: the pool of accepted service-request snapshots; 0 when it cannot
// be made. Without: nothing, 1.
int PRESPsService_initializeServiceRequestAcceptedBufferPool(PRESPsServiceWriterRW *rwWriter);
// A buffer of the writer's accepted-request pool, or null (logged) for a writer without one.
void *PRESPsService_getServiceRequestAcceptedBuffer(PRESPsServiceWriterRW *rwWriter);
// Deletes the node pool of the active list; a list that still holds queries is logged.
void PRESPsService_finalizeWriterActiveTopicQueryList(PRESPsServiceWriterRW *rwWriter);
// Gives every matched GUID back to its pool, then deletes the list and the pool.
void PRESPsService_finalizeWriterMatchedTopicQueryList(PRESPsService *service, PRESPsServiceWriterRW *rwWriter);
void PRESPsService_finalizeServiceRequestAcceptedBufferPool(PRESPsServiceWriterRW *rwWriter);

// Releases one active query (its filter, its node) and answers the node that followed it.
PRESPsWriterActiveTopicQuery *PRESPsWriter_finalizeTopicQuery(PRESPsServiceWriterRW *rwWriter,
                                                              PRESPsWriterActiveTopicQuery *tq);
// Releases every active query of the writer; 1.
int PRESPsWriter_cancelAllActiveTopicQueries(PRESPsServiceWriterRW *rwWriter);
// One publication pass over the writer's active queries, with the writer's record held through
// writerCursor; *reschedule becomes 1 when a query still has samples to publish, or when one
// could not be served (0 with *failReason set: that query stays for the next pass).
int PRESPsWriter_publishActiveTopicQueries(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                           int32_t *failReason, int *reschedule, REDAWorker *worker);

// Removes the writer's records of "pres filtered type writer", detaching the writer from each
// content filter type first. A removal that fails is logged and the walk goes on.
void PRESPsService_removeFilteredTypeWriterRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                                  REDAWorker *worker);

// Accepts one topic query on the writer the cursor stands on (rwWriter its open area, or null to
// let the call open and close it): the writer publishes its history selected by dataSelection to
// the reader the directed handle names. 0 with failReason on refusal (a query it serves already,
// a selection that does not compile); a refused query leaves nothing behind (no GUID, no count).
int PRESPsWriter_beginTopicQueryPublication(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter, int *failReason,
                                            const PRESTopicQuerySelection *dataSelection,
                                            const MIGRtpsGuid *topicQueryGuid,
                                            const PRESInstanceHandle *directedReaderHandle,
                                            const PRESInstanceHandle *topicQueryInstanceHandle, REDAWorker *worker);
