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

#include "containers/inline_list.h"
#include "containers/skiplist.h"
#include "korvane/dds_cookie.h"
#include "korvane/dds_time.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_typecode.h"
#include "korvane/dds_types.h"

struct DDS_FilterSampleInfo;
struct DDS_SqlFilterProgram;
struct DDS_SqlTypeSupport;
struct QEXCdrStream;
struct REDAFastBufferPool;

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

// A matched reader the writer filters for: its cookie (a copy of the octets the writer gave) and
// its compiled filter. The cookie comes first: the reader list orders entries by it.
struct DDS_SqlFilterWriterReader {
  DDS_Cookie_t cookie;
  DDS_SqlFilterProgram *program;
};

// One related GUID value met, and the readers whose filters it passed when the writer's epoch was
// `epoch`. A reader may pass for any number of GUID values, so each entry keeps its own array of
// references; a change of any reader's filter raises the writer's epoch, which makes every
// array stale (and never read again) until it is computed anew.
struct DDS_SqlFilterWriterGuidEntry {
  REDAInlineListNode lru_node;  // first: membership in the writer's guid_lru
  DDS_GUID_t guid;
  DDS_SqlFilterWriterReader **passing;
  int32_t passing_length;
  int32_t passing_maximum;
  uint64_t epoch;
  bool cached;  // false for the writer's uncached entry
};

struct DDS_SqlFilterWriterFilterData {
  DDS_Cookie_t *default_cookie_buffer[2];  // first lent to cookies
  DDS_Cookie_t **cookie_buffer;            // lent to cookies now
  DDS_Cookie_t **passed_readers;           // a larger array that replaced the default one, or null
  DDS_CookieSeq cookies;                   // the result of writer evaluate; never owns its elements
  REDASkiplist readers;                    // DDS_SqlFilterWriterReader, by cookie octets
  REDASkiplist guid_cache;                 // DDS_SqlFilterWriterGuidEntry, by GUID octets
  REDASkiplistDescription skiplist_allocator;
  bool skiplist_allocator_made;
  REDAFastBufferPool *reader_data_pool;
  REDAFastBufferPool *guid_entry_pool;
  uint64_t epoch;                          // raised whenever a reader's filter changes or goes
  DDS_SqlTypeSupport *type_support;        // made at the first compilation that asks for it
  REDAInlineList guid_lru;                 // every cached GUID entry, least recently used first
  DDS_Long related_guid_kind;              // 0 until the first reader filter; then its kind
  int32_t reader_maximum;                  // readers kept at most; -1 no limit
  int32_t guid_cache_maximum;              // GUID entries cached at most
  // Used when no entry can be cached (a cache of no entries): evaluated anew on every call.
  DDS_SqlFilterWriterGuidEntry uncached;
};

// 0 with *writer_filter_data set; 1 on failure (*writer_filter_data null).
int DDS_SqlFilter_writerAttach(void *filter_data, void **writer_filter_data, void *allocation);
// Compiles a reader's expression and keeps it when the writer can filter for the reader (it reads
// only one related GUID, of the kind of the writer's other readers). Always 0; property tells the
// outcome.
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
// Takes PROGRAM (compiled for the reader with COOKIE; owned from here on, null allowed) as that
// reader's filter when the writer can filter for it, else finalizes it and forgets the reader.
// Sets property and returns 0, as writer compile does with the program it compiled.
DDS_ReturnCode_t DDS_SqlFilter_writerAdoptProgramI(void *filter_data, DDS_SqlFilterWriterFilterData *writer,
                                                   DDS_SqlFilterExpressionProperty *property,
                                                   DDS_SqlFilterProgram *program, const DDS_Cookie_t *cookie);
// Releases a writer's deserialization support with its union map; null does nothing.
void DDS_SqlFilterWriter_deleteTypeSupportI(DDS_SqlTypeSupport *support);
// Forgets one reader.
void DDS_SqlFilter_writerFinalize(void *filter_data, void *writer_filter_data, const DDS_Cookie_t *cookie);
void DDS_SqlFilter_writerDetach(void *filter_data, void *writer_filter_data);
