#include "api/pubsub/data_reader_listener.h"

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
#include "api/pubsub/data_writer_matched.h"
#include "api/pubsub/endpoint_listener_support.h"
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
const QEXLogMessage LOG_ANY_FAILURE_s = {QEXLog_makeId(M, G, 0x05), "!%s\n"};

}  // namespace

template <>
struct korvane_endpoint_listener::Traits<DDS_DataReader> {
  using Listener = DDS_DataReaderListener;
  using Presentation = PRESPsReader;
  static constexpr uint32_t kSubmodule = SUB;
  // A refused mask ends set_listener without a log line.
  static constexpr bool kLogRefusedMask = false;
  static inline const LogSet kLogs = {
      {QEXLog_makeId(M, G, 0x01), "INTERNAL ERROR: illegal operation\n"},
      {QEXLog_makeId(M, G, 0x02), "ERROR: failed to lock entity\n"},
      {QEXLog_makeId(M, G, 0x03), "ERROR: failed to unlock entity\n"},
      {QEXLog_makeId(M, G, 0x04), "not enabled\n"},
      LOG_ANY_FAILURE_s,
  };
  static PRESPsReader *presentation(DDS_DataReader *self) { return self->_presentationReader; }
  static const PRESPsReaderListener *forwarders() { return &DDS_DataReader_listener_forwarders; }
  static DDS_DataReader *fromPresentation(PRESPsReader *reader) {
    return DDS_DataReader_get_from_presentation_readerI(reader);
  }
  static bool checkMask(const DDS_DataReaderListener *listener, DDS_StatusMask mask, DDS_Boolean warn) {
    return DDS_DataReader_check_listener_maskI(listener, mask, warn) != 0;
  }
  static auto &beforeHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_before_datareader_listener_set; }
  static auto &afterHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_after_datareader_listener_set; }
  static auto &getHook(DDS_FactoryParticipantListener *hooks) { return hooks->on_datareader_listener_get; }
  // A reader's log lines also name its topic description.
  static REDAWorker *enterTopic(DDS_DataReader *self, REDAWorker *base) {
    if (self->_topicDescription == nullptr) return nullptr;
    DDS_TopicDescription_enter_contextI(self->_topicDescription, base);
    return base;
  }
  static void leaveTopic(REDAWorker *context) { DDS_TopicDescription_leave_contextI(context); }
};

namespace {

using namespace korvane_endpoint_listener;

bool isValidHandle(const DDS_InstanceHandle_t *handle) { return handle != nullptr && handle->isValid != 0; }

// A slot function's body: a copy of the reader's listener as stored now, handed to forward.
// Whether the status's callback is there, and the reader itself, are the forwarder's to check.
template <typename Forward>
void withListenerCopy(PRESPsReader *reader, Forward forward) {
  DDS_DataReaderListener listener{};
  if (DDS_DataReader_impl_get_datareader_listener(reader, &listener) == DDS_RETCODE_OK) {
    forward(&listener);
  }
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
// the old mask may have left the status's callback null, which the forwarder then does not call.
void DDS_DataReader_onRequestedDeadlineMissedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                               REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onRequestedDeadlineMissed(
        l, reader, static_cast<const PRESRequestedDeadlineMissedStatus *>(status), worker);
  });
}

void DDS_DataReader_onRequestedIncompatibleQosI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                                REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onRequestedIncompatibleQos(
        l, reader, static_cast<const PRESRequestedIncompatibleQosStatus *>(status), worker);
  });
}

void DDS_DataReader_onSampleRejectedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                      REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onSampleRejected(
        l, reader, static_cast<const PRESSampleRejectedStatus *>(status), worker);
  });
}

void DDS_DataReader_onLivelinessChangedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                         REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onLivelinessChanged(
        l, reader, static_cast<const PRESLivelinessChangedStatus *>(status), worker);
  });
}

void DDS_DataReader_onSampleLostI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                  REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onSampleLost(l, reader, static_cast<const PRESSampleLostStatus *>(status),
                                                      worker);
  });
}

void DDS_DataReader_onSubscriptionMatchedI(PRESPsReaderListener *, PRESPsReader *reader, const void *status,
                                           REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    (void)DDS_DataReaderListener_forward_onSubscriptionMatched(
        l, reader, static_cast<const PRESSubscriptionMatchStatus *>(status), worker);
  });
}

void DDS_DataReader_onDataAvailableI(PRESPsReaderListener *, PRESPsReader *reader, REDAWorker *worker) {
  withListenerCopy(reader, [&](const DDS_DataReaderListener *l) {
    DDS_DataReaderListener_forward_onDataAvailable(l, reader, worker);
  });
}

// ---------------------------------------------------------------------------------------------
// Listener

DDS_ReturnCode_t DDS_DataReader_set_listenerI(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                              DDS_StatusMask mask, DDS_Boolean warn_on_empty_mask) {
  return setListener(self, listener, mask, warn_on_empty_mask, "DDS_DataReader_set_listenerI");
}

DDS_ReturnCode_t DDS_DataReader_set_listener(DDS_DataReader *self, const DDS_DataReaderListener *listener,
                                             DDS_StatusMask mask) {
  return DDS_DataReader_set_listenerI(self, listener, mask, DDS_BOOLEAN_TRUE);
}

