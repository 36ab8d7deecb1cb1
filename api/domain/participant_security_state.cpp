/*
 * Builds the security state a participant and its endpoints need before they are created, by
 * asking the plug-in suite step by step. The participant path gains an identity, permissions and a
 * crypto handle, each resting on the ones before, and gives back its handles and its identity and
 * permissions tokens if a later step fails. The endpoint paths then use the resulting permissions
 * handle: built-in endpoints get fixed attributes by object id, while user endpoints get theirs
 * from access control and must also pass its creation check. Without a suite, an ordinary endpoint
 * succeeds with its attributes untouched.
 */
#include "api/domain/participant_security_state.h"

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_trust_plugins.h"
#include "presentation/participant/remote/secure_builtin_endpoints.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;

// The object kinds of virtual subscriptions, readers, reader groups and topics.
typedef uint32_t MIGRtpsObjectSuffix;
// The four kinds run without a gap from 0x3C to 0x3F, which the range test in isVirtualKind relies
// on; a kind outside that run would need its own test.
constexpr MIGRtpsObjectSuffix MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_SUBSCRIPTION = 0x3C;
constexpr MIGRtpsObjectSuffix MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_CST_READER = 0x3D;
constexpr MIGRtpsObjectSuffix MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_READER_GROUP = 0x3E;
constexpr MIGRtpsObjectSuffix MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_TOPIC = 0x3F;

// Only the lowest octet of the object id decides. For 0x0000013D it is 0x3D, inside the range, so
// the answer is true; for 0x00000107 it is 0x07, so the answer is false.
bool isVirtualKind(MIGRtpsObjectId oid) {
  const MIGRtpsObjectSuffix suffix = oid & 0x000000ff;
  return suffix >= MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_SUBSCRIPTION && suffix <= MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_TOPIC;
}

// What the local participant state obtained so far, given back on failure.
struct Obtained {
  // Tokens are records held by the caller and have no null value to test, so a flag records that
  // one was obtained. Handles need no flag, since null already means absent.
  bool permissionsToken = false;
  bool identityToken = false;
};

}  // namespace

