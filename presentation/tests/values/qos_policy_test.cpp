// QoS policy comparisons, the availability policy and its endpoint groups.
#include "presentation/values/qos_policy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/tests/pres_log_capture.h"

namespace {

using korvane::test::PresLogCapture;

TEST(PresQosPolicy, FieldComparisonsInOrder) {
  PRESDurabilityQosPolicy d1{1, 1}, d0{1, 0};
  EXPECT_EQ(1, PRESDurabilityQosPolicy_compare(&d1, &d0));
  // The first field decides before the second: {2, 0} is greater than {1, 1}.
  PRESDurabilityQosPolicy k{2, 0};
  EXPECT_EQ(1, PRESDurabilityQosPolicy_compare(&k, &d1));
  PRESPresentationQosPolicy p0{1, 0, 0}, p1{1, 1, 0};
  EXPECT_EQ(-1, PRESPresentationQosPolicy_compare(&p0, &p1));
  PRESPresentationQosPolicy o5{1, 0, 5};
  EXPECT_EQ(-5, PRESPresentationQosPolicy_compare(&p0, &o5));  // the flags compare by difference
  // The first part of a time compares as signed and outweighs the second: {1, 0} is later than {0,
  // 0xFFFFFFFF}, and {-1, 5} is earlier than {0, 0}. An unsigned comparison would put the -1 last.
  PRESLivelinessQosPolicy a{1, {1, 0}, 1}, b{1, {0, 0xFFFFFFFFu}, 1}, c{1, {-1, 5}, 1}, z{1, {0, 0}, 1};
  EXPECT_EQ(1, PRESLivelinessQosPolicy_compare(&a, &b));
  EXPECT_EQ(-1, PRESLivelinessQosPolicy_compare(&c, &z));
  PRESHistoryQosPolicy h1{1, 5, 0}, h2{1, 5, 1};
  EXPECT_EQ(-1, PRESHistoryQosPolicy_compare(&h1, &h2));
  PRESResourceLimitsQosPolicy r1{}, r2{};
  r2.instanceHashBuckets = 1;
  EXPECT_EQ(-1, PRESResourceLimitsQosPolicy_compare(&r1, &r2));
  PRESDurabilityServiceQosPolicy s1{{0, 0}, h1, r1}, s2{{0, 0}, h1, r2};
  EXPECT_EQ(-1, PRESDurabilityServiceQosPolicy_compare(&s1, &s2));
  // The cleanup delay is compared before the nested policies. s2 was the greater through its
  // resource limits, but its delay of -1 now makes it the smaller, so the result turns from -1 to
  // 1.
  s2.serviceCleanupDelay = {-1, 0};
  EXPECT_EQ(1, PRESDurabilityServiceQosPolicy_compare(&s1, &s2));
  PRESDestinationOrderQosPolicy do1{0, 0, {0, 1}}, do2{0, 0, {0, 2}};
  EXPECT_EQ(-1, PRESDestinationOrderQosPolicy_compare(&do1, &do2));
  // The 9 in the second field counts only once the enable flags are equal: first 0 against 1 gives
  // -1, then with both at 0 the 9 against 0 gives 1.
  PRESTopicQueryPublicationProperty t1{0, 9}, t2{1, 0};
  EXPECT_EQ(-1, PRESTopicQueryPublicationProperty_compare(&t1, &t2));
  t2.enable = 0;
  EXPECT_EQ(1, PRESTopicQueryPublicationProperty_compare(&t1, &t2));
  PRESOwnershipQosPolicy ow1{0}, ow2{1};
  EXPECT_EQ(-1, PRESOwnershipQosPolicy_compare(&ow1, &ow2));
  PRESServiceQosPolicy sv1{3}, sv2{3};
  EXPECT_EQ(0, PRESServiceQosPolicy_compare(&sv1, &sv2));
  PRESTypeConsistencyEnforcementQosPolicy tc1{2}, tc2{1};
  EXPECT_EQ(1, PRESTypeConsistencyEnforcementQosPolicy_compare(&tc1, &tc2));
}

// An endpoint-group list over names kept elsewhere (string space 0), as the QoS conversion makes.
struct Groups {
  std::vector<std::string> names;
  std::vector<PRESEndpointGroup> groups;
  PRESSequenceEndpointGroup seq{};
  // Each name needs a quorum at the same index, so quorums must be at least as long as names. The
  // groups point at the strings held in names, so a Groups object must outlive its sequence and
  // must not be copied.
  Groups(std::vector<std::string> n, std::vector<int32_t> quorums) : names(std::move(n)) {
    for (size_t i = 0; i < names.size(); ++i) groups.push_back({names[i].data(), quorums[i]});
    seq.maximum = seq.length = static_cast<uint32_t>(groups.size());
    seq.buffer = groups.data();
  }
};

// A destination laid out as the endpoint-group pool getter does: groups, then string space.
struct GroupRoom {
  std::vector<PRESEndpointGroup> groups;
  std::vector<char> strings;
  PRESSequenceEndpointGroup seq{};
  // Four '#' octets follow the string space the sequence is told of, so that an overrun by a few
  // terminators lands in memory the test can inspect.
  GroupRoom(uint32_t maximum, uint32_t stringMaximum) : groups(maximum), strings(stringMaximum + 4, '#') {
    seq.maximum = maximum;
    seq.buffer = groups.data();
    seq._string_maximum = stringMaximum;
    seq._string_buffer = strings.data();
  }
};

TEST(PresEndpointGroups, CompareByLengthNameAndQuorum) {
  Groups a1({"a"}, {1}), a2({"a"}, {2}), b1({"b"}, {1}), a5({"a"}, {5});
  EXPECT_EQ(-1, PRESSequenceEndpointGroup_compare(&a1.seq, &a2.seq));
  // The name outweighs the quorum: "b" with 1 is greater than "a" with 5.
  EXPECT_GT(PRESSequenceEndpointGroup_compare(&b1.seq, &a5.seq), 0);
  Groups two({"a", "b"}, {1, 1});
  EXPECT_EQ(1, PRESSequenceEndpointGroup_compare(&two.seq, &a1.seq));
}

TEST(PresEndpointGroups, CopyNeverWritesPastTheStringSpace) {
  PresLogCapture log;
  // Names of 5 characters filling a space of 10 exactly, from a source whose string length is 0:
  // the terminators would need 2 more octets.
  Groups exact({"abcde", "fghij"}, {1, 2});
  GroupRoom room(2, 10);
  // Each name needs 5 + 1 octets, 12 in all against 10. The need is checked before anything is
  // written, so all 14 octets (10 of room and 4 of guard) still hold '#' and the length stays 0.
  EXPECT_FALSE(PRESSequenceEndpointGroup_copy(&room.seq, &exact.seq));
  EXPECT_TRUE(log.contains("string space exceeded: 12 octets needed, 10 left"));
  EXPECT_EQ(std::string(14, '#'), std::string(room.strings.begin(), room.strings.end()));
  EXPECT_EQ(0u, room.seq.length);
  // With the terminators counted the copy fits, and a copy of the copy needs exactly its length.
  GroupRoom fits(2, 12);
  ASSERT_TRUE(PRESSequenceEndpointGroup_copy(&fits.seq, &exact.seq));
  EXPECT_EQ(12u, fits.seq._string_length);
  EXPECT_STREQ("fghij", fits.seq.buffer[1].role_name);
  EXPECT_EQ(2, fits.seq.buffer[1].quorum_count);
  Groups three({"x", "yy", "zzz"}, {1, 2, 3});
  // "x", "yy" and "zzz" need 2 + 3 + 4 = 9 octets with their terminators, exactly the room given.
  GroupRoom first(3, 9);
  ASSERT_TRUE(PRESSequenceEndpointGroup_copy(&first.seq, &three.seq));
  // The second room is sized from the length the first copy reported. This works only because that
  // length counts the terminators and does not grow from one copy to the next.
  GroupRoom second(3, first.seq._string_length);
  EXPECT_TRUE(PRESSequenceEndpointGroup_copy(&second.seq, &first.seq));
  EXPECT_EQ(first.seq._string_length, second.seq._string_length);
  EXPECT_EQ(0, PRESSequenceEndpointGroup_compare(&second.seq, &three.seq));
  // More groups than the destination holds fail the check.
  GroupRoom small(1, 100);
  // 100 octets are plenty for the names, so the count of 3 groups against room for 1 is what
  // fails.
  EXPECT_FALSE(PRESSequenceEndpointGroup_copy(&small.seq, &three.seq));
  EXPECT_TRUE(log.contains("fromSeq->length > toSeq->maximum"));
}

TEST(PresAvailability, CompareAndCopy) {
  Groups g({"r"}, {1});
  PRESAvailabilityQosPolicy a{1, {1, 0}, {2, 0}, g.seq};
  // The assignment copies the group sequence's pointer and not its groups, so a, b and g share one
  // array and g has to outlive both.
  PRESAvailabilityQosPolicy b = a;
  EXPECT_EQ(0, PRESAvailabilityQosPolicy_compare(&a, &b));
  b.max_endpoint_availability_waiting_time = {3, 0};
  EXPECT_EQ(-1, PRESAvailabilityQosPolicy_compare(&a, &b));
  // The enable flag is compared before the waiting times: b was the greater through its longer
  // wait, and clearing its flag makes it the smaller.
  b.enable_required_subscriptions = 0;
  EXPECT_EQ(1, PRESAvailabilityQosPolicy_compare(&a, &b));
  GroupRoom room(2, 10);
  PRESAvailabilityQosPolicy out{};
  // The copy fills buffers the destination already has, so the room is attached first. "r" with
  // its terminator takes 2 of the 10 octets.
  out.required_matched_endpoint_groups = room.seq;
  EXPECT_TRUE(PRESAvailabilityQosPolicy_copy(&out, &a));
  EXPECT_EQ(0, PRESAvailabilityQosPolicy_compare(&out, &a));
}

}  // namespace
