// The writer's resend and topic-query dispatch events.
#include "presentation/writer/writer_resend_events.h"

#include <vector>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "history/writer_history.h"
#include "netio/locator.h"
#include "platform/host.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/events/service_event_frame.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/service/topic_queries/writer_topic_queries.h"
#include "presentation/writer/write_road.h"
#include "presentation/writer/writer_callback_scope.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_loaned_sample.h"
#include "presentation/writer/writer_record.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/writer_service.h"
#include "rtps/filter_status.h"

namespace {

// Sends a writer's latest history sample again from an event that keeps rescheduling itself, and
// runs the passes that publish samples for active topic queries. A resend firing finds the
// writer's record from the event storage, decides whether a send is still owed, borrows the sample
// from the history driver, wraps it in a loaned view and hands it to the write road. Owed sends
// are counted in the locator list's user data or, without a list, in the writer's pending count.
// Returning 1 with a new time and snooze continues a chain; returning 0 ends it, and a locator
// list must have gone back to its pools by then.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr QEXNtpTime NO_WAIT = {0, 0};

const QEXLogMessage RESEND_EVENT_xxxx = {QEXLog_makeId(QEXLog_MODULE_PRES, 8, 0xB01),
                                         "writer resend event: (%x,%x,%x,%x)\n"};

// The sends still owed to a locator list.
intptr_t remainingOf(const REDAInlineList *list) { return reinterpret_cast<intptr_t>(list->_userData); }

// The spread of the resend waits: a random part of (maximum - minimum), none when the minimum is
// infinite, infinite when the maximum is.
QEXNtpTime randomSpread(const PRESPsServiceWriterRW *rw) {
  // The minimum is tested first, so two infinite waits give no spread, and the subtraction below
  // sees finite values only. With a minimum of 1 s and a maximum of 3 s the spread is 2 s: the
  // next firing is set 1 s from now, with a random part of those 2 s as its snooze.
  if (QEXNtpTime_isInfinite(&rw->_resendMinWait)) return NO_WAIT;
  if (QEXNtpTime_isInfinite(&rw->_resendMaxWait)) return QEX_EVENT_TIME_INFINITE;
  const QEXNtpTime spread = QEXNtpTime_subtract(rw->_resendMaxWait, rw->_resendMinWait);
  QEXNtpTime random = NO_WAIT;
  QEXOsapiUtility_getRandomDuration(&random, &spread);
  return random;
}

// Sends the lent sample through the writer's RTPS writers (its first session) as the write road
// hands a sample over; false after the logged failure.
bool send(PRESPsService *service, PRESPsServiceWriterRW *rw, MIGGeneratorSample *sample,
          const REDASequenceNumber &firstSn, const REDASequenceNumber &firstVirtualSn, const QEXNtpTime *now,
          COMMENDFilterStatusEx *filterStatus, const char *method, REDAWorker *worker) {
  // The handover needs room for these two numbers, but a resend reads neither; it passes on only
  // whether the handover succeeded.
  REDASequenceNumber firstUnacked{};
  REDASequenceNumber removedSn{};
  return PRESPsWriter_handOverSample(service, &firstUnacked, rw, sample, 0, &firstSn, &firstVirtualSn, now, &NO_WAIT,
                                     filterStatus, &removedSn, method, worker) != 0;
}

}  // namespace

// Takes over the list: after this call neither the list nor its nodes may be used.
void PRESPsService_returnLocatorList(PRESPsService *service, REDAInlineList *list) {
  if (list == nullptr) return;
  while (REDAInlineListNode *node = REDAInlineList_getFirst(list)) {
    // The node is unlinked before its buffer goes back; otherwise the list would still point at a
    // buffer the pool may hand out again.
    REDAInlineList_removeNodeEA(list, node);
    REDAFastBufferPool_returnBuffer(service->pools.locatorBufferPool, node);
  }
  REDAFastBufferPool_returnBuffer(service->pools.locatorListBufferPool, list);
}

