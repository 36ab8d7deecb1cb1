// Feeding a reader directly: application-made remote-writer queues and their samples, samples
// injected into the virtual readers, and the reliable reader's last received number.
#include "presentation/reader/reader_remote_writer_queues.h"

#include "containers/cursor.h"
#include "platform/log.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_queue_operations.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_record_access.h"
#include "presentation/reader/sample_info.h"
#include "presentation/service/core/callback_cursor_slots.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/values/worker_stat.h"
#include "protocol/sr_reader_service.h"

namespace {
// Serves calls that act on one reader's sample store from outside the normal receive path. Each
// call opens the reader's record through a worker cursor, then goes to the plain queue or the
// collator, whichever the reader's object id selects. The two calls that store a sample put the
// outcome into the store's committal record, enlist it, release the record's area and only then
// let the service notify, because the notification opens the same record through another cursor.
// The queue calls use the store alone. Setting the last received number leaves the store alone and
// asks the reliable protocol.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t NO_SUCH_QUEUE = 0x020D1014;

// The slots of the reader table's per-worker cursors: the plain operations take the reader's main
// one; adding to a queue keeps its own, because the notification that follows opens the record
// through another; an injected sample one of its own, so that a listener it calls may read or
// take, and so that it can be injected from inside any walk of the table.
constexpr int RECORD_CURSOR = PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN;
constexpr int LOCAL_SAMPLE_CURSOR = PRES_PS_SERVICE_ENDPOINT_CURSOR_LOOKUP;
constexpr int INJECTED_SAMPLE_CURSOR = PRES_PS_SERVICE_READER_CURSOR_INJECTED_SAMPLE;

// Compared with the lowest octet of the reader's object id, the rest being masked off: an id of
// 0x0000013D gives 0x3D and passes. Only these two kinds may take an injected sample.
constexpr uint32_t VIRTUAL_CST_READER_KIND = 0x3D;
constexpr uint32_t VIRTUAL_SUBSCRIPTION_KIND = 0x3C;

// The reader's parent holds its service under another pointer type, so the cast is gathered here
// for the calls below.
PRESPsService *serviceOf(PRESPsReader *reader) { return reinterpret_cast<PRESPsService *>(reader->_parent.service); }

// The reader's record opened through the worker's cursor of the slot, refused after "%s already
// destroyed" unless the reader is enabled.
bool unkeyed(const PRESPsServiceReaderRW *rw) { return PRESPsReader_isUnkeyedKind(rw->endpoint._parent.parent.guid.objectId); }

// Returned untyped because the two stores have different queue types. A caller must repeat the
// same unkeyed test before casting the result, or it would read one queue type as the other. Null
// means that the store has no queue for the writer.
void *findQueue(PRESPsServiceReaderRW *rw, const MIGRtpsGuid *guid) {
  if (unkeyed(rw)) return PRESPsReaderQueue_findRemoteWriterQueue(rw->_queue, guid);
  return PRESCstReaderCollator_findRemoteWriterQueue(rw->_collator, guid);
}

// Whether a match record's list links the queue.
bool heldByMatch(PRESPsServiceReaderRW *rw, void *queue) {
  // The plain store hands out the node itself, while the collator hands out a larger list node
  // whose inner node is taken.
  const REDAInlineListNode *node =
      unkeyed(rw) ? PRESPsReaderQueue_getRemoteWriterQueueNode(rw->_queue,
                                                                 static_cast<PRESPsReaderQueueRemoteWriterQueue *>(queue))
                  : &PRESCstReaderCollator_getRemoteWriterQueueNode(
                         rw->_collator, static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(queue))
                         ->node;
  // A node that belongs to a list has that list's pointer set, so a null pointer means that no
  // match holds the queue. A plain queue for which the store gives no node counts as not held.
  return node != nullptr && node->inlineList != nullptr;
}

// Without a service clock the result is time zero, so callers need no failure path for the time.
QEXNtpTime clockNow(PRESPsService *service) {
  QEXNtpTime now{0, 0};
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, &now);
  return now;
}

// The four octet groups of a key hash, each read most significant octet first.
MIGRtpsGuid guidOfKeyHash(const MIGRtpsKeyHash *keyHash) {
  // Built by shifts, so the result is the same on hosts of either octet order. The octets 01 02 03
  // 04 become 0x01020304. The first three groups are the GUID prefix and the last is the object
  // id.
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) {
    const uint8_t *o = keyHash->value + 4 * i;
    words[i] = (static_cast<uint32_t>(o[0]) << 24) | (static_cast<uint32_t>(o[1]) << 16) |
               (static_cast<uint32_t>(o[2]) << 8) | static_cast<uint32_t>(o[3]);
  }
  return MIGRtpsGuid{{words[0], words[1], words[2]}, words[3]};
}

