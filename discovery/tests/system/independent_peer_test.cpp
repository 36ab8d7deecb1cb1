// discovery_listen beside a participant of an independent implementation: ddsperf (Debian package
// cyclonedds-tools) answering pings on the same domain, both on the domain's default ports in the
// tests' private network namespace, with the traffic of the domain's ports captured on the
// loopback interface. Each side lists the other: discovery_listen prints the peer (vendor 0x0110)
// and its ddsperf endpoints, and the peer acknowledges the discovery writers of this participant
// (its ACKNACKs to them, addressed to this participant, are in the capture). Once the peer is
// killed, this participant removes it and every endpoint of it within the lease the peer announced
// plus one of its own lease checks. The capture decodes without a malformed frame or an error,
// but for the transport's own reachability ping, which is no RTPS message.
//
// Where ddsperf, tshark or the namespace is missing the test skips and says why; under continuous
// integration (CI=true) that is a failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/listen_process.h"
#include "discovery/tools/discovery_listen_options.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

// A domain of its own: its ports (11650 and up) are no other test's.
constexpr int kDomain = 17;
// The lease the peer is configured to announce: short, so that its removal comes soon.
constexpr const char *kPeerConfiguration =
    "<Discovery><LeaseDuration>3s</LeaseDuration><ParticipantIndex>auto</ParticipantIndex></Discovery>";
// What a loaded machine may add to the removal: the threads that notice and print it, and the
// reading of the output here.
constexpr double kSchedulingAllowanceSeconds = 1.0;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The reliable discovery writers of a participant: publications, subscriptions and the liveliness
// messages.
constexpr uint32_t kParticipantMessageWriter = 0x000200C2;
constexpr uint32_t kBuiltinWriters[] = {0x000003C2, 0x000004C2, kParticipantMessageWriter};

// A prefix as tshark shows it: the twelve octets in hex.
std::string dissectorPrefix(const MIGRtpsGuidPrefix &p) {
  char text[32];
  std::snprintf(text, sizeof text, "%08x%08x%08x", p.hostId, p.appId, p.instanceId);
  return text;
}

// The HEARTBEAT and ACKNACK submessages of a capture's dissection (tshark -O rtps -V): per
// submessage its kind, its flags, the sender's prefix (the message header's), the destination
// prefix (the INFO_DST before it in its message) and the writer it is of or for.
struct ReliabilitySubmessage {
  bool heartbeat = false;  // else an ACKNACK
  uint32_t flags = 0;
  std::string source, destination;
  uint32_t writer = 0;
};
std::vector<ReliabilitySubmessage> reliabilitySubmessagesOf(const std::string &dissection) {
  std::vector<ReliabilitySubmessage> out;
  std::stringstream lines(dissection);
  std::string source, destination, submessage;
  uint32_t flags = 0;
  const auto hexAfter = [](const std::string &line, const char *marker) {
    const size_t at = line.find(marker);
    return at == std::string::npos ? 0u : static_cast<uint32_t>(std::strtoul(line.c_str() + at + 1, nullptr, 16));
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Frame ", 0) == 0) {
      source.clear();
      destination.clear();
      submessage.clear();
    } else if (line.rfind("    guidPrefix: ", 0) == 0) {
      source = line.substr(16);
    } else if (line.rfind("    submessageId: ", 0) == 0) {
      submessage = line.substr(18);
    } else if (line.rfind("        Flags: 0x", 0) == 0) {
      flags = hexAfter(line, " 0x");
    } else if (line.rfind("        guidPrefix: ", 0) == 0 && submessage.rfind("INFO_DST", 0) == 0) {
      destination = line.substr(20);
    } else if (line.rfind("        writerEntityId: ", 0) == 0 &&
               (submessage.rfind("ACKNACK", 0) == 0 || submessage.rfind("HEARTBEAT", 0) == 0)) {
      out.push_back({submessage.rfind("HEARTBEAT", 0) == 0, flags, source, destination, hexAfter(line, "(0x")});
    }
  }
  return out;
}

// The lease of the first participant announcement in a dissection (tshark -O rtps -V); a negative
// value when there is none.
double announcedLeaseSeconds(const std::string &dissection) {
  const size_t at = dissection.find("lease_duration: ");
  if (at == std::string::npos) return -1;
  return std::strtod(dissection.c_str() + at + 16, nullptr);
}

class IndependentPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Outside the tests' namespace is where whoever runs the test chose to run it (the tests run
    // there on purpose too): a skip even under continuous integration. A missing tool is not.
    if (!inPrivateNamespace()) {
      GTEST_SKIP() << "the domain's default ports are the host's: this runs only in the tests' private namespace";
    }
    if (ListenProcess_program().empty()) {
      why = "discovery_listen is not built in this configuration";
    } else if ((ddsperf_ = findExecutable("ddsperf")).empty()) {
      why = "ddsperf is not installed here (Debian package cyclonedds-tools)";
    } else {
      why = capture_.prepare("korvane-peer-");
    }
    if (why.empty()) {
      const DomainPorts first = DiscoveryHarness_defaultPorts(kDomain, 0);
      const WireCapture::Start started =
          capture_.start(first.metatrafficMulticast, first.metatrafficMulticast + kDomainIdGain - 1, &why);
      if (started == WireCapture::Start::CAPTURING) why.clear();
      if (started == WireCapture::Start::FAILED) FAIL() << "dumpcap: " << why;
    }
    if (!why.empty()) {
      if (underContinuousIntegration()) FAIL() << why << " (under continuous integration this test must run)";
      GTEST_SKIP() << why;
    }
  }

  void TearDown() override {
    if (peer_ > 0) killChild(peer_);
    if (HasFailure() && !capture_.directory().empty()) {
      std::printf("discovery_listen's output:\n%s\nddsperf's output:\n%s\n", listen_.text().c_str(),
                  lastLines(readTextFile(capture_.directory() + "/ddsperf")).c_str());
      capture_.keep();
    }
  }

  WireCapture capture_;
  ListenProcess listen_;
  std::string ddsperf_;
  pid_t peer_ = -1;
};

