// A writer answering topic queries: accepting a query, its active queries and their publication
// in slices to the reader that asked.
#include "presentation/writer/writer_topic_query_publication.h"

#include <cstring>

#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "containers/skiplist.h"
#include "platform/log.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/pres_log.h"
#include "presentation/reader/topic_query_selection.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/endpoints/event_thread.h"
#include "presentation/service/events/service_events.h"
#include "presentation/values/filter_property.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_resend_events.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// Passed as both time arguments of the events posted in this file.
constexpr QEXNtpTime AT_ONCE = {0, 0};
// A selection without a filter class is compiled with the SQL filter, never with the participant's
// pass-all default: a query always selects.
constexpr const char *TOPIC_QUERY_DEFAULT_FILTER_CLASS = "DDSSQL";

const QEXLogMessage ACTIVE_TOPIC_QUERY_CANCELLED = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C1),
                                                    "an active topic query has been cancelled\n"};
const QEXLogMessage TOPIC_QUERY_WITHOUT_EXPRESSION = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C6),
                                                      "topic query without a filter expression refused\n"};
const QEXLogMessage TOPIC_QUERY_MALFORMED_PARAMETERS = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0C7),
                                                        "topic query with malformed filter parameters refused\n"};

// The cast turns the list's node pointer into the query itself, so it holds only while node is the
// first member of PRESPsWriterActiveTopicQuery. The loops below take a null result as the end of
// the list.
PRESPsWriterActiveTopicQuery *firstQuery(PRESPsServiceWriterRW *rw) {
  return reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getFirst(&rw->_activeTopicQueryList));
}
// Reads the link out of tq, so it must be called before tq is finalized. The publication pass
// therefore continues from the value PRESPsWriter_finalizeTopicQuery returns when it drops a
// query.
PRESPsWriterActiveTopicQuery *nextQuery(PRESPsWriterActiveTopicQuery *tq) {
  return reinterpret_cast<PRESPsWriterActiveTopicQuery *>(tq->node.next);
}
// Null for a record without an endpoint. The callers test the result before they use the service's
// participant or its event listeners.
PRESPsService *serviceOf(const PRESPsServiceWriterRW *rw) {
  return rw->_endpoint != nullptr ? PRESPsService_fromService(rw->_endpoint->_parent.service) : nullptr;
}
}  // namespace

