// The creation property of the OS layer's semaphores.
#pragma once

#include <cstdint>

// The creation property; null means both fields 0.
struct QEXOsapiSemaphoreProperty {
  int32_t flags;         // set by some callers; not interpreted
  int32_t initialCount;  // binary and broadcast: available at once when non-zero; counting: the count
};
