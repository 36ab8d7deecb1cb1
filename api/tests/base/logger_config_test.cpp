// The logger configuration: verbosity per category, print format, modes, the plain path's files and
// devices, the security-message test, the logging policy, and the move into the advanced logger.
#include "api/base/logger_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/base/api_log.h"
#include "api/base/logger_device.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_logger.h"
#include "korvane/dds_string.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string. A check that some text is absent would
// therefore also pass for a missing file, which is why the tests pair such checks with one for
// text that must be there.
std::string readFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// SetUp saves the masks in this order and TearDown restores them by the same index. A module whose
// masks a test changes has to be listed here, or the change carries over into later tests of the
// same process.
QEXLogModule *const ALL_MODULES[] = {
    &QEXOsapiLog_g_module, &QEXClockLog_g_module,   &QEXEventLog_g_module,       &ADVLOGLog_g_module,
    &REDALog_g_module,     &ZOVA_TransportLog_g_module, &QEXNetioLog_g_module,   &QEXCdrLog_g_module,
    &MIGLog_g_module,      &COMMENDLog_g_module,    &WriterHistoryLog_g_module,  &PRESLog_g_module,
    &DISCLog_g_module,     &DLDRIVERLog_g_module,   &DDSLog_g_module,
};

uint32_t instrumentation(const QEXLogModule &m) { return m.instrumentationMask.load(); }
uint32_t submodules(const QEXLogModule &m) { return m.submoduleMask.load(); }

// A device that records what it is given and how often it is closed.
struct RecordingDevice {
  ZOVA_Config_LoggerDevice device{};
  std::vector<std::string> lines;
  std::vector<ZOVA_Config_LogLevel> levels;
  int closed = 0;

