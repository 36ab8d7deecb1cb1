// The announcer's destination list on a plug-in record whose announcer is a stand-in endpoint of a
// recording service: what a peer, a discovered participant and their removal do to the list, when
// the announcer is handed its property (and what list and domain broadcast locator it then sees),
// the detector's limits for an unlimited maximum, and the list's ceiling against a peer that
// announces a thousand participants.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "containers/database.h"
#include "containers/worker.h"
#include "discovery/spdp/spdp_announcements.h"
#include "discovery/spdp/spdp_plugin.h"
#include "discovery/tests/fixtures/discovery_fixture.h"
#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/test_locators.h"

namespace {

using korvane::test::udpv4Locator;

QEXNetioLocator udp(uint32_t port, uint8_t last = 1) { return udpv4Locator(127, 0, 0, last, port); }
QEXNetioLocator multicast(uint32_t port) { return udpv4Locator(239, 255, 0, 1, port); }

// One hand-over of the announcer's property, as the announcer's service saw it.
struct HandOver {
  std::vector<uint32_t> ports;  // of the destination list, in list order
  uint32_t domainBroadcastPort = 0;
  int32_t domainBroadcastKind = 0;
};

// A service whose only filled slot is the property change of a local endpoint; it records each
// hand-over.
struct RecordingService {
  PRESService ops{};  // first: the endpoint's service pointer is the record's address
  std::vector<HandOver> handOvers;
  int answer = 1;
  RecordingService() {
    ops.setLocalEndpointProperty = [](PRESService *s, int *, PRESLocalEndpoint *, const void *p, REDAWorker *) {
      auto *me = reinterpret_cast<RecordingService *>(s);
      const auto *property = static_cast<const PRESPsWriterProperty *>(p);
      HandOver h;
      EXPECT_NE(property->anonDestinationList, nullptr) << "the list rides with the property";
      if (property->anonDestinationList != nullptr) {
        for (REDAInlineListNode *n = REDAInlineList_getFirst(&property->anonDestinationList->list); n != nullptr;
             n = n->next) {
          h.ports.push_back(reinterpret_cast<QEXNetioLocatorInlineList *>(n)->locator.port);
        }
      }
      h.domainBroadcastPort = property->anonDomainBroadcastLocator.port;
      h.domainBroadcastKind = property->anonDomainBroadcastLocator.kind;
      me->handOvers.push_back(h);
      return me->answer;
    };
  }
};

class SpdpDestinationsTest : public korvane::test::ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    writerGroupEa_ = REDADatabase_createExclusiveArea(database_, 40, worker_);
    ASSERT_NE(writerGroupEa_, nullptr);
    me_ = std::make_unique<DISCSimpleParticipantDiscoveryPlugin>();
    std::memset(static_cast<void *>(me_.get()), 0, sizeof *me_);
    DISCSimpleParticipantDiscoveryPluginProperty_initialize(&me_->property);
    me_->property.guidPrefix = {0x0A, 0x0B, 0x0C};
    me_->acceptUnknownPeers = 1;
    me_->property.sendAnnouncementOnDiscovery = 0;  // the stand-in announcer sends nothing
    me_->writerGroupEA = writerGroupEa_;
    me_->participantGuid = {{0x0A, 0x0B, 0x0C}, DISC_SPDP_PARTICIPANT_OBJECT_ID};
    PRESPsWriterProperty_initialize(&me_->announcerProperty);
    ASSERT_EQ(1, QEXNetioDestinationList_init(&me_->destinations, writerGroupEa_));
    announcer_.service = &service_.ops;
    me_->announcer = reinterpret_cast<PRESPsWriter *>(&announcer_);
  }
  void TearDown() override {
    if (me_ != nullptr) QEXNetioDestinationList_finalize(&me_->destinations);
    if (writerGroupEa_ != nullptr) REDADatabase_destroyExclusiveArea(database_, writerGroupEa_, worker_);
    ParticipantRecordTest::TearDown();
  }

  int assertPeers(std::initializer_list<QEXNetioLocator> peers) {
    std::vector<QEXNetioLocator> v(peers);
    return DISCSimpleParticipantDiscoveryPlugin_assertDestinations(me_.get(), v.data(), static_cast<int32_t>(v.size()),
                                                                   worker_);
  }
  int removePeers(std::initializer_list<QEXNetioLocator> peers) {
    std::vector<QEXNetioLocator> v(peers);
    return DISCSimpleParticipantDiscoveryPlugin_removeDestinations(me_.get(), v.data(), static_cast<int32_t>(v.size()),
                                                                   worker_);
  }
  int32_t refCountOf(const QEXNetioLocator &l) {
    QEXNetioDestinationListNode *n = QEXNetioDestinationList_find(&me_->destinations, &l);
    return n != nullptr ? n->refCount : 0;
  }
  int32_t size() const { return me_->destinations.list._size; }

  // A discovered participant with one unicast metatraffic locator (and a multicast one when given).
  static PRESParticipantParameter participantWith(const QEXNetioLocator &unicast,
                                                  const QEXNetioLocator *multicastLocator = nullptr) {
    PRESParticipantParameter p{};
    p.metatrafficUnicastLocators.count = 1;
    p.metatrafficUnicastLocators.locators[0] = unicast;
    if (multicastLocator != nullptr) {
      p.metatrafficMulticastLocators.count = 1;
      p.metatrafficMulticastLocators.locators[0] = *multicastLocator;
    }
    return p;
  }
  void discovered(uint32_t host, const PRESParticipantParameter &p) {
    const MIGRtpsGuid guid{{host, 2, 3}, DISC_SPDP_PARTICIPANT_OBJECT_ID};
    DISCSimpleParticipantDiscoveryPlugin_remoteParticipantDiscovered(me_.get(), &guid, &p, worker_);
  }
  void removed(uint32_t host, const PRESParticipantParameter &p) {
    const MIGRtpsGuid guid{{host, 2, 3}, DISC_SPDP_PARTICIPANT_OBJECT_ID};
    DISCSimpleParticipantDiscoveryPlugin_removeRemoteParticipantLocators(
        me_.get(), &guid, &p.metatrafficMulticastLocators, &p.metatrafficUnicastLocators, worker_);
  }

  disctest::LogCapture discLog_;
  REDAExclusiveArea *writerGroupEa_ = nullptr;
  RecordingService service_;
  PRESLocalEndpoint announcer_{};
  std::unique_ptr<DISCSimpleParticipantDiscoveryPlugin> me_;
};

