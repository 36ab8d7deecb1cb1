// The internal operations of the type-code member sequences.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_typecode_member_seq.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_EnumMemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_StructMemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_UnionMemberSeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_ValueMemberSeq);
