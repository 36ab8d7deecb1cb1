/*
 * Tests the lookup that takes a setting from a file or, failing that, from an environment
 * variable, along with the filter behind it, the set and unset calls and the verbatim file read.
 * Each test gets its own temporary directory and starts with the variable unset. Lookups through
 * get() share one fixture buffer, so each result is checked before the next lookup. A LogCapture
 * is created ahead of the calls whose messages it has to hold.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_utility.h"
#include "platform/heap.h"
#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;

// The environment belongs to the whole process, so the fixture clears this variable both before
// and after each test.
constexpr const char *kVariable = "KORVANE_TEST_ENV_VALUE";

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(dir_));
    unsetenv(kVariable);
  }
  void TearDown() override {
    unsetenv(kVariable);
    EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(dir_));
  }
  // Binary mode and the explicit size put the content on disk byte for byte, so "\r\n" reaches the
  // filter as given. A failed open is recorded, but the path is returned all the same.
  std::string write(const std::string &name, const std::string &content) {
    std::string path = std::string(dir_) + "/" + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, f);
    if (f != nullptr) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // An empty path stands for "no file given" and is passed as null. In the result ',' joins the
  // items, and ';' starts a comment in the file.
  const char *get(const char *name, const std::string &path) {
    return QEXOsapi_envVarOrFileGet(buffer_, sizeof buffer_, name, path.empty() ? nullptr : path.c_str(), ',', ';');
  }
  char dir_[QEXOsapiUtility_TEMP_PATH_SIZE];
  char buffer_[QEXOsapi_ENV_VALUE_BUFFER_SIZE];
};

TEST_F(EnvironmentTest, FileWinsOverVariable) {
  LogCapture log;
  setenv(kVariable, "fromvariable", 1);
  std::string path = write("peers", "fromfile\n");
  EXPECT_STREQ("fromfile", get(kVariable, path));
  EXPECT_TRUE(log.contains("using file " + path));

  // Without the file the variable's text is used unchanged (not filtered).
  setenv(kVariable, " a ; b ", 1);
  EXPECT_STREQ(" a ; b ", get(kVariable, std::string(dir_) + "/missing"));
  EXPECT_TRUE(log.contains("not found"));
  EXPECT_TRUE(log.contains("using environment variable " + std::string(kVariable)));

  unsetenv(kVariable);
  EXPECT_EQ(nullptr, get(kVariable, ""));
  EXPECT_TRUE(log.contains("environment variable " + std::string(kVariable) + " not found"));
  // With no variable name and a missing file, neither source can supply a value.
  EXPECT_EQ(nullptr, get(nullptr, std::string(dir_) + "/missing"));
}

// In "a, b ; first\nc" the comma and blank form one separator, the comment is dropped up to the
// line end, and c follows as the next item: "a,b,c".
TEST_F(EnvironmentTest, FileFilter) {
  const struct {
    const char *content;
    const char *value;
  } cases[] = {
      {"a, b ; first\nc", "a,b,c"},
      {"  peer1 ,\n; a comment line\npeer2; and more text\n", "peer1,peer2"},
      {"   \n\t; only a comment\n  \r\n", ""},
      {"", ""},
      {",,a,,\n\n", "a"},
      {"x;comment without line end", "x"},
      {"a\r\nb", "a,b"},
  };
  for (const auto &c : cases) {
    std::string path = write("value", c.content);
    const char *v = get(nullptr, path);
    // A file that filters down to nothing still gives an empty string, so null is wrong for every
    // row, the "" one included.
    ASSERT_NE(nullptr, v) << c.content;
    EXPECT_STREQ(c.value, v) << testing::PrintToString(std::string(c.content));
  }
}

TEST_F(EnvironmentTest, FilterStateCarriesAcrossChunks) {
  // A comment and a run of separators that straddle two chunks.
  QEXOsapiFileFilterState state = {true, false};
  char out[32];
  bool overflow = false;
  int n = QEXOsapi_filterFileChunk(&state, &overflow, out, sizeof out, "ab ;co", 6, ',', ';');
  // The output continues at out + n with only the room that is left. "mm" still belongs to the
  // comment opened by ";co", and the blanks and line end around that comment yield a single comma
  // before "cd".
  n += QEXOsapi_filterFileChunk(&state, &overflow, out + n, static_cast<int>(sizeof out) - n, "mm\n  cd", 7, ',', ';');
  EXPECT_FALSE(overflow);
  EXPECT_EQ("ab,cd", std::string(out, static_cast<size_t>(n)));

  // The room bounds every written character, separators included.
  state = {true, false};
  // The full result "ab,cd" needs five characters. With room for three, "ab," is kept, the
  // overflow is flagged and the returned count covers just what was written.
  n = QEXOsapi_filterFileChunk(&state, &overflow, out, 3, "ab cd", 5, ',', ';');
  EXPECT_TRUE(overflow);
  EXPECT_EQ("ab,", std::string(out, static_cast<size_t>(n)));
}

TEST_F(EnvironmentTest, LongValueFileIsCutAt4095Characters) {
  LogCapture log;
  std::string content;
  for (int i = 0; i < 5000; ++i) {
    content += static_cast<char>('a' + i % 26);
    if (i % 100 == 99) {
      content += "  \n; comment that does not count\n";
    }
  }
  std::string path = write("long", content);
  const char *v = get(nullptr, path);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(4095u, std::string(v).size());
  EXPECT_EQ(1, log.count("longer than 4096 item characters"));
  // The kept text is the filtered start of the file.
  EXPECT_EQ(std::string(v).substr(0, 101), content.substr(0, 100) + ",");
}

TEST_F(EnvironmentTest, LongVariableIsCut) {
  LogCapture log;
  std::string text(5000, 'v');
  setenv(kVariable, text.c_str(), 1);
  const char *v = get(kVariable, "");
  ASSERT_NE(nullptr, v);
  // An overlong variable gives a shortened value, not a missing one.
  EXPECT_EQ(text.substr(0, 4095), std::string(v));
  EXPECT_EQ(1, log.count("longer than 4095 characters"));
}

TEST_F(EnvironmentTest, ReadErrorGivesNoValue) {
  LogCapture log;
  // A directory opens as a stream on this platform, but reading it fails.
  EXPECT_EQ(nullptr, get(kVariable, dir_));
  // The variable is unset here, so null alone could also mean that nothing was found; the message
  // shows that reading failed.
  EXPECT_TRUE(log.contains("error -1 reading file"));
}

TEST_F(EnvironmentTest, Preconditions) {
  LogCapture log;
  char small[100];
  // A buffer of 100 bytes is refused outright, even though the variable is unset and nothing would
  // have to be stored. The next call has neither name nor file, and each refusal logs once, hence
  // the count of 2.
  EXPECT_EQ(nullptr, QEXOsapi_envVarOrFileGet(small, sizeof small, kVariable, nullptr, ',', ';'));
  EXPECT_EQ(nullptr, QEXOsapi_envVarOrFileGet(buffer_, sizeof buffer_, nullptr, nullptr, ',', ';'));
  EXPECT_EQ(2, log.count("!precondition"));
}

TEST_F(EnvironmentTest, SetAndUnset) {
  LogCapture log;
  // The first '=' ends the name, so the value may itself contain one: "one=two".
  std::string assignment = std::string(kVariable) + "=one=two";
  ASSERT_TRUE(QEXOsapi_envVarSet(assignment.c_str()));
  ASSERT_NE(nullptr, std::getenv(kVariable));
  EXPECT_STREQ("one=two", std::getenv(kVariable));
  ASSERT_TRUE(QEXOsapi_envVarUnset(kVariable));
  EXPECT_EQ(nullptr, std::getenv(kVariable));

  setenv(kVariable, "x", 1);
  // Nothing after the '=' removes the variable instead of giving it an empty value. It is set
  // beforehand so that the removal shows.
  ASSERT_TRUE(QEXOsapi_envVarSet((std::string(kVariable) + "=").c_str()));
  EXPECT_EQ(nullptr, std::getenv(kVariable));

  EXPECT_FALSE(QEXOsapi_envVarSet("no assignment"));
  EXPECT_FALSE(QEXOsapi_envVarSet("=value"));
  EXPECT_TRUE(log.contains("error setting environment variable no assignment"));
  EXPECT_FALSE(QEXOsapi_envVarUnset("A=B"));
  EXPECT_TRUE(log.contains("invalid environment variable format"));
  EXPECT_FALSE(QEXOsapi_envVarUnset(std::string(511, 'N').c_str()));
  EXPECT_TRUE(log.contains("variable name too long"));
  EXPECT_FALSE(QEXOsapi_envVarSet(nullptr));
}

TEST_F(EnvironmentTest, FileGetVerbatim) {
  LogCapture log;
  std::string content;
  // The characters run from ' ' to 'y' and so include blanks, ',' and ';', which the filtering
  // lookup would have changed.
  for (int i = 0; i < 3000; ++i) {
    content += static_cast<char>(' ' + i % 90);
  }
  std::string path = write("verbatim", content);
  char *text = nullptr;
  ASSERT_TRUE(QEXOsapi_fileGetVerbatim(&text, path.c_str()));
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(content, std::string(text));
  QEXOsapiHeap_freeArray(text);

  std::string empty = write("empty", "");
  // An empty file is a success and gives an allocated empty string, which the caller must release
  // like any other.
  ASSERT_TRUE(QEXOsapi_fileGetVerbatim(&text, empty.c_str()));
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("", text);
  QEXOsapiHeap_freeArray(text);

  // The invalid non-null start value shows that a failed read sets the pointer to null.
  text = reinterpret_cast<char *>(1);
  EXPECT_FALSE(QEXOsapi_fileGetVerbatim(&text, (std::string(dir_) + "/none").c_str()));
  EXPECT_EQ(nullptr, text);
  EXPECT_TRUE(log.contains("not found"));
}

}  // namespace
