// A list of instance handles, copied as whole values. A slot of a new buffer is all zero (key
// length 0, not valid): not a valid handle, yet not equal to DDS_HANDLE_NIL either (whose key
// length is 16); code that means nil writes DDS_HANDLE_NIL.
#pragma once

#include "korvane/dds_sequence.h"
#include "korvane/dds_time.h"

DDS_SEQUENCE_DECLARE(DDS_InstanceHandleSeq, DDSPlainElement<DDS_InstanceHandle_t>);
