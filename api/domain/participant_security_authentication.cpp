// The forwarders that carry a remote participant through authentication: the first validation
// when it is discovered, the replies to handshake messages, and the authorization once it has
// authenticated (permissions, shared secret, crypto handle and crypto tokens).
#include <cstring>

#include "api/base/api_log.h"
#include "api/builtin/data_holder.h"
#include "api/builtin/participant_builtin_topic.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_security_forwarders.h"
#include "api/domain/participant_trust_plugins.h"
#include "discovery/data/participant_data.h"
#include "korvane/dds_security_support.h"


namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// The RTPS entity id of a participant.
constexpr uint32_t PRES_PARTICIPANT_ENTITY_ID = 0x000001C1;
constexpr int32_t FAILED = DDS_VALIDATION_FAILED;

MIGRtpsGuid participantGuidOf(const MIGRtpsGuidPrefix *key) { return MIGRtpsGuid{*key, PRES_PARTICIPANT_ENTITY_ID}; }

DDS_ParticipantGenericMessage *messageOf(PRESSecurityChannelSample *sample) {
  return reinterpret_cast<DDS_ParticipantGenericMessage *>(sample);
}
const DDS_ParticipantGenericMessage *messageOf(const void *sample) {
  return static_cast<const DDS_ParticipantGenericMessage *>(sample);
}
// Element 0 of a message's data holders, or null.
DDS_DataHolder *firstToken(const DDS_ParticipantGenericMessage *message) {
  auto *m = const_cast<DDS_ParticipantGenericMessage *>(message);
  if (DDS_DataHolderSeq_get_length(&m->message_data) < 1) return nullptr;
  return DDS_DataHolderSeq_get_reference(&m->message_data, 0);
}

const PRESParticipantGenericMessagePool *channelPoolOf(DDS_DomainParticipant *p) {
  return reinterpret_cast<const PRESParticipantGenericMessagePool *>(DDS_DomainParticipant_getTrustPluginsChannel(p));
}

DDS_SecurityBuffer participantDataOf(const PRESParticipantSerializedData *data) {
  if (data == nullptr) return DDS_SecurityBuffer{0, nullptr};
  return DDS_SecurityBuffer{static_cast<DDS_Long>(data->length), data->pointer};
}

// The remote participant starts the handshake when the local one may not; the local one starts it
// on PENDING_HANDSHAKE_REQUEST. Either way the plug-in's handshake result is checked here.
int32_t beginHandshakeRequest(TrustAuthenticationPlugin *a, const char *method, PRESParticipant *participant,
                              const MIGRtpsGuid &remoteGuid, PRESSecurityHandle *handshakeHandle,
                              PRESSecurityChannelSample *handshakeMessage, PRESSecurityHandle localIdentityHandle,
                              PRESSecurityHandle remoteIdentityHandle,
                              const PRESParticipantSerializedData *localParticipantData) {
  DDS_ParticipantGenericMessage *message = messageOf(handshakeMessage);
  if (!DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(message, participant,
                                                                                       &remoteGuid,
                                                                                       DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "assert sample for handshakeMessage");
    return FAILED;
  }
  DDS_DataHolder *token = firstToken(message);
  if (token == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_SECURITY_GET_s, "handshake token");
    return FAILED;
  }
  const DDS_SecurityBuffer local = participantDataOf(localParticipantData);
  DDS_SecurityException ex{};
  const int32_t result =
      a->begin_handshake_request(a, handshakeHandle, token, localIdentityHandle, remoteIdentityHandle, &local, &ex);
  if (result == FAILED) {
    DDS_SecurityException_log(ex.message, method, "begin_handshake_request returned VALIDATION_FAILED");
    return FAILED;
  }
  if (*handshakeHandle == nullptr) {
    DDS_SecurityException_log(ex.message, method, "begin_handshake_request returned null handshake_handle");
    return FAILED;
  }
  switch (result) {
    case DDS_VALIDATION_OK:
    case DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE:
    case DDS_VALIDATION_OK_FINAL_MESSAGE:
      return result;
    case DDS_VALIDATION_PENDING_RETRY:
      DDS_SecurityException_log(ex.message, method, "begin_handshake_request returned PENDING_RETRY, which is not supported");
      return FAILED;
    case DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST:
      DDS_SecurityException_log(ex.message, method,
                                "begin_handshake_request returned PENDING_HANDSHAKE_REQUEST, which should not happen "
                                "in any plugin implementation");
      return FAILED;
    default:
      DDS_SecurityException_log(ex.message, method, "begin_handshake_request returned unknown validation result");
      return FAILED;
  }
}
}  // namespace

