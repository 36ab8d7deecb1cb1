/*
 * Decides whether a remote participant is admitted and supplies the security handles its endpoints
 * need. A new participant gets an initial state from the authentication plug-in, perhaps after a
 * handshake, and is then authorized, which yields its permissions, shared secret and crypto
 * handle. These live in the primary security record; a renewed authentication is built in a
 * secondary one and later moved over it. Endpoint checks and matching read the primary handles
 * through a lock-avoiding copy and hand them to the plug-in. States are set to a refusal first and
 * raised only on success.
 */
#include "presentation/participant/remote/remote_participant_security.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "containers/buffer_pool.h"
#include "containers/cursor.h"
#include "platform/heap.h"
#include "platform/string_utility.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_security_state.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/participant/remote/remote_participant_table.h"
#include "presentation/pres_log.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/values/property.h"

// The arguments are the three parts of the local prefix, then the three parts of the remote
// prefix, then the text. PRESParticipant_logRemoteSecurity passes them in this order, so each
// message given to it must have this shape.
const QEXLogMessage PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 3, 0x411),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] security: %s\n"};
const QEXLogMessage PRESLog_REMOTE_SECURITY_FUNCTION_FAILURE_xxxxxxs = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 3, 0x412),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x] !security function %s\n"};

// Dereferences me and remote without a test, so callers must have checked both before they log.
void PRESParticipant_logRemoteSecurity(const PRESParticipant *me, uint32_t level, const char *method,
                                       const QEXLogMessage *message, const MIGRtpsGuidPrefix *remote,
                                       const char *text) {
  const MIGRtpsGuidPrefix &l = me->_parent.guid.prefix;
  QEXLog_emit(PRESLog_g_module, PRESLog_SUBMODULE_PARTICIPANT, level, method, message, l.hostId, l.appId,
              l.instanceId, remote->hostId, remote->appId, remote->instanceId, text);
}

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;
constexpr const char *RP = "remoteParticipant";
constexpr const char *AUTHENTICATION = "Authentication";
// Denials are logged with the error level, while letting an unauthenticated participant in is
// logged as a warning.
constexpr int32_t SECURITY_LOG_ERROR = 3;
constexpr int32_t SECURITY_LOG_WARNING = 4;
// Includes the terminating zero, so 127 characters remain. The trust mismatch text has 119 fixed
// characters and the remote id before it reaches the local id, so what matters in a message
// belongs at its start.
constexpr size_t SECURITY_LOG_BUFFER_SIZE = 128;
// Tested in the local endpoint's attributes: when the bit is set, a match with a remote endpoint
// that is not built-in needs the plug-in's consent.
constexpr uint32_t ATTRIBUTE_MATCH_PERMISSION = 0x1;

const QEXLogMessage &SECURITY_STATUS_xxxxxxs = PRESLog_REMOTE_SECURITY_STATUS_xxxxxxs;
const QEXLogMessage &REMOTE_FUNCTION_xxxxxxs = PRESLog_REMOTE_SECURITY_FUNCTION_FAILURE_xxxxxxs;
const QEXLogMessage ENDPOINT_FUNCTION_xxxxxxxs = {
    QEXLog_makeId(M, 3, 0x413),
    "[Local Participant: %x %x %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] !security function %s\n"};
const QEXLogMessage MATCH_FUNCTION_xxxxxxxxs = {
    QEXLog_makeId(M, 3, 0x414),
    "[Local Participant: %x %x %x | Local Endpoint: %x] [Remote Participant: %x %x %x | Remote Endpoint: %x] "
    "!security function %s\n"};
const QEXLogMessage NO_SPACE_FOR_ARRAY_dd = {QEXLog_makeId(M, 3, 0x415),
                                             "no space on heap for array with %d elements of size %d bytes\n"};

const MIGRtpsGuidPrefix &localPrefix(const PRESParticipant *me) { return me->_parent.guid.prefix; }

void logRemote(const PRESParticipant *me, uint32_t level, const char *method, const QEXLogMessage *message,
               const MIGRtpsGuidPrefix &remote, const char *text) {
  PRESParticipant_logRemoteSecurity(me, level, method, message, &remote, text);
}

void logEndpoint(const PRESParticipant *me, const char *method, const MIGRtpsGuid &remote, const char *text) {
  const MIGRtpsGuidPrefix &l = localPrefix(me);
  PRES_logError(SUB, method, &ENDPOINT_FUNCTION_xxxxxxxs, l.hostId, l.appId, l.instanceId, remote.prefix.hostId,
                remote.prefix.appId, remote.prefix.instanceId, remote.objectId, text);
}

void logMatch(const PRESParticipant *me, const char *method, uint32_t localObjectId, const MIGRtpsGuid &remote,
              const char *text) {
  const MIGRtpsGuidPrefix &l = localPrefix(me);
  PRES_logError(SUB, method, &MATCH_FUNCTION_xxxxxxxxs, l.hostId, l.appId, l.instanceId, localObjectId,
                remote.prefix.hostId, remote.prefix.appId, remote.prefix.instanceId, remote.objectId, text);
}

// A denial or an admission for the security logging plug-in, cut to its 128-octet buffer.
template <typename... Args>
void securityLog(PRESParticipant *me, int32_t level, const char *method, const char *format, Args... args) {
  // Without a forwarder or a log function the text is dropped silently; the decision being logged
  // does not depend on it.
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  if (fw == nullptr || fw->log == nullptr) return;
  char text[SECURITY_LOG_BUFFER_SIZE];
  // A longer text is cut to the buffer.
  QEXOsapiUtility_snprintf(text, sizeof text, format, args...);
  fw->log(me, level, AUTHENTICATION, method, text);
}

