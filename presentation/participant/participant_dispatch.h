// The participant's front door to its services: local endpoints are created and destroyed by the
// service of their group, remote endpoints asserted, removed and unregistered by the service with
// a given id or by every service, entities looked up, and built-in channel samples, topic-data
// changes, filter finalization and the periodic clean-up handed to every service. The participant
// adds only what it alone knows: a topic's type plug-in and local-topic weak reference, the GUID
// patterns of a remote participant or an object id, and its exclusive area where a request must
// be serialised with the service list.
#pragma once

#include <cstdint>

#include "cdr/type_plugin.h"
#include "presentation/entity.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_types.h"
#include "rtps/guid.h"

struct PRESParticipant;
struct REDAWeakReference;
struct REDAWorker;

// The common heads of a group (publisher or subscriber) and of a local endpoint (writer or
// reader): the service that created them fills them and keeps them first in its own records.
struct PRESGroup {
  PRESEntity _parent;
  PRESService *service;  // the service that created the group
};

struct PRESLocalEndpoint {
  PRESEntity parent;
  PRESService *service;  // the service that created the endpoint
};

// Calls f with the service of every registered service in list order, until f answers false.
template <typename F>
void PRESParticipant_forEachService(PRESParticipant *me, F f) {
  PRESParticipantServiceList_forEachNode(&me->serviceList,
                                         [&](PRESParticipantServiceNode *node) { return f(node->service); });
}

// The service registered under the id, or null after the warning "no service with ID %d" under
// method.
PRESService *PRESParticipant_getServiceOrWarn(PRESParticipant *me, int32_t serviceId, const char *method);

// Group destruction, by the service recorded in the group.
int PRESParticipant_destroyGroup(PRESParticipant *me, int *failReason, PRESGroup *group, REDAWorker *worker);

// Local endpoints. Creation works before the participant is enabled; destruction is refused once
// it is destroyed.
PRESLocalEndpoint *PRESParticipant_createLocalEndpoint(PRESParticipant *me, int *failReason, void *outValue,
                                                       PRESGroup *group, PRESTopic *topic, int32_t objectIdOrKind,
                                                       const void *property, const void *listener,
                                                       PRESStatusKind mask, REDAWorker *worker);
int PRESParticipant_destroyLocalEndpoint(PRESParticipant *me, int *failReason, PRESGroup *group,
                                         PRESLocalEndpoint *endpoint, REDAWorker *worker);

// One remote endpoint, by the service with the given id (enabled participants only).
int PRESParticipant_assertRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                         const MIGRtpsGuid *guid, const void *property, REDAWorker *worker);
int PRESParticipant_removeRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                         const MIGRtpsGuid *guid, REDAWorker *worker);
int PRESParticipant_unregisterRemoteEndpoint(PRESParticipant *me, int *failReason, int32_t serviceId,
                                             const MIGRtpsGuid *guid, REDAWorker *worker);

// Broadcasts to every service in list order. Every service is asked; the result is 1 only when
// every service succeeded. removedCount (may be null) sums the removals of the services up to the
// first failure.
int PRESParticipant_removeRemoteEndpointsByTopic(PRESParticipant *me, int *failReason, int32_t *removedCount,
                                                 const REDAWeakReference *topicTypeWR, REDAWorker *worker);
int PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(PRESParticipant *me, const MIGRtpsGuidPrefix *prefix,
                                                             REDAWorker *worker);
int PRESParticipant_removeRemoteEndpointsWithOid(PRESParticipant *me, uint32_t objectId, REDAWorker *worker);
int PRESParticipant_unregisterRemoteEndpointsOfRemoteParticipant(PRESParticipant *me,
                                                                 const MIGRtpsGuidPrefix *prefix,
                                                                 REDAWorker *worker);
int PRESParticipant_notifyServicesOfTopicDataChange(PRESParticipant *me, const REDAWeakReference *topicTypeWR,
                                                    const PRESSequenceOctet *topicData, REDAWorker *worker);
// Inside the participant's area; stops at the first service that fails.
int PRESParticipant_dispatchBuiltinChannelSample(PRESParticipant *me, void *outValue, const char *channelTopicName,
                                                 int32_t kind, void *value1, void *value2, void *value3,
                                                 REDAWorker *worker);
// Stop at the first service that fails.
int PRESParticipant_finalizeFilteredRemoteReader(PRESParticipant *me, int *failReason,
                                                 const REDAWeakReference *contentFilterWR, REDAWorker *worker);
int PRESParticipant_finalizeFilteredTypeWriter(PRESParticipant *me, const REDAWeakReference *stringWR,
                                               REDAWorker *worker);
// Periodic upkeep of every service, inside the participant's area; nothing before enable.
void PRESParticipant_cleanup(PRESParticipant *me, REDAWorker *worker);

// The topic (searched in the local topic table for topic kinds) or the group or endpoint (asked of
// every service, the first answer wins) with that GUID, or null.
void *PRESParticipant_lookupEntity(PRESParticipant *me, int *failReason, const MIGRtpsGuid *guid, REDAWorker *worker);
// The data the type plug-in of a local topic's type attached to the participant.
int PRESParticipant_lookupTypePluginParticipantData(PRESParticipant *me, const REDAWeakReference *localTopicWR,
                                                    PRESTypePluginParticipantData *participantData,
                                                    REDAWorker *worker);
// True for the entity kinds of topics (0x0A, 0x4A, 0x8A, 0xCA, 0x3F).
bool PRESParticipant_isTopicKind(uint32_t objectId);
