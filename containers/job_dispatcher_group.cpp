// Groups, defined jobs and scheduled jobs of the job dispatcher: definition under a group's limit
// (waiting for room or pruning the oldest unstarted job), scheduling on agents in priority and
// serial order, removal of finished work and the group notifications.
#include <cstring>

#include "containers/job_dispatcher.h"
#include "containers/job_dispatcher_internal.h"

using namespace qexjd;

namespace {

// A null result is accepted, so callers that don't care about the outcome can pass none.
inline void setResult(int32_t *result, int32_t value) {
  if (result != nullptr) {
    *result = value;
  }
}

// The cast takes the node's address as the job's address, so the list node must stay at the very
// start of the job record. The same holds for the bucket and thread casts below; moving the node
// in any of these types breaks every list walk here.
inline QEXEventJobDispatcherDefinedJob *jobOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherDefinedJob *>(n);
}
inline QEXEventJobDispatcherTokenBucket *bucketOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherTokenBucket *>(n);
}
inline QEXEventJobDispatcherThread *threadOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherThread *>(n);
}
// Skiplist nodes, unlike the inline list nodes above, are separate from the record and point to it
// through userData, so one can be removed and freed while the scheduled job lives on.
inline QEXEventJobDispatcherScheduledJob *scheduledOf(REDASkiplistNode *node) {
  return static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
}

// A null semaphore stands for "no limit" and is skipped, which lets the callers give places back
// without asking whether the group or the dispatcher is limited. A failed give is only logged.
void giveSemaphore(QEXOsapiSemaphore *semaphore, const char *method) {
  if (semaphore != nullptr && QEXOsapiSemaphore_give(semaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXJD_ERROR(method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
}

// Gives back the two places a defined job holds: in its group and in the dispatcher-wide limit.
void givePlaces(QEXEventJobDispatcher *me, QEXEventJobDispatcherGroup *group, const char *method) {
  giveSemaphore(group->maxJobsSemaphore, method);
  giveSemaphore(me->jobsCountSemaphore, method);
}

// Events are bits of notificationMask, so a group hears just those it asked for. The listener runs
// synchronously on the calling thread, under whatever mutexes the caller holds. jobParam is null
// for the group empty event, which concerns no single job.
void notify(QEXEventJobDispatcherGroup *group, const QEXEventJobDispatcherParam *jobParam, int32_t event,
            REDAWorker *worker) {
  if ((group->notificationMask & event) != 0 && group->listener != nullptr) {
    group->listener(group, &group->param, jobParam, event, worker);
  }
}

// An infinite wait is passed on as a null timeout, and a zero wait turns the take into a plain
// attempt.
QEXOsapiSemaphoreStatus takeWithin(QEXOsapiSemaphore *semaphore, const QEXNtpTime &wait) {
  return QEXOsapiSemaphore_take(semaphore, QEXNtpTime_isInfinite(&wait) ? nullptr : &wait);
}

// Gives the first count mutexes of a list of buckets or threads.
template <typename MutexOf>
void giveFirst(REDAInlineList *list, int32_t count, MutexOf mutexOf, const char *method) {
  // Walking from the front matches the order in which the mutexes were taken, so count selects
  // exactly those that were obtained, even when taking stopped halfway through the list.
  REDAInlineListNode *n = REDAInlineList_getFirst(list);
  for (int32_t i = 0; i < count && n != nullptr; ++i, n = n->next) {
    give(mutexOf(n), method);
  }
}

}  // namespace

// ---- Groups -----------------------------------------------------------------------------------

QEXEventJobDispatcherGroup *QEXEventJobDispatcher_assertGroup(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherParamCompare jobParamCompare,
                                                              QEXEventJobDispatcherGroupListener listener,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const QEXEventJobDispatcherGroupProperty *property,
                                                              REDAWorker *worker) {
  // Finds a group by its param or creates it, with lookup and creation under one hold of
  // dispatcherMutex so that two callers cannot both create the same group. A group that is found
  // keeps its original comparator, listener and property; the ones passed in are then ignored.
  // Each successful call adds a reference that removeGroup is meant to release.
  const char *const METHOD = "QEXEventJobDispatcher_assertGroup";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr, return nullptr);
  QEXJD_PRECONDITION(METHOD, property->notificationMask != 0 && listener == nullptr, return nullptr);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return nullptr;
  }
  QEXEventJobDispatcherGroup *found = findByParam<QEXEventJobDispatcherGroup>(
      &me->groupList, me->groupParamCompare, param, [](QEXEventJobDispatcherGroup *) { return true; });
  if (found != nullptr) {
    ++found->referenceCount;
  } else {
    found = QEXEventJobDispatcher_createGroup(me, jobParamCompare, listener, param, property, worker);
  }
  give(me->dispatcherMutex, METHOD);
  return found;
}

