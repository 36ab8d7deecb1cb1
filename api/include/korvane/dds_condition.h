// Conditions: the objects that wait sets and asynchronous wait sets watch. Every condition can
// carry a handler, a function with an opaque word that an asynchronous wait set calls when the
// condition is triggered.
#pragma once

#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

struct DDS_Condition;
struct DDS_StatusCondition;

typedef void (*DDS_ConditionHandler_OnConditionTriggeredFunction)(void *handler_data, DDS_Condition *condition);

// The handler of a condition: the word passed back, then the function. A condition starts with
// the no-op handler (null data, a function that does nothing).
struct DDS_ConditionHandler {
  void *handler_data;
  DDS_ConditionHandler_OnConditionTriggeredFunction on_condition_triggered;
};

// Installs the given handler (its two words are copied), or the no-op handler for null.
DDS_ReturnCode_t DDS_Condition_set_handler(DDS_Condition *self, const DDS_ConditionHandler *handler);

// The condition's trigger value; false for a null condition.
DDS_Boolean DDS_Condition_get_trigger_value(DDS_Condition *self);
// The condition's handler, read under the same exclusive area as set_handler; two null words for
// a null condition or when the area cannot be entered.
DDS_ConditionHandler DDS_Condition_get_handler(DDS_Condition *self);
// Calls the handler with (handler data, self) when the condition is triggered. The trigger value
// is read without a lock, so it may change right after.
void DDS_Condition_dispatch(DDS_Condition *self);

// The statuses whose changes trigger the status condition; 0 for a null condition.
DDS_StatusMask DDS_StatusCondition_get_enabled_statuses(DDS_StatusCondition *self);
// Sets them; an enabled entity's current status changes trigger or reset the condition at once.
DDS_ReturnCode_t DDS_StatusCondition_set_enabled_statuses(DDS_StatusCondition *self, DDS_StatusMask mask);
struct DDS_Entity;
// The entity the status condition belongs to; null for a null condition.
DDS_Entity *DDS_StatusCondition_get_entity(DDS_StatusCondition *self);
