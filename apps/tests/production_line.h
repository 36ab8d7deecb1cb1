// The whole production line for a test: the recipe feeder, the five stations and Ordovant, started
// in the order the line needs from a LineDirectory's run directory, each program's output read
// line by line, and every program stopped by its pid (SIGTERM, SIGKILL after 5 s, reaped) when
// the line is deleted.
//
//   apps_test::LineOptions options;
//   options.multicast = false;
//   apps_test::ProductionLine line(options);
//   ASSERT_EQ("", line.start(deadline)) << line.report();
//   EXPECT_TRUE(line.waitForLine(apps_test::kFeeder, "completed lot #0: ...", deadline));
//
// Programs are numbered: 0 the feeder, 1 to 5 the stations (their --controller-type, so that
// program N is the station of kind N), 6 Ordovant. How a program is started is a hook: by default
// a child process of the test; a test may start program i elsewhere (in a network namespace of its
// own, say) as long as the process is a child of the test process, its standard output (and, when
// the hook keeps them apart, its standard error) goes to the files it is given, and it runs
// without ZOVAHOME, ZOVA_QOS_PROFILES and ZOVA_DISCOVERY_PEERS in its environment. The stop hook
// ends one such process and reaps it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "apps/tests/ordovant_program_runner.h"

extern char **environ;

namespace apps_test {

// The programs of the line, by number.
inline constexpr int kFeeder = 0;
inline constexpr int kSugarStation = 1;
inline constexpr int kCocoaButterStation = 2;
inline constexpr int kCocoaLiquorStation = 3;
inline constexpr int kVanillaStation = 4;
inline constexpr int kMilkStation = 5;
inline constexpr int kOrdovant = 6;
inline constexpr int kLinePrograms = 7;

inline bool IsStation(int program) { return program >= kSugarStation && program <= kMilkStation; }

// A station's display name ("Sugar Controller"), and the ingredient it adds ("sugar").
inline std::string StationDisplayName(int station) {
  static const char *const kNames[] = {"",
                                       "Sugar Controller",
                                       "Cocoa Butter Controller",
                                       "Cocoa Liquor Controller",
                                       "Vanilla Controller",
                                       "Milk Controller"};
  return IsStation(station) ? kNames[station] : "";
}
inline std::string StationIngredient(int station) {
  static const char *const kIngredients[] = {"", "sugar", "cocoa butter", "cocoa liquor", "vanilla", "milk"};
  return IsStation(station) ? kIngredients[station] : "";
}

// A short name of each program, for file names and messages: "feeder", "sugar", "cocoa-butter",
// "cocoa-liquor", "vanilla", "milk", "ordovant".
inline std::string LineProgramName(int program) {
  static const char *const kNames[] = {"feeder", "sugar", "cocoa-butter", "cocoa-liquor",
                                       "vanilla", "milk", "ordovant"};
  return program >= 0 && program < kLinePrograms ? kNames[program] : "?";
}

// A station's first line, which it prints again after each pass.
inline std::string StationWaitingLine(int station) {
  return "Keldrane " + StationDisplayName(station) + " waiting for data";
}

struct LineOptions {
  // The multicast profile documents, or --no-multicast on every program.
  bool multicast = true;
  // The feeder's --seconds (every step's length) when set, and its --seconds-of KIND N pairs.
  std::optional<int> seconds;
  std::vector<std::pair<std::string, int>> secondsOf;
  // Ordovant's --num-lots and --time-between.
  int numLots = 3;
  int timeBetween = 2;
  // Where the programs are.
  std::filesystem::path programDirectory = KORVANE_APPS_BINARY_DIR;
};

// What a start hook is asked to run.
struct ProgramStart {
  int program = -1;      // 0 to 6, as above
  int incarnation = 0;   // 0 for the first start, 1 after the first restart, ...
  std::string path;      // the executable
  std::vector<std::string> arguments;  // without the program's name
  std::filesystem::path workingDirectory;
  std::filesystem::path outputFile;  // standard output goes here
  std::filesystem::path errorFile;   // standard error goes here (or into outputFile: the hook's choice)
};

// Starts a program; its pid, or -1.
using ProgramStarter = std::function<pid_t(const ProgramStart &)>;
// Ends a program started by the starter: SIGTERM, SIGKILL after graceMs, reaped. Its exit status,
// 128 + signal when a signal ended it, -1 when it could not be waited for.
using ProgramStopper = std::function<int(pid_t pid, int graceMs)>;

// The default starter: a child process (posix_spawn) in the working directory, its input
// /dev/null, its output and error in the files, without the middleware's profile and peer
// variables.
inline pid_t StartLineChild(const ProgramStart &start) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return -1;
  }
  const std::string out = start.outputFile.string();
  const std::string err = start.errorFile.string();
  const std::string directory = start.workingDirectory.string();
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND,
                                   0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> texts{start.path};
  texts.insert(texts.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char *> argv;
  for (std::string &t : texts) {
    argv.push_back(t.data());
  }
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ZOVAHOME=") || entry.starts_with("ZOVA_QOS_PROFILES=") ||
        entry.starts_with("ZOVA_DISCOVERY_PEERS=")) {
      continue;
    }
    envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, start.path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// True while a child of this process runs (an ended one is left for its stopper to reap).