// A new peer is handed to the announcer with the whole list; the same peer again only gains a
// reference and hands nothing over; removal drops it whatever its count and hands the list over.
TEST_F(SpdpDestinationsTest, APeerAlreadyPresentGainsAReferenceAndHandsNothingOver) {
  ASSERT_EQ(1, assertPeers({udp(7410)})) << discLog_.text();
  ASSERT_EQ(1u, service_.handOvers.size());
  EXPECT_EQ(std::vector<uint32_t>{7410}, service_.handOvers[0].ports);
  EXPECT_EQ(nullptr, me_->announcerProperty.anonDestinationList) << "the list rides only during the hand-over";

  ASSERT_EQ(1, assertPeers({udp(7410)}));
  EXPECT_EQ(1u, service_.handOvers.size()) << "nothing new, nothing handed over";
  EXPECT_EQ(2, refCountOf(udp(7410)));

  ASSERT_EQ(1, assertPeers({udp(7410), udp(7412)}));
  ASSERT_EQ(2u, service_.handOvers.size());
  EXPECT_EQ(2u, service_.handOvers[1].ports.size());

  ASSERT_EQ(1, removePeers({udp(7410)}));
  EXPECT_EQ(0, refCountOf(udp(7410))) << "a removed peer goes whatever its count";
  ASSERT_EQ(3u, service_.handOvers.size());
  EXPECT_EQ(std::vector<uint32_t>{7412}, service_.handOvers[2].ports);

  ASSERT_EQ(1, removePeers({udp(7499)}));
  EXPECT_EQ(4u, service_.handOvers.size()) << "removal hands the list over even when nothing left it";
}

