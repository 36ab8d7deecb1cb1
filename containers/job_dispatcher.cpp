// The job dispatcher object, its lifecycle, the dispatcher threads and the agents.
#include "containers/job_dispatcher.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "containers/job_dispatcher_internal.h"
#include "containers/logger.h"
#include "containers/skiplist_default_allocator.h"
#include "platform/heap.h"

// The letters at the end of each message name spell its arguments in order: sdd is a string and
// two integers, ppd two pointers and an integer. A changed format needs its callers and its name
// changed too.
const QEXLogMessage QEXEventJobDispatcher_LOG_THREAD_STARTING_UP_sdd = {
    QEXLog_makeId(QEXLog_MODULE_EVENT, 0x7, 0x000),
    "job dispatcher thread starting up: name=%s, priority=%d, stack=%dB\n"};
const QEXLogMessage QEXEventJobDispatcher_LOG_AGENTS_AT_PRIORITY_dd = {QEXLog_makeId(QEXLog_MODULE_EVENT, 0x7, 0x001),
                                                                      " %d agents at priority %d\n"};
const QEXLogMessage QEXEventJobDispatcher_LOG_AGENT_PRIORITY_pd = {QEXLog_makeId(QEXLog_MODULE_EVENT, 0x7, 0x002),
                                                                  "agent:%p priority set to %d\n"};
const QEXLogMessage QEXEventJobDispatcher_LOG_JOB_SCHEDULED_ppd = {QEXLog_makeId(QEXLog_MODULE_EVENT, 0x7, 0x003),
                                                                  "agent:%p job:%p scheduled at priority %d\n"};
const QEXLogMessage QEXEventJobDispatcher_LOG_JOB_REPRIORITIZED_ppd = {
    QEXLog_makeId(QEXLog_MODULE_EVENT, 0x7, 0x004), "agent:%p job:%p reprioritize priority %d\n"};

// Records listed in inline lists carry their node first, so a node is its record.
static_assert(std::is_standard_layout_v<QEXEventJobDispatcherThread> &&
              offsetof(QEXEventJobDispatcherThread, node) == 0);
static_assert(std::is_standard_layout_v<QEXEventJobDispatcherAgent> && offsetof(QEXEventJobDispatcherAgent, node) == 0);
static_assert(std::is_standard_layout_v<QEXEventJobDispatcherTokenBucket> &&
              offsetof(QEXEventJobDispatcherTokenBucket, node) == 0);
static_assert(offsetof(QEXEventJobDispatcherGroup, node) == 0);
static_assert(offsetof(QEXEventJobDispatcherDefinedJob, node) == 0);

namespace qexjd {

const char *const TEXT_ENTERING_BUCKET_EA = "entering bucket EA";
const char *const TEXT_ENTERING_THREAD_EA = "entering thread EA";
const char *const TEXT_ENTERING_GROUP_EA = "entering group EA";

// Takes a mutex with no time-out given and turns a failure into a log entry: the plain mutex
// message when what is null, else a message carrying that text. A null mutex counts as a failure.
// After false the caller holds nothing new and must give back what it took before.
bool take(QEXOsapiSemaphore *mutex, const char *method, const char *what) {
  if (mutex != nullptr && QEXOsapiSemaphore_take(mutex, nullptr) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return true;
  }
  if (what == nullptr) {
    QEXJD_ERROR(method, &QEX_LOG_MUTEX_TAKE_FAILURE);
  } else {
    QEXJD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, what);
  }
  return false;
}

void give(QEXOsapiSemaphore *mutex, const char *method) {
  if (QEXOsapiSemaphore_give(mutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXJD_ERROR(method, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
}

}  // namespace qexjd

using namespace qexjd;

namespace {

inline QEXEventJobDispatcherThread *threadOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherThread *>(n);
}
inline QEXEventJobDispatcherAgent *agentOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherAgent *>(n);
}
inline QEXEventJobDispatcherTokenBucket *bucketOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherTokenBucket *>(n);
}
inline QEXEventJobDispatcherGroup *groupOf(REDAInlineListNode *n) {
  return reinterpret_cast<QEXEventJobDispatcherGroup *>(n);
}

template <typename T>
REDAFastBufferPool *newPool(const REDAFastBufferPoolGrowthProperty &growth,
                            REDAFastBufferPoolBufferInitializeFunction init,
                            REDAFastBufferPoolBufferFinalizeFunction fini, void *param) {
  // The three zeros mean that the pool has no mutex of its own, does not zero buffers and keeps to
  // its maximal. Getting and returning buffers must therefore happen under the dispatcher's locks,
  // and a reused record still holds old values, which is why the create functions set the fields
  // again.
  REDAFastBufferPoolProperty property = {growth, 0, 0, 0};
  return REDAFastBufferPool_newWithNotification(static_cast<int32_t>(sizeof(T)), static_cast<int32_t>(alignof(T)),
                                                init, param, fini, param, &property);
}

// Pooled records without members of their own: constructed once, parameters cleared.
int initGroupBuffer(void *buffer, void *) {
  new (buffer) QEXEventJobDispatcherGroup();
  return 1;
}
int initDefinedJobBuffer(void *buffer, void *) {
  new (buffer) QEXEventJobDispatcherDefinedJob();
  return 1;
}
int initScheduledJobBuffer(void *buffer, void *) {
  auto *job = new (buffer) QEXEventJobDispatcherScheduledJob();
  // Points into the record itself, so a bytewise copy of a job would still refer to the storage of
  // the first one.
  job->instanceParam = &job->instanceParamStorage;
  return 1;
}

