/*
 * Checks the functions behind four kinds of data: endpoint groups, availability, type support and
 * publish mode. Policies are filled through plain fields and a group helper, then put through
 * copy, equality, consistency, conversion to the presentation structures or saving as XML, and
 * read back. Pointer comparisons tell borrowed strings from duplicated ones. The heap's failure
 * countdown and block counter are global and no fixture resets them here, so a test that arms the
 * countdown must disarm it, and one that counts blocks takes its own starting value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/qos/publication_qos_policies.h"
#include "api/seq/endpoint_group_seq.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/policy_test_support.h"
#include "discovery/sedp/sedp_plugin.h"
#include "discovery/spdp/spdp_plugin.h"
#include "korvane/dds_string.h"
#include "platform/heap.h"
#include "xml/save_context.h"
#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/participant_core.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::expectOneLine;

// Appends one group to a sequence. A null role is stored as null, which the consistency test needs
// to build an invalid group.
void addGroup(DDS_EndpointGroupSeq *seq, const char *role, DDS_Long quorum) {
  const DDS_Long n = DDS_EndpointGroupSeq_get_length(seq);
  // Grows the sequence before the element is looked up, so the reference points into the current
  // buffer. The old length n is the index of the new element: with two groups present, the new one
  // is at index 2 and the length becomes 3.
  ASSERT_TRUE(DDS_EndpointGroupSeq_ensure_length(seq, n + 1, n + 1));
  DDS_EndpointGroup_t *g = DDS_EndpointGroupSeq_get_reference(seq, n);
  // Duplicated on the heap because finalizing the sequence frees the names; a string literal
  // stored here would be passed to the string free.
  g->role_name = role != nullptr ? DDS_String_dup(role) : nullptr;
  g->quorum_count = quorum;
}

// ---------------------------------------------------------------------------------------------
// Endpoint groups
// ---------------------------------------------------------------------------------------------

TEST(EndpointGroup, CopyReusesLongEnoughStorageReplacesShortAndFreesForNull) {
  // Gives the name before and after a copy, and whether the copy may keep the destination's
  // storage. "writer" needs 7 octets with its terminator: "ab" offers 3, while "longer-name"
  // offers 12.
  struct Row {
    const char *dst;
    const char *src;
    bool sameStorage;
  };
  const Row rows[] = {
      {nullptr, "writer", false},  // duplicated
      {"ab", "writer", false},     // too short: replaced
      {"longer-name", "writer", true},
      {"writer", "writer", true},
      {"writer", nullptr, false},  // freed
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.dst ? r.dst : "null") + " <- " + (r.src ? r.src : "null"));
    DDS_EndpointGroup_t dst;
    DDS_EndpointGroup_t src;
    dst.role_name = r.dst ? DDS_String_dup(r.dst) : nullptr;
    src.role_name = r.src ? DDS_String_dup(r.src) : nullptr;
    src.quorum_count = 7;
    // Kept only for comparing addresses. After a copy that replaced the storage it must not be
    // read through.
    char *before = dst.role_name;
    ASSERT_EQ(DDS_EndpointGroup_t_copy(&dst, &src), &dst);
    EXPECT_EQ(dst.quorum_count, 7);
    EXPECT_TRUE(DDS_EndpointGroup_t_equals(&dst, &src));
    if (r.src != nullptr) {
      // Reused or not, the storage must be the destination's own. A shared pointer would be freed
      // by both groups.
      EXPECT_NE(dst.role_name, src.role_name);
      EXPECT_EQ(dst.role_name == before, r.sameStorage);
    } else {
      EXPECT_EQ(dst.role_name, nullptr);
    }
  }
}

TEST(EndpointGroup, FailedDuplicationGivesNullAndKeepsTheQuorum) {
  DDS_EndpointGroup_t dst;
  DDS_EndpointGroup_t src;
  src.role_name = DDS_String_dup("reader");
  src.quorum_count = 4;
  // The next allocation fails, and the only one the copy needs into an empty destination is the
  // duplicate of "reader".
  QEXOsapiHeap_setFailureCountdown(0);
  EXPECT_EQ(DDS_EndpointGroup_t_copy(&dst, &src), nullptr);
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(dst.role_name, nullptr);
  // Still the default 1 and not the source's 4: the quorum is not taken over when the name could
  // not be duplicated.
  EXPECT_EQ(dst.quorum_count, 1);
}

TEST(EndpointGroup, EqualityAndFinalizeAndMembers) {
  DDS_EndpointGroup_t a;
  DDS_EndpointGroup_t b;
  EXPECT_EQ(a.role_name, nullptr);
  EXPECT_EQ(a.quorum_count, 1);
  EXPECT_TRUE(DDS_EndpointGroup_t_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_EndpointGroup_t_equals(&a, nullptr));
  EXPECT_TRUE(DDS_EndpointGroup_t_equals(&a, &b));
  // One null name against a real one is unequal, while two null names were equal just above.
  a.role_name = DDS_String_dup("x");
  EXPECT_FALSE(DDS_EndpointGroup_t_equals(&a, &b));
  b = a;  // the assignment member is the deep copy
  EXPECT_NE(b.role_name, a.role_name);
  EXPECT_TRUE(DDS_EndpointGroup_t_equals(&a, &b));
  b.quorum_count = 2;
  EXPECT_FALSE(DDS_EndpointGroup_t_equals(&a, &b));
  b.quorum_count = 1;
  // Changes one character in place, with the length and quorum the same, so only a comparison of
  // the text can notice it. Writing here is allowed because b owns its duplicate.
  b.role_name[0] = 'y';
  EXPECT_FALSE(DDS_EndpointGroup_t_equals(&a, &b));
  const DDS_EndpointGroup_t c(a);
  EXPECT_NE(c.role_name, a.role_name);
  EXPECT_TRUE(DDS_EndpointGroup_t_equals(&a, &c));
  // Moved away from the default so that the reset by finalize can be seen: the name becomes null
  // and the quorum goes from 9 back to 1.
  a.quorum_count = 9;
  DDS_EndpointGroup_t_finalize(&a);
  EXPECT_EQ(a.role_name, nullptr);
  EXPECT_EQ(a.quorum_count, 1);
}

TEST(EndpointGroupSeq, EqualsComparesLengthsThenElementsInOrder) {
  DDS_EndpointGroupSeq a;
  DDS_EndpointGroupSeq b;
  EXPECT_TRUE(DDS_EndpointGroupSeq_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_EndpointGroupSeq_equals(&a, nullptr));
  EXPECT_TRUE(DDS_EndpointGroupSeq_equals(&a, &b));
  // Two groups against none: the lengths differ, so the sequences are unequal before any element
  // matters.
  addGroup(&a, "one", 1);
  addGroup(&a, "two", 2);
  EXPECT_FALSE(DDS_EndpointGroupSeq_equals(&a, &b));
  ASSERT_NE(DDS_EndpointGroupSeq_copy(&b, &a), nullptr);
  EXPECT_TRUE(DDS_EndpointGroupSeq_equals(&a, &b));
  EXPECT_NE(DDS_EndpointGroupSeq_get_reference(&b, 0)->role_name, DDS_EndpointGroupSeq_get_reference(&a, 0)->role_name);
  // The second element is changed, not the first, so a comparison that stopped after one element
  // would miss it.
  DDS_EndpointGroupSeq_get_reference(&b, 1)->quorum_count = 3;
  EXPECT_FALSE(DDS_EndpointGroupSeq_equals(&a, &b));
  // The sequence's own assignment member copies through the element copy.
  DDS_EndpointGroupSeq c;
  c = a;
  EXPECT_TRUE(DDS_EndpointGroupSeq_equals(&a, &c));
}

// ---------------------------------------------------------------------------------------------
// Availability
// ---------------------------------------------------------------------------------------------

TEST(AvailabilityQosPolicy, DefaultsCopyAndEqualityOverEveryField) {
  DDS_AvailabilityQosPolicy p;
  EXPECT_FALSE(p.enable_required_subscriptions);
  // Both waiting times start as the automatic duration, which the save test below shows as -1
  // seconds and 0 nanoseconds.
  EXPECT_EQ(DDS_Duration_compare(&p.max_data_availability_waiting_time, &DDS_DURATION_AUTO), 0);
  EXPECT_EQ(DDS_Duration_compare(&p.max_endpoint_availability_waiting_time, &DDS_DURATION_AUTO), 0);
  EXPECT_EQ(DDS_EndpointGroupSeq_get_length(&p.required_matched_endpoint_groups), 0);
  EXPECT_TRUE(DDS_EndpointGroupSeq_has_ownership(&p.required_matched_endpoint_groups));
  EXPECT_EQ(DDS_EndpointGroupSeq_get_maximum(&p.required_matched_endpoint_groups), 0);

  p.enable_required_subscriptions = DDS_BOOLEAN_TRUE;
  // Each field gets a value other than its default, so a copy that skipped one would leave it at
  // the default and fail the equality check.
  p.max_data_availability_waiting_time = {3, 4};
  p.max_endpoint_availability_waiting_time = {5, 6};
  addGroup(&p.required_matched_endpoint_groups, "alpha", 2);
  addGroup(&p.required_matched_endpoint_groups, "beta", 3);
  DDS_AvailabilityQosPolicy q;
  ASSERT_EQ(DDS_AvailabilityQosPolicy_copy(&q, &p), &q);
  EXPECT_TRUE(DDS_AvailabilityQosPolicy_equals(&p, &q));
  EXPECT_TRUE(DDS_AvailabilityQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_AvailabilityQosPolicy_equals(&p, nullptr));

  // Each field alone makes the two unequal.
  const auto differs = [&](auto change) {
    // Starts from a new copy of p on each call, so the changes do not add up and each result
    // depends on one field. The copy is checked with EXPECT because a fatal assertion cannot be
    // used in a lambda that returns a value.
    DDS_AvailabilityQosPolicy r;
    EXPECT_NE(DDS_AvailabilityQosPolicy_copy(&r, &p), nullptr);
    change(r);
    return !DDS_AvailabilityQosPolicy_equals(&p, &r);
  };
  EXPECT_TRUE(differs([](DDS_AvailabilityQosPolicy &r) { r.enable_required_subscriptions = DDS_BOOLEAN_FALSE; }));
  EXPECT_TRUE(differs([](DDS_AvailabilityQosPolicy &r) { r.max_data_availability_waiting_time.nanosec = 5; }));
  EXPECT_TRUE(differs([](DDS_AvailabilityQosPolicy &r) { r.max_endpoint_availability_waiting_time.sec = 9; }));
  EXPECT_TRUE(differs([](DDS_AvailabilityQosPolicy &r) {
    // Changes the quorum inside the second group from 3 to 4, so equality has to descend into the
    // list.
    DDS_EndpointGroupSeq_get_reference(&r.required_matched_endpoint_groups, 1)->quorum_count = 4;
  }));
  EXPECT_TRUE(differs([](DDS_AvailabilityQosPolicy &r) {
    // Shortens the list from two groups to one; the remaining group is the same, so only the
    // length differs.
    DDS_EndpointGroupSeq_set_length(&r.required_matched_endpoint_groups, 1);
  }));
}

TEST(AvailabilityQosPolicy, NullArgumentsWarnBadParameter) {
  ApiLogCapture log;
  DDS_AvailabilityQosPolicy p;
  EXPECT_EQ(DDS_AvailabilityQosPolicy_copy(&p, nullptr), nullptr);
  expectOneLine(log, "DDS_AvailabilityQosPolicy_copy", "!bad parameter");
  // Cleared between the two calls because expectOneLine requires exactly one captured line.
  log.clear();
  DDS_AvailabilityQosPolicy_finalize(nullptr);
  expectOneLine(log, "DDS_AvailabilityQosPolicy_finalize", "!bad parameter");
}

// Each row meets the other rules and breaks at most one, so the single expected line names the
// rule at fault. A new row has to keep its other limits generous for the same reason.
TEST(AvailabilityQosPolicy, ConsistencyRules) {
  struct Row {
    const char *name;
    // Matters for one rule here: groups given without enable_required_subscriptions are refused
    // for a writer and accepted for a reader.
    bool writer;
    bool required;
    std::vector<std::pair<const char *, DDS_Long>> groups;
    DDS_Long maxGroups;
    DDS_Long maxCharacters;
    const char *line;  // null: consistent
  };
  // The longest accepted role name has 255 characters and 256 is refused. Both rows allow 1000
  // cumulative characters, so the cumulative limit cannot be the cause.
  const std::string r255(255, 'r');
  const std::string r256(256, 'r');
  const Row rows[] = {
      {"no groups, writer", true, false, {}, 0, 0, nullptr},
      {"reader groups without required", false, false, {{"abc", 1}}, 8, 100, nullptr},
      {"writer groups without required", true, false, {{"abc", 1}}, 8, 100,
       "inconsistent QoS policies: enable_required_subscriptions and required_matched_endpoint_groups"},
      {"too many groups", false, true, {{"a", 1}, {"b", 1}}, 1, 100,
       "inconsistent QoS policies: number of endpoint groups and "
       "DDS_DomainParticipantQos.resource_limits.max_endpoint_groups"},
      {"quorum -2 passes", true, true, {{"a", -2}}, 8, 100, nullptr},
      {"quorum 0", true, true, {{"a", 0}}, 8, 100, "inconsistent QoS policy: endpoint_group.quorum_count"},
      {"quorum -1", true, true, {{"a", -1}}, 8, 100, "inconsistent QoS policy: endpoint_group.quorum_count"},
      {"null role", true, true, {{nullptr, 1}}, 8, 100, "inconsistent QoS policy: endpoint_group.role_name"},
      {"255 characters", true, true, {{r255.c_str(), 1}}, 8, 1000, nullptr},
      {"256 characters", true, true, {{r256.c_str(), 1}}, 8, 1000, "inconsistent QoS policy: endpoint_group.role_name"},
      {"4 + 4 within 8", true, true, {{"abc", 1}, {"def", 1}}, 8, 8, nullptr},
      {"4 + 4 beyond 7", true, true, {{"abc", 1}, {"def", 1}}, 8, 7,
       "inconsistent QoS policies: endpoint group cumulative characters and "
       "DDS_DomainParticipantQos.resource_limits.max_endpoint_group_cumulative_characters"},
      {"duplicate", true, true, {{"abc", 1}, {"abc", 2}}, 8, 100,
       "inconsistent QoS policy: endpoint_group.role_name (duplicate role name)"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    DDS_AvailabilityQosPolicy p;
    p.enable_required_subscriptions = r.required ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    for (const auto &g : r.groups) addGroup(&p.required_matched_endpoint_groups, g.first, g.second);
    ApiLogCapture log;
    // The quorum rule refuses 0 and -1 but lets -2 pass. The cumulative count includes
    // terminators: "abc" and "def" take 4 + 4 = 8, which fits a limit of 8 and not 7. The
    // duplicate row has different quorums, so the names alone decide.
    const DDS_Boolean ok = DDS_AvailabilityQosPolicy_is_consistentI(&p, r.writer ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE,
                                                                    r.maxGroups, r.maxCharacters);
    if (r.line == nullptr) {
      EXPECT_TRUE(ok);
      // An accepted policy must also be silent; a stray warning fails the row.
      EXPECT_TRUE(log.all().empty()) << log.text();
    } else {
      EXPECT_FALSE(ok);
      expectOneLine(log, "DDS_AvailabilityQosPolicy_is_consistentI", r.line);
    }
  }
}

// The presentation writer copies a policy into a setup block through the presentation layer's own
// copy; with the maximum of groups and role names filling the string area, every entry and every
// name must lie inside the block (ASan) and read back unchanged.
TEST(AvailabilityQosPolicy, SetupBlockHoldsTheMaximumOfGroupsAndNamesCopiedIntoIt) {
  constexpr DDS_Long kGroups = 6;
  // Sized with nothing to spare: 6 names of 3 + 1 octets make 24, so a copy that misjudged the
  // space by one octet would run past the end of the string area.
  constexpr DDS_Long kStrings = 6 * 4;  // six names of three characters and a terminator
  const char *const names[kGroups] = {"aaa", "bbb", "ccc", "ddd", "eee", "fff"};
  std::vector<PRESEndpointGroup> entries;
  // The quorums run from 2 to 7, different for each entry, so entries that were swapped or
  // overwritten show up when read back.
  for (int i = 0; i < kGroups; ++i) entries.push_back({const_cast<char *>(names[i]), i + 2});
  PRESAvailabilityQosPolicy source{};
  source.required_matched_endpoint_groups.maximum = kGroups;
  source.required_matched_endpoint_groups.length = kGroups;
  source.required_matched_endpoint_groups.buffer = entries.data();

  PRESAvailabilityQosPolicy target{};
  // Setup fixes the capacity and leaves the list empty: maximum 6, length 0, string area 24. The
  // copy then fills it without growing.
  ASSERT_EQ(DDS_AvailabilityQosPolicy_setup_presentation_policyI(&target, kGroups, kStrings), DDS_RETCODE_OK);
  // A reference into target, so the checks after the finalize below see the cleared fields and not
  // an old copy.
  PRESSequenceEndpointGroup &list = target.required_matched_endpoint_groups;
  EXPECT_EQ(list.maximum, static_cast<uint32_t>(kGroups));
  EXPECT_EQ(list.length, 0u);
  EXPECT_EQ(list._string_maximum, static_cast<uint32_t>(kStrings));
  // The string area begins behind the whole entry array, on the entries' alignment.
  EXPECT_GE(list._string_buffer, reinterpret_cast<char *>(list.buffer + kGroups));
  // The entries hold pointers, so the array must start at an address that suits them.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list.buffer) % alignof(PRESEndpointGroup), 0u);
  ASSERT_TRUE(PRESAvailabilityQosPolicy_copy(&target, &source));
  ASSERT_EQ(list.length, static_cast<uint32_t>(kGroups));
  for (int i = 0; i < kGroups; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(list.buffer[i].role_name, names[i]);
    EXPECT_EQ(list.buffer[i].quorum_count, i + 2);
  }
  // Converts the block back into an owning policy. The last group, at index 5, is checked because
  // its name fills the final octets of the string area.
  DDS_AvailabilityQosPolicy back;
  ASSERT_EQ(DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&back, &target), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_EndpointGroupSeq_get_length(&back.required_matched_endpoint_groups), kGroups);
  EXPECT_STREQ(DDS_EndpointGroupSeq_get_reference(&back.required_matched_endpoint_groups, 5)->role_name, "fff");
  EXPECT_EQ(DDS_AvailabilityQosPolicy_finalize_presentation_policyI(&target), DDS_RETCODE_OK);
  // Finalize frees the block and also clears the buffer and maximum, so no pointer to freed memory
  // is left in the policy.
  EXPECT_EQ(list.buffer, nullptr);
  EXPECT_EQ(list.maximum, 0u);
}

TEST(AvailabilityQosPolicy, SetupRefusesABlockThatCannotBeSized) {
  ApiLogCapture log;
  PRESAvailabilityQosPolicy target{};
  // Both counts are the largest 32-bit value. The call must report an error and log one line, and
  // the target must stay empty, with no maximum promising room that was never allocated.
  EXPECT_EQ(DDS_AvailabilityQosPolicy_setup_presentation_policyI(&target, INT32_MAX, INT32_MAX), DDS_RETCODE_ERROR);
  expectOneLine(log, "DDS_AvailabilityQosPolicy_setup_presentation_policyI", "!allocation failure");
  EXPECT_EQ(target.required_matched_endpoint_groups.buffer, nullptr);
  EXPECT_EQ(target.required_matched_endpoint_groups.maximum, 0u);
}

TEST(AvailabilityQosPolicy, RoundTripThroughTheTwinLendsTheRoleNames) {
  DDS_AvailabilityQosPolicy p;
  p.enable_required_subscriptions = DDS_BOOLEAN_TRUE;
  p.max_data_availability_waiting_time = {7, 500000000};
  p.max_endpoint_availability_waiting_time = {8, 250000000};
  addGroup(&p.required_matched_endpoint_groups, "first", 2);
  // A negative quorum goes through the conversion unchanged; checking its range is the job of the
  // consistency function, which is not called here.
  addGroup(&p.required_matched_endpoint_groups, "second", -3);
  PRESAvailabilityQosPolicy twin{};
  ASSERT_EQ(DDS_AvailabilityQosPolicy_to_presentation_qos_policy(&p, &twin), DDS_RETCODE_OK);
  EXPECT_EQ(twin.enable_required_subscriptions, 1);
  const PRESSequenceEndpointGroup &list = twin.required_matched_endpoint_groups;
  ASSERT_EQ(list.length, 2u);
  // The twin's maximum is the sequence's capacity, while its length is the number of groups in
  // use.
  EXPECT_EQ(list.maximum, static_cast<uint32_t>(DDS_EndpointGroupSeq_get_maximum(&p.required_matched_endpoint_groups)));
  // The same address as in the policy: the twin lends the names, so it is valid only while p keeps
  // them unchanged.
  EXPECT_EQ(list.buffer[0].role_name, DDS_EndpointGroupSeq_get_reference(&p.required_matched_endpoint_groups, 0)->role_name);
  EXPECT_EQ(list.buffer[1].quorum_count, -3);
  // A lent list has no string area of its own, unlike the block made by the setup function.
  EXPECT_EQ(list._string_buffer, nullptr);

  DDS_AvailabilityQosPolicy back;
  ASSERT_EQ(DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&back, &twin), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_AvailabilityQosPolicy_equals(&p, &back));
  // On the way back the names are duplicated, so the new policy does not depend on p or on the
  // twin.
  EXPECT_NE(DDS_EndpointGroupSeq_get_reference(&back.required_matched_endpoint_groups, 0)->role_name,
            list.buffer[0].role_name);
  // Frees the entry array only, which is the one thing the conversion allocated. The names remain
  // with p.
  QEXOsapiHeap_freeArray(twin.required_matched_endpoint_groups.buffer);

  // No groups: an empty list and nothing allocated.
  DDS_AvailabilityQosPolicy empty;
  PRESAvailabilityQosPolicy emptyTwin{};
  // A leftover value put there on purpose: the 0 expected below proves that the conversion writes
  // the field even when there are no groups.
  emptyTwin.required_matched_endpoint_groups.maximum = 77;
  ASSERT_EQ(DDS_AvailabilityQosPolicy_to_presentation_qos_policy(&empty, &emptyTwin), DDS_RETCODE_OK);
  EXPECT_EQ(emptyTwin.required_matched_endpoint_groups.maximum, 0u);
  EXPECT_EQ(emptyTwin.required_matched_endpoint_groups.buffer, nullptr);
  // The target still holds the two groups of the earlier conversion, so length 0 shows that an
  // empty list replaces them.
  ASSERT_EQ(DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&back, &emptyTwin), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_EndpointGroupSeq_get_length(&back.required_matched_endpoint_groups), 0);
}

TEST(AvailabilityQosPolicy, FinalizeFreesOwnedGroupsAndLeavesBorrowedOnes) {
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_AvailabilityQosPolicy owning;
    addGroup(&owning.required_matched_endpoint_groups, "owned", 1);
    // Called explicitly inside the scope so that the count is compared before the destructor runs;
    // finalize itself has to free the name and the buffer.
    DDS_AvailabilityQosPolicy_finalize(&owning);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
    EXPECT_EQ(DDS_EndpointGroupSeq_get_maximum(&owning.required_matched_endpoint_groups), 0);
  }
  DDS_EndpointGroup_t lent[2];
  lent[0].role_name = DDS_String_dup("lent");
  {
    DDS_AvailabilityQosPolicy borrowing;
    // Lends an array of two with one element in use. The policy may read it but must not free it.
    ASSERT_TRUE(DDS_EndpointGroupSeq_loan_contiguous(&borrowing.required_matched_endpoint_groups, lent, 1, 2));
    // A borrowing sequence cannot take copies from the presentation layer.
    ApiLogCapture log;
    PRESAvailabilityQosPolicy twin{};
    // Storing duplicates in a borrowed buffer would overwrite the lender's names, so the
    // conversion is refused even though the twin holds no groups.
    EXPECT_EQ(DDS_AvailabilityQosPolicy_from_presentation_qos_policy(&borrowing, &twin), DDS_RETCODE_ERROR);
    expectOneLine(log, "DDS_AvailabilityQosPolicy_from_presentation_qos_policy",
                  "ERROR: Sequence does not own element buffer");
    // Finalizing ends the loan: the sequence goes back to being empty and owning, and the lender's
    // array is not freed.
    DDS_AvailabilityQosPolicy_finalize(&borrowing);
    EXPECT_TRUE(DDS_EndpointGroupSeq_has_ownership(&borrowing.required_matched_endpoint_groups));
    EXPECT_EQ(DDS_EndpointGroupSeq_get_length(&borrowing.required_matched_endpoint_groups), 0);
  }
  EXPECT_STREQ(lent[0].role_name, "lent");  // the lender's buffer and names untouched
}

// ---------------------------------------------------------------------------------------------
// Type support
// ---------------------------------------------------------------------------------------------

TEST(TypeSupportQosPolicy, DefaultsCopyAndEquality) {
  DDS_TypeSupportQosPolicy p;
  DDS_TypeSupportQosPolicy_get_default(&p);
  EXPECT_EQ(p.plugin_data, nullptr);
  EXPECT_EQ(p.cdr_padding_kind, DDS_AUTO_CDR_PADDING);
  // Two variables with the same value, so that equality by pointer and equality by pointed-to
  // value give different answers.
  int a = 1;
  int b = 1;
  p.plugin_data = &a;
  DDS_TypeSupportQosPolicy q;
  DDS_TypeSupportQosPolicy_copy(&q, &p);
  EXPECT_TRUE(DDS_TypeSupportQosPolicy_equals(&p, &q));
  q.plugin_data = &b;  // alike targets, different pointers
  EXPECT_FALSE(DDS_TypeSupportQosPolicy_equals(&p, &q));
  // Puts the pointer back first, so that the padding kind is the only difference in the next
  // comparison.
  q.plugin_data = &a;
  q.cdr_padding_kind = DDS_ZERO_CDR_PADDING;
  EXPECT_FALSE(DDS_TypeSupportQosPolicy_equals(&p, &q));
  EXPECT_TRUE(DDS_TypeSupportQosPolicy_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_TypeSupportQosPolicy_equals(&p, nullptr));
}

// Every target the padding kind is handed to: known kinds are stored, kind 3 is refused with the
// target's kind left at its sentinel.
TEST(TypeSupportQosPolicy, PaddingKindIntoEveryTarget) {
  // Outside the kinds 0 to 3 tried below, so an unchanged field cannot be mistaken for one that
  // was written.
  constexpr int32_t kSentinel = 77;
  int pluginData = 0;
  // Puts each kind through each target: the writer twin, the participant, liveliness, the two
  // discovery plugins, and the way back. For kinds 0 to 2 the result is OK and the kind is stored;
  // for 3 it is BAD_PARAMETER and 77 remains.
  for (DDS_Long kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    DDS_TypeSupportQosPolicy p;
    p.plugin_data = &pluginData;
    p.cdr_padding_kind = static_cast<DDS_CdrPaddingKind>(kind);
    const bool known = kind != 3;
    const DDS_ReturnCode_t expected = known ? DDS_RETCODE_OK : DDS_RETCODE_BAD_PARAMETER;
    const int32_t stored = known ? kind : kSentinel;
    // rc is the conversion's result, value the target's padding kind read after it.
    const auto check = [&](const char *target, DDS_ReturnCode_t rc, const int32_t &value) {
      SCOPED_TRACE(target);
      EXPECT_EQ(rc, expected);
      // Where value is bound to the target's field itself, it is read here, after the conversion
      // has run, so the order in which the call's arguments are evaluated does not matter.
      EXPECT_EQ(value, stored);
    };
    {
      ApiLogCapture log;
      PRESTypeSupportQosPolicy twin{nullptr, kSentinel};
      check("writer", DDS_TypeSupportQosPolicy_to_presentation_qos_policy(&p, &twin), twin.cdrPaddingKind);
      EXPECT_EQ(twin.pluginData, &pluginData);  // copied whatever the kind
      if (!known) {
        expectOneLine(log, "DDS_TypeSupportQosPolicy_to_presentation_qos_policy",
                      "ERROR: Failed to set cdr_padding_kind (unknown kind)");
      }
    }
    {
      PRESParticipantProperty participant{};
      participant.typeSupportCdrPaddingKind = kSentinel;
      // The same function name as for the writer; the type of the second argument selects the
      // overload.
      check("participant", DDS_TypeSupportQosPolicy_to_presentation_qos_policy(&p, &participant),
            participant.typeSupportCdrPaddingKind);
      // The plugin data pointer is stored for kind 3 as well, so a refused conversion still
      // changes part of its target.
      EXPECT_EQ(participant.typeSupportPluginData, &pluginData);
    }
    {
      ApiLogCapture log;
      PRESInterParticipantProperty liveliness{};
      liveliness.cdrPaddingKind = kSentinel;
      check("liveliness", DDS_TypeSupportQosPolicy_to_liveliness_property(&p, &liveliness), liveliness.cdrPaddingKind);
      if (!known) {
        expectOneLine(log, "DDS_TypeSupportQosPolicy_to_liveliness_property",
                      "ERROR: Failed to set cdr_padding_kind (unknown kind)");
      }
    }
    {
      ApiLogCapture log;
      DISCSimpleParticipantDiscoveryPluginProperty spdp{};
      spdp.cdrPaddingKind = kSentinel;
      check("spdp", DDS_TypeSupportQosPolicy_to_spdp_property(&p, &spdp), spdp.cdrPaddingKind);
    }
    {
      ApiLogCapture log;
      DISCSimpleEndpointDiscoveryPluginProperty sedp{};
      // One conversion fills four endpoint properties, so each gets the sentinel first; one that
      // was forgotten would keep 77 for a known kind.
      for (PRESTypeSupportQosPolicy *t :
           {&sedp.publicationReader.typeSupport, &sedp.subscriptionReader.typeSupport,
            &sedp.publicationWriter.typeSupport, &sedp.subscriptionWriter.typeSupport}) {
        t->cdrPaddingKind = kSentinel;
      }
      // Called once and its result reused for the four checks, since a call inside each check
      // would repeat the conversion and its log line.
      const DDS_ReturnCode_t rc = DDS_TypeSupportQosPolicy_to_sedp_property(&p, &sedp);
      check("sedp publication reader", rc, sedp.publicationReader.typeSupport.cdrPaddingKind);
      check("sedp subscription reader", rc, sedp.subscriptionReader.typeSupport.cdrPaddingKind);
      check("sedp publication writer", rc, sedp.publicationWriter.typeSupport.cdrPaddingKind);
      check("sedp subscription writer", rc, sedp.subscriptionWriter.typeSupport.cdrPaddingKind);
      if (!known) {
        // Exactly one line although four targets are involved: the unknown kind is reported once
        // and not once per endpoint.
        expectOneLine(log, "DDS_TypeSupportQosPolicy_to_sedp_property",
                      "ERROR: Failed to set cdr_padding_kind (unknown kind)");
      }
    }
    {
      ApiLogCapture log;
      DDS_TypeSupportQosPolicy back;
      back.plugin_data = nullptr;
      back.cdr_padding_kind = static_cast<DDS_CdrPaddingKind>(kSentinel);
      const PRESTypeSupportQosPolicy twin{&pluginData, kind};
      // Converted in a statement of its own because the cast in the next line yields a temporary.
      // Inside the same call, that temporary could be made before the conversion ran.
      const DDS_ReturnCode_t rc = DDS_TypeSupportQosPolicy_from_presentation_qos_policy(&back, &twin);
      check("from writer", rc, static_cast<int32_t>(back.cdr_padding_kind));
      EXPECT_EQ(back.plugin_data, &pluginData);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Publish mode (without a participant)
// ---------------------------------------------------------------------------------------------

TEST(PublishModeQosPolicy, DefaultsPointAtTheConstantAndCopiesOwnTheirName) {
  const int64_t before = QEXOsapiHeap_g_outstandingAllocations.load();
  {
    DDS_PublishModeQosPolicy p;
    EXPECT_EQ(p.kind, DDS_SYNCHRONOUS_PUBLISH_MODE_QOS);
    // Compares addresses: a new policy points at the shared constant and does not own its name,
    // which is why construction needs no heap.
    EXPECT_EQ(p.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
    EXPECT_STREQ(DDS_DEFAULT_FLOW_CONTROLLER_NAME, "DDS_DEFAULT_FLOW_CONTROLLER_NAME");
    EXPECT_STREQ(DDS_FIXED_RATE_FLOW_CONTROLLER_NAME, "DDS_FIXED_RATE_FLOW_CONTROLLER_NAME");
    EXPECT_STREQ(DDS_ON_DEMAND_FLOW_CONTROLLER_NAME, "DDS_ON_DEMAND_FLOW_CONTROLLER_NAME");
    EXPECT_EQ(p.priority, 0);
    EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);  // the constructor allocates nothing

    DDS_PublishModeQosPolicy q;
    ASSERT_EQ(DDS_PublishModeQosPolicy_copy(&q, &p), &q);
    // The copy duplicates the name even when the source points at the constant, so the copy owns
    // what it holds. Equality still holds, as names are compared by text.
    EXPECT_NE(q.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
    EXPECT_STREQ(q.flow_controller_name, "DDS_DEFAULT_FLOW_CONTROLLER_NAME");
    EXPECT_TRUE(DDS_PublishModeQosPolicy_equals(&p, &q));

    // Equality field by field.
    q.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
    EXPECT_FALSE(DDS_PublishModeQosPolicy_equals(&p, &q));
    q.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
    q.priority = 5;
    EXPECT_FALSE(DDS_PublishModeQosPolicy_equals(&p, &q));
    q.priority = 0;
    // Changes the duplicate owned by q. The same write through p would go to the shared constant.
    q.flow_controller_name[0] = 'X';
    EXPECT_FALSE(DDS_PublishModeQosPolicy_equals(&p, &q));
    // Leaves q with a null name, and after p is finalized too both are null. The two comparisons
    // cover one null name, which is unequal, and two, which are equal.
    DDS_PublishModeQosPolicy_finalize(&q);
    EXPECT_FALSE(DDS_PublishModeQosPolicy_equals(&p, &q));  // one name null
    DDS_PublishModeQosPolicy_finalize(&p);
    EXPECT_TRUE(DDS_PublishModeQosPolicy_equals(&p, &q));  // both null

    // Finalizing a policy that points at any of the constants frees nothing.
    for (const char *constant :
         {DDS_DEFAULT_FLOW_CONTROLLER_NAME, DDS_FIXED_RATE_FLOW_CONTROLLER_NAME, DDS_ON_DEMAND_FLOW_CONTROLLER_NAME}) {
      // The field is not const because it usually holds an owned string; the cast only lets it
      // point at a constant, and nothing writes through it.
      p.flow_controller_name = const_cast<char *>(constant);
      DDS_PublishModeQosPolicy_finalize(&p);
      EXPECT_EQ(p.flow_controller_name, nullptr);
    }
    // An owned name in place when the default is restored. Had it only been overwritten, its block
    // would still be counted at the end of the test.
    p.flow_controller_name = DDS_String_dup("mine");
    EXPECT_EQ(DDS_PublishModeQosPolicy_get_default(&p), &p);  // frees the owned name
    EXPECT_EQ(p.flow_controller_name, DDS_DEFAULT_FLOW_CONTROLLER_NAME);
  }
  // Checked after both policies are destroyed, so the names from the copy and from DDS_String_dup
  // must have been freed by then.
  EXPECT_EQ(QEXOsapiHeap_g_outstandingAllocations.load(), before);
}

TEST(PublishModeQosPolicy, NullArgumentsAreBadParameters) {
  DDS_PublishModeQosPolicy p;
  ApiLogCapture log;
  // Either null argument makes the copy return null, and the logged line names which of the two
  // was missing.
  EXPECT_EQ(DDS_PublishModeQosPolicy_copy(&p, nullptr), nullptr);
  expectOneLine(log, "DDS_PublishModeQosPolicy_copy", "ERROR: Bad parameter: src");
  log.clear();
  EXPECT_EQ(DDS_PublishModeQosPolicy_copy(nullptr, &p), nullptr);
  expectOneLine(log, "DDS_PublishModeQosPolicy_copy", "ERROR: Bad parameter: self");
}

// ---------------------------------------------------------------------------------------------
// Saves
// ---------------------------------------------------------------------------------------------

using Out = korvane::test::SavedText;

// Each group in an element of its own, so that the list reads back group by group.
TEST(AvailabilityQosPolicy, SaveWritesEveryGroupInAnElementOfItsOwn) {
  DDS_AvailabilityQosPolicy p;
  p.enable_required_subscriptions = DDS_BOOLEAN_TRUE;
  p.max_data_availability_waiting_time = {1, 2};
  // The ampersand checks that role names are escaped; written raw, it would make the output
  // malformed XML.
  addGroup(&p.required_matched_endpoint_groups, "a&b", 2);
  addGroup(&p.required_matched_endpoint_groups, "c", -3);
  Out out;
  DDS_AvailabilityQosPolicy_save(&p, nullptr, &out.context);
  // The second waiting time was left at its default and is written as plain numbers, -1 and 0, not
  // as a symbolic name. The negative quorum is also written as it stands.
  EXPECT_EQ(out.text(),
            "<availability>\n"
            "    <enable_required_subscriptions>true</enable_required_subscriptions>\n"
            "    <max_data_availability_waiting_time>\n"
            "        <sec>1</sec>\n"
            "        <nanosec>2</nanosec>\n"
            "    </max_data_availability_waiting_time>\n"
            "    <max_endpoint_availability_waiting_time>\n"
            "        <sec>-1</sec>\n"
            "        <nanosec>0</nanosec>\n"
            "    </max_endpoint_availability_waiting_time>\n"
            "    <required_matched_endpoint_groups>\n"
            "        <element>\n"
            "            <role_name>a&amp;b</role_name>\n"
            "            <quorum_count>2</quorum_count>\n"
            "        </element>\n"
            "        <element>\n"
            "            <role_name>c</role_name>\n"
            "            <quorum_count>-3</quorum_count>\n"
            "        </element>\n"
            "    </required_matched_endpoint_groups>\n"
            "</availability>\n");
  EXPECT_EQ(out.context.depth, 0);

  DDS_AvailabilityQosPolicy empty;
  Out none;
  DDS_AvailabilityQosPolicy_save(&empty, nullptr, &none.context);
  // An empty list still writes its opening and closing tags, so the element is present without any
  // group in it.
  EXPECT_NE(none.text().find("    <required_matched_endpoint_groups>\n    </required_matched_endpoint_groups>\n"),
            std::string::npos)
      << none.text();
}

TEST(PublishModeQosPolicy, SaveUnderTheCallersTagAndAnUnknownKindStopsLaterSaves) {
  DDS_PublishModeQosPolicy p;
  p.kind = DDS_ASYNCHRONOUS_PUBLISH_MODE_QOS;
  p.priority = -1;
  Out out;
  // The tag comes from the caller because the same policy is saved under different element names;
  // the second save below uses a longer one.
  DDS_PublishModeQosPolicy_save("publish_mode", &p, nullptr, &out.context);
  EXPECT_EQ(out.text(),
            "<publish_mode>\n"
            "    <kind>ASYNCHRONOUS_PUBLISH_MODE_QOS</kind>\n"
            "    <flow_controller_name>DDS_DEFAULT_FLOW_CONTROLLER_NAME</flow_controller_name>\n"
            "    <priority>PUBLICATION_PRIORITY_AUTOMATIC</priority>\n"
            "</publish_mode>\n");
  DDS_PublishModeQosPolicy_finalize(&p);  // a null name writes no element
  p.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
  p.priority = 12;
  Out other;
  DDS_PublishModeQosPolicy_save("participant_state_writer_publish_mode", &p, nullptr, &other.context);
  EXPECT_EQ(other.text(),
            "<participant_state_writer_publish_mode>\n"
            "    <kind>SYNCHRONOUS_PUBLISH_MODE_QOS</kind>\n"
            "    <priority>12</priority>\n"
            "</participant_state_writer_publish_mode>\n");

  ApiLogCapture log;
  Out bad;
  // A value outside the known kinds, for which there is no name to write.
  p.kind = static_cast<DDS_PublishModeQosPolicyKind>(7);
  DDS_PublishModeQosPolicy_save("publish_mode", &p, nullptr, &bad.context);
  // The opening tag was already written when the kind was found to be unknown, and the save stops
  // there without a closing tag. The text is incomplete, so callers must look at the failed flag.
  EXPECT_EQ(bad.text(), "<publish_mode>\n");
  EXPECT_NE(bad.context.failed, 0);
  expectOneLine(log, "DDS_PublishModeQosPolicy_save", "found inconsistent entity publish_mode, field kind");
  const uint32_t length = bad.context.length;
  // Made valid again, so the only thing that can hold back the next saves is the failed flag left
  // in the context.
  p.kind = DDS_SYNCHRONOUS_PUBLISH_MODE_QOS;
  DDS_PublishModeQosPolicy_save("publish_mode", &p, nullptr, &bad.context);
  DDS_AvailabilityQosPolicy availability;
  // A different policy's save respects the flag too, so one failure stops the output of the saves
  // that follow in the same context.
  DDS_AvailabilityQosPolicy_save(&availability, nullptr, &bad.context);
  EXPECT_EQ(bad.context.length, length);
}

}  // namespace
