/*
 * Converts status records between their presentation form and their DDS form and checks each
 * direction field by field, then checks the initialize, finalize and copy operations of the DDS
 * records. Most conversion tests fill a presentation record with distinct numbers, convert it, and
 * convert the result back into a second record, so a swapped or forgotten field shows. Targets are
 * often preset with values that must be overwritten or must survive. The incompatible QoS records
 * own a sequence, so they must be initialized before use and finalized afterwards, and they have
 * typed tests that run for the requested and the offered type.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/base/status_conversions.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/base/status_value_checks.h"
#include "platform/heap.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::checkValueOperations;

// A handle whose every octet differs from the other handles' (seed picks the run of octets).
PRESInstanceHandle distinctHandle(unsigned char seed) {
  PRESInstanceHandle h{};
  // Seed 0x10 gives the octets 0x10 to 0x1f and seed 0x20 gives 0x20 to 0x2f, so handles whose
  // seeds lie 16 or more apart share no octet.
  for (int i = 0; i < 16; ++i) h.keyHash[i] = static_cast<unsigned char>(seed + i);
  h.length = 16;
  h.isValid = 1;
  return h;
}

// Compares member by member, so padding in the struct cannot matter. All 16 octets of the key hash
// are compared whatever length says.
bool sameHandle(const PRESInstanceHandle &a, const PRESInstanceHandle &b) {
  return std::memcmp(a.keyHash, b.keyHash, 16) == 0 && a.length == b.length && a.isValid == b.isValid;
}

// ---------------------------------------------------------------------------------------------
// Every record crosses both ways with distinct values in every field.
// ---------------------------------------------------------------------------------------------
TEST(StatusConversion, TopicAndWriterCountRecordsRoundTrip) {
  // The negative change shows that the sign survives in both directions; the two fields would also
  // be told apart if they were swapped.
  const PRESInconsistentTopicStatus topic{3, -4};
  DDS_InconsistentTopicStatus t;
  DDS_InconsistentTopicStatus_from_presentation_status(&t, &topic);
  EXPECT_EQ(t.total_count, 3);
  EXPECT_EQ(t.total_count_change, -4);
  // Zeroed first, so the numbers checked below can only have come from the conversion.
  PRESInconsistentTopicStatus topicBack{};
  DDS_InconsistentTopicStatus_to_presentation_status(&t, &topicBack);
  EXPECT_EQ(topicBack.totalCount, 3);
  EXPECT_EQ(topicBack.totalCountChange, -4);

  const PRESLivelinessLostStatus lost{5, 6};
  DDS_LivelinessLostStatus l;
  DDS_LivelinessLostStatus_from_presentation_status(&l, &lost);
  EXPECT_EQ(l.total_count, 5);
  EXPECT_EQ(l.total_count_change, 6);
  PRESLivelinessLostStatus lostBack{};
  DDS_LivelinessLostStatus_to_presentation_status(&l, &lostBack);
  EXPECT_EQ(lostBack.totalCount, 5);
  EXPECT_EQ(lostBack.totalCountChange, 6);
}

TEST(StatusConversion, DeadlineRecordsRoundTripWithTheirHandles) {
  // Both deadline records have the same shape, so the second one below uses other counts and
  // another handle seed; a value carried over from the first would not match.
  const PRESRequestedDeadlineMissedStatus requested{7, 8, distinctHandle(0x10)};
  DDS_RequestedDeadlineMissedStatus r;
  DDS_RequestedDeadlineMissedStatus_from_presentation_status(&r, &requested);
  EXPECT_EQ(r.total_count, 7);
  EXPECT_EQ(r.total_count_change, 8);
  EXPECT_TRUE(sameHandle(r.last_instance_handle, requested.lastInstanceHandle));
  PRESRequestedDeadlineMissedStatus requestedBack{};
  DDS_RequestedDeadlineMissedStatus_to_presentation_status(&r, &requestedBack);
  EXPECT_EQ(requestedBack.totalCount, 7);
  EXPECT_EQ(requestedBack.totalCountChange, 8);
  EXPECT_TRUE(sameHandle(requestedBack.lastInstanceHandle, requested.lastInstanceHandle));

  const PRESOfferedDeadlineMissedStatus offered{9, 10, distinctHandle(0x20)};
  DDS_OfferedDeadlineMissedStatus o;
  DDS_OfferedDeadlineMissedStatus_from_presentation_status(&o, &offered);
  EXPECT_EQ(o.total_count, 9);
  EXPECT_EQ(o.total_count_change, 10);
  EXPECT_TRUE(sameHandle(o.last_instance_handle, offered.lastInstanceHandle));
  PRESOfferedDeadlineMissedStatus offeredBack{};
  DDS_OfferedDeadlineMissedStatus_to_presentation_status(&o, &offeredBack);
  EXPECT_EQ(offeredBack.totalCount, 9);
  EXPECT_EQ(offeredBack.totalCountChange, 10);
  EXPECT_TRUE(sameHandle(offeredBack.lastInstanceHandle, offered.lastInstanceHandle));
}

TEST(StatusConversion, MatchedRecordsKeepThePeakBetweenCurrentCountAndItsChange) {
  // The order is total, its change, current, peak, then the current count's change. With 2, 3 and
  // -1 in the last three places, a conversion that took the peak for the change would give 3 where
  // -1 is expected.
  const PRESSubscriptionMatchStatus subscription{11, 12, 2, 3, -1, distinctHandle(0x30)};
  DDS_SubscriptionMatchedStatus s;
  DDS_SubscriptionMatchedStatus_from_presentation_status(&s, &subscription);
  EXPECT_EQ(s.total_count, 11);
  EXPECT_EQ(s.total_count_change, 12);
  EXPECT_EQ(s.current_count, 2);
  EXPECT_EQ(s.current_count_peak, 3);
  EXPECT_EQ(s.current_count_change, -1);
  EXPECT_TRUE(sameHandle(s.last_publication_handle, subscription.lastPublicationHandle));
  PRESSubscriptionMatchStatus subscriptionBack{};
  DDS_SubscriptionMatchedStatus_to_presentation_status(&s, &subscriptionBack);
  // Compares the whole record at once. Every field of the source is non-zero and the target
  // started as zeros, so a field that the conversion skipped would make the bytes differ.
  EXPECT_EQ(std::memcmp(&subscriptionBack, &subscription, sizeof subscription), 0);

  const PRESPublicationMatchStatus publication{13, 14, 15, 16, -17, distinctHandle(0x40)};
  DDS_PublicationMatchedStatus p;
  DDS_PublicationMatchedStatus_from_presentation_status(&p, &publication);
  EXPECT_EQ(p.total_count, 13);
  EXPECT_EQ(p.total_count_change, 14);
  EXPECT_EQ(p.current_count, 15);
  EXPECT_EQ(p.current_count_peak, 16);
  EXPECT_EQ(p.current_count_change, -17);
  EXPECT_TRUE(sameHandle(p.last_subscription_handle, publication.lastSubscriptionHandle));
  PRESPublicationMatchStatus publicationBack{};
  DDS_PublicationMatchedStatus_to_presentation_status(&p, &publicationBack);
  EXPECT_EQ(std::memcmp(&publicationBack, &publication, sizeof publication), 0);
}

TEST(StatusConversion, ServiceRequestAcceptedRoundTrips) {
  // This record has no peak, so the change of -21 directly follows the current count of 20. The
  // last value is the service id, which has to cross along with the handle.
  const PRESServiceRequestAcceptedStatus presentation{18, 19, 20, -21, distinctHandle(0x50), 1};
  DDS_ServiceRequestAcceptedStatus s;
  DDS_ServiceRequestAcceptedStatus_from_presentation_status(&s, &presentation);
  EXPECT_EQ(s.total_count, 18);
  EXPECT_EQ(s.total_count_change, 19);
  EXPECT_EQ(s.current_count, 20);
  EXPECT_EQ(s.current_count_change, -21);
  EXPECT_TRUE(sameHandle(s.last_request_handle, presentation.lastRequestHandle));
  EXPECT_EQ(s.service_id, 1);
  PRESServiceRequestAcceptedStatus back{};
  DDS_ServiceRequestAcceptedStatus_to_presentation_status(&s, &back);
  EXPECT_EQ(std::memcmp(&back, &presentation, sizeof back), 0);
}

TEST(StatusConversion, LivelinessAndReaderActivityLeaveTheTransitionCountsAlone) {
  // The values 26 and 27 are the two transition counts. They have no counterpart among the fields
  // checked in the DDS records, so they cannot make the way back.
  const PRESLivelinessChangedStatus presentation{22, 23, -24, 25, 26, 27, distinctHandle(0x60)};

  DDS_LivelinessChangedStatus l;
  DDS_LivelinessChangedStatus_from_presentation_status(&l, &presentation);
  EXPECT_EQ(l.alive_count, 22);
  EXPECT_EQ(l.not_alive_count, 23);
  EXPECT_EQ(l.alive_count_change, -24);
  EXPECT_EQ(l.not_alive_count_change, 25);
  EXPECT_TRUE(sameHandle(l.last_publication_handle, presentation.lastHandle));
  // The transition counts are preset to 77 and 88 because the conversion must not touch them.
  // Finding 0 there would mean the record was cleared first, and finding 26 or 27 would mean they
  // were carried over.
  PRESLivelinessChangedStatus back{0, 0, 0, 0, 77, 88, {}};
  DDS_LivelinessChangedStatus_to_presentation_status(&l, &back);
  EXPECT_EQ(back.aliveCount, 22);
  EXPECT_EQ(back.notAliveCount, 23);
  EXPECT_EQ(back.aliveCountChange, -24);
  EXPECT_EQ(back.notAliveCountChange, 25);
  EXPECT_EQ(back.aliveTransitionsSinceLastRead, 77);
  EXPECT_EQ(back.notAliveTransitionsSinceLastRead, 88);
  EXPECT_TRUE(sameHandle(back.lastHandle, presentation.lastHandle));

  // The same presentation record also feeds the reader activity status: alive becomes active, not
  // alive becomes inactive, and the last handle becomes the last instance handle.
  DDS_ReliableReaderActivityChangedStatus a;
  DDS_ReliableReaderActivityChangedStatus_from_presentation_status(&a, &presentation);
  EXPECT_EQ(a.active_count, 22);
  EXPECT_EQ(a.inactive_count, 23);
  EXPECT_EQ(a.active_count_change, -24);
  EXPECT_EQ(a.inactive_count_change, 25);
  EXPECT_TRUE(sameHandle(a.last_instance_handle, presentation.lastHandle));
  PRESLivelinessChangedStatus activityBack{0, 0, 0, 0, 77, 88, {}};
  DDS_ReliableReaderActivityChangedStatus_to_presentation_status(&a, &activityBack);
  EXPECT_EQ(activityBack.aliveCount, 22);
  EXPECT_EQ(activityBack.notAliveCountChange, 25);
  EXPECT_EQ(activityBack.aliveTransitionsSinceLastRead, 77);
  EXPECT_EQ(activityBack.notAliveTransitionsSinceLastRead, 88);
  EXPECT_TRUE(sameHandle(activityBack.lastHandle, presentation.lastHandle));
}

// ---------------------------------------------------------------------------------------------
// Reasons
// ---------------------------------------------------------------------------------------------
TEST(StatusConversion, SampleRejectedReasonsZeroToNineCrossAndOthersFail) {
  for (int32_t reason = 0; reason <= 9; ++reason) {
    SCOPED_TRACE(reason);
    // Reasons cross by number, so each of the ten values must come out unchanged. The other fields
    // are constant and non-zero, which lets one comparison of the bytes cover the way back.
    const PRESSampleRejectedStatus presentation{1, 2, reason, distinctHandle(0x70)};
    DDS_SampleRejectedStatus s;
    EXPECT_EQ(DDS_SampleRejectedStatus_from_presentation_status(&s, &presentation), DDS_RETCODE_OK);
    EXPECT_EQ(s.last_reason, reason);
    PRESSampleRejectedStatus back{};
    EXPECT_EQ(DDS_SampleRejectedStatus_to_presentation_status(&s, &back), DDS_RETCODE_OK);
    EXPECT_EQ(std::memcmp(&back, &presentation, sizeof back), 0);
  }

  // These are the nearest values on either side of the accepted range 0 to 9, so both ends of the
  // range check are exercised.
  for (int32_t bad : {10, -1}) {
    SCOPED_TRACE(bad);
    ApiLogCapture log;
    const PRESSampleRejectedStatus presentation{3, 4, bad, distinctHandle(0x80)};
    DDS_SampleRejectedStatus s;
    // Preset to a real reason, so reading DDS_NOT_REJECTED afterwards proves that the failing
    // conversion wrote its fallback and did not merely leave the field alone.
    s.last_reason = DDS_REJECTED_BY_SAMPLES_LIMIT;
    EXPECT_EQ(DDS_SampleRejectedStatus_from_presentation_status(&s, &presentation), DDS_RETCODE_ERROR);
    EXPECT_EQ(s.last_reason, DDS_NOT_REJECTED);
    // An unknown reason fails the call but not the rest of the record: counts and handle are still
    // converted. A caller that gets the error therefore holds a filled record, with only the
    // reason replaced.
    EXPECT_EQ(s.total_count, 3);
    EXPECT_EQ(s.total_count_change, 4);
    EXPECT_TRUE(sameHandle(s.last_instance_handle, presentation.lastInstanceHandle));
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("DDS_SampleRejectedStatus_from_presentation_status"), std::string::npos);
    EXPECT_NE(log.all()[0].find("ERROR: Failed to get SampleRejectedStatus (unknown kind)"), std::string::npos);
  }

  ApiLogCapture log;
  DDS_SampleRejectedStatus s;
  s.total_count = 5;
  s.last_reason = static_cast<DDS_SampleRejectedStatusKind>(12);
  PRESSampleRejectedStatus back{};
  EXPECT_EQ(DDS_SampleRejectedStatus_to_presentation_status(&s, &back), DDS_RETCODE_ERROR);
  // On the way out the fallback reason is 2, not the 0 that the target started with. The count
  // still crosses although the call returns an error.
  EXPECT_EQ(back.lastReason, 2);
  EXPECT_EQ(back.totalCount, 5);
  ASSERT_EQ(log.all().size(), 1u);
  EXPECT_NE(log.all()[0].find("ERROR: Failed to set SampleRejectedStatus (unknown kind)"), std::string::npos);
}

TEST(StatusConversion, SampleLostReasonsZeroToElevenCrossAndOthersFailBothWays) {
  for (int32_t reason = 0; reason <= 11; ++reason) {
    SCOPED_TRACE(reason);
    // Here twelve reasons are accepted, 0 to 11, so 12 is the first one refused in the checks
    // after the loop.
    const PRESSampleLostStatus presentation{6, 7, reason};
    DDS_SampleLostStatus s;
    EXPECT_EQ(DDS_SampleLostStatus_from_presentation_status(&s, &presentation), DDS_RETCODE_OK);
    EXPECT_EQ(s.total_count, 6);
    EXPECT_EQ(s.total_count_change, 7);
    EXPECT_EQ(s.last_reason, reason);
    PRESSampleLostStatus back{};
    EXPECT_EQ(DDS_SampleLostStatus_to_presentation_status(&s, &back), DDS_RETCODE_OK);
    EXPECT_EQ(std::memcmp(&back, &presentation, sizeof back), 0);
  }

  ApiLogCapture log;
  const PRESSampleLostStatus presentation{8, 9, 12};
  DDS_SampleLostStatus s;
  s.last_reason = DDS_LOST_BY_INDEX_MANAGER;
  EXPECT_EQ(DDS_SampleLostStatus_from_presentation_status(&s, &presentation), DDS_RETCODE_ERROR);
  EXPECT_EQ(s.last_reason, DDS_NOT_LOST);
  EXPECT_EQ(s.total_count, 8);
  s.last_reason = static_cast<DDS_SampleLostStatusKind>(12);
  // The reason is preset to 5 so that the fallback of 0 is visibly written; with a zeroed record
  // the check could not tell it from an untouched field.
  PRESSampleLostStatus back{0, 0, 5};
  EXPECT_EQ(DDS_SampleLostStatus_to_presentation_status(&s, &back), DDS_RETCODE_ERROR);
  EXPECT_EQ(back.lastReason, 0);
  EXPECT_EQ(back.totalCount, 8);
  const std::vector<std::string> lines = log.all();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("DDS_SampleLostStatus_from_presentation_status"), std::string::npos);
  EXPECT_NE(lines[1].find("DDS_SampleLostStatus_to_presentation_status"), std::string::npos);
  for (const std::string &line : lines) {
    // Both directions of this record report with the same wording, so only the function name in
    // the line tells which one failed. The rejected record differs here: its outward conversion
    // says set instead of get.
    EXPECT_NE(line.find("ERROR: Failed to get SampleLostStatus (unknown kind)"), std::string::npos);
  }
}

// ---------------------------------------------------------------------------------------------
// Incompatible QoS
// ---------------------------------------------------------------------------------------------
PRESIncompatibleQosStatus presentationIncompatible(int32_t lastPolicyId, const int32_t (&counts)[8]) {
  PRESIncompatibleQosStatus p;
  // Sets up the whole record first, because below only the totals, the last policy and the eight
  // counts are filled in; the policy ids of the counters stay as initialize leaves them.
  PRESIncompatibleQosStatus_initialize(&p);
  p.totalCount = 31;
  p.totalCountChange = 32;
  p.lastPolicyId = lastPolicyId;
  for (int i = 0; i < 8; ++i) p.policies[i].count = counts[i];
  return p;
}

// Every typed test below runs once for each of the two record types. They call the overloads that
// follow, so one test body serves both although the C functions have different names.
template <class S>
class IncompatibleQos : public ::testing::Test {};
using IncompatibleQosTypes = ::testing::Types<DDS_RequestedIncompatibleQosStatus, DDS_OfferedIncompatibleQosStatus>;
TYPED_TEST_SUITE(IncompatibleQos, IncompatibleQosTypes);

// The requested and offered twins' operations, by record type.
DDS_ReturnCode_t initialize(DDS_RequestedIncompatibleQosStatus *s) { return DDS_RequestedIncompatibleQosStatus_initialize(s); }
DDS_ReturnCode_t initialize(DDS_OfferedIncompatibleQosStatus *s) { return DDS_OfferedIncompatibleQosStatus_initialize(s); }
DDS_ReturnCode_t finalize(DDS_RequestedIncompatibleQosStatus *s) { return DDS_RequestedIncompatibleQosStatus_finalize(s); }
DDS_ReturnCode_t finalize(DDS_OfferedIncompatibleQosStatus *s) { return DDS_OfferedIncompatibleQosStatus_finalize(s); }
DDS_ReturnCode_t copy(DDS_RequestedIncompatibleQosStatus *d, const DDS_RequestedIncompatibleQosStatus *s) {
  return DDS_RequestedIncompatibleQosStatus_copy(d, s);
}
DDS_ReturnCode_t copy(DDS_OfferedIncompatibleQosStatus *d, const DDS_OfferedIncompatibleQosStatus *s) {
  return DDS_OfferedIncompatibleQosStatus_copy(d, s);
}
DDS_ReturnCode_t fromPresentation(DDS_RequestedIncompatibleQosStatus *s, const PRESIncompatibleQosStatus *p) {
  return DDS_RequestedIncompatibleQosStatus_from_presentation_status(s, p);
}
DDS_ReturnCode_t fromPresentation(DDS_OfferedIncompatibleQosStatus *s, const PRESIncompatibleQosStatus *p) {
  return DDS_OfferedIncompatibleQosStatus_from_presentation_status(s, p);
}
DDS_ReturnCode_t toPresentation(const DDS_RequestedIncompatibleQosStatus *s, PRESIncompatibleQosStatus *p) {
  return DDS_RequestedIncompatibleQosStatus_to_presentation_status(s, p);
}
DDS_ReturnCode_t toPresentation(const DDS_OfferedIncompatibleQosStatus *s, PRESIncompatibleQosStatus *p) {
  return DDS_OfferedIncompatibleQosStatus_to_presentation_status(s, p);
}
// The pointer only selects the overload and is not read, so the result depends on its static type
// alone.
const char *nameOf(const DDS_RequestedIncompatibleQosStatus *) { return "DDS_RequestedIncompatibleQosStatus"; }
const char *nameOf(const DDS_OfferedIncompatibleQosStatus *) { return "DDS_OfferedIncompatibleQosStatus"; }

TYPED_TEST(IncompatibleQos, CountersThatCountedSomethingBecomePoliciesInCounterOrder) {
  TypeParam status;
  ASSERT_EQ(initialize(&status), DDS_RETCODE_OK);
  // Counter order: reliability, ownership, presentation, liveliness, durability, ...
  const PRESIncompatibleQosStatus p = presentationIncompatible(16, {0, 2, 0, 0, 1, 0, 0, 0});
  // Only counters above zero become policies: slots 1 and 4 give a sequence of two entries, 2 for
  // ownership and 1 for durability, in slot order. The last policy 16 is converted separately and
  // need not be among the listed ones.
  ASSERT_EQ(fromPresentation(&status, &p), DDS_RETCODE_OK);
  EXPECT_EQ(status.total_count, 31);
  EXPECT_EQ(status.total_count_change, 32);
  EXPECT_EQ(status.last_policy_id, DDS_ENTITYFACTORY_QOS_POLICY_ID);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&status.policies), 2);
  EXPECT_EQ(status.policies[0].policy_id, DDS_OWNERSHIP_QOS_POLICY_ID);
  EXPECT_EQ(status.policies[0].count, 2);
  EXPECT_EQ(status.policies[1].policy_id, DDS_DURABILITY_QOS_POLICY_ID);
  EXPECT_EQ(status.policies[1].count, 1);

  // Back: the eight counters zeroed first, then each policy's count in its counter.
  PRESIncompatibleQosStatus back = presentationIncompatible(0, {9, 9, 9, 9, 9, 9, 9, 9});
  ASSERT_EQ(toPresentation(&status, &back), DDS_RETCODE_OK);
  EXPECT_EQ(back.totalCount, 31);
  EXPECT_EQ(back.totalCountChange, 32);
  EXPECT_EQ(back.lastPolicyId, 16);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Slot 1 gets back ownership with id 6 and count 2, and slot 4 gets durability with id 2 and
    // count 1. The other six slots end with both id and count at zero, so the ids are not kept for
    // counters without a policy.
    const int32_t expected = i == 1 ? 2 : i == 4 ? 1 : 0;
    EXPECT_EQ(back.policies[i].count, expected);
    EXPECT_EQ(back.policies[i].policyId, i == 1 ? 6 : i == 4 ? 2 : 0);
  }
  EXPECT_EQ(finalize(&status), DDS_RETCODE_OK);
}

TYPED_TEST(IncompatibleQos, LastPolicyZeroGivesNoPoliciesAndEmptyPoliciesWriteZeroCounters) {
  TypeParam status;
  ASSERT_EQ(initialize(&status), DDS_RETCODE_OK);
  // The sequence starts with three entries, so a length of 0 after the conversion shows that old
  // policies are dropped, not just that none were added.
  ASSERT_TRUE(DDS_QosPolicyCountSeq_set_maximum(&status.policies, 3));
  ASSERT_TRUE(DDS_QosPolicyCountSeq_set_length(&status.policies, 3));
  // All eight counters are non-zero here, yet a last policy of 0 decides: no policies are listed
  // at all.
  const PRESIncompatibleQosStatus p = presentationIncompatible(0, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(fromPresentation(&status, &p), DDS_RETCODE_OK);
  EXPECT_EQ(status.last_policy_id, DDS_INVALID_QOS_POLICY_ID);
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_length(&status.policies), 0);

  // The last policy 5 and the counts of 9 must all be overwritten with zeros, since the status now
  // has no policies to write.
  PRESIncompatibleQosStatus back = presentationIncompatible(5, {9, 9, 9, 9, 9, 9, 9, 9});
  ASSERT_EQ(toPresentation(&status, &back), DDS_RETCODE_OK);
  EXPECT_EQ(back.lastPolicyId, 0);
  for (const PRESQosPolicyCount &c : back.policies) {
    EXPECT_EQ(c.policyId, 0);
    EXPECT_EQ(c.count, 0);
  }
  EXPECT_EQ(finalize(&status), DDS_RETCODE_OK);
}

TYPED_TEST(IncompatibleQos, AnUnknownLastPolicyBecomesMinusOneAndStillListsThePolicies) {
  ApiLogCapture log;
  TypeParam status;
  ASSERT_EQ(initialize(&status), DDS_RETCODE_OK);
  // An id that is not known is handled more gently than an unknown reason: the call still returns
  // OK, the last policy becomes -1, one line is logged, and the counter of 4 is listed as usual.
  const PRESIncompatibleQosStatus p = presentationIncompatible(15, {4, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(fromPresentation(&status, &p), DDS_RETCODE_OK);
  EXPECT_EQ(status.last_policy_id, -1);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&status.policies), 1);
  EXPECT_EQ(status.policies[0].policy_id, DDS_RELIABILITY_QOS_POLICY_ID);
  EXPECT_EQ(log.count("policy ID (unknown ID)"), 1);
  EXPECT_EQ(finalize(&status), DDS_RETCODE_OK);
}

TYPED_TEST(IncompatibleQos, ValueOperationsCopyDeepAndRefuseNulls) {
  TypeParam source;
  ASSERT_EQ(initialize(&source), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_QosPolicyCountSeq_has_ownership(&source.policies));
  // A fresh sequence owns its storage but has none yet. The last check of this test expects
  // finalize to bring the target back to the same maximum of 0.
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_maximum(&source.policies), 0);
  // Slots 0, 2 and 7 are non-zero, so three policies are listed; the third is destination order
  // with count 7, which the copy is checked for. The last policy 11 is reliability.
  const PRESIncompatibleQosStatus p = presentationIncompatible(11, {3, 0, 5, 0, 0, 0, 0, 7});
  ASSERT_EQ(fromPresentation(&source, &p), DDS_RETCODE_OK);

  TypeParam target;
  ASSERT_EQ(initialize(&target), DDS_RETCODE_OK);
  ASSERT_EQ(copy(&target, &source), DDS_RETCODE_OK);
  EXPECT_EQ(target.total_count, 31);
  EXPECT_EQ(target.total_count_change, 32);
  EXPECT_EQ(target.last_policy_id, DDS_RELIABILITY_QOS_POLICY_ID);
  ASSERT_EQ(DDS_QosPolicyCountSeq_get_length(&target.policies), 3);
  // Distinct buffers are what make the copy deep. With a shared buffer, finalizing the source and
  // then the target below would release the same storage twice.
  EXPECT_NE(DDS_QosPolicyCountSeq_get_contiguous_buffer(&target.policies),
            DDS_QosPolicyCountSeq_get_contiguous_buffer(&source.policies));
  EXPECT_EQ(target.policies[2].policy_id, DDS_DESTINATIONORDER_QOS_POLICY_ID);
  EXPECT_EQ(target.policies[2].count, 7);

  const std::string name = nameOf(&source);
  ApiLogCapture log;
  // A typed null is needed because a bare nullptr would fit both overloads of initialize and
  // finalize, and the call would be ambiguous.
  TypeParam *none = nullptr;
  EXPECT_EQ(initialize(none), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(finalize(none), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(copy(none, &source), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(copy(&target, static_cast<const TypeParam *>(nullptr)), DDS_RETCODE_BAD_PARAMETER);
  const std::vector<std::string> lines = log.all();
  // Each of the four refused calls logs exactly one line, in call order, so the lines can be
  // matched by index. The fourth is recognized by the parameter it names, since its target is good
  // and only the source is null.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(name + "_initialize"), std::string::npos);
  EXPECT_NE(lines[1].find(name + "_finalize"), std::string::npos);
  EXPECT_NE(lines[2].find(name + "_copy"), std::string::npos);
  EXPECT_NE(lines[3].find("ERROR: Bad parameter: source"), std::string::npos);

  EXPECT_EQ(finalize(&source), DDS_RETCODE_OK);
  EXPECT_EQ(finalize(&target), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_maximum(&target.policies), 0);
}

TYPED_TEST(IncompatibleQos, AFailedPoliciesCopyIsOutOfResources) {
  TypeParam source;
  ASSERT_EQ(initialize(&source), DDS_RETCODE_OK);
  // Four counters are non-zero, so the copy has entries to store and must ask the heap for a
  // buffer; an empty list might not reach the allocation that is made to fail.
  const PRESIncompatibleQosStatus p = presentationIncompatible(11, {3, 1, 5, 0, 0, 0, 0, 7});
  ASSERT_EQ(fromPresentation(&source, &p), DDS_RETCODE_OK);
  TypeParam target;
  ASSERT_EQ(initialize(&target), DDS_RETCODE_OK);

  ApiLogCapture log;
  QEXOsapiHeap_setFailureCountdown(0);  // the policies' buffer is the copy's first allocation
  const DDS_ReturnCode_t result = copy(&target, &source);
  // The countdown is put back right after the copy, before any check or finalize runs, so the
  // forced failure stays limited to the one call under test.
  QEXOsapiHeap_setFailureCountdown(-1);
  EXPECT_EQ(result, DDS_RETCODE_OUT_OF_RESOURCES);
  // The failed copy leaves the target with no policies but still in a state that can be finalized,
  // which the end of the test does.
  EXPECT_EQ(DDS_QosPolicyCountSeq_get_length(&target.policies), 0);
  EXPECT_EQ(log.count(std::string(nameOf(&source)) + "_copy"), 1);
  EXPECT_EQ(log.count("ERROR: Failed to copy policies"), 1);

  EXPECT_EQ(finalize(&source), DDS_RETCODE_OK);
  EXPECT_EQ(finalize(&target), DDS_RETCODE_OK);
}

// ---------------------------------------------------------------------------------------------
// Reliable writer cache
// ---------------------------------------------------------------------------------------------
TEST(StatusConversion, WriterCacheEventsRoundTripAndTheLastEventIsTheFirstThatChanged) {
  PRESPublicationReliableQueueStatus presentation{};
  PRESPsWriterStatuses statuses;
  PRESPsWriterStatuses_initialize(&statuses);
  // Starts from the record that the writer statuses' own initialize prepares, then overwrites the
  // counts with 40 to 43 and 50 to 53 so that each event can be told from the others.
  presentation = statuses.publicationReliableQueue;
  // Deliberately not what comes back: the return conversion does not know this value and works out
  // the last event from the change counts, giving 0 below.
  presentation.currentEventKind = 3;
  for (int i = 0; i < 4; ++i) {
    presentation.events[i].totalCount = 40 + i;
    presentation.events[i].totalCountChange = 50 + i;
  }
  presentation.unacknowledgedSampleCount = 60;
  presentation.unacknowledgedSampleCountPeak = 61;

  DDS_ReliableWriterCacheChangedStatus s;
  DDS_ReliableWriterCacheChangedStatus_from_presentation_status(&s, &presentation);
  // The position in this array is the event kind: 0 empty, 1 full, 2 low watermark, 3 high
  // watermark. The loops use it to pair the named DDS members with the events array.
  const DDS_ReliableWriterCacheEventCount *events[4] = {
      &s.empty_reliable_writer_cache, &s.full_reliable_writer_cache, &s.low_watermark_reliable_writer_cache,
      &s.high_watermark_reliable_writer_cache};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i]->total_count, 40 + i);
    EXPECT_EQ(events[i]->total_count_change, 50 + i);
  }
  EXPECT_EQ(s.unacknowledged_sample_count, 60);
  EXPECT_EQ(s.unacknowledged_sample_count_peak, 61);

  PRESPublicationReliableQueueStatus back{};
  // A wrong kind is preset in slot 2, so the loop below shows that the conversion writes the kind
  // of each slot itself and does not rely on a prepared target.
  back.events[2].eventKind = 9;
  DDS_ReliableWriterCacheChangedStatus_to_presentation_status(&s, &back);
  EXPECT_EQ(back.currentEventKind, 0);  // empty changed, and it comes first
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.events[i].eventKind, i);
    EXPECT_EQ(back.events[i].totalCount, 40 + i);
    EXPECT_EQ(back.events[i].totalCountChange, 50 + i);
  }
  EXPECT_EQ(back.unacknowledgedSampleCount, 60);
  EXPECT_EQ(back.unacknowledgedSampleCountPeak, 61);

  // Change counts empty, full, low, high -> the last event kind.
  struct Case {
    int32_t changes[4];
    int32_t lastEvent;
  };
  // Events are tried in the order empty, full, low, high, and -1 means none changed. Empty and
  // full need a positive change, while a watermark also counts when its change is negative. So 0,
  // 1, 0, 1 gives 1 and 0, 0, -2, 0 gives 2, but 0, -1, 0, 0 gives -1. With -1, -1, 0, -4 the
  // first two are passed over, the low one is unchanged, and the answer is 3.
  const Case cases[] = {
      {{0, 1, 0, 1}, 1},   {{0, 0, 0, 0}, -1}, {{-1, 0, 0, 0}, -1}, {{0, -1, 0, 0}, -1},
      {{0, 0, -2, 0}, 2},  {{0, 0, 0, 3}, 3},  {{-1, -1, 0, -4}, 3}, {{5, 5, 5, 5}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.changes[0] << "," << c.changes[1] << "," << c.changes[2] << ","
                                    << c.changes[3]);
    DDS_ReliableWriterCacheChangedStatus status;
    status.empty_reliable_writer_cache.total_count_change = c.changes[0];
    status.full_reliable_writer_cache.total_count_change = c.changes[1];
    status.low_watermark_reliable_writer_cache.total_count_change = c.changes[2];
    status.high_watermark_reliable_writer_cache.total_count_change = c.changes[3];
    // A zeroed target already holds event kind 0, so the cases expecting -1 show that the absence
    // of an event is written explicitly.
    PRESPublicationReliableQueueStatus out{};
    DDS_ReliableWriterCacheChangedStatus_to_presentation_status(&status, &out);
    EXPECT_EQ(out.currentEventKind, c.lastEvent);
  }
}

// ---------------------------------------------------------------------------------------------
// Value operations of the plain records
// ---------------------------------------------------------------------------------------------
TEST(StatusValues, EveryPlainRecordInitializesCopiesAndRefusesNulls) {
  // The masks sort the records into topic, reader side and writer side. The two incompatible QoS
  // records are not in this list, since their sequence needs the deeper checks of the typed tests
  // above.
  constexpr uint32_t kTopic = DDS_SUBMODULE_MASK_TOPIC;
  constexpr uint32_t kReader = DDS_SUBMODULE_MASK_SUBSCRIPTION;
  constexpr uint32_t kWriter = DDS_SUBMODULE_MASK_PUBLICATION;
// Builds the braced list of a record's three functions, its name as text, its submodule and its
// size from the type name alone, so the functions and the expected name cannot drift apart.
#define OPS(R, SUBMODULE) {&R##_initialize, &R##_finalize, &R##_copy, #R, SUBMODULE, sizeof(R)}
  // The lambda gives the record a value that differs from a zero count. The ones below do the same
  // for their own type, mostly on a late field or a handle, where a copy that stops early would
  // show.
  checkValueOperations<DDS_InconsistentTopicStatus>(OPS(DDS_InconsistentTopicStatus, kTopic),
                                                    [](DDS_InconsistentTopicStatus &r) { r.total_count_change = 2; });
  checkValueOperations<DDS_SampleRejectedStatus>(OPS(DDS_SampleRejectedStatus, kReader),
                                                 [](DDS_SampleRejectedStatus &r) {
                                                   r.last_reason = DDS_REJECTED_BY_SAMPLES_LIMIT;
                                                   r.last_instance_handle = distinctHandle(1);
                                                 });
  checkValueOperations<DDS_SampleLostStatus>(OPS(DDS_SampleLostStatus, kReader),
                                             [](DDS_SampleLostStatus &r) { r.last_reason = DDS_LOST_BY_INDEX_MANAGER; });
  checkValueOperations<DDS_RequestedDeadlineMissedStatus>(
      OPS(DDS_RequestedDeadlineMissedStatus, kReader),
      [](DDS_RequestedDeadlineMissedStatus &r) { r.last_instance_handle = distinctHandle(2); });
  checkValueOperations<DDS_LivelinessChangedStatus>(OPS(DDS_LivelinessChangedStatus, kReader),
                                                    [](DDS_LivelinessChangedStatus &r) {
                                                      r.not_alive_count_change = -3;
                                                      r.last_publication_handle = distinctHandle(3);
                                                    });
  checkValueOperations<DDS_SubscriptionMatchedStatus>(OPS(DDS_SubscriptionMatchedStatus, kReader),
                                                      [](DDS_SubscriptionMatchedStatus &r) {
                                                        r.current_count_peak = 4;
                                                        r.last_publication_handle = distinctHandle(4);
                                                      });
  checkValueOperations<DDS_LivelinessLostStatus>(OPS(DDS_LivelinessLostStatus, kWriter),
                                                 [](DDS_LivelinessLostStatus &r) { r.total_count = 5; });
  checkValueOperations<DDS_OfferedDeadlineMissedStatus>(
      OPS(DDS_OfferedDeadlineMissedStatus, kWriter),
      [](DDS_OfferedDeadlineMissedStatus &r) { r.last_instance_handle = distinctHandle(6); });
  checkValueOperations<DDS_PublicationMatchedStatus>(OPS(DDS_PublicationMatchedStatus, kWriter),
                                                     [](DDS_PublicationMatchedStatus &r) {
                                                       r.current_count_change = -7;
                                                       r.last_subscription_handle = distinctHandle(7);
                                                     });
  // Despite the reader in its name, this status goes with the writer mask, as does the accepted
  // service request below.
  checkValueOperations<DDS_ReliableReaderActivityChangedStatus>(
      OPS(DDS_ReliableReaderActivityChangedStatus, kWriter), [](DDS_ReliableReaderActivityChangedStatus &r) {
        r.inactive_count = 8;
        r.last_instance_handle = distinctHandle(8);
      });
  checkValueOperations<DDS_ReliableWriterCacheChangedStatus>(
      OPS(DDS_ReliableWriterCacheChangedStatus, kWriter), [](DDS_ReliableWriterCacheChangedStatus &r) {
        r.high_watermark_reliable_writer_cache.total_count = 9;
        r.unacknowledged_sample_count_peak = 10;
      });
  checkValueOperations<DDS_ServiceRequestAcceptedStatus>(OPS(DDS_ServiceRequestAcceptedStatus, kWriter),
                                                         [](DDS_ServiceRequestAcceptedStatus &r) {
                                                           r.service_id = 1;
                                                           r.last_request_handle = distinctHandle(11);
                                                         });
#undef OPS
}

TEST(StatusValues, InitializedHandlesAreNil) {
  DDS_SampleRejectedStatus s;
  // Handle and count are given other values first, so the checks can pass only if initialize
  // resets them.
  s.last_instance_handle = distinctHandle(12);
  s.total_count = 3;
  ASSERT_EQ(DDS_SampleRejectedStatus_initialize(&s), DDS_RETCODE_OK);
  EXPECT_TRUE(sameHandle(s.last_instance_handle, DDS_HANDLE_NIL));
  // A nil handle still has a length of 16, so a length check alone cannot tell it from a real one.
  EXPECT_EQ(s.last_instance_handle.length, 16u);
  EXPECT_EQ(s.total_count, 0);

  DDS_ServiceRequestAcceptedStatus r;
  // The service id gets the same treatment as the count above: 4 must be reset to 0, with the
  // request handle becoming nil.
  r.service_id = 4;
  ASSERT_EQ(DDS_ServiceRequestAcceptedStatus_initialize(&r), DDS_RETCODE_OK);
  EXPECT_EQ(r.service_id, 0);
  EXPECT_TRUE(sameHandle(r.last_request_handle, DDS_HANDLE_NIL));
}

}  // namespace
