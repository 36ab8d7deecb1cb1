// Keys of the shared-memory objects of a test program, and the removal of what a failed test left.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/shared_memory.h"

namespace korvane::test {

// Keys of this run: the process id in the high bits, so that parallel test programs never meet.
inline int32_t keyOf(int n) {
  return static_cast<int32_t>(((static_cast<uint32_t>(getpid()) & 0x7FFFFu) << 12) | (n & 0xFFF));
}

// Removes every object of a key that a failed test may leave behind.
inline void removeKey(int32_t key) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, key);
  shm_unlink(name);
  QEXOsapiSharedMemory_segmentIdName(name, sizeof name, key);
  shm_unlink(name);
  for (int kind = 0; kind < 3; ++kind) {
    QEXOsapiSharedMemory_semMutexName(name, sizeof name, kind, key);
    shm_unlink(name);
  }
}

}  // namespace korvane::test
