#include "api/pubsub/data_writer_listener.h"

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
#include "api/pubsub/data_writer.h"
#include "api/pubsub/endpoint_listener_copy.h"
#include "containers/logger.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/writer_status.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xA4;

const QEXLogMessage LOG_GET_s = {QEXLog_makeId(M, G, 0x00), "!get %s\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_LOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x02), "ERROR: failed to lock entity\n"};
const QEXLogMessage LOG_UNLOCK_ENTITY_FAILURE = {QEXLog_makeId(M, G, 0x03), "ERROR: failed to unlock entity\n"};
const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x04), "not enabled\n"};
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x05), "!%s\n"};

DDS_DomainParticipant *participantOf(const DDS_DataWriter *writer) {
  return DDS_Entity_get_participantI(&writer->_entity);
}

DDS_FactoryParticipantListener *hooksOf(DDS_DataWriter *writer) {
  return DDS_DomainParticipantFactory_get_participant_listener(
      DDS_DomainParticipant_get_participant_factoryI(participantOf(writer)));
}

DDS_DataWriterListener storedListener(const DDS_DataWriter *writer) {
  return korvane_endpoint_listener::read(writer, writer->_listener);
}

// The entity context and the activity, left again in reverse order.
class ListenerFrame {
 public:
  ListenerFrame(DDS_DataWriter *writer, REDAWorker *worker, const QEXLogMessage *activity) : activity_(activity) {
    entityContext_ = DDS_DomainEntity_enter_contextI(&writer->_entity, worker);
    activityContext_ = ADVLOGContext_enter(entityContext_ != nullptr ? entityContext_ : worker, activity_, 0, nullptr);
  }
  ~ListenerFrame() {
    if (activityContext_ != nullptr) ADVLOGContext_leave(activityContext_, activity_);
    if (entityContext_ != nullptr) DDS_DomainEntity_leave_contextI(entityContext_);
  }
  ListenerFrame(const ListenerFrame &) = delete;
  ListenerFrame &operator=(const ListenerFrame &) = delete;

 private:
  const QEXLogMessage *activity_;
  REDAWorker *entityContext_{};
  REDAWorker *activityContext_{};
};

// The worker of a call judged against the writer's area (a status read or a "legal" write);
// null, logged and with *result set, when there is none or the call is not legal here.
REDAWorker *legalWorkerOf(DDS_DataWriter *self, const char *method, DDS_ReturnCode_t *result) {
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

// The worker of an "enabled" status write; null, logged and with *result set, when the writer is
// not enabled or has no worker.
REDAWorker *enabledWorkerOf(DDS_DataWriter *self, const char *method, DDS_ReturnCode_t *result) {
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

// The common road of the _ex getters: argument checks, the legal check, the presentation read
// (read(presentation writer, clear flag, worker) -> bool), the conversion (convert() -> code).
template <typename Status, typename Read, typename Convert>
DDS_ReturnCode_t getStatus(DDS_DataWriter *self, Status *status, DDS_Boolean clear_change, const char *method,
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
  if (!read(self->_presentationWriter, clear, worker)) {
    DDSLog_error(SUB, method, readFailure, readFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return convert();
}

// A slot function's start: the writer of the presentation writer and a copy of its listener;
// false when there is none.
bool writerAndListener(PRESPsWriter *presentation, DDS_DataWriter **writer, DDS_DataWriterListener *listener) {
  *writer = presentation != nullptr ? DDS_DataWriter_get_from_presentation_writerI(presentation) : nullptr;
  if (*writer == nullptr) {
    return false;
  }
  *listener = storedListener(*writer);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The presentation listener table

const PRESPsWriterListener DDS_DataWriter_listener_forwarders = {
    &DDS_DataWriter_onOfferedDeadlineMissedI,
    &DDS_DataWriter_onOfferedIncompatibleQosI,
    &DDS_DataWriter_onLivelinessLostI,
    &DDS_DataWriter_onReliableReaderActivityChangedI,
    &DDS_DataWriter_onPublicationMatchedI,
    &DDS_DataWriter_onReliableWriterCacheChangedI,
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDataRequestI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDataReturnI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onSampleRemovedI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onDestinationUnreachableI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onInstanceReplacedI),
    reinterpret_cast<PRESPsWriterListener_Operation>(&DDS_DataWriter_onApplicationAcknowledgmentI),
    &DDS_DataWriter_onServiceRequestAcceptedI,
};

// The listener is copied at each call: a set_listener that replaced it after the service tested
// the old mask may have left the status's callback null, which is then not called.
void DDS_DataWriter_onOfferedDeadlineMissedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                             REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_offered_deadline_missed == nullptr) return;
  (void)DDS_DataWriterListener_forward_onOfferedDeadlineMissedI(
      &listener, writer, static_cast<const PRESOfferedDeadlineMissedStatus *>(status), worker);
}

void DDS_DataWriter_onOfferedIncompatibleQosI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                              REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_offered_incompatible_qos == nullptr) return;
  (void)DDS_DataWriterListener_forward_onOfferedIncompatibleQosI(
      &listener, writer, static_cast<const PRESOfferedIncompatibleQosStatus *>(status), worker);
}

