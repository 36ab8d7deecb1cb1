/*
 * Connects conditions to the wait sets that block on them: a thread waits on a wait set until
 * enough of its conditions fire or time runs out. Each attachment is stored twice, as a
 * WaitSetNode in the condition's list and a ConditionNode in the wait set's list, and each list is
 * changed under its owner's exclusive area. Code that needs both areas enters the condition's
 * first and the wait set's second. A trigger change walks the condition's list, updates the
 * counters of each wait set found there and may give its semaphore. A successful wait returns with
 * the wait set's area still held, so the caller can iterate the conditions and must then call
 * PRESWaitSet_end_wait.
 */
#include "presentation/conditions/condition.h"

#include <chrono>
#include <new>
#include <thread>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t COND = PRESLog_SUBMODULE_CONDITION;
constexpr uint32_t WS = PRESLog_SUBMODULE_WAITSET;

// Enters or leaves an area, logging "!take semaphore" / "!give semaphore" on failure.
bool enterArea(REDAWorker *worker, REDAExclusiveArea *ea, uint32_t sub, const char *method) {
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(sub, method, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return false;
  }
  return true;
}

bool leaveArea(REDAWorker *worker, REDAExclusiveArea *ea, uint32_t sub, const char *method) {
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(sub, method, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return false;
  }
  return true;
}

// The same with "!enter worker (%s)'s exclusive area" and a text naming the area.
bool enterNamedArea(REDAWorker *worker, REDAExclusiveArea *ea, const char *what, const char *method) {
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(WS, method, &REDA_LOG_WORKER_ENTER_EA_FAILURE_s, what);
    return false;
  }
  return true;
}

bool leaveNamedArea(REDAWorker *worker, REDAExclusiveArea *ea, const char *what, const char *method) {
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, ea)) {
    PRES_logError(WS, method, &REDA_LOG_WORKER_LEAVE_EA_FAILURE_s, what);
    return false;
  }
  return true;
}

ConditionNode *firstConditionNode(const PRESWaitSet *ws) {
  // The cast relies on _node being at the very start of ConditionNode, so that a pointer to the
  // list link is also a pointer to the record. WaitSetNode is cast the same way, and moving _node
  // in either type breaks every list walk here.
  return reinterpret_cast<ConditionNode *>(REDAInlineList_getFirst(&ws->_conditionNodeList));
}

ConditionNode *nextConditionNode(const ConditionNode *node) {
  return reinterpret_cast<ConditionNode *>(node->_node.next);
}

// Linear search that gives null when the condition is not attached. Callers hold the wait set's
// area, and the result is only good while they stay in it, because a detach frees the node.
ConditionNode *findConditionNode(const PRESWaitSet *ws, const PRESCondition *condition) {
  for (ConditionNode *n = firstConditionNode(ws); n != nullptr; n = nextConditionNode(n)) {
    if (n->_presConditionPtr == condition) {
      return n;
    }
  }
  return nullptr;
}

// The mirror of findConditionNode, searching from the condition's side. Callers hold the
// condition's area.
WaitSetNode *findWaitSetNode(const PRESCondition *condition, const PRESWaitSet *ws) {
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&condition->_waitSetNodeList); n != nullptr; n = n->next) {
    WaitSetNode *w = reinterpret_cast<WaitSetNode *>(n);
    if (w->_presWaitSetPtr == ws) {
      return w;
    }
  }
  return nullptr;
}

// Gives the semaphore when enough trigger events reached a waiter that asked to be woken (under
// the wait set's area).
void wakeIfDue(PRESWaitSet *ws) {
  // With _maxEventCount 3, the first two events leave the waiter asleep and the third gives the
  // semaphore. Clearing _wakeupRequested then keeps a fourth event from giving it again during the
  // same wait. A maximum of 1 or less is met by the first event.
  if (ws->_eventCount >= ws->_maxEventCount && ws->_isWaiting && ws->_wakeupRequested) {
    QEXOsapiSemaphore_give(ws->_semaphore);
    ws->_wakeupRequested = 0;
  }
}

// The end of an attach or detach that passed the wait set's first check.
void finishPendingOperation(PRESWaitSet *ws, REDAWorker *worker, const char *method) {
  if (enterArea(worker, ws->_ea, WS, method)) {
    --ws->_pendingOperationCount;
    leaveArea(worker, ws->_ea, WS, method);
  }
}

