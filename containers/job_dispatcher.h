// The job dispatcher: asynchronous work run on dispatcher threads at a pace set by token buckets.
//
// Work is a job counted in bytes. A job is first defined in a group (one per owner, holding its
// defined jobs oldest first under a limit and a policy for making room) and then scheduled on one
// or more agents. An agent is bound to one dispatcher thread and one token bucket and carries an
// agent function and an ordered list of scheduled jobs. When a bucket gains tokens it grants them
// to its agents (most urgent first, equal priorities sharing evenly) and makes every agent that
// received a grant ready on its thread; the thread wakes and calls each ready agent's function
// with the granted bytes. The function works through its scheduled jobs, lowering their remaining
// sizes, and returns the bytes it did not use; finished jobs are then removed, and a defined job
// whose owner finalized it is destroyed once its last instance is gone.
//
// Parameters of threads, buckets, agents, groups and jobs are opaque 32-byte values that the
// dispatcher copies, compares through caller-supplied functions and hands back to the caller's
// functions. All records come from fast buffer pools of the dispatcher; the members that cost
// system resources (workers, mutexes, semaphores, lists) are made once per pooled record.
//
// Locks: besides the exclusive area a thread's owner may give (entered around every run of agent
// functions), plain mutexes outside the level order, always taken in this order: the dispatcher
// mutex ("dispatcher EA": state, the three lists, reference and attach counts), bucket mutexes
// ("bucket EA": a bucket's tokens, property and agent list), thread mutexes ("thread EA": a
// thread's ready list, the scheduled-job lists, needs and grants of its agents), then the group
// mutex ("group EA": every group's defined jobs, the job records and their pools, the scheduled-job
// node allocator and the buckets' returned tokens). Operations that need several buckets or
// threads take them in list order. Agent functions run with their thread's mutex held.
//
// Lifecycle: QEXEventJobDispatcher_new; threads, buckets, agents and groups; agents are removed
// before their bucket and thread; at the end QEXEventJobDispatcher_preShutdownWakeup, then (once
// the owner has stopped its event generator) QEXEventJobDispatcher_shutdown, then
// QEXEventJobDispatcher_delete. Every dispatcher thread has ended and been joined when shutdown
// succeeds.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/buffer_pool.h"
#include "containers/event_generator.h"
#include "containers/inline_list.h"
#include "containers/skiplist.h"
#include "containers/worker.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/ntp_time.h"
#include "platform/semaphore.h"
#include "platform/thread.h"
#include "platform/thread_factory.h"

// Submodule bit of the job dispatcher in the event machinery module's mask pair.
constexpr uint32_t QEXEventLog_SUBMODULE_JOB_DISPATCHER = 0x40;

// Job dispatcher messages (event machinery module, group 7).
extern const QEXLogMessage QEXEventJobDispatcher_LOG_THREAD_STARTING_UP_sdd;  // "job dispatcher thread starting up: name=%s, priority=%d, stack=%dB\n"
extern const QEXLogMessage QEXEventJobDispatcher_LOG_AGENTS_AT_PRIORITY_dd;   // " %d agents at priority %d\n"
extern const QEXLogMessage QEXEventJobDispatcher_LOG_AGENT_PRIORITY_pd;       // "agent:%p priority set to %d\n"
extern const QEXLogMessage QEXEventJobDispatcher_LOG_JOB_SCHEDULED_ppd;       // "agent:%p job:%p scheduled at priority %d\n"
extern const QEXLogMessage QEXEventJobDispatcher_LOG_JOB_REPRIORITIZED_ppd;   // "agent:%p job:%p reprioritize priority %d\n"

// An opaque 32-byte parameter, copied in whole (or cleared when the caller gives none).
constexpr int32_t QEX_EVENT_JOB_DISPATCHER_PARAM_SIZE = 32;
struct QEXEventJobDispatcherParam {
  union {
    uint8_t octet[QEX_EVENT_JOB_DISPATCHER_PARAM_SIZE];
    int32_t word[QEX_EVENT_JOB_DISPATCHER_PARAM_SIZE / 4];
    void *pointer[QEX_EVENT_JOB_DISPATCHER_PARAM_SIZE / sizeof(void *)];
  };
};
static_assert(sizeof(QEXEventJobDispatcherParam) == QEX_EVENT_JOB_DISPATCHER_PARAM_SIZE);

