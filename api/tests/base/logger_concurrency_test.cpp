// The logger configuration under threads: lines printed while another thread switches the output
// between files and file sets, and the file set's rotation under many writers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "api/base/logger_config.h"
#include "api/base/logger_device.h"
#include "api/tests/base/logger_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// All three tests here run this number of threads, and the last one multiplies it by its lines per
// thread to get the expected total.
constexpr int PRINTERS = 8;
// The file test makes 1000 switches, while the file set test divides this by ten and makes 100
// install and remove pairs.
constexpr int SWITCHES = 1000;

// Counts the lines of the files in the directory that are exactly the expected line.
int countWholeLines(const std::string &dir, const std::string &expected, int *others) {
  // Every entry of the directory is read, so it may hold nothing but log output. A line torn in
  // two or run together with another fails the exact match and is added to others, which the
  // caller must set to zero first.
  int whole = 0;
  for (const auto &entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line == expected) {
        ++whole;
      } else {
        ++*others;
      }
    }
  }
  return whole;
}

TEST(LoggerConcurrencyTest, PrintWhileTheOutputFileSwitchesLosesNoLine) {
  LoggerTempDir dir;
  ZOVA_Config_Logger *logger = ZOVA_Config_Logger_get_instance();
  const std::string a = dir.path() + "/a.log";
  const std::string b = dir.path() + "/b.log";
  // A file is in place before the first printer starts, so no counted line can go to the console
  // instead.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, a.c_str()));
  const std::string line = "a line that every printer writes whole";
  const std::string text = line + "\n";
  std::atomic<bool> done{false};
  std::atomic<int> printed{0};
  std::vector<std::thread> printers;
  for (int t = 0; t < PRINTERS; ++t) {
    printers.emplace_back([&] {
      while (!done.load()) {
        // The output function is fetched anew for each line, and the count rises only after the
        // call has returned. Once the threads are joined, printed is therefore exactly the number
        // of finished calls.
        QEXLog_getOutputFunction()(text.c_str());
        printed.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < SWITCHES; ++i) {
    // File a is already installed, so round 0 moves to b and round 999 ends on a. Each file is
    // reopened hundreds of times, and the total only adds up if reopening keeps the earlier lines.
    ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, (i % 2 == 0 ? b : a).c_str()));
  }
  done.store(true);
  for (std::thread &t : printers) {
    t.join();
  }
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, nullptr));  // closes the last file
  QEXLog_setOutputFunction(nullptr);
  int others = 0;
  EXPECT_EQ(printed.load(), countWholeLines(dir.path(), line, &others));
  EXPECT_EQ(0, others);
  ZOVA_Config_Logger_finalize(nullptr);
}

TEST(LoggerConcurrencyTest, PrintWhileFileSetsComeAndGo) {
  LoggerTempDir dir;
  ZOVA_Config_Logger *logger = ZOVA_Config_Logger_get_instance();
  const std::string own = dir.path() + "/own.log";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, own.c_str()));
  const std::string text = "set line\n";
  std::atomic<bool> done{false};
  std::vector<std::thread> printers;
  for (int t = 0; t < PRINTERS; ++t) {
    printers.emplace_back([&] {
      while (!done.load()) {
        QEXLog_getOutputFunction()(text.c_str());
      }
    });
  }
  const std::string prefix = dir.path() + "/set";
  for (int i = 0; i < SWITCHES / 10; ++i) {
    // Installing and removing the set closes a device other threads are writing through.
    ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, prefix.c_str(), ".txt", 200, 3));
    ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0);
  }
  done.store(true);
  for (std::thread &t : printers) {
    t.join();
  }
  ZOVA_Config_Logger_finalize(nullptr);
  QEXLog_setOutputFunction(nullptr);
  int others = 0;
  // The number of whole lines is ignored here because printed lines are not counted and a set of
  // three files of 200 bytes cannot keep them all. Only torn lines matter.
  countWholeLines(dir.path(), "set line", &others);
  EXPECT_EQ(0, others);
}

TEST(LoggerConcurrencyTest, FileSetRotatesUnderManyWritersWithoutTearingLines) {
  LoggerTempDir dir;
  const std::string prefix = dir.path() + "/rot";
  // The file limit is far above what is needed, so no file is reused: 8 times 500 lines at nine
  // per file take 445 files, the last holding four lines.
  ZOVA_Config_FileSetLoggerDevice *device =
      ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", 100, 1000000, DDS_BOOLEAN_TRUE);
  ASSERT_NE(nullptr, device);
  const std::string line = "0123456789";
  const std::string text = line + "\n";
  constexpr int PER_THREAD = 500;
  std::vector<std::thread> writers;
  for (int t = 0; t < PRINTERS; ++t) {
    writers.emplace_back([&] {
      ZOVA_Config_LogMessage message{text.c_str(), ZOVA_CONFIG_LOG_LEVEL_DEBUG, DDS_BOOLEAN_FALSE};
      for (int i = 0; i < PER_THREAD; ++i) {
        // This calls the device directly, past the logger configuration, so the device's own
        // handling of concurrent writes is what is tested.
        device->_parent.write(&device->_parent, &message);
      }
    });
  }
  for (std::thread &t : writers) {
    t.join();
  }
  // Closing has to wait until all writers are joined, and comes before the files are read so that
  // buffered text is on disk.
  device->_parent.close(&device->_parent);
  int others = 0;
  EXPECT_EQ(PRINTERS * PER_THREAD, countWholeLines(dir.path(), line, &others));
  EXPECT_EQ(0, others);
  // Nine lines of eleven bytes fit in 100: every file holds nine.
  EXPECT_EQ(9 * 11u, fs::file_size(prefix + "1.txt"));
}

}  // namespace
