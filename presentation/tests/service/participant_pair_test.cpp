// The two-participant harness of the first exchange: both participants enabled with their
// services and protocol services on ports of their own, the endpoints of the exchange, the
// by-hand announcements of each participant and endpoint to the other, the loopback capture, and
// a teardown that leaves nothing behind.
#include "presentation/tests/fixtures/participant_pair.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/participant/participant_dispatch.h"
#include "presentation/service/records/remote_endpoint_record.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

bool sameLocator(const QEXNetioLocator &a, const QEXNetioLocator &b) { return QEXNetioLocator_compare(&a, &b) == 0; }
bool sameGuid(const MIGRtpsGuid &a, const MIGRtpsGuid &b) {
  return MIGRtpsGuidPrefix_equals(a.prefix, b.prefix) && a.objectId == b.objectId;
}

using ParticipantPair = ParticipantPairTest;

// Each participant is enabled on its own two ports with its own GUID prefix, and keeps its
// service under the pair's id, enabled with the six protocol services and the recording
// configuration listener.
TEST_F(ParticipantPair, BothParticipantsRunTheirServicesOnPortsOfTheirOwn) {
  ASSERT_FALSE(MIGRtpsGuidPrefix_equals(a_.guid.prefix, b_.guid.prefix));
  for (PairParticipant *side : {&a_, &b_}) {
    SCOPED_TRACE(side->name);
    EXPECT_EQ(PRES_ENTITY_STATE_ENABLED, side->participant->_parent.state.load());
    const PRESParticipantParameter &p = side->participant->_property.parameter;
    ASSERT_EQ(1, p.defaultUnicastLocators.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, side->userPort), p.defaultUnicastLocators.locators[0]));
    ASSERT_EQ(1, p.metatrafficUnicastLocators.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, side->userPort + 1), p.metatrafficUnicastLocators.locators[0]));
    EXPECT_EQ(side->ops(), PRESParticipant_getService(side->participant, kPairServiceId));
    EXPECT_EQ(1, side->service->_enabled.load());
    const void *made[] = {side->service->_beReaderService, side->service->_beWriterService,
                          side->service->_srReaderService, side->service->_srWriterService,
                          side->service->_anonReaderService, side->service->_anonWriterService};
    for (const void *service : made) EXPECT_NE(nullptr, service);
    EXPECT_EQ(&side->configListener.listener, side->ops()->getLocalEndpointConfigListener(side->ops()));
    EXPECT_NE(nullptr, side->topic);
  }
  EXPECT_EQ(a_.userPort + 2, b_.userPort) << "the test's four ports: A's two, then B's";
  EXPECT_NE(a_.participant->_property.facadeProperty.participantId,
            b_.participant->_property.facadeProperty.participantId);
  EXPECT_GT(threadNames().size(), threadsBefore_) << "the participants' threads run";
}

// The writer of A is reliable, keyed and keeps all samples with the pair's watermarks; the reader
// of B is reliable and keyed; both are created in their groups, not enabled.
TEST_F(ParticipantPair, TheEndpointsOfTheExchangeHaveTheirQos) {
  ASSERT_NE(nullptr, createPairWriter());
  ASSERT_NE(nullptr, createPairReader());
  EXPECT_EQ(static_cast<uint32_t>(kKeyedWriterKind), a_.endpoint->parent.guid.objectId & 0x3Fu);
  EXPECT_EQ(static_cast<uint32_t>(kKeyedReaderKind), b_.endpoint->parent.guid.objectId & 0x3Fu);
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(a_.guid.prefix, a_.endpoint->parent.guid.prefix));
  EXPECT_TRUE(MIGRtpsGuidPrefix_equals(b_.guid.prefix, b_.endpoint->parent.guid.prefix));
  for (PairParticipant *side : {&a_, &b_}) {
    EXPECT_EQ(PRES_ENTITY_STATE_CREATED, side->endpoint->parent.state.load()) << side->name;
  }

  PRESPsWriterProperty w;
  PRESPsWriterProperty_initialize(&w);
  ASSERT_EQ(1, a_.ops()->getLocalEndpointProperty(a_.ops(), &w, a_.endpoint, worker_)) << log_.text();
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, w.reliability.kind);
  EXPECT_EQ(kKeepAllHistory, w.history.kind);
  EXPECT_EQ(kPairLowWatermark, w.protocol.rtpsReliableWriter.lowWatermark);
  EXPECT_EQ(kPairHighWatermark, w.protocol.rtpsReliableWriter.highWatermark);

  PRESPsReaderProperty r;
  PRESPsReaderProperty_initialize(&r);
  ASSERT_EQ(1, b_.ops()->getLocalEndpointProperty(b_.ops(), &r, b_.endpoint, worker_)) << log_.text();
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, r.reliability.kind);
}

