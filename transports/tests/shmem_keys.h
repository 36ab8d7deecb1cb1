// Shared-memory object keys of test and benchmark processes, away from those of other runs, and
// the removal of what a killed run left behind. Free of GoogleTest, so the benchmark programs use
// them too.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/shared_memory.h"
#include "transports/shmem.h"

namespace korvane::test {

// Moves the keys of every object away from those of other test processes: tests of one program run
// in parallel processes, each with its own ports, and another build's run may use the same ports.
inline int32_t shmemKeyDelta() {
  static const int32_t delta = static_cast<int32_t>((static_cast<uint32_t>(getpid()) % 0x2F0u + 1u) << 12);
  return delta;
}

inline ZOVA_Transport_Shmem_Property shmemProperty(int32_t delta = shmemKeyDelta()) {
  ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  p.segmentKeyOffset += delta;
  p.semaphoreKeyOffset += delta;
  p.mutexKeyOffset += delta;
  return p;
}

// Removes whatever objects of the port an earlier run or a killed child left.
inline void unlinkShmemPort(const ZOVA_Transport_Shmem_Property &p, uint32_t port) {
  char name[QEXOsapiSharedMemory_NAME_SIZE];
  QEXOsapiSharedMemory_segmentName(name, sizeof name, ZOVA_Transport_Shmem_getSegmentKey(&p, port));
  shm_unlink(name);
  QEXOsapiSharedMemory_segmentIdName(name, sizeof name, ZOVA_Transport_Shmem_getSegmentKey(&p, port));
  shm_unlink(name);
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, QEX_OSAPI_SHARED_MEMORY_BINARY_SEMAPHORE,
                                    ZOVA_Transport_Shmem_getSemaphoreKey(&p, port));
  shm_unlink(name);
  QEXOsapiSharedMemory_semMutexName(name, sizeof name, QEX_OSAPI_SHARED_MEMORY_MUTEX,
                                    ZOVA_Transport_Shmem_getMutexKey(&p, port));
  shm_unlink(name);
}

}  // namespace korvane::test
