// The service listener and its mask change while other threads read them: a reader always sees a
// pair one setter left, never one setter's listener with another's mask.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "presentation/service/core/service_core.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

class ServiceListenerConcurrencyTest : public ServiceTest {};

TEST_F(ServiceListenerConcurrencyTest, ReadersSeeTheListenerWithItsOwnMask) {
  ASSERT_NE(nullptr, participant());
  PRESPsService *me = newService();
  ASSERT_NE(me, nullptr);
  static PRESPsServiceListener first{};
  static PRESPsServiceListener second{};
  constexpr PRESStatusKind FIRST_MASK = 0x4080;
  constexpr PRESStatusKind SECOND_MASK = 0x2100;
  ASSERT_EQ(1, ops()->setServiceListener(ops(), &first, FIRST_MASK));

  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::atomic<long> reads{0};
  std::atomic<int> readersRunning{0};
  constexpr int kReaders = 3;
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      bool counted = false;
      while (!done.load(std::memory_order_acquire)) {
        const PRESPsServiceListener *listener = nullptr;
        PRESStatusKind mask = 0;
        PRESPsService_getServiceListenerAndMask(me, &listener, &mask);
        const bool consistent = (listener == &first && mask == FIRST_MASK) ||
                                (listener == &second && mask == SECOND_MASK);
        if (!consistent) mismatches.fetch_add(1, std::memory_order_relaxed);
        reads.fetch_add(1, std::memory_order_relaxed);
        if (!counted) readersRunning.fetch_add(1, std::memory_order_release);
        counted = true;
      }
    });
  }
  std::thread setter([&] {
    // The changes start once every reader reads, so that on a loaded machine they still overlap
    // the reads (a wait with no time limit: the readers are already started).
    while (readersRunning.load(std::memory_order_acquire) < kReaders) std::this_thread::yield();
    for (int i = 0; i < 200000; ++i) {
      ops()->setServiceListener(ops(), (i & 1) != 0 ? &first : &second, (i & 1) != 0 ? FIRST_MASK : SECOND_MASK);
    }
    done.store(true, std::memory_order_release);
  });
  setter.join();
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(0, mismatches.load()) << "of " << reads.load() << " reads";
  EXPECT_GT(reads.load(), 0);
}

}  // namespace
}  // namespace korvane::test
