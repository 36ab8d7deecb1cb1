// The security forwarders' common lookups and the slots that only pass their arguments on to the
// suite, and the constant table the presentation participant is given.
#include "api/domain/participant_security_forwarders.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/builtin/data_holder.h"
#include "api/domain/domain_log.h"
#include "api/domain/participant_security_state.h"
#include "api/domain/participant_trust_plugins.h"
#include "containers/inline_list.h"
#include "presentation/participant/participant_security_state.h"
#include "rtps/generator.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_DOMAIN;
// The module part of the message ids made with QEXLog_makeId further down.
constexpr uint32_t M = QEXLog_MODULE_DDS;

// The suiteBuffer casts below reinterpret one struct as the other without copying, which works
// only while size and both member offsets agree. If either struct changes its layout, the build
// stops here instead of the plug-ins reading a wrong length or pointer.
static_assert(sizeof(REDABuffer) == sizeof(DDS_SecurityBuffer) &&
                  offsetof(REDABuffer, length) == offsetof(DDS_SecurityBuffer, length) &&
                  offsetof(REDABuffer, pointer) == offsetof(DDS_SecurityBuffer, pointer),
              "a buffer of the presentation layer is the suite's buffer");

// A call with a REDABuffer pointer picks this overload or its const twin, because an exact match
// wins over the conversion to void pointer. What the plug-in writes to the length or pointer
// therefore lands directly in the caller's buffer.
DDS_SecurityBuffer *suiteBuffer(REDABuffer *buffer) { return reinterpret_cast<DDS_SecurityBuffer *>(buffer); }
const DDS_SecurityBuffer *suiteBuffer(const REDABuffer *buffer) {
  return reinterpret_cast<const DDS_SecurityBuffer *>(buffer);
}
// For the slots whose arguments arrive as void pointers. Nothing can be verified here, so the
// caller must pass the address of a buffer struct with this layout, not the address of the raw
// octets.
DDS_SecurityBuffer *suiteBuffer(void *buffer) { return static_cast<DDS_SecurityBuffer *>(buffer); }
const DDS_SecurityBuffer *suiteBuffer(const void *buffer) { return static_cast<const DDS_SecurityBuffer *>(buffer); }

// Reaches the token sequence inside a channel sample. The sample must really be a
// DDS_ParticipantGenericMessage, since the cast is unchecked. The constness is dropped because the
// callers hand the sequence to plug-in operations as a non-const pointer; the sequence stays part
// of the sample and is not copied.
DDS_DataHolderSeq *tokensOf(const PRESSecurityChannelSample *sample) {
  return &reinterpret_cast<DDS_ParticipantGenericMessage *>(const_cast<PRESSecurityChannelSample *>(sample))
              ->message_data;
}

// The 28 octets of a trusted state the suite signs and checks.
constexpr int kTrustedStateSize = 28;
// Writes the state into a fixed layout of 8 octets of epoch, 4 of nonce and 16 of hash, 28 in all.
// Signing and checking both go through this function, so the octets compare equal on both sides; a
// change of order or width would make peers disagree. The array reference makes the compiler
// insist on a buffer of exactly 28 octets.
void serializeTrustedState(uint8_t (&out)[kTrustedStateSize], const PRESTrustedState *state) {
  // Lowest octet first, by shifting, so the result does not depend on the host's byte order. An
  // epoch of 0x0102 gives out[0] = 0x02, out[1] = 0x01 and zeros up to out[7].
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(state->epoch >> (8 * i));
  // The nonce takes octets 8 to 11, again with the lowest octet first.
  for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(state->nonce >> (8 * i));
  // The hash is already a row of octets and is copied unchanged to positions 12 to 27.
  std::memcpy(out + 12, state->sampleHash.value, 16);
}

// A missing check the suite cannot make fails closed; said once per process and operation.
void logMissingOnce(std::atomic<bool> &said, const char *method, const char *operation) {
  // The exchange sets the flag and returns its former value in one step, so of several threads
  // arriving together exactly one sees false and logs. Relaxed order is enough because the flag
  // guards no other data.
  if (!said.exchange(true, std::memory_order_relaxed)) {
    DDSLog_error(SUB, method, &DDS_LOG_SECURITY_OPERATION_MISSING_s, operation);
  }
}
// One flag for each operation, so that reporting one missing check does not silence the other.
// They are never reset, which limits each message to once in the process's lifetime.
std::atomic<bool> g_noVerifyPrivateSignature{false};
std::atomic<bool> g_noVerifyTrustedState{false};

// The plain buffers of an outgoing transform as one: the only one as it stands, several copied in
// order into a heap buffer the holder frees.
class JoinedBuffer {
 public:
  // Makes one continuous plain buffer out of the pieces. Lengths 20 and 12 give a total of 32,
  // with the second piece copied to offset 20. A count of 0 or less, a negative length among
  // several pieces, a total above INT32_MAX or a failed allocation leaves ok() false, and the
  // caller must test that before using buffer().
  JoinedBuffer(const REDABuffer *buffers, int count) {
    // A single piece is only borrowed: no allocation and no copy, but the caller's octets must
    // stay valid as long as this object is in use.
    if (count == 1) {
      view_ = buffers[0];
      ok_ = true;
      return;
    }
    // Summed in 64 bits so that the addition itself cannot overflow. Two pieces of 0x7FFFFFFF
    // octets add up to 4294967294, which the limit check then refuses; in 32 bits the sum would
    // have wrapped.
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
      // A negative length would shrink the total and turn into a huge size in the memcpy below, so
      // it ends the constructor with ok_ still false.
      if (buffers[i].length < 0) return;
      total += buffers[i].length;
    }
    if (count < 1 || total > INT32_MAX) return;
    // At least one octet is requested, so pieces that are all empty still yield a non-null pointer
    // with length 0. The nothrow form reports failure as null, which becomes ok() == false instead
    // of an exception.
    owned_ = new (std::nothrow) char[total > 0 ? static_cast<size_t>(total) : 1];
    if (owned_ == nullptr) return;
    int32_t at = 0;
    for (int i = 0; i < count; ++i) {
      // Empty pieces are skipped because their pointer may be null, and memcpy does not allow a
      // null pointer even for zero octets.
      if (buffers[i].length > 0) std::memcpy(owned_ + at, buffers[i].pointer, static_cast<size_t>(buffers[i].length));
      at += buffers[i].length;
    }
    // The view gets the joined length first, then the pointer, in the member order of REDABuffer.
    // ok_ is set last, once the contents are complete.
    view_ = {at, owned_};
    ok_ = true;
  }
  // In the single-piece case owned_ is still null and the delete does nothing, so the caller's
  // memory is not touched.
  ~JoinedBuffer() { delete[] owned_; }
  // Two copies would free the same heap buffer, so copying and assigning are ruled out.
  JoinedBuffer(const JoinedBuffer &) = delete;
  JoinedBuffer &operator=(const JoinedBuffer &) = delete;
  bool ok() const { return ok_; }
  // The result points at this object's view_ and must not be kept beyond the object's life.
  const DDS_SecurityBuffer *buffer() const { return suiteBuffer(&view_); }

 private:
  // What the plug-in gets to see: either the caller's single buffer or the joined one in owned_.
  REDABuffer view_{0, nullptr};
  char *owned_ = nullptr;
  bool ok_ = false;
};

