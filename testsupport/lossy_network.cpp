#include "testsupport/lossy_network.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

extern char **environ;

namespace korvane::test {
namespace {

constexpr int kMaxHosts = 200;

void say(const std::string &text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = write(1, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

std::string errnoText(const char *call) { return std::string(call) + ": " + std::strerror(errno); }

// Kills every other process in this process's network namespace, until none is left (a killed
// process leaves the namespace when it ends, before it is reaped).
void killTheRestOfTheNamespace() {
  const std::string self = std::to_string(getpid());
  const std::string mine = processNetNamespace(getpid());
  if (mine.empty()) return;
  for (int round = 0; round < 250; ++round) {
    int found = 0;
    if (DIR *proc = opendir("/proc"); proc != nullptr) {
      while (const dirent *e = readdir(proc)) {
        const std::string name = e->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == self) continue;
        const auto pid = static_cast<pid_t>(std::atol(name.c_str()));
        if (processNetNamespace(pid) != mine) continue;
        ++found;
        kill(pid, SIGKILL);
      }
      closedir(proc);
    }
    if (found == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Waits, for at most the time given, until the process is in the network namespace given or has
// ended. nsenter opens the holder's namespaces, enters them and then runs the program in its own
// place; until it has entered, the holder's clean-up does not see it, and an owner killed at once
// after the start would leave a program that entered through the namespace it held open after
// its holder had ended, with nothing left to end it.
void waitUntilInside(pid_t pid, const std::string &netNamespace, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (processNetNamespace(pid) != netNamespace && !processEnded(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The owner's process id as a short text for the names inside (base 36).
std::string shortTag(pid_t pid) {
  std::string tag;
  auto v = static_cast<unsigned long>(pid);
  do {
    tag.insert(tag.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36]);
    v /= 36;
  } while (v != 0);
  return tag;
}

}  // namespace

// A namespace's holder: a network namespace and a mount namespace of its own (with a fresh
// /dev/shm when its argument is "shm"), "ready" on its standard output once they stand, then it
// waits for its standard input to end; then it kills what still runs in its network namespace and
// ends (the bridge's holder, given the network's directory, removes that too). A failure is reported on its standard output as "failed: <why>".
KORVANE_CHILD_MODE(lossy_network_holder) {
  const bool ownSharedMemory = argc > 0 && std::strcmp(argv[0], "shm") == 0;
  // A Ctrl-C or a time-out's SIGTERM to the whole process group ends the test; the holder ends
  // after it, once its input has ended and it has cleared its namespace.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    say("failed: " + errnoText("unshare") + "\n");
    return 1;
  }
  // The mounts made here stay here.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    say("failed: " + errnoText("mount (private /)") + "\n");
    return 1;
  }
  if (ownSharedMemory && mount("tmpfs", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
    say("failed: " + errnoText("mount (tmpfs on /dev/shm)") + "\n");
    return 1;
  }
  say("ready\n");
  close(1);
  char buffer[256];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;
  }
  killTheRestOfTheNamespace();
  // The bridge's holder also removes the network's directory, which an owner that was killed
  // leaves behind.
  if (argc > 1 && argv[1][0] == '/') removeTemporaryDirectory(argv[1]);
  return 0;
}

std::string LossyNetwork::unavailableReason() {
  if (geteuid() != 0) return "making network namespaces needs root";
  if (findExecutable("ip").empty()) return "ip is not installed here (Debian package iproute2)";
  if (findExecutable("nft").empty()) return "nft is not installed here (Debian package nftables)";
  if (findExecutable("nsenter").empty()) return "nsenter is not installed here (Debian package util-linux)";
  return "";
}

bool LossyNetwork::failWhenSetUpFails() { return underContinuousIntegration(); }

LossyNetwork::~LossyNetwork() { tearDown(); }

bool LossyNetwork::startHolder(bool ownSharedMemory) {
  int input[2], ready[2];
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(ready, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  std::vector<std::string> all = {"/proc/self/exe", kChildModeFlag, kHolderMode, ownSharedMemory ? "shm" : "plain"};
  if (!ownSharedMemory) all.push_back(directory_);
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
  pid_t pid = -1;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(ready[1]);
  // Recorded at once, so that a holder that fails below is still ended with the rest.
  if (pid > 0) holders_.push_back(Holder{pid, input[1]});
  else close(input[1]);
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid > 0 && said.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{ready[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[256];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  close(ready[0]);
  if (said.rfind("ready\n", 0) == 0) return true;
  holderFailure_ = said.empty() ? "the namespace holder ended without a word" : said.substr(0, said.find('\n'));
  return false;
}

bool LossyNetwork::command(int host, const std::vector<std::string> &argv, std::string *why) const {
  std::string output;
  const int status = run(host, argv, &output);
  if (status == 0) return true;
  std::string shown;
  for (const std::string &a : argv) shown += (shown.empty() ? "" : " ") + a;
  *why = "\"" + shown + "\" in " + (host < 0 ? std::string("the bridge's namespace") : "host " + std::to_string(host)) +
         " ended with " + std::to_string(status) + ": " + lastLines(output, 5);
  return false;
}

std::string LossyNetwork::ruleSet(int host, int lossPercent) const {
  const std::string table = "korvane_loss_" + tag_;
  const std::string in = "iifname \"" + interfaceName(host) + "\" meta l4proto udp ";
  std::string rules = "add table inet " + table + "\ndelete table inet " + table + "\ntable inet " + table +
                      " {\n  chain input {\n    type filter hook input priority filter; policy accept;\n";
  if (lossPercent > 0) rules += "    " + in + "numgen random mod 100 < " + std::to_string(lossPercent) + " counter drop\n";
  rules += "    " + in + "counter accept\n  }\n}\n";
  return rules;
}

std::string LossyNetwork::setUp(int hosts, int lossPercent, const std::string &subnet) {
  if (!holders_.empty()) return "this network is already set up";
  if (hosts < 1 || hosts > kMaxHosts) return "a network has 1 to " + std::to_string(kMaxHosts) + " hosts";
  if (lossPercent < 0 || lossPercent > 100) return "a loss is 0 to 100 per cent";
  if (std::string why = unavailableReason(); !why.empty()) return why;
  ip_ = findExecutable("ip");
  nft_ = findExecutable("nft");
  nsenter_ = findExecutable("nsenter");
  subnet_ = subnet;
  tag_ = shortTag(getpid());
  directory_ = makeTemporaryDirectory("korvane-net-");
  if (directory_.empty()) return "no temporary directory for the network";
  std::string why;
  auto failed = [this, &why]() {
    tearDown();
    return why.empty() ? std::string("the network could not be set up") : why;
  };
  for (int i = 0; i <= hosts; ++i) {
    if (!startHolder(i > 0)) {
      why = "no namespace: " + holderFailure_;
      return failed();
    }
  }
  const std::string bridge = "kbr" + tag_;
  if (!command(-1, {ip_, "link", "add", "name", bridge, "type", "bridge", "mcast_snooping", "0"}, &why) ||
      !command(-1, {ip_, "link", "set", bridge, "up"}, &why)) {
    return failed();
  }
  for (int i = 0; i < hosts; ++i) {
    const std::string port = "kb" + tag_ + "p" + std::to_string(i);
    const std::string link = interfaceName(i);
    if (!command(-1, {ip_, "link", "add", port, "type", "veth", "peer", "name", link}, &why) ||
        !command(-1, {ip_, "link", "set", link, "netns", std::to_string(holders_[i + 1].pid)}, &why) ||
        !command(-1, {ip_, "link", "set", port, "master", bridge}, &why) ||
        !command(-1, {ip_, "link", "set", port, "up"}, &why) || !command(i, {ip_, "link", "set", "lo", "up"}, &why) ||
        !command(i, {ip_, "address", "add", address(i) + "/24", "dev", link}, &why) ||
        !command(i, {ip_, "link", "set", link, "up"}, &why) ||
        !command(i, {ip_, "route", "add", "224.0.0.0/4", "dev", link}, &why) || !setLoss(i, lossPercent)) {
      if (why.empty()) why = "the nftables rule of host " + std::to_string(i) + " was refused: " + holderFailure_;
      return failed();
    }
  }
  return "";
}

bool LossyNetwork::setLoss(int host, int lossPercent) {
  if (lossPercent < 0 || lossPercent > 100 || host < -1 || host >= hosts()) return false;
  if (host == -1) {
    bool ok = hosts() > 0;
    for (int i = 0; i < hosts(); ++i) ok = setLoss(i, lossPercent) && ok;
    return ok;
  }
  const std::string file = directory_ + "/rules-" + std::to_string(host) + ".nft";
  FILE *out = std::fopen(file.c_str(), "we");
  if (out == nullptr) return false;
  const std::string rules = ruleSet(host, lossPercent);
  const bool written = std::fputs(rules.c_str(), out) >= 0;
  if (std::fclose(out) != 0 || !written) return false;
  std::string output;
  const int status = run(host, {nft_, "-f", file}, &output);
  if (status != 0) holderFailure_ = lastLines(output, 5);
  return status == 0;
}

std::string LossyNetwork::address(int host) const { return subnet_ + "." + std::to_string(host + 1); }

std::string LossyNetwork::interfaceName(int host) const { return "kv" + tag_ + "h" + std::to_string(host); }

LossyNetwork::UdpCounts LossyNetwork::udpCounts(int host) const {
  UdpCounts counts;
  std::string listing;
  if (run(host, {nft_, "list", "table", "inet", "korvane_loss_" + tag_}, &listing) != 0) {
    return counts;
  }
  std::stringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("counter packets ");
    if (at == std::string::npos) continue;
    const uint64_t packets = std::strtoull(line.c_str() + at + 16, nullptr, 10);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (line.size() >= 4 && line.compare(line.size() - 4, 4, "drop") == 0) {
      counts.dropped += packets;
    } else if (line.size() >= 6 && line.compare(line.size() - 6, 6, "accept") == 0) {
      counts.passed += packets;
    } else {
      continue;
    }
    counts.read = true;
  }
  return counts;
}

pid_t LossyNetwork::holder(int host) const {
  const int at = host + 1;
  return at >= 0 && at < static_cast<int>(holders_.size()) ? holders_[at].pid : -1;
}

pid_t LossyNetwork::start(int host, const std::string &program, const std::vector<std::string> &args,
                          const std::string &output, const std::vector<std::string> &settings,
                          const std::string &workingDirectory) {
  if (host < 0 || host >= hosts()) return -1;
  std::vector<std::string> all = {"--target", std::to_string(holder(host)), "--net", "--mount"};
  if (!workingDirectory.empty()) all.push_back("--wd=" + workingDirectory);
  all.push_back("--");
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  // nsenter enters the namespaces and then runs the program in its own place: the pid is the
  // program's.
  const std::string inside = processNetNamespace(holder(host));
  const pid_t pid = startProgram(nsenter_, all, output, settings);
  if (pid > 0) {
    programs_.push_back(pid);
    // Returned only once it is inside, where the holder's clean-up finds it.
    if (!inside.empty()) waitUntilInside(pid, inside, std::chrono::seconds(10));
  }
  return pid;
}

int LossyNetwork::wait(pid_t pid, int timeoutMs) {
  const auto it = std::find(programs_.begin(), programs_.end(), pid);
  if (pid <= 0 || it == programs_.end()) return -1;
  programs_.erase(it);
  return waitChild(pid, timeoutMs);
}

int LossyNetwork::stop(pid_t pid, int graceMs) {
  if (pid <= 0 || std::find(programs_.begin(), programs_.end(), pid) == programs_.end()) return -1;
  kill(pid, SIGTERM);
  return wait(pid, graceMs);
}

int LossyNetwork::run(int host, const std::vector<std::string> &argv, std::string *output, int timeoutMs) const {
  const pid_t target = holder(host);
  if (target <= 0 || argv.empty() || directory_.empty()) return -1;
  std::string program = argv[0];
  if (program.find('/') == std::string::npos) program = findExecutable(program.c_str());
  if (program.empty()) return -1;
  std::vector<std::string> all = {"--target", std::to_string(target), "--net", "--mount", "--", program};
  all.insert(all.end(), argv.begin() + 1, argv.end());
  const std::string file = directory_ + "/run.out";
  std::string text;
  const int status = runProgram(nsenter_, all, file, &text, timeoutMs);
  std::remove(file.c_str());
  if (output != nullptr) *output = text;
  return status;
}

void LossyNetwork::tearDown() {
  while (!programs_.empty()) (void)stop(programs_.back());
  // Each holder, its standard input ended, kills what else runs in its namespace and ends; the
  // namespaces and all in them go with it.
  for (Holder &h : holders_) {
    if (h.keepAlive >= 0) close(h.keepAlive);
    h.keepAlive = -1;
  }
  for (Holder &h : holders_) {
    if (h.pid > 0) (void)waitChild(h.pid, 20000);
    h.pid = -1;
  }
  holders_.clear();
  removeTemporaryDirectory(directory_);
  directory_.clear();
}

}  // namespace korvane::test
