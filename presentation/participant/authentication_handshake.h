// The authentication handshake with remote participants: received handshake messages and
// authentication requests, duplicates answered again, and the time-out of an attempt.
// PRESParticipant_postCheckAuthenticationTimeoutEvent is declared in
// presentation/participant/remote/remote_participant_channels.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"

struct PRESParticipant;
struct PRESParticipantGenericMessage;
struct PRESSampleInfo;
struct PRESSecurityChannelSample;
struct REDAWorker;

// The time-out event's storage; the weak reference and the secondary flag identify the event.
struct PRESCheckAuthenticationEventStorage {
  REDAWeakReference remoteParticipantWR;
  int32_t isSecondary;
  int32_t allowUnauthenticatedOnTimeout;
};
static_assert(sizeof(PRESCheckAuthenticationEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "the time-out event's storage fits the event's room");
constexpr int32_t PRES_CHECK_AUTHENTICATION_EVENT_KEY_LENGTH =
    static_cast<int32_t>(offsetof(PRESCheckAuthenticationEventStorage, allowUnauthenticatedOnTimeout));

// A received "dds.sec.auth" message: its sample information (hash, publication handle), its
// meta data (message identities) and the received sample, handed unchanged to the plug-in.
void PRESParticipant_processHandshake(PRESParticipant *me, const PRESSampleInfo *sampleInfo,
                                      const PRESParticipantGenericMessage *handshakeMetaDataIn,
                                      const PRESSecurityChannelSample *message, REDAWorker *worker);
// A received "com.qex.sec.auth.request" message.
void PRESParticipant_processAuthRequest(PRESParticipant *me, const PRESSampleInfo *sampleInfo,
                                        const PRESParticipantGenericMessage *messageMetaData,
                                        const PRESSecurityChannelSample *message, REDAWorker *worker);
// The time-out listener: always 0.
int32_t PRESParticipant_onCheckAuthenticationInProgressListenerEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *listenerStorage,
    REDAWorker *worker);