// A 16-byte priority of an agent or a scheduled job; its first word is what traces print.
constexpr int32_t QEX_EVENT_JOB_DISPATCHER_PRIORITY_SIZE = 16;
struct QEXEventJobDispatcherPriority {
  union {
    uint8_t octet[QEX_EVENT_JOB_DISPATCHER_PRIORITY_SIZE];
    int32_t word[QEX_EVENT_JOB_DISPATCHER_PRIORITY_SIZE / 4];
  };
};
static_assert(sizeof(QEXEventJobDispatcherPriority) == QEX_EVENT_JOB_DISPATCHER_PRIORITY_SIZE);

struct QEXEventJobDispatcher;
struct QEXEventJobDispatcherThread;
struct QEXEventJobDispatcherAgent;
struct QEXEventJobDispatcherTokenBucket;
struct QEXEventJobDispatcherGroup;
struct QEXEventJobDispatcherDefinedJob;
struct QEXEventJobDispatcherScheduledJob;

// 0 when the two parameters denote the same object: the stored parameter first, the caller's
// second (which may be null when the caller gave none).
typedef int (*QEXEventJobDispatcherParamCompare)(const QEXEventJobDispatcherParam *stored,
                                                 const QEXEventJobDispatcherParam *given);
// Positive when the first priority is the more urgent one, 0 when equal, negative otherwise.
// Functions given for scheduled jobs accept null pointers (a job without a priority).
typedef int (*QEXEventJobDispatcherPriorityCompare)(const QEXEventJobDispatcherPriority *left,
                                                    const QEXEventJobDispatcherPriority *right);
// Fills a priority from a source of the caller's.
typedef void (*QEXEventJobDispatcherPriorityAttributeFunction)(QEXEventJobDispatcherPriority *priority,
                                                               const void *source);
// The work function of an agent: walks the scheduled jobs (QEXEventJobDispatcherScheduledJob
// user data of the list's nodes) from the front, lowers each job's remaining size by what it did
// (to 0 or below when the job is complete), stops when the grant is used up and returns the bytes
// of the grant it did not use. Runs on the dispatcher thread with the thread mutex held.
typedef int32_t (*QEXEventJobDispatcherAgentFunction)(const QEXEventJobDispatcherParam *bucketParam,
                                                      const QEXEventJobDispatcherParam *threadParam,
                                                      const QEXEventJobDispatcherParam *agentParam,
                                                      int32_t grantedBytes, REDASkiplist *scheduledJobs,
                                                      REDAWorker *worker);
// Start and stop callbacks of the dispatcher threads, given the listener's own parameter.
typedef void (*QEXEventJobDispatcherThreadListenerFunction)(QEXEventJobDispatcher *dispatcher, void *param,
                                                            REDAWorker *worker);
// Group notifications: the group, its parameter, the defined job's parameter (null for the
// group-empty event) and the event value.
typedef void (*QEXEventJobDispatcherGroupListener)(QEXEventJobDispatcherGroup *group,
                                                   const QEXEventJobDispatcherParam *groupParam,
                                                   const QEXEventJobDispatcherParam *jobParam, int32_t event,
                                                   REDAWorker *worker);

// Dispatcher states.
enum : int32_t {
  QEX_EVENT_JOB_DISPATCHER_STATE_RUNNING = 1,
  QEX_EVENT_JOB_DISPATCHER_STATE_WOKEN = 2,
  QEX_EVENT_JOB_DISPATCHER_STATE_SHUT_DOWN = 4,
};

// Results written by the job operations.
enum : int32_t {
  QEX_EVENT_JOB_DISPATCHER_RESULT_OK = 0,
  QEX_EVENT_JOB_DISPATCHER_RESULT_FAILED = 1,
  QEX_EVENT_JOB_DISPATCHER_RESULT_ALREADY_EXISTS = 2,
};

// How a full group makes room for a new defined job.
enum : int32_t {
  QEX_EVENT_JOB_DISPATCHER_PRUNE_OLDEST_UNSTARTED = 0,
  QEX_EVENT_JOB_DISPATCHER_PRUNE_TIMEOUT = 1,
};

// Group notification events (also the bits of a group's notification mask).
enum : int32_t {
  QEX_EVENT_JOB_DISPATCHER_JOB_COMPLETED = 1,
  QEX_EVENT_JOB_DISPATCHER_JOB_ABORTED = 2,
  QEX_EVENT_JOB_DISPATCHER_JOB_PRUNED = 4,
  QEX_EVENT_JOB_DISPATCHER_GROUP_EMPTY = 8,
};

