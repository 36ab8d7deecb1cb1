// The policy counts of an incompatible-QoS status: for each policy found incompatible, how many
// times it was.
#pragma once

#include "korvane/dds_qos_policy_id.h"
#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

struct DDS_QosPolicyCount {
  DDS_QosPolicyId_t policy_id;
  DDS_Long count;
};

DDS_SEQUENCE_DECLARE(DDS_QosPolicyCountSeq, DDSPlainElement<DDS_QosPolicyCount>);
