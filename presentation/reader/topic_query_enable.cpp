// Enabling a data reader's topic queries: each gets a sample store of its own, made like the
// reader's, with a remote-writer queue for every writer the reader is matched with on the writer's
// topic-query channel; then the function interface announces it. The remote-writer queues of a
// topic query's store are listed on those match records, and come off them again when the store
// goes (a failed enable or the topic query's deletion).
#include <cstring>

#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/reader_queue_creation.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "protocol/be_reader_service.h"
#include "protocol/reader_statistics.h"
#include "protocol/sr_reader_service.h"

namespace {

// Gives a topic query its own sample store and takes it away again. Enabling creates the store,
// puts its info on the reader's queue list, walks the reader's topic-query match records to add
// one remote-writer queue per matched writer, and finally calls the function interface's enabler.
// Both the cleanup of a failed enable and the deletion of a query walk the same match records to
// take those queues off, and only then delete the store. The store is a reader queue for an
// unkeyed reader and a collator for a keyed one, so most steps exist in two forms that must stay
// in step.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t NAME_LENGTH_MAX = 255;  // with its terminating zero
// One mask word followed by one word per query-condition index, the layout in which the stores
// report their query states.
constexpr int32_t STATE_WORDS = 1 + PRES_QUERY_CONDITION_STATE_COUNT;
// What the stores answer when they decline a writer's queue: the writer is left out.
constexpr int QUEUE_SKIP_REASON = 2;
// The two kinds of store number this answer differently, so a reason must be compared with the
// constant of the store that gave it.
constexpr int COLLATOR_SKIP_REASON = 3;

const char *const MATCH_TABLE = "pres reader matching remote writer";
const char *const REMOTE_WRITER_TABLE = "pres psRemoteWriter";

void setFailReason(int *failReason, int32_t value) {
  if (failReason != nullptr) *failReason = value;
}

// The reader's own object id, which serves both to tell its kind and to pick its match records.
uint32_t objectIdOf(const PRESPsServiceReaderRW *rw) { return rw->_endpoint->_parent.parent.guid.objectId; }

// Reads the time once per operation, so that every queue handled in one walk gets the same two
// values. Without a clock both stay zero.
void readClocks(PRESPsService *service, QEXNtpTime *now, QEXNtpTime *timestamp) {
  *now = QEXNtpTime{};
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, now);
  *timestamp = *now;
  // The timestamp differs from now only when a separate reception clock is set. When both pointers
  // name the same clock it is not read twice, so the two values are exactly equal.
  if (service->_receptionClock != nullptr && service->_receptionClock != service->_clock) {
    service->_receptionClock->getTime(service->_receptionClock, timestamp);
  }
}

// The store a remote-writer queue node of a match record belongs to. Both stores' match nodes
// are {list node, owning queue}.
const void *storeOfNode(REDAInlineListNode *node, bool unkeyed) {
  // The collator's node type serves for both kinds here, which holds only while both nodes keep
  // the same layout. A node without an owner belongs to no store.
  void *queue = reinterpret_cast<PRESCstReaderCollatorListNode *>(node)->owner;
  if (queue == nullptr) return nullptr;
  if (unkeyed) {
    // The owner pointer carries no type, so unkeyed must come from the reader whose match record
    // lists the node; the wrong flag would read the queue as the other type.
    return PRESPsReaderQueueRemoteWriterQueue_getReaderQueue(static_cast<PRESPsReaderQueueRemoteWriterQueue *>(queue));
  }
  return PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(
      static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(queue));
}