// Checks the selection, gathers its strings in a filter property and lets the participant compile
// that into *filter for the writer's type. Refusals made here leave *filter untouched, so the
// caller has nothing to release after them.
int PRESPsWriter_createContentFilterPolicyFromTopicQuery(PRESPsServiceWriterRW *rwWriter, int *failReason,
                                                         PRESContentFilterPolicy *filter,
                                                         const PRESTopicQuerySelection *dataSelection,
                                                         REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_createContentFilterPolicyFromTopicQuery";
  // Set before the first check, so that each early return below already reports an error. The
  // success path does not change it here, and beginOnOpenWriter sets its own result afterwards.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    rwWriter == nullptr || filter == nullptr || dataSelection == nullptr || worker == nullptr,
                    "rwWriter == ((void *)0) || filter == ((void *)0) || dataSelection == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(rwWriter);
  PRES_precondition(SUB, METHOD, service == nullptr || service->_participant == nullptr,
                    "service == ((void *)0) || service->_participant == ((void *)0)", return 0);
  // Without an expression the policy would compile nothing and pass the whole history.
  if (dataSelection->filterExpression == nullptr || dataSelection->filterExpression[0] == '\0') {
    PRES_logError(SUB, METHOD, &TOPIC_QUERY_WITHOUT_EXPRESSION);
    return 0;
  }
  // A count of zero has two meanings, and the sequence's length tells them apart. Length 0 with
  // count 0 is a query without parameters and goes on; length 12 with count 0 is data in which no
  // strings could be counted, and is refused.
  const int32_t parameterCount = PRESSequenceString_getStringCount(&dataSelection->filterParameters);
  if (parameterCount == 0 && dataSelection->filterParameters.length > 0) {
    PRES_logError(SUB, METHOD, &TOPIC_QUERY_MALFORMED_PARAMETERS);
    return 0;
  }
  // A null and an empty class name are treated alike. The const_cast is there because the property
  // takes a non-const pointer; the literal behind it must not be written to.
  char *className = dataSelection->filterClassName != nullptr && dataSelection->filterClassName[0] != '\0'
                        ? dataSelection->filterClassName
                        : const_cast<char *>(TOPIC_QUERY_DEFAULT_FILTER_CLASS);
  // The property borrows its strings from dataSelection and className, which therefore have to
  // stay valid until the participant call returns. The class name also fills the topic name and
  // the filter name, as a query brings neither.
  PRESContentFilterProperty property{};
  property.contentFilterName = className;
  property.relatedTopicName = className;
  property.filterName = className;
  property.filterExpression = dataSelection->filterExpression;
  // The buffer is handed on only together with a positive count, so the compiler of the filter
  // never sees a buffer paired with zero parameters.
  property.parameters = parameterCount > 0 ? dataSelection->filterParameters.buffer : nullptr;
  property.parameterCount = parameterCount;
  // A writer may have no type plugin. The type code and the type name are then both passed as null
  // instead of being read through it.
  const PRESTypePlugin *type = rwWriter->_typePlugin;
  if (!PRESParticipant_createContentFilteredTopicPolicy(
          service->_participant, failReason, rwWriter->_endpoint, &property, filter, nullptr,
          type != nullptr ? type->typeCode : nullptr,
          type != nullptr ? PRESTypePlugin_getEndpointTypeName(type) : nullptr, worker)) {
    return 0;
  }
  return 1;
}

// Takes a query from the writer's pool, fills it, gives it an iterator that applies the filter to
// the writer's history, and links it last. On 0 the caller still has to release the filter, as
// beginOnOpenWriter does; on 1 it leaves the filter alone.
int PRESPsWriter_addTopicQuery(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid,
                               const PRESContentFilterPolicy *filter, const PRESInstanceHandle *directedReaderHandle,
                               REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_addTopicQuery";
  PRES_precondition(SUB, METHOD,
                    rwWriter == nullptr || topicQueryGuid == nullptr || filter == nullptr ||
                        directedReaderHandle == nullptr || worker == nullptr,
                    "rwWriter == ((void *)0) || topicQueryGuid == ((void *)0) || filter == ((void *)0) || "
                    "directedReaderHandle == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, rwWriter->_activeTopicQueryBufferPool == nullptr,
                    "rwWriter->_activeTopicQueryBufferPool == ((void *)0)", return 0);
  // An empty pool refuses the query without having changed the writer.
  auto *tq = static_cast<PRESPsWriterActiveTopicQuery *>(
      REDAFastBufferPool_getBuffer(rwWriter->_activeTopicQueryBufferPool));
  if (tq == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate topic query information");
    return 0;
  }
  *tq = PRESPsWriterActiveTopicQuery{};
  tq->directedReaderHandle = *directedReaderHandle;
  tq->topicQueryGuid = *topicQueryGuid;
  // The iterator is made before the query is linked. A failure then needs no more than the
  // buffer's return, and a publication pass cannot meet a query without an iterator.
  if (!PRESWriterHistoryDriver_createQueryIterator(rwWriter->_whDriver, &tq->iterator, filter, 0)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "query iterator");
    REDAFastBufferPool_returnBuffer(rwWriter->_activeTopicQueryBufferPool, tq);
    return 0;
  }
  // The place at the back matters: beginOnOpenWriter finds the query it has just added by asking
  // for the last one of the list.
  REDAInlineList_addNodeToBackEA(&rwWriter->_activeTopicQueryList, &tq->node);
  return 1;
}

