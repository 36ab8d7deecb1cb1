// A network of hosts of its own for tests whose programs must not share a machine: each host a
// network namespace with a fresh /dev/shm (a private mount namespace) and a veth into a bridge
// that lives in one more namespace (multicast snooping off, so that multicast reaches every host),
// a private /24 (host i is <subnet>.<i + 1>, i from 0), no default route and 224.0.0.0/4 routed on
// the veth, and an nftables rule that drops incoming UDP on the veth at random
// ("numgen random mod 100 < p"), counting what it drops and what it lets through.
//
// Nothing is named in the namespace of the process that makes it: each namespace is held by a
// small process of the test program itself (a child mode), whose standard input is a pipe from
// the test. When the LossyNetwork is deleted, or when the test program dies however it dies, the
// pipe ends; each holder then kills what still runs in its namespace and ends, and the namespaces
// with their links, bridge, rules and /dev/shm go with the last of their processes (and the
// network's directory with the bridge's holder). The names inside (interfaces, table) carry the
// owner's process id all the same.
// Free of GoogleTest: set-up says why it could not be made, and the caller skips or fails. A
// machine where it cannot be tried at all (not root, a tool missing: unavailableReason()) skips;
// a set-up tried and failed fails under continuous integration (failWhenSetUpFails()).
//
//   LossyNetwork net;
//   if (std::string why = net.setUp(2, 20); !why.empty()) {
//     if (LossyNetwork::unavailableReason().empty() && LossyNetwork::failWhenSetUpFails()) FAIL() << why;
//     GTEST_SKIP() << why;
//   }
//   pid_t sub = net.start(1, program, {"0", "sub", "10", "60"}, dir + "/sub.out");
//   ... net.wait(sub, 90000) ... net.udpCounts(1).dropped ...
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::test {

class LossyNetwork {
 public:
  // What the rule of one host counted since its loss was last set.
  struct UdpCounts {
    uint64_t dropped = 0;
    uint64_t passed = 0;
    bool read = false;  // false when the counters could not be read
  };

  LossyNetwork() = default;
  LossyNetwork(const LossyNetwork &) = delete;
  LossyNetwork &operator=(const LossyNetwork &) = delete;
  // Stops the programs still running (SIGTERM, SIGKILL after 5 s, each reaped), then removes the
  // network.
  ~LossyNetwork();

  // Why a network cannot be made on this machine at all (not root, `ip`, `nft` or `nsenter`
  // missing, with the Debian package that brings it); empty when it can be tried.
  static std::string unavailableReason();
  // True under continuous integration (CI=true), where a network whose set-up was tried and
  // failed fails the test instead of skipping it.
  static bool failWhenSetUpFails();

  // Makes the network of hosts (1 to 200) with the loss given (0 to 100 per cent) on every host,
  // in the /24 "a.b.c" given. Empty when it stands; else the reason, and nothing is left of it.
  std::string setUp(int hosts, int lossPercent, const std::string &subnet = "10.77.0");
  // Sets the loss of one host, or of every host with -1; the counters start again from 0.
  bool setLoss(int host, int lossPercent);

  int hosts() const { return static_cast<int>(holders_.size()) - 1; }
  // The address of host i ("10.77.0.1" for host 0).
  std::string address(int host) const;
  // The name of host i's veth, inside its namespace.
  std::string interfaceName(int host) const;
  // The counters of host i's rule.
  UdpCounts udpCounts(int host) const;

  // Starts a program (a full path) in host i's network and mount namespaces, with its standard
  // output and error in the file given, the environment of this process plus the settings
  // ("NAME=value"), and the working directory given (else the root). Its pid (the program's own,
  // which signals and waits reach directly), or -1. It returns once the program is inside the
  // host's namespaces (or has ended, or after 10 s), where the host's holder ends it with the rest.
  pid_t start(int host, const std::string &program, const std::vector<std::string> &args, const std::string &output,
              const std::vector<std::string> &settings = {}, const std::string &workingDirectory = "");
  // Waits for a program started here to end, at most timeoutMs (then SIGKILL); its exit status,
  // 128 + signal when a signal ended it, -1 when it is not one of ours or waiting failed.
  int wait(pid_t pid, int timeoutMs);
  // Stops a program started here: SIGTERM, SIGKILL after graceMs; reaped. Its exit status as wait's.
  int stop(pid_t pid, int graceMs = 5000);
  // Runs a command (argv[0] a full path, or a name looked up as findExecutable does) in host i's
  // namespaces (host -1: the bridge's) to its end, at most timeoutMs; its output and error
  // together in *output. Its exit status, -1 when it could not run.
  int run(int host, const std::vector<std::string> &argv, std::string *output = nullptr,
          int timeoutMs = 30000) const;

  // The pid of the process that holds host i's namespaces (host -1: the bridge's), -1 when none.
  pid_t holder(int host) const;
  // The private directory of the network's files (rule sets, outputs of run); removed with it.
  const std::string &directory() const { return directory_; }

  // The name of the child mode that holds a namespace.
  static constexpr const char *kHolderMode = "lossy_network_holder";

 private:
  struct Holder {
    pid_t pid = -1;
    int keepAlive = -1;  // write end of the holder's standard input
  };
  bool startHolder(bool ownSharedMemory);
  bool command(int host, const std::vector<std::string> &argv, std::string *why) const;
  std::string ruleSet(int host, int lossPercent) const;
  void tearDown();

  std::vector<Holder> holders_;  // [0] the bridge's, [i + 1] host i's
  std::vector<pid_t> programs_;
  std::string holderFailure_;  // the last words of a holder or nft that failed
  std::string directory_, subnet_, tag_;
  std::string ip_, nft_, nsenter_;
};

}  // namespace korvane::test
