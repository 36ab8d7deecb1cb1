// Exclusive ownership of instances (the strongest active writer, ties to the smaller GUID) and
// the setters through which the service changes the collator's policies after creation.
#include <cstring>

#include "presentation/collator/reader_collator_internal.h"

using namespace pres_collator;

namespace {

using Collator = PRESCstReaderCollator;
using Instance = PRESCstReaderCollatorRegisteredInstance;
using Queue = PRESCstReaderCollatorRemoteWriterQueue;

// INT32_MIN, the lowest possible strength, stands for "no owner". Real strengths compare greater,
// and a writer that itself has this strength still wins the tie, because the owner GUID is zero at
// that point.
constexpr int32_t kNoStrength = static_cast<int32_t>(0x80000000u);

// Copies the writer's identity and strength into the instance. The strength is a snapshot, so a
// later change to the queue's strength is not seen by comparisons until ownership is taken again
// or recalculated.
void takeOwnership(Instance *instance, const Queue *queue) {
  instance->ownerGuid = queue->writerGuid;
  instance->ownerVirtualGuid = queue->virtualGuid;
  instance->ownerStrength = queue->ownershipStrength;
}

}  // namespace

// Pure comparison against the owner recorded in the instance; nothing is modified. It does not
// look at whether the writer is active or out of ownership, so callers that care must test that
// themselves. A null argument yields 0.
int PRESCstReaderCollator_shouldBeOwner(PRESCstReaderCollator *me,
                                        const PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                        const PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_shouldBeOwner",
                             me == nullptr || instanceEntry == nullptr || remoteWriterQueue == nullptr,
                             "me == ((void *)0) || instanceEntry == ((void *)0) || remoteWriterQueue == ((void *)0)",
                             return 0);
  if (remoteWriterQueue->ownershipStrength > instanceEntry->ownerStrength) {
    return 1;
  }
  // On equal strength an unowned instance accepts the writer, otherwise the smaller GUID wins.
  // Equality of GUIDs also gives 1, so the current owner keeps qualifying at an unchanged
  // strength. With owner strength 10, a writer of strength 10 and a larger GUID is refused.
  if (remoteWriterQueue->ownershipStrength == instanceEntry->ownerStrength) {
    return guidIsZero(instanceEntry->ownerGuid) ||
                   guidCompare(remoteWriterQueue->writerGuid, instanceEntry->ownerGuid) <= 0
               ? 1
               : 0;
  }
  return 0;
}

// Elects the owner from scratch by clearing the ownership fields and then scanning the writer list
// once, letting each eligible writer challenge the best found so far. For strengths 5, 10, 10 the
// first takes the empty slot, the second replaces it, and the third wins only with a smaller GUID.
// If no writer is eligible the instance stays unowned. previousOwnerGuid is left alone.
void PRESCstReaderCollator_recalculateInstanceOwnership(PRESCstReaderCollator *me,
                                                        PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                        int excludeCurrentOwner) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_recalculateInstanceOwnership",
                             me == nullptr || instanceEntry == nullptr, "me == ((void *)0) || instanceEntry == ((void *)0)",
                             return);
  // Excluding makes sense only when there is an owner. The GUID must be copied before the reset
  // below, which would otherwise wipe the value the loop compares with.
  const bool exclude = excludeCurrentOwner && !guidIsZero(instanceEntry->ownerGuid);
  const MIGRtpsGuid excluded = instanceEntry->ownerGuid;
  instanceEntry->ownerGuid = GUID_UNKNOWN;
  instanceEntry->ownerVirtualGuid = GUID_UNKNOWN;
  instanceEntry->ownerStrength = kNoStrength;
  for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instanceEntry->writerFirst; w != nullptr; w = w->next) {
    if (exclude && guidEquals(w->queue->writerGuid, excluded)) {
      // The mark outlasts this call: later recalculations pass over this writer for as long as it
      // is set, even when they are not asked to exclude anyone.
      w->outOfOwnership = 1;
      continue;
    }
    if (w->queue->isActive && !w->outOfOwnership && PRESCstReaderCollator_shouldBeOwner(me, instanceEntry, w->queue)) {
      takeOwnership(instanceEntry, w->queue);
    }
  }
}

