// The internal operations of the bit, bound and enumerated-constant sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_bit_bound_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_BitSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_BoundSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_EnumeratedConstantSeq);
