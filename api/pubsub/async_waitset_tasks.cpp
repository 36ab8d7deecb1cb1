// Requests of the asynchronous wait set: task records, submission, the execution passes of the
// pool threads with their barrier, completion, and the completion tokens the set lends.
//
// A request runs once on every pool thread and completes with the last execution. A thread
// takes requests only while it leads (or when it starts, before it first leads) and runs what
// it took before it gives up the lead, then meets the others at the barrier once per request,
// so a request's effect never overlaps a handler. A pool thread that ends on a failure is
// retired: its executions of every listed request count as done and the barrier is re-formed
// for the threads left, so that no request waits for it.
#include <new>

#include "api/base/api_log.h"
#include "api/base/async_waitset_globals.h"
#include "api/pubsub/async_waitset.h"
#include "api/pubsub/wait_set.h"
#include "containers/buffer_pool.h"
#include "containers/worker.h"
#include "platform/barrier.h"
#include "platform/heap.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_ASYNC_WAITSET;

// Guards the two dead lock messages below, which go straight to QEXLog_printf because they carry a
// thread id and two levels. The relaxed load is enough for a filter that orders no other data.
bool errorLevel() { return (DDSLog_g_module.instrumentationMask.load(std::memory_order_relaxed) & 0x1) != 0; }

// Tells the set's own four request bodies from an application's. Two things hang on the answer:
// submitTaskI hands an internal body the task record instead of the submitter's data, and
// notifyTaskExecutedI decides whether the token's result is set there. A new internal body must be
// added here as well.
bool internalBody(int (*execute)(void *)) {
  return execute == &DDS_AsyncWaitSetTask_start || execute == &DDS_AsyncWaitSetTask_stop ||
         execute == &DDS_AsyncWaitSetTask_attachCondition || execute == &DDS_AsyncWaitSetTask_detachCondition;
}

// A pool thread of another set whose level is not lower than self's, which must not take self's
// locks; null when the calling thread may.
DDS_AsyncWaitSetThread *lockOrderRisk(DDS_AsyncWaitSet *self) {
  DDS_AsyncWaitSetThread *current = DDS_AsyncWaitSet_currentThreadI(self);
  // A thread outside any pool, or one of self's own pool, carries no ordering risk at this point;
  // waiting from self's own pool is refused separately in waitForTaskExecutedI.
  if (current == nullptr || current->_owner == self || current->_owner == nullptr) return nullptr;
  // Locks may only be taken towards a strictly higher level. A thread of a level 2 set may enter a
  // level 3 set, but is refused by one of level 2 or 1, so two sets can never wait for each other
  // in a circle.
  return current->_owner->_property.level >= self->_property.level ? current : nullptr;
}

