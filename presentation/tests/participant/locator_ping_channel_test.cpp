// The locator ping channel's destinations and remote participants, its expiry check with the
// reports it sends, and its events: a channel on a participant with its locator-participant table,
// a facade whose clock is the test's and whose event generator records the posts.
#include "presentation/participant/locator_ping_channel.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/heap.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/remote/participant_remote_tables.h"
#include "presentation/service/remote/remote_endpoint_property.h"
#include "presentation/service/remote/remote_endpoint_removal.h"
#include "presentation/tests/participant_harness.h"
#include "presentation/tests/service/service_entity_fixture.h"
#include "presentation/tests/test_locators.h"
#include "protocol/facade.h"

namespace {

using korvane::test::RecordingGenerator;
using korvane::test::udpv4Locator;

QEXNetioLocator port(uint32_t p) { return udpv4Locator(127, 0, 0, 1, p); }

template <typename List>
void setList(List *list, std::vector<QEXNetioLocator> locators) {
  list->count = static_cast<int32_t>(locators.size());
  for (size_t i = 0; i < locators.size(); ++i) list->locators[i] = locators[i];
}

class LocatorPingChannelTest : public korvane::test::ParticipantRecordTest {
 protected:
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    ASSERT_EQ(PRESParticipant_createLocatorRemoteParticipantTable(me_.get(), worker_), 1);
    facade_.internalClock = &clock_.base;
    events_ = std::make_unique<RecordingGenerator>(&facade_);
    ea_ = REDAWorkerFactory_createExclusiveArea(factory_, 60);
    channel_.participant = me_.get();
    channel_.participantGuid = me_->_parent.guid;
    channel_.facade = &facade_;
    channel_.writerGroupEA = ea_;
    channel_.property.assertPeriod = {1, 0};
    channel_.property.changeDetectionPeriod = {1, 0};
    for (PRESLocatorPingEventListener *l :
         {&channel_.pingListener, &channel_.checkListener, &channel_.updateListener}) {
      l->channel = &channel_;
    }
    channel_.pingListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onPingRemoteLocatorsEvent;
    channel_.checkListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onCheckLocalLocatorsEvent;
    channel_.updateListener.base.onEvent = &PRESLocatorPingEventGeneratorListener_onUpdateWriteDestinationsEvent;
    ASSERT_EQ(QEXNetioDestinationList_init(&channel_.destinations, ea_), 1);
    // The local participant's own locators, which a new remote participant's records start from.
    PRESParticipantParameter &own = me_->_property.parameter;
    setList(&own.metatrafficUnicastLocators, {port(7410)});
    setList(&own.defaultUnicastLocators, {port(7411), port(7410)});
    setList(&own.metatrafficMulticastLocators, {udpv4Locator(239, 255, 0, 1, 7400)});
  }
  void TearDown() override {
    QEXNetioDestinationList_finalize(&channel_.destinations);
    REDAWorkerFactory_destroyExclusiveArea(factory_, ea_);
    events_.reset();
    ParticipantRecordTest::TearDown();
  }

  int32_t references(const QEXNetioLocator &l) {
    const QEXNetioDestinationListNode *node = QEXNetioDestinationList_find(&channel_.destinations, &l);
    return node != nullptr ? node->refCount : 0;
  }
  int destinationCount() {
    int n = 0;
    for (REDAInlineListNode *node = REDAInlineList_getFirst(&channel_.destinations.list); node != nullptr;
         node = node->next) {
      ++n;
    }
    return n;
  }
  PRESParticipantParameter remoteParticipant(std::vector<QEXNetioLocator> defaultUnicast) {
    PRESParticipantParameter p{};
    setList(&p.metatrafficUnicastLocators, {udpv4Locator(10, 0, 0, 2, 7410)});
    setList(&p.defaultUnicastLocators, defaultUnicast);
    p.locatorReachabilityLeaseDuration = {3, 0};
    p.vendorBuiltinEndpointMask = PRES_LOCATOR_PING_REMOTE_BUILTIN_ENDPOINT_BIT;
    return p;
  }
  // The table's records as (instance id, port, status, reported).
  std::vector<std::vector<uint32_t>> records() {
    std::vector<std::vector<uint32_t>> out;
    PRESLocatorParticipantTableIterator it{};
    EXPECT_EQ(PRESLocatorParticipantTable_getIterator(me_.get(), &it, worker_), 1);
    while (PRESLocatorParticipantTable_getNextLocatorPing(me_.get(), &it)) {
      out.push_back({it.key->instanceId, it.key->locator.port, static_cast<uint32_t>(it.readWriteArea->status),
                     static_cast<uint32_t>(it.readWriteArea->reported)});
    }
    PRESLocatorParticipantTable_returnIterator(me_.get(), &it);
    return out;
  }
  // The records a new remote participant starts with: one per locator of the local participant's
  // own lists, active and unreported (the channel's assertion of a participant seeds them so).
  void seedOwnLocators(const MIGRtpsGuidPrefix &remote, QEXNtpTime lease) {
    const PRESParticipantParameter &own = me_->_property.parameter;
    auto seed = [&](const auto &list) {
      ASSERT_EQ(1, PRESLocatorParticipantTable_assertLocatorList(me_.get(), &remote, list.locators, list.count, &lease,
                                                                 0, 1, worker_))
          << log_.text();
    };
    seed(own.metatrafficMulticastLocators);
    seed(own.metatrafficUnicastLocators);
    seed(own.defaultMulticastLocators);
    seed(own.defaultUnicastLocators);
    ASSERT_EQ(3u, records().size());
  }
  int32_t fire(PRESLocatorPingEventListener *listener, uint32_t epoch, QEXNtpTime *newTime) {
    QEXNtpTime newSnooze{};
    const QEXNtpTime now = clock_.now;
    const QEXNtpTime zero{0, 0};
    QEXEventGeneratorListenerStorage storage{};
    storage.field[0] = epoch;
    return listener->base.onEvent(&listener->base, newTime, &newSnooze, &now, &now, &zero, &storage, worker_);
  }