// Builds the vendor and version data handed to the plug-in from the discovery data. The vendor id
// is split high octet first: 0x0102 becomes 0x01, 0x02.
PRESTrustedParticipantInfo trustedInfoOf(const PRESParticipantParameter &p, const char *method) {
  PRESTrustedParticipantInfo info{};
  info.vendorId[0] = static_cast<uint8_t>(p.vendorId >> 8);
  info.vendorId[1] = static_cast<uint8_t>(p.vendorId & 0xFF);
  info.productVersion = p.productVersion;
  const char *version =
      PRESSequenceProperty_getValue(&p.properties, "dds.participant.trust_plugins.compatibility_mode.version_id");
  // At least five characters are needed because positions 0, 2 and 4 are read below. For "5.3.0"
  // they are '5', '3' and '0', stored as 53, 51 and 48. A shorter or absent value keeps the
  // announced product version.
  if (version != nullptr && std::strlen(version) >= 5) {
    // Wrong separators are only logged; the characters at the three positions are taken all the
    // same.
    if (version[1] != '.' || version[3] != '.') {
      PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, "unexpected format for compatibility_mode version");
    }
    // The characters themselves, as the plug-in expects them ('5', not 5).
    info.productVersion.major = static_cast<int8_t>(version[0]);
    info.productVersion.minor = static_cast<int8_t>(version[2]);
    info.productVersion.release = static_cast<int8_t>(version[4]);
  }
  return info;
}

// The worker's first cursor on "remoteParticipant", on the record of prefix. Null after the
// routine message (the missing record logged with missingLevel).
REDACursor *gotoRemoteParticipant(REDACursorPerWorker *perWorker, bool lock, const MIGRtpsGuidPrefix &prefix,
                                  const char *method, REDAWorker *worker) {
  // On success the caller owns the cursor and must finish it. On null there is nothing to finish,
  // since the cursor was already closed here or never started.
  REDACursor *cursor = PRESParticipantTable_startCursor(perWorker, worker, method, RP, lock);
  if (cursor == nullptr) return nullptr;
  if (!REDACursor_gotoKeyEqual(cursor, nullptr, &prefix)) {
    PRES_logError(SUB, method, &PRESLog_GOTO_KEY_FAILURE_s, RP);
    REDACursor_finish(cursor);
    return nullptr;
  }
  return cursor;
}

// The first fields of the primary security record (node, permissions and shared secret).
struct PrimaryHandles {
  PRESRemoteParticipantInterceptorHandleNode *interceptorHandleNode;
  PRESSecurityHandle permissionsHandle;
  PRESSecurityHandle sharedSecretHandle;
};
// Lets processMatchedRemoteEndpointSecurity fetch all three handles with one copy at offset 0. One
// copy also means that they belong to the same authentication; three separate ones could straddle
// the moment when a secondary record replaces the primary. Reordering the fields of the record
// breaks the build here instead of mixing up handles.
static_assert(offsetof(PRESRemoteParticipantSecurity, interceptorHandleNode) == offsetof(PrimaryHandles,
                                                                                           interceptorHandleNode) &&
                  offsetof(PRESRemoteParticipantSecurity, permissionsHandle) ==
                      offsetof(PrimaryHandles, permissionsHandle) &&
                  offsetof(PRESRemoteParticipantSecurity, sharedSecretHandle) ==
                      offsetof(PrimaryHandles, sharedSecretHandle),
              "the primary record begins with the node, the permissions and the shared secret");

// The services read these handles while they match, holding their remote-endpoint area, which
// ranks above the record's: the record's area cannot be entered then. So the copy is taken without
// it, under the record's modification count, again while a write is going on; only a record that
// stays in a write that long is waited for in its area.
constexpr int PRIMARY_COPY_ATTEMPTS = 1000;

// Copies size octets found at offset within the primary security record into buffer. The cursor
// must already stand on the participant's record, and it stays open for the caller to finish. What
// is copied are pointers and handles, not the objects behind them.
bool copyPrimary(REDACursor *cursor, void *buffer, size_t size, size_t offset, const char *method) {
  // The offset is counted from the start of the whole read-write area, so the position of the
  // security record inside it is added. For the permissions handle, both member offsets are
  // summed.
  const int at = static_cast<int>(offsetof(PRESRemoteParticipantRW, security) + offset);
  for (int attempt = 0; attempt < PRIMARY_COPY_ATTEMPTS; ++attempt) {
    if (REDACursor_copyReadWriteArea(cursor, nullptr, buffer, static_cast<int>(size), at, 1)) return true;
    // Gives the writing thread a chance to finish before the next attempt instead of spinning
    // against it.
    std::this_thread::yield();
  }
  if (!REDACursor_copyReadWriteArea(cursor, nullptr, buffer, static_cast<int>(size), at, 0)) {
    PRES_logError(SUB, method, &PRESLog_COPY_IN_TABLE_FAILURE_s, RP);
    return false;
  }
  return true;
}
}  // namespace

// Derives writer or reader from the low six bits of the object id. The two top bits of the last
// octet are masked off, so built-in and user endpoints map alike: 0xC2 and 0x02 both give 0x02, a
// writer, and 0xC7 gives 0x07, a reader. An id such as 0x1C1 gives 0x01 and is unknown, which the
// callers refuse.
int32_t PRESParticipant_getEndpointType(uint32_t objectId) {
  switch (objectId & 0x3Fu) {
    case 0x02:
    case 0x03:
      return MIG_RTPS_RW_TYPE_WRITER;
    case 0x04:
    case 0x07:
    case 0x3C:
    case 0x3D:
      return MIG_RTPS_RW_TYPE_READER;
    default:
      return MIG_RTPS_RW_TYPE_UNKNOWN;
  }
}

