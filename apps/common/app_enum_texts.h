// The texts of the station kinds and lot statuses: the content-filter literal, the ingredient a
// station adds, the station's display name and the status's display name. A value outside the
// tables (INVALID_CONTROLLER, or any number a peer sent) leaves the text as it was.
#pragma once

#include <string>

#include "apps/generated/chocolate_factory.h"

void KeldraneKindToFilterString(KeldraneKind kind, std::string &text);
void KeldraneKindToIngredientString(KeldraneKind kind, std::string &text);
void KeldraneKindToString(KeldraneKind kind, std::string &text);
void LotStatusKindToString(LotStatusKind status, std::string &text);
