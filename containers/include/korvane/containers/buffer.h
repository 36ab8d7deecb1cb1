// The core's length-and-pointer pair for a byte buffer.
#pragma once

#include <cstdint>

struct REDABuffer {
  int32_t length;  // bytes at pointer (for output buffers: the capacity on entry)
  char *pointer;
};
