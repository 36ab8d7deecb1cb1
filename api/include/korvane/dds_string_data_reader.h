// The typed reader of the built-in type "DDS::String": samples are heap strings, read and taken
// into string sequences. Its next-sample pair copies the text into the caller's character buffer,
// which must be large enough for it.
#pragma once

#include "korvane/dds_string_seq.h"
#include "korvane/dds_typed_endpoints.h"

DDS_TYPED_DATA_READER_DECLARE_COMMON(DDS_StringDataReader, char *, DDS_StringSeq);
// ERROR (not BAD_PARAMETER) for a null buffer.
DDS_ReturnCode_t DDS_StringDataReader_read_next_sample(DDS_StringDataReader *self, char *received_data,
                                                       DDS_SampleInfo *sample_info);
DDS_ReturnCode_t DDS_StringDataReader_take_next_sample(DDS_StringDataReader *self, char *received_data,
                                                       DDS_SampleInfo *sample_info);
DDS_ReturnCode_t DDS_StringDataReader_read_or_take_next_sampleI(DDS_StringDataReader *self, char *received_data,
                                                                DDS_SampleInfo *sample_info, DDS_Boolean take);