// Each step uses the results of earlier ones, so the order is fixed. participantGuid goes in as a
// candidate and comes out as the identity plug-in's adjusted value. On true, the handles and
// tokens stay with the caller; on false, the three handles are null again.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState(
    DDS_DomainParticipantTrustPlugins *self, DDS_DomainParticipantTrustHandles *handles,
    DDS_DomainParticipantTrustAttributes *attributes, DDS_DomainParticipantTrustTokens *tokens,
    MIGRtpsGuid *participantGuid, DDS_DomainId_t domainId, const DDS_DomainParticipantQos *qos) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_getLocalParticipantSecurityState";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, handles == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, attributes == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participantGuid == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, qos == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, self->trustPlugins == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, tokens == ((void *)0), return DDS_BOOLEAN_FALSE);
  TrustPluginSuite *suite = self->trustPlugins;
  TrustAuthenticationPlugin *authentication = &suite->authentication;
  TrustAccessControlPlugin *accessControl = &suite->access_control;
  TrustInterceptorPlugin *interceptor = &suite->interceptor;
  DDS_SecurityException ex{};
  Obtained obtained;
  // All three are cleared before the first plug-in call because the rollback treats a non-null
  // handle as one obtained here; a leftover value would be returned to the plug-in by mistake.
  handles->cryptoHandle = nullptr;
  handles->identityHandle = nullptr;
  handles->permissionsHandle = nullptr;

  // The one exit for failures after the handles are cleared. It captures by reference, so it sees
  // the exception text and the progress as they stand when it is called. A null operation means
  // that the caller has already logged the cause.
  const auto fail = [&](const char *operation) -> DDS_Boolean {
    if (operation != nullptr) {
      DDS_SecurityException_log(ex.message, METHOD, operation);
    }
    // Give back exactly what was obtained, newest first; a refusal is logged and the rest goes on.
    DDS_SecurityException back{};
    // The flag is tested first, so the plug-in is not asked to take back a token it never gave.
    if (obtained.permissionsToken &&
        !accessControl->return_permissions_token(accessControl, &tokens->permissionsToken, &back)) {
      DDS_SecurityException_log(back.message, METHOD, "return_permissions_token");
    }
    // Cleared before each further call, so that the text of one refusal is not logged against the
    // next operation.
    back = {};
    if (obtained.identityToken && !authentication->return_identity_token(authentication, &tokens->identityToken, &back)) {
      DDS_SecurityException_log(back.message, METHOD, "return_identity_token");
    }
    back = {};
    // The crypto handle was registered from the identity and permissions handles, so it is
    // released while both still exist.
    if (handles->cryptoHandle != nullptr &&
        !interceptor->unregister_participant(interceptor, handles->cryptoHandle, &back)) {
      DDS_SecurityException_log(back.message, METHOD, "unregister_participant");
    }
    // Cleared even when the plug-in refused, so the caller cannot try to release the handle a
    // second time.
    handles->cryptoHandle = nullptr;
    back = {};
    // Has to precede the return of the identity handle, against which these permissions were
    // validated.
    if (handles->permissionsHandle != nullptr &&
        !accessControl->return_permissions_handle(accessControl, handles->permissionsHandle, &back)) {
      DDS_SecurityException_log(back.message, METHOD, "return_permissions_handle");
    }
    handles->permissionsHandle = nullptr;
    back = {};
    if (handles->identityHandle != nullptr &&
        !authentication->return_identity_handle(authentication, handles->identityHandle, &back)) {
      DDS_SecurityException_log(back.message, METHOD, "return_identity_handle");
    }
    handles->identityHandle = nullptr;
    return DDS_BOOLEAN_FALSE;
  };

  // The plug-in works on the octet form of the GUID, so the candidate is converted here and the
  // adjusted key is converted back after validation.
  DDS_GUID_t candidate{};
  PRESOctetGuid_fromRtpsGuid(&candidate, participantGuid);
  DDS_GUID_t adjusted{};
  const DDS_ValidationResult_t validation = authentication->validate_local_identity(
      authentication, &handles->identityHandle, &adjusted, domainId, qos, &candidate, &ex);
  // An OK result with a null handle also counts as failure, since every later step needs the
  // handle. A handle that comes with a non-OK result is given back by the rollback.
  if (validation != DDS_VALIDATION_OK || handles->identityHandle == nullptr) {
    return fail("validate_local_identity returned non-OK validation result or NULL identity handle");
  }
  // Overwrites the caller's GUID with the adjusted one. The rollback does not restore it, so after
  // a later failure the candidate is gone.
  PRESOctetGuid_toRtpsGuid(&adjusted, participantGuid);
  // Each of the three words must be non-zero, not just the prefix as a whole: host 0x0A000001,
  // application 0 and instance 1 is refused because of its middle word.
  if (participantGuid->prefix.hostId == 0 || participantGuid->prefix.appId == 0 ||
      participantGuid->prefix.instanceId == 0) {
    return fail(
        "validate_local_identity is prohibited from outputting an adjusted_participant_key with all zeros between "
        "bytes 0-3, 4-7, or 8-11");
  }
  if (!authentication->get_identity_token(authentication, &tokens->identityToken, handles->identityHandle, &ex)) {
    return fail("get_identity_token returned false");
  }
  // Set only after the call has succeeded, so a token whose retrieval failed is not returned.
  obtained.identityToken = true;
  // This call gives back the handle itself instead of a status, so null is its only sign of
  // failure.
  handles->permissionsHandle =
      accessControl->validate_local_permissions(accessControl, handles->identityHandle, nullptr, &ex);
  if (handles->permissionsHandle == nullptr) {
    return fail("validate_local_permissions returned NULL");
  }
  // Starts zeroed, so a flag the plug-in does not set reads as false.
  DDS_ParticipantTrustAttributes flags{};
  if (!accessControl->get_participant_sec_attributes(accessControl, &flags, handles->permissionsHandle, domainId,
                                                     &ex)) {
    return fail("get_participant_sec_attributes returned false");
  }
  // Copied before the remaining checks have passed, so after a false return the caller must not
  // rely on these attributes.
  attributes->allowUnauthenticatedParticipants = flags.allow_unauthenticated_participants;
  attributes->isAccessProtected = flags.is_access_protected;
  attributes->isRtpsProtected = flags.is_rtps_protected;
  attributes->isDiscoveryProtected = flags.is_discovery_protected;
  attributes->isLivelinessProtected = flags.is_liveliness_protected;
  // Valid permissions are not enough: access control must also allow a participant with this QoS
  // in this domain.
  if (!accessControl->check_create_participant(accessControl, handles->permissionsHandle, domainId, qos, &ex)) {
    return fail("check_create_participant returned false");
  }
  // Stored in the plug-ins object, not among the caller's tokens, so it remains available there
  // after this function returns.
  if (!accessControl->get_permissions_credential_token(accessControl, &self->permissionsCredentialToken,
                                                       handles->permissionsHandle, &ex)) {
    return fail("get_permissions_credential_token returned false");
  }
  if (!accessControl->get_permissions_token(accessControl, &tokens->permissionsToken, handles->permissionsHandle,
                                            &ex)) {
    return fail("get_permissions_token returned false");
  }
  // From here on a failure also returns the permissions token; the two steps left are the crypto
  // registration and the pools.
  obtained.permissionsToken = true;
  // Comes after both validations because it takes both handles; the property policy is passed
  // along from the QoS.
  handles->cryptoHandle = interceptor->register_local_participant(interceptor, handles->identityHandle,
                                                                  handles->permissionsHandle, &qos->property, &ex);
  if (handles->cryptoHandle == nullptr) {
    return fail("register_local_participant returned NULL");
  }
  if (!DDS_DomainParticipantTrustPlugins_initializePools(self, &qos->resource_limits)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_CREATE_s, "permissions checking pools");
    // Null because the pools are not a plug-in operation: there is no exception text, and the
    // error has just been logged. Everything obtained above is still given back.
    return fail(nullptr);
  }
  return DDS_BOOLEAN_TRUE;
}