// Must be called inside the critical area with a token that is not yet in the free list, since it
// both links the token and lowers the loan count. Clearing _abandoned here keeps the mark of one
// loan from reaching the next borrower.
void appendFreeToken(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetCompletionToken *token) {
  token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
  token->_abandoned = DDS_BOOLEAN_FALSE;
  REDAInlineList_addNodeToBackEA(&self->_freeTokenList, &token->_node.node);
  --self->_loanedTokenCount;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Submission

DDS_ReturnCode_t DDS_AsyncWaitSet_submit_task(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                              void *task_argument,
                                              DDS_AsyncWaitSetCompletionToken *completion_token) {
  // The token argument selects one of three behaviours: IMPLICIT borrows a token and blocks until
  // the request is done, NIL submits without any completion notice, and a real token is left to
  // the caller to wait on.
  static const char *const METHOD = "DDS_AsyncWaitSet_submit_task";
  // These macros take the condition that is wrong, not the one that must hold: the last argument
  // runs when the test is true.
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, task == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, task->execute == nullptr, "task", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, completion_token == nullptr, "completion_token",
                        return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  DDS_AsyncWaitSetCompletionToken *token = completion_token;
  DDS_AsyncWaitSetCompletionToken *loaned = nullptr;
  if (completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT) {
    // The loan enters the critical area a second time on the same thread, so that area has to be
    // reentrant.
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
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_submitTaskI(self, task, task_argument, token);
  if (result != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_AsyncWaitSet_submitTaskI");
    // Nothing was queued with the lent token: it goes back at once.
    if (loaned != nullptr) DDS_AsyncWaitSet_returnLoanedCompletionToken(self, loaned);
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    return result;
  }
  // The area is left before the implicit wait because pool threads need it to take the request and
  // to report its execution; waiting inside it would block the completion being waited for.
  if (!DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  if (loaned != nullptr) return DDS_AsyncWaitSet_waitImplicitTokenI(self, loaned, METHOD);
  return DDS_RETCODE_OK;
}

// The borrowed token must go back to the free list exactly once. Either this method returns it,
// or, when the wait fails while the request is still pending, the completion does so on seeing
// _abandoned.
DDS_ReturnCode_t DDS_AsyncWaitSet_waitImplicitTokenI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetCompletionToken *token,
                                                     const char *method) {
  const DDS_ReturnCode_t result = DDS_AsyncWaitSetCompletionToken_wait(token, &DDS_DURATION_INFINITE);
  if (result != DDS_RETCODE_OK) DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "wait for request completion");
  // State and mark are handled in one stay inside the critical area, so a completion cannot slip
  // in between the test for pending and the setting of _abandoned.
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, method)) return DDS_RETCODE_ERROR;
  if (token->_state == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING) {
    // Nobody waits any more: the request's completion gives the token back.
    token->_abandoned = DDS_BOOLEAN_TRUE;
  } else if (DDS_AsyncWaitSet_returnLoanedCompletionToken(self, token) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, method, &QEX_LOG_ANY_FAILURE_s, "return loaned token");
  }
  DDS_AsyncWaitSet_leaveCriticalAreaI(self, method);
  return result;
}

