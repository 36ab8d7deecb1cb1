/*
 * Runs dumpcap and tshark as child processes to record a test's loopback UDP traffic and read it
 * back as text. The calls build on each other: prepare finds the tools and makes the directory,
 * start waits until dumpcap is seen counting packets, stop ends it so that the file is complete,
 * and dissect, with lines and faultyFrames on top of it, reads that file. The tools report through
 * log files in the directory, which start polls while dumpcap is still writing. The destructor
 * ends a leftover dumpcap and clears the directory.
 */
#include "testsupport/wire_capture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "testsupport/child_process.h"
#include "testsupport/child_status.h"
#include "testsupport/test_env.h"

// POSIX leaves the declaration of this variable to the program; startProgram copies its entries
// for the child.
extern char **environ;

namespace korvane::test {

std::string findExecutable(const char *name) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // Appended last, so a program found on PATH wins over one in the system directories.
  path += ":/usr/bin:/usr/sbin:/bin:/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string readTextFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string lastLines(const std::string &text, size_t lines) {
  size_t at = text.size();
  // Looks for one newline more than the lines wanted, because the text's closing newline ends the
  // last line: for "a\nb\nc\n" and 2 lines it stops at the newline after "a" and returns "b\nc\n".
  for (size_t n = 0; n <= lines && at > 0; ++n) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
  }
  return text.substr(at + 1);
}

std::vector<std::string> linesStartingWith(const std::string &text, const char *prefix) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the line's start, so the rest of the
    // line is not scanned.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

