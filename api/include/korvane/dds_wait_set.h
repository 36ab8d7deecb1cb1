// Wait sets: one thread blocks until at least one condition attached to the wait set is triggered,
// or until a time-out passes, and then learns which conditions are active. A wait set can gather
// condition events into one wake-up: the waiter wakes once max_event_count events came, or at the
// latest max_event_delay after a condition became active.
//
// A wait set is no entity: it belongs to no participant and its operations run on the calling
// thread with that thread's worker of the participant factory.
#pragma once

#include "korvane/dds_condition.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_time.h"
#include "korvane/dds_types.h"

struct DDS_WaitSet;
struct QEXXMLSaveContext;

// How a wait set gathers events. The default wakes the waiter at the first event.
struct DDS_WaitSetProperty_t {
  // Events after which a waiting thread is woken; at least 1.
  DDS_Long max_event_count = 1;
  // The longest a wait goes on once a condition became active with fewer events than
  // max_event_count; never negative.
  DDS_Duration_t max_event_delay = DDS_DURATION_INFINITE;
};

// A wait set with the default property, or null (logged).
DDS_WaitSet *DDS_WaitSet_new();
// A wait set with the given property; null (logged) for a null property, a count below 1 or a
// negative delay.
DDS_WaitSet *DDS_WaitSet_new_ex(const DDS_WaitSetProperty_t *property);
// Sets up a record of DDS_WaitSet_sizeofI() octets that the caller allocated, with the default
// property. ERROR when it could not be set up.
DDS_ReturnCode_t DDS_WaitSet_initialize(DDS_WaitSet *self);
// Releases what DDS_WaitSet_initialize set up (every condition is detached), without freeing the
// record. ERROR, with the wait set left as it was, while another thread waits on it.
DDS_ReturnCode_t DDS_WaitSet_finalize(DDS_WaitSet *self);
// DDS_WaitSet_finalize, then frees the record of DDS_WaitSet_new or DDS_WaitSet_new_ex. A refused
// finalize is returned and the wait set stays valid.
DDS_ReturnCode_t DDS_WaitSet_delete(DDS_WaitSet *self);

// Attaching a condition that is already attached changes nothing and succeeds. Detaching one that
// is not attached gives PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_WaitSet_attach_condition(DDS_WaitSet *self, DDS_Condition *cond);
DDS_ReturnCode_t DDS_WaitSet_dettach_condition(DDS_WaitSet *self, DDS_Condition *cond);
// enabled 0 masks the attached condition (it neither ends a wait nor is listed as active), 1
// unmasks it; a condition that is not attached is left alone and OK returned.
DDS_ReturnCode_t DDS_WaitSet_mask_condition(DDS_WaitSet *self, DDS_Condition *cond, DDS_Boolean enabled);

// Blocks until an attached, unmasked condition is active or timeout passes (either field
// 0x7FFFFFFF: no limit) and lists the active, unmasked conditions in active_conditions, the most
// recently attached first. A failed wait (TIMEOUT, PRECONDITION_NOT_MET while another thread
// waits, NOT_ENABLED once deletion began) leaves active_conditions empty. A loaned sequence too
// short for the active conditions keeps those that fit and gives OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_WaitSet_wait(DDS_WaitSet *self, DDS_ConditionSeq *active_conditions,
                                  const DDS_Duration_t *timeout);
// Every attached condition, the most recently attached first.
DDS_ReturnCode_t DDS_WaitSet_get_conditions(DDS_WaitSet *self, DDS_ConditionSeq *attached_conditions);

// The property as the wait set holds it.
DDS_ReturnCode_t DDS_WaitSet_get_property(DDS_WaitSet *self, DDS_WaitSetProperty_t *property);
// A new count applies at once to the events of a running wait; the slices of a running wait keep
// the delay it started with. BAD_PARAMETER for a count below 1 or a negative delay, changing
// nothing.
DDS_ReturnCode_t DDS_WaitSet_set_property(DDS_WaitSet *self, const DDS_WaitSetProperty_t *property);

// Equal counts and equal delays.
DDS_Boolean DDS_WaitSetProperty_is_equal(const DDS_WaitSetProperty_t *left, const DDS_WaitSetProperty_t *right);
// The property as the element "wait_set" with "max_event_count" and "max_event_delay".
void DDS_WaitSetProperty_save(const DDS_WaitSetProperty_t *self, QEXXMLSaveContext *dst);
