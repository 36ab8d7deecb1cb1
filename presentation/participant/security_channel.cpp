#include "presentation/participant/security_channel.h"

#include <new>

#include "containers/buffer_pool.h"
#include "platform/heap.h"
#include "platform/semaphore.h"
#include "presentation/driver/writer_history_driver.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_config.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/matching/matching_events.h"
#include "presentation/writer/ps_writer.h"
#include "presentation/writer/write_road.h"

const char *const PRES_PARTICIPANT_GENERIC_MESSAGE_CHANNEL_NAME = "[ParticipantGenericMessage]";

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr uint32_t M = QEXLog_MODULE_PRES;

const QEXLogMessage NOT_SUPPORTED_SERVICE_ID_ds = {QEXLog_makeId(M, 2, 0x740), "not supported serviceId %d (%s)\n"};

constexpr int STATELESS = 0;
constexpr int SECURE_VOLATILE = 1;

bool isKnownKind(int32_t kind) {
  return kind >= PRES_SECURITY_CHANNEL_AUTH && kind <= PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS;
}
int writerIndexOf(int32_t kind) {
  return kind <= PRES_SECURITY_CHANNEL_AUTH_REQUEST ? STATELESS : SECURE_VOLATILE;
}

MIGRtpsGuidPrefix prefixOf(PRESParticipant *participant) {
  MIGRtpsGuid guid{};
  PRESParticipant_getGuid(participant, &guid);
  return guid.prefix;
}

// Gives the sample back, logging a refusal; the result of the return.
int giveBack(PRESSecurityChannel *me, PRESSecurityChannelSample *sample, int32_t kind, const char *method) {
  if (PRESSecurityChannel_returnSample(me, sample, kind, nullptr)) return 1;
  PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "return sample");
  return 0;
}

}  // namespace

const char *PRESSecurityChannel_getMessageClassId(int32_t messageKind) {
  switch (messageKind) {
    case PRES_SECURITY_CHANNEL_AUTH:
      return "dds.sec.auth";
    case PRES_SECURITY_CHANNEL_AUTH_REQUEST:
      return "com.qex.sec.auth.request";
    case PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS:
      return "dds.sec.participant_crypto_tokens";
    case PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS:
      return "dds.sec.datawriter_crypto_tokens";
    case PRES_SECURITY_CHANNEL_DATAREADER_CRYPTO_TOKENS:
      return "dds.sec.datareader_crypto_tokens";
    default:
      return "UNKNOWN";
  }
}

