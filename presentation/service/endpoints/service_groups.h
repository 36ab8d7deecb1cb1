// The local groups of the service (publishers and subscribers): creation with its object id, GUID
// and (publishers) virtual GUID, enabling, destruction one by one and of all groups, properties
// under the rules of what may change once enabled, listeners, and the walk over one kind of group.
#pragma once

#include <cstdint>

#include "containers/cursor.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/core/ps_service.h"

PRESGroup *PRESPsService_createGroup(PRESService *service, int *failReason, int *unused, int32_t groupKind,
                                     const void *property, const void *listener, PRESStatusKind mask,
                                     REDAExclusiveArea *ea, REDAWorker *worker);  // slot 0
int PRESPsService_destroyGroup(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker);  // 1
int PRESPsService_hasGroup(PRESService *service, REDAWorker *worker);                                        // 2
int PRESPsService_enableGroup(PRESService *service, int *failReason, PRESGroup *group, REDAWorker *worker);  // 20
int PRESPsService_destroyAllEntities(PRESService *service, int *failReason, REDAWorker *worker);             // 26
int PRESPsService_setGroupProperty(PRESService *service, int *failReason, PRESGroup *group, const void *property,
                                   REDAWorker *worker);  // 33
int PRESPsService_getGroupProperty(PRESService *service, void *property, PRESGroup *group,
                                   REDAWorker *worker);  // 34
int PRESPsService_setGroupListener(PRESService *service, int *failReason, PRESGroup *group, const void *listener,
                                   PRESStatusKind mask, REDAWorker *worker);  // 35
void *PRESPsService_getGroupListener(PRESService *service, PRESGroup *group, REDAWorker *worker);  // 36
int PRESPsService_destroyAllLocalEndpointsInGroup(PRESService *service, int *failReason, PRESGroup *group,
                                                  REDAWorker *worker);  // 39
// The next group of the kind from an iterator of PRESPsService_getIterator; null at the end (fail
// reason OK) or when a record cannot be opened (fail reason ERROR).
PRESGroup *PRESPsService_getNextGroup(PRESPsService *service, int *failReason, REDACursor *iterator,
                                      uint32_t groupKind, REDAWorker *worker);

// What a group record holds besides itself: its group data and name buffers, its partition
// reference and, for a reader group, its ODBC connection group, group sample iterators and virtual
// writer list. Each part is released once and cleared; the record itself stays.
void PRESPsService_releaseGroupParts(PRESPsService *service, int32_t groupType, void *rwGroup, REDAWorker *worker);