void deleteMembers(QEXEventJobDispatcher *me) {
  // Shared by QEXEventJobDispatcher_delete and the failure path of QEXEventJobDispatcher_new, so
  // it may meet a dispatcher whose later members were not created. A factory passed in by the
  // caller is left alone.
  if (me->ownsThreadFactory) {
    QEXOsapiThreadFactory_delete(me->threadFactory);
    me->threadFactory = nullptr;
    me->ownsThreadFactory = 0;
  }
  QEXOsapiSemaphore_delete(me->jobsCountSemaphore);
  me->jobsCountSemaphore = nullptr;
  // The pools go before the two skip-list allocators: finalising an agent record deletes its
  // scheduledJobs list, whose nodes come from scheduledJobListDescription.
  REDAFastBufferPool_delete(me->definedJobPool);
  REDAFastBufferPool_delete(me->scheduledJobPool);
  REDAFastBufferPool_delete(me->groupPool);
  REDAFastBufferPool_delete(me->agentPool);
  REDAFastBufferPool_delete(me->threadPool);
  REDAFastBufferPool_delete(me->tokenBucketPool);
  me->definedJobPool = me->scheduledJobPool = me->groupPool = nullptr;
  me->agentPool = me->threadPool = me->tokenBucketPool = nullptr;
  REDASkiplist_deleteDefaultAllocatorSafe(&me->agentListDescription);
  REDASkiplist_deleteDefaultAllocator(&me->scheduledJobListDescription);
  QEXOsapiSemaphore_delete(me->groupMutex);
  QEXOsapiSemaphore_delete(me->dispatcherMutex);
  me->groupMutex = me->dispatcherMutex = nullptr;
}

// Runs every ready agent of the thread once; the thread mutex is held.
void runReadyAgents(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread, const char *method,
                    REDAWorker *worker) {
  REDAInlineListNode *node = REDAInlineList_getFirst(&thread->readyAgentList);
  while (node != nullptr) {
    // Saved first, because the node is unlinked below and removal clears its next field.
    REDAInlineListNode *next = node->next;
    QEXEventJobDispatcherAgent *agent = agentOf(node);
    QEXEventJobDispatcherTokenBucket *bucket = agent->tokenBucket;
    // The function gets the bytes granted to the agent and its scheduled jobs, and returns how
    // many of those bytes it did not use. The thread mutex stays held during the call, so
    // destroyAgent waits until it has returned.
    int32_t unused = agent->agentFunction(&bucket->param, &thread->param, &agent->param, agent->grantedBytes,
                                          agent->scheduledJobs, worker);
    agent->grantedBytes = 0;
    // Loaded once, so that the test and the division use the same value even if the property is
    // changed meanwhile. Unused bytes go back as whole tokens: with 1000 bytes per token, 2500
    // unused bytes return 2 tokens and the other 500 are dropped, while 900 return none. At -1
    // nothing is returned.
    const int32_t bytesPerToken =
        std::atomic_ref<int32_t>(bucket->property.bytesPerToken).load(std::memory_order_relaxed);
    if (bytesPerToken != -1 && bytesPerToken > 0 && unused > 0) {
      const int32_t tokens = unused / bytesPerToken;
      if (tokens != 0) {
        if (take(me->groupMutex, method, TEXT_ENTERING_GROUP_EA)) {
          // returnedTokens needs the group mutex, as the thread mutex does not cover the whole
          // bucket: its agents may belong to different threads. If the take fails, the tokens are
          // not returned.
          bucket->returnedTokens = addSaturated(bucket->returnedTokens, tokens);
          give(me->groupMutex, method);
        }
      }
    }
    QEXEventJobDispatcher_findFinishedJobs(me, agent, worker);
    // An agent whose last job finished has already left the list.
    if (REDAInlineList_isNodeInList(&thread->readyAgentList, node)) {
      REDAInlineList_removeNodeEA(&thread->readyAgentList, node);
    }
    node = next;
  }
}

// Formats a dispatcher thread's name, bounded by the buffer.
void formatThreadName(char *name, int size, const QEXEventJobDispatcherProperty &property, int32_t threadIndex) {
  // For domain 5 and thread index 3, a participant index of 2 gives "rDsp005p2t3". Otherwise the
  // participant id is printed in hex, so 0x1a2b gives "rDsp0051a2bt3".
  if (property.threadNameParticipantIdIsIndex) {
    QEXLog_snprintf(name, size, "rDsp%03dp%dt%d", property.threadNameDomainId, property.threadNameParticipantId,
                    threadIndex);
  } else {
    QEXLog_snprintf(name, size, "rDsp%03d%xt%d", property.threadNameDomainId,
                    static_cast<unsigned>(property.threadNameParticipantId), threadIndex);
  }
}

}  // namespace

// ---- Pooled records ---------------------------------------------------------------------------

int QEXEventJobDispatcherThread_initBufferPoolBuffer(void *buffer, void *dispatcher) {
  // Builds the parts that stay with a pooled thread record over its reuses: the worker and two
  // semaphores. Creation goes on after a failure so that each missing part is logged, and the
  // check at the end then undoes the whole record.
  const char *const METHOD = "QEXEventJobDispatcherThread_initBufferPoolBuffer";
  auto *me = static_cast<QEXEventJobDispatcher *>(dispatcher);
  auto *thread = new (buffer) QEXEventJobDispatcherThread();
  thread->dispatcher = me;
  // No OS thread exists yet. A record counts as running from the moment createThread clears this
  // flag until the end of spawnedFnc.
  thread->stopped.store(1, std::memory_order_relaxed);
  thread->worker = REDAWorkerFactory_createWorker(me->workerFactory, "rDsp");
  if (thread->worker == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "worker");
  }
  // Binary, so several gives before the thread wakes may merge into one wake. That is enough,
  // because one wake runs the whole ready list.
  thread->unblockSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  if (thread->unblockSemaphore == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "unblock sem");
  }
  thread->threadMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (thread->threadMutex == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "thread EA");
  }
  REDAInlineList_init(&thread->readyAgentList);
  if (thread->worker == nullptr || thread->unblockSemaphore == nullptr || thread->threadMutex == nullptr) {
    // A record without its members would be handed out again after every refusal: the pool does
    // not take it.
    QEXEventJobDispatcherThread_finalizeBufferPoolBuffer(buffer, dispatcher);
    return 0;
  }
  return 1;
}