// Runs inside the caller's critical area. With a running pool it queues the request and returns at
// once; without one it executes the request here to the end. A refusal leaves nothing queued.
DDS_ReturnCode_t DDS_AsyncWaitSet_submitTaskI(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                              void *taskArgument, DDS_AsyncWaitSetCompletionToken *token) {
  static const char *const METHOD = "DDS_AsyncWaitSet_submitTaskI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  // Holds from the queueing of a stop until that stop completes. This keeps the stop the last
  // entry of the task list, which executeInternalTasks checks.
  if (self->_stopping) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "cannot accept more completion tokens while the thread is stopping");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_AsyncWaitSetThread *risk = lockOrderRisk(self)) {
    if (errorLevel()) {
      QEXLog_printf("%s: tid %u dead lock risk: cannot enter WSCT of level %d from WSCT of level %d\n", METHOD,
                    static_cast<unsigned>(risk->_threadId.load(std::memory_order_relaxed)),
                    static_cast<int>(self->_property.level), static_cast<int>(risk->_owner->_property.level));
    }
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (token != nullptr) {
    if (token->_owner != self) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "completion token does not belong to this AWS");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
    // Only the validity of the transition is used here. The token becomes pending further down,
    // once its handler has been reset, so a failing reset leaves it idle and usable.
    if (DDS_AsyncWaitSetCompletionToken_transitionI(token->_state, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_SUBMIT) ==
        DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID) {
      if (token->_state == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "completion token currently in use");
      }
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "invalid completion token state");
      return DDS_RETCODE_PRECONDITION_NOT_MET;
    }
    token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
    // Starts as a failure so that a request whose body never stores a result is not mistaken for a
    // success.
    token->_result = DDS_RETCODE_ERROR;
    // Clears what an earlier request may have signalled; otherwise the next wait could return
    // before this request has run.
    const DDS_ReturnCode_t reset = token->_handler.reset(token->_handler.handler_data);
    if (reset != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "reset event completion token handler");
      return reset;
    }
    token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING;
  }
  // Nothing queued leaves the token as idle as it was: it can be given back or used again.
  auto refuse = [token](DDS_ReturnCode_t result) {
    if (token != nullptr) token->_state = DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE;
    return result;
  };
  DDS_AsyncWaitSetTaskInfo *info = DDS_AsyncWaitSet_getTaskInfo(self, task, taskArgument, token);
  if (info == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "internal task information");
    return refuse(DDS_RETCODE_ERROR);
  }
  // An internal body receives the record itself, which gives it the owner, the argument and the
  // token. This replaces the task_data copied by getTaskInfo.
  if (internalBody(task->execute)) info->_taskData = info;
  const DDS_Long size = self->_property.thread_pool_size;
  if (self->_started.load(std::memory_order_relaxed) && DDS_AsyncWaitSet_liveThreadCountI(self) > 0) {
    // Only the first outstanding request swaps the wait set's property; later ones find it in
    // place. notifyTaskExecutedI restores the configured property when the count is back at zero.
    if (DDS_CountingCondition_get_count(self->_requestCondition) == 0) {
      const DDS_WaitSetProperty_t wakeAtOnce{};
      const DDS_ReturnCode_t set = DDS_WaitSet_set_property(self->_waitSet, &wakeAtOnce);
      if (set != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set WaitSet property");
        DDS_AsyncWaitSet_returnTaskInfo(self, info);
        return refuse(set);
      }
    }
    // The threads that ended on a failure have done their share already.
    for (DDS_Long i = 0; i < size; ++i) {
      if (!self->_threads[i]._retired) continue;
      info->_threadNodes[i]._state = DDS_ASYNC_WAITSET_TASK_SLOT_DONE;
      ++info->_executionCount;
      ++info->_notificationCount;
    }
    REDAInlineList_addNodeToBackEA(&self->_taskList, &info->_node);
    // The condition's count follows the number of listed requests: one up here, one down when a
    // listed record completes. It stays raised until every thread has had its turn, not just the
    // first.
    const DDS_ReturnCode_t raised = DDS_CountingCondition_increment(self->_requestCondition, 1);
    if (raised != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "trigger internal request condition");
      // Unlink before freeing, or the task list would keep a pointer into a buffer that went back
      // to the pool.
      REDAInlineList_removeNodeEA(&self->_taskList, &info->_node);
      DDS_AsyncWaitSet_returnTaskInfo(self, info);
      return refuse(raised);
    }
    self->_stopping = task->execute == &DDS_AsyncWaitSetTask_stop ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    return DDS_RETCODE_OK;
  }
  // No pool runs: the caller plays every pool thread in turn.
  for (DDS_Long i = 0; i < size; ++i) {
    ++info->_executionCount;
    info->_execute(info->_taskData);
    const DDS_ReturnCode_t notified = DDS_AsyncWaitSet_notifyTaskExecutedI(self, info);
    if (notified != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify request processed");
      return notified;
    }
  }
  return DDS_RETCODE_OK;
}

// Builds a record from a pool buffer plus a heap array with one slot per pool thread, indexed by
// the thread's _index. Either both parts exist on return or neither does.
DDS_AsyncWaitSetTaskInfo *DDS_AsyncWaitSet_getTaskInfo(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                                       void *taskArgument, DDS_AsyncWaitSetCompletionToken *token) {
  static const char *const METHOD = "DDS_AsyncWaitSet_getTaskInfo";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, METHOD, task == ((void *)0), return nullptr);
  void *buffer = REDAFastBufferPool_getBuffer(self->_taskInfoPool);
  if (buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "task info");
    return nullptr;
  }
  auto *info = new (buffer) DDS_AsyncWaitSetTaskInfo();
  REDAInlineListNode_init(&info->_node);
  info->_owner = self;
  info->_taskData = task->task_data;
  info->_execute = task->execute;
  info->_taskArgument = taskArgument;
  // _executionCount counts turns taken and _notificationCount turns finished. Completion depends
  // on the second, so a record stays alive while a thread is still inside the body.
  info->_executionCount = 0;
  info->_notificationCount = 0;
  info->_token = token;
  const DDS_Long size = self->_property.thread_pool_size;
  DDS_AsyncWaitSetTaskNode *nodes = nullptr;
  if (QEXOsapiHeap_allocateArray(&nodes, static_cast<size_t>(size), "struct REDAInlineListUserDataNode") == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "task thread nodes");
    // The object was made by placement new in pool memory, so it is destroyed by hand and its
    // buffer returned, never deleted.
    info->~DDS_AsyncWaitSetTaskInfo();
    REDAFastBufferPool_returnBuffer(self->_taskInfoPool, buffer);
    return nullptr;
  }
  for (DDS_Long i = 0; i < size; ++i) {
    DDS_AsyncWaitSetTaskNode *node = new (&nodes[i]) DDS_AsyncWaitSetTaskNode();
    // Each slot has its own list node, so several threads can hold the same request in their run
    // lists at once, while info->_node keeps it in the set's task list. userData leads from the
    // slot back to the record.
    REDAInlineListNode_init(&node->_userNode.node);
    node->_userNode.userData = info;
    node->_state = DDS_ASYNC_WAITSET_TASK_SLOT_UNTAKEN;
    node->_rank = 0;
  }
  info->_threadNodes = nodes;
  return info;
}

