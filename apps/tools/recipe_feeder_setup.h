// The recipe feeder, a test tool that stands for the recipe source outside the line: its command
// line, its recipes and the lines it prints.
//   recipe_feeder [--no-multicast] [--seconds N] [--seconds-of KIND N]
// --seconds sets the length of every step, --seconds-of the steps of one station kind (a number
// 1 to 5 or the kind's name, e.g. COCOA_BUTTER_CONTROLLER), whichever order they come in.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory.h"

struct FeederRecipeStep {
  KeldraneKind station;
  int seconds;
};

struct FeederRecipe {
  std::string name;
  std::vector<FeederRecipeStep> steps;
};

struct RecipeFeederOptions {
  bool multicast = true;
  int seconds = 1;
  std::map<KeldraneKind, int> secondsOf;
};

// The outcome of the command line: the options, or the reason it was refused.
struct RecipeFeederCommandLine {
  bool ok = true;
  std::string error;
  RecipeFeederOptions options;
};

RecipeFeederCommandLine ParseRecipeFeederCommandLine(int argc, const char *const *argv);
// The usage line printed after a refused command line.
std::string RecipeFeederUsage();

// Dark, Milk and White with the step lengths of the options.
std::vector<FeederRecipe> FeederRecipes(const RecipeFeederOptions &options);

// Fills an initialized recipe sample: its name (cut at the model's 256 characters) and its steps.
// False when the sample has no name buffer or the steps do not fit.
bool FillChocolateRecipe(const FeederRecipe &recipe, ChocolateRecipe &sample);

// "feeder ready: Dark Milk White".
std::string FeederReadyLine(const std::vector<FeederRecipe> &recipes);
// "recipes acknowledged by <n> stations".
std::string FeederAcknowledgedLine(int stations);
// "completed lot #<id>: " and the lot's ingredients, separated by ", ".
std::string CompletedLotLine(const ChocolateLotState &lot);