void QEXEventJobDispatcherThread_finalizeBufferPoolBuffer(void *buffer, void *dispatcher) {
  auto *me = static_cast<QEXEventJobDispatcher *>(dispatcher);
  auto *thread = static_cast<QEXEventJobDispatcherThread *>(buffer);
  if (thread->worker != nullptr) {
    REDAWorkerFactory_destroyWorker(me->workerFactory, thread->worker);
    thread->worker = nullptr;
  }
  QEXOsapiSemaphore_delete(thread->unblockSemaphore);
  QEXOsapiSemaphore_delete(thread->threadMutex);
  thread->unblockSemaphore = thread->threadMutex = nullptr;
  // The object was made by placement new, so its destructor is called by hand; the memory stays
  // with the pool.
  thread->~QEXEventJobDispatcherThread();
}

int QEXEventJobDispatcherAgent_initBufferPoolBuffer(void *buffer, void *dispatcher) {
  // Gives the pooled agent its own list of scheduled jobs, kept over reuses of the buffer. Because
  // this takes the group mutex, getting an agent buffer can take it too when the pool grows.
  const char *const METHOD = "QEXEventJobDispatcherAgent_initBufferPoolBuffer";
  auto *me = static_cast<QEXEventJobDispatcher *>(dispatcher);
  auto *agent = new (buffer) QEXEventJobDispatcherAgent();
  // The scheduled-job node allocator is used only under the group mutex.
  if (take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    agent->scheduledJobs = REDASkiplist_new(&me->scheduledJobListDescription,
                                            QEXEventJobDispatcherAgent_scheduledJobsCompare, nullptr, 0, 0);
    give(me->groupMutex, METHOD);
  }
  if (agent->scheduledJobs == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "scheduled jobs list");
    // Refused, so that the pool never hands out a record that every agent creation turns down.
    return 0;
  }
  return 1;
}

void QEXEventJobDispatcherAgent_finalizeBufferPoolBuffer(void *buffer, void *) {
  auto *agent = static_cast<QEXEventJobDispatcherAgent *>(buffer);
  REDASkiplist_delete(agent->scheduledJobs);
  agent->scheduledJobs = nullptr;
}

// ---- The dispatcher ---------------------------------------------------------------------------

