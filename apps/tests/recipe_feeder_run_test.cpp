// The recipe feeder program on the bus: a reader of the line's recipe topic that starts after the
// feeder still receives the recipes, and a completed lot state comes back as its ingredients.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/common/chocolate_lot_state_writer.h"
#include "apps/common/communicator.h"
#include "apps/common/dds_auto_type.h"
#include "apps/generated/chocolate_factory_support.h"
#include "apps/tests/ordovant_program_runner.h"
#include "testsupport/test_env.h"

namespace {

using namespace std::chrono_literals;
using namespace com::qex::pralinova::generated;

using ChocolateRecipeHolder = DdsAutoType<ChocolateRecipe, ChocolateRecipeTypeSupport>;

// Runs the feeder as a separate program and plays the rest of the line from the test process.
// Recipes travel from the feeder to a reader created only after the feeder is ready. Lot states
// then travel back from a writer here, and the feeder's printed lines are the evidence of what it
// received. The steps build on each other: the first recipe reader stays alive so that four more
// bring the total to the five stations the feeder waits for. A second test covers a refused
// command line, which needs no bus.
const std::string kProgram = std::string(KORVANE_APPS_BINARY_DIR) + "/recipe_feeder";

// A plain copy of one recipe step that outlives the sample it came from. The defaulted equality
// lets whole step lists be compared in one expectation.
struct Step {
  KeldraneKind station;
  int seconds;
  bool operator==(const Step &) const = default;
};

TEST(RecipeFeederProgram, PublishesTheRecipesAndPrintsCompletedLots) {
  const bool multicast = korvane::test::loopbackMulticastAvailable();
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  // Four seconds differs from the one-second default, so the value read back from the bus shows
  // that the option reached the published recipe and touched no other station.
  std::vector<std::string> arguments{"--seconds-of", "COCOA_BUTTER_CONTROLLER", "4"};
  if (!multicast) {
    arguments.push_back("--no-multicast");
  }
  apps_test::ProgramRun feeder(kProgram, arguments, directory.runDirectory());
  ASSERT_TRUE(feeder.started());
  // Nothing is created on the bus before this line appears. That order makes the reader below a
  // late joiner, which can only get the recipes if the feeder's earlier samples are kept for it.
  ASSERT_TRUE(feeder.waitForText("feeder ready: Dark Milk White\n", 30s))
      << feeder.standardOutput() << feeder.standardError();
  EXPECT_EQ(apps_test::Lines(feeder.standardOutput()).front(), "feeder ready: Dark Milk White");

  // A station's view: the documents of the copy by absolute URL, the recipe reader's QoS from
  // the recipe topic's own entry.
  const std::string config = "file://" + directory.configDirectory().string() + "/";
  const std::string suffix = multicast ? "multicast.xml" : "no_multicast.xml";
  Communicator communicator;
  ASSERT_NE(communicator.CreateParticipant(0, {config + "base_profile_" + suffix, config + "recipe_profiles_" + suffix},
                                           "QEXExampleQosLibrary", "FactoryStateData"),
            nullptr);
  DDSTopic *topic = communicator.CreateTopic<ChocolateRecipe>("ChocolateRecipes");
  DDSSubscriber *subscriber = communicator.CreateSubscriber();
  ASSERT_NE(subscriber, nullptr);
  ChocolateRecipeDataReader *reader = ChocolateRecipeDataReader::narrow(subscriber->create_datareader_with_profile(
      topic, "QEXExampleQosLibrary", "FactoryStateData", nullptr, DDS_STATUS_MASK_NONE));
  ASSERT_NE(reader, nullptr);

  std::vector<std::string> names;
  std::vector<Step> darkSteps;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Stops at three valid samples or at the deadline. On a timeout the shorter list goes on to the
  // comparison below, whose failure shows which recipes did arrive.
  while (names.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    ChocolateRecipeHolder recipe;
    DDS_SampleInfo info;
    if (reader->take_next_sample(recipe, info) != DDS_RETCODE_OK) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    // A sample without valid data reports only a change of instance state. Its recipe fields mean
    // nothing, so it must not count towards the three.
    if (!info.valid_data) {
      continue;
    }
    names.emplace_back(recipe.recipeName);
    // The steps are copied out here because the holder ends with this pass of the loop.
    if (names.back() == "Dark") {
      for (DDS_Long i = 0; i < recipe.steps.length(); ++i) {
        darkSteps.push_back({recipe.steps[i].keldrane, recipe.steps[i].seconds});
      }
    }
  }
  // The order in which the recipes arrive is not part of what is tested, so the names are sorted
  // first. The order of steps within a recipe does matter and is compared as received.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Dark", "Milk", "White"}));
  EXPECT_EQ(darkSteps, (std::vector<Step>{{SUGAR_CONTROLLER, 1},
                                          {COCOA_LIQUOR_CONTROLLER, 1},
                                          {COCOA_BUTTER_CONTROLLER, 4},
                                          {VANILLA_CONTROLLER, 1}}));

  // A lot the last station completed: the feeder reads every lot state and prints this one.
  DDSPublisher *publisher = communicator.CreatePublisher();
  ASSERT_NE(publisher, nullptr);
  ChocolateLotStateWriter writer(&communicator, publisher, "QEXExampleQosLibrary", "FactoryStateData");
  ChocolateLotStateHolder lot;
  lot.lotID = 12;
  lot.controller = VANILLA_CONTROLLER;
  lot.nextController = INVALID_CONTROLLER;
  lot.lotStatus = LOT_COMPLETED;
  std::strcpy(lot.recipeName, "Dark");
  const char *const ingredients[] = {"sugar", "cocoa liquor", "cocoa butter", "vanilla"};
  // The sequence needs its length before its elements may be written; the loop below then fills
  // indexes 0 to 3.
  ASSERT_TRUE(lot.ingredients.ensure_length(4, CHOCOLATE_SEQUENCE_MAX_LENGTH));
  for (int i = 0; i < 4; ++i) {
    std::strcpy(lot.ingredients[i], ingredients[i]);
  }
  // A lot on its way is no completion.
  ChocolateLotStateHolder waiting(lot);
  waiting.lotID = 13;
  waiting.lotStatus = WAITING_AT_QJ;
  // Lot 13 goes out ahead of lot 12, so a feeder that ignored the status would have had its chance
  // to print it by the time the line for lot 12 is seen.
  writer.PublishLotState(waiting);
  writer.PublishLotState(lot);
  EXPECT_TRUE(feeder.waitForText("completed lot #12: sugar, cocoa liquor, cocoa butter, vanilla\n", 30s))
      << feeder.standardOutput() << feeder.standardError();
  // The predicate is never true, so no output can end this wait early. The extra second gives an
  // unwanted line time to show up before its absence is checked.
  feeder.waitFor([](const std::string &) { return false; }, 1s);
  EXPECT_EQ(feeder.standardOutput().find("completed lot #13"), std::string::npos) << feeder.standardOutput();
  // One recipe reader is not five stations.
  EXPECT_EQ(feeder.standardOutput().find("recipes acknowledged"), std::string::npos) << feeder.standardOutput();
  EXPECT_TRUE(feeder.running());

  // Five stations' recipe readers, all served: the feeder says so once.
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(subscriber->create_datareader_with_profile(topic, "QEXExampleQosLibrary", "FactoryStateData", nullptr,
                                                         DDS_STATUS_MASK_NONE),
              nullptr);
  }
  EXPECT_TRUE(feeder.waitForText("recipes acknowledged by 5 stations\n", 30s)) << feeder.standardOutput();
  // Two more seconds in which a repeated line would appear; the exact count of 1 then rules out a
  // feeder that reports on every check.
  feeder.waitFor([](const std::string &) { return false; }, 2s);
  const std::vector<std::string> lines = apps_test::Lines(feeder.standardOutput());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "recipes acknowledged by 5 stations"), 1);
  EXPECT_TRUE(feeder.running());
  feeder.stop();
  EXPECT_EQ(feeder.standardError().find("ERROR: "), std::string::npos) << feeder.standardError();
}

// A word in place of the number ends the program with status 2. Comparing the whole output also
// shows that the reason comes before the usage line and that no ready line was printed.
TEST(RecipeFeederProgram, RefusedCommandLine) {
  apps_test::LineDirectory directory(false);
  ASSERT_TRUE(directory.valid());
  apps_test::ProgramRun feeder(kProgram, {"--seconds", "x"}, directory.runDirectory());
  ASSERT_TRUE(feeder.started());
  EXPECT_EQ(feeder.waitExit(30s), 2);
  EXPECT_EQ(feeder.standardOutput(),
            "recipe_feeder: --seconds needs a whole number of seconds\n"
            "usage: recipe_feeder [--no-multicast] [--seconds N] [--seconds-of KIND N]\n");
}

}  // namespace
