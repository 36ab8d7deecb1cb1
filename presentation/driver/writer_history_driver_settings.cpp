// Timing settings handed to the history (deadline, lifespan, keep duration, purge delays), the
// periodic deadline check and lifespan pruning, durable subscriptions, and the session, statistics,
// writer-information and send-window questions.
#include <cstring>

#include "presentation/driver/writer_history_driver_internal.h"

namespace {

constexpr QEXNtpTime kMaxDuration = {PRES_WRITER_HISTORY_DRIVER_MAX_DURATION_SEC, 0};

bool isBestEffort(const PRESWriterHistoryDriver *me) {
  return me->_property.reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS;
}

// Logs and maps a failed setting through the one mapping, under the setting's text.
void checkSetting(const char *method, int32_t result, const char *text) {
  if (result != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(method, result, text);
  }
}

}  // namespace

void PRESWriterHistoryDriver_setDeadlinePeriod(PRESWriterHistoryDriver *me, const QEXNtpTime *deadlinePeriod) {
  const char *const METHOD = "PRESWriterHistoryDriver_setDeadlinePeriod";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || deadlinePeriod == nullptr ||
                       (deadlinePeriod->sec != QEX_NTP_TIME_SEC_MAX && QEXNtpTime_compare(*deadlinePeriod, kMaxDuration) > 0),
                   "me == ((void *)0) || deadlinePeriod == ((void *)0) || (!((deadlinePeriod)->sec == 0x7fffffff) && "
                   "((deadlinePeriod)->sec > (&maxDeadlinePeriod)->sec || ((deadlinePeriod)->sec == "
                   "(&maxDeadlinePeriod)->sec && (deadlinePeriod)->frac > (&maxDeadlinePeriod)->frac)))",
                   return);
  me->_property.deadlineQos.deadlinePeriod = *deadlinePeriod;
  checkSetting(METHOD, me->_whPlugin->set_deadline(me->_whPlugin, me->_whHnd, &me->_property.deadlineQos.deadlinePeriod),
               "set_deadline");
}

void PRESWriterHistoryDriver_setLifespan(PRESWriterHistoryDriver *me, const QEXNtpTime *lifespanQos) {
  const char *const METHOD = "PRESWriterHistoryDriver_setLifespan";
  // Seconds 0x7FFFFFFF are infinite whatever the fraction, as at creation and wherever the writer
  // compares times.
  const bool infinite = lifespanQos != nullptr && lifespanQos->sec == QEX_NTP_TIME_SEC_MAX;
  WHD_PRECONDITION(METHOD,
                   me == nullptr || lifespanQos == nullptr ||
                       (!infinite && QEXNtpTime_compare(*lifespanQos, kMaxDuration) > 0),
                   "me == ((void *)0) || lifespanQos == ((void *)0) || (!((lifespanQos)->sec == 0x7fffffff) && "
                   "((lifespanQos)->sec > (&maxLifespanDuration)->sec || "
                   "((lifespanQos)->sec == (&maxLifespanDuration)->sec && (lifespanQos)->frac > "
                   "(&maxLifespanDuration)->frac)))",
                   return);
  me->_property.lifespanQos.duration = *lifespanQos;
  checkSetting(METHOD,
               me->_whPlugin->set_lifespan(me->_whPlugin, me->_whHnd, &me->_property.lifespanQos.duration, nullptr),
               "set_lifespan");
}

void PRESWriterHistoryDriver_setSampleKeepDuration(PRESWriterHistoryDriver *me, const QEXNtpTime *minKeepDuration,
                                                   const QEXNtpTime *maxKeepDuration) {
  checkSetting("PRESWriterHistoryDriver_setSampleKeepDuration",
               me->_whPlugin->set_sample_keep_duration(me->_whPlugin, me->_whHnd, minKeepDuration, maxKeepDuration),
               "set_sample_keep_duration");
}

void PRESWriterHistoryDriver_scaleSampleKeepDuration(PRESWriterHistoryDriver *me, const QEXNtpTime *keepDuration) {
  checkSetting("PRESWriterHistoryDriver_scaleSampleKeepDuration",
               me->_whPlugin->scale_sample_keep_duration(me->_whPlugin, me->_whHnd, 0, keepDuration),
               "scale_sample_keep_duration");
}

