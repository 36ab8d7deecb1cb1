// Fuzz target over the CDR readers: the first byte selects the decoder, the second its variant
// (element kind, byte order, form), the rest is the data it reads.
#include <cstddef>
#include <cstdint>

#include "cdr/fuzz/cdr_decoders.h"

namespace {

// Refused input is logged; the lines are formatted but not printed, so the run stays fast.
int discard(const char *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  cdrfuzz::decode(data[0], data[1], data + 2, size - 2);
  return 0;
}