bool PRESParticipant_isBuiltinEndpoint(uint32_t objectId) { return PRESEntity_isBuiltinKind(objectId); }

// Prefers the little-endian form and falls back to the big-endian one without testing it, so the
// result is never null but its pointer member may be. The data stays owned by me.
const PRESParticipantSerializedData *PRESParticipant_getLocalSerializedParticipantData(const PRESParticipant *me) {
  return me->serializedParticipantDataLE.pointer != nullptr ? &me->serializedParticipantDataLE
                                                            : &me->serializedParticipantDataBE;
}

// Applies the decision but does not make it: the caller must already have found that
// unauthenticated participants are allowed. It is reached for a participant without an identity
// token and for one that the plug-in failed to validate.
void PRESParticipant_allowUnauthenticatedRemoteParticipant(PRESParticipant *me, PRESRemoteParticipantSecurity *security,
                                                           const MIGRtpsGuidPrefix *remoteParticipantId) {
  securityLog(me, SECURITY_LOG_WARNING, "PRESParticipant_allowUnauthenticatedRemoteParticipant",
              "allowing unauthenticated participant %x.%x.%x", remoteParticipantId->hostId, remoteParticipantId->appId,
              remoteParticipantId->instanceId);
  security->state = PRES_SECURITY_STATE_UNAUTHENTICATED;
}

// Fills security for a participant found by discovery, or for a renewed authentication when
// primarySecurity is given. The result is returned only through security->state. UNAUTHENTICATED
// and AUTHORIZED admit the participant, HANDSHAKE_IN_PROGRESS leaves the decision to later
// messages, and the other outcomes are refusals. The plug-in result OK passes through
// AUTHENTICATED to authorization within the same call.
void PRESParticipant_getRemoteParticipantInitialSecurityState(
    PRESParticipant *me, PRESRemoteParticipantSecurity *security, const PRESRemoteParticipantSecurity *primarySecurity,
    const REDAWeakReference *remoteParticipantWR, const PRESParticipantParameter *participantParameter,
    const PRESTrustedState *trustedState, const MIGRtpsGuidPrefix *remoteParticipantId,
    const void *receivedAuthRequestMessage, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getRemoteParticipantInitialSecurityState";
  PRES_precondition(SUB, METHOD, security == nullptr, "security == ((void *)0)", return);
  // Set before the remaining checks, so each early return below that does not change the state
  // leaves the participant refused.
  security->state = PRES_SECURITY_STATE_AUTHENTICATION_FAILED;
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, remoteParticipantWR == nullptr, "remoteParticipantWR == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == ((void *)0)", return);
  // Comes before the check of participantParameter, which is therefore not needed when
  // authentication is off.
  if (!PRESParticipant_isAuthenticationEnabled(me)) {
    security->state = PRES_SECURITY_STATE_UNAUTHENTICATED;
    return;
  }
  PRES_precondition(SUB, METHOD, participantParameter == nullptr, "participantParameter == ((void *)0)", return);
  logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &SECURITY_STATUS_xxxxxxs, *remoteParticipantId,
            "getting remote participant initial state");
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, fw->log == nullptr, "log == ((void *)0)", return);
  security->remoteParticipantWR = *remoteParticipantWR;
  const bool isSecondary = primarySecurity != nullptr;
  // A renewed authentication never falls back to unauthenticated, even if new participants may:
  // the participant was already admitted with an identity, and a failed renewal must not lower
  // that.
  const bool allowUnauthenticated = me->_security.allowUnauthenticatedParticipants != 0 && !isSecondary;
  const MIGRtpsGuidPrefix &remote = *remoteParticipantId;

  // Without an identity token there is nothing to validate, so the choice rests on the setting
  // alone. No message sample is taken and no event is posted on this path.
  if (PRESDataHolder_isEmpty(&participantParameter->identityToken)) {
    if (allowUnauthenticated) {
      PRESParticipant_allowUnauthenticatedRemoteParticipant(me, security, remoteParticipantId);
    } else {
      securityLog(me, SECURITY_LOG_ERROR, METHOD, "unauthenticated remote participant %x.%x.%x denied", remote.hostId,
                  remote.appId, remote.instanceId);
    }
    return;
  }
  // The sample is taken before the plug-in is asked because the plug-in receives it as the
  // handshake message. If none is available, the state stays AUTHENTICATION_FAILED.
  security->handshakeMessage =
      PRESSecurityChannel_getSample(me->_securityState.channel.load(std::memory_order_acquire), 1, nullptr);
  if (security->handshakeMessage == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "handshake message sample");
    return;
  }
  // Posted before the plug-in call, so a failure here returns while no identity or handshake
  // handle exists yet. The event is told whether an unauthenticated fallback is allowed and
  // whether this is the secondary record.
  if (!PRESParticipant_postCheckAuthenticationTimeoutEvent(me, remoteParticipantWR, allowUnauthenticated ? 1 : 0,
                                                           isSecondary ? 1 : 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_CREATION_FAILURE_s, "authentication timeout event");
    security->state = PRES_SECURITY_STATE_AUTHENTICATION_FAILED;
    return;
  }
  const PRESTrustedParticipantInfo info = trustedInfoOf(*participantParameter, METHOD);
  // Passes the addresses of the identity handle, the handshake handle and the request message in
  // security. Which of them are set afterwards decides below what is sent to the peer.
  const int32_t result = fw->getPreAuthenticatedRemoteParticipantSecurityState(
      me, &security->identityHandle, &security->handshakeHandle, &security->authRequestMessage,
      security->handshakeMessage, receivedAuthRequestMessage, me->_security.identityHandle,
      &participantParameter->identityToken, remoteParticipantId, PRESParticipant_getLocalSerializedParticipantData(me), &info);
  security->latestValidationResult = result;
  const MIGRtpsGuid destination = {remote, PRES_PARTICIPANT_ENTITY_ID};
  switch (result) {
    case PRES_VALIDATION_OK:
      security->state = PRES_SECURITY_STATE_AUTHENTICATED;
      break;
    // Returns instead of breaking, since authorization needs a validated identity. The state is
    // then UNAUTHENTICATED if the fallback is allowed, and AUTHENTICATION_FAILED if not.
    case PRES_VALIDATION_FAILED:
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "get pre-authenticated remote participant security state");
      if (allowUnauthenticated) PRESParticipant_allowUnauthenticatedRemoteParticipant(me, security, remoteParticipantId);
      return;
    case PRES_VALIDATION_PENDING_HANDSHAKE_MESSAGE:
    // Shares the sending code with the pending case: this side is done, but its last message still
    // has to reach the peer.
    case PRES_VALIDATION_OK_FINAL_MESSAGE:
      if (security->handshakeHandle != nullptr) {
        // This side leads the handshake: its message repeats until the peer answers.
        security->resendHandshake = 1;
        // If the event cannot be posted, the call returns before the state is raised, so a
        // handshake whose message was never queued is not reported as in progress.
        if (!PRESParticipant_writeOrChangeWriteEvent(me, 1, &destination, remoteParticipantWR, nullptr,
                                                     security->handshakeMessage, isSecondary ? 1 : 0, 1, 0, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "send auth message");
          return;
        }
        logRemote(me, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &SECURITY_STATUS_xxxxxxs, remote,
                  "posted auth_handshake periodic event");
      } else if (result == PRES_VALIDATION_OK_FINAL_MESSAGE) {
        PRES_precondition(SUB, METHOD, true, "security->latestValidationResult == PRES_VALIDATION_OK_FINAL_MESSAGE",
                          return);
      }
      // Nothing more is expected from the peer here, so the code goes straight on to
      // authorization. A pending result instead stays in progress and returns without authorizing.
      if (result == PRES_VALIDATION_OK_FINAL_MESSAGE) {
        security->state = PRES_SECURITY_STATE_AUTHENTICATED;
        break;
      }
      security->state = PRES_SECURITY_STATE_HANDSHAKE_IN_PROGRESS;
      // Only a first authentication sends a request message; a renewal goes on with its handshake
      // message alone.
      if (!isSecondary && security->authRequestMessage != nullptr) {
        if (!PRESParticipant_writeOrChangeWriteEvent(me, 2, &destination, remoteParticipantWR, nullptr,
                                                     security->authRequestMessage, 0, 1, 0, worker)) {
          PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "start auth.request");
          return;
        }
        logRemote(me, QEXLog_LEVEL_STATUS_LOCAL, METHOD, &SECURITY_STATUS_xxxxxxs, remote,
                  "posted auth_request periodic event");
      }
      return;
    // An unknown result is treated as a refusal: the state is still AUTHENTICATION_FAILED from the
    // start.
    default:
      PRES_logError(SUB, METHOD, &QEX_LOG_ANY_s, "unexpected validation result");
      return;
  }
  // Reached only with a validated identity. The call replaces AUTHENTICATED with AUTHORIZED or
  // with the reason for refusal, so AUTHENTICATED is not what the caller sees.
  PRESParticipant_authorizeRemoteParticipant(me, security, participantParameter, trustedState, remoteParticipantId);
  if (security->state != PRES_SECURITY_STATE_AUTHORIZED) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "authorize remote participant");
  }
}

