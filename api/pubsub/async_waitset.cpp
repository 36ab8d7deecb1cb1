// The asynchronous wait set: creation and deletion, the pool threads and their leader/follower
// hand-over, dispatching, and the bodies of its four internal requests (start, stop, attach,
// detach). Submission, execution passes, completion and the tokens are in
// async_waitset_tasks.cpp.
//
// Locks, outermost first: the pool synchronizer (level), the critical area (level + 1), the
// conditions' areas (40) and the shared wait set's (70). The first two are entered with the
// thread's worker of the asynchronous-wait-set globals, the last two with its worker of the
// participant factory. A pool thread holds the pool synchronizer while it leads and nothing
// while it runs a handler.
#include "api/pubsub/async_waitset.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/base/async_waitset_globals.h"
#include "api/domain/participant_factory.h"
#include "api/pubsub/wait_set.h"
#include "containers/buffer_pool.h"
#include "containers/worker.h"
#include "platform/barrier.h"
#include "platform/heap.h"
#include "platform/thread.h"

namespace {

// Passed as the submodule argument to the DDSLog calls in this file.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;
constexpr uint32_t LEVEL_ERROR_BIT = 0x1;
constexpr uint32_t LEVEL_TRACE_BIT = 0x20;
constexpr DDS_Long HIGHEST_LEVEL = 39;  // level + 1 must stay below the conditions' 40
constexpr REDAFastBufferPoolProperty POOL_PROPERTY = {{2, -1, -1}, 1, 0, 0};

const char *const DEFAULT_PREFIX = "qexaws";

// Tests one bit of the log module's instrumentation mask, so that trace text is formatted only
// when it will be printed. The load is relaxed because the mask only gates output and orders no
// other data.
bool levelBit(uint32_t bit) {
  return (DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & bit) != 0;
}

// Tells a set with a leader/follower hand-over from one with a single thread. A size of 1 gets
// neither a barrier nor a pool synchronizer, so code that touches the synchronizer asks this
// first.
bool isPool(const DDS_AsyncWaitSet *self) { return self->_property.thread_pool_size > 1; }

DDS_AsyncWaitSetTaskInfo *taskOf(void *taskData) { return static_cast<DDS_AsyncWaitSetTaskInfo *>(taskData); }

// Whether this execution of the record is its last, the one that acts: on a pool thread, by the
// rank the thread took it with; on the submitter of a pool that is not started, by the count.
bool lastExecution(DDS_AsyncWaitSetTaskInfo *task, DDS_AsyncWaitSetThread *thread) {
  // The comparison is with the configured pool size, not with DDS_AsyncWaitSet_liveThreadCountI.
  // In a pool of 4 the thread that took the record with rank 4 acts, and the threads with ranks 1
  // to 3 only pass through.
  const DDS_Long size = task->_owner->_property.thread_pool_size;
  if (thread != nullptr) return task->_threadNodes[thread->_index]._rank == size;
  return task->_executionCount == size;
}

// The request's result, for the token's waiter.
void storeResult(DDS_AsyncWaitSetTaskInfo *task, DDS_ReturnCode_t result, const char *method) {
  // A request made without a completion token has nobody to read the result, so it is dropped
  // here. Otherwise the write happens inside the critical area; when the area cannot be entered
  // the token keeps the result it had.
  if (task->_token == nullptr) return;
  DDS_AsyncWaitSet *self = task->_owner;
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, method)) return;
  task->_token->_result = result;
  DDS_AsyncWaitSet_leaveCriticalAreaI(self, method);
}

// The set's record of the calling thread when it is one of this set's pool threads.
DDS_AsyncWaitSetThread *ownThread(DDS_AsyncWaitSet *self) {
  // The thread-specific slot belongs to the globals, which wait sets share, so the record found
  // may belong to a pool thread of another set. The owner check turns that case into null, and a
  // handler of one set that calls into a second set is treated there as an ordinary application
  // thread.
  DDS_AsyncWaitSetThread *thread = DDS_AsyncWaitSet_currentThreadI(self);
  return thread != nullptr && thread->_owner == self ? thread : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool DDS_AsyncWaitSet_enterCriticalAreaI(DDS_AsyncWaitSet *self, const char *method) {
  // The area is entered with the calling thread's own worker of the globals. On false nothing is
  // held, so the caller must return without calling DDS_AsyncWaitSet_leaveCriticalAreaI.
  REDAWorker *worker = DDS_AsyncWaitSetGlobals_getWorker(self->_globals);
  if (worker == nullptr || !REDAWorker_enterExclusiveArea(worker, nullptr, self->_criticalArea)) {
    DDSLog_error(SUB, method, &REDA_LOG_WORKER_EA_FAILURE_s, "enter");
    return false;
  }
  return true;
}

// Must run on the thread that entered the area, because the worker is looked up again for the
// caller. A failure is logged here, and most callers go on without looking at the result.
bool DDS_AsyncWaitSet_leaveCriticalAreaI(DDS_AsyncWaitSet *self, const char *method) {
  REDAWorker *worker = DDS_AsyncWaitSetGlobals_getWorker(self->_globals);
  if (worker == nullptr || !REDAWorker_leaveExclusiveArea(worker, nullptr, self->_criticalArea)) {
    DDSLog_error(SUB, method, &REDA_LOG_WORKER_EA_FAILURE_s, "leave");
    return false;
  }
  return true;
}

// Labels the line with the pool thread's name when a record is given and with the numeric id of
// the calling thread otherwise. Callers pass null for requests sent by threads outside the pool.
void DDS_AsyncWaitSet_traceI(const DDS_AsyncWaitSetThread *thread, const char *text) {
  if (!levelBit(LEVEL_TRACE_BIT)) return;
  if (thread != nullptr) {
    QEXLog_printf("[AWS|%s]: %s\n", thread->_name, text);
  } else {
    QEXLog_printf("[AWS|%llu]: %s\n", static_cast<unsigned long long>(QEXOsapiThread_getCurrentThreadId()), text);
  }
}

// Gives whatever record the slot holds, even one owned by another set, and null on a thread that
// never stored one. ownThread adds the owner check.
DDS_AsyncWaitSetThread *DDS_AsyncWaitSet_currentThreadI(DDS_AsyncWaitSet *self) {
  if (self == nullptr || self->_globals == nullptr) return nullptr;
  return static_cast<DDS_AsyncWaitSetThread *>(DDS_AsyncWaitSetGlobals_getThreadSpecific(self->_globals));
}

// A pool of 4 in which one thread has retired after a failure counts 3.
// DDS_AsyncWaitSet_start_with_completion_token resets the retired count, so the full size applies
// again after a restart.
DDS_Long DDS_AsyncWaitSet_liveThreadCountI(const DDS_AsyncWaitSet *self) {
  return self->_property.thread_pool_size - self->_retiredThreadCount;
}

// ---------------------------------------------------------------------------------------------
// Creation and deletion

DDS_AsyncWaitSet *DDS_AsyncWaitSet_new(const DDS_AsyncWaitSetProperty_t *property) {
  DDS_AsyncWaitSet *self = DDS_AsyncWaitSet_new_with_listener(property, nullptr);
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_AsyncWaitSet_new", &QEX_LOG_CREATION_FAILURE_s, "AsyncWaitSet with NIL listener");
  }
  return self;
}

DDS_AsyncWaitSet *DDS_AsyncWaitSet_new_with_listener(const DDS_AsyncWaitSetProperty_t *property,
                                                     const DDS_AsyncWaitSetListener *listener) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSet_new_with_listener", property == nullptr, "property", return nullptr);
  // The two null arguments leave the order function and its data unset, which makes
  // DDS_AsyncWaitSet_initialize choose the comparison that keeps attach order.
  return DDS_AsyncWaitSet_newI(DDS_DomainParticipantFactory_get_instance(), property, listener,
                               &DDS_THREAD_FACTORY_DEFAULT, nullptr, nullptr);
}

DDS_AsyncWaitSet *DDS_AsyncWaitSet_new_with_thread_factory(const DDS_AsyncWaitSetProperty_t *property,
                                                           const DDS_AsyncWaitSetListener *listener,
                                                           const DDS_ThreadFactory *thread_factory) {
  static const char *const METHOD = "DDS_AsyncWaitSet_new_with_thread_factory";
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, thread_factory == nullptr, "thread_factory", return nullptr);
  return DDS_AsyncWaitSet_newI(DDS_DomainParticipantFactory_get_instance(), property, listener, thread_factory,
                               nullptr, nullptr);
}