// The receivers' crypto handles of an outgoing transform, from the generator's receiver nodes.
class HandleArray {
 public:
  // Copies the handles out of the linked receiver nodes into the plain array the plug-ins take, in
  // list order. It walks the list twice, first to count and then to fill, so the list must not
  // change in between; a node added after the count could be written past the end of the array.
  explicit HandleArray(const REDAInlineList *list) {
    // No list at all is a valid input meaning no receivers. The object is then ok() with a count
    // of 0, just as for an empty list.
    if (list == nullptr) {
      ok_ = true;
      return;
    }
    int32_t count = 0;
    for (const REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) ++count;
    // Up to 16 receivers use the array inside the object and need no allocation; with 17 or more,
    // the whole array goes to the heap. If that allocation fails, ok() stays false and count()
    // stays 0.
    if (count > kInline) {
      heap_ = new (std::nothrow) void *[static_cast<size_t>(count)];
      if (heap_ == nullptr) return;
    }
    void **out = heap_ != nullptr ? heap_ : inline_;
    for (const REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
      // The cast from list node to receiver node relies on the list link being at the very start
      // of MIGGeneratorCryptoReceiverNode, and on every element of the list being of that type.
      // The handles are copied as pointers and still belong to whoever made them.
      out[count_++] = reinterpret_cast<const MIGGeneratorCryptoReceiverNode *>(n)->cryptoHandle;
    }
    ok_ = true;
  }
  // Only the heap array is released, which is null while the inline one is in use. The handles in
  // it are left alone.
  ~HandleArray() { delete[] heap_; }
  // A copied object would share heap_ and free it twice.
  HandleArray(const HandleArray &) = delete;
  HandleArray &operator=(const HandleArray &) = delete;
  bool ok() const { return ok_; }
  // With no receivers the plug-in gets a null pointer and a count of 0, not the address of an
  // unused array. Otherwise the pointer leads into this object or its heap array, and both end
  // with the object.
  void *const *handles() const { return count_ == 0 ? nullptr : (heap_ != nullptr ? heap_ : inline_); }
  DDS_Long count() const { return count_; }

 private:
  // The limit between inline and heap storage. Raising it saves allocations with many receivers
  // but enlarges the stack frame of transformOutgoing.
  static constexpr int kInline = 16;
  void *inline_[kInline]{};
  void **heap_ = nullptr;
  DDS_Long count_ = 0;
  bool ok_ = false;
};

// The boolean pass-through of the handle and token slots: 1 when the suite answers true.
template <typename Call>
int passBoolean(PRESParticipant *participant, const char *method, const char *operation, Call call,
                bool remoteStatus = false) {
  // Looked up for each call, so no slot holds on to a suite pointer. A failed lookup is logged
  // under the public slot's name, which is why the method is passed in.
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, method, nullptr);
  if (suite == nullptr) return 0;
  DDS_SecurityException ex{};
  // The callable runs right here, before the function returns. That is what allows the slots to
  // pass lambdas that capture their arguments by reference.
  if (!call(suite, &ex)) {
    // The flag changes only the way a failure is logged; the return value is 0 either way. The
    // incoming transforms of messages and submessages set it.
    if (remoteStatus) {
      DDS_SecurityException_logStatus(ex.message, method, operation);
    } else {
      DDS_SecurityException_log(ex.message, method, operation);
    }
    return 0;
  }
  return 1;
}

}  // namespace

// The format takes one string argument.
const QEXLogMessage DDS_LOG_SECURITY_GET_s = {QEXLog_makeId(M, 0x8F, 0x00), "!get %s\n"};
// The string argument is the name of the operation the suite lacks; logMissingOnce supplies it.
// The last number of the id sets it apart from the message above.
const QEXLogMessage DDS_LOG_SECURITY_OPERATION_MISSING_s = {
    QEXLog_makeId(M, 0x8F, 0x01),
    "security plug-in suite offers no %s: the check fails (set "
    "dds.participant.discovery_config.disable_signature_validation to turn it off)\n"};

// The common entry to the suite: presentation participant, then DDS participant, then its trust
// plug-ins, then the suite. Each link is tested in turn, and the first missing one is logged under
// the given method name and gives null. The result is borrowed, so callers do not release it. A
// caller that got a suite may rely on the DDS participant and its trust plug-ins being non-null.
TrustPluginSuite *DDS_DomainParticipantTrustPlugins_lookupSuiteI(PRESParticipant *participant, const char *method,
                                                                 DDS_DomainParticipant **ddsParticipantOut) {
  // A null participant is not looked up but treated like one without a DDS participant, so the
  // next line reports both cases and callers may pass null.
  DDS_DomainParticipant *ddsParticipant =
      participant != nullptr ? DDS_DomainParticipant_get_from_presentation_participantI(participant) : nullptr;
  DDSLog_precondition(SUB, method, ddsParticipant == ((void *)0), return nullptr);
  DDS_DomainParticipantTrustPlugins *trustPlugins = DDS_DomainParticipant_getTrustPlugins(ddsParticipant);
  DDSLog_precondition(SUB, method, trustPlugins == ((void *)0), return nullptr);
  DDSLog_precondition(SUB, method, trustPlugins->trustPlugins == ((void *)0), return nullptr);
  // Set only when all checks have passed, and only if the caller asked for it; on failure the
  // caller's variable keeps its old value.
  if (ddsParticipantOut != nullptr) *ddsParticipantOut = ddsParticipant;
  return trustPlugins->trustPlugins;
}

