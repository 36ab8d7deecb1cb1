/*
 * Converts sample signatures to and from CDR and lays out the octets that signatures are computed
 * over. The serialize and deserialize functions work on the caller's stream at its current
 * position, while the two marshall functions build their own stream over the caller's buffer; all
 * of them use the same small aligned helpers. A helper reports failure by returning false, and the
 * calling function then logs the field and stops, so a stream or buffer can be left partly
 * written. Field order is a contract: a change in serialize needs the same change in deserialize,
 * and a change in a marshalled layout stops signatures matching those made over the old one.
 */
#include "presentation/values/sample_signature.h"

#include <cstring>

#include "cdr/type_print.h"
#include "containers/buffer.h"
#include "presentation/pres_log.h"
#include "rtps/primitives.h"

namespace {

constexpr uint32_t SUB = PRESLog_SUBMODULE_PARTICIPANT;

// The size must be 8 or 4, as anything other than 8 is written as 4 octets. Alignment comes before
// the room check because padding uses room too: at offset 4 an 8-octet value starts at offset 8,
// so 12 octets must be left.
bool writeAligned(QEXCdrStream *stream, const void *value, int size) {
  if (!QEXCdrStream_align(stream, size) || !QEXCdrStream_checkSize(stream, size)) {
    return false;
  }
  if (size == 8) {
    QEXCdrStream_serialize8ByteFast(stream, value);
  } else {
    QEXCdrStream_serialize4ByteFast(stream, value);
  }
  return true;
}

// Mirrors writeAligned and must skip the same padding, or every later field would be read from the
// wrong offset.
bool readAligned(QEXCdrStream *stream, void *value, int size) {
  if (!QEXCdrStream_align(stream, size) || !QEXCdrStream_checkSize(stream, size)) {
    return false;
  }
  if (size == 8) {
    QEXCdrStream_deserialize8ByteFast(stream, value);
  } else {
    QEXCdrStream_deserialize4ByteFast(stream, value);
  }
  return true;
}

bool writeOctets(QEXCdrStream *stream, const void *octets, uint32_t n) {
  // With nothing to write the pointer is not touched, so it may be null, and the stream does not
  // move.
  if (n == 0) {
    return true;
  }
  if (!QEXCdrStream_checkSize64(stream, n)) {
    return false;
  }
  memcpy(QEXCdrStream_getCurrentPosition(stream), octets, n);
  // The memcpy goes round the stream, so the position has to be moved past the octets by hand.
  return QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(n)) != 0;
}

// The start of a signed-data stream: big-endian over the buffer, origin at its start.
void startSignedData(QEXCdrStream *stream, REDABuffer *buffer) {
  QEXCdrStream_init(stream);
  QEXCdrStream_set(stream, buffer->pointer, buffer->length);
  QEXCdrStream_setEndian(stream, QEX_CDR_BIG_ENDIAN);
}

bool writeHashIfValid(QEXCdrStream *stream, const PRESSampleHash *hash) {
  // An absent or invalid hash counts as success and leaves no mark, not even a zero length; the
  // data simply ends at the field before it.
  if (hash == nullptr || !PRESSampleHash_isValid(hash)) {
    return true;
  }
  return writeOctets(stream, hash->value, hash->length);
}

}  // namespace

