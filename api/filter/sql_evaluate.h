// The SQL filter's evaluator: runs a compiled program (api/filter/sql_program.h) on one sample held
// in the filter sample layout, with its filter sample information.
#pragma once

#include "api/filter/sql_program.h"
#include "korvane/dds_filter_sample_info.h"
#include "korvane/dds_types.h"

// The evaluate operation of the SQL filter class: true when SAMPLE (in the filter sample layout of
// the program's type, or null) with META_DATA (or null) passes the program COMPILE_DATA (a
// DDS_SqlFilterProgram). FILTER_DATA is not read. A null program gives false without a message; an
// evaluation error gives false after one error line. Neither the program nor the sample is
// changed, so any number of threads may evaluate one program at once.
DDS_Boolean DDS_SqlFilter_evaluate(void *filter_data, void *compile_data, const void *sample,
                                   const DDS_FilterSampleInfo *meta_data);

// The address of one GUID of META_DATA by the related-GUID kinds of the compiler
// (DDS_SQLFILTER_RELATED_GUID_*): 1 the writer GUID of the related sample identity, 2 the related
// source GUID, 3 the related reader GUID; null for any other kind and (with a precondition message)
// for a null META_DATA.
const DDS_GUID_t *DDS_FilterSampleInfo_getGuid(const DDS_FilterSampleInfo *meta_data, DDS_Long kind);