// The start of one: refused once deletion has begun.
int32_t beginPendingOperation(PRESWaitSet *ws, REDAWorker *worker, const char *method) {
  if (!enterArea(worker, ws->_ea, WS, method)) {
    return PRES_RETCODE_ERROR;
  }
  // The flag is tested and the count raised in one stay in the area. Deletion clears the flag
  // under the same area, so it either refuses this operation or sees it counted and waits for it.
  if (!ws->_isEnabled) {
    leaveArea(worker, ws->_ea, WS, method);
    return PRES_RETCODE_NOT_ENABLED;
  }
  ++ws->_pendingOperationCount;
  if (!leaveArea(worker, ws->_ea, WS, method)) {
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

// Core times as nanoseconds and back (non-negative values).
int64_t toNanoseconds(const QEXNtpTime &t) {
  if (t.sec < 0) {
    return 0;
  }
  return static_cast<int64_t>(t.sec) * 1000000000LL +
         static_cast<int64_t>((static_cast<uint64_t>(t.frac) * 1000000000ULL) >> 32);
}

// A deadline that has already passed gives a negative count, which becomes a zero time here. Both
// conversions round down, so a round trip can lose a nanosecond: 1 ns becomes frac 4, which
// converts back to 0.
QEXNtpTime fromNanoseconds(int64_t ns) {
  if (ns < 0) {
    ns = 0;
  }
  QEXNtpTime t;
  t.sec = static_cast<int32_t>(ns / 1000000000LL);
  // The remainder is below 1000000000, so shifting it left by 32 still fits in 64 bits.
  t.frac = static_cast<uint32_t>((static_cast<uint64_t>(ns % 1000000000LL) << 32) / 1000000000ULL);
  return t;
}

// A timeout keeps its own code because PRESWaitSet_wait treats it as an ordinary outcome; whatever
// is neither success nor timeout becomes a plain error.
int32_t resultOfTake(QEXOsapiSemaphoreStatus status) {
  if (status == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    return PRES_RETCODE_OK;
  }
  return status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT ? PRES_RETCODE_TIMEOUT : PRES_RETCODE_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------
void PRESCondition_initialize(PRESCondition *self, void *userObject, int32_t isIndexCondition, REDAExclusiveArea *ea) {
  // Has to run before other calls on the condition, since they enter the area stored here and walk
  // the list set up here. Running it again on an attached condition would lose track of its
  // WaitSetNodes.
  PRES_precondition(COND, "PRESCondition_initialize", self == nullptr, "self == (0)", return);
  self->_triggerValue.store(0, std::memory_order_release);
  self->_isIndexCondition = isIndexCondition;
  REDAInlineList_init(&self->_waitSetNodeList);
  self->_ea = ea;
  self->_userObject = userObject;
}

int32_t PRESCondition_get_trigger_value(const PRESCondition *self, REDAWorker *worker) {
  PRES_precondition(COND, "PRESCondition_get_trigger_value", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return 0);
  // Read without entering the area, so the value may already have changed when the caller looks at
  // it. The worker is only checked for null.
  return self->_triggerValue.load(std::memory_order_acquire);
}

// Takes SET, RESET or SIGNAL as the value. SET and RESET update the stored trigger value if it
// differs, while SIGNAL leaves it alone. In each case every attached wait set is told, together
// with whether the value changed.
int PRESCondition_set_trigger_valueI(PRESCondition *self, int32_t value, REDAWorker *worker) {
  static const char *const METHOD = "PRESCondition_set_trigger_valueI";
  PRES_precondition(COND, METHOD, self == nullptr, "self == (0)", return PRES_RETCODE_ERROR);
  PRES_precondition(COND, METHOD, worker == nullptr, "worker == (0)", return PRES_RETCODE_ERROR);
  if (!enterArea(worker, self->_ea, COND, METHOD)) {
    return 0;
  }
  int32_t changed = 0;
  // A relaxed read is enough because the store below is made under this same area.
  const int32_t old = self->_triggerValue.load(std::memory_order_relaxed);
  if ((value == PRES_CONDITION_TRIGGER_SET && old != 1) || (value == PRES_CONDITION_TRIGGER_RESET && old != 0)) {
    changed = 1;
    // The value passed in is stored as it is, while readers compare with 1, so the SET constant
    // has to be 1 and the RESET constant 0.
    self->_triggerValue.store(value, std::memory_order_release);
  }
  // The condition's area stays held for the whole walk, so an attach or detach cannot unlink or
  // free a node midway. Each call enters the wait set's area inside it, which sets the lock order
  // for the rest of the code.
  for (REDAInlineListNode *n = REDAInlineList_getFirst(&self->_waitSetNodeList); n != nullptr; n = n->next) {
    PRESWaitSet_trigger_actionI(reinterpret_cast<WaitSetNode *>(n)->_presWaitSetPtr, self, value, changed, worker);
  }
  if (!leaveArea(worker, self->_ea, COND, METHOD)) {
    return 0;
  }
  return 1;
}

void *PRESCondition_get_user_object(const PRESCondition *self, REDAWorker *worker) {
  PRES_precondition(COND, "PRESCondition_get_user_object", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return nullptr);
  return self->_userObject;
}

// The pointer is kept as given and is not freed here. PRESWaitSet_get_next_condition hands it out
// to tell the caller which condition was found.
void PRESCondition_set_user_object(PRESCondition *self, void *userObject) {
  PRES_precondition(COND, "PRESCondition_set_user_object", self == nullptr, "self == (0)", return);
  self->_userObject = userObject;
}

int32_t PRESCondition_is_index_condition(const PRESCondition *self) {
  PRES_precondition(COND, "PRESCondition_is_index_condition", self == nullptr, "self == (0)", return 0);
  return self->_isIndexCondition;
}

// Detaches the condition from all its wait sets in one stay in its area. For each WaitSetNode the
// wait set drops its ConditionNode first, then this side unlinks and frees its own node.
int PRESCondition_detach(PRESCondition *self, REDAWorker *worker) {
  static const char *const METHOD = "PRESCondition_detach";
  PRES_precondition(COND, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return 0);
  if (!enterArea(worker, self->_ea, COND, METHOD)) {
    return 0;
  }
  REDAInlineListNode *n = REDAInlineList_getFirst(&self->_waitSetNodeList);
  while (n != nullptr) {
    // The next link is read first because the node is freed before the loop moves on.
    REDAInlineListNode *next = n->next;
    WaitSetNode *w = reinterpret_cast<WaitSetNode *>(n);
    PRESWaitSet_remove_condition(w->_presWaitSetPtr, self, worker);
    REDAInlineList_removeNodeEA(&self->_waitSetNodeList, n);
    QEXOsapiHeap_freeStructure(w);
    n = next;
  }
  if (!leaveArea(worker, self->_ea, COND, METHOD)) {
    return 0;
  }
  return 1;
}

// On success this returns with the condition's area held. PRESCondition_end_add_waitset must
// follow on every path, and PRESCondition_add_waitset or PRESCondition_remove_waitset may be
// called only in between. The remove pair works the same way.
int32_t PRESCondition_start_add_waitset(PRESCondition *self, PRESWaitSet *, REDAWorker *worker) {
  return enterArea(worker, self->_ea, COND, "PRESCondition_start_add_waitset") ? PRES_RETCODE_OK : PRES_RETCODE_ERROR;
}

int32_t PRESCondition_end_add_waitset(PRESCondition *self, PRESWaitSet *, REDAWorker *worker) {
  return leaveArea(worker, self->_ea, COND, "PRESCondition_end_add_waitset") ? PRES_RETCODE_OK : PRES_RETCODE_ERROR;
}

int32_t PRESCondition_start_remove_waitset(PRESCondition *self, PRESWaitSet *, REDAWorker *worker) {
  return enterArea(worker, self->_ea, COND, "PRESCondition_start_remove_waitset") ? PRES_RETCODE_OK
                                                                                   : PRES_RETCODE_ERROR;
}

int32_t PRESCondition_end_remove_waitset(PRESCondition *self, PRESWaitSet *, REDAWorker *worker) {
  return leaveArea(worker, self->_ea, COND, "PRESCondition_end_remove_waitset") ? PRES_RETCODE_OK
                                                                                 : PRES_RETCODE_ERROR;
}

// Enters no area itself: the caller already holds the condition's. It does not look for duplicates
// either, so PRESWaitSet_attach_condition searches the list before calling it.
int32_t PRESCondition_add_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *) {
  WaitSetNode *node = nullptr;
  if (QEXOsapiHeap_allocateStructure(&node, "struct WaitSetNode") == nullptr) {
    PRES_logError(COND, "PRESCondition_add_waitset", &QEX_LOG_CREATION_FAILURE_s, "WaitSetNode");
    return PRES_RETCODE_OUT_OF_RESOURCES;
  }
  REDAInlineListNode_init(&node->_node);
  node->_presWaitSetPtr = waitset;
  REDAInlineList_addNodeToFrontEA(&self->_waitSetNodeList, &node->_node);
  return PRES_RETCODE_OK;
}

// Also called with the condition's area held. The not-attached result lets
// PRESWaitSet_detach_condition stop before it touches the wait set's list.
int32_t PRESCondition_remove_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *) {
  WaitSetNode *node = findWaitSetNode(self, waitset);
  if (node == nullptr) {
    PRES_logWarning(COND, "PRESCondition_remove_waitset", &QEX_LOG_ANY_FAILURE_s, "waitset no condition");
    return PRES_RETCODE_CONDITION_NOT_ATTACHED;
  }
  REDAInlineList_removeNodeEA(&self->_waitSetNodeList, &node->_node);
  QEXOsapiHeap_freeStructure(node);
  return PRES_RETCODE_OK;
}

// ---------------------------------------------------------------------------------------------
// Wait sets
// ---------------------------------------------------------------------------------------------
PRESWaitSet *PRESWaitSet_new(int32_t maxEventCount, const QEXNtpTime *maxEventDelay, REDAExclusiveArea *ea,
                             REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_new";
  PRES_precondition(WS, METHOD, ea == nullptr || worker == nullptr, "ea == (0) || worker == (0)", return nullptr);
  void *memory = nullptr;
  if (QEXOsapiHeap_allocateStructure(reinterpret_cast<PRESWaitSet **>(&memory), "struct PRESWaitSet") == nullptr) {
    PRES_logError(WS, METHOD, &QEX_LOG_CREATION_FAILURE_s, "PRESWaitSet");
    return nullptr;
  }
  // Constructs the object in the raw heap block, so that fields not assigned below, such as the
  // counters and _isWaiting, start from the type's initial values instead of leftover memory.
  PRESWaitSet *me = new (memory) PRESWaitSet{};
  // A binary semaphore holds at most one pending give. That is why PRESWaitSet_wait needs a single
  // extra take to clear a late one.
  me->_semaphore = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_BINARY, nullptr);
  if (me->_semaphore == nullptr) {
    PRES_logError(WS, METHOD, &QEX_LOG_CREATION_FAILURE_s, "semaphore");
    QEXOsapiHeap_freeStructure(me);
    return nullptr;
  }
  REDAInlineList_init(&me->_conditionNodeList);
  me->_isEnabled = 1;
  me->_ea = ea;
  me->_maxEventCount = maxEventCount;
  me->_maxEventDelay = QEXNtpTime{0, 0};
  // The delay is kept only with a positive event count; otherwise it stays zero, which
  // PRESWaitSet_wait reads as no slicing.
  if (maxEventCount > 0 && maxEventDelay != nullptr) {
    me->_maxEventDelay = *maxEventDelay;
  }
  return me;
}

