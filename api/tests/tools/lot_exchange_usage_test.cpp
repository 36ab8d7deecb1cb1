// lot_exchange's arguments: every malformed or out-of-range form ends with status 2 and the usage;
// the bounds themselves are accepted (runs of one second that find no peer and end with 1). While
// it waits for a peer or a sample, its main thread sleeps in a wait instead of looking again every
// few milliseconds. In the normal build it maps no shared C++ runtime or math library, and the code
// that its participant runs lies together, so that a participant holds little of it resident.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/wire_capture.h"

extern char **environ;

namespace korvane::test {
namespace {

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun runLotExchange(const std::vector<std::string> &args) {
  char dir[] = "/tmp/lot-exchange-usage.XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  ProgramRun r;
  r.status = runProgram(KORVANE_LOT_EXCHANGE, args, std::string(dir) + "/out", &r.output, 30000);
  std::remove((std::string(dir) + "/out").c_str());
  rmdir(dir);
  return r;
}

// lot_exchange started with its standard input a pipe whose write end *input receives
// (close-on-exec here); its output and error in the file. Its pid, or -1.
pid_t startWithInput(const std::vector<std::string> &args, const std::string &output, int *input) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  std::vector<std::string> all = {KORVANE_LOT_EXCHANGE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, KORVANE_LOT_EXCHANGE, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return -1;
  }
  *input = ends[1];
  return pid;
}

bool inPrivateNamespace() {
  const char *netns = std::getenv("KORVANE_TEST_NETNS");
  return netns != nullptr && std::strcmp(netns, "1") == 0;
}

// The voluntary context switches of a process's main thread so far: how often it went to sleep
// and woke again. -1 when they cannot be read.
long mainThreadWakeUps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
  }
  return -1;
}

// A file of /proc/<pid>/ (file names it) of lot_exchange run as a sub alone on domain for two
// seconds, read afterMs into its run (its participant up and waiting for a writer, well before
// its end); the run's exit status in *status (1: no writer came), -1 when it did not start.
std::string procFileOfLoneSub(const char *domain, const char *file, int afterMs, int *status) {
  *status = -1;
  char dir[] = "/tmp/lot-exchange-proc.XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  const std::string output = std::string(dir) + "/sub";
  const pid_t pid = startProgram(KORVANE_LOT_EXCHANGE, {domain, "sub", "1", "2"}, output);
  std::string text;
  if (pid > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    text = readTextFile("/proc/" + std::to_string(pid) + "/" + file);
    *status = waitChild(pid, 30000);
  }
  std::remove(output.c_str());
  rmdir(dir);
  return text;
}

TEST(LotExchangeUsageTest, BadArgumentsEndWithTheUsage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"0", "pub", "1"},
      {"0", "pub", "1", "1", "extra"},
      {"0", "pub", "1", "1", "--deadline-ms"},
      {"0", "pub", "1", "1", "--deadline-ms", "0"},
      {"0", "pub", "1", "1", "--deadline-ms", "3600001"},
      {"0", "pub", "1", "1", "--octets", "0"},
      {"0", "pub", "1", "1", "--octets", "16000001"},
      {"0", "pub", "1", "1", "--octets", "-5"},
      {"0", "sub", "1", "1", "--late", "--transient"},
      {"233", "pub", "1", "1"},
      {"-1", "pub", "1", "1"},
      {"0x1", "pub", "1", "1"},
      {" 1", "pub", "1", "1"},
      {"", "pub", "1", "1"},
      {"0", "both", "1", "1"},
      {"0", "PUB", "1", "1"},
      {"0", "pub", "0", "1"},
      {"0", "pub", "100001", "1"},
      {"0", "pub", "1e2", "1"},
      {"0", "sub", "1", "0"},
      {"0", "sub", "1", "86401"},
      {"0", "sub", "1", "1s"},
      {"0", "sub", "1", "99999999999999999999"},
      {"0", "discover", "2", "1", "--late"},
      {"0", "discover", "2", "1", "--shared-memory"},
      {"0", "sub", "1", "1", "--shared-memory=1"},
      {"0", "discover", "2", "1", "--octets", "1"},
      {"0", "discover", "0", "1"},
      {"0", "discover", "2", "0"},
      {"0", "DISCOVER", "2", "1"},
  };
  for (const auto &args : cases) {
    std::string shown;
    for (const auto &a : args) shown += "[" + a + "]";
    const ProgramRun r = runLotExchange(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_NE(r.output.find("usage: lot_exchange <domain id> <pub|sub> <count> <seconds>"), std::string::npos)
        << shown << "\n" << r.output;
  }
}

