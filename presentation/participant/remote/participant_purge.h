// Liveliness of remote participants: the lease test and the periodic purge pass that unregisters
// or removes remote participants whose lease ran out, adapting its period to the shortest lease.
#pragma once

#include <cstdint>

#include "containers/event_generator.h"
#include "containers/worker.h"
#include "platform/ntp_time.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_removal.h"

struct PRESParticipant;

// The smallest purge period by default. A lease or a detection period of 0 or below never makes
// the pass come sooner than this: announced leases are peer input.
constexpr QEXNtpTime PRES_PURGE_PERIOD_MINIMUM_DEFAULT = {1, 0};

struct PRESRemoteParticipantPurgeListener {
  QEXEventGeneratorListener listener;  // first: the record is the event listener
  PRESParticipant *owner;
  QEXNtpTime period;
  QEXNtpTime minimumPeriod;  // the floor of period
  int32_t started;
  // When the pending pass runs (infinite before the start). Besides the period, the pass comes at
  // the earliest time an alive record's lease runs out, so that a participant whose lease ran out
  // goes within the floor of that time, whatever the period; a shorter detection period never
  // moves an earlier pass later.
  QEXNtpTime next;
};

// The lease a remote participant is held to: the lease it announced, bounded by the participant's
// remoteParticipantLeaseDurationMax.
QEXNtpTime PRESParticipant_getRemoteParticipantLease(const PRESParticipant *me, const QEXNtpTime &announced);
// The same for a participant whose record is being made: a lease above the maximum is logged
// there, once for the participant.
QEXNtpTime PRESParticipant_boundNewRemoteParticipantLease(const PRESParticipant *me,
                                                          const PRESRemoteParticipantKey &key,
                                                          const QEXNtpTime &announced, const char *method);
// The saturating sum: infinite when either seconds field is.
QEXNtpTime PRESParticipant_addTime(const QEXNtpTime &time, const QEXNtpTime &duration);
int PRESParticipant_isLivelinessExpired(PRESParticipant *me, const QEXNtpTime *timestamp,
                                        const QEXNtpTime *leaseDuration);

PRESRemoteParticipantPurgeListener *PRESRemoteParticipantPurgeListener_initialize(PRESParticipant *owner);
int PRESRemoteParticipantPurgeListener_start(PRESRemoteParticipantPurgeListener *me);
void PRESRemoteParticipantPurgeListener_updateDetectionPeriod(PRESRemoteParticipantPurgeListener *me,
                                                              const QEXNtpTime *newPeriod);
// Sets the floor of the period (tests set it short); a floor of 0 or below is refused.
int PRESRemoteParticipantPurgeListener_setMinimumPeriod(PRESRemoteParticipantPurgeListener *me,
                                                        const QEXNtpTime *minimumPeriod);
void PRESRemoteParticipantPurgeListener_delete(PRESRemoteParticipantPurgeListener *me);
// The purge pass (the event callback).
int32_t PRESRemoteParticipantPurgeListener_onEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                   QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                   const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                   QEXEventGeneratorListenerStorage *storage, REDAWorker *worker);


// Stamps the record's liveliness with the participant's clock: the secure or the plain automatic
// time, and with manual set the matching manual time too.
void PRESParticipant_updateRemoteParticipantLivelinessTimestamps(PRESParticipant *me, PRESRemoteParticipantRW *rw,
                                                                 int manual, int secure);
// Stamps the record of the remote participant of key (liveliness received from it). Fail reason:
// OK, or error (no record among them).
int PRESParticipant_updateRemoteParticipantLiveliness(PRESParticipant *me, int *failReason,
                                                      const PRESRemoteParticipantKey *key, int manual, int secure,
                                                      REDAWorker *worker);
