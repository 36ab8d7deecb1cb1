// The test-only stand-ins of presentation/tests/doubles/ must go as soon as a layer library
// defines the real function: a name defined in both fails here. Every layer library of the build
// is searched (the real function may come with a layer above this one, which the presentation
// tests do not link), and a definition counts whatever its form: a C++ function, an extern "C"
// one, a weak (inline or template) one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::filesystem::path selfDirectory() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  buffer[n] = '\0';
  return std::filesystem::path(buffer).parent_path();
}

// Function names the doubles of a folder define: a definition line starting in column 0 with a
// return type, in a source file or in a header that programs without the test framework include.
// A folder that is empty or gone (every double replaced by its real function) defines none.
std::set<std::string> doubleNames(const std::filesystem::path &dir) {
  std::set<std::string> names;
  const std::regex definition(R"(^[A-Za-z_][A-Za-z0-9_ \*]*\b([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\()");
  std::error_code error;
  std::filesystem::directory_iterator entries(dir, error);
  if (error) return names;
  for (const auto &entry : entries) {
    if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, definition)) names.insert(m[1]);
    }
  }
  return names;
}

// The layer libraries of the build, beside the test program: static, or shared where the build
// makes them so.
std::vector<std::filesystem::path> layerLibraries() {
  std::vector<std::filesystem::path> libraries;
  const std::regex layer(R"(libkorvane_[a-z0-9_]+\.(a|so))");
  for (const auto &entry : std::filesystem::directory_iterator(selfDirectory())) {
    if (entry.is_regular_file() && std::regex_match(entry.path().filename().string(), layer)) {
      libraries.push_back(entry.path());
    }
  }
  return libraries;
}

// Whether a line of `nm -C --defined-only` defines name as a global function: text (T), weak
// (W, V) or indirect (i), with the demangled argument list of a C++ function or, for a C one,
// none.
bool definesFunction(const std::string &line, const std::string &name) {
  static const std::regex symbol(R"(^[0-9a-fA-F]*\s+([TWVi])\s+(.+?)\s*$)");
  std::smatch m;
  if (!std::regex_match(line, m, symbol)) return false;
  const std::string demangled = m[2];
  return demangled == name || demangled.rfind(name + "(", 0) == 0;
}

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

std::filesystem::path doublesDirectory() {
  return std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path() / "doubles";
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
  const std::set<std::string> names = doubleNames(doublesDirectory());
  const std::vector<std::filesystem::path> libraries = layerLibraries();
  std::set<std::string> found;
  for (const std::filesystem::path &path : libraries) found.insert(path.filename().string());
  // The lowest layer and this one are always built before this test.
  auto built = [&](const std::string &layer) {
    return found.count("libkorvane_" + layer + ".a") + found.count("libkorvane_" + layer + ".so");
  };
  EXPECT_EQ(1u, built("platform")) << "layer libraries not found beside " << selfDirectory();
  EXPECT_EQ(1u, built("presentation"));
  std::set<std::string> defined;
  for (const std::filesystem::path &path : libraries) {
    const std::string command = "nm -C --defined-only '" + path.string() + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[8192];
    int symbols = 0;
    while (fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text(line);
      ++symbols;
      for (const std::string &name : names) {
        if (definesFunction(text, name)) defined.insert(name + " in " + path.filename().string());
      }
    }
    EXPECT_EQ(0, pclose(pipe)) << "nm failed on " << path;
    EXPECT_GT(symbols, 0) << "nm listed nothing of " << path;
  }
  for (const std::string &d : defined) ADD_FAILURE() << "a double is also defined for real: " << d;
}

}  // namespace
