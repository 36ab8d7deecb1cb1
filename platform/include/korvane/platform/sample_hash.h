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

// Flags 0, length 0, all value octets 0.
void PRESSampleHash_initialize(PRESSampleHash *hash);
// Writes the digest of length octets at data into hash->value, sets the length to 16 and the valid
// bit, keeping the other flag bits.
void PRESSampleHash_compute(PRESSampleHash *hash, const void *data, int length);
// The same over the concatenation of count ranges, range i being lengths[i] octets at buffers[i].
void PRESSampleHash_computeFromBuffers(PRESSampleHash *hash, const void *const *buffers, int count,
                                       const int *lengths);

// The octets of value in use: the length, never more than the 16 the value holds.
inline uint8_t PRESSampleHash_usedLength(const PRESSampleHash *hash) {
  return hash->length > 16 ? static_cast<uint8_t>(16) : hash->length;
}
// 1 when the valid bit is set and the length fits the value; a longer length (which only damaged
// or hostile data can hold) makes the hash invalid.
int PRESSampleHash_isValid(const PRESSampleHash *hash);
// Copies the length, that many value octets (at most 16; those beyond keep their contents) and
// the whole flags byte.
void PRESSampleHash_copy(PRESSampleHash *destination, const PRESSampleHash *source);
// Orders by valid flag (valid after invalid), then length, then the value octets in use as
// unsigned bytes; 0 when equal.
int PRESSampleHash_compare(const PRESSampleHash *a, const PRESSampleHash *b);
// Clears the valid bit; the other flag bits, the length and the value stay.
void PRESSampleHash_setInvalid(PRESSampleHash *hash);
uint8_t PRESSampleHash_getLength(const PRESSampleHash *hash);
uint8_t *PRESSampleHash_getValue(PRESSampleHash *hash);
// 1 when the valid flags, the lengths and the value octets in use are equal (the order of compare
// gives 0), else 0.
int PRESSampleHash_equals(const PRESSampleHash *a, const PRESSampleHash *b);
// Prints the value octets in use as "%02X" each, then a line break, on the logger's print output.
void PRESSampleHash_print(const PRESSampleHash *hash);
