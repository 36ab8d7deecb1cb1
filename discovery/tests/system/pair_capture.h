// What the two-process discovery tests share: the file of events a child writes for its parent,
// and the reliability traffic of the built-in endpoints read back from a capture of the pair (the
// HEARTBEATs of a reliable built-in writer and the ACKNACKs its readers send it), with the check
// that every HEARTBEAT asking for an answer got one and that no reader answers much more than it
// is asked.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/tests/fixtures/discovery_harness.h"
#include "discovery/tests/system/listen_process.h"
#include "presentation/tests/fixtures/process_pair.h"
#include "protocol/tests/wire_rules.h"
#include "rtps/guid.h"
#include "testsupport/hex.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {

inline std::string PairCapture_prefixText(const MIGRtpsGuidPrefix &p) { return ListenProcess_prefixText(p); }

// The pair's block of test ports and GUID prefixes: host word, this process's id, then 0xA for A
// and instanceOfB for B. False when no block of ports is free.
inline bool PairCapture_claim(uint32_t *ports, MIGRtpsGuidPrefix prefixes[2], uint32_t host, uint32_t instanceOfB) {
  *ports = DiscoveryHarness_claimTestPorts();
  const uint32_t pid = static_cast<uint32_t>(getpid());
  prefixes[0] = {host, pid, 0xA};
  prefixes[1] = {host, pid, instanceOfB};
  return *ports != 0;
}

// Starts participant B of the pair (index 1) in its child in the mode given, with the test's
// ports, both prefixes and a file whose appearance releases it; false when it did not start.
inline bool PairCapture_startChild(PairChild *child, const char *mode, uint32_t portBase,
                                   const MIGRtpsGuidPrefix prefixes[2]) {
  if (!child->prepare().empty()) return false;
  ProcessPairRole role;
  role.index = 1;
  role.portBase = portBase;
  role.prefixes[0] = prefixes[0];
  role.prefixes[1] = prefixes[1];
  role.seed = 1;
  role.releaseFile = child->releaseFile();
  role.parent = getpid();
  return child->start(mode, role);
}

// Lines appended to a child's file of events, each written whole.
class PairEventLog {
 public:
  explicit PairEventLog(const std::string &path) : path_(path) {}
  void add(const std::string &line) {
    std::lock_guard<std::mutex> g(mutex_);
    std::ofstream out(path_, std::ios::app);
    out << line << '\n';
  }

 private:
  std::string path_;
  std::mutex mutex_;
};

