// The transport policies' class members: a constructed policy holds its defaults and owns
// nothing, the destructor releases what a copy or a fill gave it, and only the policies with an
// assignment can be assigned; none can be copy-constructed.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "api/qos/transport_qos.h"
#include "api/seq/string_seq.h"
#include "api/seq/transport_seq.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"

namespace {

// These checks run at compile time, so giving a policy a copy member, or taking one away, stops
// the build here before any test runs.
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
// Trivially copyable means a plain byte copy is a complete copy and there is nothing to release. A
// member that owns a string or a sequence would break this.
static_assert(std::is_trivially_copyable_v<DDS_WireProtocolQosPolicy>);
// Constructors, a destructor and an assignment operator do not cost a struct its standard layout,
// but a virtual function would.
static_assert(std::is_standard_layout_v<DDS_TransportUnicastQosPolicy>);
static_assert(std::is_standard_layout_v<DDS_TransportMulticastQosPolicy>);

TEST(TransportQosMembers, ConstructedPoliciesHoldTheirDefaultsAndOwnNothing) {
  // The five policies are also destroyed inside the lambda, so the count of zero covers their
  // whole life: the defaults have to be set without touching the heap.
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
  // A maximum of 0 does not mean a lent buffer: an empty sequence counts as its own owner. Only a
  // loan takes ownership away, and finalize depends on that difference below.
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
  // Both elements have to exist before they are indexed. The strings then go into different
  // places, an address in element 1 and an alias in the nested sequence of element 0, so a
  // destructor that stopped at the first element or skipped the nested sequence would leak.
  ASSERT_TRUE(DDS_TransportMulticastSettingsSeq_ensure_length(&multicast->value, 2, 2));
  ASSERT_NE(nullptr, DDS_String_replace(&multicast->value[1].receive_address, "239.255.0.1"));
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&multicast->value[0].transports, 1, 1));
  ASSERT_NE(nullptr, DDS_String_replace(&multicast->value[0].transports[0], "builtin.udpv4"));
  delete multicast;

  DDS_TransportMulticastMappingQosPolicy source;
  ASSERT_TRUE(DDS_TransportMulticastMappingSeq_ensure_length(&source.value, 1, 1));
  ASSERT_NE(nullptr, DDS_String_replace(&source.value[0].mapping_function.dll, "lib"));
  // Kept on the heap so that its destructor runs at a chosen moment, while source is still there
  // to be looked at.
  auto *assigned = new DDS_TransportMulticastMappingQosPolicy;
  *assigned = source;
  ASSERT_NE(nullptr, assigned->value[0].mapping_function.dll);
  // Different pointers show a deep copy. Had the pointer been shared, the string would be released
  // twice, by the delete below and again by the destructor of source.
  EXPECT_NE(source.value[0].mapping_function.dll, assigned->value[0].mapping_function.dll);
  delete assigned;
  // Read after the delete on purpose: the source string must survive the end of its copy.
  EXPECT_STREQ("lib", source.value[0].mapping_function.dll);
}

}  // namespace

namespace {

// Finalize refuses a lent value with its message and leaves the loan to its lender.
template <typename Policy, typename Seq, typename Element>
void expectLentValueKept(Seq Policy::*field, void (*finalize)(Policy *), const char *method) {
  // Declared before the policy, so the buffer is destroyed after it and the loan never points at a
  // dead array.
  Element lent[1];
  Policy p;
  ASSERT_TRUE(DDSSequenceOps<Seq>::loan_contiguous(&(p.*field), lent, 1, 1));
  // Opened after the loan, so the line counted below comes from finalize.
  korvane::test::ApiLogCapture log;
  // Finalize returns nothing, so a refusal shows only in the log and in the length, which must
  // still be 1.
  finalize(&p);
  EXPECT_EQ(1, log.count(std::string(method) + ":ERROR: Sequence does not own element buffer")) << log.text();
  EXPECT_EQ(1, DDSSequenceOps<Seq>::get_length(&(p.*field)));
  // Ends the loan before the policy's destructor runs. That it succeeds also shows that finalize
  // had not dropped the loan itself.
  ASSERT_TRUE(DDSSequenceOps<Seq>::unloan(&(p.*field)));
}

TEST(TransportQosMembers, FinalizeKeepsALentValue) {
  // Element appears in no parameter and cannot be deduced, so the template arguments are spelled
  // out. The multicast mapping policy is not in this list because its finalize keeps a lent value
  // without logging; TransportQosMapping.ALentValueStaysWithItsLender covers it.
  expectLentValueKept<DDS_TransportSelectionQosPolicy, DDS_StringSeq, char *>(
      &DDS_TransportSelectionQosPolicy::enabled_transports, &DDS_TransportSelectionQosPolicy_finalize,
      "DDS_TransportSelectionQosPolicy_finalize");
  expectLentValueKept<DDS_TransportUnicastQosPolicy, DDS_TransportUnicastSettingsSeq, DDS_TransportUnicastSettings_t>(
      &DDS_TransportUnicastQosPolicy::value, &DDS_TransportUnicastQosPolicy_finalize,
      "DDS_TransportUnicastQosPolicy_finalize");
  expectLentValueKept<DDS_TransportMulticastQosPolicy, DDS_TransportMulticastSettingsSeq,
                      DDS_TransportMulticastSettings_t>(&DDS_TransportMulticastQosPolicy::value,
                                                        &DDS_TransportMulticastQosPolicy_finalize,
                                                        "DDS_TransportMulticastQosPolicy_finalize");
  expectLentValueKept<DDS_TransportEncapsulationQosPolicy, DDS_TransportEncapsulationSettingsSeq,
                      DDS_TransportEncapsulationSettings_t>(&DDS_TransportEncapsulationQosPolicy::value,
                                                            &DDS_TransportEncapsulationQosPolicy_finalize,
                                                            "DDS_TransportEncapsulationQosPolicy_finalize");
}

}  // namespace
