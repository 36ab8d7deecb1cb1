/*
 * Answers questions about a participant's own security settings, turns protected input back into
 * plain form and hands the participant's trusted state to the security plug-ins. Decoding first
 * finds the sender's crypto handle and then lets the forwarder in the participant's security
 * record do the transformation. The trusted state is built from the serialized discovery data, so
 * the serialization has to succeed before the hash, the session epoch and the session nonce can be
 * passed on. The serialized copies stay in the participant, and their storage is used again as
 * long as it is large enough.
 */
#include "presentation/participant/participant_security_state.h"

#include <cstddef>

#include "containers/worker.h"
#include "platform/heap.h"
#include "platform/sample_hash.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/values/property.h"
#include "presentation/participant/remote/remote_participant_records.h"
#include "rtps/generator.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";

const QEXLogMessage GOTO_KEY_s = {QEXLog_makeId(M, 2, 0x031), "!goto key %s\n"};
const QEXLogMessage COPY_IN_TABLE_s = {QEXLog_makeId(M, 2, 0x032), "!copy in table %s\n"};
const QEXLogMessage REMOTE_SECURITY_xxxxxxs = {
    QEXLog_makeId(M, 2, 0x033), "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: %s\n"};
const QEXLogMessage REMOTE_SECURITY_FUNCTION_xxxxxxs = {
    QEXLog_makeId(M, 2, 0x034),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] !security function %s\n"};
const QEXLogMessage NO_SPACE_ALIGNED_dd = {QEXLog_makeId(M, 2, 0x035),
                                           "no space on heap for structure of size %d bytes aligned at %d bytes\n"};

constexpr const char *DISABLE_SIGNATURE = "dds.participant.discovery_config.disable_signature_validation";
constexpr const char *DISABLE_RECEIVED_PROTECTION =
    "dds.participant.discovery_config.disable_received_discovery_protection";

// The lookup must succeed and the value must be non-zero to give 1, so a property whose lookup
// fails counts as off.
int booleanProperty(const PRESParticipant *me, const char *name) {
  int value = 0;
  return PRESSequenceProperty_getBoolean(&me->_property.parameter.properties, &value, name) && value ? 1 : 0;
}

// Takes the local prefix from me and the remote one from r and passes them in that order, followed
// by the text. The message must therefore expect six hexadecimal values and a string, as the two
// xxxxxxs formats above do.
void logRemote(const PRESParticipant *me, uint32_t level, const char *method, const QEXLogMessage *msg,
               const MIGRtpsGuidPrefix *r, const char *text) {
  const MIGRtpsGuidPrefix &l = me->_parent.guid.prefix;
  QEXLog_emit(PRESLog_g_module, SUB, level, method, msg, l.hostId, l.appId, l.instanceId, r->hostId, r->appId,
              r->instanceId, text);
}

// The remote participant's crypto handle, or null (logged) when the input must be dropped.
PRESSecurityHandle remoteHandle(PRESParticipant *me, const MIGRtpsGuidPrefix *remote, REDAWorker *worker,
                                const char *method) {
  // Input that carries the participant's own prefix needs no table lookup, since the local handle
  // serves for both sides. All three words must match, so another participant on the same host
  // still goes to the table.
  const MIGRtpsGuidPrefix &own = me->_parent.guid.prefix;
  if (own.hostId == remote->hostId && own.appId == remote->appId && own.instanceId == remote->instanceId) {
    return me->_security.localInterceptorHandle;
  }
  REDACursorPerWorker *perWorker = me->remoteParticipantCursorPerWorker;
  // The cursor is the worker's own object, fetched through the table's per-worker slot. A missing
  // slot and a failed start share one error and return here, before the finish call below is owed.
  auto *c = perWorker == nullptr
                ? nullptr
                : static_cast<REDACursor *>(REDAWorker_assertObject(worker, perWorker->_objectPerWorker));
  if (c == nullptr || !REDACursor_start(c, nullptr)) {
    PRES_logError(SUB, method, &PRESLog_START_CURSOR_FAILURE_s, RP);
    return nullptr;
  }
  PRESSecurityHandle handle = nullptr;
  PRESRemoteParticipantInterceptorHandleNode *node = nullptr;
  // Once the cursor is started, each branch has to run on to REDACursor_finish, so none of them
  // may return. Only the node pointer is copied out of the record: its offset is that of the
  // security record in the read-write area plus that of interceptorHandleNode within it.
  if (!REDACursor_gotoKeyEqual(c, nullptr, remote)) {
    QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, method, &GOTO_KEY_s, RP);
  } else if (!REDACursor_copyReadWriteArea(
                 c, nullptr, &node, sizeof node,
                 static_cast<int>(offsetof(PRESRemoteParticipantRW, security) +
                                  offsetof(PRESRemoteParticipantSecurity, interceptorHandleNode)),
                 0)) {
    PRES_logError(SUB, method, &COPY_IN_TABLE_s, RP);
  } else if (node == nullptr) {
    // A record without a node belongs to a participant that is known but not yet authorized, and
    // is logged as a remote status. A node with a null handle, below, is logged as an error
    // instead. Both leave the handle null, which makes the caller drop the input.
    logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, method, &REMOTE_SECURITY_xxxxxxs, remote,
              "received encoded message from participant that's not yet authorized. Dropping message...");
  } else if (node->handle == nullptr) {
    logRemote(me, QEXLog_LEVEL_ERROR, method, &REMOTE_SECURITY_FUNCTION_xxxxxxs, remote,
              "could not retrieve remote participant interceptor handle");
  } else {
    handle = node->handle;
  }
  REDACursor_finish(c);
  return handle;
}
}  // namespace

