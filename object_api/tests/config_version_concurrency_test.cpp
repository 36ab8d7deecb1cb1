// Several threads' first get_instance of the version object make one object between them.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "korvane/object_version.h"

namespace korvane::test {
namespace {

TEST(ConfigVersionConcurrency, EightFirstCallersGetOneObject) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> go{false};
    std::vector<ZOVAConfigVersion *> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i) {
      threads.emplace_back([&, i] {
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        got[i] = ZOVAConfigVersion::get_instance();
      });
    }
    go.store(true, std::memory_order_release);
    for (std::thread &t : threads) t.join();
    const std::set<ZOVAConfigVersion *> distinct(got.begin(), got.end());
    ASSERT_EQ(distinct.size(), 1u);
    ASSERT_NE(*distinct.begin(), nullptr);
    // Each round starts without an object again.
    delete *distinct.begin();
  }
}

}  // namespace
}  // namespace korvane::test
