#include "presentation/participant/participant_security.h"

#include "containers/buffer_pool.h"
#include "presentation/pres_log.h"

namespace {
constexpr uint32_t M = QEXLog_MODULE_PRES;
constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

void logSecurityFailure(const PRESParticipant *me, const char *method, const char *what) {
  const MIGRtpsGuidPrefix &p = me->_parent.guid.prefix;
  PRES_logError(SUB, method, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, p.hostId, p.appId, p.instanceId, what);
}

// Gives a held channel sample back; a failure is logged with the item's text.
bool returnSample(PRESParticipant *me, const char *method, PRESSecurityChannelSample *sample, int32_t serviceId,
                  const char *what) {
  if (PRESSecurityChannel_returnSample(me->_securityState.channel.load(std::memory_order_acquire), sample,
                                       serviceId, nullptr)) {
    return true;
  }
  PRES_logError(SUB, method, &QEX_LOG_ANY_FAILURE_s, what);
  return false;
}

// A forwarder handle release; a missing forwarder counts as a failure of the release.
bool returnHandle(PRESParticipant *me, const char *method, int (*fn)(PRESParticipant *, PRESSecurityHandle),
                  PRESSecurityHandle handle, const char *what) {
  if (fn != nullptr && fn(me, handle)) {
    return true;
  }
  logSecurityFailure(me, method, what);
  return false;
}
}  // namespace

const QEXLogMessage PRESLog_SECURITY_FUNCTION_FAILURE_xxxs = {
    QEXLog_makeId(M, 2, 0x001), "[Local Participant: %x %x %x] !security function %s\n"};

int PRESParticipant_copyRemoteParticipantSecurity(PRESParticipant *me, PRESRemoteParticipantSecurity *dst,
                                                  const PRESRemoteParticipantSecurity *src) {
  constexpr const char *METHOD = "PRESParticipant_copyRemoteParticipantSecurity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, dst == nullptr, "dst == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, src == nullptr, "src == ((void *)0)", return 0);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  bool ok = true;
  if (dst->cryptoTokensMessage != nullptr && src->cryptoTokensMessage == nullptr) {
    ok &= returnSample(me, METHOD, dst->cryptoTokensMessage, 3, "return crypto token message");
  }
  if (dst->interceptorHandleNode != nullptr && dst->interceptorHandleNode->handle != nullptr &&
      src->interceptorHandleNode == nullptr) {
    if (!PRESParticipant_destroyRemoteParticipantInterceptorHandle(me, dst->interceptorHandleNode)) {
      logSecurityFailure(me, METHOD, "destroy remote participant interceptor handle");
      ok = false;
    }
  }
  if (dst->permissionsHandle != nullptr && src->permissionsHandle == nullptr) {
    ok &= returnHandle(me, METHOD, fw != nullptr ? fw->returnPermissionsHandle : nullptr, dst->permissionsHandle,
                       "return permissions handle");
  }
  if (dst->sharedSecretHandle != nullptr && src->sharedSecretHandle == nullptr) {
    ok &= returnHandle(me, METHOD, fw != nullptr ? fw->returnSharedSecretHandle : nullptr, dst->sharedSecretHandle,
                       "return shared secret handle");
  }
  if (dst->authRequestMessage != nullptr && src->authRequestMessage == nullptr) {
    ok &= returnSample(me, METHOD, dst->authRequestMessage, 2, "return auth request message");
  }
  if (dst->handshakeMessage != nullptr && src->handshakeMessage == nullptr) {
    ok &= returnSample(me, METHOD, dst->handshakeMessage, 1, "return handshake message");
  }
  if (dst->handshakeHandle != nullptr && src->handshakeHandle == nullptr) {
    ok &= returnHandle(me, METHOD, fw != nullptr ? fw->returnHandshakeHandle : nullptr, dst->handshakeHandle,
                       "return handshake handle");
  }
  if (dst->identityHandle != nullptr && src->identityHandle == nullptr) {
    ok &= returnHandle(me, METHOD, fw != nullptr ? fw->returnIdentityHandle : nullptr, dst->identityHandle,
                       "return identity handle");
  }
  *dst = *src;
  return ok ? 1 : 0;
}

