// The control block of the test security suite (api/tests/plugins/security_suite.cpp), shared by
// the suite library and the tests that load it: what the next calls answer, and what the suite
// has handed out and been given back. The library exports it as korvane_test_security_suite_control.
#pragma once

#include <cstdint>

namespace korvane::test {

// The operations of the local participant state that a test can make fail, in call order.
enum SecuritySuiteStep : int32_t {
  kSuiteStepNone = 0,
  kSuiteStepValidateLocalIdentity,   // answers DDS_VALIDATION_FAILED
  kSuiteStepZeroAdjustedKey,         // answers OK with an adjusted key whose application word is 0
  kSuiteStepGetIdentityToken,
  kSuiteStepValidateLocalPermissions,
  kSuiteStepGetParticipantSecAttributes,
  kSuiteStepCheckCreateParticipant,
  kSuiteStepGetPermissionsCredentialToken,
  kSuiteStepGetPermissionsToken,
  kSuiteStepRegisterLocalParticipant,
  kSuiteStepCount
};

struct SecuritySuiteControl {
  // Script.
  int32_t failStep;              // a SecuritySuiteStep that fails, or none
  int32_t failWithMessage;       // a failing step also sets the exception's message "scripted failure"
  int32_t createReturnsNull;     // the create function leaves the suite null
  int32_t returnHandshakeTokenFails;
  int32_t returnInterceptorStateFails;
  int32_t getEndpointSecAttributesFails;
  int32_t checkCreateEndpointFails;
  uint8_t endpointFlags[4];      // get_endpoint_sec_attributes' four flags
  int32_t payloadProtectionKind;
  uint8_t participantFlags[5];   // get_participant_sec_attributes' five flags
  int32_t matchRemoteParticipants;  // register_matched_remote_participant answers a crypto handle
  char tokenMarker[64];          // the nonce the identity tokens carry
  int32_t refusePayloads;        // the next so many incoming payloads are refused

  // What was seen.
  int32_t createCalls;
  int32_t deleteCalls;
  int32_t propertyCount;         // properties the create function received
  char prefix[128];              // the value of its "prefix" property
  char testValue[128];           // the value of its "test_value" property, "" when none
  int32_t propertyFunctionCount; // what the middleware's own property count function answered
  int32_t identityHandles;       // handed out and not yet given back, per kind
  int32_t permissionsHandles;
  int32_t cryptoHandles;
  int32_t identityTokens;
  int32_t permissionsTokens;
  int32_t credentialTokens;
  int32_t endpointAttributeCalls;
  int32_t lastEndpointKind;
  int32_t checkCreateWriterCalls;
  int32_t checkCreateReaderCalls;
  int32_t returnHandshakeTokenCalls;
  int32_t returnInterceptorStateCalls;
  int32_t validateRemoteIdentityCalls;
  int32_t refusedIdentities;     // remote identities validate_remote_identity refused
  int32_t handshakes;            // handshake handles not yet given back
  int32_t authenticated;         // handshakes that ended with success, on either side
  int32_t deniedEndpoints;       // remote endpoints refused for their topic
  int32_t payloadsEncoded;       // payloads of "SecureLots" transformed on the way out and in
  int32_t payloadsDecoded;
  int32_t messagesEncoded;       // RTPS messages protected and unprotected by the suite
  int32_t messagesDecoded;
  int32_t messagesRefused;       // protected messages whose form or INFO_SRC was refused
  int32_t cryptoTokensMade;      // participant crypto tokens made and received
  int32_t cryptoTokensReceived;
};

typedef SecuritySuiteControl *(*SecuritySuiteControlFunction)();

// The suite counts on the middleware's threads while a test reads: counters are read and changed
// atomically.
inline int32_t seen(const int32_t &counter) { return __atomic_load_n(&counter, __ATOMIC_ACQUIRE); }
inline void bump(int32_t &counter, int32_t by = 1) { __atomic_fetch_add(&counter, by, __ATOMIC_ACQ_REL); }
inline void store(int32_t &field, int32_t value) { __atomic_store_n(&field, value, __ATOMIC_RELEASE); }

}  // namespace korvane::test