DDS_ReturnCode_t DDS_DataReader_get_listenerXI(DDS_DataReader *self, DDS_DataReaderListener *listener) {
  return getStoredListener(self, listener, "DDS_DataReader_get_listenerXI");
}

DDS_ReturnCode_t DDS_DataReader_get_listenerX(DDS_DataReader *self, DDS_DataReaderListener *listener) {
  return getListener(self, listener, "DDS_DataReader_get_listenerX");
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
  return listenerOfPresentation<DDS_DataReader>(reader, listener, "DDS_DataReader_impl_get_datareader_listener",
                                                "reader");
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
  return getPlainStatus<PRESRequestedDeadlineMissedStatus>(
      self, status, clear_change, "DDS_DataReader_get_requestedDeadlineMissedStatus_ex", &LOG_GET_s, "status",
      &PRESPsReader_getRequestedDeadlineMissedStatus, &DDS_RequestedDeadlineMissedStatus_from_presentation_status);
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
  return getPlainStatus<PRESLivelinessChangedStatus>(
      self, status, clear_change, "DDS_DataReader_get_liveliness_changed_status_ex", &LOG_GET_s, "status",
      &PRESPsReader_getLivelinessChangedStatus, &DDS_LivelinessChangedStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataReader_get_subscription_matched_status_ex(DDS_DataReader *self,
                                                                   DDS_SubscriptionMatchedStatus *status,
                                                                   DDS_Boolean clear_change) {
  return getPlainStatus<PRESSubscriptionMatchStatus>(
      self, status, clear_change, "DDS_DataReader_get_subscription_matched_status_ex", &DDS_LOG_GET_FAILURE_s,
      "status",
      &PRESPsReader_getSubscriptionMatchStatus, &DDS_SubscriptionMatchedStatus_from_presentation_status);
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
  return getPlainStatus<PRESPsDataReaderCacheStatus>(
      self, status, clear_change, "DDS_DataReader_get_datareader_cache_status_ex", &LOG_ANY_FAILURE_s,
      "getDataReaderCacheStatus",
      &PRESPsReader_getDataReaderCacheStatus, &DDS_DataReaderCacheStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataReader_get_datareader_protocol_status_ex(DDS_DataReader *self,
                                                                  DDS_DataReaderProtocolStatus *status,
                                                                  DDS_Boolean clear_change) {
  return getPlainStatus<PRESDataReaderProtocolStatus>(
      self, status, clear_change, "DDS_DataReader_get_datareader_protocol_status_ex", &LOG_ANY_FAILURE_s,
      "getDataReaderProtocolStatus",
      &PRESPsReader_getDataReaderProtocolStatus, &DDS_DataReaderProtocolStatus_from_presentation_status);
}

DDS_ReturnCode_t DDS_DataReader_get_matched_publication_datareader_protocol_status_ex(
    DDS_DataReader *self, DDS_DataReaderProtocolStatus *status, const DDS_InstanceHandle_t *publication_handle,
    DDS_Boolean clear_change) {
  static const char *const METHOD = "DDS_DataReader_get_matched_publication_datareader_protocol_status_ex";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, status == nullptr, "status", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, !isValidHandle(publication_handle), "publication_handle",
                        return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(publication_handle);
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

DDS_ReturnCode_t DDS_DataReader_set_requestedDeadlineMissedStatusT(DDS_DataReader *self,
                                                                   const DDS_RequestedDeadlineMissedStatus *status) {
  return setPlainEnabledStatus<PRESRequestedDeadlineMissedStatus>(
      self, status, "DDS_DataReader_set_requestedDeadlineMissedStatusT", &LOG_GET_s,
      "PRESRequestedDeadlineMissedStatus",
      &DDS_RequestedDeadlineMissedStatus_to_presentation_status, &PRESPsReader_setRequestedDeadlineMissedStatus);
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
  return setPlainEnabledStatus<PRESLivelinessChangedStatus>(
      self, status, "DDS_DataReader_set_liveliness_changed_statusT", &LOG_GET_s, "PRESLivelinessChangedStatus",
      &DDS_LivelinessChangedStatus_to_presentation_status, &PRESPsReader_setLivelinessChangedStatus);
}

DDS_ReturnCode_t DDS_DataReader_set_subscription_matched_statusT(DDS_DataReader *self,
                                                                 const DDS_SubscriptionMatchedStatus *status) {
  return setPlainEnabledStatus<PRESSubscriptionMatchStatus>(
      self, status, "DDS_DataReader_set_subscription_matched_statusT", &DDS_LOG_SET_FAILURE_s, "status",
      &DDS_SubscriptionMatchedStatus_to_presentation_status, &PRESPsReader_setSubscriptionMatchStatus);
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
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(publication_handle);
  return setLegalStatus(self, status, METHOD, "setMatchedPublicationDataReaderProtocolStatus",
                        [&](PRESPsReader *r, REDAWorker *worker) {
                          PRESMatchedPublicationProtocolStatus p{};
                          DDS_DataReaderProtocolStatus_to_presentation_matched_status(status, &p);
                          return PRESPsReader_setMatchedPublicationDataReaderProtocolStatus(r, &p, &guid, worker) !=
                                 0;
                        });
}
