// The station program's command line, usage text, profile documents and its ending on an
// application exception.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/keldrane/keldrane_application.h"
#include "apps/keldrane/keldrane_options.h"
#include "apps/tests/app_test_output.h"

namespace {

using namespace com::qex::pralinova::generated;

// The usage text, assembled from its pieces.
std::string Usage() {
  // 31 columns is where the descriptions start: "    --controller-type [number]" takes 30
  // characters plus a space, and "    --no-multicast" takes 18 plus 13 spaces.
  const std::string indent(31, ' ');
  return std::string("Valid options are: ") + "\n" + "    --controller-type [number]" +
         " Valid values 1-5. Type of controller this app " + "\n" + indent + "represents" + "\n" +
         "    --no-multicast" + "             Do not use multicast " + "(note you must edit XML" + "\n" + indent +
         "config to include IP addresses)" + "\n";
}

// Expected both for numbers outside 1 to 5 and for text that is no number, such as "abc".
const std::string kBadKind = "Bad parameter: controller types are between 1 and 5\n";
const std::string kNoKind = "Bad parameter: Did not pass a keldrane type\n";

// One command line and what parsing it must give. The kind and multicast fields are compared only
// in rows where run is true; in the other rows they merely fill the place.
struct Case {
  std::vector<std::string> arguments;
  std::string output;
  bool run;
  int exitCode;
  KeldraneKind kind;
  bool multicast;
};

TEST(KeldraneCommandLine, Table) {
  // Several rows pin the left-to-right order: the first of "--help" and "--bogus" decides, and a
  // bad kind wins over a later "--help". A repeated kind takes the last value, so 3 then 2 gives
  // cocoa butter. "3x" and " 4" are accepted as 3 and 4. 4294967297 is 2^32 + 1, which would pass
  // as 1 if it were cut to 32 bits, so its row checks that it is refused.
  const Case cases[] = {
      {{}, "", true, 0, SUGAR_CONTROLLER, true},
      {{"--help"}, Usage(), false, 0, SUGAR_CONTROLLER, true},
      {{"--help", "--bogus"}, Usage(), false, 0, SUGAR_CONTROLLER, true},
      {{"--help", "--controller-type"}, Usage(), false, 0, SUGAR_CONTROLLER, true},
      {{"--no-multicast", "--help"}, Usage(), false, 0, SUGAR_CONTROLLER, true},
      {{"--controller-type", "0"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "6"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "abc"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "-1"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "99999999999"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "4294967297"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "0", "--help"}, kBadKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type"}, kNoKind, false, -1, SUGAR_CONTROLLER, true},
      {{"--no-multicast", "--controller-type"}, kNoKind, false, -1, SUGAR_CONTROLLER, false},
      {{"--bogus"}, "Bad parameter: --bogus\n" + Usage(), false, -1, SUGAR_CONTROLLER, true},
      {{"--no-multicast", "-h"}, "Bad parameter: -h\n" + Usage(), false, -1, SUGAR_CONTROLLER, false},
      {{"--bogus", "--help"}, "Bad parameter: --bogus\n" + Usage(), false, -1, SUGAR_CONTROLLER, true},
      {{"--controller-type", "3x"}, "", true, 0, COCOA_LIQUOR_CONTROLLER, true},
      {{"--controller-type", "3", "--controller-type", "2"}, "", true, 0, COCOA_BUTTER_CONTROLLER, true},
      {{"--controller-type", "5", "--no-multicast"}, "", true, 0, MILK_CONTROLLER, false},
      {{"--no-multicast", "--controller-type", " 4"}, "", true, 0, VANILLA_CONTROLLER, false},
      {{"--controller-type", "1"}, "", true, 0, SUGAR_CONTROLLER, true},
  };
  for (const Case &c : cases) {
    // Names the failing row's arguments in the report, since all rows share the same expectations.
    SCOPED_TRACE(apps_test::ArgumentsTrace(c.arguments));
    apps_test::Arguments arguments(c.arguments);
    // A fresh capture for each row keeps one row's text out of the next comparison.
    apps_test::CapturedOutput out;
    const KeldraneCommandLine parsed = ParseKeldraneCommandLine(arguments.argc(), arguments.argv(), out.file());
    EXPECT_EQ(out.text(), c.output);
    EXPECT_EQ(parsed.run, c.run);
    EXPECT_EQ(parsed.exitCode, c.exitCode);
    // A command line that ends the program has no options worth comparing; only its text, run flag
    // and exit code count.
    if (c.run) {
      EXPECT_EQ(parsed.options.kind, c.kind);
      EXPECT_EQ(parsed.options.multicast, c.multicast);
    }
  }
}

// Comparing whole vectors fixes the number of documents and their order, base profile before
// recipe profiles, as well as the names.
TEST(KeldraneCommandLine, ProfileDocumentsByMulticastChoice) {
  EXPECT_EQ(KeldraneProfileDocuments(true),
            (std::vector<std::string>{"file://../../../src/Config/base_profile_multicast.xml",
                                      "file://../../../src/Config/recipe_profiles_multicast.xml"}));
  EXPECT_EQ(KeldraneProfileDocuments(false),
            (std::vector<std::string>{"file://../../../src/Config/base_profile_no_multicast.xml",
                                      "file://../../../src/Config/recipe_profiles_no_multicast.xml"}));
}

// A body that does not throw lets control come back to the caller, so this case can run in the
// test process itself, without a child.
TEST(KeldraneApplication, BodyThatReturnsReturns) {
  apps_test::CapturedOutput out;
  bool ran = false;
  RunKeldraneApplication([&] { ran = true; }, out.file());
  EXPECT_TRUE(ran);
  EXPECT_EQ(out.text(), "");
}

// The body's failure ends the process at once; the child writes its output into a file the test
// reads afterwards.
void RunAndFail(const std::string &path, int kind) {
  // A file is used because the child's memory is not shared with the test that checks the text.
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    // 3 here and 4 below differ from the expected codes 0 and 1, so neither an unopened file nor a
    // normal return can pass for the ending under test.
    std::_Exit(3);
  }
  // The stream is not closed here, so the text reaches the file only if the call flushes it before
  // ending the process.
  RunKeldraneApplication(
      [kind] {
        // Kind 0 throws the text as a std::string, any other kind an allocation failure; the two
        // are reported with different exit codes.
        if (kind == 0) {
          throw std::string("Failed to create DomainParticipant object");
        }
        throw std::bad_alloc();
      },
      out);
  std::_Exit(4);  // not reached
}

// GoogleTest runs suites whose names end in DeathTest before the others, which keeps the child
// processes ahead of tests that may start threads.
TEST(KeldraneApplicationDeathTest, ThrownTextIsPrintedAndEndsTheProcessWithZero) {
  const std::string path = apps_test::ChildOutputPath("keldrane_text");
  // Clears a file left by an earlier run, so old text cannot satisfy the comparison below.
  std::remove(path.c_str());
  // The statement runs in a child process, and this checks only how that child ended; its text is
  // read from the file afterwards.
  EXPECT_EXIT(RunAndFail(path, 0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(apps_test::ReadFile(path), "Application exception Failed to create DomainParticipant object\n");
  std::remove(path.c_str());
}

TEST(KeldraneApplicationDeathTest, AllocationFailureIsPrintedAndEndsTheProcessWithOne) {
  const std::string path = apps_test::ChildOutputPath("keldrane_memory");
  std::remove(path.c_str());
  // Here the status is 1, unlike the thrown text above, which ends with 0 although the line starts
  // with the same "Application exception".
  EXPECT_EXIT(RunAndFail(path, 1), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(apps_test::ReadFile(path), "Application exception out of memory\n");
  std::remove(path.c_str());
}

}  // namespace
