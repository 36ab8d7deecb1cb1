// The internal operations of the DynamicData sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_dynamic_data_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_DynamicDataSeq);
