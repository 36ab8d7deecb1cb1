// lot_exchange's sub and pub on hosts of a network of their own (testsupport/lossy_network.h):
// each in its own network namespace with its own /dev/shm, joined by a bridge, discovering each
// other by multicast on domain 0. With incoming UDP dropped at random the ten lots still arrive,
// once each and in order, within the programs' time; with nothing dropped and the shared-memory
// transport on, each side's shared memory is its own and the lots come over UDPv4. The network
// itself: what a host sees of it, and that nothing of it outlives its owner, however the owner
// ends. Each program has a namespace of its own, so domain 0's ports need no lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/lossy_network.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {
namespace {

constexpr int kLots = 10;
// The programs' own bound: each ends with status 1 when its lots are not through by then.
const int kSeconds = instrumentedBuild() ? 120 : 60;

#define KORVANE_SET_UP_NETWORK(net, hosts, loss)                                              \
  do {                                                                                        \
    const std::string why_ = (net).setUp((hosts), (loss));                                    \
    if (!why_.empty()) {                                                                      \
      if (LossyNetwork::unavailableReason().empty() && LossyNetwork::failWhenSetUpFails()) {  \
        FAIL() << why_ << " (under CI this must run)";                                        \
      }                                                                                       \
      GTEST_SKIP() << why_;                                                                   \
    }                                                                                         \
  } while (0)

// True once every process given has ended (gone, or a zombie not yet reaped), within the limit.
bool allEndWithin(const std::vector<pid_t> &pids, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool all = true;
    for (pid_t p : pids) all = all && processEnded(p);
    if (all) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::set<std::string> words(const std::string &text) {
  std::set<std::string> out;
  std::stringstream in(text);
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

// The output files of a test, removed at its end unless it failed (then kept and named).
class Outputs {
 public:
  Outputs() : dir_(makeTemporaryDirectory("lot-exchange-net-")) {}
  ~Outputs() {
    if (testing::Test::HasFailure()) {
      std::printf("outputs kept in %s\n", dir_.c_str());
      return;
    }
    for (const std::string &f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string file(const std::string &name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  bool ok() const { return !dir_.empty(); }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Waits until the file holds the text, at most the time given.
bool waitForText(const std::string &file, const char *text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (readTextFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

struct Exchange {
  int subStatus = -1, pubStatus = -1;
  std::string subOut, pubOut;
};

// The sub on host 1, then the pub on host 0; both run to their end. While both run, between the
// pub's matched line and the lots' end, during() is called.
template <typename During>
Exchange exchange(LossyNetwork &net, Outputs &outputs, const std::string &tag, const std::vector<std::string> &extra,
                  During during) {
  Exchange e;
  std::vector<std::string> subArgs = {"0", "sub", std::to_string(kLots), std::to_string(kSeconds)};
  std::vector<std::string> pubArgs = {"0", "pub", std::to_string(kLots), std::to_string(kSeconds)};
  subArgs.insert(subArgs.end(), extra.begin(), extra.end());
  pubArgs.insert(pubArgs.end(), extra.begin(), extra.end());
  const std::string subFile = outputs.file(tag + ".sub.out"), pubFile = outputs.file(tag + ".pub.out");
  const pid_t sub = net.start(1, KORVANE_LOT_EXCHANGE, subArgs, subFile);
  EXPECT_GT(sub, 0);
  if (sub <= 0) return e;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const pid_t pub = net.start(0, KORVANE_LOT_EXCHANGE, pubArgs, pubFile);
  EXPECT_GT(pub, 0);
  if (pub > 0) {
    if (waitForText(pubFile, "matched reader=", std::chrono::seconds(kSeconds))) during();
    e.pubStatus = net.wait(pub, (kSeconds + 30) * 1000);
  }
  e.subStatus = net.wait(sub, (kSeconds + 30) * 1000);
  e.subOut = readTextFile(subFile);
  e.pubOut = readTextFile(pubFile);
  return e;
}

// The sub's "received" lines: lots 1 to 10 once each, in order, from the pub's writer.
void expectTenLotsInOrder(const Exchange &e) {
  EXPECT_EQ(e.pubStatus, 0) << lastLines(e.pubOut);
  EXPECT_EQ(e.subStatus, 0) << lastLines(e.subOut);
  const std::vector<std::string> writer = linesStartingWith(e.pubOut, "writer=");
  ASSERT_EQ(writer.size(), 1u) << e.pubOut;
  const std::vector<std::string> received = linesStartingWith(e.subOut, "received ");
  std::vector<std::string> expected;
  for (int id = 1; id <= kLots; ++id) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "received lotID=%d recipe=Dark ingredients=SUGAR,COCOA_BUTTER instance=%08x%024d writer=%s", id, id,
                  0, writer.front().substr(7).c_str());
    expected.push_back(line);
  }
  EXPECT_EQ(received, expected) << e.subOut;
}

TEST(LossyNetworkTest, EachHostHasItsOwnLinkRoutesAndSharedMemory) {
  LossyNetwork net;
  KORVANE_SET_UP_NETWORK(net, 3, 0);
  std::string out;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("host " + std::to_string(i));
    ASSERT_EQ(net.run(i, {"ip", "-4", "-o", "address", "show"}, &out), 0) << out;
    EXPECT_NE(out.find(net.interfaceName(i) + "    inet " + net.address(i) + "/24"), std::string::npos) << out;
    EXPECT_NE(out.find("lo    inet 127.0.0.1/8"), std::string::npos) << out;
    ASSERT_EQ(net.run(i, {"ip", "-4", "route", "show"}, &out), 0) << out;
    EXPECT_EQ(out.find("default"), std::string::npos) << out;
    EXPECT_NE(out.find("224.0.0.0/4 dev " + net.interfaceName(i)), std::string::npos) << out;
  }
  ASSERT_EQ(net.run(-1, {"ip", "-d", "link", "show", "type", "bridge"}, &out), 0) << out;
  EXPECT_NE(out.find("mcast_snooping 0"), std::string::npos) << out;
  // A shared-memory object made on host 0 is not seen on host 1, nor here.
  const std::string object = "korvane-net-test-" + std::to_string(getpid());
  ASSERT_EQ(net.run(0, {"touch", "/dev/shm/" + object}, &out), 0) << out;
  ASSERT_EQ(net.run(0, {"ls", "/dev/shm"}, &out), 0) << out;
  EXPECT_EQ(words(out).count(object), 1u) << out;
  ASSERT_EQ(net.run(1, {"ls", "/dev/shm"}, &out), 0) << out;
  EXPECT_EQ(words(out).count(object), 0u) << out;
  EXPECT_NE(access(("/dev/shm/" + object).c_str(), F_OK), 0);
  std::string device0, device1;
  ASSERT_EQ(net.run(0, {"stat", "-c", "%d", "/dev/shm"}, &device0), 0) << device0;
  ASSERT_EQ(net.run(1, {"stat", "-c", "%d", "/dev/shm"}, &device1), 0) << device1;
  EXPECT_NE(device0, device1);
  // A program started on a host gets the working directory and settings given.
  Outputs outputs;
  ASSERT_TRUE(outputs.ok());
  const std::string probe = outputs.file("probe.out");
  const pid_t pid = net.start(2, findExecutable("sh"), {"-c", "pwd; echo \"$KORVANE_NET_PROBE\""}, probe,
                              {"KORVANE_NET_PROBE=on host 2"}, temporaryDirectory());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(net.wait(pid, 30000), 0);
  EXPECT_EQ(readTextFile(probe), temporaryDirectory() + "\non host 2\n");
  // Nothing of it is in the namespace of its owner.
  std::string here;
  ASSERT_EQ(runProgram({"ip", "-o", "link", "show"}, &here), 0) << here;
  EXPECT_EQ(here.find(net.interfaceName(0)), std::string::npos) << here;
}

// Sets a network up in a process group of its own (as a shell's job), starts on host 0 a long
// sleep that ignores SIGINT and SIGTERM, writes the pids of the holders and of the sleep to the
// file given, then waits to be killed.
KORVANE_CHILD_MODE(lossy_network_owner) {
  if (argc < 1) return 2;
  setpgid(0, 0);
  LossyNetwork net;
  const std::string why = net.setUp(2, 10);
  if (!why.empty()) {
    std::printf("no network: %s\n", why.c_str());
    return 1;
  }
  const pid_t sleeper = net.start(0, findExecutable("sh"), {"-c", "trap '' INT TERM; exec sleep 600"}, "/dev/null");
  std::ofstream out(std::string(argv[0]) + ".part");
  out << net.holder(-1) << " " << net.holder(0) << " " << net.holder(1) << " " << sleeper << " " << net.directory()
      << "\n";
  out.close();
  std::rename((std::string(argv[0]) + ".part").c_str(), argv[0]);
  pause();
  return 0;
}

TEST(LossyNetworkTest, NothingOutlivesItsOwnerHoweverItEnds) {
  if (std::string why = LossyNetwork::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
  // Deleted: the programs still running are stopped, the holders end.
  std::vector<pid_t> pids;
  std::string directory;
  {
    LossyNetwork net;
    KORVANE_SET_UP_NETWORK(net, 2, 0);
    const pid_t sleeper = net.start(1, findExecutable("sleep"), {"600"}, "/dev/null");
    ASSERT_GT(sleeper, 0);
    pids = {net.holder(-1), net.holder(0), net.holder(1), sleeper};
    directory = net.directory();
    ASSERT_EQ(access(directory.c_str(), F_OK), 0) << directory;
  }
  for (pid_t p : pids) EXPECT_TRUE(processEnded(p)) << p;
  EXPECT_NE(access(directory.c_str(), F_OK), 0) << directory;
  // Killed, or its job interrupted as by a Ctrl-C (SIGINT to the whole group, which the program
  // on the host ignores), no destructor run: the holders see their input end, kill what runs in
  // their namespaces and end.
  Outputs outputs;
  ASSERT_TRUE(outputs.ok());
  for (int signal : {SIGKILL, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string file = outputs.file("pids-" + std::to_string(signal));
    outputs.file("pids-" + std::to_string(signal) + ".part");
    const pid_t owner = spawnChild("lossy_network_owner", {file});
    ASSERT_GT(owner, 0);
    ASSERT_TRUE(waitForText(file, "\n", std::chrono::seconds(60))) << "the owner wrote no pids";
    std::stringstream in(readTextFile(file));
    pids.assign(4, -1);
    for (pid_t &p : pids) in >> p;
    in >> directory;
    for (pid_t p : pids) {
      ASSERT_GT(p, 0);
      EXPECT_FALSE(processEnded(p)) << p;
    }
    ASSERT_EQ(access(directory.c_str(), F_OK), 0) << directory;
    kill(signal == SIGINT ? -owner : owner, signal);
    EXPECT_EQ(waitChild(owner, 10000), 128 + signal);
    EXPECT_TRUE(allEndWithin(pids, std::chrono::seconds(30)));
    EXPECT_NE(access(directory.c_str(), F_OK), 0) << directory;
  }
}

// A program is inside its host's namespace once start returns, where its holder's clean-up finds
// it: one that was still entering when its owner was killed went on after the holder had ended.
TEST(LossyNetworkTest, AProgramIsInsideItsHostWhenStartReturns) {
  LossyNetwork net;
  KORVANE_SET_UP_NETWORK(net, 2, 0);
  const std::string inside = processNetNamespace(net.holder(1));
  ASSERT_FALSE(inside.empty());
  ASSERT_NE(inside, processNetNamespace(getpid()));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("start " + std::to_string(i));
    const pid_t p = net.start(1, findExecutable("sleep"), {"30"}, "/dev/null");
    ASSERT_GT(p, 0);
    EXPECT_EQ(processNetNamespace(p), inside);
    EXPECT_EQ(net.stop(p, 5000), 128 + SIGTERM);
  }
}

TEST(LotExchangeOverLossyNetworkTest, TenLotsArriveOnceEachInOrderThroughLoss) {
  LossyNetwork net;
  KORVANE_SET_UP_NETWORK(net, 2, 5);
  Outputs outputs;
  ASSERT_TRUE(outputs.ok());
  for (int loss : {5, 20}) {
    SCOPED_TRACE("loss " + std::to_string(loss) + "%");
    ASSERT_TRUE(net.setLoss(-1, loss));
    const Exchange e = exchange(net, outputs, "loss" + std::to_string(loss), {}, [] {});
    expectTenLotsInOrder(e);
    const LossyNetwork::UdpCounts pub = net.udpCounts(0), sub = net.udpCounts(1);
    ASSERT_TRUE(pub.read && sub.read);
    std::printf("loss %d%%: pub's host dropped %llu, passed %llu; sub's host dropped %llu, passed %llu\n", loss,
                static_cast<unsigned long long>(pub.dropped), static_cast<unsigned long long>(pub.passed),
                static_cast<unsigned long long>(sub.dropped), static_cast<unsigned long long>(sub.passed));
    // Both directions carried traffic, and the rules took their share of it: of the hundred
    // datagrams or so a fifth dropped none in about one run of ten thousand million (a twentieth
    // in one of a few hundred, so that share is only shown).
    EXPECT_GT(pub.passed, 0u);
    EXPECT_GT(sub.passed, 0u);
    if (loss >= 20) {
      EXPECT_GT(pub.dropped + sub.dropped, 0u);
    }
  }
}

TEST(LotExchangeOverLossyNetworkTest, APeerWhoseSharedMemoryCannotBeOpenedIsReachedOverUdpv4) {
  LossyNetwork net;
  KORVANE_SET_UP_NETWORK(net, 2, 0);
  Outputs outputs;
  ASSERT_TRUE(outputs.ok());
  std::string pubObjects, subObjects, pubDevice, subDevice;
  const Exchange e = exchange(net, outputs, "shm", {"--shared-memory"}, [&] {
    (void)net.run(0, {"ls", "/dev/shm"}, &pubObjects);
    (void)net.run(1, {"ls", "/dev/shm"}, &subObjects);
    (void)net.run(0, {"stat", "-c", "%d", "/dev/shm"}, &pubDevice);
    (void)net.run(1, {"stat", "-c", "%d", "/dev/shm"}, &subDevice);
  });
  expectTenLotsInOrder(e);
  // Each side made its shared-memory segments, in a /dev/shm of its own: both sides took
  // participant index 0 of domain 0 in their own network, so their segments have one name.
  EXPECT_NE(pubObjects.find("SharedMemorySegment"), std::string::npos) << pubObjects;
  EXPECT_NE(subObjects.find("SharedMemorySegment"), std::string::npos) << subObjects;
  EXPECT_FALSE(pubDevice.empty());
  EXPECT_NE(pubDevice, subDevice);
  const LossyNetwork::UdpCounts pub = net.udpCounts(0), sub = net.udpCounts(1);
  ASSERT_TRUE(pub.read && sub.read);
  EXPECT_EQ(pub.dropped + sub.dropped, 0u);
  EXPECT_GT(pub.passed, 0u);
  EXPECT_GT(sub.passed, 0u);
}

}  // namespace
}  // namespace korvane::test
