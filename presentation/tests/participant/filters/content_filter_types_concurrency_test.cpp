#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/tests/participant/filters/content_filter_types_fixture.h"

namespace korvane::test {
namespace {

// The function interface sizes its array with a counting call, then fills it; registrations in
// between must never make the fill write past the array.
TEST_F(ParticipantFiltersTest, ListingWhileAnotherThreadRegistersStaysInBounds) {
  constexpr int kRegistrations = 2000;
  REDAWorker *registrar = newWorker("registrar");
  std::atomic<bool> done{false};
  int tag = 0;
  std::thread writer([&] {
    PRESContentFilter f = filterWith(&tag);
    for (int i = 0; i < kRegistrations; ++i) {
      std::string name = "filter" + std::to_string(i);
      EXPECT_EQ(1, PRESParticipantFilterTypeTable_register(&filters_, nullptr, name.c_str(), &f, 0, registrar));
    }
    done = true;
  });
  int truncated = 0;
  int rounds = 0;
  while (!done || rounds < 10) {
    ++rounds;
    int32_t sized = 0;
    ASSERT_EQ(1, PRESParticipantFilterTypeTable_getTypes(&filters_, nullptr, 0, &sized, 0, worker_));
    // Exactly as many rooms as counted: ASan reports any write past them.
    // (new of zero rooms still gives an array, so the fill path runs even then.)
    std::unique_ptr<char *[]> rooms(new char *[static_cast<size_t>(sized)]());
    int32_t filled = 0;
    int ok = PRESParticipantFilterTypeTable_getTypes(&filters_, rooms.get(), sized, &filled, 1, worker_);
    EXPECT_LE(filled, sized);
    if (!ok) ++truncated;
    for (int32_t i = 0; i < sized; ++i) {
      if (char *n = rooms[static_cast<size_t>(i)]; n != nullptr) {
        EXPECT_EQ(0, std::string(n).rfind("filter", 0));
        QEXOsapiHeap_freeString(n);
      }
    }
  }
  writer.join();
  int32_t count = 0;
  ASSERT_EQ(1, PRESParticipantFilterTypeTable_getTypes(&filters_, nullptr, 0, &count, 0, worker_));
  EXPECT_EQ(kRegistrations, count);
  std::printf("listing rounds %d, truncated %d\n", rounds, truncated);
}

}  // namespace
}  // namespace korvane::test
