// The end-to-end tests' traffic as an independent dissector reads it. dumpcap captures the
// loopback interface while the end-to-end test programs of this layer run as children (their
// UDPv4, UDPv4 multicast and UDPv6 cases; shared memory never reaches an interface), on a port
// range of their own so that their runs beside this one keep out of the capture. tshark's RTPS
// dissector, tried first on every UDP datagram, must then find no malformed packet and no expert
// finding of severity warning or above, and the capture must hold the submessage forms the
// programs are there to send. The UDP transport's own 16-byte reachability ping ("RTPS",
// 2.1, the vendor id, "ZOVAPING") is no RTPS message and is left out by its length and content,
// as is its 12-byte unblock datagram.
//
// The test skips, saying why, only where tshark or dumpcap is missing or capturing is not
// permitted (outside the private network namespace that scripts/test makes as root).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace {

// The children's ports: each program in turn gives all its tests the three ports from here.
constexpr int kPortBase = 28100;
constexpr int kPortRange = 4;

// The programs whose traffic is captured, each with the tests of it that reach an interface.
struct Program {
  const char *name;
  const char *filter;
};
constexpr Program kPrograms[] = {
    {"protocol_reliable_end_to_end_concurrency_test", "-*/Shmem"},
    {"protocol_sr_end_to_end_concurrency_test", "-*/Shmem"},
    {"protocol_end_to_end_concurrency_test", "-*/Shmem"},
    {"protocol_two_facade_concurrency_test", "-*/Shmem"},
    {"protocol_be_reader_concurrency_test", "-*/Shmem"},
    {"protocol_anon_writer_two_facade_concurrency_test", "-*/Shmem"},
    {"protocol_wire_forms_concurrency_test", "-*/Shmem"},
};

const char *const kNotPing = korvane::test::WireCapture::kNotTransportPing;

std::string tail(const std::string &text, size_t lines = 30) { return korvane::test::lastLines(text, lines); }

class WireCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = capture.prepare("korvane-capture-");
    if (!missing.empty()) GTEST_SKIP() << missing;
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    programs = std::string(self, static_cast<size_t>(n));
    programs = programs.substr(0, programs.rfind('/'));
  }
  void TearDown() override {
    if (HasFailure()) capture.keep();
  }

  // Starts dumpcap on the loopback interface and waits until it captures. Skips when capturing
  // is not permitted here.
  void startCapture() {
    std::string why;
    const auto started = capture.start(kPortBase, kPortBase + kPortRange - 1, &why);
    if (started == korvane::test::WireCapture::Start::NOT_PERMITTED) {
      GTEST_SKIP() << "no permission to capture on lo here: " << why;
    }
    ASSERT_EQ(korvane::test::WireCapture::Start::CAPTURING, started) << why;
  }

  // Stops dumpcap once what was sent has been captured; its closing report.
  std::string stopCapture() {
    std::string report;
    EXPECT_EQ(0, capture.stop(&report)) << "dumpcap: " << report;
    return report;
  }

  // tshark over the capture with the RTPS dissector tried first on UDP; its output.
  std::string dissect(const std::vector<std::string> &args, const char *log) {
    int status = 0;
    const std::string output = capture.dissect(args, log, &status);
    EXPECT_EQ(0, status) << "tshark " << args.back() << ": " << tail(output);
    return output;
  }

  korvane::test::WireCapture capture;
  std::string programs;
};

// Submessages and flags counted over the capture.
struct Seen {
  int frames = 0;
  std::map<unsigned, int> kinds;
  std::map<std::pair<unsigned, unsigned>, int> flagged;  // (submessage id, flag bit)
  std::map<unsigned, int> statusInfo;
};

std::vector<unsigned> numbers(const std::string &list) {
  std::vector<unsigned> v;
  std::stringstream s(list);
  std::string item;
  while (std::getline(s, item, ',')) {
    if (!item.empty()) v.push_back(static_cast<unsigned>(std::strtoul(item.c_str(), nullptr, 0)));
  }
  return v;
}

// Lines of "ids<TAB>flags<TAB>status infos", one per frame.
Seen count(const std::string &fields) {
  Seen seen;
  std::stringstream lines(fields);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> columns;
    std::stringstream c(line);
    std::string column;
    while (std::getline(c, column, '\t')) columns.push_back(column);
    columns.resize(3);
    const std::vector<unsigned> ids = numbers(columns[0]), flags = numbers(columns[1]);
    if (ids.empty()) continue;
    ++seen.frames;
    for (size_t i = 0; i < ids.size(); ++i) {
      ++seen.kinds[ids[i]];
      const unsigned f = i < flags.size() ? flags[i] : 0;
      for (unsigned bit = 0x02; bit <= 0x80; bit <<= 1) {
        if (f & bit) ++seen.flagged[{ids[i], bit}];
      }
    }
    for (unsigned s : numbers(columns[2])) ++seen.statusInfo[s];
  }
  return seen;
}

