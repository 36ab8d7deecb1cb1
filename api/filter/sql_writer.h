// Writer-side filtering of the SQL filter class: a data writer keeps the compiled filter of every
// matched reader whose expression tests only one related GUID of the sample information, and
// routes each written sample to the readers whose filter it passes. A cache maps every GUID value
// met to the readers that pass for it, so most samples are routed with one lookup.
//
// All operations on one writer filter data come from the writer that owns it, which serializes
// them; the cookie sequence writer evaluate returns stays valid until the next evaluate or the
// return of its loan.
#pragma once

#include <cstdint>

#include "korvane/dds_cookie.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_FilterSampleInfo;
struct DDS_SqlFilterWriterFilterData;
struct QEXCdrStream;

// What writer compile tells the writer about a reader's filter.
struct DDS_SqlFilterExpressionProperty {
  DDS_Boolean key_only_filter;      // the filter reads only key members
  DDS_Boolean writer_side_filter;   // the writer filters for this reader
};

// The allocation record the writer attach receives: initial, maximum (-1 no limit) and increment
// of the reader entries, and the writer's maximum number of reader filters (-1 no limit).
struct DDS_SqlFilterWriterAllocation {
  int32_t initial_count;
  int32_t max_count;
  int32_t increment_count;
  int32_t max_reader_filters;
};

// The most GUID values the cache remembers; past it the least recently used one is forgotten.
inline constexpr int32_t DDS_SQLFILTER_WRITER_GUID_CACHE_MAXIMUM = 1024;

// 0 with *writer_filter_data set; 1 on failure (*writer_filter_data null).
int DDS_SqlFilter_writerAttach(void *filter_data, void **writer_filter_data, void *allocation);
// Compiles a reader's expression and keeps it when the writer can filter for the reader. Always 0;
// property tells the outcome.
DDS_ReturnCode_t DDS_SqlFilter_writerCompile(void *filter_data, void *writer_filter_data,
                                             DDS_SqlFilterExpressionProperty *property, const char *expression,
                                             const DDS_StringSeq *parameters, const DDS_TypeCode *type_code,
                                             const char *type_class_name, const DDS_Cookie_t *cookie);
// The cookies of the readers the sample passes for (lent; may be empty), or null on failure.
DDS_CookieSeq *DDS_SqlFilter_writerEvaluate(void *filter_data, void *writer_filter_data, const void *sample,
                                            const DDS_FilterSampleInfo *sample_info);
DDS_CookieSeq *DDS_SqlFilter_writerEvaluateOnSerialized(void *filter_data, void *writer_filter_data,
                                                        QEXCdrStream *stream,
                                                        const DDS_FilterSampleInfo *sample_info);
void DDS_SqlFilter_writerReturnLoan(void *filter_data, void *writer_filter_data, DDS_CookieSeq *cookies);
// Forgets one reader.
void DDS_SqlFilter_writerFinalize(void *filter_data, void *writer_filter_data, const DDS_Cookie_t *cookie);
void DDS_SqlFilter_writerDetach(void *filter_data, void *writer_filter_data);