// Returns 0 and changes nothing while a wait is in progress, which includes the time between a
// successful wait and PRESWaitSet_end_wait, or when a deletion has already begun. Otherwise it
// disables the wait set, empties its list, waits for pending attaches and detaches, and frees the
// record.
int PRESWaitSet_delete(PRESWaitSet *self, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_delete";
  PRES_precondition(WS, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return 0);
  if (!enterArea(worker, self->_ea, WS, METHOD)) {
    return 0;
  }
  if (self->_isWaiting || !self->_isEnabled) {
    leaveArea(worker, self->_ea, WS, METHOD);
    return 0;
  }
  // Cleared before the list is emptied, so that no new node can be linked behind the loop:
  // beginPendingOperation and PRESWaitSet_add_condition both test this flag under the area.
  self->_isEnabled = 0;
  if (!leaveArea(worker, self->_ea, WS, METHOD)) {
    return 0;
  }
  // Take the nodes off one at a time from the head, under the area: an attach that passed its
  // first check before deletion began either linked its node already (and it is found here) or
  // sees the wait set disabled when it comes to link and takes its own node back; the record is
  // freed only once no such attach or detach is still under way.
  for (;;) {
    if (!enterArea(worker, self->_ea, WS, METHOD)) {
      return 0;
    }
    ConditionNode *node = firstConditionNode(self);
    if (node == nullptr) {
      const bool idle = self->_pendingOperationCount == 0;
      leaveArea(worker, self->_ea, WS, METHOD);
      if (idle) {
        break;
      }
      // An attach or detach is still counted. The area has been left so that
      // finishPendingOperation can enter it and bring the count down.
      std::this_thread::yield();
      continue;
    }
    // After the unlink, other threads can no longer reach this node through the list, so it can be
    // used and freed below outside the area. A detach racing with this finds no node and reports
    // the condition as not attached.
    REDAInlineList_removeNodeEA(&self->_conditionNodeList, &node->_node);
    if (node->_isTriggered) {
      --self->_triggeredCount;
    }
    // Left before the condition's area is entered. Triggers and attaches hold the condition's area
    // while entering this one, so taking the two in the opposite order could deadlock.
    leaveArea(worker, self->_ea, WS, METHOD);
    PRESCondition *condition = node->_presConditionPtr;
    if (PRESCondition_start_remove_waitset(condition, self, worker) == PRES_RETCODE_OK) {
      PRESCondition_remove_waitset(condition, self, worker);
      PRESCondition_end_remove_waitset(condition, self, worker);
    }
    QEXOsapiHeap_freeStructure(node);
  }
  QEXOsapiSemaphore_delete(self->_semaphore);
  self->_semaphore = nullptr;
  QEXOsapiHeap_freeStructure(self);
  return 1;
}

