// The station program and Ordovant over profile documents a user has broken or cannot reach: a
// document missing, cut short, without FactoryStateData, FactoryStateData twice, a depth that is
// no number, or the program run from the root that holds src/ instead of three below it. Each
// program then logs a line naming the cause (the URL, the file and line, or the profile), prints
// its application exception as its last line and ends by itself with status 0, before any lot
// work, and without a sanitizer report.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/tests/ordovant_program_runner.h"
#include "testsupport/test_env.h"

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line (from 1) on which the text at position at lies.
int LineAt(const std::string &text, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    line += text[i] == '\n' ? 1 : 0;
  }
  return line;
}

// One program of the line and the exception line it ends with.
struct Program {
  const char *name;
  std::string path;
  std::string exceptionLine;
};

const Program kPrograms[] = {
    {"keldrane", std::string(KORVANE_APPS_BINARY_DIR) + "/keldrane",
     "Application exception Failed to create DomainParticipant object"},
    {"ordovant", std::string(KORVANE_APPS_BINARY_DIR) + "/ordovant",
     "Application exceptionFailed to create DomainParticipant object"},
};

// The two documents a program loads, by the names under src/Config/.
struct DocumentPair {
  bool multicast;
  std::string base;
  std::string recipes;
};

DocumentPair Pair(bool multicast) {
  const std::string suffix = multicast ? "multicast.xml" : "no_multicast.xml";
  return {multicast, "base_profile_" + suffix, "recipe_profiles_" + suffix};
}

// What a case does to the copy: it changes the documents of the pair in the directory and gives
// the texts the program's log must hold, each on some line before the exception line. It may
// also move the program's working directory.
struct Alteration {
  std::vector<std::string> logged;
  std::filesystem::path workingDirectory;
  std::string failure;  // set when the copy could not be altered as the case asks
};

using Alter = std::function<Alteration(const apps_test::LineDirectory &, const DocumentPair &)>;

// Replaces the first occurrence of from in the document; *at is where the new text begins.
bool Replace(const std::filesystem::path &path, const std::string &from, const std::string &to, std::string *text,
             std::size_t *at) {
  *text = ReadFile(path);
  *at = text->find(from);
  if (*at == std::string::npos) {
    return false;
  }
  text->replace(*at, from.size(), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << *text;
  return true;
}

// "'../../../src/Config/<name>'": how the parser names a document it read.
std::string ParsedFile(const std::string &name) { return "'../../../src/Config/" + name + "'"; }
// "'file://../../../src/Config/<name>'": how the loader names a URL it could not open.
std::string Url(const std::string &name) { return "'file://../../../src/Config/" + name + "'"; }

Alteration Missing(const apps_test::LineDirectory &directory, const std::string &name) {
  Alteration a;
  std::error_code error;
  if (!std::filesystem::remove(directory.configDirectory() / name, error)) {
    a.failure = "could not remove " + name;
  }
  a.logged = {"opening profiles group files " + Url(name)};
  return a;
}

// Cuts the document short just before the marker: the parser meets its end inside an element.
Alteration CutShort(const apps_test::LineDirectory &directory, const std::string &name, const std::string &marker) {
  Alteration a;
  const std::filesystem::path path = directory.configDirectory() / name;
  const std::string text = ReadFile(path);
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) {
    a.failure = marker + " not in " + name;
    return a;
  }
  const std::string cut = text.substr(0, at);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << cut;
  a.logged = {"Parse error at line " + std::to_string(LineAt(cut, cut.size())) + ": no element found",
              "Parse error in file " + ParsedFile(name)};
  return a;
}

// A second, empty FactoryStateData in the document's library.
Alteration FactoryStateDataTwice(const apps_test::LineDirectory &directory, const std::string &name) {
  Alteration a;
  std::string text;
  std::size_t at = 0;
  if (!Replace(directory.configDirectory() / name, "</qos_library>",
               "<qos_profile name=\"FactoryStateData\"/></qos_library>", &text, &at)) {
    a.failure = "no library in " + name;
    return a;
  }
  a.logged = {"'::QEXExampleQosLibrary::FactoryStateData' already exists",
              "Parse error at line " + std::to_string(LineAt(text, at)),
              "Parse error in file " + ParsedFile(name)};
  return a;
}

// The document's first history depth given as a word.
Alteration DepthTen(const apps_test::LineDirectory &directory, const std::string &name, const std::string &depth) {
  Alteration a;
  std::string text;
  std::size_t at = 0;
  if (!Replace(directory.configDirectory() / name, "<depth>" + depth + "</depth>", "<depth>ten</depth>", &text,
               &at)) {
    a.failure = "no depth " + depth + " in " + name;
    return a;
  }
  a.logged = {"Parse error at line " + std::to_string(LineAt(text, at)) + ": integer expected",
              "Parse error in file " + ParsedFile(name)};
  return a;
}

struct Case {
  const char *name;
  Alter alter;
};

