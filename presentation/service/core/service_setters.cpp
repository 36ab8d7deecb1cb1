// The service's listener setters, the spin calibration, the unlock and the two unregistration
// slots that only check their arguments.
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/events/service_events.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr QEXNtpTime TIME_ZERO = {0, 0};
}  // namespace

int PRESPsService_setRemoteEndpointConfigListener(PRESService *service, void *listener, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_setRemoteEndpointConfigListener";
  PRES_precondition(SUB, METHOD, service == nullptr || worker == nullptr, "me == (0) || worker == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->_tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return 0;
  }
  me->_remoteEndpointConfigListener.store(static_cast<PRESPsServiceRemoteEndpointConfigListener *>(listener),
                                          std::memory_order_release);
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, me->_tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
    return 0;
  }
  return 1;
}

int PRESPsService_setServiceListener(PRESService *service, const PRESPsServiceListener *listener,
                                     PRESStatusKind mask) {
  const char *const METHOD = "PRESPsService_setServiceListener";
  PRES_precondition(SUB, METHOD, service == nullptr, "me == (0)", return 0);
  PRESPsService *me = PRESPsService_fromService(service);
  PRESPsServiceListenerSlot &slot = me->_serviceListener;
  // One setter at a time makes the sequence odd, changes the pair and makes it even again.
  uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
  for (;;) {
    if ((sequence & 1u) == 0 &&
        slot.sequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
      break;
    }
    sequence = slot.sequence.load(std::memory_order_relaxed);
  }
  slot.mask.store(0, std::memory_order_relaxed);
  slot.listener.store(listener, std::memory_order_relaxed);
  slot.mask.store(mask, std::memory_order_relaxed);
  slot.sequence.store(sequence + 2, std::memory_order_release);

  if (!me->_enabled.load(std::memory_order_acquire) || listener == nullptr || mask == 0) return 1;
  QEXEventGenerator *generator = me->_facade->eventGenerator;
  const QEXEventGeneratorListenerStorage storage =
      PRESPsServiceEvent_toStorage(PRESPsServiceNotifyServiceListenerEventStorage{mask});
  if (!generator->postEvent(generator, &TIME_ZERO, &TIME_ZERO, &me->eventListeners.notifyPsParticipantListener.base,
                            &storage, PRES_PS_SERVICE_NOTIFY_LISTENER_COMPARE_LENGTH)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ADD_FAILURE_s, "event");
    return 0;
  }
  return 1;
}

void PRESPsService_getServiceListenerAndMask(PRESPsService *me, const PRESPsServiceListener **listener,
                                             PRESStatusKind *mask) {
  const PRESPsServiceListenerSlot &slot = me->_serviceListener;
  for (;;) {
    const uint32_t before = slot.sequence.load(std::memory_order_acquire);
    if ((before & 1u) != 0) continue;
    const PRESPsServiceListener *l = slot.listener.load(std::memory_order_relaxed);
    const PRESStatusKind m = slot.mask.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.sequence.load(std::memory_order_relaxed) == before) {
      *listener = l;
      *mask = m;
      return;
    }
  }
}

void PRESPsService_setSpinPerMicrosecond(PRESPsService *me, uint64_t spinPerMicrosecond) {
  PRES_precondition(SUB, "PRESPsService_setSpinPerMicrosecond", me == nullptr || spinPerMicrosecond == 0,
                    "me == (0) || spinPerMicrosecond == 0", return);
  me->spinPerMicrosecond.store(spinPerMicrosecond, std::memory_order_relaxed);
}

void PRESPsService_setStatusListener(PRESPsService *me, PRESPsServiceStatusListener *listener, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_setStatusListener";
  if (!REDAWorker_enterExclusiveArea(worker, nullptr, me->_tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_TAKE_FAILURE);
    return;
  }
  me->_statusListener.store(listener, std::memory_order_release);
  if (!REDAWorker_leaveExclusiveArea(worker, nullptr, me->_tableEa)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_SEMAPHORE_GIVE_FAILURE);
  }
}

int PRESPsService_unlock(PRESPsService *me, int *failReason, void * /*unused*/, REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsService_unlock", me == nullptr || worker == nullptr, "me == (0) || worker == (0)",
                    return 0);
  return REDAWorker_leaveExclusiveArea(worker, failReason, me->_tableEa);
}

int PRESPsService_unregisterRemoteEndpoint(PRESService *service, int *failReason, const MIGRtpsGuid *guid,
                                           REDAWorker *worker) {
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_ERROR);
  PRES_precondition(SUB, "PRESPsService_unregisterRemoteEndpoint",
                    service == nullptr || guid == nullptr || worker == nullptr,
                    "me == (0) || guid == (0) || worker == (0)", return 0);
  PRESParticipantTable_setFailReason(failReason, PRES_RETCODE_OK);
  return 1;
}

int PRESPsService_unregisterMatchingRemoteEndpoints(PRESService *service, const MIGRtpsGuid *remoteGuid,
                                                    REDAWorker *worker) {
  PRES_precondition(SUB, "PRESPsService_unregisterMatchingRemoteEndpoints",
                    service == nullptr || remoteGuid == nullptr || worker == nullptr,
                    "me == (0) || remoteGuid == (0) || worker == (0)", return 0);
  return 1;
}
