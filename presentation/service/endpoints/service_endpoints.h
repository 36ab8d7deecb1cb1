// The local writers and readers of the service: creation inside a group with every check and
// count and its undo, destruction and enabling around the endpoint lifecycle, the endpoint
// listener, the property read back, the look-ups of a group's endpoint by topic name or GUID, the
// walks over all local readers or writers, and the statuses an endpoint holds that no listener
// has taken yet.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/reader/reader_record.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/core/service_access.h"
#include "presentation/writer/writer_record.h"

PRESLocalEndpoint *PRESPsService_createLocalEndpoint(PRESService *service, int *failReason, void *autoenable,
                                                     PRESGroup *group, const REDAWeakReference *localTopicWR,
                                                     PRESTypePlugin *typePlugin, int32_t kindOrObjectId,
                                                     const void *property, const void *listener, PRESStatusKind mask,
                                                     REDAWorker *worker);  // slot 3
int PRESPsService_destroyLocalEndpoint(PRESService *service, int *failReason, PRESGroup *group,
                                       PRESLocalEndpoint *endpoint, REDAWorker *worker);  // slot 4
int PRESPsService_enableLocalEndpoint(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                      REDAWorker *worker);  // slot 21

int PRESPsService_getLocalEndpointProperty(PRESService *service, void *property, PRESLocalEndpoint *endpoint,
                                           REDAWorker *worker);  // slot 30
int PRESPsService_setLocalEndpointListener(PRESService *service, int *failReason, PRESLocalEndpoint *endpoint,
                                           const void *listener, PRESStatusKind mask, REDAWorker *worker);  // 31
void *PRESPsService_getLocalEndpointListener(PRESService *service, PRESLocalEndpoint *endpoint,
                                             REDAWorker *worker);  // slot 32
PRESLocalEndpoint *PRESPsService_lookupEndpointFromGroup(PRESService *service, PRESGroup *group,
                                                         const char *topicName, REDAWorker *worker);  // slot 37
PRESLocalEndpoint *PRESPsService_lookupEndpointByGuidFromGroup(PRESService *service, PRESGroup *group,
                                                               const MIGRtpsGuid *guid, REDAWorker *worker);  // 38

// The walks over every local reader or writer, in key order (group, then endpoint). The table
// stays locked by the caller's worker until the iterator is returned. An endpoint being destroyed
// is passed over.
REDACursor *PRESPsService_getLocalReaderIterator(PRESPsService *service, int *failReason, REDAWorker *worker);
REDACursor *PRESPsService_getLocalWriterIterator(PRESPsService *service, int *failReason, REDAWorker *worker);
PRESPsReader *PRESPsService_getNextLocalReader(PRESPsService *service, int *failReason, int32_t *anonymous,
                                               int32_t *reliable, REDACursor *iterator, REDAWorker *worker);
PRESPsWriter *PRESPsService_getNextLocalWriter(PRESPsService *service, int *failReason, int32_t *anonymous,
                                               int32_t *reliable, REDACursor *iterator, REDAWorker *worker);
void PRESPsService_returnLocalReaderIterator(PRESPsService *service, REDACursor *iterator);
void PRESPsService_returnLocalWriterIterator(PRESPsService *service, REDACursor *iterator);

// The statuses of an enabled endpoint that changed since a listener or a read with clearing last
// took them (0 for an endpoint that is not enabled). The pending masks are the same sets.
PRESStatusKind PRESPsService_getLocalReaderStatusChange(const PRESPsServiceReaderRW *rw, REDAWorker *worker);
PRESStatusKind PRESPsService_getLocalWriterStatusChange(const PRESPsServiceWriterRW *rw, REDAWorker *worker);
PRESStatusKind PRESPsService_getReaderPendingStatusMask(const PRESPsServiceReaderRW *rw, REDAWorker *worker);
PRESStatusKind PRESPsService_getWriterPendingStatusMask(const PRESPsServiceWriterRW *rw, REDAWorker *worker);

// The worker's cursor of the slot on the endpoint's record (the table locked with lock), found
// through the endpoint's self reference, its area open for modification and the endpoint not
// being destroyed. Null after "!goto WR %s", "!modify %s" or "%s already destroyed" with the table
// name; the cursors finish the cursor.
void *PRESPsService_openLocalEndpoint(PRESPsServiceCursors &cursors, PRESPsService *service,
                                      PRESLocalEndpoint *endpoint, int slot, bool lock, const char *method,
                                      REDACursor **cursorOut);
// The weak reference of an endpoint's own record.
const REDAWeakReference *PRESPsService_getLocalEndpointSelfReference(PRESLocalEndpoint *endpoint);

// What an endpoint record holds besides itself: pool buffers (user data, property list, endpoint
// groups, names; a writer's locator filters and inline QoS, a reader's content filter), heap
// arrays (a writer's encapsulation list, a reader's query-condition filters) and its partition
// reference. Each part is released once and cleared; the record itself stays.
void PRESPsService_releaseWriterParts(PRESPsService *service, PRESPsServiceWriterRW *rw, REDAWorker *worker);
void PRESPsService_releaseReaderParts(PRESPsService *service, PRESPsServiceReaderRW *rw, REDAWorker *worker);
