// interop_check <lot_exchange> <peer> <peer name> [<dynamic peer>]: lot_exchange beside a peer
// program of an independent implementation (peer_common.h's command line), on domain 0 in the tests' private
// namespace (elsewhere skipped, 77; under CI, CI=true, a failure with the reason). Each case starts
// the receiving side, then the sending one, and needs both to end with status 0 and the receiver
// to print every sample once, in order, with its values:
//   us to peer      10 LotState samples, reliable KEEP_ALL, a 50 ms deadline on both sides
//   peer to us      the same the other way
//   late joiner     10 samples written by a TRANSIENT_LOCAL writer before the reader exists, each way
//   large sample    one 200,000-octet DDS::KeyedOctets sample from us to the peer (fragments)
//   dynamic         the first two cases with our side writing and taking LotState as DynamicData
//                   samples (lot_exchange --dynamic)
//   dynamic peer    the same two once more against the dynamic peer when one is given: the same
//                   implementation's program with LotState made from its own dynamic types
// Each case prints its counts; the outputs of a failed case are printed whole.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace {

using korvane::test::linesStartingWith;

using Clock = std::chrono::steady_clock;
using korvane::test::readTextFile;
using korvane::test::runProgram;
using korvane::test::startProgram;

constexpr int kCount = 10;
constexpr int kLargeOctets = 200000;

struct Side {
  std::string program;
  std::string name;
};

struct Case {
  const char *title;
  bool fromUs;  // lot_exchange writes, the peer reads
  int count;
  std::vector<std::string> options;  // both sides
  bool late;                         // the reader starts once the writer has written all
  int octets;                        // 0: LotState
  std::vector<std::string> usOptions = {};  // our side only
  bool dynamicPeer = false;                  // against the dynamic peer (when there is one)
};

// The expected start of the receiver's line for sample i (from 1).
std::string expectedLine(const Case &c, int i) {
  char text[128];
  if (c.octets > 0) {
    std::snprintf(text, sizeof text, "received key=lot%d octets=%d pattern=ok", i, c.octets);
  } else {
    std::snprintf(text, sizeof text, "received lotID=%d recipe=Dark ingredients=SUGAR,COCOA_BUTTER", i);
  }
  return text;
}

