// The internal operations of the data holder and binary-property sequences, and the data holder's
// conversions to and from the presentation layer's token record.
#pragma once

#include "api/seq/sequence_template.h"
#include "korvane/dds_data_holder.h"
#include "korvane/dds_property_type.h"
#include "presentation/participant/participant_types.h"

DDS_SEQUENCE_DECLARE_INTERNAL(DDS_BinaryPropertySeq);
DDS_SEQUENCE_DECLARE_INTERNAL(DDS_DataHolderSeq);

// Lends the holder to record: the class id, the names, the values and the octets stay the
// holder's; the properties go through DDS_PropertySeq_to_presentation_sequence and the binary
// properties into a heap array of PRESBinaryProperty (propagate 0 or 1). OK, or ERROR with the
// record empty. The record must not outlive the holder; DDS_DataHolder_finalize_presentationI
// releases it.
DDS_ReturnCode_t DDS_DataHolder_to_presentationI(const DDS_DataHolder *holder, PRESDataHolder *record);
// Frees the two arrays a lent record holds (nothing of the holder's) and empties it.
void DDS_DataHolder_finalize_presentationI(PRESDataHolder *record);
// A deep copy of record into holder (a null class id gives a null class id). OK, or ERROR after
// the message, the holder then still finalizable.
DDS_ReturnCode_t DDS_DataHolder_from_presentationI(DDS_DataHolder *holder, const PRESDataHolder *record);
