// What a data writer's and a data reader's listener code share, written once over the endpoint
// type: the log frame of a listener call, the worker checks of the status getters and setters,
// set_listener with the factory's before and after hooks, get_listener with its get hook, and the
// copy of the stored listener a slot function hands to its forwarder.
//
// Each endpoint file specialises korvane_endpoint_listener::Traits<Endpoint> with:
//   Listener, Presentation                       the listener record and the presentation endpoint
//   kSubmodule, kLogs (LogSet)                    its log submodule and messages
//   presentation(self)                            the presentation endpoint
//   forwarders()                                  its presentation listener table
//   fromPresentation(presentation)               the endpoint of a presentation endpoint, or null
//   checkMask(listener, mask, warn) -> bool       the listener mask check
//   kLogRefusedMask                               whether a refused mask is logged as a bad listener
//   beforeHook/afterHook/getHook(hooks)           the factory's hooks of this endpoint kind
//   enterTopic(self, worker)/leaveTopic(worker)   the topic context, where the endpoint has one
#pragma once

#include <atomic>

#include "api/base/api_log.h"
#include "api/base/status_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/pubsub/endpoint_listener_copy.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "presentation/pres_log.h"
#include "presentation/service/records/local_endpoint.h"

namespace korvane_endpoint_listener {

template <typename Endpoint>
struct Traits;

// The messages of one endpoint kind's log group.
struct LogSet {
  QEXLogMessage illegalOperation;
  QEXLogMessage lockEntityFailure;
  QEXLogMessage unlockEntityFailure;
  QEXLogMessage notEnabled;
  QEXLogMessage anyFailure_s;
};

template <typename Endpoint>
DDS_DomainParticipant *participantOf(const Endpoint *self) {
  return DDS_Entity_get_participantI(&self->_entity);
}

template <typename Endpoint>
DDS_FactoryParticipantListener *hooksOf(Endpoint *self) {
  return DDS_DomainParticipantFactory_get_participant_listener(
      DDS_DomainParticipant_get_participant_factoryI(participantOf(self)));
}

template <typename Endpoint>
typename Traits<Endpoint>::Listener storedListener(const Endpoint *self) {
  return korvane_endpoint_listener::read(self, self->_listener);
}

// The entity context, the topic context where the endpoint has one, and the activity (with its
// argument what, if any), left again in reverse order. T gives enterTopic and leaveTopic.
template <typename Endpoint, typename T = Traits<Endpoint>>
class ListenerFrame {
 public:
  ListenerFrame(Endpoint *self, REDAWorker *worker, const QEXLogMessage *activity, const char *what = nullptr)
      : activity_(activity) {
    entityContext_ = DDS_DomainEntity_enter_contextI(&self->_entity, worker);
    REDAWorker *base = entityContext_ != nullptr ? entityContext_ : worker;
    topicContext_ = T::enterTopic(self, base);
    activityContext_ = ADVLOGContext_enter(base, activity_, 0, what);
  }
  ~ListenerFrame() {
    if (activityContext_ != nullptr) ADVLOGContext_leave(activityContext_, activity_);
    if (topicContext_ != nullptr) T::leaveTopic(topicContext_);
    if (entityContext_ != nullptr) DDS_DomainEntity_leave_contextI(entityContext_);
  }
  ListenerFrame(const ListenerFrame &) = delete;
  ListenerFrame &operator=(const ListenerFrame &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *entityContext_{};
  REDAWorker *topicContext_{};
  REDAWorker *activityContext_{};
};

// The worker of a call judged against the endpoint's area (a status read or a "legal" write);
// null, logged and with *result set, when there is none or the call is not legal here. T gives
// kSubmodule and kLogs.
template <typename Endpoint, typename T = Traits<Endpoint>>
REDAWorker *legalWorkerOf(Endpoint *self, const char *method, DDS_ReturnCode_t *result) {
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_GET_FAILURE_s, "worker");
    *result = DDS_RETCODE_ERROR;
    return nullptr;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.illegalOperation);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

// The worker of an "enabled" status write; null, logged and with *result set, when the endpoint
// is not enabled or has no worker. T gives kSubmodule and kLogs.
template <typename Endpoint, typename T = Traits<Endpoint>>
REDAWorker *enabledWorkerOf(Endpoint *self, const char *method, DDS_ReturnCode_t *result) {
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.notEnabled);
    *result = DDS_RETCODE_NOT_ENABLED;
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  if (worker == nullptr) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_GET_FAILURE_s, "worker");
    *result = DDS_RETCODE_ERROR;
  }
  return worker;
}