// Each participant knows the other by hand as participant discovery would tell it: the record
// holds the peer's vendor, lease and its facade's locators.
TEST_F(ParticipantPair, EachParticipantIsAssertedAsARemoteParticipantOfTheOther) {
  assertParticipantsToEachOther();
  if (HasFatalFailure()) return;
  for (auto [side, peer] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
    SCOPED_TRACE(side->name);
    PRESRemoteParticipantProperty stored;
    PRESRemoteParticipantProperty_initialize(&stored);
    const PRESRemoteParticipantKey key = peer->guid.prefix;
    ASSERT_EQ(1, PRESParticipant_getRemoteParticipantProperty(side->participant, &stored, &key, worker_))
        << log_.text();
    const PRESParticipantParameter &announced = peer->participant->_property.parameter;
    EXPECT_EQ(announced.vendorId, stored.parameter.vendorId);
    EXPECT_EQ(announced.protocolVersion, stored.parameter.protocolVersion);
    EXPECT_EQ(announced.participantLivelinessLeaseDuration.sec, stored.parameter.participantLivelinessLeaseDuration.sec);
    ASSERT_EQ(1, stored.parameter.defaultUnicastLocators.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, peer->userPort), stored.parameter.defaultUnicastLocators.locators[0]));
    ASSERT_EQ(1, stored.parameter.metatrafficUnicastLocators.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, peer->userPort + 1),
                            stored.parameter.metatrafficUnicastLocators.locators[0]));
  }
  // A participant is not told of itself.
  PRESRemoteParticipantProperty none;
  PRESRemoteParticipantProperty_initialize(&none);
  const PRESRemoteParticipantKey own = a_.guid.prefix;
  EXPECT_EQ(0, PRESParticipant_getRemoteParticipantProperty(a_.participant, &none, &own, worker_));
}

