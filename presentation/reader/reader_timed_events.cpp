// The application-acknowledgement send and the retried commit of a reader.
#include "presentation/reader/reader_timed_events.h"

#include <cstring>

#include "containers/cursor.h"
#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/reader/topic_query.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/match_record.h"
#include "protocol/sr_reader_service.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int MATCH_CURSOR = 1;

// The acknowledgement one entry of a store's acknowledged-remote-writer list owes.
bool ackedEntryOf(REDAInlineListNode *node, bool unkeyed, const MIGRtpsGuid **guid, MIGRtpsAppAck *appAck) {
  if (unkeyed) {
    auto *queue = reinterpret_cast<PRESPsReaderQueueRemoteWriterQueue *>(node);
    *guid = PRESPsReaderQueueRemoteWriterQueue_getWriterGuid(queue);
    return *guid != nullptr && PRESPsReaderQueueRemoteWriterQueue_getAcknowledgementState(queue, appAck) != 0;
  }
  auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(
      reinterpret_cast<PRESCstReaderCollatorListNode *>(node)->owner);
  if (queue == nullptr) return false;
  *guid = &queue->writerGuid;
  *appAck = queue->acknowledgementState;
  return true;
}

// One retried commit of a queue of the pair into the store's committal record, reported; the
// pair's historical data accounted. rejectedAgain is set when the commit was refused again for
// the samples-per-instance limit. False when the event must end.
bool retryQueue(PRESPsService *service, PRESCstReaderCollator *store, bool exempt,
                PRESCstReaderCollatorRemoteWriterQueue *queue, const QEXNtpTime &localTimestamp,
                const QEXNtpTime &now, bool *rejectedAgain, const char *method, REDAWorker *worker) {
  PRESCstReaderCollatorRemoteWriterQueue_resetRetryCommittal(queue);
  static const REDASequenceNumber UNKNOWN_SN = {-1, 0xFFFFFFFFu};
  PRESReaderQueueStoreOutputs out;
  out.dataAvailable = PRESCstReaderCollator_commitData(store, &out.lostCount, &out.lostReason, &out.rejectedCount,
                                                       &out.rejectedReason, &out.keyHash, queue, &UNKNOWN_SN, -1,
                                                       &localTimestamp, &now, &out.readState, out.queryState,
                                                       worker) != 0;
  if (out.rejectedCount != 0 && out.rejectedReason == PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT) {
    *rejectedAgain = true;
  }
  PRESReaderQueueComittalInfo *ci = PRESCstReaderCollator_getCommittalInfo(store);
  REDAInlineList *list = PRESCstReaderCollator_getCommittalInfoList(store);
  out.into(ci, true);
  if (REDAInlineList_getFirst(list) == nullptr) {
    REDAInlineListNode_init(&ci->node);
    REDAInlineList_addNodeToBackEA(list, &ci->node);
  }
  if (!PRESPsService_readerNotifyOfReaderQueueChanges(service, list, nullptr, &now, &localTimestamp, 1,
                                                      exempt ? 1 : 0, worker)) {
    PRES_logError(SUB, method, &PRESLog_ANY_FAILURE_s, "notify reader queue changes");
    return false;
  }
  return true;
}
}  // namespace

void PRESPsService_initReaderTimedEvents(PRESPsService *service) {
  service->eventListeners.readerAppAckSend.base.onEvent = &PRESPsService_onReaderAppAckSendEvent;
  service->eventListeners.readerRetryCommit.base.onEvent = &PRESPsService_onReaderRetryCommitEvent;
}

int32_t PRESPsService_onReaderAppAckSendEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                              QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                              const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                              REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onReaderAppAckSendEvent";
  PRESPsService *service = PRESPsServiceEvent_getEnabledService(listener, newTime, newSnooze, now, time, snooze,
                                                                storage, worker, METHOD);
  if (service == nullptr) return 0;
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceReaderAppAckSendEventStorage>(storage);
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_READER, event.readerWR, METHOD, worker);
  PRESPsServiceReaderRW *reader = endpoint.reader();
  if (reader == nullptr || !endpoint.enabled()) return 0;
  if (reader->_ackMode == PRES_PROTOCOL_ACKNOWLEDGMENT_MODE) {
    PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "acknowledgment mode is protocol");
    return 0;
  }
  const bool unkeyed = PRESPsReader_isUnkeyedKind(reader->endpoint._parent.parent.guid.objectId);
  REDAInlineList *list = nullptr;
  if (unkeyed) {
    if (reader->_queue != nullptr) list = PRESPsReaderQueue_getAckedRemoteWriterList(reader->_queue);
  } else if (reader->_collator != nullptr) {
    list = PRESCstReaderCollator_getAckedRemoteWriterList(reader->_collator);
  }
  if (list == nullptr) return 0;
  COMMENDReaderService *sr = service->_srReaderService != nullptr ? &service->_srReaderService->methods : nullptr;
  // Every entry leaves the list, sent or not: the periodic APP_ACK repeats what a failed send lost.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = REDAInlineList_getFirst(list)) {
    const MIGRtpsGuid *guid = nullptr;
    MIGRtpsAppAck appAck{};
    int32_t failReason = 0;
    if (sr == nullptr || sr->sendAppAck == nullptr || !ackedEntryOf(n, unkeyed, &guid, &appAck) ||
        !sr->sendAppAck(sr, &failReason, &reader->_srRtpsReaderWR, guid, &appAck, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "send acknowledgment");
    }
    REDAInlineList_removeNodeEA(list, n);
  }
  return 0;
}

