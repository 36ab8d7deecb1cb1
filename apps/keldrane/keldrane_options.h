// The command line of the station program:
//   keldrane [--controller-type N] [--no-multicast] [--help]
// options in any order, each may be repeated (the last kind counts).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "apps/generated/chocolate_factory.h"

struct KeldraneOptions {
  KeldraneKind kind = com::qex::pralinova::generated::SUGAR_CONTROLLER;
  bool multicast = true;
};

// What the command line asks for: run the station with the options, or end at once with the
// exit code (0 after --help, -1 after a bad parameter; the lines are printed already).
struct KeldraneCommandLine {
  bool run = true;
  int exitCode = 0;
  KeldraneOptions options;
};

// Reads the arguments from the first (the program's name, passed over), printing the usage text
// and the bad-parameter lines to out.
KeldraneCommandLine ParseKeldraneCommandLine(int argc, const char *const *argv, std::FILE *out = stdout);

// The five lines of the usage text.
void PrintUsage(std::FILE *out = stdout);

// The two profile documents of the multicast choice: the base document, then the recipe one.
// The URLs are relative to the working directory.
std::vector<std::string> KeldraneProfileDocuments(bool multicast);
