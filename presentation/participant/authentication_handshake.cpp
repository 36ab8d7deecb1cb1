/*
 * Bounds the time a remote participant may take to authenticate. Posting stores a weak reference
 * and two flags in a timed event; when the event fires, the listener looks the participant up
 * again and judges the attempt by the state it finds then. Under the record's lock it only changes
 * the security record and notes whether to admit or remove. Both of those run after the cursor is
 * finished, while the participant's table area is still held.
 */
#include "presentation/participant/authentication_handshake.h"

#include <cstring>
#include <memory>
#include <new>

#include "containers/cursor.h"
#include "platform/clock.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/remote/remote_participant_removal.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/participant/security_channel_write_event.h"
#include "presentation/pres_log.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr const char *RP = "remoteParticipant";

const QEXLogMessage UNEXPECTED_STATUS = {QEXLog_makeId(M, 2, 0x743), "unexpected remote participant security status\n"};

// The time-out decided to remove the participant for an attempt it found unfinished; the attempt
// may have ended since. This decides again, under the record's lock, with the participant's table
// area held by the caller, which removes the participant before it leaves the area.
bool attemptStillUnfinished(PRESParticipant *me, const PRESCheckAuthenticationEventStorage &s, REDAWorker *worker,
                            const char *method) {
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker2, worker, method, RP, false);
  // Without a cursor the answer is false, so a failure here leaves the participant in place
  // instead of removing it on an unverified state. The same holds for a stale weak reference or a
  // record that cannot be opened.
  if (cursor == nullptr) return false;
  bool unfinished = false;
  if (REDACursor_gotoWeakReference(cursor, nullptr, &s.remoteParticipantWR)) {
    const auto *rw = static_cast<const PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
    if (rw == nullptr) {
      PRES_logError(SUB, method, &PRESLog_MODIFY_FAILURE_s, RP);
    } else {
      const int32_t state = (s.isSecondary ? rw->secondarySecurity : rw->security).state;
      // These two states must stay the same as the cases that can request removal in the
      // listener's switch. If the state has meanwhile become authenticated, the result is false
      // and the removal is dropped.
      unfinished =
          state == PRES_SECURITY_STATE_AUTHENTICATION_FAILED || state == PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
      REDACursor_finishReadWriteArea(cursor);
    }
  }
  REDACursor_finish(cursor);
  return unfinished;
}

}  // namespace

// Schedules one check of the attempt at the current time plus the participant's authentication
// timeout: with the clock at 100 s and a timeout of 60 s, the check is due at 160 s. Returns 1
// once the event is posted and 0 on a null argument or any failure, which leaves no check pending
// from this call.
int PRESParticipant_postCheckAuthenticationTimeoutEvent(PRESParticipant *me, const REDAWeakReference *destParticipantWR,
                                                        int allowUnauthenticatedOnTimeout, int isSecondary,
                                                        REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_postCheckAuthenticationTimeoutEvent";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, destParticipantWR == nullptr, "destParticipantWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  PRESCheckAuthenticationEventStorage s{};
  s.remoteParticipantWR = *destParticipantWR;
  s.isSecondary = isSecondary;
  s.allowUnauthenticatedOnTimeout = allowUnauthenticatedOnTimeout;
  QEXEventGeneratorListenerStorage storage{};
  // The listener reads these octets back with the same memcpy, so the event structure must stay
  // trivially copyable and fit in the generic storage.
  std::memcpy(&storage, &s, sizeof s);
  QEXNtpTime now{};
  QEXEventGenerator *generator = me->facade != nullptr ? me->facade->eventGenerator : nullptr;
  const QEXNtpTime snooze = {0, 0};
  bool posted = false;
  // A missing clock, a failed time reading and a missing generator all leave posted false and
  // share the one error path below.
  if (me->clock != nullptr && me->clock->getTime(me->clock, &now) && generator != nullptr) {
    const QEXNtpTime time = PRESParticipant_addTime(now, me->authenticationTimeout);
    posted = generator->postEvent(generator, &time, &snooze, &me->checkAuthenticationInProgressListener.base,
                                  &storage, PRES_CHECK_AUTHENTICATION_EVENT_KEY_LENGTH) != 0;
  }
  if (!posted) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "check authentication in progress event");
    return 0;
  }
  return 1;
}