// The record must be out of the task list by now. Its slots are freed too, so pointers to them are
// dead after this call. A null record is ignored.
void DDS_AsyncWaitSet_returnTaskInfo(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo) {
  DDSLog_precondition(SUB, "DDS_AsyncWaitSet_returnTaskInfo", self == ((void *)0), return);
  if (taskInfo == nullptr) return;
  QEXOsapiHeap_freeArray(taskInfo->_threadNodes);
  taskInfo->_threadNodes = nullptr;
  taskInfo->~DDS_AsyncWaitSetTaskInfo();
  REDAFastBufferPool_returnBuffer(self->_taskInfoPool, taskInfo);
}

// ---------------------------------------------------------------------------------------------
// Execution passes

DDS_ReturnCode_t DDS_AsyncWaitSet_executeInternalTasks(DDS_AsyncWaitSet *self, DDS_Boolean *stop,
                                                       DDS_AsyncWaitSetThread *thread) {
  // One pass of a pool thread: collect its untaken requests, run them, hand over the lead, meet
  // the others at the barrier and take the lead again. On an error the pass ends early, leaving
  // unfinished slots TAKEN; retireThreadI counts such slots as done.
  static const char *const METHOD = "DDS_AsyncWaitSet_executeInternalTasks";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  *stop = DDS_BOOLEAN_FALSE;
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  if (self->_abortingStart) {
    // The start that created this thread failed: it ends without taking part.
    *stop = DDS_BOOLEAN_TRUE;
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    return DDS_RETCODE_OK;
  }
  // Requests are collected inside the critical area but run outside it, so a body does not block
  // submissions or the other threads' reports. The list lives on the stack and links nodes owned
  // by the records.
  REDAInlineList runList;
  REDAInlineList_init(&runList);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->_taskList); n != nullptr; n = n->next) {
    auto *info = reinterpret_cast<DDS_AsyncWaitSetTaskInfo *>(n);
    DDS_AsyncWaitSetTaskNode *slot = &info->_threadNodes[thread->_index];
    // A request stays listed until all threads have finished it, so a thread that leads again
    // meets requests it has already run and must pass over them.
    if (slot->_state != DDS_ASYNC_WAITSET_TASK_SLOT_UNTAKEN) continue;
    slot->_state = DDS_ASYNC_WAITSET_TASK_SLOT_TAKEN;
    // The rank is this thread's place in the order of taking: the first to take gets 1, the next
    // 2. Turns counted for retired threads come first, so with one retired the first taker gets 2.
    slot->_rank = ++info->_executionCount;
    REDAInlineList_addNodeToBackEA(&runList, &slot->_userNode.node);
  }
  if (!DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD)) {
    REDAInlineList_removeAllNodesEA(&runList);
    return DDS_RETCODE_ERROR;
  }
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&runList)) {
    auto *slot = reinterpret_cast<DDS_AsyncWaitSetTaskNode *>(n);
    auto *info = static_cast<DDS_AsyncWaitSetTaskInfo *>(slot->_userNode.userData);
    // Unlink before running: the notification below may free the slot, and the list must not lead
    // through it then.
    REDAInlineList_removeNodeEA(&runList, n);
    // Counts the barrier meetings this thread owes, one for each request it runs.
    ++thread->_taskCount;
    const bool isStop = info->_execute == &DDS_AsyncWaitSetTask_stop;
    info->_execute(info->_taskData);
    DDS_ReturnCode_t result = DDS_RETCODE_OK;
    if (isStop) {
      *stop = DDS_BOOLEAN_TRUE;
      REDAInlineListNode *userNode = REDAInlineList_getFirst(&runList);
      // Nothing may follow a stop in the run list, since submissions are refused once one is
      // queued. A leftover request turns the pass into an error.
      DDSLog_precondition(SUB, METHOD, userNode != ((void *)0), result = DDS_RETCODE_ERROR);
    }
    if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) {
      REDAInlineList_removeAllNodesEA(&runList);
      return DDS_RETCODE_ERROR;
    }
    // Must come before the notification, which frees the slot array when this was the last
    // execution.
    slot->_state = DDS_ASYNC_WAITSET_TASK_SLOT_DONE;
    const DDS_ReturnCode_t notified = DDS_AsyncWaitSet_notifyTaskExecutedI(self, info);
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    if (notified != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify request processed");
      result = notified;
    }
    if (result != DDS_RETCODE_OK) {
      REDAInlineList_removeAllNodesEA(&runList);
      return result;
    }
  }
  // A thread that ran the stop leaves without promoting a leader or meeting the barrier; the
  // caller learns of it through *stop.
  if (*stop) return DDS_RETCODE_OK;
  // The lead has to go before the barrier wait. The others can take the same requests only while
  // leading, so keeping it would leave them unable to reach the barrier and this thread waiting
  // forever.
  if (!DDS_AsyncWaitSet_promoteNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "promote new leader");
    return DDS_RETCODE_ERROR;
  }
  // One wait per request keeps threads in step even when they took requests in different batches.
  // If one thread takes A and B together it waits twice; another that takes A now and B in its
  // next pass waits once in each, and the two still meet twice.
  if (!DDS_AsyncWaitSet_waitForThreads(self, thread->_taskCount)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "wait for threads");
    return DDS_RETCODE_ERROR;
  }
  thread->_taskCount = 0;
  if (!DDS_AsyncWaitSet_becomeNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "become leader");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// A count of zero passes straight through, and so does a set without a barrier, which has no one
