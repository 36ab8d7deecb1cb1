// The internal operations of the encapsulation-id sequence.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_encapsulation_id.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_EncapsulationIdSeq);