// The remote writer property of A's writer carries the writer's GUID, topic and type name, its
// QoS, its group, its partition and A's user locator, with A's vendor: what B's service would
// receive from endpoint discovery. The reader's, likewise from B's reader.
TEST_F(ParticipantPair, TheRemoteEndpointPropertiesCarryTheEndpointsOwnValues) {
  ASSERT_NE(nullptr, createPairWriter("line 1"));
  ASSERT_NE(nullptr, createPairReader("line 1"));
  RemoteWriterAnnouncement w;
  buildRemoteWriterAnnouncement(a_, &w);
  RemoteReaderAnnouncement r;
  buildRemoteReaderAnnouncement(b_, &r);
  if (HasFatalFailure()) return;

  // What both announce alike: names, group, reliability, the owner's user locator, the partition,
  // the owner's vendor and version.
  const auto expectAnnounced = [&](const auto &p, const PairParticipant &owner) {
    SCOPED_TRACE(owner.name);
    EXPECT_STREQ(kPairTopicName, p.topic);
    EXPECT_STREQ(kPairTypeName, p.typeName);
    EXPECT_EQ(owner.group->_parent.guid.objectId, p.groupObjectID);
    EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, p.reliabilityQosPolicy.kind);
    EXPECT_EQ(0, p.unicastLocatorEmpty);
    ASSERT_EQ(1, p.unicastLocator.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, owner.userPort), p.unicastLocator.locators[0]));
    ASSERT_NE(nullptr, p.partitionQosPolicy.str);
    EXPECT_STREQ("line 1", p.partitionQosPolicy.str);
    EXPECT_EQ(owner.participant->_property.parameter.vendorId, p.vendorId);
    EXPECT_EQ(owner.participant->_property.parameter.protocolVersion, p.protocolVersion);
    EXPECT_EQ(owner.type->plugin.typeCode, p.typeCode);
  };
  EXPECT_TRUE(sameGuid(a_.endpoint->parent.guid, w.guid));
  EXPECT_EQ(0, w.property.carriedWord);
  EXPECT_EQ(nullptr, w.property.sessionSns);
  expectAnnounced(w.property.parameter, a_);
  EXPECT_TRUE(sameGuid(b_.endpoint->parent.guid, r.guid));
  EXPECT_EQ(0, r.property.carriedWord);
  EXPECT_EQ(nullptr, r.property.localTopicName) << "only a local reader asserted as remote has one";
  expectAnnounced(r.property.parameter, b_);
  EXPECT_EQ(0, r.property.parameter.multicastLocator.count);

  // Without a partition the announcements carry the empty one.
  RemoteWriterAnnouncement again;
  PRESLocalEndpoint *writer = a_.endpoint;
  PRESGroup *group = a_.group;
  ASSERT_NE(nullptr, createPairWriter());
  buildRemoteWriterAnnouncement(a_, &again);
  EXPECT_EQ(0u, again.property.parameter.partitionQosPolicy._length);
  EXPECT_FALSE(sameGuid(writer->parent.guid, again.guid));
  int failReason = 0;
  EXPECT_EQ(1, a_.ops()->destroyAllLocalEndpointsInGroup(a_.ops(), &failReason, group, worker_));
  EXPECT_EQ(1, a_.ops()->destroyGroup(a_.ops(), &failReason, group, worker_));
}

// The by-hand assertion of the endpoints goes through each service's method slot to the
// service's assertion of a remote endpoint: B's service then holds A's writer in its remote
// writers, A's service B's reader in its remote readers, each with its owner's user locator.
TEST_F(ParticipantPair, AssertingByHandLeavesEachEndpointInTheOtherSidesRemoteTable) {
  ASSERT_NE(nullptr, createPairWriter());
  ASSERT_NE(nullptr, createPairReader());
  assertParticipantsToEachOther();
  if (HasFatalFailure()) return;
  const Leftovers before[] = {leftoversOf(&a_), leftoversOf(&b_)};
  assertEndpointsByHand();
  if (HasFatalFailure()) return;
  EXPECT_EQ(before[0].remoteRecords + 1, leftoversOf(&a_).remoteRecords);
  EXPECT_EQ(before[1].remoteRecords + 1, leftoversOf(&b_).remoteRecords);

  // The record of guid in the table of the handle, its read-write area copied out.
  const auto readRecord = [&](REDACursorPerWorker *handle, const MIGRtpsGuid &guid, void *rw, size_t size) {
    auto *c = static_cast<REDACursor *>(REDAWorker_assertObject(worker_, handle->_objectPerWorker));
    if (!REDACursor_start(c, nullptr)) return false;
    const bool found = REDACursor_gotoKeyEqual(c, nullptr, &guid) &&
                       REDACursor_copyReadWriteArea(c, nullptr, rw, static_cast<int>(size), 0, 0);
    REDACursor_finish(c);
    return found;
  };
  // The owner's endpoint asserted in the table, with the owner's user locator.
  const auto expectAsserted = [&](REDACursorPerWorker *handle, const PairParticipant &owner, auto *rw) {
    SCOPED_TRACE(owner.name);
    ASSERT_TRUE(readRecord(handle, owner.endpoint->parent.guid, rw, sizeof *rw)) << log_.text();
    EXPECT_EQ(1, rw->isAsserted);
    ASSERT_EQ(1, rw->unicastLocator.value.count);
    EXPECT_TRUE(sameLocator(udpv4Locator(127, 0, 0, 1, owner.userPort), rw->unicastLocator.value.locators[0]));
  };
  PRESPsServiceRemoteWriterRW writer{};
  expectAsserted(b_.service->tables.remoteWriterCursor[0], a_, &writer);
  PRESPsServiceRemoteReaderRW reader{};
  expectAsserted(a_.service->tables.remoteReaderCursor[0], b_, &reader);
  // Neither side holds its own endpoint as a remote one.
  EXPECT_FALSE(readRecord(a_.service->tables.remoteWriterCursor[0], a_.endpoint->parent.guid, &writer, sizeof writer));
  EXPECT_FALSE(readRecord(b_.service->tables.remoteReaderCursor[0], b_.endpoint->parent.guid, &reader, sizeof reader));
}

