// Two participants on loopback, captured and read back with an independent dissector, over more
// than three liveliness leases: participant A (one writer, one reader) in the test's process and
// participant B in a child process (this program started again in a child mode), B with five
// writers and five readers and a GUID prefix whose last 32-bit word is zero, as another
// implementation's prefixes are. Each has the plug-in manager, both discovery plug-ins and the
// liveliness channel, a lease of 1 s and an announcement period of 250 ms; each has the other's
// 127.0.0.1 unicast locator as its peer.
//
// What the run must show:
//   - every HEARTBEAT of every reliable built-in writer (publications 0x000003c2, subscriptions
//     0x000004c2, participant messages 0x000200c2) that asks for an answer is answered by an
//     ACKNACK from the other side, and no reader answers much more than it is asked;
//   - each side discovers the other, and its endpoints, exactly once over the leases: no
//     re-discovery, and the endpoint discovery readers never go back to base 1 once they have
//     acknowledged something;
//   - all five writers and five readers of B are discovered;
//   - B killed with SIGKILL is removed with its endpoints once its lease has run out.
//
// Without tshark the test is skipped and says why; under continuous integration (CI=true) that
// is a failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "discovery/tests/system/discovery_exchange.h"
#include "discovery/tests/system/discovery_recorder.h"
#include "discovery/tests/system/listen_process.h"
#include "discovery/tests/system/pair_capture.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

constexpr QEXNtpTime kLease = {1, 0};
constexpr double kLeaseSeconds = 1.0;
// B's endpoints of each kind: more than the four a detector at the endpoint defaults would keep.
constexpr int kEndpointsOfB = 5;
// Generous bounds on waits that would otherwise hang; never timed checks.
constexpr int kWaitMs = 15000;
// The built-in readers' default heartbeat suppression time.
constexpr double kHeartbeatSuppressionSeconds = 1.0 / 16;

std::string eventsOf(const std::string &releaseFile) {
  return releaseFile.substr(0, releaseFile.rfind('/')) + "/events";
}

DiscoveryHarnessSettings settingsOf(uint32_t portBase, const MIGRtpsGuidPrefix prefixes[2], int index) {
  DiscoveryHarnessSettings s;
  s.prefix = prefixes[index];
  s.participantIndex = index;
  s.ports = DiscoveryHarness_testPorts(portBase, index);
  s.leaseDuration = kLease;
  s.announcementPeriod = {0, 0x40000000};  // 250 ms
  s.domainBroadcast = false;
  const DomainPorts peer = DiscoveryHarness_testPorts(portBase, 1 - index);
  s.peers.push_back(DiscoveryHarness_udpv4(htonl(INADDR_LOOPBACK), peer.metatrafficUnicast));
  return s;
}

// B: its participant with five writers and five readers on one topic, until killed (or released).
TEST(BuiltinReliabilityCapture, DISABLED_Child) {
  const ProcessPairRole *role = ProcessPair_childRole();
  ASSERT_NE(nullptr, role);
  PairEventLog events(eventsOf(role->releaseFile));
  DiscoveryParticipant me;
  DiscoveryRecorder recorder;
  recorder.setPrinter([&events](const std::string &line) {
    std::printf("B: %s\n", line.c_str());
    std::fflush(stdout);
    events.add("event " + line);
  });
  const char *failed = DiscoveryRecorder_startRecorded(&me, settingsOf(role->portBase, role->prefixes, 1), &recorder);
  std::vector<DiscoveryExchange> endpoints(2 * kEndpointsOfB);
  if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&endpoints[0], &me);
  for (size_t i = 0; failed == nullptr && i < endpoints.size(); ++i) {
    if (i > 0) DiscoveryExchange_shareTopic(&endpoints[i], endpoints[0]);
    failed = DiscoveryExchange_makeEndpoint(&endpoints[i], i < kEndpointsOfB);
  }
  EXPECT_EQ(nullptr, failed) << "B's " << failed;
  if (failed == nullptr) events.add("ready");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(role->releaseFile.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (size_t i = endpoints.size(); i-- > 0;) EXPECT_TRUE(DiscoveryExchange_destroy(&endpoints[i]));
  EXPECT_EQ(nullptr, DiscoveryHarness_destroy(&me));
}

KORVANE_CHILD_MODE(builtin_reliability_child) {
  return ProcessPair_runChild(argc, argv, "BuiltinReliabilityCapture.DISABLED_Child");
}

class BuiltinReliabilityCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // B's prefix ends in a zero word, as other implementations' prefixes do.
    ASSERT_TRUE(PairCapture_claim(&ports_, prefixes_, 0x4b4f5202, 0)) << "no block of test ports is free";
  }
  void TearDown() override {
    if (writer_.side != nullptr) {
      EXPECT_TRUE(DiscoveryExchange_destroy(&writer_));
    }
    if (reader_.side != nullptr) {
      EXPECT_TRUE(DiscoveryExchange_destroy(&reader_));
    }
    if (topic_.side != nullptr) {
      EXPECT_TRUE(DiscoveryExchange_destroy(&topic_));
    }
    if (a_.factory != nullptr) {
      EXPECT_EQ(nullptr, DiscoveryHarness_destroy(&a_));
    }
    if (child_.running()) child_.release();
    child_.finish(10000);
  }
  std::vector<std::string> childEvents() const { return PairCapture_readLines(eventsOf(child_.releaseFile())); }
  size_t childSaw(const std::string &start) const { return PairCapture_countLines(childEvents(), start); }

  uint32_t ports_ = 0;
  MIGRtpsGuidPrefix prefixes_[2] = {};
  PairChild child_;
  DiscoveryParticipant a_;
  DiscoveryRecorder recorder_;
  DiscoveryExchange topic_, writer_, reader_;
};

