#include "testsupport/doubles_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

namespace korvane::test {

namespace {

std::filesystem::path selfDirectory() {
  char buffer[4096];
  // readlink writes no terminating zero, so one octet of the buffer is kept for it.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  buffer[n] = '\0';
  return std::filesystem::path(buffer).parent_path();
}

}  // namespace

std::set<std::string> doubleNames(const std::filesystem::path &dir) {
  std::set<std::string> names;
  // The name must start with a capital and hold an underscore: "int Foo_open(int x)" gives
  // Foo_open, while an indented call or a line without a return type gives nothing.
  const std::regex definition(R"(^[A-Za-z_][A-Za-z0-9_ \*]*\b([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\()");
  std::error_code error;
  // With the error code, a missing folder yields an empty set instead of an exception.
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

bool definesFunction(const std::string &line, const std::string &name) {
  static const std::regex symbol(R"(^[0-9a-fA-F]*\s+([TWVi])\s+(.+?)\s*$)");
  std::smatch m;
  if (!std::regex_match(line, m, symbol)) return false;
  const std::string demangled = m[2];
  // The parenthesis ends the name: for Foo_open, "Foo_open(int)" matches but "Foo_open2(int)" does
  // not.
  return demangled == name || demangled.rfind(name + "(", 0) == 0;
}

std::filesystem::path doublesFolder(const std::filesystem::path &sourceRoot, const std::string &layer) {
  return sourceRoot / layer / "tests" / "doubles";
}

void expectNoDoubleDefinedInALayer(const std::vector<std::filesystem::path> &doublesFolders,
                                   const std::vector<std::string> &requiredLayers) {
  std::set<std::string> names;
  for (const std::filesystem::path &dir : doublesFolders) {
    const std::set<std::string> some = doubleNames(dir);
    names.insert(some.begin(), some.end());
  }
  const std::vector<std::filesystem::path> libraries = layerLibraries();
  std::set<std::string> found;
  for (const std::filesystem::path &path : libraries) found.insert(path.filename().string());
  for (const std::string &layer : requiredLayers) {
    // Exactly one form must be there: neither gives 0, and a static and a shared one side by side
    // give 2, which fails as well.
    EXPECT_EQ(1u, found.count("libkorvane_" + layer + ".a") + found.count("libkorvane_" + layer + ".so"))
        << "libkorvane_" << layer << " not found beside " << selfDirectory();
  }
  // A set, so a name that several lines of one library define is reported once.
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
    // nm's error text is discarded above, so its exit status is what reveals a failure.
    EXPECT_EQ(0, pclose(pipe)) << "nm failed on " << path;
    EXPECT_GT(symbols, 0) << "nm listed nothing of " << path;
  }
  for (const std::string &d : defined) ADD_FAILURE() << "a double is also defined for real: " << d;
}

}  // namespace korvane::test