// Compares the trusted state from the handshake with the one from discovery, then asks the plug-in
// for permissions, shared secret and crypto handle. It works on the handles already in security,
// so authentication must come first. AUTHORIZED is set on the last line only, after everything the
// participant needs is stored.
void PRESParticipant_authorizeRemoteParticipant(PRESParticipant *me, PRESRemoteParticipantSecurity *security,
                                                const PRESParticipantParameter *participantParameter,
                                                const PRESTrustedState *trustedState,
                                                const MIGRtpsGuidPrefix *remoteParticipantId) {
  constexpr const char *METHOD = "PRESParticipant_authorizeRemoteParticipant";
  PRES_precondition(SUB, METHOD, security == nullptr, "security == ((void *)0)", return);
  // A pessimistic start: a null argument, a real mismatch and a missing buffer all leave this
  // state. Only the plug-in's denial sets NOT_AUTHORIZED.
  security->state = PRES_SECURITY_STATE_TRUST_MISMATCH;
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == ((void *)0)", return);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return);
  PRES_precondition(SUB, METHOD, fw->log == nullptr, "log == ((void *)0)", return);
  const MIGRtpsGuidPrefix &remote = *remoteParticipantId;
  const MIGRtpsGuidPrefix &local = localPrefix(me);
  // With discovery sample signatures disabled the comparison is skipped and trustedState is not
  // used.
  if (!PRESParticipant_isParticipantDiscoverySampleSignatureDisabled(me) &&
      !fw->verifyRemoteParticipantTrustedState(me, security->identityHandle, security->handshakeHandle,
                                               trustedState)) {
    securityLog(me, SECURITY_LOG_ERROR, METHOD,
                "authenticated trusted state remote participant %x.%x.%x does not match the one received through "
                "discovery by local participant %x.%x.%x, removing participant...",
                remote.hostId, remote.appId, remote.instanceId, local.hostId, local.appId, local.instanceId);
    return;
  }
  PRESSecurityHandle interceptorHandle = nullptr;
  if (!fw->getAuthenticatedRemoteParticipantSecurityState(
          me, &security->permissionsHandle, &security->sharedSecretHandle, &interceptorHandle,
          &security->cryptoTokensMessage, security->handshakeHandle, security->identityHandle,
          me->_security.permissionsHandle, participantParameter, me->_security.identityHandle,
          me->_security.localInterceptorHandle, &me->_security, 0, remoteParticipantId)) {
    securityLog(me, SECURITY_LOG_ERROR, METHOD, "unauthorized remote participant %x.%x.%x denied by local participant %x.%x.%x",
                remote.hostId, remote.appId, remote.instanceId, local.hostId, local.appId, local.instanceId);
    security->state = PRES_SECURITY_STATE_NOT_AUTHORIZED;
    return;
  }
  // A null handle is no failure: the participant is authorized without a node, and code that later
  // reads the node must expect null.
  if (interceptorHandle != nullptr) {
    // A pool that was not created is handled like one that has no buffer left.
    void *buffer = me->_securityState.interceptorHandlePool == nullptr
                       ? nullptr
                       : REDAFastBufferPool_getBuffer(me->_securityState.interceptorHandlePool);
    if (buffer == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_GET_BUFFER_FAILURE_s, "remoteParticipantInterceptorHandle");
      // Nothing would keep the crypto plug-in's registration: give it back now.
      if (fw->unregisterParticipant == nullptr || !fw->unregisterParticipant(me, interceptorHandle)) {
        PRES_logError(SUB, METHOD, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, local.hostId, local.appId,
                      local.instanceId, "unregister participant");
      }
      return;
    }
    // Constructed in place in a pool buffer, so the node must go back to that pool and never be
    // deleted.
    auto *node = new (buffer) PRESRemoteParticipantInterceptorHandleNode{};
    REDAInlineListNode_init(&node->node);
    node->handle = interceptorHandle;
    node->released.store(0, std::memory_order_relaxed);
    // The node is filled in completely before it is linked. From here on the list and the security
    // record refer to the same node, so it must not be released while either still uses it.
    REDAInlineList_addNodeToBackEA(&me->_securityState.remoteInterceptorHandleList, &node->node);
    security->interceptorHandleNode = node;
  }
  security->state = PRES_SECURITY_STATE_AUTHORIZED;
}