inline bool ChildRunning(pid_t pid) {
  if (pid <= 0) {
    return false;
  }
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return false;
  }
  return info.si_pid == 0;
}

// The default stopper.
inline int StopLineChild(pid_t pid, int graceMs) {
  if (pid <= 0) {
    return -1;
  }
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (ChildRunning(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ChildRunning(pid)) {
    kill(pid, SIGKILL);
  }
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid) {
    return -1;
  }
  return korvane::test::shellStatus(status);
}

class ProductionLine {
 public:
  using Clock = std::chrono::steady_clock;

  // One line a program printed.
  struct OutputLine {
    std::string text;
    int incarnation = 0;
    uint64_t sequence = 0;  // the order in which the line read it, over all programs
    Clock::time_point at;   // when the line read it
  };

  explicit ProductionLine(LineOptions options = {}, ProgramStarter starter = StartLineChild,
                          ProgramStopper stopper = StopLineChild)
      : options_(std::move(options)), starter_(std::move(starter)), stopper_(std::move(stopper)) {
    std::error_code error;
    if (directory_.valid()) {
      std::filesystem::create_directories(logDirectory(), error);
    }
  }
  ProductionLine(const ProductionLine &) = delete;
  ProductionLine &operator=(const ProductionLine &) = delete;
  ~ProductionLine() {
    stopAll();
    for (Slot &slot : slots_) {
      closeFiles(slot);
    }
  }

  const LineOptions &options() const { return options_; }
  const LineDirectory &directory() const { return directory_; }
  // Where the programs' output files are (beside src/ and r/ in the line's directory).
  std::filesystem::path logDirectory() const { return directory_.root() / "logs"; }

  // The program's path and arguments as the line runs it.
  std::string programPath(int program) const {
    const char *file = program == kFeeder ? "recipe_feeder" : program == kOrdovant ? "ordovant" : "keldrane";
    return (options_.programDirectory / file).string();
  }
  std::vector<std::string> arguments(int program) const {
    std::vector<std::string> args;
    if (program == kFeeder) {
      if (options_.seconds) {
        args.insert(args.end(), {"--seconds", std::to_string(*options_.seconds)});
      }
      for (const auto &[kind, seconds] : options_.secondsOf) {
        args.insert(args.end(), {"--seconds-of", kind, std::to_string(seconds)});
      }
    } else if (program == kOrdovant) {
      args = {"--num-lots", std::to_string(options_.numLots), "--time-between", std::to_string(options_.timeBetween)};
    } else {
      args = {"--controller-type", std::to_string(program)};
    }
    if (!options_.multicast) {
      args.push_back("--no-multicast");
    }
    return args;
  }

  // Starts the line: the feeder (until its ready line), the stations 1 to 5, each until its
  // first "waiting for data", then, once the feeder has said that five stations acknowledged the
  // recipes, Ordovant. Empty when every step was seen before the deadline; else what was missing
  // (the programs started so far keep running, for report() and the destructor).
  std::string start(Clock::time_point deadline) {
    if (!directory_.valid()) {
      return "no line directory";
    }
    if (std::string why = startProgram(kFeeder, deadline); !why.empty()) {
      return why;
    }
    for (int station = kSugarStation; station <= kMilkStation; ++station) {
      if (std::string why = startProgram(station, deadline); !why.empty()) {
        return why;
      }
    }
    if (!waitForLine(kFeeder, "recipes acknowledged by 5 stations", deadline)) {
      return "the feeder did not see the five stations acknowledge its recipes";
    }
    return startProgram(kOrdovant, deadline);
  }

