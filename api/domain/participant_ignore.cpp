// Ignoring remote participants, publications, subscriptions and topics for the participant's
// life, resuming endpoint discovery with one remote participant, and asserting the participant's
// liveliness: thin operations over the presentation participant and the discovery module, with
// the frame they share.
#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/entity.h"
#include "api/domain/participant_discovery.h"
#include "api/domain/participant_discovery_control.h"
#include "api/pubsub/data_writer_matched.h"
#include "korvane/dds_participant_discovery_control.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/participant/topics/participant_topic_types.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr uint32_t GROUP = 0xB7;
constexpr uint32_t msg(uint32_t n) { return QEXLog_makeId(QEXLog_MODULE_DDS, GROUP, n); }
const QEXLogMessage LOG_NOT_ENABLED = {msg(0x00), "not enabled\n"};
const QEXLogMessage LOG_ILLEGAL_OPERATION = {msg(0x01), "INTERNAL ERROR: illegal operation\n"};
const QEXLogMessage LOG_IGNORE_FAILURE_s = {msg(0x02), "ERROR: Failed to ignore remote %s\n"};

bool isValid(const DDS_InstanceHandle_t *handle) { return handle != nullptr && handle->isValid != 0; }

// What the four ignore operations differ in: the activity's word, the failure's word and the
// presentation operation.
enum class Ignored { kParticipant, kPublication, kSubscription, kTopic };

DDS_ReturnCode_t ignore(const char *method, DDS_DomainParticipant *self, const DDS_InstanceHandle_t *handle,
                        Ignored what) {
  DDSLog_checkParameter(SUB, method, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, method, !isValid(handle), "handle", return DDS_RETCODE_BAD_PARAMETER);
  static const char *const kActivityWords[] = {"Participant", "Writer", "Reader", "Topic"};
  static const char *const kFailureWords[] = {"participant", "publication", "subscription", "ignore topic"};
  const int i = static_cast<int>(what);
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(handle);
  const DDS_DiscoveryControlFrame frame{true, true, &DDS_ACTIVITY_IGNORE_sX, static_cast<DDS_Long>(guid.prefix.hostId),
                                        kActivityWords[i]};
  return DDS_DomainParticipant_run_discovery_controlI(self, method, frame, [&](REDAWorker *worker) {
    PRESParticipant *participant = DDS_DomainParticipant_get_presentation_participantI(self);
    int ok = 0;
    switch (what) {
      case Ignored::kParticipant:
        ok = PRESParticipant_ignoreRemoteParticipant(participant, &guid, worker);
        break;
      case Ignored::kPublication:
      case Ignored::kSubscription:
        ok = PRESParticipant_ignoreRemoteEndpoint(participant, DDS_DomainParticipant_get_service_idI(self), &guid,
                                                  worker);
        break;
      case Ignored::kTopic:
        ok = PRESParticipant_ignoreTopicByHandle(participant, nullptr, handle, worker);
        break;
    }
    if (!ok) {
      DDSLog_error(SUB, method, &LOG_IGNORE_FAILURE_s, kFailureWords[i]);
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  });
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipant_enter_discovery_controlI(DDS_DomainParticipant *self, const char *method,
                                                                const DDS_DiscoveryControlFrame &frame,
                                                                REDAWorker **worker) {
  if (frame.checkEnabled && !DDS_DomainParticipant_is_enabledI(&self->_entity)) {
    DDSLog_error(SUB, method, &LOG_NOT_ENABLED);
    return DDS_RETCODE_NOT_ENABLED;
  }
  *worker = DDS_DomainParticipant_get_workerI(self);
  if (*worker == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_RETCODE_ERROR;
  }
  if (frame.checkLegal && !DDS_DomainParticipant_is_operation_legalI(self, self->_entity._exclusiveArea,
                                                                     DDS_BOOLEAN_TRUE, nullptr, *worker)) {
    DDSLog_error(SUB, method, &LOG_ILLEGAL_OPERATION);
    return DDS_RETCODE_ILLEGAL_OPERATION;
  }
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_DomainParticipant_ignore_participant(DDS_DomainParticipant *self,
                                                          const DDS_InstanceHandle_t *handle) {
  return ignore("DDS_DomainParticipant_ignore_participant", self, handle, Ignored::kParticipant);
}

DDS_ReturnCode_t DDS_DomainParticipant_ignore_publication(DDS_DomainParticipant *self,
                                                          const DDS_InstanceHandle_t *handle) {
  return ignore("DDS_DomainParticipant_ignore_publication", self, handle, Ignored::kPublication);
}

DDS_ReturnCode_t DDS_DomainParticipant_ignore_subscription(DDS_DomainParticipant *self,
                                                           const DDS_InstanceHandle_t *handle) {
  return ignore("DDS_DomainParticipant_ignore_subscription", self, handle, Ignored::kSubscription);
}

DDS_ReturnCode_t DDS_DomainParticipant_ignore_topic(DDS_DomainParticipant *self, const DDS_InstanceHandle_t *handle) {
  return ignore("DDS_DomainParticipant_ignore_topic", self, handle, Ignored::kTopic);
}

DDS_ReturnCode_t DDS_DomainParticipant_resume_endpoint_discovery(DDS_DomainParticipant *self,
                                                                 const DDS_InstanceHandle_t *remote_participant_handle) {
  static const char *const METHOD = "DDS_DomainParticipant_resume_endpoint_discovery";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_checkParameter(SUB, METHOD,
                        !isValid(remote_participant_handle) ||
                            DDS_InstanceHandle_to_guidI(remote_participant_handle).objectId !=
                                DDS_ENTITY_ID_PARTICIPANT,
                        "remote_participant_handle", return DDS_RETCODE_BAD_PARAMETER);
  const MIGRtpsGuid guid = DDS_InstanceHandle_to_guidI(remote_participant_handle);
  const DDS_DiscoveryControlFrame frame{true, true, &DDS_ACTIVITY_RESUME_ENDPOINT_DISCOVERY, 0, nullptr};
  return DDS_DomainParticipant_run_discovery_controlI(self, METHOD, frame, [&](REDAWorker *worker) {
    return DDS_DomainParticipantDiscovery_resume_endpoint_discovery(&self->_discovery, &guid, worker) == 0
               ? DDS_RETCODE_OK
               : DDS_RETCODE_ERROR;
  });
}

DDS_ReturnCode_t DDS_DomainParticipant_assert_liveliness(DDS_DomainParticipant *self) {
  static const char *const METHOD = "DDS_DomainParticipant_assert_liveliness";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return DDS_RETCODE_BAD_PARAMETER);
  const DDS_DiscoveryControlFrame frame{true, true, &DDS_ACTIVITY_ASSERT_LIVELINESS, 0, nullptr};
  return DDS_DomainParticipant_run_discovery_controlI(self, METHOD, frame, [&](REDAWorker *worker) {
    if (!PRESParticipant_assertLiveliness(DDS_DomainParticipant_get_presentation_participantI(self), worker)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "assert liveliness");
      return DDS_RETCODE_ERROR;
    }
    return DDS_RETCODE_OK;
  });
}