// Links a node for the condition (under the wait set's area).
void PRESWaitSet_addConditionNode(PRESWaitSet *ws, ConditionNode *node) {
  REDAInlineList_addNodeToFrontEA(&ws->_conditionNodeList, &node->_node);
  node->_isEnabled = 1;
  node->_isActive = 0;
  // A condition that is already set counts from the moment it is attached, and can wake a thread
  // that is already waiting. PRESWaitSet_attach_condition holds the condition's area here, so
  // PRESCondition_set_trigger_valueI cannot change the value between this read and the link.
  if (node->_presConditionPtr->_triggerValue.load(std::memory_order_acquire) == 1) {
    node->_isTriggered = 1;
    ++ws->_triggeredCount;
    // Active marks belong to one wait. With nobody waiting there is nothing to mark, because
    // PRESWaitSet_wait works them out again from _isTriggered when it starts.
    if (ws->_isWaiting) {
      node->_isActive = 1;
      ws->_activeCount.fetch_add(1, std::memory_order_relaxed);
      ++ws->_eventCount;
      wakeIfDue(ws);
    }
  } else {
    node->_isTriggered = 0;
  }
}

// Does the wait set's half of an attach, called with the condition's area held. The node belongs
// to this function until it is linked, so the exits before that free it; afterwards the list owns
// it.
int32_t PRESWaitSet_add_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_add_condition";
  ConditionNode *node = nullptr;
  if (QEXOsapiHeap_allocateStructure(&node, "struct ConditionNode") == nullptr) {
    PRES_logError(WS, METHOD, &QEX_LOG_CREATION_FAILURE_s, "ConditionNode");
    return PRES_RETCODE_OUT_OF_RESOURCES;
  }
  REDAInlineListNode_init(&node->_node);
  node->_presConditionPtr = condition;
  if (!enterNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    QEXOsapiHeap_freeStructure(node);
    return PRES_RETCODE_ERROR;
  }
  // Checked again where the node is linked: deletion may have begun since the attach's first look.
  if (!self->_isEnabled) {
    leaveNamedArea(worker, self->_ea, "condition EA", METHOD);
    QEXOsapiHeap_freeStructure(node);
    return PRES_RETCODE_NOT_ENABLED;
  }
  PRESWaitSet_addConditionNode(self, node);
  if (!leaveNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

// Registers itself as pending, enters the condition's area and links both nodes there, so triggers
// see either the whole attachment or none of it. Attaching the same pair twice succeeds and adds
// nothing.
int32_t PRESWaitSet_attach_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_attach_condition";
  PRES_precondition(WS, METHOD, self == nullptr || condition == nullptr || worker == nullptr,
                    "self == (0) || condition == (0) || worker == (0)", return PRES_RETCODE_BAD_PARAMETER);
  int32_t result = beginPendingOperation(self, worker, METHOD);
  if (result != PRES_RETCODE_OK) {
    return result;
  }
  result = PRESCondition_start_add_waitset(condition, self, worker);
  if (result != PRES_RETCODE_OK) {
    finishPendingOperation(self, worker, METHOD);
    return result;
  }
  if (findWaitSetNode(condition, self) != nullptr) {
    // Already attached: nothing changes.
    result = PRESCondition_end_add_waitset(condition, self, worker);
    finishPendingOperation(self, worker, METHOD);
    return result;
  }
  result = PRESCondition_add_waitset(condition, self, worker);
  if (result == PRES_RETCODE_OK) {
    result = PRESWaitSet_add_condition(self, condition, worker);
    if (result != PRES_RETCODE_OK) {
      // Undoes the first half, so that the condition does not keep a pointer to a wait set that
      // has no node for it.
      PRESCondition_remove_waitset(condition, self, worker);
    }
  }
  const int32_t left = PRESCondition_end_add_waitset(condition, self, worker);
  finishPendingOperation(self, worker, METHOD);
  // An earlier failure takes precedence over the result of leaving the area.
  return result != PRES_RETCODE_OK ? result : left;
}