// Walks the history one sample ahead of what it writes, because the write call must be told
// whether the sample is the query's last. The caller sets *samplesWrittenPerTq and *hasMoreSamples
// to zero first: the limit is compared with the running counter, and *hasMoreSamples is only ever
// raised here. A failed write still returns 1, with *hasMoreSamples set, so that the query is
// continued later.
int PRESPsWriter_publishActiveTopicQuery(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                         int32_t *failReason, int32_t *samplesWrittenPerTq, int *hasMoreSamples,
                                         PRESPsWriterActiveTopicQuery *tq, int32_t maxSamples, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_publishActiveTopicQuery";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    writerCursor == nullptr || rwWriter == nullptr || samplesWrittenPerTq == nullptr ||
                        hasMoreSamples == nullptr || tq == nullptr || worker == nullptr,
                    "writerCursor == ((void *)0) || rwWriter == ((void *)0) || samplesWrittenPerTq == ((void *)0) "
                    "|| hasMoreSamples == ((void *)0) || tq == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESWriterHistoryQueryIterator *it = &tq->iterator;
  PRES_precondition(SUB, METHOD, it->whDriver == nullptr, "tq->iterator.whDriver == ((void *)0)", return 0);
  PRESOctetGuid queryGuid;
  PRESOctetGuid_fromRtpsGuid(&queryGuid, &tq->topicQueryGuid);

  ZOVA_WriterHistory_Sample *current = nullptr;
  // Kept because begin and next may move the position; the two failure paths below put it back
  // before they return.
  const REDASequenceNumber startPosition = it->currentSn;
  int beginFailed = 0;
  // A begin that returns 0 without setting beginFailed means there is nothing to walk. current
  // then stays null, the loop is skipped, *hasMoreSamples stays 0 and the pass finalizes the
  // query.
  const bool begun = PRESWriterHistoryQueryIterator_begin(it, &beginFailed) != 0;
  if (!begun && beginFailed) {
    // A walk that could not start has not reached the end of the query's history: the position
    // stays, and the next slice tries again.
    it->currentSn = startPosition;
    *hasMoreSamples = 1;
    return 0;
  }
  if (begun && !PRESWriterHistoryQueryIterator_next(it, &current)) {
    // Nothing was written: the next slice looks again from where this one started, rather than
    // taking the failure for the end of the query's history.
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "next sample");
    // An iteration that has begun is ended even after a failed next, and before the position is
    // restored, so that ending it cannot overwrite the restored value.
    if (!PRESWriterHistoryQueryIterator_end(it)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "finish query iterator");
    }
    it->currentSn = startPosition;
    *hasMoreSamples = 1;
    return 0;
  }
  // The sample the next slice starts with: the one not yet written when this slice stops.
  REDASequenceNumber restartSn{};
  bool lookAheadFailed = false;
  // With maxSamples 2 and samples 5, 6 and 7, the loop writes 5 while holding 6, then 6 while
  // holding 7, and stops at count 2 with 7 as current. The next slice starts at 7, finds no
  // look-ahead and writes it marked as the last. A limit of -1 runs until current is null.
  while (current != nullptr && (maxSamples == -1 || *samplesWrittenPerTq < maxSamples)) {
    ZOVA_WriterHistory_Sample *lookAhead = nullptr;
    // Fetched before the write, since without it nobody knows whether current is the last sample.
    // When this fails, current is left unwritten rather than sent with a wrong mark, and it
    // becomes the restart position.
    if (!PRESWriterHistoryQueryIterator_next(it, &lookAhead)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "next sample");
      lookAheadFailed = true;
      break;
    }
    int32_t writeFailReason = PRES_RETCODE_ERROR;
    // The argument after the reader's handle is 1 only when no sample follows, which marks the end
    // of the answer to the query.
    if (!PRESPsWriter_writeHistoricalWithCursor(rwWriter->_endpoint, &writeFailReason, rwWriter, writerCursor, -1,
                                                &queryGuid, &tq->directedReaderHandle, lookAhead == nullptr ? 1 : 0,
                                                current, worker)) {
      // Other reasons than a plain error end the slice without a log line; the sample is tried
      // again in either case.
      if (writeFailReason == PRES_RETCODE_ERROR) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "write historical sample");
      }
      break;  // the failed sample stays the current one
    }
    // Counted only after a successful write, so the counter never includes the sample at which the
    // slice stopped.
    ++*samplesWrittenPerTq;
    current = lookAhead;
  }
  // Read before the iteration ends: the history's samples are lent only until then.
  if (current != nullptr) restartSn = current->sn;
  // Skipped when begin found nothing to walk, because no iteration is open then. A failure is only
  // logged: the samples already written stay counted.
  if (begun && !PRESWriterHistoryQueryIterator_end(it)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "finish query iterator");
  }
  // A sample in hand here was not written, whichever way the loop ended: by the limit, by a failed
  // write or by a failed look-ahead. A null current means the walk reached its end.
  if (current != nullptr) {
    // The next begin starts at the sample that was not written (the look-ahead at the limit, or
    // the sample whose write failed), whatever numbers the filter or the history skipped around it.
    it->currentSn = restartSn;
    PRESWriterHistoryQueryIterator_stepBack(it);
    *hasMoreSamples = 1;
  }
  // Tested after the restart position is stored, so the failed slice resumes at its unwritten
  // sample and does not repeat those written before it. *failReason is still the error set at the
  // start.
  if (lookAheadFailed) return 0;
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}

