// The type codes of the data model are completed once, whichever thread asks first.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "apps/generated/chocolate_factory.h"

namespace {

TEST(ChocolateTypesConcurrencyTest, FirstTypeCodeFromEightThreadsIsOneCompletedObject) {
  // Each thread writes its own index, so the vectors need no lock.
  std::vector<const DDS_TypeCode *> recipes(8), lots(8), steps(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] {
      recipes[i] = ChocolateRecipe_get_typecode();
      lots[i] = ChocolateLotState_get_typecode();
      steps[i] = RecipeStep_get_typecode();
    });
  }
  // The joins must come before the slots are read.
  for (auto &t : threads) t.join();
  ASSERT_NE(recipes[0], nullptr);
  ASSERT_NE(lots[0], nullptr);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(recipes[i], recipes[0]);
    EXPECT_EQ(lots[i], lots[0]);
    EXPECT_EQ(steps[i], steps[0]);
  }
  DDS_ExceptionCode_t ex = DDS_EXCEPTION_NONE;
  // The member counts show that the shared object is complete and not merely the same pointer.
  EXPECT_EQ(DDS_TypeCode_member_count(lots[0], &ex), 6u);
  EXPECT_EQ(DDS_TypeCode_member_count(recipes[0], &ex), 2u);
  EXPECT_EQ(ex, DDS_EXCEPTION_NONE);
}

}  // namespace
