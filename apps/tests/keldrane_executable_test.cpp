// The built station program: its command line as a user meets it (exact standard output and exit
// status; -1 is 255), the kind it runs as, and an application exception at start-up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child_status.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kProgram = KORVANE_KELDRANE_PROGRAM;

// The program's own folder: three below the root that holds src/, as its profile URLs expect.
std::string ProgramFolder() { return kProgram.substr(0, kProgram.rfind('/')); }

struct ProgramRun {
  std::string output;
  int status = -1;  // exit status, or 128 + signal
};

// Runs the program in the folder; when stopLine is given, the program is killed once its output
// holds that line (or after 30 s), else it is awaited (at most 30 s).
ProgramRun RunProgram(const std::vector<std::string> &arguments, const std::string &folder, const std::string &stopLine = "") {
  ProgramRun run;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return run;
  }
  std::vector<std::string> argv = {kProgram};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char *> raw;
  for (std::string &a : argv) {
    raw.push_back(a.data());
  }
  raw.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (chdir(folder.c_str()) != 0) {
      _exit(126);
    }
    execv(kProgram.c_str(), raw.data());
    _exit(127);
  }
  close(fds[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  bool killed = false;
  while (Clock::now() < deadline) {
    if (!stopLine.empty() && run.output.find(stopLine + "\n") != std::string::npos) {
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      run.output.append(buffer, static_cast<size_t>(n));
    }
  }
  int wstatus = 0;
  pid_t reaped = waitpid(pid, &wstatus, WNOHANG);
  // A program that closed its output is ending: give it until the deadline.
  while (reaped == 0 && stopLine.empty() && Clock::now() < deadline) {
    poll(nullptr, 0, 10);
    reaped = waitpid(pid, &wstatus, WNOHANG);
  }
  if (reaped == 0) {
    kill(pid, SIGKILL);
    killed = true;
    waitpid(pid, &wstatus, 0);
  }
  close(fds[0]);
  EXPECT_EQ(!stopLine.empty(), killed) << "only a running station is stopped from outside";
  run.status = korvane::test::shellStatus(wstatus);
  return run;
}

std::string Usage() {
  const std::string indent(31, ' ');
  return "Valid options are: \n    --controller-type [number] Valid values 1-5. Type of controller this app \n" +
         indent + "represents\n    --no-multicast             Do not use multicast (note you must edit XML\n" + indent +
         "config to include IP addresses)\n";
}

TEST(KeldraneProgram, CommandLineTable) {
  const std::string badKind = "Bad parameter: controller types are between 1 and 5\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, Usage(), 0},
      {{"--help", "--bogus"}, Usage(), 0},
      {{"--no-multicast", "--help"}, Usage(), 0},
      {{"--controller-type", "0"}, badKind, 255},
      {{"--controller-type", "6"}, badKind, 255},
      {{"--controller-type", "abc"}, badKind, 255},
      {{"--controller-type", "-1"}, badKind, 255},
      {{"--controller-type", "99999999999"}, badKind, 255},
      {{"--controller-type", "0", "--help"}, badKind, 255},
      {{"--controller-type"}, "Bad parameter: Did not pass a keldrane type\n", 255},
      {{"--bogus"}, "Bad parameter: --bogus\n" + Usage(), 255},
  };
  for (const Case &c : cases) {
    std::string shown;
    for (const std::string &a : c.arguments) {
      shown += " " + a;
    }
    SCOPED_TRACE("keldrane" + shown);
    const ProgramRun run = RunProgram(c.arguments, ProgramFolder());
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.status, run.status);
  }
}

// The kind the station runs as shows in its first line; it keeps running until stopped.
TEST(KeldraneProgram, RunsAsTheKindItWasGiven) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--no-multicast"}, "Keldrane Sugar Controller waiting for data"},
      {{"--controller-type", "3x", "--no-multicast"}, "Keldrane Cocoa Liquor Controller waiting for data"},
      {{"--controller-type", "3", "--controller-type", "2", "--no-multicast"},
       "Keldrane Cocoa Butter Controller waiting for data"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.firstLine);
    const ProgramRun run = RunProgram(c.arguments, ProgramFolder(), c.firstLine);
    EXPECT_NE(std::string::npos, run.output.find(c.firstLine + "\n")) << run.output;
    EXPECT_EQ(128 + SIGKILL, run.status);
  }
}

// Run where the relative profile URLs name no document: the participant cannot be made, the
// program says so and ends with 0.
TEST(KeldraneProgram, WithoutItsProfileDocumentsTheProgramEndsWithTheApplicationException) {
  char folder[] = "/tmp/keldrane_noprofile_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const ProgramRun run = RunProgram({"--no-multicast"}, folder);
  rmdir(folder);
  const std::string last = "Application exception Failed to create DomainParticipant object\n";
  ASSERT_GE(run.output.size(), last.size()) << run.output;
  EXPECT_EQ(last, run.output.substr(run.output.size() - last.size())) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("waiting for data"));
  EXPECT_EQ(0, run.status);
}

}  // namespace