// to meet.
DDS_Boolean DDS_AsyncWaitSet_waitForThreads(DDS_AsyncWaitSet *self, DDS_Long count) {
  static const char *const METHOD = "DDS_AsyncWaitSet_waitForThreads";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (self->_barrier == nullptr) return DDS_BOOLEAN_TRUE;
  for (DDS_Long i = 0; i < count; ++i) {
    if (i == 0) {
      DDS_AsyncWaitSetThread *thread = DDS_AsyncWaitSet_currentThreadI(self);
      // The trace gets the calling thread only if it belongs to this set, and is written once, not
      // for each wait.
      DDS_AsyncWaitSet_traceI(thread != nullptr && thread->_owner == self ? thread : nullptr, "waiting for thread pool");
    }
    if (QEXOsapiBarrier_wait(self->_barrier) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "barrier wait");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Call inside the critical area, as it changes slots, counts and the task list. The _retired test
// makes a second call harmless, so a thread is never counted twice.
void DDS_AsyncWaitSet_retireThreadI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetThread *thread) {
  static const char *const METHOD = "DDS_AsyncWaitSet_retireThreadI";
  if (thread->_retired) return;
  thread->_retired = DDS_BOOLEAN_TRUE;
  ++self->_retiredThreadCount;
  REDAInlineListNode *n = REDAInlineList_getFirst(&self->_taskList);
  while (n != nullptr) {
    REDAInlineListNode *next = n->next;  // the completion below may unlist n
    auto *info = reinterpret_cast<DDS_AsyncWaitSetTaskInfo *>(n);
    DDS_AsyncWaitSetTaskNode *slot = &info->_threadNodes[thread->_index];
    if (slot->_state != DDS_ASYNC_WAITSET_TASK_SLOT_DONE) {
      // A TAKEN slot was already counted when the thread took it; only an UNTAKEN one is missing
      // from _executionCount.
      if (slot->_state == DDS_ASYNC_WAITSET_TASK_SLOT_UNTAKEN) ++info->_executionCount;
      slot->_state = DDS_ASYNC_WAITSET_TASK_SLOT_DONE;
      // May be the completing notification: in a pool of 4 where three threads have finished, this
      // raises the count from 3 to 4, frees the record and notifies its token.
      if (DDS_AsyncWaitSet_notifyTaskExecutedI(self, info) != DDS_RETCODE_OK) {
        DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "notify request processed");
      }
    }
    n = next;
  }
  const DDS_Long live = DDS_AsyncWaitSet_liveThreadCountI(self);
  // Threads already waiting would otherwise expect the ended one: after one of 4 retires, 3
  // arrivals must be enough. With no thread left there is nobody to release, and the size is left
  // alone.
  if (self->_barrier != nullptr && live > 0 &&
      QEXOsapiBarrier_modifySize(self->_barrier, live) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "re-form barrier");
  }
  // If the ending thread held the lead, no other thread could take requests until it is passed on.
  if (!DDS_AsyncWaitSet_promoteNewLeader(self, thread)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "promote new leader");
  }
}

