// The policy counts to and from the presentation layer's incompatible-QoS counters: eight
// {presentation policy id, count} pairs, one per policy that matching can find incompatible, each
// at the fixed index of its policy.
#pragma once

#include <cstdint>

#include "api/seq/sequence_template.h"
#include "korvane/dds_qos_policy_count_seq.h"
#include "presentation/service/status/endpoint_status.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_QosPolicyCountSeq);

// The counter index (0 to 7) of a presentation policy id; any other id is logged and gives -1.
int32_t DDS_QosPolicyCountSeq_PRESQosPolicyCount_indexI(int32_t presentationPolicyId);

// Fills the sequence with the first src_length counters that counted something (count above 0),
// in counter order, their ids in the interface's numbering. DDS_RETCODE_BAD_PARAMETER for a
// negative length; DDS_RETCODE_OUT_OF_RESOURCES when the sequence cannot hold src_length elements;
// DDS_RETCODE_ERROR when it cannot be shrunk to the kept ones.
DDS_ReturnCode_t DDS_QosPolicyCountSeq_from_presentation_sequence(DDS_QosPolicyCountSeq *self,
                                                                  const PRESQosPolicyCount *src, int32_t src_length);

// Writes each of the first dst_length elements into the counter of its policy (dst holds the eight
// counters whatever dst_length says); a policy without a counter is logged and skipped, counters
// of policies not named keep what they held, and of two elements naming one policy the later wins.
// DDS_RETCODE_BAD_PARAMETER for a negative length.
DDS_ReturnCode_t DDS_QosPolicyCountSeq_to_presentation_sequence(const DDS_QosPolicyCountSeq *self,
                                                                PRESQosPolicyCount *dst, int32_t dst_length);