QEXEventJobDispatcher *QEXEventJobDispatcher_new(QEXClock *clock, QEXEventGenerator *eventGenerator,
                                                 REDAWorkerFactory *workerFactory,
                                                 QEXOsapiThreadFactory *threadFactory,
                                                 QEXEventJobDispatcherParamCompare tokenBucketParamCompare,
                                                 QEXEventJobDispatcherParamCompare threadParamCompare,
                                                 QEXEventJobDispatcherParamCompare groupParamCompare,
                                                 QEXEventJobDispatcherThreadListener *threadListener,
                                                 const QEXEventJobDispatcherProperty *property, REDAWorker *worker) {
  // Builds a dispatcher in dependency order; a failure jumps to one exit that takes down what
  // exists. The event generator, thread factory, compare functions and listener are not covered by
  // the precondition, so null gets through for them.
  const char *const METHOD = "QEXEventJobDispatcher_new";
  QEXJD_PRECONDITION(METHOD, clock == nullptr || workerFactory == nullptr || property == nullptr || worker == nullptr,
                     return nullptr);
  QEXEventJobDispatcher *me = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&me, "struct QEXEventJobDispatcher", QEXEventLog_g_module, ::qexjd::SUB,
                                          METHOD) == nullptr) {
    return nullptr;
  }
  me->property = *property;
  me->tokenEventListener.onEvent = QEXEventJobDispatcher_onAddTokens;
  me->clock = clock;
  me->eventGenerator = eventGenerator;
  me->workerFactory = workerFactory;
  me->tokenBucketParamCompare = tokenBucketParamCompare;
  me->threadParamCompare = threadParamCompare;
  me->groupParamCompare = groupParamCompare;
  me->threadListener = threadListener;
  // The life cycle runs one way: RUNNING, then WOKEN after preShutdownWakeup, then SHUT_DOWN after
  // shutdown, and only then does delete accept the dispatcher. Each of these calls logs an error
  // and returns 0 in another state.
  me->state = QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING;
  me->threadStopTimeout = QEX_EVENT_JOB_DISPATCHER_THREAD_STOP_TIMEOUT_DEFAULT;
  REDAInlineList_init(&me->threadList);
  REDAInlineList_init(&me->tokenBucketList);
  REDAInlineList_init(&me->groupList);

  // A factory given by the caller is borrowed. Without one a default factory is made here, and
  // ownsThreadFactory is set after it exists so that deleteMembers deletes it.
  if (threadFactory != nullptr) {
    me->threadFactory = threadFactory;
  } else {
    me->threadFactory = QEXOsapiThreadFactory_newDefault();
    if (me->threadFactory == nullptr) {
      QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "thread factory");
      goto fail;
    }
    me->ownsThreadFactory = 1;
  }

  me->dispatcherMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->dispatcherMutex == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "dispatcher EA");
    goto fail;
  }
  me->groupMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->groupMutex == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "group EA");
    goto fail;
  }
  // The semaphore is made only when the defined-job pool has a maximal other than -1, and it is
  // given that limit. Code that uses it must allow for a dispatcher without one.
  if (property->definedJobPoolGrowth.maximal != -1) {
    QEXOsapiSemaphoreProperty semProperty = {0, property->definedJobPoolGrowth.maximal};
    me->jobsCountSemaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_COUNTING, &semProperty);
    if (me->jobsCountSemaphore == nullptr) {
      QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "jobs count sem");
      goto fail;
    }
  }
  // The agents allocator is the Safe variant, while the scheduled-jobs allocator below is the
  // plain one and relies on the group mutex. deleteMembers must use the delete that matches each.
  if (!REDASkiplist_newDefaultAllocatorSafe(&me->agentListDescription, REDA_SKIPLIST_LEVEL_MAX,
                                            property->agentPoolGrowth.initial)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agents skiplist description");
    goto fail;
  }
  if (!REDASkiplist_newDefaultAllocator(&me->scheduledJobListDescription, REDA_SKIPLIST_LEVEL_MAX,
                                        property->scheduledJobPoolGrowth.initial)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "scheduled jobs skiplist description");
    goto fail;
  }

  me->definedJobPool =
      newPool<QEXEventJobDispatcherDefinedJob>(property->definedJobPoolGrowth, initDefinedJobBuffer, nullptr, me);
  if (me->definedJobPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "defined jobs pool");
    goto fail;
  }
  me->scheduledJobPool = newPool<QEXEventJobDispatcherScheduledJob>(property->scheduledJobPoolGrowth,
                                                                    initScheduledJobBuffer, nullptr, me);
  if (me->scheduledJobPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "scheduled jobs pool");
    goto fail;
  }
  me->groupPool = newPool<QEXEventJobDispatcherGroup>(property->groupPoolGrowth, initGroupBuffer, nullptr, me);
  if (me->groupPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "definedJob groups pool");
    goto fail;
  }
  // Must follow the group mutex and scheduledJobListDescription: the pool makes at least one
  // buffer at creation, and the agent initialiser uses both.
  me->agentPool = newPool<QEXEventJobDispatcherAgent>(property->agentPoolGrowth,
                                                      QEXEventJobDispatcherAgent_initBufferPoolBuffer,
                                                      QEXEventJobDispatcherAgent_finalizeBufferPoolBuffer, me);
  if (me->agentPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agents pool");
    goto fail;
  }
  me->threadPool = newPool<QEXEventJobDispatcherThread>(property->threadPoolGrowth,
                                                        QEXEventJobDispatcherThread_initBufferPoolBuffer,
                                                        QEXEventJobDispatcherThread_finalizeBufferPoolBuffer, me);
  if (me->threadPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "execution threads pool");
    goto fail;
  }
  me->tokenBucketPool = newPool<QEXEventJobDispatcherTokenBucket>(
      property->tokenBucketPoolGrowth, QEXEventJobDispatcherTokenBucket_initBufferPoolBuffer,
      QEXEventJobDispatcherTokenBucket_finalizeBufferPoolBuffer, me);
  if (me->tokenBucketPool == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "token buckets pool");
    goto fail;
  }
  return me;

fail:
  deleteMembers(me);
  QEXOsapiHeap_freeStructure(me);
  return nullptr;
}

void QEXEventJobDispatcher_setThreadStopTimeout(QEXEventJobDispatcher *me, const QEXNtpTime *timeout) {
  QEXJD_PRECONDITION("QEXEventJobDispatcher_setThreadStopTimeout", me == nullptr || timeout == nullptr, return);
  // Read by destroyThread: negative seconds mean no waiting, infinite means no limit. No lock is
  // taken here, so set it while no thread is being destroyed.
  me->threadStopTimeout = *timeout;
}

int QEXEventJobDispatcher_preShutdownWakeup(QEXEventJobDispatcher *me, REDAWorker *worker) {
  // First half of the shutdown: marks the buckets invalid and tells the threads to stop, without
  // waiting for them. destroyThread does the waiting later.
  const char *const METHOD = "QEXEventJobDispatcher_preShutdownWakeup";
  QEXJD_PRECONDITION(METHOD, me == nullptr || worker == nullptr, return 0);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return 0;
  }
  int ok = 1;
  if (me->state != QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "wrong state");
    ok = 0;
  } else {
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->tokenBucketList); n != nullptr; n = n->next) {
      bucketOf(n)->valid = 0;
    }
    for (REDAInlineListNode *n = REDAInlineList_getFirst(&me->threadList); n != nullptr; n = n->next) {
      if (!QEXEventJobDispatcher_invalidateThread(me, threadOf(n), worker)) {
        QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "invalidate thread");
      }
    }
    me->state = QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN;
  }
  give(me->dispatcherMutex, METHOD);
  return ok;
}

