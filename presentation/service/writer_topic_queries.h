// The topic queries a writer answers: the active queries whose history it still publishes (one
// node each, from the writer's node pool), the matched query GUIDs and the pool of accepted
// service-request snapshots; their release with the writer, and the cancelling of every active
// query when the writer goes.
#pragma once

#include "containers/inline_list.h"
#include "presentation/service/endpoint_status.h"
#include "presentation/service/writer_record.h"
#include "rtps/guid.h"

struct PRESContentFilterPolicy;
struct PRESPsService;
struct REDAWorker;

// One active topic query of a writer. The node owns its content filter policy.
struct PRESPsWriterActiveTopicQuery {
  REDAInlineListNode node;  // in the writer's _activeTopicQueryList
  MIGRtpsGuid topicQueryGuid;
  PRESInstanceHandle directedReaderHandle;
  PRESContentFilterPolicy *filter;  // null for a query without filter
};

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

// Removes the writer's records of "pres filtered type writer", detaching the writer from each
// content filter type first. A removal that fails is logged and the walk goes on.
void PRESPsService_removeFilteredTypeWriterRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                                  REDAWorker *worker);
