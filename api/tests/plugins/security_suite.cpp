// A security plug-in suite that the participant's tests load as a library: every operation is
// present (built with KORVANE_TEST_SUITE_INCOMPLETE, three required authentication operations are
// left out), its answers follow the control block the tests reach through
// korvane_test_security_suite_control, and it counts the handles and tokens it hands out until they
// come back. Its create function reads its properties with the middleware's own functions, found
// in the program that loads it. It links no middleware code.
#include <cstdio>
#include <cstring>

#include "api/tests/domain/security_suite_control.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_string.h"
#include "korvane/dds_trust_plugins.h"

using korvane::test::SecuritySuiteControl;

namespace {

SecuritySuiteControl g_control{};

// Distinct non-null handles.
char g_identity, g_permissions, g_crypto, g_handshake, g_secret, g_remoteCrypto;

bool failing(int32_t step, DDS_SecurityException *ex) {
  if (g_control.failStep != step) return false;
  if (ex != nullptr && g_control.failWithMessage) ex->message = "scripted failure";
  return true;
}

bool fillToken(DDS_DataHolder *token, const char *classId) {
  token->class_id = DDS_String_dup(classId);
  return token->class_id != nullptr;
}

DDS_Boolean returnToken(DDS_DataHolder *token, int32_t *outstanding) {
  if (token == nullptr || token->class_id == nullptr) return DDS_BOOLEAN_FALSE;
  DDS_String_free(token->class_id);
  token->class_id = nullptr;
  --*outstanding;
  return DDS_BOOLEAN_TRUE;
}

// Logging.
DDS_Boolean log(TrustLoggingPlugin *, DDS_Long, const char *, const char *, DDS_SecurityException *) { return 1; }
DDS_Boolean setDomainParticipant(TrustLoggingPlugin *, DDS_DomainParticipant *, DDS_SecurityException *) { return 1; }
void deleteLogging(TrustLoggingPlugin *) {}

// Authentication.
DDS_ValidationResult_t validateLocalIdentity(TrustAuthenticationPlugin *, DDS_IdentityHandle *identity,
                                             DDS_GUID_t *adjusted, DDS_DomainId_t, const DDS_DomainParticipantQos *,
                                             const DDS_GUID_t *candidate, DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepValidateLocalIdentity, ex)) return DDS_VALIDATION_FAILED;
  *adjusted = *candidate;
  adjusted->value[0] ^= 0x80;  // the suite's own key: the host octet changes
  if (g_control.failStep == korvane::test::kSuiteStepZeroAdjustedKey) {
    std::memset(adjusted->value + 4, 0, 4);
  }
  *identity = &g_identity;
  ++g_control.identityHandles;
  return DDS_VALIDATION_OK;
}
DDS_Boolean getIdentityToken(TrustAuthenticationPlugin *, DDS_IdentityToken *token, DDS_IdentityHandle,
                             DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetIdentityToken, ex)) return 0;
  if (!fillToken(token, "test:identity")) return 0;
  ++g_control.identityTokens;
  return 1;
}
DDS_Boolean setPermissionsCredentialAndToken(TrustAuthenticationPlugin *, DDS_IdentityHandle,
                                             const DDS_PermissionsCredentialToken *, const DDS_PermissionsToken *,
                                             DDS_SecurityException *) {
  return 1;
}
DDS_ValidationResult_t validateRemoteIdentity(TrustAuthenticationPlugin *, DDS_IdentityHandle *,
                                              DDS_AuthRequestMessageToken *, const DDS_AuthRequestMessageToken *,
                                              DDS_IdentityHandle, const DDS_IdentityToken *, const DDS_GUID_t *,
                                              DDS_SecurityException *) {
  return DDS_VALIDATION_FAILED;
}
DDS_ValidationResult_t beginHandshakeRequest(TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                             DDS_HandshakeMessageToken *, DDS_IdentityHandle, DDS_IdentityHandle,
                                             const DDS_SecurityBuffer *, DDS_SecurityException *) {
  *handshake = &g_handshake;
  return DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
}
DDS_ValidationResult_t beginHandshakeReply(TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                           DDS_HandshakeMessageToken *, const DDS_HandshakeMessageToken *,
                                           DDS_IdentityHandle, DDS_IdentityHandle, const DDS_SecurityBuffer *,
                                           DDS_SecurityException *) {
  *handshake = &g_handshake;
  return DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
}
DDS_ValidationResult_t processHandshake(TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *,
                                        const DDS_HandshakeMessageToken *, DDS_HandshakeHandle,
                                        DDS_SecurityException *) {
  return DDS_VALIDATION_OK;
}
DDS_Boolean returnHandshakeMessageToken(TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *token,
                                        DDS_SecurityException *ex) {
  ++g_control.returnHandshakeTokenCalls;
  if (token != nullptr && token->class_id != nullptr) {
    DDS_String_free(token->class_id);
    token->class_id = nullptr;
  }
  if (g_control.returnHandshakeTokenFails) {
    if (ex != nullptr) ex->message = "handshake token refused";
    return 0;
  }
  return 1;
}
DDS_Boolean getAuthenticatedPeerCredentialToken(TrustAuthenticationPlugin *, DDS_AuthenticatedPeerCredentialToken *,
                                                DDS_HandshakeHandle, DDS_SecurityException *) {
  return 1;
}
DDS_SharedSecretHandle getSharedSecret(TrustAuthenticationPlugin *, DDS_HandshakeHandle, DDS_SecurityException *) {
  return &g_secret;
}
DDS_Boolean returnSharedSecretHandle(TrustAuthenticationPlugin *, DDS_SharedSecretHandle, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean returnAuthenticatedPeerCredentialToken(TrustAuthenticationPlugin *, DDS_AuthenticatedPeerCredentialToken *,
                                                   DDS_SecurityException *) {
  return 1;
}
DDS_Boolean returnIdentityToken(TrustAuthenticationPlugin *, DDS_IdentityToken *token, DDS_SecurityException *) {
  return returnToken(token, &g_control.identityTokens);
}
DDS_Boolean returnHandshakeHandle(TrustAuthenticationPlugin *, DDS_HandshakeHandle, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean returnIdentityHandle(TrustAuthenticationPlugin *, DDS_IdentityHandle handle, DDS_SecurityException *) {
  if (handle != &g_identity) return 0;
  --g_control.identityHandles;
  return 1;
}

// Access control.
DDS_PermissionsHandle validateLocalPermissions(TrustAccessControlPlugin *, DDS_IdentityHandle identity, void *,
                                               DDS_SecurityException *ex) {
  if (identity != &g_identity || failing(korvane::test::kSuiteStepValidateLocalPermissions, ex)) return nullptr;
  ++g_control.permissionsHandles;
  return &g_permissions;
}
DDS_Boolean returnPermissionsHandle(TrustAccessControlPlugin *, DDS_PermissionsHandle handle, DDS_SecurityException *) {
  if (handle != &g_permissions) return 0;
  --g_control.permissionsHandles;
  return 1;
}
DDS_Boolean checkCreateParticipant(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                   const DDS_DomainParticipantQos *, DDS_SecurityException *ex) {
  return !failing(korvane::test::kSuiteStepCheckCreateParticipant, ex);
}
DDS_Boolean getPermissionsToken(TrustAccessControlPlugin *, DDS_PermissionsToken *token, DDS_PermissionsHandle,
                                DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetPermissionsToken, ex)) return 0;
  if (!fillToken(token, "test:permissions")) return 0;
  ++g_control.permissionsTokens;
  return 1;
}
DDS_Boolean getPermissionsCredentialToken(TrustAccessControlPlugin *, DDS_PermissionsCredentialToken *token,
                                          DDS_PermissionsHandle, DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetPermissionsCredentialToken, ex)) return 0;
  if (!fillToken(token, "test:credential")) return 0;
  ++g_control.credentialTokens;
  return 1;
}
DDS_Boolean returnPermissionsToken(TrustAccessControlPlugin *, DDS_PermissionsToken *token, DDS_SecurityException *) {
  return returnToken(token, &g_control.permissionsTokens);
}
DDS_Boolean returnPermissionsCredentialToken(TrustAccessControlPlugin *, DDS_PermissionsCredentialToken *token,
                                             DDS_SecurityException *) {
  // A record whose local state never got a credential token gives back an empty holder.
  if (token == nullptr || token->class_id == nullptr) return 1;
  return returnToken(token, &g_control.credentialTokens);
}
DDS_PermissionsHandle validateRemotePermissions(TrustAccessControlPlugin *, DDS_IdentityHandle, DDS_IdentityHandle,
                                                const DDS_PermissionsToken *, const DDS_AuthenticatedPeerCredentialToken *,
                                                DDS_SecurityException *) {
  return nullptr;
}
DDS_Boolean checkRemoteParticipant(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                   const DDS_ParticipantBuiltinTopicData *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkCreateDatawriter(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                                  const DDS_DataWriterQos *, const DDS_PartitionQosPolicy *, const void *,
                                  DDS_SecurityException *) {
  ++g_control.checkCreateWriterCalls;
  return !g_control.checkCreateEndpointFails;
}
DDS_Boolean checkCreateDatareader(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                                  const DDS_DataReaderQos *, const DDS_PartitionQosPolicy *, const void *,
                                  DDS_SecurityException *) {
  ++g_control.checkCreateReaderCalls;
  return !g_control.checkCreateEndpointFails;
}
DDS_Boolean checkCreateTopic(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                             const DDS_TopicQos *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkRemoteDatawriter(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                  const DDS_PublicationBuiltinTopicData *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkRemoteDatareader(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                  const DDS_SubscriptionBuiltinTopicData *, DDS_Boolean *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkLocalDatawriterMatch(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_PermissionsHandle,
                                      const DDS_PublicationBuiltinTopicData *, const DDS_SubscriptionBuiltinTopicData *,
                                      DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkLocalDatareaderMatch(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_PermissionsHandle,
                                      const DDS_SubscriptionBuiltinTopicData *, const DDS_PublicationBuiltinTopicData *,
                                      DDS_SecurityException *) {
  return 1;
}
DDS_Boolean getParticipantSecAttributes(TrustAccessControlPlugin *, DDS_ParticipantTrustAttributes *attributes,
                                        DDS_PermissionsHandle, DDS_DomainId_t, DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetParticipantSecAttributes, ex)) return 0;
  std::memcpy(attributes, g_control.participantFlags, sizeof g_control.participantFlags);
  return 1;
}
DDS_Boolean getEndpointSecAttributes(TrustAccessControlPlugin *, DDS_EndpointTrustAttributes *attributes,
                                     DDS_PermissionsHandle, const char *, DDS_Long kind, DDS_SecurityException *ex) {
  ++g_control.endpointAttributeCalls;
  g_control.lastEndpointKind = kind;
  if (g_control.getEndpointSecAttributesFails) {
    if (ex != nullptr && g_control.failWithMessage) ex->message = "scripted failure";
    return 0;
  }
  attributes->is_read_protected = g_control.endpointFlags[0];
  attributes->is_write_protected = g_control.endpointFlags[1];
  attributes->is_discovery_protected = g_control.endpointFlags[2];
  attributes->is_submessage_protected = g_control.endpointFlags[3];
  attributes->payload_protection_kind = g_control.payloadProtectionKind;
  return 1;
}

// Interceptor: the handle operations count; the transforms are never reached by these tests.
DDS_ParticipantCryptoHandle registerLocalParticipant(TrustInterceptorPlugin *, DDS_IdentityHandle,
                                                     DDS_PermissionsHandle, const DDS_PropertyQosPolicy *,
                                                     DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepRegisterLocalParticipant, ex)) return nullptr;
  ++g_control.cryptoHandles;
  return &g_crypto;
}
DDS_Boolean unregisterParticipant(TrustInterceptorPlugin *, DDS_ParticipantCryptoHandle handle, DDS_SecurityException *) {
  if (handle != &g_crypto && handle != &g_remoteCrypto) return 0;
  --g_control.cryptoHandles;
  return 1;
}
DDS_ParticipantCryptoHandle registerMatchedRemoteParticipant(TrustInterceptorPlugin *, DDS_ParticipantCryptoHandle,
                                                             DDS_IdentityHandle, DDS_PermissionsHandle,
                                                             DDS_SharedSecretHandle, DDS_SecurityException *) {
  if (!g_control.matchRemoteParticipants) return nullptr;
  ++g_control.cryptoHandles;
  return &g_remoteCrypto;
}
void *registerEndpoint(TrustInterceptorPlugin *, void *, const DDS_PropertyQosPolicy *, DDS_UnsignedLong,
                       DDS_SecurityException *) {
  return nullptr;
}
void *registerMatchedReader(TrustInterceptorPlugin *, void *, void *, void *, DDS_Boolean, DDS_SecurityException *) {
  return nullptr;
}
void *registerMatchedWriter(TrustInterceptorPlugin *, void *, void *, void *, DDS_SecurityException *) { return nullptr; }
DDS_Boolean unregisterEndpoint(TrustInterceptorPlugin *, void *, DDS_SecurityException *) { return 1; }
DDS_Boolean createState(TrustInterceptorPlugin *, DDS_DataHolderSeq *, void *, void *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean setState(TrustInterceptorPlugin *, void *, void *, const DDS_DataHolderSeq *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean setLocalWriterState(TrustInterceptorPlugin *, void *, const DDS_DataHolderSeq *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean returnInterceptorState(TrustInterceptorPlugin *, DDS_DataHolderSeq *, DDS_SecurityException *ex) {
  ++g_control.returnInterceptorStateCalls;
  if (g_control.returnInterceptorStateFails) {
    if (ex != nullptr) ex->message = "interceptor state refused";
    return 0;
  }
  return 1;
}
DDS_Boolean transformOutgoingLocalState(TrustInterceptorPlugin *, DDS_SecurityBuffer *, DDS_DataHolderSeq *,
                                        const DDS_SecurityBuffer *, DDS_SecurityException *) {
  return 0;
}
DDS_Boolean transformIncomingLocalState(TrustInterceptorPlugin *, const DDS_SecurityBuffer *, DDS_DataHolderSeq *,
                                        const DDS_SecurityBuffer *, DDS_SecurityException *) {
  return 0;
}
DDS_Boolean transformOne(TrustInterceptorPlugin *, DDS_SecurityBuffer *, const DDS_SecurityBuffer *, void *,
                         DDS_SecurityException *) {
  return 0;
}
DDS_Boolean transformToMany(TrustInterceptorPlugin *, DDS_SecurityBuffer *, const DDS_SecurityBuffer *, void *,
                            void *const *, DDS_Long, DDS_SecurityException *) {
  return 0;
}
DDS_Boolean preprocess(TrustInterceptorPlugin *, void **, void **, DDS_Long *, const DDS_SecurityBuffer *, void *,
                       void *, DDS_SecurityException *) {
  return 0;
}
DDS_Boolean transformIncoming(TrustInterceptorPlugin *, DDS_SecurityBuffer *, const DDS_SecurityBuffer *, void *,
                              void *, DDS_SecurityException *) {
  return 0;
}
DDS_Long transformedSize(TrustInterceptorPlugin *, DDS_Long plainSize, void *, DDS_SecurityException *) {
  return plainSize;
}

void deleteSuite(TrustPluginSuite *suite) {
  ++g_control.deleteCalls;
  delete suite;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) SecuritySuiteControl *korvane_test_security_suite_control() {
  return &g_control;
}

__attribute__((visibility("default"))) DDS_Long korvane_test_security_suite_create(TrustPluginSuite **out,
                                                                                   const DDS_PropertyQosPolicy *properties) {
  ++g_control.createCalls;
  g_control.propertyCount = DDS_PropertySeq_get_length(const_cast<DDS_PropertySeq *>(&properties->value));
  g_control.propertyFunctionCount = DDS_PropertyQosPolicyHelper_get_number_of_properties(properties);
  auto *policy = const_cast<DDS_PropertyQosPolicy *>(properties);
  const DDS_Property_t *prefix = DDS_PropertyQosPolicyHelper_lookup_property(policy, "prefix");
  std::snprintf(g_control.prefix, sizeof g_control.prefix, "%s", prefix != nullptr ? prefix->value : "");
  const DDS_Property_t *test = DDS_PropertyQosPolicyHelper_lookup_property(policy, "test_value");
  std::snprintf(g_control.testValue, sizeof g_control.testValue, "%s", test != nullptr ? test->value : "");
  if (g_control.createReturnsNull) {
    return 1;
  }
  auto *suite = new TrustPluginSuite{};
  TrustLoggingPlugin &l = suite->logging;
  l.log = &log;
  l.set_domain_participant = &setDomainParticipant;
  l.delete_function = &deleteLogging;

  TrustAuthenticationPlugin &a = suite->authentication;
  a.validate_local_identity = &validateLocalIdentity;
  a.get_identity_token = &getIdentityToken;
  a.set_permissions_credential_and_token = &setPermissionsCredentialAndToken;
  a.validate_remote_identity = &validateRemoteIdentity;
#ifndef KORVANE_TEST_SUITE_INCOMPLETE
  a.begin_handshake_request = &beginHandshakeRequest;
  a.process_handshake = &processHandshake;
  a.return_identity_handle = &returnIdentityHandle;
#else
  (void)&beginHandshakeRequest;
  (void)&processHandshake;
  (void)&returnIdentityHandle;
#endif
  a.begin_handshake_reply = &beginHandshakeReply;
  a.return_handshake_message_token = &returnHandshakeMessageToken;
  a.get_authenticated_peer_credential_token = &getAuthenticatedPeerCredentialToken;
  a.get_shared_secret = &getSharedSecret;
  a.return_sharedsecret_handle = &returnSharedSecretHandle;
  a.return_authenticated_peer_credential_token = &returnAuthenticatedPeerCredentialToken;
  a.return_identity_token = &returnIdentityToken;
  a.return_handshake_handle = &returnHandshakeHandle;
  // The optional operations stay null.

  TrustAccessControlPlugin &c = suite->access_control;
  c.validate_local_permissions = &validateLocalPermissions;
  c.return_permissions_handle = &returnPermissionsHandle;
  c.check_create_participant = &checkCreateParticipant;
  c.get_permissions_token = &getPermissionsToken;
  c.get_permissions_credential_token = &getPermissionsCredentialToken;
  c.return_permissions_token = &returnPermissionsToken;
  c.return_permissions_credential_token = &returnPermissionsCredentialToken;
  c.validate_remote_permissions = &validateRemotePermissions;
  c.check_remote_participant = &checkRemoteParticipant;
  c.check_create_datawriter = &checkCreateDatawriter;
  c.check_create_datareader = &checkCreateDatareader;
  c.check_create_topic = &checkCreateTopic;
  c.check_remote_datawriter = &checkRemoteDatawriter;
  c.check_remote_datareader = &checkRemoteDatareader;
  c.check_local_datawriter_match = &checkLocalDatawriterMatch;
  c.check_local_datareader_match = &checkLocalDatareaderMatch;
  c.get_participant_sec_attributes = &getParticipantSecAttributes;
  c.get_endpoint_sec_attributes = &getEndpointSecAttributes;

  TrustInterceptorPlugin &i = suite->interceptor;
  i.register_local_participant = &registerLocalParticipant;
  i.register_matched_remote_participant = &registerMatchedRemoteParticipant;
  i.register_local_datawriter = &registerEndpoint;
  i.register_matched_remote_datareader = &registerMatchedReader;
  i.register_local_datareader = &registerEndpoint;
  i.register_matched_remote_datawriter = &registerMatchedWriter;
  i.unregister_participant = &unregisterParticipant;
  i.unregister_datawriter = &unregisterEndpoint;
  i.unregister_datareader = &unregisterEndpoint;
  i.create_local_participant_interceptor_state = &createState;
  i.set_remote_participant_interceptor_state = &setState;
  i.create_local_datawriter_interceptor_state = &createState;
  i.set_remote_datawriter_interceptor_state = &setState;
  i.create_local_datareader_interceptor_state = &createState;
  i.set_remote_datareader_interceptor_state = &setState;
  i.set_local_datawriter_interceptor_state = &setLocalWriterState;
  i.return_interceptor_state = &returnInterceptorState;
  i.transform_outgoing_local_datawriter_interceptor_state = &transformOutgoingLocalState;
  i.transform_incoming_local_datawriter_interceptor_state = &transformIncomingLocalState;
  i.transform_outgoing_serialized_data = &transformOne;
  i.transform_outgoing_datawriter_submessage = &transformToMany;
  i.transform_outgoing_datareader_submessage = &transformToMany;
  i.transform_outgoing_rtps_message = &transformToMany;
  i.preprocess_interceptor_submsg = &preprocess;
  i.transform_incoming_rtps_message = &transformIncoming;
  i.transform_incoming_datawriter_submessage = &transformIncoming;
  i.transform_incoming_datareader_submessage = &transformIncoming;
  i.transform_incoming_serialized_data = &transformIncoming;
  i.get_transformed_outgoing_serialized_sample_size = &transformedSize;

  suite->delete_function = &deleteSuite;
  *out = suite;
  return 0;
}

}  // extern "C"