// The common road of the _ex getters: argument checks, the legal check, the presentation read
// (read(presentation endpoint, clear flag, worker) -> bool), the conversion (convert() -> code).
template <typename Endpoint, typename Status, typename Read, typename Convert>
DDS_ReturnCode_t getStatus(Endpoint *self, Status *status, DDS_Boolean clear_change, const char *method,
                           const QEXLogMessage *readFailure, const char *readFailureArg, Read read,
                           Convert convert) {
  using T = Traits<Endpoint>;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  // Any non-zero low byte counts as set.
  const int clear = (static_cast<unsigned>(clear_change) & 0xFFu) != 0 ? 1 : 0;
  if (!read(T::presentation(self), clear, worker)) {
    DDSLog_error(T::kSubmodule, method, readFailure, readFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return convert();
}

// The _ex getter of a status whose conversion cannot fail: read(presentation endpoint, &status,
// clear flag, worker) into a zeroed presentation status, then convert(status, &that).
template <typename Pres, typename Endpoint, typename Status>
DDS_ReturnCode_t getPlainStatus(Endpoint *self, Status *status, DDS_Boolean clear_change, const char *method,
                                const QEXLogMessage *readFailure, const char *readFailureArg,
                                int (*read)(typename Traits<Endpoint>::Presentation *, Pres *, int, REDAWorker *),
                                void (*convert)(Status *, const Pres *)) {
  Pres p{};
  return getStatus(
      self, status, clear_change, method, readFailure, readFailureArg,
      [&](typename Traits<Endpoint>::Presentation *e, int clear, REDAWorker *worker) {
        return read(e, &p, clear, worker) != 0;
      },
      [&] {
        convert(status, &p);
        return DDS_RETCODE_OK;
      });
}

// An "enabled" setter: argument checks, the enabled check, the conversion (convert() -> code),
// the presentation write (write(presentation endpoint, &failReason, worker) -> bool).
template <typename Endpoint, typename Status, typename Convert, typename Write>
DDS_ReturnCode_t setEnabledStatus(Endpoint *self, const Status *status, const char *method,
                                  const QEXLogMessage *writeFailure, const char *writeFailureArg, Convert convert,
                                  Write write) {
  using T = Traits<Endpoint>;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = enabledWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  const DDS_ReturnCode_t converted = convert();
  if (converted != DDS_RETCODE_OK) {
    return converted;
  }
  int failReason = PRES_RETCODE_OK;
  if (!write(T::presentation(self), &failReason, worker)) {
    DDSLog_error(T::kSubmodule, method, writeFailure, writeFailureArg);
    return DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                        : failReason);
  }
  return DDS_RETCODE_OK;
}

// An "enabled" setter of a status whose conversion cannot fail: convert(status, &that) into a
// zeroed presentation status, then write(presentation endpoint, &failReason, &that, worker).
template <typename Pres, typename Endpoint, typename Status>
DDS_ReturnCode_t setPlainEnabledStatus(
    Endpoint *self, const Status *status, const char *method, const QEXLogMessage *writeFailure,
    const char *writeFailureArg, void (*convert)(const Status *, Pres *),
    int (*write)(typename Traits<Endpoint>::Presentation *, int *, const Pres *, REDAWorker *)) {
  Pres p{};
  return setEnabledStatus(
      self, status, method, writeFailure, writeFailureArg,
      [&] {
        convert(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](typename Traits<Endpoint>::Presentation *e, int *failReason, REDAWorker *worker) {
        return write(e, failReason, &p, worker) != 0;
      });
}

// A "legal" setter: argument checks, the legal check, the presentation write (-> bool).
template <typename Endpoint, typename Status, typename Write>
DDS_ReturnCode_t setLegalStatus(Endpoint *self, const Status *status, const char *method,
                                const char *writeFailureArg, Write write) {
  using T = Traits<Endpoint>;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  if (!write(T::presentation(self), worker)) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.anyFailure_s, writeFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

// set_listener: the mask check, the legal check, then under the entity lock the factory's before
// hook (which may change the listener and mask or refuse), the presentation listener and the
// stored copy, and the after hook with the result.
template <typename Endpoint>
DDS_ReturnCode_t setListener(Endpoint *self, const typename Traits<Endpoint>::Listener *listener, DDS_StatusMask mask,
                             DDS_Boolean warn_on_empty_mask, const char *method) {
  using T = Traits<Endpoint>;
  using Listener = typename T::Listener;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  ListenerFrame<Endpoint> frame(self, worker, &DDS_ACTIVITY_SET_LISTENER);
  if (!T::checkMask(listener, mask, warn_on_empty_mask)) {
    if (T::kLogRefusedMask) {
      DDSLog_error(T::kSubmodule, method, &DDS_LOG_BAD_PARAMETER_s, "listener");
    }
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.illegalOperation);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.lockEntityFailure);
    return DDS_RETCODE_ERROR;
  }
  // Both hooks come from one table.
  DDS_FactoryParticipantListener_BeforeFunction before =
      hooks != nullptr ? T::beforeHook(hooks).load(std::memory_order_acquire) : nullptr;
  DDS_FactoryParticipantListener_AfterFunction after =
      hooks != nullptr ? T::afterHook(hooks).load(std::memory_order_acquire) : nullptr;
  void *hookData = hooks != nullptr ? hooks->listener_data.load(std::memory_order_acquire) : nullptr;
  void *beforeValue = nullptr;

  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const bool hasListener = listener != nullptr;
  Listener chosen = hasListener ? *listener : Listener{};
  if (before != nullptr) {
    DDS_StatusMask chosenMask = mask;
    beforeValue = before(self, &chosen, &chosenMask, &result, hookData);
    presentationMask = DDS_StatusMask_to_presentation_maskI(chosenMask);
  }
  if (result == DDS_RETCODE_OK) {
    PRESLocalEndpoint *endpoint = &T::presentation(self)->_parent;
    PRESService *service = endpoint->service;
    int failReason = PRES_RETCODE_OK;
    if (service == nullptr || service->setLocalEndpointListener == nullptr ||
        !service->setLocalEndpointListener(service, &failReason, endpoint, hasListener ? T::forwarders() : nullptr,
                                           presentationMask, worker)) {
      DDSLog_error(T::kSubmodule, method, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                          : failReason);
    } else {
      korvane_endpoint_listener::write(self, &self->_listener, hasListener ? chosen : Listener{});
    }
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(T::kSubmodule, method, &T::kLogs.unlockEntityFailure);
  }
  return result;
}

// The stored listener, whole, without the factory's hook.
template <typename Endpoint>
DDS_ReturnCode_t getStoredListener(Endpoint *self, typename Traits<Endpoint>::Listener *listener,
                                   const char *method) {
  using T = Traits<Endpoint>;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

// The listener get_listener reports: the factory's get hook fills a record and returns the one to
// use, the filled record when it returns none; without a hook, the stored listener.
template <typename Endpoint>
DDS_ReturnCode_t getListener(Endpoint *self, typename Traits<Endpoint>::Listener *listener, const char *method) {
  using T = Traits<Endpoint>;
  using Listener = typename T::Listener;
  DDSLog_checkParameter(T::kSubmodule, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(T::kSubmodule, method, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? T::getHook(hooks).load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    Listener filled{};
    void *given = get(&filled, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const Listener *>(given) : filled;
    return DDS_RETCODE_OK;
  }
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

// The stored listener of the endpoint that owns the presentation endpoint.
template <typename Endpoint>
DDS_ReturnCode_t listenerOfPresentation(typename Traits<Endpoint>::Presentation *presentation,
                                        typename Traits<Endpoint>::Listener *listener, const char *method,
                                        const char *endpointName) {
  using T = Traits<Endpoint>;
  DDSLog_precondition(T::kSubmodule, method, presentation == nullptr || listener == nullptr,
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  Endpoint *self = T::fromPresentation(presentation);
  if (self == nullptr) {
    DDSLog_error(T::kSubmodule, method, &DDS_LOG_GET_FAILURE_s, endpointName);
    return DDS_RETCODE_ERROR;
  }
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

}  // namespace korvane_endpoint_listener