// Checks the property, allocates the object, constructs it in place and hands it to
// DDS_AsyncWaitSet_initialize. No thread runs when this returns; the threads are created by the
// start request.
DDS_AsyncWaitSet *DDS_AsyncWaitSet_newI(DDS_DomainParticipantFactoryImpl *factory,
                                        const DDS_AsyncWaitSetProperty_t *property,
                                        const DDS_AsyncWaitSetListener *listener,
                                        const DDS_ThreadFactory *threadFactory, DDS_AsyncWaitSetOrderFunction orderFunction,
                                        void *orderData) {
  static const char *const METHOD = "DDS_AsyncWaitSet_newI";
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "AWS_property", return nullptr);
  // A pool without threads could never complete a request, and a level whose critical area
  // would not rank below the conditions' areas could never take their locks in order.
  size_t threadBytes = 0;
  // Besides a size below 1, this rejects a size whose thread array would overflow size_t, before
  // anything has been allocated.
  DDSLog_checkParameter(SUB, METHOD,
                        property->thread_pool_size < 1 ||
                            !QEXOsapiHeap_multiplySize(static_cast<size_t>(property->thread_pool_size),
                                                       sizeof(DDS_AsyncWaitSetThread), &threadBytes),
                        "thread_pool_size", return nullptr);
  // The highest level accepted is 38: the pool synchronizer then ranks at 38 and the critical area
  // at 39, still below the conditions' 40. A level of 39 would put the critical area at 40 and is
  // refused.
  DDSLog_checkParameter(SUB, METHOD, property->level >= HIGHEST_LEVEL, "level", return nullptr);
  DDS_AsyncWaitSetGlobals *globals = DDS_AsyncWaitSetGlobals_get_instance();
  if (factory == nullptr || globals == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_AsyncWaitSet");
    return nullptr;
  }
  DDS_AsyncWaitSet *memory = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&memory, "DDS_AsyncWaitSet", DDSLog_g_module, SUB, METHOD) == nullptr) {
    return nullptr;
  }
  DDS_AsyncWaitSet *self = new (memory) DDS_AsyncWaitSet();
  // A failed initialize has already run DDS_AsyncWaitSet_finalize on what it had built, so what is
  // left to undo here is the construction and the memory, in that order.
  if (!DDS_AsyncWaitSet_initialize(self, factory, globals, property, listener, threadFactory, orderFunction,
                                   orderData)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_INIT_FAILURE_s, "DDS_AsyncWaitSet");
    self->~DDS_AsyncWaitSet();
    QEXOsapiHeap_freeStructure(memory);
    return nullptr;
  }
  return self;
}

