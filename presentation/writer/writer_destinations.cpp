// A writer's liveliness, resends, locator lists, matched destinations and matched readers.
#include "presentation/writer/writer_destinations.h"

#include <cstring>

#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "platform/host.h"
#include "platform/log.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/topic.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/service_endpoints.h"
#include "presentation/service/events/service_event_time.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/records/match_record.h"
#include "presentation/writer/writer_record.h"
#include "presentation/writer/writer_resend_events.h"
#include "presentation/writer/writer_status.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/facade.h"
#include "protocol/writer_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr int32_t FAIL_REASON_ERROR = 0x020D1001;
constexpr uint32_t LIVELINESS_MANUAL_BY_TOPIC = 2;
// The matched-reader walk's slot on "pres writer matching remote reader".
constexpr int MATCH_CURSOR_READER_WALK = 1;

PRESPsService *serviceOf(PRESPsWriter *me) { return reinterpret_cast<PRESPsService *>(me->_parent.service); }

void setFailReason(int *failReason) {
  if (failReason != nullptr) *failReason = FAIL_REASON_ERROR;
}

// The writer's record open for modification through the worker's cursor on "pres psWriter" for
// the holder's scope. rw() is null after the logged failure: with enabledOnly a writer that is not
// enabled is refused as destroyed, otherwise only a writer being destroyed is.
class WriterRecord {
 public:
  WriterRecord(PRESPsWriter *me, bool enabledOnly, const char *method, REDAWorker *worker)
      : cursors_(worker, method) {
    rw_ = static_cast<PRESPsServiceWriterRW *>(PRESPsService_openLocalEndpoint(
        cursors_, serviceOf(me), &me->_parent, PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN, false, method, &cursor_));
    if (rw_ != nullptr && enabledOnly &&
        me->_parent.parent.state.load(std::memory_order_acquire) != PRES_ENTITY_STATE_ENABLED) {
      PRES_logError(SUB, method, &QEX_LOG_ALREADY_DESTROYED_s, PRES_PS_WRITER_TABLE_NAME);
      finish();
    }
  }
  WriterRecord(const WriterRecord &) = delete;
  WriterRecord &operator=(const WriterRecord &) = delete;
  ~WriterRecord() { finish(); }
  PRESPsServiceWriterRW *rw() const { return rw_; }
  // Closes the area and finishes the cursor.
  void finish() {
    if (rw_ != nullptr) REDACursor_finishReadWriteArea(cursor_);
    rw_ = nullptr;
    cursors_.finishAll();
  }

 private:
  PRESPsServiceCursors cursors_;
  REDACursor *cursor_ = nullptr;
  PRESPsServiceWriterRW *rw_ = nullptr;
};

QEXNtpTime serviceTime(PRESPsService *service) {
  QEXNtpTime now = PRES_PS_SERVICE_TIME_ZERO;
  if (service->_clock != nullptr) service->_clock->getTime(service->_clock, &now);
  return now;
}

// Every assertion and resend counts as the writer's activity: its last write time, and for user
// writers the participant's liveliness (whose answer changes nothing here).
QEXNtpTime refreshLiveliness(PRESPsService *service, PRESPsWriter *me, PRESPsServiceWriterRW *rw,
                             REDAWorker *worker) {
  const QEXNtpTime now = serviceTime(service);
  rw->_lastWriteTime = now;
  if (!PRESEntity_isBuiltinKind(me->_parent.parent.guid.objectId) && service->_participant != nullptr) {
    (void)PRESParticipant_updateLiveliness(service->_participant, &now, worker);
  }
  return now;
}

// The RTPS writers of the writer, one per channel; an enabled writer has at least one.
int32_t sessionCountOf(const PRESPsServiceWriterRW *rw) { return rw->_rtpsWriterCount > 0 ? rw->_rtpsWriterCount : 1; }

bool assertThrough(COMMENDWriterService *service, const REDAWeakReference &writer, REDAWorker *worker) {
  return service != nullptr && service->assertLiveliness != nullptr &&
         service->assertLiveliness(service, &writer, worker) != 0;
}

// One node of the service's locator pool holding locator, added at the back of list; false when
// the pool has none left.
bool appendLocator(PRESPsService *service, REDAInlineList *list, const QEXNetioLocator &locator) {
  auto *node = static_cast<QEXNetioLocatorInlineList *>(REDAFastBufferPool_getBuffer(service->pools.locatorBufferPool));
  if (node == nullptr) return false;
  REDAInlineListNode_init(&node->node);
  node->locator = locator;
  REDAInlineList_addNodeToBackEA(list, &node->node);
  return true;
}

