// The object interface's timing helpers reach the middleware's: a sleep lasts at least its
// duration, a spin of 0 returns, and the spin rate is measured.
#include <gtest/gtest.h>

#include <chrono>

#include "korvane/object_utility.h"

namespace {

TEST(ZOVAUtilityClass, SleepSpinAndTheSpinRate) {
  const auto before = std::chrono::steady_clock::now();
  ZOVAUtility::sleep(DDS_Duration_t{0, 30000000});  // 30 ms
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));

  ZOVAUtility::spin(0);
  ZOVAUtility::spin(1000);
  EXPECT_GT(ZOVAUtility::get_spin_per_microsecond(), 0u);
}

}  // namespace
