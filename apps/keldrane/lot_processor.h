// The station's lot loop: takes the lots addressed to this station, marks each batch as waiting,
// then processes the lots one by one (processing state, recipe, the step's time, this station's
// ingredient, hand-over to the next station or completion). Failures are thrown as texts.
#pragma once

#include <cstdio>

#include "apps/common/chocolate_lot_state_reader.h"
#include "apps/keldrane/keldrane_interface.h"
#include "korvane/dds_time.h"

class LotProcessor {
 public:
  // The interface object stays the caller's; lines go to out.
  LotProcessor(KeldraneKind kind, KeldraneInterface *keldraneInterface, std::FILE *out = stdout);

  // Runs while no stop was requested (for ever, in the program).
  void ProcessLots();
  // First pass over a received lot: a completed lot unregisters this station's status instance
  // of it, any other is written there as waiting.
  void AcceptLot(const ChocolateLotStateHolder &lot);
  // Second pass: processes the lot and hands it on (completed lots were dealt with already).
  void ProcessLot(const ChocolateLotStateHolder &lot);

  // The pause between two lookups of a recipe not received yet (10 s unless changed); tests make
  // it short.
  void SetRecipeWait(const DDS_Duration_t &wait) { recipeWait = wait; }

 private:
  KeldraneInterface *keldraneInterface = nullptr;
  bool stopRequested = false;
  KeldraneKind kind;
  std::FILE *out = stdout;
  DDS_Duration_t recipeWait{10, 0};
};