int PRESWriterHistoryDriver_setSampleKeepDurationMode(PRESWriterHistoryDriver *me, int32_t sessionCount,
                                                      const int32_t *sessionIds, int32_t mode, int32_t flag) {
  const char *const METHOD = "PRESWriterHistoryDriver_setSampleKeepDurationMode";
  WHD_PRECONDITION(METHOD, me == nullptr || isBestEffort(me),
                   "me == ((void *)0) || me->_property.reliabilityQos.kind == PRES_BEST_EFFORT_RELIABILITY_QOS",
                   return 0);
  const int32_t r =
      me->_whPlugin->set_sample_keep_duration_mode(me->_whPlugin, me->_whHnd, sessionCount, sessionIds, mode, flag);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "set_sample_keep_duration_mode");
    return 0;
  }
  return 1;
}

void PRESWriterHistoryDriver_setAutopurgeInstanceOnDisposeDelay(PRESWriterHistoryDriver *me,
                                                                const QEXNtpTime *autoPurgeInstanceOnDisposeDelay) {
  const char *const METHOD = "PRESWriterHistoryDriver_setAutopurgeInstanceOnDisposeDelay";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, autoPurgeInstanceOnDisposeDelay == nullptr,
                   "autoPurgeInstanceOnDisposeDelay == ((void *)0)", return);
  checkSetting(METHOD,
               me->_whPlugin->set_autopurge_instance_on_dispose_delay(me->_whPlugin, me->_whHnd,
                                                                      autoPurgeInstanceOnDisposeDelay),
               "setAutoPurgeInstanceOnDispose");
}

void PRESWriterHistoryDriver_setAutopurgeInstanceOnUnregisterDelay(
    PRESWriterHistoryDriver *me, const QEXNtpTime *autoPurgeInstanceOnUnregisterDelay) {
  const char *const METHOD = "PRESWriterHistoryDriver_setAutopurgeInstanceOnUnregisterDelay";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return);
  WHD_PRECONDITION(METHOD, autoPurgeInstanceOnUnregisterDelay == nullptr,
                   "autoPurgeInstanceOnUnregisterDelay == ((void *)0)", return);
  checkSetting(METHOD,
               me->_whPlugin->set_autopurge_instance_on_unregister_delay(me->_whPlugin, me->_whHnd,
                                                                         autoPurgeInstanceOnUnregisterDelay),
               "setAutoPurgeInstanceOnUnregister");
}

int PRESWriterHistoryDriver_checkDeadline(PRESWriterHistoryDriver *me, int32_t *deadlineMissedCount,
                                          PRESTypePluginInstanceHandle *lastHandle, QEXNtpTime *minNextDeadline,
                                          const QEXNtpTime *now) {
  const char *const METHOD = "PRESWriterHistoryDriver_checkDeadline";
  WHD_PRECONDITION(METHOD,
                   me == nullptr || deadlineMissedCount == nullptr || lastHandle == nullptr || minNextDeadline == nullptr,
                   "me == ((void *)0) || deadlineMissedCount == ((void *)0) || lastHandle == ((void *)0) || "
                   "minNextDeadline == ((void *)0)",
                   return 0);
  int32_t count = 0;
  MIGRtpsKeyHash keyHash = {{0}, MIG_RTPS_KEY_HASH_MAX_LENGTH};
  const int32_t r = me->_whPlugin->check_deadline(me->_whPlugin, &count, &keyHash, minNextDeadline, me->_whHnd, now);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "check_deadline");
    return 0;
  }
  *deadlineMissedCount = count;
  std::memcpy(lastHandle->keyHash, keyHash.value, sizeof(lastHandle->keyHash));
  lastHandle->length = MIG_RTPS_KEY_HASH_MAX_LENGTH;
  lastHandle->isValid =
      me->_pluginKeyKind == PRES_TYPEPLUGIN_NO_KEY ? 0 : PRESWriterHistoryDriver_validHandleValue(me);
  return 1;
}