// Reapplies a writer's strength to the instances that list it. The new strength must already be
// stored in the queue, since both the comparison and the snapshot read it from there.
void PRESCstReaderCollator_recalculateRemoteWriterOwnership(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                            int strengthDecreased) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_recalculateRemoteWriterOwnership",
                             me == nullptr || remoteWriterQueue == nullptr,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0)", return);
  for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
    for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
      if (w->outOfOwnership || w->queue != remoteWriterQueue) {
        continue;
      }
      const bool owns = guidEquals(instance->ownerGuid, remoteWriterQueue->writerGuid);
      // Without a decrease, the owner can only stay owner, so its snapshot is refreshed, while a
      // non-owner may now overtake. For example, an owner going from 5 to 8 must have 8 recorded,
      // or a writer of strength 6 would still win against the old 5.
      if (!strengthDecreased) {
        if (owns || PRESCstReaderCollator_shouldBeOwner(me, instance, remoteWriterQueue)) {
          takeOwnership(instance, remoteWriterQueue);
        }
      } else if (owns) {
        // A weakened owner may now rank below any other writer, so the whole list is compared
        // again. A weakened non-owner cannot gain anything and needs no work.
        PRESCstReaderCollator_recalculateInstanceOwnership(me, instance, 0);
      }
      // The writer's entry for this instance has been handled, so the rest of its list need not be
      // searched.
      break;
    }
  }
}

// Without a deadline the instance is simply left unowned, so the next writer tested by
// shouldBeOwner qualifies whatever its strength. With a deadline enabled a successor is elected at
// once from the listed writers, and previousOwnerGuid is kept. Neither pointer is checked here.
void pres_collator::releaseOwnership(PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance) {
  if (!me->_deadlineEnabled) {
    instance->ownerGuid = GUID_UNKNOWN;
    instance->previousOwnerGuid = GUID_UNKNOWN;
    instance->ownerVirtualGuid = GUID_UNKNOWN;
    instance->ownerStrength = kNoStrength;
  } else {
    PRESCstReaderCollator_recalculateInstanceOwnership(me, instance, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Policy setters
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_setContentFilterPolicy(PRESCstReaderCollator *me, PRESContentFilterPolicy *policy) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_setContentFilterPolicy", me == nullptr || policy == nullptr,
                             "me == ((void *)0) || policy == ((void *)0)", return);
  // The pointer is stored, not a copy, so the policy must stay alive while the collator uses it.
  me->_contentFilter = policy;
  // A filter without the isInstanceFilter callback counts as not being an instance filter, giving
  // 0.
  me->_contentFilterCachesPerInstance =
      policy->isInstanceFilter != nullptr ? policy->isInstanceFilter(policy->filterData, policy->handle) : 0;
  // Advances on every call, even when the same policy pointer is set again, so a result tagged
  // with an older generation can be told apart.
  ++me->_contentFilterGeneration;
}

// An infinite period turns deadline handling off; a finite one must not exceed the maximum
// duration and turns it on. The flag set here also decides whether releaseOwnership clears an
// instance or elects a new owner.
void PRESCstReaderCollator_setDeadlinePeriod(PRESCstReaderCollator *me, const QEXNtpTime *deadlinePeriod) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_setDeadlinePeriod",
      me == nullptr || deadlinePeriod == nullptr ||
          (!isInfinite(*deadlinePeriod) && compareTime(*deadlinePeriod, PRES_CST_READER_COLLATOR_MAX_DURATION) > 0),
      "me == ((void *)0) || deadlinePeriod == ((void *)0) || (deadlinePeriod->sec != 0x7FFFFFFF && "
      "QEXNtpTime_compare(*deadlinePeriod, maxDeadlinePeriod) > 0)",
      return);
  me->_property.deadlineQos.period = *deadlinePeriod;
  me->_deadlineEnabled = isInfinite(*deadlinePeriod) ? 0 : 1;
}

