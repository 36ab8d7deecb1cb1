// The writer's acknowledgment waits and their unblocks, the application-acknowledgment query,
// the manual liveliness assertion, the durable subscription records and the session count: each a
// thin operation over the presentation writer.
//
// The waits block with no exclusive area held: the presentation writer leaves a wait node on the
// writer and sleeps on the thread's own semaphore, so other threads may write or unblock meanwhile.
#include "api/pubsub/data_writer_acknowledgments.h"

#include "api/base/api_log.h"
#include "api/base/base_conversions.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/topic.h"
#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_log.h"
#include "api/pubsub/endpoint_roads.h"
#include "api/pubsub/wait_timeout.h"
#include "presentation/pres_log.h"
#include "presentation/writer/writer_destinations.h"
#include "presentation/writer/writer_status.h"
#include "presentation/writer/writer_waits.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_PUBLICATION;
constexpr uint32_t M = QEXLog_MODULE_DDS;
constexpr uint32_t G = 0xB8;

const QEXLogMessage LOG_NOT_ENABLED = {QEXLog_makeId(M, G, 0x00), "not enabled\n"};

// The two orders of the operation frame: the operations that block or wake blocked threads fetch
// the worker before the enabled check and refuse a missing one; the others fetch it afterwards.
enum class Order { WorkerFirst, Plain };

// The frame's steps after the argument checks: the worker, the enabled check when needsEnabled,
// and the legality in the writer's publisher's area. Null after a log, with *result the answer.
REDAWorker *frame(DDS_DataWriter *self, Order order, bool needsEnabled, DDS_ReturnCode_t *result,
                  const char *method) {
  DDS_DomainParticipant *participant = DDS_Entity_get_participantI(&self->_entity);
  REDAWorker *worker = nullptr;
  if (order == Order::WorkerFirst) {
    worker = participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
    if (worker == nullptr) {
      DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
      *result = DDS_RETCODE_ERROR;
      return nullptr;
    }
  }
  if (needsEnabled && !DDS_Entity_is_enabled(&self->_entity)) {
    DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
    *result = DDS_RETCODE_NOT_ENABLED;
    return nullptr;
  }
  if (order == Order::Plain) {
    worker = participant != nullptr ? DDS_DomainParticipant_get_workerI(participant) : nullptr;
  }
  if (worker == nullptr || !DDS_DomainParticipant_is_operation_legalI(participant, self->_entity._exclusiveArea,
                                                                      DDS_BOOLEAN_FALSE, nullptr, worker)) {
    DDSLog_error(SUB, method, &DDS_DATAWRITER_LOG_ILLEGAL_OPERATION);
    *result = DDS_RETCODE_ILLEGAL_OPERATION;
    return nullptr;
  }
  return worker;
}

// The identity check of the operations that name one sample: null, or the automatic (and
// unknown) identity, which names none.
bool identityValid(const DDS_SampleIdentity_t *identity, const char *method) {
  if (identity != nullptr && !DDS_SampleIdentity_equals(identity, &DDS_AUTO_SAMPLE_IDENTITY) &&
      !DDS_SampleIdentity_equals(identity, &DDS_UNKNOWN_SAMPLE_IDENTITY)) {
    return true;
  }
  DDSLog_error(SUB, method, &DDS_LOG_BAD_PARAMETER_s, "identity");
  return false;
}

PRESOriginalWriterInfo presentationIdentity(const DDS_SampleIdentity_t *identity) {
  PRESOriginalWriterInfo info{};
  DDS_GUID_copy_to_pres_guid(&identity->writer_guid, &info.writerGuid);
  info.sn = identity->sequence_number;
  return info;
}

DDS_TopicDescription *topicDescriptionOf(DDS_DataWriter *self) {
  return self->_topic != nullptr ? self->_topic->_descriptionPart : nullptr;
}

