// Runs one of the line's built programs as a child process for a test: in a working directory of
// its own, with the middleware's profile and peer variables unset, its standard output and
// standard error read through pipes, and stopped by its pid (SIGTERM, then SIGKILL) when the
// test is done with it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "testsupport/child_status.h"

namespace apps_test {

// A temporary directory holding a copy of the source tree's src/ and the run directory r/a/b
// below it, from which the programs' relative profile URLs ("file://../../../src/Config/...")
// reach the copy. Removed with the object.
class LineDirectory {
 public:
  explicit LineDirectory(bool withProfiles = true) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvane-line-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      return;
    }
    root_ = pattern;
    std::error_code error;
    std::filesystem::create_directories(runDirectory(), error);
    if (withProfiles) {
      std::filesystem::create_directories(root_ / "src", error);
      std::filesystem::copy(std::filesystem::path(KORVANE_APPS_SOURCE_DIR) / "src", root_ / "src",
                            std::filesystem::copy_options::recursive, error);
    }
  }
  LineDirectory(const LineDirectory &) = delete;
  LineDirectory &operator=(const LineDirectory &) = delete;
  ~LineDirectory() {
    std::error_code error;
    if (!root_.empty()) {
      std::filesystem::remove_all(root_, error);
    }
  }

  bool valid() const { return !root_.empty() && std::filesystem::is_directory(runDirectory()); }
  std::filesystem::path root() const { return root_; }
  std::filesystem::path runDirectory() const { return root_ / "r" / "a" / "b"; }
  std::filesystem::path configDirectory() const { return root_ / "src" / "Config"; }

 private:
  std::filesystem::path root_;
};

class ProgramRun {
 public:
  ProgramRun(const std::string &program, const std::vector<std::string> &arguments,
             const std::filesystem::path &workingDirectory) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
      return;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
      close(out[0]);
      close(out[1]);
      return;
    }
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &t : texts) {
      argv.push_back(t.data());
    }
    argv.push_back(nullptr);
    const std::string directory = workingDirectory.string();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      unsetenv("ZOVAHOME");
      unsetenv("ZOVA_QOS_PROFILES");
      unsetenv("ZOVA_DISCOVERY_PEERS");
      if (chdir(directory.c_str()) != 0) {
        _exit(126);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (pid_ < 0) {
      close(out_);
      close(err_);
      out_ = err_ = -1;
    }
  }
  ProgramRun(const ProgramRun &) = delete;
  ProgramRun &operator=(const ProgramRun &) = delete;
  ~ProgramRun() {
    stop();
    if (out_ >= 0) {
      close(out_);
    }
    if (err_ >= 0) {
      close(err_);
    }
  }

  bool started() const { return pid_ > 0; }

  // Reads output until the predicate holds for the standard output read so far, the program
  // ends or the time is up; true when the predicate held.
  bool waitFor(const std::function<bool(const std::string &)> &done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done(stdout_)) {
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) {
        return done(stdout_);
      }
    }
  }

  bool waitForText(const std::string &text, std::chrono::milliseconds timeout) {
    return waitFor([&text](const std::string &out) { return out.find(text) != std::string::npos; }, timeout);
  }

  // Reads to the end of the output and reaps the program: its exit status, 128 + signal when a
  // signal ended it, -1 when it did not end in time (it is killed then).
  int waitExit(std::chrono::milliseconds timeout) {
    waitFor([](const std::string &) { return false; }, timeout);
    if (out_ >= 0 || err_ >= 0) {
      stop();
      return -1;
    }
    return reap();
  }

  // True while the program runs.
  bool running() { return korvane::test::childRuns(&pid_, &status_); }

  void stop() {
    if (pid_ <= 0) {
      return;
    }
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && running(); ++i) {
      usleep(100000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      reap();
    }
  }

  const std::string &standardOutput() const { return stdout_; }
  const std::string &standardError() const { return stderr_; }

 private:
  // Waits up to the time for output; false once both pipes are closed.
  bool readSome(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) {
      return false;
    }
    const int n = poll(fds, 2, timeoutMs);
    if (n <= 0) {
      return n == 0;
    }
    drain(fds[0], out_, stdout_);
    drain(fds[1], err_, stderr_);
    return out_ >= 0 || err_ >= 0;
  }

  static void drain(const pollfd &fd, int &descriptor, std::string &text) {
    if (descriptor < 0 || (fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      return;
    }
    char buffer[4096];
    const ssize_t n = read(descriptor, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    } else {
      close(descriptor);
      descriptor = -1;
    }
  }

  int reap() {
    if (pid_ <= 0) {
      return status_;
    }
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
      status_ = korvane::test::shellStatus(status);
    }
    pid_ = -1;
    return status_;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int status_ = -1;
  std::string stdout_;
  std::string stderr_;
};

// The lines of a text, each without its line end.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace apps_test