// Builds the parts in order of dependence: property, record pools, critical area, shared wait set
// with its request condition, thread records, pool hand-over, listener and thread factory. Each
// failure goes through the local fail function, which takes down the parts already made.
DDS_Boolean DDS_AsyncWaitSet_initialize(DDS_AsyncWaitSet *self, DDS_DomainParticipantFactoryImpl *factory,
                                        DDS_AsyncWaitSetGlobals *globals, const DDS_AsyncWaitSetProperty_t *property,
                                        const DDS_AsyncWaitSetListener *listener,
                                        const DDS_ThreadFactory *threadFactory,
                                        DDS_AsyncWaitSetOrderFunction orderFunction, void *orderData) {
  static const char *const METHOD = "DDS_AsyncWaitSet_initialize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Every pointer that DDS_AsyncWaitSet_finalize tests is nulled and every list is set up before
  // the first step that can fail. Finalize can then tell from a null pointer that a part was never
  // created.
  self->_globals = globals;
  self->_factory = factory;
  self->_listener = DDS_AsyncWaitSetListener{};
  self->_waitSet = nullptr;
  self->_requestCondition = nullptr;
  self->_threads = nullptr;
  self->_criticalArea = nullptr;
  self->_poolSynchronizer = nullptr;
  self->_dispatchCursor.store(nullptr, std::memory_order_relaxed);
  self->_iterationCursor = nullptr;
  self->_conditionInfoPool = nullptr;
  self->_taskInfoPool = nullptr;
  self->_barrier = nullptr;
  self->_started.store(DDS_BOOLEAN_FALSE, std::memory_order_relaxed);
  self->_stopping = DDS_BOOLEAN_FALSE;
  self->_loanedTokenCount = 0;
  self->_retiredThreadCount = 0;
  self->_abortingStart = DDS_BOOLEAN_FALSE;
  REDAInlineList_init(&self->_conditionInfoList);
  REDAInlineList_init(&self->_freeTokenList);
  REDAInlineList_init(&self->_taskList);
  // Set this early on purpose: finalize returns at once when the flag is false, so a failure
  // halfway through would otherwise leave the parts already created behind.
  self->_initialized = DDS_BOOLEAN_TRUE;
  auto fail = [self](const QEXLogMessage *message, const char *text) {
    DDSLog_error(SUB, METHOD, message, text);
    DDS_AsyncWaitSet_finalize(self);
    return DDS_BOOLEAN_FALSE;
  };
  // The property gets a valid empty state before the copy, so that both the copy and a later
  // finalize work on an initialized structure.
  DDS_AsyncWaitSetProperty_t_initialize(&self->_property);
  if (DDS_AsyncWaitSetProperty_t_copy(&self->_property, property) == nullptr) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "copy property");
  }
  // The order function decides where a new record goes in the condition list, and so which
  // conditions are looked at first. The default comparison appends.
  self->_orderFunction = orderFunction != nullptr ? orderFunction : &DDS_AsyncWaitSet_compareConditionInfo;
  self->_orderData = orderData;
  self->_taskInfoPool = REDAFastBufferPool_new(sizeof(DDS_AsyncWaitSetTaskInfo), alignof(DDS_AsyncWaitSetTaskInfo),
                                               &POOL_PROPERTY);
  self->_conditionInfoPool =
      self->_taskInfoPool == nullptr
          ? nullptr
          : REDAFastBufferPool_new(sizeof(DDS_AsyncWaitSetConditionInfo), alignof(DDS_AsyncWaitSetConditionInfo),
                                   &POOL_PROPERTY);
  // One test covers both pools, because the condition pool is not attempted and stays null when
  // the task pool could not be created.
  if (self->_conditionInfoPool == nullptr) return fail(&QEX_LOG_CREATION_FAILURE_s, "handler info buffer pool");
  REDAWorkerFactory *workerFactory =
      globals->_workerPerThread != nullptr ? globals->_workerPerThread->_factory : nullptr;
  const DDS_Long level = self->_property.level;
  // One level above the pool synchronizer, so a thread that leads can still enter the critical
  // area. With a level of 10 the synchronizer ranks at 10 and this area at 11; entering them the
  // other way round would break the lock order.
  self->_criticalArea = workerFactory != nullptr ? REDAWorkerFactory_createExclusiveArea(workerFactory, level + 1)
                                                 : nullptr;
  if (self->_criticalArea == nullptr) return fail(&QEX_LOG_CREATION_FAILURE_s, "critical section REDAExclusiveArea");
  // One wait set serves all the threads. Its event count and delay come from the set's own copy of
  // the property, so the caller's structure is not needed after creation.
  self->_waitSet = DDS_WaitSet_newI(factory, self->_property.waitset_property.max_event_count,
                                    &self->_property.waitset_property.max_event_delay);
  if (self->_waitSet == nullptr) return fail(&DDS_LOG_CREATE_FAILURE_s, "shared WaitSet");
  self->_requestCondition = DDS_CountingCondition_newI(factory);
  if (self->_requestCondition == nullptr) return fail(&DDS_LOG_CREATE_FAILURE_s, "shared request condition");
  // Attached to the same wait set as the application's conditions, so a raised request count also
  // wakes a thread that is blocked waiting for events. It gets no record in the condition list, so
  // the wake-up handlers do not dispatch it.
  if (DDS_WaitSet_attach_condition(self->_waitSet, &self->_requestCondition->_condition) != DDS_RETCODE_OK) {
    return fail(&QEX_LOG_ANY_FAILURE_s, "attach internal request condition");
  }
  const DDS_Long size = self->_property.thread_pool_size;
  DDS_AsyncWaitSetThread *threads = nullptr;
  if (QEXOsapiHeap_allocateArray(&threads, static_cast<size_t>(size), "struct DDS_AsyncWaitSetThread") == nullptr) {
    return fail(&DDS_LOG_CREATE_FAILURE_s, "thread pool");
  }
  // The records are constructed before the array is stored in the set, because finalize runs a
  // destructor on every element as soon as _threads is not null.
  for (DDS_Long i = 0; i < size; ++i) new (&threads[i]) DDS_AsyncWaitSetThread();
  self->_threads = threads;
  // With one thread there is nobody to hand over to, so that thread dispatches the whole list
  // itself. A larger pool needs the barrier and the synchronizer, and its handler picks one
  // condition for each wake-up.
  if (size == 1) {
    self->_wakeUpHandler = &DDS_AsyncWaitSet_onWakeUpSingleThread;
  } else {
    self->_barrier = QEXOsapiBarrier_new(size);
    if (self->_barrier == nullptr) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "internal request synchronization QEXOsapiBarrier");
    }
    self->_poolSynchronizer = REDAWorkerFactory_createExclusiveArea(workerFactory, level);
    if (self->_poolSynchronizer == nullptr) {
      return fail(&QEX_LOG_CREATION_FAILURE_s, "pool synchronizer REDAExclusiveArea");
    }
    self->_wakeUpHandler = &DDS_AsyncWaitSet_onWakeUpThreadPool;
  }
  self->_wakeUpHandlerData = self;
  if (listener != nullptr) self->_listener = *listener;
  // The default factory is recognized by its address, and null means the same. In both cases the
  // participant factory's current default is taken; otherwise the caller's structure is copied, so
  // the structure may go afterwards, but what its factory_data points to is used until the last
  // thread is deleted.
  self->_threadFactory = threadFactory == nullptr || threadFactory == &DDS_THREAD_FACTORY_DEFAULT
                             ? DDS_DomainParticipantFactory_get_default_thread_factoryI(factory)
                             : *threadFactory;
  // Both functions are required up front, because a thread made with create_thread can be joined
  // only through delete_thread of the same factory.
  if (self->_threadFactory.create_thread == nullptr || self->_threadFactory.delete_thread == nullptr) {
    return fail(&DDS_LOG_GET_FAILURE_s, "thread factory");
  }
  // This only resets the records and gives them their owner. Until then a null owner makes
  // DDS_AsyncWaitSetThread_finalize pass over them.
  for (DDS_Long i = 0; i < size; ++i) {
    if (!DDS_AsyncWaitSetThread_initialize(&threads[i], self)) {
      return fail(&DDS_LOG_INITIALIZE_FAILURE_s, "DDS_AsyncWaitSetThread");
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// The memory is released only after a successful finalize. On an error the object still exists and
// still belongs to the caller, who can return the loaned tokens, for example, and call delete
// again.
DDS_ReturnCode_t DDS_AsyncWaitSet_delete(DDS_AsyncWaitSet *self) {
  static const char *const METHOD = "DDS_AsyncWaitSet_delete";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_finalize(self);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_finalize");
    return result;
  }
  self->~DDS_AsyncWaitSet();
  QEXOsapiHeap_freeStructure(self);
  return DDS_RETCODE_OK;
}

// Takes the set down in the reverse sense of its use: refuse while tokens are out, stop the pool,
// detach the conditions, drop the free tokens, join the threads, then release what the threads
// used. Released parts are nulled, so a call repeated after an error goes on with what is left.
DDS_ReturnCode_t DDS_AsyncWaitSet_finalize(DDS_AsyncWaitSet *self) {
  static const char *const METHOD = "DDS_AsyncWaitSet_finalize";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (!self->_initialized) return DDS_RETCODE_OK;
  // Without the critical area initialize failed early, before a request, a condition or a token
  // could exist, so there is nothing to stop or detach.
  if (self->_criticalArea != nullptr) {
    if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
    const DDS_Long loaned = self->_loanedTokenCount;
    // The area is left before the stop request, because the body of the stop enters it on a pool
    // thread. Waiting for the stop while holding it would block both sides.
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    if (loaned > 0) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_DELETED_s,
                   "AsyncWaitSet. There are alive completion tokens created from this object.");
      // Refused before anything has been changed, so the set goes on working and can be deleted
      // once the tokens have been returned.
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
    if (self->_started.load(std::memory_order_acquire)) {
      // The implicit token makes this call wait until the request is done, so the detaches below
      // find a pool that is no longer started.
      const DDS_ReturnCode_t stopped =
          DDS_AsyncWaitSet_stop_with_completion_token(self, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
      if (stopped != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "request stop");
        return stopped;
      }
    }
    // Detaches the head until the list is empty; the loop ends because each successful detach
    // removes that record. With the pool stopped, the request body runs on this thread and
    // lastExecution goes by the count. A failing detach leaves the remaining records listed and
    // ends the finalize.
    while (REDAInlineList_getFirst(&self->_conditionInfoList) != nullptr) {
      auto *first = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(REDAInlineList_getFirst(&self->_conditionInfoList));
      const DDS_ReturnCode_t detached = DDS_AsyncWaitSet_detach_condition(self, first->_condition);
      if (detached != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "detach condition");
        return detached;
      }
    }
    // Emptied only after the stop and the detaches, since those requests use implicit tokens,
    // which are loaned from the set and given back to it.
    while (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_freeTokenList)) {
      auto *token = static_cast<DDS_AsyncWaitSetCompletionToken *>(
          reinterpret_cast<DDS_AsyncWaitSetUserDataNode *>(node)->userData);
      // Unlinked first, so the list does not point at a node whose token has been deleted.
      REDAInlineList_removeNodeEA(&self->_freeTokenList, node);
      DDS_SemaphoreAsyncWaitSetCompletionToken_delete(reinterpret_cast<DDS_SemaphoreAsyncWaitSetCompletionToken *>(token));
    }
  }
  if (self->_threads != nullptr) {
    // Every thread is joined before its record goes.
    for (DDS_Long i = self->_property.thread_pool_size - 1; i >= 0; --i) {
      DDS_AsyncWaitSetThread_finalize(&self->_threads[i]);
      self->_threads[i].~DDS_AsyncWaitSetThread();
    }
    QEXOsapiHeap_freeArray(self->_threads);
    self->_threads = nullptr;
  }
  // All pool threads have been joined by now, so nothing can still be waiting at the barrier or
  // holding the pool synchronizer.
  if (self->_barrier != nullptr) {
    QEXOsapiBarrier_delete(self->_barrier);
    self->_barrier = nullptr;
  }
  if (self->_poolSynchronizer != nullptr) {
    REDAWorkerFactory_destroyExclusiveArea(self->_globals->_workerPerThread->_factory, self->_poolSynchronizer);
    self->_poolSynchronizer = nullptr;
  }
  // The wait set goes before the request condition, which was attached to it during
  // initialization.
  if (self->_waitSet != nullptr) {
    if (DDS_WaitSet_delete(self->_waitSet) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "delete shared WaitSet");
      return DDS_RETCODE_ERROR;
    }
    self->_waitSet = nullptr;
  }
  if (self->_requestCondition != nullptr) {
    if (DDS_CountingCondition_delete(self->_requestCondition) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "delete shared request condition");
      return DDS_RETCODE_ERROR;
    }
    self->_requestCondition = nullptr;
  }
  // Kept until here because the loop over the thread records above reads thread_pool_size from it.
  DDS_AsyncWaitSetProperty_t_finalize(&self->_property);
  if (self->_taskInfoPool != nullptr) {
    REDAFastBufferPool_delete(self->_taskInfoPool);
    self->_taskInfoPool = nullptr;
  }
  if (self->_conditionInfoPool != nullptr) {
    REDAFastBufferPool_delete(self->_conditionInfoPool);
    self->_conditionInfoPool = nullptr;
  }
  // The critical area is the last part to go, since the earlier steps, detaching included, still
  // lock it. Clearing the initialized flag afterwards makes a further finalize return OK without
  // doing anything.
  if (self->_criticalArea != nullptr) {
    REDAWorkerFactory_destroyExclusiveArea(self->_globals->_workerPerThread->_factory, self->_criticalArea);
    self->_criticalArea = nullptr;
  }
  self->_initialized = DDS_BOOLEAN_FALSE;
  return DDS_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Requests of the application

DDS_ReturnCode_t DDS_AsyncWaitSet_start(DDS_AsyncWaitSet *self) {
  static const char *const METHOD = "DDS_AsyncWaitSet_start";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  // With the implicit token the call blocks until the start request has been completed by the
  // pool, so on OK the threads have run their spawn step.
  const DDS_ReturnCode_t result =
      DDS_AsyncWaitSet_start_with_completion_token(self, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_start_with_completion_token");
  }
  return result;
}

