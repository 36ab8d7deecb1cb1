// Conditions and wait sets. PRESCondition is the base record of every condition of the layer (the
// read, query and index conditions of readers, the status condition of every entity, the guard
// condition): a trigger value, an opaque user object, the index-condition flag, the exclusive area
// that guards it and the wait sets it is attached to. PRESWaitSet blocks one application thread
// until an attached condition becomes active or a time-out passes, and then lets that thread walk
// the active conditions. It can gather trigger events into one wake-up: the waiter wakes at once
// when the maximum event count is reached, else at the latest a maximum delay after a condition
// became active.
//
// Lock order: a condition's exclusive area before a wait set's, so a wait set's area must rank
// above the areas of the conditions attached to it.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/inline_list.h"
#include "platform/ntp_time.h"

struct QEXOsapiSemaphore;
struct REDAExclusiveArea;
struct REDAWorker;
struct PRESWaitSet;

struct PRESCondition {
  std::atomic<int32_t> _triggerValue;  // 1 while triggered; read without a lock
  int32_t _isIndexCondition;
  REDAInlineList _waitSetNodeList;     // WaitSetNode, newest first
  REDAExclusiveArea *_ea;              // not owned
  void *_userObject;                   // not owned
};

// One attachment, on the condition's side.
struct WaitSetNode {
  REDAInlineListNode _node;
  PRESWaitSet *_presWaitSetPtr;
};

// One attachment, on the wait set's side.
struct ConditionNode {
  REDAInlineListNode _node;
  PRESCondition *_presConditionPtr;
  int32_t _isTriggered;  // the condition's trigger value as this wait set last saw it
  int32_t _isActive;     // counts as active in the current wait
  int32_t _isEnabled;    // 0 while masked
};

struct PRESWaitSet {
  QEXOsapiSemaphore *_semaphore;        // binary, created not signalled
  REDAInlineList _conditionNodeList;    // ConditionNode, newest first
  uint32_t _triggeredCount;
  std::atomic<uint32_t> _activeCount;   // written under _ea; a blocked waiter reads it between slices
  int32_t _isWaiting;
  int32_t _isEnabled;
  int32_t _wakeupRequested;
  REDAExclusiveArea *_ea;               // not owned
  ConditionNode *_iteratorNode;
  int32_t _maxEventCount;
  QEXNtpTime _maxEventDelay;
  int32_t _eventCount;
  // Attaches and detaches that have passed their first check of _isEnabled and not yet finished:
  // a delete waits for them, so none of them ever reaches a freed wait set.
  int32_t _pendingOperationCount;
};

// Trigger kinds of PRESCondition_set_trigger_valueI and PRESWaitSet_trigger_actionI.
constexpr int32_t PRES_CONDITION_TRIGGER_RESET = 0;
constexpr int32_t PRES_CONDITION_TRIGGER_SET = 1;
constexpr int32_t PRES_CONDITION_TRIGGER_SIGNAL = 2;

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------
void PRESCondition_initialize(PRESCondition *self, void *userObject, int32_t isIndexCondition, REDAExclusiveArea *ea);
int32_t PRESCondition_get_trigger_value(const PRESCondition *self, REDAWorker *worker);
// value 0 resets, 1 sets, 2 signals the attached wait sets without changing the value. 1, or 0
// when an exclusive area cannot be entered or left.
int PRESCondition_set_trigger_valueI(PRESCondition *self, int32_t value, REDAWorker *worker);
void *PRESCondition_get_user_object(const PRESCondition *self, REDAWorker *worker);
void PRESCondition_set_user_object(PRESCondition *self, void *userObject);
int32_t PRESCondition_is_index_condition(const PRESCondition *self);
// Detaches the condition from every wait set; 1, or 0 when its area cannot be entered or left.
int PRESCondition_detach(PRESCondition *self, REDAWorker *worker);
int32_t PRESCondition_start_add_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);
int32_t PRESCondition_end_add_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);
int32_t PRESCondition_start_remove_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);
int32_t PRESCondition_end_remove_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);
int32_t PRESCondition_add_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);
int32_t PRESCondition_remove_waitset(PRESCondition *self, PRESWaitSet *waitset, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Wait sets
// ---------------------------------------------------------------------------------------------
PRESWaitSet *PRESWaitSet_new(int32_t maxEventCount, const QEXNtpTime *maxEventDelay, REDAExclusiveArea *ea,
                             REDAWorker *worker);
// 1 when deleted; 0 while a wait is in progress or when deletion already began.
int PRESWaitSet_delete(PRESWaitSet *self, REDAWorker *worker);
// Attaching a condition that is already attached changes nothing and succeeds.
int32_t PRESWaitSet_attach_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker);
int32_t PRESWaitSet_detach_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker);
int32_t PRESWaitSet_add_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker);
// Links a node for the condition (under the wait set's area): an already triggered condition
// counts as triggered, and during a wait as active, waking the waiter when the count is reached.
void PRESWaitSet_addConditionNode(PRESWaitSet *self, ConditionNode *node);
int32_t PRESWaitSet_remove_condition(PRESWaitSet *self, PRESCondition *condition, REDAWorker *worker);
int32_t PRESWaitSet_mask_condition(PRESWaitSet *self, PRESCondition *condition, int32_t enabled, REDAWorker *worker);
int32_t PRESWaitSet_setWakeupOptions(PRESWaitSet *self, int32_t maxEventCount, const QEXNtpTime *maxEventDelay,
                                     REDAWorker *worker);
int32_t PRESWaitSet_getWakeupOptions(PRESWaitSet *self, int32_t *maxEventCountOut, QEXNtpTime *maxEventDelayOut,
                                     REDAWorker *worker);
// Success returns with the wait set's area held until PRESWaitSet_end_wait.
int32_t PRESWaitSet_wait(PRESWaitSet *self, const QEXNtpTime *timeout, REDAWorker *worker);
int32_t PRESWaitSet_start_conditions_iterator(PRESWaitSet *self, int32_t activeOnly, REDAWorker *worker);
void *PRESWaitSet_get_next_condition(PRESWaitSet *self, int32_t activeOnly, REDAWorker *worker);
void PRESWaitSet_end_conditions_iterator(PRESWaitSet *self, REDAWorker *worker);
void PRESWaitSet_end_wait(PRESWaitSet *self, REDAWorker *worker);
void PRESWaitSet_trigger_actionI(PRESWaitSet *self, PRESCondition *condition, int32_t kind, int32_t changed,
                                 REDAWorker *worker);
