#include "presentation/service/status/service_notifications.h"

#include <atomic>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/heap.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/entity.h"
#include "presentation/participant/filters/content_filtered_topic.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/topics/participant_topic_types.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_queue_listener.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader/reader_timed_events.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/events/service_events.h"
#include "presentation/service/matching/group_rematch.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/records/group_record.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr QEXNtpTime TIME_ZERO = {0, 0};
constexpr uint32_t VIRTUAL_SUBSCRIPTION_KIND = 0x3C;
constexpr uint32_t VIRTUAL_CST_READER_KIND = 0x3D;

// A filter property with no filter: announced so, writers do not filter for the reader.
void clearFilterProperty(PRESContentFilterProperty *p) {
  p->length = 0;
  p->contentFilterName = nullptr;
  p->relatedTopicName = nullptr;
  p->filterName = nullptr;
  p->filterExpression = nullptr;
  p->parameters = nullptr;
  p->parameterCount = 0;
}

// The records an enabled reader's announcement is built in.
struct ReaderAnnouncement {
  PRESPsAnonReaderProperty *finalProperty = nullptr;
  PRESPsRemoteReaderProperty remoteProperty;
  PRESPsServiceEndpointAnnouncement closing;
  ReaderAnnouncement() { PRESPsRemoteReaderProperty_initialize(&remoteProperty); }
  ReaderAnnouncement(const ReaderAnnouncement &) = delete;
  ReaderAnnouncement &operator=(const ReaderAnnouncement &) = delete;
  ~ReaderAnnouncement() {
    if (finalProperty == nullptr) return;
    PRESPsAnonReaderProperty_finalize(finalProperty);
    QEXOsapiHeap_freeStructure(finalProperty);
  }
};

// The enabled reader's description with its new filter, built on its open record and its group's;
// false after a logged failure.
bool describeReader(PRESPsService *me, REDACursor *cursor, REDACursor *groupCursor, PRESPsServiceReaderRW *rw,
                    const PRESPsServiceEndpointRO *ro, ReaderAnnouncement &out, const char *method,
                    REDAWorker *worker) {
  const auto *key = static_cast<const PRESPsServiceEndpointKey *>(REDACursor_getKey(cursor));
  if (key == nullptr) {
    PRES_logError(SUB, method, &PRESLog_GET_KEY_FAILURE_s, PRES_PS_READER_TABLE_NAME);
    return false;
  }
  if (QEXOsapiHeap_allocateStructure(&out.finalProperty, "PRESPsAnonReaderProperty") == nullptr) {
    PRES_logError(SUB, method, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, static_cast<int>(sizeof(PRESPsAnonReaderProperty)));
    return false;
  }
  PRESPsAnonReaderProperty_initialize(out.finalProperty);
  if (!PRESPsService_describeEnabledReader(me, rw, key, ro, nullptr, groupCursor, out.finalProperty,
                                           &out.remoteProperty, &out.closing, method, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copyToProperty");
    return false;
  }
  return true;
}

}  // namespace

