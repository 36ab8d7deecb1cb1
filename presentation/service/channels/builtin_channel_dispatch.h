// The samples of the participant's built-in channels that the service acts on, as the function
// interface's readers hand them to the participant: on "DDSServiceRequest" the topic queries of
// remote readers (service id 1) and the locator reachability reports of remote participants
// (service id 2); on "[ParticipantGenericMessage]" the security messages (handshake,
// authentication request, participant and endpoint crypto tokens). Each sample is turned into its
// presentation form by the service's built-in channel forwarder and handed on, and only when the
// writer that delivered it belongs to the participant the sample speaks for.
#pragma once

#include <cstdint>

#include "netio/locator.h"
#include "rtps/guid.h"

struct PRESPsService;
struct PRESSampleInfo;
struct PRESService;
struct REDAWorker;

// The presentation form of a received locator reachability report: the reporting participant's
// GUID and its locators that answered this participant's pings. The forwarder borrows the list's
// nodes (QEXNetioLocatorInlineList) from the pool it is given and takes them back with the loan;
// the list's own pool and area stay null.
struct PRESLocatorReachabilitySample {
  MIGRtpsGuid participantGuid;
  QEXNetioDestinationList reachableLocatorList;
};

// Slot 19 of the service's method table: failReason (an int *, handed on) in outValue, the
// service id in serviceId, the int32 both callers pass as null in reserved (handed on unchanged),
// the function interface's sample in sample and its PRESSampleInfo in sampleInfo. 1, or 0 when
// the sample's handler failed ("Failed to dispatch %s request").
int PRESPsService_dispatchBuiltinChannelSample(PRESService *me, void *outValue, const char *channelTopicName,
                                               int32_t serviceId, void *reserved, void *sample, void *sampleInfo,
                                               REDAWorker *worker);
// A locator reachability report (service id 2): applied to the reporting participant's remote
// readers and writers when this participant pings locators and the report names the participant
// of the writer that sent it (with authentication on, a participant that announced an identity
// reports through its secure service-request writer only); the forwarder's loan always goes back.
// 1 also for a report that is dropped; 0 when the transformation, the update or the return of the
// loan failed.
int PRESPsService_dispatchLocatorReachabilitySample(PRESPsService *service, int *failReason,
                                                    const char *channelTopicName, int32_t serviceId, void *reserved,
                                                    void *sample, void *sampleInfo, REDAWorker *worker);
// Marks the locators of the participant's remote readers, then of its remote writers, reachable
// (those in the list) or not. 1 / 0.
int PRESPsService_dispatchLocatorReachability(PRESPsService *service, int *failReason,
                                              const MIGRtpsGuid *participantGuid,
                                              QEXNetioDestinationList *reachableLocatorList, REDAWorker *worker);
// A security message: the handshake, an authentication request and participant crypto tokens go
// to the participant; endpoint crypto tokens are copied into a tracked sample of the security
// channel and posted to the crypto tokens event. A message whose identity names another
// participant than its writer's, that is addressed to another participant, or (endpoint tokens)
// whose source endpoint is not the sender's, is dropped with a remote-status line. 1 also for a
// dropped message; 0 when the transformation, the copy or the post failed.
int PRESPsService_dispatchParticipantGenericMessageSample(PRESPsService *service, int *failReason,
                                                          const char *channelTopicName, int32_t serviceId,
                                                          void *reserved, void *sample, void *sampleInfo,
                                                          REDAWorker *worker);
