// Helpers shared by the files of the job dispatcher: logging, the mutex steps, saturating
// arithmetic, parameter copies and the removal of scheduled jobs from an agent's list.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "containers/job_dispatcher.h"

namespace qexjd {

constexpr uint32_t SUB = QEXEventLog_SUBMODULE_JOB_DISPATCHER;

#define QEXJD_LOG(LEVEL, METHOD, ...) \
  QEXLog_emit(QEXEventLog_g_module, ::qexjd::SUB, (LEVEL), (METHOD), __VA_ARGS__)
#define QEXJD_ERROR(METHOD, ...) QEXJD_LOG(QEXLog_LEVEL_ERROR, METHOD, __VA_ARGS__)
#define QEXJD_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(QEXEventLog_g_module, ::qexjd::SUB, (METHOD), (COND), ACTION)

// Takes a mutex; on failure logs "!%s" with what (or "!take mutex" when what is null).
bool take(QEXOsapiSemaphore *mutex, const char *method, const char *what);
// Gives a mutex; on failure logs "!give mutex" (the caller goes on).
void give(QEXOsapiSemaphore *mutex, const char *method);

inline int32_t saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value < std::numeric_limits<int32_t>::min()) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}
inline int32_t addSaturated(int32_t a, int64_t b) { return saturate(static_cast<int64_t>(a) + b); }

// A time span longer than none.
inline bool isPositive(const QEXNtpTime &t) { return t.sec > 0 || (t.sec == 0 && t.frac > 0); }

// What an instance adds to its agent's need: a job cannot need fewer than no bytes.
inline int32_t neededBytesOf(const QEXEventJobDispatcherScheduledJob *job) {
  return job->remainingSize > 0 ? job->remainingSize : 0;
}

// Copies the caller's parameter, or clears the stored one when none is given.
inline void copyParam(QEXEventJobDispatcherParam *to, const QEXEventJobDispatcherParam *from) {
  if (from != nullptr) {
    std::memcpy(to, from, sizeof *to);
  } else {
    std::memset(to, 0, sizeof *to);
  }
}

// The first word of a priority, or -1 without one (what the traces print).
inline int32_t priorityWord(const QEXEventJobDispatcherPriority *priority) {
  return priority != nullptr ? priority->word[0] : -1;
}

// The first user node of a skip list, or null.
inline REDASkiplistNode *firstNode(REDASkiplist *list) {
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  return REDASkiplist_gotoNextNode(list, &node) ? node : nullptr;
}

// How an unlinked scheduled job is accounted.
enum class Drop {
  pruned,    // its defined job is being pruned: nothing more is done to the defined job
  aborted,   // removed unfinished: the defined job is aborted and destroyed with its last instance
  finished,  // done: the defined job is destroyed with its last instance once finalized
  abortedKeepJob,  // removed unfinished; its defined job is destroyed by the caller afterwards
};

// Removes every scheduled job of the agent for which keep(job) is false: unlinks it, lowers the
// agent's need, marks the agent for a re-sort when it was the first, accounts the defined job as
// drop says, gives the record back and releases the node after the walk has stepped past it. An
// agent whose list this empties leaves its thread's ready list. The agent's thread mutex and the
// group mutex are held. Returns 0 when something failed (logged).
template <typename Predicate>
int dropScheduledJobsEA(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent, Predicate remove, Drop drop,
                        const char *method, REDAWorker *worker);

// Lowers a reference or attach count under the dispatcher mutex and returns what destroy() returns
// when the count reaches 0 (1 otherwise). With liveStatesOnly, the count changes only while the
// dispatcher is running or woken.
template <typename Destroy>
int releaseCount(QEXEventJobDispatcher *me, int32_t *count, bool liveStatesOnly, const char *method, Destroy destroy) {
  if (!take(me->dispatcherMutex, method, nullptr)) {
    return 0;
  }
  int ok = 1;
  if (!liveStatesOnly || me->state == QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING ||
      me->state == QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN) {
    if (*count > 0 && --*count == 0) {
      ok = destroy();
    }
  }
  give(me->dispatcherMutex, method);
  return ok;
}

// The first record of a list of records that carry their node first whose parameter compares
// equal to the caller's and that usable() admits; null without a comparison.
template <typename Record, typename Usable>
Record *findByParam(REDAInlineList *list, QEXEventJobDispatcherParamCompare compare,
                    const QEXEventJobDispatcherParam *param, Usable usable) {
  if (compare == nullptr) {
    return nullptr;
  }
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    Record *record = reinterpret_cast<Record *>(n);
    if (usable(record) && compare(&record->param, param) == 0) {
      return record;
    }
  }
  return nullptr;
}

// The failure texts of the dispatcher.
extern const char *const TEXT_ENTERING_BUCKET_EA;  // "entering bucket EA"
extern const char *const TEXT_ENTERING_THREAD_EA;  // "entering thread EA"
extern const char *const TEXT_ENTERING_GROUP_EA;   // "entering group EA"

template <typename Predicate>
int dropScheduledJobsEA(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent, Predicate remove, Drop drop,
                        const char *method, REDAWorker *worker) {
  int ok = 1;
  REDASkiplist *list = agent->scheduledJobs;
  REDASkiplistNode *node = nullptr;
  REDASkiplist_gotoTopNode(list, &node);
  bool more = REDASkiplist_gotoNextNode(list, &node) != 0;
  bool first = true;
  bool removedAny = false;
  while (more) {
    auto *job = static_cast<QEXEventJobDispatcherScheduledJob *>(node->userData);
    REDASkiplistNode *removed = nullptr;
    if (remove(job)) {
      removed = REDASkiplist_removeNodeEA(list, job);
      if (removed == nullptr) {
        QEXJD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "could not remove scheduled job");
        ok = 0;
      } else {
        removedAny = true;
        agent->neededBytes = addSaturated(agent->neededBytes, -static_cast<int64_t>(neededBytesOf(job)));
        if (agent->neededBytes < 0) {
          agent->neededBytes = 0;
        }
        if (first) {
          agent->resortNeeded = 1;
        }
        QEXEventJobDispatcherDefinedJob *definedJob = job->definedJob;
        if (drop != Drop::pruned) {
          --definedJob->scheduledCount;
          if (drop != Drop::finished) {
            definedJob->aborted = 1;
          }
        }
        REDAFastBufferPool_returnBuffer(me->scheduledJobPool, job);
        // A finalized job dropped with or finished by its last instance goes with it.
        if ((drop == Drop::aborted || drop == Drop::finished) && definedJob->scheduledCount == 0 &&
            definedJob->finalized && !QEXEventJobDispatcher_destroyJob(me, definedJob, worker)) {
          QEXJD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "could not destroy defined job");
        }
      }
    }
    // A node that stays is now the first one; an unlinked one leaves "first" for its successor.
    if (removed == nullptr) {
      first = false;
    }
    more = REDASkiplist_gotoNextNode(list, &node) != 0;
    if (removed != nullptr) {
      REDASkiplist_freeNode(list, removed);
    }
  }
  if (removedAny && REDASkiplist_getNodeCount(list) == 0 &&
      REDAInlineList_isNodeInList(&agent->thread->readyAgentList, &agent->node)) {
    REDAInlineList_removeNodeEA(&agent->thread->readyAgentList, &agent->node);
  }
  return ok;
}

}  // namespace qexjd
