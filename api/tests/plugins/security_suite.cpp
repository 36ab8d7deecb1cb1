// A security plug-in suite that the participant's tests load as a library: every operation is
// present (built with KORVANE_TEST_SUITE_INCOMPLETE, three required authentication operations are
// left out), its answers follow the control block the tests reach through
// korvane_test_security_suite_control, and it counts the handles and tokens it hands out until they
// come back. Its create function reads its properties with the middleware's own functions, found
// in the program that loads it. It links no middleware code.
//
// Authentication: a participant's identity is the name in its "com.qex.serv.sec.identity" property;
// the names "alice", "bob" and "carol" are trusted, any other remote name is refused. The identity
// token carries the name and a nonce; the handshake is three messages (request, reply, final), the
// participant with the smaller key begins. Access control allows every topic but "DeniedLots",
// whose remote endpoints are refused.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "api/tests/domain/security_suite_control.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_property_qos_policy.h"
#include "korvane/dds_publication_builtin_topic.h"
#include "korvane/dds_security_support.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscription_builtin_topic.h"
#include "korvane/dds_trust_plugins.h"

using korvane::test::SecuritySuiteControl;

namespace {

// Plays a complete security plug-in set whose answers a test scripts in advance and whose
// bookkeeping it reads afterwards. The create function fills a table of function pointers, and the
// operations behind it read switches from g_control and write their counters back there.
// Authentication leads: a validated identity is needed for permissions and for a handshake, and
// the handshake then exchanges request, reply and final tokens. Identities and handshakes are heap
// objects tracked in one locked set, while permissions, crypto, secret and endpoint handles are
// addresses of static characters. Payload and message transforms are plain XOR masks that undo
// themselves.
SecuritySuiteControl g_control{};

// Distinct non-null handles.
char g_permissions, g_crypto, g_secret, g_remoteCrypto, g_remotePermissions;

// The participant property that validateLocalIdentity looks up for its name. Both sides of a test
// must set it, because the name travels in the identity token and is compared again in each
// handshake step.
constexpr const char *kIdentityProperty = "com.qex.serv.sec.identity";
// Names accepted from a remote token. A local name is not checked against this list, so a
// participant called "mallory" validates its own identity and is refused only when a peer running
// this suite sees its token.
constexpr const char *kTrusted[] = {"alice", "bob", "carol"};

// A local or remote identity: the name and the participant key it was validated for.
struct Identity {
  // Tells an identity from a handshake, as both kinds of object share g_handles. Handshake opens
  // with a magic of the same type and another value, so the first field can be read before the
  // kind is known. It is zeroed just before the object is deleted.
  uint32_t magic = 0x1D3A7175;
  bool remote = false;
  // Holds at most 63 characters and the terminator; snprintf cuts a longer name. Handshake checks
  // compare this stored copy with the name in a token, so a cut name would no longer equal the
  // full one.
  char name[64] = {};
  // For a local identity this is the adjusted key, not the candidate the middleware offered; for a
  // remote one it is the key passed in with its token.
  DDS_GUID_t key{};
};
// The handles this suite made and has not been given back, so that a handle from elsewhere is
// never read.
std::mutex g_handlesLock;
// Holds identities and handshakes together, by address. An entry is added once its object is
// filled in and taken out before the object is deleted, so membership means the memory may be
// read.
std::set<const void *> g_handles;
void remember(const void *handle) {
  std::lock_guard<std::mutex> guard(g_handlesLock);
  g_handles.insert(handle);
}
// Answers true only to the call that really removed the handle. A second return of the same handle
// gets false, which is what keeps the object from being deleted twice and its counter from
// dropping twice.
bool forget(const void *handle) {
  std::lock_guard<std::mutex> guard(g_handlesLock);
  return g_handles.erase(handle) == 1;
}
// The lock covers the lookup only, not what the caller does with the object afterwards. A handle
// must therefore not be given back while another call is still working with it.
bool known(const void *handle) {
  std::lock_guard<std::mutex> guard(g_handlesLock);
  return g_handles.count(handle) == 1;
}
// The order matters: known() must pass before the magic is read, since a foreign or already
// returned handle may point at anything. A null handle fails too, as null is never remembered.
bool isIdentity(const void *handle) {
  return known(handle) && static_cast<const Identity *>(handle)->magic == 0x1D3A7175;
}

// One handshake: the two identities.
struct Handshake {
  // Same role as the magic of Identity, with its own value; processHandshake checks it so that an
  // identity handle passed as a handshake is refused.
  uint32_t magic = 0x4A5D5A4B;
  // Seen from this side: the one who begins stores the initiator here, the one who replies stores
  // the replier. Both pointers are borrowed, so the identities must stay alive until the last
  // processHandshake on this handle.
  Identity *local = nullptr;
  Identity *remote = nullptr;
};

// Finds a property by name, the first match winning. The result points into the token, so it is
// good only until the token is changed or released. A null token, a missing name and a null value
// all come back as null, so callers need a single check.
const char *tokenProperty(const DDS_DataHolder *token, const char *name) {
  if (token == nullptr) return nullptr;
  // The cast only lets the sequence functions be called on a const token; nothing is written
  // through it.
  auto *properties = const_cast<DDS_PropertySeq *>(&token->properties);
  for (DDS_Long i = 0; i < DDS_PropertySeq_get_length(properties); ++i) {
    const DDS_Property_t *p = DDS_PropertySeq_get_reference(properties, i);
    if (p->name != nullptr && std::strcmp(p->name, name) == 0) return p->value;
  }
  return nullptr;
}
// Appends one property and never replaces one of the same name. With two properties present, n is
// 2, the sequence grows to 3 and the new entry is index 2. On false the entry may already have
// been appended, so callers treat the whole token as failed.
bool addTokenProperty(DDS_DataHolder *token, const char *name, const char *value) {
  const DDS_Long n = DDS_PropertySeq_get_length(&token->properties);
  if (!DDS_PropertySeq_ensure_length(&token->properties, n + 1, n + 1)) return false;
  DDS_Property_t *p = DDS_PropertySeq_get_reference(&token->properties, n);
  // The sequence owns its strings, so name and value are stored as copies. The null checks at the
  // end catch a copy that could not be made.
  DDS_String_replace(&p->name, name);
  DDS_String_replace(&p->value, value);
  // Marks the property as one to be sent to other participants; the peer reads these values out of
  // the token it receives.
  p->propagate = 1;
  return p->name != nullptr && p->value != nullptr;
}
// A handshake message token of class id and step, from identity name.
bool fillHandshakeToken(DDS_DataHolder *token, const char *step, const char *name) {
  // Frees the earlier class id so that it isn't leaked. The properties are added to whatever is
  // there, so the token should arrive with none: an old "step" would be found first and hide the
  // new one.
  DDS_String_free(token->class_id);
  token->class_id = DDS_String_dup("test:handshake");
  return token->class_id != nullptr && addTokenProperty(token, "step", step) && addTokenProperty(token, "identity", name);
}
// False also for a null token or one without a step, so the handshake operations can test an
// incoming token directly.
bool tokenIs(const DDS_DataHolder *token, const char *step) {
  const char *v = tokenProperty(token, "step");
  return v != nullptr && std::strcmp(v, step) == 0;
}
// Null is refused here, so a token without an "identity" property counts as untrusted and its name
// is never copied or compared later.
bool trusted(const char *name) {
  if (name == nullptr) return false;
  for (const char *t : kTrusted) {
    if (std::strcmp(t, name) == 0) return true;
  }
  return false;
}

// Every scripted step goes through one value, failStep, so at most one step fails at a time. The
// message is a string literal, which nobody has to free, and it is set only when failWithMessage
// asks for it, so a test can also try a failure without text.
bool failing(int32_t step, DDS_SecurityException *ex) {
  if (g_control.failStep != step) return false;
  if (ex != nullptr && g_control.failWithMessage) ex->message = "scripted failure";
  return true;
}

// Sets the class id alone and leaves the properties as they are; callers that need properties add
// them afterwards. False means that the copy could not be made, and the callers then return before
// counting the token.
bool fillToken(DDS_DataHolder *token, const char *classId) {
  DDS_String_free(token->class_id);  // a holder made by a sequence comes with an empty one
  token->class_id = DDS_String_dup(classId);
  return token->class_id != nullptr;
}

// Gives back what a token of this suite holds: its class id and its properties.
void releaseToken(DDS_DataHolder *token) {
  DDS_String_free(token->class_id);
  token->class_id = nullptr;
  // Finalizing frees the property storage, and initializing again leaves an empty sequence that
  // can be filled or finalized later. Without the second step the holder would not be fit for
  // reuse.
  DDS_PropertySeq_finalize(&token->properties);
  DDS_PropertySeq_initialize(&token->properties);
}

// Releases a counted token and lowers the counter it belongs to. The null class id left by
// releaseToken doubles as the mark of a returned token: a second return answers false and leaves
// the counter alone, so a count of zero means that each counted token came back.
DDS_Boolean returnToken(DDS_DataHolder *token, int32_t *outstanding) {
  if (token == nullptr || token->class_id == nullptr) return DDS_BOOLEAN_FALSE;
  releaseToken(token);
  korvane::test::bump(*outstanding, -1);
  return DDS_BOOLEAN_TRUE;
}

// Logging.
DDS_Boolean log(TrustLoggingPlugin *, DDS_Long, const char *, const char *, DDS_SecurityException *) { return 1; }
// Accepts the participant without storing it, as log answers success without recording anything.
DDS_Boolean setDomainParticipant(TrustLoggingPlugin *, DDS_DomainParticipant *, DDS_SecurityException *) { return 1; }
// Nothing to free: the logging table is a member of the suite and goes with it in deleteSuite.
void deleteLogging(TrustLoggingPlugin *) {}

// Authentication.
DDS_ValidationResult_t validateLocalIdentity(TrustAuthenticationPlugin *, DDS_IdentityHandle *identity,
                                             DDS_GUID_t *adjusted, DDS_DomainId_t, const DDS_DomainParticipantQos *qos,
                                             const DDS_GUID_t *candidate, DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepValidateLocalIdentity, ex)) return DDS_VALIDATION_FAILED;
  *adjusted = *candidate;
  // Flipping the top bit always gives a key other than the candidate: 0x01 becomes 0x81, and 0x81
  // becomes 0x01. A test can thus tell whether the middleware took over the adjusted key.
  adjusted->value[0] ^= 0x80;  // the suite's own key: the host octet changes
  // This value of failStep does not make the step fail. Validation still succeeds but hands out a
  // key whose octets 4 to 7 are zero, so that the caller's handling of such a key can be tested.
  if (g_control.failStep == korvane::test::kSuiteStepZeroAdjustedKey) {
    std::memset(adjusted->value + 4, 0, 4);
  }
  auto *local = new Identity;
  // Copied after both changes above, because validateRemoteIdentity compares this key with the
  // remote one to decide who begins.
  local->key = *adjusted;
  // A missing QoS, property or value is tolerated here and does not fail the validation.
  const DDS_Property_t *name =
      qos != nullptr ? DDS_PropertyQosPolicyHelper_lookup_property(const_cast<DDS_PropertyQosPolicy *>(&qos->property),
                                                                    kIdentityProperty)
                     : nullptr;
  std::snprintf(local->name, sizeof local->name, "%s", name != nullptr && name->value != nullptr ? name->value : "");
  // From here on isIdentity accepts the handle, and returnIdentityHandle must be called to free
  // it.
  remember(local);
  *identity = local;
  korvane::test::bump(g_control.identityHandles);
  return DDS_VALIDATION_OK;
}
DDS_Boolean getIdentityToken(TrustAuthenticationPlugin *, DDS_IdentityToken *token, DDS_IdentityHandle identity,
                             DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetIdentityToken, ex)) return 0;
  if (!fillToken(token, "test:identity")) return 0;
  // The name is what the peer checks against its trusted list, and the nonce is the test's own
  // marker, by which it can recognise the token. A handle that is not an identity still gets a
  // token, with the class id only. If a property can't be added, the call fails and the token is
  // not counted.
  if (isIdentity(identity) && (!addTokenProperty(token, "identity", static_cast<Identity *>(identity)->name) ||
                               !addTokenProperty(token, "nonce", g_control.tokenMarker))) {
    return 0;
  }
  korvane::test::bump(g_control.identityTokens);
  return 1;
}
DDS_Boolean setPermissionsCredentialAndToken(TrustAuthenticationPlugin *, DDS_IdentityHandle,
                                             const DDS_PermissionsCredentialToken *, const DDS_PermissionsToken *,
                                             DDS_SecurityException *) {
  return 1;
}
// Decides whether a peer is trusted and, if so, who opens the handshake. Calls are counted before
// any check and refusals separately, so accepted peers are the difference between the two
// counters.
DDS_ValidationResult_t validateRemoteIdentity(TrustAuthenticationPlugin *, DDS_IdentityHandle *remote,
                                              DDS_AuthRequestMessageToken *, const DDS_AuthRequestMessageToken *,
                                              DDS_IdentityHandle localHandle, const DDS_IdentityToken *token,
                                              const DDS_GUID_t *remoteKey, DDS_SecurityException *ex) {
  korvane::test::bump(g_control.validateRemoteIdentityCalls);
  const char *name = tokenProperty(token, "identity");
  // All three checks come before the allocation, so a refusal leaves no handle behind. They also
  // guarantee that the name and key read below are not null.
  if (!isIdentity(localHandle) || remoteKey == nullptr || !trusted(name)) {
    korvane::test::bump(g_control.refusedIdentities);
    if (ex != nullptr) ex->message = "remote identity not trusted";
    return DDS_VALIDATION_FAILED;
  }
  const auto *local = static_cast<const Identity *>(localHandle);
  auto *identity = new Identity;
  identity->remote = true;
  identity->key = *remoteKey;
  std::snprintf(identity->name, sizeof identity->name, "%s", name);
  remember(identity);
  *remote = identity;
  korvane::test::bump(g_control.identityHandles);
  // The participant with the smaller key begins.
  return std::memcmp(local->key.value, remoteKey->value, sizeof remoteKey->value) < 0
             ? DDS_VALIDATION_PENDING_HANDSHAKE_REQUEST
             : DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
}
// Opens the handshake on the side with the smaller key, so the initiator is the local identity.
// The peer answers with a reply token, which processHandshake takes.
DDS_ValidationResult_t beginHandshakeRequest(TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                             DDS_HandshakeMessageToken *out, DDS_IdentityHandle initiator,
                                             DDS_IdentityHandle replier, const DDS_SecurityBuffer *,
                                             DDS_SecurityException *) {
  if (!isIdentity(initiator) || !isIdentity(replier)) return DDS_VALIDATION_FAILED;
  auto *h = new Handshake;
  h->local = static_cast<Identity *>(initiator);
  h->remote = static_cast<Identity *>(replier);
  // The token is filled before the handshake is counted or remembered, so on failure deleting the
  // object is all the cleanup needed.
  if (!fillHandshakeToken(out, "request", h->local->name)) {
    delete h;
    return DDS_VALIDATION_FAILED;
  }
  korvane::test::bump(g_control.handshakes);
  remember(h);
  *handshake = h;
  return DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
}
// Answers a request on the waiting side. Here the replier is the local identity and the initiator
// the remote one, the reverse of beginHandshakeRequest. The handshake stays pending until the
// final message reaches processHandshake.
DDS_ValidationResult_t beginHandshakeReply(TrustAuthenticationPlugin *, DDS_HandshakeHandle *handshake,
                                           DDS_HandshakeMessageToken *out, const DDS_HandshakeMessageToken *in,
                                           DDS_IdentityHandle initiator, DDS_IdentityHandle replier,
                                           const DDS_SecurityBuffer *, DDS_SecurityException *ex) {
  if (!isIdentity(initiator) || !isIdentity(replier) || !tokenIs(in, "request")) {
    if (ex != nullptr) ex->message = "not a handshake request";
    return DDS_VALIDATION_FAILED;
  }
  const char *from = tokenProperty(in, "identity");
  // The name in the request must be the one validated for the initiator. If "alice" was validated
  // and the request says "bob", it is refused even though both names are trusted.
  if (from == nullptr || std::strcmp(from, static_cast<Identity *>(initiator)->name) != 0) {
    if (ex != nullptr) ex->message = "handshake request from another identity";
    return DDS_VALIDATION_FAILED;
  }
  auto *h = new Handshake;
  h->local = static_cast<Identity *>(replier);
  h->remote = static_cast<Identity *>(initiator);
  if (!fillHandshakeToken(out, "reply", h->local->name)) {
    delete h;
    return DDS_VALIDATION_FAILED;
  }
  korvane::test::bump(g_control.handshakes);
  remember(h);
  *handshake = h;
  return DDS_VALIDATION_PENDING_HANDSHAKE_MESSAGE;
}
// Takes the second and third messages. Say alice began and bob replied: alice gets "reply" from
// bob, writes "final" and is done; bob gets "final" from alice and is done. Each side raises the
// authenticated counter once, so a suite loaded once for both participants ends at 2.
DDS_ValidationResult_t processHandshake(TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *out,
                                        const DDS_HandshakeMessageToken *in, DDS_HandshakeHandle handle,
                                        DDS_SecurityException *ex) {
  // The handle is looked up before it is read, and the magic is checked before the identity
  // pointers are followed. The name must be that of the remote identity stored when the handshake
  // was made.
  auto *h = known(handle) ? static_cast<Handshake *>(handle) : nullptr;
  const char *from = tokenProperty(in, "identity");
  if (h == nullptr || h->magic != 0x4A5D5A4B || from == nullptr || std::strcmp(from, h->remote->name) != 0) {
    if (ex != nullptr) ex->message = "handshake message from another identity";
    return DDS_VALIDATION_FAILED;
  }
  if (tokenIs(in, "reply")) {
    if (!fillHandshakeToken(out, "final", h->local->name)) return DDS_VALIDATION_FAILED;
    korvane::test::bump(g_control.authenticated);
    // Tells the caller that this side is finished but that the token in out must still be sent,
    // since the peer completes only on receiving it.
    return DDS_VALIDATION_OK_FINAL_MESSAGE;
  }
  if (tokenIs(in, "final")) {
    korvane::test::bump(g_control.authenticated);
    // The last message of the exchange: out is left untouched, because there is nothing more to
    // send.
    return DDS_VALIDATION_OK;
  }
  if (ex != nullptr) ex->message = "unexpected handshake message";
  return DDS_VALIDATION_FAILED;
}
DDS_Boolean returnHandshakeMessageToken(TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *token,
                                        DDS_SecurityException *ex) {
  korvane::test::bump(g_control.returnHandshakeTokenCalls);
  // The token is released before the scripted refusal is looked at, so a test of the refusal does
  // not leak its strings. Handshake tokens have no counter of outstanding ones, only this count of
  // calls; a null or empty token is accepted.
  if (token != nullptr && token->class_id != nullptr) releaseToken(token);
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
  // The same address for every handshake; it only has to be non-null. It is not counted, and
  // returnSharedSecretHandle accepts whatever it is given.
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
DDS_Boolean returnHandshakeHandle(TrustAuthenticationPlugin *, DDS_HandshakeHandle handle, DDS_SecurityException *) {
  // Removing the handle comes first, so a repeated return stops here before the object is touched.
  // The two identities are not freed; they have handles of their own to be returned.
  if (!forget(handle)) return 0;
  auto *h = static_cast<Handshake *>(handle);
  h->magic = 0;
  delete h;
  korvane::test::bump(g_control.handshakes, -1);
  return 1;
}
DDS_Boolean returnIdentityHandle(TrustAuthenticationPlugin *, DDS_IdentityHandle handle, DDS_SecurityException *) {
  // The identity check comes before forget, so a handshake handle passed here by mistake stays in
  // the set and can still be returned properly.
  if (!isIdentity(handle) || !forget(handle)) return 0;
  static_cast<Identity *>(handle)->magic = 0;
  delete static_cast<Identity *>(handle);
  korvane::test::bump(g_control.identityHandles, -1);
  return 1;
}

// Access control.
DDS_PermissionsHandle validateLocalPermissions(TrustAccessControlPlugin *, DDS_IdentityHandle identity, void *,
                                               DDS_SecurityException *ex) {
  // An unknown identity is refused without a message; only the scripted failure may set one. No
  // handle is counted in either case.
  if (!isIdentity(identity) || failing(korvane::test::kSuiteStepValidateLocalPermissions, ex)) return nullptr;
  korvane::test::bump(g_control.permissionsHandles);
  return &g_permissions;
}
// Local and remote permissions share one counter. The handles are fixed addresses, the same for
// every participant, so the counter alone shows how many are still out.
DDS_Boolean returnPermissionsHandle(TrustAccessControlPlugin *, DDS_PermissionsHandle handle, DDS_SecurityException *) {
  if (handle != &g_permissions && handle != &g_remotePermissions) return 0;
  korvane::test::bump(g_control.permissionsHandles, -1);
  return 1;
}
DDS_Boolean checkCreateParticipant(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                   const DDS_DomainParticipantQos *, DDS_SecurityException *ex) {
  // failing() says true for a scripted failure, and the operation must answer true for "allowed",
  // hence the negation.
  return !failing(korvane::test::kSuiteStepCheckCreateParticipant, ex);
}
DDS_Boolean getPermissionsToken(TrustAccessControlPlugin *, DDS_PermissionsToken *token, DDS_PermissionsHandle,
                                DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetPermissionsToken, ex)) return 0;
  // This token has a class id and no properties. It is counted only once filled, and
  // returnPermissionsToken lowers the same counter.
  if (!fillToken(token, "test:permissions")) return 0;
  korvane::test::bump(g_control.permissionsTokens);
  return 1;
}
DDS_Boolean getPermissionsCredentialToken(TrustAccessControlPlugin *, DDS_PermissionsCredentialToken *token,
                                          DDS_PermissionsHandle, DDS_SecurityException *ex) {
  if (failing(korvane::test::kSuiteStepGetPermissionsCredentialToken, ex)) return 0;
  if (!fillToken(token, "test:credential")) return 0;
  korvane::test::bump(g_control.credentialTokens);
  return 1;
}
DDS_Boolean returnPermissionsToken(TrustAccessControlPlugin *, DDS_PermissionsToken *token, DDS_SecurityException *) {
  return returnToken(token, &g_control.permissionsTokens);
}
DDS_Boolean returnPermissionsCredentialToken(TrustAccessControlPlugin *, DDS_PermissionsCredentialToken *token,
                                             DDS_SecurityException *) {
  // A record whose local state never got a credential token gives back an empty holder.
  if (token == nullptr || token->class_id == nullptr) return 1;
  // The empty holder has to be handled before this call, since returnToken answers false for one
  // and the caller would see a failed return.
  return returnToken(token, &g_control.credentialTokens);
}
DDS_PermissionsHandle validateRemotePermissions(TrustAccessControlPlugin *, DDS_IdentityHandle, DDS_IdentityHandle remote,
                                                const DDS_PermissionsToken *, const DDS_AuthenticatedPeerCredentialToken *,
                                                DDS_SecurityException *) {
  // The remote identity must still be held when its permissions are asked for. The permissions
  // token and the peer credential are not looked at.
  if (!isIdentity(remote)) return nullptr;
  korvane::test::bump(g_control.permissionsHandles);
  return &g_remotePermissions;
}
// Matches the whole name, case included. A null topic is not denied, so callers need no check of
// their own.
bool deniedTopic(const char *topic) { return topic != nullptr && std::strcmp(topic, "DeniedLots") == 0; }
DDS_Boolean checkRemoteParticipant(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                   const DDS_ParticipantBuiltinTopicData *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkCreateDatawriter(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                                  const DDS_DataWriterQos *, const DDS_PartitionQosPolicy *, const void *,
                                  DDS_SecurityException *) {
  // Counted before the answer, so refused creations are included. One switch,
  // checkCreateEndpointFails, refuses writers and readers alike, while the calls are counted
  // apart.
  korvane::test::bump(g_control.checkCreateWriterCalls);
  return !g_control.checkCreateEndpointFails;
}
DDS_Boolean checkCreateDatareader(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                                  const DDS_DataReaderQos *, const DDS_PartitionQosPolicy *, const void *,
                                  DDS_SecurityException *) {
  korvane::test::bump(g_control.checkCreateReaderCalls);
  return !g_control.checkCreateEndpointFails;
}
DDS_Boolean checkCreateTopic(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t, const char *,
                             const DDS_TopicQos *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean checkRemoteDatawriter(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                  const DDS_PublicationBuiltinTopicData *data, DDS_SecurityException *ex) {
  // Refuses by topic name alone, and missing data is allowed. The counter deniedEndpoints is
  // shared with checkRemoteDatareader, so a denied writer and a denied reader together give 2.
  if (data != nullptr && deniedTopic(data->topic_name)) {
    korvane::test::bump(g_control.deniedEndpoints);
    if (ex != nullptr) ex->message = "topic not allowed";
    return 0;
  }
  return 1;
}
DDS_Boolean checkRemoteDatareader(TrustAccessControlPlugin *, DDS_PermissionsHandle, DDS_DomainId_t,
                                  const DDS_SubscriptionBuiltinTopicData *data, DDS_Boolean *, DDS_SecurityException *ex) {
  if (data != nullptr && deniedTopic(data->topic_name)) {
    korvane::test::bump(g_control.deniedEndpoints);
    if (ex != nullptr) ex->message = "topic not allowed";
    return 0;
  }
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
  // Copies the scripted flags over the start of the structure as raw bytes. The order and size of
  // participantFlags must therefore match its leading fields; a field added to either side has to
  // be added to both.
  std::memcpy(attributes, g_control.participantFlags, sizeof g_control.participantFlags);
  return 1;
}
DDS_Boolean getEndpointSecAttributes(TrustAccessControlPlugin *, DDS_EndpointTrustAttributes *attributes,
                                     DDS_PermissionsHandle, const char *topic, DDS_Long kind, DDS_SecurityException *ex) {
  // The call and the kind are recorded before the scripted failure, so a test sees that the
  // question was asked even when it is refused.
  korvane::test::bump(g_control.endpointAttributeCalls);
  g_control.lastEndpointKind = kind;
  if (g_control.getEndpointSecAttributesFails) {
    if (ex != nullptr && g_control.failWithMessage) ex->message = "scripted failure";
    return 0;
  }
  attributes->is_read_protected = g_control.endpointFlags[0];
  attributes->is_write_protected = g_control.endpointFlags[1];
  attributes->is_discovery_protected = g_control.endpointFlags[2];
  attributes->is_submessage_protected = g_control.endpointFlags[3];
  // The scripted kind applies to every topic but "SecureLots", whose kind is overwritten just
  // below. The order of the two assignments matters.
  attributes->payload_protection_kind = g_control.payloadProtectionKind;
  // The payloads of "SecureLots" are encrypted (the reversible test transform).
  if (topic != nullptr && std::strcmp(topic, "SecureLots") == 0) attributes->payload_protection_kind = 2;
  return 1;
}

// Interceptor: the handle operations count; the transforms are never reached by these tests.
DDS_ParticipantCryptoHandle registerLocalParticipant(TrustInterceptorPlugin *, DDS_IdentityHandle,
                                                     DDS_PermissionsHandle, const DDS_PropertyQosPolicy *,
                                                     DDS_SecurityException *ex) {
  // Like the other scripted steps, a failure returns null and leaves the handle counter as it was.
  if (failing(korvane::test::kSuiteStepRegisterLocalParticipant, ex)) return nullptr;
  korvane::test::bump(g_control.cryptoHandles);
  return &g_crypto;
}
DDS_Boolean unregisterParticipant(TrustInterceptorPlugin *, DDS_ParticipantCryptoHandle handle, DDS_SecurityException *) {
  // Local and matched remote participants share cryptoHandles, so both kinds of handle are
  // accepted here and lower the same counter. Other pointers are refused and not counted.
  if (handle != &g_crypto && handle != &g_remoteCrypto) return 0;
  korvane::test::bump(g_control.cryptoHandles, -1);
  return 1;
}
DDS_ParticipantCryptoHandle registerMatchedRemoteParticipant(TrustInterceptorPlugin *, DDS_ParticipantCryptoHandle,
                                                             DDS_IdentityHandle, DDS_PermissionsHandle,
                                                             DDS_SharedSecretHandle, DDS_SecurityException *) {
  // With the switch off, the null answer stands for a remote participant that was not matched. No
  // message is set and no handle is counted.
  if (!g_control.matchRemoteParticipants) return nullptr;
  korvane::test::bump(g_control.cryptoHandles);
  return &g_remoteCrypto;
}
// Endpoint handles: one for every local endpoint, one for every matched remote one.
char g_localEndpoint, g_remoteEndpoint;
// Serves local writers and readers alike. Endpoint handles are not counted, and unregisterEndpoint
// accepts any pointer.
void *registerEndpoint(TrustInterceptorPlugin *, void *, const DDS_PropertyQosPolicy *, DDS_UnsignedLong,
                       DDS_SecurityException *) {
  return &g_localEndpoint;
}
void *registerMatchedReader(TrustInterceptorPlugin *, void *, void *, void *, DDS_Boolean, DDS_SecurityException *) {
  return &g_remoteEndpoint;
}
void *registerMatchedWriter(TrustInterceptorPlugin *, void *, void *, void *, DDS_SecurityException *) {
  return &g_remoteEndpoint;
}
DDS_Boolean unregisterEndpoint(TrustInterceptorPlugin *, void *, DDS_SecurityException *) { return 1; }
// The participant's crypto tokens: one holder whose class id names the suite and carries the
// token marker; the other side counts what it is given.
DDS_Boolean createParticipantState(TrustInterceptorPlugin *, DDS_DataHolderSeq *tokens, void *, void *,
                                   DDS_SecurityException *) {
  if (!DDS_DataHolderSeq_ensure_length(tokens, 1, 1)) return 0;
  DDS_DataHolder *token = DDS_DataHolderSeq_get_reference(tokens, 0);
  // The marker travels as the property "key", so a test can recognise the token on its way. The
  // counter goes up only when the whole holder is filled.
  if (!fillToken(token, "test:participant_crypto_tokens") || !addTokenProperty(token, "key", g_control.tokenMarker)) {
    return 0;
  }
  korvane::test::bump(g_control.cryptoTokensMade);
  return 1;
}
DDS_Boolean setParticipantState(TrustInterceptorPlugin *, void *, void *, const DDS_DataHolderSeq *tokens,
                                DDS_SecurityException *ex) {
  auto *seq = const_cast<DDS_DataHolderSeq *>(tokens);
  // Tokens are checked and counted one by one. With one good token followed by an unknown one, the
  // counter rises by 1 and the call still fails. A null or empty sequence succeeds and counts
  // nothing.
  for (DDS_Long k = 0; seq != nullptr && k < DDS_DataHolderSeq_get_length(seq); ++k) {
    const DDS_DataHolder *token = DDS_DataHolderSeq_get_reference(seq, k);
    if (token->class_id == nullptr || std::strcmp(token->class_id, "test:participant_crypto_tokens") != 0) {
      if (ex != nullptr) ex->message = "unknown crypto token";
      return 0;
    }
    korvane::test::bump(g_control.cryptoTokensReceived);
  }
  return 1;
}
DDS_Boolean createState(TrustInterceptorPlugin *, DDS_DataHolderSeq *, void *, void *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean setState(TrustInterceptorPlugin *, void *, void *, const DDS_DataHolderSeq *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean setLocalWriterState(TrustInterceptorPlugin *, void *, const DDS_DataHolderSeq *, DDS_SecurityException *) {
  return 1;
}
DDS_Boolean returnInterceptorState(TrustInterceptorPlugin *, DDS_DataHolderSeq *tokens, DDS_SecurityException *ex) {
  korvane::test::bump(g_control.returnInterceptorStateCalls);
  // A scripted refusal leaves the tokens as they are, unlike returnHandshakeMessageToken, which
  // releases before it refuses.
  if (g_control.returnInterceptorStateFails) {
    if (ex != nullptr) ex->message = "interceptor state refused";
    return 0;
  }
  for (DDS_Long k = 0; tokens != nullptr && k < DDS_DataHolderSeq_get_length(tokens); ++k) {
    // Frees what each holder contains and leaves it empty; the sequence itself stays with the
    // caller.
    releaseToken(DDS_DataHolderSeq_get_reference(tokens, k));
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
// The reversible test transform of payloads: every octet XORed with kPayloadMask, the length
// unchanged, into the room the caller gives.
constexpr unsigned char kPayloadMask = 0x5A;
// On entry out->length is the room available, on return the octets written, so callers must set it
// before each call. XOR is its own reverse: 0x41 becomes 0x1B, and 0x1B becomes 0x41 again. That
// is why encoding and decoding share this function.
bool maskInto(DDS_SecurityBuffer *out, const DDS_SecurityBuffer *in, DDS_SecurityException *ex) {
  if (out == nullptr || in == nullptr || in->length < 0 || out->pointer == nullptr || out->length < in->length) {
    if (ex != nullptr) ex->message = "no room for the transformed payload";
    return false;
  }
  for (DDS_Long k = 0; k < in->length; ++k) out->pointer[k] = static_cast<char>(in->pointer[k] ^ kPayloadMask);
  out->length = in->length;
  return true;
}
DDS_Boolean transformOne(TrustInterceptorPlugin *, DDS_SecurityBuffer *out, const DDS_SecurityBuffer *plain, void *,
                         DDS_SecurityException *ex) {
  if (!maskInto(out, plain, ex)) return 0;
  // Counted only after the mask succeeded, so the test can compare payloads encoded with payloads
  // decoded.
  korvane::test::bump(g_control.payloadsEncoded);
  return 1;
}
DDS_Boolean transformIncomingPayload(TrustInterceptorPlugin *, DDS_SecurityBuffer *plain,
                                     const DDS_SecurityBuffer *encoded, void *, void *, DDS_SecurityException *ex) {
  // A countdown set by the test: with 2, the next two payloads are refused and the third is
  // decoded. A refused payload uses up one refusal and is not counted as decoded.
  if (korvane::test::seen(g_control.refusePayloads) > 0) {
    korvane::test::bump(g_control.refusePayloads, -1);
    if (ex != nullptr) ex->message = "payload refused";
    return 0;
  }
  if (!maskInto(plain, encoded, ex)) return 0;
  korvane::test::bump(g_control.payloadsDecoded);
  return 1;
}
// A protected RTPS message: the header, an SRTPS_PREFIX (transformation kind 0x5A, key 1), a
// SEC_BODY holding the INFO_SRC of the header and the submessages, every octet XORed with
// kMessageMask, and an SRTPS_POSTFIX with the tag "KTST".
constexpr unsigned char kMessageMask = 0xA5;
constexpr int32_t kRtpsHeaderSize = 20;
// Wraps a whole RTPS message. The header stays readable, and everything after it is masked. The
// output must be a separate buffer, since the body is zeroed before the submessages are copied out
// of plain.
DDS_Boolean transformOutgoingMessage(TrustInterceptorPlugin *, DDS_SecurityBuffer *out, const DDS_SecurityBuffer *plain,
                                     void *, void *const *, DDS_Long, DDS_SecurityException *ex) {
  // The length check must come before the subtraction below, which would otherwise wrap to a huge
  // unsigned number.
  if (plain == nullptr || plain->length < kRtpsHeaderSize || out == nullptr || out->pointer == nullptr) return 0;
  const uint32_t contentLength = 24 + static_cast<uint32_t>(plain->length - kRtpsHeaderSize);
  // Rounds up to a multiple of 4. A plain message of 61 octets has 41 after the header, so the
  // content is 24 + 41 = 65 and rounds to 68.
  const uint32_t rounded = (contentLength + 3) & ~3u;
  // Header, prefix, body and postfix, each submessage with its own 4-octet header. For 61 octets
  // that is 20 + 12 + 72 + 8 = 112; for 60 it is 108. The sum is 64-bit so that a large length
  // can't overflow it. It must match what the calls below write, as it is the only check of the
  // room.
  const int64_t need = kRtpsHeaderSize + (4 + 8) + (4 + static_cast<int64_t>(rounded)) + (4 + 4);
  if (need > out->length) {
    if (ex != nullptr) ex->message = "no room for the protected message";
    return 0;
  }
  REDABuffer stream = {0, out->pointer};
  std::memcpy(stream.pointer, plain->pointer, kRtpsHeaderSize);
  stream.length = kRtpsHeaderSize;
  const DDS_Octet kind[4] = {0, 0, 0, 0x5A};
  const DDS_Octet key[4] = {0, 0, 0, 1};
  REDABuffer body{};
  DDS_SecuritySubmessage_writePrefix(&stream, &body, kind, key, 0, DDS_BOOLEAN_TRUE);
  // Gets the unrounded length. After this call body points at the place for the content, so
  // content must be taken from it here and not earlier.
  DDS_SecuritySubmessage_writeBodyHeader(&stream, &body, contentLength);
  auto *content = reinterpret_cast<DDS_Octet *>(body.pointer);
  // Clears the padding as well. The mask loop stops at contentLength, so with 65 octets of
  // content, octets 65 to 67 go out as zero.
  std::memset(content, 0, rounded);
  // Repeats the sender from the outer header inside the masked part, where
  // transformIncomingMessage compares the two.
  DDS_SecuritySubmessage_writeInfoSource(content, reinterpret_cast<const DDS_Octet *>(plain->pointer));
  std::memcpy(content + 24, plain->pointer + kRtpsHeaderSize, contentLength - 24);
  for (uint32_t k = 0; k < contentLength; ++k) content[k] ^= kMessageMask;
  DDS_SecuritySubmessage_writePostfixHeader(&stream, &body, 4, DDS_BOOLEAN_TRUE);
  // After the postfix header is written, body points at the 4 octets reserved for the tag.
  std::memcpy(body.pointer, "KTST", 4);
  out->length = stream.length;
  korvane::test::bump(g_control.messagesEncoded);
  return 1;
}
// Its reverse: the header and the submessages again. The INFO_SRC must name the header's sender.
DDS_Boolean transformIncomingMessage(TrustInterceptorPlugin *, DDS_SecurityBuffer *plain,
                                     const DDS_SecurityBuffer *encoded, void *, void *, DDS_SecurityException *ex) {
  // Every refusal goes through here, so messagesRefused counts each once. Only the pointer to the
  // text is stored, so the callers pass string literals.
  const auto refuse = [&](const char *why) {
    korvane::test::bump(g_control.messagesRefused);
    if (ex != nullptr) ex->message = why;
    return DDS_BOOLEAN_FALSE;
  };
  if (encoded == nullptr || encoded->length < kRtpsHeaderSize || plain == nullptr || plain->pointer == nullptr) {
    return refuse("not a protected message");
  }
  // Skips the header, which was sent unmasked. The check above guarantees that the remaining
  // length is not negative.
  REDABuffer rest = {encoded->length - kRtpsHeaderSize, encoded->pointer + kRtpsHeaderSize};
  DDS_Octet transformation[8];
  REDABuffer body{};
  const int prefix = DDS_SecuritySubmessage_readPrefix(transformation, &body, &rest, DDS_BOOLEAN_TRUE);
  // Octet 3 is where the outgoing side put 0x5A as the last octet of its transformation kind.
  // Another value means that some other transform made the message.
  if (prefix == 0 || transformation[3] != 0x5A) return refuse("not a message of this suite");
  rest = {rest.length - prefix, rest.pointer + prefix};
  // The body is sought right behind the prefix. It must hold at least the 24 octets of INFO_SRC,
  // which keeps the submessage length below from going negative.
  if (DDS_SecuritySubmessage_readBody(&body, &rest) == 0 || body.length < 24) return refuse("no message body");
  // The decoded message is shorter than the encoded one, whose size the receive buffer holds.
  const int32_t submessages = body.length - 24;
  auto *to = reinterpret_cast<DDS_Octet *>(plain->pointer);
  const auto *from = reinterpret_cast<const DDS_Octet *>(body.pointer);
  DDS_Octet infoSource[24];
  // The INFO_SRC is unmasked into a local array first, so nothing is written to plain until the
  // sender has been checked.
  for (int k = 0; k < 24; ++k) infoSource[k] = from[k] ^ kMessageMask;
  // 0x0C is the submessage id of INFO_SRC in RTPS. After it, the sender named inside must agree
  // with the readable outer header, so a body moved under another participant's header is refused.
  if (infoSource[0] != 0x0C ||
      !DDS_SecuritySubmessage_matchesMessageHeader(infoSource, reinterpret_cast<const DDS_Octet *>(encoded->pointer))) {
    return refuse("the message's INFO_SRC names another sender");
  }
  std::memcpy(to, encoded->pointer, kRtpsHeaderSize);
  for (int32_t k = 0; k < submessages; ++k) to[kRtpsHeaderSize + k] = from[24 + k] ^ kMessageMask;
  // With a body of 64 octets, 40 are submessages, and the result is 20 + 40 = 60, the length of
  // the message that was encoded. The INFO_SRC is dropped, as the restored header already names
  // the sender.
  plain->length = kRtpsHeaderSize + submessages;
  korvane::test::bump(g_control.messagesDecoded);
  return 1;
}

// Submessages go out as they stand: an encoded length of 0.
DDS_Boolean transformToMany(TrustInterceptorPlugin *, DDS_SecurityBuffer *out, const DDS_SecurityBuffer *, void *,
                            void *const *, DDS_Long, DDS_SecurityException *) {
  out->length = 0;
  return 1;
}
DDS_Boolean preprocess(TrustInterceptorPlugin *, void **, void **, DDS_Long *, const DDS_SecurityBuffer *, void *,
                       void *, DDS_SecurityException *) {
  // Answers failure for any protected submessage; transformToMany makes none, so there is nothing
  // here to recognise.
  return 0;
}
DDS_Boolean transformIncoming(TrustInterceptorPlugin *, DDS_SecurityBuffer *, const DDS_SecurityBuffer *, void *,
                              void *, DDS_SecurityException *) {
  return 0;
}
DDS_Long transformedSize(TrustInterceptorPlugin *, DDS_Long plainSize, void *, DDS_SecurityException *) {
  // The payload mask keeps the length, so the encoded size equals the plain one. If maskInto ever
  // added octets, this answer would have to grow with it, as maskInto refuses a buffer that is too
  // small.
  return plainSize;
}

// Frees the table only. The control block is static and outlives the suite, so the counters, this
// one included, can still be read after deletion.
void deleteSuite(TrustPluginSuite *suite) {
  korvane::test::bump(g_control.deleteCalls);
  delete suite;
}

}  // namespace

extern "C" {

// Exported with C linkage so that a test can find it by its plain name in the loaded library. The
// pointer is to static storage: it must not be freed and is good only while the library stays
// loaded.
__attribute__((visibility("default"))) SecuritySuiteControl *korvane_test_security_suite_control() {
  return &g_control;
}

// Answers 0 on success and 1 on failure. What it was given is recorded before the failure check,
// so a test can inspect the properties even when creation is refused.
__attribute__((visibility("default"))) DDS_Long korvane_test_security_suite_create(TrustPluginSuite **out,
                                                                                   const DDS_PropertyQosPolicy *properties) {
  korvane::test::bump(g_control.createCalls);
  // Counts the properties twice, once straight from the sequence and once through the helper
  // function, so that a test can compare the two answers.
  g_control.propertyCount = DDS_PropertySeq_get_length(const_cast<DDS_PropertySeq *>(&properties->value));
  g_control.propertyFunctionCount = DDS_PropertyQosPolicyHelper_get_number_of_properties(properties);
  auto *policy = const_cast<DDS_PropertyQosPolicy *>(properties);
  const DDS_Property_t *prefix = DDS_PropertyQosPolicyHelper_lookup_property(policy, "prefix");
  // Copied into the control block, because the properties belong to the caller and may be gone
  // when the test looks. A value longer than the array is cut.
  std::snprintf(g_control.prefix, sizeof g_control.prefix, "%s", prefix != nullptr ? prefix->value : "");
  const DDS_Property_t *test = DDS_PropertyQosPolicyHelper_lookup_property(policy, "test_value");
  std::snprintf(g_control.testValue, sizeof g_control.testValue, "%s", test != nullptr ? test->value : "");
  // Its property "fail" makes the creation fail as the control's switch does.
  if (g_control.createReturnsNull || DDS_PropertyQosPolicyHelper_lookup_property(policy, "fail") != nullptr) {
    // Leaves *out unset, so the caller must look at the status before using it.
    return 1;
  }
  // The braces zero the whole table, so an operation that isn't assigned below is null and not an
  // arbitrary address.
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
  // In the incomplete build these three stay null from the zeroed table. The other branch merely
  // mentions the functions, so that the compiler does not warn of unused ones.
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

  // Several entries share one function where writers and readers need no difference: registering a
  // local endpoint, unregistering, making and setting state, and the submessage transforms.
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
  i.create_local_participant_interceptor_state = &createParticipantState;
  i.set_remote_participant_interceptor_state = &setParticipantState;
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
  i.transform_outgoing_rtps_message = &transformOutgoingMessage;
  i.preprocess_interceptor_submsg = &preprocess;
  i.transform_incoming_rtps_message = &transformIncomingMessage;
  i.transform_incoming_datawriter_submessage = &transformIncoming;
  i.transform_incoming_datareader_submessage = &transformIncoming;
  i.transform_incoming_serialized_data = &transformIncomingPayload;
  i.get_transformed_outgoing_serialized_sample_size = &transformedSize;

  // The suite is allocated in this library, so it has to be freed here too; the caller uses this
  // pointer instead of deleting the suite itself.
  suite->delete_function = &deleteSuite;
  *out = suite;
  return 0;
}

}  // extern "C"
