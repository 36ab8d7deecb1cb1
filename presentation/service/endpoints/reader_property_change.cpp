// The reader steps of a local endpoint's property change: the new time-based filter and reader
// data lifecycle in the reader's store, its conditions brought up to date, the new protocol values
// in its RTPS reader, its announcement, and the liveliness bookkeeping.
#include "presentation/service/endpoints/reader_property_change.h"

#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_queue_notification.h"
#include "presentation/reader/reader_record.h"
#include "presentation/reader_queue/reader_queue.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/endpoints/final_reader_property.h"
#include "presentation/service/events/lease_bookkeeping.h"
#include "presentation/service/records/group_record.h"
#include "protocol/anon_reader_service.h"
#include "protocol/be_reader_service.h"
#include "protocol/sr_reader_service.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// The helpers log under this name too, so a failure inside push or the locator fill shows up as a
// failure of the public method.
constexpr const char *METHOD = "PRESPsService_applyReaderPropertyChange";
constexpr uint32_t VIRTUAL_SUBSCRIPTION_KIND = 0x3C;
constexpr uint32_t VIRTUAL_CST_READER_KIND = 0x3D;
constexpr uint32_t KIND_ANONYMOUS = 0x2;
constexpr uint32_t ENTITY_FLAG_0X20 = 0x20;
constexpr int32_t DURABILITY_TRANSIENT = 2;
constexpr int32_t DURABILITY_PERSISTENT = 3;
constexpr int32_t SERVICE_KIND_PERSISTENCE = 1;
// What the reliable reader property carries after the NACK period on a change.
constexpr int32_t CHANGED_READER_RESERVED_WORD = 0x7FFFFFFF;

bool sameTime(const QEXNtpTime &a, const QEXNtpTime &b) { return a.sec == b.sec && a.frac == b.frac; }

// A weak reference with no manager counts as never set.
bool hasReference(const REDAWeakReference &wr) { return wr._manager != nullptr; }

// Prefers the reception clock and falls back to the service's general clock; with neither, the
// time stays {0, 0}.
QEXNtpTime receptionTime(const PRESPsService *service) {
  QEXNtpTime now{0, 0};
  QEXClock *clock = service->_receptionClock != nullptr ? service->_receptionClock : service->_clock;
  if (clock != nullptr) clock->getTime(clock, &now);
  return now;
}

// These overloads turn each service type into its common method table. The null check comes first
// because the address of a member of a null service must not be formed; the null result is then
// handled by push.
COMMENDReaderService *methodsOf(COMMENDSrReaderService *s) { return s != nullptr ? &s->methods : nullptr; }
COMMENDReaderService *methodsOf(COMMENDBeReaderService *s) { return s != nullptr ? &s->methods : nullptr; }
COMMENDReaderService *methodsOf(COMMENDAnonReaderService *s) { return s != nullptr ? &s->methods : nullptr; }

// A service that is absent and a call that fails end the same way: one log entry naming the step
// in what, and false to the caller.
bool push(COMMENDReaderService *readers, uint32_t objectId, const COMMENDSrReaderServiceReaderProperty &property,
          const char *what, REDAWorker *worker) {
  if (readers != nullptr && readers->setReaderProperty(readers, objectId, &property, worker)) return true;
  PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, what);
  return false;
}