int PRESParticipant_finalizeRemoteParticipantSecurity(PRESParticipant *me, PRESRemoteParticipantSecurity *security) {
  constexpr const char *METHOD = "PRESParticipant_finalizeRemoteParticipantSecurity";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, security == nullptr, "security == ((void *)0)", return 0);
  return PRESParticipant_copyRemoteParticipantSecurity(me, security, &PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT);
}

int PRESParticipant_destroyRemoteParticipantInterceptorHandle(PRESParticipant *me,
                                                              PRESRemoteParticipantInterceptorHandleNode *node) {
  constexpr const char *METHOD = "PRESParticipant_destroyRemoteParticipantInterceptorHandle";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, me->_security.forwarder == nullptr, "me->_security.forwarder == ((void *)0)",
                    return 0);
  PRES_precondition(SUB, METHOD, node == nullptr, "node == ((void *)0)", return 0);
  // The record side and the service side each release once; whichever comes first only marks.
  if (node->released.exchange(1, std::memory_order_acq_rel) == 0) {
    return 1;
  }
  const bool inList = node->node.inlineList == &me->_securityState.remoteInterceptorHandleList;
  if (inList) {
    REDAInlineList_removeNodeEA(&me->_securityState.remoteInterceptorHandleList, &node->node);
  }
  const auto unregister = me->_security.forwarder->unregisterParticipant;
  if (unregister == nullptr || !unregister(me, node->handle)) {
    logSecurityFailure(me, METHOD, "unregister participant");
    return 0;
  }
  if (inList && me->_securityState.interceptorHandlePool != nullptr) {
    REDAFastBufferPool_returnBuffer(me->_securityState.interceptorHandlePool, node);
  }
  return 1;
}

int PRESParticipant_releaseLocalSecurity(PRESParticipant *me) {
  constexpr const char *METHOD = "PRESParticipant_delete";
  PRES_precondition(SUB, METHOD, me == nullptr, "me == ((void *)0)", return 0);
  const PRESSecurityForwarder *fw = me->_security.forwarder;
  if (fw != nullptr) {
    if (fw->returnPermissionsToken == nullptr ||
        !fw->returnPermissionsToken(me, &me->_property.parameter.permissionsToken)) {
      logSecurityFailure(me, METHOD, "return permissions token");
    }
    if (fw->returnIdentityToken == nullptr || !fw->returnIdentityToken(me, &me->_property.parameter.identityToken)) {
      logSecurityFailure(me, METHOD, "return identity token");
    }
  }
  // The local handles, as a security record whose interceptor node is already marked released.
  PRESRemoteParticipantInterceptorHandleNode localNode{};
  localNode.handle = me->_security.localInterceptorHandle;
  localNode.released = 1;
  PRESRemoteParticipantSecurity local = PRES_REMOTE_PARTICIPANT_SECURITY_DEFAULT;
  local.interceptorHandleNode = localNode.handle != nullptr ? &localNode : nullptr;
  local.permissionsHandle = me->_security.permissionsHandle;
  local.identityHandle = me->_security.identityHandle;
  PRESParticipant_finalizeRemoteParticipantSecurity(me, &local);
  me->_security.localInterceptorHandle = nullptr;
  me->_security.permissionsHandle = nullptr;
  me->_security.identityHandle = nullptr;
  if (fw == nullptr) {
    return 1;
  }
  REDAInlineList &list = me->_securityState.remoteInterceptorHandleList;
  while (list._size > 0) {
    auto *node = reinterpret_cast<PRESRemoteParticipantInterceptorHandleNode *>(REDAInlineList_getFirst(&list));
    if (node == nullptr) {
      PRES_logError(SUB, METHOD, &QEX_LOG_GET_FAILURE_s, "first remote interceptor handle node");
      return 0;
    }
    if (!PRESParticipant_destroyRemoteParticipantInterceptorHandle(me, node)) {
      logSecurityFailure(me, METHOD, "destroy remote participant interceptor handle");
    }
  }
  if (me->_securityState.interceptorHandlePool != nullptr) {
    REDAFastBufferPool_delete(me->_securityState.interceptorHandlePool);
    me->_securityState.interceptorHandlePool = nullptr;
  }
  return 1;
}