// Calls visit(matchKey, ro, rw) for every topic-query match record of the reader, its area open
// for change. A record whose key or read-only area cannot be read is logged and skipped; an area
// that cannot be opened for change ends the walk. visit answers false to end it with failure.
template <typename Visit>
bool forEachTopicQueryMatch(PRESPsService *service, uint32_t readerObjectId, const char *method, REDAWorker *worker,
                            Visit visit) {
  PRESPsServiceCursors cursors(worker, method);
  // The walk uses a cursor of its own, so visit is free to move other cursors, as the queue
  // creation does with the remote-writer table.
  REDACursor *cursor = cursors.start(service->tables.readerMatchCursor[0], MATCH_TABLE, true);
  if (cursor == nullptr) return false;
  REDACursor_gotoTop(cursor);
  while (REDACursor_gotoNext(cursor)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(cursor));
    if (key == nullptr) {
      PRES_logError(SUB, method, &PRESLog_GET_KEY_FAILURE_s, MATCH_TABLE);
      continue;
    }
    // The table holds the matches of all readers, so each walk passes over every record and picks
    // this reader's by object id.
    if (key->localObjectId != readerObjectId) continue;
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, method, &QEX_LOG_GET_FAILURE_s, MATCH_TABLE);
      continue;
    }
    // Ordinary matches of the same reader are passed over; only those made for the topic-query
    // channel carry queues of topic-query stores.
    if (!ro->topicQuerySession) continue;
    auto *rw = static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, MATCH_TABLE);
      return false;
    }
    // visit gets a copy of the key, which stays valid whatever happens to the cursor meanwhile.
    const PRESPsServiceMatchingKey matchKey = *key;
    const bool goOn = visit(matchKey, *ro, rw);
    // Finished before the answer is looked at, so that a visit ending the walk does not leave the
    // match record open.
    REDACursor_finishReadWriteArea(cursor);
    if (!goOn) return false;
  }
  return true;
}

// Takes every remote-writer queue of the store off the reader's topic-query match records and
// gives it back to the store. The states the returns report are dropped.
bool returnStoreQueuesFromMatches(PRESPsService *service, PRESPsServiceReaderRW *rwReader, const void *store,
                                  const char *method, REDAWorker *worker) {
  // The kind is the same for all stores of one reader, so it is settled once for the whole walk.
  const bool unkeyed = PRESPsReader_isUnkeyedKind(objectIdOf(rwReader));
  QEXNtpTime now{};
  QEXNtpTime timestamp{};
  readClocks(service, &now, &timestamp);
  return forEachTopicQueryMatch(
      service, objectIdOf(rwReader), method, worker,
      [&](const PRESPsServiceMatchingKey &, const PRESPsServiceRrwRO &, PRESPsServiceRrwRW *match) {
        // A record that is not matched is passed over and the walk goes on.
        if (!match->_isMatched) return true;
        REDAInlineListNode *node = REDAInlineList_getFirst(&match->_remoteWriterQueueList);
        while (node != nullptr) {
          // Read before the node is taken off and its queue returned, after which the link can no
          // longer be relied on.
          REDAInlineListNode *next = node->next;
          // One match record can list queues of several topic queries, so only those whose owning
          // store has this very address are taken; the rest stay listed.
          if (storeOfNode(node, unkeyed) == store) {
            void *queue = reinterpret_cast<PRESCstReaderCollatorListNode *>(node)->owner;
            // The node goes off the match record's list before its queue is returned, because it
            // is reached through that queue's memory in the store.
            REDAInlineList_removeNodeEA(&match->_remoteWriterQueueList, node);
            // The returns need somewhere to report the states. Deletion recomputes the reader's
            // conditions after the walk, so nothing is lost by dropping them.
            uint32_t readState = 0;
            uint32_t queryState[STATE_WORDS] = {};
            if (unkeyed) {
              PRESPsReaderQueue_returnRemoteWriterQueue(
                  static_cast<PRESPsReaderQueue *>(const_cast<void *>(store)),
                  static_cast<PRESPsReaderQueueRemoteWriterQueue *>(queue), &readState, queryState, &timestamp, &now);
            } else {
              PRESCstReaderCollator_returnRemoteWriterQueue(
                  static_cast<PRESCstReaderCollator *>(const_cast<void *>(store)),
                  static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(queue), &readState, queryState, &timestamp,
                  &now, 1);
            }
          }
          node = next;
        }
        return true;
      });
}