  RecordingDevice() {
    // The device points back at its own recorder, so the object must stay where it is and outlive
    // its installation. A copy would still record into the original.
    device.device_data = this;
    device.write = &write;
    device.close = &close;
  }
  static void write(ZOVA_Config_LoggerDevice *d, const ZOVA_Config_LogMessage *m) {
    auto *me = static_cast<RecordingDevice *>(d->device_data);
    // The text is copied, so the recorded lines stay valid whatever happens to the message after
    // the call.
    me->lines.emplace_back(m->text);
    me->levels.push_back(m->level);
  }
  static void close(ZOVA_Config_LoggerDevice *d) { ++static_cast<RecordingDevice *>(d->device_data)->closed; }
  bool received(const std::string &text) const {
    for (const std::string &l : lines) {
      // A substring is enough, because a logged line also carries other parts such as the method
      // name and its exact form depends on the print format.
      if (l.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

// Each thread has its own worker. The callbacks given to the advanced logger read and set it here,
// and the fixture sets it for the main thread.
inline thread_local REDAWorker *tl_worker = nullptr;

// The lines of an output function the application installed itself.
std::vector<std::string> &applicationLines() {
  // The list lives as long as the process and is shared by all tests, so a test that uses it
  // clears it first.
  static std::vector<std::string> lines;
  return lines;
}

// Saves and restores the masks and print masks the configuration changes, and returns the record
// to its starting state after each test. Also the worker factory for the tests that start the
// advanced logger.
class LoggerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger = ZOVA_Config_Logger_get_instance();
    // The masks are saved before anything that can fail, so TearDown finds a full list even if
    // creating the directory stops SetUp early.
    for (QEXLogModule *m : ALL_MODULES) {
      saved_.push_back({submodules(*m), instrumentation(*m)});
    }
    savedPrint_ = QEXLog_getPrintFormat();
    savedAdvlogPrint_ = ADVLOGLogger_getPrintMask(nullptr, 0);
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/korvane_logcfg_XXXXXX";
    char *made = mkdtemp(pattern);
    ASSERT_NE(nullptr, made);
    dir = made;
  }
  void TearDown() override {
    // The order matters. Finalize comes first, while the worker still exists, because a return to
    // the built-in mode is refused as long as the advanced logger runs. The mode is reset next,
    // because the other two modes refuse output file calls. Only then is the file dropped and the
    // default output function restored.
    ZOVA_Config_Logger_finalize(worker);
    ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_BUILTIN);
    ZOVA_Config_Logger_set_output_file(logger, nullptr);
    QEXLog_setOutputFunction(nullptr);
    QEXLog_setPrintFunction(nullptr);
    // Both pointers are null if the test never started the advanced logger or has already cleaned
    // up itself. The thread's pointer is cleared before the worker is destroyed, and the worker
    // goes before the factory that made it.
    if (worker != nullptr) {
      tl_worker = nullptr;
      REDAWorkerFactory_destroyWorker(factory, worker);
    }
    if (factory != nullptr) {
      REDAWorkerFactory_delete(factory);
    }
    for (size_t i = 0; i < std::size(ALL_MODULES); ++i) {
      QEXLog_setModuleBitmaps(ALL_MODULES[i], saved_[i].first, saved_[i].second);
    }
    QEXLog_setPrintFormat(savedPrint_);
    ADVLOGLogger_setPrintMask(savedAdvlogPrint_, nullptr, 0);
    // With an error code the removal does not throw, so a directory that cannot be deleted does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Starts the advanced logger as the participant globals do.
  void startAdvancedLogger() {
    factory = REDAWorkerFactory_new(16);
    ASSERT_NE(nullptr, factory);
    // The lambdas capture nothing, so that they convert to plain function pointers. They share
    // their state through the thread's worker pointer instead.
    callbacks.getWorker = [](ADVLOGLoggerThreadCallbacks *) { return tl_worker; };
    callbacks.initializeThread = [](ADVLOGLoggerThreadCallbacks *, REDAWorker *w) { tl_worker = w; };
    callbacks.param = this;
    worker = REDAWorkerFactory_createWorker(factory, "main");
    ASSERT_NE(nullptr, worker);
    // The main thread's worker is set before the initialization, so that the callback returns it
    // from the first call on.
    tl_worker = worker;
    // A failed assertion in this helper ends only the helper, not the test that called it. The
    // factory and worker made so far are still released by TearDown.
    ASSERT_EQ(1, ZOVA_Config_Logger_initializeI(factory, &callbacks, nullptr, QEXOsapiThread_getTssFactory(),
                                                "LoggerConfigTest"));
  }

  // One error line of the function interface, through whatever output is installed.
  static void logError(const char *text) {
    // This passes through the log masks like any other log site, so it prints only while the error
    // level and this submodule are open. The raw output helper below bypasses the masks.
    DDSLog_error(DDS_SUBMODULE_MASK_CONFIG, "logError", &DDS_LOG_ANY_s, text);
  }
  // A raw line through the installed output function.
  static void output(const char *text) { QEXLog_getOutputFunction()(text); }

  // This is the one record of the process, not owned by the fixture, so whatever a test sets in it
  // lasts until TearDown undoes it.
  ZOVA_Config_Logger *logger = nullptr;
  std::string dir;
  REDAWorkerFactory *factory = nullptr;
  REDAWorker *worker = nullptr;
  // Its address is handed to the advanced logger, so it is a member and not a local of the start
  // helper: it has to live until finalize has run.
  ADVLOGLoggerThreadCallbacks callbacks{};

 private:
  // Each pair holds the submodule mask first and the instrumentation mask second, the order in
  // which TearDown passes them back.
  std::vector<std::pair<uint32_t, uint32_t>> saved_;
  uint32_t savedPrint_ = 0;
  uint32_t savedAdvlogPrint_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Verbosity and print format

TEST_F(LoggerConfigTest, FreshProcessReadsErrorsOnlyAndTheDefaultFormat) {
  // The test reads the state as it stands and sets nothing itself. It holds after other tests in
  // the same process only because each of them puts its masks and print format back.
  for (ZOVA_Config_LogCategory c = ZOVA_CONFIG_LOG_CATEGORY_PLATFORM; c <= ZOVA_CONFIG_LOG_CATEGORY_API; ++c) {
    EXPECT_EQ(ZOVA_CONFIG_LOG_VERBOSITY_ERROR, ZOVA_Config_Logger_get_verbosity_by_category(logger, c)) << c;
  }
  EXPECT_EQ(ZOVA_CONFIG_LOG_VERBOSITY_ERROR, ZOVA_Config_Logger_get_verbosity(logger));
  EXPECT_EQ(ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT, ZOVA_Config_Logger_get_print_format(logger));
}

// Reading rounds down to a named value by size, not by bits. Setting 5 reads as 3 and 8 as 7,
// while 0x10 reads as 15 although the two have no bit in common. Anything from 31 up reads as 31,
// as 0xFF shows.
TEST_F(LoggerConfigTest, VerbosityIsStoredAsGivenAndReadAsTheLargestNamedValue) {
  const struct {
    ZOVA_Config_LogVerbosity set;
    ZOVA_Config_LogVerbosity read;
  } table[] = {
      {0, 0}, {1, 1}, {2, 1}, {3, 3}, {5, 3}, {7, 7}, {8, 7}, {15, 15}, {0x10, 15}, {31, 31}, {0xFF, 31},
  };
  for (ZOVA_Config_LogCategory c = ZOVA_CONFIG_LOG_CATEGORY_PLATFORM; c <= ZOVA_CONFIG_LOG_CATEGORY_API; ++c) {
    for (const auto &row : table) {
      ZOVA_Config_Logger_set_verbosity_by_category(logger, c, row.set);
      EXPECT_EQ(row.read, ZOVA_Config_Logger_get_verbosity_by_category(logger, c)) << c << " " << row.set;
    }
    // Each category goes back to errors only, so that the checks after the loop can tell an
    // untouched module, still at 1, from a changed one.
    ZOVA_Config_Logger_set_verbosity_by_category(logger, c, ZOVA_CONFIG_LOG_VERBOSITY_ERROR);
  }
  // The exact value lands in the masks, with every submodule on.
  PRESLog_setBitmaps(0x1, 0);
  // The submodule mask was just cut down to one bit, so finding 0xFFFF afterwards shows that
  // setting a verbosity opens it again. The value 2 is one that reads back as 1, so only the mask
  // itself can show that it was kept exactly.
  ZOVA_Config_Logger_set_verbosity_by_category(logger, ZOVA_CONFIG_LOG_CATEGORY_ENTITIES, 2);
  EXPECT_EQ(2u, instrumentation(PRESLog_g_module));
  EXPECT_EQ(0xFFFFu, submodules(PRESLog_g_module));
  EXPECT_EQ(2u, instrumentation(WriterHistoryLog_g_module));
  EXPECT_EQ(2u, instrumentation(DISCLog_g_module));
  EXPECT_EQ(1u, instrumentation(REDALog_g_module));  // another category: untouched
  // The largest category wins overall.
  ZOVA_Config_Logger_set_verbosity_by_category(logger, ZOVA_CONFIG_LOG_CATEGORY_DATABASE, 15);
  // The entities stand at 2, the database at 15 and the rest at 1, so the overall value is 15.
  EXPECT_EQ(15, ZOVA_Config_Logger_get_verbosity(logger));
}

TEST_F(LoggerConfigTest, CategoryAllSetsEveryCategoryButTheDriverLoader) {
  // The driver loader gets masks that differ from what the call would write, so a change to either
  // would be noticed. The DDS module's submodule mask is narrowed below for the opposite reason,
  // to show that it is opened again.
  DLDRIVERLog_setBitmaps(0x3, 0x1);
  DDSLog_g_module.submoduleMask.store(0x1);
  ZOVA_Config_Logger_set_verbosity(logger, ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL);
  for (QEXLogModule *m : ALL_MODULES) {
    if (m == &DLDRIVERLog_g_module) {
      EXPECT_EQ(0x1u, instrumentation(*m));
      EXPECT_EQ(0x3u, submodules(*m));
    } else if (m == &DDSLog_g_module) {
      EXPECT_EQ(7u, instrumentation(*m));
      // This module has a submodule mask of 24 bits, where the others are opened with 16.
      EXPECT_EQ(0xFFFFFFu, submodules(*m));
    } else {
      EXPECT_EQ(7u, instrumentation(*m));
      EXPECT_EQ(0xFFFFu, submodules(*m));
    }
  }
}

TEST_F(LoggerConfigTest, CategoryOutOfRangeIsABadParameter) {
  korvane::test::ApiLogCapture capture;
  // The value for all categories is no valid argument for reading one. The result 0 is also a
  // verbosity that can be set, so only the logged message tells the refusal apart.
  EXPECT_EQ(0, ZOVA_Config_Logger_get_verbosity_by_category(logger, ZOVA_CONFIG_LOG_CATEGORY_ALL));
  EXPECT_EQ(0, ZOVA_Config_Logger_get_verbosity_by_category(logger, -1));
  EXPECT_EQ(2, capture.count("ERROR: Bad parameter: category"));
  const uint32_t before = instrumentation(PRESLog_g_module);
  // A refused set must log once, taking the count from two to three, and leave the masks alone.
  ZOVA_Config_Logger_set_verbosity_by_category(logger, 6, 31);
  EXPECT_EQ(before, instrumentation(PRESLog_g_module));
  EXPECT_EQ(3, capture.count("ERROR: Bad parameter: category"));
}

TEST_F(LoggerConfigTest, PrintFormatSplitsIntoTheTwoPrintMasks) {
  // The low byte goes to the function interface and the next byte to the advanced logger, both
  // with their bits left in place. For 0x1234 the two masks are 0x34 and 0x1200, and reading joins
  // them to 0x1234 again.
  for (ZOVA_Config_LogPrintFormat format : {0x1234u, ZOVA_CONFIG_LOG_PRINT_FORMAT_MAXIMAL,
                                            ZOVA_CONFIG_LOG_PRINT_FORMAT_MINIMAL, 0u}) {
    EXPECT_TRUE(ZOVA_Config_Logger_set_print_format(logger, format));
    EXPECT_EQ(format, ZOVA_Config_Logger_get_print_format(logger)) << format;
    EXPECT_EQ(format & 0xFFu, QEXLog_getPrintFormat());
    EXPECT_EQ(format & 0xFF00u, ADVLOGLogger_getPrintMask(nullptr, 0));
  }
}

TEST_F(LoggerConfigTest, NullRecordIsABadParameterEverywhere) {
  korvane::test::ApiLogCapture capture;
  // The file and the device are real ones, so the null record is the only thing wrong with the
  // calls that take them.
  FILE *file = std::tmpfile();
  RecordingDevice device;
  EXPECT_FALSE(ZOVA_Config_Logger_set_print_format(nullptr, 0x11));
  EXPECT_EQ(0u, ZOVA_Config_Logger_get_print_format(nullptr));
  EXPECT_EQ(0, ZOVA_Config_Logger_get_verbosity(nullptr));
  EXPECT_EQ(0, ZOVA_Config_Logger_get_verbosity_by_category(nullptr, 0));
  ZOVA_Config_Logger_set_verbosity(nullptr, 31);
  ZOVA_Config_Logger_set_verbosity_by_category(nullptr, 0, 31);
  EXPECT_FALSE(ZOVA_Config_Logger_set_mode(nullptr, 1));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file(nullptr, file));
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_file(nullptr));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_name(nullptr, "x"));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_set(nullptr, "a", "b", 1, 1));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_device(nullptr, &device.device));
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_device(nullptr));
  // There are thirteen calls with a null record above, and each logs the message once. A call
  // added to the list has to raise this number.
  EXPECT_EQ(13, capture.count("ERROR: Bad parameter: self"));
  // The verbosity of 31 passed with the null record was not applied, and the refused device still
  // belongs to the caller, so it was not closed.
  EXPECT_EQ(1u, instrumentation(PRESLog_g_module));
  EXPECT_EQ(0, device.closed);
  std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// Modes

