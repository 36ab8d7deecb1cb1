// The locator ping channel on whole participants: two participants of the loopback pair, each
// with its built-in channels (the service-request writer and reader the reports travel on, the
// service's built-in channel forwarder) and its locator ping channel, created and enabled as the
// participant's owner does. Pings travel between the two participants' real ping writers and
// readers, reports between their service-request endpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/locator_ping_channel.h"
#include "presentation/participant/locator_ping_endpoints.h"
#include "presentation/participant/locator_ping_table.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/service/channels/builtin_channel_dispatch.h"
#include "presentation/service/channels/builtin_channel_forwarder.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "presentation/tests/fixtures/builtin_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/sample_exchange.h"
#include "protocol/facade.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, QEX_NTP_TIME_FRAC_MAX};
constexpr uint32_t kParticipantObjectId = 0x000001C1u;
// The exchange's writer and reader keep every sample until it is taken: 100 over 10 instances.
constexpr PRESResourceLimitsQosPolicy kExchangeLimits = {100, -1, -1, 10, -1, -1, -1, 1};

// The request body of a reachability report on the test's service-request sample: each reachable
// locator as kind, port and 16 address octets.
constexpr uint32_t kReportLocatorSize = 24;

// Fills a report sample from the channel's active records.
int reachabilityFromPres(void *sample, const void *pres) {
  auto *request = static_cast<TestTypeSample *>(sample);
  request->payloadLength = 0;
  const auto *list = static_cast<const REDAInlineList *>(pres);
  for (REDAInlineListNode *n = REDAInlineList_getFirst(list); n != nullptr; n = n->next) {
    const auto *rw = reinterpret_cast<const PRESLocatorParticipantRW *>(reinterpret_cast<const char *>(n) -
                                                                        offsetof(PRESLocatorParticipantRW, node));
    if (request->payloadLength + kReportLocatorSize > kTestTypePayloadMax) return 0;
    uint8_t *at = request->payload + request->payloadLength;
    std::memcpy(at, &rw->locator.kind, 4);
    std::memcpy(at + 4, &rw->locator.port, 4);
    std::memcpy(at + 8, &rw->locator.address, 16);
    request->payloadLength += kReportLocatorSize;
  }
  return 1;
}

// The received report in the form the service's dispatch reads, its nodes from the pool given.
int reachabilityToPres(void *pool, void *pres, const void *sample) {
  const auto *request = static_cast<const TestTypeSample *>(sample);
  auto &report = *static_cast<PRESLocatorReachabilitySample *>(pres);
  report.participantGuid = request->guid;
  for (uint32_t at = 0; at + kReportLocatorSize <= request->payloadLength; at += kReportLocatorSize) {
    auto *node =
        static_cast<QEXNetioLocatorInlineList *>(REDAFastBufferPool_getBuffer(static_cast<REDAFastBufferPool *>(pool)));
    if (node == nullptr) return 0;
    REDAInlineListNode_init(&node->node);
    node->locator = QEXNetioLocator{};
    std::memcpy(&node->locator.kind, request->payload + at, 4);
    std::memcpy(&node->locator.port, request->payload + at + 4, 4);
    std::memcpy(&node->locator.address, request->payload + at + 8, 16);
    REDAInlineList_addNodeToBackEA(&report.reachableLocatorList.list, &node->node);
  }
  return 1;
}

int returnReachability(void *pool, void *pres) {
  auto &report = *static_cast<PRESLocatorReachabilitySample *>(pres);
  while (REDAInlineListNode *n = REDAInlineList_getFirst(&report.reachableLocatorList.list)) {
    REDAInlineList_removeNodeEA(&report.reachableLocatorList.list, n);
    REDAFastBufferPool_returnBuffer(static_cast<REDAFastBufferPool *>(pool), n);
  }
  return 1;
}

// B's transport with the datagrams to one port dropped: its send slot replaced, before B sends
// anything, by one that passes every other datagram to the transport's own.
struct PortDroppingSend {
  static inline std::atomic<uint32_t> blockedPort{0};
  static inline std::atomic<uint64_t> dropped{0};
  static inline ZOVA_Transport_SendFunction original = nullptr;

  static int send(ZOVA_Transport_Plugin *self, const ZOVA_Transport_SendResource_t *resource,
                  const ZOVA_Transport_Address *address, ZOVA_Transport_Port_t port, ZOVA_Transport_Priority priority,
                  const ZOVA_Transport_Buffer buffers[], int count, REDAWorker *worker) {
    if (port == blockedPort.load(std::memory_order_acquire)) {
      dropped.fetch_add(1, std::memory_order_relaxed);
      return 1;  // gone on the way, as a lossy network loses it
    }
    return original(self, resource, address, port, priority, buffers, count, worker);
  }
  static void install(ZOVA_Transport_Plugin *plugin) {
    original = plugin->send;
    plugin->send = &send;
  }
  static void uninstall(ZOVA_Transport_Plugin *plugin) {
    if (plugin != nullptr && original != nullptr) plugin->send = original;
    original = nullptr;
    blockedPort.store(0);
  }
};

