// The writer side of matching: one record in "pres writer matching remote reader" for every pair
// of a local writer and a remote reader whose topics and types agree, matched or not; the walk
// over the local writers actively matched with one remote reader; the durability rule and the
// locator lists the writer services are handed; and the filtered-record and filter-index helpers
// that a writer's filtered readers use. Linking and re-evaluation themselves are declared in
// matching.h.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "containers/inline_list.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/matching.h"
#include "presentation/service/records/match_record.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/writer_record.h"
#include "protocol/writer_records.h"
#include "rtps/guid.h"

// The nodes one remote reader's locator lists take: its multicast and unicast locators and one
// channel's locators.
constexpr int32_t PRES_PS_SERVICE_MULTICAST_LOCATOR_NODE_COUNT = PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE;
constexpr int32_t PRES_PS_SERVICE_LOCATOR_NODE_COUNT =
    PRES_PS_SERVICE_MULTICAST_LOCATOR_NODE_COUNT + 2 * PRES_LOCATOR_LIST_MAX_SIZE;

// The filter-index bitmap grows by this many indexes when a writer without a filter maximum runs
// out, and never beyond the last capacity.
constexpr int32_t PRES_PS_SERVICE_FILTER_INDEX_GROWTH = 128;
constexpr int32_t PRES_PS_SERVICE_FILTER_INDEX_CAPACITY_MAX = 0x7FFFFFFD;

// The writer's new match with the remote reader reported: NEW_ACTIVE in its publication-matched
// status (reliable: the reader takes part in the writer's activity status), logged under method,
// the status listener told (not for a built-in writer), and the writer's topic queries dispatched
// to the reader (its property change epoch). writerCursor stands on the writer, whose read-write
// area rwWriter is.
void PRESPsService_reportNewWrrPair(PRESPsService *service, REDACursor *writerCursor, PRESPsServiceWriterRW *rwWriter,
                                    const MIGRtpsGuid *remoteReaderGuid, int reliable, int64_t remoteReaderEpoch,
                                    const char *method, REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// The local writers actively matched with one remote reader.
// ---------------------------------------------------------------------------------------------
// Starts the match cursor (placed before the first record) and the writer cursor; 1, or 0 when
// one cannot be started (none stays started).
int PRESPsService_getWriterMatchingRemoteReaderIterator(PRESPsService *service,
                                                        PRESPsServiceWriterMatchingRemoteReaderIterator *iterator,
                                                        const MIGRtpsGuid *remoteReaderGuid, REDAWorker *worker);
// 1 with the match cursor on the next active match of the reader and the writer cursor on its
// writer; 0 at the end or after a logged failure. No area stays open.
int PRESPsServiceWriterMatchingRemoteReaderIterator_findNext(PRESPsServiceWriterMatchingRemoteReaderIterator *iterator);
REDACursor *PRESPsServiceWriterMatchingRemoteReaderIterator_getWriterCursor(
    PRESPsServiceWriterMatchingRemoteReaderIterator *iterator);
// The current match's read-write area, opened for change (the caller finishes it through the
// match cursor); null on failure.
PRESPsServiceWrrRW *PRESPsServiceWriterMatchingRemoteReaderIterator_getMatchRW(
    PRESPsServiceWriterMatchingRemoteReaderIterator *iterator);
// Finishes the started cursors, the last started first; an empty iterator is left alone.
void PRESPsServiceWriterMatchingRemoteReaderIterator_finish(PRESPsServiceWriterMatchingRemoteReaderIterator *iterator);

// ---------------------------------------------------------------------------------------------
// Pair rules and writer-service properties.
// ---------------------------------------------------------------------------------------------
// 1 when the reader takes data straight from the writer, either side belongs to the durable data
// service, or the reader is neither transient nor persistent; 0 otherwise.
int PRESPsService_isDurabilityServiceCompatible(const PRESPsServiceWriterRW *rwWriter,
                                                const PRESPsServiceRemoteReaderRO *roRemoteReader);

// Appends to list the locators of the policy whose loss probability (lossProbability may be null:
// none is lost) is below 1.0, taking nodes from nodeArray from *nodeIndex on (advanced). Refuses
// (0, logged, list unchanged) a policy count outside 0..maxCount or more nodes than nodeCapacity.
int PRESPsService_addLocatorsToList(REDAInlineList *list, COMMENDRemoteReaderLocatorNode *nodeArray,
                                    int32_t *nodeIndex, int32_t nodeCapacity, const PRESLocatorQosPolicy *locatorPolicy,
                                    int32_t maxCount, const float *lossProbability);