namespace {

// A start that could not create all its threads: the queued start request is taken back and
// completed with ERROR, the started flag cleared, and the threads already created are told to
// end as soon as they look at the task list. The caller holds the critical area.
void abortStartI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetCompletionToken *loaned) {
  static const char *const METHOD = "DDS_AsyncWaitSet_start_with_completion_token";
  // The caller has held the critical area since before the start request was submitted, and holds
  // it until the list is empty.
  while (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_taskList)) {
    auto *task = reinterpret_cast<DDS_AsyncWaitSetTaskInfo *>(node);
    REDAInlineList_removeNodeEA(&self->_taskList, node);
    // Read before the record goes back to its pool, because the record must not be touched after
    // that.
    DDS_AsyncWaitSetCompletionToken *token = task->_token;
    DDS_AsyncWaitSet_returnTaskInfo(self, task);
    // One count is taken back for each record removed, so the request condition does not stay
    // triggered for work that is no longer queued.
    DDS_CountingCondition_decrement(self->_requestCondition, 1);
    if (token != nullptr) {
      token->_result = DDS_RETCODE_ERROR;
      // The implicit token is held by the starting thread itself, which is not waiting on it and
      // returns it next, so it only goes back to idle. A token of the application may have a
      // waiter, so it is marked executed and its handler is notified.
      if (token == loaned) {
        token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
      } else {
        token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_EXECUTED;
        if (token->_handler.notify(token->_handler.handler_data) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify request processed");
        }
      }
    }
  }
  if (DDS_WaitSet_set_property(self->_waitSet, &self->_property.waitset_property) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set WaitSet property");
  }
  // This flag is what makes the threads already created end. It is raised before the started flag
  // falls, and the starter clears it after joining those threads.
  self->_abortingStart = DDS_BOOLEAN_TRUE;
  self->_started.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
  self->_stopping = DDS_BOOLEAN_FALSE;
}

}  // namespace

// Queues the start request first and creates the threads afterwards, so every new thread finds the
// request as its first work. The critical area is held from the started check to the last thread
// creation; the wait for an implicit token comes after it has been left.
DDS_ReturnCode_t DDS_AsyncWaitSet_start_with_completion_token(DDS_AsyncWaitSet *self,
                                                              DDS_AsyncWaitSetCompletionToken *completion_token) {
  static const char *const METHOD = "DDS_AsyncWaitSet_start_with_completion_token";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, completion_token == nullptr, "completion_token",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  // Checked inside the area, so of two concurrent starts only one goes on. The other sees the flag
  // and returns OK with a warning, without queuing a request.
  if (self->_started.load(std::memory_order_relaxed)) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_ANY_s, "already started");
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    return DDS_RETCODE_OK;
  }
  DDS_AsyncWaitSet_traceI(nullptr, "sending start request");
  DDS_AsyncWaitSetCompletionToken *token = completion_token;
  DDS_AsyncWaitSetCompletionToken *loaned = nullptr;
  // Three cases: the implicit token is replaced by one loaned from the set and waited on here, the
  // nil token becomes null so that no result is kept, and any other token belongs to the caller,
  // who waits on it.
  if (completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT) {
    loaned = DDS_AsyncWaitSet_loanCompletionToken(self);
    if (loaned == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "loan completion token");
      DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
      return DDS_RETCODE_ERROR;
    }
    token = loaned;
  } else if (completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL) {
    token = nullptr;
  }
  // A new pool: every thread takes part again.
  self->_retiredThreadCount = 0;
  if (self->_barrier != nullptr) QEXOsapiBarrier_modifySize(self->_barrier, self->_property.thread_pool_size);
  // Raised before the request is submitted, because the request of a set that is not started is
  // executed by the submitter instead of the pool. A failed submission lowers it again.
  self->_started.store(DDS_BOOLEAN_TRUE, std::memory_order_release);
  const DDS_AsyncWaitSetTask startTask = {nullptr, &DDS_AsyncWaitSetTask_start};
  DDS_ReturnCode_t result = DDS_AsyncWaitSet_submitTaskI(self, &startTask, nullptr, token);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_submitTaskI");
    self->_started.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
    if (loaned != nullptr) DDS_AsyncWaitSet_returnLoanedCompletionToken(self, loaned);
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    return result;
  }
  // Counts the threads that exist. If creation fails at index 2 of a pool of 4, created stays 2
  // and threads 1 and 0 are joined below. What record 2 already received is released by the next
  // DDS_AsyncWaitSet_createThread for it or by finalize.
  DDS_Long created = 0;
  for (; created < self->_property.thread_pool_size; ++created) {
    result = DDS_AsyncWaitSet_createThread(self, created);
    if (result != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_createThread");
      abortStartI(self, loaned);
      if (loaned != nullptr) DDS_AsyncWaitSet_returnLoanedCompletionToken(self, loaned);
      break;
    }
  }
  // The area must be left before the threads are joined: a created thread may need it on its way
  // out, and joining it while holding the area would never return.
  DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
  if (result != DDS_RETCODE_OK) {
    // The created threads end at once; each is joined before its record is cleared.
    for (DDS_Long i = created - 1; i >= 0; --i) DDS_AsyncWaitSetThread_finalize(&self->_threads[i]);
    // Lowered only after the joins, so that a thread slow to begin still sees the abort. From here
    // a new start can be made.
    if (DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) {
      self->_abortingStart = DDS_BOOLEAN_FALSE;
      DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    }
    return result;
  }
  // The threads run from here on: the set stays started, whatever the wait gives, so that a
  // stop ends them.
  if (loaned != nullptr) result = DDS_AsyncWaitSet_waitImplicitTokenI(self, loaned, METHOD);
  return result;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_stop(DDS_AsyncWaitSet *self) {
  static const char *const METHOD = "DDS_AsyncWaitSet_stop";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t result =
      DDS_AsyncWaitSet_stop_with_completion_token(self, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_stop_with_completion_token");
  }
  return result;
}

// Submits the stop like any other internal request. With a token of the caller's own the set can
// still be running on return: the started flag falls only when the last execution of
// DDS_AsyncWaitSetTask_stop clears it.
DDS_ReturnCode_t DDS_AsyncWaitSet_stop_with_completion_token(DDS_AsyncWaitSet *self,
                                                             DDS_AsyncWaitSetCompletionToken *completion_token) {
  static const char *const METHOD = "DDS_AsyncWaitSet_stop_with_completion_token";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, completion_token == nullptr, "completion_token",
                        return DDS_RETCODE_BAD_PARAMETER);
  // Start accepts the nil token, stop does not: the caller has to name a token through which the
  // end of the pool can be observed.
  DDSLog_checkParameter(SUB, METHOD, completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL,
                        "completion_token. NIL is not allowed for stop", return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSet_traceI(nullptr, "sending stop request");
  const DDS_AsyncWaitSetTask stopTask = {nullptr, &DDS_AsyncWaitSetTask_stop};
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_submit_task(self, &stopTask, nullptr, completion_token);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "submit internal task");
  return result;
}

DDS_Boolean DDS_AsyncWaitSet_is_started(DDS_AsyncWaitSet *self) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSet_is_started", self == nullptr, "self", return DDS_BOOLEAN_FALSE);
  // True from just before the start request is queued, when no thread exists yet, until the last
  // thread has executed the stop. The acquire load pairs with the release stores that change the
  // flag.
  return self->_started.load(std::memory_order_acquire);
}

namespace {

// Common path of attach and detach: check the arguments, trace, and submit the given body with the
// condition as its argument. The list and the wait set are changed by the body, not here. The task
// keeps a pointer to the condition, so the condition must exist until the request has completed.
DDS_ReturnCode_t conditionRequest(DDS_AsyncWaitSet *self, DDS_Condition *condition,
                                  DDS_AsyncWaitSetCompletionToken *token, const char *method, const char *trace,
                                  int (*body)(void *)) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, condition == nullptr, "condition", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, token == nullptr, "completion_token", return DDS_RETCODE_BAD_PARAMETER);
  // Traced under the pool thread's name when a handler of this set makes the request, and under
  // the thread id otherwise.
  DDS_AsyncWaitSet_traceI(ownThread(self), trace);
  const DDS_AsyncWaitSetTask task = {nullptr, body};
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_submit_task(self, &task, condition, token);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "submit internal task");
  return result;
}

}  // namespace

