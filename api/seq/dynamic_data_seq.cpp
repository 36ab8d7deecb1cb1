// The DynamicData sequence.
#include "api/seq/dynamic_data_seq.h"

DDS_SEQUENCE_DEFINE(DDS_DynamicDataSeq);