int32_t DDS_DomainParticipantTrustPlugins_forwardGetPreAuthenticatedRemoteParticipantSecurityState(
    PRESParticipant *participant, PRESSecurityHandle *remoteIdentityHandle, PRESSecurityHandle *handshakeHandle,
    PRESSecurityChannelSample **authRequestMessage, PRESSecurityChannelSample *handshakeMessage,
    const void *remoteAuthRequestMessage, PRESSecurityHandle localIdentityHandle,
    const PRESIdentityToken *remoteIdentityToken, const MIGRtpsGuidPrefix *remoteParticipantKey,
    const PRESParticipantSerializedData *localParticipantData, const PRESTrustedParticipantInfo *trustedInfo) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardGetPreAuthenticatedRemoteParticipantSecurityState";
  DDSLog_precondition(SUB, METHOD, remoteIdentityHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, authRequestMessage == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeMessage == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, localIdentityHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, remoteParticipantKey == ((void *)0), return FAILED);
  DDS_DomainParticipant *dds = nullptr;
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, &dds);
  if (suite == nullptr) return FAILED;
  TrustAuthenticationPlugin *a = &suite->authentication;

  const MIGRtpsGuid remoteGuid = participantGuidOf(remoteParticipantKey);
  DDS_GUID_t remoteKey{};
  DDS_GUID_copy_from_pres_guid(&remoteKey, &remoteGuid);
  DDS_DataHolder remoteToken;
  if (remoteIdentityToken != nullptr && DDS_DataHolder_from_presentationI(&remoteToken, remoteIdentityToken) != DDS_RETCODE_OK) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy remote identity token");
    return FAILED;
  }
  const DDS_ParticipantGenericMessage *remoteRequest =
      remoteAuthRequestMessage != nullptr ? messageOf(remoteAuthRequestMessage) : nullptr;
  const DDS_DataHolder *remoteRequestToken = remoteRequest != nullptr ? firstToken(remoteRequest) : nullptr;

  DDS_SecurityException ex{};
  const int32_t validation = a->validate_remote_identity(a, remoteIdentityHandle, nullptr, remoteRequestToken,
                                                         localIdentityHandle, &remoteToken, &remoteKey, &ex);
  if (validation == FAILED) {
    DDS_SecurityException_log(ex.message, METHOD, "validate_remote_identity returned VALIDATION_FAILED");
    return FAILED;
  }
  if (*remoteIdentityHandle == nullptr) {
    DDS_SecurityException_log(ex.message, METHOD, "validate_remote_identity returned null remote_identity_handle");
    return FAILED;
  }

  if (a->set_remote_participant_info != nullptr) {
    DDS_TrustedParticipantInfo info{};
    if (trustedInfo != nullptr) DDS_TrustedParticipantInfo_fromPresentationQosPolicy(&info, trustedInfo);
    ex = DDS_SecurityException{};
    if (!a->set_remote_participant_info(a, *remoteIdentityHandle, &info, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "set_remote_participant_info");
      return FAILED;
    }
  }

  if (a->begin_auth_request != nullptr) {
    // The sample is the caller's from here on, also when a later step fails.
    DDS_ParticipantGenericMessage *request = DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(
        channelPoolOf(dds), PRES_SECURITY_CHANNEL_AUTH_REQUEST);
    *authRequestMessage = reinterpret_cast<PRESSecurityChannelSample *>(request);
    if (request == nullptr || !DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(
                                  request, participant, &remoteGuid, DDS_BOOLEAN_TRUE)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "assert sample for auth request message");
      return FAILED;
    }
    DDS_DataHolder *token = firstToken(request);
    if (token == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SECURITY_GET_s, "auth request handshake token");
      return FAILED;
    }
    ex = DDS_SecurityException{};
    if (!a->begin_auth_request(a, token, localIdentityHandle, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "begin_auth_request returned VALIDATION_FAILED");
      return FAILED;
    }
  }

  if (remoteRequest != nullptr && a->process_auth_request != nullptr) {
    if (remoteRequestToken == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_SECURITY_GET_s, "remote auth request handshake token");
      return FAILED;
    }
    ex = DDS_SecurityException{};
    if (!a->process_auth_request(a, remoteRequestToken, *remoteIdentityHandle, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "process_auth_request returned VALIDATION_FAILED");
      return FAILED;
    }
  }

  switch (validation) {
    case DDS_VALIDATION_OK:
    case DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE:
    case DDS_VALIDATION_OK_FINAL_MESSAGE:
      return validation;
    case DDS_VALIDATION_PENDING_RETRY:
      DDS_SecurityException_log(nullptr, METHOD, "validate_remote_identity returned PENDING_RETRY, which is not supported");
      return FAILED;
    case DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST:
      return beginHandshakeRequest(a, METHOD, participant, remoteGuid, handshakeHandle, handshakeMessage,
                                   localIdentityHandle, *remoteIdentityHandle, localParticipantData);
    default:
      DDS_SecurityException_log(nullptr, METHOD, "validate_remote_identity returned unknown validation result");
      return FAILED;
  }
}

