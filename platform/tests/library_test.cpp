#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
int capture(const char *text) {
  g_lines.emplace_back(text);
  return 0;
}

bool logged(const std::string &part) {
  for (const std::string &l : g_lines) {
    if (l.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    QEXLog_setOutputFunction(&capture);
    QEXOsapiLog_getBitmaps(&osapiMasks_[0], &osapiMasks_[1]);
    DLDRIVERLog_getBitmaps(&driverMasks_[0], &driverMasks_[1]);
    QEXOsapiLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
    DLDRIVERLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING);
  }
  void TearDown() override {
    QEXOsapiLog_setBitmaps(osapiMasks_[0], osapiMasks_[1]);
    DLDRIVERLog_setBitmaps(driverMasks_[0], driverMasks_[1]);
    QEXLog_setOutputFunction(nullptr);
  }
  uint32_t osapiMasks_[2] = {};
  uint32_t driverMasks_[2] = {};
};

const std::string kPluginDir = KORVANE_TEST_PLUGIN_DIR;

TEST_F(LibraryTest, FileNamesFromLibraryNames) {
  struct Case {
    const char *name;
    const char *file;
    bool warns;
  } cases[] = {
      {"mylib", "libmylib.so", false},
      {"x/y/mylib", "x/y/libmylib.so", false},
      {"/opt/plugins/transport", "/opt/plugins/libtransport.so", false},
      {"x\\y\\mylib", "x\\y\\libmylib.so", false},
      {"libodbc.so.2", "libodbc.so.2", true},
      {"dir/libfoo.so", "dir/libfoo.so", true},
  };
  for (const Case &c : cases) {
    g_lines.clear();
    std::vector<char> out(std::strlen(c.name) + 1 + QEXOsapiLibrary_NAME_EXTRA_LENGTH, '\x7f');
    ASSERT_TRUE(QEXOsapiLibrary_getFullSharedLibraryName(out.data(), c.name, 1)) << c.name;
    EXPECT_STREQ(c.file, out.data()) << c.name;
    EXPECT_EQ(c.warns, logged("Library extension specified by user")) << c.name;
  }
}

TEST_F(LibraryTest, NamesWithoutFilePartAreRefused) {
  for (const char *name : {"dir/", "a/b\\", "/", ""}) {
    g_lines.clear();
    char out[256];
    EXPECT_FALSE(QEXOsapiLibrary_getFullSharedLibraryName(out, name, 1)) << name;
    EXPECT_TRUE(logged("!invalid library name")) << name;
    EXPECT_EQ(nullptr, QEXOsapiLibrary_open(name, QEXOsapiLibrary_MODE_NOW)) << name;
    EXPECT_TRUE(logged("!get full shared library name")) << name;
  }
  char out[8];
  EXPECT_FALSE(QEXOsapiLibrary_getFullSharedLibraryName(nullptr, "x", 1));
  EXPECT_FALSE(QEXOsapiLibrary_getFullSharedLibraryName(out, nullptr, 1));
}

TEST_F(LibraryTest, OpensByMappedNameFindsSymbolsAndCloses) {
  QEXOsapiLibrary lib = QEXOsapiLibrary_open((kPluginDir + "/korvane_fake_odbc").c_str(), QEXOsapiLibrary_MODE_NOW);
  ASSERT_NE(nullptr, lib);
  void *fn = QEXOsapiLibrary_getSymbolAddress(lib, "korvaneFakeOdbc_setVersion");
  EXPECT_NE(nullptr, fn);
  EXPECT_NE(nullptr, QEXOsapiLibrary_getSymbolAddress(lib, "SQLRowCount"));

  g_lines.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_getSymbolAddress(lib, "noSuchSymbol"));
  EXPECT_TRUE(logged("error getting symbol noSuchSymbol"));
  EXPECT_EQ(0, QEXOsapiLibrary_close(lib));

  // The full file name works too (with the warning).
  g_lines.clear();
  lib = QEXOsapiLibrary_open((kPluginDir + "/libkorvane_fake_odbc.so").c_str(), QEXOsapiLibrary_MODE_NOW);
  ASSERT_NE(nullptr, lib);
  EXPECT_TRUE(logged("Library extension specified by user"));
  EXPECT_EQ(0, QEXOsapiLibrary_close(lib));
}

TEST_F(LibraryTest, FailuresAreLoggedAndReported) {
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open((kPluginDir + "/korvane_fake_odbc").c_str(), QEXOsapiLibrary_MODE_LAZY));
  EXPECT_TRUE(logged("the mode LAZY is not supported for this architecture"));

  g_lines.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open("/nonexistent/dir/missing", QEXOsapiLibrary_MODE_NOW));
  EXPECT_TRUE(logged("error opening library /nonexistent/dir/libmissing.so"));

  g_lines.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open(nullptr, QEXOsapiLibrary_MODE_NOW));
  EXPECT_TRUE(logged("!precondition"));

  g_lines.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_getSymbolAddress(nullptr, "SQLFetch"));
  EXPECT_TRUE(logged("!precondition"));

  // Closing nothing releases nothing: not a success.
  g_lines.clear();
  EXPECT_EQ(1, QEXOsapiLibrary_close(nullptr));
  EXPECT_TRUE(logged("!precondition"));
}

}  // namespace