// Unlike the deadline period, an infinite value gets no exemption from the upper limit here. A
// rejected value leaves the old separation in place.
void PRESCstReaderCollator_setMinimumSeparation(PRESCstReaderCollator *me, const QEXNtpTime *minimumSeparation) {
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_setMinimumSeparation",
      me == nullptr || minimumSeparation == nullptr ||
          compareTime(*minimumSeparation, PRES_CST_READER_COLLATOR_MAX_DURATION) > 0,
      "me == ((void *)0) || minimumSeparation == ((void *)0) || QEXNtpTime_compare(*minimumSeparation, "
      "maxMinimumSeparation) > 0",
      return);
  me->_property.timeBasedFilterQos.minimumSeparation = *minimumSeparation;
}

// Overwrites the whole status structure behind _statistics by value, so the caller keeps ownership
// of its argument.
void PRESCstReaderCollator_setStatistics(PRESCstReaderCollator *me, const PRESPsDataReaderCacheStatus *stats) {
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_setStatistics", me == nullptr || stats == nullptr,
                             "me == ((void *)0) || stats == ((void *)0)", return);
  *me->_statistics = *stats;
}

// Installs new autopurge delays and applies them immediately to what is already stored. Disposed
// samples are handled first, then samples without writers, then disposed instances. On a rejected
// argument nothing changes and the output states are not written.
void PRESCstReaderCollator_setReaderDataLifecyclePolicy(PRESCstReaderCollator *me,
                                                        const PRESReaderDataLifecycleQosPolicy *policy,
                                                        const QEXNtpTime *now, uint32_t *readConditionState,
                                                        uint32_t *queryConditionState) {
  // The null tests come first so that short-circuiting protects the dereferences after them. The
  // disposed-instances delay accepts just two values, zero or infinite.
  const bool bad =
      me == nullptr || policy == nullptr || now == nullptr || !isWithinMaxDuration(policy->autopurgeNowriterSamplesDelay) ||
      !isWithinMaxDuration(policy->autopurgeDisposedSamplesDelay) ||
      !(isInfinite(policy->autopurgeDisposedInstancesDelay) || isZero(policy->autopurgeDisposedInstancesDelay));
  PRES_COLLATOR_PRECONDITION(
      "PRESCstReaderCollator_setReaderDataLifecyclePolicy", bad,
      "policy == ((void *)0) || (policy->autopurgeNowriterSamplesDelay.sec != 0x7FFFFFFF && "
      "QEXNtpTime_compare(policy->autopurgeNowriterSamplesDelay, DURATION_MAX) > 0) || "
      "(policy->autopurgeDisposedSamplesDelay.sec != 0x7FFFFFFF && "
      "QEXNtpTime_compare(policy->autopurgeDisposedSamplesDelay, DURATION_MAX) > 0) || "
      "(policy->autopurgeDisposedInstancesDelay.sec != 0x7FFFFFFF && !(policy->autopurgeDisposedInstancesDelay.sec == "
      "0 && policy->autopurgeDisposedInstancesDelay.frac == 0))",
      return);
  if (!isInfinite(policy->autopurgeNowriterSamplesDelay) || !isInfinite(policy->autopurgeDisposedSamplesDelay)) {
    // The flag is only ever raised here; going back to infinite delays does not clear it.
    me->_checkExpiration = 1;
  }
  PRESReaderDataLifecycleQosPolicy &current = me->_property.readerDataLifecycleQos;
  uint32_t scratch = 0;
  // pruneAndUpdate is given a real location even when the caller does not want the read condition
  // state.
  uint32_t *rcs = readConditionState != nullptr ? readConditionState : &scratch;
  // These comparisons need the old policy, so they must run before it is overwritten below.
  // Instance purging is triggered only by a change to zero, not by setting zero again.
  const bool disposedChanged = compareTime(current.autopurgeDisposedSamplesDelay, policy->autopurgeDisposedSamplesDelay) != 0;
  const bool noWriterChanged = compareTime(current.autopurgeNowriterSamplesDelay, policy->autopurgeNowriterSamplesDelay) != 0;
  const bool purgeInstances = isZero(policy->autopurgeDisposedInstancesDelay) &&
                              !isZero(current.autopurgeDisposedInstancesDelay);
  current = *policy;
  if (disposedChanged) {
    // The delay is passed from the stored policy, which by now holds the new value.
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE,
                                         &current.autopurgeDisposedSamplesDelay, 0, rcs, queryConditionState);
  }
  if (noWriterChanged) {
    PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, nullptr, PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
                                         &current.autopurgeNowriterSamplesDelay, 0, rcs, queryConditionState);
  }
  if (purgeInstances) {
    PRESCstReaderCollator_pruneDisposedInstances(me);
  }
  // Reports the collator's final state, which also covers the case where no pruning ran and the
  // purge of instances, which has no output parameter of its own.
  if (readConditionState != nullptr) *readConditionState = me->_readConditionState;
}