QEXEventJobDispatcherGroup *QEXEventJobDispatcher_createGroup(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherParamCompare jobParamCompare,
                                                              QEXEventJobDispatcherGroupListener listener,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const QEXEventJobDispatcherGroupProperty *property,
                                                              REDAWorker *) {
  // Takes no mutex and does not look for a group with an equal param; assertGroup does both before
  // calling here. A direct caller has to protect groupPool and groupList itself.
  const char *const METHOD = "QEXEventJobDispatcher_createGroup";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr, return nullptr);
  QEXJD_PRECONDITION(METHOD, property->notificationMask != 0 && listener == nullptr, return nullptr);
  // A place count cannot start below zero.
  QEXJD_PRECONDITION(METHOD, property->maxJobs < -1, return nullptr);
  const int32_t limit = me->property.definedJobPoolGrowth.maximal;
  // A group may not ask for more jobs than the defined job pool can ever hold. With a pool maximum
  // of 100, maxJobs 150 is refused and 100 is accepted; -1 on either side means unlimited and
  // skips the test.
  QEXJD_PRECONDITION(METHOD, property->maxJobs != -1 && limit != -1 && property->maxJobs > limit, return nullptr);
  auto *group = static_cast<QEXEventJobDispatcherGroup *>(REDAFastBufferPool_getBuffer(me->groupPool));
  if (group == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "group get buffer from pool");
    return nullptr;
  }
  group->maxJobs = property->maxJobs;
  group->prunePolicy = property->prunePolicy;
  group->notificationMask = property->notificationMask;
  group->referenceCount = 1;
  group->jobParamCompare = jobParamCompare;
  group->listener = listener;
  copyParam(&group->param, param);
  // The semaphore stays null for an unlimited group (maxJobs -1), and each later take or give
  // tests for that. The explicit null matters because the record comes from a pool.
  group->maxJobsSemaphore = nullptr;
  if (property->maxJobs != -1) {
    QEXOsapiSemaphoreProperty semProperty = {0, property->maxJobs};
    group->maxJobsSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &semProperty);
    if (group->maxJobsSemaphore == nullptr) {
      QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "max jobs count sem");
      // The group is not in groupList yet, so handing back the buffer is all the undoing needed.
      REDAFastBufferPool_returnBuffer(me->groupPool, group);
      return nullptr;
    }
  }
  REDAInlineListNode_init(&group->node);
  REDAInlineList_init(&group->definedJobs);
  REDAInlineList_addNodeToFrontEA(&me->groupList, &group->node);
  return group;
}

int QEXEventJobDispatcher_removeGroup(QEXEventJobDispatcher *me, QEXEventJobDispatcherGroup *group,
                                      REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_removeGroup";
  QEXJD_PRECONDITION(METHOD, me == nullptr || group == nullptr || worker == nullptr, return 0);
  // The destruction is passed as a callback, tying it to the reference count that assertGroup
  // raises and createGroup starts at 1.
  return releaseCount(me, &group->referenceCount, false, METHOD,
                      [&] { return QEXEventJobDispatcher_destroyGroup(me, group, worker); });
}

