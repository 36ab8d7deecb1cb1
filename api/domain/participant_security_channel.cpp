#include "api/domain/participant_security_channel.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/domain_participant.h"
#include "api/domain/participant_channel_steps.h"
#include "api/domain/participant_trust_plugins.h"
#include "containers/buffer_pool.h"
#include "presentation/participant/participant_config.h"
#include "presentation/values/value_types.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// Both pools start with 2 buffers and grow without bound; any thread takes and returns buffers.
constexpr REDAFastBufferPoolProperty POOL_PROPERTY = {{2, -1, -1}, 1, 0, 0};

bool isHandshakeKind(DDS_Long kind) {
  return kind == PRES_SECURITY_CHANNEL_AUTH || kind == PRES_SECURITY_CHANNEL_AUTH_REQUEST;
}

bool isCryptoTokensKind(DDS_Long kind) {
  return kind == PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS ||
         kind == PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS ||
         kind == PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS;
}

// A pooled buffer back to the all-zero state it was handed out in.
template <typename T>
void zero(T *value) {
  std::memset(static_cast<void *>(value), 0, sizeof(T));
}

}  // namespace

DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_initialize(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                     const DDS_DomainParticipantQos *qos,
                                                                     DDS_Long serviceId, PRESParticipant *participant,
                                                                     COMMENDFacade *facade,
                                                                     REDAExclusiveArea *readerGroupEA,
                                                                     REDAExclusiveArea *writerGroupEA,
                                                                     REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannel_initialize";
  if (DDS_DomainParticipantChannel_argumentsMissingI(METHOD, self, qos, participant, facade, readerGroupEA,
                                                     writerGroupEA, worker)) {
    return DDS_RETCODE_BAD_PARAMETER;
  }
  self->participant = participant;
  self->genericMessagePool = nullptr;
  self->dataHolderPool = nullptr;
  self->_channel = nullptr;
  do {
    self->genericMessagePool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(DDS_ParticipantGenericMessage)),
                                                      static_cast<int32_t>(alignof(DDS_ParticipantGenericMessage)),
                                                      &POOL_PROPERTY);
    if (self->genericMessagePool == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "generic message pool");
      break;
    }
    // A data holder holds pointers: its buffers are aligned for them.
    self->dataHolderPool = REDAFastBufferPool_new(static_cast<int32_t>(sizeof(DDS_DataHolder)),
                                                  static_cast<int32_t>(alignof(DDS_DataHolder)), &POOL_PROPERTY);
    if (self->dataHolderPool == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "data holder pool");
      break;
    }
    PRESSecurityChannelProperty property{};
    property.serviceId = serviceId;
    property.participantGenericMessagePool.participant = participant;
    property.participantGenericMessagePool.genericMessagePool = self->genericMessagePool;
    property.participantGenericMessagePool.dataHolderPool = self->dataHolderPool;
    self->_channel = PRESSecurityChannel_new(participant, &property, worker);
    if (self->_channel == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "security channel");
      break;
    }
    return DDS_RETCODE_OK;
  } while (false);
  DDS_DomainParticipantTrustPluginsChannel_finalizeI(self, worker);
  return DDS_RETCODE_ERROR;
}

DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_enableI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                  PRESParticipant *participant, REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannel_enableI";
  DDSLog_precondition(SUB, METHOD, self == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, self->_channel == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, participant == (0), return DDS_RETCODE_BAD_PARAMETER);
  DDSLog_precondition(SUB, METHOD, worker == (0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantChannel_runI(PRESSecurityChannel_enable, self->_channel, worker,
                                           &QEX_LOG_ENABLE_FAILURE_s, "security channel", METHOD);
}

DDS_ReturnCode_t DDS_DomainParticipantTrustPluginsChannel_shutdownI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                                    REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannel_shutdownI";
  if (self == nullptr || self->_channel == nullptr) {
    return DDS_RETCODE_OK;
  }
  DDSLog_precondition(SUB, METHOD, worker == (0), return DDS_RETCODE_BAD_PARAMETER);
  return DDS_DomainParticipantChannel_runI(PRESSecurityChannel_shutdown, self->_channel, worker,
                                           &QEX_LOG_DESTRUCTION_FAILURE_s, "security channel", METHOD);
}

