// Applying a changed writer property to the writer's history, protocol and bookkeeping.
#include "presentation/service/endpoints/writer_property_change.h"

#include <vector>

#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_endpoint_locators.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_tables.h"
#include "presentation/service/endpoints/endpoint_teardown.h"
#include "presentation/service/endpoints/final_writer_property.h"
#include "presentation/service/records/record_copy.h"
#include "presentation/values/property.h"
#include "presentation/writer/writer_events.h"
#include "presentation/writer/writer_queue_status.h"
#include "presentation/writer/writer_record.h"
#include "protocol/anon_writer_service.h"
#include "protocol/be_writer_service.h"
#include "protocol/writer_records.h"
#include "protocol/writer_service.h"

namespace {

// Compared with the writer's destination object id in the anonymous branch of the apply step; a
// writer aimed at this reader skips the renewed assertion of its peer.
constexpr uint32_t STATELESS_MESSAGE_READER_OBJECT_ID = 0x000201C4;

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
// Tested against the object id of the endpoint's GUID, while the two masks below are tested
// against _writerKindMask; the bits belong to different words and cannot be swapped.
constexpr uint32_t BUILTIN_ENTITY = 0x80;
constexpr uint32_t KIND_ANONYMOUS = 0x2;
constexpr uint32_t ENTITY_FLAG_0X20 = 0x20;

// An exact match of both fields with no tolerance, so the smallest difference in the fraction
// counts as a change.
bool sameTime(const QEXNtpTime &a, const QEXNtpTime &b) { return a.sec == b.sec && a.frac == b.frac; }

// The scaled watermarks of the record as its values stand.
void scaledWatermarks(PRESPsServiceWriterRW *rw, int32_t *high, int32_t *low) {
  // The null third argument leaves out the piggyback heartbeat value, which only the reliable
  // branch of the apply step asks for.
  PRESPsService_updateReliabilityParameter(rw, high, low, nullptr);
}

// Both the reliable and the best-effort branch take their protocol writer handle from channel 0.
const PRESPsServiceWriterInfo &firstChannel(const PRESPsServiceWriterRW *rw) {
  return PRESPsServiceWriterRW_getChannel(rw, 0);
}

// The reliable-queue status at new watermarks: a high watermark now at or below the unacknowledged
// count, or a low one now at or above it, is reached.
int checkStatusAfterNewWatermarks(PRESPsService *service, PRESPsServiceWriterRW *rw, int32_t oldHigh, int32_t oldLow,
                                  int32_t newHigh, int32_t newLow, const char *method) {
  // Raises an event only when the new watermark crosses the current count, not when the old one
  // had already been reached. With 5 unacknowledged samples, a high watermark going from 10 to 4
  // raises the high event, since 10 > 5 and 5 >= 4; going from 5 to 4 raises nothing, since 5 > 5
  // is false. Returns 1 when there is nothing to report, otherwise the result of posting the
  // event.
  int32_t counts[2];
  PRESPsService_getWriterNonReclaimableCounts(rw, counts);
  // The second count is the unacknowledged one; the first is not needed for the watermarks.
  const int32_t unacked = counts[1];
  PRESPublicationReliableQueueStatus &status = rw->statuses.publicationReliableQueue;
  int32_t kind = PRES_RELIABLE_QUEUE_EVENT_NONE;
  int32_t argument = 0;
  // A high watermark of -1 means there is none: as the old value it counts as not yet reached, as
  // the new value it can never be reached. The high case is tested first, so at most one event
  // results even if both watermarks cross. For the low case, 5 samples with a low watermark going
  // from 2 to 6 match, since 2 < 5 and 5 <= 6.
  if ((oldHigh > unacked || oldHigh == -1) && unacked >= newHigh && newHigh != -1) {
    kind = PRES_RELIABLE_QUEUE_EVENT_HIGH_WATERMARK;
    argument = PRES_RELIABLE_QUEUE_ARGUMENT_HIGH_WATERMARK;
  } else if (oldLow < unacked && unacked <= newLow) {
    kind = PRES_RELIABLE_QUEUE_EVENT_LOW_WATERMARK;
    argument = PRES_RELIABLE_QUEUE_ARGUMENT_LOW_WATERMARK;
  }
  if (kind == PRES_RELIABLE_QUEUE_EVENT_NONE) return 1;
  // The counters and the current kind are updated before posting, so the status already holds the
  // new event when the post call runs.
  ++status.events[kind].totalCount;
  ++status.events[kind].totalCountChange;
  status.currentEventKind = kind;
  return PRESPsService_postReliableQueueStatusEvent(service, rw, argument, method, nullptr);
}

}  // namespace

