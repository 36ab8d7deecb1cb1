// Operations of the octet sequence beside the template's.
#pragma once

#include "korvane/dds_primitive_sequences.h"
#include "korvane/dds_types.h"

// Both null: true; one null: false; otherwise equal lengths and equal octets.
DDS_Boolean DDS_OctetSeq_equals(const DDS_OctetSeq *left, const DDS_OctetSeq *right);