int QEXEventJobDispatcher_shutdown(QEXEventJobDispatcher *me, REDAWorker *worker) {
  // Second half of the shutdown: destroys groups, then token buckets, then threads. Threads come
  // last because destroyThread refuses a thread that still has agents. The first failure stops the
  // work and leaves the state at WOKEN, so a later call can go on with what is left. The
  // dispatcher mutex is held throughout, the waits for threads included, so other callers such as
  // assertThread block meanwhile.
  const char *const METHOD = "QEXEventJobDispatcher_shutdown";
  QEXJD_PRECONDITION(METHOD, me == nullptr || worker == nullptr, return 0);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return 0;
  }
  int ok = 1;
  if (me->state != QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "wrong state");
    ok = 0;
  }
  while (ok) {
    // The first group is fetched anew in each round, so the loop relies on destroyGroup unlinking
    // the group when it succeeds.
    REDAInlineListNode *n = REDAInlineList_getFirst(&me->groupList);
    if (n == nullptr) {
      break;
    }
    if (!QEXEventJobDispatcher_destroyGroup(me, groupOf(n), worker)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "destroy group");
      ok = 0;
    }
  }
  // Marked passive, every bucket is freed at once by its destroy.
  for (REDAInlineListNode *n = ok ? REDAInlineList_getFirst(&me->tokenBucketList) : nullptr; n != nullptr;) {
    // Fetched before the destroy, after which the bucket's record may already be back in its pool.
    REDAInlineListNode *next = n->next;
    QEXEventJobDispatcherTokenBucket *bucket = bucketOf(n);
    if (take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
      bucket->property.isPassive = 1;
      give(bucket->bucketMutex, METHOD);
    }
    if (!QEXEventJobDispatcher_destroyTokenBucket(me, bucket, worker)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "destroy token bucket");
      ok = 0;
      break;
    }
    n = next;
  }
  for (REDAInlineListNode *n = ok ? REDAInlineList_getFirst(&me->threadList) : nullptr; n != nullptr;) {
    REDAInlineListNode *next = n->next;
    if (!QEXEventJobDispatcher_destroyThread(me, threadOf(n), worker)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "destroy thread");
      ok = 0;
      break;
    }
    n = next;
  }
  if (ok) {
    me->state = QEX_EVENT_JOB_DISPATCHER_STATE_SHUT_DOWN;
  }
  give(me->dispatcherMutex, METHOD);
  return ok;
}

int QEXEventJobDispatcher_delete(QEXEventJobDispatcher *me, REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_delete";
  QEXJD_PRECONDITION(METHOD, me == nullptr || worker == nullptr, return 0);
  // Read without the dispatcher mutex, which deleteMembers is about to delete: by now no other
  // thread may be using the dispatcher.
  if (me->state != QEX_EVENT_JOB_DISPATCHER_STATE_SHUT_DOWN) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "wrong state");
    return 0;
  }
  deleteMembers(me);
  QEXOsapiHeap_freeStructure(me);
  return 1;
}

// ---- Threads ----------------------------------------------------------------------------------

QEXEventJobDispatcherThread *QEXEventJobDispatcher_createThread(QEXEventJobDispatcher *me,
                                                                const QEXEventJobDispatcherParam *param,
                                                                REDAExclusiveArea *eaBeforeAgentFncs,
                                                                const QEXEventJobDispatcherThreadProperty *property,
                                                                REDAWorker *worker) {
  // Takes no lock itself: the caller must hold the dispatcher mutex, as assertThread does, because
  // the thread pool has no mutex and the new thread joins threadList. Unlike assertThread it makes
  // a thread without looking for a matching one.
  const char *const METHOD = "QEXEventJobDispatcher_createThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr || worker == nullptr, return nullptr);
  auto *thread = static_cast<QEXEventJobDispatcherThread *>(REDAFastBufferPool_getBuffer(me->threadPool));
  if (thread == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "thread get buffer from pool");
    return nullptr;
  }
  if (thread->worker == nullptr || thread->unblockSemaphore == nullptr || thread->threadMutex == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "thread buffer badly initialized");
    REDAFastBufferPool_returnBuffer(me->threadPool, thread);
    return nullptr;
  }
  thread->property = *property;
  // The two counts start with the creator's share. attachCount belongs to detachThread, whose
  // action tells the thread to stop; referenceCount belongs to removeThread, whose action waits
  // for the thread and gives the record back.
  thread->referenceCount = 1;
  thread->attachCount = 1;
  thread->osThread = nullptr;
  thread->active.store(1, std::memory_order_relaxed);
  thread->agentCount = 0;
  thread->eaBeforeAgentFncs = eaBeforeAgentFncs;
  copyParam(&thread->param, param);
  REDAInlineList_init(&thread->readyAgentList);
  REDAInlineListNode_init(&thread->node);

  // A passive thread has no OS thread; its agents run when someone calls executeThreadAgents. With
  // stopped at 1, destroyThread does not wait for it.
  if (property->isPassive) {
    thread->stopped.store(1, std::memory_order_relaxed);
  } else {
    // Cleared before the OS thread starts. Cleared afterwards, it could wipe out the 1 that a
    // quickly ending spawnedFnc stores, and destroyThread would wait for a thread already gone.
    thread->stopped.store(0, std::memory_order_relaxed);
    char name[24];
    // The index is the present length of the thread list, so the first thread ends in t0 and,
    // while that one is listed, the next in t1.
    formatThreadName(name, static_cast<int>(sizeof name), me->property, me->threadList._size);
    QEXJD_LOG(QEXLog_LEVEL_STATUS_LOCAL, METHOD, &QEXEventJobDispatcher_LOG_THREAD_STARTING_UP_sdd, name,
              property->priority, property->stackSize);
    thread->osThread =
        QEXOsapiThreadFactory_createThread(me->threadFactory, name, property->priority, property->options,
                                           property->stackSize, &property->cpu,
                                           QEXEventJobDispatcherThread_spawnedFnc, thread);
    // The record is not in threadList yet, so giving it back to the pool undoes the call.
    if (thread->osThread == nullptr) {
      thread->stopped.store(1, std::memory_order_relaxed);
      QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, name);
      REDAFastBufferPool_returnBuffer(me->threadPool, thread);
      return nullptr;
    }
  }
  REDAInlineList_addNodeToFrontEA(&me->threadList, &thread->node);
  return thread;
}