const Case kCases[] = {
    {"base document missing",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return Missing(d, p.base); }},
    {"recipe document missing",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return Missing(d, p.recipes); }},
    {"base document cut short",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return CutShort(d, p.base, "<datareader_qos>"); }},
    {"recipe document cut short",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) {
       return CutShort(d, p.recipes, "</datawriter_qos>");
     }},
    // The recipe document's profile then names a base that is not there.
    {"base document without FactoryStateData",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) {
       Alteration a;
       std::string text;
       std::size_t at = 0;
       if (!Replace(d.configDirectory() / p.base, "<qos_profile name=\"FactoryStateData\">",
                    "<qos_profile name=\"FactoryData\">", &text, &at)) {
         a.failure = "no FactoryStateData in " + p.base;
       }
       a.logged = {"Base object 'FactoryStateData' not found", "Parse error in file " + ParsedFile(p.recipes)};
       return a;
     }},
    // Both documents load, but the profile the programs ask for is in neither.
    {"no document with FactoryStateData",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) {
       Alteration a;
       std::string text;
       std::size_t at = 0;
       if (!Replace(d.configDirectory() / p.base, "<qos_profile name=\"FactoryStateData\">",
                    "<qos_profile name=\"FactoryData\">", &text, &at) ||
           !Replace(d.configDirectory() / p.recipes, "base_name=\"FactoryStateData\"", "base_name=\"FactoryData\"",
                    &text, &at)) {
         a.failure = "no FactoryStateData in " + p.base + " or " + p.recipes;
       }
       a.logged = {"Profile 'QEXExampleQosLibrary::FactoryStateData' not found"};
       return a;
     }},
    {"FactoryStateData twice in the base document",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return FactoryStateDataTwice(d, p.base); }},
    {"FactoryStateData again in the recipe document",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return FactoryStateDataTwice(d, p.recipes); }},
    {"lot-state writer depth \"ten\"",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return DepthTen(d, p.base, "10"); }},
    {"recipe writer depth \"ten\"",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) { return DepthTen(d, p.recipes, "1"); }},
    // From the root that holds src/, the relative URLs reach three folders too high.
    {"run from the root that holds src/",
     [](const apps_test::LineDirectory &d, const DocumentPair &p) {
       Alteration a;
       a.workingDirectory = d.root();
       std::error_code error;
       if (std::filesystem::exists(d.root() / "../../../src/Config" / p.base, error)) {
         a.failure = "this machine has the documents three folders above " + d.root().string();
       }
       a.logged = {"opening profiles group files " + Url(p.base)};
       return a;
     }},
};

// Each text on some line before the last one (the exception line).
void ExpectLoggedBeforeLastLine(const std::vector<std::string> &lines, const std::vector<std::string> &texts,
                                const std::string &output) {
  for (const std::string &text : texts) {
    bool found = false;
    for (std::size_t i = 0; i + 1 < lines.size() && !found; ++i) {
      found = lines[i].find(text) != std::string::npos;
    }
    EXPECT_TRUE(found) << "no log line holds: " << text << "\n" << output;
  }
}

TEST(ProgramProfileFaults, EachProgramNamesTheCauseAndEndsWithItsApplicationException) {
  std::vector<DocumentPair> pairs = {Pair(false)};
  // The multicast documents only where multicast stays inside the tests' own network.
  if (korvane::test::loopbackMulticastAvailable()) {
    pairs.push_back(Pair(true));
  }
  for (const Program &program : kPrograms) {
    for (const DocumentPair &pair : pairs) {
      for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(program.name) + (pair.multicast ? "" : " --no-multicast") + ": " + c.name);
        apps_test::LineDirectory directory;
        ASSERT_TRUE(directory.valid());
        Alteration alteration = c.alter(directory, pair);
        if (!alteration.failure.empty()) {
          if (c.name == std::string("run from the root that holds src/")) {
            continue;  // not a fault of the program: nothing to show on this machine
          }
          FAIL() << alteration.failure;
        }
        if (alteration.workingDirectory.empty()) {
          alteration.workingDirectory = directory.runDirectory();
        }
        std::vector<std::string> arguments;
        if (!pair.multicast) {
          arguments.push_back("--no-multicast");
        }
        apps_test::ProgramRun run(program.path, arguments, alteration.workingDirectory);
        ASSERT_TRUE(run.started());
        // It ends by itself; one still running after this is stopped and fails here.
        EXPECT_EQ(run.waitExit(30s), 0) << run.standardOutput() << run.standardError();
        const std::string &out = run.standardOutput();
        const std::vector<std::string> lines = apps_test::Lines(out);
        ASSERT_FALSE(lines.empty()) << run.standardError();
        EXPECT_EQ(lines.back(), program.exceptionLine) << out;
        ExpectLoggedBeforeLastLine(lines, alteration.logged, out);
        // Nothing of the lot work began: no station waiting, no banner, no lot.
        EXPECT_EQ(out.find("waiting for data"), std::string::npos) << out;
        EXPECT_EQ(out.find("Sending chocolate lot commands"), std::string::npos) << out;
        EXPECT_EQ(out.find("Lot #"), std::string::npos) << out;
        const std::string &err = run.standardError();
        EXPECT_EQ(err.find("LeakSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("ERROR: AddressSanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
      }
    }
  }
}

// The unaltered copy, run the same way, starts: the cases above fail by what they change.
TEST(ProgramProfileFaults, TheUnalteredCopyStartsBothPrograms) {
  apps_test::LineDirectory directory;
  ASSERT_TRUE(directory.valid());
  const std::string firstLines[] = {"Keldrane Sugar Controller waiting for data\n",
                                    "Sending chocolate lot commands over QEX Korvane DDS\n\n"};
  const std::vector<std::string> arguments[] = {{"--no-multicast"}, {"--no-multicast", "--num-lots", "0"}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(kPrograms[i].name);
    apps_test::ProgramRun run(kPrograms[i].path, arguments[i], directory.runDirectory());
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitForText(firstLines[i], 30s)) << run.standardOutput() << run.standardError();
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.standardOutput().find("Application exception"), std::string::npos) << run.standardOutput();
  }
}

}  // namespace
