// Writer-side filtering of remote readers: the records that bind a writer to the content filter
// types it evaluates and each filtered reader to a filter index of the writer's history, the
// number of reader filters a writer evaluates, the refilter of the history when a reader's filter
// changes, and which channels of a multi-channel writer a reader's filter can pass.
#pragma once

#include <cstdint>

#include "presentation/service/core/ps_service.h"
#include "presentation/service/records/filtered_record.h"
#include "presentation/service/records/match_record.h"
#include "presentation/values/filter_property.h"
#include "presentation/writer/writer_record.h"

struct REDACursor;
struct REDAExclusiveArea;
struct REDAWorker;

// Flags of a filtered writer-remote-reader record.
constexpr int32_t PRES_FILTERED_WRR_FLAG_KEY_ONLY = 0x1;         // the reader's filter only selects keys
constexpr int32_t PRES_FILTERED_WRR_FLAG_WRITER_COMPILED = 0x2;  // the filter is compiled for the writer

// Results of the locator-filter match; every result but NONE is a match.
constexpr int PRES_LOCATOR_FILTER_MATCH_NONE = 0;
constexpr int PRES_LOCATOR_FILTER_MATCH_NO_CHANNELS = 1;       // the writer has no locator filters
constexpr int PRES_LOCATOR_FILTER_MATCH_NO_READER_FILTER = 2;  // every channel serves the reader
constexpr int PRES_LOCATOR_FILTER_MATCH_ANY_CHANNEL = 3;       // the entries name the channels
constexpr int PRES_LOCATOR_FILTER_MATCH_OTHER_FILTER_TYPE = 4;  // other filter type: every channel

// 1 when the writer has (or now has) its record for the filter class; *ro gets the record's
// read-only area and *wr (may be null) its reference. 0 when the class is unknown, cannot filter
// on the writer's side, or its writer attach fails.
int PRESPsService_assertFilteredTypeWriterRecord(PRESPsService *service, PRESFilteredTypeWriterRO *ro,
                                                 REDAWeakReference *wr, PRESPsServiceWriterRW *rwWriter,
                                                 const PRESPsServiceEndpointKey *writerKey,
                                                 const char *filterClassName, REDAWorker *worker);

// Binds the remote reader to the writer's filter index; flags of PRES_FILTERED_WRR_FLAG_*. 0 when
// the record exists already or cannot be made.
int PRESPsService_assertFilteredwrrRecord(PRESPsService *service, const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR, const REDAWeakReference *matchWR,
                                          uint32_t filterIndex, REDAExclusiveArea *ea, int32_t flags,
                                          int32_t remoteReaderReliable, REDAWorker *worker);

// 1 and the key of the writer's record for the reader, through a started cursor on the filtered
// writer-remote-reader table; 0 when the writer has none.
int PRESPsService_lookupFilteredWrrRecord(PRESFilteredWrrKey *key, REDACursor *cursor,
                                          const PRESPsServiceEndpointKey *writerKey,
                                          const REDAWeakReference *remoteReaderWR);

// Looks for the reader's record from searchKey on, among the records of searchKey's writer; a
// record whose filter is not compiled for the writer takes matchFilterReference. 1 when found
// (*notWriterCompiled, may be null, its word), else 0.
int PRESPsService_updateFilteredWrrRecord(int32_t *notWriterCompiled, REDACursor *cursor,
                                          const REDAWeakReference *remoteReaderWR,
                                          const REDAWeakReference *matchFilterReference,
                                          const PRESFilteredWrrKey *searchKey);

// Refilters the writer's history for the reader after its filter changed; *isKeyOnly (may be
// null) tells whether the reader's filter is a key-only filter. 1 unless an argument is null.
int PRESPsService_updateFilterStatus(int *isKeyOnly, REDACursor *cursor, PRESPsServiceWriterRW *rwWriter,
                                     PRESPsServiceWrrRW *rwMatch, const REDAWeakReference *remoteReaderWR,
                                     const PRESPsServiceEndpointKey *writerKey);

// Which channels of the writer's locator filters the reader's filter (may be null) can pass,
// entry i of status for channel i; one of PRES_LOCATOR_FILTER_MATCH_*.
int PRESPsService_hasMatchingFilter(PRESPsService *service, const PRESLocatorFilterQosProperty *locatorFilter,
                                    const PRESContentFilterProperty *readerFilter,
                                    PRESSequenceLocatorFilterMatchStatus *status);

// 1 when the channel's expression and the reader's can both hold for one sample; the reader's
// parameters stand for its placeholders.
int PRESPsService_intersectFilterExpressions(const char *locatorExpression, const char *readerExpression,
                                             char separator, const PRESContentFilterProperty *readerFilter);

// A writer history's refilter kinds (its history QoS): every sample evaluated again with the
// reader's filter, none, or on demand.
constexpr int32_t PRES_PS_SERVICE_REFILTER_ALL = 0;
constexpr int32_t PRES_PS_SERVICE_REFILTER_NONE = 1;
constexpr int32_t PRES_PS_SERVICE_REFILTER_ON_DEMAND = 2;
