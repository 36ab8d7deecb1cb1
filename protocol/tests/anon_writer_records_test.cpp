/*
 * Exercises the anon writer service through its operation record: creation, reader assertion and
 * removal, property changes and destruction, each followed by a look at the records, the log or
 * the datagrams that fake transports captured. Tests move time with advance(), which lets posted
 * events run. sent() hands over what a transport has captured and empties it, so it is also called
 * just to discard traffic before the step of interest. Failure paths are checked by return value
 * and logged text together.
 */
#include <gtest/gtest.h>

#include "protocol/anon_writer_service.h"
#include "protocol/tests/anon_writer_fixture.h"

using namespace korvane::test;

namespace {

const MIGRtpsGuid kPeer = {PEER_PREFIX, PEER_READER_OID};
// Shares its object id with kPeer and differs only in the prefix, so a lookup that compared object
// ids alone would take one reader for the other.
const MIGRtpsGuid kOther = {{0x0E0E0E0E, 1, 2}, PEER_READER_OID};

using AnonWriterRecordsTest = AnonWriterFixture;

// Null entries are pinned as firmly as filled ones: filling one of them, or dropping an operation
// that is there, fails here until the list is brought into line.
TEST_F(AnonWriterRecordsTest, OperationRecordHoldsOnlyWhatTheWriterOffers) {
  const COMMENDWriterService &m = service->methods;
  EXPECT_NE(nullptr, m.createWriter);
  EXPECT_NE(nullptr, m.setWriterProperty);
  EXPECT_NE(nullptr, m.destroyWriter);
  EXPECT_NE(nullptr, m.assertRemoteReader);
  EXPECT_NE(nullptr, m.removeRemoteReader);
  EXPECT_EQ(nullptr, m.invalidateRemoteReaderFilter);
  EXPECT_NE(nullptr, m.write);
  EXPECT_NE(nullptr, m.firstLastSequenceNumberChanged);
  EXPECT_NE(nullptr, m.assertLiveliness);
  EXPECT_NE(nullptr, m.shutdown);
  EXPECT_NE(nullptr, m.deleteService);
  EXPECT_EQ(nullptr, m.getMatchedDestinations);
  EXPECT_EQ(nullptr, m.getLocalWriterStatistics);
  EXPECT_EQ(nullptr, m.getMatchedSubscriptionStatistics);
  EXPECT_EQ(nullptr, m.getMatchedSubscriptionStatisticsByLocator);
  EXPECT_EQ(nullptr, m.setLocalWriterStatistics);
  EXPECT_EQ(nullptr, m.setMatchedSubscriptionStatistics);
  EXPECT_EQ(nullptr, m.setMatchedSubscriptionStatisticsByLocator);
}

// Without a property the writer repeats every 30 s, has no liveliness and no broadcast, and
// announces the empty range first 1, last 0.
TEST_F(AnonWriterRecordsTest, DefaultsAndDuplicateObjectId) {
  AnonLogCapture log;
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &wr, history, nullptr));
  const COMMENDAnonWriterRW rw = writerArea(wr);
  EXPECT_EQ(30, rw.heartbeatRate.sec);
  EXPECT_EQ(5000, rw.maxReplyBytes);
  EXPECT_EQ(1, REDASequenceNumber_toInt64(rw.firstSn));
  EXPECT_EQ(0, REDASequenceNumber_toInt64(rw.lastSn));
  EXPECT_EQ(QEX_NETIO_LOCATOR_KIND_INVALID, rw.domainBroadcastLocator.kind);
  ASSERT_EQ(1, assertReader(wr, kPeer, {locatorOf(1, "127.0.0.1", 7411)}));
  // Nothing written: the periodic event sends nothing, and keeps coming.
  advance(31);
  // 31 s is past the first 30 s event. The reader has a destination, so the silence comes from the
  // empty range alone.
  EXPECT_TRUE(sent(udp4).empty());
  // Adding to the history does not tell the writer: its range stays 1 to 0 until write() is
  // called, which is why the event at 60 s is silent too.
  history.add(1);
  advance(30);
  EXPECT_TRUE(sent(udp4).empty()) << "the range still says there is nothing";
  ASSERT_EQ(1, write(wr, &history.samples[1]->sample));
  EXPECT_EQ(1u, sent(udp4).size());
  advance(30);
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(std::vector<int64_t>{1}, m[0].dataSns()) << "after the first write the sample is repeated";

  // An object id names one writer at a time. The second create must fail without touching the
  // first writer's record.
  REDAWeakReference again{};
  EXPECT_EQ(0, create(USER_ANON_WRITER_OID, &again, history, nullptr));
  EXPECT_TRUE(log.contains("!precondition")) << log.text();
  EXPECT_EQ(30, writerArea(wr).heartbeatRate.sec) << "the existing writer is untouched";
}

