// The sample hash: the MD5 digest of a sample's serialized data, with the number of digest octets
// in use and a valid flag. Its compute operation is also the system's general MD5 operation.
#pragma once

#include <cstdint>

struct PRESSampleHash {
  uint8_t value[16];  // the digest
  uint8_t length;     // octets of value in use: 16 once computed, 0 when initialized
  uint8_t flags;      // bit 0: valid; the other bits are kept as they are
};

constexpr uint8_t PRESSampleHash_FLAG_VALID = 0x01;

// Writes the digest of length octets at data into hash->value, sets the length to 16 and the valid
// bit, keeping the other flag bits.
void PRESSampleHash_compute(PRESSampleHash *hash, const void *data, int length);
