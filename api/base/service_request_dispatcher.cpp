#include "api/base/service_request_dispatcher.h"

#include <time.h>

#include <cstdio>

#include "api/base/api_log.h"
#include "api/domain/domain_participant.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/pres_log.h"
#include "platform/log_rate.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
constexpr const char *CHANNEL_NAME = "DDSServiceRequest";

// The writer named by the peer text, the rate's suffix last.
const QEXLogMessage LOG_KEY_UNREADABLE_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x7D, 0x00),
                                             "!get ServiceRequest key%s%s\n"};

// Disposals come at the rate a peer sends them: one line per period, the rest counted.
QEXLogRate g_keyUnreadableRate;

void logKeyUnreadable(const char *method, const DDS_SampleInfo *info) {
  // " of writer " + four words of eight digits with three dots.
  char peer[11 + 4 * 8 + 3 + 1] = "";
  const PRESTypePluginInstanceHandle &writer = info->publication_handle;
  if (writer.isValid != 0 && writer.length == 16) {
    const unsigned char *o = writer.keyHash;
    std::snprintf(peer, sizeof(peer), " of writer %02x%02x%02x%02x.%02x%02x%02x%02x.%02x%02x%02x%02x.%02x%02x%02x%02x",
                  o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8], o[9], o[10], o[11], o[12], o[13], o[14],
                  o[15]);
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const QEXNtpTime now = {static_cast<int32_t>(ts.tv_sec), 0};
  QEXLog_emitRateLimited(&g_keyUnreadableRate, &now, DDSLog_g_module, SUB, QEXLog_LEVEL_WARNING, method,
                         &LOG_KEY_UNREADABLE_ss, peer);
}

}  // namespace

void DDS_DomainParticipantRequestDispatcher_resetKeyWarningRateI() {
  QEXLogRate_reset(&g_keyUnreadableRate);
}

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

  // Neither depends on the sample: a participant without them fails the batch before any request
  // is looked at.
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
        logKeyUnreadable(METHOD, info);
        continue;
      }
      request = &keyRequest;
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