// Finishes the admission of a participant whose record already exists: for a renewal it swaps the
// security records, then for both cases informs the channels, sends crypto tokens if asked, and
// calls the listener. A failing step returns 0 and does not undo the earlier ones.
// localParticipantId is used only for the last error message.
int PRESParticipant_onAfterExistingRemoteParticipantAuthorized(
    PRESParticipant *me, const MIGRtpsGuidPrefix *localParticipantId, const MIGRtpsGuidPrefix *remoteParticipantId,
    const REDAWeakReference *remoteParticipantWR, const PRESParticipantParameter *participantParameter,
    int sendCryptoTokens, int isSecondary, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_onAfterExistingRemoteParticipantAuthorized";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localParticipantId == nullptr, "localParticipantId == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantId == nullptr, "remoteParticipantId == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteParticipantWR == nullptr, "remoteParticipantWR == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, participantParameter == nullptr, "participantParameter == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const MIGRtpsGuidPrefix &remote = *remoteParticipantId;
  if (isSecondary) {
    logRemote(me, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &SECURITY_STATUS_xxxxxxs, remote,
              "removing remote participant's endpoints");
    // The remote endpoints were matched with handles of the old authentication, so they are
    // dropped before that record is finalized below. The pattern carries the participant's prefix
    // and object id 0.
    const MIGRtpsGuid pattern = {remote, 0};
    if (!PRESParticipant_removeRemoteEndpointsFromServices(me, &pattern, 0, worker)) {
      PRES_logError(SUB, METHOD, &PRESLog_REMOVE_RECORD_FAILURE_s, RP);
      return 0;
    }
    REDACursor *cursor =
        PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
    if (cursor == nullptr) return 0;
    bool swapped = false;
    // A record that has gone in the meantime is logged as a status, not as an error, yet the call
    // still returns 0 because there is nothing left to swap.
    if (!REDACursor_gotoWeakReference(cursor, nullptr, remoteParticipantWR)) {
      QEXLog_emit(PRESLog_g_module, SUB, QEXLog_LEVEL_STATUS_REMOTE, METHOD, &PRESLog_GOTO_WR_FAILURE_s, RP);
    } else if (auto *rw = static_cast<PRESRemoteParticipantRW *>(REDACursor_modifyReadWriteArea(cursor, nullptr));
               rw == nullptr) {
      PRES_logError(SUB, METHOD, &PRESLog_MODIFY_FAILURE_s, RP);
    } else {
      // The renewed authentication takes the place of the one that admitted the participant.
      PRESParticipant_finalizeRemoteParticipantSecurity(me, &rw->security);
      // The old primary had to be finalized first, as this assignment overwrites the only copy of
      // its handles held in the record.
      rw->security = rw->secondarySecurity;
      // The handles now belong to the primary. Clearing the secondary keeps them from being
      // finalized twice and marks it as empty for the next renewal.
      std::memset(static_cast<void *>(&rw->secondarySecurity), 0, sizeof rw->secondarySecurity);
      REDACursor_finishReadWriteArea(cursor);
      swapped = true;
    }
    REDACursor_finish(cursor);
    // The cursor is finished on both outcomes before this test, so leaving here holds nothing.
    if (!swapped) return 0;
  }
  // Held by a unique_ptr, so each return below frees it, and allocated without exceptions, so lack
  // of memory becomes an ordinary failure.
  std::unique_ptr<PRESRemoteParticipantProperty> property(new (std::nothrow) PRESRemoteParticipantProperty());
  if (property == nullptr) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocate remote participant property");
    return 0;
  }
  PRESRemoteParticipantProperty_initialize(property.get());
  property->parameter = *participantParameter;
  if (!PRESParticipant_assertRemoteParticipantToBuiltinChannels(me, nullptr, remoteParticipantId, property.get(),
                                                                nullptr, 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "assert remote participant to builtin channels");
    return 0;
  }
  const MIGRtpsGuid guid = {remote, PRES_PARTICIPANT_ENTITY_ID};
  // Posts the token event for the participant entity without a message sample. When
  // sendCryptoTokens is 0 the step is skipped and counts as done.
  if (sendCryptoTokens &&
      !PRESParticipant_writeOrChangeWriteEvent(me, 3, &guid, remoteParticipantWR, nullptr, nullptr, 0, 0, 0, worker)) {
    PRES_logError(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "send participant crypto tokens");
    return 0;
  }
  PRESLocalParticipantConfigListener *listener = me->localParticipantConfigListener.load(std::memory_order_acquire);
  // The listener can refuse: a zero result makes the whole call fail, though the channels already
  // know the participant. No listener counts as consent.
  if (listener != nullptr &&
      !listener->onAfterRemoteParticipantAuthenticated(listener, &guid, participantParameter, worker)) {
    const MIGRtpsGuidPrefix &l = *localParticipantId;
    PRES_logError(SUB, METHOD, &REMOTE_FUNCTION_xxxxxxs, l.hostId, l.appId, l.instanceId, remote.hostId,
                  remote.appId, remote.instanceId, "onAfterRemoteParticipantAuthenticated");
    return 0;
  }
  return 1;
}