// Gives each active query, from the front of the list and up to the writer's limit, one slice of
// the period's sample budget. Finished queries leave the list, unfinished ones keep their place,
// and *reschedule tells the caller whether another pass is needed.
int PRESPsWriter_publishActiveTopicQueries(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                           int32_t *failReason, int *reschedule, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_publishActiveTopicQueries";
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  if (reschedule != nullptr) *reschedule = 0;
  PRES_precondition(SUB, METHOD,
                    writerCursor == nullptr || rwWriter == nullptr || reschedule == nullptr || worker == nullptr,
                    "writerCursor == ((void *)0) || rwWriter == ((void *)0) || reschedule == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  const int32_t maxQueries = rwWriter->_writerResourceLimits.maxActiveTopicQueries;
  const int32_t active = rwWriter->_activeTopicQueryList._size;
  // The number of queries that share this pass. With 10 active and a limit of 4 it is 4; with a
  // limit of -1, which means none, it is 10.
  const int32_t passSize = maxQueries > 0 && active > maxQueries ? maxQueries : active;
  if (passSize == 0) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
    return 1;
  }
  // A negative number of samples per period means no limit and leaves perQuery at -1, the value
  // PRESPsWriter_publishActiveTopicQuery takes as unlimited.
  const int32_t perPeriod = rwWriter->_topicQueryDispatch.samplesPerPeriod;
  int32_t perQuery = -1;
  if (perPeriod >= 0) {
    // The budget is split evenly and rounded down: 100 samples for 3 queries give 33 each. With 2
    // samples for 4 queries the division gives 0, which would let no query advance, so each gets 1
    // and the pass may write 4.
    perQuery = perPeriod / passSize;
    if (perQuery == 0) perQuery = 1;
  }
  // A query whose slice fails keeps its place and is tried again in the next pass; the pass goes
  // on with the other queries and asks for that next pass.
  bool failed = false;
  int32_t lastFailReason = PRES_RETCODE_ERROR;
  int32_t i = 0;
  // The loop header does not advance tq, because a finished query is removed inside the body and
  // its link cannot be followed afterwards. Each branch sets the next query itself.
  for (PRESPsWriterActiveTopicQuery *tq = firstQuery(rwWriter); tq != nullptr && (i < maxQueries || maxQueries < 0);
       ++i) {
    int32_t written = 0;
    int hasMore = 0;
    int32_t fr = PRES_RETCODE_ERROR;
    if (!PRESPsWriter_publishActiveTopicQuery(writerCursor, rwWriter, &fr, &written, &hasMore, tq, perQuery,
                                              worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "publish active topic queries");
      failed = true;
      // When several queries fail, the reason of the last one is reported.
      lastFailReason = fr;
      *reschedule = 1;
      tq = nextQuery(tq);
      continue;
    }
    if (!hasMore) {
      // Returns the query that followed the removed one, which keeps the walk going.
      tq = PRESPsWriter_finalizeTopicQuery(rwWriter, tq);
      // A pass that was filled to the limit may have left queries waiting behind it. With 5 active
      // and a limit of 2, both can finish while 3 have not been served. With exactly 2 active this
      // asks for one pass too many, which finds the list empty and returns at once.
      if (active > 1 && passSize == maxQueries) *reschedule = 1;
    } else {
      *reschedule = 1;
      tq = nextQuery(tq);
    }
  }
  // Returns 0 even if other queries were published in the same pass; *reschedule is already 1, so
  // the failed ones get their next try.
  if (failed) {
    if (failReason != nullptr) *failReason = lastFailReason;
    return 0;
  }
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}

