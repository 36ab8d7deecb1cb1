// The asynchronous wait set: a pool of threads of its own that waits on the conditions attached
// to it and runs their handlers (DDS_Condition_set_handler), one thread leading the wait while
// the others dispatch. Requests that change the set (start, stop, attach, detach, tasks of the
// application) run on every pool thread between handlers; a completion token tells the caller
// when a request has run and with which result.
//
// Its building blocks are public too: the counting condition, triggered while its count is above
// zero, the settings record and the completion tokens.
#pragma once

#include <cstdint>

#include "korvane/dds_condition.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_thread_factory.h"
#include "korvane/dds_thread_settings.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"
#include "korvane/dds_wait_set.h"

// ---------------------------------------------------------------------------------------------
// Counting condition
// ---------------------------------------------------------------------------------------------
struct DDS_CountingConditionImpl;
typedef DDS_CountingConditionImpl DDS_CountingCondition;

// A condition of count 0 (not triggered) of the process's participant factory, or null.
DDS_CountingCondition *DDS_CountingCondition_new();
// BAD_PARAMETER for null; ERROR, the condition kept, when it cannot be released.
DDS_ReturnCode_t DDS_CountingCondition_delete(DDS_CountingCondition *self);
// Adds n (n >= 0) to the count; the condition triggers when the count leaves 0. BAD_PARAMETER
// ("count") for a negative n or a sum past 0x7FFFFFFF, the count unchanged.
DDS_ReturnCode_t DDS_CountingCondition_increment(DDS_CountingCondition *self, DDS_Long n);
// Takes n (n >= 0) from the count, never below 0; the trigger clears when the count reaches 0.
DDS_ReturnCode_t DDS_CountingCondition_decrement(DDS_CountingCondition *self, DDS_Long n);
// The count, read without a lock; 0 for null.
DDS_Long DDS_CountingCondition_get_count(DDS_CountingCondition *self);
// The condition part, to attach the counting condition to wait sets; null for null.
DDS_Condition *DDS_CountingCondition_as_condition(DDS_CountingCondition *self);

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------
struct DDS_AsyncWaitSetProperty_t {
  // The shared wait set's property while no request is pending.
  DDS_WaitSetProperty_t waitset_property;
  // Pool threads; 1 selects the single-thread mode. At least 1.
  DDS_Long thread_pool_size;
  // Handed to the thread factory for every pool thread.
  DDS_ThreadSettings_t thread_settings;
  // Owned; pool threads are named "<prefix>#<index>", "qexaws" for null or empty.
  char *thread_name_prefix;
  // How long the leader waits before on_wait_timeout; infinite by default.
  DDS_Duration_t wait_timeout;
  // The lock level of the set; level + 1 must stay below 40. A pool thread of one set may submit
  // to, or wait for, another set only of a higher level.
  DDS_Long level;

  DDS_AsyncWaitSetProperty_t();
  ~DDS_AsyncWaitSetProperty_t();
  DDS_AsyncWaitSetProperty_t(const DDS_AsyncWaitSetProperty_t &) = delete;
  DDS_AsyncWaitSetProperty_t &operator=(const DDS_AsyncWaitSetProperty_t &) = delete;
};

// The defaults: max_event_count 1, infinite delay and time-out, 1 thread, default thread
// settings, null prefix, level 1. Returns self, or null for null.
DDS_AsyncWaitSetProperty_t *DDS_AsyncWaitSetProperty_t_initialize(DDS_AsyncWaitSetProperty_t *self);
// A deep copy; null on a null argument or a failed copy.
DDS_AsyncWaitSetProperty_t *DDS_AsyncWaitSetProperty_t_copy(DDS_AsyncWaitSetProperty_t *self,
                                                             const DDS_AsyncWaitSetProperty_t *from);
// Equal when every setting but the thread settings is equal (prefixes compared as texts).
DDS_Boolean DDS_AsyncWaitSetProperty_is_equal(const DDS_AsyncWaitSetProperty_t *self,
                                              const DDS_AsyncWaitSetProperty_t *other);
// Releases the prefix and the thread settings; null is ignored.
void DDS_AsyncWaitSetProperty_t_finalize(DDS_AsyncWaitSetProperty_t *self);

// ---------------------------------------------------------------------------------------------
// Completion tokens
// ---------------------------------------------------------------------------------------------
struct DDS_AsyncWaitSetCompletionToken;

// The two reserved token values: the implicit token makes the call wait until its request has
// run (the set lends a token of its own); the nil token submits without any.
extern DDS_AsyncWaitSetCompletionToken *const DDS_ASYNC_WAITSET_COMPLETION_TOKEN_IMPLICIT;
extern DDS_AsyncWaitSetCompletionToken *const DDS_ASYNC_WAITSET_COMPLETION_TOKEN_NIL;

// Waits until the request submitted with the token has run, then gives its result; OK at once for
// an idle token or a reserved value; TIMEOUT when max_wait passed first (the token stays pending).
// PRECONDITION_NOT_MET from a pool thread of the token's own set, for a second waiter, or from a
// pool thread of a set whose level is not lower.
DDS_ReturnCode_t DDS_AsyncWaitSetCompletionToken_wait(DDS_AsyncWaitSetCompletionToken *self,
                                                      const DDS_Duration_t *max_wait);

// ---------------------------------------------------------------------------------------------
// Asynchronous wait set
// ---------------------------------------------------------------------------------------------
struct DDS_AsyncWaitSet;