// Once the plug-in is enabled a new peer is re-announced to; a peer already present is not: no
// hand-over, no repeat.
TEST_F(SpdpDestinationsTest, AnEnabledPluginRepeatsNothingForAPeerAlreadyPresent) {
  ASSERT_EQ(1, assertPeers({udp(7410)}));
  me_->enabled.store(1);
  ASSERT_EQ(1, assertPeers({udp(7410)}));
  EXPECT_EQ(1u, service_.handOvers.size());
  EXPECT_FALSE(discLog_.contains("re-announcing participant self")) << discLog_.text();
  me_->enabled.store(0);
}

// A refused hand-over fails the call; the list change stays.
TEST_F(SpdpDestinationsTest, ARefusedHandOverFailsTheCallAndKeepsTheList) {
  service_.answer = 0;
  EXPECT_EQ(0, assertPeers({udp(7410)}));
  EXPECT_TRUE(discLog_.contains("!set writer property"));
  EXPECT_EQ(1, refCountOf(udp(7410)));
}

// The domain broadcast destination rides in the property copy and stays there for later
// hand-overs; the list does not hold it.
TEST_F(SpdpDestinationsTest, TheDomainBroadcastDestinationStaysWithTheProperty) {
  const QEXNetioLocator broadcast = multicast(7400);
  ASSERT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_assertDomainBroadcastDestination(me_.get(), &broadcast, worker_));
  ASSERT_EQ(1u, service_.handOvers.size());
  EXPECT_EQ(7400u, service_.handOvers[0].domainBroadcastPort);
  EXPECT_EQ(0, size());
  ASSERT_EQ(1, assertPeers({udp(7410)}));
  EXPECT_EQ(7400u, service_.handOvers.back().domainBroadcastPort);
  EXPECT_EQ(1, service_.handOvers.back().domainBroadcastKind);
}

// Discovered participants' locators are counted: one contributed by a peer and a participant
// leaves only when both are gone (the peer's forced removal takes it at once).
TEST_F(SpdpDestinationsTest, DiscoveredLocatorsAreReferenceCounted) {
  const PRESParticipantParameter p = participantWith(udp(7420));
  discovered(1, p);
  EXPECT_EQ(1, refCountOf(udp(7420)));
  EXPECT_TRUE(discLog_.contains("adding peer participant: host=0x00000001"));
  ASSERT_EQ(1u, service_.handOvers.size());
  discovered(2, p);
  EXPECT_EQ(2, refCountOf(udp(7420)));
  EXPECT_EQ(1u, service_.handOvers.size());
  removed(1, p);
  EXPECT_EQ(1, refCountOf(udp(7420)));
  EXPECT_EQ(1u, service_.handOvers.size()) << "nothing left the list";
  removed(2, p);
  EXPECT_EQ(0, refCountOf(udp(7420)));
  EXPECT_EQ(2u, service_.handOvers.size());
  EXPECT_EQ(0, DISCSimpleParticipantDiscoveryPlugin_inDestinationList(&me_->destinations, &p, worker_));
}

// Without unknown peers accepted, discovery leaves the list alone.
TEST_F(SpdpDestinationsTest, WithoutUnknownPeersDiscoveryLeavesTheListAlone) {
  me_->acceptUnknownPeers = 0;
  me_->property.sendAnnouncementOnDiscovery = 0;
  const PRESParticipantParameter p = participantWith(udp(7420));
  discovered(1, p);
  EXPECT_EQ(0, size());
  ASSERT_EQ(1, assertPeers({udp(7420)}));
  removed(1, p);
  EXPECT_EQ(1, refCountOf(udp(7420)));
}

