/*
 * Defines the bit, bound and enumerated-constant sequence operations through one shared macro.
 */
#include "api/seq/bit_bound_seq.h"

DDS_SEQUENCE_DEFINE(DDS_BitSeq);
DDS_SEQUENCE_DEFINE(DDS_BoundSeq);
DDS_SEQUENCE_DEFINE(DDS_EnumeratedConstantSeq);
