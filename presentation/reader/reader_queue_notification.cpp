// Reader queue change notification.
#include "presentation/reader/reader_queue_notification.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/log.h"
#include "presentation/collator/reader_collator.h"
#include "presentation/participant/participant_core.h"
#include "presentation/pres_log.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/service/status/listener_dispatch.h"
#include "presentation/values/worker_stat.h"
#include "protocol/facade.h"

namespace {
// Drains a list of committal records, turning what each one holds into condition updates, status
// changes and data-available notifications for its reader. Each pass over a record updates the
// conditions first, then notifies of data, rejections and losses, and a keyed record that had data
// is refilled by the collator and goes round again. Condition triggers are only tagged during the
// drain; records whose triggers changed are chained through their second node, and the tagged
// triggers are fired after the committal list is empty.
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr PRESStatusKind SAMPLE_LOST = 0x2;
constexpr PRESStatusKind SAMPLE_REJECTED = 0x8;
constexpr int32_t QUERY_FILTERS = PRES_QUERY_CONDITION_STATE_COUNT;

// Prefers the participant facade's clock and falls back to the service's own; with neither, the
// time is left as it was.
void stamp(PRESPsService *service, QEXNtpTime *at) {
  COMMENDFacade *facade = service->_participant != nullptr ? service->_participant->facade : nullptr;
  QEXClock *clock = facade != nullptr ? facade->internalClock : service->_clock;
  if (clock != nullptr) clock->getTime(clock, at);
}

bool updateConditions(PRESPsServiceReaderRW *r, const PRESReaderQueueComittalInfo *ci, REDAWorker *worker) {
  return PRESPsService_updateReaderConditions(r, ci->readConditionState, ci->queryConditionState, true, worker);
}

void reportRejected(PRESPsService *service, PRESPsServiceReaderRW *r, const PRESReaderQueueComittalInfo *ci,
                    REDAWorker *worker) {
  PRESSampleRejectedStatus &s = r->statuses.sampleRejected;
  s.totalCount = PRESPsService_addSaturatedCount(s.totalCount, ci->rejectedCount);
  s.totalCountChange = PRESPsService_addSaturatedCount(s.totalCountChange, ci->rejectedCount);
  s.lastReason = ci->rejectedReason;
  // A reader whose keys are protected reports the instance as a key-hash handle.
  s.lastInstanceHandle.isValid = (r->endpoint.security.attributes.endpointSecurityAttributes & 0x10u) != 0 ? 2 : 1;
  // The hash length is clamped to the handle's buffer, so the copy below cannot overrun it
  // whatever length the record carries.
  const uint32_t length = std::min<uint32_t>(ci->rejectedInstanceKeyHash.length, sizeof s.lastInstanceHandle.keyHash);
  s.lastInstanceHandle.length = length;
  std::memcpy(s.lastInstanceHandle.keyHash, ci->rejectedInstanceKeyHash.value, length);
  // Notified last, so that the status is already complete when the notification runs.
  PRESPsService_notifyReaderStatus(service, r, SAMPLE_REJECTED, worker);
}

void reportLost(PRESPsService *service, PRESPsServiceReaderRW *r, const PRESReaderQueueComittalInfo *ci,
                REDAWorker *worker) {
  PRESSampleLostStatus &s = r->statuses.sampleLost;
  s.totalCount = PRESPsService_addSaturatedCount(s.totalCount, ci->lostCount);
  s.totalCountChange = PRESPsService_addSaturatedCount(s.totalCountChange, ci->lostCount);
  s.lastReason = ci->lostReason;
  PRESPsService_notifyReaderStatus(service, r, SAMPLE_LOST, worker);
}

// A keyed reader with data available: the record's outcome replaced by one retry of the collator's
// committal. True when the retry made data available.
bool retryCommittal(PRESPsServiceReaderRW *r, PRESReaderQueueComittalInfo *ci, const QEXNtpTime *timestamp,
                    const QEXNtpTime *receptionTimestamp, int exempt, REDAWorker *worker) {
  // When replacing, the retry goes to the reader's own collator and its outcome overwrites the
  // reset record; otherwise it goes to the collator that owns the record and the outcome is merged
  // in.
  const bool replace = r->_groupAccessScope >= PRES_GROUP_PRESENTATION_QOS && !exempt;
  PRESCstReaderCollator *collator = replace ? r->_collator : static_cast<PRESCstReaderCollator *>(ci->owner);
  if (replace) PRESReaderQueueComittalInfo_reset(ci);
  // The merge ORs into this flag, so a 1 left from the previous pass would survive a retry that
  // found nothing, and the caller's loop would not end.
  ci->committed = 0;
  // Clearing the mask word is enough: the other words are read only where their bit is set, so
  // filters reported earlier are not updated again.
  ci->queryConditionState[0] = 0;
  PRESReaderQueueStoreOutputs out;
  out.dataAvailable = PRESCstReaderCollator_retryCommittal(collator, &out.lostCount, &out.lostReason,
                                                           &out.rejectedCount, &out.rejectedReason, &out.keyHash,
                                                           receptionTimestamp, timestamp, &out.readState,
                                                           out.queryState, worker) != 0;
  out.into(ci, replace);
  return ci->committed != 0;
}
}  // namespace