// Runs when the timeout expires and acts only on an attempt that failed or is still in progress;
// one that succeeded merely stops re-sending. A secondary attempt is dropped by itself, while a
// primary one ends in admission without authentication or in removal, depending on the flag stored
// at posting. It returns 0 on every path, whatever the outcome.
int32_t PRESParticipant_onCheckAuthenticationInProgressListenerEvent(
    QEXEventGeneratorListener *listener, QEXNtpTime *newTime, QEXNtpTime *newSnooze, const QEXNtpTime *now,
    const QEXNtpTime *time, const QEXNtpTime *snooze, QEXEventGeneratorListenerStorage *listenerStorage,
    REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_onCheckAuthenticationInProgressListenerEvent";
  PRESParticipant *me = PRESParticipantEventListener_checkArguments(METHOD, listener, newTime, newSnooze, now, time,
                                                                    snooze, listenerStorage, worker);
  if (me == nullptr) return 0;
  PRESCheckAuthenticationEventStorage s{};
  std::memcpy(&s, listenerStorage, sizeof s);

  // Allocated before the area is entered, so a failure can return without anything to unlock.
  std::unique_ptr<PRESRemoteParticipantProperty> property(new (std::nothrow) PRESRemoteParticipantProperty());
  if (property == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return 0;
  }
  // The table area is held from the decision to its end: a handshake message, processed in this
  // area, cannot complete the attempt in between.
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker2, worker, METHOD, RP, true);
  if (cursor == nullptr) {
    PRESParticipant_leaveArea(me, worker, METHOD);
    return 0;
  }
  bool remove = false;
  bool admit = false;
  MIGRtpsGuidPrefix key{};
  REDAWeakReference remoteParticipantWR{};
  PRESRemoteParticipantRW *rw = nullptr;
  const void *keyArea = nullptr;
  // Each step of this chain needs the one before it. From the moment the read-write area is open,
  // every branch has to finish it, including the one where the key cannot be read.
  if (!REDACursor_gotoWeakReference(cursor, nullptr, &s.remoteParticipantWR)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_GOTO_WR_FAILURE_s, RP);
  } else if ((rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr))) ==
             nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
  } else if ((keyArea = REDACursor_getKey(cursor)) == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, RP);
    REDACursor_finishReadWriteArea(cursor);
  } else {
    // Copied out because admission and removal use the key after the cursor is finished.
    std::memcpy(&key, keyArea, sizeof key);
    PRESRemoteParticipantSecurity &security = s.isSecondary ? rw->secondarySecurity : rw->security;
    switch (security.state) {
      // No attempt is recorded in this state, so the record is left untouched.
      case 0:
        break;
      case PRES_SECURITY_STATE_AUTHENTICATION_FAILED:
      case PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS:
        // The attempt did not succeed in time.
        security.resendHandshake = 0;
        if (s.isSecondary) {
          // The admitted participant keeps its primary record.
          PRESParticipant_finalizeRemoteParticipantSecurity(me, &security);
        } else if (s.allowUnauthenticatedOnTimeout) {
          security.state = PRES_SECURITY_STATE_UNAUTHENTICATED;
          const auto *ro = static_cast<const PRESRemoteParticipantRO *>(REDACursor_getReadOnlyArea(cursor));
          if (ro == nullptr) {
            PRES_logError(SUB, METHOD, &PRESLog_GET_READ_ONLY_AREA_FAILURE_s, RP);
          } else {
            PRESRemoteParticipantProperty_initialize(property.get());
            PRESParticipant_copyRoToImmutableRemoteParticipantProperty(me, property.get(), ro, 1);
            PRESParticipant_copyRwToMutableRemoteParticipantProperty(property.get(), rw, 1);
            // Admitted without authentication: the identity it announced is not handed on.
            property->parameter.identityToken.classId = nullptr;
            // Taken by value, like the properties above, since the record is closed before the
            // admission call uses it.
            remoteParticipantWR = security.remoteParticipantWR;
            admit = true;
          }
        } else {
          // Only noted here, because the removal must wait until this cursor has let go of the
          // record.
          remove = true;
        }
        break;
      case PRES_SECURITY_STATE_AUTHENTICATED:
      case PRES_SECURITY_STATE_UNAUTHENTICATED:
      case PRES_SECURITY_STATE_AUTHORIZED:
        // Ends re-sending that an attempt left running after it succeeded.
        security.resendHandshake = 0;
        break;
      default:
        PRES_logError(SUB, METHOD, &UNEXPECTED_STATUS);
        break;
    }
    REDACursor_finishReadWriteArea(cursor);
  }
  // Has to come before the admission and removal below, which work on the participant without this
  // cursor's hold on it.
  REDACursor_finish(cursor);

  // What the time-out decided is carried out with the table unlocked, in the table area.
  if (admit && !PRESParticipant_onAfterExistingRemoteParticipantAuthorized(me, &me->_parent.guid.prefix, &key,
                                                                           &remoteParticipantWR, &property->parameter,
                                                                           0, 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "onAfterExistingRemoteParticipantAuthorized");
  }
  if (remove) {
    PRESParticipant_logRemoteSecurity(me, QEXLog_LEVEL_WARNING, METHOD, &PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs, &key,
                                      "removing remote participant");
    int failReason = 0;
    // The second look comes first, so an attempt that has ended skips the removal without logging
    // an error; only a removal that was tried and failed is reported.
    if (attemptStillUnfinished(me, s, worker, METHOD) &&
        !PRESParticipant_removeRemoteParticipantWithEndpoints(me, &failReason, &key, worker)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "removeRemoteParticipant");
    }
  }
  // Every path that got a cursor ends here, so the area is left exactly once, after the decision
  // has been carried out.
  PRESParticipant_leaveArea(me, worker, METHOD);
  return 0;
}