// Tells writer from reader by the entity kind in the lowest byte of the object id. It answers
// unknown for everything else, so callers need to handle three results.
DDS_Long DDS_DomainParticipantTrustPlugins_getEndpointKindI(const MIGRtpsGuid *guid) {
  // The mask 0x3F removes the upper two bits, which makes built-in and user endpoints fall
  // together: 0xC2 and 0x02 both become 0x02, a writer, and 0xC7 and 0x07 both become 0x07, a
  // reader.
  switch (guid->objectId & 0x3Fu) {
    case 0x02:
    case 0x03:
      return MIG_RTPS_RW_TYPE_WRITER;
    case 0x04:
    case 0x07:
    // These two need all six bits of the mask to be told apart from other kinds; 0xFC & 0x3F, for
    // example, gives 0x3C.
    case 0x3C:
    case 0x3D:
      return MIG_RTPS_RW_TYPE_READER;
    // A participant's kind ends up here, because 0xC1 & 0x3F is 0x01.
    default:
      return MIG_RTPS_RW_TYPE_UNKNOWN;
  }
}

// Gives an identity handle back to the authentication plug-in. It shows the pattern of the simple
// slots: refuse null handles first, then let passBoolean find the suite, make the call and log a
// refusal under the operation's name.
int DDS_DomainParticipantTrustPlugins_forwardReturnIdentityHandle(PRESParticipant *participant,
                                                                  PRESSecurityHandle identityHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnIdentityHandle";
  DDSLog_precondition(SUB, METHOD, identityHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "return_identity_handle", [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
    return s->authentication.return_identity_handle(&s->authentication, identityHandle, ex);
  });
}

namespace {
// A token of the presentation participant given back to the suite as the suite's own form.
// The local participant's own tokens (the ones its presentation participant was lent) go back as
// the very holders the suite filled; any other as a copy of the record.
template <typename Call>
int returnToken(PRESParticipant *participant, const char *method, const char *operation, PRESDataHolder *token,
                DDS_DataHolder DDS_DomainParticipantTrustTokens::*own, Call call) {
  // Filled by the lookup. It is needed in addition to the suite because the participant's own
  // tokens hang off its trust plug-ins.
  DDS_DomainParticipant *dds = nullptr;
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, method, &dds);
  if (suite == nullptr) return 0;
  // May be null, when the participant keeps no local tokens; every token then takes the copying
  // route.
  DDS_DomainParticipantTrustTokens *tokens = DDS_DomainParticipant_getTrustPlugins(dds)->localTokens;
  DDS_DataHolder copy;
  DDS_DataHolder *holder = &copy;
  // Compares the class id pointers and not the text. The local token was lent with the suite's own
  // string, so an equal pointer identifies the original, while a remote token with the same class
  // name has a different address. A null class id is excluded first, or it would match a local
  // holder whose class id is null too.
  if (tokens != nullptr && token->classId != nullptr && (tokens->*own).class_id == token->classId) {
    holder = &(tokens->*own);
  } else if (DDS_DataHolder_from_presentationI(&copy, token) != DDS_RETCODE_OK) {
    // Without a converted holder there is nothing to hand to the plug-in, so its return operation
    // is not called and the slot reports failure.
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "copy token");
    return 0;
  }
  DDS_SecurityException ex{};
  // From here on both routes are alike: the plug-in receives either its original holder or the
  // local copy, and does the releasing.
  if (!call(suite, holder, &ex)) {
    DDS_SecurityException_log(ex.message, method, operation);
    return 0;
  }
  return 1;
}
}  // namespace

// Gives an identity token back through returnToken. The member pointer names which local token to
// compare against; it has to fit the plug-in operation in the lambda, or an original identity
// token would not be recognised and would go back as a copy.
int DDS_DomainParticipantTrustPlugins_forwardReturnIdentityToken(PRESParticipant *participant,
                                                                 PRESIdentityToken *identityToken) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnIdentityToken";
  DDSLog_precondition(SUB, METHOD, identityToken == ((void *)0), return 0);
  return returnToken(participant, METHOD, "return_identity_token", identityToken,
                     &DDS_DomainParticipantTrustTokens::identityToken,
                     [](TrustPluginSuite *s, DDS_DataHolder *h, DDS_SecurityException *ex) {
                       return s->authentication.return_identity_token(&s->authentication, h, ex);
                     });
}

// Permissions handles belong to access control, so they go back to that plug-in and not to
// authentication, which takes the identity handles.
int DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsHandle(PRESParticipant *participant,
                                                                     PRESSecurityHandle permissionsHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsHandle";
  DDSLog_precondition(SUB, METHOD, permissionsHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "return_permissions_handle",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->access_control.return_permissions_handle(&s->access_control, permissionsHandle, ex);
                     });
}

// The same route as for identity tokens, but compared with the local permissions token and
// returned to the access-control plug-in.
int DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsToken(PRESParticipant *participant,
                                                                    PRESPermissionsToken *permissionsToken) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsToken";
  DDSLog_precondition(SUB, METHOD, permissionsToken == ((void *)0), return 0);
  return returnToken(participant, METHOD, "return_permissions_token", permissionsToken,
                     &DDS_DomainParticipantTrustTokens::permissionsToken,
                     [](TrustPluginSuite *s, DDS_DataHolder *h, DDS_SecurityException *ex) {
                       return s->access_control.return_permissions_token(&s->access_control, h, ex);
                     });
}