// Copies the record member by member, so the caller gets the same handles and forwarder pointer
// that the participant uses, not duplicates of what they refer to. A setting changed in the
// participant later does not show in the copy.
int PRESParticipant_getSecurity(const PRESParticipant *me, PRESParticipantSecurity *security) {
  constexpr const char *METHOD = "PRESParticipant_getSecurity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, security == nullptr, "security == ((void *)0)", return 0);
  *security = me->_security;
  return 1;
}

// Gives a pointer into the participant's own property, so it must not outlive the participant. The
// token lies in the parameter block that PRESParticipant_updateTrustedState serializes, and a
// write through the pointer changes the input of its next call.
PRESIdentityToken *PRESParticipant_getIdentityToken(PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_getIdentityToken", me == nullptr, "me == ((void *)0)", return nullptr);
  return &me->_property.parameter.identityToken;
}

// Points into the same parameter block as the identity token, with the same limits on its lifetime
// and on writes.
PRESPermissionsToken *PRESParticipant_getPermissionsToken(PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_getPermissionsToken", me == nullptr, "me == ((void *)0)", return nullptr);
  return &me->_property.parameter.permissionsToken;
}

int PRESParticipant_isAuthenticationEnabled(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isAuthenticationEnabled", me == nullptr, "me == ((void *)0)", return 0);
  return me->_property.securityEnabled ? 1 : 0;
}

int PRESParticipant_areUnauthenticatedParticipantsAllowed(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_areUnauthenticatedParticipantsAllowed", me == nullptr, "me == ((void *)0)",
                    return 0);
  // The conditional operator binds more weakly than ||, so the whole disjunction is folded to 1 or
  // 0. With security off the answer is 1 whatever the setting says; with security on the setting
  // decides.
  return !me->_property.securityEnabled || me->_security.allowUnauthenticatedParticipants ? 1 : 0;
}

int PRESParticipant_isDiscoveryProtected(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isDiscoveryProtected", me == nullptr, "me == ((void *)0)", return 0);
  return me->_security.isDiscoveryProtected;
}

int PRESParticipant_isLivelinessProtected(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isLivelinessProtected", me == nullptr, "me == ((void *)0)", return 0);
  return me->_security.isLivelinessProtected;
}

int PRESParticipant_isParticipantDiscoveryStateless(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isParticipantDiscoveryStateless", me == nullptr, "me == ((void *)0)",
                    return 0);
  return me->useStatelessParticipantDiscoveryReader;
}

int PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isParticipantDiscoverySampleSignatureDisabled", me == nullptr,
                    "me == ((void *)0)", return 0);
  // Looked up on each call and not cached, so a change in the property list counts from the next
  // call on.
  return booleanProperty(me, DISABLE_SIGNATURE);
}

int PRESParticipant_isReceivedDiscoveryProtectionDisabled(const PRESParticipant *me) {
  PRES_precondition(SUB, "PRESParticipant_isReceivedDiscoveryProtectionDisabled", me == nullptr, "me == ((void *)0)",
                    return 0);
  return booleanProperty(me, DISABLE_RECEIVED_PROTECTION);
}

