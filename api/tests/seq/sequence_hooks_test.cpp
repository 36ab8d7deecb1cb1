// Elements with hooks: which hooks a change of the maximum and a copy run, how often, and what is
// left when one of them fails.
#include "api/tests/seq/sequence_fixtures.h"

namespace {

using namespace seqtest;
using Ops = DDSSequenceOps<CountedItemSeq>;
using Tr = Traits<CountedItemSeq>;

using SequenceHooks = HeapCheckedTest;

TEST_F(SequenceHooks, GrowingFromTwoToFourInitializesFourCopiesTwoAndFinalizesTwo) {
  CountedItemSeq s;
  fill(s, {5, 6});
  ASSERT_EQ(2u, s._maximum);
  g_hooks.reset();
  ASSERT_TRUE(CountedItemSeq_set_maximum(&s, 4));
  EXPECT_EQ(4, g_hooks.initialized);
  EXPECT_EQ(2, g_hooks.copied);
  EXPECT_EQ(2, g_hooks.finalized);
  EXPECT_EQ((std::vector<int>{5, 6}), contents(s));
  // The new slots hold what the initialize hook made of them.
  auto *slots = static_cast<CountedItem *>(s._contiguous_buffer);
  EXPECT_EQ(nullptr, slots[2].text);
  EXPECT_EQ(nullptr, slots[3].text);
}

// Every slot of the old buffer is finalized, also those past the length, so an element that was
// hidden by a shorter length is not leaked (the fixture counts the heap's blocks).
TEST_F(SequenceHooks, FinalizeReleasesTheSlotsPastTheLength) {
  CountedItemSeq s;
  fill(s, {1, 2, 3, 4});
  ASSERT_TRUE(CountedItemSeq_set_length(&s, 1));
  g_hooks.reset();
  ASSERT_TRUE(CountedItemSeq_finalize(&s));
  EXPECT_EQ(4, g_hooks.finalized);
  EXPECT_EQ(nullptr, s._contiguous_buffer);
  EXPECT_EQ(0u, s._maximum);
  EXPECT_EQ(0u, s._length);
}

// An element that cannot be copied while the maximum changes leaves the sequence as it was: same
// buffer, length and elements, and the new buffer with what it had received released again.
TEST_F(SequenceHooks, AFailedElementCopyInSetMaximumLeavesTheSequenceAsItWas) {
  CountedItemSeq s;
  fill(s, {1, 2, 3});
  const std::vector<uint8_t> before = headerBytes(s);
  g_hooks.reset();
  g_hooks.failCopyAt = 1;
  EXPECT_FALSE(CountedItemSeq_set_maximum(&s, 5));
  EXPECT_TRUE(log_.logged("CountedItemSeq_set_maximum", "ERROR: Failed to copy element"));
  EXPECT_EQ(before, headerBytes(s));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), contents(s));
  // The five new slots were finalized; the old three were not touched.
  EXPECT_EQ(5, g_hooks.finalized);
}

TEST_F(SequenceHooks, AFailedSlotInitializationInSetMaximumLeavesTheSequenceAsItWas) {
  CountedItemSeq s;
  fill(s, {1, 2});
  const std::vector<uint8_t> before = headerBytes(s);
  g_hooks.reset();
  g_hooks.failInitializeAt = 1;
  EXPECT_FALSE(CountedItemSeq_set_maximum(&s, 4));
  EXPECT_TRUE(log_.logged("CountedItemSeq_set_maximum", "ERROR: Failed to initialize element"));
  EXPECT_EQ(before, headerBytes(s));
  EXPECT_EQ((std::vector<int>{1, 2}), contents(s));
  EXPECT_EQ(0, g_hooks.copied);
  EXPECT_EQ(2, g_hooks.finalized);  // the slot made before the failure and the failed one
}

// A copy stops at the first element that cannot be copied and reports it; the target holds the
// elements before it, and stays sound and finalizable.
TEST_F(SequenceHooks, ACopyFailsAtTheFirstElementThatCannotBeCopied) {
  CountedItemSeq src;
  fill(src, {1, 2, 3});
  CountedItemSeq dst;
  ASSERT_TRUE(CountedItemSeq_set_maximum(&dst, 3));
  g_hooks.reset();
  g_hooks.failCopyAt = 1;
  EXPECT_EQ(nullptr, CountedItemSeq_copy(&dst, &src));
  EXPECT_EQ(2, g_hooks.copied);  // element 0, then the failing element 1; element 2 not tried
  EXPECT_TRUE(log_.logged("CountedItemSeq_copy_no_allocI", "ERROR: Failed to copy element"));
  EXPECT_EQ(1, Tr::read(static_cast<CountedItem *>(dst._contiguous_buffer)[0]));
  EXPECT_TRUE(CountedItemSeq_check_invariantsI(&dst, "test"));

  g_hooks.reset();
  g_hooks.failCopyAt = 0;
  CountedItem array[3] = {};
  EXPECT_FALSE(CountedItemSeq_to_array(&src, array, 3));
  EXPECT_TRUE(log_.logged("CountedItemSeq_to_array", "ERROR: Failed to set copying array sequence"));
  g_hooks.reset();
  g_hooks.failCopyAt = 2;
  CountedItemSeq fresh;
  EXPECT_FALSE(CountedItemSeq_from_array(&fresh, static_cast<CountedItem *>(src._contiguous_buffer), 3));
  EXPECT_TRUE(log_.logged("CountedItemSeq_from_array", "ERROR: Failed to set copying array sequence"));
  for (CountedItem &e : array) Tr::release(e);
}

}  // namespace

// The slots of a hooked kind are objects: their lifetime starts before the initialize hook and
// ends after the finalize hook.
namespace lifetest {
int g_alive = 0;
struct LifeItem {
  LifeItem() { ++g_alive; }
  LifeItem(const LifeItem &) { ++g_alive; }
  LifeItem &operator=(const LifeItem &) = default;
  ~LifeItem() { --g_alive; }
  int value = 0;
};
void LifeItem_initialize(LifeItem *slot) { slot->value = 7; }
bool LifeItem_copy(LifeItem *dst, const LifeItem *src) {
  dst->value = src->value;
  return true;
}
void LifeItem_finalize(LifeItem *slot) { slot->value = -1; }
}  // namespace lifetest

using lifetest::LifeItem;
using lifetest::LifeItem_copy;
using lifetest::LifeItem_finalize;
using lifetest::LifeItem_initialize;

DDS_SEQUENCE_DECLARE(LifeItemSeq, DDSHookedElement<LifeItem, &LifeItem_initialize, &LifeItem_copy, &LifeItem_finalize>);
DDS_SEQUENCE_DECLARE_INTERNAL(LifeItemSeq);
DDS_SEQUENCE_DEFINE(LifeItemSeq);

namespace {
using lifetest::g_alive;

TEST_F(SequenceHooks, HookedSlotsAreConstructedAndDestroyedWithTheirBuffer) {
  {
    LifeItemSeq s(3);
    EXPECT_EQ(3, g_alive);
    EXPECT_EQ(7, static_cast<LifeItem *>(s._contiguous_buffer)[2].value);
    ASSERT_TRUE(s.maximum(5));
    EXPECT_EQ(5, g_alive);
    ASSERT_TRUE(s.maximum(0));
    EXPECT_EQ(0, g_alive);
    ASSERT_TRUE(s.maximum(2));
  }
  EXPECT_EQ(0, g_alive);
}

}  // namespace
