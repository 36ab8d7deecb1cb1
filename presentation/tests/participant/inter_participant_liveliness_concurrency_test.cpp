// The participant liveliness channel between two participants on loopback: each has its channel
// created and enabled, the remote participants are asserted by hand (as participant discovery
// will), and liveliness samples travel on the participant-message writers and readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "presentation/participant/inter_participant_channel.h"
#include "presentation/participant/inter_participant_endpoints.h"
#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/participant_purge.h"
#include "presentation/participant/remote/remote_participant_channels.h"
#include "presentation/tests/fixtures/participant_pair.h"
#include "presentation/tests/fixtures/process_pair.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kInfinite = {QEX_NTP_TIME_SEC_MAX, 0xFFFFFFFFu};
constexpr QEXNtpTime kTenthOfASecond = {0, 0x1999999A};

class LivelinessPairTest : public ParticipantPairTest {
 protected:
  struct Channel {
    PRESInterParticipant *channel = nullptr;
    REDAExclusiveArea *readerEa = nullptr;
    REDAExclusiveArea *writerEa = nullptr;
    bool shutDown = false;
  };

  void SetUp() override {
    ParticipantPairTest::SetUp();
    if (HasFatalFailure()) return;
    for (PairParticipant *side : {&a_, &b_}) {
      makeChannel(side, &channelOf(side));
      if (HasFatalFailure()) return;
    }
  }

  void TearDown() override {
    for (PairParticipant *side : {&a_, &b_}) shutdownChannel(side);
    // The channels' records outlive the participants' event threads, which may still hold events
    // of theirs: they go once the pair is gone.
    destroyPair();
    for (PairParticipant *side : {&a_, &b_}) {
      Channel &c = channelOf(side);
      if (c.channel != nullptr) PRESInterParticipant_delete(c.channel);
      c.channel = nullptr;
    }
    ParticipantPairTest::TearDown();
  }

  Channel &channelOf(const PairParticipant *side) { return side == &a_ ? channelA_ : channelB_; }
  PRESInterParticipant *chan(const PairParticipant *side) { return channelOf(side).channel; }

  void makeChannel(PairParticipant *side, Channel *c) {
    c->readerEa = REDADatabase_createExclusiveArea(side->database(), 15, worker_);
    c->writerEa = REDADatabase_createExclusiveArea(side->database(), 15, worker_);
    ASSERT_TRUE(c->readerEa != nullptr && c->writerEa != nullptr);
    PRESInterParticipantProperty p;
    PRESInterParticipantProperty_initialize(&p);
    p.serviceId = kPairServiceId;
    p.isReaderReliable = 1;  // samples arrive in the order written
    c->channel = PRESInterParticipant_new(side->participant, PRESParticipant_getFacade(side->participant), c->readerEa,
                                          c->writerEa, &p, worker_);
    ASSERT_NE(c->channel, nullptr) << side->name << "\n" << log_.text();
    ASSERT_EQ(1, PRESInterParticipant_enable(c->channel, worker_)) << side->name << "\n" << log_.text();
  }

  void shutdownChannel(PairParticipant *side) {
    Channel &c = channelOf(side);
    if (c.channel != nullptr && !c.shutDown) {
      EXPECT_EQ(1, PRESInterParticipant_shutdown(c.channel, worker_)) << side->name << "\n" << log_.text();
      c.shutDown = true;
    }
    for (REDAExclusiveArea **ea : {&c.readerEa, &c.writerEa}) {
      if (*ea != nullptr && side->participant != nullptr) {
        REDADatabase_destroyExclusiveArea(side->database(), *ea, worker_);
      }
      *ea = nullptr;
    }
  }

  // Asserts the peer (with the lease given) into side; 1 when admitted.
  int assertWithLease(PairParticipant *side, const PairParticipant &peer, QEXNtpTime lease,
                      const MIGRtpsGuidPrefix *prefix = nullptr) {
    PRESRemoteParticipantProperty p = announcementOf(peer);
    p.parameter.participantLivelinessLeaseDuration = lease;
    const PRESRemoteParticipantKey key = prefix != nullptr ? *prefix : peer.guid.prefix;
    int reason = 0;
    const int ok = PRESParticipant_assertRemoteParticipantWithDefaultVerifiedProperty(side->participant, &reason,
                                                                                      &p.parameter, &key, &p, worker_);
    EXPECT_EQ(1, ok) << std::hex << reason << "\n" << log_.text();
    return ok;
  }

