// The element allocation parameters as values: the defaults on construction, flag copies.
#include <gtest/gtest.h>

#include <type_traits>

#include "korvane/dds_allocation_params.h"

namespace {

// The three flags as bits: allocate pointers, allocate optional members, allocate memory.
int bits(const DDS_TypeAllocationParams_t &p) {
  return (p.allocate_pointers << 2) | (p.allocate_optional_members << 1) | p.allocate_memory;
}

TEST(AllocationParams, ConstructionGivesTheDefaultsAndCopiesCopyTheFlags) {
  static_assert(std::is_trivially_copyable_v<DDS_TypeAllocationParams_t> &&
                std::is_trivially_copyable_v<DDS_TypeDeallocationParams_t>);
  constexpr DDS_TypeAllocationParams_t defaults;
  static_assert(defaults.allocate_pointers == 1 && defaults.allocate_optional_members == 0 &&
                defaults.allocate_memory == 1);
  DDS_TypeAllocationParams_t a;
  EXPECT_EQ(bits(a), 0b101);
  a.allocate_pointers = 0;
  a.allocate_optional_members = 1;
  DDS_TypeAllocationParams_t copied(a);
  EXPECT_EQ(bits(copied), 0b011);
  DDS_TypeAllocationParams_t assigned;
  assigned = a;
  EXPECT_EQ(bits(assigned), 0b011);

  DDS_TypeDeallocationParams_t d;
  EXPECT_EQ(d.delete_pointers, 1);
  EXPECT_EQ(d.delete_optional_members, 1);
  d.delete_optional_members = 0;
  DDS_TypeDeallocationParams_t dCopied(d);
  EXPECT_EQ(dCopied.delete_pointers, 1);
  EXPECT_EQ(dCopied.delete_optional_members, 0);
  // Destroying one leaves the others as they were: the values own nothing.
  {
    DDS_TypeDeallocationParams_t gone(dCopied);
    (void)gone;
  }
  EXPECT_EQ(dCopied.delete_optional_members, 0);
}

}  // namespace
