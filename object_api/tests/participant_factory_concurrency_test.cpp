// The participant factory's singleton under threads that all make the first call at once, and
// that finalize and make it again.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "api/tests/domain/participant_factory_fixture.h"
#include "korvane/object_participant_factory.h"

namespace korvane::test {
namespace {

TEST(ParticipantFactoryConcurrency, EightFirstCallersGetOneFactory) {
  enterEmptyProfileDirectory();
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> ready{0};
    std::vector<DDSDomainParticipantFactory *> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        ++ready;
        while (ready.load() < 8) {
        }
        got[t] = DDSDomainParticipantFactory::get_instance();
        // Every caller can use what it got at once.
        EXPECT_NE(got[t] != nullptr ? got[t]->get_c_factoryI() : nullptr, nullptr);
      });
    }
    for (auto &th : threads) th.join();
    const std::set<DDSDomainParticipantFactory *> distinct(got.begin(), got.end());
    ASSERT_EQ(distinct.size(), 1u) << "round " << round;
    ASSERT_NE(*distinct.begin(), nullptr);
    ASSERT_EQ(DDSDomainParticipantFactory::finalize_instance(), DDS_RETCODE_OK);
  }
}

}  // namespace
}  // namespace korvane::test
