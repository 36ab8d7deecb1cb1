// The internal operations of the transport information sequence, and its links with the
// presentation layer's transport information list.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_transport_info.h"
#include "presentation/values/value_types.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_TransportInfoSeq);

DDS_ReturnCode_t DDS_TransportInfoSeq_ensure_maximumI(DDS_TransportInfoSeq *self, DDS_Long n);
// Fills the sequence from src: nothing to do when src describes the sequence's own buffer as it
// is; an owned sequence grows to src's length; a loaned one takes as many entries as it holds
// (with a warning). OK, or ERROR after the message.
DDS_ReturnCode_t DDS_TransportInfoSeq_from_presentation_sequence(DDS_TransportInfoSeq *self,
                                                                 const PRESTransportInfoSeq *src);
// Makes dst describe the sequence's own buffer, length and maximum (no copy; valid while the
// sequence keeps that buffer). A sequence without a contiguous buffer is described as empty.
DDS_ReturnCode_t DDS_TransportInfoSeq_to_presentation_sequence(DDS_TransportInfoSeq *self,
                                                               PRESTransportInfoSeq *dst);
// Grows the sequence to at least maximum entries and lends it to dst, so that the presentation
// layer writes into it directly. ERROR, dst untouched, when the sequence cannot grow.
DDS_ReturnCode_t DDS_TransportInfoSeq_setup_sequenceI(DDS_TransportInfoSeq *self, PRESTransportInfoSeq *dst,
                                                      DDS_Long maximum);
