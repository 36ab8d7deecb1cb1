// The command line of the manufacturing-execution program:
//   ordovant [--num-lots N] [--time-between SECONDS] [--no-multicast] [--help]
// read from left to right; the last value of an option counts, and the argument after
// --num-lots or --time-between is always taken as its value.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "korvane/dds_time.h"

struct OrdovantOptions {
  int numLots = 5;
  int timeBetween = 20;
  bool multicast = true;
};

// What the command line asks for: run with the options, or end at once with the exit code (0
// after --help, -1 after a bad or incomplete parameter; the lines are printed already).
struct OrdovantCommandLine {
  bool run = true;
  int exitCode = 0;
  OrdovantOptions options;
};

OrdovantCommandLine ParseOrdovantCommandLine(int argc, const char *const *argv, std::FILE *out = stdout);

// The five lines of the usage text.
void PrintOrdovantUsage(std::FILE *out = stdout);

// The two profile documents of the multicast choice: the base document, then the recipe one.
std::vector<std::string> OrdovantProfileDocuments(bool multicast);

// The pause between two lots: the time between lots in seconds; a negative time gives no pause.
DDS_Duration_t OrdovantSendPeriod(int timeBetween);
