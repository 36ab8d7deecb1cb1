// A writer answering topic queries: compiling a query's selection into a content filter, adding
// and cancelling active queries, and publishing one query's history in slices. The begin and the
// publication pass over every active query are declared with the writer's topic-query lists in
// presentation/service/topic_queries/writer_topic_queries.h.
#pragma once

#include <cstdint>

#include "presentation/service/topic_queries/writer_topic_queries.h"

// Compiles the selection into *filter for the writer's type: a selection without a class name
// with the SQL filter "DDSSQL"; 0 with failReason when it cannot, and for a selection without an
// expression or with malformed parameters.
int PRESPsWriter_createContentFilterPolicyFromTopicQuery(PRESPsServiceWriterRW *rwWriter, int *failReason,
                                                         PRESContentFilterPolicy *filter,
                                                         const PRESTopicQuerySelection *dataSelection,
                                                         REDAWorker *worker);
// Appends an active query with an iterator over the writer's history; 0 when it cannot be made.
int PRESPsWriter_addTopicQuery(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid,
                               const PRESContentFilterPolicy *filter, const PRESInstanceHandle *directedReaderHandle,
                               REDAWorker *worker);
// Publishes up to maxSamples (-1: no limit) of one active query to its reader; *samplesWrittenPerTq
// counts what was written, *hasMoreSamples becomes 1 when the query still has samples to publish.
// The next call starts at the first sample not written (the one past the limit, or the one whose
// write failed). 0 when the history walk failed; the query is then kept as it was.
int PRESPsWriter_publishActiveTopicQuery(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                         int32_t *failReason, int32_t *samplesWrittenPerTq, int *hasMoreSamples,
                                         PRESPsWriterActiveTopicQuery *tq, int32_t maxSamples, REDAWorker *worker);
// Removes the active query with that GUID, if there is one; 1.
int PRESPsWriter_cancelActiveTopicQuery(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid);
