#include "presentation/participant/security_channel_write_event.h"

#include <cstddef>
#include <cstring>

#include "containers/cursor.h"
#include "platform/clock.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "presentation/participant/security_channel.h"
#include "presentation/pres_log.h"
#include "presentation/service/matching/matching_events.h"
#include "protocol/facade.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr const char *RP = "remoteParticipant";

const QEXLogMessage WRITE_FAILURE_s = {QEXLog_makeId(M, 2, 0x741), "!security channel write %s message\n"};
const QEXLogMessage NOT_SUPPORTED_SERVICE_ID_ds = {QEXLog_makeId(M, 2, 0x742), "not supported serviceId %d (%s)\n"};

constexpr int32_t RESEND_PERIOD_SECONDS = 1;

PRESSecurityChannel *channelOf(PRESParticipant *me) {
  return me->_securityState.channel.load(std::memory_order_acquire);
}

}  // namespace

PRESParticipant *PRESParticipantEventListener_checkArguments(const char *method, QEXEventGeneratorListener *listener,
                                                             QEXNtpTime *newTime, QEXNtpTime *newSnooze,
                                                             const QEXNtpTime *now, const QEXNtpTime *time,
                                                             const QEXNtpTime *snooze,
                                                             QEXEventGeneratorListenerStorage *listenerStorage,
                                                             REDAWorker *worker) {
  PRES_precondition(SUB, method, listener == nullptr, "listener == (0)", return nullptr);
  PRES_precondition(SUB, method, newTime == nullptr, "newTime == (0)", return nullptr);
  PRES_precondition(SUB, method, newSnooze == nullptr, "newSnooze == (0)", return nullptr);
  PRES_precondition(SUB, method, now == nullptr, "now == (0)", return nullptr);
  PRES_precondition(SUB, method, time == nullptr, "time == (0)", return nullptr);
  PRES_precondition(SUB, method, snooze == nullptr, "snooze == (0)", return nullptr);
  PRES_precondition(SUB, method, listenerStorage == nullptr, "storage == (0)", return nullptr);
  PRES_precondition(SUB, method, worker == nullptr, "worker == (0)", return nullptr);
  PRESParticipant *me = reinterpret_cast<PRESParticipantEventListener *>(listener)->participant;
  PRES_precondition(SUB, method, me == nullptr, "participant == (0)", return nullptr);
  return me;
}

int PRESParticipant_writeOrChangeWriteEvent(PRESParticipant *me, int32_t serviceId,
                                            const MIGRtpsGuid *destParticipantId,
                                            const REDAWeakReference *destParticipantWR,
                                            const void *relatedMessageMetaData, PRESSecurityChannelSample *sample,
                                            int isSecondary, int generateMetaData, int cancel, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_writeOrChangeWriteEvent";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  if (generateMetaData) {
    PRES_precondition(SUB, METHOD, sample == nullptr, "sample == ((void *)0)", return 0);
    // The related identity is the identity of the received message this one answers.
    const auto *related = static_cast<const PRESParticipantGenericMessage *>(relatedMessageMetaData);
    PRESMessageIdentity relatedIdentity{};
    if (related != nullptr) {
      relatedIdentity.source = related->messageIdentitySource;
      relatedIdentity.sequenceNumber = related->messageIdentitySequenceNumber;
    }
    if (!PRESSecurityChannel_generateSampleMetaData(channelOf(me), serviceId, sample,
                                                    related != nullptr ? &relatedIdentity : nullptr)) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "sample metadata");
      return 0;
    }
  }
  if (destParticipantWR == nullptr) {
    PRES_precondition(SUB, METHOD, destParticipantId == nullptr, "destParticipantId == ((void *)0)", return 0);
    PRES_precondition(SUB, METHOD, sample == nullptr, "sample == ((void *)0)", return 0);
    if (PRESSecurityChannel_write(channelOf(me), serviceId, &destParticipantId->prefix, sample, worker)) return 1;
    PRES_logError(SUB, METHOD, &WRITE_FAILURE_s, PRESSecurityChannel_getMessageClassId(serviceId));
    return 0;
  }

  PRESSecurityChannelWriteEventStorage s{};
  s.remoteParticipantWR = *destParticipantWR;
  s.serviceId = serviceId;
  s.isSecondary = isSecondary;
  s.resendPeriodSeconds = RESEND_PERIOD_SECONDS;
  s.cancelled = cancel;
  QEXEventGeneratorListenerStorage storage{};
  std::memcpy(&storage, &s, sizeof s);
  QEXNtpTime time = {0, 0};
  const QEXNtpTime snooze = {0, 0};
  if (serviceId == PRES_SECURITY_CHANNEL_AUTH_REQUEST) {
    QEXNtpTime now{};
    if (me->clock == nullptr || !me->clock->getTime(me->clock, &now)) {
      PRES_logError(SUB, METHOD, &QEXClock_LOG_GET_TIME_FAILURE);
      PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "security channel write event");
      return 0;
    }
    time = PRESParticipant_addTime(now, me->authenticationRequestDelay);
  }
  QEXEventGenerator *generator = me->facade != nullptr ? me->facade->eventGenerator : nullptr;
  if (generator == nullptr || !generator->postEvent(generator, &time, &snooze, &me->securityChannelWriteListener.base,
                                                    &storage, PRES_SECURITY_CHANNEL_WRITE_EVENT_KEY_LENGTH)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "security channel write event");
    return 0;
  }
  return 1;
}