class LocatorPingPairTest : public ParticipantPairTest {
 protected:
  struct Side {
    PRESLocatorPingChannel *channel = nullptr;
    REDAExclusiveArea *ea = nullptr;  // not owned
    BuiltinChannels builtins;
    bool shutDown = false;
    // A facade with the participant's clock whose event generator records the posts.
    COMMENDFacade recordingFacade{};
    std::unique_ptr<RecordingGenerator> recorder;
  };

  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    for (PairParticipant *side : {&a_, &b_}) {
      Side &s = sideOf(side);
      s.builtins.create(side->participant, side->service, kPairServiceId, worker_);
      if (HasFatalFailure()) return;
      s.builtins.enable();
      if (HasFatalFailure()) return;
      GenericMessageForwarder &f = s.builtins.forwarder();
      f.serviceRequestFromPres = [](int32_t serviceId, void *sample, const void *pres) {
        EXPECT_EQ(PRES_LOCATOR_REACHABILITY_SERVICE_ID, serviceId);
        return reachabilityFromPres(sample, pres);
      };
      f.serviceRequestToPres = [](int32_t, void *pool, void *pres, const void *sample) {
        return reachabilityToPres(pool, pres, sample);
      };
      f.serviceRequestReturnPresLoan = [](int32_t, void *pool, void *pres) { return returnReachability(pool, pres); };
      // As the participant's owner does: the participant's table area guards the channel.
      s.ea = side->base->tableEA;
      s.recordingFacade.internalClock = PRESParticipant_getFacade(side->participant)->internalClock;
      s.recorder = std::make_unique<RecordingGenerator>(&s.recordingFacade);
    }
  }

  void TearDown() override {
    PortDroppingSend::uninstall(second_.plugin);  // B's own send again, if a test dropped datagrams
    for (PairParticipant *side : {&a_, &b_}) {
      shutdownChannel(side);
      // Every report sample was deleted by the channel's shutdown: the built-in channels check.
      sideOf(side).builtins.destroy();
    }
    // The channels' records outlive the participants' event threads, which may still hold events
    // of theirs: they go once the pair is gone.
    destroyPair();
    for (PairParticipant *side : {&a_, &b_}) {
      Side &s = sideOf(side);
      PRESLocatorPingChannel_delete(s.channel, worker_);
      s.channel = nullptr;
      s.recorder.reset();
    }
    ParticipantPairTest::TearDown();
  }

  Side &sideOf(const PairParticipant *side) { return side == &a_ ? sideA_ : sideB_; }
  PRESLocatorPingChannel *chan(const PairParticipant *side) { return sideOf(side).channel; }

  PRESLocatorPingChannelProperty channelProperty(QEXNtpTime assertPeriod = {1, 0},
                                                 QEXNtpTime changeDetectionPeriod = {1, 0}) const {
    PRESLocatorPingChannelProperty p{};
    p.serviceId = kPairServiceId;
    p.assertPeriod = assertPeriod;
    p.changeDetectionPeriod = changeDetectionPeriod;
    return p;
  }

  // Creates side's channel on the participant's own facade, or on the recording one.
  PRESLocatorPingChannel *createChannel(PairParticipant *side, bool recording,
                                        const PRESLocatorPingChannelProperty &property) {
    Side &s = sideOf(side);
    COMMENDFacade *facade = recording ? &s.recordingFacade : PRESParticipant_getFacade(side->participant);
    s.channel = PRESLocatorPingChannel_new(side->participant, facade, s.ea, s.ea, &property, worker_);
    return s.channel;
  }
  void makeChannel(PairParticipant *side, bool recording,
                   const PRESLocatorPingChannelProperty &property = PRESLocatorPingChannelProperty{
                       kPairServiceId, {1, 0}, {1, 0}, 0}) {
    ASSERT_NE(createChannel(side, recording, property), nullptr) << side->name << "\n" << log_.text();
    ASSERT_EQ(1, PRESLocatorPingChannel_enable(chan(side), worker_)) << side->name << "\n" << log_.text();
  }
  void shutdownChannel(PairParticipant *side) {
    Side &s = sideOf(side);
    if (s.channel != nullptr && !s.shutDown && side->participant != nullptr) {
      EXPECT_EQ(1, PRESLocatorPingChannel_shutdown(s.channel, worker_)) << side->name << "\n" << log_.text();
      s.shutDown = true;
    }
  }

  // The participant's entity of the object id under its own prefix, or null.
  PRESLocalEndpoint *ownEntity(PairParticipant *side, uint32_t objectId) {
    const MIGRtpsGuid guid = {side->guid.prefix, objectId};
    int failReason = 0;
    return static_cast<PRESLocalEndpoint *>(PRESParticipant_lookupEntity(side->participant, &failReason, &guid,
                                                                         worker_));
  }

  // A subscriber of A with a keyed reader whose unicast locators are its own: 127.0.0.1 at the two
  // ports given.
  PRESLocalEndpoint *createReaderOfA(uint32_t firstPort, uint32_t secondPort) {
    PRESPsReaderGroupProperty g;
    PRESPsReaderGroupProperty_initialize(&g);
    PRESPsReaderProperty r;
    PRESPsReaderProperty_initialize(&r);
    r.unicastLocators.isDerived = 0;
    r.unicastLocators.value.count = 2;
    r.unicastLocators.value.locators[0] = udpv4Locator(127, 0, 0, 1, firstPort);
    r.unicastLocators.value.locators[1] = udpv4Locator(127, 0, 0, 1, secondPort);
    return createGroupAndEndpoint(&a_, kSubscriberKind, &g, kKeyedReaderKind, r, nullptr);
  }

  // Asserts peer into side as discovery would hand it, with the reachability lease given.
  void assertPeer(PairParticipant *side, const PairParticipant &peer, QEXNtpTime lease = {60, 0}) {
    PRESRemoteParticipantProperty p = announcementOf(peer);
    p.parameter.locatorReachabilityLeaseDuration = lease;
    const PRESRemoteParticipantKey key = peer.guid.prefix;
    int reason = 0;
    ASSERT_EQ(1, PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(side->participant, &reason,
                                                                                    &p.parameter, &key, &p, worker_))
        << std::hex << reason << "\n"
        << log_.text();
  }

  // side's table records as (instance id, port) -> time stamp.
  struct Record {
    uint32_t instanceId;
    uint32_t port;
    QEXNtpTime timestamp;
    int32_t status;
  };
  std::vector<Record> records(PairParticipant *side) {
    std::vector<Record> out;
    PRESLocatorParticipantTableIterator it{};
    EXPECT_EQ(PRESLocatorParticipantTable_getIterator(side->participant, &it, worker_), 1);
    while (PRESLocatorParticipantTable_getNextLocatorPing(side->participant, &it)) {
      out.push_back({it.key->instanceId, it.key->locator.port, it.readWriteArea->timestamp, it.readWriteArea->status});
    }
    PRESLocatorParticipantTable_returnIterator(side->participant, &it);
    return out;
  }
  QEXNtpTime stampOf(PairParticipant *side, uint32_t instanceId, uint32_t port) {
    for (const Record &r : records(side)) {
      if (r.instanceId == instanceId && r.port == port) return r.timestamp;
    }
    ADD_FAILURE() << "no record of " << instanceId << " at port " << port;
    return {0, 0};
  }

  // A ping written through side's own ping writer, naming the participant given and sent to the
  // locator given.
  int writePing(PairParticipant *side, const MIGRtpsGuidPrefix &named, const QEXNetioLocator &to) {
    PRESLocatorPingMessage ping{};
    ping.guid = {named, kParticipantObjectId};
    ping.locator = to;
    Side &s = sideOf(side);
    EXPECT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, s.ea));
    const int ok = PRESLocatorPingWriter_write(s.channel->writer, &ping, worker_);
    EXPECT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, s.ea));
    return ok;
  }
  // Hands side's destinations to its ping writer now, as the update event does.
  void updateWriterDestinations(PairParticipant *side) {
    Side &s = sideOf(side);
    ASSERT_EQ(1, REDAWorker_enterExclusiveArea(worker_, nullptr, s.ea));
    EXPECT_EQ(1, PRESLocatorPingWriter_updateDestinations(s.channel->writer, &s.channel->destinations, worker_))
        << log_.text();
    ASSERT_EQ(1, REDAWorker_leaveExclusiveArea(worker_, nullptr, s.ea));
  }

  // The loss probability side keeps for each unicast locator (by port) of the remote reader.
  std::vector<std::pair<uint32_t, float>> remoteReaderLoss(PairParticipant *side, const MIGRtpsGuid &reader) {
    std::vector<std::pair<uint32_t, float>> out;
    auto *c = static_cast<REDACursor *>(
        REDAWorker_assertObject(worker_, side->service->tables.remoteReaderCursor[1]->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return out;
    auto rw = std::make_unique<PRESPsServiceRemoteReaderRW>();
    if (REDACursor_gotoKeyEqual(c, nullptr, &reader) &&
        REDACursor_copyReadWriteArea(c, nullptr, rw.get(), static_cast<int>(sizeof *rw), 0, 0)) {
      for (int32_t i = 0; i < rw->unicastLocator.value.count && i < PRES_LOCATOR_LIST_MAX_SIZE; ++i) {
        out.push_back({rw->unicastLocator.value.locators[i].port, rw->unicastLocatorLossProbability[i]});
      }
    }
    REDACursor_finish(c);
    return out;
  }
  float lossAt(PairParticipant *side, const MIGRtpsGuid &reader, uint32_t port) {
    for (const auto &[p, loss] : remoteReaderLoss(side, reader)) {
      if (p == port) return loss;
    }
    return -1.0f;
  }
  // The lines in which side's service says the marks of the remote reader changed.
  int reachabilityChanges(const MIGRtpsGuid &reader) {
    char text[128];
    std::snprintf(text, sizeof text, "Detected locator reachability change for remote reader  (0x%x,0x%x,0x%x,0x%x)",
                  reader.prefix.hostId, reader.prefix.appId, reader.prefix.instanceId, reader.objectId);
    return log_.count(text);
  }

  int32_t fireEvent(PRESLocatorPingEventListener *listener, uint32_t epoch) {
    QEXNtpTime newTime{}, newSnooze{};
    const QEXNtpTime now{1, 0}, zero{0, 0};
    QEXEventGeneratorListenerStorage storage{};
    storage.field[0] = epoch;
    return listener->base.onEvent(&listener->base, &newTime, &newSnooze, &now, &now, &zero, &storage, worker_);
  }

  // The service-request samples made and not deleted: the newest forwarder makes them all.
  int reportSamples() {
    return sideA_.builtins.forwarder().outstandingServiceRequestsNow() +
           sideB_.builtins.forwarder().outstandingServiceRequestsNow();
  }

  Side sideA_, sideB_;
};

TEST_F(LocatorPingPairTest, CreationMakesDisabledEntitiesThatEnablingStartsAndAnnounces) {
  PRESLocatorPingChannel *c = createChannel(&a_, true, channelProperty({1, 0}, {2, 0}));
  ASSERT_NE(c, nullptr) << log_.text();
  RecordingGenerator &events = *sideA_.recorder;
  PRESLocalEndpoint *writer = ownEntity(&a_, PRES_LOCATOR_PING_WRITER_OID);
  PRESLocalEndpoint *reader = ownEntity(&a_, PRES_LOCATOR_PING_READER_OID);
  ASSERT_TRUE(writer != nullptr && reader != nullptr) << log_.text();
  EXPECT_EQ(reinterpret_cast<PRESLocalEndpoint *>(c->writer->writer), writer);
  EXPECT_EQ(reinterpret_cast<PRESLocalEndpoint *>(c->reader->reader), reader);
  EXPECT_NE(writer->parent.state, PRES_ENTITY_STATE_ENABLED);
  EXPECT_NE(reader->parent.state, PRES_ENTITY_STATE_ENABLED);
  // Created: nothing runs and the participant neither knows nor announces the channel.
  EXPECT_TRUE(events.posts.empty());
  EXPECT_EQ(nullptr, a_.participant->_locatorPingChannel.load());
  EXPECT_EQ(0u, a_.participant->_property.parameter.vendorBuiltinEndpointMask & PRES_LOCATOR_PING_BUILTIN_ENDPOINT_BITS);
  EXPECT_EQ(0, reportSamples());

  ASSERT_EQ(1, PRESLocatorPingChannel_enable(c, worker_)) << log_.text();
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, writer->parent.state);
  EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, reader->parent.state);
  EXPECT_EQ(c, a_.participant->_locatorPingChannel.load());
  EXPECT_EQ(PRES_LOCATOR_PING_BUILTIN_ENDPOINT_BITS,
            a_.participant->_property.parameter.vendorBuiltinEndpointMask & PRES_LOCATOR_PING_BUILTIN_ENDPOINT_BITS);
  EXPECT_EQ(1, reportSamples());  // the one report sample
  EXPECT_EQ(reinterpret_cast<PRESPsWriter *>(ownEntity(&a_, PRES_SERVICE_REQUEST_WRITER_OID)),
            c->serviceRequestWriter);
  EXPECT_EQ(nullptr, c->secureServiceRequestWriter);  // no authentication here
  // The ping event one assert period on, the check event one change-detection period on, both
  // stamped with the current event epoch and never merged with pending ones.
  ASSERT_EQ(2u, events.posts.size());
  EXPECT_EQ(&c->pingListener.base, events.posts[0].listener);
  EXPECT_EQ(&c->checkListener.base, events.posts[1].listener);
  EXPECT_EQ(1, QEXNtpTime_compare(events.posts[1].time, events.posts[0].time)) << "the check is a second later";
  for (const RecordingGenerator::Post &p : events.posts) {
    EXPECT_EQ(c->eventEpoch, p.storage.field[0]);
    EXPECT_EQ(0, p.length);
  }

  ASSERT_EQ(1, PRESLocatorPingChannel_shutdown(c, worker_)) << log_.text();
  sideA_.shutDown = true;
  EXPECT_EQ(0, reportSamples());
  EXPECT_EQ(nullptr, ownEntity(&a_, PRES_LOCATOR_PING_WRITER_OID));
  EXPECT_EQ(nullptr, ownEntity(&a_, PRES_LOCATOR_PING_READER_OID));
}