// Waits until the file holds a line starting with prefix, or the time runs out.
bool waitForLine(const std::string &path, const std::string &prefix, int timeoutMs) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < until) {
    if (!linesStartingWith(readTextFile(path), prefix.c_str()).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int runCase(int number, const Case &c, const Side &us, const Side &peer, const std::string &dir) {
  // The dynamic peer prints instance and writer after the values: the lines are compared by start.
  const Side &writer = c.fromUs ? us : peer;
  const Side &reader = c.fromUs ? peer : us;
  std::vector<std::string> common = c.options;
  if (c.octets > 0) {
    common.push_back("--octets");
    common.push_back(std::to_string(c.octets));
  }
  std::vector<std::string> pubArgs = {"0", "pub", std::to_string(c.count), "60"};
  std::vector<std::string> subArgs = {"0", "sub", std::to_string(c.count), "60"};
  pubArgs.insert(pubArgs.end(), common.begin(), common.end());
  subArgs.insert(subArgs.end(), common.begin(), common.end());
  if (c.late) pubArgs.push_back("--late");
  std::vector<std::string> &ours = c.fromUs ? pubArgs : subArgs;
  ours.insert(ours.end(), c.usOptions.begin(), c.usOptions.end());
  const std::string pubPath = dir + "/" + std::to_string(number) + "." + writer.name + ".pub.out";
  const std::string subPath = dir + "/" + std::to_string(number) + "." + reader.name + ".sub.out";

  pid_t subPid = -1, pubPid = -1;
  int pubStatus = -1, subStatus = -1;
  if (c.late) {
    // The writer writes everything first; the reader joins afterwards.
    pubPid = startProgram(writer.program, pubArgs, pubPath);
    const bool written = pubPid > 0 && waitForLine(pubPath, "sent lotID=" + std::to_string(c.count), 60000);
    if (written) subPid = startProgram(reader.program, subArgs, subPath);
    if (subPid > 0) subStatus = korvane::test::waitChild(subPid, 90000);
    pubStatus = pubPid > 0 ? korvane::test::waitChild(pubPid, 90000) : -1;
  } else {
    subPid = startProgram(reader.program, subArgs, subPath);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string ignored;
    if (subPid > 0) pubStatus = runProgram(writer.program, pubArgs, pubPath, &ignored, 90000);
    subStatus = subPid > 0 ? korvane::test::waitChild(subPid, 90000) : -1;
  }
  const std::string pubOut = readTextFile(pubPath);
  const std::string subOut = readTextFile(subPath);
  const std::vector<std::string> received = linesStartingWith(subOut, "received ");
  int good = 0;
  bool inOrder = received.size() == static_cast<size_t>(c.count);
  for (size_t i = 0; i < received.size(); ++i) {
    const std::string expected = expectedLine(c, static_cast<int>(i) + 1);
    if (received[i].rfind(expected, 0) == 0) {
      ++good;
    } else {
      inOrder = false;
    }
  }
  const bool passed = pubStatus == 0 && subStatus == 0 && inOrder && good == c.count;
  std::printf("%-13s%s %s %s -> %s %s: %d of %d received as written (writer status %d, reader status %d): %s\n",
              c.title, c.usOptions.empty() ? "" : " (dynamic)", writer.name.c_str(), c.late ? "(then)" : "", reader.name.c_str(),
              c.octets > 0 ? ("KeyedOctets " + std::to_string(c.octets) + " octets").c_str() : "LotState", good,
              c.count, pubStatus, subStatus, passed ? "passed" : "FAILED");
  if (!passed) {
    std::printf("--- %s pub %s\n%s--- %s sub\n%s---\n", writer.name.c_str(), c.late ? "--late" : "",
                korvane::test::lastLines(pubOut, 60).c_str(), reader.name.c_str(),
                korvane::test::lastLines(subOut, 60).c_str());
  }
  std::fflush(stdout);
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: interop_check <lot_exchange> <peer> <peer name> [<dynamic peer>]\n");
    return 2;
  }
  if (const int rc = korvane::test::exitOutsidePrivateNamespace(); rc != 0) return rc;
  const Side us{argv[1], "korvane"};
  const Side peer{argv[2], argv[3]};
  const Side dynamicPeer{argc == 5 ? argv[4] : "", std::string(argv[3]) + "-dynamic"};
  char scratch[] = "/tmp/interop-check.XXXXXX";
  if (mkdtemp(scratch) == nullptr) {
    std::printf("no scratch directory\n");
    return 1;
  }
  const std::string dir = scratch;
  const std::vector<std::string> deadline = {"--deadline-ms", "50"};
  std::vector<Case> cases = {
      {"us to peer", true, kCount, deadline, false, 0},
      {"peer to us", false, kCount, deadline, false, 0},
      {"late joiner", true, kCount, {"--transient-local"}, true, 0},
      {"late joiner", false, kCount, {"--transient-local"}, true, 0},
      {"large sample", true, 1, {}, false, kLargeOctets},
      {"us to peer", true, kCount, deadline, false, 0, {"--dynamic"}},
      {"peer to us", false, kCount, deadline, false, 0, {"--dynamic"}},
  };
  if (!dynamicPeer.program.empty()) {
    cases.push_back({"us to peer", true, kCount, deadline, false, 0, {"--dynamic"}, true});
    cases.push_back({"peer to us", false, kCount, deadline, false, 0, {"--dynamic"}, true});
  }
  int failed = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    failed += runCase(static_cast<int>(i) + 1, cases[i], us, cases[i].dynamicPeer ? dynamicPeer : peer, dir);
  }
  std::printf("interop with %s: %zu cases, %d failed\n", peer.name.c_str(), cases.size(), failed);
  if (failed == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  } else {
    std::printf("outputs kept in %s\n", dir.c_str());
  }
  return failed == 0 ? 0 : 1;
}
