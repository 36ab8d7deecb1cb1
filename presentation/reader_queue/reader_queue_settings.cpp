// The unkeyed reader queue's enable step, setters, statistics, free count, accessors and the
// order of its writers' entries.
#include <cstdint>

#include "presentation/collator/reader_collator_internal.h"
#include "platform/heap.h"
#include "presentation/pres_log.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader_queue/reader_queue.h"

namespace {

using pres_collator::isInfinite;
using pres_collator::isWithinMaxDuration;

#define PRES_QUEUE_PRECONDITION(METHOD, COND, TEXT, ACTION) \
  PRES_precondition(PRESLog_SUBMODULE_READER_QUEUE, (METHOD), (COND), (TEXT), ACTION)

bool isKeepLast(const PRESPsReaderQueue *me) { return me->_property.historyQos.kind == PRES_KEEP_LAST_HISTORY_QOS; }

}  // namespace

int PRESPsReaderQueueEntry_compare(const void *left, const void *right) {
  const auto *l = static_cast<const PRESPsReaderQueueEntry *>(left);
  const auto *r = static_cast<const PRESPsReaderQueueEntry *>(right);
  const int bySn = REDASequenceNumber_compare(l->sn, r->sn);
  if (bySn != 0) return bySn;
  if (l->indexInData != r->indexInData) return l->indexInData < r->indexInData ? -1 : 1;
  return 0;
}

int PRESPsReaderQueue_enable(PRESPsReaderQueue *me, const QEXNtpTime *now) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_enable", me == nullptr || now == nullptr, "!precondition", return 0);
  if (!me->_isEnabled) {
    me->_lastSampleTime = *now;
    me->_isEnabled = 1;
  }
  return 1;
}

void PRESPsReaderQueue_setContentFilterPolicy(PRESPsReaderQueue *me, PRESContentFilterPolicy *policy) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_setContentFilterPolicy", me == nullptr || policy == nullptr,
                          "me == ((void *)0) || policy == ((void *)0)", return);
  me->_contentFilter = policy;
}

void PRESPsReaderQueue_setDeadlinePeriod(PRESPsReaderQueue *me, const QEXNtpTime *deadlinePeriod) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_setDeadlinePeriod",
                          me == nullptr || deadlinePeriod == nullptr || !isWithinMaxDuration(*deadlinePeriod),
                          "!precondition", return);
  me->_property.deadlineQos.period = *deadlinePeriod;
  me->_deadlineEnabled = isInfinite(*deadlinePeriod) ? 0 : 1;
}

void PRESPsReaderQueue_setMinimumSeparation(PRESPsReaderQueue *me, const QEXNtpTime *minimumSeparation) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_setMinimumSeparation",
                          me == nullptr || minimumSeparation == nullptr ||
                              QEXNtpTime_compare(*minimumSeparation, PRES_CST_READER_COLLATOR_MAX_DURATION) > 0,
                          "!precondition", return);
  me->_property.timeBasedFilterQos.minimumSeparation = *minimumSeparation;
}

void PRESPsReaderQueue_getStatistics(PRESPsReaderQueue *me, PRESPsDataReaderCacheStatus *stats, int keepChanges,
                                     int clearChanges) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getStatistics", me == nullptr || stats == nullptr,
                          "me == ((void *)0) || stats == ((void *)0)", return);
  PRESPsDataReaderCacheStatus_copyOut(me->_statistics, stats, keepChanges, clearChanges);
}

void PRESPsReaderQueue_setStatistics(PRESPsReaderQueue *me, const PRESPsDataReaderCacheStatus *stats) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_setStatistics", me == nullptr || stats == nullptr,
                          "me == ((void *)0) || stats == ((void *)0)", return);
  *me->_statistics = *stats;
}

int32_t PRESPsReaderQueue_getFreeCount(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getFreeCount", me == nullptr || remoteWriterQueue == nullptr,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return 0);
  return PRESCollator_freeCount(me->_property.maxSamplesPerRemoteWriter, remoteWriterQueue->heldSampleCount,
                                remoteWriterQueue->maxBatchSampleCount, me->_maxSamples, me->_sampleCount,
                                me->_polledSampleCount, isKeepLast(me), me->_maxBatchSampleCount);
}

int PRESPsReaderQueue_hasOutstandingLoans(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_hasOutstandingLoans", me == nullptr, "me == ((void *)0)", return 0);
  return me->_outstandingLoanCount != 0 ? 1 : 0;
}

PRESReaderQueueComittalInfo *PRESPsReaderQueue_getCommittalInfo(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getCommittalInfo", me == nullptr, "me == ((void *)0)", return nullptr);
  return &me->_committalInfo;
}

REDAInlineList *PRESPsReaderQueue_getCommittalInfoList(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getCommittalInfoList", me == nullptr, "me == ((void *)0)",
                          return nullptr);
  return &me->_committalInfoList;
}

REDAInlineList *PRESPsReaderQueue_getAckedRemoteWriterList(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getAckedRemoteWriterList", me == nullptr, "me == ((void *)0)",
                          return nullptr);
  return &me->_ackedRemoteWriterList;
}

PRESTopicQueryQueueInfo *PRESPsReaderQueue_getTopicQueryQueueInfo(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getTopicQueryQueueInfo", me == nullptr, "me == ((void *)0)",
                          return nullptr);
  return &me->_topicQueryQueueInfo;
}

PRESReaderQueueVirtualWriterList *PRESPsReaderQueue_getVirtualWriterList(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getVirtualWriterList", me == nullptr, "me == ((void *)0)",
                          return nullptr);
  return me->_virtualWriterList;
}

