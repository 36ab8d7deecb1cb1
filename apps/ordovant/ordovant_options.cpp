/*
 * Turns the command line into options and derives from them the profile documents and the pause
 * between lots. The parser prints its own messages and reports through run and exitCode whether
 * the program goes on. Numbers are stored as read, even negative ones; OrdovantSendPeriod raises a
 * negative time to 0 later.
 */
#include "apps/ordovant/ordovant_options.h"

#include <string_view>

#include "apps/common/console_line.h"

void PrintOrdovantUsage(std::FILE *out) {
  WriteConsoleLine("Valid options are: ", out);
  WriteConsoleLine("    --num-lots [num]              Number of lots to start before shutting down", out);
  WriteConsoleLine("    --time-between [seconds]    Time between starting lot batches", out);
  WriteConsoleLine("    --no-multicast                 Do not use multicast (note you must edit XML", out);
  WriteConsoleLine(std::string(35, ' ') + "config to include IP addresses)", out);
}

OrdovantCommandLine ParseOrdovantCommandLine(int argc, const char *const *argv, std::FILE *out) {
  OrdovantCommandLine result;
  // Marks the shared result as ended and returns a copy of it, with the options read so far still
  // in it.
  const auto stop = [&result](int exitCode) {
    result.run = false;
    result.exitCode = exitCode;
    return result;
  };
  for (int i = 1; i < argc; ++i) {
    // A null entry becomes an empty text, which matches no option and so ends in the bad-parameter
    // branch.
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (argument == "--num-lots") {
      if (i + 1 >= argc) {
        WriteConsoleLine("Bad parameter: Did not pass number of lots", out);
        return stop(-1);
      }
      // Advancing i consumes the value, so in "--num-lots --help" the second word is read as the
      // number and no usage text is printed.
      result.options.numLots = ReadOptionNumber(argv[++i]);
    } else if (argument == "--time-between") {
      if (i + 1 >= argc) {
        WriteConsoleLine("Bad parameter: Did not pass number of seconds between lot commands", out);
        return stop(-1);
      }
      result.options.timeBetween = ReadOptionNumber(argv[++i]);
    } else if (argument == "--no-multicast") {
      result.options.multicast = false;
    } else if (argument == "--help") {
      PrintOrdovantUsage(out);
      return stop(0);
    } else {
      WriteConsoleLine("Bad parameter: " + std::string(argument), out);
      PrintOrdovantUsage(out);
      return stop(-1);
    }
  }
  return result;
}

std::vector<std::string> OrdovantProfileDocuments(bool multicast) {
  if (multicast) {
    return {"file://../../../src/Config/base_profile_multicast.xml",
            "file://../../../src/Config/recipe_profiles_multicast.xml"};
  }
  return {"file://../../../src/Config/base_profile_no_multicast.xml",
          "file://../../../src/Config/recipe_profiles_no_multicast.xml"};
}

DDS_Duration_t OrdovantSendPeriod(int timeBetween) {
  // A time of 20 gives 20 seconds and 0 nanoseconds; -5 gives a zero duration.
  return DDS_Duration_t{timeBetween > 0 ? timeBetween : 0, 0};
}
