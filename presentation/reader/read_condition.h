// The read and query condition record of a data reader: one buffer of the service's read-condition
// (or query-condition) pool, followed in the same buffer by the function interface's condition
// when the service keeps a user object for it. A query condition is the same record with a filter.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "presentation/conditions/condition.h"

struct PRESPsReader;
struct PRESPsQueryConditionFilter;

struct PRESPsReadCondition {
  REDAInlineListNode node;  // in the reader's read-condition or query-condition list
  PRESCondition base;       // exclusive area: the reader record's
  PRESPsReader *reader;     // the owner
  PRESPsReadCondition *readConditionNode;  // this record, reached from the base
  uint32_t sampleStateMask;
  uint32_t viewStateMask;
  uint32_t instanceStateMask;
  uint32_t streamKindMask;
  PRESPsQueryConditionFilter *queryFilter;  // null for a read condition
  int32_t tagged;                           // a trigger is pending
  uint32_t conditionStateMask;
};
typedef PRESPsReadCondition PRESPsQueryCondition;
