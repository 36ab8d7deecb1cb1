/*
 * Fills, orders, copies and prints a hash value that carries its own length and valid flag. A hash
 * begins empty and not valid, and either compute function then stores an MD5 digest and marks it
 * valid. Comparing, copying and printing work on the used octets only, and equality is a
 * comparison that gives 0.
 */
#include "platform/sample_hash.h"

#include <cstring>

#include "platform/log.h"
#include "platform/md5.h"

static_assert(sizeof(PRESSampleHash) == 18, "the sample hash is 16 digest octets, a length and flags");

void PRESSampleHash_initialize(PRESSampleHash *hash) {
  memset(hash->value, 0, sizeof(hash->value));
  hash->length = 0;
  hash->flags = 0;
}

void PRESSampleHash_compute(PRESSampleHash *hash, const void *data, int length) {
  QEXOsapiMD5_compute(hash->value, data, length);
  hash->length = QEXOsapiMD5_DIGEST_LENGTH;
  // The bit is added to the flags already there, so other bits survive and the hash must have been
  // initialized before.
  hash->flags = static_cast<uint8_t>(hash->flags | PRESSampleHash_FLAG_VALID);
}

void PRESSampleHash_computeFromBuffers(PRESSampleHash *hash, const void *const *buffers, int count,
                                       const int *lengths) {
  QEXOsapiMD5_computeFromBuffers(hash->value, buffers, count, lengths);
  hash->length = QEXOsapiMD5_DIGEST_LENGTH;
  hash->flags = static_cast<uint8_t>(hash->flags | PRESSampleHash_FLAG_VALID);
}

int PRESSampleHash_isValid(const PRESSampleHash *hash) {
  // A length above 16 makes the hash invalid even with the flag set.
  return (hash->flags & PRESSampleHash_FLAG_VALID) != 0 && hash->length <= 16 ? 1 : 0;
}

void PRESSampleHash_copy(PRESSampleHash *destination, const PRESSampleHash *source) {
  const uint8_t n = PRESSampleHash_usedLength(source);
  destination->length = source->length;
  if (n > 0) {
    // Octets of the destination past n keep their old values.
    memmove(destination->value, source->value, n);
  }
  destination->flags = source->flags;
}

int PRESSampleHash_compare(const PRESSampleHash *a, const PRESSampleHash *b) {
  const int validA = PRESSampleHash_isValid(a);
  const int validB = PRESSampleHash_isValid(b);
  if (validA != validB) {
    // A valid hash orders after an invalid one (1 - 0 = 1). Two invalid ones go on to length and
    // octets, so they can be equal.
    return validA - validB;
  }
  if (a->length != b->length) {
    return static_cast<int>(a->length) - static_cast<int>(b->length);
  }
  const uint8_t n = PRESSampleHash_usedLength(a);
  return n == 0 ? 0 : memcmp(a->value, b->value, n);
}

void PRESSampleHash_setInvalid(PRESSampleHash *hash) {
  // Length and octets stay as they were.
  hash->flags = static_cast<uint8_t>(hash->flags & ~PRESSampleHash_FLAG_VALID);
}

uint8_t PRESSampleHash_getLength(const PRESSampleHash *hash) { return hash->length; }

uint8_t *PRESSampleHash_getValue(PRESSampleHash *hash) { return hash->value; }

int PRESSampleHash_equals(const PRESSampleHash *a, const PRESSampleHash *b) {
  return PRESSampleHash_compare(a, b) == 0 ? 1 : 0;
}

void PRESSampleHash_print(const PRESSampleHash *hash) {
  const uint8_t n = PRESSampleHash_usedLength(hash);
  for (uint8_t i = 0; i < n; ++i) {
    QEXLog_printf("%02X", hash->value[i]);
  }
  QEXLog_printf("\n");
}