// A wait of the writer in its logging context: identity null waits for every sample written.
template <typename Wait>
DDS_ReturnCode_t writerWait(DDS_DataWriter *self, const DDS_Duration_t *timeout, const QEXLogMessage *activity,
                            const char *method, Wait wait) {
  DDSLog_checkParameter(SUB, method, !DDS_Duration_is_wait_timeoutI(timeout), "timeout",
                        return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::WorkerFirst, true, &result, method);
  if (worker == nullptr) {
    return result;
  }
  DDS_EndpointActivityScope scope(&self->_entity, topicDescriptionOf(self), activity, 0, nullptr);
  QEXNtpTime coreTimeout{};
  DDS_Duration_to_ntp_time(timeout, &coreTimeout);
  return DDS_ReturnCode_from_presentation_return_codeI(wait(&coreTimeout, worker));
}

DDS_ReturnCode_t unblock(DDS_DataWriter *self, const PRESOriginalWriterInfo *identity, const char *method) {
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::WorkerFirst, true, &result, method);
  if (worker == nullptr) {
    return result;
  }
  return DDS_ReturnCode_from_presentation_return_codeI(
      PRESPsService_forceWaitForAcknowledgementsTrigger(self->_presentationWriter, identity, worker));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Waits and unblocks

DDS_ReturnCode_t DDS_DataWriter_wait_for_acknowledgments(DDS_DataWriter *self, const DDS_Duration_t *timeout) {
  static const char *const METHOD = "DDS_DataWriter_wait_for_acknowledgments";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, timeout == nullptr, "timeout", return DDS_RETCODE_BAD_PARAMETER);
  return writerWait(self, timeout, &DDS_ACTIVITY_WAIT_FOR_ACKS, METHOD, [self](const QEXNtpTime *t, REDAWorker *w) {
    return PRESPsWriter_waitForAcknowledgements(self->_presentationWriter, t, w);
  });
}

DDS_ReturnCode_t DDS_DataWriter_wait_for_asynchronous_publishing(DDS_DataWriter *self,
                                                                 const DDS_Duration_t *timeout) {
  static const char *const METHOD = "DDS_DataWriter_wait_for_asynchronous_publishing";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, timeout == nullptr, "timeout", return DDS_RETCODE_BAD_PARAMETER);
  return writerWait(self, timeout, &DDS_ACTIVITY_WAIT_FOR_ASYNC_PUB, METHOD,
                    [self](const QEXNtpTime *t, REDAWorker *w) {
                      return PRESPsWriter_waitForAsynchronousPublishing(self->_presentationWriter, t, w);
                    });
}

DDS_ReturnCode_t DDS_DataWriter_wait_for_sample_acknowledgment(DDS_DataWriter *self,
                                                               const DDS_SampleIdentity_t *identity,
                                                               const DDS_Duration_t *timeout) {
  static const char *const METHOD = "DDS_DataWriter_wait_for_sample_acknowledgment";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, timeout == nullptr, "timeout", return DDS_RETCODE_BAD_PARAMETER);
  if (!identityValid(identity, METHOD)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const PRESOriginalWriterInfo info = presentationIdentity(identity);
  return writerWait(self, timeout, &DDS_ACTIVITY_WAIT_FOR_ACKS, METHOD,
                    [self, &info](const QEXNtpTime *t, REDAWorker *w) {
                      return PRESPsWriter_waitForSampleAcknowledgement(self->_presentationWriter, &info, t, w);
                    });
}

DDS_ReturnCode_t DDS_DataWriter_unblock_wait_for_acknowledgmentsI(DDS_DataWriter *self) {
  static const char *const METHOD = "DDS_DataWriter_unblock_wait_for_acknowledgmentsI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  return unblock(self, nullptr, METHOD);
}

DDS_ReturnCode_t DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(DDS_DataWriter *self,
                                                                        const DDS_SampleIdentity_t *identity) {
  static const char *const METHOD = "DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  if (!identityValid(identity, METHOD)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  const PRESOriginalWriterInfo info = presentationIdentity(identity);
  return unblock(self, &info, METHOD);
}