// The configuration listener keeps a writer's final property as it was during the call: the
// names, the partition and the announced property names, after the caller's buffers changed.
TEST_F(ParticipantPair, TheConfigurationListenerKeepsWhatTheCallGave) {
  RecordingEndpointConfigListener &l = a_.configListener;
  auto property = std::make_unique<PRESPsSrWriterProperty>();
  PRESPsSrWriterProperty_initialize(property.get());
  std::strcpy(property->topicName, "Squares");
  std::strcpy(property->typeName, "TestKey8");
  std::strcpy(property->partition, "line 1");
  Properties list{{"dds.sample", "1"}, {"app.name", "x"}};
  property->parameter.propertyQosPolicy = list.policy;
  property->parameter.reliabilityQosPolicy.kind = PRES_RELIABLE_RELIABILITY_QOS;
  const MIGRtpsGuid writer = {a_.guid.prefix, 0x102};
  const MIGRtpsGuid reader = {a_.guid.prefix, 0x107};
  l.listener.onAfterLocalEndpointEnabled(&l.listener, &writer, property.get(), worker_);
  std::strcpy(property->topicName, "changed");
  list.text[0][0] = 'X';  // the caller's list changes in place
  l.listener.onAfterLocalEndpointEnabled(&l.listener, &reader, property.get(), worker_);
  l.listener.onAfterLocalEndpointDestruction(&l.listener, &writer, worker_);

  ASSERT_EQ(3u, l.calls.size());
  const RecordingEndpointConfigListener::Call &first = l.calls[0];
  EXPECT_EQ("enabled", first.slot);
  EXPECT_TRUE(first.isWriter);
  EXPECT_EQ("Squares", first.topicName);
  EXPECT_EQ("TestKey8", first.typeName);
  EXPECT_EQ("line 1", first.partition);
  EXPECT_EQ((std::vector<std::string>{"dds.sample", "app.name"}), first.propertyNames);
  EXPECT_EQ(PRES_RELIABLE_RELIABILITY_QOS, first.reliabilityKind);
  EXPECT_FALSE(l.calls[1].isWriter);
  EXPECT_TRUE(l.calls[1].hadProperty);
  EXPECT_TRUE(l.calls[1].topicName.empty()) << "a reader's final property is not read as a writer's";
  EXPECT_EQ("destroyed", l.calls[2].slot);
  EXPECT_FALSE(l.calls[2].hadProperty);
  EXPECT_EQ(2, l.count("enabled"));
}