// First half of a property change: it records the old values from the writer record, which must
// still be unchanged at this point. The caller then puts the new property into the record, and
// PRESPsService_applyWriterPropertyChange compares the record with this snapshot to find what
// differs. Run after the record was updated, it would store the new values as old ones and the
// later comparisons would see no change.
int PRESPsService_beginWriterPropertyChange(PRESPsService * /*service*/, int *failReason,
                                            const PRESPsServiceWriterRW *rw, const PRESPsWriterProperty *property,
                                            int enabled, PRESPsServiceWriterPropertyChange *change) {
  const char *const METHOD = "PRESPsService_beginWriterPropertyChange";
  PRES_precondition(SUB, METHOD, rw == nullptr || property == nullptr || change == nullptr,
                    "rw == ((void *)0) || property == ((void *)0) || change == ((void *)0)", return 0);
  if (!enabled && rw->_flowController != property->publishMode.flowController) {
    PRESPsServiceRecord_refuseImmutableChange(failReason, PRES_PS_WRITER_TABLE_NAME, METHOD);
    return 0;
  }
  // The cast is there because the watermark helper takes a non-const record, while this method
  // receives a const one.
  auto *record = const_cast<PRESPsServiceWriterRW *>(rw);
  *change = PRESPsServiceWriterPropertyChange{};
  // These are the scaled watermarks rather than the raw property values, so that the apply step
  // can compare them with the scaled ones it computes from the updated record.
  scaledWatermarks(record, &change->scaledHighWatermarkOld, &change->scaledLowWatermarkOld);
  change->minAckDelayOld = rw->_reliableWriter.disablePositiveAcksMinSampleKeepDuration;
  change->maxAckDelayOld = rw->_reliableWriter.disablePositiveAcksMaxSampleKeepDuration;
  change->lifespanOld = rw->_lifespan;
  change->deadlineOld = rw->_deadline;
  change->assertPeriodOld = rw->_assertPeriod;
  change->leaseDurationOld = rw->_liveliness.leaseDuration;
  // Only the pointer is kept here, so the list of the property must stay alive until the change
  // has been applied.
  change->anonDestinationList = property->anonDestinationList;
  change->anonDomainBroadcastLocator = property->anonDomainBroadcastLocator;
  // A writer without an endpoint gets id 0, which lacks the builtin bit, so it is treated like a
  // user writer below.
  const uint32_t objectId = rw->_endpoint != nullptr ? rw->_endpoint->_parent.parent.guid.objectId : 0;
  if ((objectId & BUILTIN_ENTITY) == 0) {
    int turbo = 0;
    // When the lookup fails, enableTurboMode keeps the value it got from the reset of the change
    // record above.
    if (PRESSequenceProperty_getBoolean(&rw->_propertyList, &turbo, "dds.data_writer.enable_turbo_mode")) {
      change->enableTurboMode = turbo != 0 ? 1 : 0;
    }
  }
  return 1;
}

