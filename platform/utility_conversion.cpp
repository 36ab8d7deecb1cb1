#include "platform/utility_conversion.h"

#include <arpa/inet.h>

#include <cstring>

void *QEXOsapiUtility_intToPointer(int32_t value) {
  uintptr_t word = 0;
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
