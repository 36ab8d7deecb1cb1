// discovery_listen watched from outside, its output going to a file as it does when a user pipes
// or redirects it: a log line reaches the file when it is logged, not when the program ends; while
// it listens its main thread sleeps until the end time or a stop signal, whichever comes first,
// and either ends it cleanly; fifty of them started together each claim a participant index of
// their own and all come up. It listens on a domain's default ports (each test on a domain of its
// own, 19 to 22, which no other test uses), so it runs only inside the tests' private network
// namespace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "discovery/tests/fixtures/pl_reference.h"
#include "discovery/tests/system/listen_process.h"
#include "testsupport/test_env.h"

namespace korvane::test {
namespace {

// The voluntary context switches of a process's main thread so far: how often it went to sleep
// and woke again. -1 when they cannot be read.
long mainThreadWakeUps(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status";
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  }
  return -1;
}

// A participant announcement of another vendor whose user data (4000 octets) is longer than this
// participant takes: it is dropped, and its deserialization failure is logged.
std::vector<uint8_t> announcementWithOversizedUserData() {
  using pltest::Writer;
  const uint32_t prefix[3] = {0x01015555, 0x0000BEEF, 0x00000001};
  pltest::List l;
  l.little = true;
  l.params.push_back({0x0015, false, Writer(true).u8(2).u8(3).bytes});        // protocol version
  l.params.push_back({0x0016, false, Writer(true).u8(0x01).u8(0x01).bytes});  // vendor id
  l.params.push_back({0x0050, false, Writer(true).be32(prefix[0]).be32(prefix[1]).be32(prefix[2]).be32(0x1C1).bytes});
  Writer locator(true);
  locator.u32(1).u32(7411);
  for (int i = 0; i < 12; ++i) locator.u8(0);
  locator.u8(127).u8(0).u8(0).u8(1);
  l.params.push_back({0x0032, false, locator.bytes});                          // metatraffic unicast
  l.params.push_back({0x0058, false, Writer(true).u32(0xC3F).bytes});          // built-in endpoints
  l.params.push_back({0x0002, false, Writer(true).u32(10).u32(0).bytes});      // lease
  l.params.push_back({0x002C, false, Writer(true).octetSequence(pltest::Bytes(4000, 'x')).bytes});  // user data
  const pltest::Bytes payload = pltest::encode(l);

  pltest::Bytes d = {'R', 'T', 'P', 'S', 2, 3, 0x01, 0x01};
  for (uint32_t w : prefix) pltest::put32(d, w, false);
  pltest::Bytes body;
  pltest::put16(body, 0, true);   // extra flags
  pltest::put16(body, 16, true);  // octets to inline QoS
  pltest::put32(body, 0x000100C7, false);
  pltest::put32(body, 0x000100C2, false);
  pltest::put32(body, 0, true);  // sequence number 1
  pltest::put32(body, 1, true);
  body.insert(body.end(), payload.begin(), payload.end());
  d.push_back(0x15);
  d.push_back(0x05);  // little endian, data
  pltest::put16(d, static_cast<uint16_t>(body.size()), true);
  d.insert(d.end(), body.begin(), body.end());
  return d;
}

void sendToLoopback(const std::vector<uint8_t> &datagram, uint32_t port) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const ssize_t sent = sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  close(s);
  ASSERT_EQ(static_cast<ssize_t>(datagram.size()), sent);
}

class DiscoveryListenProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ListenProcess_program().empty()) GTEST_SKIP() << "discovery_listen is not built in this configuration";
    if (!inPrivateNamespace()) {
      GTEST_SKIP() << "the domain's default ports are the host's: this runs only in the tests' private namespace";
    }
    directory_ = makeTemporaryDirectory("korvane-listen-");
    ASSERT_FALSE(directory_.empty());
    output_ = directory_ + "/output";
  }
  void TearDown() override {
    if (directory_.empty()) return;
    if (HasFailure()) {
      std::printf("discovery_listen's output:\n%s\n", readTextFile(output_).c_str());
    }
    std::remove(output_.c_str());
    rmdir(directory_.c_str());
  }

  std::string directory_, output_;
};

// What it logs about a peer's announcement is in the file while it still runs, in order with its
// own lines.
TEST_F(DiscoveryListenProgram, ALogLineReachesTheFileWhenItIsLogged) {
  ListenProcess listen;
  ASSERT_TRUE(listen.start(19, 120, output_));
  const std::optional<ListenStart> started = listen.waitForStart(30000);
  ASSERT_TRUE(started.has_value()) << listen.text();
  sendToLoopback(announcementWithOversizedUserData(), started->metatrafficUnicastPort);
  if (HasFatalFailure()) return;
  const char *const logged = "dropped DATA of writer 0x01015555,0x0000BEEF,0x00000001,0x000100C2";
  const std::optional<std::string> line =
      listen.waitForLine([&](const std::string &l) { return l.find(logged) != std::string::npos; }, 20000);
  EXPECT_TRUE(listen.running()) << "it ended before it was told to";
  EXPECT_TRUE(line.has_value()) << "the dropped announcement's log line is not in the file while it runs";
  listen.sendSignal(SIGTERM);
  EXPECT_EQ(0, listen.finish(30000));
  const std::vector<std::string> lines = listen.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("discovery_listen: done", lines.back());
  const auto indexOf = [&](const char *text) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  };
  EXPECT_LT(indexOf("discovery_listen: participant "), indexOf(logged)) << "in the order written";
  EXPECT_EQ(-1, indexOf("participant discovered")) << "the announcement was dropped";
}