// A re-asserted reader keeps one destination per locator and one interpreter listener.
TEST_F(AnonWriterRecordsTest, ReassertReplacesDestinations) {
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &wr, history, &property));
  const QEXNetioLocator a = locatorOf(1, "127.0.0.1", 7411), b = locatorOf(1, "127.0.0.2", 7412);
  ASSERT_EQ(1, assertReader(wr, kPeer, {a, b}));
  ASSERT_EQ(1, assertReader(wr, kPeer, {a, b}));
  MIGGeneratorSample *s = history.add(1);
  ASSERT_EQ(1, write(wr, s));
  EXPECT_EQ(2u, sent(udp4).size()) << "one datagram per destination, none twice";
  ASSERT_EQ(1, assertReader(wr, kPeer, {b}));
  ASSERT_EQ(1, write(wr, s));
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(7412u, m[0].port);
  EXPECT_EQ(1, recordCount(service->remoteReaderCursor));
}

TEST_F(AnonWriterRecordsTest, UnreachableLocatorsKeepTheReaderWithoutDestinations) {
  AnonLogCapture log;
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &wr, history, &property));
  // Kinds 77 and 78 have no transport here. Neither makes the assertion fail, and the two together
  // are logged once, not once per locator.
  ASSERT_EQ(1, assertReader(wr, kPeer, {locatorOf(77, "127.0.0.1", 1), locatorOf(78, "127.0.0.1", 2)}));
  EXPECT_EQ(1, log.count("which no transport of this participant reaches")) << log.text();
  EXPECT_EQ(1, recordCount(service->remoteReaderCursor));
  // A write to a reader without destinations succeeds and sends nothing, so the return value alone
  // does not tell a caller that a datagram left.
  EXPECT_EQ(1, write(wr, history.add(1)));
  EXPECT_TRUE(sent(udp4).empty());
}

TEST_F(AnonWriterRecordsTest, AssertRemoteReaderArgumentsAreChecked) {
  AnonLogCapture log;
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &wr, history, &property));
  REDAWeakReference out{};
  int existed = 0;
  COMMENDAnonRemoteReaderProperty rp{nullptr};
  const auto *p = reinterpret_cast<const COMMENDRemoteReaderProperty *>(&rp);
  // Each call passes null for one of the two result pointers. The expected strings are the literal
  // text of the conditions, so respelling a check breaks the test even when its meaning stays.
  EXPECT_EQ(0, methods()->assertRemoteReader(methods(), &out, nullptr, &wr, nullptr, &kPeer, nullptr, 0, nullptr, p,
                                             worker));
  EXPECT_TRUE(log.contains("reader != ((void *)0)"));
  EXPECT_EQ(0, methods()->assertRemoteReader(methods(), nullptr, &existed, &wr, nullptr, &kPeer, nullptr, 0, nullptr,
                                             p, worker));
  EXPECT_TRUE(log.contains("readerAlreadyExisted != ((void *)0)"));
  EXPECT_EQ(0, recordCount(service->remoteReaderCursor));
}

// The announcement writer keeps its peers in its one peer reader: removing any other reader
// leaves it, and only its own removal ends the writes to locator lists.
TEST_F(AnonWriterRecordsTest, RemovingAnotherReaderLeavesThePeerReader) {
  AnonLogCapture log;
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &wr, history, &property));
  const QEXNetioLocator a = locatorOf(1, "127.0.0.1", 7411), b = locatorOf(1, "127.0.0.2", 7412);
  ASSERT_EQ(1, assertReader(wr, kPeer, {a}));
  ASSERT_EQ(1, assertReader(wr, kOther, {b}));
  MIGGeneratorSample *s = history.add(1);
  // The sample keeps a pointer to a, not a copy, so a has to stay alive for as long as s is
  // written.
  s->destinationLocators = &a;
  s->destinationLocatorCount = 1;
  ASSERT_EQ(1, methods()->removeRemoteReader(methods(), COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &kOther, worker));
  ASSERT_EQ(1, write(wr, s));
  std::vector<SentMessage> m = sent(udp4);
  ASSERT_EQ(1u, m.size());
  EXPECT_EQ(7411u, m[0].port);
  ASSERT_EQ(1, methods()->removeRemoteReader(methods(), COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &kPeer, worker));
  // Here write() fails, whereas a locator list that merely matches no destination returns 1 and
  // sends nothing; the send tests cover that case.
  EXPECT_EQ(0, write(wr, s)) << "the peer reader is gone";
  EXPECT_TRUE(log.contains("!goto WR commend anon remote reader")) << log.text();
}