// Searches by GUID and drops the first match. An unknown GUID is no error: the result is 1 either
// way, which lets a cancel arrive after the query has finished.
int PRESPsWriter_cancelActiveTopicQuery(PRESPsServiceWriterRW *rwWriter, const MIGRtpsGuid *topicQueryGuid) {
  const char *const METHOD = "PRESPsWriter_cancelActiveTopicQuery";
  for (PRESPsWriterActiveTopicQuery *tq = firstQuery(rwWriter); tq != nullptr; tq = nextQuery(tq)) {
    if (MIGRtpsGuid_compare(&tq->topicQueryGuid, topicQueryGuid) == 0) {
      // The loop has to end after this, since its step would read the link of a query that has
      // just been finalized.
      PRESPsWriter_finalizeTopicQuery(rwWriter, tq);
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &ACTIVE_TOPIC_QUERY_CANCELLED);
      break;
    }
  }
  return 1;
}

namespace {

// What a begin has made so far, undone in reverse order when a later step fails: a query that is
// refused leaves neither its GUID, nor raised counts, nor an active query behind.
struct BeginAttempt {
  // The writer record, whose area must stay open for as long as the attempt may be undone.
  PRESPsServiceWriterRW *rw;
  // The pool buffer that serves as the key in the matched list. After a successful begin it stays
  // there; undo gives it back.
  MIGRtpsGuid *guidBuffer = nullptr;
  // Stays false when the GUID was already in the list. undo then returns this attempt's buffer but
  // leaves the entry of the earlier begin in place.
  bool guidInserted = false;
  PRESPsWriterActiveTopicQuery *added = nullptr;
  bool statusRaised = false;
  // A copy of the whole status, so that undo restores the handle and the change counts together
  // with the totals.
  PRESServiceRequestAcceptedStatus savedStatus{};