int32_t PRESPsService_onReaderRetryCommitEvent(QEXEventGeneratorListener *listener, QEXNtpTime * /*newTime*/,
                                               QEXNtpTime * /*newSnooze*/, const QEXNtpTime *now,
                                               const QEXNtpTime * /*time*/, const QEXNtpTime * /*snooze*/,
                                               QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_onReaderRetryCommitEvent";
  PRESPsService *service = listener != nullptr ? PRESPsServiceEventListener_getService(listener) : nullptr;
  PRES_precondition(SUB, METHOD, listener == nullptr || storage == nullptr || worker == nullptr || now == nullptr ||
                                     service == nullptr,
                    "listener == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)", return 0);
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceReaderRetryCommitEventStorage>(storage);
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_READER, event.readerWR, METHOD, worker,
                                      QEXLog_LEVEL_ERROR);
  PRESPsServiceReaderRW *reader = endpoint.reader();
  if (reader == nullptr) return 0;
  if (!endpoint.enabled()) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_READER_TABLE_NAME);
    return 0;
  }
  // The store: the reader's own collator, or the named topic query's.
  static const PRESOctetGuid NO_TOPIC_QUERY{};
  const bool ownStore = std::memcmp(&event.topicQueryGuid, &NO_TOPIC_QUERY, sizeof NO_TOPIC_QUERY) == 0;
  PRESCstReaderCollator *store = nullptr;
  if (ownStore) {
    store = reader->_collator;
  } else {
    PRESTopicQuery *topicQuery = PRESPsReader_findTopicQuery(reader, &event.topicQueryGuid);
    if (topicQuery == nullptr) {
      PRES_logWarning(SUB, METHOD, &QEX_LOG_ALREADY_DESTROYED_s, "TopicQuery");
      return 0;
    }
    store = static_cast<PRESCstReaderCollator *>(PRESTopicQuery_getQueue(topicQuery));
  }
  const uint32_t readerObjectId = reader->endpoint._parent.parent.guid.objectId;
  if (PRESPsReader_isUnkeyedKind(readerObjectId) || store == nullptr) return 0;
  if (!PRESCstReaderCollator_getRetryCommitForRejectedSamples(store)) return 0;
  if (!endpoint.unfreeze()) return 0;
  const QEXNtpTime localTimestamp = PRESPsService_getReceptionTimestamp(service, now);

  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *match = cursors.start(service->tables.readerMatchCursor[MATCH_CURSOR], PRES_PS_READER_MATCH_TABLE_NAME,
                                    false);
  if (match == nullptr) return 0;
  bool keepRetry = false;
  REDACursor_gotoTop(match);
  while (REDACursor_gotoNext(match)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(match));
    if (key == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      return 0;
    }
    if (key->localObjectId != readerObjectId) continue;
    const auto *ro = static_cast<const PRESPsServiceRrwRO *>(REDACursor_getReadOnlyArea(match));
    auto *m = ro != nullptr ? static_cast<PRESPsServiceRrwRW *>(REDACursor_modifyReadWriteArea(match, nullptr))
                            : nullptr;
    if (m == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_READER_MATCH_TABLE_NAME);
      return 0;
    }
    bool ok = true;
    if (m->_isMatched && m->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(&m->_remoteWriterQueueList); ok && n != nullptr;
           n = n->next) {
        auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(
            reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner);
        if (PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(queue) != store ||
            !PRESCstReaderCollatorRemoteWriterQueue_getRetryCommittal(queue)) {
          continue;
        }
        ok = retryQueue(service, store, !ownStore, queue, localTimestamp, *now, &keepRetry, METHOD, worker) &&
             PRESPsService_accountHistoricalData(reader, nullptr, m, false, METHOD) != 0;
      }
    }
    REDACursor_finishReadWriteArea(match);
    if (!ok) return 0;
  }
  if (!keepRetry) PRESCstReaderCollator_resetRetryCommitForRejectedSamples(store);
  return 0;
}