inline std::vector<std::string> PairCapture_readLines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
inline size_t PairCapture_countLines(const std::vector<std::string> &lines, const std::string &start) {
  size_t n = 0;
  for (const std::string &l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

// The built-in reliable writers and their readers: publications, subscriptions, participant
// messages.
constexpr uint32_t kPublicationAnnouncer = 0x000003C2;
constexpr uint32_t kSubscriptionAnnouncer = 0x000004C2;
constexpr uint32_t kParticipantMessageWriter = 0x000200C2;
// The reader of a built-in writer: the same key with the reader's kind (0xC7).
constexpr uint32_t PairCapture_readerOf(uint32_t writer) { return (writer & 0xFFFFFF00u) | 0xC7u; }

// A HEARTBEAT or ACKNACK between a built-in writer and its reader as the capture holds it: when
// it was captured (seconds of the epoch), the participant that sent it, the port it went to, and
// the HEARTBEAT's first or the ACKNACK's base sequence number.
struct CapturedReliability {
  double at = 0;
  uint32_t port = 0;
  MIGRtpsGuidPrefix from{};
  uint8_t id = 0;
  uint8_t flags = 0;
  uint32_t writer = 0;
  int64_t sn = 0;
};

// The capture's HEARTBEATs of the writers given and ACKNACKs to them, in capture order: tshark
// lists the frames it reads as RTPS with their times, ports and octets, and the tests' own walk
// reads the submessages of each. A submessage counts when its reader is the writer's reader or
// unknown (0).
inline std::vector<CapturedReliability> PairCapture_reliability(WireCapture &capture,
                                                                const std::vector<uint32_t> &writers, int *status) {
  std::stringstream out(capture.dissect({"-Y", std::string("rtps && ") + WireCapture::kNotTransportPing, "-T",
                                         "fields", "-e", "frame.time_epoch", "-e", "udp.dstport", "-e",
                                         "udp.payload"},
                                        "frames.log", status));
  std::vector<CapturedReliability> found;
  for (std::string line; std::getline(out, line);) {
    std::stringstream fields(line);
    std::string at, port, payload;
    if (!std::getline(fields, at, '\t') || !std::getline(fields, port, '\t') || !std::getline(fields, payload)) {
      continue;
    }
    const std::vector<char> octets = fromHex(payload);
    const std::vector<unsigned char> d(octets.begin(), octets.end());
    WireHeader header{};
    std::string error;
    walkRtpsDatagram(d, &header, &error, [&](const WireSubmessage &s) {
      if ((s.id != 0x07 && s.id != 0x06) || s.length < 16) return;
      const uint32_t reader = wireEntity(s, 0), writer = wireEntity(s, 4);
      bool wanted = false;
      for (uint32_t w : writers) wanted = wanted || (writer == w && (reader == PairCapture_readerOf(w) || reader == 0));
      if (!wanted) return;
      CapturedReliability c;
      c.at = std::stod(at);
      c.port = static_cast<uint32_t>(std::stoul(port));
      auto word = [&](int i) {
        return (uint32_t{header.prefix[4 * i]} << 24) | (uint32_t{header.prefix[4 * i + 1]} << 16) |
               (uint32_t{header.prefix[4 * i + 2]} << 8) | uint32_t{header.prefix[4 * i + 3]};
      };
      c.from = {word(0), word(1), word(2)};
      c.id = s.id;
      c.flags = s.flags;
      c.writer = writer;
      c.sn = wireSn(s, 8);
      found.push_back(c);
    });
  }
  return found;
}

// One direction of one built-in channel: the writer's participant and port, its reader's
// participant and port.
struct PairChannel {
  const char *name;
  uint32_t writer;
  MIGRtpsGuidPrefix writerPrefix, readerPrefix;
  uint32_t writerPort, readerPort;
};

// What a capture holds of one channel until a time: the writer's HEARTBEATs (and those asking for
// an answer, F clear) and its reader's ACKNACKs.
struct PairChannelTraffic {
  std::vector<double> heartbeats, asking, acks;
  std::vector<int64_t> ackBases;
};
inline PairChannelTraffic PairCapture_traffic(const std::vector<CapturedReliability> &all, const PairChannel &c,
                                              double until) {
  PairChannelTraffic t;
  for (const CapturedReliability &r : all) {
    if (r.writer != c.writer || r.at > until) continue;
    if (r.id == 0x07 && MIGRtpsGuidPrefix_equals(r.from, c.writerPrefix) && r.port == c.readerPort) {
      t.heartbeats.push_back(r.at);
      if ((r.flags & 0x02) == 0) t.asking.push_back(r.at);
    }
    if (r.id == 0x06 && MIGRtpsGuidPrefix_equals(r.from, c.readerPrefix) && r.port == c.writerPort) {
      t.acks.push_back(r.at);
      t.ackBases.push_back(r.sn);
    }
  }
  return t;
}

// Each HEARTBEAT that asks is answered before the writer's next HEARTBEAT; one that comes within
// the reader's heartbeat suppression time of an answer needs none, and the last one, whose answer
// may lie past the end, is not judged. No storm: the reader sends no more ACKNACKs than the
// HEARTBEATs it hears, and a few besides (those it sends when it first hears of the writer).
inline void PairCapture_expectAnswered(const PairChannelTraffic &t, const char *name, double suppressionSeconds) {
  for (double hb : t.asking) {
    double next = -1;
    for (double h : t.heartbeats) {
      if (h > hb) {
        next = h;
        break;
      }
    }
    if (next < 0) continue;
    // A writer may send its next HEARTBEAT within a few milliseconds (one in the datagram of a
    // sample): the reader gets at least 100 ms to answer.
    const double windowEnd = std::max(next, hb + 0.1);
    bool answered = false;
    for (double a : t.acks) answered = answered || (a >= hb - suppressionSeconds && a <= windowEnd);
    EXPECT_TRUE(answered) << name << ": the HEARTBEAT at " << std::fixed << hb << " was not answered before "
                          << windowEnd;
  }
  EXPECT_LE(t.acks.size(), t.heartbeats.size() + 4)
      << name << ": " << t.acks.size() << " ACKNACKs to " << t.heartbeats.size() << " HEARTBEATs";
}

}  // namespace korvane::test