void PRESPsService_initWriterResendEvents(PRESPsService *service) {
  // Only the resend handler is set here. The topic-query handler below takes its service from the
  // event storage, not from this listener.
  service->eventListeners.writerResend.base.onEvent = &PRESPsService_onWriterResendEvent;
}

int32_t PRESPsService_onWriterResendEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                          QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime * /*time*/,
                                          const QEXNtpTime * /*snooze*/, QEXEventGeneratorListenerStorage *storage,
                                          REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onWriterResendEvent";
  PRES_precondition(SUB, METHOD,
                    listener == nullptr || newTime == nullptr || newSnooze == nullptr || now == nullptr ||
                        storage == nullptr || worker == nullptr,
                    "listener == ((void *)0) || newTime == ((void *)0) || newSnooze == ((void *)0) || "
                    "now == ((void *)0) || storage == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsService *service = PRESPsServiceEventListener_getService(listener);
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceWriterResendEventStorage>(storage);
  REDAInlineList *list = event.locatorList;
  // Every way that ends the chain gives its list back.
  auto end = [&]() {
    // The pools belong to the service, so the list can be returned only when there is one.
    if (service != nullptr) PRESPsService_returnLocatorList(service, list);
    return 0;
  };
  // Checked before the writer is looked up, so a service that is not enabled ends the chain
  // without a visit to its tables.
  if (service == nullptr || service->_enabled.load(std::memory_order_acquire) == 0) return end();
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_WRITER, event.writerWR, METHOD, worker);
  PRESPsServiceWriterRW *rw = endpoint.writer();
  if (rw == nullptr) return end();
  auto release = [&]() { endpoint.release(); };
  // The driver is null until the writer is enabled, and without it there is no history to take a
  // sample from.
  if (!endpoint.enabled() || rw->_whDriver == nullptr) {
    release();
    return end();
  }
  const MIGRtpsGuid &guid = rw->_endpoint->_parent.parent.guid;
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_ALL, METHOD, &RESEND_EVENT_xxxx, guid.prefix.hostId,
              guid.prefix.appId, guid.prefix.instanceId, guid.objectId);

  // Whether a send is owed.
  const intptr_t remaining = list != nullptr ? remainingOf(list) : 0;
  // With a list, only the list's own counter decides and the epoch is ignored. Without one, an
  // event posted under another epoch ends even if sends are pending: an event of epoch 4 stops
  // once the record is at epoch 5, and leaves the pending count alone.
  if (list != nullptr ? remaining <= 0 : (event.epoch != rw->_resendEpoch || rw->_resendPendingCount <= 0)) {
    release();
    return end();
  }
  // The next firing's time and spread, read while the record is held: every way below lets it go.
  const QEXNtpTime nextWait = rw->_resendMinWait;
  const QEXNtpTime nextSpread = randomSpread(rw);
  // The latest sample of the history.
  ZOVA_WriterHistory_Sample *historySample = nullptr;
  int dataValid = 0;
  REDASequenceNumber firstSn{}, nextSn{}, firstVirtualSn{}, nextVirtualSn{};
  COMMENDFilterStatusEx filterStatus{};
  // Asks on session 0 with no reader GUID, no filter index and no reader filter, so the request is
  // not tied to one reader. A failed request ends the chain, while a successful one without valid
  // data keeps it going.
  if (!PRESWriterHistoryDriver_requestData(rw->_whDriver, &historySample, &dataValid, &firstSn, &nextSn,
                                           &firstVirtualSn, &nextVirtualSn, PRESPsServiceWriterRW_getLastSn(rw, 0), nullptr,
                                           PRES_WRITER_HISTORY_DRIVER_NO_FILTER_INDEX, &filterStatus, nullptr, 0, now,
                                           worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "requestData");
    release();
    return end();
  }
  bool chainEnds = false;
  if (!dataValid || historySample == nullptr) {
    // Nothing to send yet: no send is used up, the chain goes on.
    PRES_logWarning(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "last sample");
    release();
  } else {
    // The sample borrows the record's own serialized bytes and does not copy them; an empty inline
    // QoS is passed as null.
    historySample->writerInlineQos = rw->immutableInlineQos._length >= 1
                                         ? reinterpret_cast<const char *>(rw->immutableInlineQos._buffer)
                                         : nullptr;
    PRESPsServiceLoanedSample *view = PRESPsServiceLoanedSample_lend(rw, historySample, METHOD);
    if (view == nullptr) {
      PRESWriterHistoryDriver_finish(rw->_whDriver, historySample, now, worker);
      release();
      return end();
    }
    // Addressed to the list's locators, or to every matched reader.
    std::vector<QEXNetioLocator> locators;
    // The generator takes a pointer and a count, so the linked nodes are copied into one
    // contiguous array. The pointer is taken only after the last push_back, which may move the
    // storage, and the vector lives until the send is over.
    if (list != nullptr) {
      for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
        locators.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator);
      }
      // The send is counted before it is made. Starting from 3, three firings store 2, 1 and 0,
      // and the third sets chainEnds, so the chain stops right after that send without another
      // firing.
      list->_userData = reinterpret_cast<void *>(remaining - 1);
      chainEnds = remaining - 1 <= 0;
      view->generator.destinationLocators = locators.data();
      view->generator.destinationLocatorCount = static_cast<int32_t>(locators.size());
    } else {
      view->generator.destinationLocators = nullptr;
      view->generator.destinationLocatorCount = 0;
      // Unlike a list, this does not set chainEnds. With a count of 1 this firing sends and
      // reschedules, and the next one finds 0 and ends.
      --rw->_resendPendingCount;
    }
    bool sent = false;
    // If this fails nothing is sent, but the cleanup below still runs, and the chain then ends
    // because sent stays false.
    if (endpoint.unfreeze()) {
      sent = send(service, rw, &view->generator, firstSn, firstVirtualSn, now, &filterStatus, METHOD, worker);
    }
    // The loan ends on every way out once the history lent the sample.
    PRESWriterHistoryDriver_finish(rw->_whDriver, historySample, now, worker);
    PRESPsServiceLoanedSample_return(rw, view);
    COMMENDFilterStatusEx_finalize(&filterStatus);
    // Released last, because ending the loan and returning the view both still go through rw.
    release();
    if (!sent) return end();
  }
  // Only a list whose last send was just made gets here with chainEnds set. On the way past this
  // line the list is not returned, because the rescheduled event still carries it.
  if (chainEnds) return end();
  *newTime = PRESParticipant_addTime(*now, nextWait);
  *newSnooze = nextSpread;
  return 1;
}