// Ends the registration of a participant with the interceptor plug-in. Local and remote
// participants are not told apart here; the handle alone says which one is meant.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterParticipant(PRESParticipant *participant,
                                                                   PRESSecurityHandle interceptorHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardUnregisterParticipant";
  DDSLog_precondition(SUB, METHOD, interceptorHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "unregister_participant",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.unregister_participant(&s->interceptor, interceptorHandle, ex);
                     });
}

// Passes a log entry to the suite's logging plug-in. Nothing is returned, so a failure to log
// shows up only in the middleware's own log.
void DDS_DomainParticipantTrustPlugins_forwardLog(PRESParticipant *participant, int32_t level,
                                                  const char *plugin_class, const char *plugin_method,
                                                  const char *message) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardLog";
  // The three texts are tested before use because class and method go straight into the %s
  // conversions below, where a null pointer is not allowed.
  DDSLog_precondition(SUB, METHOD, message == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, plugin_method == ((void *)0), return);
  DDSLog_precondition(SUB, METHOD, plugin_class == ((void *)0), return);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return;
  // The suite's category names the class and the method that report.
  char category[256];
  // snprintf writes at most 255 characters and a terminator, so a long class or method name is cut
  // off and cannot overrun the array. Class "Auth" and method "begin" give "Auth::begin".
  std::snprintf(category, sizeof category, "%s::%s", plugin_class, plugin_method);
  DDS_SecurityException ex{};
  suite->logging.log(&suite->logging, level, message, category, &ex);
  // A non-empty message in the exception is taken as the sign of failure. It is written with the
  // ordinary log macro and not through this slot again, so a failing logger cannot lead to
  // recursion.
  if (ex.message != nullptr && ex.message[0] != '\0') {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, ex.message);
  }
}

// Gives a handshake handle back to authentication once the presentation layer is done with the
// handshake. A null handle is an error here and not a silent no-op, so callers must remember
// whether they hold one.
int DDS_DomainParticipantTrustPlugins_forwardReturnHandshakeHandle(PRESParticipant *participant,
                                                                   PRESSecurityHandle handshakeHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnHandshakeHandle";
  DDSLog_precondition(SUB, METHOD, handshakeHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "return_handshake_handle",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->authentication.return_handshake_handle(&s->authentication, handshakeHandle, ex);
                     });
}

// The shared secret is released by authentication, the plug-in that owns this operation, although
// forwardRegisterMatchedRemoteEndpoint hands such a handle to the interceptor.
int DDS_DomainParticipantTrustPlugins_forwardReturnSharedSecretHandle(PRESParticipant *participant,
                                                                      PRESSecurityHandle sharedSecretHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardReturnSharedSecretHandle";
  DDSLog_precondition(SUB, METHOD, sharedSecretHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "return_sharedsecret_handle",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->authentication.return_sharedsecret_handle(&s->authentication, sharedSecretHandle, ex);
                     });
}

// Gives the suite the serialized state of the local participant. The operation is optional: a
// suite without it makes the slot succeed, in contrast to the verifying slot below, which fails
// when its operation is missing.
int DDS_DomainParticipantTrustPlugins_forwardSetLocalParticipantTrustedState(PRESParticipant *participant,
                                                                             PRESSecurityHandle localIdentityHandle,
                                                                             const PRESTrustedState *trustedState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardSetLocalParticipantTrustedState";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, localIdentityHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, trustedState == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  TrustAuthenticationPlugin *a = &suite->authentication;
  // Signing the local state is the suite's choice: without the operation there is nothing to do.
  if (a->set_local_participant_trusted_state == nullptr) return 1;
  // The octets live on this stack frame, and data merely points at them, so the plug-in's view of
  // them ends with the call.
  uint8_t octets[kTrustedStateSize];
  serializeTrustedState(octets, trustedState);
  const DDS_SecurityBuffer data = {kTrustedStateSize, reinterpret_cast<char *>(octets)};
  DDS_SecurityBuffer state = {0, nullptr};
  DDS_SecurityException ex{};
  if (!a->set_local_participant_trusted_state(a, localIdentityHandle, &data, &state, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "set_local_participant_trusted_state");
    return 0;
  }
  return 1;
}

// Checks the state announced by a remote participant against its identity. The state is serialized
// exactly as the local one is, so both sides work on the same 28 octets. It returns 1 only if the
// suite has the operation and that operation accepts.
int DDS_DomainParticipantTrustPlugins_forwardVerifyRemoteParticipantTrustedState(
    PRESParticipant *participant, PRESSecurityHandle remoteIdentityHandle, PRESSecurityHandle,
    const PRESTrustedState *trustedState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardVerifyRemoteParticipantTrustedState";
  DDSLog_precondition(SUB, METHOD, participant == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteIdentityHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, trustedState == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  TrustAuthenticationPlugin *a = &suite->authentication;
  if (a->verify_remote_participant_trusted_state == nullptr) {
    // A state that cannot be verified is not trusted.
    logMissingOnce(g_noVerifyTrustedState, METHOD, "verify_remote_participant_trusted_state");
    return 0;
  }
  uint8_t octets[kTrustedStateSize];
  // The array's bytes are all written by this call, so no uninitialised octet reaches the plug-in.
  serializeTrustedState(octets, trustedState);
  const DDS_SecurityBuffer data = {kTrustedStateSize, reinterpret_cast<char *>(octets)};
  const DDS_SecurityBuffer state = {0, nullptr};
  DDS_SecurityException ex{};
  if (!a->verify_remote_participant_trusted_state(a, remoteIdentityHandle, &data, &state, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "verify_remote_participant_trusted_state");
    return 0;
  }
  return 1;
}

// Gives the space a private signature may need. A caller has to tell three results apart: a
// negative number is an error, 0 means the suite makes no signatures, and a positive number is the
// plug-in's own figure.
DDS_Long DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize(PRESParticipant *participant) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize";
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return -1;
  TrustAuthenticationPlugin *a = &suite->authentication;
  // Agrees with forwardPrivateSign, which answers a missing operation with an empty signature; a
  // size of 0 is then exactly right.
  if (a->get_max_private_signature_size == nullptr) return 0;
  // Fetches the participant's security record to get its identity handle, because this slot is
  // given only the participant.
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);
  DDS_SecurityException ex{};
  // A negative size is logged and then returned unchanged, so the plug-in's error value reaches
  // the caller.
  const DDS_Long size = a->get_max_private_signature_size(a, security.identityHandle, &ex);
  if (size < 0) {
    DDS_SecurityException_log(ex.message, METHOD, "get_max_private_signature_size");
  }
  return size;
}