int QEXEventJobDispatcher_destroyGroup(QEXEventJobDispatcher *me, QEXEventJobDispatcherGroup *group,
                                       REDAWorker *worker) {
  // Works in two passes: first the group's scheduled jobs are dropped from the agents' queues,
  // then its defined jobs are destroyed. The order is required, because destroyJob refuses a job
  // whose scheduledCount is above zero. Mutexes are taken in the order bucket, thread, group, as
  // in scheduleJob. A return of 0 leaves the group in groupList, possibly with part of its jobs
  // already gone.
  const char *const METHOD = "QEXEventJobDispatcher_destroyGroup";
  QEXJD_PRECONDITION(METHOD, me == nullptr || group == nullptr, return 0);
  // Drop the group's scheduled jobs from every agent.
  for (REDAInlineListNode *b = REDAInlineList_getFirst(&me->tokenBucketList); b != nullptr; b = b->next) {
    QEXEventJobDispatcherTokenBucket *bucket = bucketOf(b);
    if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
      return 0;
    }
    REDASkiplistNode *node = nullptr;
    // The top node carries no job or agent; userData is read only after gotoNextNode has stepped
    // to a real element. The other skiplist walks here start the same way.
    REDASkiplist_gotoTopNode(bucket->agents, &node);
    while (REDASkiplist_gotoNextNode(bucket->agents, &node)) {
      auto *agent = static_cast<QEXEventJobDispatcherAgent *>(node->userData);
      if (!take(agent->thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
        give(bucket->bucketMutex, METHOD);
        return 0;
      }
      // Scheduled-job records and list nodes are released only under the group mutex.
      if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
        give(agent->thread->threadMutex, METHOD);
        give(bucket->bucketMutex, METHOD);
        return 0;
      }
      dropScheduledJobsEA(
          me, agent,
          [group](const QEXEventJobDispatcherScheduledJob *job) { return job->definedJob->group == group; },
          Drop::abortedKeepJob, METHOD, worker);
      give(me->groupMutex, METHOD);
      give(agent->thread->threadMutex, METHOD);
    }
    give(bucket->bucketMutex, METHOD);
  }
  // Destroy its defined jobs: each notifies completed or aborted, the last one group empty.
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    return 0;
  }
  int ok = 1;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&group->definedJobs); n != nullptr;) {
    // The successor is read first because destroyJob returns the current record to its pool.
    REDAInlineListNode *next = n->next;
    // Forced on, since destroyJob rejects a job that was never finalized, and its definer may not
    // have got that far.
    jobOf(n)->finalized = 1;
    if (!QEXEventJobDispatcher_destroyJob(me, jobOf(n), worker)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "could not destroy definedJob");
      ok = 0;
      break;
    }
    n = next;
  }
  give(me->groupMutex, METHOD);
  if (!ok) {
    return 0;
  }
  // The semaphore can go only now: each destroyJob above gave a place back to it.
  QEXOsapiSemaphore_delete(group->maxJobsSemaphore);
  group->maxJobsSemaphore = nullptr;
  REDAInlineList_removeNodeEA(&me->groupList, &group->node);
  group->referenceCount = 0;
  REDAFastBufferPool_returnBuffer(me->groupPool, group);
  return 1;
}

// ---- Defined jobs -----------------------------------------------------------------------------

QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_pruneJobTimeout(QEXEventJobDispatcher *me,
                                                                       QEXEventJobDispatcherGroup *group,
                                                                       const QEXNtpTime *timeout, REDAWorker *) {
  // Gets a record for a new job by waiting for room, without touching existing jobs. It needs a
  // place in the group, a place in the dispatcher-wide limit and a pool buffer, in that order, and
  // gives back what it already holds if a later step fails. The record is returned unfilled and in
  // no list; defineJob completes it. The caller then owns both places.
  const char *const METHOD = "QEXEventJobDispatcher_pruneJobTimeout";
  QEXJD_PRECONDITION(METHOD, me == nullptr || group == nullptr, return nullptr);
  const QEXNtpTime zero = {0, 0};
  // No timeout means a zero wait, so the call becomes a single attempt. pruneJobOldestUnstarted
  // relies on this to test for free room before it evicts anything. Negative waits are turned into
  // zero below.
  QEXNtpTime wait = timeout != nullptr ? *timeout : zero;
  const bool infinite = QEXNtpTime_isInfinite(&wait);
  const bool timed = !infinite && isPositive(wait);
  if (!infinite && !timed) {
    wait = zero;
  }
  QEXNtpTime before = zero;
  // The clock is read only for a finite, positive wait; the infinite and zero cases carry over to
  // the second semaphore unchanged.
  if (timed && !me->clock->getTime(me->clock, &before)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "could not get time");
    return nullptr;
  }
  // A full group is an ordinary outcome here, so null is returned without logging an error.
  if (group->maxJobsSemaphore != nullptr && takeWithin(group->maxJobsSemaphore, wait) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return nullptr;
  }
  QEXNtpTime left = wait;
  if (timed) {
    QEXNtpTime after;
    if (!me->clock->getTime(me->clock, &after)) {
      // The group's place was already taken above and would be lost for good if it were not given
      // back before returning.
      giveSemaphore(group->maxJobsSemaphore, METHOD);
      QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "could not get time");
      return nullptr;
    }
    if (QEXNtpTime_isInfinite(&before)) {
      left = QEX_EVENT_TIME_INFINITE;
    } else if (QEXNtpTime_isInfinite(&after)) {
      left = zero;
    } else {
      // The timeout covers both semaphores together. With a wait of 5 s, a start at 100 s and the
      // group's place obtained at 103 s, 5 + 100 - 103 leaves 2 s for the dispatcher-wide place.
      // At 107 s the result would be -2 s, which becomes zero.
      left = QEXNtpTime_subtract(QEXNtpTime_add(wait, before), after);
      // Time used up: the dispatcher-wide place is still tried, without waiting.
      if (left.sec < 0) {
        left = zero;
      }
    }
  }
  if (me->jobsCountSemaphore != nullptr && takeWithin(me->jobsCountSemaphore, left) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    giveSemaphore(group->maxJobsSemaphore, METHOD);
    return nullptr;
  }
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    givePlaces(me, group, METHOD);
    return nullptr;
  }
  auto *job = static_cast<QEXEventJobDispatcherDefinedJob *>(REDAFastBufferPool_getBuffer(me->definedJobPool));
  if (job == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "defined job get buffer from pool");
    // Both places go back, then control falls through to release the mutex and return the null
    // job.
    givePlaces(me, group, METHOD);
  }
  give(me->groupMutex, METHOD);
  return job;
}

QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_pruneJobOldestUnstarted(QEXEventJobDispatcher *me,
                                                                               QEXEventJobDispatcherGroup *group,
                                                                               REDAWorker *worker) {
  // Uses free room if there is some; otherwise it evicts the oldest finalized job of the group
  // that has not started, and reuses its record. Returns null when no job qualifies, for instance
  // when all are started or not yet finalized. It must be called with none of the dispatcher's
  // mutexes held, since it takes them from the outermost inwards.
  const char *const METHOD = "QEXEventJobDispatcher_pruneJobOldestUnstarted";
  QEXJD_PRECONDITION(METHOD, me == nullptr || group == nullptr, return nullptr);
  QEXEventJobDispatcherDefinedJob *job = QEXEventJobDispatcher_pruneJobTimeout(me, group, nullptr, worker);
  if (job != nullptr) {
    return job;
  }
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return nullptr;
  }
  // Every mutex of the dispatcher, in the lock order.
  auto bucketMutexOf = [](REDAInlineListNode *n) { return bucketOf(n)->bucketMutex; };
  auto threadMutexOf = [](REDAInlineListNode *n) { return threadOf(n)->threadMutex; };
  // Taking stops at the first failure, and the two counters remember how many mutexes of each list
  // were obtained, so that the common exit below releases those and no others.
  bool all = true;
  int32_t buckets = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->tokenBucketList); all && n != nullptr; n = n->next) {
    if (take(bucketMutexOf(n), METHOD, TEXT_ENTERING_BUCKET_EA)) {
      ++buckets;
    } else {
      all = false;
    }
  }
  int32_t threads = 0;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->threadList); all && n != nullptr; n = n->next) {
    if (take(threadMutexOf(n), METHOD, TEXT_ENTERING_THREAD_EA)) {
      ++threads;
    } else {
      all = false;
    }
  }
  // The group mutex comes last in the order and is tried only when all the others are held. The
  // search and eviction run only if this succeeds; either way the code continues to the releases
  // at the end.
  const bool groupTaken = all && take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA);

  if (groupTaken) {
    QEXEventJobDispatcherDefinedJob *victim = nullptr;
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&group->definedJobs); n != nullptr; n = n->next) {
      // defineJob appends to the back of the list, so the first match is the oldest. A job that is
      // not finalized is passed over because its definer may still be scheduling it. started is
      // set by findFinishedJobs once an instance's remaining size differs from its initial size.
      if (jobOf(n)->finalized && !jobOf(n)->started) {
        victim = jobOf(n);
        break;
      }
    }
    if (victim != nullptr) {
      // The victim may be queued on several agents, or more than once on one, so every agent of
      // every bucket is searched. An instance left behind would point to a record that now
      // describes another job.
      for (REDAInlineListNode *b = REDAInlineList_getFirst(&me->tokenBucketList); b != nullptr; b = b->next) {
        REDASkiplist *agents = bucketOf(b)->agents;
        REDASkiplistNode *node = nullptr;
        REDASkiplist_gotoTopNode(agents, &node);
        while (REDASkiplist_gotoNextNode(agents, &node)) {
          dropScheduledJobsEA(
              me, static_cast<QEXEventJobDispatcherAgent *>(node->userData),
              [victim](const QEXEventJobDispatcherScheduledJob *s) { return s->definedJob == victim; }, Drop::pruned,
              METHOD, worker);
        }
      }
      // The listener must be called before the record is reused, as it receives a pointer into it.
      // It runs with all the mutexes taken above still held. No group empty event is sent on this
      // path, even if the victim was the group's last job.
      notify(group, &victim->param, QEX_EVENT_JOB_DISPATCHER_JOB_PRUNED, worker);
      REDAInlineList_removeNodeEA(&group->definedJobs, &victim->node);
      // The record, with the victim's places in both limits, becomes the new job.
      job = victim;
    }
    give(me->groupMutex, METHOD);
  }
  // Released in the reverse of the order of taking: group, threads, buckets, dispatcher.
  giveFirst(&me->threadList, threads, threadMutexOf, METHOD);
  giveFirst(&me->tokenBucketList, buckets, bucketMutexOf, METHOD);
  give(me->dispatcherMutex, METHOD);
  return job;
}

QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_defineJob(QEXEventJobDispatcher *me, int32_t *result,
                                                                 QEXEventJobDispatcherGroup *group, int32_t defaultSize,
                                                                 const QEXNtpTime *timeout,
                                                                 const QEXEventJobDispatcherParam *param,
                                                                 REDAWorker *worker) {
  // Obtains a record by the group's prune policy, then either adds it as a new job or gives it up
  // for an existing job with an equal param. A non-null return therefore comes with result OK or
  // ALREADY_EXISTS, and null with FAILED. The new job stays open for scheduleJob until finalizeJob
  // is called.
  const char *const METHOD = "QEXEventJobDispatcher_defineJob";
  setResult(result, QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED);
  QEXJD_PRECONDITION(METHOD, me == nullptr || group == nullptr || defaultSize == 0 || worker == nullptr,
                     return nullptr);
  QEXEventJobDispatcherDefinedJob *job = nullptr;
  // timeout matters only under the timeout policy; the oldest-unstarted policy never waits for
  // room. Any other policy value leaves job null and ends in the failure below.
  if (group->prunePolicy == QEX_EVENT_JOB_DISPATCHER_PRUNE_OLDEST_UNSTARTED) {
    job = QEXEventJobDispatcher_pruneJobOldestUnstarted(me, group, worker);
  } else if (group->prunePolicy == QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT) {
    job = QEXEventJobDispatcher_pruneJobTimeout(me, group, timeout, worker);
  }
  if (job == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "defined job pruning");
    return nullptr;
  }
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    // The pool is used only under the group mutex: the record is not given back without it.
    givePlaces(me, group, METHOD);
    return nullptr;
  }
  // Without a comparator, equal params are not detected and each call defines a separate job. The
  // search follows the acquisition of room, so even a call that ends at an existing job needs a
  // record and places for a moment.
  if (group->jobParamCompare != nullptr) {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&group->definedJobs); n != nullptr; n = n->next) {
      if (group->jobParamCompare(&jobOf(n)->param, param) == 0) {
        QEXEventJobDispatcherDefinedJob *existing = jobOf(n);
        // Reopens the job so that scheduleJob accepts it again; the caller has to finalize it once
        // more. The unused record and its two places are returned, as the existing job already
        // holds its own.
        existing->finalized = 0;
        REDAFastBufferPool_returnBuffer(me->definedJobPool, job);
        givePlaces(me, group, METHOD);
        setResult(result, QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS);
        give(me->groupMutex, METHOD);
        return existing;
      }
    }
  }
  // Every state field is reset because the record may be a pruned job's, still carrying its
  // finalized flag and old param.
  job->scheduledCount = 0;
  copyParam(&job->param, param);
  job->group = group;
  job->defaultSize = defaultSize;
  job->started = 0;
  job->finalized = 0;
  job->aborted = 0;
  REDAInlineListNode_init(&job->node);
  // Adding at the back keeps the list in definition order, which the search for the oldest
  // unstarted job and the positions of getDefinedJob depend on.
  REDAInlineList_addNodeToBackEA(&group->definedJobs, &job->node);
  setResult(result, QEX_EVENT_JOB_DISPATCHER_RESULT_OK);
  give(me->groupMutex, METHOD);
  return job;
}

int QEXEventJobDispatcher_getDefinedJob(QEXEventJobDispatcher *me, int32_t *found, int32_t *defaultSize,
                                        QEXEventJobDispatcherParam *param, QEXEventJobDispatcherGroup *group,
                                        int32_t position, int groupMutexHeld, REDAWorker *worker) {
  // Copies out the data of the job at a zero-based position in definition order. A position past
  // the end is no error: the call returns 1 with *found 0 and leaves the outputs alone. Positions
  // shift when jobs are removed, so a caller that steps through the list should hold the group
  // mutex throughout and pass groupMutexHeld.
  const char *const METHOD = "QEXEventJobDispatcher_getDefinedJob";
  QEXJD_PRECONDITION(METHOD, me == nullptr || found == nullptr || group == nullptr || position < 0 || worker == nullptr,
                     return 0);
  if (!groupMutexHeld && !take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    return 0;
  }
  *found = 0;
  REDAInlineListNode *n = REDAInlineList_getFirst(&group->definedJobs);
  for (int32_t i = 0; i < position && n != nullptr; ++i) {
    n = n->next;
  }
  if (n != nullptr) {
    *found = 1;
    if (defaultSize != nullptr) {
      *defaultSize = jobOf(n)->defaultSize;
    }
    if (param != nullptr) {
      *param = jobOf(n)->param;
    }
  }
  if (!groupMutexHeld) {
    give(me->groupMutex, METHOD);
  }
  return 1;
}

