// The decoding context of a reader's protected sample data. When a reader's payload is protected,
// every received sample is decoded once, through the participant's security forwarder, into a
// buffer of the store; every later step of the same sample reads the decoded bytes from there.
//
// The store's receive steps follow one contract: a step that needs the bytes of a sample that came
// with a decoding handle checks alreadyDecoded; when it is clear, the step points
// serializedSampleBuffer at a store buffer of the ciphertext's length and decodes. When the store
// is done with the sample it clears alreadyDecoded, gives the buffer back and zeroes the buffer
// descriptor, whether the sample was stored or not.
#pragma once

#include <cstdint>

#include "containers/buffer.h"
#include "presentation/participant/participant_types.h"

struct PRESParticipant;

// The forwarder's incoming serialized-data transform, as the decoding calls it: the transformed
// buffer comes with its capacity as its length and receives the plain data (at most that many
// bytes) and their length. 1 when decoded, 0 on failure.
typedef int (*PRESSecurityForwarder_TransformIncomingSerializedDataFunction)(PRESParticipant *participant,
                                                                             REDABuffer *transformedData,
                                                                             const REDABuffer *incomingData,
                                                                             PRESSecurityHandle readerCryptoHandle,
                                                                             PRESSecurityHandle writerDecodingHandle);

struct PRESReaderQueueSecurity {
  PRESParticipant *participant;  // null when the reader's payload is not protected
  PRESSecurityHandle readerCryptoHandle;
  // Before a decode: the store's buffer with its capacity as length; after: the decoded data.
  REDABuffer serializedSampleBuffer;
  int32_t alreadyDecoded;  // the current sample is in serializedSampleBuffer
};

// Decodes one protected sample into the context's buffer. 1 when decoded (alreadyDecoded set);
// 0 on a failed check, a failed transform, or a decoded length that does not fit the buffer.
int PRESReaderQueueSecurity_decode(PRESReaderQueueSecurity *security, PRESSecurityHandle decodingKeyHandle,
                                   char *ciphertextPointer, int32_t ciphertextLength);
