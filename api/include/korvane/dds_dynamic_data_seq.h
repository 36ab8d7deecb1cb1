// The sequence of DynamicData samples, which the DynamicData readers lend their samples into or
// copy them into.
//
// A slot starts as a sample without a type, with the default property (an empty buffer, owned and
// growing on demand), and ends with the sample's destructor. Element copies (growth of the
// maximum, copy, copy_no_alloc, from_array, to_array) are DDS_DynamicData_copy: the slot takes
// the source's type (its own clone where the source owns one) and values, and a copy that fails
// fails the sequence operation. get returns an independent copy that outlives the sequence; a
// lent buffer's samples belong to the lender and are never touched.
#pragma once

#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_property.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

namespace dds_dynamic_data_seq_detail {

// A slot's sample: no type, the default property.
inline DDS_DynamicData emptySample() { return DDS_DynamicData(nullptr, DDS_DYNAMIC_DATA_DEFAULT_PROPERTY); }

inline bool copySample(DDS_DynamicData *dst, const DDS_DynamicData *src) {
  return DDS_DynamicData_copy(dst, src) == DDS_RETCODE_OK;
}

}  // namespace dds_dynamic_data_seq_detail

DDS_SEQUENCE_DECLARE(DDS_DynamicDataSeq,
                     DDSConstructedElement<DDS_DynamicData, &dds_dynamic_data_seq_detail::emptySample,
                                           &dds_dynamic_data_seq_detail::copySample>);