// Runs one publishing pass for the writer named in the storage and asks for another only when the
// pass says so. A service or writer that is missing or not enabled gives 0, which ends the event.
int32_t PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_onWriterServiceDispatchActiveTopicQueriesEvent";
  if (!PRESPsService_checkEventArguments(METHOD, listener, newTime, newSnooze, now, time, snooze, storage, worker)) {
    return 0;
  }
  const auto event = PRESPsServiceEvent_fromStorage<PRESPsServiceDispatchTopicQueriesEventStorage>(storage);
  PRESPsService *service = event.service;
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  if (service->_enabled.load(std::memory_order_acquire) == 0) return 0;
  PRESPsServiceEventEndpoint endpoint(service, MIG_RTPS_RW_TYPE_WRITER, event.writerWR, METHOD, worker);
  PRESPsServiceWriterRW *rw = endpoint.writer();
  if (rw == nullptr) return 0;
  REDACursor *cursor = endpoint.cursor();
  int32_t result = 0;
  if (endpoint.enabled()) {
    int32_t failReason = 0;
    int reschedule = 0;
    // The pass reports through reschedule, separately from its return value, whether another one
    // is needed.
    if (!PRESPsWriter_publishActiveTopicQueries(cursor, rw, &failReason, &reschedule, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "dispatch active topic queries");
    }
    // A pass that failed for some queries still asks for the next one: the queries it could not
    // serve stay listed and nothing else would post the event again.
    if (reschedule) {
      *newTime = PRESParticipant_addTime(*now, rw->_topicQueryDispatch.publicationPeriod);
      *newSnooze = NO_WAIT;
      result = 1;
    }
  }
  return result;
}
