// The crypto tokens of durable histories: before the history is made, the writer's tokens are built
// and encoded with the key material text for the history to store; after it, the tokens the history
// restored are decoded and installed again. The key material text is a secret: it is never logged.
#include <cstring>

#include "platform/heap.h"
#include "presentation/driver/writer_history_driver_internal.h"
#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"

namespace {

// The crypto-token samples of the security channel, as its two operations number them.
constexpr int32_t CRYPTO_TOKENS_SAMPLE_KIND = 4;
// PRESSecurityChannel_getSample takes the sample kind and PRESSecurityChannel_returnSample takes
// this service id, so the two numbers are not interchangeable although both concern the same token
// sample.
constexpr int32_t CRYPTO_TOKENS_SERVICE_ID = 3;

// The channel is loaded from the participant's atomic at each call and nothing is cached here. A
// record without a participant gives null, as does a participant without a channel, so both
// operations run checkSecurity before they use the result.
PRESSecurityChannel *channelOf(const PRESWriterHistoryDriver *me) {
  return me->_security.participant != nullptr ? me->_security.participant->_securityState.channel.load() : nullptr;
}

// The checks both operations make on the driver's security record.
bool checkSecurity(PRESWriterHistoryDriver *me, const char *method) {
  // Each condition names the violation, and the first one met ends the check with false. The
  // participant comes first because the later steps depend on it: channelOf reads through it, and
  // the plug-in functions get it as their first argument.
  WHD_PRECONDITION(method, me->_security.participant == nullptr, "participant == ((void *)0)", return false);
  WHD_PRECONDITION(method, PRESWriterHistoryDriver_getForwarder(&me->_security) == nullptr,
                   "securityForwarder == ((void *)0)", return false);
  WHD_PRECONDITION(method, channelOf(me) == nullptr, "securityChannel == ((void *)0)", return false);
  WHD_PRECONDITION(method, me->_security.encodingKeyHandle == nullptr, "cryptoHandle == ((void *)0)", return false);
  return true;
}

// A failed return is logged and not reported, so it cannot change the result the calling operation
// has already settled on.
void returnTokens(PRESWriterHistoryDriver *me, const char *method, PRESSecurityChannelSample *tokens) {
  if (!PRESSecurityChannel_returnSample(channelOf(me), tokens, CRYPTO_TOKENS_SERVICE_ID, nullptr)) {
    WHD_ERROR(method, &QEX_LOG_ANY_FAILURE_s, "return crypto tokens");
  }
}

// The key material as the security plug-in takes it: the text with its terminator.
REDABuffer keyBufferOf(const char *keyMaterialKey) {
  // The buffer borrows the caller's text without copying it, so it may be used only while that
  // text lives. A text of 3 characters gives length 4. Both operations build the buffer here, so
  // encoding and decoding see the same octets for the same text; counting the terminator in only
  // one of them would give the plug-in two different keys.
  return REDABuffer{static_cast<int32_t>(std::strlen(keyMaterialKey) + 1), const_cast<char *>(keyMaterialKey)};
}

}  // namespace

// Creates the tokens in a channel sample, then encodes them twice: once to learn the size, once
// into a heap buffer of that size. On success the caller holds both the sample and the buffer
// until PRESWriterHistoryDriver_returnCryptoTokens. On failure the sample goes back here and
// cryptoTokensOut is not written.
int PRESWriterHistoryDriver_getCryptoTokens(PRESWriterHistoryDriver *me, PRESSecurityChannelSample **cryptoTokensOut,
                                            ZOVA_WriterHistory_Property *whProperty, const char *keyMaterialKey) {
  const char *const METHOD = "PRESWriterHistoryDriver_getCryptoTokens";
  WHD_PRECONDITION(METHOD, me == nullptr, "me == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, cryptoTokensOut == nullptr, "cryptoTokensOut == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, whProperty == nullptr, "whProperty == ((void *)0)", return 0);
  WHD_PRECONDITION(METHOD, keyMaterialKey == nullptr, "keyMaterialKey == ((void *)0)", return 0);
  if (!checkSecurity(me, METHOD)) {
    return 0;
  }
  const PRESSecurityForwarder *forwarder = PRESWriterHistoryDriver_getForwarder(&me->_security);
  PRESParticipant *participant = me->_security.participant;
  // The GUID joins the participant's prefix to a fixed object id, so it does not depend on which
  // writer the driver serves.
  MIGRtpsGuid genericWriterGuid = {participant->_parent.guid.prefix, 2};
  const REDABuffer keyBuffer = keyBufferOf(keyMaterialKey);
  PRESSecurityChannelSample *tokens = PRESSecurityChannel_getSample(channelOf(me), CRYPTO_TOKENS_SAMPLE_KIND, nullptr);
  if (tokens == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "crypto tokens");
    return 0;
  }
  // The forwarder holds its functions under other pointer types. The compiler cannot check these
  // casts, so each target type must match the signature the plug-in really implements.
  const auto create = reinterpret_cast<PRESSecurityForwarder_AssertLocalEndpointInterceptorStateFunction>(
      forwarder->assertLocalEndpointInterceptorState);
  const auto encode = reinterpret_cast<PRESSecurityForwarder_TransformOutgoingLocalDataWriterInterceptorStateFunction>(
      forwarder->transformOutgoingLocalDataWriterInterceptorState);
  bool ok = false;
  if (!create(participant, tokens, me->_security.encodingKeyHandle, me->_security.encodingKeyHandle,
              &genericWriterGuid, &genericWriterGuid)) {
    PRESWriterHistoryDriver_logSecurityFailure(&me->_security, METHOD, "create_local_datawriter_crypto_tokens");
  } else if (whProperty->encodedCryptoTokens = {0, nullptr};
             !encode(participant, &whProperty->encodedCryptoTokens, tokens, &keyBuffer)) {
    PRESWriterHistoryDriver_logSecurityFailure(&me->_security, METHOD, "encode_local_datawriter_crypto_tokens");
  } else {
    // The encode just made had a null pointer and length 0, and left the needed size in length. A
    // size below 1 is refused before anything is allocated.
    const int32_t length = whProperty->encodedCryptoTokens.length;
    void *buffer = nullptr;
    if (length < 1 || QEXOsapiHeap_allocateBufferNotAligned(&buffer, static_cast<size_t>(length)) == nullptr) {
      WHD_ERROR(METHOD, &QEXOsapiHeap_LOG_NO_SPACE_STRUCTURE_d, length);
      // The length left by the sizing call is cleared, so that no length stands beside a null
      // pointer.
      whProperty->encodedCryptoTokens = {0, nullptr};
    } else {
      whProperty->encodedCryptoTokens = {length, static_cast<char *>(buffer)};
      // The second call may rewrite length. If it reports more than was allocated, the result does
      // not fit and counts as a failure, even when the call itself succeeded.
      if (!encode(participant, &whProperty->encodedCryptoTokens, tokens, &keyBuffer) ||
          whProperty->encodedCryptoTokens.length > length) {
        PRESWriterHistoryDriver_logSecurityFailure(&me->_security, METHOD, "encode_local_datawriter_crypto_tokens");
        // The record again gives the allocated size. The buffer stays in whProperty, where
        // PRESWriterHistoryDriver_returnCryptoTokens finds and frees it.
        whProperty->encodedCryptoTokens.length = length;
      } else {
        ok = true;
      }
    }
  }
  if (!ok) {
    returnTokens(me, METHOD, tokens);
    return 0;
  }
  *cryptoTokensOut = tokens;
  return 1;
}