TEST_F(LocatorPingPairTest, APeriodThatIsInfinitePostsNoEventOfItsKind) {
  struct Case {
    QEXNtpTime assertPeriod, changeDetectionPeriod;
    bool ping, check;
  };
  const Case cases[] = {{{1, 0}, kInfinite, true, false},
                        {kInfinite, {1, 0}, false, true},
                        {kInfinite, kInfinite, false, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.ping) + "/" + std::to_string(k.check));
    sideA_.recorder->posts.clear();
    PRESLocatorPingChannel *c = createChannel(&a_, true, channelProperty(k.assertPeriod, k.changeDetectionPeriod));
    ASSERT_NE(c, nullptr) << log_.text();
    ASSERT_EQ(1, PRESLocatorPingChannel_enable(c, worker_)) << log_.text();
    std::vector<QEXEventGeneratorListener *> posted;
    for (const RecordingGenerator::Post &p : sideA_.recorder->posts) posted.push_back(p.listener);
    std::vector<QEXEventGeneratorListener *> expected;
    if (k.ping) expected.push_back(&c->pingListener.base);
    if (k.check) expected.push_back(&c->checkListener.base);
    EXPECT_EQ(expected, posted);
    ASSERT_EQ(1, PRESLocatorPingChannel_shutdown(c, worker_)) << log_.text();
    // The participant forgets the channel at shutdown; its type goes with the participant's
    // registrations, so the next case's channel registers it anew.
    ASSERT_EQ(1, PRESParticipant_unregisterType(a_.participant, nullptr, PRES_LOCATOR_PING_MESSAGE_TYPE_NAME, worker_));
    PRESLocatorPingChannel_delete(c, worker_);
    sideA_.channel = nullptr;
  }
}

