// A shared-memory segment is written by other processes: a receiver that takes over any bytes as
// a dead receiver's segment, then receives from it, must never crash or touch memory outside the
// segment, and every message it lends must lie inside it.
// Input: the segment's user area (the transport's 20-byte header, then the queue).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "containers/worker.h"
#include "transports/shmem_internal.h"

namespace {

ZOVA_Transport_Plugin *g_plugin = nullptr;
REDAWorker g_worker{};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Damaged segments are expected here; keep the output quiet.
  ZOVA_TransportLog_setBitmaps(0, 0);
  REDALog_setBitmaps(0, 0);
  QEXOsapiLog_setBitmaps(0, 0);
  ZOVA_Transport_Shmem_Property p = ZOVA_TRANSPORT_SHMEM_PROPERTY_DEFAULT;
  p.parent.properties_bitmap = 0x3;  // receive never blocks: no semaphore is needed
  p.parent.message_size_max = 512;
  p.received_message_count_max = 8;
  p.receive_buffer_size = 2048;
  g_plugin = ZOVA_Transport_Shmem_newI(&p, nullptr);
  static char name[] = "fuzz";
  g_worker._name = name;
  return g_plugin != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (g_plugin == nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  if (size > 1 << 16) {
    return 0;
  }
  // The operating system's 16-byte prefix, then exactly the input's bytes, 8-aligned, so that any
  // access past them is seen.
  constexpr size_t prefix = sizeof(QEXOsapiSharedMemorySegmentHeader);
  std::vector<uint64_t> words((prefix + size + 7) / 8);
  char *mapping = reinterpret_cast<char *>(words.data());
  std::memcpy(mapping + prefix, data, size);
  ZOVA_Transport_Shmem_RecvResource rr{};
  rr._segment.fileDescriptor = -1;
  rr._segment.ownerFileDescriptor = -1;
  rr._segment.header = reinterpret_cast<QEXOsapiSharedMemorySegmentHeader *>(mapping);
  rr._segment.address = mapping + prefix;
  rr._segment.mappedSize = prefix + size;
  auto *me = reinterpret_cast<ZOVA_Transport_Shmem *>(g_plugin);
  if (!ZOVA_Transport_Shmem_takeOverSegment(me, &rr, 0, "fuzz")) {
    return 0;
  }
  rr._header = static_cast<ZOVA_Transport_Shmem_SegmentHeader *>(rr._segment.address);
  ZOVA_Transport_RecvResource_t handle = &rr;
  const char *begin = mapping + prefix;
  const char *end = begin + size;
  for (int round = 0; round < 10; ++round) {
    ZOVA_Transport_Message m{};
    if (g_plugin->receive_rEA(g_plugin, &m, nullptr, &handle, &g_worker) != 1) std::abort();
    if (m.buffer.length > 0) {
      if (m.buffer.pointer < begin || m.buffer.pointer + m.buffer.length > end) std::abort();
      volatile char sink = 0;
      for (int32_t i = 0; i < m.buffer.length; ++i) sink = static_cast<char>(sink + m.buffer.pointer[i]);
    }
    if (round % 4 != 3) g_plugin->return_loaned_buffer_rEA(g_plugin, &handle, &m, &g_worker);
  }
  return 0;
}