// Signs data with the local participant's identity. The caller provides the signature buffer;
// forwardGetMaxPrivateSignatureSize tells how large it may have to be.
int DDS_DomainParticipantTrustPlugins_forwardPrivateSign(PRESParticipant *participant, REDABuffer *signature,
                                                         const REDABuffer *data) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardPrivateSign";
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  DDSLog_precondition(SUB, METHOD, signature == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, data == ((void *)0), return 0);
  TrustAuthenticationPlugin *a = &suite->authentication;
  // A suite that cannot sign is not an error for the sender. The length is set to 0 explicitly,
  // since the caller may otherwise send whatever size the buffer was prepared with. On the
  // receiving side a missing check is handled the other way round, as a failure.
  if (a->private_sign == nullptr) {
    // Nothing signed: an empty signature.
    signature->length = 0;
    return 1;
  }
  PRESParticipantSecurity security{};
  PRESParticipant_getSecurity(participant, &security);
  DDS_SecurityException ex{};
  // The signature buffer is passed by reinterpretation, so the length and octets the plug-in
  // writes go directly to the caller's buffer.
  if (!a->private_sign(a, security.identityHandle, suiteBuffer(signature), suiteBuffer(data), &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "private_sign");
    return 0;
  }
  return 1;
}

// Checks a signature a remote participant made over some data. The result is 1 only when the
// plug-in confirms it; a missing suite, a null argument, a missing operation and a refusal all
// give 0.
int DDS_DomainParticipantTrustPlugins_forwardVerifyPrivateSignature(PRESParticipant *participant,
                                                                    const PRESSecurityOctets *signedData,
                                                                    const PRESSecurityOctets *signature,
                                                                    PRESSecurityHandle remoteIdentityHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardVerifyPrivateSignature";
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  DDSLog_precondition(SUB, METHOD, signedData == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, signature == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteIdentityHandle == ((void *)0), return 0);
  TrustAuthenticationPlugin *a = &suite->authentication;
  if (a->verify_private_signature == nullptr) {
    // Signed data that cannot be checked is refused.
    logMissingOnce(g_noVerifyPrivateSignature, METHOD, "verify_private_signature");
    return 0;
  }
  // Both octet ranges are wrapped, not copied. The const_cast is needed because the buffer struct
  // holds a non-const char pointer; the structs themselves are passed as const.
  const DDS_SecurityBuffer data = {static_cast<DDS_Long>(signedData->length),
                                   reinterpret_cast<char *>(const_cast<uint8_t *>(signedData->bytes))};
  const DDS_SecurityBuffer sig = {static_cast<DDS_Long>(signature->length),
                                  reinterpret_cast<char *>(const_cast<uint8_t *>(signature->bytes))};
  DDS_SecurityException ex{};
  // Mind the order: the plug-in takes the signature before the data, while this slot receives the
  // data first. Both are the same buffer type, so a swap would compile and make the verification
  // run on the wrong octets.
  if (!a->verify_private_signature(a, remoteIdentityHandle, &sig, &data, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "verify_private_signature");
    return 0;
  }
  return 1;
}

// Releases an interceptor handle of a datareader. The slot is given nothing but the handle, so a
// handle from a writer registration would not be noticed here.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterDataReader(PRESParticipant *participant,
                                                                  PRESSecurityHandle interceptorHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardUnregisterDataReader";
  DDSLog_precondition(SUB, METHOD, interceptorHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "unregister_datareader", [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
    return s->interceptor.unregister_datareader(&s->interceptor, interceptorHandle, ex);
  });
}

// The writer's counterpart; the caller chooses between the two by the kind of endpoint the handle
// was registered for.
int DDS_DomainParticipantTrustPlugins_forwardUnregisterDataWriter(PRESParticipant *participant,
                                                                  PRESSecurityHandle interceptorHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardUnregisterDataWriter";
  DDSLog_precondition(SUB, METHOD, interceptorHandle == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "unregister_datawriter", [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
    return s->interceptor.unregister_datawriter(&s->interceptor, interceptorHandle, ex);
  });
}

// Hands the tokens received from a remote participant to the interceptor, for one pair of local
// and remote handles. Both handles must exist, so the two participants have to be registered
// before the tokens can be applied.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteParticipantInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardSetRemoteParticipantInterceptorState";
  DDSLog_precondition(SUB, METHOD, localInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "set remote participant interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.set_remote_participant_interceptor_state(
                           &s->interceptor, localInterceptorHandle, remoteInterceptorHandle,
                           tokensOf(interceptorState), ex);
                     });
}

// Applies the tokens of a remote writer. Among the three slots that set remote state, this is the
// one that accepts a null local handle, so the check of the others must not be copied here.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataWriterInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataWriterInterceptorState";
  // The local reader's handle may be null: the suite is told of the remote writer alone.
  DDSLog_precondition(SUB, METHOD, remoteInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "set remote datawriter interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.set_remote_datawriter_interceptor_state(
                           &s->interceptor, localInterceptorHandle, remoteInterceptorHandle,
                           tokensOf(interceptorState), ex);
                     });
}

// Applies the tokens of a remote reader. Here the local writer's handle is required again,
// together with the remote handle and the sample.
int DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataReaderInterceptorState(
    PRESParticipant *participant, PRESSecurityHandle localInterceptorHandle, PRESSecurityHandle remoteInterceptorHandle,
    const PRESSecurityChannelSample *interceptorState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataReaderInterceptorState";
  DDSLog_precondition(SUB, METHOD, localInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, remoteInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "set remote datareader interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.set_remote_datareader_interceptor_state(
                           &s->interceptor, localInterceptorHandle, remoteInterceptorHandle,
                           tokensOf(interceptorState), ex);
                     });
}