namespace {
// The in token of a received handshake message and the filled out message's token.
bool handshakeTokens(const char *method, PRESParticipant *participant, const MIGRtpsGuid &remoteGuid,
                     PRESSecurityChannelSample *out, const PRESSecurityChannelSample *in, DDS_DataHolder **outToken,
                     const DDS_DataHolder **inToken) {
  *inToken = firstToken(messageOf(static_cast<const void *>(in)));
  if (*inToken == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_SECURITY_GET_s, "handshakeMessageIn token");
    return false;
  }
  DDS_ParticipantGenericMessage *message = messageOf(out);
  if (!DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(message, participant, &remoteGuid,
                                                                                       DDS_BOOLEAN_FALSE)) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "assert sample for handshakeMessage");
    return false;
  }
  *outToken = firstToken(message);
  if (*outToken == nullptr) {
    DDSLog_error(SUB, method, &DDS_LOG_SECURITY_GET_s, "handshakeMessageOut token");
    return false;
  }
  return true;
}
}  // namespace

int32_t DDS_DomainParticipantTrustPlugins_forwardBeginHandshakeReply(
    PRESParticipant *participant, PRESSecurityHandle *handshakeHandle, PRESSecurityChannelSample *handshakeMessageOut,
    const PRESSecurityChannelSample *handshakeMessageIn, PRESSecurityHandle initiatorIdentityHandle,
    PRESSecurityHandle replierIdentityHandle, const MIGRtpsGuidPrefix *remoteParticipantKey,
    const PRESParticipantSerializedData *localParticipantData) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardBeginHandshakeReply";
  DDSLog_precondition(SUB, METHOD, handshakeHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeMessageOut == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeMessageIn == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, initiatorIdentityHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, replierIdentityHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, remoteParticipantKey == ((void *)0), return FAILED);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return FAILED;
  const MIGRtpsGuid remoteGuid = participantGuidOf(remoteParticipantKey);
  DDS_DataHolder *outToken = nullptr;
  const DDS_DataHolder *inToken = nullptr;
  if (!handshakeTokens(METHOD, participant, remoteGuid, handshakeMessageOut, handshakeMessageIn, &outToken, &inToken)) {
    return FAILED;
  }
  TrustAuthenticationPlugin *a = &suite->authentication;
  const DDS_SecurityBuffer local = participantDataOf(localParticipantData);
  DDS_SecurityException ex{};
  const int32_t result = a->begin_handshake_reply(a, handshakeHandle, outToken, inToken, initiatorIdentityHandle,
                                                  replierIdentityHandle, &local, &ex);
  if (result == FAILED) {
    DDS_SecurityException_log(ex.message, METHOD, "begin_handshake_reply returned VALIDATION_FAILED");
    return FAILED;
  }
  if (*handshakeHandle == nullptr) {
    DDS_SecurityException_log(ex.message, METHOD, "begin_handshake_reply returned null handshake_handle");
    return FAILED;
  }
  return result;
}

