// The asynchronous wait set's records and the operations its pool, its tasks and its completion
// tokens share.
#pragma once

#include <atomic>
#include <cstdint>

#include "api/base/async_waitset_completion_token.h"
#include "api/base/counting_condition.h"
#include "containers/inline_list.h"
#include "korvane/dds_async_waitset.h"

struct DDS_AsyncWaitSetGlobals;
struct DDS_DomainParticipantFactoryImpl;
struct DDS_WaitSet;
struct QEXOsapiBarrier;
struct REDAExclusiveArea;
struct REDAFastBufferPool;
struct REDAWorker;
struct DDS_AsyncWaitSetTaskInfo;

// Whether a thread's slot of a task record was taken and run.
enum DDS_AsyncWaitSetTaskSlotState : int32_t {
  DDS_ASYNC_WAITSET_TASK_SLOT_UNTAKEN = 0,
  DDS_ASYNC_WAITSET_TASK_SLOT_TAKEN = 1,
  DDS_ASYNC_WAITSET_TASK_SLOT_DONE = 2,
};

// One per pool thread.
struct DDS_AsyncWaitSetThread {
  DDS_AsyncWaitSet *_owner;
  char *_name;  // "%s#%d", whole; the OS keeps the first 15 characters
  void *_threadHandle;
  std::atomic<DDS_UnsignedLongLong> _threadId;
  // The globals' worker, made by the starter for the thread, and the factory's worker, which
  // the thread itself records.
  REDAWorker *_worker;
  REDAWorker *_ddsWorker;
  DDS_Long _index;
  DDS_Long _taskCount;
  // The condition record the thread dispatches; null while idle. Only the thread writes it.
  struct DDS_AsyncWaitSetConditionInfo *_dispatchingInfo;
  // Set while the thread holds the pool synchronizer; only the thread reads and writes it.
  DDS_Boolean _leading;
  // Set, inside the critical area, once an ended thread's share of every request was counted.
  DDS_Boolean _retired;
};

struct DDS_AsyncWaitSetConditionInfo {
  REDAInlineListNode _node;
  DDS_Condition *_condition;
  std::atomic<DDS_Boolean> _dispatching;
};

// One per thread slot of a task record: links the record into that thread's run list.
struct DDS_AsyncWaitSetTaskNode {
  DDS_AsyncWaitSetUserDataNode _userNode;
  DDS_AsyncWaitSetTaskSlotState _state;
  // The execution count the thread's take raised the record to: the take of rank
  // thread_pool_size is the last one, which acts.
  DDS_Long _rank;
};

struct DDS_AsyncWaitSetTaskInfo {
  REDAInlineListNode _node;
  DDS_AsyncWaitSet *_owner;
  DDS_AsyncWaitSetTaskNode *_threadNodes;
  void *_taskData;
  int (*_execute)(void *taskData);
  void *_taskArgument;
  // Changed inside the critical area.
  DDS_Long _executionCount;
  DDS_Long _notificationCount;
  DDS_AsyncWaitSetCompletionToken *_token;
};

typedef DDS_Long (*DDS_AsyncWaitSetOrderFunction)(void *newHandlerData, void *listedHandlerData, void *orderData);
typedef void (*DDS_AsyncWaitSetWakeUpHandler)(void *handlerData);

struct DDS_AsyncWaitSet {
  DDS_AsyncWaitSetProperty_t _property;
  DDS_AsyncWaitSetListener _listener;
  DDS_AsyncWaitSetGlobals *_globals;
  DDS_DomainParticipantFactoryImpl *_factory;
  DDS_WaitSet *_waitSet;
  DDS_CountingCondition *_requestCondition;
  DDS_ThreadFactory _threadFactory;
  DDS_AsyncWaitSetThread *_threads;
  REDAExclusiveArea *_criticalArea;
  REDAExclusiveArea *_poolSynchronizer;
  DDS_AsyncWaitSetWakeUpHandler _wakeUpHandler;
  void *_wakeUpHandlerData;
  REDAInlineList _conditionInfoList;
  std::atomic<DDS_AsyncWaitSetConditionInfo *> _dispatchCursor;
  DDS_AsyncWaitSetConditionInfo *_iterationCursor;
  DDS_AsyncWaitSetOrderFunction _orderFunction;
  void *_orderData;
  REDAFastBufferPool *_conditionInfoPool;
  REDAFastBufferPool *_taskInfoPool;
  REDAInlineList _taskList;
  QEXOsapiBarrier *_barrier;
  std::atomic<DDS_Boolean> _started;
  DDS_Boolean _stopping;
  REDAInlineList _freeTokenList;
  DDS_Long _loanedTokenCount;
  // Pool threads that ended on a failure and were retired (inside the critical area).
  DDS_Long _retiredThreadCount;
  // Set, inside the critical area, while a start that could not create its threads makes the
  // created ones end.
  DDS_Boolean _abortingStart;
  // Set once the structure was made, so that finalize of a partly built record is safe.
  DDS_Boolean _initialized;
};

DDS_AsyncWaitSet *DDS_AsyncWaitSet_newI(DDS_DomainParticipantFactoryImpl *factory,
                                        const DDS_AsyncWaitSetProperty_t *property,
                                        const DDS_AsyncWaitSetListener *listener,
                                        const DDS_ThreadFactory *threadFactory, DDS_AsyncWaitSetOrderFunction orderFunction,
                                        void *orderData);
DDS_Boolean DDS_AsyncWaitSet_initialize(DDS_AsyncWaitSet *self, DDS_DomainParticipantFactoryImpl *factory,
                                        DDS_AsyncWaitSetGlobals *globals, const DDS_AsyncWaitSetProperty_t *property,
                                        const DDS_AsyncWaitSetListener *listener,
                                        const DDS_ThreadFactory *threadFactory,
                                        DDS_AsyncWaitSetOrderFunction orderFunction, void *orderData);
