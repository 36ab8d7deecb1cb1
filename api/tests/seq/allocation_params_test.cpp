// The element allocation parameters as values: the defaults on construction, flag copies.
#include <gtest/gtest.h>

#include <type_traits>

#include "api/tests/seq/element_params.h"
#include "korvane/dds_allocation_params.h"

namespace {

using korvane::test::allocationBits;

TEST(AllocationParams, ConstructionGivesTheDefaultsAndCopiesCopyTheFlags) {
  static_assert(std::is_standard_layout_v<DDS_TypeAllocationParams_t> &&
                std::is_standard_layout_v<DDS_TypeDeallocationParams_t>);
  DDS_TypeAllocationParams_t a;
  EXPECT_EQ(allocationBits(a), 0b101);
  a.allocate_pointers = 0;
  a.allocate_optional_members = 1;
  DDS_TypeAllocationParams_t copied(a);
  EXPECT_EQ(allocationBits(copied), 0b011);
  DDS_TypeAllocationParams_t assigned;
  assigned = a;
  EXPECT_EQ(allocationBits(assigned), 0b011);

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