// Destroying both participants with their endpoints created and announced to each other leaves
// no record in the services' tables, no lent pool buffer and no thread; the remote records each
// service holds of the other's endpoints go when it forgets that participant's endpoints.
TEST_F(ParticipantPair, DestroyingThePairLeavesNoRecordPoolBufferOrThread) {
  ASSERT_NE(nullptr, createPairWriter("line 1"));
  ASSERT_NE(nullptr, createPairReader("line 1"));
  assertPairByHand();
  if (HasFatalFailure()) return;
  for (PairParticipant *side : {&a_, &b_}) {
    const Leftovers held = leftoversOf(side);
    EXPECT_GE(held.records, 2) << side->name << ": the group and the endpoint";
  }
  EXPECT_GT(threadNames().size(), threadsBefore_);

  // The peer's endpoints stay known until the peer goes: each side forgets the other's first.
  for (auto [side, peer] : {std::pair{&a_, &b_}, std::pair{&b_, &a_}}) {
    EXPECT_GE(leftoversOf(side).remoteRecords, 1) << side->name;
    EXPECT_EQ(1, PRESParticipant_removeRemoteEndpointsOfRemoteParticipant(side->participant, &peer->guid.prefix,
                                                                          worker_))
        << log_.text();
    EXPECT_EQ(0, leftoversOf(side).remoteRecords) << side->name;
  }
  wakeParticipants();
  for (PairParticipant *side : {&a_, &b_}) {
    Leftovers left;
    destroyEntities(side, &left);
    EXPECT_EQ(0, left.records) << side->name;
    EXPECT_EQ(0, left.remoteRecords) << side->name;
    EXPECT_EQ(0, left.poolBuffers) << side->name;
  }
  destroyPair();
  EXPECT_EQ(nullptr, a_.participant);
  EXPECT_EQ(nullptr, b_.participant);
  EXPECT_TRUE(waitUntil([&] { return threadNames().size() == threadsBefore_; }))
      << threadNames().size() << " threads, " << threadsBefore_ << " before the participants";
}

// A minimal RTPS message with one HEARTBEAT (first 1, last 0), as a writer with an empty history
// sends it.
std::vector<uint8_t> heartbeatMessage() {
  std::vector<uint8_t> m = {'R', 'T', 'P', 'S', 2, 3, 0x01, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const uint8_t submessage[] = {0x07, 0x03, 28,   0,    // HEARTBEAT, little endian, final; 28 octets
                                0,    0,    0,    0,    // reader: unknown
                                0,    0,    0x01, 0x02, // writer 0x00000102
                                0,    0,    0,    0,    1, 0, 0, 0,  // first 1
                                0,    0,    0,    0,    0, 0, 0, 0,  // last 0
                                1,    0,    0,    0};   // count 1
  m.insert(m.end(), std::begin(submessage), std::end(submessage));
  return m;
}

// The capture of the pair's ports holds a datagram sent to one of them, which tshark reads as
// RTPS with a HEARTBEAT and without a fault; a filter for ACKNACKs selects nothing.
TEST_F(ParticipantPair, TheCaptureOfThePairsPortsIsReadBackByTheDissector) {
  WireCapture capture;
  bool skip = false;
  if (const std::string why = startPairCapture(&capture, "korvane-pair-capture-", &skip); !why.empty()) {
    if (skip) GTEST_SKIP() << why;
    FAIL() << why;
  }

  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(b_.userPort + 1));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::vector<uint8_t> message = heartbeatMessage();
  EXPECT_EQ(static_cast<ssize_t>(message.size()),
            sendto(s, message.data(), message.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to));
  close(s);
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;

  int status = -1;
  // The capture's own probes come from ephemeral ports, which some other dissector may claim.
  EXPECT_TRUE(capture.faultyFrames(&status).empty());
  EXPECT_EQ(0, status);
  EXPECT_EQ(1u, capture.lines("rtps.sm.id == 0x07 && udp.dstport == " + std::to_string(b_.userPort + 1)).size());
  EXPECT_TRUE(capture.lines("rtps.sm.id == 0x06").empty());
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