// With multicast destinations, a participant's multicast locator stands for its unicast locator
// of the same kind; the look-up finds it by either list.
TEST_F(SpdpDestinationsTest, MulticastDestinationsReplaceUnicastOfTheSameKind) {
  me_->useMulticastDestinations = 1;
  me_->property.sendAnnouncementOnDiscovery = 0;
  const QEXNetioLocator group = multicast(7400);
  const PRESParticipantParameter p = participantWith(udp(7420), &group);
  discovered(1, p);
  EXPECT_EQ(1, refCountOf(group));
  EXPECT_EQ(0, refCountOf(udp(7420)));
  EXPECT_EQ(1, DISCSimpleParticipantDiscoveryPlugin_inDestinationList(&me_->destinations, &p, worker_));
  removed(1, p);
  EXPECT_EQ(0, size());
}

// A multicast list whose count exceeds its rooms is read only within them: nothing beyond its
// four locators becomes a destination, nor is looked up.
TEST_F(SpdpDestinationsTest, AMulticastCountBeyondItsRoomsIsReadWithinThem) {
  me_->useMulticastDestinations = 1;
  PRESParticipantParameter p{};
  p.metatrafficMulticastLocators.count = 8;
  for (uint32_t i = 0; i < 4; ++i) p.metatrafficMulticastLocators.locators[i] = multicast(7400 + i);
  p.defaultUnicastLocators.count = 16;  // what lies behind the multicast list
  for (uint32_t i = 0; i < 16; ++i) p.defaultUnicastLocators.locators[i] = udp(9000 + i);
  discovered(1, p);
  EXPECT_EQ(4, size());
  removed(1, p);
  EXPECT_EQ(0, size());
}

// A peer announcing a thousand participants, each with its own locator, fills the list to its
// ceiling and no further; each refused locator is logged, and peers already present still count.
TEST_F(SpdpDestinationsTest, AThousandAnnouncedParticipantsStopAtTheListsCeiling) {
  me_->property.sendAnnouncementOnDiscovery = 0;
  me_->property.maxDestinations = 64;
  for (uint32_t i = 0; i < 1000; ++i) discovered(i + 1, participantWith(udp(10000 + i, static_cast<uint8_t>(i))));
  EXPECT_EQ(64, size());
  EXPECT_EQ(1000 - 64, discLog_.count("destination list full (64 locators)"));
  discovered(5000, participantWith(udp(10000, 0)));
  EXPECT_EQ(2, refCountOf(udp(10000, 0))) << "a locator already present is not refused";
  EXPECT_EQ(0, assertPeers({udp(7410)})) << "a peer beyond the ceiling is refused";
  EXPECT_EQ(64, size());
}

TEST_F(SpdpDestinationsTest, TheDefaultCeilingIsFiniteAndMinusOneLiftsIt) {
  DISCSimpleParticipantDiscoveryPluginProperty p;
  DISCSimpleParticipantDiscoveryPluginProperty_initialize(&p);
  EXPECT_EQ(DISC_SPDP_DESTINATION_MAX_DEFAULT, p.maxDestinations);
  EXPECT_GT(p.maxDestinations, 0);
  me_->property.sendAnnouncementOnDiscovery = 0;
  me_->property.maxDestinations = -1;
  for (uint32_t i = 0; i < 600; ++i) discovered(i + 1, participantWith(udp(10000 + i, static_cast<uint8_t>(i))));
  EXPECT_EQ(600, size());
}

// "Twice the maximum remote participants" of the detector's limits: only a positive maximum that
// does not overflow doubles; anything else is unlimited.
TEST(SpdpDetectorLimits, TwiceTheMaximumIsUnlimitedUnlessPositiveAndInRange) {
  const struct {
    int32_t maximum, twice;
  } cases[] = {{-1, -1},
               {0, -1},
               {1, 2},
               {16, 32},
               {0x3FFFFFFF, 0x7FFFFFFE},
               {0x40000000, -1},
               {std::numeric_limits<int32_t>::max(), -1},
               {std::numeric_limits<int32_t>::min(), -1}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.twice, DISCSimpleParticipantDiscoveryPlugin_twiceRemoteParticipantLimit(c.maximum)) << c.maximum;
  }
}

}  // namespace