// While it listens its main thread sleeps: it does not wake until a stop signal comes, and each
// stop signal ends it cleanly at once.
TEST_F(DiscoveryListenProgram, ItsMainThreadSleepsUntilAStopSignalEndsIt) {
  for (const int stop : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(stop));
    ListenProcess listen;
    ASSERT_TRUE(listen.start(20, 120, output_));
    ASSERT_TRUE(listen.waitForStart(30000).has_value()) << listen.text();
    // The start line is printed just before the wait begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = mainThreadWakeUps(listen.pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long after = mainThreadWakeUps(listen.pid());
    // A thread that polls wakes tens of times in two seconds; a waiting one not at all (the
    // bound leaves room for a stray wake-up of the system's).
    EXPECT_LE(after - before, 4) << "its main thread woke " << (after - before) << " times in 2 s";
    const auto signalled = std::chrono::steady_clock::now();
    listen.sendSignal(stop);
    EXPECT_EQ(0, listen.finish(30000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::printf("%s: main thread woke %ld times in 2 s; ended %.3f s after the signal\n", strsignal(stop),
                after - before, seconds);
    const std::vector<std::string> lines = listen.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("discovery_listen: done", lines.back());
  }
}

// Without a signal it listens for the seconds given, then ends cleanly on its own.
TEST_F(DiscoveryListenProgram, ItEndsOnItsOwnAtTheEndTime) {
  ListenProcess listen;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(listen.start(21, 2, output_));
  EXPECT_EQ(0, listen.finish(60000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(seconds, 2.0);
  const std::vector<std::string> lines = listen.lines();
  ASSERT_GE(lines.size(), 2u) << listen.text();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string &l) { return ListenProcess_parseStart(l).has_value(); }))
      << "no start line";
  EXPECT_EQ("discovery_listen: done", lines.back());
}

// Fifty programs started together on one domain: each claims an index whose ports no other holds
// (a look at whether a port is free, then a bind later, lets two pick the same index and the
// second's endpoints fail to open their ports), so each comes up on an index of its own while all
// of them listen, and each ends cleanly on a stop signal.
TEST_F(DiscoveryListenProgram, FiftyStartedTogetherEachComeUpOnAnIndexOfTheirOwn) {
  constexpr int kPrograms = 50;
  constexpr int kDomain = 22;
  std::vector<std::unique_ptr<ListenProcess>> programs;
  std::vector<std::string> outputs;
  for (int i = 0; i < kPrograms; ++i) {
    outputs.push_back(directory_ + "/output" + std::to_string(i));
    programs.push_back(std::make_unique<ListenProcess>());
    // Listening far longer than the test waits: none ends (and frees its index) before the
    // last has come up.
    ASSERT_TRUE(programs.back()->start(kDomain, 120, outputs.back())) << "program " << i;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<std::optional<ListenStart>> starts;
  for (auto &program : programs) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    starts.push_back(program->waitForStart(static_cast<int>(std::max<int64_t>(left, 0))));
  }
  for (auto &program : programs) program->sendSignal(SIGTERM);
  std::vector<int> statuses;
  for (auto &program : programs) statuses.push_back(program->finish(60000));
  std::set<uint32_t> ports;
  int up = 0, shown = 0;
  for (int i = 0; i < kPrograms; ++i) {
    const std::vector<std::string> lines = programs[i]->lines();
    if (starts[i]) {
      ++up;
      EXPECT_TRUE(ports.insert(starts[i]->metatrafficUnicastPort).second)
          << "program " << i << " on the metatraffic port " << starts[i]->metatrafficUnicastPort << " of another";
    }
    EXPECT_EQ(0, statuses[i]) << "program " << i;
    EXPECT_TRUE(starts[i].has_value()) << "program " << i << " did not come up";
    EXPECT_FALSE(lines.empty() || lines.back() != "discovery_listen: done") << "program " << i;
    // The output of the first few that failed (all of them would bury the summary).
    if ((statuses[i] != 0 || !starts[i]) && ++shown <= 3) {
      std::printf("program %d:\n%s\n", i, programs[i]->text().c_str());
    }
  }
  EXPECT_EQ(kPrograms, up);
  for (const std::string &output : outputs) std::remove(output.c_str());
}

}  // namespace
}  // namespace korvane::test