bool hasLocators(const PRESLocatorQosPolicy *policy) { return policy != nullptr && policy->count > 0; }
bool locatorCountInRange(const PRESLocatorQosPolicy *policy) {
  return policy == nullptr || (policy->count >= 0 && policy->count <= PRES_LOCATOR_LIST_MAX_SIZE);
}

// The first firing's delay: the minimum wait and a random share of the window; infinite when the
// minimum wait or the share is.
QEXNtpTime resendDelay(const QEXNtpTime &minWait, const QEXNtpTime &maxWait) {
  QEXNtpTime spread = PRES_PS_SERVICE_TIME_ZERO;
  if (!PRESPsServiceTime_isInfinite(minWait)) spread = PRESPsServiceTime_subtract(maxWait, minWait);
  QEXNtpTime share = PRES_PS_SERVICE_TIME_ZERO;
  QEXOsapiUtility_getRandomDuration(&share, &spread);
  return PRESPsServiceTime_add(minWait, share);
}

}  // namespace

int PRESPsWriter_assertLiveliness(PRESPsWriter *me, int *failReason, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_assertLiveliness";
  setFailReason(failReason);
  PRES_precondition(SUB, METHOD, me == nullptr || me->_parent.service == nullptr || worker == nullptr,
                    "me == ((void *)0) || me->_service == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsService *service = serviceOf(me);
  WriterRecord record(me, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = record.rw();
  if (rw == nullptr) return 0;
  refreshLiveliness(service, me, rw, worker);
  int ok = 1;
  if (rw->_liveliness.kind != LIVELINESS_MANUAL_BY_TOPIC) {
    // Automatic and manual-by-participant writers are kept alive by the participant.
  } else if ((rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_ANON) != 0) {
    if (!assertThrough(PRESPsService_getWriterServiceOperations(service->_anonWriterService), rw->_anonRtpsWriterWR,
                       worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "anonw->assertLiveliness");
    }
  } else {
    const int32_t sessions = sessionCountOf(rw);
    if (rw->_isReliable) {
      for (int32_t i = 0; ok && i < sessions; ++i) {
        if (!assertThrough(PRESPsService_getWriterServiceOperations(service->_srWriterService),
                           PRESPsServiceWriterRW_getChannel(rw, i).reliableWriterWR, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srw->assertLiveliness");
          ok = 0;
        }
      }
    }
    for (int32_t i = 0; ok && i < sessions; ++i) {
      if (!assertThrough(PRESPsService_getWriterServiceOperations(service->_beWriterService),
                         PRESPsServiceWriterRW_getChannel(rw, i).bestEffortWriterWR, worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bew->assertLiveliness");
        ok = 0;
      }
    }
  }
  return ok;
}

int PRESPsWriter_resend(PRESPsWriter *me, int *failReason, const QEXNtpTime *minWait, const QEXNtpTime *maxWait,
                        int32_t count, const PRESLocatorQosPolicy *firstLocators,
                        const PRESLocatorQosPolicy *secondLocators, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_resend";
  setFailReason(failReason);
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->_parent.service == nullptr || minWait == nullptr || maxWait == nullptr ||
                        worker == nullptr || QEXNtpTime_compare(*minWait, *maxWait) > 0,
                    "me == ((void *)0) || minWait == ((void *)0) || maxWait == ((void *)0) || "
                    "worker == ((void *)0) || minWait > maxWait",
                    return 0);
  // The locator counts are the caller's word for how much of each array to read.
  PRES_precondition(SUB, METHOD, !locatorCountInRange(firstLocators) || !locatorCountInRange(secondLocators),
                    "locator count out of range", return 0);
  if ((maxWait->sec == 0 && maxWait->frac == 0) || count <= 0) return 1;

  PRESPsService *service = serviceOf(me);
  WriterRecord record(me, true, METHOD, worker);
  PRESPsServiceWriterRW *rw = record.rw();
  if (rw == nullptr) return 0;
  refreshLiveliness(service, me, rw, worker);

  REDAInlineList *list = nullptr;
  if (hasLocators(firstLocators) || hasLocators(secondLocators)) {
    list = static_cast<REDAInlineList *>(REDAFastBufferPool_getBuffer(service->pools.locatorListBufferPool));
    if (list == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "locator list");
      return 0;
    }
    REDAInlineList_init(list);
    list->_userData = reinterpret_cast<void *>(static_cast<intptr_t>(count));
    ++rw->_resendEpoch;
  } else {
    // A window that encloses the stored one while a resend is pending joins it.
    const bool encloses = QEXNtpTime_compare(*maxWait, rw->_resendMaxWait) >= 0 &&
                          QEXNtpTime_compare(*minWait, rw->_resendMinWait) <= 0;
    const bool pending = rw->_resendPendingCount != 0;
    if (count > rw->_resendPendingCount) rw->_resendPendingCount = count;
    if (encloses && pending) return 1;
  }
  rw->_resendMinWait = *minWait;
  rw->_resendMaxWait = *maxWait;
  const QEXNtpTime delay = resendDelay(*minWait, *maxWait);

  // The identity of the event is its leading octets (record and epoch): padding stays zero so
  // that equal identities compare equal.
  PRESPsServiceWriterResendEventStorage event;
  std::memset(static_cast<void *>(&event), 0, sizeof event);
  event.writerWR = me->selfReference;
  event.epoch = rw->_resendEpoch;
  event.locatorList = list;
  bool ok = true;
  for (const PRESLocatorQosPolicy *policy : {firstLocators, secondLocators}) {
    for (int32_t i = 0; ok && policy != nullptr && i < policy->count; ++i) {
      if (!appendLocator(service, list, policy->locators[i])) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "locator list");
        ok = false;
      }
    }
  }
  if (ok) {
    QEXEventGenerator *generator = service->_facade != nullptr ? service->_facade->eventGenerator : nullptr;
    const QEXNtpTime now = rw->_lastWriteTime;
    const QEXEventGeneratorListenerStorage storage = PRESPsServiceEvent_toStorage(event);
    if (generator == nullptr ||
        !generator->postEvent(generator, &now, &delay, &service->eventListeners.writerResend.base, &storage,
                              PRES_WRITER_RESEND_EVENT_COMPARE_LENGTH)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
      ok = false;
    }
  }
  // Once posted, the list is the event's.
  if (!ok && list != nullptr) PRESPsService_returnLocatorList(service, list);
  return ok ? 1 : 0;
}

