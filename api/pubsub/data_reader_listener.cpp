#include "api/pubsub/data_reader_listener.h"

#include <atomic>

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/base/listener_forwarders.h"
#include "api/base/protocol_status_conversions.h"
#include "api/base/status_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/topic_description.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/endpoint_listener_copy.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_status.h"
#include "presentation/service/records/local_endpoint.h"
#include "rtps/guid.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_SUBSCRIPTION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xA5;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x02), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x03), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x04), "not enabled\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x05), "!%s\n"};
const QEXLogMessage LOG_ASSERT_s = {QEXLog_makeId(M, G, 0x06), "!assert %s\n"};

DDS_DomainParticipant *participantOf(const DDS_DataReader *reader) {
  return DDS_Entity_get_participantI(&reader->_entity);
}

DDS_FactoryParticipantListener *hooksOf(DDS_DataReader *reader) {
  return DDS_DomainParticipantFactory_get_participant_listener(
      DDS_DomainParticipant_get_participant_factoryI(participantOf(reader)));
}

DDS_DataReaderListener storedListener(const DDS_DataReader *reader) {
  return korvane_endpoint_listener::read(reader, reader->_listener);
}

// The entity context, the topic description's and the activity, left again in reverse order.
class ListenerFrame {
 public:
  ListenerFrame(DDS_DataReader *reader, REDAWorker *worker, const QEXLogMessage *activity)
      : activity_(activity), hasTopic_(reader->_topicDescription != nullptr) {
    entityContext_ = DDS_DomainEntity_enter_contextI(&reader->_entity, worker);
    REDAWorker *base = entityContext_ != nullptr ? entityContext_ : worker;
    if (hasTopic_) {
      DDS_TopicDescription_enter_contextI(reader->_topicDescription, base);
      topicContext_ = base;
    }
    activityContext_ = ADVLOGContext_enter(base, activity_, 0, nullptr);
  }
  ~ListenerFrame() {
    if (activityContext_ != nullptr) ADVLOGContext_leave(activityContext_, activity_);
    if (topicContext_ != nullptr) DDS_TopicDescription_leave_contextI(topicContext_);
    if (entityContext_ != nullptr) DDS_DomainEntity_leave_contextI(entityContext_);
  }
  ListenerFrame(const ListenerFrame &) = delete;
  ListenerFrame &operator=(const ListenerFrame &) = delete;

 private:
  const QEXLogMessage *activity_;
  bool hasTopic_;
  REDAWorker *entityContext_{};
  REDAWorker *topicContext_{};
  REDAWorker *activityContext_{};
};

REDAWorker *legalWorkerOf(DDS_DataReader *self, const char *method, DDS_ReturnCode_t *result) {
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    *result = DDS_RETCODE_ERROR;
    return nullptr;
  }
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