QEXEventJobDispatcherThread *QEXEventJobDispatcher_assertThread(QEXEventJobDispatcher *me,
                                                                const QEXEventJobDispatcherParam *param,
                                                                REDAExclusiveArea *eaBeforeAgentFncs,
                                                                const QEXEventJobDispatcherThreadProperty *property,
                                                                REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_assertThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || property == nullptr || worker == nullptr, return nullptr);
  QEXJD_PRECONDITION(METHOD, me->property.isPassive && !property->isPassive, return nullptr);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return nullptr;
  }
  // A thread told to stop is never handed out again.
  QEXEventJobDispatcherThread *found = findByParam<QEXEventJobDispatcherThread>(
      &me->threadList, me->threadParamCompare, param,
      [](QEXEventJobDispatcherThread *t) { return t->active.load(std::memory_order_relaxed) != 0; });
  // A match gains one share in both counts, so each successful assertThread needs its own
  // detachThread and removeThread. The property and exclusive area given here are used for a new
  // thread; a thread that was found keeps its own.
  if (found != nullptr) {
    ++found->referenceCount;
    ++found->attachCount;
  } else {
    found = QEXEventJobDispatcher_createThread(me, param, eaBeforeAgentFncs, property, worker);
  }
  give(me->dispatcherMutex, METHOD);
  return found;
}

int QEXEventJobDispatcher_invalidateThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                           REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_invalidateThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || thread == nullptr || worker == nullptr, return 0);
  // The flag must be cleared before the give. The woken thread then sees 0 and leaves its loop; in
  // the other order it could still see 1, make a pass and wait again for a wake that may not come.
  thread->active.store(0, std::memory_order_release);
  if (QEXOsapiSemaphore_give(thread->unblockSemaphore) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    QEXJD_ERROR(METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

int QEXEventJobDispatcher_detachThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                       REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_detachThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || thread == nullptr || worker == nullptr, return 0);
  return releaseCount(me, &thread->attachCount, true, METHOD,
                      [&] { return QEXEventJobDispatcher_invalidateThread(me, thread, worker); });
}

int QEXEventJobDispatcher_removeThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                       REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_removeThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || thread == nullptr || worker == nullptr, return 0);
  return releaseCount(me, &thread->referenceCount, true, METHOD,
                      [&] { return QEXEventJobDispatcher_destroyThread(me, thread, worker); });
}

int QEXEventJobDispatcher_destroyThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                        REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_destroyThread";
  QEXJD_PRECONDITION(METHOD, me == nullptr || thread == nullptr || worker == nullptr, return 0);
  // Agents hold a pointer to their thread, so a thread with agents is refused before anything is
  // changed.
  if (thread->agentCount > 0) {
    QEXJD_LOG(QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s,
              "thread must have no associated agents when deleting");
    return 0;
  }
  // Repeats the stop that detachThread may already have given. A failure is just logged, as the
  // wait below shows whether the thread ended.
  if (!QEXEventJobDispatcher_invalidateThread(me, thread, worker)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "invalidate thread");
  }
  // Wait for the loop to end, in steps of 10 ms, at most the stop time-out.
  const QEXNtpTime step = {0, QEXNtpTime_fractionFromMilliseconds(10)};
  // The time-out in milliseconds: 0 for negative seconds, no practical limit for infinite. The
  // loop counts its sleeps and not the clock, so 25 ms gives three sleeps (at waited 0, 10 and
  // 20), about 30 ms.
  uint64_t limitMs = UINT64_MAX;
  if (me->threadStopTimeout.sec < 0) {
    limitMs = 0;
  } else if (!QEXNtpTime_isInfinite(&me->threadStopTimeout)) {
    limitMs = QEXNtpTime_toMilliseconds(me->threadStopTimeout);
  }
  for (uint64_t waited = 0; !thread->stopped.load(std::memory_order_acquire) && waited < limitMs; waited += 10) {
    QEXOsapiThread_sleep(&step);
  }
  // Checked once more, because the thread may have ended during the last sleep. After a time-out
  // it stays listed and inactive, and a later call can finish the work.
  if (!thread->stopped.load(std::memory_order_acquire)) {
    // The thread still runs (an agent function has not returned): its record, worker and
    // semaphores stay, and whatever needs the thread gone fails until it has stopped.
    QEXJD_LOG(QEXLog_LEVEL_WARNING, METHOD, &QEX_LOG_ANY_FAILURE_s, "thread destruction timeout expired!");
    return 0;
  }
  if (thread->osThread != nullptr) {
    // Joins the thread, which has left its loop.
    QEXOsapiThreadFactory_destroyThread(me->threadFactory, thread->osThread);
    thread->osThread = nullptr;
  }
  REDAInlineList_removeNodeEA(&me->threadList, &thread->node);
  thread->referenceCount = 0;
  thread->attachCount = 0;
  REDAFastBufferPool_returnBuffer(me->threadPool, thread);
  return 1;
}