int32_t PRESParticipant_onSecurityChannelWriteEvent(QEXEventGeneratorListener *listener, QEXNtpTime *newTime,
                                                    QEXNtpTime *newSnooze, const QEXNtpTime *now,
                                                    const QEXNtpTime *time, const QEXNtpTime *snooze,
                                                    QEXEventGeneratorListenerStorage *listenerStorage,
                                                    REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_onSecurityChannelWriteEvent";
  PRESParticipant *me = PRESParticipantEventListener_checkArguments(METHOD, listener, newTime, newSnooze, now, time,
                                                                    snooze, listenerStorage, worker);
  if (me == nullptr) return 0;
  PRESSecurityChannelWriteEventStorage s{};
  std::memcpy(&s, listenerStorage, sizeof s);
  if (s.cancelled) return 0;

  // The handshake replaces the record's messages and gives the old ones back inside the
  // participant's area: holding it from the copy to the send keeps the copied sample alive.
  if (!PRESParticipant_enterArea(me, worker, METHOD)) return 0;
  bool repeat = false;
  REDACursor *cursor =
      PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker2, worker, METHOD, RP, true);
  if (cursor != nullptr) {
    PRESRemoteParticipantSecurity security{};
    const size_t offset = s.isSecondary ? offsetof(PRESRemoteParticipantRW, secondarySecurity)
                                        : offsetof(PRESRemoteParticipantRW, security);
    const void *key = nullptr;
    if (!REDACursor_gotoWeakReference(cursor, nullptr, &s.remoteParticipantWR)) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_GOTO_WR_FAILURE_s, RP);
    } else if (!REDACursor_copyReadWriteArea(cursor, nullptr, &security, static_cast<int>(sizeof security),
                                             static_cast<int>(offset), 0)) {
      PRES_logError(SUB, METHOD, &PRESLog_COPY_IN_TABLE_FAILURE_s, RP);
    } else if ((key = REDACursor_getKey(cursor)) == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_KEY_FAILURE_s, RP);
    } else {
      PRESSecurityChannelSample *sample = nullptr;
      switch (s.serviceId) {
        case PRES_SECURITY_CHANNEL_AUTH:
          repeat = true;
          if (security.resendHandshake == 1) {
            sample = security.handshakeMessage;
          } else {
            repeat = false;
          }
          break;
        case PRES_SECURITY_CHANNEL_AUTH_REQUEST:
          repeat = security.state == PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
          if (repeat) sample = security.authRequestMessage;
          break;
        case PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS:
          sample = security.cryptoTokensMessage;
          break;
        case PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS:
        case PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS:
          break;
        default:
          PRES_logError(SUB, METHOD, &NOT_SUPPORTED_SERVICE_ID_ds, s.serviceId, "UNKNOWN");
          break;
      }
      if (sample == nullptr) {
        repeat = false;
      } else {
        MIGRtpsGuidPrefix destination{};
        std::memcpy(&destination, key, sizeof destination);
        if (!PRESSecurityChannel_write(channelOf(me), s.serviceId, &destination, sample, worker)) {
          PRES_logError(SUB, METHOD, &WRITE_FAILURE_s, PRESSecurityChannel_getMessageClassId(s.serviceId));
        }
      }
    }
    REDACursor_finish(cursor);
  }
  PRESParticipant_leaveArea(me, worker, METHOD);
  if (!repeat) return 0;
  *newTime = now->sec >= QEX_NTP_TIME_SEC_MAX - s.resendPeriodSeconds
                 ? QEXNtpTime{QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX}
                 : QEXNtpTime{now->sec + s.resendPeriodSeconds, now->frac};
  *newSnooze = {0, 0};
  return 1;
}