// A zero rate at creation switches the timers off for good; a running writer refuses it.
TEST_F(AnonWriterRecordsTest, HeartbeatRateZero) {
  AnonLogCapture log;
  ScriptedHistory history;
  property.heartbeatRate = {0, 0};
  // A liveliness event due after 1 s would show within the 100 s below if the zero rate did not
  // stop it as well.
  property.livelinessDelay = {1, 0};
  REDAWeakReference quiet{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &quiet, history, &property));
  ASSERT_EQ(1, assertReader(quiet, kPeer, {locatorOf(1, "127.0.0.1", 7411)}));
  history.add(1);
  advance(100);
  EXPECT_TRUE(sent(udp4).empty()) << "no periodic event and no liveliness";
  EXPECT_EQ(1, methods()->assertLiveliness(methods(), &quiet, worker));
  EXPECT_TRUE(sent(udp4).empty());

  // The fixture's property still holds the zero rate, so it is reset before the second writer,
  // which also needs another object id because the first still exists.
  COMMENDAnonWriterServiceWriterProperty_getDefault(&property);
  REDAWeakReference running{};
  ASSERT_EQ(1, create(0x00020182, &running, history, &property));
  property.heartbeatRate = {0, 0};
  EXPECT_EQ(0, methods()->setWriterProperty(methods(), &running,
                                             reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&property),
                                             worker));
  EXPECT_TRUE(log.contains("(&property->heartbeatRate)->sec")) << log.text();
  EXPECT_EQ(30, writerArea(running).heartbeatRate.sec);
}

// A rate change restarts the periodic event: the old one ends at its next firing, so the writer
// sends once per new period and never twice.
TEST_F(AnonWriterRecordsTest, RateChangeRestartsThePeriodicEvent) {
  ScriptedHistory history;
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(USER_ANON_WRITER_OID, &wr, history, &property));
  ASSERT_EQ(1, assertReader(wr, kPeer, {locatorOf(1, "127.0.0.1", 7411)}));
  ASSERT_EQ(1, write(wr, history.add(1)));
  sent(udp4);
  property.heartbeatRate = {7, 0};
  ASSERT_EQ(1, methods()->setWriterProperty(methods(), &wr,
                                             reinterpret_cast<const COMMENDSrWriterServiceWriterProperty *>(&property),
                                             worker));
  int repeats = 0;
  for (int i = 0; i < 70; ++i) {
    advance(1);
    repeats += static_cast<int>(sent(udp4).size());
  }
  // 70 s hold ten periods of 7 s. An old chain still sending at 30 s and 60 s would bring the
  // count to 12.
  EXPECT_EQ(10, repeats) << "every 7 s, the old 30 s chain ended";
}

TEST_F(AnonWriterRecordsTest, DestroyedWriterSendsNothingMore) {
  AnonLogCapture log;
  ScriptedHistory history;
  // Arms the three kinds of timed event, liveliness at 1 s and repeat and broadcast at 2 s, so
  // that the destruction is tested against all of them.
  property.livelinessDelay = {1, 0};
  property.heartbeatRate = {2, 0};
  property.domainBroadcastPeriod = {2, 0};
  property.domainBroadcastLocator = locatorOf(1, "239.255.0.1", 7400);
  REDAWeakReference wr{};
  ASSERT_EQ(1, create(COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, &wr, history, &property));
  ASSERT_EQ(1, assertReader(wr, kPeer, {locatorOf(1, "127.0.0.1", 7411)}));
  ASSERT_EQ(1, write(wr, history.add(1)));
  ASSERT_EQ(1, methods()->destroyWriter(methods(), COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, worker));
  // Drops what was sent and logged up to the destruction; what is found after this belongs to
  // events that fired later.
  sent(udp4);
  log.clear();
  for (int i = 0; i < 6; ++i) advance(1);
  EXPECT_TRUE(sent(udp4).empty());
  EXPECT_FALSE(log.contains("!goto WR")) << "a removed writer's events end silently: " << log.text();
  EXPECT_EQ(0, recordCount(service->remoteReaderCursor));
  EXPECT_EQ(0, methods()->destroyWriter(methods(), COMMEND_ANON_PARTICIPANT_ANNOUNCER_OID, worker));
  EXPECT_TRUE(log.contains("!goto key commend anon writer")) << log.text();
}

// A creation that fails half way gives back the entry ports it opened.
TEST_F(AnonWriterRecordsTest, FailedCreationReleasesItsEntryPorts) {
  AnonLogCapture log;
  ScriptedHistory history;
  property.replyOnly = 1;
  property.repeatLastSample = 0;
  property.unicastLocatorCount = 2;
  // The order matters: the kind 1 locator opens on udp4 first, then the kind 2 one fails on udp6,
  // which leaves one open port to give back.
  property.unicastLocators[0] = locatorOf(1, "127.0.0.1", 7420);
  property.unicastLocators[1] = locatorOf(2, "::1", 7421);
  udp6.failCreateRecv = true;
  REDAWeakReference wr{};
  EXPECT_EQ(0, create(USER_ANON_WRITER_OID, &wr, history, &property));
  EXPECT_TRUE(log.contains("!create entryport")) << log.text();
  EXPECT_EQ(0, recordCount(service->writerCursor));
  cleanup();
  EXPECT_EQ(0, udp4.liveRecvResources()) << "the first entry port went again";
}

}  // namespace
