// The service's writer-side filtering of one written sample: which of a writer's filtered readers
// the sample passes, through the type-level evaluation of the filter types that evaluate all their
// readers at once, the reader-level evaluation of each reader's own filter, and the per-instance
// cache of readers whose filter reads only key fields.
#pragma once

#include <cstdint>

#include "cdr/stream.h"

struct PRESFilterSampleInfo;
struct PRESPsService;
struct PRESPsServiceEndpointKey;
struct PRESPsServiceWriterRW;
struct REDACursor;
struct REDAWorker;
struct ZOVA_WriterHistory_Instance;

// remoteReaderCursor and matchCursor are the worker's started cursors on "pres psRemoteReader" and
// "pres filtered writer remote reader"; serializedSample is positioned after the encapsulation
// header (required when evaluateOnSerialize is 1); instance is the sample's history instance or
// null. On return the writer's filter status holds the sample's bits, and its filteredReaders list
// (when set) the entries of the readers the sample passed.
int PRESPsService_filterRemoteReaders(PRESPsService *me, const PRESPsServiceEndpointKey *writerKey,
                                      REDACursor *remoteReaderCursor, REDACursor *matchCursor, int evaluateOnSerialize,
                                      const void *sample, QEXCdrStream *serializedSample,
                                      const PRESFilterSampleInfo *metaData, PRESPsServiceWriterRW *rwWriter,
                                      ZOVA_WriterHistory_Instance *instance, REDAWorker *worker);

// Whether a remote reader's record says it filters by content.
struct PRESPsServiceRemoteReaderRW;
int PRESPsServiceRemoteReaderRW_isContentFiltered(const PRESPsServiceRemoteReaderRW *rw);
