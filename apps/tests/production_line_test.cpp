// The production line end to end, as its programs run it: the recipe feeder, the five stations and
// Ordovant with three lots, from a run directory three levels below a copy of src/, without the
// middleware's profile and peer variables. Every lot goes through the stations of its recipe and
// no other, once; each program prints each of its lines once, in its own order; nothing fails, and
// every program still runs after the last lot. Once with the multicast documents (the traffic
// captured on the loopback interface and read back by an independent dissector), once with
// --no-multicast on every program.
#include <signal.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "apps/tests/production_line.h"
#include "testsupport/test_env.h"
#include "testsupport/wire_capture.h"

namespace {

using namespace std::chrono_literals;
using apps_test::kFeeder;
using apps_test::kLinePrograms;
using apps_test::kOrdovant;
using apps_test::LineProgramName;
using apps_test::ProductionLine;
using apps_test::StationDisplayName;
using apps_test::StationIngredient;

// The lots Ordovant starts (--num-lots 3) and the feeder's recipes for them, by station kind.
struct Lot {
  int id;
  std::string recipe;
  std::vector<int> steps;
};
const std::vector<Lot> kLots = {
    {0, "Dark", {apps_test::kSugarStation, apps_test::kCocoaLiquorStation, apps_test::kCocoaButterStation,
                 apps_test::kVanillaStation}},
    {1, "Milk", {apps_test::kSugarStation, apps_test::kCocoaButterStation, apps_test::kCocoaLiquorStation,
                 apps_test::kMilkStation}},
    {2, "White", {apps_test::kSugarStation, apps_test::kCocoaButterStation, apps_test::kMilkStation,
                  apps_test::kVanillaStation}},
};

// The time the whole line has, from the feeder's start to the last expected line.
std::chrono::seconds Bound() { return korvane::test::instrumentedBuild() ? 180s : 90s; }

apps_test::LineOptions Options(bool multicast) {
  apps_test::LineOptions options;
  options.multicast = multicast;
  return options;
}

// Lines no program may print.
const char *const kForbidden[] = {"Application exception", "GetRecipe(): warning",
                                  "Have not received the required recipe."};

// What the line must print: each (program, line) exactly once, lines a program prints in an order
// of its own, and every line a program may print at all.
struct Expectations {
  std::vector<std::pair<int, std::string>> once;
  std::vector<std::tuple<int, std::string, std::string>> before;  // (program, earlier, later)
  std::map<int, std::set<std::string>> allowed;
};

std::string LotLine(int lot, const char *state, const std::string &station) {
  return "Lot #" + std::to_string(lot) + " is in state: " + state + " at controller: " + station;
}

Expectations LineExpectations() {
  Expectations e;
  const auto once = [&e](int program, const std::string &text) {
    e.once.emplace_back(program, text);
    e.allowed[program].insert(text);
  };
  once(kFeeder, "feeder ready: Dark Milk White");
  once(kFeeder, "recipes acknowledged by 5 stations");
  e.before.emplace_back(kFeeder, "feeder ready: Dark Milk White", "recipes acknowledged by 5 stations");
  for (int station = apps_test::kSugarStation; station <= apps_test::kMilkStation; ++station) {
    e.allowed[station].insert(apps_test::StationWaitingLine(station));
  }
  const std::string banner = "Sending chocolate lot commands over QEX Korvane DDS";
  once(kOrdovant, banner);
  e.allowed[kOrdovant].insert("");
  std::string previousStart;
  for (const Lot &lot : kLots) {
    const std::string k = std::to_string(lot.id);
    const std::string startLine = "Sending command to start lot with recipe " + lot.recipe;
    once(kOrdovant, startLine);
    if (!previousStart.empty()) {
      e.before.emplace_back(kOrdovant, previousStart, startLine);
    }
    previousStart = startLine;
    // Ordovant's own sample assigns the lot to the first station.
    e.before.emplace_back(kOrdovant, startLine, LotLine(lot.id, "Assigned to Keldrane", StationDisplayName(lot.steps[0])));
    std::string ingredients;
    for (size_t i = 0; i < lot.steps.size(); ++i) {
      const int s = lot.steps[i];
      const std::string name = StationDisplayName(s);
      const std::string next = i + 1 < lot.steps.size() ? StationDisplayName(lot.steps[i + 1]) : "";
      const std::string processing = "Keldrane " + name + " processing lot #" + k + " for 1 seconds";
      const std::string sending = "Keldrane " + name + " sending lot #" + k + " to " + next;
      once(s, processing);
      once(s, sending);
      e.before.emplace_back(s, processing, sending);
      const std::string assigned = LotLine(lot.id, "Assigned to Keldrane", name);
      const std::string waiting = LotLine(lot.id, "Waiting at Keldrane", name);
      const std::string inProcess = LotLine(lot.id, "Processing at Keldrane", name);
      const std::string handedOn = i + 1 < lot.steps.size() ? LotLine(lot.id, "Assigned to Keldrane", next)
                                                            : LotLine(lot.id, "Lot Completed", "");
      once(kOrdovant, assigned);
      once(kOrdovant, waiting);
      once(kOrdovant, inProcess);
      // Written by this station, one after the other.
      e.before.emplace_back(kOrdovant, waiting, inProcess);
      e.before.emplace_back(kOrdovant, inProcess, handedOn);
      ingredients += (i == 0 ? "" : ", ") + StationIngredient(s);
    }
    once(kOrdovant, LotLine(lot.id, "Lot Completed", ""));
    once(kFeeder, "completed lot #" + k + ": " + ingredients);
  }
  return e;
}

// The index of the program's first line equal to the text, or -1.
long FirstIndex(const std::vector<std::string> &lines, const std::string &text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == text) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

// Runs the line to its last expected line, then checks what each program printed and that all
// seven still run 3 s later. The line is stopped by the caller (its destructor).
void RunAndCheck(ProductionLine &line) {
  const Expectations expected = LineExpectations();
  const auto deadline = ProductionLine::Clock::now() + Bound();
  ASSERT_EQ("", line.start(deadline)) << line.report();
  const bool complete = line.waitForLines(expected.once, deadline);
  std::string absent;
  for (const auto &[program, text] : line.missing(expected.once)) {
    absent += LineProgramName(program) + ": \"" + text + "\"\n";
  }
  ASSERT_TRUE(complete) << "not printed within " << Bound().count() << " s:\n" << absent << line.report();

  // Nothing more may come: no line twice, no lot again, and every program keeps running.
  line.waitUntil([] { return false; }, ProductionLine::Clock::now() + 3s);
  for (int program = 0; program < kLinePrograms; ++program) {
    EXPECT_TRUE(line.running(program)) << LineProgramName(program) << " ended\n" << line.report();
  }
  for (const auto &[program, text] : expected.once) {
    EXPECT_EQ(1u, line.count(program, text)) << LineProgramName(program) << ": \"" << text << "\"";
  }
  for (const auto &[program, earlier, later] : expected.before) {
    const std::vector<std::string> lines = line.lines(program);
    EXPECT_LT(FirstIndex(lines, earlier), FirstIndex(lines, later))
        << LineProgramName(program) << ": \"" << earlier << "\" before \"" << later << "\"";
  }
  for (int program = 0; program < kLinePrograms; ++program) {
    const std::set<std::string> &allowed = expected.allowed.at(program);
    for (const std::string &text : line.lines(program)) {
      EXPECT_TRUE(allowed.count(text) == 1) << LineProgramName(program) << " printed \"" << text << "\"";
      for (const char *forbidden : kForbidden) {
        EXPECT_EQ(std::string::npos, text.find(forbidden)) << LineProgramName(program) << ": " << text;
      }
    }
    EXPECT_EQ(std::string::npos, line.errorText(program).find("Sanitizer")) << line.errorText(program);
    EXPECT_EQ(std::string::npos, line.errorText(program).find("runtime error")) << line.errorText(program);
  }
  // Ordovant's banner is followed by its empty line.
  const std::vector<std::string> ordovant = line.lines(kOrdovant);
  const long banner = FirstIndex(ordovant, "Sending chocolate lot commands over QEX Korvane DDS");
  ASSERT_GE(banner, 0);
  ASSERT_LT(static_cast<size_t>(banner + 1), ordovant.size());
  EXPECT_EQ("", ordovant[static_cast<size_t>(banner + 1)]);
  EXPECT_EQ(1, std::count(ordovant.begin(), ordovant.end(), std::string()));

  // Each program is stopped by its pid: it was still there to take the SIGTERM.
  line.stopAll();
  for (int program = 0; program < kLinePrograms; ++program) {
    EXPECT_EQ(128 + SIGTERM, line.lastStatus(program)) << LineProgramName(program);
  }
}

TEST(ProductionLine, MulticastRunCarriesEveryLotOnceAndPutsNoMalformedFrameOnTheWire) {
  if (!korvane::test::loopbackMulticastAvailable()) {
    GTEST_SKIP() << "multicast on loopback only inside the tests' private namespace";
  }
  korvane::test::WireCapture capture;
  std::string why = capture.prepare("korvane-line-");
  bool capturing = why.empty();
  if (capturing) {
    // Domain 0: the discovery and user multicast ports 7400 and 7401 and the unicast ports of
    // participant indices 0 to 9 (7410 to 7429).
    const korvane::test::WireCapture::Start started = capture.start(7400, 7449, &why);
    capturing = started == korvane::test::WireCapture::Start::CAPTURING;
    if (started == korvane::test::WireCapture::Start::FAILED) {
      FAIL() << why;
    }
  }
  {
    ProductionLine line(Options(true));
    ASSERT_NO_FATAL_FAILURE(RunAndCheck(line));
  }
  if (!capturing) {
    if (korvane::test::underContinuousIntegration()) {
      FAIL() << "the line ran, but its traffic could not be captured: " << why;
    }
    GTEST_SKIP() << "the line ran as expected; its traffic was not captured: " << why;
  }
  std::string report;
  EXPECT_EQ(0, capture.stop(&report)) << report;
  int status = 0;
  EXPECT_FALSE(capture.lines("rtps", &status).empty()) << "no RTPS frame captured";
  EXPECT_EQ(0, status);
  const std::vector<std::string> faulty = capture.faultyFrames(&status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::vector<std::string>{}, faulty);
  if (::testing::Test::HasFailure()) {
    capture.keep();
  }
}

TEST(ProductionLine, WithoutMulticastEveryProgramCarriesEveryLotOnce) {
  ProductionLine line(Options(false));
  RunAndCheck(line);
}

}  // namespace
