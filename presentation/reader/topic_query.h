// The topic queries of a data reader: its requests for historical data, each with its selection,
// its GUID and, once enabled, a sample store of its own. The reader's record keeps them in a list
// from its first query (the node's next link leads to the following one).
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "presentation/reader/topic_query_selection.h"
#include "presentation/values/value_types.h"

struct PRESCstReaderCollator;
struct PRESPsReader;
struct PRESPsReaderQueue;
struct PRESPsService;
struct PRESPsServiceReaderRW;
struct REDAWorker;

struct PRESTopicQuery {
  REDAInlineListNode node;  // next: the reader's following topic query
  void *userObject;         // the function interface's, null at creation
  PRESTopicQuerySelection selection;
  PRESOctetGuid guid;
  PRESPsReader *reader;
  PRESPsReaderQueue *queue;         // set when an unkeyed reader's query is enabled
  PRESCstReaderCollator *collator;  // set when a keyed reader's query is enabled
  int32_t enabled;
};

// A new topic query of the reader, not enabled and without store, at the end of its list; null
// when the reader is destroyed, has its maximum of topic queries ("%s exceed maximum count %d")
// or the selection cannot be copied.
PRESTopicQuery *PRESPsReader_createTopicQuery(PRESPsReader *reader, const PRESOctetGuid *guid,
                                              const PRESTopicQuerySelection *selection, REDAWorker *worker);
int PRESPsReader_deleteTopicQuery(PRESPsReader *reader, int *failReason, PRESTopicQuery *topicQuery,
                                  REDAWorker *worker);
int32_t PRESPsReader_getTopicQueryCount(PRESPsReader *reader, REDAWorker *worker);
PRESTopicQuery *PRESPsReader_findTopicQuery(PRESPsServiceReaderRW *rwReader, const PRESOctetGuid *guid);
const PRESOctetGuid *PRESTopicQuery_getQueryGuid(const PRESTopicQuery *self);
const PRESTopicQuerySelection *PRESTopicQuery_getSelection(const PRESTopicQuery *self);
void *PRESTopicQuery_getUserObject(const PRESTopicQuery *self);
void PRESTopicQuery_setUserObject(PRESTopicQuery *self, void *userObject);
int32_t PRESTopicQuery_isEnabled(const PRESTopicQuery *self);
PRESTopicQuery *PRESTopicQuery_getNextTopicQuery(const PRESTopicQuery *self);

int PRESPsReader_destroyAllTopicQueries(PRESPsReader *reader, int *failReason, REDAWorker *worker);
// The reader's topic queries in list order; null at the end, or when the reader is being
// destroyed.
PRESTopicQuery *PRESPsReader_getFirstTopicQuery(PRESPsReader *reader, REDAWorker *worker);
PRESTopicQuery *PRESPsReader_getNextTopicQuery(PRESPsReader *reader, PRESTopicQuery *topicQuery, REDAWorker *worker);
// The first topic query whose GUID is the given one.
PRESTopicQuery *PRESPsReader_lookupTopicQuery(PRESPsReader *reader, const PRESOctetGuid *guid, REDAWorker *worker);
// The enabled topic queries only.
PRESTopicQuery *PRESPsReader_getFirstTopicQueryEnabledEA(PRESPsServiceReaderRW *rwReader);
PRESTopicQuery *PRESTopicQuery_getNextTopicQueryEnabled(const PRESTopicQuery *self);
// The query's store: its reader queue, else its collator, else null (never enabled).
void *PRESTopicQuery_getQueue(const PRESTopicQuery *self);

// Deletes one topic query of the reader whose record the cursor holds (rwReader open for change):
// off the reader's list, its selection finalized, the function interface told, its memory freed.
int PRESPsService_deleteTopicQueryWithCursor(PRESPsService *service, int *failReason, PRESTopicQuery *topicQuery,
                                             REDACursor *readerCursor, PRESPsServiceReaderRW *rwReader,
                                             REDAWorker *worker);
// Deletes every topic query of the reader on which the cursor stands, in list order; stops at the
// first failure and hands its fail reason out.
int PRESPsService_destroyAllTopicQueriesWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                   REDAWorker *worker);

// The reader's list of the topic-query stores' PRESTopicQueryQueueInfo.
REDAInlineList *PRESPsReader_getTopicQueryQueueListEA(PRESPsServiceReaderRW *rwReader);

// Enables the topic query (its reader's record opened here): a store of its own, a remote-writer
// queue for every writer matched with the reader's topic-query channel, then the announcement
// through the service's topic-query enabler. A failure leaves it not enabled and without store.
int PRESTopicQuery_enable(PRESTopicQuery *self, REDAWorker *worker);
int PRESPsService_enableTopicQueryWithCursor(PRESPsService *service, int *failReason, PRESTopicQuery *topicQuery,
                                             REDACursor *readerCursor, PRESPsServiceReaderRW *rwReader,
                                             REDAWorker *worker);
// Enables every topic query of the reader in list order; stops at the first failure.
int PRESPsService_enableAllTopicQueriesWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                  PRESPsServiceReaderRW *rwReader, REDAWorker *worker);
// Gives the topic query's store a queue for each writer matched on a topic-query match record of
// the reader (readerEntityId), committed up to what the reader's protocol has committed, and lists
// the queue on the match record. A writer whose record is gone or whose queue the store declines
// is left out with a warning.
int PRESService_createTopicQueryRemoteWriterQueues(PRESPsService *service, uint32_t readerEntityId,
                                                   PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery,
                                                   REDAWorker *worker);
// Takes the queues of the topic query's store off the reader's match records and gives them back
// to the store; 1 when the walk went through.
int PRESPsService_returnTopicQueryRemoteWriterQueues(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                     PRESTopicQuery *topicQuery, REDAWorker *worker);
// The topic query's store leaves the reader's topic-query queue list and is deleted.
void PRESPsService_deleteTopicQueryStore(PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery);