// Second half of the change, run once the record holds the new property. It goes from the history
// driver to the protocol writer, then to the announcement and finally to the queue status and the
// assert periods. The steps take effect one after another, so a return of 0 leaves the earlier
// ones in place.
int PRESPsService_applyWriterPropertyChange(PRESPsService *service, int *failReason, PRESPsServiceWriterRW *rw,
                                            const PRESPsServiceWriterPropertyChange *change, int enabled,
                                            const PRESPsServiceWriterAnnouncement *announcement, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_applyWriterPropertyChange";
  PRES_precondition(SUB, METHOD, service == nullptr || rw == nullptr || change == nullptr || worker == nullptr,
                    "service == ((void *)0) || rw == ((void *)0) || change == ((void *)0) || worker == ((void *)0)",
                    return 0);
  // Set to ERROR up front so that the early returns of 0 below need not set it; only the two
  // successful exits replace it with OK.
  if (failReason != nullptr) *failReason = PRES_RETCODE_ERROR;
  const PRESPsReliableWriterProtocol &r = rw->_reliableWriter;
  PRESWriterHistoryDriver *driver = rw->_whDriver;
  // This stands before the test of enabled, so changed keep durations reach the history of a
  // writer that is not yet enabled too, provided the service is enabled and a driver exists.
  if (service->_enabled.load(std::memory_order_acquire) != 0 && driver != nullptr &&
      (!sameTime(r.disablePositiveAcksMinSampleKeepDuration, change->minAckDelayOld) ||
       !sameTime(r.disablePositiveAcksMaxSampleKeepDuration, change->maxAckDelayOld))) {
    PRESWriterHistoryDriver_setSampleKeepDuration(driver, &r.disablePositiveAcksMinSampleKeepDuration,
                                                  &r.disablePositiveAcksMaxSampleKeepDuration);
  }
  // For a writer that is not enabled the change ends here with success; the protocol writer,
  // announcement and status steps are for enabled writers.
  if (!enabled) {
    if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
    return 1;
  }
  // Tested only after the exit above, so a missing history is an error for an enabled writer but
  // not for a disabled one.
  if (driver == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "writer history");
    return 0;
  }
  // Lifespan, with the counts before and after for the queue status.
  const bool lifespanChanged = !sameTime(rw->_lifespan, change->lifespanOld);
  int32_t oldCounts[2] = {0, 0};
  int32_t newCounts[2] = {0, 0};
  if (lifespanChanged) {
    // The two readings must enclose the setLifespan call, so that their difference shows what the
    // new lifespan did to the queue. They are used near the end of the method.
    PRESPsService_getWriterNonReclaimableCounts(rw, oldCounts);
    PRESWriterHistoryDriver_setLifespan(driver, &rw->_lifespan);
    PRESPsService_getWriterNonReclaimableCounts(rw, newCounts);
  }
  const PRESSequenceEndpointGroup &groups = rw->_availability.required_matched_endpoint_groups;
  std::vector<ZOVA_WriterHistory_DurableSubscription> subscriptions;
  for (uint32_t i = 0; groups.buffer != nullptr && i < groups.length; ++i) {
    subscriptions.push_back({groups.buffer[i].role_name, groups.buffer[i].quorum_count});
  }
  // Called without comparing old and new groups. When the last group was removed, the driver is
  // therefore still told, with a null pointer and a count of 0.
  PRESWriterHistoryDriver_setDurableSubscriptions(driver, subscriptions.empty() ? nullptr : subscriptions.data(),
                                                  static_cast<int32_t>(subscriptions.size()), worker);
  PRESWriterHistoryDriver_setAutopurgeInstanceOnUnregisterDelay(
      driver, &rw->_writerDataLifecycle.autopurgeUnregisteredInstancesDelay);
  PRESWriterHistoryDriver_setAutopurgeInstanceOnDisposeDelay(driver,
                                                             &rw->_writerDataLifecycle.autopurgeDisposedInstancesDelay);
  const int32_t flagged = (rw->_writerKindMask & ENTITY_FLAG_0X20) != 0 ? 1 : 0;
  // A changed deadline is only marked as pending here; the new value is not handed on by this
  // method.
  if (!sameTime(rw->_deadline, change->deadlineOld)) rw->_deadlineUpdatePending = 1;

  // The protocol values.
  const uint32_t objectId = rw->_endpoint->_parent.parent.guid.objectId;
  // Shared by all three kinds of writer. The count restarts at 0 before the call, and a failure is
  // logged here, so callers just return 0.
  auto fillLocators = [&](int32_t *count, QEXNetioLocator *locators) {
    *count = 0;
    if (PRESParticipant_fillLocalEndpointLocator(service->_participant, count, locators, &rw->_unicastLocators.value,
                                                 objectId, 0, worker)) {
      return true;
    }
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "fillLocalEndpointLocator");
    return false;
  };
  COMMENDSrWriterServiceWriterProperty property;
  // Defaults come first because the branches set only some of the fields; a best-effort writer
  // adds just the transport priority and the unicast locators.
  COMMENDSrWriterServiceWriterProperty_getDefault(&property);
  property.transportPriority = rw->_transportPriority;
  if ((rw->_writerKindMask & KIND_ANONYMOUS) != 0) {
    // The anonymous writer service reads its own property record through the common entry.
    COMMENDAnonWriterServiceWriterProperty anonymous;
    COMMENDAnonWriterServiceWriterProperty_getDefault(&anonymous);
    anonymous.heartbeatRate = rw->_anonBroadcastPeriod;
    anonymous.domainBroadcastPeriod = rw->_anonPeriod2;
    anonymous.transportPriority = rw->_transportPriority;
    anonymous.replyDelay = r.minNackResponseDelay;  // the copy keeps the response delay there
    anonymous.maxReplyBytes = r.maxBytesPerNackResponse;
    anonymous.domainBroadcastLocator = change->anonDomainBroadcastLocator;
    if (!fillLocators(&anonymous.unicastLocatorCount, anonymous.unicastLocators)) return 0;
    COMMENDWriterService *anonw =
        service->_anonWriterService != nullptr ? &service->_anonWriterService->methods : nullptr;
    // A missing anonymous writer service and a refused property end the same way, with one log
    // entry and a return of 0.
    if (anonw == nullptr ||
        !anonw->setWriterProperty(anonw, &rw->_anonRtpsWriterWR,
                                  reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&anonymous), worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "anonw->setWriterProperty");
      return 0;
    }
    // The peer reader again, with the locators the property hands over (an announcer's
    // destinations); the stateless-message reader is asserted per message instead.
    if (change->anonDestinationList != nullptr && rw->_anonDestinationObjectId != STATELESS_MESSAGE_READER_OBJECT_ID) {
      // The peer is named by its object id alone, with the prefix left at zero.
      const MIGRtpsGuid peer{{0, 0, 0}, rw->_anonDestinationObjectId};
      const MIGRtpsGuid noVirtualGuid{};
      // Points into the list that the begin step took from the caller's property, which is why
      // that property must outlive this call.
      COMMENDAnonRemoteReaderProperty peerProperty{&change->anonDestinationList->list};
      if (!anonw->assertRemoteReader(anonw, nullptr, nullptr, &rw->_anonRtpsWriterWR, nullptr, &peer, &noVirtualGuid, 0,
                                     nullptr, reinterpret_cast<const COMMENDRemoteReaderProperty *>(&peerProperty),
                                     worker)) {
        PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "anonw->assertRemoteReader");
        return 0;
      }
    }
  } else if (!fillLocators(&property.unicastLocatorCount, property.unicastLocators)) {
    // The condition above does the work as well: it fills the locators for both the reliable and
    // the best-effort branch that follow, and only a failure lands here.
    return 0;
  } else if (rw->_isReliable) {
    int32_t newHigh = 0, newLow = 0;
    // Saved because the next call can overwrite the count. Only the count is put back, so the
    // locator array itself must come through that call untouched.
    const int32_t locators = property.unicastLocatorCount;
    PRESPsService_fillFastHeartbeatProperty(&property, rw, rw->_fastHeartbeatMode);
    property.unicastLocatorCount = locators;  // the entry ports just filled
    property.virtualHeartbeatRate = r.virtualHeartbeatPeriod;
    property.samplesPerVirtualHeartbeat = r.samplesPerVirtualHeartbeat;
    property.minSampleKeepDuration = r.disablePositiveAcksMinSampleKeepDuration;
    property.maxSampleKeepDuration = r.disablePositiveAcksMaxSampleKeepDuration;
    property.adaptiveSampleKeepDuration = r.disablePositiveAcksEnableAdaptiveSampleKeepDuration;
    property.keepDurationIncreaseFactor = r.disablePositiveAcksIncreaseSampleKeepDurationFactor;
    property.keepDurationDecreaseFactor = r.disablePositiveAcksDecreaseSampleKeepDurationFactor;
    // The counterpart of the call in the begin step: the record now holds the new values, so this
    // gives the new scaled watermarks. It also sets the piggyback rate, which the next statement
    // takes as its input, so the order matters.
    PRESPsService_updateReliabilityParameter(rw, &newHigh, &newLow, &property.samplesPerPiggybackHeartbeat);
    property.samplesPerPiggybackHeartbeat =
        PRESPsService_paceHeartbeatsBySendWindow(rw, property.samplesPerPiggybackHeartbeat);
    int suppress = 0;
    // A property that is absent or cannot be read counts as false, whatever the lookup left in the
    // variable.
    if (!PRESSequenceProperty_getBoolean(&rw->_propertyList, &suppress, "dds.data_writer.suppress_appack")) suppress = 0;
    property.suppressAppAck = suppress != 0 ? 1 : 0;
    COMMENDWriterService *srw = service->_srWriterService != nullptr ? &service->_srWriterService->methods : nullptr;
    if (srw == nullptr || !srw->setWriterProperty(srw, &firstChannel(rw).reliableWriterWR, &property, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "srw->setWriterProperty");
      return 0;
    }
    // Runs after the protocol writer has accepted the property, so a refused change raises no
    // watermark event. A failure to post the event fails the whole change.
    if (!checkStatusAfterNewWatermarks(service, rw, change->scaledHighWatermarkOld, change->scaledLowWatermarkOld,
                                       newHigh, newLow, METHOD)) {
      return 0;
    }
  } else {
    COMMENDWriterService *bew = service->_beWriterService != nullptr ? &service->_beWriterService->methods : nullptr;
    if (bew == nullptr || !bew->setWriterProperty(bew, &firstChannel(rw).bestEffortWriterWR, &property, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bew->setWriterProperty");
      return 0;
    }
  }
  // The announcement: the final property and, for a writer that matches and is asserted locally,
  // its remote-writer form.
  if (announcement != nullptr && announcement->finalProperty != nullptr) {
    // The final property has to be filled first, because the remote-writer form below is derived
    // from it.
    if (!PRESPsService_fillFinalWriterProperty(service, announcement->finalProperty, announcement->key,
                                               announcement->ro, rw, announcement->groupRW, worker)) {
      return 0;
    }
    if (announcement->remoteWriterProperty != nullptr &&
        (rw->_writerKindMask & PRES_PS_SERVICE_WRITER_PROPERTY_MATCHED) != 0 && rw->_localMatch) {
      PRESPsService_fillRemoteWriterPropertyFromFinal(announcement->remoteWriterProperty, announcement->finalProperty,
                                                      rw);
    }
  }
  // Held back until the protocol and announcement steps have succeeded. The arguments pair old and
  // new by count: if the counts go from 8 and 6 to 5 and 3, the call receives 8, 5, 6, 3.
  if (lifespanChanged && rw->_isReliable) {
    PRESPsService_checkReliableQueueStatus(service, rw, oldCounts[0], newCounts[0], oldCounts[1], newCounts[1],
                                           worker);
  }
  // Receives old and new values even when they are equal. A failure here is logged only, and the
  // change still reports success.
  if (!PRESPsService_updateWriterMinAssertPeriodOrLeaseDuration(service, &change->assertPeriodOld, &rw->_assertPeriod,
                                                               &change->leaseDurationOld, &rw->_liveliness.leaseDuration,
                                                               rw->_liveliness.kind, flagged, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "updateWriterMinAssertPeriodOrLeaseDuration");
  }
  if (failReason != nullptr) *failReason = PRES_RETCODE_OK;
  return 1;
}