  // Starts one program (a new incarnation when it ran before and was killed or stopped), and
  // waits until it is ready: the feeder's ready line, a station's first "waiting for data" of this
  // incarnation, Ordovant's banner. Empty, or why not.
  std::string startProgram(int program, Clock::time_point deadline) {
    if (program < 0 || program >= kLinePrograms) {
      return "no program " + std::to_string(program);
    }
    Slot &slot = slots_[program];
    if (slot.pid > 0) {
      return LineProgramName(program) + " runs already";
    }
    ProgramStart request;
    request.program = program;
    request.incarnation = slot.incarnations;
    request.path = programPath(program);
    request.arguments = arguments(program);
    request.workingDirectory = directory_.runDirectory();
    const std::string stem = LineProgramName(program) + "." + std::to_string(slot.incarnations);
    request.outputFile = logDirectory() / (stem + ".out");
    request.errorFile = logDirectory() / (stem + ".err");
    // The files exist before the program does, so that they can be followed at once.
    for (const std::filesystem::path &file : {request.outputFile, request.errorFile}) {
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd >= 0) {
        close(fd);
      }
    }
    closeFiles(slot);
    slot.out = open(request.outputFile.c_str(), O_RDONLY | O_CLOEXEC);
    slot.err = open(request.errorFile.c_str(), O_RDONLY | O_CLOEXEC);
    slot.partial.clear();
    slot.pid = starter_(request);
    const int incarnation = slot.incarnations++;
    if (slot.pid <= 0) {
      slot.pid = -1;
      return "could not start " + request.path;
    }
    std::string ready;
    if (program == kFeeder) {
      ready = "feeder ready: Dark Milk White";
    } else if (program == kOrdovant) {
      ready = "Sending chocolate lot commands over QEX Korvane DDS";
    } else {
      ready = StationWaitingLine(program);
    }
    if (!waitForLine(program, ready, deadline, incarnation)) {
      return LineProgramName(program) + " did not print \"" + ready + "\"" + (running(program) ? "" : " (it ended)");
    }
    return "";
  }

  // Kills one program with SIGKILL at once and reaps it; its output read so far stays.
  bool kill(int program) {
    Slot &slot = slots_.at(program);
    if (slot.pid <= 0) {
      return false;
    }
    ::kill(slot.pid, SIGKILL);
    finish(program, 5000);
    return true;
  }
  // Starts a killed or stopped program again, as startProgram does.
  std::string restart(int program, Clock::time_point deadline) {
    if (slots_.at(program).pid > 0) {
      kill(program);
    }
    return startProgram(program, deadline);
  }
  // Stops one program (SIGTERM, SIGKILL after 5 s, reaped); its status as ProgramStopper's.
  int stop(int program) {
    if (slots_.at(program).pid <= 0) {
      return -1;
    }
    return finish(program, 5000);
  }
  // Stops every program still running, the last started first.
  void stopAll() {
    for (int program = kLinePrograms - 1; program >= 0; --program) {
      if (slots_[program].pid > 0) {
        finish(program, 5000);
      }
    }
  }

  pid_t pid(int program) const { return slots_.at(program).pid; }
  bool running(int program) const { return ChildRunning(slots_.at(program).pid); }
  // The exit status of the last incarnation that was stopped or killed.
  int lastStatus(int program) const { return slots_.at(program).status; }
  int incarnations(int program) const { return slots_.at(program).incarnations; }

  // Reads what the programs wrote since the last read, waiting up to the time given for more.
  void read(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    const auto until = Clock::now() + wait;
    for (;;) {
      bool any = false;
      for (int program = 0; program < kLinePrograms; ++program) {
        any = drain(program) || any;
      }
      if (any || Clock::now() >= until) {
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Every line of a program's standard output, all incarnations in order, or one incarnation's.
  std::vector<std::string> lines(int program, int incarnation = -1) const {
    std::vector<std::string> texts;
    for (const OutputLine &line : slots_.at(program).lines) {
      if (incarnation < 0 || line.incarnation == incarnation) {
        texts.push_back(line.text);
      }
    }
    return texts;
  }
  const std::vector<OutputLine> &outputLines(int program) const { return slots_.at(program).lines; }
  // The standard error read so far (all incarnations).
  const std::string &errorText(int program) const { return slots_.at(program).errors; }

  // How often a program printed the line (whole), in any incarnation or in one.
  size_t count(int program, const std::string &text, int incarnation = -1) const {
    size_t n = 0;
    for (const OutputLine &line : slots_.at(program).lines) {
      n += (incarnation < 0 || line.incarnation == incarnation) && line.text == text;
    }
    return n;
  }

  // Reads until the condition holds or the deadline passes; the condition's last value.
  bool waitUntil(const std::function<bool()> &done, Clock::time_point deadline) {
    for (;;) {
      read();
      if (done()) {
        return true;
      }
      if (Clock::now() >= deadline) {
        return false;
      }
      read(std::chrono::milliseconds(50));
    }
  }
  // Until the program printed the line (in the incarnation given, else in any).
  bool waitForLine(int program, const std::string &text, Clock::time_point deadline, int incarnation = -1) {
    return waitUntil([&] { return count(program, text, incarnation) > 0; }, deadline);
  }
  // Until every (program, line) pair was printed, a pair given n times at least n times.
  bool waitForLines(const std::vector<std::pair<int, std::string>> &expected, Clock::time_point deadline) {
    return waitUntil([&] { return missing(expected).empty(); }, deadline);
  }
  // The pairs not printed yet (as often as they are given).
  std::vector<std::pair<int, std::string>> missing(const std::vector<std::pair<int, std::string>> &expected) const {
    std::vector<std::pair<int, std::string>> absent;
    std::vector<std::pair<int, std::string>> seen;
    for (const auto &pair : expected) {
      const size_t wanted = static_cast<size_t>(std::count(seen.begin(), seen.end(), pair)) + 1;
      seen.push_back(pair);
      if (count(pair.first, pair.second) < wanted) {
        absent.push_back(pair);
      }
    }
    return absent;
  }

  // The last lines of each program's output and error, and whether it runs: a failure's evidence.
  std::string report(size_t lastLines = 12) const {
    std::string text;
    for (int program = 0; program < kLinePrograms; ++program) {
      const Slot &slot = slots_[program];
      if (slot.incarnations == 0) {
        continue;
      }
      text += "--- " + LineProgramName(program) + " (" + (ChildRunning(slot.pid) ? "running" : "not running") +
              ", " + std::to_string(slot.lines.size()) + " lines)\n";
      const size_t from = slot.lines.size() > lastLines ? slot.lines.size() - lastLines : 0;
      for (size_t i = from; i < slot.lines.size(); ++i) {
        text += slot.lines[i].text + "\n";
      }
      if (!slot.errors.empty()) {
        const std::vector<std::string> errors = Lines(slot.errors);
        const size_t first = errors.size() > lastLines ? errors.size() - lastLines : 0;
        text += "  standard error:\n";
        for (size_t i = first; i < errors.size(); ++i) {
          text += "  " + errors[i] + "\n";
        }
      }
    }
    return text;
  }

 private:
  struct Slot {
    pid_t pid = -1;
    int status = -1;
    int incarnations = 0;
    int out = -1;
    int err = -1;
    std::string partial;
    std::string errors;
    std::vector<OutputLine> lines;
  };

  // Reads what the program's files hold beyond what was read; true when there was something.
  bool drain(int program) {
    Slot &slot = slots_[program];
    bool any = false;
    char buffer[8192];
    for (;;) {
      if (slot.out < 0) {
        break;
      }
      const ssize_t n = ::read(slot.out, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      any = true;
      slot.partial.append(buffer, static_cast<size_t>(n));
      size_t begin = 0;
      for (size_t end; (end = slot.partial.find('\n', begin)) != std::string::npos; begin = end + 1) {
        slot.lines.push_back({slot.partial.substr(begin, end - begin), slot.incarnations - 1, ++sequence_, Clock::now()});
      }
      slot.partial.erase(0, begin);
    }
    for (;;) {
      if (slot.err < 0) {
        break;
      }
      const ssize_t n = ::read(slot.err, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      any = true;
      slot.errors.append(buffer, static_cast<size_t>(n));
    }
    return any;
  }

  int finish(int program, int graceMs) {
    Slot &slot = slots_[program];
    slot.status = stopper_(slot.pid, graceMs);
    slot.pid = -1;
    drain(program);
    // A last line without its line end still counts.
    if (!slot.partial.empty()) {
      slot.lines.push_back({slot.partial, slot.incarnations - 1, ++sequence_, Clock::now()});
      slot.partial.clear();
    }
    return slot.status;
  }

  static void closeFiles(Slot &slot) {
    if (slot.out >= 0) {
      close(slot.out);
    }
    if (slot.err >= 0) {
      close(slot.err);
    }
    slot.out = slot.err = -1;
  }

  LineOptions options_;
  ProgramStarter starter_;
  ProgramStopper stopper_;
  LineDirectory directory_;
  std::array<Slot, kLinePrograms> slots_{};
  uint64_t sequence_ = 0;
};

}  // namespace apps_test
