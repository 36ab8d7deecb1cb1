// Fuzz target over the CDR readers: the first byte selects the decoder, the second its variant
// (element kind, byte order, form), the rest is the data it reads.
#include <cstddef>
#include <cstdint>

#include "cdr/fuzz/cdr_decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  cdrfuzz::decode(data[0], data[1], data + 2, size - 2);
  return 0;
}