// Built-in endpoints get their protection from this fixed list, without asking access control. An
// id not listed here is refused, so a new built-in endpoint needs a case of its own.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes(PRESEndpointSecurity *endpointSecurity,
                                                                               MIGRtpsObjectId oid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes";
  DDSLog_precondition(SUB, METHOD, endpointSecurity == ((void *)0), return DDS_BOOLEAN_FALSE);
  switch (oid) {
    case PRES_SERVICE_REQUEST_WRITER_ENTITY_ID:
    case PRES_SERVICE_REQUEST_READER_ENTITY_ID:
    case PRES_STATELESS_MESSAGE_WRITER_ENTITY_ID:
    case PRES_STATELESS_MESSAGE_READER_ENTITY_ID:
      // Succeeds without writing the mask, so the caller must pass it already initialised. The
      // stateless message endpoints have to work unprotected because they carry the handshake,
      // before any keys are agreed.
      return DDS_BOOLEAN_TRUE;
    case PRES_SECURE_SERVICE_REQUEST_WRITER_ENTITY_ID:
    case PRES_SECURE_SERVICE_REQUEST_READER_ENTITY_ID:
    case PRES_VOLATILE_SECURE_MESSAGE_WRITER_ENTITY_ID:
    case PRES_VOLATILE_SECURE_MESSAGE_READER_ENTITY_ID:
      // Assigns the mask outright, so bits set earlier are dropped and submessage protection is
      // the only one left.
      endpointSecurity->endpointSecurityAttributes = DDS_ENDPOINT_SECURITY_SUBMESSAGE_PROTECTED;
      return DDS_BOOLEAN_TRUE;
    default:
      DDSLog_error(SUB, METHOD, &DDS_LOG_META_ENDPOINT_UNKNOWN_x, static_cast<unsigned int>(oid));
      return DDS_BOOLEAN_FALSE;
  }
}

