// Two processes whose participants find each other with no help: participant A (a reliable keyed
// writer) in the test's process, participant B (a reliable keyed reader) in a child process (this
// program started again in a child mode with the parent's ports and both GUID prefixes; never the
// default ports). Each has the plug-in manager, both discovery plug-ins and the liveliness channel,
// a lease of 2 s and an announcement period of 250 ms, and finds the other either by participant
// announcements to 239.255.0.1 on the loopback interface (only where loopback multicast works) or
// with the other's 127.0.0.1 unicast locator as its peer (everywhere).
//
// The child writes what it sees into a file of events, one per line, that the parent reads:
// "event <what its recorder printed>", "matched <count>" when its reader's match count changes,
// "sample <value> <instance> <sequence number>" for each sample taken, "deleting <ns>" and
// "deleted" when it takes its participant down cleanly on release (which every test gives it at
// its end).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "discovery/tests/system/pair_capture.h"
#include "presentation/participant/participant_liveliness.h"
#include "presentation/participant/remote/ignore_table.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "protocol/tests/send_hook.h"
#include "protocol/tests/wire_rules.h"
#include "testsupport/hex.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// The samples of the exchange, all of one instance, so that they arrive in the order written.
constexpr int kSamples = 5;
constexpr uint8_t kInstance = 7;
constexpr QEXNtpTime kLease = {2, 0};
// Generous bounds on waits that would otherwise hang; never timed checks.
constexpr int kDiscoveryWaitMs = 15000;

std::string directoryOf(const std::string &file) { return file.substr(0, file.rfind('/')); }
std::string eventsFile(const std::string &directory) { return directory + "/events"; }

// The settings of participant index (0: A, 1: B) of the pair on the test's ports.
DiscoveryHarnessSettings pairSettings(uint32_t portBase, const MIGRtpsGuidPrefix prefixes[2], int index,
                                      bool multicast) {
  DiscoveryHarnessSettings s;
  s.prefix = prefixes[index];
  s.domainId = 0;
  s.participantIndex = index;
  s.ports = DiscoveryHarness_testPorts(portBase, index);
  s.leaseDuration = kLease;
  s.announcementPeriod = {0, 0x40000000};  // 250 ms
  s.domainBroadcast = multicast;
  if (!multicast) {
    const DomainPorts peer = DiscoveryHarness_testPorts(portBase, 1 - index);
    s.peers.push_back(DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), peer.metatrafficUnicast));
  }
  return s;
}

bool hasLine(const std::vector<std::string> &lines, const std::string &start) {
  return PairCapture_countLines(lines, start) > 0;
}