TEST_F(LoggerConfigTest, ModesForbidTheOutputsTheyLeaveOut) {
  korvane::test::ApiLogCapture capture;
  FILE *file = std::tmpfile();
  RecordingDevice device;
  EXPECT_FALSE(ZOVA_Config_Logger_set_mode(logger, 3));
  EXPECT_EQ(1, capture.count("!unknown ConfigLogger mode"));

  // Devices only: no console or file, the file set is allowed.
  ASSERT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY));
  // Setting the mode that is already in force succeeds and is not treated as a conflict.
  EXPECT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file(logger, file));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_name(logger, (dir + "/x.log").c_str()));
  EXPECT_EQ(2, capture.count("!inconsistent logging configuration"));
  // The refusal comes before the file is opened, so not even an empty one is left behind.
  EXPECT_FALSE(fs::exists(dir + "/x.log"));
  EXPECT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, (dir + "/set").c_str(), ".txt", 100, 2));
  // The set creates its first file when it is installed, before any line is written.
  EXPECT_TRUE(fs::exists(dir + "/set1.txt"));
  EXPECT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0));

  // Advanced logger disabled: the file set and devices are refused, and so is preinit.
  ASSERT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_BUILTIN));
  ASSERT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_PLAIN));
  korvane::test::ApiLogCapture plainCapture;  // the file set took the output over and gave it to the console
  // This mode refuses a file set, a device and an application file alike, each with one message,
  // which makes the three counted below.
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_set(logger, (dir + "/p").c_str(), ".txt", 100, 2));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file(logger, file));
  EXPECT_EQ(3, plainCapture.count("!inconsistent logging configuration"));
  EXPECT_FALSE(ZOVA_Config_Logger_preinit());
  EXPECT_EQ(1, plainCapture.count("!ADVLOG disabled"));
  EXPECT_FALSE(fs::exists(dir + "/p1.txt"));
  // Mode 0 clears both.
  EXPECT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_BUILTIN));
  // The same file was refused in both other modes, so its acceptance here shows that no
  // restriction outlives the mode that set it.
  EXPECT_TRUE(ZOVA_Config_Logger_set_output_file(logger, file));
  EXPECT_EQ(file, ZOVA_Config_Logger_get_output_file(logger));
  EXPECT_TRUE(ZOVA_Config_Logger_set_output_file(logger, nullptr));
  std::fclose(file);
}