// How long QEXEventJobDispatcher_destroyThread waits for a thread to stop by default: 10 s.
constexpr QEXNtpTime QEX_EVENT_JOB_DISPATCHER_THREAD_STOP_TIMEOUT_DEFAULT = {10, 0};

struct QEXEventJobDispatcherProperty {
  int32_t isPassive;  // no threads of its own: only passive threads and passive buckets
  REDAFastBufferPoolGrowthProperty definedJobPoolGrowth;  // maximal is also the limit on defined jobs (-1: none)
  REDAFastBufferPoolGrowthProperty scheduledJobPoolGrowth;  // initial also sizes the scheduled-job node allocator
  REDAFastBufferPoolGrowthProperty agentPoolGrowth;         // initial also sizes the agent node allocator
  REDAFastBufferPoolGrowthProperty groupPoolGrowth;
  REDAFastBufferPoolGrowthProperty threadPoolGrowth;
  REDAFastBufferPoolGrowthProperty tokenBucketPoolGrowth;
  int32_t threadNameDomainId;
  int32_t threadNameParticipantId;         // an index (decimal) or an identifier (hexadecimal)
  int32_t threadNameParticipantIdIsIndex;
};

struct QEXEventJobDispatcherThreadListener {
  QEXEventJobDispatcherThreadListenerFunction onStarted;  // may be null
  void *onStartedParam;
  QEXEventJobDispatcherThreadListenerFunction onStopped;  // may be null
  void *onStoppedParam;
};

struct QEXEventJobDispatcherThreadProperty {
  int32_t isPassive;  // no OS thread: the owner runs the agents with QEXEventJobDispatcher_executeThreadAgents
  int32_t priority;
  int32_t stackSize;
  int32_t options;
  QEXOsapiCpuBitmap cpu;
};

struct QEXEventJobDispatcherTokenBucketProperty {
  int32_t isPassive;              // tokens only from QEXEventJobDispatcher_addTokens; fixed at creation
  int32_t bytesPerToken;          // > 0, or -1: a grant covers the whole need and costs one token
  int32_t maxTokens;              // > 0, or -1
  int32_t tokensAddedPerPeriod;   // > 0, or -1: each refill sets the tokens to maxTokens
  int32_t tokensLeakedPerPeriod;  // >= 0, or -1: every token left over is removed
  QEXNtpTime period;              // > 0 for an active bucket; seconds 0x7FFFFFFF is infinite
};

struct QEXEventJobDispatcherGroupProperty {
  int32_t maxJobs;           // -1 unlimited; at most the dispatcher-wide limit when neither is -1
  int32_t prunePolicy;       // QEX_EVENT_JOB_DISPATCHER_PRUNE_*; any other value refuses every definition
  int32_t notificationMask;  // events the listener is called for; non-zero requires a listener
};

struct QEXEventJobDispatcher {
  QEXEventJobDispatcherProperty property;
  QEXEventGeneratorListener tokenEventListener;  // onEvent is QEXEventJobDispatcher_onAddTokens
  QEXEventGenerator *eventGenerator;             // may be null: only passive buckets then
  QEXOsapiThreadFactory *threadFactory;
  int32_t ownsThreadFactory;
  REDAWorkerFactory *workerFactory;
  QEXClock *clock;
  QEXEventJobDispatcherParamCompare tokenBucketParamCompare;
  QEXEventJobDispatcherParamCompare threadParamCompare;
  QEXEventJobDispatcherParamCompare groupParamCompare;
  int32_t state;
  QEXEventJobDispatcherThreadListener *threadListener;
  REDAInlineList threadList;       // newest first
  REDAInlineList tokenBucketList;  // newest first
  REDAInlineList groupList;        // newest first
  REDAFastBufferPool *threadPool;
  REDAFastBufferPool *tokenBucketPool;
  REDAFastBufferPool *groupPool;
  REDAFastBufferPool *agentPool;
  REDAFastBufferPool *definedJobPool;
  REDAFastBufferPool *scheduledJobPool;
  REDASkiplistDescription agentListDescription;         // thread-safe node allocator
  REDASkiplistDescription scheduledJobListDescription;  // plain node allocator, used under the group mutex
  QEXOsapiSemaphore *jobsCountSemaphore;  // counting; null without a dispatcher-wide limit
  QEXOsapiSemaphore *dispatcherMutex;
  QEXOsapiSemaphore *groupMutex;
  // How long destroying a thread waits for it to stop (default 10 s); settable so that tests of
  // a thread that does not stop run short.
  QEXNtpTime threadStopTimeout;
};