REDAInlineList *PRESPsWriter_getLocatorList(PRESPsWriter *me, const QEXNetioLocator *locators, int32_t count,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getLocatorList";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->_parent.service == nullptr || locators == nullptr || count < 0 ||
                        worker == nullptr,
                    "me == ((void *)0) || me->_service == ((void *)0) || locators == ((void *)0) || count < 0 || "
                    "worker == ((void *)0)",
                    return nullptr);
  PRESPsService *service = serviceOf(me);
  auto *list = static_cast<REDAInlineList *>(REDAFastBufferPool_getBuffer(service->pools.locatorListBufferPool));
  if (list == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "locator list");
    return nullptr;
  }
  REDAInlineList_init(list);
  list->_userData = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (!appendLocator(service, list, locators[i])) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "locator node");
      PRESPsWriter_returnLocatorList(me, list, worker);
      return nullptr;
    }
  }
  return list;
}

void PRESPsWriter_returnLocatorList(PRESPsWriter *me, REDAInlineList *list, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_returnLocatorList";
  PRES_precondition(SUB, METHOD,
                    me == nullptr || me->_parent.service == nullptr || list == nullptr || worker == nullptr,
                    "me == ((void *)0) || me->_service == ((void *)0) || list == ((void *)0) || worker == ((void *)0)",
                    return);
  PRESPsService_returnLocatorList(serviceOf(me), list);
}

REDACursor *PRESPsWriter_getMatchingPsReaderIterator(PRESPsWriter *me, int32_t *recordCount, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getMatchingPsReaderIterator";
  PRES_precondition(SUB, METHOD, me == nullptr || me->_parent.service == nullptr || worker == nullptr,
                    "me == ((void *)0) || me->_service == ((void *)0) || worker == ((void *)0)", return nullptr);
  PRESPsService *service = serviceOf(me);
  REDACursor *cursor = PRESParticipantTable_startCursor(service->tables.writerMatchCursor[MATCH_CURSOR_READER_WALK],
                                                        worker, METHOD, PRES_PS_WRITER_MATCH_TABLE_NAME, false);
  if (cursor == nullptr) return nullptr;
  REDACursor_gotoTop(cursor);
  if (recordCount != nullptr) *recordCount = REDACursor_getTableRecordCount(cursor);
  return cursor;
}

