// The parameters of a query condition made with them: the three state masks, the stream kinds,
// the query expression and its parameters, handed on unchanged to the reader's query condition.
#pragma once

#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

// The kinds of sample stream a read condition looks at (the presentation read condition's mask).
typedef DDS_UnsignedLong DDS_StreamKindMask;

struct DDS_QueryConditionParams {
  DDS_SampleStateMask sample_states;      // 0xFFFF: any
  DDS_ViewStateMask view_states;          // 0xFFFF: any
  DDS_InstanceStateMask instance_states;  // 0xFFFF: any
  DDS_StreamKindMask stream_kinds;        // 0xFFFF: any
  char *query_expression;                 // heap string or null
  DDS_StringSeq query_parameters;

  // The defaults (DDS_QueryConditionParams_initialize); allocates nothing.
  DDS_QueryConditionParams();
  // Releases the expression and the parameters (DDS_QueryConditionParams_finalize).
  ~DDS_QueryConditionParams();
  DDS_QueryConditionParams(const DDS_QueryConditionParams &) = delete;
  DDS_QueryConditionParams &operator=(const DDS_QueryConditionParams &) = delete;
};

// Any state and stream kind, no expression, no parameters. False for a null record.
DDS_Boolean DDS_QueryConditionParams_initialize(DDS_QueryConditionParams *self);
void DDS_QueryConditionParams_finalize(DDS_QueryConditionParams *self);
// The masks, the expression (a null source expression clears the target's) and the parameters;
// false when the expression or the parameters cannot be copied.
DDS_Boolean DDS_QueryConditionParams_copy(DDS_QueryConditionParams *self, const DDS_QueryConditionParams *src);
// Both null: true; one null: false; else equal masks, expressions both null or equal texts, and
// equal parameters.
DDS_Boolean DDS_QueryConditionParams_equals(const DDS_QueryConditionParams *left,
                                            const DDS_QueryConditionParams *right);