struct QEXEventJobDispatcherThread {
  REDAInlineListNode node;  // in the dispatcher's threadList
  QEXEventJobDispatcherThreadProperty property;
  int32_t referenceCount;  // asserts minus removes; destroyed at 0
  int32_t attachCount;     // asserts minus detaches; told to stop at 0
  // Cleared, under the dispatcher mutex, to tell the thread to stop; the thread reads it alone.
  std::atomic<int32_t> active;
  int32_t agentCount;
  QEXEventJobDispatcherParam param;
  REDAWorker *worker;                    // "rDsp", made once per pooled record
  REDAExclusiveArea *eaBeforeAgentFncs;  // may be null
  void *osThread;                        // from the thread factory; null for a passive thread
  QEXOsapiSemaphore *unblockSemaphore;   // binary: wakes the thread
  REDAInlineList readyAgentList;         // agents holding a grant
  QEXEventJobDispatcher *dispatcher;
  QEXOsapiSemaphore *threadMutex;
  // Set by the thread once its loop has ended; from the start for a passive thread.
  std::atomic<int32_t> stopped;
};

struct QEXEventJobDispatcherAgent {
  REDAInlineListNode node;  // in its thread's readyAgentList while it waits to run
  int32_t callerValue;      // never read here
  int32_t referenceCount;
  QEXEventJobDispatcherParam param;
  QEXEventJobDispatcherPriority *priority;  // &priorityValue or null: that of its first scheduled job
  QEXEventJobDispatcherPriority priorityValue;
  QEXEventJobDispatcherThread *thread;
  QEXEventJobDispatcherTokenBucket *tokenBucket;
  int32_t neededBytes;   // sum of the remaining sizes of its scheduled jobs
  int32_t grantedBytes;  // granted and not yet handed to the agent function
  int32_t jobSerialHigh;
  uint32_t jobSerialLow;
  int32_t resortNeeded;  // the first scheduled job changed
  REDASkiplist *scheduledJobs;  // most urgent first, then in scheduling order
  QEXEventJobDispatcherAgentFunction agentFunction;
};

struct QEXEventJobDispatcherTokenBucket {
  REDAInlineListNode node;  // in the dispatcher's tokenBucketList
  // Replaced under the bucket mutex. bytesPerToken is also read by the dispatcher threads without
  // it (through std::atomic_ref), when they return unused tokens.
  QEXEventJobDispatcherTokenBucketProperty property;
  int32_t referenceCount;
  int32_t valid;  // cleared when destroyed or woken for shutdown: a pending token event then frees it
  QEXEventJobDispatcherParam param;
  QEXEventJobDispatcherParamCompare agentParamCompare;
  QEXEventJobDispatcherPriorityCompare agentPriorityCompare;
  QEXEventJobDispatcherPriorityCompare jobPriorityCompare;
  QEXEventJobDispatcherPriorityAttributeFunction jobPriorityAttribute;
  int32_t tokens;          // -1 unlimited
  int32_t returnedTokens;  // under the group mutex
  REDASkiplist *agents;    // in QEXEventJobDispatcherAgent_compare order
  QEXOsapiSemaphore *bucketMutex;
};

struct QEXEventJobDispatcherGroup {
  REDAInlineListNode node;  // in the dispatcher's groupList
  int32_t referenceCount;
  QEXEventJobDispatcherParam param;
  int32_t maxJobs;
  int32_t prunePolicy;
  int32_t notificationMask;
  QEXEventJobDispatcherParamCompare jobParamCompare;
  REDAInlineList definedJobs;  // oldest first
  QEXEventJobDispatcherGroupListener listener;
  QEXOsapiSemaphore *maxJobsSemaphore;  // one count per free place; null for an unlimited group
};