// The new protocol values in the reader's RTPS readers.
bool pushProtocolValues(PRESPsService *service, const PRESPsServiceReaderRW *rw, bool matching, REDAWorker *worker) {
  const uint32_t objectId = rw->_endpoint->_parent.parent.guid.objectId;
  COMMENDSrReaderServiceReaderProperty property;
  // Defaults go in first because the best-effort and anonymous paths below fill only the locators
  // and rely on the remaining members being set already.
  COMMENDSrReaderServiceReaderProperty_getDefault(&property);
  // Both conditions are needed: a reliable reader whose mask lacks the matched bit takes the path
  // at the bottom, and its NACK period, window and round-trip values are not pushed.
  if (matching && rw->_isReliable) {
    const PRESPsReliableReaderProtocol &r = rw->_reliableReader;
    property.nackPeriod = r.nackPeriod;
    property.reserved = CHANGED_READER_RESERVED_WORD;
    property.receiveWindowSize = r.receiveWindowSize;
    property.roundTripTime = r.roundTripTime;
    if (!PRESPsService_fillReaderLocators(service, &property.common, rw, METHOD, worker)) return false;
    if (!push(methodsOf(service->_srReaderService), objectId, property, "srr->modifyReader", worker)) return false;
    // A durable reader also hears its writers through the best-effort service.
    const int32_t durability = rw->_durability.kind;
    // For example, durability 2 with a best-effort reference set gives two pushes of the same
    // property, first to the reliable service and then to the best-effort one. With service kind
    // 1, or without that reference, only the first push happens.
    if ((durability == DURABILITY_TRANSIENT || durability == DURABILITY_PERSISTENT) &&
        rw->_serviceKind != SERVICE_KIND_PERSISTENCE && hasReference(rw->_beRtpsReaderWR)) {
      return push(methodsOf(service->_beReaderService), objectId, property, "ber(srr)->modifyReader", worker);
    }
    return true;
  }
  if (!PRESPsService_fillReaderLocators(service, &property.common, rw, METHOD, worker)) return false;
  // The mask is tested by bit, so other bits may be set as well: a mask of 0x3 still selects the
  // anonymous service.
  if ((rw->_readerKindMask & KIND_ANONYMOUS) != 0) {
    return push(methodsOf(service->_anonReaderService), objectId, property, "anonr->modifyReader", worker);
  }
  return push(methodsOf(service->_beReaderService), objectId, property, "ber->modifyReader", worker);
}

}  // namespace

// Takes the method name from its caller so that log entries name the operation that needed the
// locators. When the multicast step fails, the unicast part of common is already written, so after
// false the caller must not use common.
bool PRESPsService_fillReaderLocators(PRESPsService *service, COMMENDLocalReaderProperty *common,
                                      const PRESPsServiceReaderRW *rw, const char *method, REDAWorker *worker) {
  PRESParticipant *participant = service->_participant;
  const uint32_t objectId = rw->_endpoint->_parent.parent.guid.objectId;
  common->unicastLocatorCount = 0;
  if (!PRESParticipant_fillLocalEndpointLocator(participant, &common->unicastLocatorCount, common->unicastLocators,
                                                &rw->_unicastLocators.value, objectId, 0, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "fillEndpointLocator (unicast)");
    return false;
  }
  // The fill call takes a general locator policy, so the record's multicast list is copied into a
  // zeroed one first. A count of zero copies nothing.
  PRESLocatorQosPolicy multicast{};
  multicast.count = rw->_multicastLocators.count;
  for (int32_t i = 0; i < multicast.count && i < PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE; ++i) {
    multicast.locators[i] = rw->_multicastLocators.locators[i];
  }
  common->multicastLocatorCount = 0;
  // The argument before the worker tells the two calls apart: 0 for unicast above, 1 for multicast
  // here.
  if (!PRESParticipant_fillLocalEndpointLocator(participant, &common->multicastLocatorCount, common->multicastLocators,
                                                &multicast, objectId, 1, worker)) {
    PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "fillEndpointLocator (multicast)");
    return false;
  }
  return true;
}