  // The automatic or manual liveliness time that side keeps of the remote participant; false
  // when side does not know it.
  bool livelinessOf(PairParticipant *side, const MIGRtpsGuidPrefix &prefix, QEXNtpTime *automatic,
                    QEXNtpTime *manual = nullptr) {
    QEXNtpTime m{}, a{};
    const int ok = PRESParticipant_getLocalOrRemoteParticipantLivelinessTs(side->participant, &m, &a, &prefix, 0,
                                                                            worker_);
    if (automatic != nullptr) *automatic = a;
    if (manual != nullptr) *manual = m;
    return ok == 1;
  }

  // The samples side's plain liveliness reader has received from the peer's writer.
  uint64_t receivedBy(PairParticipant *side) {
    const PairParticipant &peer = side == &a_ ? b_ : a_;
    const MIGRtpsGuid writer = {peer.guid.prefix, PRES_INTER_PARTICIPANT_WRITER_OID};
    return PairParticipant_readerCounts(*side, writer, worker_, chan(side)->reader->_interParticipantReader)
        .reader.received_sample_count;
  }

  // A sample on side's plain writer with the key given, as a peer that lies about its name would
  // send it.
  int writeForged(PairParticipant *side, const MIGRtpsGuidPrefix &named, uint32_t kind) {
    PRESInterParticipantData sample{};
    sample.key = {named.hostId, named.appId, named.instanceId, kind};
    return PRESInterParticipantWriter_write(chan(side)->writer, 1, 0, &sample, worker_);
  }

  static bool later(const QEXNtpTime &a, const QEXNtpTime &b) { return QEXNtpTime_compare(a, b) > 0; }

  Channel channelA_, channelB_;
};

TEST_F(LivelinessPairTest, EnablingAnnouncesThePlainEndpointsAndAttachesTheChannel) {
  for (PairParticipant *side : {&a_, &b_}) {
    PRESInterParticipant *c = chan(side);
    EXPECT_EQ(c, side->participant->_interParticipantChannel.load()) << side->name;
    EXPECT_EQ(0x400u, PRESInterParticipantWriter_getBuiltinEndpointMask(c->writer));
    EXPECT_EQ(0x800u, PRESInterParticipantReader_getBuiltinEndpointMask(c->reader));
    EXPECT_EQ(0xC00u, side->participant->_property.parameter.builtinEndpointMask & 0x00300C00u) << side->name;
    EXPECT_EQ(nullptr, c->interParticipantSecureTopic);
    EXPECT_EQ(PRES_INTER_PARTICIPANT_WRITER_OID, c->writer->_interParticipantWriter->parent.guid.objectId);
    EXPECT_EQ(PRES_INTER_PARTICIPANT_READER_OID, c->reader->_interParticipantReader->parent.guid.objectId);
    // Neither is matched by the participant's own endpoints: nothing in its remote tables yet.
    EXPECT_EQ(0, leftoversOf(side).remoteRecords) << side->name;
  }
  // A second channel is not attached over the first.
  EXPECT_EQ(0, PRESParticipant_setInterParticipantChannel(a_.participant, chan(&b_)));
  // The readers carry the longest data they accept as their one property.
  PRESPsReaderProperty r;
  PRESPsReaderProperty_initialize(&r);
  PRESProperty entries[4]{};
  char strings[256]{};
  r.property = {4, 0, entries, sizeof strings, 0, strings};
  PRESLocalEndpoint *reader = chan(&a_)->reader->_interParticipantReader;
  ASSERT_EQ(1, reader->service->getLocalEndpointProperty(reader->service, &r, reader, worker_)) << log_.text();
  ASSERT_EQ(1u, r.property._length);
  EXPECT_STREQ(PRES_INTER_PARTICIPANT_DATA_MAX_LENGTH_PROPERTY, r.property._buffer[0].name);
  EXPECT_STREQ("256", r.property._buffer[0].value);
  EXPECT_EQ(0, r.property._buffer[0].propagate);
}

TEST_F(LivelinessPairTest, ARemoteParticipantBringsItsTwoEndpointsAndTakesThemAway) {
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}));
  // Beside the service-request endpoints that every remote participant brings.
  const int32_t asserted = leftoversOf(&a_).remoteRecords;
  EXPECT_EQ(4, asserted) << log_.text();
  // Without secure endpoints, their removals fail quietly and the removal succeeds.
  EXPECT_EQ(1, PRESInterParticipant_removeRemoteParticipant(chan(&a_), &b_.guid.prefix, worker_));
  int canBeDeleted = 0;
  REDADatabase_cleanup(a_.database(), &canBeDeleted, worker_);
  EXPECT_EQ(asserted - 2, leftoversOf(&a_).remoteRecords) << log_.text();
}