// A channel that its participant refuses (it has one already) must leave nothing running: its
// events would otherwise ping and report for a channel that no remote participant reaches.
TEST_F(LocatorPingPairTest, AChannelItsParticipantRefusesStartsNoEvent) {
  PRESLocatorPingChannel placeholder{};
  ASSERT_EQ(1, PRESParticipant_setLocatorPingChannel(a_.participant, &placeholder));
  PRESLocatorPingChannel *c = createChannel(&a_, true, channelProperty());
  ASSERT_NE(c, nullptr) << log_.text();
  EXPECT_EQ(0, PRESLocatorPingChannel_enable(c, worker_));
  EXPECT_TRUE(log_.contains("participant's locator ping channel already initialized")) << log_.text();
  EXPECT_TRUE(sideA_.recorder->posts.empty()) << sideA_.recorder->posts.size() << " events posted";
  EXPECT_EQ(0, c->enabled);
  EXPECT_EQ(&placeholder, a_.participant->_locatorPingChannel.load());
  // Not enabled: a destination change posts no update event either.
  const QEXNetioLocator l = udpv4Locator(127, 0, 0, 1, 9);
  EXPECT_EQ(1, PRESLocatorPingChannel_addDestinations(c, &l, 1, worker_));
  EXPECT_TRUE(sideA_.recorder->posts.empty());
  a_.participant->_locatorPingChannel.store(nullptr);
}

