// Ordovant's command line, usage text, profile documents, lot set-up, monitor lines and its ending
// on an application exception, on the main thread or the monitor thread.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/ordovant/ordovant_application.h"
#include "apps/ordovant/ordovant_lots.h"
#include "apps/ordovant/ordovant_options.h"
#include "apps/tests/app_test_output.h"

namespace {

using namespace com::qex::pralinova::generated;

// The help text is spelled out here by hand, so a change of wording or spacing in the program's
// output shows up as a failure in the table below. The last line starts with 35 spaces because it
// continues the --no-multicast description.
std::string Usage() {
  return std::string("Valid options are: ") + "\n" + "    --num-lots [num]" +
         "              Number of lots to start before shutting down" + "\n" +
         "    --time-between [seconds]    Time between starting lot batches" + "\n" + "    --no-multicast" +
         "                 Do not use multicast " + "(note you must edit XML" + "\n" + std::string(35, ' ') +
         "config to include IP addresses)" + "\n";
}

// One command line with its expected outcome. The last three fields count only when run is true;
// rows that stop early fill them with 0 and false, and the loop does not compare them.
struct Case {
  std::vector<std::string> arguments;
  std::string output;
  bool run;
  int exitCode;
  int numLots;
  int timeBetween;
  bool multicast;
};

// Arguments are taken left to right and the first one that ends parsing decides the result:
// "--help --bogus" prints the usage with exit code 0, while "--bogus --help" reports the bad
// parameter first and gives -1. An unknown option is followed by the usage, a missing value is
// not.
TEST(OrdovantCommandLine, Table) {
  const std::string noLots = "Bad parameter: Did not pass number of lots\n";
  const std::string noSeconds = "Bad parameter: Did not pass number of seconds between lot commands\n";
  // An option that needs a value takes the next argument whatever it looks like: in "--num-lots
  // --no-multicast" the second word is read as a number, giving 0 lots and leaving multicast on. A
  // repeated option keeps its last value, "2x" reads as 2, "abc" as 0, and numbers too large for
  // an int stop at INT_MAX or INT_MIN.
  const Case cases[] = {
      {{}, "", true, 0, 5, 20, true},
      {{"--help"}, Usage(), false, 0, 0, 0, false},
      {{"--num-lots", "3", "--no-multicast", "--help"}, Usage(), false, 0, 0, 0, false},
      {{"--help", "--bogus"}, Usage(), false, 0, 0, 0, false},
      {{"--bogus", "--help"}, "Bad parameter: --bogus\n" + Usage(), false, -1, 0, 0, false},
      {{"--bogus"}, "Bad parameter: --bogus\n" + Usage(), false, -1, 0, 0, false},
      {{"--num-lots"}, noLots, false, -1, 0, 0, false},
      {{"--time-between", "3", "--num-lots"}, noLots, false, -1, 0, 0, false},
      {{"--time-between"}, noSeconds, false, -1, 0, 0, false},
      {{"--num-lots", "2", "--time-between"}, noSeconds, false, -1, 0, 0, false},
      {{"--num-lots", "--no-multicast"}, "", true, 0, 0, 20, true},
      {{"--num-lots", "--help"}, "", true, 0, 0, 20, true},
      {{"--num-lots", "3", "--num-lots", "7", "--time-between", "0"}, "", true, 0, 7, 0, true},
      {{"--time-between", "-3"}, "", true, 0, 5, -3, true},
      {{"--no-multicast"}, "", true, 0, 5, 20, false},
      {{"--num-lots", "abc", "--time-between", "2x"}, "", true, 0, 0, 2, true},
      {{"--num-lots", "99999999999", "--time-between", "-99999999999"}, "", true, 0, INT_MAX, INT_MIN, true},
  };
  for (const Case &c : cases) {
    // All rows share the same assertions, so the trace is what tells which command line failed.
    SCOPED_TRACE(apps_test::ArgumentsTrace(c.arguments));
    apps_test::Arguments arguments(c.arguments);
    apps_test::CapturedOutput out;
    const OrdovantCommandLine parsed = ParseOrdovantCommandLine(arguments.argc(), arguments.argv(), out.file());
    EXPECT_EQ(out.text(), c.output);
    EXPECT_EQ(parsed.run, c.run);
    EXPECT_EQ(parsed.exitCode, c.exitCode);
    if (c.run) {
      EXPECT_EQ(parsed.options.numLots, c.numLots);
      EXPECT_EQ(parsed.options.timeBetween, c.timeBetween);
      EXPECT_EQ(parsed.options.multicast, c.multicast);
    }
  }
}

// The document paths climb three directories from where the program is started, so changing them
// also changes where it can be run from. Both calls list the base profile before the recipe
// profiles.
TEST(OrdovantCommandLine, ProfileDocumentsAndSendPeriod) {
  EXPECT_EQ(OrdovantProfileDocuments(true),
            (std::vector<std::string>{"file://../../../src/Config/base_profile_multicast.xml",
                                      "file://../../../src/Config/recipe_profiles_multicast.xml"}));
  EXPECT_EQ(OrdovantProfileDocuments(false),
            (std::vector<std::string>{"file://../../../src/Config/base_profile_no_multicast.xml",
                                      "file://../../../src/Config/recipe_profiles_no_multicast.xml"}));
  // Negative seconds become a period of 0 rather than a negative duration: -3 and INT_MIN both
  // give 0, while 0 and above pass through unchanged.
  const std::pair<int, int> periods[] = {{20, 20}, {2, 2}, {0, 0}, {-3, 0}, {INT_MIN, 0}, {INT_MAX, INT_MAX}};
  for (const auto &[seconds, expected] : periods) {
    const DDS_Duration_t period = OrdovantSendPeriod(seconds);
    EXPECT_EQ(period.sec, expected) << seconds;
    EXPECT_EQ(period.nanosec, 0u) << seconds;
  }
}

// An initialized lot sample, released at the end of the scope.
class LotSample {
 public:
  // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed
  // initialization is recorded but the test goes on.
  LotSample() { EXPECT_TRUE(ChocolateLotState_initialize(&lot)); }
  // A copy would run finalize on a lot that had not gone through initialize, so each sample stays
  // with the scope that made it.
  LotSample(const LotSample &) = delete;
  LotSample &operator=(const LotSample &) = delete;
  ~LotSample() { ChocolateLotState_finalize(&lot); }
  ChocolateLotState lot;
};

// The recipe is picked by lot number modulo the number of names: with three names, lot 3 is back
// at "Dark" and lot 4 at "Milk".
TEST(OrdovantLots, StartLotsCycleThroughTheRecipes) {
  const std::vector<std::string> names = OrdovantRecipeNames();
  EXPECT_EQ(names, (std::vector<std::string>{"Dark", "Milk", "White"}));
  const char *const expected[] = {"Dark", "Milk", "White", "Dark", "Milk"};
  for (int j = 0; j < 5; ++j) {
    LotSample sample;
    // Controller and status start with values a new lot must not keep, so the checks below fail if
    // PrepareStartLot leaves either one untouched.
    sample.lot.controller = MILK_CONTROLLER;
    sample.lot.lotStatus = LOT_COMPLETED;
    ASSERT_TRUE(PrepareStartLot(sample.lot, j, names));
    EXPECT_EQ(sample.lot.lotID, j);
    EXPECT_EQ(sample.lot.controller, INVALID_CONTROLLER);
    EXPECT_EQ(sample.lot.nextController, SUGAR_CONTROLLER);
    EXPECT_EQ(sample.lot.lotStatus, ASSIGNED_TO_QJ);
    EXPECT_STREQ(sample.lot.recipeName, expected[j]);
    EXPECT_EQ(sample.lot.ingredients.length(), 0);
    EXPECT_EQ(FormatLotStateLine(sample.lot),
              "Lot #" + std::to_string(j) + " is in state: Assigned to Keldrane at controller: Sugar Controller");
  }
  EXPECT_EQ(StartLotLine("Dark"), "Sending command to start lot with recipe Dark");
}

TEST(OrdovantLots, RecipeNameIsCopiedIntoTheLotsOwnBuffer) {
  LotSample sample;
  // The address is kept to show that setting a name writes into the buffer the sample already owns
  // instead of replacing the pointer.
  char *const buffer = sample.lot.recipeName;
  ASSERT_NE(buffer, nullptr);
  // The longest name that must survive whole; the buffer therefore needs room for
  // CHOCOLATE_STRING_MAX_LENGTH characters plus the terminator.
  const std::string longest(CHOCOLATE_STRING_MAX_LENGTH, 'n');
  ASSERT_TRUE(SetLotRecipeName(sample.lot, longest));
  EXPECT_EQ(sample.lot.recipeName, buffer);
  EXPECT_EQ(std::string(sample.lot.recipeName), longest);
  // One character beyond the model's bound is cut, never written past the buffer (ASan).
  ASSERT_TRUE(SetLotRecipeName(sample.lot, std::string(CHOCOLATE_STRING_MAX_LENGTH + 40, 'x')));
  EXPECT_EQ(std::string(sample.lot.recipeName), std::string(CHOCOLATE_STRING_MAX_LENGTH, 'x'));
  // A short name after a full buffer shows that the terminator is written: without it, the earlier
  // 'x' characters would follow "Milk".
  ASSERT_TRUE(SetLotRecipeName(sample.lot, "Milk"));
  EXPECT_STREQ(sample.lot.recipeName, "Milk");

  // This lot never went through ChocolateLotState_initialize. SetLotRecipeName reports false for
  // it, and PrepareStartLot passes that failure on to its caller.
  ChocolateLotState unallocated;
  EXPECT_FALSE(SetLotRecipeName(unallocated, "Dark"));
  EXPECT_FALSE(PrepareStartLot(unallocated, 0, OrdovantRecipeNames()));
}

// The station shown depends on the status: an assigned lot (0) names nextController, the other
// statuses name controller. Lot 2, waiting with controller 2 and nextController 5, therefore
// prints Cocoa Butter Controller.
TEST(OrdovantLots, MonitorLines) {
  struct Row {
    // Plain ints let a row hold values outside the named kinds, such as 9. An unknown status or
    // station prints as nothing, and the rest of the line stays in place.
    int lotID;
    int controller;
    int nextController;
    int status;
    const char *line;
  };
  const Row rows[] = {
      {0, 0, 1, 0, "Lot #0 is in state: Assigned to Keldrane at controller: Sugar Controller"},
      {1, 0, 2, 0, "Lot #1 is in state: Assigned to Keldrane at controller: Cocoa Butter Controller"},
      {2, 2, 5, 1, "Lot #2 is in state: Waiting at Keldrane at controller: Cocoa Butter Controller"},
      {3, 3, 0, 2, "Lot #3 is in state: Processing at Keldrane at controller: Cocoa Liquor Controller"},
      {0, 0, 0, 3, "Lot #0 is in state: Lot Completed at controller: "},
      {4, 4, 1, 3, "Lot #4 is in state: Lot Completed at controller: Vanilla Controller"},
      {-7, 9, 1, 9, "Lot #-7 is in state:  at controller: "},
      {5, 1, 9, 0, "Lot #5 is in state: Assigned to Keldrane at controller: "},
  };
  for (const Row &row : rows) {
    LotSample sample;
    sample.lot.lotID = row.lotID;
    sample.lot.controller = static_cast<KeldraneKind>(row.controller);
    sample.lot.nextController = static_cast<KeldraneKind>(row.nextController);
    sample.lot.lotStatus = static_cast<LotStatusKind>(row.status);
    EXPECT_EQ(FormatLotStateLine(sample.lot), row.line);
  }
}

TEST(OrdovantLots, BannerIsFollowedByAnEmptyLine) {
  apps_test::CapturedOutput out;
  PrintOrdovantBanner(out.file());
  EXPECT_EQ(out.text(), "Sending chocolate lot commands over QEX Korvane DDS\n\n");
}

// A body that ends normally hands control back and prints nothing, so this case can run inside the
// test process; the failing bodies below end their process and need a child.
TEST(OrdovantApplication, BodyThatReturnsReturns) {
  apps_test::CapturedOutput out;
  bool ran = false;
  RunOrdovantApplication([&] { ran = true; }, out.file());
  EXPECT_TRUE(ran);
  EXPECT_EQ(out.text(), "");
}

// Selects what the body throws and on which thread.
enum class Failure { kText, kMemory, kTextOnAnotherThread };

// Runs in the death test's child process. Its own exit codes 3, 4 and 5 differ from the expected 0
// and 1, so a file that would not open or a handler that returned cannot pass for the right
// ending.
void RunAndFail(const std::string &path, Failure failure) {
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::_Exit(3);
  }
  const auto body = [failure] {
    if (failure == Failure::kMemory) {
      throw std::bad_alloc();
    }
    // Thrown as a bare std::string, not a std::exception, so the handler needs a catch clause for
    // that type.
    throw std::string("Write failure - resource limits hit?");
  };
  if (failure == Failure::kTextOnAnotherThread) {
    // The monitor thread's failure ends the process while the main thread still runs.
    // A monitor whose handler returned instead ends the child with 5.
    std::thread monitor([&] { RunOrdovantApplication(body, out); });
    // The thread uses body and out by reference; joining keeps both alive for as long as it runs.
    monitor.join();
    std::_Exit(5);
  }
  RunOrdovantApplication(body, out);
  std::_Exit(4);  // not reached
}

