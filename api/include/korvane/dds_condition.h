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
