// MD5 message digests (RFC 1321): an incremental interface over a caller-owned state and two
// one-shot forms. The state holds no pointer and needs no release.
#pragma once

#include <cstdint>

// The digest size in bytes.
constexpr int QEXOsapiMD5_DIGEST_LENGTH = 16;

struct QEXOsapiMD5State {
  uint32_t count[2];   // message bits processed so far, low word first (modulo 2^64)
  uint32_t abcd[4];    // chaining values A, B, C, D
  uint8_t buffer[64];  // the bytes of an incomplete block
};

// Starts a digest: no bits counted, the four standard chaining values.
void QEXOsapiMD5_init(QEXOsapiMD5State *state);
// Adds length bytes at data; a length of 0 or less adds nothing.
void QEXOsapiMD5_update(QEXOsapiMD5State *state, const void *data, int length);
// Pads, appends the bit count and writes the 16-byte digest. The state is not cleared.
void QEXOsapiMD5_final(QEXOsapiMD5State *state, uint8_t digest[16]);
// The compression function over one 64-byte block.
void QEXOsapiMD5_transform(QEXOsapiMD5State *state, const uint8_t block[64]);

// The digest of length bytes at data.
void QEXOsapiMD5_compute(uint8_t digest[16], const void *data, int length);
// The digest of the concatenation of bufferCount buffers, buffer i being lengths[i] bytes at
// buffers[i]. With bufferCount 0 (or less) the digest of the empty message.
void QEXOsapiMD5_computeFromBuffers(uint8_t digest[16], const void *const *buffers, int bufferCount,
                                    const int *lengths);
