// Object ids of new groups and endpoints, and the encode and decode forwarders of the service.
#include <cstddef>

#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/remote/remote_participant_security.h"
#include "presentation/pres_log.h"
#include "presentation/service/core/service_access.h"
#include "presentation/service/core/service_core.h"
#include "presentation/service/core/service_lookup.h"
#include "presentation/service/core/service_tables.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr int32_t KEY_LIMIT = 0x1000000;

const QEXLogMessage DECODE_FAILURE_xxxxxxs = {
    QEXLog_makeId(M, 8, 0x011), "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: %s\n"};

// The counter of each kind octet that has one.
constexpr uint8_t COUNTED_KINDS[PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT] = {
    0x02, 0x03, 0x04, 0x07, 0x08, 0x09, 0x3C, 0x3D, 0x3E, 0x42, 0x43, 0x44, 0x47, 0x48,
    0x49, 0x82, 0x83, 0x84, 0x87, 0x88, 0x89, 0xC2, 0xC3, 0xC4, 0xC7, 0xC8, 0xC9};

int counterOf(uint32_t kind) {
  for (int i = 0; i < PRES_PS_SERVICE_OBJECT_ID_COUNTER_COUNT; ++i) {
    if (COUNTED_KINDS[i] == kind) return i;
  }
  return -1;
}

bool isEntityInUse(PRESPsService *me, uint32_t objectId, REDAWorker *worker) {
  const MIGRtpsGuid guid = {me->_participant->_parent.guid.prefix, objectId};
  return PRESPsService_lookupEntity(PRESPsService_asService(me), nullptr, &guid, worker) != nullptr;
}

}  // namespace

uint32_t PRESPsService_getUniqueObjectId(PRESPsService *service, uint32_t entityKind, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_getUniqueObjectId";
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const int k = counterOf(entityKind);
  if (k < 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "objectSuffix");
    return 0;
  }
  const bool channelKind = entityKind == 0x02 || entityKind == 0x03 || entityKind == 0x42 || entityKind == 0x43;
  const int32_t step = channelKind && service->channelSeqMaxLength >= 1 ? service->channelSeqMaxLength + 1
                       : channelKind                                    ? 2
                                                                        : 1;
  int32_t &counter = service->nextObjectId[k];
  int32_t &wrapped = service->objectIdWrapped[k];
  int32_t first = -1;
  int32_t candidate = 0;
  for (;;) {
    if (counter == first) return 0;
    candidate = counter;
    if (first < 0) first = candidate;
    counter += step;
    if (step >= 2 && counter > KEY_LIMIT) {
      candidate = service->initialAutoObjectId;
      wrapped = 1;
    }
    const uint32_t objectId = (static_cast<uint32_t>(candidate) << 8) | entityKind;
    // Ids a creator chose itself can stand in the counter's way before it ever wrapped.
    const bool taken =
        (wrapped == 0 && service->objectIdChosen[k] == 0) || !isEntityInUse(service, objectId, worker);
    if (counter >= KEY_LIMIT) {
      counter = service->initialAutoObjectId;
      wrapped = 1;
    }
    if (taken) return objectId;
  }
}

void PRESPsService_noteChosenObjectId(PRESPsService *service, uint32_t objectId) {
  const int k = counterOf(objectId & 0xFFu);
  if (k >= 0) service->objectIdChosen[k] = 1;
}

int PRESPsService_forwardEncode(MIGGeneratorEncoder *migForwarder, REDABuffer *encodedBuffer,
                                const REDABuffer *plainBuffers, int plainBufferCount, MIGRtpsObjectId senderObjectId,
                                void *cryptoHandle, REDAInlineList *receiverCryptoHandles, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_forwardEncode";
  PRES_precondition(SUB, METHOD, migForwarder == nullptr, "migForwarder == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, encodedBuffer == nullptr, "encodedBuffer == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, plainBuffers == nullptr, "plainBuffers == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, plainBufferCount < 1, "plainBufferCount < 1", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  auto *service = static_cast<PRESPsService *>(migForwarder->encoderData);
  PRES_precondition(SUB, METHOD, service == nullptr, "service == ((void *)0)", return 0);
  PRESParticipant *participant = service->_participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == ((void *)0)", return 0);
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);
  const PRESSecurityForwarder *forwarder = security.forwarder;
  PRES_precondition(SUB, METHOD, forwarder == nullptr, "forwarder == ((void *)0)", return 0);
  switch (PRESParticipant_getEndpointType(senderObjectId)) {
    case MIG_RTPS_RW_TYPE_WRITER:
      return forwarder->transformOutgoingDataWriterSubmessage(participant, encodedBuffer, plainBuffers,
                                                             plainBufferCount, cryptoHandle, receiverCryptoHandles);
    case MIG_RTPS_RW_TYPE_READER:
      return forwarder->transformOutgoingDataReaderSubmessage(participant, encodedBuffer, plainBuffers,
                                                             plainBufferCount, cryptoHandle, receiverCryptoHandles);
    default:
      PRES_precondition(SUB, METHOD, security.localInterceptorHandle == nullptr,
                        "localCryptoHandle == ((void *)0)", return 0);
      return forwarder->transformOutgoingRtpsMessage(participant, encodedBuffer, plainBuffers, plainBufferCount,
                                                    security.localInterceptorHandle, receiverCryptoHandles);
  }
}

int PRESPsService_forwardDecode(MIGInterpreterDecoder *migForwarder, REDABuffer *plainBuffer,
                                const REDABuffer *encodedBuffer, int wholeMessage,
                                const MIGRtpsGuidPrefix *sourceGuidPrefix, REDAWorker *worker) {
  const char *const METHOD = "PRESPsService_forwardDecode";
  PRES_precondition(SUB, METHOD, migForwarder == nullptr || migForwarder->decoderData == nullptr,
                    "migForwarder == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, sourceGuidPrefix == nullptr || worker == nullptr,
                    "sourceGuidPrefix == ((void *)0) || worker == ((void *)0)", return 0);
  auto *service = static_cast<PRESPsService *>(migForwarder->decoderData);
  PRESPsServiceCursors cursors(worker, METHOD);
  if (!wholeMessage) {
    // A submessage decodes against the matches: both match tables stay locked meanwhile.
    if (cursors.start(service->tables.writerMatchCursor[1], PRES_PS_WRITER_MATCH_TABLE_NAME, true) == nullptr ||
        cursors.start(service->tables.readerMatchCursor[1], PRES_PS_READER_MATCH_TABLE_NAME, true) == nullptr) {
      return 0;
    }
  }
  if (PRESParticipant_decode(service->_participant, plainBuffer, encodedBuffer, wholeMessage, sourceGuidPrefix,
                             worker)) {
    return 1;
  }
  const MIGRtpsGuidPrefix &local = service->_participant->_parent.guid.prefix;
  QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &DECODE_FAILURE_xxxxxxs, local.hostId,
              local.appId, local.instanceId, sourceGuidPrefix->hostId, sourceGuidPrefix->appId,
              sourceGuidPrefix->instanceId, "failed to decode (message/submessage). Dropping message...");
  return 0;
}
