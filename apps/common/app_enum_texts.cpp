/*
 * Turns station kinds and lot statuses into texts by searching two constant tables from the top.
 * The three station lookups share one search and differ in the column they copy; the status lookup
 * walks its own table. A caller that has to notice a missing value should set the string to
 * something recognizable first.
 */
#include "apps/common/app_enum_texts.h"

#include <array>

namespace {

struct KindTexts {
  KeldraneKind kind;
  // Holds its own single quotes because it stands in for %0 in the lot-state reader's filter,
  // giving nextController = 'SUGAR_CONTROLLER'.
  const char *filter;
  const char *ingredient;
  const char *name;
};

// Keep the size equal to the number of rows: a spare row would be zero-filled, so
// INVALID_CONTROLLER (0) would match it and a null pointer would be assigned to a string.
constexpr std::array<KindTexts, 5> kKindTexts{{
    {com::qex::pralinova::generated::SUGAR_CONTROLLER, "'SUGAR_CONTROLLER'", "sugar", "Sugar Controller"},
    {com::qex::pralinova::generated::COCOA_BUTTER_CONTROLLER, "'COCOA_BUTTER_CONTROLLER'", "cocoa butter",
     "Cocoa Butter Controller"},
    {com::qex::pralinova::generated::COCOA_LIQUOR_CONTROLLER, "'COCOA_LIQUOR_CONTROLLER'", "cocoa liquor",
     "Cocoa Liquor Controller"},
    {com::qex::pralinova::generated::VANILLA_CONTROLLER, "'VANILLA_CONTROLLER'", "vanilla", "Vanilla Controller"},
    {com::qex::pralinova::generated::MILK_CONTROLLER, "'MILK_CONTROLLER'", "milk", "Milk Controller"},
}};

struct StatusText {
  LotStatusKind status;
  const char *name;
};

constexpr std::array<StatusText, 4> kStatusTexts{{
    {com::qex::pralinova::generated::ASSIGNED_TO_QJ, "Assigned to Keldrane"},
    {com::qex::pralinova::generated::WAITING_AT_QJ, "Waiting at Keldrane"},
    {com::qex::pralinova::generated::PROCESSING_AT_QJ, "Processing at Keldrane"},
    {com::qex::pralinova::generated::LOT_COMPLETED, "Lot Completed"},
}};

// The result points into the constant table, so it stays valid and nobody frees it; null means no
// row.
const KindTexts *FindKind(KeldraneKind kind) {
  for (const KindTexts &row : kKindTexts) {
    if (row.kind == kind) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

void KeldraneKindToFilterString(KeldraneKind kind, std::string &text) {
  if (const KindTexts *row = FindKind(kind)) {
    text = row->filter;
  }
}

void KeldraneKindToIngredientString(KeldraneKind kind, std::string &text) {
  if (const KindTexts *row = FindKind(kind)) {
    text = row->ingredient;
  }
}

void KeldraneKindToString(KeldraneKind kind, std::string &text) {
  if (const KindTexts *row = FindKind(kind)) {
    text = row->name;
  }
}

void LotStatusKindToString(LotStatusKind status, std::string &text) {
  for (const StatusText &row : kStatusTexts) {
    if (row.status == status) {
      text = row.name;
      return;
    }
  }
}