REDAWorker *enabledWorkerOf(DDS_DataReader *self, const char *method, DDS_ReturnCode_t *result) {
  if (!DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
    *result = DDS_RETCODE_NOT_ENABLED;
    return nullptr;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  if (worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    *result = DDS_RETCODE_ERROR;
  }
  return worker;
}

bool isValidHandle(const DDS_InstanceHandle_t *handle) { return handle != nullptr && handle->isValid != 0; }

// A matched writer's handle as its presentation GUID: each group of four octets is a big-endian
// word.
MIGRtpsGuid guidOfHandle(const DDS_InstanceHandle_t *handle) {
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) {
    const unsigned char *o = &handle->keyHash[4 * i];
    words[i] = (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | uint32_t{o[3]};
  }
  MIGRtpsGuid guid{};
  guid.prefix.hostId = words[0];
  guid.prefix.appId = words[1];
  guid.prefix.instanceId = words[2];
  guid.objectId = words[3];
  return guid;
}

template <typename Status, typename Read, typename Convert>
DDS_ReturnCode_t getStatus(DDS_DataReader *self, Status *status, DDS_Boolean clear_change, const char *method,
                           const QEXLogMessage *readFailure, const char *readFailureArg, Read read,
                           Convert convert) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  // Any non-zero low byte counts as set.
  const int clear = (static_cast<unsigned>(clear_change) & 0xFFu) != 0 ? 1 : 0;
  if (!read(self->_presentationReader, clear, worker)) {
    DDSLog_error(SUB, method, readFailure, readFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return convert();
}

// A slot function's start: the reader of the presentation reader and a copy of its listener;
// false when there is none.
bool readerAndListener(PRESPsReader *presentation, const char *method, DDS_DataReaderListener *listener) {
  if (presentation == nullptr) {
    DDSLog_error(SUB, method, &QEX_LOG_PRECONDITION_s, "presReader == (0)");
    DDSLog_error(SUB, method, &LOG_ASSERT_s, "NULL reader");
    return false;
  }
  DDS_DataReader *reader = DDS_DataReader_get_from_presentation_readerI(presentation);
  if (reader == nullptr) {
    return false;
  }
  *listener = storedListener(reader);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The presentation listener table

const PRESPsReaderListener DDS_DataReader_listener_forwarders = {
    &DDS_DataReader_onRequestedDeadlineMissedI,
    &DDS_DataReader_onRequestedIncompatibleQosI,
    &DDS_DataReader_onSampleRejectedI,
    &DDS_DataReader_onLivelinessChangedI,
    &DDS_DataReader_onSampleLostI,
    &DDS_DataReader_onSubscriptionMatchedI,
    &DDS_DataReader_onDataAvailableI,
    nullptr,
    nullptr,
};

// The listener is copied at each call: a set_listener that replaced it after the service tested
// the old mask may have left the status's callback null, which is then not called.
void DDS_DataReader_onRequestedDeadlineMissedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                               REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onRequestedDeadlineMissedI", &listener) ||
      listener.on_requested_deadline_missed == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onRequestedDeadlineMissed(
      &listener, reader, static_cast<const PRESRequestedDeadlineMissedStatus *>(status), worker);
}

void DDS_DataReader_onRequestedIncompatibleQosI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                                REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onRequestedIncompatibleQosI", &listener) ||
      listener.on_requested_incompatible_qos == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onRequestedIncompatibleQos(
      &listener, reader, static_cast<const PRESRequestedIncompatibleQosStatus *>(status), worker);
}

void DDS_DataReader_onSampleRejectedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                      REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onSampleRejectedI", &listener) ||
      listener.on_sample_rejected == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onSampleRejected(&listener, reader,
                                                        static_cast<const PRESSampleRejectedStatus *>(status), worker);
}

void DDS_DataReader_onLivelinessChangedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                         REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onLivelinessChangedI", &listener) ||
      listener.on_liveliness_changed == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onLivelinessChanged(
      &listener, reader, static_cast<const PRESLivelinessChangedStatus *>(status), worker);
}

void DDS_DataReader_onSampleLostI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                  REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onSampleLostI", &listener) || listener.on_sample_lost == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onSampleLost(&listener, reader,
                                                    static_cast<const PRESSampleLostStatus *>(status), worker);
}

void DDS_DataReader_onSubscriptionMatchedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                           REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onSubscriptionMatchedI", &listener) ||
      listener.on_subscription_matched == nullptr) {
    return;
  }
  (void)DDS_DataReaderListener_forward_onSubscriptionMatched(
      &listener, reader, static_cast<const PRESSubscriptionMatchStatus *>(status), worker);
}