TEST(LotExchangeUsageTest, BoundsAreAccepted) {
  if (!inPrivateNamespace()) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  // Each run on a domain of its own, which no other test of this file uses: a run's last datagrams
  // can still wait in the shared-memory queue of a port the next run of the same domain opens,
  // which would then find the ended one.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"232", "sub", "1", "1"}, std::vector<std::string>{"225", "pub", "100000", "1"},
        std::vector<std::string>{"224", "pub", "1", "1", "--deadline-ms", "3600000", "--transient-local", "--late",
                                 "--octets", "1"},
        std::vector<std::string>{"223", "sub", "1", "1", "--deadline-ms", "1", "--octets", "65537"}}) {
    const ProgramRun r = runLotExchange(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << "\n" << r.output;
    EXPECT_EQ(r.output.find("usage:"), std::string::npos) << r.output;
  }
}

// The participant alone of "discover": with count 1 there is no other to wait for (status 0 at
// once); with count 2 and none there it ends at its time with status 1; two of count 2 started
// together find each other and each says so (status 0), staying until their time is up or their
// standard input ends.
TEST(LotExchangeUsageTest, DiscoverWaitsForTheOthers) {
  if (!inPrivateNamespace()) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  ProgramRun alone = runLotExchange({"228", "discover", "1", "1"});
  EXPECT_EQ(alone.status, 0) << alone.output;
  EXPECT_NE(alone.output.find("discovered 0 participants after "), std::string::npos) << alone.output;
  // Not the domain the run before used (its last announcements can wait in a shared-memory queue).
  ProgramRun missing = runLotExchange({"226", "discover", "2", "1"});
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_NE(missing.output.find("discovered 0 of 1 participants in time"), std::string::npos) << missing.output;

  char dir[] = "/tmp/lot-exchange-discover.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string paths[] = {std::string(dir) + "/a", std::string(dir) + "/b"};
  // Each holds the write end of the other's input until both have found each other: one that
  // found the other and whose input had ended would leave at once, perhaps before the other
  // heard of it.
  std::vector<pid_t> pids;
  std::vector<int> inputs;
  for (const std::string &path : paths) {
    int input = -1;
    pids.push_back(startWithInput({"227", "discover", "2", "20"}, path, &input));
    ASSERT_GT(pids.back(), 0);
    inputs.push_back(input);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (const std::string &path : paths) {
    while (readTextFile(path).find("discovered ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  for (int input : inputs) close(input);
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(0, waitChild(pids[i], 60000)) << paths[i];
    const std::string output = readTextFile(paths[i]);
    EXPECT_NE(output.find("discovered 1 participants after "), std::string::npos) << output;
    std::remove(paths[i].c_str());
  }
  rmdir(dir);
}

// A sub with no writer and a pub with no reader (each alone on a domain of its own) wait for a
// sample or a match: a main thread that looked every 5 or 20 ms would wake 50 to 200 times in the
// second watched; one asleep in a wait set wakes only for a status change (the bound leaves room
// for a stray one). Each ends at its time with status 1, saying why.
TEST(LotExchangeUsageTest, WithNoPeerItsMainThreadSleepsInAWait) {
  if (!inPrivateNamespace()) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  struct Case {
    std::vector<std::string> args;
    const char *lastLine;
  };
  const Case cases[] = {{{"230", "sub", "1", "3"}, "samples taken: 0 of 1"},
                        {{"231", "pub", "1", "3"}, "no reader matched in time"}};
  char dir[] = "/tmp/lot-exchange-wait.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::vector<pid_t> pids;
  for (const Case &c : cases) {
    pids.push_back(startProgram(KORVANE_LOT_EXCHANGE, c.args, std::string(dir) + "/" + c.args[1]));
    ASSERT_GT(pids.back(), 0);
  }
  // The quietest of four windows of 0.4 s, past the participant's start and before the end: on a
  // loaded machine the start itself may run into the first window (its threads and locks wake the
  // main thread), while a polling loop would wake it dozens of times in every one.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  std::vector<long> last, quietest(pids.size(), -1);
  for (pid_t pid : pids) last.push_back(mainThreadWakeUps(pid));
  for (int window = 0; window < 4; ++window) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (size_t i = 0; i < pids.size(); ++i) {
      const long now = mainThreadWakeUps(pids[i]);
      ASSERT_GE(last[i], 0);
      ASSERT_GE(now, 0) << cases[i].args[1] << " ended before its time";
      if (quietest[i] < 0 || now - last[i] < quietest[i]) quietest[i] = now - last[i];
      last[i] = now;
    }
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_LE(quietest[i], 3) << cases[i].args[1] << "'s main thread woke " << quietest[i]
                              << " times in its quietest 0.4 s";
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(1, waitChild(pids[i], 30000)) << cases[i].args[1];
    const std::string path = std::string(dir) + "/" + cases[i].args[1];
    const std::string output = readTextFile(path);
    EXPECT_NE(output.find(cases[i].lastLine), std::string::npos) << output;
    std::remove(path.c_str());
  }
  rmdir(dir);
}

// Built so in the normal build, the program takes the parts of the C++ runtime it reaches into
// itself: a running participant maps no libstdc++.so, libgcc_s.so or math library (whose pages
// around each one touched would count in its resident set).
TEST(LotExchangeUsageTest, ItMapsNoSharedCxxRuntime) {
  if (!KORVANE_LOT_EXCHANGE_STATIC_CXX_RUNTIME) {
    GTEST_SKIP() << "this build links the program with the shared C++ runtime (sanitizers or shared layers)";
  }
  if (!inPrivateNamespace()) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  int status = 0;
  const std::string maps = procFileOfLoneSub("232", "maps", 600, &status);
  EXPECT_EQ(1, status);
  EXPECT_NE(maps.find("/libc.so"), std::string::npos) << "the program's maps were not read:\n" << maps;
  EXPECT_EQ(maps.find("libstdc++"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libgcc_s"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("/libm.so"), std::string::npos) << maps;
}

// Linked so in the normal build, the functions that the code order list names (those a
// participant's process runs) lie together in the program, the rest of its code apart: read from
// its symbols in address order, the listed functions make a few runs of neighbours (each object
// of the static C++ runtime that is one section keeps its place), not one run for about every
// four of them as in the compiler's own layout. And the list still fits the code: at least half
// of the functions it names are the program's (else scripts/participant-code-order writes it
// anew).
TEST(LotExchangeUsageTest, ItsParticipantCodeLiesTogether) {
#ifndef KORVANE_PARTICIPANT_CODE_ORDER_FILE
  GTEST_SKIP() << "this build keeps the linker's own layout (sanitizers, or no gold linker)";
#else
  std::ifstream list(KORVANE_PARTICIPANT_CODE_ORDER_FILE);
  ASSERT_TRUE(list.good()) << KORVANE_PARTICIPANT_CODE_ORDER_FILE;
  std::set<std::string> listed;
  for (std::string line; std::getline(list, line);) {
    constexpr std::string_view kPrefix = ".text.";
    if (line.compare(0, kPrefix.size(), kPrefix) == 0 && line.find('*') == std::string::npos) {
      listed.insert(line.substr(kPrefix.size()));
    }
  }
  ASSERT_GT(listed.size(), 1000u);

  // The program's functions by address ("nm -n": address, type, name), each address listed when
  // any of its names is (a constructor's two forms share one).
  const std::string command = std::string("nm --defined-only -n ") + KORVANE_LOT_EXCHANGE;
  FILE *nm = popen(command.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::vector<std::pair<unsigned long long, bool>> functions;
  std::size_t found = 0;
  char buffer[8192];
  while (std::fgets(buffer, sizeof buffer, nm) != nullptr) {
    char type = 0;
    unsigned long long address = 0;
    int used = 0;
    if (std::sscanf(buffer, "%llx %c %n", &address, &type, &used) != 2 || std::strchr("tTwW", type) == nullptr) {
      continue;
    }
    std::string name(buffer + used);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    const bool isListed = listed.count(name) != 0;
    found += isListed ? 1 : 0;
    if (!functions.empty() && functions.back().first == address) {
      functions.back().second = functions.back().second || isListed;
    } else {
      functions.emplace_back(address, isListed);
    }
  }
  ASSERT_EQ(0, pclose(nm)) << command;
  ASSERT_GT(functions.size(), 1000u) << command;
  EXPECT_GE(found * 2, listed.size()) << "the list names functions the program no longer has: run "
                                         "scripts/participant-code-order";
  std::size_t runs = 0;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    if (functions[i].second && (i == 0 || !functions[i - 1].second)) ++runs;
  }
  EXPECT_LE(runs, 16u) << found << " listed functions of " << functions.size();
#endif
}

// Laid out by a list that fits the code, a participant holds little of the program's code
// resident: the kernel maps a program's pages around each one touched, so the code that runs must
// lie together. A list made for older code names what that code ran; what the code runs now and
// the list does not name is spread over the rest of the text, and each page of it maps its
// neighbours: 43 commits after the list was made, a participant of sub alone held 3.7 MB of the
// program's code where a list made anew gives 2.8 MB (and 100 participants started together held
// 1.05 MB more each). The bound is 3.3 MB, the same reading with room for the code to grow; past
// it, scripts/participant-code-order writes the list anew.
TEST(LotExchangeUsageTest, AParticipantHoldsLittleOfTheProgramsCodeResident) {
#ifndef KORVANE_PARTICIPANT_CODE_ORDER_FILE
  GTEST_SKIP() << "this build keeps the linker's own layout (sanitizers, or no gold linker)";
#else
  if (!inPrivateNamespace()) {
    GTEST_SKIP() << "a run opens domain ports of the host; this runs only in the tests' private namespace";
  }
  char program[PATH_MAX];
  ASSERT_NE(realpath(KORVANE_LOT_EXCHANGE, program), nullptr) << KORVANE_LOT_EXCHANGE;
  int status = 0;
  std::istringstream smaps(procFileOfLoneSub("229", "smaps", 800, &status));
  EXPECT_EQ(1, status);
  // smaps: a mapping's line ("start-end perms offset device inode path"), then its fields.
  long codeKb = 0;
  bool inCode = false;
  int codeMappings = 0;
  for (std::string line; std::getline(smaps, line);) {
    char perms[8] = {};
    char path[PATH_MAX] = {};
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %4095s", &start, &end, perms, path) >= 3) {
      inCode = std::strchr(perms, 'x') != nullptr && std::strcmp(path, program) == 0;
      codeMappings += inCode ? 1 : 0;
      continue;
    }
    long kb = 0;
    if (inCode && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) codeKb += kb;
  }
  ASSERT_GT(codeMappings, 0) << "no code mapping of " << program << " in the participant's smaps";
  ASSERT_GT(codeKb, 0);
  EXPECT_LE(codeKb, 3300) << "the participant holds " << codeKb
                          << " kB of the program's code resident: run scripts/participant-code-order";
#endif
}

}  // namespace
}  // namespace korvane::test