// Returns 1 with a null node when the participant has no record, and 0 only when an argument, the
// cursor or the copy fails. Callers must therefore test the node as well as the result. The node
// is borrowed from the security record and is not the caller's to release.
int PRESParticipant_getRemoteParticipantInterceptorHandleNodePt(PRESParticipant *me,
                                                                PRESRemoteParticipantInterceptorHandleNode **node,
                                                                const MIGRtpsGuidPrefix *remoteParticipantId,
                                                                REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getRemoteParticipantInterceptorHandleNodePt";
  PRES_precondition(SUB, METHOD, me == nullptr || node == nullptr || remoteParticipantId == nullptr || worker == nullptr,
                    "me == ((void *)0) || node == ((void *)0) || remoteParticipantId == ((void *)0) || worker == "
                    "((void *)0)",
                    return 0);
  *node = nullptr;
  REDACursor *cursor = PRESParticipantTable_startCursor(me->remoteParticipantCursorPerWorker, worker, METHOD, RP, false);
  if (cursor == nullptr) return 0;
  int ok = 1;
  if (REDACursor_gotoKeyEqual(cursor, nullptr, remoteParticipantId)) {
    ok = copyPrimary(cursor, node, sizeof *node, offsetof(PRESRemoteParticipantSecurity, interceptorHandleNode), METHOD)
             ? 1
             : 0;
  }
  REDACursor_finish(cursor);
  return ok;
}

// Asks the plug-in whether a remote writer or reader is permitted under its participant's
// permissions. Endpoints are accepted without asking when authentication is off or the endpoint is
// built-in. An unknown participant or a failed copy refuses the endpoint.
int PRESParticipant_checkRemoteEndpoint(PRESParticipant *me, const MIGRtpsGuid *remoteEndpointGuid,
                                        const void *remoteEndpointProperty, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_checkRemoteEndpoint";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteEndpointGuid == nullptr, "remoteEndpointGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteEndpointProperty == nullptr, "remoteEndpointProperty == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const int32_t endpointType = PRESParticipant_getEndpointType(remoteEndpointGuid->objectId);
  PRES_precondition(SUB, METHOD, endpointType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "(endpointType != MIG_RTPS_RW_TYPE_WRITER) && (endpointType != MIG_RTPS_RW_TYPE_READER)", return 0);
  if (!PRESParticipant_isAuthenticationEnabled(me) || PRESParticipant_isBuiltinEndpoint(remoteEndpointGuid->objectId)) {
    return 1;
  }
  // Stays in use when the endpoint carries the local participant's own prefix, since that
  // participant has no need of a lookup among the remote ones.
  PRESSecurityHandle permissions = me->_security.permissionsHandle;
  if (!MIGRtpsGuidPrefix_equals(remoteEndpointGuid->prefix, localPrefix(me))) {
    REDACursor *cursor =
        gotoRemoteParticipant(me->remoteParticipantCursorPerWorker, false, remoteEndpointGuid->prefix, METHOD, worker);
    if (cursor == nullptr) return 0;
    const bool copied = copyPrimary(cursor, &permissions, sizeof permissions,
                                    offsetof(PRESRemoteParticipantSecurity, permissionsHandle), METHOD);
    // Finished before the plug-in is called, which works on the copied handle alone.
    REDACursor_finish(cursor);
    if (!copied) return 0;
  }
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return 0);
  if (endpointType == MIG_RTPS_RW_TYPE_WRITER) {
    // The property is untyped, and its real type is inferred from the object id. A caller that
    // passes a reader's property with a writer's id would have it read as the wrong structure.
    const auto *writer = static_cast<const PRESPsRemoteWriterProperty *>(remoteEndpointProperty);
    if (!fw->checkRemoteDataWriter(me, permissions, remoteEndpointGuid, &writer->parameter)) {
      logEndpoint(me, METHOD, *remoteEndpointGuid, "check remote datawriter");
      return 0;
    }
  } else {
    const auto *reader = static_cast<const PRESPsRemoteReaderProperty *>(remoteEndpointProperty);
    if (!fw->checkRemoteDataReader(me, permissions, remoteEndpointGuid, &reader->parameter)) {
      logEndpoint(me, METHOD, *remoteEndpointGuid, "check remote datareader");
      return 0;
    }
  }
  return 1;
}