void DDS_DomainParticipantTrustPluginsChannel_finalizeI(DDS_DomainParticipantTrustPluginsChannel *self,
                                                        REDAWorker *worker) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannel_finalizeI";
  if (self == nullptr) {
    return;
  }
  if (self->_channel != nullptr) {
    DDSLog_precondition(SUB, METHOD, worker == (0), return);
    PRESSecurityChannel_delete(self->_channel, worker);
    self->_channel = nullptr;
  }
  if (self->dataHolderPool != nullptr) {
    REDAFastBufferPool_delete(self->dataHolderPool);
    self->dataHolderPool = nullptr;
  }
  if (self->genericMessagePool != nullptr) {
    REDAFastBufferPool_delete(self->genericMessagePool);
    self->genericMessagePool = nullptr;
  }
  self->participant = nullptr;
}

DDS_DataHolder *DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(
    DDS_Long, const PRESParticipantGenericMessagePoolAndData *parameter) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample";
  DDSLog_precondition(SUB, METHOD, parameter == (0), return nullptr);
  const PRESParticipantGenericMessagePool *pool = parameter->pool;
  DDSLog_precondition(SUB, METHOD, pool == (0), return nullptr);
  REDAFastBufferPool *dataHolderPool = pool->dataHolderPool;
  DDSLog_precondition(SUB, METHOD, dataHolderPool == (0), return nullptr);
  void *buffer = REDAFastBufferPool_getBuffer(dataHolderPool);
  if (buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "DataHolder");
    return nullptr;
  }
  std::memset(buffer, 0, sizeof(DDS_DataHolder));
  auto *holder = new (buffer) DDS_DataHolder();
  if (parameter->data != nullptr &&
      !DDS_DataHolder_copy(holder, static_cast<const DDS_DataHolder *>(parameter->data))) {
    DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(DDS_TRUST_PLUGINS_CHANNEL_DATA_HOLDER_KIND,
                                                                           pool, holder, DDS_BOOLEAN_TRUE);
    return nullptr;
  }
  return holder;
}

void DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(DDS_Long,
                                                                            const PRESParticipantGenericMessagePool *pool,
                                                                            DDS_DataHolder *dataHolder,
                                                                            DDS_Boolean finalize) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample";
  DDSLog_precondition(SUB, METHOD, pool == (0), return);
  REDAFastBufferPool *dataHolderPool = pool->dataHolderPool;
  DDSLog_precondition(SUB, METHOD, dataHolderPool == (0), return);
  if (dataHolder == nullptr) {
    return;
  }
  if (finalize) {
    dataHolder->~DDS_DataHolder();  // frees what it holds
  }
  zero(dataHolder);
  REDAFastBufferPool_returnBuffer(dataHolderPool, dataHolder);
}

DDS_ParticipantGenericMessage *DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePoolAndData *parameter) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample";
  DDSLog_precondition(SUB, METHOD, parameter == (0), return nullptr);
  const PRESParticipantGenericMessagePool *pool = parameter->pool;
  DDSLog_precondition(SUB, METHOD, pool == (0), return nullptr);
  REDAFastBufferPool *genericMessagePool = pool->genericMessagePool;
  DDSLog_precondition(SUB, METHOD, genericMessagePool == (0), return nullptr);
  void *buffer = REDAFastBufferPool_getBuffer(genericMessagePool);
  if (buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "generic message");
    return nullptr;
  }
  std::memset(buffer, 0, sizeof(DDS_ParticipantGenericMessage));
  // Empty: a null class id and a message_data without a buffer.
  auto *message = new (buffer) DDS_ParticipantGenericMessage();
  // A constant text, never freed: return_sample clears it before the message is finalized.
  message->message_class_id = const_cast<char *>(PRESSecurityChannel_getMessageClassId(kind));
  const auto fail = [&]() -> DDS_ParticipantGenericMessage * {
    DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(kind, pool, message, DDS_BOOLEAN_FALSE);
    return nullptr;
  };
  if (isHandshakeKind(kind)) {
    PRESParticipantGenericMessagePoolAndData holderParameter{parameter->pool, nullptr};
    DDS_DataHolder *holder =
        DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(kind, &holderParameter);
    if (holder == nullptr || !DDS_DataHolderSeq_loan_contiguous(&message->message_data, holder, 0, 1)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "loan handshake token buffer");
      // Not lent: the holder goes back on its own.
      DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(kind, pool, holder, DDS_BOOLEAN_TRUE);
      return fail();
    }
  }
  if (parameter->data != nullptr) {
    const auto *src = static_cast<const DDS_ParticipantGenericMessage *>(parameter->data);
    message->message_identity = src->message_identity;
    message->related_message_identity = src->related_message_identity;
    message->destination_endpoint_key = src->destination_endpoint_key;
    message->source_endpoint_key = src->source_endpoint_key;
    if (DDS_DataHolderSeq_copy(&message->message_data, &src->message_data) == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "copy DataHolderSeq");
      return fail();
    }
  }
  return message;
}