TEST_F(LocatorPingPairTest, EnablingAnEnabledChannelAgainChangesNothing) {
  makeChannel(&a_, true);
  PRESLocatorPingChannel *c = chan(&a_);
  ASSERT_EQ(2u, sideA_.recorder->posts.size());
  const uint32_t epoch = sideA_.recorder->posts[0].storage.field[0];
  EXPECT_EQ(0, PRESLocatorPingChannel_enable(c, worker_));
  EXPECT_TRUE(log_.contains("locator ping channel already initialized")) << log_.text();
  EXPECT_EQ(2u, sideA_.recorder->posts.size()) << "a second set of events";
  EXPECT_EQ(1, reportSamples()) << "a second report sample";
  // The first enable's events still run: the channel is enabled and their epoch current.
  EXPECT_EQ(1, c->enabled);
  EXPECT_EQ(c, a_.participant->_locatorPingChannel.load());
  EXPECT_EQ(1, fireEvent(&c->checkListener, epoch)) << log_.text();
}

// Each missing piece ends the enable where it is found: nothing is posted and the participant
// does not know the channel.
TEST_F(LocatorPingPairTest, EnableFailsWithoutWhatItLooksUp) {
  struct Case {
    const char *name;
    const char *line;
  };
  const Case cases[] = {{"no forwarder", "!get builtin channel forwarder\n"},
                        {"a forwarder without deleteSample", "!get builtin channel forwarder functions\n"},
                        {"no service-request writer", "!get service request writer\n"},
                        {"no report sample", "!create service request sample\n"},
                        {"no service", "no service with ID 77\n"}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    log_.clear();
    sideA_.recorder->posts.clear();
    PRESLocatorPingChannelProperty property = channelProperty();
    GenericMessageForwarder &forwarder = sideA_.builtins.forwarder();
    PRESPsServiceBuiltinChannelForwarder partial = forwarder.record;
    const std::string name = k.name;
    PRESLocatorPingChannel *c = createChannel(&a_, true, property);
    ASSERT_NE(c, nullptr) << log_.text();
    if (name == "no forwarder") a_.service->_builtinChannelForwarder = nullptr;
    if (name == "a forwarder without deleteSample") {
      partial.deleteSample = nullptr;
      a_.service->_builtinChannelForwarder = &partial;
    }
    // The writer is looked up under the participant's prefix: under another one there is none.
    if (name == "no service-request writer") c->participantGuid.prefix.instanceId += 100;
    if (name == "no report sample") sideB_.builtins.forwarder().failCreate = true;  // the newest makes them
    if (name == "no service") c->property.serviceId = 77;
    EXPECT_EQ(0, PRESLocatorPingChannel_enable(c, worker_));
    EXPECT_TRUE(log_.contains(k.line)) << log_.text();
    EXPECT_TRUE(sideA_.recorder->posts.empty());
    EXPECT_EQ(nullptr, a_.participant->_locatorPingChannel.load());
    EXPECT_EQ(0, c->enabled);
    // Put back what the case took away.
    a_.service->_builtinChannelForwarder = &forwarder.record;
    sideB_.builtins.forwarder().failCreate = false;
    c->property.serviceId = kPairServiceId;
    c->participantGuid = a_.participant->_parent.guid;
    ASSERT_EQ(1, PRESLocatorPingChannel_shutdown(c, worker_)) << log_.text();
    ASSERT_EQ(1, PRESParticipant_unregisterType(a_.participant, nullptr, PRES_LOCATOR_PING_MESSAGE_TYPE_NAME, worker_));
    PRESLocatorPingChannel_delete(c, worker_);
    sideA_.channel = nullptr;
  }
  EXPECT_EQ(0, reportSamples());
}