DDS_ReturnCode_t DDS_AsyncWaitSet_attach_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition) {
  static const char *const METHOD = "DDS_AsyncWaitSet_attach_condition";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, condition == nullptr, "condition", return DDS_RETCODE_BAD_PARAMETER);
  // The implicit token makes this the blocking form: the call waits for the request instead of
  // leaving that to the caller.
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_attach_condition_with_completion_token(
      self, condition, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_attach_condition_with_completion_token");
  }
  return result;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_attach_condition_with_completion_token(
    DDS_AsyncWaitSet *self, DDS_Condition *condition, DDS_AsyncWaitSetCompletionToken *completion_token) {
  // Attaching a condition that is attached already completes with OK and changes nothing, as the
  // body looks it up first.
  return conditionRequest(self, condition, completion_token, "DDS_AsyncWaitSet_attach_condition_with_completion_token",
                          "sending attach condition request", &DDS_AsyncWaitSetTask_attachCondition);
}

DDS_ReturnCode_t DDS_AsyncWaitSet_detach_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition) {
  static const char *const METHOD = "DDS_AsyncWaitSet_detach_condition";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, condition == nullptr, "condition", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_detach_condition_with_completion_token(
      self, condition, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_detach_condition_with_completion_token");
  }
  return result;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_detach_condition_with_completion_token(
    DDS_AsyncWaitSet *self, DDS_Condition *condition, DDS_AsyncWaitSetCompletionToken *completion_token) {
  // The condition must not be deleted before this request has completed, since until then the list
  // and the shared wait set may still refer to it.
  return conditionRequest(self, condition, completion_token, "DDS_AsyncWaitSet_detach_condition_with_completion_token",
                          "sending detach condition request", &DDS_AsyncWaitSetTask_detachCondition);
}

// Lets a handler give its condition back before it returns, so that another pool thread can
// dispatch the same condition meanwhile. From then on the handler's own code has to cope with
// running on two threads at once.
DDS_ReturnCode_t DDS_AsyncWaitSet_unlock_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition) {
  static const char *const METHOD = "DDS_AsyncWaitSet_unlock_condition";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, condition == nullptr, "condition", return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  if (thread == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "a condition can be unlocked only from a dispatching thread");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  DDS_AsyncWaitSetConditionInfo *info = thread->_dispatchingInfo;
  // Null in a pool of one, whose handler never records what it dispatches, and null again after an
  // earlier unlock in the same handler call. Both count as success.
  if (info == nullptr) return DDS_RETCODE_OK;
  if (info->_condition != condition) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "specified condition is not being dispatched");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // If the condition cannot be enabled in the wait set again, the thread keeps the record, and
  // DDS_AsyncWaitSet_onWakeUpThreadPool tries again when the handler returns.
  const DDS_ReturnCode_t result = DDS_WaitSet_mask_condition(self->_waitSet, condition, DDS_BOOLEAN_TRUE);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "mask condition");
    return result;
  }
  // The null tells DDS_AsyncWaitSet_onWakeUpThreadPool that the record is no longer this thread's
  // to release. The dispatching flag falls last, because from that store on another thread may
  // take the record.
  thread->_dispatchingInfo = nullptr;
  info->_dispatching.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_get_conditions(DDS_AsyncWaitSet *self, DDS_ConditionSeq *attached_conditions) {
  static const char *const METHOD = "DDS_AsyncWaitSet_get_conditions";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, attached_conditions == nullptr, "attached_conditions",
                        return DDS_RETCODE_BAD_PARAMETER);
  const DDS_ReturnCode_t result = DDS_WaitSet_get_conditions(self->_waitSet, attached_conditions);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "attached conditions from WaitSet");
  }
  return result;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_get_property(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetProperty_t *property) {
  static const char *const METHOD = "DDS_AsyncWaitSet_get_property";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, property == nullptr, "property", return DDS_RETCODE_BAD_PARAMETER);
  if (DDS_AsyncWaitSetProperty_t_copy(property, &self->_property) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy property");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_WaitSet *DDS_AsyncWaitSet_get_waitsetI(DDS_AsyncWaitSet *self) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSet_get_waitsetI", self == nullptr, "self", return nullptr);
  // The wait set stays the property of the asynchronous one and is deleted by its finalize, so the
  // caller must not delete it or keep it longer.
  return self->_waitSet;
}

// Rewinds the set's single iteration cursor. As there is one cursor for each set, a second
// iteration begun before the first has finished restarts it for both.
void DDS_AsyncWaitSet_start_condition_iteratorI(DDS_AsyncWaitSet *self) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSet_start_condition_iteratorI", self == nullptr, "self", return);
  self->_iterationCursor =
      reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(REDAInlineList_getFirst(&self->_conditionInfoList));
}

DDS_Condition *DDS_AsyncWaitSet_get_next_conditionI(DDS_AsyncWaitSet *self) {
  DDSLog_checkParameter(SUB, "DDS_AsyncWaitSet_get_next_conditionI", self == nullptr, "self", return nullptr);
  DDS_AsyncWaitSetConditionInfo *info = self->_iterationCursor;
  if (info == nullptr) return nullptr;
  // The cursor moves on before the condition is handed out, so removing the returned condition
  // does not disturb the iteration. Null marks the end, and later calls keep giving null until a
  // new start.
  self->_iterationCursor = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(info->_node.next);
  return info->_condition;
}

// ---------------------------------------------------------------------------------------------
// Condition records

DDS_Boolean DDS_AsyncWaitSet_isHandlerAttached(DDS_AsyncWaitSet *self, DDS_Condition *condition) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSet_isHandlerAttached", self == ((void *)0), return DDS_BOOLEAN_FALSE);
  return DDS_AsyncWaitSet_lookUpConditionInfo(self, condition) != nullptr ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
}

DDS_AsyncWaitSetConditionInfo *DDS_AsyncWaitSet_lookUpConditionInfo(DDS_AsyncWaitSet *self, DDS_Condition *condition) {
  static const char *const METHOD = "DDS_AsyncWaitSet_lookUpConditionInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, condition == ((void *)0), return nullptr);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->_conditionInfoList); n != nullptr; n = n->next) {
    // The node pointer is taken as the record itself, which requires _node to stay the first
    // member of the record. The other casts from list nodes in this file rely on the same layout.
    auto *info = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(n);
    // Conditions are matched by address. The attach body searches here before adding, which keeps
    // the list to one record for each condition.
    if (info->_condition == condition) return info;
  }
  return nullptr;
}

// Inserts the record before the first listed one that the order function places after it, and at
// the back when there is none. With a numeric order and a list of 1, 3, 5, a new 3 compares as not
// less than 1 and 3 and less than 5, so it lands between the old 3 and 5: equals keep attach
// order.
DDS_Boolean DDS_AsyncWaitSet_addConditionInfo(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetConditionInfo *conditionInfo) {
  static const char *const METHOD = "DDS_AsyncWaitSet_addConditionInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, conditionInfo == ((void *)0), return DDS_BOOLEAN_FALSE);
  REDAInlineListNode *handlerInfoAsNode = &conditionInfo->_node;
  DDSLog_precondition(SUB, METHOD, REDAInlineList_isNodeInList(&self->_conditionInfoList, handlerInfoAsNode),
                      return DDS_BOOLEAN_FALSE);
  // The comparison is on the handlers' data, not on the conditions. It is made once, at insertion,
  // so a handler set later does not move the record.
  void *newData = DDS_Condition_get_handler(conditionInfo->_condition).handler_data;
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->_conditionInfoList); n != nullptr; n = n->next) {
    auto *listed = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(n);
    void *listedData = DDS_Condition_get_handler(listed->_condition).handler_data;
    if (self->_orderFunction(newData, listedData, self->_orderData) < 0) {
      REDAInlineList_addNodeBeforeEA(&self->_conditionInfoList, n, handlerInfoAsNode);
      return DDS_BOOLEAN_TRUE;
    }
  }
  REDAInlineList_addNodeToBackEA(&self->_conditionInfoList, handlerInfoAsNode);
  return DDS_BOOLEAN_TRUE;
}