// Changes one writer's lifespan and prunes with the new duration. The duration must differ from
// the one stored in the queue, so callers have to filter out unchanged values beforehand.
void PRESCstReaderCollator_setRemoteWriterLifespan(PRESCstReaderCollator *me,
                                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                   const MIGRtpsGuid *remoteWriterGuid,
                                                   const PRESLifespanQosPolicy *lifespanQos, const QEXNtpTime *now,
                                                   uint32_t *readConditionState, uint32_t *queryConditionState) {
  const bool infinite = lifespanQos != nullptr && lifespanQos->duration.sec == QEX_NTP_TIME_SEC_MAX &&
                        lifespanQos->duration.frac == QEX_NTP_TIME_FRAC_MAX;
  const bool bad = me == nullptr || remoteWriterQueue == nullptr || remoteWriterGuid == nullptr ||
                   lifespanQos == nullptr || now == nullptr ||
                   (!infinite && compareTime(lifespanQos->duration, PRES_CST_READER_COLLATOR_MAX_DURATION) > 0) ||
                   compareTime(lifespanQos->duration, remoteWriterQueue->lifespanQos.duration) == 0;
  PRES_COLLATOR_PRECONDITION("PRESCstReaderCollator_setRemoteWriterLifespan", bad,
                             "me == ((void *)0) || remoteWriterQueue == ((void *)0) || lifespanQos == ((void *)0) || "
                             "(QEXNtpTime_compare(lifespanQos->duration, maxLifespanDuration) > 0 && "
                             "QEXNtpTime_compare(lifespanQos->duration, infiniteLifespanDuration) != 0) || "
                             "QEXNtpTime_compare(lifespanQos->duration, remoteWriterQueue->lifespanQos.duration) == 0",
                             return);
  if (!isInfinite(lifespanQos->duration)) {
    me->_checkExpiration = 1;
  }
  // Flattens the GUID into host, app, instance and object words, the array form in which
  // pruneAndUpdate takes a writer.
  const uint32_t words[4] = {remoteWriterGuid->prefix.hostId, remoteWriterGuid->prefix.appId,
                             remoteWriterGuid->prefix.instanceId, remoteWriterGuid->objectId};
  uint32_t scratch = 0;
  PRESCstReaderCollator_pruneAndUpdate(me, now, 0, 1, words, PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN,
                                       &lifespanQos->duration, 0,
                                       readConditionState != nullptr ? readConditionState : &scratch,
                                       queryConditionState);
  // Stored only after pruning, which receives the new duration as an argument; the queue still
  // holds the old one during that call. The check below relies on the store having happened, so
  // that this writer never differs from itself.
  remoteWriterQueue->lifespanQos = *lifespanQos;
  // Looks for an instance that lists this writer beside one with another lifespan. If A and B both
  // had 10 s and B moves to 5 s, A differs and the warning fires. It is advisory, changes nothing,
  // and stops at the first such instance, so one call warns at most once.
  for (Instance *instance = me->_registeredInstanceFirst; instance != nullptr; instance = instance->next) {
    bool listed = false;
    bool differs = false;
    for (PRESCstReaderCollatorRemoteWriterPerInstance *w = instance->writerFirst; w != nullptr; w = w->next) {
      listed |= w->queue == remoteWriterQueue;
      differs |= compareTime(w->queue->lifespanQos.duration, lifespanQos->duration) != 0;
    }
    if (listed && differs) {
      PRES_COLLATOR_WARNING("PRESCstReaderCollator_setRemoteWriterLifespan", &QEX_LOG_ANY_s,
                            "inconsistent lifespan between writers of the same instance");
      break;
    }
  }
}