struct QEXEventJobDispatcherDefinedJob {
  REDAInlineListNode node;  // in its group's definedJobs
  int32_t scheduledCount;   // instances still in agents' lists
  QEXEventJobDispatcherParam param;
  QEXEventJobDispatcherGroup *group;
  int32_t defaultSize;  // not 0
  int32_t started;      // some instance's remaining size was changed by an agent function
  int32_t finalized;    // no more instances will be scheduled
  int32_t aborted;      // some instance was dropped unfinished
};

// A scheduled instance of a defined job. Its first four fields are the public view that agent
// functions read (and remainingSize the one they write).
struct QEXEventJobDispatcherScheduledJob {
  const QEXEventJobDispatcherParam *groupParam;
  const QEXEventJobDispatcherParam *jobParam;
  const QEXEventJobDispatcherParam *instanceParam;  // &instanceParamStorage
  int32_t remainingSize;  // 0 or less: done
  QEXEventJobDispatcherParam instanceParamStorage;
  QEXEventJobDispatcherAgent *agent;
  QEXEventJobDispatcherDefinedJob *definedJob;
  QEXEventJobDispatcherPriority *priority;  // &priorityValue or null
  QEXEventJobDispatcherPriority priorityValue;
  int32_t serialHigh;
  uint32_t serialLow;
  int32_t initialSize;
};

// ---- Dispatcher, threads and agents ---------------------------------------------------------

QEXEventJobDispatcher *QEXEventJobDispatcher_new(QEXClock *clock, QEXEventGenerator *eventGenerator,
                                                 REDAWorkerFactory *workerFactory,
                                                 QEXOsapiThreadFactory *threadFactory,
                                                 QEXEventJobDispatcherParamCompare tokenBucketParamCompare,
                                                 QEXEventJobDispatcherParamCompare threadParamCompare,
                                                 QEXEventJobDispatcherParamCompare groupParamCompare,
                                                 QEXEventJobDispatcherThreadListener *threadListener,
                                                 const QEXEventJobDispatcherProperty *property, REDAWorker *worker);
int QEXEventJobDispatcher_preShutdownWakeup(QEXEventJobDispatcher *me, REDAWorker *worker);
int QEXEventJobDispatcher_shutdown(QEXEventJobDispatcher *me, REDAWorker *worker);
int QEXEventJobDispatcher_delete(QEXEventJobDispatcher *me, REDAWorker *worker);
// Sets how long destroying a thread waits for it to stop.
void QEXEventJobDispatcher_setThreadStopTimeout(QEXEventJobDispatcher *me, const QEXNtpTime *timeout);

QEXEventJobDispatcherThread *QEXEventJobDispatcher_assertThread(QEXEventJobDispatcher *me,
                                                                const QEXEventJobDispatcherParam *param,
                                                                REDAExclusiveArea *eaBeforeAgentFncs,
                                                                const QEXEventJobDispatcherThreadProperty *property,
                                                                REDAWorker *worker);
int QEXEventJobDispatcher_detachThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                       REDAWorker *worker);
int QEXEventJobDispatcher_removeThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                       REDAWorker *worker);
// Runs the ready agents of a passive thread once, on the calling thread.
int QEXEventJobDispatcher_executeThreadAgents(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                              REDAWorker *worker);
QEXEventJobDispatcherAgent *QEXEventJobDispatcher_assertAgent(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                              QEXEventJobDispatcherThread *thread,
                                                              QEXEventJobDispatcherAgentFunction agentFunction,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const int32_t *callerValue, REDAWorker *worker);
int QEXEventJobDispatcher_removeAgent(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                      REDAWorker *worker);

// Steps of the operations above, called with the locks they name held.
// The dispatcher mutex is held.
QEXEventJobDispatcherThread *QEXEventJobDispatcher_createThread(QEXEventJobDispatcher *me,
                                                                const QEXEventJobDispatcherParam *param,
                                                                REDAExclusiveArea *eaBeforeAgentFncs,
                                                                const QEXEventJobDispatcherThreadProperty *property,
                                                                REDAWorker *worker);
// The dispatcher mutex is held. 0 when the thread still has agents or did not stop in time (it
// is then left listed, and the shutdown that needs it fails).
int QEXEventJobDispatcher_destroyThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                        REDAWorker *worker);
// Tells the thread to stop and wakes it.
int QEXEventJobDispatcher_invalidateThread(QEXEventJobDispatcher *me, QEXEventJobDispatcherThread *thread,
                                           REDAWorker *worker);
