// The octet sequence at the boundary to the presentation layer: lending its buffer to a
// presentation octet sequence, taking presentation octets back, and the small growth and
// emptying steps the data policies use around them.
#pragma once

#include "api/seq/primitive_sequences.h"
#include "korvane/dds_octet_seq.h"
#include "presentation/values/value_types.h"

// Describes the sequence's contiguous buffer, maximum and length to dst without copying; a
// sequence without a contiguous buffer is described as empty (null, 0, 0).
void DDS_OctetSeq_to_presentation_sequenceI(DDS_OctetSeq *self, PRESSequenceOctet *dst);
// Copies src's octets into the sequence without growing it: 0, or 1 after the message (the
// sequence's maximum below src's length, a length that cannot be set, a missing element).
int DDS_OctetSeq_from_presentation_sequenceI(DDS_OctetSeq *self, const PRESSequenceOctet *src);
// Raises the maximum to n when it is below n: 0, or 1 when that fails.
int DDS_OctetSeq_ensure_maximumI(DDS_OctetSeq *self, DDS_Long n);
// Length 0; buffer and maximum stay. 0, or 1 when the length cannot be set.
int DDS_OctetSeq_release_bufferI(DDS_OctetSeq *self);
// Every octet as "%02x:", then a line break, to the print output.
void DDS_OctetSeq_print_hexI(const DDS_OctetSeq *self);