// Folds the plug-in's separate flags into one mask. With read and submessage protection set and
// payload kind 2, the result is READ_PROTECTED, SUBMESSAGE_PROTECTED and PAYLOAD_ENCRYPTED
// together. The mask is built aside and stored whole, so old bits do not survive.
void DDS_EndpointTrustAttributes_toSecAttributes(uint32_t *attributes, const DDS_EndpointTrustAttributes *ddsAttributes) {
  const char *const METHOD = "DDS_EndpointTrustAttributes_toSecAttributes";
  DDSLog_precondition(SUB, METHOD, attributes == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, ddsAttributes == ((void *)0), return);
  uint32_t mask = 0;
  if (ddsAttributes->is_read_protected) mask |= DDS_ENDPOINT_SECURITY_READ_PROTECTED;
  if (ddsAttributes->is_write_protected) mask |= DDS_ENDPOINT_SECURITY_WRITE_PROTECTED;
  if (ddsAttributes->is_discovery_protected) mask |= DDS_ENDPOINT_SECURITY_DISCOVERY_PROTECTED;
  if (ddsAttributes->is_submessage_protected) mask |= DDS_ENDPOINT_SECURITY_SUBMESSAGE_PROTECTED;
  // The two payload bits exclude each other: kind 1 sets only PROTECTED and kind 2 only ENCRYPTED,
  // so a test for payload protection must look at both. Other kinds set neither.
  if (ddsAttributes->payload_protection_kind == 1) {
    mask |= DDS_ENDPOINT_SECURITY_PAYLOAD_PROTECTED;
  } else if (ddsAttributes->payload_protection_kind == 2) {
    mask |= DDS_ENDPOINT_SECURITY_PAYLOAD_ENCRYPTED;
  }
  *attributes = mask;
}

// Asks access control how a topic is protected for one kind of endpoint. The mask is written only
// after the plug-in has answered, so on failure it keeps its former value.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(
    TrustAccessControlPlugin *accessControl, PRESEndpointSecurity *endpointSecurity,
    DDS_PermissionsHandle permissions, const char *topicName, DDS_Long endpointType) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes";
  PRESEndpointSecurity *attributes = endpointSecurity;
  DDSLog_precondition(SUB, METHOD, accessControl == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, attributes == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, permissions == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, topicName == ((void *)0), return DDS_BOOLEAN_FALSE);
  // The plug-in answers separately for readers and writers, so an unknown kind is stopped before
  // it is asked.
  DDSLog_precondition(SUB, METHOD, endpointType == MIG_RTPS_RW_TYPE_UNKNOWN, return DDS_BOOLEAN_FALSE);
  DDS_EndpointTrustAttributes trust{};
  DDS_SecurityException ex{};
  if (!accessControl->get_endpoint_sec_attributes(accessControl, &trust, permissions, topicName, endpointType, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "get_endpoint_sec_attributes");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_EndpointTrustAttributes_toSecAttributes(&attributes->endpointSecurityAttributes, &trust);
  return DDS_BOOLEAN_TRUE;
}