int PRESPsService_notifyOfContentFilterPolicyChange(PRESService *service, void *reader, int flag, const void *policy,
                                                    const void *property, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_notifyOfContentFilterPolicyChange";
  (void)flag;
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRES_precondition(SUB, METHOD, reader == nullptr || policy == nullptr || property == nullptr,
                    "reader == (0) || policy == (0) || property == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  auto *psReader = static_cast<PRESPsReader *>(reader);
  ReaderAnnouncement announcement;
  bool enabled = false;
  bool virtualReader = false;
  {
    PRESPsServiceCursors cursors(worker, METHOD);
    REDACursor *cursor = cursors.start(me->tables.readerCursor[PRES_PS_SERVICE_ENDPOINT_CURSOR_MAIN],
                                       PRES_PS_READER_TABLE_NAME, false);
    if (cursor == nullptr) return 0;
    REDACursor *groupCursor =
        cursors.start(PRESPsService_getGroupCursor(me, MIG_RTPS_RW_TYPE_READER, PRES_PS_SERVICE_GROUP_CURSOR_ENDPOINT),
                      PRES_PS_READER_GROUP_TABLE_NAME, false);
    if (groupCursor == nullptr) return 0;
    if (!REDACursor_gotoWeakReference(cursor, nullptr, &psReader->selfReference)) {
      PRES_logError(SUB, METHOD, &PRESLog_GOTO_WR_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      return 0;
    }
    const auto *ro = static_cast<const PRESPsServiceEndpointRO *>(REDACursor_getReadOnlyArea(cursor));
    if (ro == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      return 0;
    }
    auto *rw = static_cast<PRESPsServiceReaderRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ASSERT_FAILURE_s, PRES_PS_READER_TABLE_NAME);
      return 0;
    }
    struct AreaEnd {
      REDACursor *cursor;
      ~AreaEnd() { REDACursor_finishReadWriteArea(cursor); }
    } end{cursor};
    const int32_t state = psReader->_parent.parent.state.load(std::memory_order_acquire);
    if (state == PRES_ENTITY_STATE_SHUTDOWN_WOKEN || state == PRES_ENTITY_STATE_DESTROYED) return 1;

    if (rw->contentFilter == nullptr) {
      rw->contentFilter =
          static_cast<PRESContentFilterPolicy *>(REDAFastBufferPool_getBuffer(me->pools.readerContentFilterPolicyBufferPool));
      if (rw->contentFilter == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, PRES_PS_READER_TABLE_NAME);
        return 0;
      }
    }
    *rw->contentFilter = *static_cast<const PRESContentFilterPolicy *>(policy);
    // From now on the store filters new samples with the new policy.
    if (rw->_queue != nullptr) PRESPsReaderQueue_setContentFilterPolicy(rw->_queue, rw->contentFilter);
    if (rw->_collator != nullptr) PRESCstReaderCollator_setContentFilterPolicy(rw->_collator, rw->contentFilter);

    PRESContentFilterProperty &stored = rw->_contentFilterProperty;
    if (stored.buffer == nullptr) {
      stored.buffer = static_cast<char *>(REDAFastBufferPool_getBuffer(me->pools.readerFilterPropertyBufferPool));
      if (stored.buffer == nullptr) {
        PRES_logError(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s, "content filtered property data");
        return 0;
      }
      stored.maximum = me->contentFilterPropertyMaxLength;
      clearFilterProperty(&stored);
    }
    if (!PRESContentFilterProperty_copyToBuffer(&stored, static_cast<const PRESContentFilterProperty *>(property))) {
      // Keeping the old text would go on announcing a filter the reader no longer applies, and
      // writers filtering for it would drop samples it now wants: announce none, the reader's
      // own store filters.
      clearFilterProperty(&stored);
      PRES_logWarning(SUB, METHOD, &PRESLog_COPY_SEQUENCE_FAILURE_s,
                      "content filtered property data. Inconsistent contentfilter_property_max_length");
    }
    if (state != PRES_ENTITY_STATE_ENABLED) return 1;
    enabled = true;
    const uint32_t kind = psReader->_parent.parent.guid.objectId & 0xFFu;
    virtualReader = kind == VIRTUAL_SUBSCRIPTION_KIND || kind == VIRTUAL_CST_READER_KIND;
    if (!describeReader(me, cursor, groupCursor, rw, ro, announcement, METHOD, worker)) return 0;
  }
  if (enabled && !virtualReader) {
    const PRESPsServiceEndpointAnnouncement &c = announcement.closing;
    if (c.matching) PRESPsService_postModifyLocalEndpointEvent(me, &c.endpointWR, c.guid.objectId, &TIME_ZERO, METHOD);
    PRESPsService_announceChangedLocalEndpoint(me, &c.guid, c.finalProperty, c.remoteProperty, METHOD, worker);
  }
  return 1;
}

int PRESPsService_notifyOfTopicDataChange(PRESService *service, const REDAWeakReference *topicTypeWR,
                                          const PRESSequenceOctet *topicData, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_notifyOfTopicDataChange";
  PRESPsService *me = PRESPsService_fromService(service);
  PRES_precondition(SUB, METHOD, me == nullptr, "service == ((void *)0)", return 0);
  char topicName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1] = {};
  char typeName[PRES_FINAL_PROPERTY_NAME_LENGTH_MAX + 1] = {};
  if (!PRESParticipant_copyStringsFromTopicType(me->_participant, topicName, PRES_FINAL_PROPERTY_NAME_LENGTH_MAX,
                                                typeName, PRES_FINAL_PROPERTY_NAME_LENGTH_MAX, nullptr, topicTypeWR,
                                                nullptr, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "getType/TopicName");
    return 0;
  }
  if (!PRESPsService_notifyOfTopicDataChangeWithStrings(me, topicTypeWR, topicData, topicName, typeName, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "PRESPsService_notifyOfTopicDataChangeWithStrings");
    return 0;
  }
  return 1;
}

// The reader's application acknowledgements go out at once, on the event thread: the send event
// is posted for now, keyed by the reader's record, so that a send already pending for the reader
// moves to now instead of a second one being added.
int PRESPsService_postReaderImmediateAppAckSendEvent(PRESPsService *me, const REDAWeakReference *readerWR) {
  const char *const METHOD = "PRESPsService_postReaderImmediateAppAckSendEvent";
  PRES_precondition(SUB, METHOD, me == nullptr || readerWR == nullptr, "me == (0) || readerWR == (0)", return 0);
  const QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceReaderAppAckSendEventStorage{*readerWR});
  QEXEventGenerator *generator = me->_facade != nullptr ? me->_facade->eventGenerator : nullptr;
  if (generator == nullptr ||
      !generator->postEvent(generator, &TIME_ZERO, &TIME_ZERO, &me->eventListeners.readerAppAckSend.base, &storage,
                            PRES_READER_APP_ACK_SEND_EVENT_COMPARE_LENGTH)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}
