// The topic-query selection and data sequences: element hooks over the sequence's element
// parameters.
#include "api/seq/topic_query_seq.h"

namespace {

// Rebuilds the type functions' parameter struct from the header's element parameters, field by
// field. The result is a local copy, so the hooks can pass its address for the length of one call
// without exposing the header.
DDS_TypeAllocationParams_t allocationOf(const QEXCdrSequenceHeader &h) {
  DDS_TypeAllocationParams_t params;
  params.allocate_pointers = h._elementAllocParams.allocate_pointers;
  params.allocate_optional_members = h._elementAllocParams.allocate_optional_members;
  params.allocate_memory = h._elementAllocParams.allocate_memory;
  return params;
}

// The release counterpart of allocationOf. The finalize hooks also read delete_optional_members
// from it afterwards, to decide whether a pointer left in the slot must be dropped.
DDS_TypeDeallocationParams_t deallocationOf(const QEXCdrSequenceHeader &h) {
  DDS_TypeDeallocationParams_t params;
  params.delete_pointers = h._elementDeallocParams.delete_pointers;
  params.delete_optional_members = h._elementDeallocParams.delete_optional_members;
  return params;
}

}  // namespace

bool DDS_TopicQuerySelectionSeqElement::initialize(DDS_TopicQuerySelection *slot, const QEXCdrSequenceHeader &h) {
  const DDS_TypeAllocationParams_t params = allocationOf(h);
  return DDS_TopicQuerySelection_initialize_w_params(slot, &params) != 0;
}

// Takes no sequence header, so the element parameters play no part in a copy. The type function's
// nonzero result becomes true.
bool DDS_TopicQuerySelectionSeqElement::copy(DDS_TopicQuerySelection *dst, const DDS_TopicQuerySelection *src) {
  return DDS_TopicQuerySelection_copy(dst, src) != 0;
}

void DDS_TopicQuerySelectionSeqElement::finalize(DDS_TopicQuerySelection *slot, const QEXCdrSequenceHeader &h) {
  const DDS_TypeDeallocationParams_t params = deallocationOf(h);
  DDS_TopicQuerySelection_finalize_w_params(slot, &params);
  // A class name the release keeps belongs to whoever holds it now, not to the ending slot.
  if (!params.delete_optional_members) slot->filter_class_name = nullptr;
}

bool DDS_TopicQueryDataSeqElement::initialize(DDS_TopicQueryData *slot, const QEXCdrSequenceHeader &h) {
  const DDS_TypeAllocationParams_t params = allocationOf(h);
  return DDS_TopicQueryData_initialize_w_params(slot, &params) != 0;
}

bool DDS_TopicQueryDataSeqElement::copy(DDS_TopicQueryData *dst, const DDS_TopicQueryData *src) {
  return DDS_TopicQueryData_copy(dst, src) != 0;
}

void DDS_TopicQueryDataSeqElement::finalize(DDS_TopicQueryData *slot, const QEXCdrSequenceHeader &h) {
  const DDS_TypeDeallocationParams_t params = deallocationOf(h);
  DDS_TopicQueryData_finalize_w_params(slot, &params);
  // The kept class name sits one level down, in the nested selection. Dropping the pointer there
  // follows the same rule as the selection hook: a slot used again must not still point at a
  // string that another holder owns.
  if (!params.delete_optional_members) slot->topic_query_selection.filter_class_name = nullptr;
}

DDS_SEQUENCE_DEFINE(DDS_TopicQuerySelectionSeq);
DDS_SEQUENCE_DEFINE(DDS_TopicQueryDataSeq);