// Decides whether a local writer may be made and with what protection. The order is virtual kinds,
// missing suite, built-in endpoint, then user endpoint, and the first that applies settles the
// result.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState(
    DDS_DomainParticipantTrustPlugins *self, PRESEndpointSecurity *endpointSecurity,
    const PRESParticipantSecurity *participantSecurity, DDS_DomainId_t domainId, const char *topicName,
    const DDS_PartitionQosPolicy *partitionQos, const DDS_DataWriterQos *writerQos, MIGRtpsObjectId oid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_getLocalDataWriterSecurityState";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, endpointSecurity == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participantSecurity == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, topicName == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, partitionQos == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, writerQos == ((void *)0), return DDS_BOOLEAN_FALSE);
  // Tested before the suite, so a virtual kind is refused for a writer whether or not security is
  // loaded. The reader's version accepts such kinds.
  if (isVirtualKind(oid)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s,
                 "(((((MIGRtpsObjectSuffix)((oid) & 0x000000ff))) == MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_SUBSCRIPTION "
                 "|| (((MIGRtpsObjectSuffix)((oid) & 0x000000ff))) == MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_CST_READER "
                 "|| (((MIGRtpsObjectSuffix)((oid) & 0x000000ff))) == MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_READER_GROUP "
                 "|| (((MIGRtpsObjectSuffix)((oid) & 0x000000ff))) == MIG_RTPS_OBJECT_NORMAL_USER_VIRTUAL_TOPIC) ? "
                 "(1) : (0))");
    return DDS_BOOLEAN_FALSE;
  }
  TrustPluginSuite *suite = self->trustPlugins;
  // No suite means nothing to enforce: the writer is allowed and endpointSecurity stays as passed.
  if (suite == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  // Built-in writers leave here, so the topic rules of access control are not applied to them.
  if (writerQos->protocol.meta_entity) {
    if (!DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes(endpointSecurity, oid)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "meta writer security attributes");
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }
  TrustAccessControlPlugin *accessControl = &suite->access_control;
  if (!DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(
          accessControl, endpointSecurity, participantSecurity->permissionsHandle, topicName, MIG_RTPS_RW_TYPE_WRITER)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "writer security attributes");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_SecurityException ex{};
  // The attributes only say how the topic is protected; this call decides whether this participant
  // may write it. When it refuses, the mask is already filled in, so callers must go by the return
  // value.
  if (!accessControl->check_create_datawriter(accessControl, participantSecurity->permissionsHandle, domainId,
                                              topicName, writerQos, partitionQos, nullptr, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "check_create_datawriter");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}

// Same course as for a writer, except that virtual kinds are accepted and tested later, after the
// missing-suite and built-in cases.
DDS_Boolean DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState(
    DDS_DomainParticipantTrustPlugins *self, PRESEndpointSecurity *endpointSecurity,
    const PRESParticipantSecurity *participantSecurity, DDS_DomainId_t domainId, const char *topicName,
    const DDS_PartitionQosPolicy *partitionQos, const DDS_DataReaderQos *readerQos, MIGRtpsObjectId oid) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_getLocalDataReaderSecurityState";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, endpointSecurity == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, participantSecurity == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, topicName == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, partitionQos == ((void *)0), return DDS_BOOLEAN_FALSE);
  DDSLog_precondition(SUB, METHOD, readerQos == ((void *)0), return DDS_BOOLEAN_FALSE);
  TrustPluginSuite *suite = self->trustPlugins;
  if (suite == nullptr) {
    return DDS_BOOLEAN_TRUE;
  }
  // Comes before the virtual-kind test, so a reader marked as built-in is judged by its object id
  // alone and fails if that id is not listed.
  if (readerQos->protocol.meta_entity) {
    if (!DDS_DomainParticipantTrustPlugins_getLocalMetaEndpointSecAttributes(endpointSecurity, oid)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "meta reader security attributes");
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }
  // Virtual readers stand for others' data: access control is not asked about them.
  if (isVirtualKind(oid)) {
    // Returns with the mask untouched, so a virtual reader keeps whatever attributes the caller
    // put there.
    return DDS_BOOLEAN_TRUE;
  }
  TrustAccessControlPlugin *accessControl = &suite->access_control;
  // The permissions handle must not be null, as it is a precondition of this call, so the
  // participant's own security state has to be set up first.
  if (!DDS_DomainParticipantTrustPlugins_getLocalUserEndpointSecAttributes(
          accessControl, endpointSecurity, participantSecurity->permissionsHandle, topicName, MIG_RTPS_RW_TYPE_READER)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "reader security attributes");
    return DDS_BOOLEAN_FALSE;
  }
  DDS_SecurityException ex{};
  // Partitions are passed as well as the topic, so a reader can be refused for its partition QoS
  // even where the topic's attributes were obtained.
  if (!accessControl->check_create_datareader(accessControl, participantSecurity->permissionsHandle, domainId,
                                              topicName, readerQos, partitionQos, nullptr, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "check_create_datareader");
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_BOOLEAN_TRUE;
}
