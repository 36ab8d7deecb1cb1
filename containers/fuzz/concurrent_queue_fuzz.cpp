// The memory of a shared-memory queue is written by other processes: attaching to any bytes, then
// reading, releasing, writing, flushing and printing, must never crash or touch memory outside the
// queue, and every message lent must lie inside the data area.
// Input: the queue's memory, header first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "containers/concurrent_queue.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Damaged queues are expected here; keep the output quiet.
  REDALog_setBitmaps(0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 1 << 16) {
    return 0;
  }
  // Exactly the input's bytes, 8-aligned, so that any access past them is seen.
  std::vector<uint64_t> words((size + 7) / 8);
  char *memory = reinterpret_cast<char *>(words.data());
  std::memcpy(memory, data, size);
  REDAConcurrentQueue q;
  if (!REDAConcurrentQueue_attach(&q, memory, static_cast<int32_t>(size))) {
    return 0;
  }
  const char *dataEnd = q._data + q._dataSize;
  if (q._data < memory || dataEnd > memory + size) {
    std::abort();
  }
  for (int round = 0; round < 8; ++round) {
    int32_t handle = -1;
    char *from = nullptr;
    int32_t n = REDAConcurrentQueue_startReadEA(&q, &handle, &from, 1);
    if (n > 0) {
      if (from < q._data || from + n > dataEnd || n > q._desc._messageSizeMax) {
        std::abort();
      }
      volatile char sink = 0;
      for (int32_t i = 0; i < n; ++i) {
        sink = static_cast<char>(sink + from[i]);
      }
      if (round % 3 != 2) {
        REDAConcurrentQueue_finishReadEA(&q, handle);
      }
    }
    char *to = nullptr;
    int32_t messageSize = 1 + round * 5;
    if (messageSize <= q._desc._messageSizeMax &&
        REDAConcurrentQueue_startWriteEA(&q, &handle, &to, messageSize, 2)) {
      if (to < q._data || to + messageSize > dataEnd) {
        std::abort();
      }
      std::memset(to, 'm', static_cast<size_t>(messageSize));
      REDAConcurrentQueue_finishWriteEA(&q, handle, messageSize);
    }
    REDAConcurrentQueueInfo info;
    REDAConcurrentQueue_getInfoEA(&q, &info);
  }
  FILE *sink = std::fopen("/dev/null", "we");
  if (sink != nullptr) {
    REDAConcurrentQueue_print(&q, sink);
    std::fclose(sink);
  }
  REDAConcurrentQueue_flushReadEA(&q, 3);
  REDAConcurrentQueue_detach(&q);
  return 0;
}