// Expects the record to hold the new values already; only the old deadline and lease duration come
// in through change. Store and conditions are updated first, then the RTPS reader, the
// announcement and the liveliness bookkeeping. A failed push or fill returns at once, without
// undoing the earlier steps.
int PRESPsService_applyReaderPropertyChange(PRESPsService *service, int *failReason, PRESPsServiceReaderRW *rw,
                                            const PRESPsServiceReaderPropertyChange *change,
                                            const PRESPsServiceReaderAnnouncement *announcement, REDAWorker *worker) {
  // Set to the error code before any check, so that each early return of 0 already carries it;
  // only the two successful exits overwrite it.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  PRES_precondition(SUB, METHOD,
                    service == nullptr || rw == nullptr || rw->_endpoint == nullptr || change == nullptr ||
                        worker == nullptr,
                    "service == ((void *)0) || rw == ((void *)0) || rw->_endpoint == ((void *)0) || "
                    "change == ((void *)0) || worker == ((void *)0)",
                    return 0);
  PRESPsReader *reader = rw->_endpoint;
  // The low byte of the object id is the entity kind: 0x0000013C gives 0x3C, which counts as
  // isolated below.
  const uint32_t kind = reader->_parent.parent.guid.objectId & 0xFFu;
  const bool isolated = kind == VIRTUAL_SUBSCRIPTION_KIND || kind == VIRTUAL_CST_READER_KIND;
  const bool matching = (rw->_readerKindMask & PRES_PS_SERVICE_READER_PROPERTY_MATCHED) != 0;
  // The flag is only raised here, never cleared, so an update still pending from an earlier change
  // survives a change that leaves the deadline alone.
  if (!sameTime(rw->_deadline, change->deadlineOld)) rw->_deadlineUpdatePending = 1;
  const int32_t flagged = (reader->security.attributes.endpointSecurityAttributes & ENTITY_FLAG_0X20) != 0 ? 1 : 0;
  // Read once, so the lifecycle policy of whichever store exists is applied against a single point
  // in time.
  const QEXNtpTime now = receptionTime(service);

  // The store's settings; the lifecycle change reports the condition states after it.
  uint32_t readConditionState = 0;
  // Zeroed because a reader with neither store skips both branches, and its conditions are then
  // updated from these zero states.
  uint32_t queryConditionState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS] = {};
  if (rw->_queue != nullptr) {
    PRESPsReaderQueue_setMinimumSeparation(rw->_queue, &rw->_timeBasedFilterMinSeparation);
    PRESPsReaderQueue_setReaderDataLifecyclePolicy(rw->_queue, &rw->_readerDataLifecycle, &now, &readConditionState,
                                                   worker);
    // The queue's lifecycle call reports only the read condition state, so the query states are
    // fetched separately, and after it, to reflect the new policy. The collator call below
    // delivers both at once.
    PRESReadCondition_getQueryConditionState(rw, queryConditionState);
  } else if (rw->_collator != nullptr) {
    PRESCstReaderCollator_setMinimumSeparation(rw->_collator, &rw->_timeBasedFilterMinSeparation);
    PRESCstReaderCollator_setReaderDataLifecyclePolicy(rw->_collator, &rw->_readerDataLifecycle, &now,
                                                       &readConditionState, queryConditionState);
  }
  // The read, query (every filter index the store reports, lowest first) and index conditions.
  PRESPsService_updateReaderConditions(rw, readConditionState, queryConditionState, false, worker);
  // The two isolated kinds end here with success: nothing is pushed to an RTPS reader, announced
  // or entered in the lease bookkeeping.
  if (isolated) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
    return 1;
  }

  if (!pushProtocolValues(service, rw, matching, worker)) return 0;
  // The announcement; its fill raises the property-change epoch by one.
  if (announcement != nullptr && announcement->finalProperty != nullptr) {
    // Saved so that a failed fill can be undone below; otherwise the epoch could count a change
    // that was not announced.
    const int64_t epochBefore = rw->_propertyChangeEpoch;
    // Without a group record an empty sequence stands in, so the fill receives a valid pointer
    // either way.
    const PRESSequenceOctet *groupData = announcement->groupRW != nullptr ? &announcement->groupRW->_groupData : nullptr;
    const PRESSequenceOctet noGroupData{};
    if (!PRESPsService_fillFinalReaderProperty(service, announcement->finalProperty, announcement->key,
                                               announcement->ro, rw, groupData != nullptr ? groupData : &noGroupData,
                                               &rw->_groupPartition, worker)) {
      rw->_propertyChangeEpoch = epochBefore;
      return 0;
    }
    // Has to follow the fill, since the remote property is derived from the finished final
    // property.
    if (announcement->remoteReaderProperty != nullptr && matching && rw->_localMatch) {
      PRESPsService_fillRemoteReaderPropertyFromFinal(announcement->remoteReaderProperty, announcement->finalProperty,
                                                      rw);
    }
  }
  // The record holds the new lease duration by now, so the old one has to come from change for the
  // bookkeeping to see both.
  if (!PRESPsService_updateReaderMinLeaseDuration(service, &change->leaseDurationOld, &rw->_liveliness.leaseDuration,
                                                  rw->_liveliness.kind, flagged, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateReaderMinLeaseDuration");
  }
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}
