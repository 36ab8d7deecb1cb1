// The conditions of a data reader: read conditions select samples by their sample, view and
// instance states and the stream they came in; query conditions add an SQL query over the
// samples; index conditions restrict a read condition to the entries of a named index that an
// index value selects. The reader creates, lists and deletes them, and keeps the indexes.
#pragma once

#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_query_condition_params.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

struct DDS_Condition;
struct DDS_DataReader;
struct DDS_ReadCondition;
// A query or index condition has the record of a read condition.
typedef DDS_ReadCondition DDS_QueryCondition;
typedef DDS_ReadCondition DDS_IndexCondition;

// The masks of a read condition made with them; 0xFFFF in a mask is any state.
struct DDS_ReadConditionParams {
  DDS_SampleStateMask sample_states;
  DDS_ViewStateMask view_states;
  DDS_InstanceStateMask instance_states;
  DDS_StreamKindMask stream_kinds;
};

// A new read condition of the reader over samples in any of the given states (and any stream
// kind), or null.
DDS_ReadCondition *DDS_DataReader_create_readcondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                       DDS_ViewStateMask view_states,
                                                       DDS_InstanceStateMask instance_states);
DDS_ReadCondition *DDS_DataReader_create_readcondition_w_params(DDS_DataReader *self,
                                                                const DDS_ReadConditionParams *params);
// A new query condition: the states as a read condition's, and an SQL query with at most 100
// parameters (%0, %1 ...), or null.
DDS_QueryCondition *DDS_DataReader_create_querycondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states,
                                                         const char *query_expression,
                                                         const DDS_StringSeq *query_parameters);
DDS_QueryCondition *DDS_DataReader_create_querycondition_w_params(DDS_DataReader *self,
                                                                  const DDS_QueryConditionParams *params);
// A new index condition over the reader's index of that name: the entries that sample_info
// selects, in the given states; or null.
DDS_IndexCondition *DDS_DataReader_create_indexcondition(DDS_DataReader *self, DDS_SampleStateMask sample_states,
                                                         DDS_ViewStateMask view_states,
                                                         DDS_InstanceStateMask instance_states,
                                                         const char *index_name, const DDS_SampleInfo *sample_info);
// Deletes a read, query or index condition of this reader; a condition of another reader is
// PRECONDITION_NOT_MET.
DDS_ReturnCode_t DDS_DataReader_delete_readcondition(DDS_DataReader *self, DDS_ReadCondition *condition);
// The reader's read conditions, then its query conditions. A sequence that owns its memory
// grows to the count; one that does not gets what fits and OUT_OF_RESOURCES.
DDS_ReturnCode_t DDS_DataReader_get_all_read_conditions(DDS_DataReader *self, DDS_ReadConditionSeq *read_conditions);
// Deletes the named index; an index that index conditions still use is kept (ERROR).
DDS_ReturnCode_t DDS_DataReader_delete_index(DDS_DataReader *self, const char *index_name);
// An index ordered by the samples' sequence numbers.
DDS_ReturnCode_t DDS_DataReader_create_by_sequence_number_index(DDS_DataReader *self, const char *index_name);

// The masks of the condition, in the function interface's bits (0xFFFF: any).
DDS_SampleStateMask DDS_ReadCondition_get_sample_state_mask(DDS_ReadCondition *self);
DDS_ViewStateMask DDS_ReadCondition_get_view_state_mask(DDS_ReadCondition *self);
DDS_InstanceStateMask DDS_ReadCondition_get_instance_state_mask(DDS_ReadCondition *self);
// 0xFFFF for an index condition.
DDS_StreamKindMask DDS_ReadCondition_get_stream_kind_mask(DDS_ReadCondition *self);
// The condition seen as its base.
DDS_Condition *DDS_ReadCondition_as_condition(DDS_ReadCondition *self);

// The query expression; the condition keeps it (do not free). Null for a null condition.
const char *DDS_QueryCondition_get_query_expression(DDS_QueryCondition *self);
// Copies the parameters into the caller's sequence: an owning sequence gets copies, one that does
// not own its memory gets them written into its existing element buffers.
DDS_ReturnCode_t DDS_QueryCondition_get_query_parameters(DDS_QueryCondition *self, DDS_StringSeq *query_parameters);
// Replaces the parameters (at most 100) and recompiles the query; an empty sequence is refused.
DDS_ReturnCode_t DDS_QueryCondition_set_query_parameters(DDS_QueryCondition *self,
                                                         const DDS_StringSeq *query_parameters);
// The number of parameters; 0 for a condition without a query.
DDS_Long DDS_QueryCondition_get_query_parameters_length(DDS_QueryCondition *self);