// A failed creation takes back what it made, the type's registration too: the channel can then be
// created again.
TEST_F(LocatorPingPairTest, AFailedCreationLeavesNothingBehind) {
  PRESLocatorPingChannelProperty property = channelProperty();
  property.serviceId = 77;  // no such service: the groups cannot be made
  EXPECT_EQ(nullptr, createChannel(&a_, false, property));
  EXPECT_TRUE(log_.contains("Failed to create locator ping reader group\n")) << log_.text();
  EXPECT_EQ(nullptr, PRESParticipant_lookupTypePlugin(a_.participant, PRES_LOCATOR_PING_MESSAGE_TYPE_NAME, worker_));
  makeChannel(&a_, false);
}

// The reader takes a ping only from the ping writer of the participant it names: B's writer
// naming C (whose records A holds) refreshes none of C's records; B's own ping refreshes B's.
TEST_F(LocatorPingPairTest, APingIsTakenOnlyFromTheParticipantItNames) {
  const PRESLocatorPingChannelProperty quiet = channelProperty(kInfinite, kInfinite);  // only the test pings
  makeChannel(&a_, false, quiet);
  makeChannel(&b_, false, quiet);
  assertPeer(&a_, b_);
  assertPeer(&b_, a_);
  // C, a third participant that A knows; its announcement names B's locators as its own.
  PairParticipant c;
  c.participant = b_.participant;
  c.guid = {{b_.guid.prefix.hostId, b_.guid.prefix.appId, b_.guid.prefix.instanceId + 7}, kParticipantObjectId};
  assertPeer(&a_, c);
  updateWriterDestinations(&b_);
  const QEXNetioLocator meta = udpv4Locator(127, 0, 0, 1, a_.userPort + 1);
  const QEXNtpTime cBefore = stampOf(&a_, c.guid.prefix.instanceId, meta.port);
  const QEXNtpTime bBefore = stampOf(&a_, b_.guid.prefix.instanceId, meta.port);

  ASSERT_EQ(1, writePing(&b_, c.guid.prefix, meta)) << log_.text();
  ASSERT_TRUE(waitUntil([&] { return chan(&a_)->reader->droppedPingCount == 1; })) << log_.text();
  EXPECT_TRUE(log_.contains("that its writer did not send")) << log_.text();
  EXPECT_EQ(0, QEXNtpTime_compare(cBefore, stampOf(&a_, c.guid.prefix.instanceId, meta.port)));

  // The records' stamps tick in milliseconds: B's ping must come at least one tick after bBefore
  // for its stamp to be later.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(1, writePing(&b_, b_.guid.prefix, meta)) << log_.text();
  ASSERT_TRUE(waitUntil([&] {
    return QEXNtpTime_compare(stampOf(&a_, b_.guid.prefix.instanceId, meta.port), bBefore) > 0;
  })) << log_.text();
  EXPECT_EQ(1u, chan(&a_)->reader->droppedPingCount);
  EXPECT_EQ(0, QEXNtpTime_compare(cBefore, stampOf(&a_, c.guid.prefix.instanceId, meta.port)));
}

// A new remote participant starts with one active, unreported record per distinct local locator:
// the participant's own lists and the unicast locators that local endpoints announce of their
// own. A known participant's changed lists move destinations only.
TEST_F(LocatorPingPairTest, ANewParticipantGetsOneRecordPerDistinctLocalLocator) {
  makeChannel(&a_, true);
  const uint32_t userPort = a_.userPort, metaPort = a_.userPort + 1, ownPort = a_.userPort + 40;
  // A reader of A with unicast locators of its own: A's default one again and one of its own.
  ASSERT_NE(nullptr, createReaderOfA(userPort, ownPort));

  const MIGRtpsGuidPrefix remote{0xA, 0xA, 0xA};
  PRESParticipantParameter p = a_.participant->_property.parameter;  // any lists will do
  p.defaultUnicastLocators.count = 1;
  p.defaultUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 9411);
  p.locatorReachabilityLeaseDuration = {3, 0};
  ASSERT_EQ(1, PRESLocatorPingChannel_assertRemoteParticipant(chan(&a_), &remote, &p, nullptr, worker_)) << log_.text();
  std::vector<uint32_t> ports;
  for (const Record &rec : records(&a_)) {
    EXPECT_EQ(remote.instanceId, rec.instanceId);
    EXPECT_EQ(PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE, rec.status);
    ports.push_back(rec.port);
  }
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ((std::vector<uint32_t>{userPort, metaPort, ownPort}), ports);

  // A known participant whose default list changed: its destinations move, its records stay.
  PRESParticipantParameter changed = p;
  changed.defaultUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 9412);
  ASSERT_EQ(1, PRESLocatorPingChannel_assertRemoteParticipant(chan(&a_), &remote, &changed, &p, worker_));
  EXPECT_EQ(3u, records(&a_).size());
  const QEXNetioLocator moved = udpv4Locator(127, 0, 0, 1, 9412), gone = udpv4Locator(127, 0, 0, 1, 9411);
  EXPECT_NE(nullptr, QEXNetioDestinationList_find(&chan(&a_)->destinations, &moved));
  EXPECT_EQ(nullptr, QEXNetioDestinationList_find(&chan(&a_)->destinations, &gone));

  ASSERT_EQ(1, PRESLocatorPingChannel_removeRemoteParticipant(
                   chan(&a_), &remote, &changed.metatrafficMulticastLocators, &changed.metatrafficUnicastLocators,
                   &changed.defaultMulticastLocators, &changed.defaultUnicastLocators, worker_));
  EXPECT_TRUE(records(&a_).empty());
  EXPECT_EQ(nullptr, REDAInlineList_getFirst(&chan(&a_)->destinations.list));
}

