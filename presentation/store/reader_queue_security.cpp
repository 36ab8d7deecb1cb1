/*
 * Decodes one received serialized sample through the participant's security forwarder, writing the
 * plaintext into the buffer that the security state already holds. The buffer's length is the
 * capacity going in and the decoded size coming out, and alreadyDecoded marks that this change of
 * meaning has happened.
 */
#include "presentation/store/reader_queue_security.h"

#include "presentation/participant/participant_core.h"
#include "presentation/participant/participant_security.h"
#include "presentation/pres_log.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_READER_QUEUE;

// The caller passes its own name as method, so the log entry points at the failing operation,
// while the GUID prefix tells which participant it concerns.
void logTransformFailure(const PRESParticipant *participant, const char *method, const char *what) {
  const MIGRtpsGuidPrefix &prefix = participant->_parent.guid.prefix;
  PRES_logError(SUB, method, &PRESLog_SECURITY_FUNCTION_FAILURE_xxxs, prefix.hostId, prefix.appId, prefix.instanceId,
                what);
}

}  // namespace

int PRESReaderQueueSecurity_decode(PRESReaderQueueSecurity *security, PRESSecurityHandle decodingKeyHandle,
                                   char *ciphertextPointer, int32_t ciphertextLength) {
  constexpr const char *METHOD = "PRESReaderQueueSecurity_decode";
  PRES_precondition(SUB, METHOD, security == nullptr, "security == (0)", return 0);
  // After a success the buffer's length holds the decoded size, so a second run would take that
  // for the capacity.
  PRES_precondition(SUB, METHOD, security->alreadyDecoded, "security->alreadyDecoded", return 0);
  PRES_precondition(SUB, METHOD, security->serializedSampleBuffer.pointer == nullptr,
                    "security->serializedSampleBuffer.pointer == (0)", return 0);
  PRES_precondition(SUB, METHOD, decodingKeyHandle == nullptr, "decodingKeyHandle == (0)", return 0);
  PRES_precondition(SUB, METHOD, ciphertextPointer == nullptr, "ciphertextPointer == (0)", return 0);
  // A length of 0 is let through to the transform.
  PRES_precondition(SUB, METHOD, ciphertextLength < 0, "ciphertextLength < 0", return 0);
  PRESParticipant *participant = security->participant;
  PRES_precondition(SUB, METHOD, participant == nullptr, "participant == (0)", return 0);
  const PRESSecurityForwarder *securityForwarder = participant->_security.forwarder;
  PRES_precondition(SUB, METHOD,
                    securityForwarder == nullptr || securityForwarder->transformIncomingSerializedData == nullptr,
                    "securityForwarder == (0)", return 0);
  const auto transform = reinterpret_cast<PRESSecurityForwarder_TransformIncomingSerializedDataFunction>(
      securityForwarder->transformIncomingSerializedData);

  REDABuffer ciphertext = {ciphertextLength, ciphertextPointer};
  // The transform learns the buffer's capacity from its length, and must not write past it.
  const int32_t capacity = security->serializedSampleBuffer.length;
  if (!transform(participant, &security->serializedSampleBuffer, &ciphertext, security->readerCryptoHandle,
                 decodingKeyHandle)) {
    logTransformFailure(participant, METHOD, "transform_incoming_serialized_data");
    return 0;
  }
  // The call may have changed the length in place, hence the comparison with the saved value: with
  // a capacity of 1024, 1024 passes and 1025 fails.
  if (security->serializedSampleBuffer.length > capacity) {
    logTransformFailure(participant, METHOD,
                        "transform_incoming_serialized_data: decoded serialized data size exceeds max. buffer size");
    return 0;
  }
  // A negative length such as -1 gets past the capacity comparison, so it needs its own test.
  if (security->serializedSampleBuffer.length < 0) {
    logTransformFailure(participant, METHOD, "transform_incoming_serialized_data: negative decoded data size");
    return 0;
  }
  // Set only once both size checks have passed, so a failed decode leaves the flag at 0.
  security->alreadyDecoded = 1;
  return 1;
}