bool PRESPsService_updateReaderConditions(PRESPsServiceReaderRW *r, uint32_t readConditionState,
                                          const uint32_t *queryConditionState, bool delayed, REDAWorker *worker) {
  const bool allStores = r->_topicQueryList != nullptr;
  bool changed = false;
  // Stored even when nothing watches the read states; only the trigger update below depends on
  // watchers.
  r->_readConditionState.currentState =
      (allStores ? PRESReadCondition_getReadConditionState(r) : readConditionState) & 0xFFFFu;
  if (r->_readConditionState.watchedStates != 0) {
    // The update call stands left of the || so that it runs even if an earlier step already set
    // changed; swapping the operands would skip it.
    changed = (delayed ? PRESReadCondition_updateReadConditionTriggersDelayed(r, worker)
                       : PRESReadCondition_updateReadConditionTriggers(r, worker)) != 0 ||
              changed;
  }
  uint32_t allStoresState[PRES_READER_QUEUE_QUERY_CONDITION_STATE_WORDS];
  const uint32_t *queryState = queryConditionState;
  if (allStores) {
    PRESReadCondition_getQueryConditionState(r, allStoresState);
    queryState = allStoresState;
  }
  // Word 0 is a bit mask of the reported filters and word 1 + i holds the state of filter i. With
  // word 0 equal to 0x5, the loop handles i = 0 and i = 2, reading words 1 and 3.
  uint32_t filters = queryState[0];
  while (filters != 0) {
    const int32_t i = __builtin_ctz(filters);
    filters &= filters - 1;
    // Bits come out lowest first, so once one is past the filter count all the remaining ones are
    // too.
    if (i >= QUERY_FILTERS) break;
    r->_queryConditionState.states[i] = queryState[1 + i] & 0xFFFFu;
    changed = (delayed ? PRESReadCondition_updateQueryConditionTriggersDelayed(r, i, worker)
                       : PRESReadCondition_updateQueryConditionTriggers(r, i, worker)) != 0 ||
              changed;
  }
  if (r->_hasIndexCondition) {
    changed = (delayed ? PRESPsReader_updateIndexConditionChangesDelayedFnc(r, worker)
                       : PRESPsReader_updateIndexConditionChanges(r, worker)) != 0 ||
              changed;
  }
  return changed;
}