PRESReaderQueueVirtualReader *PRESPsReaderQueue_getVirtualReader(PRESPsReaderQueue *me) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_getVirtualReader", me == nullptr, "me == ((void *)0)", return nullptr);
  return me->_virtualReader;
}

int PRESPsReaderQueueProperty_copy(PRESPsReaderQueueProperty *to, const PRESPsReaderQueueProperty *src) {
  constexpr const char *METHOD = "PRESPsReaderQueueProperty_copy";
  PRES_QUEUE_PRECONDITION(METHOD, to == nullptr, "to == ((void *)0)", return 0);
  PRES_QUEUE_PRECONDITION(METHOD, src == nullptr, "src == ((void *)0)", return 0);
  return PRESCollator_copyProperty(METHOD, to, src);
}

void PRESPsReaderQueueProperty_finalize(PRESPsReaderQueueProperty *property) {
  PRESCollator_finalizeProperty(property);
}

void PRESPsReaderQueue_setReaderDataLifecyclePolicy(PRESPsReaderQueue *me,
                                                    const PRESReaderDataLifecycleQosPolicy *policy,
                                                    const QEXNtpTime *now, uint32_t *readConditionState,
                                                    REDAWorker *) {
  PRES_QUEUE_PRECONDITION("PRESPsReaderQueue_setReaderDataLifecyclePolicy",
                          me == nullptr || policy == nullptr || now == nullptr ||
                              !isWithinMaxDuration(policy->autopurgeNowriterSamplesDelay) ||
                              !isWithinMaxDuration(policy->autopurgeDisposedSamplesDelay),
                          "!precondition", return);
  PRESReaderDataLifecycleQosPolicy &current = me->_property.readerDataLifecycleQos;
  // A finite delay set after creation must be able to purge: visible samples are examined for
  // expiry only while _checkExpiration is set.
  if (!isInfinite(policy->autopurgeNowriterSamplesDelay) || !isInfinite(policy->autopurgeDisposedSamplesDelay)) {
    me->_checkExpiration = 1;
  }
  if (QEXNtpTime_compare(current.autopurgeNowriterSamplesDelay, policy->autopurgeNowriterSamplesDelay) != 0) {
    uint32_t readScratch = 0;
    uint32_t queryScratch = 0;
    PRESPsReaderQueue_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                     &policy->autopurgeNowriterSamplesDelay, 0, &readScratch, &queryScratch);
  }
  current = *policy;
  if (readConditionState != nullptr) {
    *readConditionState =
        PRESReadCondition_computeQueueState(me->_readEntryCount, me->_unreadEntryCount, me->_viewState,
                                            me->_instanceState, me->_queueKind);
  }
}

void PRESPsReaderQueue_setRemoteWriterLifespan(PRESPsReaderQueue *me,
                                               PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue,
                                               const MIGRtpsGuid *remoteWriterGuid,
                                               const PRESLifespanQosPolicy *lifespanQos, const QEXNtpTime *now,
                                               uint32_t *readConditionState, uint32_t *queryConditionState) {
  constexpr const char *METHOD = "PRESPsReaderQueue_setRemoteWriterLifespan";
  PRES_QUEUE_PRECONDITION(METHOD,
                          me == nullptr || remoteWriterQueue == nullptr || remoteWriterGuid == nullptr ||
                              lifespanQos == nullptr || now == nullptr ||
                              !isWithinMaxDuration(lifespanQos->duration) ||
                              QEXNtpTime_compare(lifespanQos->duration, remoteWriterQueue->lifespanQos.duration) == 0,
                          "me == ((void *)0) || remoteWriterQueue == ((void *)0) || lifespanQos == ((void *)0) || "
                          "(QEXNtpTime_compare(lifespanQos->duration, maxLifespanDuration) > 0 && "
                          "QEXNtpTime_compare(lifespanQos->duration, infiniteLifespanDuration) != 0) || "
                          "QEXNtpTime_compare(lifespanQos->duration, remoteWriterQueue->lifespanQos.duration) == 0",
                          return);
  if (!isInfinite(lifespanQos->duration)) me->_checkExpiration = 1;
  const uint32_t words[4] = {remoteWriterGuid->prefix.hostId, remoteWriterGuid->prefix.appId,
                             remoteWriterGuid->prefix.instanceId, remoteWriterGuid->objectId};
  uint32_t readScratch = 0;
  uint32_t queryScratch = 0;
  PRESPsReaderQueue_pruneAndUpdate(me, now, 0, 1, words, PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN,
                                   &lifespanQos->duration, 0,
                                   readConditionState != nullptr ? readConditionState : &readScratch,
                                   queryConditionState != nullptr ? queryConditionState : &queryScratch);
  remoteWriterQueue->lifespanQos = *lifespanQos;
  for (PRESPsReaderQueueRemoteWriterQueue *w = me->_remoteWriterQueueChainFirst; w != nullptr; w = w->next) {
    if (QEXNtpTime_compare(w->lifespanQos.duration, lifespanQos->duration) != 0) {
      PRES_logWarning(PRESLog_SUBMODULE_READER_QUEUE, METHOD, &QEX_LOG_ANY_s,
                      "inconsistent lifespan between writers of the same instance");
      break;
    }
  }
}

int PRESPsReaderQueue_initializeSampleInfo(void *info, void *queue) {
  return PRESStore_initializeSampleInfo(info, static_cast<PRESPsReaderQueue *>(queue));
}

void PRESPsReaderQueue_finalizeSampleInfo(void *info, void *queue) {
  PRESStore_finalizeSampleInfo(info, static_cast<PRESPsReaderQueue *>(queue));
}
