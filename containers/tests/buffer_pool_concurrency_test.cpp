#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "containers/buffer_pool.h"

namespace {

// A shared pool hands every buffer to one thread at a time, grows under its mutex, and takes all
// buffers back.
TEST(FastBufferPoolConcurrencyTest, SharedPoolNeverHandsOutABufferTwice) {
  REDAFastBufferPoolProperty p = {};
  p.growth.initial = 2;
  p.growth.maximal = -1;
  p.growth.increment = -1;
  p.multiThreadedAccess = 1;
  p.zeroBufferContent = 1;
  REDAFastBufferPool *pool = REDAFastBufferPool_new(64, 8, &p);
  ASSERT_NE(nullptr, pool);
  constexpr int kThreads = 6;
  constexpr int kRounds = 3000;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<unsigned char *> held;
      for (int r = 0; r < kRounds; ++r) {
        unsigned char *b = static_cast<unsigned char *>(REDAFastBufferPool_getBuffer(pool));
        if (b == nullptr || b[0] != 0 || b[63] != 0) {  // a buffer in another thread's hands is never zero
          ++failures;
          continue;
        }
        std::memset(b, t + 1, 64);
        held.push_back(b);
        if (held.size() > static_cast<size_t>(r % 5)) {
          for (unsigned char *h : held) {
            if (h[0] != t + 1 || h[63] != t + 1) {
              ++failures;
            }
            REDAFastBufferPool_returnBuffer(pool, h);
          }
          held.clear();
        }
      }
      for (unsigned char *h : held) {
        REDAFastBufferPool_returnBuffer(pool, h);
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_EQ(0, failures.load());
  REDAFastBufferPoolInfo info;
  REDAFastBufferPool_getInfo(pool, &info);
  EXPECT_EQ(0, info.buffersInUse);
  EXPECT_LE(info.bufferCount, 2 * kThreads * 5 + 2);  // grown only as far as the threads held at once
  REDAFastBufferPool_delete(pool);
}

}  // namespace