// A reader enabled after remote participants were asserted adds, for each of them, a record for
// each of its own unicast locators that they have none for, with the participant's lease; their
// records of the participant's locators stay as they were. A ping that reaches the reader's own
// locator is then taken, not dropped.
TEST_F(LocatorPingPairTest, AnEndpointEnabledAfterTheParticipantsWereAssertedAddsItsOwnLocators) {
  makeChannel(&a_, true);
  const uint32_t userPort = a_.userPort, metaPort = a_.userPort + 1, ownPort = a_.userPort + 41;
  const MIGRtpsGuidPrefix first{0xB, 0xB, 0xB}, second{0xC, 0xC, 0xC};
  PRESParticipantParameter p = a_.participant->_property.parameter;
  p.defaultUnicastLocators.count = 1;
  p.defaultUnicastLocators.locators[0] = udpv4Locator(127, 0, 0, 1, 9421);
  p.locatorReachabilityLeaseDuration = {3, 0};
  ASSERT_EQ(1, PRESLocatorPingChannel_assertRemoteParticipant(chan(&a_), &first, &p, nullptr, worker_)) << log_.text();
  p.locatorReachabilityLeaseDuration = {5, 0};
  ASSERT_EQ(1, PRESLocatorPingChannel_assertRemoteParticipant(chan(&a_), &second, &p, nullptr, worker_)) << log_.text();
  // The first participant's record of the user port is one it reaches no more.
  PRESLocatorParticipantTableIterator it{};
  ASSERT_EQ(PRESLocatorParticipantTable_getIterator(a_.participant, &it, worker_), 1);
  while (PRESLocatorParticipantTable_getNextLocatorPing(a_.participant, &it)) {
    if (it.key->instanceId == first.instanceId && it.key->locator.port == userPort) {
      it.readWriteArea->status = PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE;
      it.readWriteArea->reported = 1;
    }
  }
  PRESLocatorParticipantTable_returnIterator(a_.participant, &it);
  const QEXNtpTime inactiveStamp = stampOf(&a_, first.instanceId, userPort);

  ASSERT_NE(nullptr, createReaderOfA(userPort, ownPort));
  enableSideEndpoints(&a_);
  if (HasFatalFailure()) return;

  struct Seen {
    uint32_t instanceId, port;
    int32_t status, reported;
    QEXNtpTime lease;
  };
  std::vector<Seen> seen;
  ASSERT_EQ(PRESLocatorParticipantTable_getIterator(a_.participant, &it, worker_), 1);
  while (PRESLocatorParticipantTable_getNextLocatorPing(a_.participant, &it)) {
    seen.push_back({it.key->instanceId, it.key->locator.port, it.readWriteArea->status, it.readWriteArea->reported,
                    it.readOnlyArea->leaseDuration});
  }
  PRESLocatorParticipantTable_returnIterator(a_.participant, &it);
  for (const auto &[id, lease] : {std::pair{first, QEXNtpTime{3, 0}}, std::pair{second, QEXNtpTime{5, 0}}}) {
    std::vector<uint32_t> ports;
    for (const Seen &rec : seen) {
      if (rec.instanceId != id.instanceId) continue;
      ports.push_back(rec.port);
      if (rec.port == ownPort) {
        EXPECT_EQ(PRES_LOCATOR_PARTICIPANT_STATUS_ACTIVE, rec.status);
        EXPECT_EQ(0, rec.reported);
        EXPECT_EQ(0, QEXNtpTime_compare(lease, rec.lease)) << "the participant's lease";
      }
      if (id.instanceId == first.instanceId && rec.port == userPort) {
        EXPECT_EQ(PRES_LOCATOR_PARTICIPANT_STATUS_INACTIVE, rec.status) << "a record it had is left alone";
        EXPECT_EQ(1, rec.reported);
      }
    }
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ((std::vector<uint32_t>{userPort, metaPort, ownPort}), ports) << id.instanceId;
  }
  EXPECT_EQ(0, QEXNtpTime_compare(inactiveStamp, stampOf(&a_, first.instanceId, userPort)));

  uint64_t dropped = 0;
  const QEXNetioLocator own = udpv4Locator(127, 0, 0, 1, ownPort);
  EXPECT_EQ(1, PRESLocatorParticipantTable_assertPingLocator(a_.participant, &second, &own, &dropped, worker_));
  EXPECT_EQ(0u, dropped) << "a ping to the reader's own locator";
}

