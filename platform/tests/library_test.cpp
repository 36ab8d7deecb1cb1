#include "platform/library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"

namespace {


class LibraryTest : public ::testing::Test {
 protected:
  korvane::test::LogCapture log_;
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
    log_.clear();
    std::vector<char> out(std::strlen(c.name) + 1 + QEXOsapiLibrary_NAME_EXTRA_LENGTH, '\x7f');
    ASSERT_TRUE(QEXOsapiLibrary_getFullSharedLibraryName(out.data(), c.name, 1)) << c.name;
    EXPECT_STREQ(c.file, out.data()) << c.name;
    EXPECT_EQ(c.warns, log_.contains("Library extension specified by user")) << c.name;
  }
}

TEST_F(LibraryTest, NamesWithoutFilePartAreRefused) {
  for (const char *name : {"dir/", "a/b\\", "/", ""}) {
    log_.clear();
    char out[256];
    EXPECT_FALSE(QEXOsapiLibrary_getFullSharedLibraryName(out, name, 1)) << name;
    EXPECT_TRUE(log_.contains("!invalid library name")) << name;
    EXPECT_EQ(nullptr, QEXOsapiLibrary_open(name, QEXOsapiLibrary_MODE_NOW)) << name;
    EXPECT_TRUE(log_.contains("!get full shared library name")) << name;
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

  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_getSymbolAddress(lib, "noSuchSymbol"));
  EXPECT_TRUE(log_.contains("error getting symbol noSuchSymbol"));
  EXPECT_EQ(0, QEXOsapiLibrary_close(lib));

  // The full file name works too (with the warning).
  log_.clear();
  lib = QEXOsapiLibrary_open((kPluginDir + "/libkorvane_fake_odbc.so").c_str(), QEXOsapiLibrary_MODE_NOW);
  ASSERT_NE(nullptr, lib);
  EXPECT_TRUE(log_.contains("Library extension specified by user"));
  EXPECT_EQ(0, QEXOsapiLibrary_close(lib));
}

TEST_F(LibraryTest, FailuresAreLoggedAndReported) {
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open((kPluginDir + "/korvane_fake_odbc").c_str(), QEXOsapiLibrary_MODE_LAZY));
  EXPECT_TRUE(log_.contains("the mode LAZY is not supported for this architecture"));

  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open("/nonexistent/dir/missing", QEXOsapiLibrary_MODE_NOW));
  EXPECT_TRUE(log_.contains("error opening library /nonexistent/dir/libmissing.so"));

  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_open(nullptr, QEXOsapiLibrary_MODE_NOW));
  EXPECT_TRUE(log_.contains("!precondition"));

  log_.clear();
  EXPECT_EQ(nullptr, QEXOsapiLibrary_getSymbolAddress(nullptr, "SQLFetch"));
  EXPECT_TRUE(log_.contains("!precondition"));

  // Closing nothing releases nothing: not a success.
  log_.clear();
  EXPECT_EQ(1, QEXOsapiLibrary_close(nullptr));
  EXPECT_TRUE(log_.contains("!precondition"));
}

int g_dataWord = 1;
int codeInThisProgram() { return g_dataWord; }

// Only an address inside an executable segment of a loaded object counts as code: a function of
// the program or of a loaded library; never the heap, the stack, a data word or a freed library.
TEST_F(LibraryTest, CodeAddressesAreThoseInLoadedText) {
  EXPECT_EQ(1, QEXOsapiLibrary_isCodeAddress(reinterpret_cast<const void *>(&codeInThisProgram)));
  EXPECT_EQ(1, QEXOsapiLibrary_isCodeAddress(reinterpret_cast<const void *>(&std::strlen)));
  QEXOsapiLibrary lib = QEXOsapiLibrary_open((kPluginDir + "/korvane_fake_odbc").c_str(), QEXOsapiLibrary_MODE_NOW);
  ASSERT_NE(nullptr, lib);
  void *fn = QEXOsapiLibrary_getSymbolAddress(lib, "korvaneFakeOdbc_setVersion");
  ASSERT_NE(nullptr, fn);
  EXPECT_EQ(1, QEXOsapiLibrary_isCodeAddress(fn));
  EXPECT_EQ(0, QEXOsapiLibrary_close(lib));

  std::vector<char> heap(64);
  int onStack = 0;
  EXPECT_EQ(0, QEXOsapiLibrary_isCodeAddress(heap.data()));
  EXPECT_EQ(0, QEXOsapiLibrary_isCodeAddress(&onStack));
  EXPECT_EQ(0, QEXOsapiLibrary_isCodeAddress(&g_dataWord));
  EXPECT_EQ(0, QEXOsapiLibrary_isCodeAddress(nullptr));
  EXPECT_EQ(0, QEXOsapiLibrary_isCodeAddress(reinterpret_cast<const void *>(uintptr_t{0x10})));
}

const char g_constantRecord[32] = "a constant record";
char g_staticRecord[64];

// A record given by address is read only when it lies whole in an object the loader mapped: the
// program's constants and static data, or its code; never the heap, a stack or unmapped memory,
// nor a range that runs past the end of its segment.
TEST_F(LibraryTest, LoadedObjectDataIsStaticDataOfTheProgramOrALibrary) {
  EXPECT_EQ(1, QEXOsapiLibrary_isLoadedObjectData(g_constantRecord, sizeof g_constantRecord));
  EXPECT_EQ(1, QEXOsapiLibrary_isLoadedObjectData(g_staticRecord, sizeof g_staticRecord));
  EXPECT_EQ(1, QEXOsapiLibrary_isLoadedObjectData(&g_dataWord, sizeof g_dataWord));
  EXPECT_EQ(1, QEXOsapiLibrary_isLoadedObjectData(reinterpret_cast<const void *>(&codeInThisProgram), 1));

  std::vector<char> heap(64);
  char onStack[64] = {};
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(heap.data(), heap.size()));
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(onStack, sizeof onStack));
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(nullptr, 8));
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(g_staticRecord, 0));
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(reinterpret_cast<const void *>(uintptr_t{0x10}), 8));
  // Past every segment's end: larger than any object of this program.
  EXPECT_EQ(0, QEXOsapiLibrary_isLoadedObjectData(g_staticRecord, size_t{1} << 40));
}

}  // namespace