// Exit code 0 alone would not tell this failure from a normal end, so the printed text is checked
// too. The child writes it to a file because the parent cannot see the child's memory.
TEST(OrdovantApplicationDeathTest, ThrownTextIsPrintedWithoutBlankAndEndsWithZero) {
  const std::string path = apps_test::ChildOutputPath("ordovant_text");
  // A file left by an earlier run is removed first, so old text cannot satisfy the comparison.
  std::remove(path.c_str());
  EXPECT_EXIT(RunAndFail(path, Failure::kText), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(apps_test::ReadFile(path), "Application exceptionWrite failure - resource limits hit?\n");
  std::remove(path.c_str());
}

TEST(OrdovantApplicationDeathTest, MonitorThreadFailureEndsTheProcessWithZero) {
  const std::string path = apps_test::ChildOutputPath("ordovant_monitor");
  std::remove(path.c_str());
  EXPECT_EXIT(RunAndFail(path, Failure::kTextOnAnotherThread), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(apps_test::ReadFile(path), "Application exceptionWrite failure - resource limits hit?\n");
  std::remove(path.c_str());
}

// std::bad_alloc is handled apart from thrown text: a fixed message is printed and the exit code
// is 1 instead of 0.
TEST(OrdovantApplicationDeathTest, AllocationFailureIsPrintedAndEndsWithOne) {
  const std::string path = apps_test::ChildOutputPath("ordovant_memory");
  std::remove(path.c_str());
  EXPECT_EXIT(RunAndFail(path, Failure::kMemory), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(apps_test::ReadFile(path), "Application exceptionout of memory\n");
  std::remove(path.c_str());
}

}  // namespace
