// One message through the queue: reserve, copy in, complete, lend, give back. The message path
// allocates nothing and makes no system call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "containers/concurrent_queue.h"

namespace {

void BM_WriteRead(benchmark::State &state) {
  const int32_t messageSize = static_cast<int32_t>(state.range(0));
  const int32_t bytes = REDAConcurrentQueue_getSizeNeeded(messageSize, 64, 64 * messageSize);
  std::unique_ptr<char[]> memory(new char[static_cast<size_t>(bytes)]);
  REDAConcurrentQueue q;
  REDAConcurrentQueue_create(&q, 64, messageSize, memory.get(), bytes);
  std::vector<char> message(static_cast<size_t>(messageSize), 'm');
  for (auto _ : state) {
    int32_t handle = -1;
    char *where = nullptr;
    REDAConcurrentQueue_startWriteEA(&q, &handle, &where, messageSize, 1);
    std::memcpy(where, message.data(), message.size());
    REDAConcurrentQueue_finishWriteEA(&q, handle, messageSize);
    char *from = nullptr;
    benchmark::DoNotOptimize(REDAConcurrentQueue_startReadEA(&q, &handle, &from, 0));
    benchmark::DoNotOptimize(from[0]);
    REDAConcurrentQueue_finishReadEA(&q, handle);
  }
  state.SetBytesProcessed(state.iterations() * messageSize);
}
BENCHMARK(BM_WriteRead)->Arg(64)->Arg(1024)->Arg(8192);

}  // namespace
