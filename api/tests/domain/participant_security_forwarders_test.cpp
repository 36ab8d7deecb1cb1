// The security forwarders over a counting suite: one table of slots, each answered by an
// operation that counts its calls and answers as scripted, over a presentation participant and a
// function-interface participant that hold only what the forwarders read (the user object, the
// GUID, the security record, the suite and the channel's pools).
#include "api/domain/participant_security_forwarders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "api/domain/participant_security_channel.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/tests/api_log_capture.h"
#include "containers/buffer_pool.h"
#include "containers/inline_list.h"
#include "korvane/dds_string.h"
#include "presentation/driver/writer_history_driver.h"
#include "rtps/generator.h"

namespace {

using korvane::test::ApiLogCapture;

// What the suite was asked and how it answers.
struct Counting {
  // Keyed by the suite's field name, such as "private_sign". Looking up a name that was never
  // called inserts a zero entry, which leaves total() unchanged, so tests may ask for absent calls
  // freely.
  std::map<std::string, int> calls;
  // Governs the operations that return hit()'s result. The validation operations and the
  // credential and secret getters are steered by their own fields below, so setting this to false
  // does not make them fail.
  bool answer = true;
  // Null means a refusal that leaves the exception's message untouched. The pointer is handed over
  // without a copy, so it has to outlive the call; the tests use string literals.
  const char *exceptionText = nullptr;
  DDS_Long category = 2;
  DDS_Long maxSignature = 64;
  // One answer shared by validate_remote_identity, begin_handshake_reply and process_handshake.
  // begin_handshake_request ignores it and answers OK, so a test can ask for a pending request in
  // the first step and still have the second one succeed.
  DDS_Long validation = DDS_VALIDATION_OK;
  bool leaveHandshakeNull = false;
  bool giveCredential = true;
  bool giveSecret = true;
  bool giveTokens = true;
  std::string logCategory;
  std::string logMessage;
  // Starts at a non-null value that no test passes, so finding nullptr here later proves that the
  // operation ran and was given a null handle.
  void *lastLocalHandle = reinterpret_cast<void *>(1);
  // Starts at -1 so that a recorded count of zero receivers can be told from an operation that
  // never ran.
  DDS_Long receiverCount = -1;
  std::string plain;

