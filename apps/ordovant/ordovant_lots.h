// The lots Ordovant starts and the lines it prints about them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "apps/generated/chocolate_factory.h"

// "Dark", "Milk", "White": lot j is made with entry j mod 3.
std::vector<std::string> OrdovantRecipeNames();

// The banner of the start-up, followed by an empty line.
void PrintOrdovantBanner(std::FILE *out = stdout);

// "Sending command to start lot with recipe <name>".
std::string StartLotLine(std::string_view recipeName);

// Copies the name into the lot's own recipeName buffer (room for the model's 256 characters and
// the terminating zero); a longer name is cut at 256 characters. False when the lot has no
// buffer (it was not initialized with memory).
bool SetLotRecipeName(ChocolateLotState &lot, std::string_view name);

// Sets up a freshly initialized lot as the start of lot j: lotID j, no controller, recipe
// recipeNames[j mod 3], next station Sugar, assigned; the ingredients stay empty. False when the
// recipe name cannot be stored.
bool PrepareStartLot(ChocolateLotState &lot, int lotNumber, const std::vector<std::string> &recipeNames);

// The monitor's line for one lot state: "Lot #<id> is in state: <status> at controller: <name>",
// the station being nextController while the lot is assigned and controller in every other
// state; a value without a text gives an empty text.
std::string FormatLotStateLine(const ChocolateLotState &lot);