// The topic query's store leaves the reader's topic-query queue list and is deleted.
void deleteStore(PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery) {
  PRESTopicQueryQueueInfo *info = nullptr;
  if (topicQuery->queue != nullptr) {
    info = PRESPsReaderQueue_getTopicQueryQueueInfo(topicQuery->queue);
  } else if (topicQuery->collator != nullptr) {
    info = PRESCstReaderCollator_getTopicQueryQueueInfo(topicQuery->collator);
  }
  REDAInlineList *list = PRESPsReader_getTopicQueryQueueListEA(rwReader);
  // The info is obtained from the store, so it must leave the list before the store is deleted.
  // The check of its list lets a store that was never listed pass through here too.
  if (info != nullptr && info->node.inlineList == list) REDAInlineList_removeNodeEA(list, &info->node);
  if (topicQuery->queue != nullptr) PRESPsReaderQueue_delete(topicQuery->queue);
  if (topicQuery->collator != nullptr) PRESCstReaderCollator_delete(topicQuery->collator);
  // With both pointers null PRESTopicQuery_getQueue answers null again, so the query can be
  // enabled anew after a failure.
  topicQuery->queue = nullptr;
  topicQuery->collator = nullptr;
}

// The last committed sequence number of the writer, as the reader's protocol reports it.
bool lastCommittedSn(PRESPsService *service, const PRESPsServiceReaderRW *rwReader, const MIGRtpsGuid &writer,
                     REDASequenceNumber *sn, const char *method, REDAWorker *worker) {
  COMMENDMatchedPublicationStatistics stats{};
  // Stays 0 when the matching reader service is absent, which is then reported as a failure like a
  // refused request.
  int ok = 0;
  // A reliable and a best-effort reader are known to different protocol services, each by its own
  // weak reference, so the choice must follow the reader's reliability.
  if (rwReader->_isReliable) {
    if (service->_srReaderService != nullptr) {
      COMMENDReaderService *sr = &service->_srReaderService->methods;
      ok = sr->getMatchedPublicationStatistics(sr, &stats, &writer, &rwReader->_srRtpsReaderWR, 0, worker);
    }
    if (!ok) PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "srr getMatchedPublicationStatistics");
  } else {
    if (service->_beReaderService != nullptr) {
      COMMENDReaderService *be = &service->_beReaderService->methods;
      ok = be->getMatchedPublicationStatistics(be, &stats, &writer, &rwReader->_beRtpsReaderWR, 0, worker);
    }
    if (!ok) PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "_ber getMatchedPublicationStatistics");
  }
  // On failure sn keeps its old value; the caller must look at the result before using it.
  if (ok) *sn = stats.last_committed_sample_sequence_number;
  return ok != 0;
}

}  // namespace

REDAInlineList *PRESPsReader_getTopicQueryQueueListEA(PRESPsServiceReaderRW *rwReader) {
  // The index is written only here; code that needs the list goes through this function, so
  // creation, deletion and cleanup work on the same one.
  return &rwReader->carriedLists[2];
}