// Returns 1 on success and 0 on failure. From an 8-aligned start, epoch lies at 0, nonce at 8,
// length at 12 and the value at 16, so a 64-octet signature takes 80 octets.
int PRESSampleSignature_serialize(void *, const PRESSampleSignature *signature, QEXCdrStream *stream,
                                  int serializeEncapsulation, QEXEncapsulationId, int, void *) {
  static const char *const METHOD = "PRESSampleSignature_serialize";
  PRES_precondition(SUB, METHOD, signature == nullptr, "signature == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, stream == nullptr, "stream == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, serializeEncapsulation == 1, "serializeEncapsulation == (1)", return 0);
  if (!writeAligned(stream, &signature->epoch, 8)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sampleSignature epoch");
    return 0;
  }
  if (!writeAligned(stream, &signature->nonce, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sampleSignature nonce");
    return 0;
  }
  if (!writeAligned(stream, &signature->length, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sampleSignature length");
    return 0;
  }
  // The limit is tested first so that the write cannot read past the value array. The three fields
  // before it are already in the stream when this fails.
  if (signature->length > PRES_SAMPLE_SIGNATURE_MAX_LENGTH ||
      !writeOctets(stream, signature->value, signature->length)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sampleSignature value");
    return 0;
  }
  return 1;
}

// Epoch and nonce go straight into the caller's struct, so a failure further on leaves them
// changed while length and value keep their old content.
int PRESSampleSignature_deserialize(void *, PRESSampleSignature *signature, QEXCdrStream *stream,
                                    int deserializeEncapsulation, int, void *) {
  static const char *const METHOD = "PRESSampleSignature_deserialize";
  PRES_precondition(SUB, METHOD, signature == nullptr, "signature == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, stream == nullptr, "stream == ((void *)0)", return 0);
  PRES_precondition(SUB, METHOD, deserializeEncapsulation == 1, "deserializeEncapsulation == (1)", return 0);
  if (!readAligned(stream, &signature->epoch, 8)) {
    PRES_logError(SUB, METHOD, &PRESLog_DESERIALIZATION_ERROR_s, "sampleSignature epoch");
    return 0;
  }
  if (!readAligned(stream, &signature->nonce, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_DESERIALIZATION_ERROR_s, "sampleSignature nonce");
    return 0;
  }
  // Read into a local so that signature->length only ever receives a length that has passed the
  // check below.
  uint32_t length = 0;
  if (!readAligned(stream, &length, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_DESERIALIZATION_ERROR_s, "sampleSignature length");
    return 0;
  }
  // The length comes from a peer: never past the value's 512 octets nor past the stream.
  if (length > PRES_SAMPLE_SIGNATURE_MAX_LENGTH || !QEXCdrStream_checkSize64(stream, length)) {
    PRES_logError(SUB, METHOD, &PRESLog_DESERIALIZATION_ERROR_s, "sampleSignature value");
    return 0;
  }
  signature->length = length;
  if (length > 0) {
    // Octets of value beyond length keep whatever they held before, so readers must stop at
    // length.
    memcpy(signature->value, QEXCdrStream_getCurrentPosition(stream), length);
    QEXCdrStream_incrementCurrentPosition(stream, static_cast<int32_t>(length));
  }
  // The stream does not carry this field; without the reset a reused struct would keep its earlier
  // state.
  signature->localState = 0;
  return 1;
}

void PRESSampleSignature_print(const PRESSampleSignature *signature, const char *name, int indent) {
  if (QEXCdrType_printNonPrimitivePreamble(signature, name, indent) == nullptr) {
    return;
  }
  QEXCdrType_printUnsignedLongLong(&signature->epoch, "Epoch", indent + 1);
  QEXCdrType_printUnsignedLong(&signature->nonce, "Nonce", indent + 1);
  QEXCdrType_printUnsignedLong(&signature->length, "Length", indent + 1);
  // The length is printed as stored, but the array is cut to its real size: a length of 600 shows
  // 512 octets.
  const uint32_t n =
      signature->length > PRES_SAMPLE_SIGNATURE_MAX_LENGTH ? PRES_SAMPLE_SIGNATURE_MAX_LENGTH : signature->length;
  QEXCdrType_printArray(signature->value, n, 1, QEXCdrType_printOctet, "Signature", indent + 1);
}

// The fixed fields take 16 octets and need no padding, so a valid 32-octet hash gives 48 in all
// and no hash gives 16.
bool PRESSampleSignatureUtil_marshallSampleSignatureDataI(REDABuffer *buffer, int64_t epoch, uint32_t nonce,
                                                          uint32_t statusInfo, const PRESSampleHash *sampleHash) {
  static const char *const METHOD = "PRESSampleSignatureUtil_marshallSampleSignatureDataI";
  PRES_precondition(SUB, METHOD, buffer == nullptr || buffer->pointer == nullptr || buffer->length < 0,
                    "buffer == ((void *)0) || buffer->pointer == ((void *)0)", return false);
  QEXCdrStream stream{};
  startSignedData(&stream, buffer);
  // The conversion keeps the bit pattern, so an epoch of -1 is written as eight 0xFF octets.
  const uint64_t e = static_cast<uint64_t>(epoch);
  if (!writeAligned(&stream, &e, 8)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "epoch");
    return false;
  }
  if (!writeAligned(&stream, &nonce, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "nonce");
    return false;
  }
  const MIGRtpsStatusInfo info = statusInfo;
  if (!MIGRtpsStatusInfo_serialize(nullptr, &info, &stream)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "status info");
    return false;
  }
  if (!writeHashIfValid(&stream, sampleHash)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sample hash value");
    return false;
  }
  // Set only once everything has been written; after a failure it still holds the room. A caller
  // that uses the buffer again must first put the full room back.
  buffer->length = QEXCdrStream_getCurrentPositionOffset(&stream);
  return true;
}

// Has no status info, so the hash starts at offset 12 instead of 16: a valid 32-octet hash gives
// 44 octets.
bool PRESTrustedState_marshallSignatureDataI(const PRESTrustedState *state, REDABuffer *buffer) {
  static const char *const METHOD = "PRESTrustedState_marshallSignatureDataI";
  PRES_precondition(SUB, METHOD,
                    state == nullptr || buffer == nullptr || buffer->pointer == nullptr || buffer->length < 0,
                    "state == ((void *)0) || buffer == ((void *)0)", return false);
  QEXCdrStream stream{};
  startSignedData(&stream, buffer);
  if (!writeAligned(&stream, &state->epoch, 8)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "epoch");
    return false;
  }
  if (!writeAligned(&stream, &state->nonce, 4)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "nonce");
    return false;
  }
  if (!writeHashIfValid(&stream, &state->sampleHash)) {
    PRES_logError(SUB, METHOD, &PRESLog_SERIALIZATION_ERROR_s, "sample hash value");
    return false;
  }
  buffer->length = QEXCdrStream_getCurrentPositionOffset(&stream);
  return true;
}
