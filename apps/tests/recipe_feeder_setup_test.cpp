// The recipe feeder's command line, its recipes as samples and its lines.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/tests/app_test_output.h"
#include "apps/tools/recipe_feeder_setup.h"

namespace {

using namespace com::qex::pralinova::generated;

// Checks the feeder's logic in process, without a bus or a second program. Options, either default
// or parsed from a command line, go into FeederRecipes, and the resulting recipes are then checked
// as plain data, as filled samples or as text lines. The helper here flattens a recipe's steps
// into pairs, so that stations, order and seconds are compared together. Samples must be
// initialized before they are filled and finalized afterwards.
std::vector<std::pair<KeldraneKind, int>> Steps(const FeederRecipe &recipe) {
  std::vector<std::pair<KeldraneKind, int>> steps;
  for (const FeederRecipeStep &step : recipe.steps) {
    steps.emplace_back(step.station, step.seconds);
  }
  return steps;
}

// The order of steps is part of each recipe: Dark takes cocoa liquor before cocoa butter, Milk the
// other way round. The ready line lists the names in the same order as the recipes.
TEST(RecipeFeeder, DefaultRecipesHaveOneSecondSteps) {
  const std::vector<FeederRecipe> recipes = FeederRecipes(RecipeFeederOptions{});
  ASSERT_EQ(recipes.size(), 3u);
  EXPECT_EQ(recipes[0].name, "Dark");
  EXPECT_EQ(Steps(recipes[0]), (std::vector<std::pair<KeldraneKind, int>>{{SUGAR_CONTROLLER, 1},
                                                                          {COCOA_LIQUOR_CONTROLLER, 1},
                                                                          {COCOA_BUTTER_CONTROLLER, 1},
                                                                          {VANILLA_CONTROLLER, 1}}));
  EXPECT_EQ(recipes[1].name, "Milk");
  EXPECT_EQ(Steps(recipes[1]), (std::vector<std::pair<KeldraneKind, int>>{{SUGAR_CONTROLLER, 1},
                                                                          {COCOA_BUTTER_CONTROLLER, 1},
                                                                          {COCOA_LIQUOR_CONTROLLER, 1},
                                                                          {MILK_CONTROLLER, 1}}));
  EXPECT_EQ(recipes[2].name, "White");
  EXPECT_EQ(Steps(recipes[2]), (std::vector<std::pair<KeldraneKind, int>>{{SUGAR_CONTROLLER, 1},
                                                                          {COCOA_BUTTER_CONTROLLER, 1},
                                                                          {MILK_CONTROLLER, 1},
                                                                          {VANILLA_CONTROLLER, 1}}));
  EXPECT_EQ(FeederReadyLine(recipes), "feeder ready: Dark Milk White");
  EXPECT_EQ(FeederAcknowledgedLine(5), "recipes acknowledged by 5 stations");
}

TEST(RecipeFeeder, CommandLineTable) {
  // In rows with ok false, only the refusal and the presence of an error text are checked; their
  // remaining values are placeholders.
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    bool multicast;
    int sugar;         // seconds of Sugar's steps
    int cocoaButter;   // seconds of Cocoa Butter's steps
  };
  // A station's own seconds win over the general ones wherever they stand: "--seconds-of" 4
  // followed by "--seconds 0" leaves Cocoa Butter at 4 and Sugar at 0. For one station given
  // twice, the last value counts, so 4 then 6 gives 6. Negative seconds are accepted. Stations go
  // by number from 1 to 5 or by their full name, so 0, 6 and COCOA_BUTTER are refused, as are
  // trailing characters and a number too large for an int.
  const Case cases[] = {
      {{}, true, true, 1, 1},
      {{"--no-multicast"}, true, false, 1, 1},
      {{"--seconds", "0"}, true, true, 0, 0},
      {{"--seconds-of", "2", "4"}, true, true, 1, 4},
      {{"--seconds-of", "COCOA_BUTTER_CONTROLLER", "4", "--seconds", "0"}, true, true, 0, 4},
      {{"--seconds", "3", "--seconds-of", "1", "-5", "--no-multicast"}, true, false, -5, 3},
      {{"--seconds-of", "2", "4", "--seconds-of", "2", "6"}, true, true, 1, 6},
      {{"--seconds"}, false, true, 0, 0},
      {{"--seconds", "1x"}, false, true, 0, 0},
      {{"--seconds", "99999999999"}, false, true, 0, 0},
      {{"--seconds-of", "2"}, false, true, 0, 0},
      {{"--seconds-of", "0", "4"}, false, true, 0, 0},
      {{"--seconds-of", "6", "4"}, false, true, 0, 0},
      {{"--seconds-of", "COCOA_BUTTER", "4"}, false, true, 0, 0},
      {{"--seconds-of", "2", "many"}, false, true, 0, 0},
      {{"--bogus"}, false, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(apps_test::ArgumentsTrace(c.arguments));
    apps_test::Arguments arguments(c.arguments);
    const RecipeFeederCommandLine parsed = ParseRecipeFeederCommandLine(arguments.argc(), arguments.argv());
    EXPECT_EQ(parsed.ok, c.ok);
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.options.multicast, c.multicast);
    // The seconds are read from the finished recipes and not from the options, so the table covers
    // both parsing and its effect. All three recipes have a Sugar and a Cocoa Butter step, so each
    // row's values are compared in every recipe.
    for (const FeederRecipe &recipe : FeederRecipes(parsed.options)) {
      for (const FeederRecipeStep &step : recipe.steps) {
        if (step.station == SUGAR_CONTROLLER) {
          EXPECT_EQ(step.seconds, c.sugar) << recipe.name;
        } else if (step.station == COCOA_BUTTER_CONTROLLER) {
          EXPECT_EQ(step.seconds, c.cocoaButter) << recipe.name;
        }
      }
    }
  }
  EXPECT_EQ(RecipeFeederUsage(), "usage: recipe_feeder [--no-multicast] [--seconds N] [--seconds-of KIND N]");
}

