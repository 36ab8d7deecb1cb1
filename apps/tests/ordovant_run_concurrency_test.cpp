// The ordovant program as a user runs it: its command line, its lots and monitor lines with no
// station on the bus, and how it ends when its profiles or its writer fail.
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/tests/app_test_output.h"
#include "apps/tests/ordovant_program_runner.h"
#include "testsupport/test_env.h"

namespace {

using namespace std::chrono_literals;

const std::string kProgram = std::string(KORVANE_APPS_BINARY_DIR) + "/ordovant";

std::string Usage() {
  return std::string("Valid options are: \n") +
         "    --num-lots [num]              Number of lots to start before shutting down\n" +
         "    --time-between [seconds]    Time between starting lot batches\n" +
         "    --no-multicast                 Do not use multicast (note you must edit XML\n" +
         std::string(35, ' ') + "config to include IP addresses)\n";
}

const std::string kBanner = "Sending chocolate lot commands over QEX Korvane DDS\n\n";

// Outside the tests' private namespace multicast on loopback may not work: the unicast documents
// then stand in.
std::vector<std::string> WithNetwork(std::vector<std::string> arguments) {
  if (!korvane::test::loopbackMulticastAvailable()) {
    arguments.push_back("--no-multicast");
  }
  return arguments;
}

std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OrdovantProgram, CommandLinesThatEndAtOnce) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, Usage(), 0},
      {{"--num-lots", "3", "--no-multicast", "--time-between", "1", "--help"}, Usage(), 0},
      {{"--help", "--bogus"}, Usage(), 0},
      {{"--bogus", "--help"}, "Bad parameter: --bogus\n" + Usage(), 255},
      {{"--bogus"}, "Bad parameter: --bogus\n" + Usage(), 255},
      {{"--num-lots"}, "Bad parameter: Did not pass number of lots\n", 255},
      {{"--no-multicast", "--num-lots"}, "Bad parameter: Did not pass number of lots\n", 255},
      {{"--time-between"}, "Bad parameter: Did not pass number of seconds between lot commands\n", 255},
      {{"--num-lots", "2", "--time-between"},
       "Bad parameter: Did not pass number of seconds between lot commands\n", 255},
  };
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  for (const Case &c : cases) {
    SCOPED_TRACE(apps_test::ArgumentsTrace(c.arguments));
    apps_test::ProgramRun run(kProgram, c.arguments, directory.runDirectory());
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.waitExit(30s), c.status);
    EXPECT_EQ(run.standardOutput(), c.output);
  }
}

// "--num-lots" takes "--no-multicast" as its value: no lot, multicast stays on, and the program
// prints its banner and keeps running.
TEST(OrdovantProgram, NumLotsTakesTheNextOptionAsItsValue) {
  if (!korvane::test::loopbackMulticastAvailable()) {
    GTEST_SKIP() << "multicast on loopback only inside the tests' private namespace";
  }
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  apps_test::ProgramRun run(kProgram, {"--num-lots", "--no-multicast"}, directory.runDirectory());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.waitForText(kBanner, 30s)) << run.standardOutput() << run.standardError();
  run.waitFor([](const std::string &) { return false; }, 2s);
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.standardOutput().find("Sending command to start lot"), std::string::npos);
  EXPECT_EQ(run.standardOutput().find("Lot #"), std::string::npos);
  EXPECT_EQ(run.standardOutput().find("Application exception"), std::string::npos);
}