DDS_ReturnCode_t DDS_AsyncWaitSet_finalize(DDS_AsyncWaitSet *self);
DDS_WaitSet *DDS_AsyncWaitSet_get_waitsetI(DDS_AsyncWaitSet *self);
void DDS_AsyncWaitSet_start_condition_iteratorI(DDS_AsyncWaitSet *self);
DDS_Condition *DDS_AsyncWaitSet_get_next_conditionI(DDS_AsyncWaitSet *self);
DDS_Boolean DDS_AsyncWaitSet_isHandlerAttached(DDS_AsyncWaitSet *self, DDS_Condition *condition);
DDS_AsyncWaitSetConditionInfo *DDS_AsyncWaitSet_lookUpConditionInfo(DDS_AsyncWaitSet *self, DDS_Condition *condition);
DDS_Boolean DDS_AsyncWaitSet_addConditionInfo(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetConditionInfo *conditionInfo);
DDS_Boolean DDS_AsyncWaitSet_removeConditionInfo(DDS_AsyncWaitSet *self,
                                                 DDS_AsyncWaitSetConditionInfo *conditionInfo);
DDS_Long DDS_AsyncWaitSet_compareConditionInfo(void *a, void *b, void *data);

// Pool internals.
DDS_ReturnCode_t DDS_AsyncWaitSet_createThread(DDS_AsyncWaitSet *self, DDS_Long index);
DDS_Boolean DDS_AsyncWaitSetThread_initialize(DDS_AsyncWaitSetThread *thread, DDS_AsyncWaitSet *owner);
void DDS_AsyncWaitSetThread_finalize(DDS_AsyncWaitSetThread *thread);
DDS_Boolean DDS_AsyncWaitSet_becomeNewLeader(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
DDS_Boolean DDS_AsyncWaitSet_promoteNewLeader(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
void DDS_AsyncWaitSet_onThreadSpawned(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
void DDS_AsyncWaitSet_onThreadDeleted(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
void DDS_AsyncWaitSet_onWaitTimeout(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
void DDS_AsyncWaitSet_onWakeUpSingleThread(void *handlerData);
void DDS_AsyncWaitSet_onWakeUpThreadPool(void *handlerData);
void *DDS_AsyncWaitSet_run(void *threadParam);
int DDS_AsyncWaitSetTask_start(void *taskData);
int DDS_AsyncWaitSetTask_stop(void *taskData);
int DDS_AsyncWaitSetTask_attachCondition(void *taskData);
int DDS_AsyncWaitSetTask_detachCondition(void *taskData);
// The pool thread of some asynchronous wait set that the calling thread is, or null.
DDS_AsyncWaitSetThread *DDS_AsyncWaitSet_currentThreadI(DDS_AsyncWaitSet *self);
// Counts an ended pool thread's executions of every listed request as done, re-forms the barrier
// for the threads left and gives up the lead it held; the caller holds the critical area.
void DDS_AsyncWaitSet_retireThreadI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread);
// The threads that still take part in requests.
DDS_Long DDS_AsyncWaitSet_liveThreadCountI(const DDS_AsyncWaitSet *self);

// Tasks and tokens.
DDS_ReturnCode_t DDS_AsyncWaitSet_submitTaskI(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                              void *taskArgument, DDS_AsyncWaitSetCompletionToken *token);
DDS_AsyncWaitSetTaskInfo *DDS_AsyncWaitSet_getTaskInfo(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                                       void *taskArgument, DDS_AsyncWaitSetCompletionToken *token);
void DDS_AsyncWaitSet_returnTaskInfo(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo);
DDS_ReturnCode_t DDS_AsyncWaitSet_executeInternalTasks(DDS_AsyncWaitSet *self, DDS_Boolean *stop,
                                                       DDS_AsyncWaitSetThread *thread);
DDS_ReturnCode_t DDS_AsyncWaitSet_notify_task_executed(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo);
DDS_ReturnCode_t DDS_AsyncWaitSet_notifyTaskExecutedI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo);
DDS_Boolean DDS_AsyncWaitSet_waitForThreads(DDS_AsyncWaitSet *self, DDS_Long count);
DDS_AsyncWaitSetCompletionToken *DDS_AsyncWaitSet_loanCompletionToken(DDS_AsyncWaitSet *self);
DDS_ReturnCode_t DDS_AsyncWaitSet_returnLoanedCompletionToken(DDS_AsyncWaitSet *self,
                                                              DDS_AsyncWaitSetCompletionToken *completionToken);
DDS_ReturnCode_t DDS_AsyncWaitSet_waitForTaskExecutedI(DDS_AsyncWaitSet *self,
                                                       DDS_AsyncWaitSetCompletionToken *completionToken,
                                                       const DDS_Duration_t *max_wait);
// Waits on a token the set lent to one of its own calls, then gives the token back whatever the
// outcome: one still pending is marked so that its request's completion returns it.
DDS_ReturnCode_t DDS_AsyncWaitSet_waitImplicitTokenI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetCompletionToken *token,
                                                     const char *method);
// The critical area, entered and left with the calling thread's worker of the globals.
bool DDS_AsyncWaitSet_enterCriticalAreaI(DDS_AsyncWaitSet *self, const char *method);
bool DDS_AsyncWaitSet_leaveCriticalAreaI(DDS_AsyncWaitSet *self, const char *method);
// Trace lines, printed only while the function interface's level mask holds the trace bit.
void DDS_AsyncWaitSet_traceI(const DDS_AsyncWaitSetThread *thread, const char *text);
