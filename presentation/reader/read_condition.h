// The read and query condition record of a data reader: one buffer of the service's read-condition
// (or query-condition) pool, followed in the same buffer by the function interface's condition
// when the service keeps a user object for it. A query condition is the same record with a filter.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "presentation/conditions/condition.h"
#include "presentation/participant/participant_types.h"

struct PRESPsReader;

// One entry of a reader's query-filter table (indexes 0 to 31): a compiled filter that the query
// conditions of one filter class, expression and parameters share.
struct PRESPsQueryConditionFilter {
  int32_t reserved;  // 0: the filter operations' first argument
  void *handle;      // the compiled filter
  PRESContentFilter_CompileFunction compile;
  PRESContentFilter_FinalizeFunction finalize;
  PRESContentFilter_EvaluateFunction evaluate;
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  PRESContentFilter_IsInstanceFilterFunction flagOperation;
  void *filterData;
  int32_t flag;
  char *filterName;
  char *filterExpression;
  char **filterParameters;  // owned
  int32_t parameterCount;   // 0 to 99
  int32_t filterIndex;
  int32_t referenceCount;  // query conditions using the entry
  int32_t typeValue;
};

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