// Unlinks the record but does not free it; the caller destroys it and returns its buffer. Both
// cursors must leave the record first, or the next scan or iteration would follow a pointer into
// returned memory.
DDS_Boolean DDS_AsyncWaitSet_removeConditionInfo(DDS_AsyncWaitSet *self,
                                                 DDS_AsyncWaitSetConditionInfo *conditionInfo) {
  static const char *const METHOD = "DDS_AsyncWaitSet_removeConditionInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, conditionInfo == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, !REDAInlineList_isNodeInList( &self->_conditionInfoList, &conditionInfo->_node),
                      return DDS_BOOLEAN_FALSE);
  if (self->_dispatchCursor.load(std::memory_order_relaxed) == conditionInfo) {
    // For the last record the next pointer is null, which the pool handler reads as a scan from
    // the front of the list.
    self->_dispatchCursor.store(reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(conditionInfo->_node.next),
                                std::memory_order_relaxed);
  }
  if (self->_iterationCursor == conditionInfo) {
    self->_iterationCursor = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(conditionInfo->_node.next);
  }
  REDAInlineList_removeNodeEA(&self->_conditionInfoList, &conditionInfo->_node);
  return DDS_BOOLEAN_TRUE;
}

// A result that is never negative makes DDS_AsyncWaitSet_addConditionInfo append, so without an
// order function the conditions are kept in the order they were attached.
DDS_Long DDS_AsyncWaitSet_compareConditionInfo(void *, void *, void *) { return 1; }

// ---------------------------------------------------------------------------------------------
// Pool threads

DDS_Boolean DDS_AsyncWaitSetThread_initialize(DDS_AsyncWaitSetThread *thread, DDS_AsyncWaitSet *owner) {
  static const char *const METHOD = "DDS_AsyncWaitSetThread_initialize";
  DDSLog_precondition(SUB, METHOD, thread == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, owner == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Overwrites the fields without releasing anything, so it may be used only on a fresh record or
  // after DDS_AsyncWaitSetThread_finalize. Otherwise the handle, the workers and the name would be
  // lost.
  thread->_owner = owner;
  thread->_name = nullptr;
  thread->_threadHandle = nullptr;
  thread->_threadId.store(0, std::memory_order_relaxed);
  thread->_worker = nullptr;
  thread->_ddsWorker = nullptr;
  thread->_index = 0;
  thread->_taskCount = 0;
  thread->_dispatchingInfo = nullptr;
  thread->_leading = DDS_BOOLEAN_FALSE;
  thread->_retired = DDS_BOOLEAN_FALSE;
  return DDS_BOOLEAN_TRUE;
}

void DDS_AsyncWaitSetThread_finalize(DDS_AsyncWaitSetThread *thread) {
  // A record without an owner was never initialized and holds nothing. Since every released
  // pointer is nulled below, a second call on the same record does nothing either.
  if (thread == nullptr || thread->_owner == nullptr) return;
  DDS_AsyncWaitSet *owner = thread->_owner;
  // The delete-thread function joins, so nothing below goes while the thread still runs.
  if (thread->_threadHandle != nullptr) {
    owner->_threadFactory.delete_thread(owner->_threadFactory.factory_data, thread->_threadHandle);
    thread->_threadHandle = nullptr;
  }
  // This worker was made by the starter, the other one by the thread itself in
  // DDS_AsyncWaitSet_run. Both are deleted here, by whoever joins the thread, because the thread
  // uses them until it ends.
  if (thread->_worker != nullptr) {
    DDS_AsyncWaitSetGlobals_deleteWorkerI(owner->_globals, thread->_worker);
    thread->_worker = nullptr;
  }
  if (thread->_ddsWorker != nullptr) {
    DDS_AsyncWaitSetGlobals_deleteDdsWorkerI(owner->_globals, thread->_ddsWorker);
    thread->_ddsWorker = nullptr;
  }
  if (thread->_name != nullptr) {
    QEXOsapiHeap_freeString(thread->_name);
    thread->_name = nullptr;
  }
}

// Prepares the record completely and then starts the thread on it. On an error the name or worker
// already made stays in the record, to be released by the next call for this index or by the set's
// finalize. The index must lie below thread_pool_size.
DDS_ReturnCode_t DDS_AsyncWaitSet_createThread(DDS_AsyncWaitSet *self, DDS_Long index) {
  static const char *const METHOD = "DDS_AsyncWaitSet_createThread";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSetThread *thread = &self->_threads[index];
  // A thread of an earlier start is joined before its workers and name go.
  DDS_AsyncWaitSetThread_finalize(thread);
  DDS_AsyncWaitSetThread_initialize(thread, self);
  thread->_index = index;
  const char *prefix = self->_property.thread_name_prefix;
  if (prefix == nullptr || prefix[0] == '\0') prefix = DEFAULT_PREFIX;
  // The 12 extra bytes hold the separator, up to 10 digits of a non-negative 32-bit index and the
  // terminating null. The default prefix of 6 characters gives 18 bytes, and index 3 is written as
  // qexaws#3.
  const size_t size = std::strlen(prefix) + 12;
  if (QEXOsapiHeap_allocateString(&thread->_name, size) == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate space for thread name");
    return DDS_RETCODE_ERROR;
  }
  std::snprintf(thread->_name, size, "%s#%d", prefix, static_cast<int>(index));
  // The thread's worker of the globals is made here, so that a thread that fails early can still
  // enter the critical area and give up its share of the requests.
  thread->_worker = REDAWorkerFactory_createWorker(self->_globals->_workerPerThread->_factory, thread->_name);
  if (thread->_worker == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  // The new thread may run before this call returns, so the index, name and worker it reads are
  // set beforehand. The handle is stored only afterwards, and DDS_AsyncWaitSet_run does not use
  // it.
  thread->_threadHandle = self->_threadFactory.create_thread(self->_threadFactory.factory_data, thread->_name,
                                                             &self->_property.thread_settings, &DDS_AsyncWaitSet_run,
                                                             thread);
  if (thread->_threadHandle == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "processing thread");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// Blocks until the current leader leaves the pool synchronizer, so one thread at a time waits on
// the shared wait set. It succeeds at once for a pool of one, for a caller without a record and
// for a thread that leads already, so callers need not check first.
DDS_Boolean DDS_AsyncWaitSet_becomeNewLeader(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  static const char *const METHOD = "DDS_AsyncWaitSet_becomeNewLeader";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (!isPool(self) || thread == nullptr || thread->_leading) return DDS_BOOLEAN_TRUE;
  if (!REDAWorker_enterExclusiveArea(thread->_worker, nullptr, self->_poolSynchronizer)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, "pool synchronizer EA");
    return DDS_BOOLEAN_FALSE;
  }
  // Set only once the synchronizer is held. The flag is what keeps this thread from entering twice
  // and tells DDS_AsyncWaitSet_promoteNewLeader that there is something to leave.
  thread->_leading = DDS_BOOLEAN_TRUE;
  DDS_AsyncWaitSet_traceI(thread, "became new leader");
  return DDS_BOOLEAN_TRUE;
}

// Leaves the pool synchronizer, which lets one of the threads blocked in
// DDS_AsyncWaitSet_becomeNewLeader go on. No particular successor is chosen. Does nothing for a
// thread that is not leading.
DDS_Boolean DDS_AsyncWaitSet_promoteNewLeader(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  static const char *const METHOD = "DDS_AsyncWaitSet_promoteNewLeader";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (!isPool(self) || thread == nullptr || !thread->_leading) return DDS_BOOLEAN_TRUE;
  DDS_AsyncWaitSet_traceI(thread, "promoting new leader");
  thread->_leading = DDS_BOOLEAN_FALSE;
  if (!REDAWorker_leaveExclusiveArea(thread->_worker, nullptr, self->_poolSynchronizer)) {
    DDSLog_error(SUB, METHOD, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s, "pool synchronizer EA");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

void DDS_AsyncWaitSet_onThreadSpawned(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  static const char *const METHOD = "DDS_AsyncWaitSet_onThreadSpawned";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  // Leadership is taken before the listener is called, so in a pool the spawn callbacks do not
  // overlap. It is still held on return. When it cannot be taken, the callback is skipped.
  if (!DDS_AsyncWaitSet_becomeNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "become leader");
    return;
  }
  DDS_AsyncWaitSet_traceI(thread, "on thread spawned");
  if (self->_listener.on_thread_spawned != nullptr) {
    self->_listener.on_thread_spawned(self->_listener.listener_data, thread->_threadId.load(std::memory_order_relaxed));
  }
}

void DDS_AsyncWaitSet_onThreadDeleted(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  static const char *const METHOD = "DDS_AsyncWaitSet_onThreadDeleted";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return);
  // The callback comes before the hand-over, the reverse of the spawn step: a thread that leads
  // still holds the synchronizer while the listener runs, and the next thread is let in only
  // afterwards.
  if (self->_listener.on_thread_deleted != nullptr) {
    self->_listener.on_thread_deleted(self->_listener.listener_data, thread->_threadId.load(std::memory_order_relaxed));
  }
  DDS_AsyncWaitSet_traceI(thread, "on thread deleted");
  if (!DDS_AsyncWaitSet_promoteNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "promote new leader");
  }
}

// Reports the timeout and keeps the leadership; DDS_AsyncWaitSet_run goes straight back to
// waiting. A slow listener here delays the next wait.
void DDS_AsyncWaitSet_onWaitTimeout(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSet_onWaitTimeout", self == ((void *)0), return);
  if (self->_listener.on_wait_timeout != nullptr) {
    self->_listener.on_wait_timeout(self->_listener.listener_data, thread->_threadId.load(std::memory_order_relaxed));
  }
  DDS_AsyncWaitSet_traceI(thread, "on wait timeout");
}

// Wake-up handler of a pool of one. It calls the dispatch of every listed condition in list order,
// so the order function fixes the order of the handlers within one wake-up.
void DDS_AsyncWaitSet_onWakeUpSingleThread(void *handlerData) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSet_onWakeUpSingleThread", handlerData == ((void *)0), return);
  auto *self = static_cast<DDS_AsyncWaitSet *>(handlerData);
  // The wait opened by DDS_WaitSet_waitI is ended before any handler runs.
  DDS_WaitSet_end_waitI(self->_waitSet);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->_conditionInfoList); n != nullptr; n = n->next) {
    DDS_Condition_dispatch(reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(n)->_condition);
  }
}