namespace {
// Selects the plug-in operation in transformOutgoing, whose three callers otherwise differ only in
// their names for logging.
enum class Outgoing { Writer, Reader, Message };

// Common path of the outgoing transforms: find the suite, bring the plain pieces into one buffer,
// collect the receivers' handles into an array, and call the operation for the kind. The result is
// written by the plug-in into the caller's transformed buffer, and the temporary storage is
// released on every return.
int transformOutgoing(Outgoing kind, PRESParticipant *participant, const char *method, const char *operation,
                      REDABuffer *transformed, const REDABuffer *buffers, int bufferCount, PRESSecurityHandle sending,
                      REDAInlineList *receiving) {
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, method, nullptr);
  if (suite == nullptr) return 0;
  // Both helpers are locals, so the joined octets and the handle array outlive the plug-in call
  // below and are freed afterwards without explicit clean-up on the error paths.
  const JoinedBuffer plain(buffers, bufferCount);
  const HandleArray receivers(receiving);
  // Must come before the switch: a helper that failed holds an empty view or a count of 0. Going
  // on would protect the wrong content or leave out receivers.
  if (!plain.ok() || !receivers.ok()) {
    DDSLog_error(SUB, method, &DDS_LOG_ANY_FAILURE_s, "gather outgoing buffers");
    return 0;
  }
  TrustInterceptorPlugin *i = &suite->interceptor;
  DDS_SecurityException ex{};
  // Starts as false, so a kind that matches no case is reported as a failure and not as a success.
  DDS_Boolean ok = DDS_BOOLEAN_FALSE;
  switch (kind) {
    case Outgoing::Writer:
      ok = i->transform_outgoing_datawriter_submessage(i, suiteBuffer(transformed), plain.buffer(), sending,
                                                       receivers.handles(), receivers.count(), &ex);
      break;
    case Outgoing::Reader:
      ok = i->transform_outgoing_datareader_submessage(i, suiteBuffer(transformed), plain.buffer(), sending,
                                                       receivers.handles(), receivers.count(), &ex);
      break;
    case Outgoing::Message:
      ok = i->transform_outgoing_rtps_message(i, suiteBuffer(transformed), plain.buffer(), sending,
                                              receivers.handles(), receivers.count(), &ex);
      break;
  }
  // The transformed buffer is not to be used after a failure; what it contains then is up to the
  // plug-in.
  if (!ok) {
    DDS_SecurityException_log(ex.message, method, operation);
    return 0;
  }
  return 1;
}
}  // namespace

// Protects a submessage sent by a datawriter for the listed receiving readers. The list may be
// null or empty, and the plug-in is then given no receivers. The sending handle is passed on
// without a check.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataWriterSubmessage(
    PRESParticipant *participant, REDABuffer *transformedSubmessage, const REDABuffer *outgoingSubmessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataWriterSubmessage";
  DDSLog_precondition(SUB, METHOD, transformedSubmessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, outgoingSubmessageBuffers == ((void *)0), return 0);
  return transformOutgoing(Outgoing::Writer, participant, METHOD, "transform outgoing datawriter submessage",
                           transformedSubmessage, outgoingSubmessageBuffers, bufferCount, sendingHandle,
                           receivingHandles);
}

// The same for a submessage that a datareader sends, so the sending handle is a reader's and the
// receivers are writers.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataReaderSubmessage(
    PRESParticipant *participant, REDABuffer *transformedSubmessage, const REDABuffer *outgoingSubmessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataReaderSubmessage";
  DDSLog_precondition(SUB, METHOD, transformedSubmessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, outgoingSubmessageBuffers == ((void *)0), return 0);
  return transformOutgoing(Outgoing::Reader, participant, METHOD, "transform outgoing datareader submessage",
                           transformedSubmessage, outgoingSubmessageBuffers, bufferCount, sendingHandle,
                           receivingHandles);
}

// Protects a whole RTPS message instead of a single submessage. Here the handles are those of
// participants, while gathering of pieces and receivers works the same way.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingRtpsMessage(
    PRESParticipant *participant, REDABuffer *transformedMessage, const REDABuffer *outgoingMessageBuffers,
    int bufferCount, PRESSecurityHandle sendingHandle, REDAInlineList *receivingHandles) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingRtpsMessage";
  DDSLog_precondition(SUB, METHOD, transformedMessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, outgoingMessageBuffers == ((void *)0), return 0);
  return transformOutgoing(Outgoing::Message, participant, METHOD, "transform outgoing RTPS message",
                           transformedMessage, outgoingMessageBuffers, bufferCount, sendingHandle, receivingHandles);
}

// Decodes a whole protected message. Unlike the outgoing direction there is one input buffer and
// one sender, so no pieces are joined and no array is built. The trailing true selects status
// logging, because what fails here is data that came from the network.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingRtpsMessage(
    PRESParticipant *participant, void *transformedMessage, const void *incomingMessage,
    PRESSecurityHandle receivingParticipantHandle, PRESSecurityHandle sendingParticipantHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformIncomingRtpsMessage";
  DDSLog_precondition(SUB, METHOD, transformedMessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, incomingMessage == ((void *)0), return 0);
  return passBoolean(
      participant, METHOD, "transform incoming RTPS message",
      [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
        // Output comes first, then input, and the receiving handle before the sending one. The
        // void pointers and equal handle types leave this order unchecked by the compiler.
        return s->interceptor.transform_incoming_rtps_message(&s->interceptor, suiteBuffer(transformedMessage),
                                                              suiteBuffer(incomingMessage),
                                                              receivingParticipantHandle, sendingParticipantHandle, ex);
      },
      true);
}