PRESSecurityChannel *PRESSecurityChannel_new(PRESParticipant *participant, const PRESSecurityChannelProperty *property,
                                             REDAWorker *worker) {
  constexpr const char *METHOD = "PRESSecurityChannel_new";
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, property == nullptr, "property == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, property->participantGenericMessagePool.participant != participant,
                    "property->participantGenericMessagePool.participant != participant", return nullptr);
  PRES_precondition(SUB, METHOD, property->participantGenericMessagePool.genericMessagePool == nullptr,
                    "property->participantGenericMessagePool.genericMessagePool == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, property->participantGenericMessagePool.dataHolderPool == nullptr,
                    "property->participantGenericMessagePool.dataHolderPool == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return nullptr);

  PRESSecurityChannel *block = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&block, "struct PRESSecurityChannel", PRESLog_g_module, SUB, METHOD) ==
      nullptr) {
    return nullptr;
  }
  PRESSecurityChannel *me = new (block) PRESSecurityChannel();
  me->serviceId = property->serviceId;
  me->participantGenericMessagePool = property->participantGenericMessagePool;
  me->participant = participant;
  me->_builtinChannelForwarder = nullptr;
  me->_sequenceNumber[STATELESS].store(1, std::memory_order_relaxed);
  me->_sequenceNumber[SECURE_VOLATILE].store(1, std::memory_order_relaxed);
  me->_statelessWriter.store(nullptr, std::memory_order_relaxed);
  me->_secureVolatileWriter.store(nullptr, std::memory_order_relaxed);
  me->_trackedSampleListMutex = nullptr;
  me->_trackedSampleNodePool = nullptr;
  REDAInlineList_init(&me->_trackedSampleList);

  PRESService *service = PRESParticipant_getServiceOrWarn(participant, property->serviceId, METHOD);
  if (service == nullptr) {
    PRESSecurityChannel_delete(me, worker);
    return nullptr;
  }
  me->_builtinChannelForwarder =
      service->getBuiltinChannelForwarder != nullptr ? service->getBuiltinChannelForwarder(service) : nullptr;
  if (me->_builtinChannelForwarder == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "builtin channel forwarder");
    PRESSecurityChannel_delete(me, worker);
    return nullptr;
  }
  if (!PRESPsServiceBuiltinChannelForwarder_isValid(me->_builtinChannelForwarder)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "builtin channel forwarder functions");
    PRESSecurityChannel_delete(me, worker);
    return nullptr;
  }
  me->_trackedSampleListMutex = QEXOsapiSemaphore_new(QEX_OSAPI_SEMAPHORE_KIND_MUTEX, nullptr);
  if (me->_trackedSampleListMutex == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "_trackedSampleListMutex");
    PRESSecurityChannel_delete(me, worker);
    return nullptr;
  }
  const REDAFastBufferPoolProperty nodes = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  me->_trackedSampleNodePool = REDAFastBufferPool_new(
      static_cast<int32_t>(sizeof(PRESSecurityChannelTrackedSampleNode)),
      static_cast<int32_t>(alignof(PRESSecurityChannelTrackedSampleNode)), &nodes);
  if (me->_trackedSampleNodePool == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "_trackedSampleNodePool");
    PRESSecurityChannel_delete(me, worker);
    return nullptr;
  }
  return me;
}

int PRESSecurityChannel_enable(PRESSecurityChannel *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESSecurityChannel_enable";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  const MIGRtpsGuidPrefix prefix = prefixOf(me->participant);
  int failReason = 0;
  MIGRtpsGuid guid{prefix, PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID};
  auto *stateless = static_cast<PRESPsWriter *>(PRESParticipant_lookupEntity(me->participant, &failReason, &guid, worker));
  if (stateless == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "stateless writer");
    return 0;
  }
  me->_statelessWriter.store(stateless, std::memory_order_release);
  guid.objectId = PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID;
  auto *secure = static_cast<PRESPsWriter *>(PRESParticipant_lookupEntity(me->participant, &failReason, &guid, worker));
  if (secure == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "secure volatile writer");
    return 0;
  }
  me->_secureVolatileWriter.store(secure, std::memory_order_release);
  if (!PRESParticipant_setSecurityChannel(me->participant, me)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ALREADY_INITIALIZED_s, "participant's security channel");
    return 0;
  }
  return 1;
}

int PRESSecurityChannel_shutdown(PRESSecurityChannel *me, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESSecurityChannel_shutdown";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  // The writers belong to the participant's built-in entities.
  return 1;
}

void PRESSecurityChannel_delete(PRESSecurityChannel *me, REDAWorker * /*worker*/) {
  constexpr const char *METHOD = "PRESSecurityChannel_delete";
  if (me == nullptr) return;
  // No other thread uses the channel any more: the list is walked without its mutex.
  REDAInlineListNode *node = REDAInlineList_getFirst(&me->_trackedSampleList);
  while (node != nullptr) {
    REDAInlineListNode *next = node->next;
    auto *tracked = reinterpret_cast<PRESSecurityChannelTrackedSampleNode *>(node);
    giveBack(me, tracked->sample, tracked->messageKind, METHOD);
    REDAInlineList_removeNodeEA(&me->_trackedSampleList, node);
    REDAFastBufferPool_returnBuffer(me->_trackedSampleNodePool, tracked);
    node = next;
  }
  if (me->_trackedSampleNodePool != nullptr) REDAFastBufferPool_delete(me->_trackedSampleNodePool);
  if (me->_trackedSampleListMutex != nullptr) QEXOsapiSemaphore_delete(me->_trackedSampleListMutex);
  me->~PRESSecurityChannel();
  QEXOsapiHeap_freeStructure(me);
}