// Ties a sample's memory to a scope, so it is finalized even when a failed ASSERT leaves the test
// early. Copying is deleted because two copies would finalize the same memory.
class RecipeSample {
 public:
  RecipeSample() { EXPECT_TRUE(ChocolateRecipe_initialize(&recipe)); }
  RecipeSample(const RecipeSample &) = delete;
  RecipeSample &operator=(const RecipeSample &) = delete;
  ~RecipeSample() { ChocolateRecipe_finalize(&recipe); }
  ChocolateRecipe recipe;
};

TEST(RecipeFeeder, RecipesFillTheirSamples) {
  RecipeFeederOptions options;
  // Sets one station apart from the default, so a fill that mixed up steps or seconds would show:
  // Cocoa Butter must read 4 and every other step 1.
  options.secondsOf[COCOA_BUTTER_CONTROLLER] = 4;
  for (const FeederRecipe &recipe : FeederRecipes(options)) {
    SCOPED_TRACE(recipe.name);
    RecipeSample sample;
    ASSERT_TRUE(FillChocolateRecipe(recipe, sample.recipe));
    EXPECT_EQ(std::string(sample.recipe.recipeName), recipe.name);
    ASSERT_EQ(sample.recipe.steps.length(), static_cast<int32_t>(recipe.steps.size()));
    for (int32_t i = 0; i < sample.recipe.steps.length(); ++i) {
      EXPECT_EQ(sample.recipe.steps[i].keldrane, recipe.steps[static_cast<std::size_t>(i)].station);
      EXPECT_EQ(sample.recipe.steps[i].seconds, recipe.steps[static_cast<std::size_t>(i)].station ==
                                                        COCOA_BUTTER_CONTROLLER
                                                    ? 4
                                                    : 1);
    }
  }
}

// The two limits behave differently. Ten steps are refused outright while nine fit, but a name of
// 300 characters is accepted and cut to CHOCOLATE_STRING_MAX_LENGTH. The sample stays usable after
// the refusal, since the second fill reuses it.
TEST(RecipeFeeder, RecipesThatDoNotFitAreRefused) {
  RecipeSample sample;
  FeederRecipe tooLong{"Long", std::vector<FeederRecipeStep>(10, FeederRecipeStep{SUGAR_CONTROLLER, 1})};
  EXPECT_FALSE(FillChocolateRecipe(tooLong, sample.recipe));
  FeederRecipe nine{std::string(300, 'r'), std::vector<FeederRecipeStep>(9, FeederRecipeStep{MILK_CONTROLLER, 2})};
  ASSERT_TRUE(FillChocolateRecipe(nine, sample.recipe));
  EXPECT_EQ(std::string(sample.recipe.recipeName), std::string(CHOCOLATE_STRING_MAX_LENGTH, 'r'));
  EXPECT_EQ(sample.recipe.steps.length(), 9);
  // This sample never went through ChocolateRecipe_initialize. The recipe is the one that has just
  // fitted, so the refusal can only come from the sample.
  ChocolateRecipe unallocated;
  EXPECT_FALSE(FillChocolateRecipe(nine, unallocated));
}

TEST(RecipeFeeder, CompletedLotLineListsTheIngredientsInOrder) {
  ChocolateLotState lot;
  ASSERT_TRUE(ChocolateLotState_initialize(&lot));
  lot.lotID = 0;
  // With no ingredients the line still ends in the colon and space. Commas come only between
  // ingredients, as the four-item line below shows.
  EXPECT_EQ(CompletedLotLine(lot), "completed lot #0: ");
  const char *const ingredients[] = {"sugar", "cocoa liquor", "cocoa butter", "vanilla"};
  ASSERT_TRUE(lot.ingredients.ensure_length(4, CHOCOLATE_SEQUENCE_MAX_LENGTH));
  for (int i = 0; i < 4; ++i) {
    std::strcpy(lot.ingredients[i], ingredients[i]);
  }
  lot.lotID = 12;
  EXPECT_EQ(CompletedLotLine(lot), "completed lot #12: sugar, cocoa liquor, cocoa butter, vanilla");
  ChocolateLotState_finalize(&lot);
}

}  // namespace