// The child: participant B with the reader, until released (then deleted cleanly) or killed.
void runReaderChild(bool multicast) {
  const ProcessPairRole *role = ProcessPair_childRole();
  ASSERT_NE(nullptr, role);
  PairEventLog events(eventsFile(directoryOf(role->releaseFile)));
  DiscoveryParticipant me;
  DiscoveryRecorder recorder;
  recorder.setPrinter([&events](const std::string &line) {
    std::printf("B: %s\n", line.c_str());
    std::fflush(stdout);
    events.add("event " + line);
  });
  const DiscoveryHarnessSettings settings = pairSettings(role->portBase, role->prefixes, 1, multicast);
  const char *failed = DiscoveryRecorder_startRecorded(&me, settings, &recorder);
  DiscoveryExchange reader;
  if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&reader, &me);
  if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&reader, false);
  EXPECT_EQ(nullptr, failed) << "B's " << failed;
  if (failed == nullptr) {
    events.add("ready");
    int32_t matched = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (access(role->releaseFile.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::vector<Arrival> arrivals;
      if (takeAvailable(reader.endpoint, &arrivals, me.worker) < 0) events.add("take failed");
      for (const Arrival &a : arrivals) {
        std::printf("B: took sample %d of instance %d\n", a.value, a.instance);
        events.add("sample " + std::to_string(a.value) + " " + std::to_string(a.instance) + " " +
                   std::to_string(a.sn.low));
      }
      const int32_t now = DiscoveryExchange_matchedCount(reader);
      if (now != matched) {
        matched = now;
        events.add("matched " + std::to_string(now));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  events.add("deleting " + std::to_string(exchangeNowNs()));
  EXPECT_TRUE(DiscoveryExchange_destroy(&reader));
  const char *teardown = DiscoveryHarness_destroy(&me);
  EXPECT_EQ(nullptr, teardown) << "B's " << teardown;
  events.add("deleted");
}

TEST(TwoProcessDiscovery, DISABLED_MulticastChild) { runReaderChild(true); }
TEST(TwoProcessDiscovery, DISABLED_UnicastChild) { runReaderChild(false); }

KORVANE_CHILD_MODE(discovery_multicast_child) {
  return ProcessPair_runChild(argc, argv, "TwoProcessDiscovery.DISABLED_MulticastChild");
}
KORVANE_CHILD_MODE(discovery_unicast_child) {
  return ProcessPair_runChild(argc, argv, "TwoProcessDiscovery.DISABLED_UnicastChild");
}

// The participant-message reader's default heartbeat suppression time: a HEARTBEAT that comes this
// soon after one it answered goes unanswered.
constexpr double kHeartbeatSuppressionSeconds = 1.0 / 16;

// A DATA of the publication announcer that the parent sent: its status info and key hash.
struct PublicationDisposal {
  uint32_t statusInfo = 0;
  MIGRtpsGuid keyHash{};
};

class TwoProcessDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PairCapture_claim(&ports_, prefixes_, 0x4b4f5201, 0xB)) << "no block of test ports is free";
  }
  void TearDown() override {
    if (exchange_.side != nullptr) {
      EXPECT_TRUE(DiscoveryExchange_destroy(&exchange_));
    }
    if (a_.factory != nullptr) {
      const char *failed = DiscoveryHarness_destroy(&a_);
      EXPECT_EQ(nullptr, failed) << "A's " << failed;
    }
    if (child_.running()) child_.release();
    child_.finish(10000);
  }

  // Starts B in its child and makes A with its writer; both announce themselves. beforeEnable runs
  // once A's transport is there and before anything is sent through it (a send hook goes on then).
  void startPair(bool multicast, const std::function<void()> &beforeEnable = {}) {
    ASSERT_TRUE(PairCapture_startChild(&child_, multicast ? "discovery_multicast_child" : "discovery_unicast_child",
                                       ports_, prefixes_));
    recorder_.setPrinter([](const std::string &line) {
      std::printf("A: %s\n", line.c_str());
      std::fflush(stdout);
    });
    const char *failed = DiscoveryHarness_create(&a_, pairSettings(ports_, prefixes_, 0, multicast));
    if (failed == nullptr) failed = recorder_.attach(a_.manager, &a_.service->_parent, kDiscoveryHarnessServiceId, a_.worker);
    if (failed == nullptr && beforeEnable) beforeEnable();
    if (failed == nullptr) failed = DiscoveryHarness_enable(&a_);
    if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&exchange_, &a_);
    if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&exchange_, true);
    ASSERT_EQ(nullptr, failed) << "A's " << failed;
  }
  std::vector<std::string> childEvents() const { return PairCapture_readLines(eventsFile(directoryOf(child_.releaseFile()))); }
  // Starts a capture of the test's ports, then the pair by unicast peers, and waits until they
  // found each other and matched. Empty once that is done (or failed fatally); otherwise why the
  // capture could not start, and *skip tells a missing tool or permission (the test skips) from a
  // failure.
  std::string startCapturedPair(WireCapture *capture, const char *directoryPrefix, bool *skip) {
    *skip = true;
    if (std::string why = capture->prepare(directoryPrefix); !why.empty()) return why;
    std::string why;
    const WireCapture::Start started = capture->start(ports_, ports_ + kTestPortBlockSize - 1, &why);
    if (started == WireCapture::Start::NOT_PERMITTED) return "no permission to capture on lo here: " + why;
    *skip = false;
    if (started != WireCapture::Start::CAPTURING) return "the capture did not start: " + why;
    startPair(false);
    if (!HasFatalFailure()) expectMutualDiscoveryAndMatch();
    return "";
  }
  bool childSaw(const std::string &start) const { return hasLine(childEvents(), start); }

  // Each participant records the other (A: once, with what B announced), and SEDP matches A's
  // writer with B's reader.
  void expectMutualDiscoveryAndMatch() {
    ASSERT_TRUE(DiscoveryExchange_waitUntil(
        [&] { return recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixes_[1]) > 0; }, kDiscoveryWaitMs))
        << "A never discovered B";
    const std::string aText = PairCapture_prefixText(prefixes_[0]);
    ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return childSaw("event participant discovered " + aText); },
                                            kDiscoveryWaitMs))
        << "B never discovered A";
    const DiscoveryEvent b = recorder_.eventsOf(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixes_[1]).front();
    EXPECT_EQ(0x0F01, b.vendorId);
    EXPECT_EQ(kLease.sec, b.lease.sec);
    EXPECT_EQ(kLease.frac, b.lease.frac);
    // Participant announcer and detector, the four endpoint discovery endpoints, the
    // participant-message writer and reader.
    EXPECT_EQ(0xC3Fu, b.endpointSet & 0xC3Fu) << std::hex << b.endpointSet;
    ASSERT_FALSE(b.metatrafficUnicast.empty());
    EXPECT_EQ(DiscoveryHarness_testPorts(ports_, 1).metatrafficUnicast, b.metatrafficUnicast[0].port);
    EXPECT_EQ(127, b.metatrafficUnicast[0].address.network_ordered_value[12]);

    ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return DiscoveryExchange_matchedCount(exchange_) == 1; },
                                            kDiscoveryWaitMs))
        << "A's writer never matched B's reader";
    ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return childSaw("matched 1"); }, kDiscoveryWaitMs))
        << "B's reader never matched A's writer";
    const std::vector<DiscoveryEvent> readers = recorder_.eventsOf(DiscoveryEvent::READER_DISCOVERED, prefixes_[1]);
    ASSERT_EQ(1u, readers.size());
    EXPECT_EQ(kExchangeTopicName, readers[0].topic);
    EXPECT_EQ(kExchangeTypeName, readers[0].type);
    EXPECT_TRUE(childSaw("event writer discovered " + aText)) << "B did not record A's writer";
    EXPECT_EQ(1u, recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixes_[1]))
        << "A's recorder was offered B more than once";
  }

  // A writes the samples; B takes them all, once each, in order, each with the writer's sequence
  // number.
  void expectSamplesArriveInOrder() {
    for (int i = 0; i < kSamples; ++i) {
      int32_t failReason = 0;
      ASSERT_EQ(1, writeTestSample(exchange_.endpoint, DiscoveryExchange_sample(i, kInstance), a_.worker, &failReason))
          << "sample " << i << ": " << std::hex << failReason;
      std::printf("A: wrote sample %d of instance %d\n", i, kInstance);
    }
    std::vector<std::string> taken;
    ASSERT_TRUE(DiscoveryExchange_waitUntil(
        [&] {
          taken.clear();
          for (const std::string &l : childEvents()) {
            if (l.rfind("sample ", 0) == 0) taken.push_back(l);
          }
          return taken.size() >= kSamples;
        },
        kDiscoveryWaitMs))
        << taken.size() << " samples arrived";
    ASSERT_EQ(static_cast<size_t>(kSamples), taken.size());
    for (int i = 0; i < kSamples; ++i) {
      EXPECT_EQ("sample " + std::to_string(i) + " " + std::to_string(kInstance) + " " + std::to_string(i + 1), taken[i]);
    }
  }

  uint32_t ports_ = 0;
  MIGRtpsGuidPrefix prefixes_[2] = {};
  // A hook on A's transport and what it found; they outlive A (members go after TearDown).
  std::mutex disposalsMutex_;
  std::vector<PublicationDisposal> disposals_;
  std::unique_ptr<SendHook> hook_;
  PairChild child_;
  DiscoveryParticipant a_;
  DiscoveryRecorder recorder_;
  DiscoveryExchange exchange_;
};

