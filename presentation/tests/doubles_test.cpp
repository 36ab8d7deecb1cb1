// The test-only stand-ins of presentation/tests/doubles/ must go as soon as a layer library
// defines the real function (testsupport/doubles_check.h); the check's own reading of nm lines and
// of doubles folders is tested here once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/doubles_check.h"

namespace {

using korvane::test::definesFunction;
using korvane::test::doubleNames;

TEST(PresentationDoubles, ADefinitionIsFoundInEachFormAndOnlyThere) {
  struct Case {
    const char *line;
    bool defines;
  };
  const Case cases[] = {
      {"0000000000000040 T PRESX_f(int, void*)", true},
      {"0000000000000040 T PRESX_f", true},            // extern "C"
      {"0000000000000000 W PRESX_f(int)", true},       // inline or template
      {"0000000000000000 V PRESX_f", true},            // a weak object
      {"0000000000000000 i PRESX_f", true},            // indirect
      {"0000000000000040 t PRESX_f(int)", false},      // local to its unit: no clash
      {"0000000000000040 T PRESX_fg(int)", false},     // another name that begins alike
      {"0000000000000040 T PRESX_fg", false},
      {"0000000000000040 T korvane::PRESX_f(int)", false},
      {"0000000000000040 D PRESX_f", false},           // data
      {"                 U PRESX_f(int)", false},      // a use, not a definition
  };
  for (const Case &c : cases) EXPECT_EQ(c.defines, definesFunction(c.line, "PRESX_f")) << c.line;
}

// The layer's doubles go one by one as their functions are written; the check must hold while
// some remain and once none does.
TEST(PresentationDoubles, DoubleNamesAreReadFromAFolderThatMayBeEmptyOrGone) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("korvane_doubles_" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::remove_all(root);
  ASSERT_TRUE(std::filesystem::create_directories(root / "doubles"));
  EXPECT_TRUE(doubleNames(root / "missing").empty());
  EXPECT_TRUE(doubleNames(root / "doubles").empty());
  {
    std::ofstream out(root / "doubles" / "some_double.cpp");
    out << "int PRESX_reached(int *failReason, REDAWorker *worker) {\n"
           "  ADD_FAILURE() << \"PRESX_reached reached\";\n"
           "  return 0;\n"
           "}\n"
           "  void PRESX_indented(int) {}\n";
  }
  {
    std::ofstream out(root / "doubles" / "notes.txt");
    out << "int PRESX_notASource(int) {\n";
  }
  EXPECT_EQ((std::set<std::string>{"PRESX_reached"}), doubleNames(root / "doubles"));
  std::filesystem::remove_all(root);
}

TEST(PresentationDoubles, NoDoubleIsAlsoDefinedInALayerLibrary) {
  // The lowest layer and this one are always built before this test.
  korvane::test::expectNoDoubleDefinedInALayer({std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path() / "doubles"},
                                               {"platform", "presentation"});
}

}  // namespace
