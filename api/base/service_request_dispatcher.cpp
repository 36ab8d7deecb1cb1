#include "api/base/service_request_dispatcher.h"

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr const char *CHANNEL_NAME = "DDSServiceRequest";

}  // namespace

DDS_Boolean DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests(DDS_DomainParticipant *self,
                                                                           DDS_Boolean *outOfResources,
                                                                           DDS_ServiceRequestDataReader *reader,
                                                                           DDS_ServiceRequestSeq *requests,
                                                                           DDS_SampleInfoSeq *infos) {
  const char *const METHOD = "DDS_DomainParticipantRequestDispatcher_dispatchServiceRequests";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, requests == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, infos == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (outOfResources != nullptr) *outOfResources = DDS_BOOLEAN_FALSE;

  DDS_Boolean result = DDS_BOOLEAN_TRUE;
  const DDS_Long count = DDS_ServiceRequestSeq_get_length(requests);
  for (DDS_Long i = 0; i < count; ++i) {
    // An info list shorter than the requests gives no info for the rest: those offers fail.
    DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(infos, i);
    DDS_ServiceRequest *request = DDS_ServiceRequestSeq_get_reference(requests, i);
    if (info == nullptr || request == nullptr) {
      result = DDS_BOOLEAN_FALSE;
      continue;
    }
    DDS_ServiceRequest keyRequest;
    if (!info->valid_data) {
      // A disposed or unregistered instance: only its key is known.
      if (DDS_ServiceRequestDataReader_get_key_value(reader, &keyRequest, &info->instance_handle) !=
          DDS_RETCODE_OK) {
        DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get ServiceRequest key");
        continue;
      }
      request = &keyRequest;
    }
    PRESParticipant *presentationParticipant = DDS_DomainParticipant_get_presentation_participantI(self);
    if (presentationParticipant == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
      return DDS_BOOLEAN_FALSE;
    }
    REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
    if (worker == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
      return DDS_BOOLEAN_FALSE;
    }
    int failReason = PRES_RETCODE_OK;
    if (!PRESParticipant_dispatchBuiltinChannelSample(presentationParticipant, &failReason, CHANNEL_NAME,
                                                      request->service_id, nullptr, request, info, worker)) {
      result = DDS_BOOLEAN_FALSE;
    }
    if (failReason == PRES_RETCODE_OUT_OF_RESOURCES && outOfResources != nullptr) {
      *outOfResources = DDS_BOOLEAN_TRUE;
    }
  }
  return result;
}