// ---------------------------------------------------------------------------------------------
// The plain path before the advanced logger

TEST_F(LoggerConfigTest, OutputFileTakesThePlainPathAndNullGivesTheConsoleBack) {
  FILE *file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, file));
  EXPECT_EQ(&ZOVA_Config_Logger_print, QEXLog_getOutputFunction());
  EXPECT_EQ(file, ZOVA_Config_Logger_get_output_file(logger));
  output("to the application file\n");
  // The logger wrote through the same stream. Rewinding flushes that output and moves back to the
  // start, which the C library requires between writing and reading.
  std::rewind(file);
  char buffer[64] = {};
  ASSERT_NE(nullptr, std::fgets(buffer, sizeof(buffer), file));
  EXPECT_STREQ("to the application file\n", buffer);
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, nullptr));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_file(logger));
  std::fclose(file);  // the application's: the configuration never closes it
}

TEST_F(LoggerConfigTest, FileNameAppendsAndAnUnopenablePathFailsKeepingTheOutput) {
  const std::string first = dir + "/first.log";
  {
    // The text written beforehand shows that the logger appends. The block closes the stream, and
    // so flushes it, before the logger opens the same file.
    std::ofstream pre(first);
    pre << "kept\n";
  }
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, first.c_str()));
  output("one\n");
  // A directory that does not exist: false, the OS error logged to the output still in use.
  const std::string missing = dir + "/no/such/dir/x.log";
  EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_name(logger, missing.c_str()));
  EXPECT_EQ(&ZOVA_Config_Logger_print, QEXLog_getOutputFunction());
  output("two\n");
  // The first file is still open at this point, so the checks also rely on each line reaching it
  // as soon as it is printed.
  const std::string text = readFile(first);
  // Position 0 means that the old text comes first and the new line follows it directly, with
  // nothing logged between them.
  EXPECT_EQ(0u, text.find("kept\none\n")) << text;
  EXPECT_NE(std::string::npos, text.find("OS fopen() failure")) << text;
  EXPECT_NE(std::string::npos, text.find("No such file or directory")) << text;
  EXPECT_NE(std::string::npos, text.find("two\n")) << text;
  // A second name replaces the first; null gives the console back.
  const std::string second = dir + "/second.log";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, second.c_str()));
  output("three\n");
  // Comparing the whole content shows that the new file received nothing that was printed before
  // the switch.
  EXPECT_EQ("three\n", readFile(second));
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, nullptr));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
}