  COMMENDFacade facade_{};
  std::unique_ptr<RecordingGenerator> events_;
  REDAExclusiveArea *ea_ = nullptr;
  PRESLocatorPingChannel channel_{};
  const MIGRtpsGuidPrefix a_{0xA, 0xA, 0xA};
  const MIGRtpsGuidPrefix b_{0xB, 0xB, 0xB};
};

TEST_F(LocatorPingChannelTest, DestinationsAreCountedPerAnnouncementAndMovedByDifference) {
  const QEXNetioLocator A = port(1), B = port(2), C = port(3);
  PRESParticipantParameter first = remoteParticipant({A, B});
  ASSERT_EQ(PRESLocatorPingChannel_assertRemoteParticipantDestinations(&channel_, &first, nullptr, worker_), 1);
  // A second participant announcing B: one destination, two references.
  PRESParticipantParameter second = remoteParticipant({B});
  ASSERT_EQ(PRESLocatorPingChannel_assertRemoteParticipantDestinations(&channel_, &second, nullptr, worker_), 1);
  EXPECT_EQ(references(B), 2);
  EXPECT_EQ(references(udpv4Locator(10, 0, 0, 2, 7410)), 2);

  // {A, B} -> {B, C}: A goes, C comes, B keeps its references.
  PRESParticipantParameter moved = remoteParticipant({B, C});
  ASSERT_EQ(PRESLocatorPingChannel_assertRemoteParticipantDestinations(&channel_, &moved, &first, worker_), 1);
  EXPECT_EQ(references(A), 0);
  EXPECT_EQ(references(B), 2);
  EXPECT_EQ(references(C), 1);
  // {B} -> {B, A, C}: every locator the old list lacks is added, whatever precedes it.
  PRESParticipantParameter grown = remoteParticipant({B, A, C});
  ASSERT_EQ(PRESLocatorPingChannel_assertRemoteParticipantDestinations(&channel_, &grown, &second, worker_), 1);
  EXPECT_EQ(references(A), 1);
  EXPECT_EQ(references(C), 2);
  // Not enabled: no update event for any of it.
  EXPECT_TRUE(events_->posts.empty());

  // Removing both participants leaves nothing.
  const PRESMulticastLocatorQosPolicy none{};
  EXPECT_EQ(PRESLocatorPingChannel_removeRemoteParticipant(&channel_, &a_, &none, &moved.metatrafficUnicastLocators,
                                                           &none, &moved.defaultUnicastLocators, worker_),
            1);
  EXPECT_EQ(PRESLocatorPingChannel_removeRemoteParticipant(&channel_, &b_, &none, &grown.metatrafficUnicastLocators,
                                                           &none, &grown.defaultUnicastLocators, worker_),
            1);
  EXPECT_EQ(destinationCount(), 0);
  // Neither had table records: logged, and the removal still succeeds.
  EXPECT_TRUE(log_.contains("Failed to remove locator ping record")) << log_.text();
}