int QEXEventJobDispatcher_finalizeJob(QEXEventJobDispatcher *me, QEXEventJobDispatcherDefinedJob *job,
                                      REDAWorker *worker) {
  // Declares that no more instances will be scheduled. If none is queued at this point, the job is
  // destroyed at once, with its completed or aborted event, so the caller must not use the pointer
  // afterwards. Otherwise the job stays defined while its instances are worked off.
  const char *const METHOD = "QEXEventJobDispatcher_finalizeJob";
  QEXJD_PRECONDITION(METHOD, me == nullptr || job == nullptr || worker == nullptr, return 0);
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    return 0;
  }
  job->finalized = 1;
  int ok = 1;
  if (job->scheduledCount == 0) {
    ok = QEXEventJobDispatcher_destroyJob(me, job, worker);
  }
  give(me->groupMutex, METHOD);
  return ok;
}

int QEXEventJobDispatcher_destroyJob(QEXEventJobDispatcher *me, QEXEventJobDispatcherDefinedJob *job,
                                     REDAWorker *worker) {
  // Takes no mutex: finalizeJob and destroyGroup call it with the group mutex held, which protects
  // the list and the pool. The job must be finalized and have no scheduled instances left, as
  // those point to its record.
  const char *const METHOD = "QEXEventJobDispatcher_destroyJob";
  QEXJD_PRECONDITION(METHOD, me == nullptr || job == nullptr, return 0);
  if (job->scheduledCount > 0 || !job->finalized) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "definedJob still executing");
    return 0;
  }
  QEXEventJobDispatcherGroup *group = job->group;
  // The event goes out before the record returns to the pool, because the listener gets a pointer
  // to the param inside it.
  notify(group, &job->param, job->aborted ? QEX_EVENT_JOB_DISPATCHER_JOB_ABORTED : QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED,
         worker);
  REDAInlineList_removeNodeEA(&group->definedJobs, &job->node);
  REDAFastBufferPool_returnBuffer(me->definedJobPool, job);
  givePlaces(me, group, METHOD);
  if (REDAInlineList_getFirst(&group->definedJobs) == nullptr) {
    notify(group, nullptr, QEX_EVENT_JOB_DISPATCHER_GROUP_EMPTY, worker);
  }
  return 1;
}

// ---- Scheduled jobs ---------------------------------------------------------------------------

void QEXEventJobDispatcher_getJobPriorityAttribute(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                                   QEXEventJobDispatcherPriority *priority, const void *source) {
  QEXJD_PRECONDITION("QEXEventJobDispatcher_getJobPriorityAttribute",
                     me == nullptr || agent == nullptr || priority == nullptr || source == nullptr, return);
  // If the bucket has no attribute function, *priority is left as it was, so the caller should
  // initialize it.
  if (agent->tokenBucket->jobPriorityAttribute != nullptr) {
    agent->tokenBucket->jobPriorityAttribute(priority, source);
  }
}

