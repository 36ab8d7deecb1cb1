// The information a data reader hands out beside every sample, and its sequence. The record is
// the presentation layer's own, so a reader can lend its records without copying them; the
// sequence copies records whole and reads none of their fields. A reader that lends a buffer
// records the loan in the two read-token words (itself, and the sample-pointer array it lent with
// the infos); the sequence only keeps them.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/presentation/sample_info.h"

typedef PRESSampleInfo DDS_SampleInfo;

DDS_SEQUENCE_DECLARE(DDS_SampleInfoSeq, DDSPlainElement<DDS_SampleInfo>);
