/*
 * Defines the encapsulation-id sequence's operations through the shared sequence macro.
 */
#include "api/seq/encapsulation_id_seq.h"

DDS_SEQUENCE_DEFINE(DDS_EncapsulationIdSeq);