  // Counts before it answers, so refused calls are counted too: one success followed by two
  // refusals leaves 3. The exception is written only on a refusal, and only when a text is
  // scripted; without one the caller has nothing but the false result to report.
  DDS_Boolean hit(const char *name, DDS_SecurityException *ex) {
    ++calls[name];
    if (!answer) {
      if (exceptionText != nullptr) ex->message = exceptionText;
      return DDS_BOOLEAN_FALSE;
    }
    return DDS_BOOLEAN_TRUE;
  }
  // Sums the calls over all names. A test that expects 1 for its own operation and also 1 here has
  // shown that no other counted operation ran.
  int total() const {
    int n = 0;
    for (const auto &c : calls) n += c.second;
    return n;
  }
};
// The suite's slots are plain function pointers, so the lambdas put in them cannot capture
// anything and reach their counters through this pointer. Participants sets it when built and
// clears it when destroyed, so two of them must not be alive together: the later would take over
// the counts and its end would leave the earlier with null.
Counting *g = nullptr;
// Its address serves as every opaque handle: identity, handshake, secret, permissions and
// interceptor. Nothing here reads the character itself, and a test recognises a handle by
// comparing addresses.
char g_handle;

// A token's class id, replacing (and freeing) whatever it held.
void setClass(DDS_DataHolder *token, const char *classId) {
  DDS_String_free(token->class_id);
  token->class_id = DDS_String_dup(classId);
}

// Picks the last argument of a call, which is where the suite's operations take their exception.
// For arguments (plugin, handle, ex) the pack size is 3 and element 2 is ex. That lets one generic
// lambda serve slots of different signatures.
template <typename... A>
DDS_SecurityException *last(A... a) {
  return std::get<sizeof...(A) - 1>(std::make_tuple(a...));
}

// Assigning the generic lambda to the field deduces its parameters from the field's function
// pointer type, so no signature is repeated here. The field name is turned into the string that
// keys the count, which is why the tests look calls up by field name. The macro needs a variable
// named suite in scope.
#define BOOL_OP(plugin, field) \
  suite.plugin.field = [](auto... a) -> DDS_Boolean { return g->hit(#field, last(a...)); }
// The same for operations that return a handle: the address of g_handle on success, null when the
// script refuses.
#define HANDLE_OP(plugin, field) \
  suite.plugin.field = [](auto... a) -> void * { return g->hit(#field, last(a...)) ? &g_handle : nullptr; }

// Owns the two participants, the suite, the counters and both pools for the length of one test or
// one table row. The participants point at the suite inside this object, so it must not be copied
// or moved after construction.
struct Participants {
  // Zeroed memory, not constructed objects: whatever the constructor does not set reads as null or
  // zero. Some tests rely on this, for instance those in which a conversion fails because no
  // discovery-sample pool was set.
  PRESParticipant *pres = static_cast<PRESParticipant *>(std::calloc(1, sizeof(PRESParticipant)));
  DDS_DomainParticipant *dds = static_cast<DDS_DomainParticipant *>(std::calloc(1, sizeof(DDS_DomainParticipant)));
  // Value-initialised, so a slot the constructor leaves alone is null. The tests of optional
  // operations depend on private_sign, the verify checks and get_max_private_signature_size being
  // absent until they assign them.
  TrustPluginSuite suite{};
  REDAFastBufferPool *messages;
  REDAFastBufferPool *holders;
  Counting counting;
  const PRESSecurityForwarder *fw = DDS_DomainParticipantTrustPlugins_get_security_forwarderI();

  Participants() {
    g = &counting;
    pres->_parent.guid = MIGRtpsGuid{{0x0A0B0C0D, 0x01020304, 0x05060708}, 0x000001C1};
    pres->_parent.userObject = dds;
    // The local identity. The signature size operation installed by a later test compares its
    // argument with this address to prove that the forwarder passes the participant's own handle.
    pres->_security.identityHandle = &g_handle;
    const REDAFastBufferPoolProperty property = {{2, -1, -1}, 1, 0, 0};
    messages = REDAFastBufferPool_new(sizeof(DDS_ParticipantGenericMessage), alignof(DDS_ParticipantGenericMessage),
                                      &property);
    holders = REDAFastBufferPool_new(sizeof(DDS_DataHolder), alignof(DDS_DataHolder), &property);
    // The tests also pass this member's address, cast to the generic message pool type, when they
    // take samples from the pool and give them back. Those samples and the forwarders' own
    // therefore come from the same messages pool, which the destructor checks.
    dds->_trustPluginsChannel = {pres, messages, holders, nullptr};
    // The forwarders find the suite through this pointer. Setting it to null in a test gives a
    // participant without a suite, while the suite object itself stays alive.
    dds->_trustPlugins.trustPlugins = &suite;

    // Written out in full because it records its arguments. Both texts are copied into strings, so
    // the test can compare them after the call has returned, when the forwarder's own buffer may
    // be gone.
    suite.logging.log = [](TrustLoggingPlugin *, DDS_Long, const char *message, const char *category,
                           DDS_SecurityException *ex) -> DDS_Boolean {
      g->logMessage = message;
      g->logCategory = category;
      return g->hit("log", ex);
    };
    HANDLE_OP(interceptor, register_local_datawriter);
    HANDLE_OP(interceptor, register_local_datareader);
    HANDLE_OP(interceptor, register_matched_remote_datawriter);
    HANDLE_OP(interceptor, register_matched_remote_datareader);
    HANDLE_OP(interceptor, register_matched_remote_participant);
    BOOL_OP(interceptor, unregister_participant);
    BOOL_OP(interceptor, unregister_datawriter);
    BOOL_OP(interceptor, unregister_datareader);
    BOOL_OP(interceptor, set_remote_participant_interceptor_state);
    // Not made with the macro, because the local handle has to be recorded: this operation is
    // expected to be reached even with a null one.
    suite.interceptor.set_remote_datawriter_interceptor_state = [](TrustInterceptorPlugin *, void *local, void *,
                                                                   const DDS_DataHolderSeq *,
                                                                   DDS_SecurityException *ex) -> DDS_Boolean {
      g->lastLocalHandle = local;
      return g->hit("set_remote_datawriter_interceptor_state", ex);
    };
    BOOL_OP(interceptor, set_remote_datareader_interceptor_state);
    BOOL_OP(interceptor, set_local_datawriter_interceptor_state);
    BOOL_OP(interceptor, transform_outgoing_local_datawriter_interceptor_state);
    BOOL_OP(interceptor, transform_incoming_local_datawriter_interceptor_state);
    BOOL_OP(interceptor, transform_outgoing_serialized_data);
    // Records the plain data by its length, not up to a terminator, and the receiver count, so a
    // test can see how the forwarder joined its buffers and counted its list.
    suite.interceptor.transform_outgoing_datawriter_submessage =
        [](TrustInterceptorPlugin *, DDS_SecurityBuffer *, const DDS_SecurityBuffer *plain, void *, void *const *,
           DDS_Long count, DDS_SecurityException *ex) -> DDS_Boolean {
      g->plain.assign(plain->pointer, static_cast<size_t>(plain->length));
      g->receiverCount = count;
      return g->hit("transform_outgoing_datawriter_submessage", ex);
    };
    BOOL_OP(interceptor, transform_outgoing_datareader_submessage);
    BOOL_OP(interceptor, transform_outgoing_rtps_message);
    BOOL_OP(interceptor, transform_incoming_rtps_message);
    BOOL_OP(interceptor, transform_incoming_datawriter_submessage);
    BOOL_OP(interceptor, transform_incoming_datareader_submessage);
    BOOL_OP(interceptor, transform_incoming_serialized_data);
    // Writes the category before it answers, so a refused call has also written one. This lets a
    // test show that the forwarder does not pass on a category from a call that failed.
    suite.interceptor.preprocess_interceptor_submsg = [](TrustInterceptorPlugin *, void **, void **, DDS_Long *category,
                                                         const DDS_SecurityBuffer *, void *, void *,
                                                         DDS_SecurityException *ex) -> DDS_Boolean {
      *category = g->category;
      return g->hit("preprocess_interceptor_submsg", ex);
    };
    suite.interceptor.create_local_datawriter_interceptor_state =
        [](TrustInterceptorPlugin *, DDS_DataHolderSeq *tokens, void *, void *, DDS_SecurityException *ex)
        -> DDS_Boolean {
      // The tokens are made before the answer is decided, so a scripted refusal still leaves one
      // token in the sequence. The text is the token's own class id and is separate from the
      // message's class id, which the forwarder sets.
      if (DDS_DataHolderSeq_ensure_length(tokens, 1, 1)) {
        setClass(DDS_DataHolderSeq_get_reference(tokens, 0), "writer tokens");
      }
      return g->hit("create_local_datawriter_interceptor_state", ex);
    };
    suite.interceptor.create_local_datareader_interceptor_state =
        [](TrustInterceptorPlugin *, DDS_DataHolderSeq *tokens, void *, void *, DDS_SecurityException *ex)
        -> DDS_Boolean {
      if (DDS_DataHolderSeq_ensure_length(tokens, 1, 1)) {
        setClass(DDS_DataHolderSeq_get_reference(tokens, 0), "reader tokens");
      }
      return g->hit("create_local_datareader_interceptor_state", ex);
    };

    // Shortens the longhand assignments below. The macros spell out suite.authentication through
    // their plugin argument and do not use this name.
    TrustAuthenticationPlugin &a = suite.authentication;
    BOOL_OP(authentication, return_identity_handle);
    BOOL_OP(authentication, return_identity_token);
    BOOL_OP(authentication, return_handshake_handle);
    BOOL_OP(authentication, return_sharedsecret_handle);
    a.validate_remote_identity = [](TrustAuthenticationPlugin *, DDS_IdentityHandle *remote, DDS_AuthRequestMessageToken *,
                                    const DDS_AuthRequestMessageToken *, DDS_IdentityHandle, const DDS_IdentityToken *,
                                    const DDS_GUID_t *, DDS_SecurityException *ex) -> DDS_ValidationResult_t {
      // The result of hit() is dropped on purpose: the call is counted, and the validation field
      // alone decides the answer. The remote handle is written whatever that answer is, a failure
      // included.
      g->hit("validate_remote_identity", ex);
      *remote = &g_handle;
      return g->validation;
    };
    // Answers OK even when it leaves the handshake handle null, which is the combination the
    // forwarder has to turn into a failure.
    a.begin_handshake_request = [](TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                   DDS_HandshakeMessageToken *, DDS_IdentityHandle, DDS_IdentityHandle,
                                   const DDS_SecurityBuffer *, DDS_SecurityException *ex) -> DDS_ValidationResult_t {
      g->hit("begin_handshake_request", ex);
      *handshake = g->leaveHandshakeNull ? nullptr : &g_handle;
      return DDS_VALIDATION_OK;
    };
    a.return_handshake_message_token = [](TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *token,
                                          DDS_SecurityException *) -> DDS_Boolean {
      DDS_String_free(token->class_id);
      // Cleared after the free so that later cleanup of the same token does not free the string
      // twice.
      token->class_id = nullptr;
      return DDS_BOOLEAN_TRUE;
    };
    a.get_authenticated_peer_credential_token = [](TrustAuthenticationPlugin *,
                                                   DDS_AuthenticatedPeerCredentialToken *token, DDS_HandshakeHandle,
                                                   DDS_SecurityException *ex) -> DDS_Boolean {
      // Counted directly and not through hit(), so giveCredential decides the outcome
      // independently of answer. No exception text is written when it is withheld.
      ++g->calls["get_authenticated_peer_credential_token"];
      if (!g->giveCredential) return DDS_BOOLEAN_FALSE;
      setClass(token, "credential");
      (void)ex;
      return DDS_BOOLEAN_TRUE;
    };
    a.return_authenticated_peer_credential_token = [](TrustAuthenticationPlugin *,
                                                      DDS_AuthenticatedPeerCredentialToken *token,
                                                      DDS_SecurityException *ex) -> DDS_Boolean {
      // Counterpart of the getter above: it frees the class id that setClass stored there. The
      // count shows whether a forwarder gave the credential back on each way out, early failures
      // included.
      DDS_String_free(token->class_id);
      token->class_id = nullptr;
      return g->hit("return_authenticated_peer_credential_token", ex);
    };
    a.get_shared_secret = [](TrustAuthenticationPlugin *, DDS_HandshakeHandle,
                             DDS_SecurityException *) -> DDS_SharedSecretHandle {
      // A null return is the only sign of failure here, since the exception is left untouched. The
      // forwarder has to judge by the handle.
      ++g->calls["get_shared_secret"];
      return g->giveSecret ? &g_handle : nullptr;
    };
    a.begin_handshake_reply = [](TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                 DDS_HandshakeMessageToken *out, const DDS_HandshakeMessageToken *,
                                 DDS_IdentityHandle, DDS_IdentityHandle, const DDS_SecurityBuffer *,
                                 DDS_SecurityException *ex) -> DDS_ValidationResult_t {
      g->hit("begin_handshake_reply", ex);
      // The reply token is filled in before the handle and the result are decided, so the outgoing
      // message has its token even when the handle stays null.
      setClass(out, "reply");
      *handshake = g->leaveHandshakeNull ? nullptr : &g_handle;
      return g->validation;
    };
    a.process_handshake = [](TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *, const DDS_HandshakeMessageToken *,
                             DDS_HandshakeHandle, DDS_SecurityException *ex) -> DDS_ValidationResult_t {
      g->hit("process_handshake", ex);
      return g->validation;
    };
    suite.access_control.validate_remote_permissions =
        [](TrustAccessControlPlugin *, DDS_IdentityHandle, DDS_IdentityHandle, const DDS_PermissionsToken *,
           const DDS_AuthenticatedPeerCredentialToken *, DDS_SecurityException *ex) -> DDS_PermissionsHandle {
      return g->hit("validate_remote_permissions", ex) ? &g_handle : nullptr;
    };
    BOOL_OP(access_control, check_remote_participant);
    suite.interceptor.create_local_participant_interceptor_state =
        [](TrustInterceptorPlugin *, DDS_DataHolderSeq *tokens, void *, void *, DDS_SecurityException *ex)
        -> DDS_Boolean {
      // With giveTokens off the operation still reports success but leaves the sequence as it was.
      // Success without tokens is a case of its own, which the forwarder must not answer with an
      // empty message.
      if (g->giveTokens && DDS_DataHolderSeq_ensure_length(tokens, 1, 1)) {
        setClass(DDS_DataHolderSeq_get_reference(tokens, 0), "participant tokens");
      }
      return g->hit("create_local_participant_interceptor_state", ex);
    };
    BOOL_OP(interceptor, return_interceptor_state);
    BOOL_OP(access_control, return_permissions_handle);
    BOOL_OP(access_control, return_permissions_token);
    BOOL_OP(access_control, check_local_datawriter_match);
    BOOL_OP(access_control, check_local_datareader_match);
    BOOL_OP(access_control, check_remote_datareader);
    BOOL_OP(access_control, check_remote_datawriter);
  }
  // Every test ends with a leak check: a sample still taken from the messages pool fails it. That
  // is why tests give back each sample they hold before their fixture goes out of scope. The count
  // has to be read before the pool is deleted.
  ~Participants() {
    EXPECT_EQ(inUse(messages), 0);
    REDAFastBufferPool_delete(messages);
    REDAFastBufferPool_delete(holders);
    std::free(dds);
    std::free(pres);
    g = nullptr;
  }
  static int inUse(REDAFastBufferPool *p) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(p, &info);
    return info.buffersInUse;
  }
};

// Some slots are declared with one common function type and hold functions of other signatures.
// They must be cast back to their real type before a call, because calling through the wrong
// function type is undefined.
template <typename F>
F slot(PRESSecurityForwarderOperation op) {
  return reinterpret_cast<F>(op);
}

TEST(SecurityForwarders, EveryOneOfTheFortyThreeSlotsIsSetInOneConstantTable) {
  const PRESSecurityForwarder *fw = DDS_DomainParticipantTrustPlugins_get_security_forwarderI();
  ASSERT_NE(fw, nullptr);
  // Asking twice must give the same address, so callers may keep the pointer and need not free it.
  EXPECT_EQ(fw, DDS_DomainParticipantTrustPlugins_get_security_forwarderI());
  void *words[43];
  // Ties the count to the type: the table must be exactly 43 pointers wide, which is 344 bytes
  // where a pointer takes 8. Adding or removing a slot stops the build here until the number, and
  // with it the loop below, is changed.
  static_assert(sizeof words == sizeof(PRESSecurityForwarder));
  // Copying the bytes out avoids reading differently typed function pointers through a void
  // pointer array, and lets one loop test every slot without naming it.
  std::memcpy(words, fw, sizeof words);
  for (int i = 0; i < 43; ++i) EXPECT_NE(words[i], nullptr) << "slot " << i;
  // The two slots the participant's own signing calls are the forwarders it names.
  EXPECT_EQ(reinterpret_cast<void *>(fw->getMaxPrivateSignatureSize),
            reinterpret_cast<void *>(&DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize));
  EXPECT_EQ(reinterpret_cast<void *>(fw->privateSign),
            reinterpret_cast<void *>(&DDS_DomainParticipantTrustPlugins_forwardPrivateSign));
}

// One row per slot that passes its arguments on: what it calls, its operation text, and the call.
struct PassRow {
  // Has to match the suite's field name, because it is the key into the call counts.
  const char *operation;
  // What the log line says after "security function ". The first nine rows repeat the field name,
  // while the others use words, and both endpoint match rows share one text, so it cannot be
  // derived from the operation.
  const char *text;
  std::function<int(Participants &)> call;
};

// The arguments are static because the lambdas use them after this function has returned; locals
// would dangle. They are shared by every row and every test that runs the table, so a row should
// not depend on what they contain.
std::vector<PassRow> passRows() {
  static PRESDataHolder token{};
  static DDS_ParticipantGenericMessage state;
  static REDABuffer buffer = {0, nullptr};
  static REDABuffer key = {4, const_cast<char *>("key!")};
  auto *sample = reinterpret_cast<PRESSecurityChannelSample *>(&state);
  void *h = &g_handle;
  // The type given to checkMatchPermissions is that of the remote endpoint, so the expected
  // operation is the opposite one: a remote writer is checked with check_local_datareader_match,
  // and a remote reader with check_local_datawriter_match.
  return {
      {"return_identity_handle", "return_identity_handle", [h](Participants &p) { return p.fw->returnIdentityHandle(p.pres, h); }},
      {"return_identity_token", "return_identity_token", [](Participants &p) { return p.fw->returnIdentityToken(p.pres, &token); }},
      {"return_permissions_handle", "return_permissions_handle", [h](Participants &p) { return p.fw->returnPermissionsHandle(p.pres, h); }},
      {"return_permissions_token", "return_permissions_token", [](Participants &p) { return p.fw->returnPermissionsToken(p.pres, &token); }},
      {"unregister_participant", "unregister_participant", [h](Participants &p) { return p.fw->unregisterParticipant(p.pres, h); }},
      {"return_handshake_handle", "return_handshake_handle", [h](Participants &p) { return p.fw->returnHandshakeHandle(p.pres, h); }},
      {"return_sharedsecret_handle", "return_sharedsecret_handle", [h](Participants &p) { return p.fw->returnSharedSecretHandle(p.pres, h); }},
      {"unregister_datareader", "unregister_datareader", [h](Participants &p) { return p.fw->unregisterDataReader(p.pres, h); }},
      {"unregister_datawriter", "unregister_datawriter", [h](Participants &p) { return p.fw->unregisterDataWriter(p.pres, h); }},
      {"set_remote_participant_interceptor_state", "set remote participant interceptor state",
       [h, sample](Participants &p) { return p.fw->setRemoteParticipantInterceptorState(p.pres, h, h, sample); }},
      {"set_remote_datawriter_interceptor_state", "set remote datawriter interceptor state",
       [h, sample](Participants &p) { return p.fw->setRemoteDataWriterInterceptorState(p.pres, h, h, sample); }},
      {"set_remote_datareader_interceptor_state", "set remote datareader interceptor state",
       [h, sample](Participants &p) { return p.fw->setRemoteDataReaderInterceptorState(p.pres, h, h, sample); }},
      {"check_local_datareader_match", "check local endpoint match permissions",
       [h](Participants &p) { return p.fw->checkMatchPermissions(p.pres, h, h, MIG_RTPS_RW_TYPE_WRITER); }},
      {"check_local_datawriter_match", "check local endpoint match permissions",
       [h](Participants &p) { return p.fw->checkMatchPermissions(p.pres, h, h, MIG_RTPS_RW_TYPE_READER); }},
      {"transform_outgoing_datawriter_submessage", "transform outgoing datawriter submessage",
       [h](Participants &p) { return p.fw->transformOutgoingDataWriterSubmessage(p.pres, &buffer, &buffer, 1, h, nullptr); }},
      {"transform_outgoing_datareader_submessage", "transform outgoing datareader submessage",
       [h](Participants &p) { return p.fw->transformOutgoingDataReaderSubmessage(p.pres, &buffer, &buffer, 1, h, nullptr); }},
      {"transform_outgoing_rtps_message", "transform outgoing RTPS message",
       [h](Participants &p) { return p.fw->transformOutgoingRtpsMessage(p.pres, &buffer, &buffer, 1, h, nullptr); }},
      {"transform_incoming_rtps_message", "transform incoming RTPS message",
       [h](Participants &p) { return p.fw->transformIncomingRtpsMessage(p.pres, &buffer, &buffer, h, h); }},
      {"transform_incoming_datawriter_submessage", "transform incoming datawriter submessage",
       [h](Participants &p) { return p.fw->transformIncomingDataWriterSubmessage(p.pres, &buffer, &buffer, h, h); }},
      {"transform_incoming_datareader_submessage", "transform incoming datareader submessage",
       [h](Participants &p) { return p.fw->transformIncomingDataReaderSubmessage(p.pres, &buffer, &buffer, h, h); }},
      {"transform_outgoing_serialized_data", "transform outgoing serialized data",
       [h](Participants &p) {
         // This slot and the four after it in the table need the cast, since their declared type
         // does not carry these arguments.
         return slot<PRESSecurityForwarder_TransformOutgoingSerializedDataFunction>(p.fw->transformOutgoingSerializedData)(
             p.pres, &buffer, &buffer, 1, h);
       }},
      {"transform_incoming_serialized_data", "transform incoming serialized data",
       [h](Participants &p) {
         return slot<PRESSecurityForwarder_TransformIncomingSerializedDataFunction>(p.fw->transformIncomingSerializedData)(
             p.pres, &buffer, &buffer, h, h);
       }},
      {"set_local_datawriter_interceptor_state", "set local datawriter interceptor state",
       [h](Participants &p) {
         return slot<PRESSecurityForwarder_SetLocalDataWriterInterceptorStateFunction>(
             p.fw->setLocalDataWriterInterceptorState)(p.pres, h, &state);
       }},
      {"transform_outgoing_local_datawriter_interceptor_state", "transform outgoing local datawriter interceptor state",
       [](Participants &p) {
         return slot<PRESSecurityForwarder_TransformOutgoingLocalDataWriterInterceptorStateFunction>(
             p.fw->transformOutgoingLocalDataWriterInterceptorState)(p.pres, &buffer, &state, &key);
       }},
      {"transform_incoming_local_datawriter_interceptor_state", "transform incoming local datawriter interceptor state",
       [](Participants &p) {
         return slot<PRESSecurityForwarder_TransformIncomingLocalDataWriterInterceptorStateFunction>(
             p.fw->transformIncomingLocalDataWriterInterceptorState)(p.pres, &buffer, &state, &key);
       }},
  };
}

TEST(SecurityForwarders, PassThroughSlotsCallTheirOperationAndLogAFailureWithOrWithoutText) {
  for (const PassRow &row : passRows()) {
    SCOPED_TRACE(row.operation);
    // A fresh fixture for each row starts the counts at zero, so the totals below belong to this
    // row alone.
    Participants p;
    EXPECT_EQ(row.call(p), 1);
    EXPECT_EQ(p.counting.calls[row.operation], 1);
    EXPECT_EQ(p.counting.total(), 1);

    // Refusal without a text: the forwarder has to make up the line from its own operation text,
    // for example "security function transform outgoing RTPS message".
    p.counting.answer = false;
    {
      ApiLogCapture log;
      EXPECT_EQ(row.call(p), 0);
      EXPECT_EQ(log.count(std::string("!security function ") + row.text), 1) << log.text();
    }
    // Refusal with a text: the plug-in's words replace the general line, which must then be
    // absent, so one failure is not reported twice.
    p.counting.exceptionText = "the plug-in's own words";
    {
      ApiLogCapture log;
      EXPECT_EQ(row.call(p), 0);
      EXPECT_EQ(log.count("!the plug-in's own words"), 1) << log.text();
      EXPECT_EQ(log.count("!security function"), 0) << log.text();
    }
    // One success and two refusals. The forwarder calls the operation once each time and does not
    // retry after a refusal.
    EXPECT_EQ(p.counting.calls[row.operation], 3);
  }
}

TEST(SecurityForwarders, WithoutASuiteNothingIsCalledAndEachSlotAnswersItsFailureValue) {
  for (const PassRow &row : passRows()) {
    SCOPED_TRACE(row.operation);
    Participants p;
    p.dds->_trustPlugins.trustPlugins = nullptr;
    ApiLogCapture log;
    EXPECT_EQ(row.call(p), 0);
    EXPECT_EQ(log.count("!precondition: trustPlugins->trustPlugins == ((void *)0)"), 1) << log.text();
    EXPECT_EQ(p.counting.total(), 0);
  }
  // Declared after the loop, when the last row's fixture is gone, because both would share the
  // global counter pointer.
  Participants p;
  p.dds->_trustPlugins.trustPlugins = nullptr;
  // Without a suite the size is -1, while a suite that merely lacks the operation gives 0. Callers
  // can therefore tell a failure from a plug-in that does not sign.
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(p.pres), -1);
  EXPECT_EQ(p.fw->getTransformedOutgoingSerializedSampleSize(p.pres, 100), 0);
  // A presentation participant without its owner.
  p.pres->_parent.userObject = nullptr;
  ApiLogCapture log;
  // The suite is reached through the user object, so a missing owner is found first and named,
  // before the missing suite is looked at.
  EXPECT_EQ(p.fw->returnIdentityHandle(p.pres, &g_handle), 0);
  EXPECT_EQ(log.count("!precondition: ddsParticipant == ((void *)0)"), 1) << log.text();
}

TEST(SecurityForwarders, LogTestsMessageMethodAndClassInThatOrderAndReportsTheSuitesText) {
  Participants p;
  struct Case {
    const char *cls, *method, *message, *expected;
  };
  // Each row supplies one more argument than the row before. In the first all three are missing
  // and the message is the one named; in the second the method is, although the class is missing
  // too. That fixes the order of the tests.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, "!precondition: message == ((void *)0)"},
      {nullptr, nullptr, "m", "!precondition: plugin_method == ((void *)0)"},
      {nullptr, "validate", "m", "!precondition: plugin_class == ((void *)0)"},
  };
  for (const Case &c : cases) {
    ApiLogCapture log;
    p.fw->log(p.pres, 3, c.cls, c.method, c.message);
    EXPECT_EQ(log.count(c.expected), 1) << log.text();
  }
  EXPECT_EQ(p.counting.total(), 0);
  {
    // The capture is closed before the failing call further down, so the empty log is a statement
    // about this successful call alone.
    ApiLogCapture log;
    p.fw->log(p.pres, 3, "Authentication", "validate", "denied");
    EXPECT_EQ(log.all().size(), 0u) << log.text();
  }
  EXPECT_EQ(p.counting.calls["log"], 1);
  EXPECT_EQ(p.counting.logMessage, "denied");
  // The class and method names reach the suite as one category, joined by two colons.
  EXPECT_EQ(p.counting.logCategory, "Authentication::validate");
  p.counting.answer = false;
  p.counting.exceptionText = "log full";
  ApiLogCapture log;
  p.fw->log(p.pres, 3, "Authentication", "validate", "denied");
  EXPECT_EQ(log.count("!log full"), 1) << log.text();
}

TEST(SecurityForwarders, OptionalSigningOperationsHaveTheirDefaultsAndMissingChecksFailClosed) {
  Participants p;
  TrustAuthenticationPlugin &a = p.suite.authentication;
  // Absent size: 0; present: its value; negative: logged.
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(p.pres), 0);
  a.get_max_private_signature_size = [](TrustAuthenticationPlugin *, DDS_IdentityHandle identity,
                                        DDS_SecurityException *) -> DDS_Long {
    // Returns -7 for any handle but the participant's own, so the expected 64 also proves which
    // identity was passed.
    return identity == &g_handle ? g->maxSignature : -7;
  };
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(p.pres), 64);
  p.counting.maxSignature = -3;
  {
    ApiLogCapture log;
    // A negative size is handed to the caller unchanged as well as being logged, not replaced by 0
    // or -1.
    EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(p.pres), -3);
    EXPECT_EQ(log.count("!security function get_max_private_signature_size"), 1) << log.text();
  }

  // Absent signing: an empty signature and success.
  char bytes[8] = {};
  // The length goes in as the room available, 8, and comes out as the size of the signature.
  // Without a signing operation it must be set to 0; left at 8 it would claim eight bytes that
  // nobody signed.
  REDABuffer signature = {8, bytes};
  const REDABuffer data = {3, const_cast<char *>("abc")};
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardPrivateSign(p.pres, &signature, &data), 1);
  EXPECT_EQ(signature.length, 0);

  // Absent local trusted state: success without a call.
  PRESTrustedState state{};
  // Nothing remote is being judged here, so an absent operation counts as success. The two checks
  // below decide about data from another participant, and for them absence means refusal.
  EXPECT_EQ(p.fw->setLocalParticipantTrustedState(p.pres, &g_handle, &state), 1);

  // Absent checks of remote data: refused, said once however often asked.
  const uint8_t octets[4] = {1, 2, 3, 4};
  const PRESSecurityOctets signed_ = {4, octets};
  {
    ApiLogCapture log;
    EXPECT_EQ(p.fw->verifyPrivateSignature(p.pres, &signed_, &signed_, &g_handle), 0);
    EXPECT_EQ(p.fw->verifyPrivateSignature(p.pres, &signed_, &signed_, &g_handle), 0);
    EXPECT_EQ(p.fw->verifyRemoteParticipantTrustedState(p.pres, &g_handle, &g_handle, &state), 0);
    EXPECT_EQ(p.fw->verifyRemoteParticipantTrustedState(p.pres, &g_handle, &g_handle, &state), 0);
    // The bound is at most one and not exactly one, so the test also passes if the notice does not
    // appear in this capture. Two lines from the two calls would fail it.
    EXPECT_LE(log.count("security plug-in suite offers no verify_private_signature"), 1) << log.text();
    EXPECT_LE(log.count("security plug-in suite offers no verify_remote_participant_trusted_state"), 1) << log.text();
  }
  EXPECT_EQ(p.counting.total(), 0);

  // Present: the suite's answers, with the octets the caller gave.
  a.verify_private_signature = [](TrustAuthenticationPlugin *, DDS_IdentityHandle, const DDS_SecurityBuffer *sig,
                                  const DDS_SecurityBuffer *signedData, DDS_SecurityException *ex) -> DDS_Boolean {
    // The comparisons come before hit(), so a call with the wrong octets is neither counted nor
    // successful. With the octets 1, 2, 3, 4 the length is 4 and the last one is 4.
    return sig->length == 4 && signedData->pointer[3] == 4 && g->hit("verify_private_signature", ex);
  };
  a.verify_remote_participant_trusted_state = [](TrustAuthenticationPlugin *, DDS_IdentityHandle,
                                                 const DDS_SecurityBuffer *data, const DDS_SecurityBuffer *,
                                                 DDS_SecurityException *ex) -> DDS_Boolean {
    // Demands that the trusted state arrives as exactly 28 bytes, which pins the size the
    // forwarder builds from the structure.
    return data->length == 28 && g->hit("verify_remote_participant_trusted_state", ex);
  };
  a.private_sign = [](TrustAuthenticationPlugin *, DDS_IdentityHandle, DDS_SecurityBuffer *sig,
                      const DDS_SecurityBuffer *, DDS_SecurityException *ex) -> DDS_Boolean {
    sig->length = 5;
    return g->hit("private_sign", ex);
  };
  // Set again because the call without a signing operation left the length at 0. The 5 expected
  // below must then come from the suite.
  signature = {8, bytes};
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardPrivateSign(p.pres, &signature, &data), 1);
  EXPECT_EQ(signature.length, 5);
  EXPECT_EQ(p.fw->verifyPrivateSignature(p.pres, &signed_, &signed_, &g_handle), 1);
  // The third argument is null here and the suite is still asked, so this forwarder does not
  // insist on that handle.
  EXPECT_EQ(p.fw->verifyRemoteParticipantTrustedState(p.pres, &g_handle, nullptr, &state), 1);
  p.counting.answer = false;
  ApiLogCapture log;
  EXPECT_EQ(p.fw->verifyPrivateSignature(p.pres, &signed_, &signed_, &g_handle), 0);
  EXPECT_EQ(log.count("!security function verify_private_signature"), 1) << log.text();
}