// Wake-up handler of a larger pool, entered as leader. It picks one triggered condition, locks it,
// hands the leadership on, runs the handler and then queues up to lead again. Several conditions
// triggered together are thus served by successive leaders in parallel.
void DDS_AsyncWaitSet_onWakeUpThreadPool(void *handlerData) {
  static const char *const METHOD = "DDS_AsyncWaitSet_onWakeUpThreadPool";
  DDSLog_precondition(SUB, METHOD, handlerData == ((void *)0), return);
  auto *self = static_cast<DDS_AsyncWaitSet *>(handlerData);
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  REDAInlineList *list = &self->_conditionInfoList;
  // Bounds the scan to one round of the list, since the search wraps from the end to the front.
  const DDS_Long size = list->_size;
  // The scan resumes after the condition dispatched last, so one that triggers constantly cannot
  // starve the others. With A, B and C all triggered and the cursor on C, C is taken and the
  // cursor becomes null; the next scan begins at A.
  auto *info = self->_dispatchCursor.load(std::memory_order_relaxed);
  if (info == nullptr) info = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(REDAInlineList_getFirst(list));
  DDS_AsyncWaitSetConditionInfo *match = nullptr;
  DDS_Long examined = 0;
  for (; examined < size && info != nullptr; ++examined) {
    // A record under dispatch is passed over even when its condition is triggered, so a handler
    // does not run on two threads at once unless it unlocks its condition.
    if (!info->_dispatching.load(std::memory_order_acquire) && DDS_Condition_get_trigger_value(info->_condition)) {
      match = info;
      break;
    }
    info = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(info->_node.next);
    if (info == nullptr) info = reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(REDAInlineList_getFirst(list));
  }
  // No match is an ordinary case: the wake-up may have come from the request condition, which has
  // no record in the list. The thread stays leader and DDS_AsyncWaitSet_run looks at the request
  // count next.
  if (match == nullptr || thread == nullptr) {
    DDS_WaitSet_end_waitI(self->_waitSet);
    return;
  }
  self->_dispatchCursor.store(reinterpret_cast<DDS_AsyncWaitSetConditionInfo *>(match->_node.next),
                              std::memory_order_relaxed);
  // Disabled in the wait set as long as the handler runs; a condition that stays triggered would
  // otherwise wake each new leader at once with nothing to do. If this fails, the dispatching flag
  // set below still keeps other threads from taking the record.
  if (DDS_WaitSet_mask_condition(self->_waitSet, match->_condition, DDS_BOOLEAN_FALSE) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "lock condition");
  }
  // Recorded and flagged while this thread still leads. The next leader can begin its scan as soon
  // as the hand-over is done, so the flag has to be up before that.
  thread->_dispatchingInfo = match;
  match->_dispatching.store(DDS_BOOLEAN_TRUE, std::memory_order_release);
  DDS_WaitSet_end_waitI(self->_waitSet);
  if (!DDS_AsyncWaitSet_promoteNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "promote new leader");
    return;
  }
  if (levelBit(LEVEL_TRACE_BIT)) {
    QEXLog_printf("[AWS|%s]: notifying condition handler at index %d\n", thread->_name, static_cast<int>(examined));
  }
  // Runs without the pool synchronizer, so a long handler holds up its own condition but not the
  // rest of the pool.
  DDS_Condition_dispatch(match->_condition);
  // Still the match unless the handler called DDS_AsyncWaitSet_unlock_condition, which clears it.
  // The condition is enabled in the wait set first and the flag cleared last, the same order as in
  // the unlock.
  if (thread->_dispatchingInfo == match) {
    if (DDS_WaitSet_mask_condition(self->_waitSet, match->_condition, DDS_BOOLEAN_TRUE) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "unlock condition");
    }
    thread->_dispatchingInfo = nullptr;
    // Cleared only while this thread still owns the record: after an unlock another thread may
    // be dispatching it.
    match->_dispatching.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
  }
  // The thread must lead again before it returns, because the loop in DDS_AsyncWaitSet_run goes on
  // to the internal requests and the next wait. Until the present leader hands over, it blocks
  // here.
  if (!DDS_AsyncWaitSet_becomeNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "become leader");
  }
}

// Body of every pool thread: set up the thread-specific values, execute the start request, then
// wait, dispatch and execute internal requests until a stop. Failures are gathered in one flag
// instead of returning early, so the retirement and the clearing of the slots at the end are
// reached on every path.
void *DDS_AsyncWaitSet_run(void *threadParam) {
  static const char *const METHOD = "DDS_AsyncWaitSet_run";
  DDSLog_precondition(SUB, METHOD, threadParam == ((void *)0), return nullptr);
  auto *thread = static_cast<DDS_AsyncWaitSetThread *>(threadParam);
  DDS_AsyncWaitSet *self = thread->_owner;
  DDS_AsyncWaitSetGlobals *globals = self->_globals;
  // Stored by the thread itself, as the id is its own; the listener callbacks pass it on.
  thread->_threadId.store(QEXOsapiThread_getCurrentThreadId(), std::memory_order_relaxed);
  bool failed = false;
  bool stop = false;
  // The thread's worker of the globals is the one its starter made for it.
  if (!QEXOsapiThread_setTssValue(globals->_workerPerThread->_tssKey, thread->_worker)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set TSS for this WSCT");
    failed = true;
  }
  // This slot is what ownThread reads. It has to be filled before the first internal request, or
  // the start body would take this thread for an outside one and skip its spawn step.
  if (!failed && !DDS_AsyncWaitSetGlobals_setThreadSpecific(globals, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set TSS for this WSCT");
    failed = true;
  }
  if (!failed) {
    // Obtained on this thread and kept in the record, so that DDS_AsyncWaitSetThread_finalize can
    // delete it after the join.
    thread->_ddsWorker = DDS_AsyncWaitSetGlobals_getDdsWorker(globals);
    if (thread->_ddsWorker == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
      failed = true;
    }
  }
  if (!failed) {
    DDS_Boolean stopped = DDS_BOOLEAN_FALSE;
    // The start request was queued before this thread was created, so it is found here. The
    // stopped flag can come back set already, as when the start is being aborted, and then the
    // loop below is not entered.
    if (DDS_AsyncWaitSet_executeInternalTasks(self, &stopped, thread) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "execute start task. Thread will terminate.");
      failed = true;
    }
    stop = stopped != DDS_BOOLEAN_FALSE;
  }
  // Kept outside the loop so that its storage is reused from wait to wait. The wake-up handlers do
  // not read it; they go through the condition records themselves.
  DDS_ConditionSeq active;
  while (!failed && !stop) {
    // In a pool the thread gets here as leader, so the others are running handlers or blocked in
    // DDS_AsyncWaitSet_becomeNewLeader.
    const DDS_ReturnCode_t waited = DDS_WaitSet_waitI(self->_waitSet, &active, &self->_property.wait_timeout);
    if (waited == DDS_RETCODE_TIMEOUT) {
      DDS_AsyncWaitSet_onWaitTimeout(self, thread);
      continue;
    }
    if (waited != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "wait for event. Thread will terminate.");
      failed = true;
      break;
    }
    self->_wakeUpHandler(self->_wakeUpHandlerData);
    // Asked after the handler rather than before, so a request submitted while the handler ran is
    // noticed now instead of after another wait.
    if (DDS_CountingCondition_get_count(self->_requestCondition) > 0) {
      DDS_Boolean stopped = DDS_BOOLEAN_FALSE;
      if (DDS_AsyncWaitSet_executeInternalTasks(self, &stopped, thread) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "execute internal tasks. Thread will terminate.");
        failed = true;
      }
      stop = stopped != DDS_BOOLEAN_FALSE;
    }
  }
  if (failed) {
    if (levelBit(LEVEL_ERROR_BIT)) {
      QEXLog_printf("%s: thread with ID %llu exited ungracefully\n", METHOD,
                    static_cast<unsigned long long>(thread->_threadId.load(std::memory_order_relaxed)));
    }
    // Its share of every request counts as done, so that no request waits for it.
    if (DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) {
      // Called inside the critical area, since it changes request and pool state shared with the
      // other threads.
      DDS_AsyncWaitSet_retireThreadI(self, thread);
      DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    }
  }
  // Both slots are emptied on every way out. The record's worker is deleted by the thread that
  // joins this one, and the slots must not keep pointing at it.
  DDS_AsyncWaitSetGlobals_setThreadSpecific(globals, nullptr);
  QEXOsapiThread_setTssValue(globals->_workerPerThread->_tssKey, nullptr);
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Bodies of the internal requests

