// The participant's service registry: the services (by id) that create its groups and endpoints,
// and the fan-outs to them. The registry is a view of the participant's one service list and the
// area that guards it; every group operation and every removal of remote endpoints is routed
// through it.
#pragma once

#include <cstdint>

#include "containers/inline_list.h"
#include "containers/worker.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/participant_types.h"
#include "rtps/guid.h"

// A view of the participant's service list and the area that serialises its changes.
struct PRESParticipantServiceRegistry {
  REDAInlineList *serviceList;  // of PRESParticipantServiceNode, the latest asserted first
  REDAExclusiveArea *tableEA;
};

// Registers service under id (the same record again changes nothing; another record under a used
// id is refused). 1 on success. Safe while the participant's receive and event threads walk the
// list: the node is published whole.
int PRESParticipantServiceRegistry_assertService(PRESParticipantServiceRegistry *me, int32_t serviceId,
                                                 PRESService *service, REDAWorker *worker);
PRESService *PRESParticipantServiceRegistry_getService(const PRESParticipantServiceRegistry *me, int32_t serviceId);
PRESParticipantServiceNode *PRESParticipantServiceRegistry_getServiceNode(const PRESParticipantServiceRegistry *me,
                                                                          int32_t serviceId);
// Unregisters a service that has no group left. Runs only once the participant's receive and event
// threads are stopped: they read the list without a lock. Fail reason: OK, error, precondition not
// met (groups left) or + 8 (no such service).
int PRESParticipantServiceRegistry_removeService(PRESParticipantServiceRegistry *me, int *failReason,
                                                 int32_t serviceId, REDAWorker *worker);
// Asks every service, the latest registered first, to remove the remote endpoints the GUID selects;
// all are asked even after one failed. 1 when all succeeded.
int PRESParticipantServiceRegistry_removeRemoteEndpoints(const PRESParticipantServiceRegistry *me,
                                                         const MIGRtpsGuid *remoteGuid, int includeAll,
                                                         REDAWorker *worker);
// Creates a group with the service of serviceId; autoenable (may be null) receives the
// participant's autoenableSetting on success.
PRESGroup *PRESParticipantServiceRegistry_createGroup(const PRESParticipantServiceRegistry *me, int *failReason,
                                                      int *autoenable, int autoenableSetting, int32_t serviceId,
                                                      int32_t groupKind, const void *property, const void *listener,
                                                      PRESStatusKind mask, REDAExclusiveArea *ea,
                                                      REDAWorker *worker);

// Ask every service with the operation, in list order, to drop what it holds of a content filter
// (its filtered remote readers) or of a filter type's name (its writers' filtered types). The walk
// stops at the first refusal. 1 when none refused.
int PRESParticipantServiceList_finalizeFilteredRemoteReader(const REDAInlineList *serviceList,
                                                            const REDAWeakReference *contentFilterWR,
                                                            REDAWorker *worker);
int PRESParticipantServiceList_finalizeFilteredTypeWriter(const REDAInlineList *serviceList,
                                                          const REDAWeakReference *stringWR, REDAWorker *worker);

// The operations on a participant's registry.
struct PRESParticipant;
int PRESParticipant_assertService(PRESParticipant *me, int32_t serviceId, PRESService *service, REDAWorker *worker);
PRESService *PRESParticipant_getService(PRESParticipant *me, int32_t serviceId);
PRESParticipantServiceNode *PRESParticipant_getServiceNode(PRESParticipant *me, int32_t serviceId);
int PRESParticipant_removeService(PRESParticipant *me, int *failReason, int32_t serviceId, REDAWorker *worker);
int PRESParticipant_removeRemoteEndpointsFromServices(PRESParticipant *me, const MIGRtpsGuid *remoteGuid,
                                                      int includeAll, REDAWorker *worker);
PRESGroup *PRESParticipant_createGroup(PRESParticipant *me, int *failReason, int *autoenable, int32_t serviceId,
                                       int32_t groupKind, const void *property, const void *listener,
                                       PRESStatusKind mask, REDAExclusiveArea *ea, REDAWorker *worker);