TEST_F(TwoProcessDiscoveryTest, ByMulticastAnnouncementsTheyMatchExchangeAndACleanDeletionIsSeenAtOnce) {
  if (!loopbackMulticastAvailable()) {
    GTEST_SKIP() << "no multicast on the loopback interface outside the tests' private namespace";
  }
  startPair(true);
  if (HasFatalFailure()) return;
  expectMutualDiscoveryAndMatch();
  if (HasFatalFailure()) return;
  expectSamplesArriveInOrder();
  if (HasFatalFailure()) return;

  // B goes cleanly: its farewell (the disposal of its participant announcement) makes A remove it
  // at once, well before its lease would have run out.
  child_.release();
  ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return childSaw("deleted"); }, kDiscoveryWaitMs));
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return recorder_.count(DiscoveryEvent::PARTICIPANT_LOST, prefixes_[1]) > 0; }, kDiscoveryWaitMs))
      << "A never lost B";
  int64_t deletingNs = 0;
  for (const std::string &l : childEvents()) {
    if (l.rfind("deleting ", 0) == 0) deletingNs = std::stoll(l.substr(9));
  }
  ASSERT_NE(0, deletingNs) << "B did not say when it began its deletion";
  const int64_t lostNs = recorder_.eventsOf(DiscoveryEvent::PARTICIPANT_LOST, prefixes_[1]).front().atNs;
  std::printf("A: lost B %.3f s after B began its deletion (lease %d s)\n", (lostNs - deletingNs) / 1e9, kLease.sec);
  EXPECT_LT(lostNs - deletingNs, 1500000000) << "B's removal waited for its lease, not for its farewell";
  EXPECT_FALSE(DiscoveryExchange_remoteParticipantStamp(a_, prefixes_[1], nullptr));
  EXPECT_EQ(0, child_.finish(10000));
}

