#include "platform/sample_hash.h"

#include "platform/md5.h"

static_assert(sizeof(PRESSampleHash) == 18, "the sample hash is 16 digest octets, a length and flags");

void PRESSampleHash_compute(PRESSampleHash *hash, const void *data, int length) {
  QEXOsapiMD5_compute(hash->value, data, length);
  hash->length = QEXOsapiMD5_DIGEST_LENGTH;
  hash->flags = static_cast<uint8_t>(hash->flags | PRESSampleHash_FLAG_VALID);
}
