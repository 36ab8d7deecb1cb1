// The bits of a bit-set type, the bounds of strings, sequences and array dimensions, and the
// constants of an enumeration in the TypeObject model, each with its sequence. The records are the
// core's own (types/type_object.h); the sequences copy them whole and never allocate, duplicate or
// free the names a bit or a constant points to.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"
#include "korvane/types/type_object.h"

using DDS_Bit = QEXCdrTypeObjectBit;
using DDS_Bound = QEXCdrTypeObjectBound;
using DDS_EnumeratedConstant = QEXCdrTypeObjectEnumeratedConstant;

struct DDS_BitSeq;
DDS_SEQUENCE_DECLARE(DDS_BitSeq, DDSPlainElement<DDS_Bit>);
struct DDS_BoundSeq;
DDS_SEQUENCE_DECLARE(DDS_BoundSeq, DDSPlainElement<DDS_Bound>);
struct DDS_EnumeratedConstantSeq;
DDS_SEQUENCE_DECLARE(DDS_EnumeratedConstantSeq, DDSPlainElement<DDS_EnumeratedConstant>);
