// Remote writers and readers taken out of the service: one by GUID, every one of a topic, and the
// writer-side filter state of a content filter type or filter class being unregistered. The
// removing thread deletes the record and releases what it held; the matches of the local
// endpoints are undone later by the removal event.
#pragma once

#include <cstdint>

#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "presentation/service/core/ps_service.h"
#include "presentation/service/matching/match_removal.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"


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

// What a remote endpoint record held that its removal releases after the record is gone.
struct PRESPsServiceRemovedEndpoint {
  MIGRtpsGuid guid{};
  REDAWeakReference topicTypeWR{};
  REDAWeakReference typeObjectWR{};
  PRESLocatorDerivableQosPolicy unicast{};
  PRESLocatorDerivableQosPolicy multicast{};  // a reader's
  bool hasMulticast = false;
  int32_t sessionCount = 0;
  int32_t accessScope = 0;
};

// Takes the record the cursor stands on (in the remote writer table when writer, else the reader
// table) out of its table: its names given back, its partition reference dropped, the count of
// user endpoints lowered; out gets what the caller still releases. False after the failed step's
// message, the record left in place.
struct REDACursor;
bool PRESPsService_takeRemoteEndpointRecord(PRESPsService *me, REDACursor *cursor, bool writer,
                                            PRESPsServiceRemovedEndpoint *out, const char *method, REDAWorker *worker);
// The locator ping channel forgets a removed endpoint's destinations; a refusal is logged and
// gives false (the caller goes on: the matches must still be undone).
bool PRESPsService_forgetRemovedEndpointDestinations(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                     const char *method, REDAWorker *worker);
// The removed endpoint's type object given back to the participant's table.
void PRESPsService_releaseRemovedEndpointTypeObject(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                    const char *method, REDAWorker *worker);
// The remote endpoint configuration listener told of a removed user endpoint.
void PRESPsService_notifyRemovedEndpointDestruction(PRESPsService *me, const PRESPsServiceRemovedEndpoint &removed,
                                                    REDAWorker *worker);

// The locator ping channel forgets what a remote endpoint's assertion gave it: the endpoint's
// unicast locators and a reader's multicast locators (null for a writer), each unless it is its
// participant's list. 1, or 0 when the channel refused a list (the other is still removed).
struct PRESLocatorPingChannel;
int PRESPsService_removeEndpointPingDestinations(PRESLocatorPingChannel *channel,
                                                 const PRESLocatorDerivableQosPolicy *unicast,
                                                 const PRESLocatorDerivableQosPolicy *multicast, REDAWorker *worker);