int PRESWriterHistoryDriver_pruneLifespanExpiredEntries(PRESWriterHistoryDriver *me, REDASequenceNumber *firstAvailableSn,
                                                        REDASequenceNumber *firstAvailableVirtualSn, int32_t sessionId,
                                                        const QEXNtpTime *now, int32_t flag, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_pruneLifespanExpiredEntries";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  int32_t reusable = 0;
  const int32_t r = me->_whPlugin->prune_lifespan_expired_samples(me->_whPlugin, &reusable, me->_whHnd, now, flag);
  if (r != 0) {
    PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "prune_lifespan_expired_samples");
    return 0;
  }
  if (reusable) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
  if (firstAvailableSn != nullptr && firstAvailableVirtualSn != nullptr) {
    me->_whPlugin->get_first_available_sn(me->_whPlugin, firstAvailableSn, firstAvailableVirtualSn, me->_whHnd, 1,
                                          &sessionId);
  }
  return reusable ? 1 : 0;
}

int PRESWriterHistoryDriver_setDurableSubscriptions(PRESWriterHistoryDriver *me,
                                                    const ZOVA_WriterHistory_DurableSubscription *durableSubscriptions,
                                                    int32_t count, REDAWorker *worker) {
  const char *const METHOD = "PRESWriterHistoryDriver_setDurableSubscriptions";
  int32_t reusable = 0;
  if (me->_whPlugin->set_durable_subscriptions(me->_whPlugin, &reusable, me->_whHnd, durableSubscriptions, count) != 0) {
    WHD_WARN(METHOD, &QEX_LOG_ANY_s, METHOD);
    return 0;
  }
  me->_durableSubscriptionsSet = 1;
  if (reusable && worker != nullptr) {
    PRESWriterHistoryDriver_serviceUnblockRequests(me, worker);
  }
  return 1;
}

int PRESWriterHistoryDriver_getDurableSubscriptionInfo(PRESWriterHistoryDriver *me,
                                                       WriterHistoryDurableSubscription **durSub,
                                                       const char *durSubName) {
  const char *const METHOD = "PRESWriterHistoryDriver_getDurableSubscriptionInfo";
  WHD_PRECONDITION(METHOD, me == nullptr || durSub == nullptr || durSubName == nullptr,
                   "me == ((void *)0) || durSub == ((void *)0) || durSubName == ((void *)0)", return 0);
  if (me->_whPlugin->get_durable_subscription_info(me->_whPlugin, durSub, me->_whHnd, durSubName) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_durable_subscription_info");
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriver_setDurableSubscriptionInfo(PRESWriterHistoryDriver *me,
                                                       WriterHistoryDurableSubscription *durSub) {
  const char *const METHOD = "PRESWriterHistoryDriver_setDurableSubscriptionInfo";
  WHD_PRECONDITION(METHOD, me == nullptr || durSub == nullptr, "me == ((void *)0) || durSub == ((void *)0)", return 0);
  if (me->_whPlugin->set_durable_subscription_info(me->_whPlugin, me->_whHnd, durSub) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "setDurableSubscriptionInfo");
    return 0;
  }
  return 1;
}

int32_t PRESWriterHistoryDriver_getSessionCount(const PRESWriterHistoryDriver *me) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getSessionCount", me == nullptr, "me == ((void *)0)", return 0);
  return me->_sessionCount;
}

const int32_t *PRESWriterHistoryDriver_getSessions(const PRESWriterHistoryDriver *me) {
  WHD_PRECONDITION("PRESWriterHistoryDriver_getSessions", me == nullptr, "me == ((void *)0)", return nullptr);
  return me->_sessionIds;
}