// ---------------------------------------------------------------------------------------------
// Application acknowledgment, liveliness, session count

DDS_ReturnCode_t DDS_DataWriter_is_sample_app_acknowledged(DDS_DataWriter *self, DDS_Boolean *is_app_ack,
                                                           const DDS_SampleIdentity_t *identity) {
  static const char *const METHOD = "DDS_DataWriter_is_sample_app_acknowledged";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, is_app_ack == nullptr, "is_app_ack", return DDS_RETCODE_BAD_PARAMETER);
  if (!identityValid(identity, METHOD)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::WorkerFirst, true, &result, METHOD);
  if (worker == nullptr) {
    return result;
  }
  const PRESOriginalWriterInfo info = presentationIdentity(identity);
  int32_t flag = 0;
  const int32_t presentationResult = PRESWriter_isSampleAppAck(self->_presentationWriter, &flag, &info, worker);
  *is_app_ack = flag != 0 ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  return DDS_ReturnCode_from_presentation_return_codeI(presentationResult);
}

DDS_ReturnCode_t DDS_DataWriter_assert_liveliness(DDS_DataWriter *self) {
  static const char *const METHOD = "DDS_DataWriter_assert_liveliness";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::Plain, true, &result, METHOD);
  if (worker == nullptr) {
    return result;
  }
  DDS_EndpointActivityScope scope(&self->_entity, topicDescriptionOf(self), &DDS_ACTIVITY_ASSERT_LIVELINESS, 0,
                                  nullptr);
  int failReason = PRES_RETCODE_OK;
  if (!PRESPsWriter_assertLiveliness(self->_presentationWriter, &failReason, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "assert liveliness");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DataWriter_get_session_sample_count(DDS_DataWriter *self, DDS_Long *count,
                                                         DDS_Long session_id) {
  static const char *const METHOD = "DDS_DataWriter_get_session_sample_count";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, count == nullptr, "count", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::WorkerFirst, true, &result, METHOD);
  if (worker == nullptr) {
    return result;
  }
  return DDS_ReturnCode_from_presentation_return_codeI(
      PRESWriter_getSessionSampleCount(self->_presentationWriter, count, session_id, worker));
}

// ---------------------------------------------------------------------------------------------
// Durable subscriptions

WriterHistoryDurableSubscription *DDS_DataWriter_get_durable_subscription_infoI(DDS_DataWriter *self,
                                                                                const char *dur_sub_name) {
  static const char *const METHOD = "DDS_DataWriter_get_durable_subscription_infoI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, dur_sub_name == nullptr, "dur_sub_name", return nullptr);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::Plain, true, &result, METHOD);
  if (worker == nullptr) {
    return nullptr;
  }
  WriterHistoryDurableSubscription *record = nullptr;
  if (!PRESPsWriter_getDurableSubscriptionInfo(self->_presentationWriter, &record, dur_sub_name, worker)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "durable subscription info");
    return nullptr;
  }
  return record;
}

DDS_ReturnCode_t DDS_DataWriter_set_durable_subscription_infoI(DDS_DataWriter *self,
                                                               WriterHistoryDurableSubscription *dur_sub) {
  static const char *const METHOD = "DDS_DataWriter_set_durable_subscription_infoI";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD, dur_sub == nullptr, "dur_sub", return DDS_RETCODE_BAD_PARAMETER);
  DDS_ReturnCode_t result = DDS_RETCODE_OK;
  REDAWorker *worker = frame(self, Order::Plain, false, &result, METHOD);
  if (worker == nullptr) {
    return result;
  }
  if (!PRESPsWriter_setDurableSubscriptionInfo(self->_presentationWriter, dur_sub, worker)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "durable subscription info");
    return DDS_RETCODE_ERROR;
  }
  return DDS_RETCODE_OK;
}
