// Creating a keyed collator when the heap runs out at each of its allocations in turn: creation
// returns null and gives back every block it had taken.
#include <gtest/gtest.h>

#include "platform/heap.h"
#include "platform/tests/heap_failure.h"
#include "presentation/tests/collator/collator_fixture.h"

namespace korvane::test {
namespace {

class CollatorNewTest : public CollatorTest {};

TEST_F(CollatorNewTest, AFailedAllocationAtEachStepLeavesNothingBehind) {
  const int64_t allocations = countAllocations([&] { create(); });
  ASSERT_NE(collator_, nullptr);
  destroyCollator();
  ASSERT_GT(allocations, 5) << "creation allocates at several steps";
  for (int64_t n = 0; n < allocations; ++n) {
    const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
    const bool injected = failAllocation(n, [&] { create(); });
    ASSERT_TRUE(injected) << "allocation " << n;
    EXPECT_EQ(collator_, nullptr) << "allocation " << n;
    destroyCollator();
    EXPECT_EQ(before, QEXOsapiHeap_g_outstandingAllocations.load()) << "allocation " << n;
  }
}

}  // namespace
}  // namespace korvane::test
