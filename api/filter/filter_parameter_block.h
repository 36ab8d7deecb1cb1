// The form in which filter expression parameters travel to the presentation layer: one heap block
// (aligned for pointers) of n string pointers followed by the n terminated texts in order, pointer
// i addressing text i. The presentation layer takes the block over and frees it.
#pragma once

#include <cstddef>

#include "korvane/dds_string_seq.h"
#include "korvane/dds_types.h"

// The octets of the block for the parameters: the texts' lengths plus one pointer and one
// terminator per parameter. False for a null element or a size beyond size_t.
bool DDS_FilterParameterBlock_sizeI(const DDS_StringSeq *parameters, size_t *size);
// *block receives a new block, or null for no parameters, and *count the parameter count. OK;
// BAD_PARAMETER for a null element; OUT_OF_RESOURCES when the block cannot be allocated. Nothing
// is logged: the callers report in their own words.
DDS_ReturnCode_t DDS_FilterParameterBlock_createI(const DDS_StringSeq *parameters, char ***block, DDS_Long *count);
// Frees a block that was not handed over; null is allowed.
void DDS_FilterParameterBlock_deleteI(char **block);