// The last --num-lots counts; with no pause the seven lots go out at once, the recipes in turn,
// and with no station on the bus the monitor shows each of them assigned to Sugar.
TEST(OrdovantProgram, SevenLotsWithoutAStation) {
  // A pause of 0 or below is none (-3 slept as given, the seven lots would not all come in time).
  for (const char *pause : {"0", "-3"}) {
    SCOPED_TRACE(std::string("--time-between ") + pause);
    apps_test::LineDirectory directory;
    ASSERT_TRUE(directory.valid());
    apps_test::ProgramRun run(kProgram, WithNetwork({"--num-lots", "3", "--num-lots", "7", "--time-between", pause}),
                              directory.runDirectory());
    ASSERT_TRUE(run.started());
    const auto monitorLine = [](int lot) {
      return "Lot #" + std::to_string(lot) + " is in state: Assigned to Keldrane at controller: Sugar Controller";
    };
    const auto allSeen = [&monitorLine](const std::string &out) {
      const std::vector<std::string> lines = apps_test::Lines(out);
      for (int lot = 0; lot < 7; ++lot) {
        if (std::find(lines.begin(), lines.end(), monitorLine(lot)) == lines.end()) {
          return false;
        }
      }
      return true;
    };
    ASSERT_TRUE(run.waitFor(allSeen, 60s)) << run.standardOutput() << run.standardError();
    // Nothing more comes: an eighth lot or a second state of a lot would show here.
    run.waitFor([](const std::string &) { return false; }, 1s);
    EXPECT_TRUE(run.running());

    const std::vector<std::string> lines = apps_test::Lines(run.standardOutput());
    std::vector<std::string> starts;
    std::vector<std::string> monitor;
    bool banner = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == "Sending chocolate lot commands over QEX Korvane DDS") {
        banner = i + 1 < lines.size() && lines[i + 1].empty();
      } else if (lines[i].rfind("Sending command to start lot with recipe ", 0) == 0) {
        starts.push_back(lines[i].substr(std::string("Sending command to start lot with recipe ").size()));
      } else if (lines[i].rfind("Lot #", 0) == 0) {
        monitor.push_back(lines[i]);
      }
    }
    EXPECT_TRUE(banner) << run.standardOutput();
    EXPECT_EQ(starts, (std::vector<std::string>{"Dark", "Milk", "White", "Dark", "Milk", "White", "Dark"}));
    std::vector<std::string> expected;
    for (int lot = 0; lot < 7; ++lot) {
      expected.push_back(monitorLine(lot));
    }
    EXPECT_EQ(monitor, expected);
    EXPECT_EQ(run.standardOutput().find("Application exception"), std::string::npos);
    run.stop();
    EXPECT_EQ(run.standardError().find("ERROR: "), std::string::npos) << run.standardError();
  }
}

// Run where the relative profile URLs reach nothing, the participant cannot be made: the
// program prints the failure and ends with 0 at once.
TEST(OrdovantProgram, MissingProfilesEndTheProgram) {
  apps_test::LineDirectory directory(false);
  ASSERT_TRUE(directory.valid());
  apps_test::ProgramRun run(kProgram, {"--no-multicast", "--time-between", "0"}, directory.runDirectory());
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.waitExit(30s), 0);
  const std::vector<std::string> lines = apps_test::Lines(run.standardOutput());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Application exceptionFailed to create DomainParticipant object"),
            lines.end())
      << run.standardOutput();
  EXPECT_EQ(run.standardOutput().find("Sending command to start lot"), std::string::npos);
  EXPECT_EQ(run.standardError().find("ERROR: "), std::string::npos) << run.standardError();
}

// A writer that holds one instance refuses lot 1 while the monitor thread waits on its reader:
// the program prints the failure and ends with 0 without tearing down what the monitor uses (no
// sanitizer report).
TEST(OrdovantProgram, WriteFailureEndsTheProgramWithTheMonitorRunning) {
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  for (const char *name : {"base_profile_multicast.xml", "base_profile_no_multicast.xml"}) {
    const std::filesystem::path path = directory.configDirectory() / name;
    std::string text = ReadFile(path);
    const std::string anchor = "<datawriter_qos>";
    const std::size_t at = text.find(anchor);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + anchor.size(), "<resource_limits><max_instances>1</max_instances><initial_instances>1</initial_instances>"
                               "</resource_limits>");
    std::ofstream(path) << text;
  }
  apps_test::ProgramRun run(kProgram, WithNetwork({"--num-lots", "3", "--time-between", "1"}),
                            directory.runDirectory());
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.waitExit(60s), 0);
  const std::vector<std::string> lines = apps_test::Lines(run.standardOutput());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Application exceptionWrite failure - resource limits hit?"),
            lines.end())
      << run.standardOutput();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Sending command to start lot with recipe Milk"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Sending command to start lot with recipe White"), lines.end());
  EXPECT_EQ(run.standardError().find("ERROR: "), std::string::npos) << run.standardError();
  EXPECT_EQ(run.standardError().find("WARNING: ThreadSanitizer"), std::string::npos) << run.standardError();
}

}  // namespace