void DDS_DataWriter_onLivelinessLostI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                      REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_liveliness_lost == nullptr) return;
  (void)DDS_DataWriterListener_forward_onLivelinessLostI(&listener, writer,
                                                         static_cast<const PRESLivelinessLostStatus *>(status), worker);
}

void DDS_DataWriter_onReliableReaderActivityChangedI(PRESPsWriterListener *, PRESPsWriter *writer,
                                                     const void *status, REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_reliable_reader_activity_changed == nullptr) return;
  (void)DDS_DataWriterListener_forward_onLivelinessChangedI(
      &listener, writer, static_cast<const PRESLivelinessChangedStatus *>(status), worker);
}

void DDS_DataWriter_onPublicationMatchedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                          REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_publication_matched == nullptr) return;
  (void)DDS_DataWriterListener_forward_onPublicationMatchedI(
      &listener, writer, static_cast<const PRESPublicationMatchStatus *>(status), worker);
}

void DDS_DataWriter_onReliableWriterCacheChangedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                                  REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_reliable_writer_cache_changed == nullptr) return;
  (void)DDS_DataWriterListener_forward_onPublicationReliableQueueI(
      &listener, writer, static_cast<const PRESPublicationReliableQueueStatus *>(status), worker);
}

void *DDS_DataWriter_onDataRequestI(PRESPsWriterListener *, PRESPsWriter *writer, const PRESSequenceOctet *cookie,
                                    REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_data_request == nullptr) return nullptr;
  return DDS_DataWriterListener_forward_onDataRequestI(&listener, writer, cookie, worker);
}

void DDS_DataWriter_onDataReturnI(PRESPsWriterListener *, PRESPsWriter *writer, void *data,
                                  const PRESSequenceOctet *cookie, REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_data_return == nullptr) return;
  DDS_DataWriterListener_forward_onDataReturnI(&listener, writer, data, cookie, worker);
}

void DDS_DataWriter_onSampleRemovedI(PRESPsWriterListener *, PRESPsWriter *writer, const PRESSequenceOctet *cookie,
                                     REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_sample_removed == nullptr) return;
  DDS_DataWriterListener_forward_onSampleRemovedI(&listener, writer, cookie, worker);
}

void DDS_DataWriter_onDestinationUnreachableI(PRESPsWriterListener *, PRESPsWriter *writer,
                                              const PRESInstanceHandle *handle, const QEXNetioLocator *destination,
                                              REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_destination_unreachable == nullptr) return;
  DDS_DataWriterListener_forward_onDestinationUnreachableI(&listener, writer, handle, destination, worker);
}

void DDS_DataWriter_onInstanceReplacedI(PRESPsWriterListener *, PRESPsWriter *writer,
                                        const PRESInstanceHandle *handle, REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_instance_replaced == nullptr) return;
  DDS_DataWriterListener_forward_onInstanceReplacedI(&listener, writer, handle, worker);
}

void DDS_DataWriter_onApplicationAcknowledgmentI(PRESPsWriterListener *, PRESPsWriter *writer, const void *ackInfo,
                                                 REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_application_acknowledgment == nullptr) return;
  DDS_DataWriter_forward_onApplicationAcknowledgmentI(
      &listener, writer, static_cast<const PRESPsWriterAcknowledgmentInfo *>(ackInfo), worker);
}

