/*
 * Prepares the first state of each lot and builds the console texts about lots. PrepareStartLot
 * fills the caller's lot and leaves the recipe text to SetLotRecipeName, whose result it passes
 * on. FormatLotStateLine works the other way, from a received state to a line.
 */
#include "apps/ordovant/ordovant_lots.h"

#include <algorithm>
#include <cstring>

#include "apps/common/app_enum_texts.h"
#include "apps/common/console_line.h"

std::vector<std::string> OrdovantRecipeNames() { return {"Dark", "Milk", "White"}; }

void PrintOrdovantBanner(std::FILE *out) {
  WriteConsoleLine("Sending chocolate lot commands over QEX Korvane DDS\n", out);
}

std::string StartLotLine(std::string_view recipeName) {
  return "Sending command to start lot with recipe " + std::string(recipeName);
}

bool SetLotRecipeName(ChocolateLotState &lot, std::string_view name) {
  if (lot.recipeName == nullptr) {
    return false;
  }
  // A name of 300 characters is copied up to 256 and its zero goes to index 256, the last place of
  // the buffer.
  const std::size_t length = std::min<std::size_t>(name.size(), CHOCOLATE_STRING_MAX_LENGTH);
  std::memcpy(lot.recipeName, name.data(), length);
  lot.recipeName[length] = '\0';
  return true;
}

bool PrepareStartLot(ChocolateLotState &lot, int lotNumber, const std::vector<std::string> &recipeNames) {
  // An empty list would make the remainder below a division by zero.
  if (recipeNames.empty() || lotNumber < 0) {
    return false;
  }
  lot.lotID = lotNumber;
  lot.controller = com::qex::pralinova::generated::INVALID_CONTROLLER;
  lot.nextController = com::qex::pralinova::generated::SUGAR_CONTROLLER;
  lot.lotStatus = com::qex::pralinova::generated::ASSIGNED_TO_QJ;
  // Lot 4 with three names takes entry 4 % 3 = 1, Milk.
  return SetLotRecipeName(lot, recipeNames[static_cast<std::size_t>(lotNumber) % recipeNames.size()]);
}

std::string FormatLotStateLine(const ChocolateLotState &lot) {
  std::string status;
  std::string controllerName;
  LotStatusKindToString(lot.lotStatus, status);
  // A newly started lot has INVALID_CONTROLLER as its controller, so only nextController names a
  // station.
  KeldraneKindToString(
      lot.lotStatus == com::qex::pralinova::generated::ASSIGNED_TO_QJ ? lot.nextController : lot.controller,
      controllerName);
  return "Lot #" + std::to_string(lot.lotID) + " is in state: " + status + " at controller: " + controllerName;
}