TEST_F(LoggerConfigTest, FileSetArgumentsAreCheckedInOrder) {
  korvane::test::ApiLogCapture capture;
  const std::string prefix = dir + "/set";
  // Each of the first four rows has one bad argument. The last has three and expects the prefix to
  // be named, since it is checked first. The names have to match the logged text letter for
  // letter, including the spelling of the prefix argument.
  const struct {
    const char *prefix;
    const char *suffix;
    DDS_Long capacity;
    DDS_Long files;
    const char *bad;
  } table[] = {
      {nullptr, ".txt", 100, 2, "file_preffix"},
      {prefix.c_str(), nullptr, 100, 2, "file_suffix"},
      {prefix.c_str(), ".txt", 0, 2, "max_capacity"},
      {prefix.c_str(), ".txt", 100, 0, "max_files"},
      {nullptr, nullptr, 0, 2, "file_preffix"},
  };
  for (const auto &row : table) {
    capture.clear();
    EXPECT_FALSE(ZOVA_Config_Logger_set_output_file_set(logger, row.prefix, row.suffix, row.capacity, row.files));
    EXPECT_EQ(1, capture.count(std::string("ERROR: Bad parameter: ") + row.bad)) << row.bad;
  }
  EXPECT_FALSE(fs::exists(prefix + "1.txt"));
}

TEST_F(LoggerConfigTest, FileSetWithNegativeCapacityIsAcceptedAndNeverRotates) {
  const std::string prefix = dir + "/neg";
  // A negative capacity means no limit, whereas zero is refused as a bad parameter.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, prefix.c_str(), ".log", -5, 2));
  EXPECT_EQ(&ZOVA_Config_Logger_print, QEXLog_getOutputFunction());
  const std::string line(60, 'x');
  for (int i = 0; i < 5; ++i) {
    output((line + "\n").c_str());
  }
  // Removing the set closes (and flushes) the device.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
  // Five lines of 60 characters and a newline make 305 bytes, all in the first file, so the second
  // one is never created.
  EXPECT_EQ(5u * 61u, readFile(prefix + "1.log").size());
  EXPECT_FALSE(fs::exists(prefix + "2.log"));
}

TEST_F(LoggerConfigTest, DeviceBeforeTheAdvancedLoggerGetsEveryLineAtLevelFive) {
  // On the plain path an output function is handed only the finished text, without its level. The
  // device therefore gets the debug level even for this error, unlike a device that the advanced
  // logger writes to.
  RecordingDevice device;
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  EXPECT_EQ(&device.device, ZOVA_Config_Logger_get_output_device(logger));
  logError("an error");
  ASSERT_EQ(1u, device.lines.size());
  EXPECT_NE(std::string::npos, device.lines[0].find("an error"));
  EXPECT_EQ(ZOVA_CONFIG_LOG_LEVEL_DEBUG, device.levels[0]);
  // A second device replaces the first, which is closed.
  RecordingDevice other;
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &other.device));
  // The record closes a device when it lets go of it, once per device. The recorder counts the
  // calls, so a second close would show up as 2.
  EXPECT_EQ(1, device.closed);
  // Removed: closed, and the console is back.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, nullptr));
  EXPECT_EQ(1, other.closed);
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_device(logger));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
}

// ---------------------------------------------------------------------------------------------
// Security messages