  // Each step is undone only if its mark is set, so it can be called after any failure. A
  // successful begin simply does not call it, and there is no destructor that would.
  void undo() {
    if (statusRaised) rw->statuses.serviceRequestAccepted = savedStatus;
    if (added != nullptr) PRESPsWriter_finalizeTopicQuery(rw, added);
    if (guidInserted) {
      // The removal looks the node up by the GUID in guidBuffer, so it has to come before the
      // buffer goes back to the pool.
      REDASkiplistNode *node = REDASkiplist_removeNodeEA(rw->_matchedTopicQueryList, guidBuffer);
      if (node != nullptr) REDASkiplist_freeNode(rw->_matchedTopicQueryList, node);
    }
    if (guidBuffer != nullptr) REDAFastBufferPool_returnBuffer(rw->_matchedTopicQueryGuidBufferPool, guidBuffer);
  }
};

// The steps of a begin after the area is open; 1 when the query is accepted (or, for a writer
// that cannot take it, ignored).
int beginOnOpenWriter(PRESPsServiceWriterRW *rw, int *failReason, const PRESTopicQuerySelection *dataSelection,
                      const MIGRtpsGuid *topicQueryGuid, const PRESInstanceHandle *directedReaderHandle,
                      const PRESInstanceHandle *topicQueryInstanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_beginTopicQueryPublication";
  if (!PRESPsServiceWriterRW_isEnabled(rw)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_ALREADY_DESTROYED_s,
                PRES_PS_WRITER_TABLE_NAME);
    *failReason = PRES_RETCODE_OK;
    return 1;
  }
  if (rw->_topicQueryDispatch.enable == 0) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_ANY_s,
                "ignoring TopicQuery for this DataWriter because it doesn't enable them");
    *failReason = PRES_RETCODE_OK;
    return 1;
  }
  PRESPsService *service = serviceOf(rw);
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rw->_matchedTopicQueryList == nullptr ||
                        rw->_matchedTopicQueryGuidBufferPool == nullptr,
                    "service == ((void *)0) || rwWriter->_matchedTopicQueryList == ((void *)0)", return 0);
  BeginAttempt a{rw};
  a.guidBuffer = static_cast<MIGRtpsGuid *>(REDAFastBufferPool_getBuffer(rw->_matchedTopicQueryGuidBufferPool));
  if (a.guidBuffer == nullptr) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_GET_FAILURE_s,
                "guid from buffer pool");
    return 0;
  }
  *a.guidBuffer = *topicQueryGuid;
  int alreadyExists = 0;
  // Inserts the GUID or finds the one already there, and tells which through alreadyExists. This
  // is what makes a repeated begin detectable, even for a writer that keeps no active query for
  // it.
  if (REDASkiplist_assertNodeEA(rw->_matchedTopicQueryList, &alreadyExists, a.guidBuffer, 0, 0) == nullptr) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEX_LOG_ANY_FAILURE_s,
                "assert matched TopicQuery");
    a.undo();
    return 0;
  }
  // A query is begun at most once per writer until it is cancelled.
  PRES_precondition(SUB, METHOD, alreadyExists != 0, "matchedTopicQueryAlreadyExists", a.undo(); return 0);
  // Marked only after the duplicate check, because from here on the entry belongs to this attempt.
  a.guidInserted = true;
  PRES_precondition(SUB, METHOD, rw->_groupTopicQueryDispatchEventGenerator == nullptr,
                    "rwWriter->_groupTopicQueryDispatchEventGenerator == ((void *)0)", a.undo(); return 0);

  // A writer with a history compiles the selection and queues the query before the acceptance is
  // counted and told, so that nothing is told of a query that is then refused.
  if (rw->_durability.kind != 0) {
    PRESContentFilterPolicy filter;
    PRESContentFilterPolicy_initialize(&filter);
    // A policy that was compiled but does not filter is refused as well, since the iterator would
    // then deliver samples nobody selected.
    if (!PRESPsWriter_createContentFilterPolicyFromTopicQuery(rw, failReason, &filter, dataSelection, worker) ||
        filter.doFilter == 0) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "content filter policy from topic query");
      *failReason = PRES_RETCODE_ERROR;
      a.undo();
      return 0;
    }
    if (!PRESPsWriter_addTopicQuery(rw, topicQueryGuid, &filter, directedReaderHandle, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "topic query iterator");
      // No query took the filter over, so it is released here. After a successful add the failure
      // paths rely on undo, which finalizes the whole query.
      PRESParticipant_finalizeContentFilteredTopicPolicy(&filter);
      *failReason = PRES_RETCODE_ERROR;
      a.undo();
      return 0;
    }
    a.added = reinterpret_cast<PRESPsWriterActiveTopicQuery *>(REDAInlineList_getLast(&rw->_activeTopicQueryList));
    const QEXEventGeneratorListenerStorage storage =
        PRESPsServiceEvent_toStorage(PRESPsServiceDispatchTopicQueriesEventStorage{rw->endpoint.selfReference, service});
    // The event carries the writer's reference and the service, not the query. It is not withdrawn
    // if a later step fails and undo removes the query.
    if (!PRESEventThread_postEvent(rw->_groupTopicQueryDispatchEventGenerator, &AT_ONCE, &AT_ONCE, &storage)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
      *failReason = PRES_RETCODE_ERROR;
      a.undo();
      return 0;
    }
  }

  PRESServiceRequestAcceptedStatus &status = rw->statuses.serviceRequestAccepted;
  // Copied before the first change below; status is a reference into the writer's record, so the
  // counts rise there directly.
  a.savedStatus = status;
  a.statusRaised = true;
  status.serviceId = 1;
  status.lastRequestHandle = *topicQueryInstanceHandle;
  ++status.totalCount;
  ++status.totalCountChange;
  ++status.currentCount;
  ++status.currentCountChange;
  // The event carries its own copy of the status, so that later changes to the writer's counts do
  // not alter what this event reports.
  auto *snapshot = static_cast<PRESServiceRequestAcceptedStatus *>(PRESPsService_getServiceRequestAcceptedBuffer(rw));
  if (snapshot == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "status buffer");
    *failReason = PRES_RETCODE_OUT_OF_RESOURCES;
    a.undo();
    return 0;
  }
  *snapshot = status;
  QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
  const QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceRequestAcceptedEventStorage{rw->endpoint.selfReference, snapshot});
  // A service without a facade has no generator and is handled like a failed post.
  if (generator == nullptr ||
      !generator->postEvent(generator, &AT_ONCE, &AT_ONCE, &service->eventListeners.writerServiceRequestAccepted.base,
                            &storage, PRES_SERVICE_REQUEST_ACCEPTED_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    // No event was posted that could use the snapshot, so it goes back to the pool here. After a
    // successful post it is left to the event.
    REDAFastBufferPool_returnBuffer(rw->_serviceRequestAcceptedHandleBufferPool, snapshot);
    *failReason = PRES_RETCODE_ERROR;
    a.undo();
    return 0;
  }
  *failReason = PRES_RETCODE_OK;
  return 1;
}

}  // namespace

