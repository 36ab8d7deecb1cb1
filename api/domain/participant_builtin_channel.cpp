#include "api/domain/participant_builtin_channel.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_locator_reachability.h"
#include "api/domain/participant_security_channel.h"
#include "korvane/dds_log.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/security_channel.h"

namespace {

// The forwarder logs under the built-in submodule, the dispatcher under the domain's.
constexpr uint32_t FORWARDER_SUB = DDS_SUBMODULE_MASK_BUILTIN_TOPIC;
constexpr uint32_t DISPATCHER_SUB = DDS_SUBMODULE_MASK_DOMAIN;

constexpr int32_t TOPIC_QUERY_SERVICE_ID = 1;

enum class Channel { SERVICE_REQUEST, GENERIC_MESSAGE, OTHER };

Channel channelOf(const char *channelTopicName) {
  if (std::strcmp(channelTopicName, DDS_BUILTIN_CHANNEL_SERVICE_REQUEST_TOPIC) == 0) return Channel::SERVICE_REQUEST;
  if (std::strcmp(channelTopicName, DDS_BUILTIN_CHANNEL_GENERIC_MESSAGE_TOPIC) == 0) return Channel::GENERIC_MESSAGE;
  return Channel::OTHER;
}

void unexpectedServiceId(const char *method) {
  DDSLog_error(FORWARDER_SUB, method, &DDS_LOG_ANY_FAILURE_s, "unexpected service-id");
}
void unexpectedChannel(const char *method) {
  DDSLog_error(FORWARDER_SUB, method, &DDS_LOG_ANY_FAILURE_s, "unexpected channel topic name");
}

}  // namespace

int32_t DDS_ParticipantGenericMessage_get_kindI(const char *message_class_id) {
  if (message_class_id == nullptr) return 0;
  // The security channel names the class id of each kind.
  for (int32_t kind = PRES_SECURITY_CHANNEL_AUTH; kind <= PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS; ++kind) {
    if (std::strcmp(message_class_id, PRESSecurityChannel_getMessageClassId(kind)) == 0) return kind;
  }
  return 0;
}

const PRESPsServiceBuiltinChannelForwarder DDS_BuiltinChannelForwarder = {
    &DDS_BuiltinChannelForwarder_create_sample,
    &DDS_BuiltinChannelForwarder_delete_sample,
    &DDS_BuiltinChannelForwarder_transform_sample_from_pres,
    &DDS_BuiltinChannelForwarder_return_sample_loan,
    &DDS_BuiltinChannelForwarder_transform_sample_to_pres,
    &DDS_BuiltinChannelForwarder_return_pres_sample_loan,
};

void *DDS_BuiltinChannelForwarder_create_sample(const char *channelTopicName, int32_t id, void *parameter,
                                                const void *data) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_create_sample";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return nullptr);
  switch (channelOf(channelTopicName)) {
    case Channel::SERVICE_REQUEST:
      // The request's participant GUID comes as the sample's initial content.
      if (id == DDS_LOCATOR_REACHABILITY_SERVICE_ID) {
        return DDS_LocatorReachabilityPlugin_create_sample(static_cast<const MIGRtpsGuid *>(data));
      }
      unexpectedServiceId(METHOD);
      return nullptr;
    case Channel::GENERIC_MESSAGE:
      if (id == DDS_BUILTIN_CHANNEL_DATA_HOLDER_ID) {
        return DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(
            id, static_cast<const PRESParticipantGenericMessagePoolAndData *>(parameter));
      }
      return DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(
          id, static_cast<const PRESParticipantGenericMessagePoolAndData *>(parameter));
    case Channel::OTHER:
      break;
  }
  unexpectedChannel(METHOD);
  return nullptr;
}

void DDS_BuiltinChannelForwarder_delete_sample(const char *channelTopicName, int32_t id, void *parameter,
                                               void *sample) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_delete_sample";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return);
  DDSLog_precondition(FORWARDER_SUB, METHOD, sample == ((void *)0), return);
  switch (channelOf(channelTopicName)) {
    case Channel::SERVICE_REQUEST:
      if (id == DDS_LOCATOR_REACHABILITY_SERVICE_ID) {
        DDS_LocatorReachabilityPlugin_delete_sample(static_cast<DDS_ServiceRequest *>(sample));
        return;
      }
      unexpectedServiceId(METHOD);
      return;
    case Channel::GENERIC_MESSAGE:
      if (id == DDS_BUILTIN_CHANNEL_DATA_HOLDER_ID) {
        DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(
            id, static_cast<const PRESParticipantGenericMessagePool *>(parameter), static_cast<DDS_DataHolder *>(sample),
            DDS_BOOLEAN_TRUE);
      } else {
        DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(
            id, static_cast<const PRESParticipantGenericMessagePool *>(parameter),
            static_cast<DDS_ParticipantGenericMessage *>(sample), DDS_BOOLEAN_TRUE);
      }
      return;
    case Channel::OTHER:
      break;
  }
  unexpectedChannel(METHOD);
}

int DDS_BuiltinChannelForwarder_transform_sample_from_pres(const char *channelTopicName, int32_t id, void *,
                                                           void *sample, const void *presSample) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_transform_sample_from_pres";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, sample == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, presSample == ((void *)0), return 0);
  switch (channelOf(channelTopicName)) {
    case Channel::SERVICE_REQUEST:
      if (id == DDS_LOCATOR_REACHABILITY_SERVICE_ID) {
        return DDS_LocatorReachabilityPlugin_transform_sample_from_pres(static_cast<DDS_ServiceRequest *>(sample),
                                                                        static_cast<const REDAInlineList *>(presSample));
      }
      unexpectedServiceId(METHOD);
      return 0;
    case Channel::GENERIC_MESSAGE:
      return DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres(
          nullptr, static_cast<DDS_ParticipantGenericMessage *>(sample),
          static_cast<const PRESParticipantGenericMessage *>(presSample));
    case Channel::OTHER:
      break;
  }
  unexpectedChannel(METHOD);
  return 0;
}