DDS_ParticipantGenericMessage *DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(
    const PRESParticipantGenericMessagePool *pool, DDS_Long kind) {
  // The parameter record holds a mutable pool pointer, but get_sample only reads the pool.
  PRESParticipantGenericMessagePoolAndData parameter{const_cast<PRESParticipantGenericMessagePool *>(pool), nullptr};
  return DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(kind, &parameter);
}

void DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(
    DDS_Long kind, const PRESParticipantGenericMessagePool *pool, DDS_ParticipantGenericMessage *genericMessage,
    DDS_Boolean returnTokens) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample";
  DDSLog_precondition(SUB, METHOD, genericMessage == (0), return);
  DDSLog_precondition(SUB, METHOD, pool == (0), return);
  DDSLog_precondition(SUB, METHOD, pool->participant == (0), return);
  DDSLog_precondition(SUB, METHOD, pool->genericMessagePool == (0), return);
  // The suite is reached only when its tokens go back to it.
  DDS_DomainParticipantTrustPlugins *trustPlugins = nullptr;
  if (returnTokens) {
    trustPlugins = DDS_DomainParticipant_getTrustPlugins(DDS_DomainParticipant_get_from_presentation_participantI(pool->participant));
  }
  if (isHandshakeKind(kind)) {
    if (returnTokens && !DDS_DomainParticipantTrustPlugins_returnHandshakeMessage(trustPlugins, genericMessage)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return handshake token");
    }
    DDS_DataHolderSeq *data = &genericMessage->message_data;
    DDS_DataHolder *lent = DDS_DataHolderSeq_get_contiguous_buffer(data);
    if (lent != nullptr && !DDS_DataHolderSeq_has_ownership(data)) {
      if (!DDS_DataHolderSeq_unloan(data)) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "unloan handshake token buffer");
      }
      // What the suite was given it has released; a holder it never saw still owns what was
      // copied into it, which is freed here.
      DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(kind, pool, lent, !returnTokens);
    }
    DDS_DataHolderSeq_finalize(data);
  } else if (isCryptoTokensKind(kind)) {
    if (returnTokens && !DDS_DomainParticipantTrustPlugins_returnInterceptorState(trustPlugins, genericMessage)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "return crypto tokens");
    }
  } else if (kind == 0) {
    DDS_DataHolderSeq_finalize(&genericMessage->message_data);
  }
  // The class id is a constant text; message_data is released only when it owns its buffer (the
  // interceptor's own loans stay the interceptor's).
  genericMessage->message_class_id = nullptr;
  if (DDS_DataHolderSeq_has_ownership(&genericMessage->message_data)) {
    genericMessage->~DDS_ParticipantGenericMessage();
  }
  zero(genericMessage);
  REDAFastBufferPool_returnBuffer(pool->genericMessagePool, genericMessage);
}

void DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(
    const PRESParticipantGenericMessagePool *pool, DDS_Long kind, DDS_ParticipantGenericMessage *genericMessage) {
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(kind, pool, genericMessage,
                                                                             DDS_BOOLEAN_TRUE);
}