// A and B ping each other every second with a reachability lease of 3 s; B's datagrams to A's
// second port are lost. A finds that B reaches that port no more and tells B, which marks the
// port lost on A's reader and keeps delivering to it through the first; once the port works again
// B marks it reachable again. The report's own endpoints keep their marks. The reports travel
// from A's service-request writer to B's service-request reader, which hands them to B's dispatch.
TEST_F(LocatorPingPairTest, ALocatorItsPeerCannotReachIsMarkedLostAndReachableAgain) {
  const uint32_t p1 = a_.userPort, p2 = a_.userPort + 1;
  PortDroppingSend::install(second_.plugin);
  PortDroppingSend::blockedPort.store(p2);
  makeChannel(&a_, false);
  makeChannel(&b_, false);
  // A's reader announces both of A's ports as its own.
  PRESPsReaderGroupProperty g;
  PRESPsReaderGroupProperty_initialize(&g);
  PRESPsReaderProperty r;
  PRESPsReaderProperty_initialize(&r);
  r.reliability.kind = PRES_RELIABLE_RELIABILITY_QOS;
  r.history.kind = kKeepAllHistory;
  r.resourceLimits = kExchangeLimits;
  r.unicastLocators.isDerived = 0;
  r.unicastLocators.value.count = 2;
  r.unicastLocators.value.locators[0] = udpv4Locator(127, 0, 0, 1, p1);
  r.unicastLocators.value.locators[1] = udpv4Locator(127, 0, 0, 1, p2);
  ASSERT_NE(nullptr, createGroupAndEndpoint(&a_, kSubscriberKind, &g, kKeyedReaderKind, r, nullptr));
  pairLimits_ = &kExchangeLimits;
  ASSERT_NE(nullptr, createPairWriter(nullptr, &b_));
  enableSideEndpoints(&a_);
  enableSideEndpoints(&b_);
  assertPeer(&a_, b_, {3, 0});
  assertPeer(&b_, a_, {3, 0});
  RemoteReaderAnnouncement reader;
  ownUnicast_ = r.unicastLocators.value;  // what the announcement gives as the reader's own list
  buildRemoteReaderAnnouncement(a_, &reader);
  ownUnicast_ = PRESLocatorQosPolicy{};
  ASSERT_EQ(1, assertRemoteEndpoint(&b_, reader.guid, &reader.property)) << log_.text();
  RemoteWriterAnnouncement writer;
  buildRemoteWriterAnnouncement(b_, &writer);
  ASSERT_EQ(1, assertRemoteEndpoint(&a_, writer.guid, &writer.property)) << log_.text();
  const MIGRtpsGuid aReader = reader.guid;
  const MIGRtpsGuid aRequestReader = {a_.guid.prefix, PRES_SERVICE_REQUEST_READER_OID};

  // After the lease A's record of B at p2 has run out: B learns it from A's report.
  ASSERT_TRUE(waitUntil([&] { return lossAt(&b_, aReader, p2) == 1.0f; }, 15000))
      << "p2 " << lossAt(&b_, aReader, p2) << "\n" << log_.text();
  EXPECT_EQ(0.0f, lossAt(&b_, aReader, p1));
  EXPECT_EQ(1, reachabilityChanges(aReader)) << "one re-evaluation of the changed reader";
  // The report came over the wire from A's service-request writer and B's dispatch took it.
  const MIGRtpsGuid aRequestWriter = {a_.guid.prefix, PRES_SERVICE_REQUEST_WRITER_OID};
  int reports = 0;
  for (const BuiltinChannelDispatch &d : sideB_.builtins.dispatches()) {
    if (d.channel == kServiceRequestChannelName && d.serviceId == PRES_LOCATOR_REACHABILITY_SERVICE_ID &&
        MIGRtpsGuid_compare(&d.writer, &aRequestWriter) == 0 && d.result == 1) {
      ++reports;
    }
  }
  EXPECT_GE(reports, 2) << "the first report and the one without p2";
  EXPECT_GT(PortDroppingSend::dropped.load(), 0u);
  // The reports' own reader is never marked, though p2 is its locator too.
  const std::vector<std::pair<uint32_t, float>> requestReader = remoteReaderLoss(&b_, aRequestReader);
  ASSERT_FALSE(requestReader.empty()) << "B knows A's service-request reader";
  for (const auto &[port, loss] : requestReader) EXPECT_EQ(0.0f, loss) << "port " << port;
  EXPECT_EQ(0, reachabilityChanges(aRequestReader));

  // B's writer still delivers to A's reader, through p1. The pair's writer keeps a few samples
  // until they are acknowledged: a write that finds its history full is tried again once A took
  // what arrived.
  std::vector<Arrival> arrivals;
  for (int i = 0; i < 100; ++i) {
    TestTypeSample sample{};
    sample.key[0] = static_cast<uint8_t>(i % 10);
    sample.value = i;
    int32_t failReason = 0;
    ASSERT_TRUE(waitUntil([&] {
      takeAvailable(a_.endpoint, &arrivals, worker_);
      return writeTestSample(b_.endpoint, sample, worker_, &failReason) == 1;
    })) << "sample " << i << ": " << std::hex << failReason;
  }
  ASSERT_TRUE(waitUntil([&] {
    takeAvailable(a_.endpoint, &arrivals, worker_);
    return arrivals.size() >= 100;
  }, 15000)) << arrivals.size() << " samples arrived";
  std::vector<int> seen(100, 0);
  for (const Arrival &a : arrivals) {
    if (a.value >= 0 && a.value < 100) ++seen[static_cast<size_t>(a.value)];
  }
  EXPECT_EQ(std::vector<int>(100, 1), seen) << "every sample once";
  EXPECT_EQ(100u, arrivals.size());

  // p2 reaches A again: the next pings refresh the record and the next report marks it reachable.
  PortDroppingSend::blockedPort.store(0);
  ASSERT_TRUE(waitUntil([&] { return lossAt(&b_, aReader, p2) == 0.0f; }, 15000)) << log_.text();
  EXPECT_EQ(0.0f, lossAt(&b_, aReader, p1));
  EXPECT_EQ(2, reachabilityChanges(aReader));
}

}  // namespace
}  // namespace korvane::test
