/*
 * Turns the command line into a decision to run or to exit, and picks the profile documents. The
 * parser goes left to right and stops at --help or the first bad argument, so nothing after that
 * is looked at. Its result starts as "run with the defaults", which the early exits override.
 */
#include "apps/keldrane/keldrane_options.h"

#include <cstring>
#include <string_view>

#include "apps/common/console_line.h"

void PrintUsage(std::FILE *out) {
  // 31 columns is where the descriptions start, so continuation lines align under them.
  const std::string indent(31, ' ');
  WriteConsoleLine("Valid options are: ", out);
  WriteConsoleLine("    --controller-type [number] Valid values 1-5. Type of controller this app ", out);
  WriteConsoleLine(indent + "represents", out);
  WriteConsoleLine("    --no-multicast             Do not use multicast (note you must edit XML", out);
  WriteConsoleLine(indent + "config to include IP addresses)", out);
}

KeldraneCommandLine ParseKeldraneCommandLine(int argc, const char *const *argv, std::FILE *out) {
  KeldraneCommandLine result;
  for (int i = 1; i < argc; ++i) {
    // A string_view cannot be built from a null pointer; a null argument becomes empty text and
    // ends as a bad parameter.
    const std::string_view argument = argv[i] != nullptr ? argv[i] : "";
    if (argument == "--controller-type") {
      if (i + 1 >= argc) {
        WriteConsoleLine("Bad parameter: Did not pass a keldrane type", out);
        result.run = false;
        result.exitCode = -1;
        return result;
      }
      // The increment consumes the value, so in "--controller-type 3 --no-multicast" the loop goes
      // on at "--no-multicast" and does not take "3" for an option.
      const int kind = ReadOptionNumber(argv[++i]);
      if (kind < com::qex::pralinova::generated::SUGAR_CONTROLLER ||
          kind > com::qex::pralinova::generated::MILK_CONTROLLER) {
        WriteConsoleLine("Bad parameter: controller types are between 1 and 5", out);
        result.run = false;
        result.exitCode = -1;
        return result;
      }
      // The range check above makes this cast yield a real station kind.
      result.options.kind = static_cast<KeldraneKind>(kind);
    } else if (argument == "--no-multicast") {
      result.options.multicast = false;
    } else if (argument == "--help") {
      PrintUsage(out);
      result.run = false;
      result.exitCode = 0;
      return result;
    } else {
      WriteConsoleLine("Bad parameter: " + std::string(argument), out);
      PrintUsage(out);
      result.run = false;
      result.exitCode = -1;
      return result;
    }
  }
  return result;
}

std::vector<std::string> KeldraneProfileDocuments(bool multicast) {
  if (multicast) {
    return {"file://../../../src/Config/base_profile_multicast.xml",
            "file://../../../src/Config/recipe_profiles_multicast.xml"};
  }
  return {"file://../../../src/Config/base_profile_no_multicast.xml",
          "file://../../../src/Config/recipe_profiles_no_multicast.xml"};
}