TEST_F(LivelinessPairTest, TheAutomaticWriteKeepsTheRemoteParticipantAlivePastItsLease) {
  const QEXNtpTime lease = {1, 0};  // what B announces to A
  ASSERT_EQ(1, assertWithLease(&a_, b_, lease));
  ASSERT_EQ(1, assertWithLease(&b_, a_, {100, 0}));
  QEXNtpTime first{};
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, &first));
  auto expired = [&] {
    QEXNtpTime last{};
    return !livelinessOf(&a_, b_.guid.prefix, &last) ||
           PRESParticipant_isLivelinessExpired(a_.participant, &last, &lease) != 0;
  };
  PRESInterParticipant_changeAutomaticLivelinessRate(chan(&b_), &kTenthOfASecond, 0, worker_);
  // Three leases long, A's record of B never expires: B's samples refresh it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
  int checks = 0;
  while (std::chrono::steady_clock::now() < end) {
    ASSERT_FALSE(expired()) << "after " << checks << " checks\n" << log_.text();
    ++checks;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  QEXNtpTime last{};
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, &last));
  EXPECT_TRUE(later(last, first));
  EXPECT_GE(receivedBy(&a_), 10u);
  // Stopped by an infinite rate, B's lease runs out at A.
  PRESInterParticipant_changeAutomaticLivelinessRate(chan(&b_), &kInfinite, 0, worker_);
  EXPECT_TRUE(waitUntil(expired, 10000)) << log_.text();
  const uint64_t received = receivedBy(&a_);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(received, receivedBy(&a_)) << "samples after the chain was stopped";
}

TEST_F(LivelinessPairTest, AManualAssertionIsSentOnceOnThePlainWriter) {
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}));
  ASSERT_EQ(1, assertWithLease(&b_, a_, {100, 0}));
  QEXNtpTime manualBefore{};
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, nullptr, &manualBefore));
  const uint64_t receivedBefore = receivedBy(&a_);
  // The participant tells its channel: one manual sample reaches A.
  ASSERT_EQ(1, PRESParticipant_refresh(b_.participant, worker_)) << log_.text();
  ASSERT_TRUE(waitUntil([&] { return receivedBy(&a_) > receivedBefore; })) << log_.text();
  QEXNtpTime manualAfter{};
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, nullptr, &manualAfter));
  EXPECT_TRUE(later(manualAfter, manualBefore)) << log_.text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(receivedBefore + 1, receivedBy(&a_));
}

TEST_F(LivelinessPairTest, OnlyAParticipantsOwnWriterRefreshesItAndKindThreeIsDropped) {
  // C is a third participant A knows, at B's locators; B's writer speaks in C's name.
  const MIGRtpsGuidPrefix c = {b_.guid.prefix.hostId, b_.guid.prefix.appId, b_.guid.prefix.instanceId + 7};
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}));
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}, &c));
  ASSERT_EQ(1, assertWithLease(&b_, a_, {100, 0}));
  QEXNtpTime cBefore{}, bBefore{}, bManualBefore{};
  ASSERT_TRUE(livelinessOf(&a_, c, &cBefore));
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, &bBefore, &bManualBefore));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // so that a refresh shows in the time
  ASSERT_EQ(1, writeForged(&b_, c, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC)) << log_.text();
  ASSERT_EQ(1, writeForged(&b_, c, PRES_INTER_PARTICIPANT_KIND_MANUAL)) << log_.text();
  ASSERT_EQ(1, writeForged(&b_, b_.guid.prefix, 3)) << log_.text();
  ASSERT_TRUE(waitUntil([&] { return receivedBy(&a_) >= 3; })) << log_.text();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the listener has taken them
  QEXNtpTime cAfter{}, cManualAfter{}, bAfter{}, bManualAfter{};
  ASSERT_TRUE(livelinessOf(&a_, c, &cAfter, &cManualAfter));
  EXPECT_EQ(0, QEXNtpTime_compare(cAfter, cBefore)) << "a sample naming C from B's writer refreshed C";
  ASSERT_TRUE(livelinessOf(&a_, b_.guid.prefix, &bAfter, &bManualAfter));
  EXPECT_EQ(0, QEXNtpTime_compare(bAfter, bBefore)) << "a kind-3 sample refreshed B";
  EXPECT_EQ(0, QEXNtpTime_compare(bManualAfter, bManualBefore)) << "a kind-3 sample refreshed B";
  // B's own sample in its own name refreshes it.
  ASSERT_EQ(1, PRESInterParticipant_write(chan(&b_), 1, 0, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC, nullptr, worker_));
  EXPECT_TRUE(waitUntil([&] {
    livelinessOf(&a_, b_.guid.prefix, &bAfter);
    return later(bAfter, bBefore);
  })) << log_.text();
  ASSERT_TRUE(livelinessOf(&a_, c, &cAfter));
  EXPECT_EQ(0, QEXNtpTime_compare(cAfter, cBefore));
}