int PRESWriterHistoryDriver_getSessionSampleCount(PRESWriterHistoryDriver *me, int32_t *failReason, int32_t *count,
                                                  int32_t sessionId) {
  const char *const METHOD = "PRESWriterHistoryDriver_getSessionSampleCount";
  if (failReason != nullptr) *failReason = PRES_WRITER_HISTORY_DRIVER_FAIL_REASON_ERROR;
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, count == nullptr, "count == ((void *)0)", return 0);
  const int32_t r = me->_whPlugin->get_session_sample_count(me->_whPlugin, count, me->_whHnd, sessionId);
  if (r != 0) {
    const int32_t reason = PRESWriterHistoryDriver_mapPluginRetcode(METHOD, r, "get_session_sample_count");
    if (failReason != nullptr) *failReason = reason;
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriver_getStatistics(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Statistics *stats) {
  const char *const METHOD = "PRESWriterHistoryDriver_getStatistics";
  WHD_PRECONDITION(METHOD, me == nullptr || stats == nullptr, "me == ((void *)0) || stats == ((void *)0)", return 0);
  if (me->_whPlugin->get_statistics(me->_whPlugin, stats, me->_whHnd) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_statistics");
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriver_setStatistics(PRESWriterHistoryDriver *me, const ZOVA_WriterHistory_Statistics *stats) {
  const char *const METHOD = "PRESWriterHistoryDriver_setStatistics";
  WHD_PRECONDITION(METHOD, me == nullptr || stats == nullptr, "me == ((void *)0) || stats == ((void *)0)", return 0);
  if (me->_whPlugin->set_statistics(me->_whPlugin, stats, me->_whHnd) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "setStatistics");
    return 0;
  }
  return 1;
}

int PRESWriterHistoryDriver_getWriterInfo(PRESWriterHistoryDriver *me, MIGRtpsWriterInfo **writerInfo,
                                          int32_t sessionId) {
  const char *const METHOD = "PRESWriterHistoryDriver_getWriterInfo";
  WHD_PRECONDITION(METHOD, me == nullptr || writerInfo == nullptr, "me == ((void *)0) || writerInfo == ((void *)0)",
                   return 0);
  if (me->_whPlugin->get_virtual_writer_info_list(me->_whPlugin, writerInfo, me->_whHnd, sessionId) != 0) {
    WHD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "get_virtual_writer_info_list");
    return 0;
  }
  if (me->_property.accessScope != PRES_GROUP_PRESENTATION_QOS || me->_property.rtpsServiceKind == 1 ||
      me->_batchInProgress == nullptr || sessionId < 0 || sessionId >= me->_sessionCount ||
      me->_batchInProgress[sessionId] == nullptr) {
    return 1;
  }
  // The open batch is not in the history's answer yet.
  PRESWriterHistoryDriverBatchStatus *status = &me->_batchStatus[sessionId];
  const ZOVA_WriterHistory_Sample *batch = me->_batchInProgress[sessionId];
  const MIGRtpsWriterInfo *given = *writerInfo;
  MIGRtpsVirtualWriterInfo &entry = status->virtualWriterInfo;
  REDAInlineListNode link = entry.node;
  const MIGRtpsVirtualWriterInfo *first =
      given != nullptr && given->virtualWriterInfoList != nullptr
          ? reinterpret_cast<const MIGRtpsVirtualWriterInfo *>(REDAInlineList_getFirst(given->virtualWriterInfoList))
          : nullptr;
  status->writerInfo.writerGuid = given != nullptr ? given->writerGuid : me->_virtualGuid;
  if (first != nullptr) {
    entry = *first;
    entry.node = link;
  } else {
    entry.virtualGuid = me->_ownVirtualWriterInfo->virtualGuid;
    entry.lastReceivedVirtualSn = status->firstSn;
    entry.lastReceivedRtpsSn = batch->sn;
  }
  entry.lastAvailableVirtualSn = status->lastSn;
  entry.lastAvailableRtpsSn = batch->sn;
  if (entry.node.inlineList != &status->virtualWriterInfoList) {
    REDAInlineList_init(&status->virtualWriterInfoList);
    REDAInlineListNode_init(&entry.node);
    REDAInlineList_addNodeToBackEA(&status->virtualWriterInfoList, &entry.node);
  }
  status->writerInfo.virtualWriterInfoList = &status->virtualWriterInfoList;
  status->writerInfo.numVirtualWriters = 1;
  *writerInfo = &status->writerInfo;
  return 1;
}

void PRESWriterHistoryDriver_setSendWindowSize(PRESWriterHistoryDriver *me, int32_t *minSendWindowSize,
                                               int32_t sendWindowSize, int32_t sessionId) {
  int32_t smallest = -1;
  for (int32_t i = 0; i < me->_sessionCount; ++i) {
    if (me->_sessionIds[i] == sessionId) {
      me->_sendWindowSizes[i] = sendWindowSize;
    }
    if (smallest == -1 || me->_sendWindowSizes[i] < smallest) {
      smallest = me->_sendWindowSizes[i];
    }
  }
  me->_sendWindowSize = smallest;
  if (minSendWindowSize != nullptr) *minSendWindowSize = smallest;
}

void *PRESWriterHistoryDriver_createTypePluginPool(ZOVA_WriterHistory_Listener *listener, int32_t /*bufferSize*/,
                                                   int32_t /*alignment*/, int32_t /*initialCount*/) {
  // The type plug-in's own buffers: the allocator reaches its operations through the driver.
  return listener->listener_data;
}