int DDS_AsyncWaitSetTask_start(void *taskData) {
  static const char *const METHOD = "DDS_AsyncWaitSetTask_start";
  DDSLog_precondition(SUB, METHOD, taskData == ((void *)0), return 0);
  DDS_AsyncWaitSetTaskInfo *task = taskOf(taskData);
  DDS_AsyncWaitSet *self = task->_owner;
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  // Each pool thread executes this request once, so each one reports its own spawn. When the
  // submitter executes it, there is no record and no callback.
  if (thread != nullptr) DDS_AsyncWaitSet_onThreadSpawned(self, thread);
  // Stored by the last execution only, so a waiter is told of success after every thread has been
  // through its spawn step.
  if (lastExecution(task, thread)) storeResult(task, DDS_RETCODE_OK, METHOD);
  return 0;
}

// Executed once by each pool thread, which reports its end and hands the leadership on. The body
// does not end the thread; the loop in DDS_AsyncWaitSet_run does so through the stopped flag it
// gets from the request pass.
int DDS_AsyncWaitSetTask_stop(void *taskData) {
  static const char *const METHOD = "DDS_AsyncWaitSetTask_stop";
  DDSLog_precondition(SUB, METHOD, taskData == ((void *)0), return 0);
  DDS_AsyncWaitSetTaskInfo *task = taskOf(taskData);
  DDS_AsyncWaitSet *self = task->_owner;
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  if (thread != nullptr) DDS_AsyncWaitSet_onThreadDeleted(self, thread);
  // The last execution clears both flags and writes the result in one stretch of the critical
  // area, so no other thread in the area sees a stopped set without its result. storeResult is not
  // used here because it would enter the area by itself.
  if (lastExecution(task, thread) && DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) {
    self->_started.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
    self->_stopping = DDS_BOOLEAN_FALSE;
    if (task->_token != nullptr) task->_token->_result = DDS_RETCODE_OK;
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
  }
  return 0;
}

// Every pool thread passes through, but only the last execution changes the list and the wait set.
// The return value is 0 in all cases; the outcome reaches the caller through the token's result.
int DDS_AsyncWaitSetTask_attachCondition(void *taskData) {
  static const char *const METHOD = "DDS_AsyncWaitSetTask_attachCondition";
  DDSLog_precondition(SUB, METHOD, taskData == ((void *)0), return 0);
  DDS_AsyncWaitSetTaskInfo *task = taskOf(taskData);
  DDS_AsyncWaitSet *self = task->_owner;
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  if (!lastExecution(task, thread)) return 0;
  if (thread != nullptr) DDS_AsyncWaitSet_traceI(thread, "processing attach condition request");
  auto *condition = static_cast<DDS_Condition *>(task->_taskArgument);
  // A second attach of the same condition succeeds without a new record and without calling the
  // listener again.
  if (DDS_AsyncWaitSet_lookUpConditionInfo(self, condition) != nullptr) {
    storeResult(task, DDS_RETCODE_OK, METHOD);
    return 0;
  }
  void *buffer = REDAFastBufferPool_getBuffer(self->_conditionInfoPool);
  if (buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "event handler info object from pool");
    storeResult(task, DDS_RETCODE_ERROR, METHOD);
    return 0;
  }
  // Constructed in a pooled buffer, so it has to be destroyed explicitly before the buffer is
  // returned, as the failure branch below and the detach body do.
  auto *info = new (buffer) DDS_AsyncWaitSetConditionInfo();
  // The node must be in its unlinked state first, because DDS_AsyncWaitSet_addConditionInfo
  // refuses a node that is already in the list.
  REDAInlineListNode_init(&info->_node);
  info->_condition = condition;
  info->_dispatching.store(DDS_BOOLEAN_FALSE, std::memory_order_relaxed);
  // Listed before the condition is attached to the wait set, so that a wake-up by this condition
  // finds its record. A failed attach takes the record out again and passes the wait set's own
  // code to the token.
  DDS_AsyncWaitSet_addConditionInfo(self, info);
  const DDS_ReturnCode_t attached = DDS_WaitSet_attach_condition(self->_waitSet, condition);
  if (attached != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "attach condition");
    DDS_AsyncWaitSet_removeConditionInfo(self, info);
    info->~DDS_AsyncWaitSetConditionInfo();
    REDAFastBufferPool_returnBuffer(self->_conditionInfoPool, buffer);
    storeResult(task, attached, METHOD);
    return 0;
  }
  // Called before the result is stored, so the listener has heard of the condition by the time a
  // waiter is released.
  if (self->_listener.on_condition_attached != nullptr) {
    self->_listener.on_condition_attached(self->_listener.listener_data, condition);
  }
  storeResult(task, DDS_RETCODE_OK, METHOD);
  return 0;
}

// Undoes an attach in the opposite order: first the wait set, then the record. As with attach,
// only the last execution acts.
int DDS_AsyncWaitSetTask_detachCondition(void *taskData) {
  static const char *const METHOD = "DDS_AsyncWaitSetTask_detachCondition";
  DDSLog_precondition(SUB, METHOD, taskData == ((void *)0), return 0);
  DDS_AsyncWaitSetTaskInfo *task = taskOf(taskData);
  DDS_AsyncWaitSet *self = task->_owner;
  DDS_AsyncWaitSetThread *thread = ownThread(self);
  if (!lastExecution(task, thread)) return 0;
  if (thread != nullptr) DDS_AsyncWaitSet_traceI(thread, "processing detach condition request");
  auto *condition = static_cast<DDS_Condition *>(task->_taskArgument);
  DDS_AsyncWaitSetConditionInfo *info = DDS_AsyncWaitSet_lookUpConditionInfo(self, condition);
  // Detaching a condition that is not attached counts as success, so a repeated detach does no
  // harm and does not call the listener.
  if (info == nullptr) {
    storeResult(task, DDS_RETCODE_OK, METHOD);
    return 0;
  }
  const DDS_ReturnCode_t detached = DDS_WaitSet_dettach_condition(self->_waitSet, condition);
  // The record is still listed at this point, so after a failure the condition remains attached on
  // both sides and the detach can be tried again.
  if (detached != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "detach condition");
    storeResult(task, detached, METHOD);
    return 0;
  }
  // The listener runs while the record is still listed, and before the token gets its result.
  if (self->_listener.on_condition_detached != nullptr) {
    self->_listener.on_condition_detached(self->_listener.listener_data, condition);
  }
  // Moves the dispatch and iteration cursors off the record before it is destroyed and its buffer
  // goes back to the pool for the next attach.
  DDS_AsyncWaitSet_removeConditionInfo(self, info);
  info->~DDS_AsyncWaitSetConditionInfo();
  REDAFastBufferPool_returnBuffer(self->_conditionInfoPool, info);
  storeResult(task, DDS_RETCODE_OK, METHOD);
  return 0;
}
