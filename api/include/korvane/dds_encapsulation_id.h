// Encapsulation ids: the unsigned 16-bit identifiers of the data representations a transport or a
// locator carries. The sequence gives them no meaning; callers compare them as unsigned values.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"

typedef DDS_UnsignedShort DDS_EncapsulationId_t;

struct DDS_EncapsulationIdSeq;
DDS_SEQUENCE_DECLARE(DDS_EncapsulationIdSeq, DDSPlainElement<DDS_EncapsulationId_t>);