// 100 readers of one remote participant, half with their own unicast locator and half taking the
// participant's, all with a multicast locator, asserted, changed and removed as the service does:
// the participant's own references are what they were before.
TEST_F(LocatorPingChannelTest, EndpointsAssertedChangedAndRemovedLeaveTheParticipantsReferences) {
  PRESParticipantParameter participant = remoteParticipant({port(7411)});
  ASSERT_EQ(PRESLocatorPingChannel_assertRemoteParticipantDestinations(&channel_, &participant, nullptr, worker_), 1);
  const int startCount = destinationCount();
  for (uint32_t i = 0; i < 100; ++i) {
    const MIGRtpsGuid g{{0xA, 0xA, 0xA}, (i << 8) | 0x07};
    PRESPsRemoteReaderProperty p;
    PRESPsRemoteReaderProperty_initialize(&p);
    if (i % 2 == 0) setList(&p.parameter.unicastLocator, {port(9000 + i)});
    setList(&p.parameter.multicastLocator, {udpv4Locator(239, 255, 0, 2, 7401)});
    ASSERT_EQ(PRESLocatorPingChannel_assertRemoteEndpointDestinations(&channel_, &g, &p, nullptr, worker_), 1);
    PRESPsRemoteReaderProperty changed = p;
    if (i % 2 == 0) setList(&changed.parameter.unicastLocator, {port(9500 + i)});
    ASSERT_EQ(PRESLocatorPingChannel_assertRemoteEndpointDestinations(&channel_, &g, &changed, &p, worker_), 1);
    // The removal takes back the record's lists: derived ones are the participant's.
    PRESLocatorDerivableQosPolicy unicast{};
    unicast.isDerived = i % 2 == 0 ? 0 : 1;
    unicast.value = i % 2 == 0 ? changed.parameter.unicastLocator : participant.defaultUnicastLocators;
    PRESLocatorDerivableQosPolicy multicast{};
    PRESLocatorQosPolicy_copy(&multicast.value, &changed.parameter.multicastLocator);
    ASSERT_EQ(PRESPsService_removeEndpointPingDestinations(&channel_, &unicast, &multicast, worker_), 1);
  }
  EXPECT_EQ(destinationCount(), startCount);
  EXPECT_EQ(references(port(7411)), 1);
  EXPECT_EQ(references(udpv4Locator(239, 255, 0, 2, 7401)), 0);

  const MIGRtpsGuid notAnEndpoint{{0xA, 0xA, 0xA}, 0x1C1};
  PRESPsRemoteReaderProperty p;
  PRESPsRemoteReaderProperty_initialize(&p);
  EXPECT_EQ(PRESLocatorPingChannel_assertRemoteEndpointDestinations(&channel_, &notAnEndpoint, &p, nullptr, worker_),
            0);
  EXPECT_TRUE(log_.contains("!unexpected RWType")) << log_.text();
}

// A report that cannot be sent leaves the records unreported, so the next check sends it again;
// a record whose lease ran out turns inactive and is reported once more.
TEST_F(LocatorPingChannelTest, AFailedReportIsSentAgainAtTheNextCheck) {
  seedOwnLocators(a_, {3, 0});
  // No forwarder: every report fails.
  log_.clear();
  EXPECT_EQ(PRESLocatorPingChannel_checkLocalLocators(&channel_, worker_), 0);
  EXPECT_EQ(log_.count("Failed to transform locator reachability sample"), 1) << log_.text();
  for (const auto &row : records()) EXPECT_EQ(row[3], 0u) << "port " << row[1];
  EXPECT_EQ(PRESLocatorPingChannel_checkLocalLocators(&channel_, worker_), 0);
  EXPECT_EQ(log_.count("Failed to transform locator reachability sample"), 2) << log_.text();

  // After the lease every record is inactive, still unreported.
  clock_.now.sec += 3;
  EXPECT_EQ(PRESLocatorPingChannel_checkLocalLocators(&channel_, worker_), 0);
  for (const auto &row : records()) {
    EXPECT_EQ(row[2], static_cast<uint32_t>(PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE));
    EXPECT_EQ(row[3], 0u);
  }
}