// Both the suite and the arguments are missing, and the log shows which is tested first: two lines
// about the suite, one per call, and none about the signature. Testing the arguments first would
// change what is reported for a participant without security.
TEST(SecurityForwarders, SigningForwardersLookUpFirstAndTestTheirArgumentsAfter) {
  Participants p;
  p.dds->_trustPlugins.trustPlugins = nullptr;
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantTrustPlugins_forwardPrivateSign(p.pres, nullptr, nullptr), 0);
  EXPECT_EQ(p.fw->verifyPrivateSignature(p.pres, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(log.count("!precondition: trustPlugins->trustPlugins == ((void *)0)"), 2) << log.text();
  EXPECT_EQ(log.count("signature == ((void *)0)"), 0) << log.text();
}

TEST(SecurityForwarders, RemoteWriterStatePassesANullLocalHandleTheReaderStateRefusesIt) {
  Participants p;
  DDS_ParticipantGenericMessage state;
  auto *sample = reinterpret_cast<PRESSecurityChannelSample *>(&state);
  EXPECT_EQ(p.fw->setRemoteDataWriterInterceptorState(p.pres, nullptr, &g_handle, sample), 1);
  // The recorder began at a non-null address, so null here means that the suite really received
  // the missing handle, not that it was skipped.
  EXPECT_EQ(p.counting.lastLocalHandle, nullptr);
  ApiLogCapture log;
  EXPECT_EQ(p.fw->setRemoteDataReaderInterceptorState(p.pres, nullptr, &g_handle, sample), 0);
  EXPECT_EQ(log.count("!precondition: localInterceptorHandle == ((void *)0)"), 1) << log.text();
  // The refusal happens in the forwarder, before the suite is asked.
  EXPECT_EQ(p.counting.calls["set_remote_datareader_interceptor_state"], 0);
}

TEST(SecurityForwarders, SubmessageCategoriesMapTwoToTwoAndThreeToOneAndRefuseOthers) {
  struct Case {
    DDS_Long plugin;
    int result;
    int32_t category;
    bool logged;
  };
  // Each row gives the plug-in's category, the return value, the category handed out and whether a
  // line is logged. A plug-in answer of 3 returns 1 with category 1, while 4 returns 0, sets the
  // category to 0 and logs.
  const Case cases[] = {{2, 1, 2, false}, {3, 1, 1, false}, {1, 0, 0, true}, {0, 0, 0, true}, {4, 0, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.plugin);
    Participants p;
    p.counting.category = c.plugin;
    // Starts at -1, a value no row expects, so a forwarder that fails to write the category is
    // noticed.
    int32_t category = -1;
    void *writer = nullptr;
    void *reader = nullptr;
    ApiLogCapture log;
    EXPECT_EQ(p.fw->preprocessInterceptorSubmsg(p.pres, &category, &writer, &reader, nullptr, &g_handle, &g_handle),
              c.result);
    EXPECT_EQ(category, c.category);
    EXPECT_EQ(log.count("!unexpected SecureSubmessageCategory"), c.logged ? 1 : 0) << log.text();
  }
  Participants p;
  p.counting.answer = false;
  int32_t category = -1;
  void *writer = nullptr;
  void *reader = nullptr;
  ApiLogCapture log;
  EXPECT_EQ(p.fw->preprocessInterceptorSubmsg(p.pres, &category, &writer, &reader, nullptr, &g_handle, &g_handle), 0);
  // The suite wrote its category of 2 before refusing, yet the caller's value is still -1: after a
  // refused call the forwarder leaves it alone, unlike an unknown category, which sets it to 0.
  EXPECT_EQ(category, -1);
  EXPECT_EQ(log.count("!security function preprocess interceptor submessage"), 1) << log.text();
}

TEST(SecurityForwarders, EndpointCryptoTokensAreClassedByTheLocalKindAndMadeOncePerSample) {
  const auto assertTokens = slot<PRESSecurityForwarder_AssertLocalEndpointInterceptorStateFunction>(
      DDS_DomainParticipantTrustPlugins_get_security_forwarderI()->assertLocalEndpointInterceptorState);
  struct Case {
    uint32_t kind;
    const char *classId;
  };
  // The kind is the low byte of the object id, and each class id is tried with two kinds. The
  // texts name the local endpoint's side, readers for 0x3C and 0x3D, writers for 0x02 and 0x03.
  const Case cases[] = {{0x3C, "dds.sec.datareader_crypto_tokens"},
                        {0x3D, "dds.sec.datareader_crypto_tokens"},
                        {0x02, "dds.sec.datawriter_crypto_tokens"},
                        {0x03, "dds.sec.datawriter_crypto_tokens"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    Participants p;
    DDS_ParticipantGenericMessage state;
    // Builds the local id from a fixed entity part and the kind under test: 0x1200 with 0x3C gives
    // 0x123C.
    const MIGRtpsGuid local = {{1, 2, 3}, 0x00001200u | c.kind};
    // The remote id is the same in every case, so a change of class id can come only from the
    // local kind.
    const MIGRtpsGuid remote = {{4, 5, 6}, 0x00003407u};
    ASSERT_EQ(assertTokens(p.pres, &state, &g_handle, &g_handle, &local, &remote), 1);
    EXPECT_STREQ(state.message_class_id, c.classId);
    EXPECT_EQ(DDS_DataHolderSeq_get_length(&state.message_data), 1);
    MIGRtpsGuid back{};
    // The message stores the keys in the DDS form, so they are converted back before the
    // comparison. This checks the forwarder's addressing in both directions without relying on the
    // byte layout.
    DDS_GUID_copy_to_pres_guid(&state.source_endpoint_key, &back);
    EXPECT_EQ(back.objectId, local.objectId);
    DDS_GUID_copy_to_pres_guid(&state.destination_endpoint_key, &back);
    EXPECT_EQ(back.objectId, remote.objectId);
    EXPECT_EQ(back.prefix.instanceId, 6u);
    EXPECT_EQ(p.counting.total(), 1);
    // Filled already: only the addressing again.
    ASSERT_EQ(assertTokens(p.pres, &state, &g_handle, &g_handle, &local, &remote), 1);
    // Still 1 after the second call: a sample that already carries tokens is not sent to the suite
    // again, so the tokens made first are the ones kept.
    EXPECT_EQ(p.counting.total(), 1);
    state.message_class_id = nullptr;  // the channel's constant text
  }
  Participants p;
  DDS_ParticipantGenericMessage state;
  // A participant's id ends in 0xC1, which is neither a writer nor a reader kind. No token class
  // can be chosen, and the suite must not be asked.
  const MIGRtpsGuid participantGuid = {{1, 2, 3}, 0x000001C1};
  ApiLogCapture log;
  EXPECT_EQ(assertTokens(p.pres, &state, &g_handle, &g_handle, &participantGuid, &participantGuid), 0);
  EXPECT_EQ(log.count("!precondition: localEndpointKind == MIG_RTPS_RW_TYPE_UNKNOWN"), 1) << log.text();
  EXPECT_EQ(p.counting.total(), 0);
}

TEST(SecurityForwarders, EndpointTypesOutsideWriterAndReaderFailBeforeAnyLookup) {
  Participants p;
  // Removing the suite makes the order visible. A forwarder that looked up the suite first would
  // log that it is missing, and the last expectation rules this out. The signing forwarders do it
  // the other way round.
  p.dds->_trustPlugins.trustPlugins = nullptr;
  ApiLogCapture log;
  EXPECT_EQ(p.fw->registerMatchedRemoteEndpoint(p.pres, &g_handle, &g_handle, &g_handle, MIG_RTPS_RW_TYPE_UNKNOWN),
            nullptr);
  EXPECT_EQ(p.fw->checkMatchPermissions(p.pres, &g_handle, &g_handle, MIG_RTPS_RW_TYPE_UNKNOWN), 0);
  EXPECT_EQ(log.count("(remoteEndpointType != MIG_RTPS_RW_TYPE_WRITER) && (remoteEndpointType != "
                      "MIG_RTPS_RW_TYPE_READER)"),
            2)
      << log.text();
  EXPECT_EQ(log.count("trustPlugins->trustPlugins"), 0) << log.text();
}

TEST(SecurityForwarders, EndpointRegistrationsHandTheSuiteTheirHandles) {
  Participants p;
  PRESPropertyQosPolicy empty{};
  EXPECT_EQ(p.fw->registerLocalDataWriter(p.pres, &g_handle, &empty), &g_handle);
  EXPECT_EQ(p.fw->registerLocalDataReader(p.pres, &g_handle, &empty), &g_handle);
  EXPECT_EQ(p.fw->registerMatchedRemoteEndpoint(p.pres, &g_handle, &g_handle, &g_handle, MIG_RTPS_RW_TYPE_WRITER),
            &g_handle);
  EXPECT_EQ(p.fw->registerMatchedRemoteEndpoint(p.pres, &g_handle, &g_handle, &g_handle, MIG_RTPS_RW_TYPE_READER),
            &g_handle);
  EXPECT_EQ(p.counting.calls["register_local_datawriter"], 1);
  EXPECT_EQ(p.counting.calls["register_local_datareader"], 1);
  EXPECT_EQ(p.counting.calls["register_matched_remote_datawriter"], 1);
  EXPECT_EQ(p.counting.calls["register_matched_remote_datareader"], 1);
  p.counting.answer = false;
  ApiLogCapture log;
  EXPECT_EQ(p.fw->registerLocalDataWriter(p.pres, &g_handle, &empty), nullptr);
  // The null handles do not stop the call in the forwarder: the line expected below is the one for
  // a suite that refused, not a precondition.
  EXPECT_EQ(p.fw->registerMatchedRemoteEndpoint(p.pres, nullptr, &g_handle, nullptr, MIG_RTPS_RW_TYPE_READER), nullptr);
  EXPECT_EQ(log.count("!security function register local datawriter"), 1) << log.text();
  EXPECT_EQ(log.count("!security function register matched remote endpoint"), 1) << log.text();
}

TEST(SecurityForwarders, OutgoingTransformsJoinThePlainBuffersAndCountTheReceivers) {
  Participants p;
  char first[] = "abc";
  char second[] = "de";
  // Two pieces of 3 and 2 bytes. The suite takes one plain buffer, so the forwarder has to join
  // them in order, giving the 5 bytes "abcde".
  const REDABuffer buffers[2] = {{3, first}, {2, second}};
  REDABuffer out = {0, nullptr};
  REDAInlineList receivers;
  REDAInlineList_init(&receivers);
  MIGGeneratorCryptoReceiverNode nodes[3]{};
  for (MIGGeneratorCryptoReceiverNode &n : nodes) {
    // The list links nodes embedded in the array and does not allocate its own, so each has to be
    // initialised before it is added and the array has to outlive its use in the list.
    REDAInlineListNode_init(&n.node);
    n.cryptoHandle = &g_handle;
    REDAInlineList_addNodeToBackEA(&receivers, &n.node);
  }
  EXPECT_EQ(p.fw->transformOutgoingDataWriterSubmessage(p.pres, &out, buffers, 2, &g_handle, &receivers), 1);
  EXPECT_EQ(p.counting.plain, "abcde");
  // The count comes from walking the list, as the caller passes no number of receivers. In the
  // pass-through rows the list is null and the call still succeeds.
  EXPECT_EQ(p.counting.receiverCount, 3);
  REDAInlineList_removeAllNodesEA(&receivers);
}

TEST(SecurityForwarders, UserEndpointAttributesNeedATopicMetaEndpointsDoNot) {
  Participants p;
  p.suite.access_control.get_endpoint_sec_attributes = [](TrustAccessControlPlugin *,
                                                          DDS_EndpointTrustAttributes *attributes, DDS_PermissionsHandle,
                                                          const char *, DDS_Long, DDS_SecurityException *ex)
      -> DDS_Boolean {
    attributes->is_submessage_protected = 1;
    return g->hit("get_endpoint_sec_attributes", ex);
  };
  // An arbitrary value different from the expected mask, so the first check shows that the mask
  // was written.
  uint32_t mask = 99;
  // The secure volatile message writer, a built-in endpoint.
  const MIGRtpsGuid meta = {{1, 2, 3}, 0xFF0202C3u};
  // No topic name is given, and the total of 0 below shows that the answer for a built-in endpoint
  // is made by the forwarder without the suite.
  EXPECT_EQ(p.fw->getEndpointAttributes(p.pres, &mask, &g_handle, &meta, nullptr, MIG_RTPS_RW_TYPE_WRITER), 1);
  EXPECT_EQ(mask, DDS_ENDPOINT_SECURITY_SUBMESSAGE_PROTECTED);
  EXPECT_EQ(p.counting.total(), 0);
  const MIGRtpsGuid user = {{1, 2, 3}, 0x00000102u};
  {
    ApiLogCapture log;
    // The same null topic is refused for a user endpoint, because there the suite has to decide by
    // topic.
    EXPECT_EQ(p.fw->getEndpointAttributes(p.pres, &mask, &g_handle, &user, nullptr, MIG_RTPS_RW_TYPE_WRITER), 0);
    EXPECT_EQ(log.count("!precondition: topicName == ((void *)0)"), 1) << log.text();
  }
  // The mask still holds the value expected next from the built-in case, so it is cleared to make
  // sure the following call writes it.
  mask = 0;
  EXPECT_EQ(p.fw->getEndpointAttributes(p.pres, &mask, &g_handle, &user, "Lots", MIG_RTPS_RW_TYPE_WRITER), 1);
  EXPECT_EQ(mask, DDS_ENDPOINT_SECURITY_SUBMESSAGE_PROTECTED);
  p.counting.answer = false;
  ApiLogCapture log;
  EXPECT_EQ(p.fw->getEndpointAttributes(p.pres, &mask, &g_handle, &user, "Lots", MIG_RTPS_RW_TYPE_WRITER), 0);
  EXPECT_EQ(log.count("!security function get user endpoint attributes"), 1) << log.text();
}

TEST(SecurityForwarders, ARemoteEndpointWhoseDataCannotBeConvertedIsRefusedWithoutAsking) {
  Participants p;  // no discovery-sample pools
  PRESPsSubscriptionParameter *reader = nullptr;
  PRESPsPublicationParameter *writer = nullptr;
  const MIGRtpsGuid guid = {{1, 2, 3}, 0x00000107u};
  {
    ApiLogCapture log;
    // The GUID and the reader data are both null, and the GUID is the one reported.
    EXPECT_EQ(p.fw->checkRemoteDataReader(p.pres, &g_handle, nullptr, reader), 0);
    EXPECT_EQ(log.count("!precondition: remoteGuid == ((void *)0)"), 1) << log.text();
  }
  // Zeroed and aligned storage lets the forwarders read a parameter record without the test
  // building one. It serves both as a reader's and as a writer's record, since the conversion is
  // expected to fail anyway.
  alignas(16) unsigned char storage[4096] = {};
  reader = reinterpret_cast<PRESPsSubscriptionParameter *>(storage);
  writer = reinterpret_cast<PRESPsPublicationParameter *>(storage);
  ApiLogCapture log;
  EXPECT_EQ(p.fw->checkRemoteDataReader(p.pres, &g_handle, &guid, reader), 0);
  EXPECT_EQ(p.fw->checkRemoteDataWriter(p.pres, &g_handle, &guid, writer), 0);
  EXPECT_EQ(log.count("!transform disc to dds SubscriptionBuiltinTopicData"), 1) << log.text();
  EXPECT_EQ(log.count("!transform disc to dds PublicationBuiltinTopicData"), 1) << log.text();
  // The order matters: the conversion fails first, so the suite is never asked to judge a
  // description that could not be filled in.
  EXPECT_EQ(p.counting.total(), 0);
}

TEST(SecurityAuthenticationForwarders, PreAuthenticationFollowsTheValidationResult) {
  // Makes one call with fixed surroundings, so the rows below vary only the suite's answers. The
  // handshake handle is passed in because each row starts it at null.
  const auto run = [](Participants &p, PRESSecurityChannelSample *handshake, void **handshakeHandle) {
    void *remote = nullptr;
    PRESSecurityChannelSample *authRequest = nullptr;
    const MIGRtpsGuidPrefix key = {4, 5, 6};
    const PRESTrustedParticipantInfo info = {{0x0F, 0x01}, {7, 1, 0, 0}};
    const int32_t r = p.fw->getPreAuthenticatedRemoteParticipantSecurityState(
        p.pres, &remote, handshakeHandle, &authRequest, handshake, nullptr, &g_handle, nullptr, &key, nullptr, &info);
    EXPECT_EQ(authRequest, nullptr);  // the suite has no authentication requests
    return r;
  };
  struct Case {
    DDS_Long validation;
    bool nullHandshake;
    int32_t result;
    const char *log;
    int handshakeCalls;
  };
  // Only a pending handshake request leads to a second call. With a handle it ends as OK, the
  // answer of begin_handshake_request; with a null handle it becomes a failure. A pending retry
  // and the unknown value 42 are also turned into failures, so callers see no result they cannot
  // handle.
  const Case cases[] = {
      {DDS_VALIDATION_OK, false, DDS_VALIDATION_OK, nullptr, 0},
      {DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE, false, DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE, nullptr, 0},
      {DDS_VALIDATION_FAILED, false, DDS_VALIDATION_FAILED, "validate_remote_identity returned VALIDATION_FAILED", 0},
      {DDS_VALIDATION_PENDING_RETRY, false, DDS_VALIDATION_FAILED,
       "validate_remote_identity returned PENDING_RETRY, which is not supported", 0},
      {DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST, false, DDS_VALIDATION_OK, nullptr, 1},
      {DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST, true, DDS_VALIDATION_FAILED,
       "begin_handshake_request returned null handshake_handle", 1},
      {42, false, DDS_VALIDATION_FAILED, "validate_remote_identity returned unknown validation result", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.validation);
    Participants p;
    p.counting.validation = c.validation;
    p.counting.leaveHandshakeNull = c.nullHandshake;
    DDS_ParticipantGenericMessage *handshake =
        DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(
            reinterpret_cast<const PRESParticipantGenericMessagePool *>(&p.dds->_trustPluginsChannel), 1);
    ASSERT_NE(handshake, nullptr);
    void *handshakeHandle = nullptr;
    ApiLogCapture log;
    EXPECT_EQ(run(p, reinterpret_cast<PRESSecurityChannelSample *>(handshake), &handshakeHandle), c.result);
    if (c.log != nullptr) {
      // Only rows with a text are checked here; the log of the successful rows is not examined.
      EXPECT_EQ(log.count(std::string("!security function ") + c.log), 1) << log.text();
    }
    EXPECT_EQ(p.counting.calls["begin_handshake_request"], c.handshakeCalls);
    // Only a handshake the local participant starts fills the message.
    EXPECT_EQ(DDS_DataHolderSeq_get_length(&handshake->message_data), c.handshakeCalls);
    // Must happen before the fixture is destroyed at the end of the row, or its check for samples
    // in use fails.
    DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(
        reinterpret_cast<const PRESParticipantGenericMessagePool *>(&p.dds->_trustPluginsChannel), 1, handshake);
  }
}

TEST(SecurityAuthenticationForwarders, AuthorizationRefusesAnInterceptorStateAlreadyHeld) {
  Participants p;
  void *permissions = nullptr, *secret = nullptr, *interceptor = nullptr;
  DDS_ParticipantGenericMessage held;
  // A non-null state on entry means that the caller still holds a sample. Overwriting the pointer
  // would lose it, so the forwarder refuses before anything else is done.
  auto *state = reinterpret_cast<PRESSecurityChannelSample *>(&held);
  PRESParticipantSecurity attributes{};
  alignas(16) unsigned char parameter[4096] = {};
  const MIGRtpsGuidPrefix key = {4, 5, 6};
  ApiLogCapture log;
  EXPECT_EQ(p.fw->getAuthenticatedRemoteParticipantSecurityState(
                p.pres, &permissions, &secret, &interceptor, &state, &g_handle, &g_handle, &g_handle,
                reinterpret_cast<const PRESParticipantParameter *>(parameter), &g_handle, &g_handle, &attributes, 0,
                &key),
            0);
  EXPECT_EQ(log.count("!precondition: *interceptorState != ((void *)0)"), 1) << log.text();
  EXPECT_EQ(p.counting.total(), 0);
}

// Slot 8 over the counting suite: what was called and what the caller got.
struct Authorization {
  // These are both inputs and outputs. A null handle is to be obtained, while one already held is
  // kept, so running the same object twice exercises the repeated call.
  void *permissions = nullptr, *secret = nullptr, *interceptor = nullptr;
  PRESSecurityChannelSample *state = nullptr;
  PRESParticipantSecurity attributes{};
  alignas(16) unsigned char parameter[4096] = {};
  int run(Participants &p) {
    const MIGRtpsGuidPrefix key = {4, 5, 6};
    return p.fw->getAuthenticatedRemoteParticipantSecurityState(
        p.pres, &permissions, &secret, &interceptor, &state, &g_handle, &g_handle, &g_handle,
        reinterpret_cast<const PRESParticipantParameter *>(parameter), &g_handle, &g_handle, &attributes, 0, &key);
  }
  // Clears the pointer after returning the sample, so calling it again does nothing and the same
  // sample cannot go back twice.
  void giveBack(Participants &p) {
    if (state == nullptr) return;
    DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(
        reinterpret_cast<const PRESParticipantGenericMessagePool *>(&p.dds->_trustPluginsChannel), 3,
        reinterpret_cast<DDS_ParticipantGenericMessage *>(state));
    state = nullptr;
  }
};

TEST(SecurityAuthenticationForwarders, AuthorizationWithoutAccessProtectionSkipsThePermissionChecks) {
  Participants p;
  p.counting.giveCredential = false;
  Authorization run;
  run.attributes.pluginParticipantSecurityAttributes = 1;  // RTPS protected
  // Succeeds although the suite offers no credential, because without access protection neither
  // permission check needs one.
  EXPECT_EQ(run.run(p), 1);
  EXPECT_EQ(p.counting.calls["validate_remote_permissions"], 0);
  EXPECT_EQ(p.counting.calls["check_remote_participant"], 0);
  EXPECT_EQ(p.counting.calls["get_shared_secret"], 1);
  EXPECT_EQ(p.counting.calls["register_matched_remote_participant"], 1);
  EXPECT_EQ(run.secret, &g_handle);
  EXPECT_EQ(run.interceptor, &g_handle);
  ASSERT_NE(run.state, nullptr);
  const auto *tokens = reinterpret_cast<const DDS_ParticipantGenericMessage *>(run.state);
  EXPECT_STREQ(tokens->message_class_id, "dds.sec.participant_crypto_tokens");
  // A second call keeps what is held and asks for none of it again.
  PRESSecurityChannelSample *first = run.state;
  // A state still held would be refused, as the test above shows. The pointer is moved aside to
  // first and cleared, while the secret and interceptor handles stay in place for the second call.
  run.state = nullptr;
  // Cleared so that the zeros below speak about the second call only.
  p.counting.calls.clear();
  EXPECT_EQ(run.run(p), 1);
  EXPECT_EQ(p.counting.calls["get_shared_secret"], 0);
  EXPECT_EQ(p.counting.calls["register_matched_remote_participant"], 0);
  // Two samples are out by now, one from each call. The newer is returned first, then the saved
  // one is put back in place and returned the same way.
  run.giveBack(p);
  run.state = first;
  run.giveBack(p);
}

TEST(SecurityAuthenticationForwarders, AuthorizationOfAnUnauthenticatedPeerGoesOnWithoutSecretOrTokens) {
  Participants p;
  p.counting.giveSecret = false;
  Authorization run;
  run.attributes.allowUnauthenticatedParticipants = 1;
  run.attributes.pluginParticipantSecurityAttributes = 1;
  // With unauthenticated participants allowed, a missing secret is no failure. There is then
  // nothing to base an interceptor on, so both the handle and the token message stay null.
  EXPECT_EQ(run.run(p), 1);
  EXPECT_EQ(run.interceptor, nullptr);
  EXPECT_EQ(run.state, nullptr);
  // The credential is given back on this shortened way through as well.
  EXPECT_EQ(p.counting.calls["return_authenticated_peer_credential_token"], 1);
  // Not allowed: the missing secret fails.
  Authorization refused;
  ApiLogCapture log;
  // This object leaves the allowing flag at zero, so the same missing secret now ends the
  // authorization with 0.
  EXPECT_EQ(refused.run(p), 0);
  EXPECT_EQ(log.count("!security function get_shared_secret"), 1) << log.text();
  // The counts were not cleared between the runs, so 2 means one return for each: the failed
  // authorization released its credential too.
  EXPECT_EQ(p.counting.calls["return_authenticated_peer_credential_token"], 2);
}

TEST(SecurityAuthenticationForwarders, AuthorizationWhosePluginMakesNoTokensHandsOutNoSample) {
  Participants p;
  p.counting.giveTokens = false;
  Authorization run;
  run.attributes.pluginParticipantSecurityAttributes = 1;
  // Having no tokens to send is not an error. The caller learns it from the null state and must
  // test that before sending.
  EXPECT_EQ(run.run(p), 1);
  EXPECT_EQ(run.state, nullptr);
  EXPECT_EQ(p.counting.calls["create_local_participant_interceptor_state"], 1);
  // The sample went back to the pool (the fixture checks none is in use).
}

TEST(SecurityAuthenticationForwarders, AccessProtectedAuthorizationGivesTheCredentialBackAfterAFailedConversion) {
  Participants p;  // no participant discovery-sample pool: the conversion fails
  Authorization run;
  // A different field from the one set in the tests above: this one switches on access protection,
  // and with it the permission checks and the conversion of the participant's data.
  run.attributes.participantSecurityAttributes = 1;
  ApiLogCapture log;
  EXPECT_EQ(run.run(p), 0);
  EXPECT_EQ(log.count("!transform disc to dds ParticipantBuiltinTopicData"), 1) << log.text();
  // The four counts trace the order. The permissions are validated, then the conversion fails, so
  // the participant check and the shared secret are never reached. The credential was already
  // obtained and has to be returned on this early exit.
  EXPECT_EQ(p.counting.calls["validate_remote_permissions"], 1);
  EXPECT_EQ(p.counting.calls["check_remote_participant"], 0);
  EXPECT_EQ(p.counting.calls["return_authenticated_peer_credential_token"], 1);
  EXPECT_EQ(p.counting.calls["get_shared_secret"], 0);
}

TEST(SecurityAuthenticationForwarders, HandshakeRepliesPassTheResultOnAndRefuseANullHandle) {
  Participants p;
  auto *pool = reinterpret_cast<const PRESParticipantGenericMessagePool *>(&p.dds->_trustPluginsChannel);
  DDS_ParticipantGenericMessage *in = DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(pool, 1);
  DDS_ParticipantGenericMessage *out = DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(pool, 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  const MIGRtpsGuidPrefix key = {4, 5, 6};
  auto *inSample = reinterpret_cast<PRESSecurityChannelSample *>(in);
  auto *outSample = reinterpret_cast<PRESSecurityChannelSample *>(out);
  void *handshake = nullptr;
  {
    // A received message without a token.
    ApiLogCapture log;
    // The incoming sample was just taken from the pool and its token sequence is empty, so the
    // forwarder fails before it can hand the suite a token that does not exist.
    EXPECT_EQ(p.fw->beginHandshakeReply(p.pres, &handshake, outSample, inSample, &g_handle, &g_handle, &key, nullptr),
              DDS_VALIDATION_FAILED);
    EXPECT_EQ(log.count("!get handshakeMessageIn token"), 1) << log.text();
  }
  // Adds one empty token. The suite's reply operation ignores the content, so its presence is all
  // that is needed to get past the check above.
  ASSERT_TRUE(DDS_DataHolderSeq_set_length(&in->message_data, 1));
  p.counting.validation = DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
  EXPECT_EQ(p.fw->beginHandshakeReply(p.pres, &handshake, outSample, inSample, &g_handle, &g_handle, &key, nullptr),
            DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE);
  EXPECT_EQ(handshake, &g_handle);
  EXPECT_STREQ(out->message_class_id, "dds.sec.auth");
  EXPECT_STREQ(DDS_DataHolderSeq_get_reference(&out->message_data, 0)->class_id, "reply");
  // The suite still answers that a handshake message is pending, but without a handle nobody could
  // continue the handshake, so the forwarder has to overrule the result.
  p.counting.leaveHandshakeNull = true;
  // The earlier reply left a valid handle here. It is cleared so that the failure below does not
  // depend on the old value.
  handshake = nullptr;
  {
    ApiLogCapture log;
    EXPECT_EQ(p.fw->beginHandshakeReply(p.pres, &handshake, outSample, inSample, &g_handle, &g_handle, &key, nullptr),
              DDS_VALIDATION_FAILED);
    EXPECT_EQ(log.count("!security function begin_handshake_reply returned null handshake_handle"), 1) << log.text();
  }
  p.counting.validation = DDS_VALIDATION_OK_FINAL_MESSAGE;
  // A result other than a failure goes through unchanged, so the caller can tell that a final
  // message still has to be sent.
  EXPECT_EQ(p.fw->processHandshake(p.pres, outSample, inSample, &g_handle, &key), DDS_VALIDATION_OK_FINAL_MESSAGE);
  p.counting.validation = DDS_VALIDATION_FAILED;
  {
    ApiLogCapture log;
    EXPECT_EQ(p.fw->processHandshake(p.pres, outSample, inSample, &g_handle, &key), DDS_VALIDATION_FAILED);
    EXPECT_EQ(log.count("!security function process_handshake returned VALIDATION_FAILED"), 1) << log.text();
  }
  // Both samples go back here, after the failures as well: the forwarders borrow the caller's
  // samples and do not return them, even when a call fails.
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(pool, 1, in);
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(pool, 1, out);
}

}  // namespace