// Decodes a submessage sent by a remote datawriter, so the receiving handle is the local reader's.
// forwardPreprocessInterceptorSubmsg supplies the category that leads here, along with the two
// endpoint handles.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataWriterSubmessage(
    PRESParticipant *participant, void *transformedSubmessage, const void *incomingSubmessage,
    PRESSecurityHandle receivingHandle, PRESSecurityHandle sendingHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataWriterSubmessage";
  DDSLog_precondition(SUB, METHOD, transformedSubmessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, incomingSubmessage == ((void *)0), return 0);
  return passBoolean(
      participant, METHOD, "transform incoming datawriter submessage",
      [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
        return s->interceptor.transform_incoming_datawriter_submessage(&s->interceptor,
                                                                       suiteBuffer(transformedSubmessage),
                                                                       suiteBuffer(incomingSubmessage),
                                                                       receivingHandle, sendingHandle, ex);
      },
      true);
}

// Decodes a submessage sent by a remote datareader. The roles are reversed: the receiving handle
// is the local writer's and the sending handle the remote reader's.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataReaderSubmessage(
    PRESParticipant *participant, void *transformedSubmessage, const void *incomingSubmessage,
    PRESSecurityHandle receivingHandle, PRESSecurityHandle sendingHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataReaderSubmessage";
  DDSLog_precondition(SUB, METHOD, transformedSubmessage == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, incomingSubmessage == ((void *)0), return 0);
  return passBoolean(
      participant, METHOD, "transform incoming datareader submessage",
      [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
        return s->interceptor.transform_incoming_datareader_submessage(&s->interceptor,
                                                                       suiteBuffer(transformedSubmessage),
                                                                       suiteBuffer(incomingSubmessage),
                                                                       receivingHandle, sendingHandle, ex);
      },
      true);
}

// Tells how large a serialized sample can become once protected, so that the buffer for
// forwardTransformOutgoingSerializedData can be sized. It returns a size and not a success flag: 0
// when there is no suite, otherwise the plug-in's number unchanged.
int32_t DDS_DomainParticipantTrustPlugins_forwardGetTransformedOutgoingSerializedSampleSize(
    PRESParticipant *participant, int32_t serializedSampleSize) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardGetTransformedOutgoingSerializedSampleSize";
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  DDS_SecurityException ex{};
  return suite->interceptor.get_transformed_outgoing_serialized_sample_size(&suite->interceptor,
                                                                             serializedSampleSize, nullptr, &ex);
}

// Protects the serialized payload of a sample. There is no receiver list here, only the sender's
// handle, which is why the method gathers the pieces itself and does not go through
// transformOutgoing. The sender's handle is required, unlike the sending handle of the submessage
// slots.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingSerializedData(
    PRESParticipant *participant, REDABuffer *transformedSerializedData, const REDABuffer *outgoingSerializedDataBuffers,
    int bufferCount, PRESSecurityHandle senderHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingSerializedData";
  DDSLog_precondition(SUB, METHOD, transformedSerializedData == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, outgoingSerializedDataBuffers == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, senderHandle == ((void *)0), return 0);
  TrustPluginSuite *suite = DDS_DomainParticipantTrustPlugins_lookupSuiteI(participant, METHOD, nullptr);
  if (suite == nullptr) return 0;
  // Pieces are joined in the given order, so a header piece must come before the data it belongs
  // to.
  const JoinedBuffer plain(outgoingSerializedDataBuffers, bufferCount);
  if (!plain.ok()) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_FAILURE_s, "gather outgoing buffers");
    return 0;
  }
  DDS_SecurityException ex{};
  if (!suite->interceptor.transform_outgoing_serialized_data(&suite->interceptor, suiteBuffer(transformedSerializedData),
                                                             plain.buffer(), senderHandle, &ex)) {
    DDS_SecurityException_log(ex.message, METHOD, "transform outgoing serialized data");
    return 0;
  }
  return 1;
}

// Recovers a serialized payload protected by the slot above. It leaves remoteStatus at its
// default, so a failure is logged with the ordinary exception logging and not as a status like the
// submessage and message forms.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingSerializedData(PRESParticipant *participant,
                                                                             REDABuffer *transformedData,
                                                                             const REDABuffer *incomingData,
                                                                             PRESSecurityHandle receivingHandle,
                                                                             PRESSecurityHandle sendingHandle) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardTransformIncomingSerializedData";
  DDSLog_precondition(SUB, METHOD, transformedData == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, incomingData == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "transform incoming serialized data",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.transform_incoming_serialized_data(
                           &s->interceptor, suiteBuffer(transformedData), suiteBuffer(incomingData), receivingHandle,
                           sendingHandle, ex);
                     });
}

// Sets a local writer's own crypto tokens from a sample, with no remote handle involved. The
// sample comes as a void pointer and must be a channel sample, since tokensOf reaches into it
// without a check.
int DDS_DomainParticipantTrustPlugins_forwardSetLocalDataWriterInterceptorState(PRESParticipant *participant,
                                                                                PRESSecurityHandle localInterceptorHandle,
                                                                                void *interceptorState) {
  const char *const METHOD = "DDS_DomainParticipantTrustPlugins_forwardSetLocalDataWriterInterceptorState";
  DDSLog_precondition(SUB, METHOD, localInterceptorHandle == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "set local datawriter interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.set_local_datawriter_interceptor_state(
                           &s->interceptor, localInterceptorHandle,
                           tokensOf(static_cast<PRESSecurityChannelSample *>(interceptorState)), ex);
                     });
}

// Turns a local writer's tokens into an octet buffer, using the given transformation key. The
// sample's tokens are the input and the serialized buffer is the output; all three pointers are
// required.
int DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingLocalDataWriterInterceptorState(
    PRESParticipant *participant, REDABuffer *serializedInterceptorState, void *interceptorState,
    const REDABuffer *transformationKey) {
  const char *const METHOD =
      "DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingLocalDataWriterInterceptorState";
  DDSLog_precondition(SUB, METHOD, serializedInterceptorState == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, transformationKey == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "transform outgoing local datawriter interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.transform_outgoing_local_datawriter_interceptor_state(
                           &s->interceptor, suiteBuffer(serializedInterceptorState),
                           tokensOf(static_cast<PRESSecurityChannelSample *>(interceptorState)),
                           suiteBuffer(transformationKey), ex);
                     });
}