TEST_F(LivelinessPairTest, AStaleEventSendsNothingAfterARateChangeOrShutdown) {
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}));
  ASSERT_EQ(1, assertWithLease(&b_, a_, {100, 0}));
  PRESInterParticipant *c = chan(&b_);
  // Events are driven here by hand: the periodic chain stays off (the rate is infinite).
  PRESInterParticipant_changeAutomaticLivelinessRate(c, &kInfinite, 0, worker_);
  auto fire = [&](uint32_t epoch, QEXNtpTime *next) {
    QEXEventGeneratorListenerStorage storage{};
    storage.field[0] = epoch;
    storage.field[1] = 0;
    const QEXNtpTime now = {50, 0}, snooze = {0, 0};
    QEXNtpTime newSnooze{};
    return PRESInterParticipant_onAutomaticLivelinessEvent(&c->eventListener.base, next, &newSnooze, &now, &now,
                                                           &snooze, &storage, worker_);
  };
  struct Row {
    const char *what;
    uint32_t epochBefore;  // the kind's epoch the event was posted in
  };
  for (const Row &row : {Row{"plain", 5u}, Row{"wrapping past 0xFFFFFFFF", 0xFFFFFFFFu}}) {
    SCOPED_TRACE(row.what);
    c->epoch.store(row.epochBefore - 1);
    PRESInterParticipant_changeAutomaticLivelinessRate(c, &kInfinite, 0, worker_);
    ASSERT_EQ(row.epochBefore, c->epoch.load());
    c->automaticRate.store(uint64_t{2} << 32);  // two seconds, as a finite rate leaves it
    const uint64_t received = receivedBy(&a_);
    QEXNtpTime next{};
    ASSERT_EQ(1, fire(row.epochBefore, &next)) << log_.text();
    EXPECT_EQ(52, next.sec);
    EXPECT_TRUE(waitUntil([&] { return receivedBy(&a_) == received + 1; })) << log_.text();
    // A rate change starts a new chain: the old event finds its epoch stale and is dropped.
    PRESInterParticipant_changeAutomaticLivelinessRate(c, &kInfinite, 0, worker_);
    EXPECT_EQ(0, fire(row.epochBefore, &next));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(received + 1, receivedBy(&a_));
  }
  const uint32_t current = c->epoch.load();
  shutdownChannel(&b_);
  QEXNtpTime next{};
  EXPECT_EQ(0, fire(current, &next)) << "an event of before the shutdown reached the writer";
}

TEST_F(LivelinessPairTest, TheHalvesRefuseWhatTheyLackAndShutDownOnce) {
  // A writer half made without topics has neither writer: a plain write is refused before
  // anything is written, a secure-only write has nothing to do.
  PRESInterParticipantProperty p;
  PRESInterParticipantProperty_initialize(&p);
  p.serviceId = kPairServiceId;
  const int32_t groupsBefore = leftoversOf(&a_).records;
  PRESInterParticipantWriter *bare =
      PRESInterParticipantWriter_new(a_.participant, channelA_.writerEa, nullptr, nullptr, &p, worker_);
  ASSERT_NE(nullptr, bare) << log_.text();
  EXPECT_EQ(0u, PRESInterParticipantWriter_getBuiltinEndpointMask(bare));
  PRESInterParticipantData sample{};
  sample.key = {1, 2, 3, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC};
  EXPECT_EQ(0, PRESInterParticipantWriter_write(bare, 1, 1, &sample, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("me->_interParticipantWriter == (0)")) << log_.text();
  EXPECT_EQ(1, PRESInterParticipantWriter_write(bare, 0, 1, &sample, worker_));
  // Shutting down twice: the second call finds nothing left and succeeds.
  EXPECT_EQ(1, PRESInterParticipantWriter_shutdown(bare, worker_));
  EXPECT_EQ(nullptr, bare->group);
  EXPECT_EQ(1, PRESInterParticipantWriter_shutdown(bare, worker_));
  PRESInterParticipantWriter_delete(bare);
  int canBeDeleted = 0;
  REDADatabase_cleanup(a_.database(), &canBeDeleted, worker_);
  EXPECT_EQ(groupsBefore, leftoversOf(&a_).records);
}

TEST_F(LivelinessPairTest, AFailedCreationLeavesNothingBehind) {
  // A second writer half on the same topic cannot have the participant-message writer's object
  // id again: its creation undoes its group.
  PRESInterParticipantProperty p;
  PRESInterParticipantProperty_initialize(&p);
  p.serviceId = kPairServiceId;
  const Leftovers before = leftoversOf(&a_);
  EXPECT_EQ(nullptr, PRESInterParticipantWriter_new(a_.participant, channelA_.writerEa, chan(&a_)->interParticipantTopic,
                                                    nullptr, &p, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("Could not create non-secure local endpoint")) << log_.text();
  EXPECT_EQ(nullptr, PRESInterParticipantReader_new(a_.participant, channelA_.readerEa, chan(&a_)->interParticipantTopic,
                                                    nullptr, &p, worker_));
  // A second channel on the participant finds its topic taken, and leaves the first one working.
  EXPECT_EQ(nullptr, PRESInterParticipant_new(a_.participant, PRESParticipant_getFacade(a_.participant),
                                              channelA_.readerEa, channelA_.writerEa, &p, worker_));
  int canBeDeleted = 0;
  REDADatabase_cleanup(a_.database(), &canBeDeleted, worker_);
  const Leftovers after = leftoversOf(&a_);
  EXPECT_EQ(before.records, after.records);
  EXPECT_EQ(before.poolBuffers, after.poolBuffers);
  ASSERT_EQ(1, assertWithLease(&b_, a_, {100, 0}));
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}));
  const uint64_t received = receivedBy(&b_);
  ASSERT_EQ(1, PRESInterParticipant_write(chan(&a_), 1, 0, PRES_INTER_PARTICIPANT_KIND_AUTOMATIC, nullptr, worker_))
      << log_.text();
  EXPECT_TRUE(waitUntil([&] { return receivedBy(&b_) > received; })) << log_.text();
}