// Obtains the attributes of an endpoint under the local permissions. With authentication off the
// mask is 0, meaning no protection is asked for, and the forwarder is not needed. On failure the
// mask must not be used.
int PRESParticipant_getEndpointSecAttributes(PRESParticipant *me, uint32_t *attributeMask,
                                             const MIGRtpsGuid *endpointGuid, const char *topicName,
                                             REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_getEndpointSecAttributes";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, attributeMask == nullptr, "attributeMask == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, endpointGuid == nullptr, "endpointGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const int32_t endpointType = PRESParticipant_getEndpointType(endpointGuid->objectId);
  PRES_precondition(SUB, METHOD, endpointType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "(endpointType != MIG_RTPS_RW_TYPE_WRITER) && (endpointType != MIG_RTPS_RW_TYPE_READER)", return 0);
  if (!PRESParticipant_isAuthenticationEnabled(me)) {
    *attributeMask = 0;
    return 1;
  }
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  PRES_precondition(SUB, METHOD, fw == nullptr, "securityForwarder == ((void *)0)", return 0);
  if (!fw->getEndpointAttributes(me, attributeMask, me->_security.permissionsHandle, endpointGuid, topicName,
                                 endpointType)) {
    logEndpoint(me, METHOD, *endpointGuid, "get endpoint attributes");
    return 0;
  }
  return 1;
}