// The way back: the serialized buffer is now the constant input and the sample's token sequence is
// what the plug-in is handed to fill. The key has to match the one used for the outgoing
// direction, or the octets cannot be recovered.
int DDS_DomainParticipantTrustPlugins_forwardTransformIncomingLocalDataWriterInterceptorState(
    PRESParticipant *participant, const REDABuffer *serializedInterceptorState, void *interceptorState,
    const REDABuffer *transformationKey) {
  const char *const METHOD =
      "DDS_DomainParticipantTrustPlugins_forwardTransformIncomingLocalDataWriterInterceptorState";
  DDSLog_precondition(SUB, METHOD, serializedInterceptorState == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, interceptorState == ((void *)0), return 0);
  DDSLog_precondition(SUB, METHOD, transformationKey == ((void *)0), return 0);
  return passBoolean(participant, METHOD, "transform incoming local datawriter interceptor state",
                     [&](TrustPluginSuite *s, DDS_SecurityException *ex) {
                       return s->interceptor.transform_incoming_local_datawriter_interceptor_state(
                           &s->interceptor, suiteBuffer(serializedInterceptorState),
                           tokensOf(static_cast<PRESSecurityChannelSample *>(interceptorState)),
                           suiteBuffer(transformationKey), ex);
                     });
}

namespace {
// Gives a function whose signature differs from the table's declared slot type the generic pointer
// type. The cast throws the signature away, so the reader of such a slot must cast back to exactly
// the original type before calling; calling through any other type is undefined behaviour.
template <typename F>
PRESSecurityForwarderOperation opaque(F f) {
  return reinterpret_cast<PRESSecurityForwarderOperation>(f);
}

// The entries are matched to the slots of PRESSecurityForwarder by position alone. The compiler
// catches a misplaced entry only if the types differ: those wrapped in opaque all look alike, and
// so do pairs such as the unregister slots for reader and writer. A new slot therefore has to be
// inserted here at the same place as in the struct.
const PRESSecurityForwarder g_forwarder = {
    &DDS_DomainParticipantTrustPlugins_forwardReturnIdentityHandle,
    &DDS_DomainParticipantTrustPlugins_forwardReturnIdentityToken,
    &DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsHandle,
    &DDS_DomainParticipantTrustPlugins_forwardReturnPermissionsToken,
    &DDS_DomainParticipantTrustPlugins_forwardUnregisterParticipant,
    &DDS_DomainParticipantTrustPlugins_forwardLog,
    &DDS_DomainParticipantTrustPlugins_forwardGetPreAuthenticatedRemoteParticipantSecurityState,
    &DDS_DomainParticipantTrustPlugins_forwardReturnHandshakeHandle,
    &DDS_DomainParticipantTrustPlugins_forwardGetAuthenticatedRemoteParticipantSecurityState,
    &DDS_DomainParticipantTrustPlugins_forwardReturnSharedSecretHandle,
    &DDS_DomainParticipantTrustPlugins_forwardSetLocalParticipantTrustedState,
    &DDS_DomainParticipantTrustPlugins_forwardVerifyRemoteParticipantTrustedState,
    opaque(&DDS_DomainParticipantTrustPlugins_forwardGetMaxPrivateSignatureSize),
    opaque(&DDS_DomainParticipantTrustPlugins_forwardPrivateSign),
    &DDS_DomainParticipantTrustPlugins_forwardVerifyPrivateSignature,
    &DDS_DomainParticipantTrustPlugins_forwardGetEndpointAttributes,
    &DDS_DomainParticipantTrustPlugins_forwardUnregisterDataReader,
    &DDS_DomainParticipantTrustPlugins_forwardUnregisterDataWriter,
    &DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataReader,
    &DDS_DomainParticipantTrustPlugins_forwardCheckRemoteDataWriter,
    &DDS_DomainParticipantTrustPlugins_forwardBeginHandshakeReply,
    &DDS_DomainParticipantTrustPlugins_forwardProcessHandshake,
    &DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataReader,
    &DDS_DomainParticipantTrustPlugins_forwardRegisterLocalDataWriter,
    &DDS_DomainParticipantTrustPlugins_forwardRegisterMatchedRemoteEndpoint,
    &DDS_DomainParticipantTrustPlugins_forwardCheckMatchPermissions,
    &DDS_DomainParticipantTrustPlugins_forwardSetRemoteParticipantInterceptorState,
    &DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataWriterInterceptorState,
    &DDS_DomainParticipantTrustPlugins_forwardSetRemoteDataReaderInterceptorState,
    opaque(&DDS_DomainParticipantTrustPlugins_forwardAssertLocalEndpointInterceptorState),
    &DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataWriterSubmessage,
    &DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingDataReaderSubmessage,
    &DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingRtpsMessage,
    &DDS_DomainParticipantTrustPlugins_forwardTransformIncomingRtpsMessage,
    &DDS_DomainParticipantTrustPlugins_forwardPreprocessInterceptorSubmsg,
    &DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataWriterSubmessage,
    &DDS_DomainParticipantTrustPlugins_forwardTransformIncomingDataReaderSubmessage,
    &DDS_DomainParticipantTrustPlugins_forwardGetTransformedOutgoingSerializedSampleSize,
    opaque(&DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingSerializedData),
    opaque(&DDS_DomainParticipantTrustPlugins_forwardTransformIncomingSerializedData),
    opaque(&DDS_DomainParticipantTrustPlugins_forwardSetLocalDataWriterInterceptorState),
    opaque(&DDS_DomainParticipantTrustPlugins_forwardTransformOutgoingLocalDataWriterInterceptorState),
    opaque(&DDS_DomainParticipantTrustPlugins_forwardTransformIncomingLocalDataWriterInterceptorState),
};
}  // namespace

// Returns the address of the one constant table, which exists for the whole run of the program.
// All participants can share it, because the slots get the participant as an argument and look up
// its suite on each call; the caller must not free it.
const PRESSecurityForwarder *DDS_DomainParticipantTrustPlugins_get_security_forwarderI() { return &g_forwarder; }