TEST_F(LivelinessPairTest, OnlyEmptyDataIsWritten) {
  uint8_t octets[4] = {1, 2, 3, 4};
  const PRESSequenceOctet some = {4, 4, octets};
  EXPECT_EQ(0, PRESInterParticipant_write(chan(&a_), 1, 0, PRES_INTER_PARTICIPANT_KIND_MANUAL, &some, worker_));
  EXPECT_NE(std::string::npos, log_.text().find("!copy sequence")) << log_.text();
  const PRESSequenceOctet empty = {4, 0, octets};
  EXPECT_EQ(1, PRESInterParticipant_write(chan(&a_), 1, 0, PRES_INTER_PARTICIPANT_KIND_MANUAL, &empty, worker_))
      << log_.text();
}

TEST_F(LivelinessPairTest, ARemoteParticipantWithAnIdentityTokenAlsoBringsItsSecureEndpoints) {
  // C is known to A (its plain endpoints come with it); told of C's identity token, the channel
  // also asserts the secure pair. Whether the local participant authenticates is not looked at.
  const MIGRtpsGuidPrefix c = {b_.guid.prefix.hostId, b_.guid.prefix.appId, b_.guid.prefix.instanceId + 9};
  ASSERT_EQ(1, assertWithLease(&a_, b_, {100, 0}, &c));
  const int32_t plain = leftoversOf(&a_).remoteRecords;
  PRESRemoteParticipantProperty p = announcementOf(b_);
  char classId[] = "DDS:Auth:PKI-DH:1.0";
  p.parameter.identityToken.classId = classId;
  int reason = 0;
  ASSERT_EQ(1, PRESInterParticipant_assertRemoteParticipant(chan(&a_), &reason, &c, &p, worker_)) << log_.text();
  EXPECT_EQ(plain + 2, leftoversOf(&a_).remoteRecords);
  for (uint32_t oid : {PRES_INTER_PARTICIPANT_SECURE_WRITER_OID, PRES_INTER_PARTICIPANT_SECURE_READER_OID}) {
    const MIGRtpsGuid guid = {c, oid};
    const bool writer = oid == PRES_INTER_PARTICIPANT_SECURE_WRITER_OID;
    EXPECT_TRUE(tableHoldsGuid(worker_,
                               writer ? a_.service->tables.remoteWriterCursor[0] : a_.service->tables.remoteReaderCursor[0],
                               guid))
        << std::hex << oid;
  }
  // All four go.
  EXPECT_EQ(1, PRESInterParticipant_removeRemoteParticipant(chan(&a_), &c, worker_));
  int canBeDeleted = 0;
  REDADatabase_cleanup(a_.database(), &canBeDeleted, worker_);
  EXPECT_EQ(plain - 2, leftoversOf(&a_).remoteRecords);
}

}  // namespace
}  // namespace korvane::test