int32_t PRESPsService_addSaturatedCount(int32_t total, int32_t count) {
  if (total < 0 || count < 0) return INT32_MAX;
  // Added in 64 bits because a signed 32-bit overflow would be undefined; INT32_MAX - 1 plus 5
  // gives INT32_MAX.
  const int64_t sum = static_cast<int64_t>(total) + count;
  return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

bool PRESPsService_isKeyedReaderKind(uint32_t objectId) {
  // The mask drops the two top bits of the low byte, so an id ending in 0xC7 counts as 0x07 and is
  // keyed, while 0xC4 becomes 0x04 and is not.
  const uint32_t kind = objectId & 0x3F;
  return kind == 0x02 || kind == 0x07 || kind == 0x3D;
}

int PRESPsService_readerNotifyOfReaderQueueChanges(PRESPsService *service, REDAInlineList *committalInfoList,
                                                   PRESWorkerStat *workerStat, const QEXNtpTime *timestamp,
                                                   const QEXNtpTime *receptionTimestamp, int reportRejections,
                                                   int exempt, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsService_readerNotifyOfReaderQueueChanges",
                    service == nullptr || committalInfoList == nullptr || timestamp == nullptr ||
                        receptionTimestamp == nullptr || worker == nullptr,
                    "service == ((void *)0) || committalInfoList == ((void *)0) || timestamp == ((void *)0) || "
                    "receptionTimestamp == ((void *)0) || worker == ((void *)0)",
                    return 0);
  const bool statistics = workerStat != nullptr && PRESWorkerStat_isEnabled();
  REDAInlineList wakeUps;
  REDAInlineList_init(&wakeUps);
  // The inner pass removes each record it finishes with; this test starts another pass if the list
  // is still not empty afterwards.
  while (REDAInlineList_getFirst(committalInfoList) != nullptr) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(committalInfoList); n != nullptr;) {
      // The cast relies on the list node being at the start of the record.
      auto *ci = reinterpret_cast<PRESReaderQueueComittalInfo *>(n);
      auto *r = static_cast<PRESPsServiceReaderRW *>(ci->reader);
      PRESPsReader *e = r->_endpoint;
      // The update must come first in the test, since it has to run on every pass. The null check
      // queues a record only once, however many retries change its triggers.
      if (updateConditions(r, ci, worker) && ci->secondNode.node.inlineList == nullptr) {
        REDAInlineList_addNodeToBackEA(&wakeUps, &ci->secondNode.node);
      }
      if (ci->committed != 0) {
        if (statistics) stamp(service, &workerStat->readerNotifyStarted);
        // Both pending flags are raised before the notification, so whatever it runs finds them
        // set. A reader may have no group.
        e->_dataAvailablePending = 1;
        if (e->_group != nullptr) e->_group->_dataOnReadersPending = 1;
        PRESPsService_notifyReaderDataAvailable(service, r, worker);
        if (statistics) stamp(service, &workerStat->readerNotified);
      }
      if (reportRejections && ci->rejectedCount != 0) reportRejected(service, r, ci, worker);
      if (ci->lostCount != 0) reportLost(service, r, ci, worker);
      // Cleared even when rejections are not reported, which drops them. Otherwise a merging retry
      // would add to counts already notified: 3 lost, then 2 more, would be reported as 3 and then
      // 5.
      ci->rejectedCount = 0;
      ci->lostCount = 0;
      // Read before the removal below, which unlinks the node.
      REDAInlineListNode *next = n->next;
      if (ci->committed != 0 && PRESPsService_isKeyedReaderKind(e->_parent.parent.guid.objectId) &&
          r->_collator != nullptr) {
        // The same record again, with what the retry reported: removed once a retry made nothing
        // available.
        retryCommittal(r, ci, timestamp, receptionTimestamp, exempt, worker);
        // n is not advanced, so the next pass notifies what the retry stored in the record.
        continue;
      }
      ci->committed = 0;
      REDAInlineList_removeNodeEA(committalInfoList, n);
      n = next;
    }
  }
  // Records are still used here after leaving the committal list, so they must stay alive until
  // this loop ends.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&wakeUps); n != nullptr; n = REDAInlineList_getFirst(&wakeUps)) {
    // The second node does not sit at the start of the record, so its info pointer leads back to
    // it.
    PRESReaderQueueComittalInfo *ci = reinterpret_cast<PRESReaderQueueComittalInfoNode *>(n)->info;
    auto *r = static_cast<PRESPsServiceReaderRW *>(ci->reader);
    PRESReadCondition_fireDelayedTriggers(r, worker);
    PRESIndexCondition_wakeupTagged(r, worker);
    REDAInlineList_removeNodeEA(&wakeUps, n);
  }
  return 1;
}