TEST_F(LocatorPingChannelTest, EventsRunOnlyForTheirEpochAndDestinationChangesCoalesce) {
  channel_.enabled = 1;
  const QEXNetioLocator l = port(5);
  ASSERT_EQ(PRESLocatorPingChannel_addDestinations(&channel_, &l, 1, worker_), 1);
  ASSERT_EQ(PRESLocatorPingChannel_addDestinations(&channel_, &l, 1, worker_), 1);  // a reference only
  const QEXNetioLocator m = port(6);
  ASSERT_EQ(PRESLocatorPingChannel_addDestinations(&channel_, &m, 1, worker_), 1);
  ASSERT_EQ(events_->posts.size(), 2u) << "only changes of the set post an update";
  EXPECT_EQ(events_->posts[0].storage.field[0], 1u);
  EXPECT_EQ(events_->posts[1].storage.field[0], 2u);
  EXPECT_EQ(events_->posts[1].length, 0);

  // The first update event is stale (the second superseded it): nothing runs, nothing re-arms.
  QEXNtpTime newTime{};
  EXPECT_EQ(fire(&channel_.updateListener, 1, &newTime), 0);
  // A stale check event does nothing either; a current one re-arms one period on.
  channel_.eventEpoch = 5;
  EXPECT_EQ(fire(&channel_.checkListener, 4, &newTime), 0);
  EXPECT_EQ(fire(&channel_.checkListener, 5, &newTime), 1);
  EXPECT_EQ(newTime.sec, clock_.now.sec + 1);
  // Epochs compare across the wrap of the counter.
  channel_.eventEpoch = 0xFFFFFFFFu;
  EXPECT_EQ(fire(&channel_.checkListener, 0xFFFFFFFEu, &newTime), 0);
  channel_.property.changeDetectionPeriod = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
  EXPECT_EQ(fire(&channel_.checkListener, 0xFFFFFFFFu, &newTime), 1);
  EXPECT_EQ(newTime.sec, QEX_NTP_TIME_SEC_MAX);
  EXPECT_EQ(newTime.frac, QEX_NTP_TIME_FRAC_MAX);
}

// After shutdown the participant no longer hands remote participants or endpoints to the channel
// (delete frees it), and every event posted before does nothing.
TEST_F(LocatorPingChannelTest, ShutdownDetachesTheChannelAndRetiresItsEvents) {
  ASSERT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), &channel_), 1);
  channel_.enabled = 1;
  channel_.eventEpoch = 1;
  const QEXNetioLocator l = port(5);
  ASSERT_EQ(PRESLocatorPingChannel_addDestinations(&channel_, &l, 1, worker_), 1);
  ASSERT_EQ(events_->posts.size(), 1u);
  const uint32_t updateEpoch = events_->posts[0].storage.field[0];
  QEXNtpTime newTime{};
  ASSERT_EQ(fire(&channel_.checkListener, 1, &newTime), 1);

  ASSERT_EQ(PRESLocatorPingChannel_shutdown(&channel_, worker_), 1) << log_.text();
  EXPECT_EQ(me_->_locatorPingChannel.load(), nullptr);
  EXPECT_EQ(channel_.enabled, 0);
  EXPECT_EQ(fire(&channel_.checkListener, 1, &newTime), 0);
  EXPECT_EQ(fire(&channel_.updateListener, updateEpoch, &newTime), 0);
  // Destination changes after shutdown post nothing.
  ASSERT_EQ(PRESLocatorPingChannel_removeDestinations(&channel_, &l, 1, worker_), 1);
  EXPECT_EQ(events_->posts.size(), 1u);

  // A channel attached in its place is not detached by a second shutdown of this one.
  PRESLocatorPingChannel other{};
  ASSERT_EQ(PRESParticipant_setLocatorPingChannel(me_.get(), &other), 1);
  ASSERT_EQ(PRESLocatorPingChannel_shutdown(&channel_, worker_), 1);
  EXPECT_EQ(me_->_locatorPingChannel.load(), &other);
  me_->_locatorPingChannel.store(nullptr);
}

// Delete frees the channel with the destinations it still holds (the leak check sees the rest).
TEST_F(LocatorPingChannelTest, DeleteFreesWhatShutdownLeft) {
  PRESLocatorPingChannel *channel = nullptr;
  ASSERT_NE(QEXOsapiHeap_allocateStructure(&channel, "struct PRESLocatorPingChannel"), nullptr);
  new (channel) PRESLocatorPingChannel();
  channel->participant = me_.get();
  channel->writerGroupEA = ea_;
  ASSERT_EQ(QEXNetioDestinationList_init(&channel->destinations, ea_), 1);
  const QEXNetioLocator l[2] = {port(5), port(6)};
  ASSERT_EQ(PRESLocatorPingChannel_addDestinations(channel, l, 2, worker_), 1);
  ASSERT_EQ(PRESLocatorPingChannel_shutdown(channel, worker_), 1);
  PRESLocatorPingChannel_delete(channel, worker_);
  PRESLocatorPingChannel_delete(nullptr, worker_);
}

}  // namespace
