// The transport policies' class members: a constructed policy holds its defaults and owns
// nothing, the destructor releases what a copy or a fill gave it, and only the policies with an
// assignment can be assigned; none can be copy-constructed.
#include <gtest/gtest.h>

#include <type_traits>

#include "api/qos/transport_qos.h"
#include "api/seq/transport_seq.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"

namespace {

static_assert(!std::is_copy_constructible_v<DDS_TransportSelectionQosPolicy>);
static_assert(!std::is_copy_assignable_v<DDS_TransportSelectionQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_TransportUnicastQosPolicy>);
static_assert(std::is_copy_assignable_v<DDS_TransportUnicastQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_TransportMulticastQosPolicy>);
static_assert(!std::is_copy_assignable_v<DDS_TransportMulticastQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_TransportMulticastMappingQosPolicy>);
static_assert(std::is_copy_assignable_v<DDS_TransportMulticastMappingQosPolicy>);
static_assert(!std::is_copy_constructible_v<DDS_TransportEncapsulationQosPolicy>);
static_assert(!std::is_copy_assignable_v<DDS_TransportEncapsulationQosPolicy>);
// The plain values stay plain.
static_assert(std::is_trivially_copyable_v<DDS_TransportBuiltinQosPolicy>);
static_assert(std::is_trivially_copyable_v<DDS_WireProtocolQosPolicy>);
static_assert(std::is_standard_layout_v<DDS_TransportUnicastQosPolicy>);
static_assert(std::is_standard_layout_v<DDS_TransportMulticastQosPolicy>);

TEST(TransportQosMembers, ConstructedPoliciesHoldTheirDefaultsAndOwnNothing) {
  EXPECT_EQ(0, korvane::test::countAllocations([] {
              DDS_TransportSelectionQosPolicy a;
              DDS_TransportUnicastQosPolicy b;
              DDS_TransportMulticastQosPolicy c;
              DDS_TransportMulticastMappingQosPolicy d;
              DDS_TransportEncapsulationQosPolicy e;
            }));
  DDS_TransportSelectionQosPolicy selection;
  DDS_TransportUnicastQosPolicy unicast;
  DDS_TransportMulticastQosPolicy multicast;
  DDS_TransportMulticastMappingQosPolicy mapping;
  DDS_TransportEncapsulationQosPolicy encapsulation;
  EXPECT_EQ(0, DDS_StringSeq_get_maximum(&selection.enabled_transports));
  EXPECT_TRUE(DDS_StringSeq_has_ownership(&selection.enabled_transports));
  EXPECT_EQ(0, DDS_TransportUnicastSettingsSeq_get_maximum(&unicast.value));
  EXPECT_EQ(0, DDS_TransportMulticastSettingsSeq_get_maximum(&multicast.value));
  EXPECT_EQ(DDS_AUTOMATIC_TRANSPORT_MULTICAST_QOS, multicast.kind);
  EXPECT_EQ(0, DDS_TransportMulticastMappingSeq_get_maximum(&mapping.value));
  EXPECT_EQ(0, DDS_TransportEncapsulationSettingsSeq_get_maximum(&encapsulation.value));
  EXPECT_TRUE(DDS_TransportEncapsulationSettingsSeq_has_ownership(&encapsulation.value));
}

TEST(TransportQosMembers, DestructorsReleaseWhatThePoliciesHold) {
  // Under the address sanitizer a leak of any of these fails the program.
  DDS_TransportMulticastQosPolicy *multicast = new DDS_TransportMulticastQosPolicy;
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&multicast->value, 2, 2));
  ASSERT_NE(nullptr, DDS_String_replace(&multicast->value[1].receive_address, "239.255.0.1"));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&multicast->value[0].transports, 1, 1));
  ASSERT_NE(nullptr, DDS_String_replace(&multicast->value[0].transports[0], "builtin.udpv4"));
  delete multicast;

  DDS_TransportMulticastMappingQosPolicy source;
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&source.value, 1, 1));
  ASSERT_NE(nullptr, DDS_String_replace(&source.value[0].mapping_function.dll, "lib"));
  auto *assigned = new DDS_TransportMulticastMappingQosPolicy;
  *assigned = source;
  ASSERT_NE(nullptr, assigned->value[0].mapping_function.dll);
  EXPECT_NE(source.value[0].mapping_function.dll, assigned->value[0].mapping_function.dll);
  delete assigned;
  EXPECT_STREQ("lib", source.value[0].mapping_function.dll);
}

}  // namespace