int32_t DDS_DomainParticipantTrustPlugins_forwardProcessHandshake(PRESParticipant *participant,
                                                                  PRESSecurityChannelSample *handshakeMessageOut,
                                                                  const PRESSecurityChannelSample *handshakeMessageIn,
                                                                  PRESSecurityHandle handshakeHandle,
                                                                  const MIGRtpsGuidPrefix *remoteParticipantKey) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardProcessHandshake";
  DDSLog_precondition(SUB, METHOD, handshakeMessageOut == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeMessageIn == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, handshakeHandle == ((void *)0), return FAILED);
  DDSLog_precondition(SUB, METHOD, remoteParticipantKey == ((void *)0), return FAILED);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return FAILED;
  const MIGRtpsGuid remoteGuid = participantGuidOf(remoteParticipantKey);
  DDS_DataHolder *outToken = nullptr;
  const DDS_DataHolder *inToken = nullptr;
  if (!handshakeTokens(METHOD, participant, remoteGuid, handshakeMessageOut, handshakeMessageIn, &outToken, &inToken)) {
    return FAILED;
  }
  TrustAuthenticationPlugin *a = &suite->authentication;
  DDS_SecurityException ex{};
  const int32_t result = a->process_handshake(a, outToken, inToken, handshakeHandle, &ex);
  if (result == FAILED) {
    DDS_SecurityException_log(ex.message, METHOD, "process_handshake returned VALIDATION_FAILED");
  }
  return result;
}