PRESSecurityChannelSample *PRESSecurityChannel_getSample(PRESSecurityChannel *me, int32_t serviceId,
                                                         const void *initialContent) {
  constexpr const char *METHOD = "PRESSecurityChannel_getSample";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRES_precondition(SUB, METHOD, me->_builtinChannelForwarder == nullptr, "me->_builtinChannelForwarder == (0)",
                    return nullptr);
  PRESParticipantGenericMessagePoolAndData poolAndData{&me->participantGenericMessagePool, initialContent};
  auto *sample = static_cast<PRESSecurityChannelSample *>(me->_builtinChannelForwarder->createSample(
      PRES_PARTICIPANT_GENERIC_MESSAGE_CHANNEL_NAME, serviceId, &poolAndData, initialContent));
  if (sample == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "participant generic message sample");
  }
  return sample;
}

int PRESSecurityChannel_returnSample(PRESSecurityChannel *me, PRESSecurityChannelSample *sample, int32_t serviceId,
                                     REDAWorker * /*worker*/) {
  constexpr const char *METHOD = "PRESSecurityChannel_returnSample";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, me->_builtinChannelForwarder == nullptr, "me->_builtinChannelForwarder == (0)",
                    return 0);
  PRES_precondition(SUB, METHOD, me->_builtinChannelForwarder->deleteSample == nullptr,
                    "me->_builtinChannelForwarder->deleteSample == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  me->_builtinChannelForwarder->deleteSample(PRES_PARTICIPANT_GENERIC_MESSAGE_CHANNEL_NAME, serviceId,
                                             &me->participantGenericMessagePool, sample);
  return 1;
}