int32_t PRESWaitSet_remove_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_remove_condition";
  if (!enterNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  ConditionNode *node = findConditionNode(self, condition);
  if (node == nullptr) {
    leaveNamedArea(worker, self->_ea, "condition EA", METHOD);
    PRES_logWarning(WS, METHOD, &QEX_LOG_ANY_FAILURE_s, "condition not found");
    return PRES_RETCODE_CONDITION_NOT_ATTACHED;
  }
  // An iteration may be standing on this node. Moving it to the next one before the free keeps
  // PRESWaitSet_get_next_condition from following a freed pointer.
  if (self->_iteratorNode == node) {
    self->_iteratorNode = nextConditionNode(node);
  }
  REDAInlineList_removeNodeEA(&self->_conditionNodeList, &node->_node);
  // _triggeredCount must equal the number of linked nodes with _isTriggered set, so a triggered
  // node takes its share with it.
  if (node->_isTriggered) {
    --self->_triggeredCount;
  }
  QEXOsapiHeap_freeStructure(node);
  if (!leaveNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

// The condition's list decides whether the pair is attached. If no WaitSetNode is found there, the
// wait set's list is left untouched.
int32_t PRESWaitSet_detach_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_detach_condition";
  PRES_precondition(WS, METHOD, self == nullptr || condition == nullptr || worker == nullptr,
                    "self == (0) || condition == (0) || worker == (0)", return PRES_RETCODE_BAD_PARAMETER);
  int32_t result = beginPendingOperation(self, worker, METHOD);
  if (result != PRES_RETCODE_OK) {
    return result;
  }
  result = PRESCondition_start_remove_waitset(condition, self, worker);
  if (result != PRES_RETCODE_OK) {
    finishPendingOperation(self, worker, METHOD);
    return result;
  }
  if (PRESCondition_remove_waitset(condition, self, worker) != PRES_RETCODE_OK) {
    PRESCondition_end_remove_waitset(condition, self, worker);
    finishPendingOperation(self, worker, METHOD);
    return PRES_RETCODE_CONDITION_NOT_ATTACHED;
  }
  result = PRESWaitSet_remove_condition(self, condition, worker);
  PRESCondition_end_remove_waitset(condition, self, worker);
  finishPendingOperation(self, worker, METHOD);
  return result;
}

// Masking leaves the node linked and its trigger state tracked; it only hides the condition from
// the ready check in PRESWaitSet_wait and from active-only iteration. A condition that is not
// attached is ignored, with PRES_RETCODE_OK returned.
int32_t PRESWaitSet_mask_condition(PRESWaitSet *self, PRESCondition *condition, int32_t enabled, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_mask_condition";
  PRES_precondition(WS, METHOD, self == nullptr || condition == nullptr || worker == nullptr,
                    "self == (0) || condition == (0) || worker == (0)", return PRES_RETCODE_ERROR);
  if (!enterNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  ConditionNode *node = findConditionNode(self, condition);
  if (node != nullptr && node->_isEnabled != enabled) {
    node->_isEnabled = enabled;
    if (enabled && condition->_triggerValue.load(std::memory_order_acquire) == 1) {
      // Unmasking a condition that is already set is replayed as a fresh trigger, so a current
      // waiter learns of it. _triggeredCount does not grow, since the node is already marked
      // triggered. The call enters the wait set's area again while it is held, so the area has to
      // allow nested entry by one worker.
      PRESWaitSet_trigger_actionI(self, condition, PRES_CONDITION_TRIGGER_SET, 1, worker);
    }
  }
  if (!leaveNamedArea(worker, self->_ea, "condition EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  return PRES_RETCODE_OK;
}

// A change during a wait moves the threshold in wakeIfDue at once, but the waiter keeps the
// slicing it chose from its own copies at the start.
int32_t PRESWaitSet_setWakeupOptions(PRESWaitSet *self, int32_t maxEventCount, const QEXNtpTime *maxEventDelay,
                                     REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_setWakeupOptions";
  PRES_precondition(WS, METHOD, self == nullptr || maxEventDelay == nullptr || worker == nullptr,
                    "self == (0) || maxEventDelay == (0) || worker == (0)", return PRES_RETCODE_BAD_PARAMETER);
  if (!enterArea(worker, self->_ea, WS, METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  self->_maxEventCount = maxEventCount;
  self->_maxEventDelay = *maxEventDelay;
  return leaveArea(worker, self->_ea, WS, METHOD) ? PRES_RETCODE_OK : PRES_RETCODE_ERROR;
}

int32_t PRESWaitSet_getWakeupOptions(PRESWaitSet *self, int32_t *maxEventCountOut, QEXNtpTime *maxEventDelayOut,
                                     REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_getWakeupOptions";
  PRES_precondition(WS, METHOD,
                    self == nullptr || maxEventCountOut == nullptr || maxEventDelayOut == nullptr || worker == nullptr,
                    "self == (0) || maxEventCountOut == (0) || maxEventDelayOut == (0) || worker == (0)",
                    return PRES_RETCODE_BAD_PARAMETER);
  // Both values are read in one stay in the area, so they come from the same
  // PRESWaitSet_setWakeupOptions call.
  if (!enterArea(worker, self->_ea, WS, METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  *maxEventCountOut = self->_maxEventCount;
  *maxEventDelayOut = self->_maxEventDelay;
  return leaveArea(worker, self->_ea, WS, METHOD) ? PRES_RETCODE_OK : PRES_RETCODE_ERROR;
}

// Returns at once if an unmasked condition is already triggered, and otherwise blocks on the
// semaphore. On PRES_RETCODE_OK the area is still held and _isWaiting still set, so the caller
// must finish with PRESWaitSet_end_wait. A timeout leaves the area and clears the flag here.
int32_t PRESWaitSet_wait(PRESWaitSet *self, const QEXNtpTime *timeout, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_wait";
  PRES_precondition(WS, METHOD, self == nullptr || timeout == nullptr || worker == nullptr,
                    "self == (0) || timeout == (0) || worker == (0)", return PRES_RETCODE_BAD_PARAMETER);
  if (!enterNamedArea(worker, self->_ea, "WaitSet EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }
  if (self->_isWaiting) {
    leaveNamedArea(worker, self->_ea, "WaitSet EA", METHOD);
    return PRES_RETCODE_WAIT_IN_PROGRESS;
  }
  if (!self->_isEnabled) {
    leaveNamedArea(worker, self->_ea, "WaitSet EA", METHOD);
    return PRES_RETCODE_NOT_ENABLED;
  }
  // From here triggers mark nodes active, a second wait is refused and deletion fails. The
  // counters restart in the same stay in the area, so no event falls between the flag and the
  // reset.
  self->_isWaiting = 1;
  self->_wakeupRequested = 0;
  self->_activeCount.store(0, std::memory_order_relaxed);
  self->_eventCount = 0;
  const int32_t maxEventCount = self->_maxEventCount;
  const QEXNtpTime maxEventDelay = self->_maxEventDelay;

  if (self->_triggeredCount > 0) {
    self->_activeCount.store(self->_triggeredCount, std::memory_order_relaxed);
    int32_t ready = 0;
    for (ConditionNode *n = firstConditionNode(self); n != nullptr; n = nextConditionNode(n)) {
      n->_isActive = n->_isTriggered;
      // A masked condition may be triggered and marked active, but it does not count as ready and
      // so does not end the wait here.
      if (n->_isTriggered && n->_isEnabled) {
        ++ready;
      }
    }
    if (ready > 0) {
      // The area is deliberately not left: the caller reads the active conditions under it.
      return PRES_RETCODE_OK;
    }
  }
  for (ConditionNode *n = firstConditionNode(self); n != nullptr; n = nextConditionNode(n)) {
    // A mark left over from an earlier wait would make PRESWaitSet_trigger_actionI treat the
    // condition as already counted.
    n->_isActive = 0;
  }
  // Set before the area is left, so a trigger arriving before the take below still gives the
  // semaphore and the take returns at once.
  self->_wakeupRequested = 1;
  if (!leaveNamedArea(worker, self->_ea, "WaitSet EA", METHOD)) {
    return PRES_RETCODE_ERROR;
  }

  int32_t result = PRES_RETCODE_TIMEOUT;
  bool lastTakeTimedOut = false;
  // With a threshold of 1 or less the first event gives the semaphore, so there is no partial
  // batch to look for and one take covers the whole timeout.
  if (maxEventCount <= 1) {
    const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(self->_semaphore, timeout);
    lastTakeTimedOut = status == QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT;
    result = resultOfTake(status);
  } else {
    // Slices of at most the maximum delay, measured against one monotonic deadline, so that the
    // wait ends at its time-out whatever the delay (a delay of 0 is one take of the whole time).
    using Clock = std::chrono::steady_clock;
    const bool infinite = QEXNtpTime_isInfinite(timeout);
    const bool delayZero = maxEventDelay.sec <= 0 && (maxEventDelay.sec < 0 || maxEventDelay.frac == 0);
    const bool delayInfinite = QEXNtpTime_isInfinite(&maxEventDelay);
    // Zero here means no slicing. A zero delay and an infinite one both end up so, and each take
    // then lasts for all the time that remains.
    const int64_t delayNs = delayZero || delayInfinite ? 0 : toNanoseconds(maxEventDelay);
    const Clock::time_point deadline =
        infinite ? Clock::time_point::max() : Clock::now() + std::chrono::nanoseconds(toNanoseconds(*timeout));
    for (;;) {
      QEXNtpTime slice;
      if (infinite) {
        slice = delayNs == 0 ? QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX} : fromNanoseconds(delayNs);
      } else {
        const int64_t remaining =
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()).count();
        // With a timeout of 1 s and a delay of 300 ms the takes last about 300, 300, 300 and 100
        // ms, the last one cut to what remains.
        slice = fromNanoseconds(delayNs == 0 || remaining < delayNs ? remaining : delayNs);
      }
      const QEXOsapiSemaphoreStatus status = QEXOsapiSemaphore_take(self->_semaphore, &slice);
      if (status != QEX_OSAPI_SEMAPHORE_STATUS_TIMEOUT) {
        lastTakeTimedOut = false;
        result = resultOfTake(status);
        break;
      }
      lastTakeTimedOut = true;
      // The slice ran out before the threshold was reached, but some condition has fired, so the
      // wait ends with that smaller batch. The count is atomic because it is read here without the
      // area; the acquire pairs with the release in PRESWaitSet_trigger_actionI.
      if (self->_activeCount.load(std::memory_order_acquire) > 0) {
        result = PRES_RETCODE_OK;
        break;
      }
      if (!infinite && Clock::now() >= deadline) {
        result = PRES_RETCODE_TIMEOUT;
        break;
      }
    }
  }

  if (!enterNamedArea(worker, self->_ea, "WaitSet EA", METHOD)) {
    self->_isWaiting = 0;
    return PRES_RETCODE_ERROR;
  }
  // Still set means no trigger gave the semaphore, so there is nothing to consume. Clearing it
  // stops later triggers from giving it when no one is taking.
  if (self->_wakeupRequested) {
    self->_wakeupRequested = 0;
  } else if (lastTakeTimedOut) {
    // A trigger gave the semaphore after the take timed out: consume it for the next wait.
    const QEXNtpTime zero = {0, 0};
    // Without this zero-time take, the leftover give would end the next wait immediately with no
    // event behind it. Taking it also turns the timeout into success, because the threshold was
    // reached after all.
    if (QEXOsapiSemaphore_take(self->_semaphore, &zero) == QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      result = PRES_RETCODE_OK;
    }
  }
  if (result == PRES_RETCODE_OK) {
    return PRES_RETCODE_OK;
  }
  self->_isWaiting = 0;
  leaveNamedArea(worker, self->_ea, "WaitSet EA", METHOD);
  return result;
}

// On success returns with the area held until PRESWaitSet_end_conditions_iterator. After a
// successful wait the worker is already inside, so this is a nested entry, left separately from
// the one that PRESWaitSet_end_wait leaves. The active count can include masked conditions that
// the iteration skips, so callers should stop at null and not rely on the count.
int32_t PRESWaitSet_start_conditions_iterator(PRESWaitSet *self, int32_t activeOnly, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_start_conditions_iterator";
  PRES_precondition(WS, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return 0);
  if (!enterArea(worker, self->_ea, WS, METHOD)) {
    return 0;
  }
  self->_iteratorNode = firstConditionNode(self);
  return activeOnly ? static_cast<int32_t>(self->_activeCount.load(std::memory_order_relaxed))
                    : self->_conditionNodeList._size;
}

// Enters no area and relies on the one taken when the iteration started. Given an active but
// masked node followed by an active unmasked one, an active-only call skips the first and returns
// the user object of the second.
void *PRESWaitSet_get_next_condition(PRESWaitSet *self, int32_t activeOnly, REDAWorker *worker) {
  PRES_precondition(WS, "PRESWaitSet_get_next_condition", self == nullptr || worker == nullptr,
                    "self == (0) || worker == (0)", return nullptr);
  ConditionNode *node = self->_iteratorNode;
  while (node != nullptr && activeOnly && !(node->_isActive && node->_isEnabled)) {
    node = nextConditionNode(node);
  }
  if (node == nullptr) {
    self->_iteratorNode = nullptr;
    return nullptr;
  }
  // The position moves on before returning, so the caller may detach the condition it has just
  // been given without breaking the iteration.
  self->_iteratorNode = nextConditionNode(node);
  return node->_presConditionPtr != nullptr ? node->_presConditionPtr->_userObject : nullptr;
}

void PRESWaitSet_end_conditions_iterator(PRESWaitSet *self, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_end_conditions_iterator";
  PRES_precondition(WS, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return);
  self->_iteratorNode = nullptr;
  leaveArea(worker, self->_ea, WS, METHOD);
}

// Pairs only with a wait that returned PRES_RETCODE_OK. The flag is cleared while the area is
// still held, so the next wait or a deletion cannot see a half-finished state.
void PRESWaitSet_end_wait(PRESWaitSet *self, REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_end_wait";
  PRES_precondition(WS, METHOD, self == nullptr || worker == nullptr, "self == (0) || worker == (0)", return);
  self->_isWaiting = 0;
  leaveArea(worker, self->_ea, WS, METHOD);
}

// Applies one trigger to one wait set, called with the condition's area held from
// PRESCondition_set_trigger_valueI. An attachment that is already gone is ignored.
void PRESWaitSet_trigger_actionI(PRESWaitSet *self, PRESCondition *condition, int32_t kind, int32_t changed,
                                 REDAWorker *worker) {
  static const char *const METHOD = "PRESWaitSet_trigger_actionI";
  if (!enterArea(worker, self->_ea, WS, METHOD)) {
    return;
  }
  ConditionNode *node = findConditionNode(self, condition);
  if (node != nullptr) {
    if (kind == PRES_CONDITION_TRIGGER_RESET) {
      // Only the lasting state is cleared. _isActive stays, so a condition that was set and reset
      // during one wait is still reported to that waiter.
      if (changed && node->_isTriggered) {
        node->_isTriggered = 0;
        --self->_triggeredCount;
      }
    } else if (kind == PRES_CONDITION_TRIGGER_SET || kind == PRES_CONDITION_TRIGGER_SIGNAL) {
      // SIGNAL skips this step: it can wake the current waiter but leaves no trigger for a later
      // wait to find.
      if (kind == PRES_CONDITION_TRIGGER_SET && changed && !node->_isTriggered) {
        node->_isTriggered = 1;
        ++self->_triggeredCount;
      }
      // Each condition adds to _activeCount once per wait, while _eventCount rises with every
      // event. One condition signalled three times gives 1 active and 3 events, which meets a
      // threshold of 3.
      if ((kind == PRES_CONDITION_TRIGGER_SIGNAL || changed) && self->_isWaiting && !node->_isActive) {
        node->_isActive = 1;
        self->_activeCount.fetch_add(1, std::memory_order_release);
      }
      ++self->_eventCount;
      wakeIfDue(self);
    }
  }
  leaveArea(worker, self->_ea, WS, METHOD);
}
