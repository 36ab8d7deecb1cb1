// The reservation of participant indices over two real participants on one host: the automatic
// index is the first whose entry ports are free, a given index in use fails after one try and
// leaves none of the entry ports it took, and mask 0 reserves one metatraffic unicast entry port
// only.
#include <gtest/gtest.h>

#include <deque>

#include "api/domain/participant_index.h"
#include "api/domain/participant_modules.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_discovery_qos.h"
#include "korvane/dds_transport_qos.h"
#include "presentation/participant/participant_core.h"
#include "protocol/facade.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "testsupport/test_ports.h"

namespace korvane::test {
namespace {

// Reserves and releases real ports through records that recordOn() fills by hand on the two
// participants of the pair, without a DDS participant around them. A test passes an index, -1 for
// an automatic one, and then compares the index written back, the locators and entry ports in the
// record, and the log. The records stay in records_ so that TearDown() can give back their ports.
// That must come before the pair's own teardown, because the records refer to its participants and
// use its worker.
class ParticipantIndexReservationTest : public ParticipantPairTest {
 protected:
  void SetUp() override {
    ParticipantPairTest::SetUp();
    // A fatal failure in the base SetUp() returns only from that function, so it has to be asked
    // for here before the pair is used.
    if (HasFatalFailure()) return;
    const uint32_t block = claimTestPorts(30000, 256, 16);
    ASSERT_NE(block, 0u);
    // The unicast ports of index i are base + 10 + 2i and base + 11 + 2i: inside the block.
    portBase_ = static_cast<DDS_Long>(block) - 10;
  }
  void TearDown() override {
    for (Record &r : records_) {
      // Runs for every record, including those whose reservation failed. The release comes first
      // and the wait after it, since the wait is for entry ports already released; only then is
      // the discovery policy of the record finalized.
      DDS_DomainParticipantPresentation_release_participant_index_entryports(&r.record, worker_);
      EXPECT_EQ(DDS_DomainParticipantPresentation_wait_for_released_entryports(&r.record, nullptr, worker_),
                DDS_RETCODE_OK);
      DDS_DiscoveryQosPolicy_finalize(&r.record._cachedDiscovery);
    }
    ParticipantPairTest::TearDown();
  }

  struct Record {
    DDS_DomainParticipantPresentation record{};
  };
  DDS_DomainParticipantPresentation *recordOn(PairParticipant *side, DDS_Long mask = 0x7) {
    // The deque is what lets this method return a pointer into records_: adding at its end does
    // not move the elements already there. A vector could move them and leave the pointer of an
    // earlier call dangling.
    records_.emplace_back();
    DDS_DomainParticipantPresentation &r = records_.back().record;
    r._presentationParticipant = side->participant;
    r._configurator = side->base->registry;
    r._domainId = 0;
    // The domain is 0, so the gain of 250 adds nothing to the ports. With the participant gain of
    // 2 and the unicast offsets 10 and 11, index 3 gives portBase_ + 16 and portBase_ + 17.
    r._cachedWellKnownPorts = DDS_RtpsWellKnownPorts_t{portBase_, 250, 2, 0, 10, 1, 11};
    r._cachedReservedPortMask = mask;
    r._maxAnnouncedLocatorListSize = 16;
    // Both multicast entry ports are marked as invalid explicitly and not left to the zeroed
    // record. The tests read this validity to tell whether a multicast entry port is held.
    DDS_DomainParticipantPresentation_invalidate_entryport(&r._metatrafficMulticastEntryport);
    DDS_DomainParticipantPresentation_invalidate_entryport(&r._usertrafficMulticastEntryport);
    DDS_DiscoveryQosPolicy_initialize(&r._cachedDiscovery);
    // Loopback unicast only: no multicast receive address.
    EXPECT_TRUE(DDS_StringSeq_set_length(&r._cachedDiscovery.multicast_receive_addresses, 0));
    return &r;
  }
  // The entry ports the side's receiver still serves.
  int entryportsOf(PairParticipant *side) {
    // Asks the receiver itself and not the record, so an entry port that the record has forgotten
    // but the receiver still serves is counted.
    return QEXNetioReceiver_getEntryportCount(PRESParticipant_getFacade(side->participant)->receiver, worker_);
  }
  // An empty list gives 0, which equals none of the expected ports, so a missing locator fails the
  // comparison instead of reading past the list.
  static uint32_t firstPort(const PRESLocatorQosPolicy &list) { return list.count > 0 ? list.locators[0].port : 0; }