TEST(LoggerSecurityMessageTest, PrefixAndWordBothNeeded) {
  // Each true row starts with a matching transport prefix and has a matching word after it. The
  // false rows lack one of the two or differ in case.
  const struct {
    const char *text;
    bool security;
  } table[] = {
      {"ZOVA_Transport_TLS_read: Bad DTLS record", true},
      {"QEXTLS_connect: no certificate given", true},
      {"ZOVA_Transport_DTLS_open: OpenSSL error", true},
      {"ZOVA_Transport_TLS_x: the Authority refused", true},
      {"ZOVA_Transport_TLS_x: bad Engine", true},
      {"PRESParticipant_x: the key is wrong", false},      // a word without a prefix
      {"ZOVA_Transport_TLS_x: connection reset", false},   // a prefix without a word
      {"QEXTLS", false},                                   // shorter than the prefix
      {"zova_transport_tls_x: key", false},                // case counts
      {"ZOVA_Transport_UDP_x: key", false},
      {"", false},
  };
  for (const auto &row : table) {
    EXPECT_EQ(row.security ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, ZOVA_Config_Logger_is_security_messageI(row.text))
        << row.text;
  }
  // A null text is simply no security message, so callers need not check for it.
  EXPECT_EQ(DDS_BOOLEAN_FALSE, ZOVA_Config_Logger_is_security_messageI(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Logging policy

TEST_F(LoggerConfigTest, LoggingPolicyAppliesVerbosityFormatAndOutput) {
  DDS_LoggingQosPolicy policy;
  policy.category = ZOVA_CONFIG_LOG_CATEGORY_ENTITIES;
  policy.verbosity = ZOVA_CONFIG_LOG_VERBOSITY_WARNING;
  policy.print_format = ZOVA_CONFIG_LOG_PRINT_FORMAT_TIMESTAMPED;
  const std::string file = dir + "/policy.log";
  policy.output_file = DDS_String_dup(file.c_str());
  EXPECT_TRUE(ZOVA_Config_Logger_apply_logging_qosI(logger, &policy));
  EXPECT_EQ(3u, instrumentation(PRESLog_g_module));
  // The policy names one category only, so the database module stays at errors only.
  EXPECT_EQ(1u, instrumentation(REDALog_g_module));
  EXPECT_EQ(ZOVA_CONFIG_LOG_PRINT_FORMAT_TIMESTAMPED, ZOVA_Config_Logger_get_print_format(logger));
  output("policy line\n");
  EXPECT_EQ("policy line\n", readFile(file));

  // A rotating set: the named file goes, the set takes over.
  DDS_String_free(policy.output_file);
  const std::string prefix = dir + "/rot";
  policy.output_file = DDS_String_dup(prefix.c_str());
  policy.output_file_suffix = DDS_String_dup(".txt");
  // With a size per file given, the output file name is used as the prefix of a rotating set
  // instead of as a file of its own.
  policy.max_bytes_per_file = 100;
  policy.max_files = 2;
  EXPECT_TRUE(ZOVA_Config_Logger_apply_logging_qosI(logger, &policy));
  // A line has 60 bytes, so a second one would bring a file of at most 100 bytes to 120, and each
  // line starts a new file. The third line comes back to the first file. That file then holds one
  // line and not two, which shows that a reused file is emptied first.
  const std::string line = std::string(59, 'r') + "\n";
  for (int i = 0; i < 3; ++i) {
    output(line.c_str());
  }
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, nullptr, nullptr, 0, 0));
  EXPECT_EQ(line, readFile(prefix + "1.txt"));
  EXPECT_EQ(line, readFile(prefix + "2.txt"));
  EXPECT_EQ("policy line\n", readFile(file));
}

TEST_F(LoggerConfigTest, LoggingPolicyWithAnUnopenableFileFails) {
  DDS_LoggingQosPolicy policy;
  policy.output_file = DDS_String_dup((dir + "/missing/dir/x.log").c_str());
  EXPECT_FALSE(ZOVA_Config_Logger_apply_logging_qosI(logger, &policy));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
  // A null policy is refused as well, without being read.
  EXPECT_FALSE(ZOVA_Config_Logger_apply_logging_qosI(logger, nullptr));
}

// A refused policy changes nothing: verbosity, print format and the output function installed
// before (here a capture) stay, and the reason is logged to that output.
TEST_F(LoggerConfigTest, RefusedLoggingPolicyLeavesVerbosityFormatAndOutputAsTheyWere) {
  const std::string missing = dir + "/missing/dir/x.log";
  // A maximum of zero bytes leads to the named file and its failing open. The other two cases ask
  // for a file set and are refused for an argument that is missing.
  struct Case {
    const char *name;
    DDS_Long maxBytes;
    DDS_Long maxFiles;
    const char *suffix;
    const char *reason;
  } cases[] = {
      {"named file in a missing directory", 0, 0, nullptr, "No such file or directory"},
      {"file set without a file count", 100, 0, ".txt", "max_files"},
      {"file set without a suffix", 100, 2, nullptr, "file_suffix"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // These values differ from those of the policy below, so if any part of it were applied, the
    // checks would notice.
    ASSERT_TRUE(ZOVA_Config_Logger_set_print_format(logger, ZOVA_CONFIG_LOG_PRINT_FORMAT_DEBUG));
    ZOVA_Config_Logger_set_verbosity(logger, ZOVA_CONFIG_LOG_VERBOSITY_ERROR);
    // A new capture in each round starts with a count of zero, and its function is the output that
    // the refusal must leave installed.
    korvane::test::ApiLogCapture capture;
    const QEXLogOutputFunction installed = QEXLog_getOutputFunction();
    const uint32_t presBefore = instrumentation(PRESLog_g_module);
    DDS_LoggingQosPolicy policy;
    policy.category = ZOVA_CONFIG_LOG_CATEGORY_ENTITIES;
    policy.verbosity = ZOVA_CONFIG_LOG_VERBOSITY_STATUS_ALL;
    policy.print_format = ZOVA_CONFIG_LOG_PRINT_FORMAT_MINIMAL;  // would hide the texts below
    policy.output_file = DDS_String_dup(missing.c_str());
    policy.output_file_suffix = c.suffix != nullptr ? DDS_String_dup(c.suffix) : nullptr;
    policy.max_bytes_per_file = c.maxBytes;
    policy.max_files = c.maxFiles;
    EXPECT_FALSE(ZOVA_Config_Logger_apply_logging_qosI(logger, &policy));
    EXPECT_EQ(presBefore, instrumentation(PRESLog_g_module));
    EXPECT_EQ(ZOVA_CONFIG_LOG_PRINT_FORMAT_DEBUG, ZOVA_Config_Logger_get_print_format(logger));
    EXPECT_EQ(installed, QEXLog_getOutputFunction());
    EXPECT_EQ(1, capture.count(c.reason)) << capture.text();
    // One more error through the same log site shows that verbosity, format and output still work
    // together after the refusal, not just that each value reads the same.
    logError("after the refused policy");
    EXPECT_EQ(1, capture.count("after the refused policy")) << capture.text();
    EXPECT_FALSE(fs::exists(dir + "/missing"));
  }
  // Here only the file name is set, and the message must name the failing system call. The table
  // above checks the reason for the same failure.
  korvane::test::ApiLogCapture capture;
  DDS_LoggingQosPolicy policy;
  policy.output_file = DDS_String_dup(missing.c_str());
  EXPECT_FALSE(ZOVA_Config_Logger_apply_logging_qosI(logger, &policy));
  EXPECT_EQ(1, capture.count("OS fopen() failure")) << capture.text();
}

// ---------------------------------------------------------------------------------------------
// The application's output function and file across the record and the advanced logger

int applicationOutput(const char *text) {
  applicationLines().emplace_back(text);
  // The return value is the number of characters taken.
  return static_cast<int>(std::strlen(text));
}

TEST_F(LoggerConfigTest, OutputFunctionOfTheApplicationComesBackWhenTheRecordLetsGo) {
  applicationLines().clear();
  // With a function of its own installed, the test can tell whether the record gives back what it
  // found or merely falls back to the default.
  QEXLog_setOutputFunction(&applicationOutput);
  // The plain path: a file and then none, a device given and then removed.
  FILE *file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, file));
  EXPECT_EQ(&ZOVA_Config_Logger_print, QEXLog_getOutputFunction());
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, nullptr));
  // Letting go of a file, a device or a named file has to bring back the same function, so the
  // check is repeated after each of the three.
  EXPECT_EQ(&applicationOutput, QEXLog_getOutputFunction());
  RecordingDevice device;
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, nullptr));
  EXPECT_EQ(&applicationOutput, QEXLog_getOutputFunction());
  const std::string name = dir + "/named.log";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, name.c_str()));
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, nullptr));
  EXPECT_EQ(&applicationOutput, QEXLog_getOutputFunction());
  // The advanced logger started and stopped, as by the first and last participant globals.
  startAdvancedLogger();
  EXPECT_NE(&applicationOutput, QEXLog_getOutputFunction());
  // TearDown calls finalize once more, so this test also covers a second finalize after the
  // advanced logger has stopped.
  ZOVA_Config_Logger_finalize(worker);
  EXPECT_EQ(&applicationOutput, QEXLog_getOutputFunction());
  output("after finalize\n");
  ASSERT_FALSE(applicationLines().empty());
  // Only the last line is compared, since earlier ones may have reached the application's function
  // as well.
  EXPECT_EQ("after finalize\n", applicationLines().back());
  std::fclose(file);
}

