// discovery_listen as a separate process for the tests that watch it from outside: started with
// its standard output and error in a file, the lines it has written so far read back while it
// runs, and its start line taken apart. The program's path comes from the build
// (KORVANE_DISCOVERY_LISTEN), which builds it beside the tests that use it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rtps/guid.h"
#include "testsupport/child_process.h"
#include "testsupport/wire_capture.h"

namespace korvane::test {

// The program, or "" where the build makes none (the thread-sanitizer build).
inline std::string ListenProcess_program() {
#ifdef KORVANE_DISCOVERY_LISTEN
  return KORVANE_DISCOVERY_LISTEN;
#else
  return "";
#endif
}

// What the start line says: "discovery_listen: participant <host>.<app>.<instance> vendor 0x0f01
// on domain <d> (participant index <i>): announcements to 239.255.0.1:<port>, unicast ports <m>
// and <u>; listening for <s> s".
struct ListenStart {
  MIGRtpsGuidPrefix prefix{};
  uint32_t metatrafficUnicastPort = 0;
  uint32_t userUnicastPort = 0;
};

inline std::optional<ListenStart> ListenProcess_parseStart(const std::string &line) {
  ListenStart s;
  int domain = 0, index = 0, consumed = 0;
  unsigned port = 0, metatraffic = 0, user = 0;
  if (std::sscanf(line.c_str(),
                  "discovery_listen: participant %8x.%8x.%8x vendor 0x0f01 on domain %d (participant index %d): "
                  "announcements to 239.255.0.1:%u, unicast ports %u and %u;%n",
                  &s.prefix.hostId, &s.prefix.appId, &s.prefix.instanceId, &domain, &index, &port, &metatraffic,
                  &user, &consumed) < 8 ||
      consumed == 0) {
    return std::nullopt;
  }
  s.metatrafficUnicastPort = metatraffic;
  s.userUnicastPort = user;
  return s;
}

// A prefix as the program prints it.
inline std::string ListenProcess_prefixText(const MIGRtpsGuidPrefix &p) {
  char text[32];
  std::snprintf(text, sizeof text, "%08x.%08x.%08x", p.hostId, p.appId, p.instanceId);
  return text;
}

// One discovery_listen run. Killed on destruction when still running.
class ListenProcess {
 public:
  ListenProcess() = default;
  ListenProcess(const ListenProcess &) = delete;
  ListenProcess &operator=(const ListenProcess &) = delete;
  ~ListenProcess() {
    if (pid_ > 0) killChild(pid_);
  }

  // Starts the program for the domain and seconds given, its output into the file.
  bool start(int domainId, int seconds, const std::string &output) {
    output_ = output;
    pid_ = startProgram(ListenProcess_program(), {std::to_string(domainId), std::to_string(seconds)}, output);
    return pid_ > 0;
  }

  // The lines written so far (a last line without its newline is not whole yet, and left out).
  std::vector<std::string> lines() const {
    const std::string text = readTextFile(output_);
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      out.push_back(text.substr(at, end - at));
    }
    return out;
  }
  std::string text() const { return readTextFile(output_); }

  // Waits until a line written so far satisfies the test, or the program ends, or milliseconds
  // pass; the line, if one came.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string &)> &test, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      for (const std::string &line : lines()) {
        if (test(line)) return line;
      }
      if (!running() || std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Waits for the start line and reads it.
  std::optional<ListenStart> waitForStart(int milliseconds) {
    const std::optional<std::string> line = waitForLine(
        [](const std::string &l) { return l.rfind("discovery_listen: participant ", 0) == 0; }, milliseconds);
    if (!line) return std::nullopt;
    return ListenProcess_parseStart(*line);
  }

  // True while the program has not ended (it is not reaped here).
  bool running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  }

  void sendSignal(int signalNumber) const {
    if (pid_ > 0) ::kill(pid_, signalNumber);
  }

  // Waits for the end (killing the program after milliseconds); its exit status as waitChild
  // gives it.
  int finish(int milliseconds) {
    const int status = waitChild(pid_, milliseconds);
    pid_ = -1;
    return status;
  }

  pid_t pid() const { return pid_; }

 private:
  std::string output_;
  pid_t pid_ = -1;
};

}  // namespace korvane::test
