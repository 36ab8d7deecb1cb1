/*
 * Tests the file helpers: temporary directories, deletion of whole trees, opening and removing
 * files, and the splitting and normalizing of paths. The tests that touch the disk build their
 * trees inside directories made by the functions under test and delete them the same way, so a
 * fault in creation or deletion shows up in several tests. The path tests work on text alone.
 */
#include "platform/file_utility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;

// A failed ASSERT leaves only this helper, not the calling test, which carries on with the failure
// recorded.
void touch(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f) << path;
  std::fputs("x", f);
  std::fclose(f);
}

TEST(FileUtility, TempDirectoriesArePrivateAndDistinct) {
  char a[QEXOsapiUtility_TEMP_PATH_SIZE];
  char b[QEXOsapiUtility_TEMP_PATH_SIZE];
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(a));
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(b));
  EXPECT_STRNE(a, b);
  struct stat st;
  // lstat does not follow links, so the checks below apply to the path itself and not to something
  // it points to.
  ASSERT_EQ(0, lstat(a, &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(0700u, st.st_mode & 0777u);
  EXPECT_EQ(geteuid(), st.st_uid);
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(a));
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(b));
  EXPECT_FALSE(QEXOsapiUtility_fileExists(a));
}

TEST(FileUtility, TempDirectoryHonoursTmpdir) {
  char base[QEXOsapiUtility_TEMP_PATH_SIZE];
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(base));
  const char *old = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate the string that getenv returned. Afterwards
  // old only tells whether TMPDIR was set at all.
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", base, 1);
  char inner[QEXOsapiUtility_TEMP_PATH_SIZE];
  // The result is asserted only after TMPDIR is restored; an ASSERT at this point would leave the
  // changed variable to later tests.
  bool made = QEXOsapiUtility_createTempDirectory(inner);
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_TRUE(made);
  EXPECT_EQ(0, std::strncmp(inner, base, std::strlen(base)));

  // A base too long for the path buffer fails without writing past it.
  LogCapture log;
  std::string longBase = "/" + std::string(300, 'd');
  setenv("TMPDIR", longBase.c_str(), 1);
  char cut[QEXOsapiUtility_TEMP_PATH_SIZE];
  // EXPECT does not return on failure, so the restoring code below runs in either case.
  EXPECT_FALSE(QEXOsapiUtility_createTempDirectory(cut));
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(log.contains("!path too long"));
  // This also removes inner, which was created below base.
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(base));
}

TEST(FileUtility, DeleteDirectoryRemovesTheTreeButNotLinkTargets) {
  char dir[QEXOsapiUtility_TEMP_PATH_SIZE];
  char outside[QEXOsapiUtility_TEMP_PATH_SIZE];
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(dir));
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(outside));
  std::string d = dir;
  ASSERT_EQ(0, mkdir((d + "/sub").c_str(), 0700));
  ASSERT_EQ(0, mkdir((d + "/sub/deeper").c_str(), 0700));
  touch(d + "/file");
  touch(d + "/sub/deeper/file");
  std::string keep = std::string(outside) + "/keep";
  touch(keep);
  // The link sits inside the tree and points out of it. Deleting the tree has to remove the link
  // itself and leave the file behind it alone.
  ASSERT_EQ(0, symlink(outside, (d + "/sub/link").c_str()));

  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(dir));
  EXPECT_FALSE(QEXOsapiUtility_fileExists(dir));
  EXPECT_TRUE(QEXOsapiUtility_fileExists(keep.c_str()));

  // A link to a directory is not followed either.
  std::string link = std::string(outside) + "/alias";
  ASSERT_EQ(0, symlink(outside, link.c_str()));
  LogCapture log;
  // Here the link is the path to delete, and the call refuses it instead of emptying the directory
  // it names.
  EXPECT_FALSE(QEXOsapiUtility_deleteDirectory(link.c_str()));
  EXPECT_TRUE(QEXOsapiUtility_fileExists(keep.c_str()));
  // The directory still holds the alias that points back to it, which goes as a plain entry.
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(outside));
}

TEST(FileUtility, DeleteDirectoryReportsFailure) {
  LogCapture log;
  char dir[QEXOsapiUtility_TEMP_PATH_SIZE];
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(dir));
  std::string missing = std::string(dir) + "/missing";
  EXPECT_FALSE(QEXOsapiUtility_deleteDirectory(missing.c_str()));
  EXPECT_TRUE(log.contains("OS open() failure"));
  EXPECT_FALSE(QEXOsapiUtility_deleteDirectory(("/" + std::string(300, 'p')).c_str()));
  EXPECT_TRUE(log.contains("!path too long"));

  // Root is not held back by permission bits, so the deletion would succeed and the case would
  // prove nothing.
  if (geteuid() != 0) {
    // A subdirectory whose entries cannot be removed: the tree is not gone, so no success.
    std::string locked = std::string(dir) + "/locked";
    ASSERT_EQ(0, mkdir(locked.c_str(), 0700));
    touch(locked + "/file");
    // Mode 0500 allows listing and entering the directory but not removing its entries.
    ASSERT_EQ(0, chmod(locked.c_str(), 0500));
    EXPECT_FALSE(QEXOsapiUtility_deleteDirectory(dir));
    EXPECT_TRUE(QEXOsapiUtility_fileExists(dir));
    // Write permission is given back so that the final deletion can clear the tree.
    chmod(locked.c_str(), 0700);
  }
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(dir));
}

