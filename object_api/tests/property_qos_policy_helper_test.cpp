// The object interface's property helper: each static member reaches the function interface's
// helper with its arguments and gives its result, over a policy held by value.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "korvane/object_property_qos_policy_helper.h"
#include "platform/heap.h"

namespace {

// Runs one policy through its whole life by way of the static helper members: add, refused
// duplicate, replace, pointer values, prefix search, removal. The steps share that one policy, so
// each expected result depends on the calls before it. An outer count of outstanding heap blocks
// brackets the scope, so storage the policy or the result sequence failed to release would show at
// the end.
TEST(PropertyQosPolicyHelperClass, StaticMembersForwardToTheFunctionInterface) {
  const int64_t blocks = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_PropertyQosPolicy policy;
    EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load());
    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::add_property(policy, "dds.a", "1", DDS_BOOLEAN_TRUE));
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET,
              DDSPropertyQosPolicyHelper::add_property(policy, "dds.a", "2", DDS_BOOLEAN_FALSE));
    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::assert_property(policy, "dds.a", "3", DDS_BOOLEAN_FALSE));
    // An address with its high bits set shows that the pointer's text form keeps the full width.
    // The value is parsed back as base 16 below and must equal the same address.
    const void *const high = reinterpret_cast<const void *>(static_cast<uintptr_t>(0xfffffffffffff000ULL));
    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::add_pointer_property(policy, "p", high));
    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::assert_pointer_property(policy, "q", &policy));
    // Three, not four or more: asserting "dds.a" replaced the entry already there, while "p" and
    // "q" are new.
    EXPECT_EQ(3, DDSPropertyQosPolicyHelper::get_number_of_properties(policy));

    DDS_Property_t *a = DDSPropertyQosPolicyHelper::lookup_property(policy, "dds.a");
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("3", a->value);
    EXPECT_EQ(0, a->propagate);
    const DDS_Property_t *p = DDSPropertyQosPolicyHelper::lookup_property(policy, "p");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(high), static_cast<uintptr_t>(std::strtoull(p->value, nullptr, 16)));
    const DDS_Property_t *q = DDSPropertyQosPolicyHelper::lookup_property(policy, "q");
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&policy), static_cast<uintptr_t>(std::strtoull(q->value, nullptr, 16)));

    // The prefix "dds." matches "dds.a" but neither "p" nor "q", so one property comes back.
    DDS_PropertySeq found;
    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::get_properties(policy, found, "dds."));
    EXPECT_EQ(1, found.length());
    EXPECT_STREQ("dds.a", found[0].name);

    EXPECT_EQ(DDS_RETCODE_OK, DDSPropertyQosPolicyHelper::remove_property(policy, "dds.a"));
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDSPropertyQosPolicyHelper::remove_property(policy, "dds.a"));
    EXPECT_EQ(nullptr, DDSPropertyQosPolicyHelper::lookup_property(policy, "dds.a"));
    EXPECT_STREQ("p", DDSPropertyQosPolicyHelper::lookup_property(policy, "p")->name);
  }
  EXPECT_EQ(blocks, QEXOsapiHeap_g_outstandingAllocations.load()) << "the destructors free everything";
}

}  // namespace