int PRESParticipant_checkSecurityForwarder(const PRESParticipantSecurity *security, const char *method) {
  PRES_precondition(SUB, method, security == nullptr, "security == ((void *)0)", return 0);
  const PRESSecurityForwarder *f = security->forwarder;
  PRES_precondition(SUB, method, f == nullptr, "securityForwarder == ((void *)0)", return 0);
#define PRES_CHECK_SLOT(slot) \
  {f->slot != nullptr, "securityForwarder->" #slot " == ((void *)0)"}
  const struct {
    bool present;
    const char *text;
  } slots[] = {
      PRES_CHECK_SLOT(returnIdentityHandle),
      PRES_CHECK_SLOT(returnIdentityToken),
      PRES_CHECK_SLOT(returnPermissionsHandle),
      PRES_CHECK_SLOT(returnPermissionsToken),
      PRES_CHECK_SLOT(unregisterParticipant),
      PRES_CHECK_SLOT(log),
      PRES_CHECK_SLOT(getPreAuthenticatedRemoteParticipantSecurityState),
      PRES_CHECK_SLOT(returnHandshakeHandle),
      PRES_CHECK_SLOT(getAuthenticatedRemoteParticipantSecurityState),
      PRES_CHECK_SLOT(returnSharedSecretHandle),
      PRES_CHECK_SLOT(setLocalParticipantTrustedState),
      PRES_CHECK_SLOT(verifyRemoteParticipantTrustedState),
      PRES_CHECK_SLOT(getMaxPrivateSignatureSize),
      PRES_CHECK_SLOT(privateSign),
      PRES_CHECK_SLOT(verifyPrivateSignature),
      PRES_CHECK_SLOT(getEndpointAttributes),
      PRES_CHECK_SLOT(unregisterDataReader),
      PRES_CHECK_SLOT(unregisterDataWriter),
      PRES_CHECK_SLOT(checkRemoteDataReader),
      PRES_CHECK_SLOT(checkRemoteDataWriter),
      PRES_CHECK_SLOT(registerLocalDataReader),
      PRES_CHECK_SLOT(registerLocalDataWriter),
      PRES_CHECK_SLOT(registerMatchedRemoteEndpoint),
      PRES_CHECK_SLOT(checkMatchPermissions),
      PRES_CHECK_SLOT(setRemoteParticipantInterceptorState),
      PRES_CHECK_SLOT(assertLocalEndpointInterceptorState),
      PRES_CHECK_SLOT(transformOutgoingDataWriterSubmessage),
      PRES_CHECK_SLOT(transformOutgoingDataReaderSubmessage),
      PRES_CHECK_SLOT(transformOutgoingRtpsMessage),
      PRES_CHECK_SLOT(transformIncomingRtpsMessage),
      PRES_CHECK_SLOT(preprocessInterceptorSubmsg),
      PRES_CHECK_SLOT(transformIncomingDataWriterSubmessage),
      PRES_CHECK_SLOT(transformIncomingDataReaderSubmessage),
      PRES_CHECK_SLOT(getTransformedOutgoingSerializedSampleSize),
      PRES_CHECK_SLOT(transformOutgoingSerializedData),
      PRES_CHECK_SLOT(transformIncomingSerializedData),
      PRES_CHECK_SLOT(setLocalDataWriterInterceptorState),
      PRES_CHECK_SLOT(transformOutgoingLocalDataWriterInterceptorState),
      PRES_CHECK_SLOT(transformIncomingLocalDataWriterInterceptorState),
  };
#undef PRES_CHECK_SLOT
  for (const auto &slot : slots) {
    PRES_precondition(SUB, method, !slot.present, slot.text, return 0);
  }
  return 1;
}