TEST_F(TwoProcessDiscoveryTest, ByUnicastPeersTheyDiscoverEachOtherMatchExchangeAndSeeTheWriterGo) {
  // What A sends of its publication announcer: the disposal of a deleted writer.
  std::mutex &disposalsMutex = disposalsMutex_;
  std::vector<PublicationDisposal> &disposals = disposals_;
  auto onSend = [this](const std::vector<unsigned char> &d, const SendDestination &) {
    WireHeader header{};
    std::string error;
    walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
      if (s.id != 0x15 || s.length < 20 || wireEntity(s, 8) != 0x000003C2 || (s.flags & 0x02) == 0) return;
      // The inline QoS: status info (0x0071) and key hash (0x0070).
      PublicationDisposal p;
      uint32_t at = 4 + wireU16(s, 2);
      while (at + 4 <= s.length) {
        const uint16_t id = wireU16(s, at), length = wireU16(s, at + 2);
        if (id == 0x0001 || at + 4 + length > s.length) break;
        if (id == 0x0071 && length == 4) p.statusInfo = s.body[at + 7];
        if (id == 0x0070 && length == 16) {
          const unsigned char *k = s.body + at + 4;
          auto be = [&](int i) {
            return (static_cast<uint32_t>(k[i]) << 24) | (k[i + 1] << 16) | (k[i + 2] << 8) | k[i + 3];
          };
          p.keyHash = {{be(0), be(4), be(8)}, be(12)};
        }
        at += 4 + length;
      }
      std::lock_guard<std::mutex> g(disposalsMutex_);
      disposals_.push_back(p);
    });
    return true;
  };
  startPair(false, [&] {
    hook_ = std::make_unique<SendHook>(a_.udp, onSend);
    a_.beforeTransportDeleted = [this] { hook_.reset(); };
  });
  if (HasFatalFailure()) return;
  expectMutualDiscoveryAndMatch();
  if (HasFatalFailure()) return;
  expectSamplesArriveInOrder();
  if (HasFatalFailure()) return;

  // Deleting the writer reaches B as the disposal of its publication, and B's reader is matched
  // with nothing.
  const MIGRtpsGuid writer = DiscoveryExchange_guid(exchange_);
  ASSERT_TRUE(DiscoveryExchange_destroyEndpoint(&exchange_));
  auto disposed = [&] {
    std::lock_guard<std::mutex> g(disposalsMutex);
    for (const PublicationDisposal &p : disposals) {
      if (p.statusInfo == 1 && p.keyHash.prefix.hostId == writer.prefix.hostId &&
          p.keyHash.prefix.appId == writer.prefix.appId && p.keyHash.prefix.instanceId == writer.prefix.instanceId &&
          p.keyHash.objectId == writer.objectId) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(DiscoveryExchange_waitUntil(disposed, kDiscoveryWaitMs))
      << "no DATA with status info 1 and the writer's GUID as key hash";
  char writerText[48];
  std::snprintf(writerText, sizeof writerText, "%s.%08x", PairCapture_prefixText(writer.prefix).c_str(), writer.objectId);
  EXPECT_TRUE(DiscoveryExchange_waitUntil([&] { return childSaw(std::string("event endpoint lost ") + writerText); },
                                          kDiscoveryWaitMs))
      << "B never lost A's writer";
  EXPECT_TRUE(DiscoveryExchange_waitUntil([&] { return childSaw("matched 0"); }, kDiscoveryWaitMs))
      << "B's reader is still matched";
}

// B dies without a word (SIGKILL): A removes it and its reader no earlier than the lease after the
// last announcement or liveliness sample it had from B, and well within a few leases.
TEST_F(TwoProcessDiscoveryTest, AKilledPeerIsRemovedWithItsEndpointsOnceItsLeaseRunsOut) {
  startPair(false);
  if (HasFatalFailure()) return;
  expectMutualDiscoveryAndMatch();
  if (HasFatalFailure()) return;

  QEXNtpTime lastStamp{};
  ASSERT_TRUE(DiscoveryExchange_remoteParticipantStamp(a_, prefixes_[1], &lastStamp));
  const QEXNtpTime killedAt = DiscoveryExchange_now(a_);
  ASSERT_EQ(0, ::kill(child_.pid(), SIGKILL));
  QEXNtpTime removedAt{};
  // Polled every few milliseconds: the last stamp read before the record went is the last sign of
  // life A had (a stamp is only ever moved forward by what arrives from B).
  const bool removed = DiscoveryExchange_waitUntil(
      [&] {
        QEXNtpTime stamp{};
        if (DiscoveryExchange_remoteParticipantStamp(a_, prefixes_[1], &stamp)) {
          lastStamp = stamp;
          return false;
        }
        removedAt = DiscoveryExchange_now(a_);
        return true;
      },
      kDiscoveryWaitMs);
  ASSERT_TRUE(removed) << "A kept the killed participant";
  const double sinceLast = DiscoveryHarness_seconds(removedAt) - DiscoveryHarness_seconds(lastStamp);
  const double sinceKill = DiscoveryHarness_seconds(removedAt) - DiscoveryHarness_seconds(killedAt);
  std::printf("A: removed B %.3f s after its last sign of life, %.3f s after it was killed\n", sinceLast, sinceKill);
  EXPECT_GE(sinceLast, DiscoveryHarness_seconds(kLease)) << "removed before the lease ran out";
  EXPECT_LT(sinceKill, DiscoveryHarness_seconds(kLease) + 4.0) << "removed long after the lease";
  EXPECT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return recorder_.count(DiscoveryEvent::PARTICIPANT_LOST, prefixes_[1]) == 1; }, kDiscoveryWaitMs))
      << "the endpoint plug-ins never heard of B's removal";
  EXPECT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return recorder_.count(DiscoveryEvent::ENDPOINT_LOST, prefixes_[1]) == 1; }, kDiscoveryWaitMs))
      << "B's reader is still known";
  EXPECT_TRUE(DiscoveryExchange_waitUntil([&] { return DiscoveryExchange_matchedCount(exchange_) == 0; },
                                          kDiscoveryWaitMs))
      << "A's writer is still matched with B's reader";
}