TEST(FileUtility, FilesOpenCloseOnExec) {
  char dir[QEXOsapiUtility_TEMP_PATH_SIZE];
  ASSERT_TRUE(QEXOsapiUtility_createTempDirectory(dir));
  std::string path = std::string(dir) + "/f";
  FILE *f = QEXOsapiUtility_openFile(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  // With this flag the descriptor is closed on exec and does not leak into a started program.
  EXPECT_NE(0, fcntl(fileno(f), F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(QEXOsapiUtility_closeFile(f));
  EXPECT_TRUE(QEXOsapiUtility_fileExists(path.c_str()));
  EXPECT_TRUE(QEXOsapiUtility_removeFile(path.c_str()));
  EXPECT_FALSE(QEXOsapiUtility_removeFile(path.c_str()));
  EXPECT_FALSE(QEXOsapiUtility_fileExists(path.c_str()));
  EXPECT_EQ(nullptr, QEXOsapiUtility_openFile(path.c_str(), "r"));
  EXPECT_TRUE(QEXOsapiUtility_deleteDirectory(dir));
}

TEST(FileUtility, PathTokens) {
  int length = -1;
  // Both '/' and '\' separate. The call stores the length of the first token and returns the text
  // after the separator, so "ab/cd\e" gives 2 and "cd\e". The last token has no separator after
  // it: its length is stored and null ends the walk.
  const char *rest = QEXOsapiUtility_getNextPathToken(&length, "ab/cd\\e");
  EXPECT_EQ(2, length);
  EXPECT_STREQ("cd\\e", rest);
  rest = QEXOsapiUtility_getNextPathToken(&length, rest);
  EXPECT_EQ(2, length);
  EXPECT_STREQ("e", rest);
  EXPECT_EQ(nullptr, QEXOsapiUtility_getNextPathToken(&length, rest));
  EXPECT_EQ(1, length);
  // Empty text counts as one token of length 0, in agreement with the token count of 1 below.
  EXPECT_EQ(nullptr, QEXOsapiUtility_getNextPathToken(&length, ""));
  EXPECT_EQ(0, length);

  EXPECT_EQ(1, QEXOsapiUtility_getPathTokenCount(""));
  EXPECT_EQ(1, QEXOsapiUtility_getPathTokenCount("abc"));
  // The empty token before the leading '/' counts too: "", "a" and "b" make 3.
  EXPECT_EQ(3, QEXOsapiUtility_getPathTokenCount("/a\\b"));
}

// A ".." cancels the element before it and is kept when a relative path has none left. In
// "../a/../../b" the second ".." removes a, the third finds only a leading ".." and stays, which
// gives "../../b".
TEST(FileUtility, NormalizePath) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"a/b/../c", "a/c"},
      {"/a/./b/", "/a/b"},
      {"../a/../../b", "../../b"},
      {"./x", "./x"},
      {"/", "/"},
      {"", ""},
      {"a\\b\\..\\..\\c", "c"},
      {"a//b", "a/b"},
      {"a/..", ""},
      {"a/..//b", "b"},  // a repeated separator later in the path is not a root
      {"/..", "/"},      // the parent of the root is the root
      {"/../a", "/a"},
      {"//a", "/a"},
      {"./../x", "./../x"},
  };
  for (const auto &c : cases) {
    char out[64];
    // The filling makes a missing terminator show up in the comparison. The size passed below is
    // 63, one less than the buffer, because it does not count the terminator.
    std::memset(out, 'Z', sizeof out);
    ASSERT_TRUE(QEXOsapiUtility_normalizePath(out, 63, c.in)) << c.in;
    EXPECT_STREQ(c.out, out) << c.in;
  }
}

TEST(FileUtility, NormalizePathLimits) {
  LogCapture log;
  char out[16];
  // Four characters do not fit a size of 3 but do fit a size of 4, where the terminator takes a
  // fifth byte.
  EXPECT_FALSE(QEXOsapiUtility_normalizePath(out, 3, "abcd"));
  EXPECT_TRUE(log.contains("!originalPath too long"));
  ASSERT_TRUE(QEXOsapiUtility_normalizePath(out, 4, "abcd"));
  EXPECT_STREQ("abcd", out);

  std::string many;
  for (int i = 0; i < 127; ++i) {
    many += "x/";
  }
  std::string result(many.size() + 1, '\0');
  // The first refusal logged the same text, so it must be cleared before the message can prove the
  // second one.
  log.clear();
  // The size is sufficient this time; the path is refused for its number of elements, although the
  // message speaks of length.
  EXPECT_FALSE(QEXOsapiUtility_normalizePath(result.data(), static_cast<int>(many.size()), many.c_str()));
  EXPECT_TRUE(log.contains("!originalPath too long"));
  // 126 elements are allowed.
  std::string fewer = many.substr(2);
  EXPECT_TRUE(QEXOsapiUtility_normalizePath(result.data(), static_cast<int>(fewer.size()), fewer.c_str()));
}

}  // namespace
