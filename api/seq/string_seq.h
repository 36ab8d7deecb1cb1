// The internal operations of the string sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_string_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_StringSeq);