TEST_F(LoggerConfigTest, ApplicationFileStaysInForceAfterFinalize) {
  for (bool beforeInit : {false, true}) {
    SCOPED_TRACE(beforeInit ? "file given before init" : "file given after init");
    FILE *file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    if (beforeInit) {
      ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, file));
    }
    startAdvancedLogger();
    if (!beforeInit) {
      ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, file));
    }
    ZOVA_Config_Logger_finalize(worker);
    // Finalize leaves the application's file in force and goes back to the plain path, whereas a
    // device is closed and dropped.
    EXPECT_EQ(file, ZOVA_Config_Logger_get_output_file(logger));
    EXPECT_EQ(&ZOVA_Config_Logger_print, QEXLog_getOutputFunction());
    output("after finalize\n");
    std::rewind(file);
    char buffer[64] = {};
    // The first line in the file has to be this one, so starting and stopping the advanced logger
    // must not have written anything to it.
    ASSERT_NE(nullptr, std::fgets(buffer, sizeof(buffer), file));
    EXPECT_STREQ("after finalize\n", buffer);
    // The record has to give up the file before it is closed, or later output would go to a closed
    // stream.
    ASSERT_TRUE(ZOVA_Config_Logger_set_output_file(logger, nullptr));
    EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
    std::fclose(file);
    // Both passes run within one test, so each has to release its own worker and factory. Setting
    // the pointers to null keeps TearDown from destroying them a second time.
    tl_worker = nullptr;
    REDAWorkerFactory_destroyWorker(factory, worker);
    REDAWorkerFactory_delete(factory);
    worker = nullptr;
    factory = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The advanced logger