// Runs once the query has its store. A false result can leave queues on some match records
// already, so the caller has to undo the walk before it deletes the store, as the enabling
// function does.
int PRESService_createTopicQueryRemoteWriterQueues(PRESPsService *service, uint32_t readerEntityId,
                                                   PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery,
                                                   REDAWorker *worker) {
  const char *const METHOD = "PRESService_createTopicQueryRemoteWriterQueues";
  PRES_precondition(SUB, METHOD, service == nullptr || rwReader == nullptr || topicQuery == nullptr || worker == nullptr,
                    "service == (0) || rwReader == (0) || topicQuery == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, PRESTopicQuery_getQueue(topicQuery) == nullptr, "queue == ((void *)0)", return 0);
  QEXNtpTime now{};
  QEXNtpTime timestamp{};
  readClocks(service, &now, &timestamp);
  PRESPsServiceCursors cursors(worker, METHOD);
  // Kept for the whole walk and moved from writer to writer by the weak reference in each match
  // record.
  REDACursor *writerCursor = cursors.start(service->tables.remoteWriterCursor[0], REMOTE_WRITER_TABLE, false);
  if (writerCursor == nullptr) return 0;
  return forEachTopicQueryMatch(
      service, readerEntityId, METHOD, worker,
      [&](const PRESPsServiceMatchingKey &key, const PRESPsServiceRrwRO &ro, PRESPsServiceRrwRW *match) {
        if (!match->_isMatched) return true;
        if (!REDACursor_gotoWeakReference(writerCursor, nullptr, &ro.remoteWriterWR)) {
          PRES_logWarning(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, REMOTE_WRITER_TABLE);
          // The match record can outlive the writer's record. Answering true goes on with the
          // other writers instead of failing the whole enable.
          return true;
        }
        const auto *writerRo = static_cast<const PRESPsServiceRemoteWriterRO *>(REDACursor_getReadOnlyArea(writerCursor));
        // A missing read-only area also yields null here, so the one check below covers both
        // areas.
        auto *writerRw = static_cast<PRESPsServiceRemoteWriterRW *>(
            writerRo == nullptr ? nullptr : REDACursor_modifyReadWriteArea(writerCursor, nullptr));
        if (writerRw == nullptr) {
          PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, REMOTE_WRITER_TABLE);
          return false;
        }
        bool ok = true;
        const PRESLifespanQosPolicy lifespan = {writerRw->lifespanQosPolicy};
        int failReason = 0;
        REDASequenceNumber lastAppProcessedSn{};
        REDAInlineListNode *node = nullptr;
        PRESPsReaderQueueRemoteWriterQueue *queueOfQueue = nullptr;
        PRESCstReaderCollatorRemoteWriterQueue *queueOfCollator = nullptr;
        if (topicQuery->queue != nullptr) {
          // The writer's identity, its virtual GUIDs and its policies come from the remote
          // writer's record, so the queue is set up for this writer and not from the reader's own
          // values.
          queueOfQueue = PRESPsReaderQueue_getRemoteWriterQueue(
              topicQuery->queue, &failReason, &lastAppProcessedSn, &key.remoteGuid, &writerRo->virtualGuid,
              &writerRo->groupVirtualGuid, &lifespan, nullptr, &writerRo->serviceQosPolicy, nullptr,
              &writerRo->presentationQosPolicy, &writerRw->propertyQosPolicy, 1);
          // The node is the store's own; the match record's list only links it and does not own
          // it.
          if (queueOfQueue != nullptr) node = PRESPsReaderQueue_getRemoteWriterQueueNode(topicQuery->queue, queueOfQueue);
        } else {
          queueOfCollator = PRESCstReaderCollator_getRemoteWriterQueue(
              topicQuery->collator, &failReason, &lastAppProcessedSn, &key.remoteGuid, &writerRo->virtualGuid,
              &writerRo->groupVirtualGuid, &lifespan, nullptr, &writerRo->serviceQosPolicy, nullptr,
              &writerRo->presentationQosPolicy, &writerRw->propertyQosPolicy, 1);
          if (queueOfCollator != nullptr) {
            node = &PRESCstReaderCollator_getRemoteWriterQueueNode(topicQuery->collator, queueOfCollator)->node;
          }
        }
        if (node == nullptr) {
          // For an unkeyed reader, reason 2 leaves the writer out with a warning, while reason 3
          // is an error and ends the walk. For a keyed reader it is reason 3 that leaves the
          // writer out.
          const int skip = topicQuery->queue != nullptr ? QUEUE_SKIP_REASON : COLLATOR_SKIP_REASON;
          if (failReason == skip) {
            PRES_logWarning(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remoteWriterQueue");
          } else {
            PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remoteWriterQueue");
            ok = false;
          }
        } else {
          REDASequenceNumber firstRelevantSn{};
          // The new queue starts empty while the reader's protocol may be well ahead, so the
          // starting point is taken from the protocol's statistics. If they cannot be read, the
          // queue stays unlisted and the walk fails.
          ok = lastCommittedSn(service, rwReader, key.remoteGuid, &firstRelevantSn, METHOD, worker);
          if (ok) {
            // Turns the last committed number into the first one still to come: with 41 committed,
            // the commit below is given 42.
            REDASequenceNumber_plusplus(&firstRelevantSn);
            // The commit reports losses, rejections and states through these; they are required as
            // outputs and not used afterwards.
            int32_t lostCount = 0, lostReason = 0, rejectedCount = 0, rejectedReason = 0;
            PRESTypePluginInstanceHandle rejectedKeyHash{};
            uint32_t readState = 0;
            uint32_t queryState[STATE_WORDS] = {};
            if (queueOfQueue != nullptr) {
              PRESPsReaderQueue_commitData(topicQuery->queue, &lostCount, &lostReason, &rejectedCount,
                                           &rejectedReason, queueOfQueue, &firstRelevantSn, -1, &timestamp, &now,
                                           &readState, queryState, worker);
            } else {
              PRESCstReaderCollator_commitData(topicQuery->collator, &lostCount, &lostReason, &rejectedCount,
                                               &rejectedReason, &rejectedKeyHash, queueOfCollator, &firstRelevantSn,
                                               -1, &timestamp, &now, &readState, queryState, worker);
            }
            // Listed only after the commit. From here on the walk that returns queues can find
            // this one, which is how it gets off the record before the store goes.
            REDAInlineList_addNodeToBackEA(&match->_remoteWriterQueueList, node);
          }
        }
        // The writer's record was opened for change above, so it is finished whether the queue was
        // made, declined or failed.
        REDACursor_finishReadWriteArea(writerCursor);
        return ok;
      });
}

// The order matters: the store must exist before the writers' queues, and the queues before the
// announcement, since samples answering the query need a place to go. Failures after the store was
// created share one cleanup at the end, which leaves the query as it was before the call.
int PRESPsService_enableTopicQueryWithCursor(PRESPsService *service, int *failReason, PRESTopicQuery *topicQuery,
                                             REDACursor *readerCursor, PRESPsServiceReaderRW *rwReader,
                                             REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableTopicQueryWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, METHOD,
                    service == nullptr || topicQuery == nullptr || readerCursor == nullptr || rwReader == nullptr ||
                        worker == nullptr,
                    "service == (0) || topicQuery == (0) || readerCursor == (0) || rwReader == (0) || worker == (0)",
                    return 0);
  // Refused before anything is created, so there is nothing to undo.
  if (PRESPsReader_isBeingDestroyed(rwReader->_endpoint)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, "pres psReader");
    return 0;
  }
  if (PRESTopicQuery_getQueue(topicQuery) != nullptr) {
    // Enabled already (directly, then again with its reader): a second store would orphan the first.
    setFailReason(failReason, PRES_RETCODE_OK);
    return 1;
  }
  const auto *roReader = static_cast<const PRESPsServiceReaderRO *>(REDACursor_getReadOnlyArea(readerCursor));
  if (roReader == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, "pres psReader");
    // The only failure given a reason other than the general error set at the start.
    setFailReason(failReason, PRES_RETCODE_BAD_PARAMETER);
    return 0;
  }
  // Each buffer is zero-filled and one byte longer than the length passed with it: 256 bytes
  // against 255. A copy that keeps to its limit therefore leaves a zero at the end.
  char topicName[NAME_LENGTH_MAX + 1] = {};
  char typeName[NAME_LENGTH_MAX + 1] = {};
  PRESPsReader *reader = rwReader->_endpoint;
  if (!PRESParticipant_copyStringsFromTopicType(service->_participant, topicName, NAME_LENGTH_MAX, typeName,
                                                NAME_LENGTH_MAX, nullptr, &reader->topicTypeWR, nullptr, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "topic and type name");
    return 0;
  }
  // The store comes back untyped. The query's own GUID goes in with the reader's two areas, so the
  // store is made from the reader's settings but for this query.
  void *store = PRESPsService_createReaderQueue(service, nullptr, &topicQuery->guid, nullptr, roReader, rwReader, topicName,
                                                typeName, worker);
  if (store == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "Reader queue");
    return 0;
  }
  PRESTopicQueryQueueInfo *info = nullptr;
  // The cast has to follow the reader's kind, by the same test that the return walk uses to
  // interpret the nodes; the other pointer stays null.
  if (PRESPsReader_isUnkeyedKind(objectIdOf(rwReader))) {
    topicQuery->queue = static_cast<PRESPsReaderQueue *>(store);
    info = PRESPsReaderQueue_getTopicQueryQueueInfo(topicQuery->queue);
  } else {
    topicQuery->collator = static_cast<PRESCstReaderCollator *>(store);
    info = PRESCstReaderCollator_getTopicQueryQueueInfo(topicQuery->collator);
  }
  // Listed before the writers' queues are made; deleteStore takes it off again if a later step
  // fails.
  if (info != nullptr) REDAInlineList_addNodeToBackEA(PRESPsReader_getTopicQueryQueueListEA(rwReader), &info->node);

  bool ok = true;
  // Each step runs only if the one before it succeeded, so the function interface is not told of a
  // query whose queues are incomplete.
  if (!PRESService_createTopicQueryRemoteWriterQueues(service, objectIdOf(rwReader), rwReader, topicQuery, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "create remoteWriterQueue");
    ok = false;
  } else if (!REDACursor_unfreezeReadWriteArea(readerCursor)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unfreeze pres psReader");
    ok = false;
  } else {
    const PRESPsServiceTopicQueryListenerEnabler &enabler = service->hooks.topicQueryListenerEnabler;
    // Without an enabler there is no one to tell, and the enable succeeds. The enabler recognises
    // the query by its user object, which therefore has to be set before enabling if the enabler
    // needs it.
    if (enabler.enable != nullptr && !enabler.enable(enabler.parameter, topicQuery->userObject, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "enable listener notification");
      ok = false;
    }
  }
  if (!ok) {
    // The match records may already list queues of this store: they come off before it goes.
    returnStoreQueuesFromMatches(service, rwReader, store, METHOD, worker);
    // Also clears the store pointers. The fail reason is still the general error set at the start.
    deleteStore(rwReader, topicQuery);
    return 0;
  }
  // Set last, so the walks over enabled queries do not show this one while its store is still
  // being set up or when a step failed.
  topicQuery->enabled = 1;
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsService_enableAllTopicQueriesWithCursor(PRESPsService *service, int *failReason, REDACursor *readerCursor,
                                                  PRESPsServiceReaderRW *rwReader, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_enableAllTopicQueriesWithCursor";
  setFailReason(failReason, PRES_RETCODE_ERROR);
  // Only the record is needed to reach the list; the other arguments are checked by the call made
  // for each query. A reader without topic queries therefore succeeds at once.
  PRES_precondition(SUB, METHOD, rwReader == nullptr, "rwReader == (0)", return 0);
  for (PRESTopicQuery *q = rwReader->_topicQueryList; q != nullptr; q = PRESTopicQuery_getNextTopicQuery(q)) {
    // On a failure the queries before this one stay enabled. Calling again is harmless to them,
    // because a query that already has a store is answered with OK and left alone. The reason set
    // by the failing query is passed on.
    if (!PRESPsService_enableTopicQueryWithCursor(service, failReason, q, readerCursor, rwReader, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "topic query");
      return 0;
    }
  }
  setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

// Opens the reader's record itself, so it is for callers that do not hold it; a caller with the
// cursor at hand uses the WithCursor form. The detailed reason stays here, and only success or
// failure is returned.
int PRESTopicQuery_enable(PRESTopicQuery *self, REDAWorker *worker) {
  const char *const METHOD = "PRESTopicQuery_enable";
  PRES_precondition(SUB, METHOD, self == nullptr || self->reader == nullptr || worker == nullptr,
                    "self == (0) || reader == (0) || worker == (0)", return 0);
  PRESPsReader *reader = self->reader;
  auto *service = reinterpret_cast<PRESPsService *>(reader->_parent.service);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw =
      PRESPsReader_openRecord(cursors, reader, PRES_PS_SERVICE_READER_CURSOR_TOPIC_QUERY, true, METHOD, &cursor);
  if (rw == nullptr) return 0;
  int failReason = PRES_RETCODE_ERROR;
  const int ok = PRESPsService_enableTopicQueryWithCursor(service, &failReason, self, cursor, rw, worker);
  if (!ok) PRES_logError(SUB, METHOD, &QEX_LOG_ENABLE_FAILURE_s, "topic query");
  // Finished after both outcomes, once the reason for a failure has been logged.
  REDACursor_finishReadWriteArea(cursor);
  return ok;
}

int PRESPsService_returnTopicQueryRemoteWriterQueues(PRESPsService *service, PRESPsServiceReaderRW *rwReader,
                                                     PRESTopicQuery *topicQuery, REDAWorker *worker) {
  // The walk recognises queues by the store's address, so this must be called while the query
  // still has its store pointer. Messages are logged under the deletion's name.
  return returnStoreQueuesFromMatches(service, rwReader, PRESTopicQuery_getQueue(topicQuery),
                                      "PRESPsService_deleteTopicQueryWithCursor", worker)
             ? 1
             : 0;
}

void PRESPsService_deleteTopicQueryStore(PRESPsServiceReaderRW *rwReader, PRESTopicQuery *topicQuery) {
  // Frees the store at once, so the caller must first have taken its queues off the match records
  // and made sure that no samples are on loan.
  deleteStore(rwReader, topicQuery);
}