int PRESParticipant_decode(PRESParticipant *me, REDABuffer *plainBuffer, const REDABuffer *encodedBuffer,
                           int wholeMessage, const MIGRtpsGuidPrefix *remoteParticipantId, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_decode";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, plainBuffer == nullptr, "plainBuffer == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, encodedBuffer == nullptr, "encodedBuffer == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return 0);
  // On entry the length must hold the capacity of the caller's storage. It is 0 while the sender's
  // handle is looked up and is restored just before the transformation: with 1024 bytes of storage
  // the forwarder sees 1024, while a caller whose sender has no handle finds 0.
  const int32_t capacity = plainBuffer->length;
  plainBuffer->length = 0;
  PRESSecurityHandle local = me->_security.localInterceptorHandle;
  PRESSecurityHandle remote = remoteHandle(me, remoteParticipantId, worker, METHOD);
  if (remote == nullptr) {
    return 0;
  }
  plainBuffer->length = capacity;
  // Stays null while nothing has failed. The steps below only leave their text here, so that the
  // log entry with both prefixes and the clearing of the output are written once, at the end.
  const char *failure = nullptr;
  if (wholeMessage) {
    if (!fw->transformIncomingRtpsMessage(me, plainBuffer, encodedBuffer, local, remote)) {
      failure = "decode_rtps_message. Dropping message...";
    }
  } else {
    // A submessage takes two steps: the preprocessing fills in the category and both endpoint
    // handles, and the category then picks the transformation. A whole message needs only the two
    // participant handles.
    int32_t category = 0;
    PRESSecurityHandle writerHandle = nullptr;
    PRESSecurityHandle readerHandle = nullptr;
    if (!fw->preprocessInterceptorSubmsg(me, &category, &writerHandle, &readerHandle, encodedBuffer, local, remote)) {
      failure = "preprocess_secure_submsg. Dropping submessage...";
    } else if (category == PRES_SECURE_SUBMESSAGE_CATEGORY_DATAREADER) {
      // The receiver's handle comes first and the sender's second. A submessage from a reader is
      // received by a writer, so the writer handle leads here and the reader handle leads in the
      // other branch. Both have the same type, so the compiler would not notice a swap.
      if (!fw->transformIncomingDataReaderSubmessage(me, plainBuffer, encodedBuffer, writerHandle, readerHandle)) {
        failure = "decode_datareader_submessage. Dropping submessage...";
      }
    } else if (category == PRES_SECURE_SUBMESSAGE_CATEGORY_DATAWRITER) {
      if (!fw->transformIncomingDataWriterSubmessage(me, plainBuffer, encodedBuffer, readerHandle, writerHandle)) {
        failure = "decode_datawriter_submessage. Dropping submessage...";
      }
    } else {
      // Any other category is a fault of the forwarder and not of the remote participant, so it is
      // logged as an error and leaves here without the remote status entry below.
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s,
                    "preprocessInterceptorSubmsg forwarder returned unknown secureSubmessageCategory. Dropping "
                    "submessage...");
      plainBuffer->length = 0;
      return 0;
    }
  }
  if (failure != nullptr) {
    logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &REMOTE_SECURITY_FUNCTION_xxxxxxs, remoteParticipantId,
              failure);
    // The transformation may have changed the buffer or its length before it failed. Length 0
    // keeps the caller from reading a partial result.
    plainBuffer->length = 0;
    return 0;
  }
  return 1;
}