void QEXEventJobDispatcher_scheduleJob(QEXEventJobDispatcher *me, int32_t *result, QEXEventJobDispatcherAgent *agent,
                                       QEXEventJobDispatcherDefinedJob *job,
                                       const QEXEventJobDispatcherPriority *priority, int allowDuplicate,
                                       const int32_t *size, const QEXEventJobDispatcherParam *param,
                                       REDAWorker *worker) {
  // Queues one instance of a defined job on an agent. It works under the bucket, thread and group
  // mutexes, taken in that order, inserts the instance by priority and serial, moves up queued
  // work of the same group and finally spends leftover tokens. A finalized job is refused, and
  // result is mandatory here, unlike in defineJob.
  const char *const METHOD = "QEXEventJobDispatcher_scheduleJob";
  setResult(result, QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED);
  QEXJD_PRECONDITION(METHOD,
                     me == nullptr || result == nullptr || agent == nullptr || job == nullptr || job->finalized ||
                         worker == nullptr,
                     return);
  QEXEventJobDispatcherTokenBucket *bucket = agent->tokenBucket;
  QEXEventJobDispatcherThread *thread = agent->thread;
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    return;
  }
  if (!take(thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
    give(bucket->bucketMutex, METHOD);
    return;
  }
  REDASkiplist *list = agent->scheduledJobs;
  // This is a linear search through the agent's queue for the same defined job. The skiplist
  // cannot detect such a repeat itself, since its ordering goes by priority and serial, and each
  // instance has its own serial.
  if (!allowDuplicate) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(list, &node);
    while (REDASkiplist_gotoNextNode(list, &node)) {
      if (scheduledOf(node)->definedJob == job) {
        *result = QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS;
        give(thread->threadMutex, METHOD);
        give(bucket->bucketMutex, METHOD);
        return;
      }
    }
  }
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    give(thread->threadMutex, METHOD);
    give(bucket->bucketMutex, METHOD);
    return;
  }
  auto *instance = static_cast<QEXEventJobDispatcherScheduledJob *>(REDAFastBufferPool_getBuffer(me->scheduledJobPool));
  if (instance == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "scheduled job get buffer from pool");
    give(me->groupMutex, METHOD);
    give(thread->threadMutex, METHOD);
    give(bucket->bucketMutex, METHOD);
    return;
  }
  // The count keeps the defined job alive: destroyJob refuses while it is above zero. That is
  // needed because the instance points to the params inside the job and group records.
  ++job->scheduledCount;
  instance->agent = agent;
  instance->definedJob = job;
  instance->remainingSize = instance->initialSize = size != nullptr ? *size : job->defaultSize;
  instance->groupParam = &job->group->param;
  instance->jobParam = &job->param;
  instance->instanceParam = &instance->instanceParamStorage;
  instance->serialHigh = agent->jobSerialHigh;
  instance->serialLow = agent->jobSerialLow;
  // The serial is a counter in two words. When the low word wraps to 0, the high word is raised,
  // so (high 1, low 0) still sorts after (high 0, low maximum).
  if (++agent->jobSerialLow == 0) {
    ++agent->jobSerialHigh;
  }
  copyParam(&instance->instanceParamStorage, param);
  if (priority != nullptr) {
    // The priority is copied into the instance and pointed to there, so the caller's object need
    // not outlive the call. A null pointer records that no priority was given.
    instance->priorityValue = *priority;
    instance->priority = &instance->priorityValue;
  } else {
    instance->priority = nullptr;
  }
  QEXJD_LOG(QEXLog_LEVEL_STATUS_ALL, METHOD, &QEXEventJobDispatcher_LOG_JOB_SCHEDULED_ppd, static_cast<void *>(agent),
            static_cast<void *>(job), priorityWord(instance->priority));

  REDASkiplistNode *firstBefore = firstNode(list);
  int exists = 0;
  // The comparator reads the agent, priority and serial of the instance, so all of them have to be
  // set before this insertion.
  REDASkiplistNode *inserted = REDASkiplist_assertNodeEA(list, &exists, instance, 0, 0);
  if (inserted == nullptr || exists) {
    if (inserted != nullptr) {
      *result = QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS;
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "new scheduled job already exists");
    } else {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "new scheduled job failed assertion");
    }
    REDAFastBufferPool_returnBuffer(me->scheduledJobPool, instance);
    --job->scheduledCount;
    give(me->groupMutex, METHOD);
    give(thread->threadMutex, METHOD);
    give(bucket->bucketMutex, METHOD);
    return;
  }
  agent->neededBytes = addSaturated(agent->neededBytes, neededBytesOf(instance));

  // Queued work of the same group after the newcomer takes its priority, and so comes before it.
  if (bucket->jobPriorityCompare != nullptr) {
    // Only nodes behind the newcomer are visited. Say it has priority 5 and serial 9, and an older
    // job of its group has priority 2 and serial 4. The older job takes priority 5, and its lower
    // serial places it before the newcomer, which keeps the group's work in scheduling order.
    REDASkiplistNode *node = inserted;
    bool more = REDASkiplist_gotoNextNode(list, &node) != 0;
    while (more) {
      QEXEventJobDispatcherScheduledJob *other = scheduledOf(node);
      REDASkiplistNode *removed = nullptr;
      if (other->definedJob->group == job->group) {
        // The job has to leave the list before its priority changes, since the skiplist finds and
        // orders nodes by that value.
        removed = REDASkiplist_removeNodeEA(list, other);
        if (removed == nullptr) {
          QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "could not remove re-sorting scheduled job");
        } else {
          if (instance->priority != nullptr) {
            other->priorityValue = *instance->priority;
            other->priority = &other->priorityValue;
          } else {
            other->priority = nullptr;
          }
          QEXJD_LOG(QEXLog_LEVEL_STATUS_ALL, METHOD, &QEXEventJobDispatcher_LOG_JOB_REPRIORITIZED_ppd,
                    static_cast<void *>(agent), static_cast<void *>(job), priorityWord(instance->priority));
          int again = 0;
          if (REDASkiplist_assertNodeEA(list, &again, other, 0, 0) == nullptr) {
            QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "re-sorted scheduled job failed assertion");
          } else if (again) {
            QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "re-sorted scheduled job already exists");
          }
        }
      }
      // The walk steps on from the removed node, so that node may be freed only after the step.
      // The job itself was reinserted under a new node ahead of the newcomer and is not met again.
      more = REDASkiplist_gotoNextNode(list, &node) != 0;
      if (removed != nullptr) {
        REDASkiplist_freeNode(list, removed);
      }
    }
  }
  // The agent's place in its bucket follows its first job.
  if (firstNode(list) != firstBefore) {
    agent->resortNeeded = 1;
  }
  give(me->groupMutex, METHOD);
  give(thread->threadMutex, METHOD);
  // Tokens left from the last refill serve the new job at once.
  if (bucket->tokens != 0) {
    // Called with just the bucket mutex held; the group and thread mutexes were released above.
    QEXEventJobDispatcher_distributeTokens(me, bucket, worker);
  }
  *result = QEX_EVENT_JOB_DISPATCHER_RESULT_OK;
  give(bucket->bucketMutex, METHOD);
}