// ---------------------------------------------------------------------------------------------
// Completion

DDS_ReturnCode_t DDS_AsyncWaitSet_notify_task_executed(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo) {
  // Entry for callers outside the critical area. The record may be freed by this call, so the
  // caller must not use it afterwards.
  static const char *const METHOD = "DDS_AsyncWaitSet_notify_task_executed";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, taskInfo == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  const DDS_ReturnCode_t result = DDS_AsyncWaitSet_notifyTaskExecutedI(self, taskInfo);
  if (!DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  return result;
}

// Counts one finished turn; the call that reaches the pool size completes the request. It must run
// inside the critical area. Completion unlists and frees the record, settles the set's state,
// lowers the request condition, and only then deals with the token.
DDS_ReturnCode_t DDS_AsyncWaitSet_notifyTaskExecutedI(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetTaskInfo *taskInfo) {
  static const char *const METHOD = "DDS_AsyncWaitSet_notifyTaskExecutedI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, taskInfo == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  ++taskInfo->_notificationCount;
  if (taskInfo->_notificationCount < self->_property.thread_pool_size) return DDS_RETCODE_OK;
  // A request the submitter ran itself was never listed and never raised the condition, so both
  // the unlinking and the decrement below depend on this flag.
  const bool listed = REDAInlineList_isNodeInList(&self->_taskList, &taskInfo->_node) != 0;
  if (listed) REDAInlineList_removeNodeEA(&self->_taskList, &taskInfo->_node);
  // Going past the pool size means a turn was reported twice, such as a count of 5 in a pool of 4.
  DDSLog_precondition(SUB, METHOD, taskInfo->_notificationCount != self->_property.thread_pool_size,
                      return DDS_RETCODE_ERROR);
  // Everything needed later is copied out first, because returnTaskInfo frees the record below.
  DDS_AsyncWaitSetCompletionToken *token = taskInfo->_token;
  const bool isStop = taskInfo->_execute == &DDS_AsyncWaitSetTask_stop;
  const bool isStart = taskInfo->_execute == &DDS_AsyncWaitSetTask_start;
  // An application's task has no result of its own: having run on every thread is its success.
  const bool isApplicationTask = !internalBody(taskInfo->_execute);
  DDS_AsyncWaitSet_returnTaskInfo(self, taskInfo);
  // A start or a stop is done once every thread has had its turn, also when one of them had
  // ended and its turn was counted for it.
  if (isStop) {
    self->_started.store(DDS_BOOLEAN_FALSE, std::memory_order_release);
    self->_stopping = DDS_BOOLEAN_FALSE;
  }
  // Attach and detach are left out: their token keeps the result it holds by now, so a failed
  // attach is not turned into a success.
  if ((isStop || isStart || isApplicationTask) && token != nullptr) token->_result = DDS_RETCODE_OK;
  // A failure here must not keep the token's waiter waiting: it is logged and the token is
  // notified all the same.
  if (listed) {
    if (DDS_CountingCondition_decrement(self->_requestCondition, 1) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "reset internal request condition");
    } else if (DDS_CountingCondition_get_count(self->_requestCondition) == 0 &&
               DDS_WaitSet_set_property(self->_waitSet, &self->_property.waitset_property) != DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "set WaitSet property");
    }
  }
  if (token == nullptr) return DDS_RETCODE_OK;
  const DDS_UnsignedLong next =
      DDS_AsyncWaitSetCompletionToken_transitionI(token->_state, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_EXECUTED);
  if (next == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "invalid event completion token state");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // The waiter gave up on this token, so there is nobody to notify. It goes to the free list here,
  // which settles the loan that waitImplicitTokenI left open.
  if (token->_abandoned) {
    appendFreeToken(self, token);
    return DDS_RETCODE_OK;
  }
  // The new state is stored before the handler wakes the waiter.
  token->_state = next;
  return token->_handler.notify(token->_handler.handler_data);
}

