// The sample signature a writer attaches to a sample's inline QoS (parameter 0x8019), its CDR
// form, and the exact octets that a sample signature and a trusted-state signature cover. The
// signing and verifying are the security plug-ins' business; this only lays out the data.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "platform/sample_hash.h"

struct REDABuffer;

constexpr uint32_t PRES_SAMPLE_SIGNATURE_MAX_LENGTH = 512;

struct PRESSampleSignature {
  uint64_t epoch;
  uint32_t nonce;
  uint32_t length;  // octets of value in use, at most 512
  uint8_t value[PRES_SAMPLE_SIGNATURE_MAX_LENGTH];
  uint8_t localState;  // never serialized; 0 after deserialization
};

// The participant's trusted state in the form its signature covers.
struct PRESTrustedState {
  uint64_t epoch;
  uint32_t nonce;
  PRESSampleHash sampleHash;
};

// The type plug-in serialize and deserialize forms; the endpoint data and the last arguments are
// not used. The signature is never written with an encapsulation header. A length above 512, or
// above what the stream holds, is refused.
int PRESSampleSignature_serialize(void *endpointData, const PRESSampleSignature *signature, QEXCdrStream *stream,
                                  int serializeEncapsulation, QEXEncapsulationId encapsulationId, int serializeSample,
                                  void *endpointPluginQos);
int PRESSampleSignature_deserialize(void *endpointData, PRESSampleSignature *signature, QEXCdrStream *stream,
                                    int deserializeEncapsulation, int deserializeSample, void *endpointPluginQos);
void PRESSampleSignature_print(const PRESSampleSignature *signature, const char *name, int indent);

// Writes, big-endian from the buffer's start, the octets a sample signature covers: epoch (8),
// nonce (4), status info (4, flags in the last octet), then the sample hash when it is valid. On
// entry buffer->length is the room; on return the octets written.
bool PRESSampleSignatureUtil_marshallSampleSignatureDataI(REDABuffer *buffer, int64_t epoch, uint32_t nonce,
                                                          uint32_t statusInfo, const PRESSampleHash *sampleHash);
// The same for a trusted state: epoch, nonce, then its sample hash when valid.
bool PRESTrustedState_marshallSignatureDataI(const PRESTrustedState *state, REDABuffer *buffer);
