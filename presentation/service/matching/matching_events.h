// The service events that drive matching: linking a new remote endpoint with the local endpoints
// and a newly enabled local endpoint with the remote ones, re-evaluating the matches of a changed
// remote or local endpoint, and handing received endpoint crypto tokens on. They run on the
// participant's event thread; while the service is not enabled each ends at once without work.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/service/core/ps_service.h"
#include "rtps/guid.h"

struct PRESSecurityChannel;
struct PRESSecurityChannelSample;

// The storage of the link and modify events: the endpoint's record and its object id (the modify
// event of a local endpoint may carry only the kind octet: the low six bits classify it).
struct PRESPsServiceEndpointEventStorage {
  REDAWeakReference endpointWR;
  uint32_t objectId;
};

// The storage of the crypto tokens event: the message kind and the tracked security-channel sample,
// which the event owns until it gives it back.
struct PRESPsServiceCryptoTokensEventStorage {
  int32_t messageKind;
  PRESSecurityChannelSample *trackedSample;
};

// Posts an endpoint event due at once on the participant's event generator; 0 when the post fails.
int PRESPsService_postEndpointEvent(PRESPsService *me, PRESPsServiceEventListener *listener,
                                    const PRESPsServiceEndpointEventStorage &storage);

// A link event waits (fires again about 10 ms later) while the participant is not yet post-enabled
// and the endpoint needs the secure channel: a user endpoint, or a secure built-in one other than
// the two volatile-message endpoints.
bool PRESPsService_linkEventWaitsForSecurity(uint32_t objectId);

int32_t PRESPsService_onLinkToLocalEndpointEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                 QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                 const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                 REDAWorker *worker);
int32_t PRESPsService_onLinkToRemoteEndpointEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                  QEXNtpTime *newSnooze, const QEXNtpTime *now, const QEXNtpTime *time,
                                                  const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage,
                                                  REDAWorker *worker);
int32_t PRESPsService_onModifyRemoteEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onModifyLocalEndpointInMatchingTableEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);
int32_t PRESPsService_onProcessEndpointCryptoTokens(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);

// What the crypto tokens event hands on, owned by the security channel's dispatch: the
// presentation form of a received participant generic message that the built-in channel forwarder
// fills, the processing of endpoint crypto tokens, and the return of a tracked sample.
struct PRESParticipantGenericMessage {
  MIGRtpsGuid messageIdentitySource;
  int64_t messageIdentitySequenceNumber;
  MIGRtpsGuid relatedMessageIdentitySource;
  int64_t relatedMessageIdentitySequenceNumber;
  MIGRtpsGuid destinationParticipantGuid;
  MIGRtpsGuid destinationEndpointGuid;
  MIGRtpsGuid sourceEndpointGuid;
  const char *messageClassId;
  uint32_t messageDataLength;
  void *messageData;
};
int PRESPsService_processEndpointCryptoTokens(PRESPsService *me, const PRESParticipantGenericMessage *message,
                                              PRESSecurityChannelSample *trackedSample, REDAWorker *worker);
int PRESSecurityChannel_returnTrackedSample(PRESSecurityChannel *channel, PRESSecurityChannelSample *trackedSample,
                                            int32_t messageKind);

// The pending matches of a remote endpoint with one local endpoint (its object id), or with every
// local endpoint (0); owned by the pending matches.
int PRESPsService_removeRemoteEndpointPendingMatches(PRESPsService *me, const MIGRtpsGuid *remoteGuid,
                                                     uint32_t localObjectId, REDAWorker *worker);

// Fills the link, modify and crypto tokens event records of the service.
void PRESPsService_initMatchingEvents(PRESPsService *me);