// Orders an agent's queue: a negative value puts left first. A higher priority wins, hence the
// reversed sign; equal priorities, or a bucket without a comparator, fall back to the serial, so
// earlier scheduled work goes first. Serials are taken per agent, so they order only instances
// within one agent's queue.
int QEXEventJobDispatcherAgent_scheduledJobsCompare(const void *left, const void *right) {
  const auto *a = static_cast<const QEXEventJobDispatcherScheduledJob *>(left);
  const auto *b = static_cast<const QEXEventJobDispatcherScheduledJob *>(right);
  QEXJD_PRECONDITION("QEXEventJobDispatcherAgent_scheduledJobsCompare",
                     a == nullptr || b == nullptr || a->agent->tokenBucket != b->agent->tokenBucket, return 0);
  if (a == b) {
    return 0;
  }
  QEXEventJobDispatcherPriorityCompare compare = a->agent->tokenBucket->jobPriorityCompare;
  if (compare != nullptr) {
    const int c = compare(a->priority, b->priority);
    if (c != 0) {
      return c > 0 ? -1 : 1;  // the more urgent first
    }
  }
  if (a->serialHigh != b->serialHigh) {
    return a->serialHigh < b->serialHigh ? -1 : 1;
  }
  if (a->serialLow != b->serialLow) {
    return a->serialLow < b->serialLow ? -1 : 1;
  }
  return 0;
}

int QEXEventJobDispatcher_findFinishedJobs(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                           REDAWorker *worker) {
  // Removes the agent's finished instances and recomputes neededBytes from those that remain, in a
  // single pass. Only the group mutex is taken here, while scheduleJob changes the same queue
  // under the thread mutex, so the caller has to hold that one already.
  const char *const METHOD = "QEXEventJobDispatcher_findFinishedJobs";
  QEXJD_PRECONDITION(METHOD, me == nullptr || agent == nullptr, return 0);
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    return 0;
  }
  // The need is what the instances that stay queued still need.
  int64_t needed = 0;
  const int ok = dropScheduledJobsEA(
      me, agent,
      [&needed](const QEXEventJobDispatcherScheduledJob *job) {
        // With an initial size of 100, a remaining size of 100 means untouched, 40 marks the
        // defined job as started but keeps the instance, and 0 marks it and drops the instance.
        // Once started is set, the job can no longer be chosen for pruning.
        if (job->remainingSize != job->initialSize) {
          job->definedJob->started = 1;
          if (job->remainingSize <= 0) {
            return true;
          }
        }
        needed += neededBytesOf(job);
        return false;
      },
      Drop::finished, METHOD, worker);
  // The sum is built in 64 bits and clamped only at the end, so many large instances cannot
  // overflow it on the way.
  agent->neededBytes = saturate(needed);
  give(me->groupMutex, METHOD);
  return ok;
}