TEST_F(WireCapture, EndToEndTrafficHasNoMalformedPacketAndNoExpertFinding) {
  startCapture();
  if (IsSkipped() || HasFatalFailure()) return;
  for (size_t i = 0; i < std::size(kPrograms); ++i) {
    const Program &p = kPrograms[i];
    const std::string path = programs + "/" + p.name;
    ASSERT_EQ(0, access(path.c_str(), X_OK)) << path << " is not built";
    std::string output;
    const int status =
        korvane::test::runProgram(path, {std::string("--gtest_filter=") + p.filter},
                                  capture.directory() + "/" + p.name + ".log", &output, 150000,
                                  {"KORVANE_TEST_PORT_BASE=" + std::to_string(kPortBase)});
    EXPECT_EQ(0, status) << p.name << " failed, so its traffic is not all there:\n" << tail(output);
  }
  const std::string report = stopCapture();
  std::printf("%s", tail(report, 2).c_str());

  // Every malformed packet and expert finding of warning or above, the ping and the unblock
  // datagram left out.
  const std::string problems =
      dissect({"-Y", std::string("(_ws.malformed || _ws.expert.severity >= warning) && ") + kNotPing + " && " +
                         korvane::test::WireCapture::kNotCaptureProbe + " && " +
                         korvane::test::WireCapture::kNotUnblockDatagram,
               "-T", "fields",
               "-E", "separator=/t", "-E", "occurrence=a", "-e", "frame.number", "-e", "udp.srcport", "-e",
               "udp.dstport", "-e", "_ws.col.Info", "-e", "_ws.expert.message"},
              "tshark.log");
  if (!problems.empty()) {
    int frames = 0, malformed = 0;
    std::stringstream all(problems);
    for (std::string line; std::getline(all, line);) {
      ++frames;
      if (line.find("Malformed") != std::string::npos) ++malformed;
    }
    int shown = 0;
    std::string first;
    std::stringstream lines(problems);
    std::string line;
    while (std::getline(lines, line) && shown < 3) {
      const std::string number = line.substr(0, line.find('\t'));
      first += dissect({"-Y", "frame.number == " + number, "-V", "-x"}, "frames.log");
      ++shown;
    }
    ADD_FAILURE() << frames << " frames tshark finds fault with, " << malformed
                  << " of them malformed (number, ports, summary, findings; the last 50):\n"
                  << tail(problems, 50) << "\nthe first of them dissected:\n"
                  << first;
  }

  // The capture holds what the programs send, so that a clean reading means clean traffic.
  const Seen seen = count(dissect({"-Y", std::string("rtps && ") + kNotPing, "-T", "fields", "-E", "separator=/t",
                                   "-E", "occurrence=a", "-e", "rtps.sm.id", "-e", "rtps.sm.flags", "-e",
                                   "rtps.param.status_info"},
                                  "tshark.log"));
  EXPECT_GT(seen.frames, 1000) << "RTPS frames captured";
  for (unsigned id : {0x15u, 0x16u, 0x07u, 0x06u, 0x08u, 0x12u, 0x0eu, 0x0fu}) {
    EXPECT_GT(seen.kinds.count(id) ? seen.kinds.at(id) : 0, 0) << "submessage 0x" << std::hex << id;
  }
  auto flagged = [&](unsigned id, unsigned bit) {
    auto it = seen.flagged.find({id, bit});
    return it == seen.flagged.end() ? 0 : it->second;
  };
  EXPECT_GT(seen.kinds.count(0x09u) ? seen.kinds.at(0x09u) - flagged(0x09, 0x02) : 0, 0) << "INFO_TS with a time";
  EXPECT_GT(flagged(0x09, 0x02), 0) << "INFO_TS with I";
  EXPECT_GT(flagged(0x07, 0x04), 0) << "HEARTBEAT with L";
  EXPECT_GT(flagged(0x15, 0x08), 0) << "DATA with K";
  EXPECT_GT(flagged(0x15, 0x02), 0) << "DATA with an inline QoS";
  EXPECT_GT(seen.statusInfo.count(1), 0u) << "a dispose's status info";
  EXPECT_GT(seen.statusInfo.count(2), 0u) << "an unregister's status info";
}

}  // namespace

namespace {

// The capture's probe from the port that a dissector claims for its own protocol (MANOLITO's
// 41170, an ephemeral port like any other): a capture that holds it has no faulty frame.
TEST_F(WireCapture, TheCaptureProbeIsNoFaultWhateverPortItComesFrom) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_port = htons(41170);
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0) {
    close(s);
    GTEST_SKIP() << "port 41170 is taken here";
  }
  startCapture();
  if (IsSkipped() || HasFatalFailure()) {
    close(s);
    return;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPortBase);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char *probe = korvane::test::WireCapture::kCaptureProbe;
  EXPECT_EQ(static_cast<ssize_t>(std::strlen(probe)),
            sendto(s, probe, std::strlen(probe), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to));
  close(s);
  stopCapture();
  EXPECT_FALSE(capture.lines("udp.srcport == 41170").empty()) << "the probe from 41170 is not in the capture";
  int status = -1;
  const std::vector<std::string> faults = capture.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faulty frames, the first: " << faults.front();
}

// The capture's directory goes with it, with whatever the test's programs wrote there (their
// outputs), unless it is kept as a failed test's evidence.
TEST(WireCaptureDirectory, GoesWithWhatTheProgramsWroteInItUnlessKept) {
  for (const bool kept : {false, true}) {
    std::string directory;
    {
      korvane::test::WireCapture capture;
      const std::string missing = capture.prepare("korvane-capture-");
      if (!missing.empty()) GTEST_SKIP() << missing;
      directory = capture.directory();
      std::ofstream(directory + "/pub.out") << "written\n";
      if (kept) capture.keep();
    }
    EXPECT_EQ(kept, access((directory + "/pub.out").c_str(), F_OK) == 0) << directory << (kept ? " kept" : "");
    korvane::test::removeTemporaryDirectory(directory);
  }
}

}  // namespace