int PRESPsWriter_getNextMatchingPsReader(PRESPsWriter *me, int *failReason, REDACursor *iterator,
                                         PRESTypePluginInstanceHandle *handle, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getNextMatchingPsReader";
  setFailReason(failReason);
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || handle == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || handle == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // A fresh iterator, or one that ran past the end, starts from the first record.
  if ((iterator->_state & REDA_CURSOR_STATE_ON_RECORD) == 0) REDACursor_gotoTop(iterator);
  const uint32_t writerObjectId = me->_parent.parent.guid.objectId;
  while (REDACursor_gotoNext(iterator)) {
    const auto *key = static_cast<const PRESPsServiceMatchingKey *>(REDACursor_getKey(iterator));
    if (key == nullptr || key->localObjectId != writerObjectId) continue;
    const auto *match = static_cast<const PRESPsServiceWrrRW *>(REDACursor_modifyReadWriteArea(iterator, nullptr));
    if (match == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, PRES_PS_WRITER_MATCH_TABLE_NAME);
      return 0;
    }
    const bool linked = match->_state == PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE && match->_isMatched != 0;
    const MIGRtpsGuid reader = key->remoteGuid;
    REDACursor_finishReadWriteArea(iterator);
    if (linked) {
      PRESTopic_guidToInstanceHandle(handle, &reader);
      return 1;
    }
  }
  return 0;
}

void PRESPsWriter_returnMatchingPsReaderIterator(REDACursor *iterator) {
  if (iterator != nullptr) REDACursor_finish(iterator);
}

int32_t PRESPsWriter_getMatchedDestinations(PRESPsWriter *me, QEXNetioLocator *locators, int32_t capacity,
                                            REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_getMatchedDestinations";
  PRES_precondition(SUB, METHOD, me == nullptr || me->_parent.service == nullptr || worker == nullptr,
                    "me == ((void *)0) || me->_service == ((void *)0) || worker == ((void *)0)", return 0);
  if (!PRESPsWriter_lock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_lock");
    return 0;
  }
  PRESPsService *service = serviceOf(me);
  // The room left in the caller's array; destinations beyond it are counted, not written.
  const int32_t room = locators != nullptr && capacity > 0 ? capacity : 0;
  int32_t total = 0;
  {
    WriterRecord record(me, false, METHOD, worker);
    PRESPsServiceWriterRW *rw = record.rw();
    if (rw != nullptr) {
      const PRESPsServiceWriterInfo &channel = PRESPsServiceWriterRW_getChannel(rw, 0);
      COMMENDWriterService *bew = PRESPsService_getWriterServiceOperations(service->_beWriterService);
      int32_t count = room;
      const bool beOk = bew != nullptr && bew->getMatchedDestinations != nullptr &&
                        bew->getMatchedDestinations(bew, &count, room > 0 ? locators : nullptr,
                                                    &channel.bestEffortWriterWR, worker) != 0;
      if (!beOk) {
        PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "bew getMatchedDestinations");
      } else {
        total = count > 0 ? count : 0;
        if (rw->_isReliable) {
          const int32_t written = total < room ? total : room;
          count = room - written;
          COMMENDWriterService *srw = PRESPsService_getWriterServiceOperations(service->_srWriterService);
          if (srw == nullptr || srw->getMatchedDestinations == nullptr ||
              !srw->getMatchedDestinations(srw, &count, count > 0 ? locators + written : nullptr,
                                           &channel.reliableWriterWR, worker)) {
            PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "srw getMatchedDestinations");
          } else if (count > 0) {
            total += count;
          }
        }
      }
    }
  }
  if (!PRESPsWriter_unlock(me, worker)) PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_unlock");
  return total;
}

int PRESPsWriter_beginGetMatchingPsReaders(PRESPsWriter *me, REDACursor **iterator, int32_t *recordCount,
                                           REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_beginGetMatchingPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  if (!PRESPsWriter_lock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_lock");
    return 0;
  }
  REDACursor *cursor = PRESPsWriter_getMatchingPsReaderIterator(me, recordCount, worker);
  if (cursor == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_getMatchingPsReaderIterator");
    if (!PRESPsWriter_unlock(me, worker)) PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_unlock");
    return 0;
  }
  // The writer's exclusive area stays held until the end of the walk.
  *iterator = cursor;
  return 1;
}

int PRESPsWriter_endGetMatchingPsReaders(PRESPsWriter *me, REDACursor *iterator, REDAWorker *worker) {
  const char *const METHOD = "PRESPsWriter_endGetMatchingPsReaders";
  PRES_precondition(SUB, METHOD, me == nullptr || iterator == nullptr || worker == nullptr,
                    "me == ((void *)0) || iterator == ((void *)0) || worker == ((void *)0)", return 0);
  PRESPsWriter_returnMatchingPsReaderIterator(iterator);
  if (!PRESPsWriter_unlock(me, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "PRESPsWriter_unlock");
    return 0;
  }
  return 1;
}