PRESSecurityChannelSample *PRESSecurityChannel_getTrackedSample(PRESSecurityChannel *me, int32_t messageKind,
                                                                const void *data) {
  constexpr const char *METHOD = "PRESSecurityChannel_getTrackedSample";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return nullptr);
  PRESSecurityChannelSample *sample = PRESSecurityChannel_getSample(me, messageKind, data);
  if (sample == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "sample");
    return nullptr;
  }
  if (QEXOsapiSemaphore_take(me->_trackedSampleListMutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    PRES_logError(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    giveBack(me, sample, messageKind, METHOD);
    return nullptr;
  }
  auto *tracked =
      static_cast<PRESSecurityChannelTrackedSampleNode *>(REDAFastBufferPool_getBuffer(me->_trackedSampleNodePool));
  if (tracked == nullptr) {
    PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "trackedSampleNode");
    giveBack(me, sample, messageKind, METHOD);
    if (QEXOsapiSemaphore_give(me->_trackedSampleListMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
      PRES_logError(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    }
    return nullptr;
  }
  REDAInlineListNode_init(&tracked->node);
  tracked->sample = sample;
  tracked->messageKind = messageKind;
  REDAInlineList_addNodeToBackEA(&me->_trackedSampleList, &tracked->node);
  if (QEXOsapiSemaphore_give(me->_trackedSampleListMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    PRES_logError(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
  }
  return sample;
}

int PRESSecurityChannel_returnTrackedSample(PRESSecurityChannel *me, PRESSecurityChannelSample *sample,
                                            int32_t messageKind) {
  constexpr const char *METHOD = "PRESSecurityChannel_returnTrackedSample";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  if (QEXOsapiSemaphore_take(me->_trackedSampleListMutex, nullptr) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    PRES_logError(SUB, METHOD, &QEX_LOG_MUTEX_TAKE_FAILURE);
    return 0;
  }
  for (REDAInlineListNode *node = REDAInlineList_getFirst(&me->_trackedSampleList); node != nullptr;
       node = node->next) {
    auto *tracked = reinterpret_cast<PRESSecurityChannelTrackedSampleNode *>(node);
    if (tracked->sample == sample) {
      REDAInlineList_removeNodeEA(&me->_trackedSampleList, node);
      REDAFastBufferPool_returnBuffer(me->_trackedSampleNodePool, tracked);
      break;
    }
  }
  if (QEXOsapiSemaphore_give(me->_trackedSampleListMutex) != QEX_OSAPI_SEMAPHORE_STATUS_OK) {
    PRES_logError(SUB, METHOD, &QEX_LOG_MUTEX_GIVE_FAILURE);
    return 0;
  }
  // A sample that was not tracked is given back all the same.
  return PRESSecurityChannel_returnSample(me, sample, messageKind, nullptr);
}

int PRESSecurityChannel_generateSampleMetaData(PRESSecurityChannel *me, int32_t messageKind,
                                               PRESSecurityChannelSample *sample,
                                               const PRESMessageIdentity *relatedMessageIdentity) {
  constexpr const char *METHOD = "PRESSecurityChannel_generateSampleMetaData";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  if (!isKnownKind(messageKind)) {
    PRES_logError(SUB, METHOD, &NOT_SUPPORTED_SERVICE_ID_ds, messageKind, "UNKNOWN");
    return 0;
  }
  const int index = writerIndexOf(messageKind);
  PRESParticipantGenericMessage metaData{};
  metaData.messageIdentitySource.prefix = prefixOf(me->participant);
  metaData.messageIdentitySource.objectId =
      index == STATELESS ? PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID : PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID;
  // Index 1 is stamped from several threads: one atomic step hands out each number once. The
  // 64-bit value is the high word (signed) over the low word, so a low-word carry raises the high.
  const uint64_t number = me->_sequenceNumber[index].fetch_add(1, std::memory_order_relaxed);
  metaData.messageIdentitySequenceNumber = static_cast<int64_t>(number);
  if (relatedMessageIdentity != nullptr) {
    metaData.relatedMessageIdentitySource = relatedMessageIdentity->source;
    metaData.relatedMessageIdentitySequenceNumber = relatedMessageIdentity->sequenceNumber;
  }
  return me->_builtinChannelForwarder->transformSampleFromPres(PRES_PARTICIPANT_GENERIC_MESSAGE_CHANNEL_NAME,
                                                               messageKind, nullptr, sample, &metaData);
}

int PRESSecurityChannel_write(PRESSecurityChannel *me, int32_t messageKind, const MIGRtpsGuidPrefix *destParticipantId,
                              PRESSecurityChannelSample *sample, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESSecurityChannel_write";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == (0)", return 0);
  PRES_precondition(SUB, METHOD, destParticipantId == nullptr, "destParticipantId == (0)", return 0);
  PRES_precondition(SUB, METHOD, sample == nullptr, "sample == (0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == (0)", return 0);
  if (!isKnownKind(messageKind)) {
    PRES_logError(SUB, METHOD, &NOT_SUPPORTED_SERVICE_ID_ds, messageKind, "UNKNOWN");
    return 0;
  }
  const bool stateless = writerIndexOf(messageKind) == STATELESS;
  PRESPsWriter *writer = stateless ? me->_statelessWriter.load(std::memory_order_acquire)
                                   : me->_secureVolatileWriter.load(std::memory_order_acquire);
  const uint32_t words[4] = {destParticipantId->hostId, destParticipantId->appId, destParticipantId->instanceId,
                             stateless ? PRES_STATELESS_MESSAGE_READER_ENTITY_ID
                                       : PRES_VOLATILE_SECURE_MESSAGE_READER_ENTITY_ID};
  PRESTypePluginInstanceHandle directed{};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      directed.keyHash[w * 4 + b] = static_cast<unsigned char>(words[w] >> (24 - 8 * b));
    }
  }
  directed.length = 16;
  directed.isValid = 1;
  PRESTypePluginInstanceHandle nil{};
  PRESTypePluginInstanceHandle_setNil(&nil);
  PRESPsWriterWriteParams params{};
  params.handle = &nil;
  params.identity.sn = {-1, 0xFFFFFFFFu};
  params.relatedIdentity.sn = {-1, 0xFFFFFFFFu};
  int32_t failReason = PRES_RETCODE_OK;
  return PRESPsWriter_writeInternal(writer, &failReason, -1, &directed, nullptr, sample, &params, worker);
}
