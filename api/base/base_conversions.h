// The function interface's side of its boundary with the presentation layer: result codes and
// status masks.
#pragma once

#include <cstdint>

#include "korvane/dds_status_mask.h"
#include "korvane/dds_types.h"

// A presentation result code (0x020D1000 + n) as a return code; unknown codes are errors.
DDS_ReturnCode_t DDS_ReturnCode_from_presentation_return_codeI(int32_t presentationCode);
// Status masks bit by bit in each direction; bits neither side has are dropped.
uint32_t DDS_StatusMask_to_presentation_maskI(DDS_StatusMask mask);
DDS_StatusMask DDS_StatusMask_from_presentation_maskI(uint32_t presentationMask);
