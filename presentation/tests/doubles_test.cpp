// The test-only stand-ins of presentation/tests/doubles/ must go as soon as a layer library
// defines the real function: a name defined in both fails here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

std::filesystem::path selfDirectory() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  buffer[n] = '\0';
  return std::filesystem::path(buffer).parent_path();
}

// Function names a double defines: a definition line starting in column 0 with a return type.
std::set<std::string> doubleNames() {
  std::set<std::string> names;
  const std::filesystem::path dir = std::filesystem::path(KORVANE_TEST_DATA_DIR).parent_path() / "doubles";
  const std::regex definition(R"(^[A-Za-z_][A-Za-z0-9_ \*]*\b([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]+)\()");
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, definition)) names.insert(m[1]);
    }
  }
  return names;
}

TEST(PresentationDoubles, NoDoubleIsAlsoDefinedInALayerLibrary) {
  const std::set<std::string> names = doubleNames();
  ASSERT_FALSE(names.empty()) << "no doubles found";
  std::set<std::string> defined;
  for (const char *lib : {"libkorvane_presentation.a", "libkorvane_protocol.a", "libkorvane_history.a"}) {
    const std::filesystem::path path = selfDirectory() / lib;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::string command = "nm -C --defined-only '" + path.string() + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (fgets(line, sizeof line, pipe) != nullptr) {
      const std::string text(line);
      for (const std::string &name : names) {
        if (text.find(" T " + name + "(") != std::string::npos) defined.insert(name + " in " + lib);
      }
    }
    pclose(pipe);
  }
  for (const std::string &d : defined) ADD_FAILURE() << "a double is also defined for real: " << d;
}

}  // namespace