void DDS_DataWriter_onServiceRequestAcceptedI(PRESPsWriterListener *, PRESPsWriter *writer, const void *status,
                                              REDAWorker *worker) {
  DDS_DataWriter *self;
  DDS_DataWriterListener listener;
  if (!writerAndListener(writer, &self, &listener) || listener.on_service_request_accepted == nullptr) return;
  (void)DDS_DataWriterListener_forward_onServiceRequestAcceptedI(
      &listener, writer, static_cast<const PRESServiceRequestAcceptedStatus *>(status), worker);
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_DataWriter_set_listenerI(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask) {
  static const char *const METHOD = "DDS_DataWriter_set_listenerI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  uint32_t presentationMask = DDS_StatusMask_to_presentation_maskI(mask);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_DomainParticipant *participant = participantOf(self);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participant);
  if (worker == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  ListenerFrame frame(self, worker, &DDS_ACTIVITY_SET_LISTENER);
  DDSLog_checkParameter(SUB, METHOD, !DDS_DataWriter_check_listener_maskI(listener, mask, warn_on_empty_mask),
                        "listener", return DDS_RETCODE_BAD_PARAMETER);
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
      hooks != nullptr ? hooks->on_before_datawriter_listener_set.load(std::memory_order_acquire) : nullptr;
  DDS_FactoryParticipantListener_AfterFunction after =
      hooks != nullptr ? hooks->on_after_datawriter_listener_set.load(std::memory_order_acquire) : nullptr;
  void *hookData = hooks != nullptr ? hooks->listener_data.load(std::memory_order_acquire) : nullptr;
  void *beforeValue = nullptr;

  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  const bool hasListener = listener != nullptr;
  DDS_DataWriterListener chosen = hasListener ? *listener : DDS_DataWriterListener{};
  if (before != nullptr) {
    DDS_StatusMask chosenMask = mask;
    beforeValue = before(self, &chosen, &chosenMask, &result, hookData);
    presentationMask = DDS_StatusMask_to_presentation_maskI(chosenMask);
  }
  if (result == DDS_RETCODE_OK) {
    PRESLocalEndpoint *endpoint = &self->_presentationWriter->_parent;
    PRESService *service = endpoint->service;
    int failReason = PRES_RETCODE_OK;
    if (service == nullptr || service->setLocalEndpointListener == nullptr ||
        !service->setLocalEndpointListener(service, &failReason, endpoint,
                                           hasListener ? &DDS_DataWriter_listener_forwarders : nullptr,
                                           presentationMask, worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SET_FAILURE_s, "listener");
      result = DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                          : failReason);
    } else {
      korvane_endpoint_listener::write(self, &self->_listener, hasListener ? chosen : DDS_DataWriterListener{});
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

DDS_ReturnCode_t DDS_DataWriter_set_listener(DDS_DataWriter *self, const DDS_DataWriterListener *listener,
                                             DDS_StatusMask mask) {
  return DDS_DataWriter_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataWriter_get_listenerXI(DDS_DataWriter *self, DDS_DataWriterListener *listener) {
  static const char *const METHOD = "DDS_DataWriter_get_listenerXI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriter_get_listenerX(DDS_DataWriter *self, DDS_DataWriterListener *listener) {
  static const char *const METHOD = "DDS_DataWriter_get_listenerX";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, listener == nullptr, "listener", return DDS_RETCODE_BAD_PARAMETER);
  DDS_FactoryParticipantListener *hooks = hooksOf(self);
  DDS_FactoryParticipantListener_ListenerGetFunction get =
      hooks != nullptr ? hooks->on_datawriter_listener_get.load(std::memory_order_acquire) : nullptr;
  if (get != nullptr) {
    DDS_DataWriterListener filled{};
    void *given = get(&filled, self, hooks->listener_data.load(std::memory_order_acquire));
    *listener = given != nullptr ? *static_cast<const DDS_DataWriterListener *>(given) : DDS_DataWriterListener{};
    return DDS_RETCODE_OK;
  }
  *listener = storedListener(self);
  return DDS_RETCODE_OK;
}

DDS_DataWriterListener DDS_DataWriter_get_listener(DDS_DataWriter *self) {
  DDS_DataWriterListener listener{};
  if (self == nullptr) {
    DDSLog_error(SUB, "DDS_DataWriter_get_listener", &DDS_LOG_BAD_PARAMETER_s, "self");
    return listener;
  }
  (void)DDS_DataWriter_get_listenerX(self, &listener);
  return listener;
}

DDS_ReturnCode_t DDS_DataWriter_get_listener_from_presentationI(PRESPsWriter *writer,
                                                                DDS_DataWriterListener *listener) {
  static const char *const METHOD = "DDS_DataWriter_get_listener_from_presentationI";
  DDSLog_precondition(SUB, METHOD, writer == ((void *)0) || listener == ((void *)0),
                      return DDS_RETCODE_PRECONDITION_NOT_MET);
  DDS_DataWriter *self = DDS_DataWriter_get_from_presentation_writerI(writer);
  if (self == nullptr) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "writer");
    return DDS_RETCODE_ERROR;
  }
  return DDS_DataWriter_get_listenerXI(self, listener);
}

DDS_ReturnCode_t DDS_DataWriter_call_listenerT(DDS_DataWriter *self, DDS_StatusMask mask) {
  static const char *const METHOD = "DDS_DataWriter_call_listenerT";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(participantOf(self));
  int failReason = PRES_RETCODE_ERROR;
  if (worker == nullptr || !PRESPsWriter_callListener(self->_presentationWriter, &failReason,
                                                      DDS_StatusMask_to_presentation_maskI(mask), worker)) {
    DDSLog_error(SUB, METHOD, &LOG_ANY_FAILURE_s, "call listener");
    return DDS_ReturnCode_from_presentation_return_codeI(failReason);
  }
  return DDS_RETCODE_OK;
}

DDS_StatusMask DDS_DataWriter_get_status_changesI(DDS_Entity *entity) {
  static const char *const METHOD = "DDS_DataWriter_get_status_changesI";
  DDSLog_precondition(SUB, METHOD, entity == ((void *)0), return DDS_STATUS_MASK_NONE);
  // The entity record begins the writer record.
  DDS_DataWriter *self = reinterpret_cast<DDS_DataWriter *>(entity);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, METHOD, &refused);
  if (worker == nullptr) {
    return DDS_STATUS_MASK_NONE;
  }
  return DDS_StatusMask_from_presentation_maskI(PRESPsWriter_getStatusChange(self->_presentationWriter, worker));
}

// ---------------------------------------------------------------------------------------------
// Status getters

DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status_ex(DDS_DataWriter *self,
                                                                      DDS_OfferedDeadlineMissedStatus *status,
                                                                      DDS_Boolean clear_change) {
  PRESOfferedDeadlineMissedStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_offered_deadline_missed_status_ex", &LOG_GET_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getOfferedDeadlineMissedStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_OfferedDeadlineMissedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status_ex(DDS_DataWriter *self,
                                                                       DDS_OfferedIncompatibleQosStatus *status,
                                                                       DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataWriter_get_offered_incompatible_qos_status_ex";
  PRESOfferedIncompatibleQosStatus p{};
  return getStatus(
      self, status, clear_change, METHOD, &LOG_GET_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getOfferedIncompatibleQosStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        if (DDS_OfferedIncompatibleQosStatus_from_presentation_status(status, &p) != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &DDS_LOG_COPY_FAILURE_s, "status");
          return DDS_RETCODE_ERROR;
        }
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status_ex(DDS_DataWriter *self, DDS_LivelinessLostStatus *status,
                                                              DDS_Boolean clear_change) {
  PRESLivelinessLostStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_liveliness_lost_status_ex", &LOG_GET_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getLivelinessLostStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_LivelinessLostStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status_ex(DDS_DataWriter *self,
                                                                  DDS_PublicationMatchedStatus *status,
                                                                  DDS_Boolean clear_change) {
  PRESPublicationMatchStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_publication_matched_status_ex", &DDS_LOG_GET_FAILURE_s,
      "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getPublicationMatchStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_PublicationMatchedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status, DDS_Boolean clear_change) {
  PRESPublicationReliableQueueStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_reliable_writer_cache_changed_status_ex",
      &DDS_LOG_GET_FAILURE_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getPublicationReliableQueueStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_ReliableWriterCacheChangedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status_ex(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status, DDS_Boolean clear_change) {
  PRESLivelinessChangedStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_reliable_reader_activity_changed_status_ex",
      &DDS_LOG_GET_FAILURE_s, "status",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getLivelinessChangedStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_ReliableReaderActivityChangedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status_ex(DDS_DataWriter *self,
                                                               DDS_DataWriterCacheStatus *status,
                                                               DDS_Boolean clear_change) {
  PRESPsDataWriterCacheStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_datawriter_cache_status_ex", &LOG_ANY_FAILURE_s,
      "getDataWriterCacheStatus",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getDataWriterCacheStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_DataWriterCacheStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status_ex(DDS_DataWriter *self,
                                                                  DDS_DataWriterProtocolStatus *status,
                                                                  DDS_Boolean clear_change) {
  PRESDataWriterProtocolStatus p;
  PRESDataWriterProtocolStatus_initialize(&p);
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_datawriter_protocol_status_ex", &LOG_ANY_FAILURE_s,
      "getDataWriterProtocolStatus",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getDataWriterProtocolStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_DataWriterProtocolStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status_ex(DDS_DataWriter *self,
                                                                       DDS_ServiceRequestAcceptedStatus *status,
                                                                       DDS_Boolean clear_change) {
  PRESServiceRequestAcceptedStatus p{};
  return getStatus(
      self, status, clear_change, "DDS_DataWriter_get_service_request_accepted_status_ex", &LOG_ANY_FAILURE_s,
      "PRESPsWriter_getServiceRequestAcceptedStatus",
      [&](PRESPsWriter *w, int clear, REDAWorker *worker) {
        return PRESPsWriter_getServiceRequestAcceptedStatus(w, &p, clear, worker) != 0;
      },
      [&] {
        DDS_ServiceRequestAcceptedStatus_from_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      });
}

DDS_ReturnCode_t DDS_DataWriter_get_offered_deadline_missed_status(DDS_DataWriter *self,
                                                                   DDS_OfferedDeadlineMissedStatus *status) {
  return DDS_DataWriter_get_offered_deadline_missed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_offered_incompatible_qos_status(DDS_DataWriter *self,
                                                                    DDS_OfferedIncompatibleQosStatus *status) {
  return DDS_DataWriter_get_offered_incompatible_qos_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_liveliness_lost_status(DDS_DataWriter *self, DDS_LivelinessLostStatus *status) {
  return DDS_DataWriter_get_liveliness_lost_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_publication_matched_status(DDS_DataWriter *self,
                                                               DDS_PublicationMatchedStatus *status) {
  return DDS_DataWriter_get_publication_matched_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_reliable_writer_cache_changed_status(
    DDS_DataWriter *self, DDS_ReliableWriterCacheChangedStatus *status) {
  return DDS_DataWriter_get_reliable_writer_cache_changed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_reliable_reader_activity_changed_status(
    DDS_DataWriter *self, DDS_ReliableReaderActivityChangedStatus *status) {
  return DDS_DataWriter_get_reliable_reader_activity_changed_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_cache_status(DDS_DataWriter *self, DDS_DataWriterCacheStatus *status) {
  return DDS_DataWriter_get_datawriter_cache_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_datawriter_protocol_status(DDS_DataWriter *self,
                                                               DDS_DataWriterProtocolStatus *status) {
  return DDS_DataWriter_get_datawriter_protocol_status_ex(self, status, DDS_BOOLEAN_TRUE);
}
DDS_ReturnCode_t DDS_DataWriter_get_service_request_accepted_status(DDS_DataWriter *self,
                                                                    DDS_ServiceRequestAcceptedStatus *status) {
  return DDS_DataWriter_get_service_request_accepted_status_ex(self, status, DDS_BOOLEAN_TRUE);
}

// ---------------------------------------------------------------------------------------------
// Status setters

namespace {

// An "enabled" setter: argument checks, the enabled check, the conversion (convert() -> code),
// the presentation write (write(presentation writer, &failReason, worker) -> bool).
template <typename Status, typename Convert, typename Write>
DDS_ReturnCode_t setEnabledStatus(DDS_DataWriter *self, const Status *status, const char *method,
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
  if (!write(self->_presentationWriter, &failReason, worker)) {
    DDSLog_error(SUB, method, writeFailure, writeFailureArg);
    return DDS_ReturnCode_from_presentation_return_codeI(failReason == PRES_RETCODE_OK ? PRES_RETCODE_ERROR
                                                                                        : failReason);
  }
  return DDS_RETCODE_OK;
}

// A "legal" setter: argument checks, the legal check, the presentation write (-> bool).
template <typename Status, typename Write>
DDS_ReturnCode_t setLegalStatus(DDS_DataWriter *self, const Status *status, const char *method,
                                const char *writeFailureArg, Write write) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t refused = DDS_RETCODE_OK;
  REDAWorker *worker = legalWorkerOf(self, method, &refused);
  if (worker == nullptr) {
    return refused;
  }
  if (!write(self->_presentationWriter, worker)) {
    DDSLog_error(SUB, method, &LOG_ANY_FAILURE_s, writeFailureArg);
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

}  // namespace

DDS_ReturnCode_t DDS_DataWriter_set_offered_deadline_missed_statusT(DDS_DataWriter *self,
                                                                    const DDS_OfferedDeadlineMissedStatus *status) {
  PRESOfferedDeadlineMissedStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataWriter_set_offered_deadline_missed_statusT", &LOG_GET_s,
      "PRESOfferedDeadlineMissedStatus",
      [&] {
        DDS_OfferedDeadlineMissedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setOfferedDeadlineMissedStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_offered_incompatible_qos_statusT(DDS_DataWriter *self,
                                                                     const DDS_OfferedIncompatibleQosStatus *status) {
  static const char *const METHOD = "DDS_DataWriter_set_offered_incompatible_qos_statusT";
  PRESOfferedIncompatibleQosStatus p{};
  return setEnabledStatus(
      self, status, METHOD, &LOG_GET_s, "PRESOfferedIncompatibleQosStatus",
      [&] {
        const DDS_ReturnCode_t code = DDS_OfferedIncompatibleQosStatus_to_presentation_status(status, &p);
        if (code != DDS_RETCODE_OK) {
          DDSLog_error(SUB, METHOD, &LOG_GET_s, "DDS_OfferedIncompatibleQosStatus");
        }
        return code;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setOfferedIncompatibleQosStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_liveliness_lost_statusT(DDS_DataWriter *self,
                                                            const DDS_LivelinessLostStatus *status) {
  PRESLivelinessLostStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataWriter_set_liveliness_lost_statusT", &LOG_GET_s, "PRESLivelinessLostStatus",
      [&] {
        DDS_LivelinessLostStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setLivelinessLostStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_publication_matched_statusT(DDS_DataWriter *self,
                                                                const DDS_PublicationMatchedStatus *status) {
  PRESPublicationMatchStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataWriter_set_publication_matched_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      [&] {
        DDS_PublicationMatchedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setPublicationMatchStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_reliable_writer_cache_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableWriterCacheChangedStatus *status) {
  PRESPublicationReliableQueueStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataWriter_set_reliable_writer_cache_changed_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      [&] {
        DDS_ReliableWriterCacheChangedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setPublicationReliableQueueStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_reliable_reader_activity_changed_statusT(
    DDS_DataWriter *self, const DDS_ReliableReaderActivityChangedStatus *status) {
  PRESLivelinessChangedStatus p{};
  return setEnabledStatus(
      self, status, "DDS_DataWriter_set_reliable_reader_activity_changed_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      [&] {
        DDS_ReliableReaderActivityChangedStatus_to_presentation_status(status, &p);
        return DDS_RETCODE_OK;
      },
      [&](PRESPsWriter *w, int *failReason, REDAWorker *worker) {
        return PRESPsWriter_setLivelinessChangedStatus(w, failReason, &p, worker) != 0;
      });
}

DDS_ReturnCode_t DDS_DataWriter_set_datawriter_cache_statusT(DDS_DataWriter *self,
                                                             const DDS_DataWriterCacheStatus *status) {
  return setLegalStatus(self, status, "DDS_DataWriter_set_datawriter_cache_statusT", "setDataWriterCacheStatus",
                        [&](PRESPsWriter *w, REDAWorker *worker) {
                          PRESPsDataWriterCacheStatus p{};
                          DDS_DataWriterCacheStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setDataWriterCacheStatus(w, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataWriter_set_datawriter_protocol_statusT(DDS_DataWriter *self,
                                                                const DDS_DataWriterProtocolStatus *status) {
  return setLegalStatus(self, status, "DDS_DataWriter_set_datawriter_protocol_statusT",
                        "setDataWriterProtocolStatus", [&](PRESPsWriter *w, REDAWorker *worker) {
                          PRESDataWriterProtocolStatus p;
                          PRESDataWriterProtocolStatus_initialize(&p);
                          DDS_DataWriterProtocolStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setDataWriterProtocolStatus(w, &p, worker) != 0;
                        });
}

DDS_ReturnCode_t DDS_DataWriter_set_service_request_accepted_statusT(DDS_DataWriter *self,
                                                                     const DDS_ServiceRequestAcceptedStatus *status) {
  return setLegalStatus(self, status, "DDS_DataWriter_set_service_request_accepted_statusT",
                        "setServiceRequestAcceptedStatus", [&](PRESPsWriter *w, REDAWorker *worker) {
                          PRESServiceRequestAcceptedStatus p{};
                          DDS_ServiceRequestAcceptedStatus_to_presentation_status(status, &p);
                          return PRESPsWriter_setServicerequestAcceptedStatus(w, &p, worker) != 0;
                        });
}