// The dispatcher and bucket mutexes are held.
QEXEventJobDispatcherAgent *QEXEventJobDispatcher_createAgent(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                              QEXEventJobDispatcherThread *thread,
                                                              QEXEventJobDispatcherAgentFunction agentFunction,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const int32_t *callerValue, REDAWorker *worker);
int QEXEventJobDispatcher_destroyAgent(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                       REDAWorker *worker);
// The loop of a dispatcher thread (argument: the thread record).
void *QEXEventJobDispatcherThread_spawnedFnc(void *thread);

// Preparation of pooled records (the parameter is the dispatcher) and their tear-down.
int QEXEventJobDispatcherThread_initBufferPoolBuffer(void *buffer, void *dispatcher);
void QEXEventJobDispatcherThread_finalizeBufferPoolBuffer(void *buffer, void *dispatcher);
int QEXEventJobDispatcherAgent_initBufferPoolBuffer(void *buffer, void *dispatcher);
void QEXEventJobDispatcherAgent_finalizeBufferPoolBuffer(void *buffer, void *dispatcher);
int QEXEventJobDispatcherTokenBucket_initBufferPoolBuffer(void *buffer, void *dispatcher);
void QEXEventJobDispatcherTokenBucket_finalizeBufferPoolBuffer(void *buffer, void *dispatcher);

// ---- Token buckets and token distribution -----------------------------------------------------

QEXEventJobDispatcherTokenBucket *QEXEventJobDispatcher_assertTokenBucket(
    QEXEventJobDispatcher *me, QEXEventJobDispatcherParamCompare agentParamCompare,
    QEXEventJobDispatcherPriorityCompare agentPriorityCompare, QEXEventJobDispatcherPriorityCompare jobPriorityCompare,
    QEXEventJobDispatcherPriorityAttributeFunction jobPriorityAttribute, const QEXEventJobDispatcherParam *param,
    const QEXEventJobDispatcherTokenBucketProperty *property, REDAWorker *worker);
int QEXEventJobDispatcher_removeTokenBucket(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *tokenBucket,
                                            REDAWorker *worker);
// Refills the bucket and distributes its tokens (the trigger of a passive bucket).
int QEXEventJobDispatcher_addTokens(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *tokenBucket,
                                    REDAWorker *worker);
int QEXEventJobDispatcher_setTokenBucketProperty(QEXEventJobDispatcher *me,
                                                 QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                 const QEXEventJobDispatcherTokenBucketProperty *property,
                                                 REDAWorker *worker);
int QEXEventJobDispatcher_getTokenBucketProperty(QEXEventJobDispatcher *me,
                                                 QEXEventJobDispatcherTokenBucket *tokenBucket,
                                                 QEXEventJobDispatcherTokenBucketProperty *property,
                                                 REDAWorker *worker);
// The token event of an active bucket (the onEvent of the dispatcher's token-event listener); the
// storage holds the dispatcher and the bucket.
int32_t QEXEventJobDispatcher_onAddTokens(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                          QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                          const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                          REDAWorker *worker);
// The bucket mutex is held.
void QEXEventJobDispatcher_distributeTokens(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *tokenBucket,
                                            REDAWorker *worker);
// The bucket mutex is held.
void QEXEventJobDispatcher_updateAgentPriorities(QEXEventJobDispatcher *me,
                                                 QEXEventJobDispatcherTokenBucket *tokenBucket, int force,
                                                 REDAWorker *worker);
// The comparison of a bucket's agent list: priority, then thread, then the agent itself.
int QEXEventJobDispatcherAgent_compare(const void *left, const void *right);

// Steps of the bucket operations. The dispatcher mutex is held.
QEXEventJobDispatcherTokenBucket *QEXEventJobDispatcher_createTokenBucket(
    QEXEventJobDispatcher *me, QEXEventJobDispatcherParamCompare agentParamCompare,
    QEXEventJobDispatcherPriorityCompare agentPriorityCompare, QEXEventJobDispatcherPriorityCompare jobPriorityCompare,
    QEXEventJobDispatcherPriorityAttributeFunction jobPriorityAttribute, const QEXEventJobDispatcherParam *param,
    const QEXEventJobDispatcherTokenBucketProperty *property, REDAWorker *worker);
int QEXEventJobDispatcher_destroyTokenBucket(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *tokenBucket,
                                             REDAWorker *worker);
