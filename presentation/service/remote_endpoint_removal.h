// Remote writers and readers taken out of the service: one by GUID, every one of a topic, and the
// writer-side filter state of a content filter type or filter class being unregistered. The
// removing thread deletes the record and releases what it held; the matches of the local
// endpoints are undone later by the removal event.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/service/ps_service.h"
#include "rtps/guid.h"

// The storage of the removal event of one remote endpoint: its GUID, its kind octet, and for a
// writer its session count and its effective access scope (group given as topic for a writer
// whose service kind is 1); 0 for a reader.
struct PRESPsServiceRemoveRemoteEndpointEventStorage {
  MIGRtpsGuid guid;
  uint32_t kind;
  int32_t sessionCount;
  int32_t accessScope;
};
static_assert(sizeof(PRESPsServiceRemoveRemoteEndpointEventStorage) == 7 * sizeof(uint32_t),
              "the removal event carries seven words");

// Slot 6 is PRESPsService_removeRemoteEndpoint (endpoint_teardown.h): failReason 0x020D1008 for a
// GUID without a record.
// Slot 7: every remote endpoint whose topic has the name of topicTypeWR's; removedCount (may be
// null) gets their number on success.
int PRESPsService_removeRemoteEndpointsByTopic(PRESService *service, int *failReason, int32_t *removedCount,
                                               const REDAWeakReference *topicTypeWR, REDAWorker *worker);
// Slot 41: the filter policies of the matches filtered with the content filter type.
int PRESPsService_finalizeFilteredRemoteReader(PRESService *service, const REDAWeakReference *contentFilterWR,
                                               REDAWorker *worker);
// Slot 42: the writers' records of the filter class.
int PRESPsService_finalizeFilteredTypeWriter(PRESService *service, const REDAWeakReference *stringWR,
                                             REDAWorker *worker);
