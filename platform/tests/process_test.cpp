#include "platform/process.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <regex>
#include <string>

#include "platform/os_error.h"
#include "platform/tests/log_capture.h"

namespace {

using korvane::test::LogCapture;

TEST(Process, TimestampFormat) {
  // 7 March 2016, 09:04:05 UTC: the month is padded, the day is not.
  char buffer[32];
  ASSERT_TRUE(QEXOsapiUtility_formatTimestamp(buffer, sizeof buffer, 1457341445));
  EXPECT_STREQ("2016-03-7 09:04:05Z", buffer);
  ASSERT_TRUE(QEXOsapiUtility_formatTimestamp(buffer, 21, 1703980799));  // 2023-12-30 23:59:59
  EXPECT_STREQ("2023-12-30 23:59:59Z", buffer);
  EXPECT_FALSE(QEXOsapiUtility_formatTimestamp(buffer, 20, 1457341445));
}

TEST(Process, ExecutableTimestamps) {
  const std::regex form("[0-9]{4}-[0-9]{2}-[0-9]{1,2} [0-9]{2}:[0-9]{2}:[0-9]{2}Z");
  char buffer[32];
  ASSERT_TRUE(QEXOsapiUtility_getCreationTimestamp(buffer, sizeof buffer));
  EXPECT_TRUE(std::regex_match(buffer, form)) << buffer;
  ASSERT_TRUE(QEXOsapiUtility_getExecutionTimestamp(buffer, sizeof buffer));
  EXPECT_TRUE(std::regex_match(buffer, form)) << buffer;
  // The test program was built after 2020.
  EXPECT_GE(std::atoi(buffer), 2020);

  LogCapture log;
  EXPECT_FALSE(QEXOsapiUtility_getCreationTimestamp(buffer, 20));
  EXPECT_FALSE(log.contains("!precondition"));
  EXPECT_FALSE(QEXOsapiUtility_getCreationTimestamp(nullptr, 32));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST(Process, ExecutablePaths) {
  char full[1024];
  ASSERT_TRUE(QEXOsapiUtility_getSelfFullpath(full, sizeof full));
  EXPECT_EQ('/', full[0]);
  EXPECT_NE(nullptr, std::strstr(full, "platform_process_test"));
  char dir[1024];
  ASSERT_TRUE(QEXOsapi_getExecutablePath(dir, sizeof dir));
  size_t n = std::strlen(dir);
  ASSERT_GT(n, 0u);
  EXPECT_EQ('/', dir[n - 1]);
  EXPECT_EQ(0, std::strncmp(full, dir, n));
  EXPECT_EQ(nullptr, std::strchr(full + n, '/'));

  // A buffer the path fills is cut by the full path and refused by the directory form.
  LogCapture log;
  char small[8];
  ASSERT_TRUE(QEXOsapiUtility_getSelfFullpath(small, sizeof small));
  EXPECT_EQ(7u, std::strlen(small));
  EXPECT_FALSE(QEXOsapi_getExecutablePath(small, sizeof small));
  EXPECT_TRUE(log.contains("item characters"));
}

TEST(Process, TargetAndUser) {
  char buffer[64];
  ASSERT_TRUE(QEXOsapiUtility_getTarget(buffer, sizeof buffer));
  EXPECT_STREQ("x86_64-linux-gnu", buffer);
  ASSERT_TRUE(QEXOsapiUtility_getTarget(buffer, 7));
  EXPECT_STREQ("x86_64", buffer);
  ASSERT_TRUE(QEXOsapiUtility_getUsername(buffer, sizeof buffer));
  EXPECT_GT(std::strlen(buffer), 0u);
  ASSERT_TRUE(QEXOsapiUtility_getUsername(buffer, 2));
  EXPECT_EQ(1u, std::strlen(buffer));
}

TEST(Process, IdAliveAndMemory) {
  EXPECT_EQ(static_cast<uint64_t>(getpid()), QEXOsapiProcess_getId());
  EXPECT_TRUE(QEXOsapiProcess_isAlive(QEXOsapiProcess_getId()));
  EXPECT_FALSE(QEXOsapiProcess_isAlive(0));
  // Values that would address process groups or every process are no process.
  EXPECT_FALSE(QEXOsapiProcess_isAlive(static_cast<uint64_t>(-1)));
  EXPECT_FALSE(QEXOsapiProcess_isAlive(0x100000000ull));
  // init exists; it cannot be signalled by an ordinary user but counts as alive.
  EXPECT_TRUE(QEXOsapiProcess_isAlive(1));

  QEXOsapiMemoryInfo info = {0, 0};
  ASSERT_TRUE(QEXOsapiProcess_getMemoryInfo(&info));
  EXPECT_GT(info.physicalMemory, 0u);
  EXPECT_GT(info.virtualMemory, 0u);
  EXPECT_EQ(0u, info.physicalMemory % 1024);
  LogCapture log;
  EXPECT_FALSE(QEXOsapiProcess_getMemoryInfo(nullptr));
  EXPECT_TRUE(log.contains("!precondition"));
}

TEST(Process, ErrorStrings) {
  char buffer[QEXOsapiUtility_ERROR_STRING_SIZE];
  const char *text = QEXOsapiUtility_getErrorString(buffer, sizeof buffer, ENOENT);
  EXPECT_EQ(buffer, text);
  EXPECT_STREQ("No such file or directory", text);

  EXPECT_STREQ("Unknown error", QEXOsapiUtility_getErrorString(buffer, sizeof buffer, 99999));
  EXPECT_STREQ("Unknown error", buffer);

  LogCapture log;
  char tiny[5];
  std::memset(tiny, 'Z', sizeof tiny);
  EXPECT_STREQ("Unknown error", QEXOsapiUtility_getErrorString(tiny, sizeof tiny, ENOENT));
  EXPECT_STREQ("", tiny);
  EXPECT_TRUE(log.contains("!input buffer too small"));
  EXPECT_STREQ("Unknown error", QEXOsapiUtility_getErrorString(nullptr, 10, ENOENT));

  log.clear();
  QEXOsapiUtility_logOsFailure(&QEXOsapiLog_g_module, 0x1, "Caller", "open", ENOENT);
  EXPECT_EQ(1, log.count("Caller:OS open() failure, error 0X2: No such file or directory\n"));
}

}  // namespace