TEST_F(BuiltinReliabilityCaptureTest, BuiltinChannelsAreAnsweredPeersFoundOnceAndAKilledPeerIsRemoved) {
  WireCapture capture;
  if (std::string why = capture.prepare("korvane-builtin-"); !why.empty()) {
    if (underContinuousIntegration()) FAIL() << why << " (under continuous integration this test must run)";
    GTEST_SKIP() << why;
  }
  std::string why;
  const WireCapture::Start started = capture.start(ports_, ports_ + kTestPortBlockSize - 1, &why);
  if (started == WireCapture::Start::NOT_PERMITTED) {
    if (underContinuousIntegration()) FAIL() << "no permission to capture on lo: " << why;
    GTEST_SKIP() << "no permission to capture on lo here: " << why;
  }
  ASSERT_EQ(WireCapture::Start::CAPTURING, started) << why;

  // B in its child, then A with its writer and reader.
  ASSERT_TRUE(PairCapture_startChild(&child_, "builtin_reliability_child", ports_, prefixes_));
  recorder_.setPrinter([](const std::string &line) {
    std::printf("A: %s\n", line.c_str());
    std::fflush(stdout);
  });
  const char *failed = DiscoveryRecorder_startRecorded(&a_, settingsOf(ports_, prefixes_, 0), &recorder_);
  if (failed == nullptr) failed = DiscoveryExchange_makeTopic(&topic_, &a_);
  DiscoveryExchange_shareTopic(&writer_, topic_);
  DiscoveryExchange_shareTopic(&reader_, topic_);
  if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&writer_, true);
  if (failed == nullptr) failed = DiscoveryExchange_makeEndpoint(&reader_, false);
  ASSERT_EQ(nullptr, failed) << "A's " << failed;

  const MIGRtpsGuidPrefix &b = prefixes_[1];
  const std::string aText = PairCapture_prefixText(prefixes_[0]);
  auto bothFound = [&] {
    return recorder_.count(DiscoveryEvent::WRITER_DISCOVERED, b) >= kEndpointsOfB &&
           recorder_.count(DiscoveryEvent::READER_DISCOVERED, b) >= kEndpointsOfB &&
           childSaw("event writer discovered " + aText) > 0 && childSaw("event reader discovered " + aText) > 0;
  };
  ASSERT_TRUE(DiscoveryExchange_waitUntil(bothFound, kWaitMs))
      << "A found " << recorder_.count(DiscoveryEvent::WRITER_DISCOVERED, b) << " writers and "
      << recorder_.count(DiscoveryEvent::READER_DISCOVERED, b) << " readers of B";

  // Past three leases, with every sign of life of each side carried by its announcements, its
  // liveliness messages and its built-in writers' traffic.
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(3.5 * kLeaseSeconds * 1000)));
  EXPECT_EQ(1u, recorder_.count(DiscoveryEvent::PARTICIPANT_DISCOVERED, b)) << "A discovered B again";
  EXPECT_EQ(static_cast<size_t>(kEndpointsOfB), recorder_.count(DiscoveryEvent::WRITER_DISCOVERED, b));
  EXPECT_EQ(static_cast<size_t>(kEndpointsOfB), recorder_.count(DiscoveryEvent::READER_DISCOVERED, b));
  EXPECT_EQ(0u, recorder_.count(DiscoveryEvent::ENDPOINT_LOST, b)) << "A lost an endpoint of the live B";
  EXPECT_EQ(0u, recorder_.count(DiscoveryEvent::PARTICIPANT_LOST, b)) << "A lost the live B";
  EXPECT_EQ(1u, childSaw("event participant discovered " + aText)) << "B discovered A again";
  EXPECT_EQ(1u, childSaw("event writer discovered " + aText));
  EXPECT_EQ(1u, childSaw("event reader discovered " + aText));
  EXPECT_EQ(0u, childSaw("event participant lost") + childSaw("event endpoint lost")) << "B lost what lives";

  // A's writer is matched with its own reader and B's five.
  EXPECT_EQ(1 + kEndpointsOfB, DiscoveryExchange_matchedCount(writer_));

  // B dies without a word: A removes it, with its ten endpoints, once its lease has run out.
  const double killedAt =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_EQ(0, ::kill(child_.pid(), SIGKILL));
  ASSERT_TRUE(DiscoveryExchange_waitUntil([&] { return !DiscoveryExchange_remoteParticipantStamp(a_, b, nullptr); },
                                          kWaitMs))
      << "A kept the killed participant with a zero word in its prefix";
  const double removedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  std::printf("A removed B %.3f s after the kill (lease %.1f s)\n", removedAfter, kLeaseSeconds);
  EXPECT_TRUE(DiscoveryExchange_waitUntil(
      [&] { return recorder_.count(DiscoveryEvent::ENDPOINT_LOST, b) == 2 * kEndpointsOfB; }, kWaitMs))
      << recorder_.count(DiscoveryEvent::ENDPOINT_LOST, b) << " of B's endpoints lost";
  EXPECT_EQ(1u, recorder_.count(DiscoveryEvent::PARTICIPANT_LOST, b));
  EXPECT_TRUE(DiscoveryExchange_waitUntil([&] { return DiscoveryExchange_matchedCount(writer_) == 1; }, kWaitMs))
      << "A's writer is still matched with B's readers";

  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = -1;
  const std::vector<CapturedReliability> all =
      PairCapture_reliability(capture, {kPublicationAnnouncer, kSubscriptionAnnouncer, kParticipantMessageWriter},
                              &status);
  EXPECT_EQ(0, status);
  // Until the kill: after it, A's HEARTBEATs to B have nobody to answer them.
  const struct {
    const char *name;
    uint32_t writer;
  } writers[] = {{"publications", kPublicationAnnouncer},
                 {"subscriptions", kSubscriptionAnnouncer},
                 {"participant messages", kParticipantMessageWriter}};
  for (const auto &w : writers) {
    for (int side = 0; side < 2; ++side) {
      const std::string name = std::string(side == 0 ? "A's " : "B's ") + w.name;
      const PairChannel channel = {name.c_str(),
                                   w.writer,
                                   prefixes_[side],
                                   prefixes_[1 - side],
                                   DiscoveryHarness_testPorts(ports_, side).metatrafficUnicast,
                                   DiscoveryHarness_testPorts(ports_, 1 - side).metatrafficUnicast};
      const PairChannelTraffic t = PairCapture_traffic(all, channel, killedAt);
      std::printf("%s: %zu HEARTBEATs (%zu asking for an answer), %zu ACKNACKs\n", name.c_str(), t.heartbeats.size(),
                  t.asking.size(), t.acks.size());
      EXPECT_GE(t.asking.size(), 1u) << name << ": the writer does not ask its reliable reader for an answer";
      PairCapture_expectAnswered(t, name.c_str(), kHeartbeatSuppressionSeconds);
      // The reader's acknowledged position never falls back to 1 once it has passed it: it was
      // never made again.
      bool passed = false;
      for (int64_t base : t.ackBases) {
        if (passed) {
          EXPECT_GT(base, 1) << name << ": the reader started again from sequence number 1";
        }
        passed = passed || base > 1;
      }
      if (w.writer != kParticipantMessageWriter) {
        EXPECT_TRUE(passed) << name << ": nothing was ever acknowledged";
      }
    }
  }
  if (HasFailure()) capture.keep();
}

}  // namespace
}  // namespace korvane::test
