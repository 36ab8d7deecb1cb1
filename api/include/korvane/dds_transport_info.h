// Transport information: the class id and the largest message of each transport a participant
// has installed, and its sequence. The record is the presentation layer's own, so that a sequence
// can lend its buffer to the presentation layer's list as it is.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_types.h"
#include "korvane/presentation/value_types.h"

// Fields classid (-1 in a new record: no transport) and messageSizeMax (0).
typedef PRESTransportInfo DDS_TransportInfo_t;

void DDS_TransportInfo_t_initialize(DDS_TransportInfo_t *self);
// Both fields; null, after the message, for a null argument.
DDS_TransportInfo_t *DDS_TransportInfo_t_copy(DDS_TransportInfo_t *self, const DDS_TransportInfo_t *from);
// Nothing to release.
void DDS_TransportInfo_t_finalize(DDS_TransportInfo_t *self);

DDS_SEQUENCE_DECLARE(DDS_TransportInfoSeq,
                     DDSHookedElement<DDS_TransportInfo_t, &DDS_TransportInfo_t_initialize,
                                      &DDS_TransportInfo_t_copy, &DDS_TransportInfo_t_finalize>);

// Both null: true; one null: false; else equal lengths and equal entries, in order.
DDS_Boolean DDS_TransportInfoSeq_equals(const DDS_TransportInfoSeq *left, const DDS_TransportInfoSeq *right);
