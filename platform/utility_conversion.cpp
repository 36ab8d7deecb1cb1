/*
 * Moves integers in and out of pointer-sized words and reorders bytes for the network, working on
 * raw bytes through memcpy.
 */
#include "platform/utility_conversion.h"

#include <arpa/inet.h>

#include <cstring>

#include "platform/log.h"
#include "platform/string_utility.h"

void *QEXOsapiUtility_intToPointer(int32_t value) {
  uintptr_t word = 0;
  // Fills only four bytes of the zeroed word, so with 64-bit pointers -1 becomes 0xFFFFFFFF
  // without sign extension.
  std::memcpy(&word, &value, sizeof(value));
  return reinterpret_cast<void *>(word);
}

int32_t QEXOsapiUtility_pointerToInt(const void *value) {
  uintptr_t word = reinterpret_cast<uintptr_t>(value);
  int32_t result = 0;
  std::memcpy(&result, &word, sizeof(result));
  return result;
}

uint32_t QEXOsapiUtility_ntohl(uint32_t value) { return ntohl(value); }

int QEXOsapiUtility_hostToNetworkByteOrder(void *destination, const void *source, int size) {
  QEXLog_precondition(QEXOsapiLog_g_module, QEXOsapiLog_SUBMODULE_UTILITY, "QEXOsapiUtility_hostToNetworkByteOrder",
                      destination == nullptr || source == nullptr ||
                          !(size == 1 || size == 2 || size == 4 || size == 8 || size == 16),
                      return 0);
  // Copying first keeps unread source bytes from being overwritten when both buffers overlap; 16
  // is the largest size accepted above.
  unsigned char copy[16];
  std::memcpy(copy, source, static_cast<size_t>(size));
  unsigned char *out = static_cast<unsigned char *>(destination);
  for (int i = 0; i < size; ++i) {
    out[i] = copy[size - 1 - i];
  }
  return 1;
}