void *QEXEventJobDispatcherThread_spawnedFnc(void *param) {
  // Body of a dispatcher thread: waits to be unblocked, runs the ready agents, and repeats until
  // active is 0. onStarted and onStopped run on this thread, before and after the loop.
  const char *const METHOD = "QEXEventJobDispatcherThread_spawnedFnc";
  auto *thread = static_cast<QEXEventJobDispatcherThread *>(param);
  QEXEventJobDispatcher *me = thread->dispatcher;
  REDAWorker *worker = thread->worker;
  // The thread factory has already given the OS thread its full name ("rDsp...t<n>"); the worker
  // is the pooled record's "rDsp".
  ADVLOGLogger_initializeThread(worker);
  QEXEventJobDispatcherThreadListener *listener = me->threadListener;
  if (listener != nullptr && listener->onStarted != nullptr) {
    listener->onStarted(me, listener->onStartedParam, worker);
  }
  for (;;) {
    // A wake with no agent ready does no harm: runReadyAgents finds an empty list. Such a wake can
    // come from a give left over in a reused record.
    if (QEXOsapiSemaphore_take(thread->unblockSemaphore, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "taking unblock sem");
      break;
    }
    if (!thread->active.load(std::memory_order_acquire)) {
      break;
    }
    bool entered = false;
    if (thread->eaBeforeAgentFncs != nullptr) {
      if (!REDAWorker_enterExclusiveArea(worker, nullptr, thread->eaBeforeAgentFncs)) {
        QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "entering eaBeforeAgentFncs EA");
        // Nothing is held at this point; the ready agents stay listed for a later wake.
        continue;
      }
      entered = true;
    }
    // Checked again, since the thread may have been told to stop while it waited for the exclusive
    // area.
    if (thread->active.load(std::memory_order_acquire)) {
      // Locks are taken in the order exclusive area, thread mutex, group mutex (inside
      // runReadyAgents), and given back in reverse. executeThreadAgents keeps the same order.
      if (take(thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
        runReadyAgents(me, thread, METHOD, worker);
        give(thread->threadMutex, METHOD);
      }
    }
    if (entered && !REDAWorker_leaveExclusiveArea(worker, nullptr, thread->eaBeforeAgentFncs)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "leaving eaBeforeAgentFncs EA");
    }
  }
  if (listener != nullptr && listener->onStopped != nullptr) {
    listener->onStopped(me, listener->onStoppedParam, worker);
  }
  // The last touch of the record: once destroyThread sees 1 it joins this thread and returns the
  // record to the pool, so the listener has to be called before. The release makes this thread's
  // writes visible to that acquire load.
  thread->stopped.store(1, std::memory_order_release);
  return nullptr;
}

int QEXEventJobDispatcher_executeThreadAgents(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                              REDAWorker *worker) {
  // Makes one pass over the ready agents on the calling thread, as spawnedFnc does per wake; this
  // is how the agents of a passive thread get to run. The active flag is not consulted, and an
  // empty ready list still counts as success.
  const char *const METHOD = "QEXEventJobDispatcher_executeThreadAgents";
  QEXJD_PRECONDITION(METHOD, me == nullptr || thread == nullptr, return 0);
  int ok = 1;
  bool entered = false;
  if (thread->eaBeforeAgentFncs != nullptr) {
    if (!REDAWorker_enterExclusiveArea(worker, nullptr, thread->eaBeforeAgentFncs)) {
      QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "entering eaBeforeAgentFncs EA");
      return 0;
    }
    entered = true;
  }
  if (take(thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
    runReadyAgents(me, thread, METHOD, worker);
    give(thread->threadMutex, METHOD);
  } else {
    // No early return, because the exclusive area must still be left.
    ok = 0;
  }
  if (entered && !REDAWorker_leaveExclusiveArea(worker, nullptr, thread->eaBeforeAgentFncs)) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "leaving eaBeforeAgentFncs EA");
    ok = 0;
  }
  return ok;
}

// ---- Agents -----------------------------------------------------------------------------------

QEXEventJobDispatcherAgent *QEXEventJobDispatcher_assertAgent(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                              QEXEventJobDispatcherThread *thread,
                                                              QEXEventJobDispatcherAgentFunction agentFunction,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const int32_t *callerValue, REDAWorker *worker) {
  // Finds the bucket's agent with an equal param, or creates one. The dispatcher mutex is taken
  // before the bucket mutex, as in removeAgent; with differing orders two callers could block each
  // other.
  const char *const METHOD = "QEXEventJobDispatcher_assertAgent";
  QEXJD_PRECONDITION(METHOD,
                     me == nullptr || tokenBucket == nullptr || thread == nullptr || agentFunction == nullptr ||
                         callerValue == nullptr || worker == nullptr,
                     return nullptr);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return nullptr;
  }
  if (!take(tokenBucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    give(me->dispatcherMutex, METHOD);
    return nullptr;
  }
  QEXEventJobDispatcherAgent *found = nullptr;
  // Without a compare function nothing matches, and each call makes a new agent. With one, the
  // agents are compared one by one, because the list is not searched by param.
  if (tokenBucket->agentParamCompare != nullptr) {
    REDASkiplistNode *node = nullptr;
    REDASkiplist_gotoTopNode(tokenBucket->agents, &node);
    while (REDASkiplist_gotoNextNode(tokenBucket->agents, &node)) {
      auto *agent = static_cast<QEXEventJobDispatcherAgent *>(node->userData);
      if (tokenBucket->agentParamCompare(&agent->param, param) == 0) {
        found = agent;
        break;
      }
    }
  }
  if (found != nullptr) {
    // The thread, agent function and caller value of this call are not used for a found agent,
    // which keeps its own.
    ++found->referenceCount;
  } else {
    found = QEXEventJobDispatcher_createAgent(me, tokenBucket, thread, agentFunction, param, callerValue, worker);
  }
  give(tokenBucket->bucketMutex, METHOD);
  give(me->dispatcherMutex, METHOD);
  return found;
}

