// The timed write of security messages to one remote participant: a message is written at once
// or handed to an event of that remote participant's record, which sends what the record holds
// when it fires (a handshake message or authentication request again every second for as long as
// the record asks for it; crypto tokens once). PRESParticipant_writeOrChangeWriteEvent is declared
// in presentation/participant/remote/remote_participant_channels.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/event_generator.h"
#include "containers/weak_reference.h"

// The event's storage. The weak reference, the service id and the secondary flag identify the
// event: one pending event per service id, remote participant and security record.
struct PRESSecurityChannelWriteEventStorage {
  REDAWeakReference remoteParticipantWR;
  int32_t serviceId;
  int32_t isSecondary;  // the record's secondary security record
  int32_t resendPeriodSeconds;
  int32_t cancelled;  // send nothing and end
};
static_assert(sizeof(PRESSecurityChannelWriteEventStorage) <= sizeof(QEXEventGeneratorListenerStorage),
              "the write event's storage fits the event's room");
constexpr int32_t PRES_SECURITY_CHANNEL_WRITE_EVENT_KEY_LENGTH =
    static_cast<int32_t>(offsetof(PRESSecurityChannelWriteEventStorage, resendPeriodSeconds));

struct PRESParticipant;

// The argument checks of the participant's event listeners (each a precondition under method):
// the listener's participant, or null.
PRESParticipant *PRESParticipantEventListener_checkArguments(const char *method, QEXEventGeneratorListener *listener,
                                                             QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                             const QEXNtpTime *now, const QEXNtpTime *time,
                                                             const QEXNtpTime *snooze,
                                                             QEXEventGeneratorListenerStorage *listenerStorage,
                                                             REDAWorker *worker);

int32_t PRESParticipant_onSecurityChannelWriteEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *listenerStorage,
                                                    REDAWorker *worker);