DDS_Boolean DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres(
    void *, DDS_ParticipantGenericMessage *genericMessage, const PRESParticipantGenericMessage *presGmMetaData) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres";
  DDSLog_precondition(SUB, METHOD, genericMessage == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, presGmMetaData == (0), return DDS_BOOLEAN_FALSE);
  PRESOctetGuid_fromRtpsGuid(&genericMessage->message_identity.source_guid, &presGmMetaData->messageIdentitySource);
  genericMessage->message_identity.sequence_number = presGmMetaData->messageIdentitySequenceNumber;
  PRESOctetGuid_fromRtpsGuid(&genericMessage->related_message_identity.source_guid,
                             &presGmMetaData->relatedMessageIdentitySource);
  genericMessage->related_message_identity.sequence_number = presGmMetaData->relatedMessageIdentitySequenceNumber;
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres(
    void *, PRESParticipantGenericMessage *presGmMetaData, const DDS_ParticipantGenericMessage *genericMessage) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres";
  DDSLog_precondition(SUB, METHOD, presGmMetaData == (0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, genericMessage == (0), return DDS_BOOLEAN_FALSE);
  PRESOctetGuid_toRtpsGuid(&genericMessage->message_identity.source_guid, &presGmMetaData->messageIdentitySource);
  presGmMetaData->messageIdentitySequenceNumber = genericMessage->message_identity.sequence_number;
  PRESOctetGuid_toRtpsGuid(&genericMessage->related_message_identity.source_guid,
                           &presGmMetaData->relatedMessageIdentitySource);
  presGmMetaData->relatedMessageIdentitySequenceNumber = genericMessage->related_message_identity.sequence_number;
  PRESOctetGuid_toRtpsGuid(&genericMessage->source_endpoint_key, &presGmMetaData->sourceEndpointGuid);
  PRESOctetGuid_toRtpsGuid(&genericMessage->destination_endpoint_key, &presGmMetaData->destinationEndpointGuid);
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields(
    DDS_ParticipantGenericMessage *sample, const MIGRtpsGuid *remoteParticipantGuid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields";
  DDSLog_precondition(SUB, METHOD, sample == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, remoteParticipantGuid == ((void *)0), return DDS_BOOLEAN_FALSE);
  PRESOctetGuid_fromRtpsGuid(&sample->destination_participant_key, remoteParticipantGuid);
  return DDS_BOOLEAN_TRUE;
}

namespace {

bool setSource(DDS_ParticipantGenericMessage *sample, PRESParticipant *participant, MIGRtpsObjectId oid) {
  MIGRtpsGuid guid{};
  if (!PRESParticipant_getGuid(participant, &guid)) {
    return false;
  }
  guid.objectId = oid;
  PRESOctetGuid_fromRtpsGuid(&sample->message_identity.source_guid, &guid);
  return true;
}

}  // namespace

DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(
    DDS_ParticipantGenericMessage *sample, PRESParticipant *participant, const MIGRtpsGuid *remoteParticipantGuid,
    DDS_Boolean isAuthRequest) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample";
  DDSLog_precondition(SUB, METHOD, sample == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, remoteParticipantGuid == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (!DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields(sample, remoteParticipantGuid)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "assert ParticipantGenericMessage sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (!DDS_DataHolderSeq_set_length(&sample->message_data, 1)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_SET_MAXIMUM_FAILURE_sd, "DataHolder", 1);
    return DDS_BOOLEAN_FALSE;
  }
  if (!setSource(sample, participant, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant GUID");
    return DDS_BOOLEAN_FALSE;
  }
  sample->message_class_id = const_cast<char *>(PRESSecurityChannel_getMessageClassId(
      isAuthRequest ? PRES_SECURITY_CHANNEL_AUTH_REQUEST : PRES_SECURITY_CHANNEL_AUTH));
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(
    DDS_ParticipantGenericMessage *sample, PRESParticipant *participant, const MIGRtpsGuid *remoteParticipantGuid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample";
  DDSLog_precondition(SUB, METHOD, sample == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, remoteParticipantGuid == ((void *)0), return DDS_BOOLEAN_FALSE);
  if (!DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields(sample, remoteParticipantGuid)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "populate ParticipantGenericMessage sample");
    return DDS_BOOLEAN_FALSE;
  }
  if (!setSource(sample, participant, PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "participant GUID");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_returnHandshakeMessage(DDS_DomainParticipantTrustPlugins *self,
                                                                     DDS_ParticipantGenericMessage *handshakeMessage) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_returnHandshakeMessage";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, self->trustPlugins == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, handshakeMessage == ((void *)0), return DDS_BOOLEAN_FALSE);
  TrustAuthenticationPlugin *authentication = &self->trustPlugins->authentication;
  DDS_Boolean result = DDS_BOOLEAN_TRUE;
  const DDS_Long count = DDS_DataHolderSeq_get_length(&handshakeMessage->message_data);
  if (count > 1) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s,
                 "Internal Error: The ParticipantGenericMessage containing a handshake message somehow has more than "
                 "one DataHolder.");
    result = DDS_BOOLEAN_FALSE;
  }
  for (DDS_Long i = 0; i < count; ++i) {
    DDS_SecurityException ex{};
    DDS_DataHolder *token = DDS_DataHolderSeq_get_reference(&handshakeMessage->message_data, i);
    if (!authentication->return_handshake_message_token(authentication, token, &ex)) {
      DDS_SecurityException_log(ex.message, METHOD, "return_handshake_message_token");
      result = DDS_BOOLEAN_FALSE;
    }
  }
  return result;
}

DDS_Boolean DDS_DomainParticipantTrustPlugins_returnInterceptorState(
    DDS_DomainParticipantTrustPlugins *self, DDS_ParticipantGenericMessage *interceptorStateSample) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_returnInterceptorState";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, self->trustPlugins == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, interceptorStateSample == ((void *)0), return DDS_BOOLEAN_FALSE);
  TrustInterceptorPlugin *interceptor = &self->trustPlugins->interceptor;
  DDS_SecurityException ex{};
  if (!interceptor->return_interceptor_state(interceptor, &interceptorStateSample->message_data, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "return_interceptor_state");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