int QEXEventJobDispatcher_postTokenEvent(QEXEventJobDispatcher *me, QEXEventJobDispatcherTokenBucket *tokenBucket,
                                         REDAWorker *worker);

// ---- Groups, jobs and scheduling ------------------------------------------------------------

QEXEventJobDispatcherGroup *QEXEventJobDispatcher_assertGroup(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherParamCompare jobParamCompare,
                                                              QEXEventJobDispatcherGroupListener listener,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const QEXEventJobDispatcherGroupProperty *property,
                                                              REDAWorker *worker);
int QEXEventJobDispatcher_removeGroup(QEXEventJobDispatcher *me, QEXEventJobDispatcherGroup *group,
                                      REDAWorker *worker);
// timeout null counts as zero; seconds 0x7FFFFFFF wait without limit.
QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_defineJob(QEXEventJobDispatcher *me, int32_t *result,
                                                                 QEXEventJobDispatcherGroup *group, int32_t defaultSize,
                                                                 const QEXNtpTime *timeout,
                                                                 const QEXEventJobDispatcherParam *param,
                                                                 REDAWorker *worker);
// The defined job at the position (0 the oldest) of the group: found 1 and its default size and
// parameter copied to the outputs given; found 0 with fewer jobs.
int QEXEventJobDispatcher_getDefinedJob(QEXEventJobDispatcher *me, int32_t *found, int32_t *defaultSize,
                                        QEXEventJobDispatcherParam *param, QEXEventJobDispatcherGroup *group,
                                        int32_t position, int groupMutexHeld, REDAWorker *worker);
int QEXEventJobDispatcher_finalizeJob(QEXEventJobDispatcher *me, QEXEventJobDispatcherDefinedJob *job,
                                      REDAWorker *worker);
void QEXEventJobDispatcher_getJobPriorityAttribute(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                                   QEXEventJobDispatcherPriority *priority, const void *source);
void QEXEventJobDispatcher_scheduleJob(QEXEventJobDispatcher *me, int32_t *result, QEXEventJobDispatcherAgent *agent,
                                       QEXEventJobDispatcherDefinedJob *job,
                                       const QEXEventJobDispatcherPriority *priority, int allowDuplicate,
                                       const int32_t *size, const QEXEventJobDispatcherParam *param,
                                       REDAWorker *worker);
// The comparison of an agent's scheduled jobs: priority, then serial number.
int QEXEventJobDispatcherAgent_scheduledJobsCompare(const void *left, const void *right);

// Steps of the group and job operations.
// The dispatcher mutex is held.
QEXEventJobDispatcherGroup *QEXEventJobDispatcher_createGroup(QEXEventJobDispatcher *me,
                                                              QEXEventJobDispatcherParamCompare jobParamCompare,
                                                              QEXEventJobDispatcherGroupListener listener,
                                                              const QEXEventJobDispatcherParam *param,
                                                              const QEXEventJobDispatcherGroupProperty *property,
                                                              REDAWorker *worker);
// The dispatcher mutex is held.
int QEXEventJobDispatcher_destroyGroup(QEXEventJobDispatcher *me, QEXEventJobDispatcherGroup *group,
                                       REDAWorker *worker);
// The group mutex is held.
int QEXEventJobDispatcher_destroyJob(QEXEventJobDispatcher *me, QEXEventJobDispatcherDefinedJob *job,
                                     REDAWorker *worker);
// A free defined-job record with a place in the group and in the dispatcher-wide limit, waiting
// for them at most the time-out; null without one.
QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_pruneJobTimeout(QEXEventJobDispatcher *me,
                                                                       QEXEventJobDispatcherGroup *group,
                                                                       const QEXNtpTime *timeout, REDAWorker *worker);
// The same, or else the record of the group's oldest finalized job that has not started, pruned.
QEXEventJobDispatcherDefinedJob *QEXEventJobDispatcher_pruneJobOldestUnstarted(QEXEventJobDispatcher *me,
                                                                               QEXEventJobDispatcherGroup *group,
                                                                               REDAWorker *worker);
// Removes the finished scheduled jobs of an agent after a run of its function; the agent's thread
// mutex is held.
int QEXEventJobDispatcher_findFinishedJobs(QEXEventJobDispatcher *me, QEXEventJobDispatcherAgent *agent,
                                           REDAWorker *worker);
