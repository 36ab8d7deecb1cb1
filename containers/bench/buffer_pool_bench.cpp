// Get and return of pool buffers: a pointer pop and push, with and without the pool's own mutex.
#include <benchmark/benchmark.h>

#include <vector>

#include "containers/buffer_pool.h"

namespace {

void BM_GetReturn(benchmark::State &state) {
  REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  p.multiThreadedAccess = static_cast<int32_t>(state.range(0));
  REDAFastBufferPool *pool = REDAFastBufferPool_new(128, 8, &p);
  for (auto _ : state) {
    void *b = REDAFastBufferPool_getBuffer(pool);
    benchmark::DoNotOptimize(b);
    REDAFastBufferPool_returnBuffer(pool, b);
  }
  REDAFastBufferPool_delete(pool);
}
BENCHMARK(BM_GetReturn)->Arg(0)->Arg(1);

// Taking many buffers at once makes the pool grow by doubling blocks; the second round reuses them.
void BM_GetManyThenReturn(benchmark::State &state) {
  const REDAFastBufferPoolProperty p = REDA_FAST_BUFFER_POOL_PROPERTY_DEFAULT;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(64, 8, &p);
  std::vector<void *> held(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    for (void *&b : held) {
      b = REDAFastBufferPool_getBuffer(pool);
    }
    for (void *b : held) {
      REDAFastBufferPool_returnBuffer(pool, b);
    }
  }
  REDAFastBufferPool_delete(pool);
}
BENCHMARK(BM_GetManyThenReturn)->Arg(1024);

}  // namespace