int DDS_BuiltinChannelForwarder_return_sample_loan(const char *channelTopicName, int32_t, void *, void *sample) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_return_sample_loan";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, sample == ((void *)0), return 0);
  // No channel lends samples through it.
  unexpectedChannel(METHOD);
  return 0;
}

int DDS_BuiltinChannelForwarder_transform_sample_to_pres(const char *channelTopicName, int32_t id, void *parameter,
                                                         void *presSample, const void *sample) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_transform_sample_to_pres";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, presSample == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, sample == ((void *)0), return 0);
  switch (channelOf(channelTopicName)) {
    case Channel::SERVICE_REQUEST:
      if (id == DDS_LOCATOR_REACHABILITY_SERVICE_ID) {
        return DDS_LocatorReachabilityPlugin_transform_sample_to_pres(
            static_cast<PRESLocatorReachabilitySample *>(presSample), static_cast<REDAFastBufferPool *>(parameter),
            static_cast<const DDS_ServiceRequest *>(sample));
      }
      if (id == TOPIC_QUERY_SERVICE_ID) {
        return DDS_TopicQueryBuiltinChannelPlugin_transformSampleToPres(parameter, presSample,
                                                                        static_cast<const DDS_ServiceRequest *>(sample));
      }
      unexpectedServiceId(METHOD);
      return 0;
    case Channel::GENERIC_MESSAGE:
      return DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres(
          nullptr, static_cast<PRESParticipantGenericMessage *>(presSample),
          static_cast<const DDS_ParticipantGenericMessage *>(sample));
    case Channel::OTHER:
      break;
  }
  unexpectedChannel(METHOD);
  return 0;
}

int DDS_BuiltinChannelForwarder_return_pres_sample_loan(const char *channelTopicName, int32_t id, void *parameter,
                                                        void *presSample) {
  const char *const METHOD = "DDS_BuiltinChannelForwarder_return_pres_sample_loan";
  DDSLog_precondition(FORWARDER_SUB, METHOD, channelTopicName == ((void *)0), return 0);
  DDSLog_precondition(FORWARDER_SUB, METHOD, presSample == ((void *)0), return 0);
  switch (channelOf(channelTopicName)) {
    case Channel::SERVICE_REQUEST:
      if (id == DDS_LOCATOR_REACHABILITY_SERVICE_ID) {
        return DDS_LocatorReachabilityPlugin_return_pres_sample(static_cast<PRESLocatorReachabilitySample *>(presSample),
                                                                static_cast<REDAFastBufferPool *>(parameter));
      }
      if (id == TOPIC_QUERY_SERVICE_ID) {
        return DDS_TopicQueryBuiltinChannelPlugin_returnPresSampleLoan(parameter, presSample);
      }
      unexpectedServiceId(METHOD);
      return 0;
    case Channel::GENERIC_MESSAGE:
    case Channel::OTHER:
      break;
  }
  unexpectedChannel(METHOD);
  return 0;
}

DDS_Boolean DDS_DomainParticipantGenericMessageDispatcher_dispatchSample(DDS_DomainParticipant *self,
                                                                         DDS_DataReader *,
                                                                         DDS_ParticipantGenericMessageSeq *messages,
                                                                         DDS_SampleInfoSeq *infos) {
  const char *const METHOD = "DDS_DomainParticipantGenericMessageDispatcher_dispatchSample";
  DDSLog_precondition(DISPATCHER_SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(DISPATCHER_SUB, METHOD, messages == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(DISPATCHER_SUB, METHOD, infos == ((void *)0), return DDS_BOOLEAN_FALSE);
  PRESParticipant *participant = DDS_DomainParticipant_get_presentation_participantI(self);
  if (participant == nullptr) {
    DDSLog_error(DISPATCHER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "presentation participant");
    return DDS_BOOLEAN_FALSE;
  }
  REDAWorker *worker = DDS_DomainParticipant_get_workerI(self);
  if (worker == nullptr) {
    DDSLog_error(DISPATCHER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "worker");
    return DDS_BOOLEAN_FALSE;
  }
  // A failed dispatch does not stop the others, and the batch fails with it.
  DDS_Boolean result = DDS_BOOLEAN_TRUE;
  const DDS_Long count = DDS_ParticipantGenericMessageSeq_get_length(messages);
  const DDS_Long infoCount = DDS_SampleInfoSeq_get_length(infos);
  for (DDS_Long i = 0; i < count; ++i) {
    DDS_SampleInfo *info = i < infoCount ? DDS_SampleInfoSeq_get_reference(infos, i) : nullptr;
    if (info == nullptr) {
      DDSLog_error(DISPATCHER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "info");
      return DDS_BOOLEAN_FALSE;
    }
    DDS_ParticipantGenericMessage *message = DDS_ParticipantGenericMessageSeq_get_reference(messages, i);
    if (message == nullptr) {
      DDSLog_error(DISPATCHER_SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "message");
      return DDS_BOOLEAN_FALSE;
    }
    if (!info->valid_data) continue;
    int failReason = 0;
    const int32_t kind = DDS_ParticipantGenericMessage_get_kindI(message->message_class_id);
    if (!PRESParticipant_dispatchBuiltinChannelSample(participant, &failReason, DDS_BUILTIN_CHANNEL_GENERIC_MESSAGE_TOPIC,
                                                      kind, nullptr, message, info, worker)) {
      result = DDS_BOOLEAN_FALSE;
    }
  }
  return result;
}