TEST_F(LoggerConfigTest, InitMovesPendingDevicesIntoTheAdvancedLogger) {
  RecordingDevice device;
  // The device is given while only the plain path exists, so the record holds it until the
  // advanced logger starts and takes it over.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  startAdvancedLogger();
  EXPECT_TRUE(ZOVA_Config_Logger_is_initializedI());
  EXPECT_EQ(ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT, ZOVA_Config_Logger_get_print_format(logger));
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_device(logger));  // held by the advanced logger now
  logError("after init");
  ASSERT_TRUE(device.received("after init"));
  // The advanced logger passes on the level of the message, where the plain path would have
  // reported debug. The move itself must not close the device.
  EXPECT_EQ(ZOVA_CONFIG_LOG_LEVEL_ERROR, device.levels.back());
  EXPECT_EQ(0, device.closed);

  korvane::test::ApiLogCapture capture;  // replaces the output: the refusals below are captured
  // Neither of these two modes can be set while the advanced logger runs. The devices-only mode
  // still can, as a later test shows.
  EXPECT_FALSE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_PLAIN));
  EXPECT_FALSE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_BUILTIN));
  EXPECT_EQ(2, capture.count("!logging already initialized"));

  ZOVA_Config_Logger_finalize(worker);
  // Finalize closes the device that the advanced logger had taken over, exactly once.
  EXPECT_EQ(1, device.closed);
  EXPECT_FALSE(ZOVA_Config_Logger_is_initializedI());
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
}

TEST_F(LoggerConfigTest, DevicesOnlyModeStillMovesTheGivenDevices) {
  RecordingDevice device;
  // The mode is set before the device and bars only the console and the application's files, so
  // the device is still accepted and moved.
  ASSERT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY));
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  startAdvancedLogger();
  logError("devices only");
  EXPECT_TRUE(device.received("devices only"));
  ZOVA_Config_Logger_finalize(worker);
  EXPECT_EQ(1, device.closed);
}

TEST_F(LoggerConfigTest, FilesAndDevicesAfterInitTakeAdvancedLoggerSlots) {
  startAdvancedLogger();
  const std::string first = dir + "/a.log";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, first.c_str()));
  logError("into a");
  const std::string second = dir + "/b.log";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_name(logger, second.c_str()));
  logError("into b");
  EXPECT_NE(std::string::npos, readFile(first).find("into a"));
  // The second name replaced the first one, so the first file must not get lines logged after the
  // switch.
  EXPECT_EQ(std::string::npos, readFile(first).find("into b"));
  // A device installed after init replaces the built-in device.
  RecordingDevice device;
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  // The getter covers only a device that waits for the advanced logger to start. After the start
  // it returns null, even though the new device is in use.
  EXPECT_EQ(nullptr, ZOVA_Config_Logger_get_output_device(logger));
  logError("to the device");
  EXPECT_TRUE(device.received("to the device"));
  // Removing it brings the built-in file device back.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, nullptr));
  EXPECT_EQ(1, device.closed);
  logError("back in b");
  // A file set after init writes through its slot.
  const std::string prefix = dir + "/set";
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_file_set(logger, prefix.c_str(), ".txt", 1000, 2));
  logError("into the set");
  // The files are read only after this call, since closing the set puts its remaining text on
  // disk.
  ZOVA_Config_Logger_finalize(worker);  // closes the set and the own file
  EXPECT_NE(std::string::npos, readFile(prefix + "1.txt").find("into the set"));
  const std::string b = readFile(second);
  EXPECT_NE(std::string::npos, b.find("into b")) << b;
  EXPECT_EQ(std::string::npos, b.find("to the device")) << b;
  EXPECT_NE(std::string::npos, b.find("back in b")) << b;
  EXPECT_EQ(std::string::npos, b.find("into the set")) << b;  // the device took over from the file
}

TEST_F(LoggerConfigTest, InitPutsTheConsoleInUnlessDevicesWereGiven) {
  // No device given: the built-in console device writes the lines.
  startAdvancedLogger();
  // The capture starts after the initialization, so only what the log line itself prints is
  // examined.
  testing::internal::CaptureStdout();
  logError("console line");
  // Standard output is buffered, so without this flush the line might not be in the captured text
  // yet.
  std::fflush(stdout);
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("console line"));
  // Devices-only mode after init takes the console device out.
  ASSERT_TRUE(ZOVA_Config_Logger_set_mode(logger, ZOVA_CONFIG_LOGGER_MODE_DEVICES_ONLY));
  testing::internal::CaptureStdout();
  logError("not on the console");
  std::fflush(stdout);
  EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("not on the console"));
}

TEST_F(LoggerConfigTest, EmptyPendingDevicesStillKeepTheConsoleOut) {
  RecordingDevice device;
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, &device.device));
  // Once removed, no device is waiting any more, yet the fact that one had been given still counts
  // at the start. Without these two calls the console device would be put in, as in the test
  // above.
  ASSERT_TRUE(ZOVA_Config_Logger_set_output_device(logger, nullptr));
  EXPECT_EQ(QEXLog_getDefaultOutputFunction(), QEXLog_getOutputFunction());
  startAdvancedLogger();
  testing::internal::CaptureStdout();
  logError("no built-in device");
  std::fflush(stdout);
  EXPECT_EQ(std::string::npos, testing::internal::GetCapturedStdout().find("no built-in device"));
  // The device was closed when it was removed, and the start must not touch it again.
  EXPECT_EQ(1, device.closed);
}

}  // namespace