// ---------------------------------------------------------------------------------------------
// Completion tokens

DDS_AsyncWaitSetCompletionToken *DDS_AsyncWaitSet_create_completion_token(DDS_AsyncWaitSet *self) {
  // The token counts as loaned until delete_completion_token is called on it.
  static const char *const METHOD = "DDS_AsyncWaitSet_create_completion_token";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDS_AsyncWaitSetCompletionToken *token = DDS_AsyncWaitSet_loanCompletionToken(self);
  if (token == nullptr) DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "loan completion token");
  return token;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_delete_completion_token(DDS_AsyncWaitSet *self,
                                                          DDS_AsyncWaitSetCompletionToken *completion_token) {
  static const char *const METHOD = "DDS_AsyncWaitSet_delete_completion_token";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, completion_token == nullptr, "completion_token",
                        return DDS_RETCODE_BAD_PARAMETER);
  // These two values are markers, not lent objects, so there is nothing to give back and they must
  // not be dereferenced.
  if (completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT ||
      completion_token == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL) {
    return DDS_RETCODE_OK;
  }
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  // Giving the token back first reuses the checks for a foreign owner and a pending request, and
  // corrects the loan count. It leaves the token in the free list, from which it is then taken so
  // that no later loan finds deleted memory.
  if (DDS_AsyncWaitSet_returnLoanedCompletionToken(self, completion_token) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "return loaned completion");
    DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  REDAInlineList_removeNodeEA(&self->_freeTokenList, &completion_token->_node.node);
  // The cast is valid only while _base sits at the start of the semaphore token, since
  // loanCompletionToken hands out the address of that member.
  DDS_SemaphoreAsyncWaitSetCompletionToken_delete(
      reinterpret_cast<DDS_SemaphoreAsyncWaitSetCompletionToken *>(completion_token));
  if (!DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  return DDS_RETCODE_OK;
}

// Reuses the token that has been free the longest and creates a new one only when the free list is
// empty. Null means that the area could not be entered or that creation failed.
DDS_AsyncWaitSetCompletionToken *DDS_AsyncWaitSet_loanCompletionToken(DDS_AsyncWaitSet *self) {
  static const char *const METHOD = "DDS_AsyncWaitSet_loanCompletionToken";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return nullptr);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return nullptr;
  DDS_AsyncWaitSetCompletionToken *token = nullptr;
  if (REDAInlineListNode *node = REDAInlineList_getFirst(&self->_freeTokenList)) {
    REDAInlineList_removeNodeEA(&self->_freeTokenList, node);
    token = static_cast<DDS_AsyncWaitSetCompletionToken *>(reinterpret_cast<DDS_AsyncWaitSetUserDataNode *>(node)->userData);
  } else {
    DDS_SemaphoreAsyncWaitSetCompletionToken *created = DDS_SemaphoreAsyncWaitSetCompletionToken_new(self);
    if (created == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "DDS_AsyncWaitSetCompletionToken");
    } else {
      token = &created->_base;
    }
  }
  // Matches the decrement in appendFreeToken; a failed creation is not counted.
  if (token != nullptr) ++self->_loanedTokenCount;
  DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
  return token;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_returnLoanedCompletionToken(DDS_AsyncWaitSet *self,
                                                              DDS_AsyncWaitSetCompletionToken *completionToken) {
  // Returning a token that is already in the free list succeeds without effect, so the loan count
  // drops only once per loan.
  static const char *const METHOD = "DDS_AsyncWaitSet_returnLoanedCompletionToken";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, completionToken == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  if (completionToken->_owner != self) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "the specified completion token was not loaned from this AsyncWaitSet");
    result = DDS_RETCODE_PRECONDITION_NOT_MET;
  } else if (completionToken->_state == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_PENDING) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s,
                 "completion token cannot be returned for reuse or deletion.\nIt is associated with a task pending "
                 "processing.");
    result = DDS_RETCODE_PRECONDITION_NOT_MET;
  } else if (!REDAInlineList_isNodeInList(&self->_freeTokenList, &completionToken->_node.node)) {
    // A token given back is idle again, so that the next loan can submit with it.
    appendFreeToken(self, completionToken);
  }
  DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD);
  return result;
}