QEXEventJobDispatcherAgent *QEXEventJobDispatcher_createAgent(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                              QEXEventJobDispatcherThread *thread,
                                                              QEXEventJobDispatcherAgentFunction agentFunction,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const int32_t *callerValue, REDAWorker *worker) {
  // Expects the dispatcher and bucket mutexes to be held, as assertAgent does: the agent pool, the
  // bucket's agent list and the thread's agentCount are changed here.
  const char *const METHOD = "QEXEventJobDispatcher_createAgent";
  QEXJD_PRECONDITION(METHOD,
                     me == nullptr || tokenBucket == nullptr || thread == nullptr || agentFunction == nullptr ||
                         callerValue == nullptr || worker == nullptr,
                     return nullptr);
  // Called here and in destroyAgent before the agents list is changed, since insertion and removal
  // find their place by comparing agents.
  QEXEventJobDispatcher_updateAgentPriorities(me, tokenBucket, 0, worker);
  auto *agent = static_cast<QEXEventJobDispatcherAgent *>(REDAFastBufferPool_getBuffer(me->agentPool));
  if (agent == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agent get buffer from pool");
    return nullptr;
  }
  if (agent->scheduledJobs == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agent buffer badly initialized");
    REDAFastBufferPool_returnBuffer(me->agentPool, agent);
    return nullptr;
  }
  agent->callerValue = *callerValue;
  // The pool hands records out as they were left, so the fields are set anew. scheduledJobs is
  // kept from the pool's initialiser; destroyAgent has dropped the jobs of the previous user.
  agent->referenceCount = 1;
  agent->tokenBucket = tokenBucket;
  agent->thread = thread;
  agent->priority = nullptr;
  agent->neededBytes = 0;
  agent->grantedBytes = 0;
  agent->resortNeeded = 0;
  agent->agentFunction = agentFunction;
  copyParam(&agent->param, param);
  agent->jobSerialHigh = 0;
  agent->jobSerialLow = 0;
  REDAInlineListNode_init(&agent->node);
  int exists = 0;
  REDASkiplistNode *node = REDASkiplist_assertNodeEA(tokenBucket->agents, &exists, agent, 0, 0);
  // exists means the list already holds an agent that compares equal. The new one is then not in
  // the list, and its record can go straight back.
  if (node == nullptr || exists) {
    QEXJD_ERROR(METHOD, &QEX_LOG_CREATION_FAILURE_s, "agent not added to list");
    REDAFastBufferPool_returnBuffer(me->agentPool, agent);
    return nullptr;
  }
  // Raised once the agent is listed. While it is above 0 destroyThread refuses the thread, so
  // agent->thread stays valid.
  ++thread->agentCount;
  return agent;
}

int QEXEventJobDispatcher_removeAgent(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                      REDAWorker *worker) {
  const char *const METHOD = "QEXEventJobDispatcher_removeAgent";
  QEXJD_PRECONDITION(METHOD, me == nullptr || agent == nullptr || worker == nullptr, return 0);
  if (!take(me->dispatcherMutex, METHOD, nullptr)) {
    return 0;
  }
  // Kept in a local, because destroyAgent may return the agent's record to the pool before the
  // bucket mutex is given.
  QEXEventJobDispatcherTokenBucket *bucket = agent->tokenBucket;
  if (!take(bucket->bucketMutex, METHOD, TEXT_ENTERING_BUCKET_EA)) {
    give(me->dispatcherMutex, METHOD);
    return 0;
  }
  int ok = 1;
  // With other references left, the call lowers the count and succeeds: 2 becomes 1 and the agent
  // stays.
  if (agent->referenceCount > 0 && --agent->referenceCount == 0) {
    ok = QEXEventJobDispatcher_destroyAgent(me, agent, worker);
  }
  give(bucket->bucketMutex, METHOD);
  give(me->dispatcherMutex, METHOD);
  return ok;
}

int QEXEventJobDispatcher_destroyAgent(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                       REDAWorker *worker) {
  // Drops the agent's jobs, takes it out of the bucket and the ready list and gives back its
  // record. The caller holds the dispatcher and bucket mutexes; the thread and group mutexes
  // follow, which makes the lock order dispatcher, bucket, thread, group.
  const char *const METHOD = "QEXEventJobDispatcher_destroyAgent";
  QEXJD_PRECONDITION(METHOD, me == nullptr || agent == nullptr || worker == nullptr, return 0);
  QEXEventJobDispatcherTokenBucket *bucket = agent->tokenBucket;
  QEXEventJobDispatcherThread *thread = agent->thread;
  QEXEventJobDispatcher_updateAgentPriorities(me, bucket, 0, worker);
  // runReadyAgents is called with this mutex held for its whole pass, so once it is taken here no
  // agent function of this thread is running.
  if (!take(thread->threadMutex, METHOD, TEXT_ENTERING_THREAD_EA)) {
    return 0;
  }
  if (!take(me->groupMutex, METHOD, TEXT_ENTERING_GROUP_EA)) {
    give(thread->threadMutex, METHOD);
    return 0;
  }
  // The predicate accepts every job, so the list is emptied, with the jobs passed on as aborted.
  // The group mutex is needed because the job nodes come from the allocator shared by the agents.
  dropScheduledJobsEA(
      me, agent, [](const QEXEventJobDispatcherScheduledJob *) { return true; }, Drop::aborted, METHOD, worker);
  give(me->groupMutex, METHOD);
  int ok = 1;
  REDASkiplistNode *node = REDASkiplist_removeNodeEA(bucket->agents, agent);
  if (node == nullptr) {
    QEXJD_ERROR(METHOD, &QEX_LOG_ANY_FAILURE_s, "could not remove job agent");
    ok = 0;
  } else {
    REDASkiplist_freeNode(bucket->agents, node);
    // The agent may still be waiting in the ready list. It must leave before its record goes back,
    // or the thread would later run a record that is free or reused.
    if (REDAInlineList_isNodeInList(&thread->readyAgentList, &agent->node)) {
      REDAInlineList_removeNodeEA(&thread->readyAgentList, &agent->node);
    }
    agent->referenceCount = 0;
    REDAFastBufferPool_returnBuffer(me->agentPool, agent);
    --thread->agentCount;
  }
  give(thread->threadMutex, METHOD);
  return ok;
}