// Calls the same forwarder function twice, first with a null buffer to learn the size and then
// with the storage to write into. With a capacity of 512, a need of 400 keeps the storage and sets
// the length to 400, while a need of 600 frees it and allocates 600.
int PRESParticipant_serializeParticipantBuiltinTopicData(PRESParticipant *me,
                                                         PRESParticipantSerializedData *serialized,
                                                         const MIGRtpsGuid *guid,
                                                         const PRESParticipantParameter *data, int littleEndian) {
  constexpr const char *METHOD = "PRESParticipant_serializeParticipantBuiltinTopicData";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  // Loaded once, so both passes use the same forwarder even if the pointer is replaced in between.
  const PRESParticipantBuiltinChannelDiscoveryForwarder *fw =
      me->builtinChannelDiscoveryForwarder.load(std::memory_order_acquire);
  if (fw == nullptr) {
    return 1;
  }
  uint32_t size = 0;
  if (!fw->transformSampleToCdr("DISCParticipant", 1, guid, &size, nullptr, data, littleEndian)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                  "transformSampleToCdr to get size of serialized ParticipantBuiltinTopicData returned false");
    return 0;
  }
  // A size of 0 would pass the capacity test below even when there is no storage at all, so it is
  // refused here.
  if (size == 0) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                  "transformSampleToCdr to get size of serialized ParticipantBuiltinTopicData returned 0 size");
    return 0;
  }
  if (serialized->capacity < size) {
    // The old bytes are about to be replaced, so they are freed and not copied. All three fields
    // are cleared before the allocation, which leaves an empty buffer and no pointer to freed
    // memory if it fails.
    if (serialized->pointer != nullptr) {
      QEXOsapiHeap_freeBufferAligned(serialized->pointer);
      serialized->pointer = nullptr;
      serialized->capacity = 0;
      serialized->length = 0;
    }
    void *storage = nullptr;
    if (QEXOsapiHeap_allocateBufferAligned(&storage, size, 8) == nullptr) {
      PRES_logError(SUB, METHOD, &NO_SPACE_ALIGNED_dd, static_cast<int>(size), 8);
      return 0;
    }
    serialized->pointer = static_cast<char *>(storage);
    serialized->capacity = size;
  }
  PRES_precondition(SUB, METHOD, serialized->pointer == nullptr,
                    "serializedParticipantBuiltinTopicData->pointer == ((void *)0)", return 0);
  uint32_t written = size;
  if (!fw->transformSampleToCdr("DISCParticipant", 1, guid, &written, serialized->pointer, data, littleEndian)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                  "transformSampleToCdr to actually serialize ParticipantBuiltinTopicData returned false");
    return 0;
  }
  // The length stored below decides how many bytes get hashed, so both passes must agree. With 400
  // announced and 396 written, the hash would take in four bytes that this pass did not write.
  if (written != size) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s,
                  "transformSampleToCdr to actually serialize ParticipantBuiltinTopicData resulted in unexpected "
                  "length");
    return 0;
  }
  serialized->length = size;
  return 1;
}

// With security off there is no state to hand over, and the call succeeds at once. Otherwise a
// failed serialization ends it before the plug-in is reached.
int PRESParticipant_updateTrustedState(PRESParticipant *me) {
  constexpr const char *METHOD = "PRESParticipant_updateTrustedState";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  if (!me->_property.securityEnabled) {
    return 1;
  }
  // The lookup's result is not checked: little endian stands unless the lookup writes another
  // value.
  int32_t endianness = MIG_GENERATOR_ENDIAN_LITTLE;
  PRESSequenceProperty_getInt(&me->_property.parameter.properties, &endianness, "dds.data_writer.history.endianness");
  PRES_precondition(SUB, METHOD, endianness == MIG_GENERATOR_ENDIAN_UNKNOWN,
                    "endianness == MIG_GENERATOR_ENDIAN_UNKNOWN", return 0);
  // The big-endian copy is refreshed whatever the property says, so it is up to date even when the
  // hash is taken from the little-endian one.
  if (!PRESParticipant_serializeParticipantBuiltinTopicData(me, &me->serializedParticipantDataBE, &me->_parent.guid,
                                                            &me->_property.parameter, 0)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "ParticipantBuiltinTopicData (BE)");
    return 0;
  }
  PRESTrustedState state{};
  if (endianness == MIG_GENERATOR_ENDIAN_LITTLE) {
    if (!PRESParticipant_serializeParticipantBuiltinTopicData(me, &me->serializedParticipantDataLE,
                                                              &me->_parent.guid, &me->_property.parameter, 1)) {
      PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "ParticipantBuiltinTopicData (LE)");
      return 0;
    }
    // The two byte orders of the same data give different hashes, so the hash has to come from the
    // copy that the property selects.
    PRESSampleHash_compute(&state.sampleHash, me->serializedParticipantDataLE.pointer,
                           static_cast<int>(me->serializedParticipantDataLE.length));
  } else {
    PRESSampleHash_compute(&state.sampleHash, me->serializedParticipantDataBE.pointer,
                           static_cast<int>(me->serializedParticipantDataBE.length));
  }
  state.epoch = me->sessionEpoch.load(std::memory_order_relaxed);
  state.nonce = me->sessionNonce;
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return 0);
  // Tested only after the serialization, so the stored copies are refreshed even when signature
  // validation is disabled. Only the call to the plug-in is left out, and that counts as success.
  if (booleanProperty(me, DISABLE_SIGNATURE)) {
    return 1;
  }
  if (!fw->setLocalParticipantTrustedState(me, me->_security.identityHandle, &state)) {
    const MIGRtpsGuidPrefix &p = me->_parent.guid.prefix;
    PRES_logError(SUB, METHOD, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, p.hostId, p.appId, p.instanceId,
                  "set local participant trusted state");
    return 0;
  }
  return 1;
}