void DDS_DataReader_onDataAvailableI(PRESPsReaderListener *, PRESPsReader *reader, REDAWorker *worker) {
  DDS_DataReaderListener listener;
  if (!readerAndListener(reader, "DDS_DataReader_onDataAvailableI", &listener) ||
      listener.on_data_available == nullptr) {
    return;
  }
  DDS_DataReaderListener_forward_onDataAvailable(&listener, reader, worker);
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_DataReader_set_listenerI(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask) {
  static const char *const METHOD = "DDS_DataReader_set_listenerI";
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  ListenerFrame frame(self, worker, &DDS_ACTIVITY_SET_LISTENER);
  if (!DDS_DataReader_check_listener_maskI(listener, mask, warn_on_empty_mask)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  if (!DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea, DDS_BOOLEAN_FALSE,
                                                 nullptr, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  if (DDS_Entity_lock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_LOCK_ENTITY_FAILURE);
    return DDS_RETCODE_ERROR;
  }
  // Both hooks come from one table.
  DDS_FactoryParticipantListener_BeforeFunction before =
      hooks != nullptr ? hooks->on_before_datareader_listener_set.load(std::memory_order_acquire) : nullptr;
  DDS_FactoryParticipantListener_AfterFunction after =
      hooks != nullptr ? hooks->on_after_datareader_listener_set.load(std::memory_order_acquire) : nullptr;
  void *hookData = hooks != nullptr ? hooks->listener_data.load(std::memory_order_acquire) : nullptr;
  void *beforeValue = nullptr;

  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const bool hasListener = listener != nullptr;
  DDS_DataReaderListener chosen = hasListener ? *listener : DDS_DataReaderListener{};
  if (before != nullptr) {
    DDS_StatusMask chosenMask = mask;
    beforeValue = before(self, &chosen, &chosenMask, &result, hookData);
    presentationMask = DDS_StatusMask_to_presentation_maskI(chosenMask);
  }
  if (result == DDS_RETCODE_OK) {
    PRESLocalEndpoint *endpoint = &self->_presentationReader->_parent;
    PRESService *service = endpoint->service;
    int failReason = PRES_RETCODE_OK;
    if (service == nullptr || service->setLocalEndpointListener == nullptr ||
        !service->setLocalEndpointListener(service, &failReason, endpoint,
                                           hasListener ? &DDS_DataReader_listener_forwarders : nullptr,
                                           presentationMask, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                          : failReason);
    } else {
      korvane_endpoint_listener::write(self, &self->_listener, hasListener ? chosen : DDS_DataReaderListener{});
    }
  }
  if (after != nullptr) {
    after(self, result, beforeValue, hookData);
  }
  if (DDS_Entity_unlock(&self->_entity) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &LOG_UNLOCK_ENTITY_FAILURE);
  }
  return result;
}

DDS_ReturnCode_t DDS_DataReader_set_listener(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                             DDS_StatusMask mask) {
  return DDS_DataReader_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataReader_get_listenerXI(DDS_DataReader *self, DDS_DataReaderListener *listener) {
  static const char *const METHOD = "DDS_DataReader_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataReader_get_listenerX(DDS_DataReader *self, DDS_DataReaderListener *listener) {
  static const char *const METHOD = "DDS_DataReader_get_listenerX";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? hooks->on_datareader_listener_get.load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    DDS_DataReaderListener filled{};
    void *given = get(&filled, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const DDS_DataReaderListener *>(given) : DDS_DataReaderListener{};
    return DDS_RETCODE_OK;
  }
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_DataReaderListener DDS_DataReader_get_listener(DDS_DataReader *self) {
  DDS_DataReaderListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_DataReader_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  (void)DDS_DataReader_get_listenerX(self, &listener);
  return listener;
}

DDS_ReturnCode_t DDS_DataReader_impl_get_datareader_listener(PRESPsReader *reader, DDS_DataReaderListener *listener) {
  static const char *const METHOD = "DDS_DataReader_impl_get_datareader_listener";
  DDSLog_precondition(SUB, METHOD, reader == ((void *)0) || listener == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataReader *self = DDS_DataReader_get_from_presentation_readerI(reader);
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reader");
    return DDS_RETCODE_ERROR;
  }
  return DDS_DataReader_get_listenerXI(self, listener);
}

DDS_ReturnCode_t DDS_DataReader_call_listenerT(DDS_DataReader *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_DataReader_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  int failReason = PRES_RETCODE_ERROR;
  if (worker == nullptr ||
      !PRESPsReader_callListener(self->_presentationReader, &failReason, presentationMask, worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "call listener");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_StatusMask DDS_DataReader_get_status_changesI(DDS_Entity *entity) {
  static const char *const METHOD = "DDS_DataReader_get_status_changesI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_STATUS_MASK_NONE);
  // The entity record begins the reader record.
  DDS_DataReader *self = reinterpret_cast<DDS_DataReader *>(entity);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, METHOD, &refused);
  if (worker == nullptr) {
    return DDS_STATUS_MASK_NONE;
  }
  return DDS_StatusMask_from_presentation_maskI(PRESPsReader_getStatusChange(self->_presentationReader, worker));
}

DDS_Subscriber *DDS_DataReader_get_subscriberI(DDS_DataReader *self) { return self->_subscriber; }

DDS_TopicDescription *DDS_DataReader_get_topicdescriptionI(DDS_DataReader *self) { return self->_topicDescription; }

void *DDS_DataReader_get_endpoint_dataI(DDS_DataReader *self) {
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  return worker != nullptr ? PRESPsReader_getEndpointData(self->_presentationReader, worker) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Status getters

DDS_ReturnCode_t DDS_DataReader_get_requestedDeadlineMissedStatus_ex(DDS_DataReader *self,
                                                                     DDS_RequestedDeadlineMissedStatus *status,
                                                                     DDS_Boolean clear_change) {
  PRESRequestedDeadlineMissedStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_requestedDeadlineMissedStatus_ex", &LOG_GET_s, "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getRequestedDeadlineMissedStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        DDS_RequestedDeadlineMissedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_requested_incompatible_qos_status_ex(DDS_DataReader *self,
                                                                         DDS_RequestedIncompatibleQosStatus *status,
                                                                         DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataReader_get_requested_incompatible_qos_status_ex";
  PRESRequestedIncompatibleQosStatus p{};
  return getStatus(
      self, status, clear_change, METHOD, &LOG_GET_s, "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getRequestedIncompatibleQosStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        if (DDS_RequestedIncompatibleQosStatus_from_presentation_status(status, &p) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "status");
          return DDS_RETCODE_ERROR;
        }
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_sample_rejected_status_ex(DDS_DataReader *self, DDS_SampleRejectedStatus *status,
                                                              DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataReader_get_sample_rejected_status_ex";
  PRESSampleRejectedStatus p{};
  return getStatus(
      self, status, clear_change, METHOD, &LOG_GET_s, "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getSampleRejectedStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        if (DDS_SampleRejectedStatus_from_presentation_status(status, &p) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "status");
          return DDS_RETCODE_ERROR;
        }
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_liveliness_changed_status_ex(DDS_DataReader *self,
                                                                 DDS_LivelinessChangedStatus *status,
                                                                 DDS_Boolean clear_change) {
  PRESLivelinessChangedStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_liveliness_changed_status_ex", &LOG_GET_s, "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getLivelinessChangedStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        DDS_LivelinessChangedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_subscription_matched_status_ex(DDS_DataReader *self,
                                                                   DDS_SubscriptionMatchedStatus *status,
                                                                   DDS_Boolean clear_change) {
  PRESSubscriptionMatchStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_subscription_matched_status_ex", &DDS_LOG_GET_FAILURE_s,
      "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getSubscriptionMatchStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        DDS_SubscriptionMatchedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_sample_lost_status_ex(DDS_DataReader *self, DDS_SampleLostStatus *status,
                                                          DDS_Boolean clear_change) {
  PRESSampleLostStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_sample_lost_status_ex", &LOG_GET_s, "status",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getSampleLostStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        // An unknown reason is logged by the conversion and read as reason 0; the read succeeds.
        (void)DDS_SampleLostStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_datareader_cache_status_ex(DDS_DataReader *self,
                                                               DDS_DataReaderCacheStatus *status,
                                                               DDS_Boolean clear_change) {
  PRESPsDataReaderCacheStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_datareader_cache_status_ex", &LOG_ANY_FAILURE_s,
      "getDataReaderCacheStatus",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getDataReaderCacheStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        DDS_DataReaderCacheStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_datareader_protocol_status_ex(DDS_DataReader *self,
                                                                  DDS_DataReaderProtocolStatus *status,
                                                                  DDS_Boolean clear_change) {
  PRESDataReaderProtocolStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataReader_get_datareader_protocol_status_ex", &LOG_ANY_FAILURE_s,
      "getDataReaderProtocolStatus",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getDataReaderProtocolStatus(r, &p, clear, worker) != 0;
      },
      [&] {
        DDS_DataReaderProtocolStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_matched_publication_datareader_protocol_status_ex(
    DDS_DataReader *self, DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle,
    DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataReader_get_matched_publication_datareader_protocol_status_ex";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = guidOfHandle(publication_handle);
  PRESMatchedPublicationProtocolStatus p{};
  return getStatus(
      self, status, clear_change, METHOD, &LOG_ANY_FAILURE_s, "getMatchedPublicationDataReaderProtocolStatus",
      [&](PRESPsReader *r, int clear, REDAWorker *worker) {
        return PRESPsReader_getMatchedPublicationDataReaderProtocolStatus(r, &p, &guid, clear, worker) != 0;
      },
      [&] {
        DDS_DataReaderProtocolStatus_from_presentation_matched_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataReader_get_requested_deadline_missed_status(DDS_DataReader *self,
                                                                     DDS_RequestedDeadlineMissedStatus *status) {
  return DDS_DataReader_get_requestedDeadlineMissedStatus_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_requested_incompatible_qos_status(DDS_DataReader *self,
                                                                      DDS_RequestedIncompatibleQosStatus *status) {
  return DDS_DataReader_get_requested_incompatible_qos_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_sample_rejected_status(DDS_DataReader *self, DDS_SampleRejectedStatus *status) {
  return DDS_DataReader_get_sample_rejected_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_liveliness_changed_status(DDS_DataReader *self,
                                                              DDS_LivelinessChangedStatus *status) {
  return DDS_DataReader_get_liveliness_changed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_subscription_matched_status(DDS_DataReader *self,
                                                                DDS_SubscriptionMatchedStatus *status) {
  return DDS_DataReader_get_subscription_matched_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_sample_lost_status(DDS_DataReader *self, DDS_SampleLostStatus *status) {
  return DDS_DataReader_get_sample_lost_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_datareader_cache_status(DDS_DataReader *self, DDS_DataReaderCacheStatus *status) {
  return DDS_DataReader_get_datareader_cache_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_datareader_protocol_status(DDS_DataReader *self,
                                                               DDS_DataReaderProtocolStatus *status) {
  return DDS_DataReader_get_datareader_protocol_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataReader_get_matched_publication_datareader_protocol_status(
    DDS_DataReader *self, DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle) {
  return DDS_DataReader_get_matched_publication_datareader_protocol_status_ex(self, status, publication_handle,
                                                                              DDS_BOOLEAN_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Status setters

namespace {

template <typename Status, typename Convert, typename Write>
DDS_ReturnCode_t setEnabledStatus(DDS_DataReader *self, const Status *status, const char *method,
                                  const QEXLogMessage *writeFailure, const char *writeFailureArg, Convert convert,
                                  Write write) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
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
  if (!write(self->_presentationReader, &failReason, worker)) {
    DDSLog_error(SUB, method, writeFailure, writeFailureArg);
    return DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                        : failReason);
  }
  return DDS_RETCODE_OK;
}

template <typename Status, typename Write>
DDS_ReturnCode_t setLegalStatus(DDS_DataReader *self, const Status *status, const char *method,
                                const char *writeFailureArg, Write write) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  if (!write(self->_presentationReader, worker)) {
    DDSLog_error(SUB, method, &LOG_ANY_FAILURE_s, writeFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_DataReader_set_requestedDeadlineMissedStatusT(DDS_DataReader *self,
                                                                   const DDS_RequestedDeadlineMissedStatus *status) {
  PRESRequestedDeadlineMissedStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataReader_set_requestedDeadlineMissedStatusT", &LOG_GET_s,
      "PRESRequestedDeadlineMissedStatus",
      [&] {
        DDS_RequestedDeadlineMissedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setRequestedDeadlineMissedStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_requested_incompatible_qos_statusT(
    DDS_DataReader *self, const DDS_RequestedIncompatibleQosStatus *status) {
  static const char *const METHOD = "DDS_DataReader_set_requested_incompatible_qos_statusT";
  PRESRequestedIncompatibleQosStatus p{};
  return setEnabledStatus(
      self, status, METHOD, &LOG_GET_s, "PRESRequestedIncompatibleQosStatus",
      [&] {
        const DDS_ReturnCode_t code = DDS_RequestedIncompatibleQosStatus_to_presentation_status(status, &p);
        if (code != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_RequestedIncompatibleQosStatus");
        }
        return code;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setRequestedIncompatibleQosStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_sample_rejected_statusT(DDS_DataReader *self,
                                                            const DDS_SampleRejectedStatus *status) {
  static const char *const METHOD = "DDS_DataReader_set_sample_rejected_statusT";
  PRESSampleRejectedStatus p{};
  return setEnabledStatus(
      self, status, METHOD, &LOG_GET_s, "PRESSampleRejectedStatus",
      [&] {
        const DDS_ReturnCode_t code = DDS_SampleRejectedStatus_to_presentation_status(status, &p);
        if (code != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_SampleRejectedStatus");
        }
        return code;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setSampleRejectedStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_liveliness_changed_statusT(DDS_DataReader *self,
                                                               const DDS_LivelinessChangedStatus *status) {
  PRESLivelinessChangedStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataReader_set_liveliness_changed_statusT", &LOG_GET_s, "PRESLivelinessChangedStatus",
      [&] {
        DDS_LivelinessChangedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setLivelinessChangedStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_subscription_matched_statusT(DDS_DataReader *self,
                                                                 const DDS_SubscriptionMatchedStatus *status) {
  PRESSubscriptionMatchStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataReader_set_subscription_matched_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      [&] {
        DDS_SubscriptionMatchedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setSubscriptionMatchStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_sample_lost_statusT(DDS_DataReader *self, const DDS_SampleLostStatus *status) {
  PRESSampleLostStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataReader_set_sample_lost_statusT", &LOG_GET_s, "PRESPsReader_setSampleLostStatus",
      [&] {
        // An unknown reason is logged by the conversion and written as reason 0.
        (void)DDS_SampleLostStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsReader *r, int *failReason, REDAWorker *worker) {
        return PRESPsReader_setSampleLostStatus(r, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataReader_set_datareader_cache_statusT(DDS_DataReader *self,
                                                             const DDS_DataReaderCacheStatus *status) {
  return setLegalStatus(self, status, "DDS_DataReader_set_datareader_cache_statusT", "setDataReaderCacheStatus",
                        [&](PRESPsReader *r, REDAWorker *worker) {
                          PRESPsDataReaderCacheStatus p{};
                          DDS_DataReaderCacheStatus_to_presentation_status(status, &p);
                          return PRESPsReader_setDataReaderCacheStatus(r, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataReader_set_datareader_protocol_statusT(DDS_DataReader *self,
                                                                const DDS_DataReaderProtocolStatus *status) {
  return setLegalStatus(self, status, "DDS_DataReader_set_datareader_protocol_statusT",
                        "setDataReaderProtocolStatus", [&](PRESPsReader *r, REDAWorker *worker) {
                          PRESDataReaderProtocolStatus p{};
                          DDS_DataReaderProtocolStatus_to_presentation_status(status, &p);
                          return PRESPsReader_setDataReaderProtocolStatus(r, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataReader_set_matched_publication_datareader_protocol_statusT(
    DDS_DataReader *self, const DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle) {
  static const char *const METHOD = "DDS_DataReader_set_matched_publication_datareader_protocol_statusT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = guidOfHandle(publication_handle);
  return setLegalStatus(self, status, METHOD, "setMatchedPublicationDataReaderProtocolStatus",
                        [&](PRESPsReader *r, REDAWorker *worker) {
                          PRESMatchedPublicationProtocolStatus p{};
                          DDS_DataReaderProtocolStatus_to_presentation_matched_status(status, &p);
                          return PRESPsReader_setMatchedPublicationDataReaderProtocolStatus(r, &p, &guid, worker) !=
                                 0;
                        });
}