// The store's committal record and its list, that the service's notification empties.
PRESReaderQueueComittalInfo *committalOf(PRESPsServiceReaderRW *rw, REDAInlineList **list) {
  // The record and the list must come from the same store, because the caller links the record
  // into that list and passes the list to the notification.
  if (unkeyed(rw)) {
    *list = PRESPsReaderQueue_getCommittalInfoList(rw->_queue);
    return PRESPsReaderQueue_getCommittalInfo(rw->_queue);
  }
  *list = PRESCstReaderCollator_getCommittalInfoList(rw->_collator);
  return PRESCstReaderCollator_getCommittalInfo(rw->_collator);
}
}  // namespace

// Opens the enabled reader's record, asks its store for a queue for the named writer and gives the
// record up again. The writer's property stands in for what a discovered writer would have
// announced. Such a queue belongs to no match record, and that is what later lets the single
// deletion take it.
int PRESPsReader_addRemoteWriterQueue(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                      const PRESPsWriterProperty *psWriterProperty, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_addRemoteWriterQueue";
  PRES_precondition(SUB, METHOD,
                    reader == nullptr || queueWriterGuid == nullptr || psWriterProperty == nullptr || worker == nullptr,
                    "reader == ((void *)0) || queueWriterGuid == ((void *)0) || psWriterProperty == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, RECORD_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return 0;
  // No group is known for a writer named by hand, so the store is given the unknown GUID as the
  // group's.
  const MIGRtpsGuid groupVirtualGuid = GUID_UNKNOWN;
  // The attribute pair carries the durability kind first; the second entry is left at zero.
  const int32_t writerAttribute[2] = {psWriterProperty->durability.kind, 0};
  const char *const *roleName = &psWriterProperty->publicationName.roleName;
  int failReason = 0;
  void *queue = nullptr;
  if (unkeyed(rw)) {
    // The same GUID goes in twice, so the queue's writer is given as its own virtual writer as
    // well. The last argument is zero here as in the keyed call.
    queue = PRESPsReaderQueue_getRemoteWriterQueue(rw->_queue, &failReason, nullptr, queueWriterGuid, queueWriterGuid,
                                                   &groupVirtualGuid, &psWriterProperty->lifespan, writerAttribute,
                                                   &psWriterProperty->service, roleName,
                                                   &psWriterProperty->presentation, &psWriterProperty->property, 0);
  } else {
    queue = PRESCstReaderCollator_getRemoteWriterQueue(rw->_collator, &failReason, nullptr, queueWriterGuid,
                                                       queueWriterGuid, &groupVirtualGuid, &psWriterProperty->lifespan,
                                                       writerAttribute, &psWriterProperty->service, roleName,
                                                       &psWriterProperty->presentation, &psWriterProperty->property, 0);
  }
  // Finished before the result is looked at, so that success and failure both leave the record's
  // area closed.
  REDACursor_finishReadWriteArea(cursor);
  if (queue == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remote writer queue");
    return 0;
  }
  return 1;
}

// A zero does not tell an absent queue from a reader that could not be opened. A caller who needs
// the difference has to look at the log or use the deletion's return codes.
int PRESPsReader_remoteWriterQueueExists(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                         REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_remoteWriterQueueExists";
  PRES_precondition(SUB, METHOD, reader == nullptr || queueWriterGuid == nullptr || worker == nullptr,
                    "reader == ((void *)0) || queueWriterGuid == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, RECORD_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return 0;
  // Reduced to 1 or 0 while the area is still open, so no pointer into the store outlives it.
  const int exists = findQueue(rw, queueWriterGuid) != nullptr ? 1 : 0;
  REDACursor_finishReadWriteArea(cursor);
  return exists;
}

// Finds the queue, refuses one that a match holds, and otherwise gives it back to the store. The
// three outcomes have separate codes, so a caller can treat an absent queue as harmless while
// still seeing real failures.
int PRESPsReader_deleteRemoteWriterQueue(PRESPsReader *reader, const MIGRtpsGuid *queueWriterGuid,
                                         REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_deleteRemoteWriterQueue";
  PRES_precondition(SUB, METHOD, reader == nullptr || queueWriterGuid == nullptr || worker == nullptr,
                    "reader == ((void *)0) || queueWriterGuid == ((void *)0) || worker == ((void *)0)",
                    return PRES_RETCODE_ERROR);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, RECORD_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return PRES_RETCODE_ERROR;
  // One reading of the clock serves both time arguments of the store's return call.
  const QEXNtpTime now = clockNow(serviceOf(reader));
  void *queue = findQueue(rw, queueWriterGuid);
  if (queue == nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    PRES_logWarning(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "remote writer queue");
    // A writer without a queue is logged as a warning only, and it has its own code apart from the
    // general error.
    return NO_SUCH_QUEUE;
  }
  // A queue that matching got for a matched writer stays: its match record holds it and gives it
  // back itself when the match goes.
  if (heldByMatch(rw, queue)) {
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "remove remote writer queue of a matched writer");
    return PRES_RETCODE_ERROR;
  }
  // The condition states the store reports are not applied here.
  uint32_t readConditionState = 0;
  // The store writes its changed condition states through these pointers, so zeroed room must be
  // supplied even though the values are dropped when the call ends.
  uint32_t queryConditionState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  if (unkeyed(rw)) {
    PRESPsReaderQueue_returnRemoteWriterQueue(rw->_queue, static_cast<PRESPsReaderQueueRemoteWriterQueue *>(queue),
                                              &readConditionState, queryConditionState, &now, &now);
  } else {
    PRESCstReaderCollator_returnRemoteWriterQueue(rw->_collator,
                                                  static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(queue),
                                                  &readConditionState, queryConditionState, &now, &now, 0);
  }
  REDACursor_finishReadWriteArea(cursor);
  return PRES_RETCODE_OK;
}

// An unkeyed reader's store empties itself in one call. A keyed reader's collator is walked here
// queue by queue, so that those linked by a match can be left out.
int PRESPsReader_deleteAllRemoteWriterQueues(PRESPsReader *reader, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_deleteAllRemoteWriterQueues";
  PRES_precondition(SUB, METHOD, reader == nullptr || worker == nullptr,
                    "reader == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, RECORD_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return 0;
  // Only the unkeyed branch can clear this; in the keyed branch it stays 1 and the failure log
  // below is not reached.
  int returned = 1;
  if (unkeyed(rw)) {
    returned = PRESPsReaderQueue_returnAllRemoteWriterQueues(rw->_queue);
  } else {
    // The queues of matched writers stay with their matches (see the single deletion).
    const QEXNtpTime now = clockNow(serviceOf(reader));
    REDAInlineListNode *n = REDAInlineList_getFirst(&rw->_collator->_remoteWriterQueueList);
    while (n != nullptr) {
      // The successor is read first because giving the queue back may unlink or release the node
      // that the loop stands on.
      REDAInlineListNode *next = n->next;
      // The list node carries its queue as owner, so the walk goes from node to queue without a
      // lookup by GUID.
      auto *queue = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(
          reinterpret_cast<PRESCstReaderCollatorListNode *>(n)->owner);
      if (!heldByMatch(rw, queue)) {
        uint32_t readConditionState = 0;
        uint32_t queryConditionState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
        PRESCstReaderCollator_returnRemoteWriterQueue(rw->_collator, queue, &readConditionState, queryConditionState,
                                                      &now, &now, 0);
      }
      n = next;
    }
  }
  REDACursor_finishReadWriteArea(cursor);
  if (!returned) PRES_logError(SUB, METHOD, &QEX_LOG_REMOVE_FAILURE_s, "remote writer queues");
  return 1;
}

// Settles the sample's time, finds the writer's queue, stores the sample and announces the result.
// The queue must already exist: the call does not make one, and an unknown writer ends in an error
// log and 0. The returned value is the store's, even when the announcement fails.
int PRESPsReader_addSampleToRemoteWriterQueue(PRESPsReader *reader, PRESCstReaderCollatorLocalData *localData,
                                              const MIGRtpsGuid *queueWriterGuid, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_addSampleToRemoteWriterQueue";
  PRES_precondition(SUB, METHOD,
                    reader == nullptr || localData == nullptr || queueWriterGuid == nullptr || worker == nullptr,
                    "reader == ((void *)0) || localData == ((void *)0) || queueWriterGuid == ((void *)0) || "
                    "worker == ((void *)0)",
                    return 0);
  PRESPsService *service = serviceOf(reader);
  PRESWorkerStat *stat = nullptr;
  // Obtained before any cursor is started, so a failure here leaves nothing to undo. The
  // statistics are needed only by the notification at the end.
  if (!PRESWorkerStat_assertForWorker(worker, &stat, METHOD)) return 0;
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, LOCAL_SAMPLE_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return 0;

  // The sample's time: the caller's source timestamp, or now, which the caller then sees.
  QEXNtpTime sampleTime{0, 0};
  // A difference in either field makes the timestamp count as given. (5, 0) is therefore converted
  // and used, while the invalid value (-1, 0) goes to the other branch.
  if (localData->timestamp.sec != PRES_DDS_TIME_INVALID.sec || localData->timestamp.nanosec != PRES_DDS_TIME_INVALID.nanosec) {
    PRESDdsTime_toNtpTime(&sampleTime, &localData->timestamp);
  } else {
    sampleTime = clockNow(service);
    PRESDdsTime_fromNtpTime(&localData->timestamp, &sampleTime);
  }

  // Kept in a local because the choice of store is needed again after the record's area may have
  // been closed, for the text of the error log.
  const bool plain = unkeyed(rw);
  REDAInlineList *list = nullptr;
  PRESReaderQueueComittalInfo *ci = committalOf(rw, &list);
  void *queue = findQueue(rw, queueWriterGuid);
  if (queue == nullptr) {
    // The committal record has been fetched but not enlisted at this point, so leaving here
    // announces nothing.
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, plain ? "psRemoteWriterQueue" : "cstRemoteWriterQueue");
    return 0;
  }
  PRESReaderQueueStoreOutputs out;
  uint32_t inlineQos = 0;
  int result = 0;
  // Nothing below the queue's next expected number was settled by a protocol.
  REDASequenceNumber expected{0, 1};
  if (plain) {
    auto *q = static_cast<PRESPsReaderQueueRemoteWriterQueue *>(queue);
    PRESPsReaderQueue_getRemoteWriterLowestSn(rw->_queue, &expected, q);
    // The sample comes from localData, so the arguments for a received sample, its decoding handle
    // and its strength are null or zero, and the reserved count is -1. The one sample time serves
    // as both reception time and current time.
    result = PRESPsReaderQueue_newData(rw->_queue, &out.dataAvailable, &out.lostCount, &out.lostReason,
                                       &out.rejectedCount, &out.rejectedReason, &inlineQos, q, &expected, nullptr, 1,
                                       nullptr, localData, nullptr, 0, -1, &sampleTime, &sampleTime, &out.readState,
                                       out.queryState, worker);
  } else {
    auto *q = static_cast<PRESCstReaderCollatorRemoteWriterQueue *>(queue);
    PRESCstReaderCollator_getRemoteWriterLowestSn(rw->_collator, &expected, q);
    result = PRESCstReaderCollator_newData(rw->_collator, &out.dataAvailable, &out.lostCount, &out.lostReason,
                                           &out.rejectedCount, &out.rejectedReason, &out.keyHash, &inlineQos, q,
                                           &expected, nullptr, 1, nullptr, localData, nullptr, 0, -1, &sampleTime,
                                           &sampleTime, &out.readState, out.queryState, worker);
  }
  // A refused sample is reported as lost, because no protocol stands behind this queue to send it
  // again. The addition saturates, so a store that already reports the largest count does not
  // wrap.
  if (!result) out.lostCount = PRESPsService_addSaturatedCount(out.lostCount, 1);
  out.into(ci, false);
  // Enlisting has to come before the notification, which learns what changed from this list.
  PRESReaderQueueComittalInfo_enlist(ci, list);

  // The area must be released before listeners and conditions run, since the notification opens
  // the same record again through a different cursor.
  if (!REDACursor_unfreezeReadWriteArea(cursor)) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return result;
  }
  if (!PRESPsService_readerNotifyOfReaderQueueChanges(service, list, stat, &sampleTime, &sampleTime, 1, 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify reader queue changes");
  }
  return result;
}

// Checks the arguments for the sample's kind, drops samples of ignored endpoints, stores the rest
// and notifies. The transform function and the data are passed through to the store, which
// receives them with the reader's endpoint data. The return value speaks of the call and not of
// the sample: one that the store rejects or loses still gives 1 and shows up in the reader's
// status.
int PRESPsReader_addSample(PRESPsReader *reader, PRESCstReaderCollatorTransformFunction transformFnc, const void *data,
                           const MIGRtpsGuid *writerGuid, const MIGRtpsKeyHash *keyHash,
                           const QEXNtpTime *sourceTimestamp, int32_t sampleKind, const QEXNtpTime *receptionTimestamp,
                           const QEXNtpTime *now, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_addSample";
  PRES_precondition(SUB, METHOD, reader == nullptr || worker == nullptr || receptionTimestamp == nullptr,
                    "reader == ((void *)0) || worker == ((void *)0) || receptionTimestamp == ((void *)0)", return 0);
  // Data and the function that transforms it are required for a data sample only. A dispose or an
  // unregister may come without them, as it is identified by its key hash and writer.
  PRES_precondition(SUB, METHOD,
                    sampleKind == PRES_PS_READER_SAMPLE_KIND_DATA && (data == nullptr || transformFnc == nullptr),
                    "sampleKind == PRES_PS_READER_SAMPLE_KIND_DATA && (data == ((void *)0) || transformFnc == "
                    "((void *)0))",
                    return 0);
  PRES_precondition(SUB, METHOD, keyHash == nullptr, "keyHash == ((void *)0)", return 0);
  PRESPsService *service = serviceOf(reader);
  // An injected sample names its endpoint by the key hash, so those sixteen octets are read as a
  // GUID. The ignore test needs nothing from the reader's record and is made before a cursor is
  // started.
  const MIGRtpsGuid endpointGuid = guidOfKeyHash(keyHash);
  if (service->_participant != nullptr &&
      PRESParticipant_isEndpointIgnored(service->_participant, &endpointGuid, worker)) {
    return 1;
  }
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = nullptr;
  PRESPsServiceReaderRW *rw = PRESPsReader_openEnabledRecord(cursors, reader, INJECTED_SAMPLE_CURSOR, METHOD, &cursor);
  if (rw == nullptr) return 0;
  const uint32_t kind = rw->endpoint._parent.parent.guid.objectId & 0xFFu;
  // The current time is optional; without it the reception time stands in, so the store and the
  // notification have a usable time either way.
  const QEXNtpTime at = now != nullptr ? *now : *receptionTimestamp;
  if (kind != VIRTUAL_CST_READER_KIND && kind != VIRTUAL_SUBSCRIPTION_KIND) {
    // Closed by hand first, because the precondition macro returns from the method.
    REDACursor_finishReadWriteArea(cursor);
    PRES_precondition(SUB, METHOD, true,
                      "(me->_parent.parent.guid.objectId & 0xff) != MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_CST_READER && "
                      "(me->_parent.parent.guid.objectId & 0xff) != MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_SUBSCRIPTION",
                      return 0);
  }
  REDAInlineList *list = nullptr;
  PRESReaderQueueComittalInfo *ci = committalOf(rw, &list);
  PRESReaderQueueStoreOutputs out;
  int sampleLost = 0, sampleRejected = 0;
  if (unkeyed(rw)) {
    // The plain queue is given no key hash and has no form for a dispose, so that kind is refused
    // before anything is stored. A data sample or an unregister goes on.
    if (sampleKind == PRES_PS_READER_SAMPLE_KIND_DISPOSE) {
      REDACursor_finishReadWriteArea(cursor);
      PRES_logError(SUB, METHOD, &QEX_LOG_PRECONDITION);
      QEXLog_onPreconditionFailed();
      return 0;
    }
    // The plain queue uses its own numbering: an unregister, 2 in this interface, becomes 1, and
    // data stays 0. The collator below takes the interface's number unchanged.
    const int32_t queueKind = sampleKind == PRES_PS_READER_SAMPLE_KIND_UNREGISTER ? 1 : 0;
    // This call has no output for a lost sample, so sampleLost keeps its initial zero for an
    // unkeyed reader.
    PRESPsReaderQueue_addSample(rw->_queue, &out.dataAvailable, &sampleRejected, &out.rejectedReason, transformFnc,
                                data, rw->endpointData, writerGuid, sourceTimestamp, queueKind, receptionTimestamp,
                                &at, &out.readState, out.queryState);
  } else {
    PRESCstReaderCollator_addSample(rw->_collator, &out.dataAvailable, &sampleLost, &out.lostReason, &sampleRejected,
                                    &out.rejectedReason, &out.keyHash, transformFnc, data, rw->endpointData,
                                    writerGuid, keyHash, sourceTimestamp, sampleKind, receptionTimestamp, &at,
                                    &out.readState, out.queryState);
  }
  // The stores report flags here, while the outputs hold counts. One call handles one sample, so
  // any set flag becomes exactly 1.
  out.lostCount = sampleLost ? 1 : 0;
  out.rejectedCount = sampleRejected ? 1 : 0;
  // The conditions, data available, rejections and losses go the way of received data.
  out.into(ci, false);
  PRESReaderQueueComittalInfo_enlist(ci, list);
  if (!REDACursor_unfreezeReadWriteArea(cursor)) {
    PRES_logError(SUB, METHOD, &REDA_LOG_CURSOR_UNFREEZE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    // The record was enlisted just above and no notification will follow, so it is taken off the
    // list again rather than left for a later one.
    REDAInlineList_removeNodeEA(list, &ci->node);
    return 0;
  }
  // No worker statistics are passed for an injected sample. A failed notification is only logged,
  // because the sample has already been handed to the store.
  if (!PRESPsService_readerNotifyOfReaderQueueChanges(service, list, nullptr, &at, receptionTimestamp, 1, 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify reader queue changes");
  }
  return 1;
}

// Moves the cursor to the reader's record, checks that the reader is reliable and hands the number
// to the protocol's reader service. The failure code is set ahead of each stage, so a plain return
// carries the right one.
int PRESPsReader_setLastReceivedSn(PRESPsReader *reader, int *failReason, const MIGRtpsGuid *remoteWriterGuid,
                                   int32_t offsetMode, const REDASequenceNumber *sn, REDAWorker *worker) {
  static const char *const METHOD = "PRESPsReader_setLastReceivedSn";
  // The caller may pass no place for the reason, so each write goes through this test.
  auto setFail = [failReason](int32_t code) {
    if (failReason != nullptr) *failReason = code;
  };
  // Set before the argument check, so a null argument is reported with this code. Past that check
  // the general error becomes the default, and the branches that differ set their own.
  setFail(NO_SUCH_QUEUE);
  PRES_precondition(SUB, METHOD, reader == nullptr || remoteWriterGuid == nullptr || sn == nullptr || worker == nullptr,
                    "reader == ((void *)0) || remoteWriterGuid == ((void *)0) || sn == ((void *)0) || worker == "
                    "((void *)0)",
                    return 0);
  setFail(PRES_RETCODE_ERROR);
  PRESPsService *service = serviceOf(reader);
  PRESPsServiceCursors cursors(worker, METHOD);
  REDACursor *cursor = cursors.start(PRESPsService_getEndpointCursor(service, MIG_RTPS_RW_TYPE_READER, RECORD_CURSOR),
                                     PRES_PS_READER_TABLE_NAME, false);
  if (cursor == nullptr) return 0;
  // A weak reference that no longer leads to a record means that the reader is gone, which is
  // reported like an unknown writer and not as a general error.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &reader->selfReference)) {
    PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    setFail(NO_SUCH_QUEUE);
    return 0;
  }
  PRESPsServiceReaderRW *rw = PRESPsReader_modifyRecordWithCursor(cursor, METHOD);
  if (rw == nullptr) return 0;
  // Both are needed: an unreliable reader has no received number in the protocol, and without the
  // reader service there is nobody to ask.
  if (!rw->_isReliable || service->_srReaderService == nullptr) {
    REDACursor_finishReadWriteArea(cursor);
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "reliable reader");
    setFail(NO_SUCH_QUEUE);
    return 0;
  }
  COMMENDReaderService *sr = &service->_srReaderService->methods;
  int32_t protocolReason = COMMEND_SRR_FAIL_REASON_OK;
  // A protocol that does not offer the method gives 0 without a call. Its reason then stays OK, so
  // the caller receives the general error and not the unknown-writer code.
  const int ok = sr->setLastReceivedSn != nullptr && sr->setLastReceivedSn(sr, &protocolReason, rw->endpoint._parent.parent.guid.objectId,
                                       remoteWriterGuid, offsetMode, sn, worker);
  REDACursor_finishReadWriteArea(cursor);
  if (!ok) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set last received sequence number in reader");
    // Only the protocol's precondition reason becomes the unknown-writer code; any other reason
    // falls to the general error.
    setFail(protocolReason == COMMEND_SRR_FAIL_REASON_PRECONDITION ? NO_SUCH_QUEUE : PRES_RETCODE_ERROR);
    return 0;
  }
  setFail(PRES_RETCODE_OK);
  return 1;
}
