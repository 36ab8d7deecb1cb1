// The internal operations of the Octets, KeyedString and KeyedOctets sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_builtin_type_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_OctetsSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_KeyedStringSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_KeyedOctetsSeq);