// Callbacks of the set's own events; each may be null. Thread ids are the OS thread ids.
struct DDS_AsyncWaitSetListener {
  void *listener_data;
  // On a new pool thread, once it leads while starting.
  void (*on_thread_spawned)(void *listener_data, DDS_UnsignedLongLong thread_id);
  // On a pool thread that stops, before it gives up the lead.
  void (*on_thread_deleted)(void *listener_data, DDS_UnsignedLongLong thread_id);
  // On the leader each time a wait of wait_timeout passes without event.
  void (*on_wait_timeout)(void *listener_data, DDS_UnsignedLongLong thread_id);
  // After a condition was attached, and after one was detached (before its record goes).
  void (*on_condition_attached)(void *listener_data, DDS_Condition *condition);
  void (*on_condition_detached)(void *listener_data, DDS_Condition *condition);
};

// A task of the application: its function runs with its data once on every pool thread.
struct DDS_AsyncWaitSetTask {
  void *task_data;
  int (*execute)(void *task_data);
};

// A set that is not started, or null (logged). BAD_PARAMETER-like refusals give null: a pool size
// below 1, one whose thread records cannot be counted in memory, a level whose level + 1 is not
// below 40.
DDS_AsyncWaitSet *DDS_AsyncWaitSet_new(const DDS_AsyncWaitSetProperty_t *property);
DDS_AsyncWaitSet *DDS_AsyncWaitSet_new_with_listener(const DDS_AsyncWaitSetProperty_t *property,
                                                     const DDS_AsyncWaitSetListener *listener);
DDS_AsyncWaitSet *DDS_AsyncWaitSet_new_with_thread_factory(const DDS_AsyncWaitSetProperty_t *property,
                                                           const DDS_AsyncWaitSetListener *listener,
                                                           const DDS_ThreadFactory *thread_factory);
// Stops a started set, detaches every condition and releases the set; PRECONDITION_NOT_MET,
// nothing changed, while a completion token it lent is still out.
DDS_ReturnCode_t DDS_AsyncWaitSet_delete(DDS_AsyncWaitSet *self);

// Starting and stopping the pool, attaching and detaching conditions. The forms without token
// wait until the request has run; with a token they return once it is submitted.
DDS_ReturnCode_t DDS_AsyncWaitSet_start(DDS_AsyncWaitSet *self);
DDS_ReturnCode_t DDS_AsyncWaitSet_start_with_completion_token(DDS_AsyncWaitSet *self,
                                                              DDS_AsyncWaitSetCompletionToken *completion_token);
DDS_ReturnCode_t DDS_AsyncWaitSet_stop(DDS_AsyncWaitSet *self);
// The nil token is refused (BAD_PARAMETER).
DDS_ReturnCode_t DDS_AsyncWaitSet_stop_with_completion_token(DDS_AsyncWaitSet *self,
                                                             DDS_AsyncWaitSetCompletionToken *completion_token);
DDS_Boolean DDS_AsyncWaitSet_is_started(DDS_AsyncWaitSet *self);
DDS_ReturnCode_t DDS_AsyncWaitSet_attach_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition);
DDS_ReturnCode_t DDS_AsyncWaitSet_attach_condition_with_completion_token(
    DDS_AsyncWaitSet *self, DDS_Condition *condition, DDS_AsyncWaitSetCompletionToken *completion_token);
DDS_ReturnCode_t DDS_AsyncWaitSet_detach_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition);
DDS_ReturnCode_t DDS_AsyncWaitSet_detach_condition_with_completion_token(
    DDS_AsyncWaitSet *self, DDS_Condition *condition, DDS_AsyncWaitSetCompletionToken *completion_token);
// From a handler: lets other pool threads dispatch its own condition again while it still runs.
// PRECONDITION_NOT_MET off the pool threads, or for a condition the thread does not dispatch.
DDS_ReturnCode_t DDS_AsyncWaitSet_unlock_condition(DDS_AsyncWaitSet *self, DDS_Condition *condition);
// Every condition of the shared wait set, its internal request condition included.
DDS_ReturnCode_t DDS_AsyncWaitSet_get_conditions(DDS_AsyncWaitSet *self, DDS_ConditionSeq *attached_conditions);
DDS_ReturnCode_t DDS_AsyncWaitSet_get_property(DDS_AsyncWaitSet *self, DDS_AsyncWaitSetProperty_t *property);

// Runs the task once on every pool thread (thread_pool_size times on the caller while the pool
// is not started). A pool thread may submit to its own set only with the nil or an explicit token.
DDS_ReturnCode_t DDS_AsyncWaitSet_submit_task(DDS_AsyncWaitSet *self, const DDS_AsyncWaitSetTask *task,
                                              void *task_argument,
                                              DDS_AsyncWaitSetCompletionToken *completion_token);

// A token lent by the set, to be given back with delete_completion_token (the reserved values
// give OK). A pending token cannot be given back (PRECONDITION_NOT_MET).
DDS_AsyncWaitSetCompletionToken *DDS_AsyncWaitSet_create_completion_token(DDS_AsyncWaitSet *self);
DDS_ReturnCode_t DDS_AsyncWaitSet_delete_completion_token(DDS_AsyncWaitSet *self,
                                                          DDS_AsyncWaitSetCompletionToken *completion_token);