pid_t startProgram(const std::string &program, const std::vector<std::string> &args, const std::string &output,
                   const std::vector<std::string> &settings) {
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (char **e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const std::string &s : settings) envp.push_back(const_cast<char *>(s.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: descriptor 1 is opened on the file first, then copied to 2, so both streams
  // share one file offset and do not overwrite each other.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so program has to be a path, such as findExecutable returns.
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int runProgram(const std::string &program, const std::vector<std::string> &args, const std::string &outputPath,
               std::string *output, int timeoutMs, const std::vector<std::string> &settings) {
  const pid_t pid = startProgram(program, args, outputPath, settings);
  // When nothing was started, *output is left as it was.
  if (pid < 0) return -1;
  const int status = waitChild(pid, timeoutMs);
  *output = readTextFile(outputPath);
  return status;
}

WireCapture::~WireCapture() {
  // Ends the writer before its directory is removed.
  if (dumpcapPid_ > 0) killChild(dumpcapPid_);
  dumpcapPid_ = -1;
  if (directory_.empty()) return;
  if (keep_) {
    std::printf("capture and logs kept in %s\n", directory_.c_str());
    return;
  }
  removeTemporaryDirectory(directory_);
}

std::string WireCapture::prepare(const char *directoryPrefix) {
  dumpcap_ = findExecutable("dumpcap");
  tshark_ = findExecutable("tshark");
  if (dumpcap_.empty() || tshark_.empty()) {
    return "tshark and dumpcap are not installed here (Debian package tshark)";
  }
  directory_ = makeTemporaryDirectory(directoryPrefix);
  if (directory_.empty()) return "no temporary directory for the capture";
  capture_ = directory_ + "/traffic.pcapng";
  return "";
}

namespace {

// A datagram to the port on 127.0.0.1 that no dissector takes for a protocol of its own.
void sendProbe(uint32_t port) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  // A probe that cannot be sent is no error: start sends another one on its next round.
  if (s < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sendto(s, WireCapture::kCaptureProbe, std::strlen(WireCapture::kCaptureProbe), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
  close(s);
}

}  // namespace

WireCapture::Start WireCapture::start(uint32_t firstPort, uint32_t lastPort, std::string *why) {
  const std::string filter = "udp portrange " + std::to_string(firstPort) + "-" + std::to_string(lastPort);
  const std::string log = directory_ + "/dumpcap.log";
  dumpcapPid_ = startProgram(dumpcap_, {"-i", "lo", "-f", filter, "-B", "64", "-w", capture_}, log);
  if (dumpcapPid_ <= 0) {
    dumpcapPid_ = -1;
    if (why != nullptr) *why = "cannot start " + dumpcap_;
    return Start::FAILED;
  }
  // dumpcap says when it opened the interface, and counts the packets it has taken since; it is
  // ready once it counted a probe sent to the range's last port. It either gets there or ends
  // (no permission, no interface).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const std::string text = readTextFile(log);
    const bool open = text.find("Capturing on") != std::string::npos;
    // Both texts are needed: the first shows the interface is open, the second that a packet was
    // really counted.
    if (open && text.find("Packets: ") != std::string::npos) return Start::CAPTURING;
    int status = 0;
    if (waitpid(dumpcapPid_, &status, WNOHANG) == dumpcapPid_) {
      // The child is reaped here, so its pid is forgotten; the destructor must not signal a number
      // the system may reuse.
      dumpcapPid_ = -1;
      if (why != nullptr) *why = lastLines(text, 3);
      // Without its first letter the word matches both "Permission" and "permission".
      if (text.find("ermission") != std::string::npos || text.find("not permitted") != std::string::npos) {
        return Start::NOT_PERMITTED;
      }
      return Start::FAILED;
    }
    // The pid stays set on a time-out, so stop or the destructor can still end this dumpcap.
    if (std::chrono::steady_clock::now() > deadline) {
      if (why != nullptr) *why = "dumpcap does not capture: " + text;
      return Start::FAILED;
    }
    if (open) sendProbe(lastPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int WireCapture::stop(std::string *report) {
  if (dumpcapPid_ <= 0) return -1;
  // The datagrams already sent still have to pass the interface and dumpcap's buffer.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // SIGINT is what Ctrl+C sends; dumpcap then finishes the capture file before it exits.
  kill(dumpcapPid_, SIGINT);
  int status = 0;
  pid_t ended;
  // A signal handled by the test program may interrupt the wait, which is then taken up again.
  do {
    ended = waitpid(dumpcapPid_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  dumpcapPid_ = -1;
  if (report != nullptr) *report = readTextFile(directory_ + "/dumpcap.log");
  if (ended < 0) return -1;
  return shellStatus(status);
}

std::string WireCapture::dissect(const std::vector<std::string> &args, const char *log, int *status) {
  // The caller's arguments come after these, so they add to the same reading of the capture file.
  std::vector<std::string> all = {"-r", capture_, "-o", "udp.try_heuristic_first:TRUE", "--enable-heuristic",
                                  "rtps_udp"};
  all.insert(all.end(), args.begin(), args.end());
  std::string output;
  const int result = runProgram(tshark_, all, directory_ + "/" + log, &output, 120000);
  if (status != nullptr) *status = result;
  // tshark warns that it runs as root; that line is no output of the dissection.
  std::string kept;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // The line shows up here because startProgram sends standard error into the same file as
    // standard output.
    if (line.rfind("Running as user", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

std::vector<std::string> WireCapture::lines(const std::string &filter, int *status) {
  // An empty result can also mean that tshark failed; status tells the two apart.
  std::stringstream output(dissect({"-Y", filter}, "tshark.log", status));
  std::vector<std::string> selected;
  for (std::string line; std::getline(output, line);) {
    if (!line.empty()) selected.push_back(line);
  }
  return selected;
}

std::vector<std::string> WireCapture::faultyFrames(int *status) {
  // The parentheses make the exclusions apply to both kinds of fault. Besides the ping and the
  // probe, the unblock datagram is left out: udp.length counts the 8-byte UDP header, so its 12
  // bytes appear as 20.
  return lines(std::string("(_ws.malformed || _ws.expert.severity >= \"Error\") && ") + kNotTransportPing + " && " +
                   kNotCaptureProbe + " && " + kNotUnblockDatagram,
               status);
}

// Takes effect in the destructor, which then prints the directory instead of removing it.
void WireCapture::keep() { keep_ = true; }

}  // namespace korvane::test