TEST_F(TwoProcessDiscoveryTest, AnIgnoredParticipantIsNotDiscoveredAgain) {
  startPair(false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixes_[1]) > 0; }, kDiscoveryWaitMs))
      << "A never discovered B";
  const MIGRtpsGuid b = {prefixes_[1], 0x000001C1};
  ASSERT_EQ(1, PRESParticipant_ignoreRemoteParticipant(a_.participant, &b, a_.worker));
  ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return !DiscoveryExchange_remoteParticipantStamp(a_, prefixes_[1], nullptr); },
                                          kDiscoveryWaitMs))
      << "A kept the ignored participant";
  // B keeps announcing itself every 250 ms: over a lease and more, A takes none of it.
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  EXPECT_FALSE(DiscoveryExchange_remoteParticipantStamp(a_, prefixes_[1], nullptr));
  EXPECT_EQ(1u, recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, prefixes_[1]));
  EXPECT_EQ(0u, recorder_.count(DiscoveryEvent::READER_DISCOVERED, prefixes_[1]) -
                    recorder_.count(DiscoveryEvent::ENDPOINT_LOST, prefixes_[1]))
      << "B's reader is still known";
}

// The unicast run captured on the test's ports: every frame of discovery and of the exchange is
// clean RTPS to an independent dissector, with participant announcements, endpoint announcements
// and participant messages among them.
TEST_F(TwoProcessDiscoveryTest, DiscoveryAndTheExchangeAreCleanRtpsOnTheWire) {
  WireCapture capture;
  bool skip = false;
  const std::string why = startCapturedPair(&capture, "korvane-discovery-", &skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ("", why);
  if (HasFatalFailure()) return;
  expectSamplesArriveInOrder();
  if (HasFatalFailure()) return;
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = -1;
  const std::vector<std::string> faults = capture.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(faults.empty()) << faults.size() << " frames with a fault, the first: " << faults.front();
  EXPECT_FALSE(capture.lines("rtps.sm.wrEntityId == 0x000100c2").empty()) << "no participant announcement captured";
  EXPECT_FALSE(capture.lines("rtps.sm.wrEntityId == 0x000003c2").empty()) << "no publication announcement captured";
  EXPECT_FALSE(capture.lines("rtps.sm.wrEntityId == 0x000004c2").empty()) << "no subscription announcement captured";
  std::printf("capture of discovery and the exchange: %zu frames with a fault\n", faults.size());
  if (HasFailure()) capture.keep();
}

// The participant-message channel on the wire, between the two: each writer heartbeats its
// reliable reader on the other side, every HEARTBEAT that asks for an answer gets an ACKNACK
// before the writer's next one, and no reader acknowledges much more than it is asked to.
TEST_F(TwoProcessDiscoveryTest, TheParticipantMessageChannelIsReliableAndEveryHeartbeatIsAnswered) {
  WireCapture capture;
  bool skip = false;
  const std::string why = startCapturedPair(&capture, "korvane-channel-", &skip);
  if (skip) GTEST_SKIP() << why;
  ASSERT_EQ("", why);
  if (HasFatalFailure()) return;
  // A writes automatic liveliness every 400 ms, as it does for writers of automatic liveliness
  // with a lease of 1.2 s; a few seconds of the channel follow.
  const QEXNtpTime rate = {0, 0x66666666};
  PRESParticipant_setLivelinessUpdateRate(a_.participant, &a_.service->_parent, &rate, 0, a_.worker);
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = -1;
  const std::vector<CapturedReliability> all = PairCapture_reliability(capture, {kParticipantMessageWriter}, &status);
  EXPECT_EQ(0, status);
  const double end = all.empty() ? 0 : all.back().at;
  for (int side = 0; side < 2; ++side) {
    const char *name = side == 0 ? "A's writer" : "B's writer";
    const PairChannel channel = {name,
                                 kParticipantMessageWriter,
                                 prefixes_[side],
                                 prefixes_[1 - side],
                                 DiscoveryHarness_testPorts(ports_, side).metatrafficUnicast,
                                 DiscoveryHarness_testPorts(ports_, 1 - side).metatrafficUnicast};
    const PairChannelTraffic t = PairCapture_traffic(all, channel, end);
    std::printf("%s: %zu HEARTBEATs (%zu asking for an answer), %zu ACKNACKs\n", name, t.heartbeats.size(),
                t.asking.size(), t.acks.size());
    // A's writer heartbeats at least after its samples, B's after what it wrote first.
    EXPECT_GE(t.heartbeats.size(), side == 0 ? 4u : 1u)
        << name << ": the participant-message writer does not heartbeat its reliable reader";
    PairCapture_expectAnswered(t, name, kHeartbeatSuppressionSeconds);
  }
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
