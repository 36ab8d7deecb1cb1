/*
 * Turns the command line into options, the options into three recipes and a recipe into a
 * middleware sample, and builds the lines of text the tool prints. Parsing stores the general step
 * length and the lengths per station kind separately. They are combined when FeederRecipes builds
 * the steps, which is why the order of the arguments does not matter. FillChocolateRecipe then
 * copies one recipe into a sample whose name buffer must already exist.
 */
#include "apps/tools/recipe_feeder_setup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using namespace com::qex::pralinova::generated;

// A whole decimal integer within int, nothing else.
bool ReadWholeNumber(const char *text, int &value) {
  if (text == nullptr || *text == '\0') {
    return false;
  }
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  char *end = nullptr;
  const long number = std::strtol(text, &end, 10);
  // "12x" stops at the x and is refused. Where long has 64 bits, 3000000000 parses without an
  // error and the int limits refuse it.
  if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX) {
    return false;
  }
  value = static_cast<int>(number);
  return true;
}

bool ReadKind(const char *text, KeldraneKind &kind) {
  static constexpr struct {
    const char *name;
    KeldraneKind kind;
  } kNames[] = {{"SUGAR_CONTROLLER", SUGAR_CONTROLLER},
                {"COCOA_BUTTER_CONTROLLER", COCOA_BUTTER_CONTROLLER},
                {"COCOA_LIQUOR_CONTROLLER", COCOA_LIQUOR_CONTROLLER},
                {"VANILLA_CONTROLLER", VANILLA_CONTROLLER},
                {"MILK_CONTROLLER", MILK_CONTROLLER}};
  int number = 0;
  // Text that reads as a number is judged as a number alone: 9 is refused here and never compared
  // with the names.
  if (ReadWholeNumber(text, number)) {
    if (number < SUGAR_CONTROLLER || number > MILK_CONTROLLER) {
      return false;
    }
    kind = static_cast<KeldraneKind>(number);
    return true;
  }
  for (const auto &entry : kNames) {
    if (text != nullptr && std::strcmp(text, entry.name) == 0) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

}  // namespace

RecipeFeederCommandLine ParseRecipeFeederCommandLine(int argc, const char *const *argv) {
  RecipeFeederCommandLine result;
  const auto refuse = [&result](std::string error) {
    result.ok = false;
    result.error = std::move(error);
    return result;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (argument == "--no-multicast") {
      result.options.multicast = false;
    } else if (argument == "--seconds") {
      // The bound is tested before argv[i + 1] is read, so an option at the end of the line is
      // refused instead of reading past the arguments.
      if (i + 1 >= argc || !ReadWholeNumber(argv[i + 1], result.options.seconds)) {
        return refuse("--seconds needs a whole number of seconds");
      }
      ++i;
    } else if (argument == "--seconds-of") {
      KeldraneKind kind{};
      int seconds = 0;
      if (i + 2 >= argc || !ReadKind(argv[i + 1], kind)) {
        return refuse("--seconds-of needs a station kind (1-5 or its name) and a number of seconds");
      }
      if (!ReadWholeNumber(argv[i + 2], seconds)) {
        return refuse("--seconds-of needs a whole number of seconds");
      }
      // A repeated kind overwrites its earlier entry, so the last one given counts.
      result.options.secondsOf[kind] = seconds;
      i += 2;
    } else {
      return refuse("unknown argument " + std::string(argument));
    }
  }
  return result;
}

std::string RecipeFeederUsage() {
  return "usage: recipe_feeder [--no-multicast] [--seconds N] [--seconds-of KIND N]";
}

std::vector<FeederRecipe> FeederRecipes(const RecipeFeederOptions &options) {
  const auto steps = [&options](std::initializer_list<KeldraneKind> kinds) {
    std::vector<FeederRecipeStep> result;
    for (KeldraneKind kind : kinds) {
      // A length set for this kind wins over the general one: with 1 in general and 5 for
      // MILK_CONTROLLER, the milk step takes 5.
      const auto own = options.secondsOf.find(kind);
      result.push_back({kind, own != options.secondsOf.end() ? own->second : options.seconds});
    }
    return result;
  };
  return {
      {"Dark", steps({SUGAR_CONTROLLER, COCOA_LIQUOR_CONTROLLER, COCOA_BUTTER_CONTROLLER, VANILLA_CONTROLLER})},
      {"Milk", steps({SUGAR_CONTROLLER, COCOA_BUTTER_CONTROLLER, COCOA_LIQUOR_CONTROLLER, MILK_CONTROLLER})},
      {"White", steps({SUGAR_CONTROLLER, COCOA_BUTTER_CONTROLLER, MILK_CONTROLLER, VANILLA_CONTROLLER})},
  };
}

bool FillChocolateRecipe(const FeederRecipe &recipe, ChocolateRecipe &sample) {
  // Both checks come before the first write, so a refusal here leaves the sample as it was.
  if (sample.recipeName == nullptr || recipe.steps.size() > static_cast<std::size_t>(CHOCOLATE_SEQUENCE_MAX_LENGTH)) {
    return false;
  }
  // The terminator goes to index length, so the name buffer needs room for
  // CHOCOLATE_STRING_MAX_LENGTH characters plus one.
  const std::size_t length = std::min<std::size_t>(recipe.name.size(), CHOCOLATE_STRING_MAX_LENGTH);
  std::memcpy(sample.recipeName, recipe.name.data(), length);
  sample.recipeName[length] = '\0';
  const auto count = static_cast<int32_t>(recipe.steps.size());
  // The sequence must have its length before the loop below indexes its elements.
  if (!sample.steps.ensure_length(count, CHOCOLATE_SEQUENCE_MAX_LENGTH)) {
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    sample.steps[i].keldrane = recipe.steps[static_cast<std::size_t>(i)].station;
    sample.steps[i].seconds = recipe.steps[static_cast<std::size_t>(i)].seconds;
  }
  return true;
}

std::string FeederReadyLine(const std::vector<FeederRecipe> &recipes) {
  std::string line = "feeder ready:";
  for (const FeederRecipe &recipe : recipes) {
    line += ' ';
    line += recipe.name;
  }
  return line;
}

std::string FeederAcknowledgedLine(int stations) {
  return "recipes acknowledged by " + std::to_string(stations) + " stations";
}

std::string CompletedLotLine(const ChocolateLotState &lot) {
  std::string line = "completed lot #" + std::to_string(lot.lotID) + ": ";
  const int32_t count = lot.ingredients.length();
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      line += ", ";
    }
    const char *ingredient = lot.ingredients[i];
    // Appending a null pointer to a std::string is undefined, so a null ingredient adds nothing
    // but keeps its place between the commas.
    line += ingredient != nullptr ? ingredient : "";
  }
  return line;
}