DDS_ReturnCode_t DDS_AsyncWaitSet_waitForTaskExecutedI(DDS_AsyncWaitSet *self,
                                                       DDS_AsyncWaitSetCompletionToken *completionToken,
                                                       const DDS_Duration_t *max_wait) {
  // Expects the critical area to be held, leaves it for the blocking part and normally returns
  // inside it again. The checks before that part refuse a wait without blocking.
  static const char *const METHOD = "DDS_AsyncWaitSet_waitForTaskExecutedI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, completionToken->_owner == ((void *)0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, completionToken->_owner != self, return DDS_RETCODE_BAD_PARAMETER);
  DDS_AsyncWaitSetThread *current = DDS_AsyncWaitSet_currentThreadI(self);
  // The request needs a turn from every live pool thread, this one included, so a thread waiting
  // on its own set would wait for itself.
  if (current != nullptr && current->_owner == self) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "waiting for request processed is not allowed within the same thread");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  if (DDS_AsyncWaitSetThread *risk = lockOrderRisk(self)) {
    if (errorLevel()) {
      QEXLog_printf("%s: tid %u dead lock risk: cannot enter AWS of level %d from AWS of level %d\n", METHOD,
                    static_cast<unsigned>(risk->_threadId.load(std::memory_order_relaxed)),
                    static_cast<int>(self->_property.level), static_cast<int>(risk->_owner->_property.level));
    }
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // One waiter at a time: _waiting is a single flag that the first waiter to return clears.
  if (completionToken->_waiting) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "there is already a thread waiting on this completion token");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  const DDS_UnsignedLong target = DDS_AsyncWaitSetCompletionToken_transitionI(
      completionToken->_state, DDS_ASYNC_WAITSET_COMPLETION_TOKEN_EVENT_WAIT);
  if (target == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_INVALID) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "invalid event completion token state");
    return DDS_RETCODE_PRECONDITION_NOT_MET;
  }
  // An idle token has no request behind it, so there is nothing to wait for and the call succeeds
  // at once.
  if (completionToken->_state == DDS_ASYNC_WAITSET_COMPLETION_TOKEN_STATE_IDLE) {
    completionToken->_result = DDS_RETCODE_OK;
    return DDS_RETCODE_OK;
  }
  // Set before the area is left, so that a second waiter arriving during the wait is refused.
  completionToken->_waiting = DDS_BOOLEAN_TRUE;
  // Pool threads must be able to enter the area to report their executions, or the wait could not
  // end.
  if (!DDS_AsyncWaitSet_leaveCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  QEXNtpTime timeout{};
  DDS_Duration_to_ntp_time(max_wait, &timeout);
  const DDS_ReturnCode_t result =
      completionToken->_handler.wait(completionToken->_handler.handler_data, completionToken, &timeout);
  if (!DDS_AsyncWaitSet_enterCriticalAreaI(self, METHOD)) return DDS_RETCODE_ERROR;
  completionToken->_waiting = DDS_BOOLEAN_FALSE;
  // After a timeout or failure the state stays as the completion left it. A token that is still
  // pending can be waited on again, and waitImplicitTokenI relies on seeing that state to mark it
  // abandoned.
  if (result == DDS_RETCODE_OK) completionToken->_state = target;
  return result;
}