TEST_F(IndependentPeer, EachListsTheOtherAndTheKilledPeerIsRemovedWithItsEndpoints) {
  ASSERT_TRUE(listen_.start(kDomain, 300, capture_.directory() + "/listen"));
  const std::optional<ListenStart> me = listen_.waitForStart(30000);
  ASSERT_TRUE(me.has_value()) << listen_.text();
  peer_ = startProgram(ddsperf_, {"-i", std::to_string(kDomain), "pong"}, capture_.directory() + "/ddsperf",
                       {std::string("CYCLONEDDS_URI=") + kPeerConfiguration});
  ASSERT_GT(peer_, 0) << "cannot start " << ddsperf_;
  const auto peerStarted = Clock::now();

  // This side lists the peer, then its endpoints: a writer and a reader of the pings at least.
  const std::string discovered = "participant discovered ";
  const std::optional<std::string> found = listen_.waitForLine(
      [&](const std::string &l) { return l.rfind(discovered, 0) == 0 && l.find(" vendor 0x0110") != std::string::npos; },
      30000);
  ASSERT_TRUE(found.has_value()) << "the peer was not discovered";
  const std::string peer = found->substr(discovered.size(), 26);
  std::printf("ddsperf's participant %s discovered %.3f s after it started\n", peer.c_str(), secondsSince(peerStarted));
  // The peer's endpoints as this side lists them: GUID, then what it printed after it.
  std::map<std::string, std::string> endpoints;
  const auto endpointsOfPeer = [&] {
    endpoints.clear();
    for (const std::string &l : listen_.lines()) {
      for (const char *kind : {"writer discovered ", "reader discovered "}) {
        if (l.rfind(kind + peer + ".", 0) != 0) continue;
        const size_t at = std::strlen(kind);
        endpoints[l.substr(at, 35)] = std::string(kind) + l.substr(at + 35);
      }
    }
    return std::any_of(endpoints.begin(), endpoints.end(), [](const auto &e) {
             return e.second.rfind("writer", 0) == 0 && e.second.find("topic \"DDSPerfRPingKS\"") != std::string::npos;
           }) &&
           std::any_of(endpoints.begin(), endpoints.end(), [](const auto &e) {
             return e.second.rfind("reader", 0) == 0 && e.second.find("topic \"DDSPerfRPingKS\"") != std::string::npos;
           });
  };
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!endpointsOfPeer() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(endpointsOfPeer()) << "the peer's ping writer and reader were not both discovered";
  for (const auto &[guid, what] : endpoints) {
    EXPECT_NE(std::string::npos, what.find(" vendor 0x0110 topic \"DDSPerf")) << guid << ": " << what;
  }
  // The peer acknowledges this side's discovery writers once it has matched them, and this
  // side's liveliness messages come each second: a few seconds for those to be on the wire.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  // Killed, the peer says nothing more: it is removed once its lease runs out, with every endpoint
  // this side listed by then (the peer may make more after its ping endpoints).
  endpointsOfPeer();
  const std::set<std::string> known = [&] {
    std::set<std::string> s;
    for (const auto &e : endpoints) s.insert(e.first);
    return s;
  }();
  ASSERT_EQ(0, kill(peer_, SIGKILL));
  const auto killed = Clock::now();
  waitChild(peer_, 10000);
  peer_ = -1;
  double removedAfter = -1;
  std::set<std::string> lost;
  bool participantLost = false;
  const auto removalDeadline = killed + std::chrono::seconds(60);
  while (Clock::now() < removalDeadline) {
    lost.clear();
    participantLost = false;
    for (const std::string &l : listen_.lines()) {
      if (l == "participant lost " + peer) participantLost = true;
      if (l.rfind("endpoint lost " + peer + ".", 0) == 0) lost.insert(l.substr(14));
    }
    if (participantLost && lost == known) {
      removedAfter = secondsSince(killed);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(participantLost) << "the killed peer was not removed";
  EXPECT_EQ(known, lost) << "the killed peer's endpoints were not all removed";

  listen_.sendSignal(SIGTERM);
  EXPECT_EQ(0, listen_.finish(30000)) << listen_.text();
  std::string report;
  EXPECT_EQ(0, capture_.stop(&report)) << report;

  // The capture: every frame clean to an independent dissector but the transport's ping.
  int status = -1;
  const std::vector<std::string> faults = capture_.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(faults.empty()) << faults.size() << " frames with a fault, the first: " << faults.front();
  EXPECT_FALSE(capture_.lines("rtps.vendorId == 0x0f01").empty()) << "no RTPS message of this side decoded";
  EXPECT_FALSE(capture_.lines("rtps.vendorId == 0x0110").empty()) << "no RTPS message of the peer decoded";

  // The peer's ACKNACKs to this side's discovery writers, addressed to this side: to the
  // liveliness writer, whose messages it must acknowledge, and to every writer that asked it for
  // an answer (a HEARTBEAT without the final flag).
  const std::string ours = dissectorPrefix(me->prefix);
  MIGRtpsGuidPrefix peerPrefix{};
  ASSERT_EQ(3, std::sscanf(peer.c_str(), "%8x.%8x.%8x", &peerPrefix.hostId, &peerPrefix.appId, &peerPrefix.instanceId));
  const std::string theirs = dissectorPrefix(peerPrefix);
  const std::vector<ReliabilitySubmessage> reliability = reliabilitySubmessagesOf(
      capture_.dissect({"-Y", "rtps.sm.id == 0x06 || rtps.sm.id == 0x07", "-O", "rtps", "-V"}, "tshark.log", &status));
  EXPECT_EQ(0, status);
  const auto any = [&](const std::function<bool(const ReliabilitySubmessage &)> &test) {
    return std::any_of(reliability.begin(), reliability.end(), test);
  };
  constexpr uint32_t kFinal = 0x02;
  for (const uint32_t writer : kBuiltinWriters) {
    const bool asked = any([&](const ReliabilitySubmessage &m) {
      return m.heartbeat && m.source == ours && m.destination == theirs && m.writer == writer && (m.flags & kFinal) == 0;
    });
    const bool answered = any([&](const ReliabilitySubmessage &m) {
      return !m.heartbeat && m.source == theirs && m.destination == ours && m.writer == writer;
    });
    if (asked || writer == kParticipantMessageWriter) {
      EXPECT_TRUE(answered) << "no ACKNACK of the peer to this side's writer " << std::hex << writer;
    }
    std::printf("this side's writer %x: %s, %s\n", writer, asked ? "asked for an answer" : "asked for none",
                answered ? "the peer acknowledged it" : "no acknowledgement");
  }

  // The removal came within the peer's lease and one lease check of this side.
  const double lease = announcedLeaseSeconds(capture_.dissect(
      {"-Y", "rtps.guidPrefix.src == " + theirs + " && rtps.param.id == 0x0002", "-O", "rtps", "-V"}, "tshark.log",
      &status));
  ASSERT_GT(lease, 0) << "no participant announcement of the peer with its lease in the capture";
  const double bound = lease + kDiscoveryListenAnnouncementPeriodSeconds;
  std::printf("the killed peer (lease %.3f s) and its %zu endpoints were removed %.3f s after it was killed\n", lease,
              known.size(), removedAfter);
  if (removedAfter >= 0) {
    EXPECT_LE(removedAfter, bound + kSchedulingAllowanceSeconds)
        << "removed later than the peer's lease plus one lease check (" << bound << " s)";
  }
}

}  // namespace
}  // namespace korvane::test
