/*
 * Runs the station's loop: wait for a batch of lot updates, announce the lots as waiting, then
 * work through them one at a time. Processing publishes a lot as in progress, waits for its
 * recipe, sleeps for the step's time, adds this station's ingredient and publishes the lot for the
 * next station or as completed. It all happens on the calling thread, so a slow lot or a late
 * recipe holds up those behind it.
 */
#include "apps/keldrane/lot_processor.h"

#include <new>
#include <string>
#include <vector>

#include "apps/common/app_enum_texts.h"
#include "apps/common/console_line.h"
#include "korvane/dds_string.h"
#include "korvane/object_utility.h"

using namespace com::qex::pralinova::generated;

namespace {

std::string StationName(KeldraneKind kind) {
  std::string name;
  KeldraneKindToString(kind, name);
  return name;
}

}  // namespace

LotProcessor::LotProcessor(KeldraneKind stationKind, KeldraneInterface *keldrane, std::FILE *output)
    : keldraneInterface(keldrane), kind(stationKind), out(output) {}

void LotProcessor::ProcessLots() {
  while (!stopRequested) {
    WriteConsoleLine("Keldrane " + StationName(kind) + " waiting for data", out);
    std::vector<ChocolateLotStateHolder> lots;
    keldraneInterface->GetLotStateReader()->WaitForChocolateLotUpdates(lots);
    // Goes over the whole batch before any processing, because ProcessLot sleeps. With two lots of
    // five seconds each, the second would otherwise not show as waiting until the first was done.
    for (const ChocolateLotStateHolder &lot : lots) {
      AcceptLot(lot);
    }
    for (const ChocolateLotStateHolder &lot : lots) {
      ProcessLot(lot);
    }
  }
}

void LotProcessor::AcceptLot(const ChocolateLotStateHolder &lot) {
  ChocolateLotStateHolder updatedState(lot);
  // Set before either call below: lotID and controller together are the instance key, so the
  // update or unregistration applies to this station's own instance of the lot.
  updatedState.controller = kind;
  if (lot.lotStatus == LOT_COMPLETED) {
    keldraneInterface->GetLotStateWriter()->UnregisterLotState(updatedState);
    return;
  }
  updatedState.nextController = INVALID_CONTROLLER;
  updatedState.lotStatus = WAITING_AT_QJ;
  keldraneInterface->GetLotStateWriter()->PublishLotState(updatedState);
}

void LotProcessor::ProcessLot(const ChocolateLotStateHolder &lot) {
  // AcceptLot has already unregistered a completed lot, and no work is left to do on it.
  if (lot.lotStatus == LOT_COMPLETED) {
    return;
  }
  ChocolateLotStateWriter *writer = keldraneInterface->GetLotStateWriter();
  ChocolateLotStateHolder updatedState(lot);
  updatedState.controller = kind;
  updatedState.lotStatus = PROCESSING_AT_QJ;
  updatedState.nextController = INVALID_CONTROLLER;
  writer->PublishLotState(updatedState);

  const std::string recipeName = lot.recipeName != nullptr ? lot.recipeName : "";
  ChocolateRecipeHolder recipe;
  // False covers both an unknown recipe and one without a valid sample; either way the lot stays
  // here and asks again after each wait.
  while (!keldraneInterface->GetRecipeReader()->GetRecipe(recipeName, recipe, out)) {
    WriteConsoleLine("Have not received the required recipe.  Waiting for " + std::to_string(recipeWait.sec) +
                         " seconds for recipe.",
                     out);
    ZOVAUtility::sleep(recipeWait);
  }

  ChocolateLotStateHolder nextState(lot);
  const DDS_Long stepCount = recipe.steps.length();
  DDS_Long stepIndex = 0;
  // Stops at the first step for this station; reaching stepCount means there is none. An empty
  // recipe ends there at once.
  while (stepIndex < stepCount && recipe.steps[stepIndex].keldrane != kind) {
    ++stepIndex;
  }
  // The lot was addressed here from a recipe (from outside the system) without a step of this
  // station: there is no time to wait and no next station. The lot goes no further.
  if (stepIndex == stepCount) {
    WriteConsoleLine("Keldrane " + StationName(kind) + " cannot process lot #" + std::to_string(lot.lotID) +
                         ": recipe " + recipeName + " has no step for this station",
                     out);
    // Uses updatedState because it carries the key under which the processing state was published.
    writer->UnregisterLotState(updatedState);
    return;
  }
  const RecipeStep currentStep = recipe.steps[stepIndex];
  // With steps for stations 1, 3 and 5, station 3 stops at index 1 and assigns the lot to station
  // 5; station 5 stops at index 2, the last, and completes it.
  if (stepIndex == stepCount - 1) {
    nextState.nextController = INVALID_CONTROLLER;
    nextState.lotStatus = LOT_COMPLETED;
  } else {
    nextState.nextController = recipe.steps[stepIndex + 1].keldrane;
    nextState.lotStatus = ASSIGNED_TO_QJ;
  }

  WriteConsoleLine("Keldrane " + StationName(kind) + " processing lot #" + std::to_string(lot.lotID) + " for " +
                       std::to_string(currentStep.seconds) + " seconds",
                   out);
  // A step's time comes from outside: none or a negative one hands the lot on at once.
  if (currentStep.seconds > 0) {
    const DDS_Duration_t busySleep{currentStep.seconds, 0};
    ZOVAUtility::sleep(busySleep);
  }

  // The list holds at most nine ingredients; a lot that already has them (a recipe that cycles
  // between stations, or a lot from elsewhere) cannot take this station's and is dropped.
  const DDS_Long count = nextState.ingredients.length();
  // Grows the list by one slot: two ingredients give length 3, and the new one goes to index 2.
  // With nine present it asks for ten and is refused.
  if (!nextState.ingredients.ensure_length(count + 1, count + 1)) {
    WriteConsoleLine("Keldrane " + StationName(kind) + " cannot hand on lot #" + std::to_string(lot.lotID) +
                         ": ingredient list full",
                     out);
    writer->UnregisterLotState(updatedState);
    return;
  }
  std::string ingredient;
  KeldraneKindToIngredientString(kind, ingredient);
  if (DDS_String_replace(&nextState.ingredients[count], ingredient.c_str()) == nullptr) {
    // This is not a thrown text, so the application runner reports it as out of memory and exits
    // with status 1.
    throw std::bad_alloc();
  }

  std::string nextName;
  KeldraneKindToString(nextState.nextController, nextName);
  WriteConsoleLine("Keldrane " + StationName(kind) + " sending lot #" + std::to_string(lot.lotID) + " to " + nextName,
                   out);
  // Published last, so the next station hears of the lot only after the step's time has passed and
  // the ingredient is in the list.
  writer->PublishLotState(nextState);
}