// Works on the area the caller passes, or opens the cursor's own when rwWriter is null. A writer
// that is not enabled or has topic queries switched off ignores the query, and this counts as
// success.
int PRESPsWriter_beginTopicQueryPublication(REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter, int *failReason,
                                            const PRESTopicQuerySelection *dataSelection,
                                            const MIGRtpsGuid *topicQueryGuid,
                                            const PRESInstanceHandle *directedReaderHandle,
                                            const PRESInstanceHandle *topicQueryInstanceHandle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_beginTopicQueryPublication";
  // Stands in when the caller wants no reason, so that beginOnOpenWriter can write through the
  // pointer without testing it.
  int localFailReason = PRES_RETCODE_ERROR;
  int *fr = failReason != nullptr ? failReason : &localFailReason;
  *fr = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    writerCursor == nullptr || dataSelection == nullptr || topicQueryGuid == nullptr ||
                        directedReaderHandle == nullptr || topicQueryInstanceHandle == nullptr || worker == nullptr,
                    "writerCursor == ((void *)0) || dataSelection == ((void *)0) || topicQueryGuid == ((void *)0) "
                    "|| directedReaderHandle == ((void *)0) || topicQueryInstanceHandle == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceWriterRW *rw = rwWriter;
  const bool opened = rw == nullptr;
  if (opened) {
    rw = static_cast<PRESPsServiceWriterRW *>(REDACursor_modifyReadWriteArea(writerCursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "current writer");
      return 0;
    }
  }
  const int ok = beginOnOpenWriter(rw, fr, dataSelection, topicQueryGuid, directedReaderHandle,
                                   topicQueryInstanceHandle, worker);
  // The steps live in a separate function so that each of its returns comes back here and an area
  // opened above is closed exactly once. An area passed by the caller stays open.
  if (opened) REDACursor_finishReadWriteArea(writerCursor);
  return ok && *fr == PRES_RETCODE_OK ? 1 : 0;
}