  DDS_Long portBase_ = 0;
  std::deque<Record> records_;
};

TEST_F(ParticipantIndexReservationTest, AutomaticIndicesTakeTheFirstFreePorts) {
  ApiLogCapture log;
  DDS_DomainParticipantPresentation *first = recordOn(&a_);
  // A negative index asks for the automatic choice, and the call writes the chosen index back into
  // the same variable.
  DDS_Long index = -1;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(first, &index, worker_),
            DDS_RETCODE_OK)
      << log.text();
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(DDS_DomainParticipantPresentation_are_entryports_reserved(first));
  // For index 0 the ports are the bare offsets: 10 for metatraffic and 11 for user traffic.
  EXPECT_EQ(firstPort(first->_cachedMetatrafficUnicastLocator), static_cast<uint32_t>(portBase_ + 10));
  EXPECT_EQ(firstPort(first->_cachedDefaultUnicastLocator), static_cast<uint32_t>(portBase_ + 11));
  EXPECT_GT(first->_metatrafficUnicastEntryports.count, 0);
  EXPECT_GT(first->_usertrafficUnicastEntryports.count, 0);
  EXPECT_TRUE(log.contains("Domain 0:USING PARTICIPANT INDEX=0")) << log.text();

  // The other participant finds index 0 taken and gets 1.
  log.clear();
  DDS_DomainParticipantPresentation *second = recordOn(&b_);
  // Set back to -1 because the variable now holds the first result. Left at 0 it would be a given
  // index, and the call would fail instead of going on to the next one.
  index = -1;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(second, &index, worker_),
            DDS_RETCODE_OK)
      << log.text();
  EXPECT_EQ(index, 1);
  // Index 1 moves both ports by the participant gain: 10 + 2 = 12 and 11 + 2 = 13.
  EXPECT_EQ(firstPort(second->_cachedMetatrafficUnicastLocator), static_cast<uint32_t>(portBase_ + 12));
  EXPECT_EQ(firstPort(second->_cachedDefaultUnicastLocator), static_cast<uint32_t>(portBase_ + 13));
  EXPECT_TRUE(log.contains("Domain 0:Trying to reserve participant index=0...")) << log.text();
  EXPECT_TRUE(log.contains("Domain 0:USING PARTICIPANT INDEX=1")) << log.text();
}

TEST_F(ParticipantIndexReservationTest, GivenIndexInUseFailsAfterOneTry) {
  DDS_Long index = -1;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(recordOn(&a_), &index, worker_),
            DDS_RETCODE_OK);
  ASSERT_EQ(index, 0);
  ApiLogCapture log;
  DDS_DomainParticipantPresentation *taken = recordOn(&b_);
  // The same number that the automatic search would have started with is now a given index, and
  // that alone turns the move to the next index into a failure.
  index = 0;
  EXPECT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(taken, &index, worker_),
            DDS_RETCODE_ERROR);
  EXPECT_EQ(index, 0);
  // One attempt in the log shows that the call did not search on. The index also stays 0, so the
  // caller can tell which one was refused.
  EXPECT_EQ(log.count("Trying to reserve participant index="), 1) << log.text();
  EXPECT_TRUE(log.contains("!enable reserve participant index")) << log.text();
  EXPECT_FALSE(DDS_DomainParticipantPresentation_are_entryports_reserved(taken));
  // A failed candidate leaves no unicast entry port of its own.
  EXPECT_EQ(taken->_metatrafficUnicastEntryports.count, 0);
  EXPECT_EQ(taken->_usertrafficUnicastEntryports.count, 0);
  // Another given index is free.
  index = 3;
  // The failed record is used again as it is, so the failure must leave it fit for another
  // reservation. Index 3 gives 10 + 2 * 3 = 16.
  EXPECT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(taken, &index, worker_),
            DDS_RETCODE_OK);
  EXPECT_EQ(firstPort(taken->_cachedMetatrafficUnicastLocator), static_cast<uint32_t>(portBase_ + 16));
}