// Prepares the crypto handles of one match between a local and a remote endpoint. It gathers the
// remote participant's handles, checks the match permission, registers the remote endpoint with
// the plug-in, and writes the resulting handles into one node per session. state may already hold
// a registration from an earlier call; that one is reused and survives a failure of this call.
int PRESParticipant_processMatchedRemoteEndpointSecurity(PRESParticipant *me, PRESInterceptorHandleState *state,
                                                         uint32_t localEndpointObjectId,
                                                         const MIGRtpsGuid *remoteEndpointGuid,
                                                         const PRESLocalEndpointSecurity *localEndpointSecurity,
                                                         int remoteProtected, int32_t sessionCount, REDAWorker *worker) {
  constexpr const char *METHOD = "PRESParticipant_processMatchedRemoteEndpointSecurity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, state == nullptr, "interceptorHandleState == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, remoteEndpointGuid == nullptr, "remoteEndpointGuid == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, localEndpointSecurity == nullptr, "localEndpointSecurity == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, worker == nullptr, "worker == ((void *)0)", return 0);
  const int32_t remoteType = PRESParticipant_getEndpointType(remoteEndpointGuid->objectId);
  PRES_precondition(SUB, METHOD, remoteType == MIG_RTPS_RW_TYPE_UNKNOWN,
                    "(remoteEndpointType != MIG_RTPS_RW_TYPE_WRITER) && (remoteEndpointType != MIG_RTPS_RW_TYPE_READER)",
                    return 0);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  // Without a security forwarder there is nothing to register, so the match goes on and state is
  // left as it was.
  if (fw == nullptr) return 1;

  // The remote side: the local participant's own handles for its own endpoints.
  PRESRemoteParticipantInterceptorHandleNode localNode{};
  PrimaryHandles remote{};
  if (MIGRtpsGuidPrefix_equals(remoteEndpointGuid->prefix, localPrefix(me))) {
    // localNode lives on the stack and is only a carrier for the handle. This is sound because the
    // code below copies the handle out of it and never stores the node's address in state.
    localNode.handle = me->_security.localInterceptorHandle;
    // No shared secret exists between the participant and itself, so that handle is null for a
    // local match.
    remote = {&localNode, me->_security.permissionsHandle, nullptr};
  } else {
    // Uses the worker's second cursor on the table, kept apart from the first one that the other
    // lookups here use.
    REDACursor *cursor =
        gotoRemoteParticipant(me->remoteParticipantCursorPerWorker2, true, remoteEndpointGuid->prefix, METHOD, worker);
    if (cursor == nullptr) return 0;
    const bool copied = copyPrimary(cursor, &remote, sizeof remote, 0, METHOD);
    REDACursor_finish(cursor);
    if (!copied) return 0;
  }

  // One node array of the match for every session, each node with the receiver's handle.
  const auto fillNodes = [&](MIGInterceptorHandleNode **array, MIGInterceptorHandleNode *preallocated,
                             const char *name, PRESSecurityHandle receiver) {
    // Also checks that sessionCount lies between 1 and the maximum, so the loop below runs only
    // with a valid count and an existing array.
    if (!PRESInterceptorHandleState_assertNodeArray(array, sessionCount, preallocated)) {
      PRES_logError(SUB, METHOD, &PRESLog_ASSERT_FAILURE_s, name);
      return false;
    }
    for (int32_t i = 0; i < sessionCount; ++i) (*array)[i].cryptoHandle = receiver;
    return true;
  };
  bool registeredHere = false;
  // The steps sit in a lambda so that each failure returns to one place, where a registration made
  // by this call is undone.
  const bool ok = [&] {
    if ((localEndpointSecurity->attributes.endpointSecurityAttributes & ATTRIBUTE_MATCH_PERMISSION) != 0 &&
        !PRESParticipant_isBuiltinEndpoint(remoteEndpointGuid->objectId)) {
      // A null handle is refused here with its own message rather than handed to the plug-in.
      if (remote.permissionsHandle == nullptr) {
        logMatch(me, METHOD, localEndpointObjectId, *remoteEndpointGuid,
                 "missing remote participant permissions handle for check_local_endpoint_match");
        return false;
      }
      if (!fw->checkMatchPermissions(me, me->_security.permissionsHandle, remote.permissionsHandle, remoteType)) {
        logMatch(me, METHOD, localEndpointObjectId, *remoteEndpointGuid, "check local endpoint match failed");
        return false;
      }
    }
    // Registration is needed when either side is protected, so localCryptoHandle can be null here
    // if only the remote side is. A handle already in state skips the block, which keeps a
    // repeated match from registering twice.
    if ((localEndpointSecurity->localCryptoHandle != nullptr || remoteProtected) &&
        state->remoteEndpointHandle == nullptr) {
      if (remote.interceptorHandleNode == nullptr || remote.interceptorHandleNode->handle == nullptr) {
        logMatch(me, METHOD, localEndpointObjectId, *remoteEndpointGuid,
                 "missing remote participant interceptor handle for register_matched_remote_endpoint");
        return false;
      }
      state->remoteEndpointHandle =
          fw->registerMatchedRemoteEndpoint(me, localEndpointSecurity->localCryptoHandle,
                                            remote.interceptorHandleNode->handle, remote.sharedSecretHandle, remoteType);
      if (state->remoteEndpointHandle == nullptr) {
        logMatch(me, METHOD, localEndpointObjectId, *remoteEndpointGuid, "register matched remote endpoint");
        return false;
      }
      // Set right after the registration and before the node arrays, because filling those can
      // still fail and must then trigger the release.
      registeredHere = true;
      if (!fillNodes(&state->matchedEndpointNodes, state->matchedEndpointNodeArray, "matchedEndpointNodes",
                     state->remoteEndpointHandle) ||
          !fillNodes(&state->directedEndpointNodes, state->directedEndpointNodeArray, "directedEndpointNodes",
                     state->remoteEndpointHandle)) {
        return false;
      }
    }
    // Runs even when no endpoint was registered, since the participant's handle does not depend on
    // endpoint protection. Without a node the arrays are left alone and the match still succeeds.
    if (remote.interceptorHandleNode != nullptr &&
        (!fillNodes(&state->matchedParticipantNodes, state->matchedParticipantNodeArray, "matchedParticipantNodes",
                    remote.interceptorHandleNode->handle) ||
         !fillNodes(&state->directedParticipantNodes, state->directedParticipantNodeArray, "directedParticipantNodes",
                    remote.interceptorHandleNode->handle))) {
      return false;
    }
    return true;
  }();
  // Undoes only what this call registered. The release function is chosen by the remote endpoint's
  // type, matching the type given at registration, and the handle is cleared so that a later call
  // can register again.
  if (!ok && registeredHere) {
    const auto release = remoteType == MIG_RTPS_RW_TYPE_WRITER ? fw->unregisterDataWriter : fw->unregisterDataReader;
    if (release != nullptr) release(me, state->remoteEndpointHandle);
    state->remoteEndpointHandle = nullptr;
  }
  return ok ? 1 : 0;
}

// Makes sure that *arrayOut points to an array and allocates only for large counts. An array
// already set is kept, so repeated matches do not allocate again. The nodes are not filled here;
// fillNodes does that.
int PRESInterceptorHandleState_assertNodeArray(MIGInterceptorHandleNode **arrayOut, int32_t sessionCount,
                                               MIGInterceptorHandleNode *preallocatedArray) {
  constexpr const char *METHOD = "PRESInterceptorHandleState_assertNodeArray";
  PRES_precondition(SUB, METHOD, arrayOut == nullptr, "arrayOut == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, preallocatedArray == nullptr, "preallocatedArray == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, sessionCount < 1, "sessionCount < 1", return 0);
  // Session counts come from the remote endpoint's announcement: never more than a match holds.
  PRES_precondition(SUB, METHOD, sessionCount > PRES_MAX_MATCH_SESSION_COUNT,
                    "sessionCount > PRES_MAX_MATCH_SESSION_COUNT", return 0);
  if (*arrayOut != nullptr) return 1;
  // A count equal to the limit still fits the preallocated array, and one more goes to the heap.
  // Whoever releases the array can tell them apart by comparing it with preallocatedArray, which
  // must never be freed on its own.
  if (sessionCount <= PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT) {
    *arrayOut = preallocatedArray;
    return 1;
  }
  size_t bytes = 0;
  MIGInterceptorHandleNode *array = nullptr;
  // The size is checked for overflow before anything is allocated; the product itself is not used
  // further. On either failure *arrayOut stays null.
  if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(sessionCount), sizeof(MIGInterceptorHandleNode), &bytes) ||
      QEXOsapiHeap_allocateArray(&array, static_cast<size_t>(sessionCount), "struct MIGInterceptorHandleNode") ==
          nullptr) {
    PRES_logError(SUB, METHOD, &NO_SPACE_FOR_ARRAY_dd, sessionCount, static_cast<int>(sizeof(MIGInterceptorHandleNode)));
    return 0;
  }
  *arrayOut = array;
  return 1;
}