int DDS_DomainParticipantTrustPlugins_forwardGetAuthenticatedRemoteParticipantSecurityState(
    PRESParticipant *participant, PRESSecurityHandle *remotePermissionsHandle, PRESSecurityHandle *sharedSecretHandle,
    PRESSecurityHandle *remoteInterceptorHandle, PRESSecurityChannelSample **interceptorState,
    PRESSecurityHandle handshakeHandle, PRESSecurityHandle remoteIdentityHandle,
    PRESSecurityHandle localPermissionsHandle, const PRESParticipantParameter *participantParameter,
    PRESSecurityHandle localIdentityHandle, PRESSecurityHandle localInterceptorHandle,
    const PRESParticipantSecurity *attributes, int32_t, const MIGRtpsGuidPrefix *remoteParticipantKey) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardGetAuthenticatedRemoteParticipantSecurityState";
  DDSLog_precondition(SUB, METHOD, remotePermissionsHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, sharedSecretHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, *interceptorState != ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteIdentityHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localPermissionsHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, participantParameter == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localIdentityHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, attributes == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteParticipantKey == ((void *)0), return 0);
  DDS_DomainParticipant *dds = nullptr;
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, &dds);
  if (suite == nullptr) return 0;
  DDS_DomainParticipantTrustPlugins *trust = DDS_DomainParticipant_getTrustPlugins(dds);
  TrustAuthenticationPlugin *a = &suite->authentication;
  TrustAccessControlPlugin *c = &suite->access_control;
  TrustInterceptorPlugin *i = &suite->interceptor;
  const bool allowUnauthenticated = attributes->allowUnauthenticatedParticipants != 0;
  const bool accessProtected = attributes->participantSecurityAttributes != 0;
  const bool rtpsProtected = attributes->pluginParticipantSecurityAttributes != 0;
  const MIGRtpsGuid remoteGuid = participantGuidOf(remoteParticipantKey);

  int result = 0;
  bool haveCredential = false;
  bool transformed = false;
  DDS_DataHolder credential;
  DDS_ParticipantBuiltinTopicData sample;
  DDS_ParticipantGenericMessage *tokens = nullptr;
  DDS_SecurityException ex{};

  if (a->get_authenticated_peer_credential_token(a, &credential, handshakeHandle, &ex)) {
    haveCredential = true;
  } else if (accessProtected) {
    DDS_SecurityException_log(ex.message, METHOD, "get_authenticated_peer_credential_token");
    goto done;
  }
  if (haveCredential) {
    if (*remotePermissionsHandle == nullptr) {
      ex = DDS_SecurityException{};
      *remotePermissionsHandle =
          c->validate_remote_permissions(c, localIdentityHandle, remoteIdentityHandle, nullptr, &credential, &ex);
    }
    if (*remotePermissionsHandle == nullptr) {
      if (accessProtected) {
        DDS_SecurityException_log(ex.message, METHOD, "validate_remote_permissions");
        goto done;
      }
    } else if (accessProtected) {
      DISCBuiltinTopicParticipantData source{};
      source.parameter = const_cast<PRESParticipantParameter *>(participantParameter);
      transformed = true;
      if (!DDS_ParticipantBuiltinTopicDataTransform(&sample, &source, trust->participantPool)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "transform disc to dds ParticipantBuiltinTopicData");
        goto done;
      }
      ex = DDS_SecurityException{};
      if (!c->check_remote_participant(c, *remotePermissionsHandle, DDS_DomainParticipant_get_domain_id(dds), &sample,
                                       &ex)) {
        DDS_SecurityException_log(ex.message, METHOD, "check_remote_participant");
        goto done;
      }
    }
  }
  if (*sharedSecretHandle == nullptr) {
    ex = DDS_SecurityException{};
    *sharedSecretHandle = a->get_shared_secret(a, handshakeHandle, &ex);
    if (*sharedSecretHandle == nullptr && !allowUnauthenticated) {
      DDS_SecurityException_log(ex.message, METHOD, "get_shared_secret");
      goto done;
    }
  }
  if (*sharedSecretHandle != nullptr && *remoteInterceptorHandle == nullptr) {
    ex = DDS_SecurityException{};
    *remoteInterceptorHandle = i->register_matched_remote_participant(i, localInterceptorHandle, remoteIdentityHandle,
                                                                      *remotePermissionsHandle, *sharedSecretHandle, &ex);
    if (*remoteInterceptorHandle == nullptr) {
      DDS_SecurityException_log(ex.message, METHOD, "register_matched_remote_participant");
      goto done;
    }
  }
  if (*remoteInterceptorHandle != nullptr && rtpsProtected) {
    tokens = DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(
        channelPoolOf(dds), PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS);
    if (tokens == nullptr ||
        !DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(tokens, participant, &remoteGuid)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "populate interceptorState sample");
      goto done;
    }
    tokens->message_class_id =
        const_cast<char *>(PRESSecurityChannel_getMessageClassId(PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS));
    ex = DDS_SecurityException{};
    if (!i->create_local_participant_interceptor_state(i, &tokens->message_data, localInterceptorHandle,
                                                       *remoteInterceptorHandle, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "create_local_participant_interceptor_state");
      goto done;
    }
    if (DDS_DataHolderSeq_get_length(&tokens->message_data) > 0) {
      *interceptorState = reinterpret_cast<PRESSecurityChannelSample *>(tokens);
      tokens = nullptr;
    }
  }
  result = 1;

done:
  if (transformed) {
    DDS_ParticipantBuiltinTopicDataTransform_finalize(&sample, trust->participantPool);
  }
  if (haveCredential) {
    ex = DDS_SecurityException{};
    if (!a->return_authenticated_peer_credential_token(a, &credential, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "return_authenticated_peer_credential_token");
      result = 0;
    }
  }
  if (tokens != nullptr) {
    DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(
        channelPoolOf(dds), PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS, tokens);
  }
  return result;
}