TEST_F(ParticipantIndexReservationTest, AFailedReservationReleasesTheMulticastEntryportsItTook) {
  DDS_Long index = -1;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(recordOn(&a_), &index, worker_),
            DDS_RETCODE_OK);
  ASSERT_EQ(index, 0);
  // The count is taken before the failing call and serves as the baseline for both later
  // comparisons: equal after the failure, higher by 4 after the success.
  const int before = entryportsOf(&b_);
  ASSERT_GE(before, 0);
  ApiLogCapture log;
  // Both multicast entry ports are taken first; the given index's unicast ports are in use.
  DDS_DomainParticipantPresentation *taken =
      recordOn(&b_, DDS_RTPS_RESERVED_PORT_MASK_DEFAULT | DDS_RTPS_RESERVED_PORT_USER_MULTICAST);
  char group[] = "239.255.0.1";
  char *const addresses[] = {group};
  // recordOn() leaves the multicast receive addresses empty. One address is put in here so that
  // the call has multicast entry ports to take before it comes to the unicast ports in use.
  ASSERT_TRUE(DDS_StringSeq_from_array(&taken->_cachedDiscovery.multicast_receive_addresses, addresses, 1));
  index = 0;
  EXPECT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(taken, &index, worker_),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("!enable reserve participant index")) << log.text();
  EXPECT_FALSE(DDS_DomainParticipantPresentation_is_entryport_valid(&taken->_metatrafficMulticastEntryport));
  EXPECT_FALSE(DDS_DomainParticipantPresentation_is_entryport_valid(&taken->_usertrafficMulticastEntryport));
  // Invalid fields in the record are not proof enough, as they could be cleared while the receiver
  // keeps the ports. The receiver's count has to come back to its old value as well.
  EXPECT_EQ(entryportsOf(&b_), before) << "the multicast entry ports stay bound";
  // The same record can reserve a free index, multicast included, afterwards.
  index = 3;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(taken, &index, worker_),
            DDS_RETCODE_OK)
      << log.text();
  EXPECT_TRUE(DDS_DomainParticipantPresentation_is_entryport_valid(&taken->_metatrafficMulticastEntryport));
  EXPECT_TRUE(DDS_DomainParticipantPresentation_is_entryport_valid(&taken->_usertrafficMulticastEntryport));
  // The four are one multicast and one unicast entry port each for metatraffic and for user
  // traffic.
  EXPECT_EQ(entryportsOf(&b_), before + 4);
}

TEST_F(ParticipantIndexReservationTest, GainsBelowOneFailBeforeAnyLocator) {
  ApiLogCapture log;
  DDS_DomainParticipantPresentation *r = recordOn(&a_);
  // A gain of 0 would give all domains the same ports, so the settings are refused as inconsistent
  // before an index is tried. The missing attempt in the log shows that order.
  r->_cachedWellKnownPorts.domain_id_gain = 0;
  DDS_Long index = -1;
  EXPECT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(r, &index, worker_),
            DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("inconsistent QoS policy: wire_protocol.rtps_well_known_ports must have gains > 0"));
  EXPECT_FALSE(log.contains("Trying to reserve"));
}

TEST_F(ParticipantIndexReservationTest, MaskZeroReservesOneMetatrafficUnicastEntryport) {
  // With no port kind reserved by the mask, an automatic index still needs something to prove it
  // is free, and the single metatraffic unicast entry port does that.
  DDS_DomainParticipantPresentation *r = recordOn(&a_, 0);
  DDS_Long index = -1;
  ASSERT_EQ(DDS_DomainParticipantPresentation_reserve_participant_index_entryports(r, &index, worker_),
            DDS_RETCODE_OK);
  EXPECT_EQ(index, 0);
  // The count is exactly 1 here, where the test with the default mask asks only for more than 0.
  // The user traffic list must stay empty.
  EXPECT_EQ(r->_metatrafficUnicastEntryports.count, 1);
  EXPECT_EQ(r->_usertrafficUnicastEntryports.count, 0);
  EXPECT_FALSE(DDS_DomainParticipantPresentation_is_entryport_valid(&r->_metatrafficMulticastEntryport));
  EXPECT_FALSE(DDS_DomainParticipantPresentation_is_entryport_valid(&r->_usertrafficMulticastEntryport));
}

}  // namespace
}  // namespace korvane::test