int PRESWriterHistoryDriver_setCryptoTokens(PRESWriterHistoryDriver *me, const REDABuffer *restoredTokens,
                                            const char *keyMaterialKey) {
  const char *const METHOD = "PRESWriterHistoryDriver_setCryptoTokens";
  WHD_PRECONDITION(METHOD, me == nullptr || restoredTokens == nullptr || keyMaterialKey == nullptr,
                   "me == ((void *)0) || restoredTokens == ((void *)0) || keyMaterialKey == ((void *)0)", return 0);
  if (!checkSecurity(me, METHOD)) {
    return 0;
  }
  const PRESSecurityForwarder *forwarder = PRESWriterHistoryDriver_getForwarder(&me->_security);
  PRESParticipant *participant = me->_security.participant;
  // This sample is only a carrier between decode and install. It goes back to the channel on
  // success and on failure alike, so the caller has nothing to return.
  PRESSecurityChannelSample *tokens = PRESSecurityChannel_getSample(channelOf(me), CRYPTO_TOKENS_SAMPLE_KIND, nullptr);
  if (tokens == nullptr) {
    WHD_ERROR(METHOD, &QEX_LOG_GET_FAILURE_s, "crypto tokens");
    return 0;
  }
  const REDABuffer keyBuffer = keyBufferOf(keyMaterialKey);
  const auto decode = reinterpret_cast<PRESSecurityForwarder_TransformIncomingLocalDataWriterInterceptorStateFunction>(
      forwarder->transformIncomingLocalDataWriterInterceptorState);
  const auto install = reinterpret_cast<PRESSecurityForwarder_SetLocalDataWriterInterceptorStateFunction>(
      forwarder->setLocalDataWriterInterceptorState);
  int result = 0;
  // Installing runs only after a successful decode. The failure text names the property that holds
  // the key, not its value.
  if (!decode(participant, restoredTokens, tokens, &keyBuffer)) {
    PRESWriterHistoryDriver_logSecurityFailure(
        &me->_security, METHOD,
        "decode_local_datawriter_crypto_tokens. Possible wrong value for dds.data_writer.history.key_material_key");
  } else if (!install(participant, me->_security.encodingKeyHandle, tokens)) {
    PRESWriterHistoryDriver_logSecurityFailure(&me->_security, METHOD, "set_local_datawriter_crypto_tokens");
  } else {
    result = 1;
  }
  returnTokens(me, METHOD, tokens);
  return result;
}

void PRESWriterHistoryDriver_returnCryptoTokens(PRESWriterHistoryDriver *me, ZOVA_WriterHistory_Property *whProperty,
                                                PRESSecurityChannelSample *cryptoTokens) {
  if (me == nullptr) return;
  // Clearing the record after the free makes a second call with the same property harmless: the
  // pointer is then null and the free is skipped. Either part may be absent, so a set-up that got
  // only halfway can be undone here too.
  if (whProperty != nullptr && whProperty->encodedCryptoTokens.pointer != nullptr) {
    QEXOsapiHeap_freeBufferNotAligned(whProperty->encodedCryptoTokens.pointer);
    whProperty->encodedCryptoTokens = {0, nullptr};
  }
  if (cryptoTokens != nullptr) {
    returnTokens(me, "PRESWriterHistoryDriver_returnCryptoTokens", cryptoTokens);
  }
}
