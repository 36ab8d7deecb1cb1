// The logger's devices: rotation of the file set (and its recovery from a missing directory and a
// name that does not fit), the demultiplexer's two entries, and the advanced-logger adapter.
#include "api/base/logger_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/base/logger_temp_dir.h"
#include "platform/tests/heap_failure.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeLine(ZOVA_Config_FileSetLoggerDevice *device, const std::string &text) {
  ZOVA_Config_LogMessage message{text.c_str(), ZOVA_CONFIG_LOG_LEVEL_ERROR, DDS_BOOLEAN_FALSE};
  device->_parent.write(&device->_parent, &message);
}

// How often needle occurs in text.
size_t countOf(const std::string &text, const std::string &needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

// A device that records what it is given and how often it is closed.
struct RecordingDevice {
  ZOVA_Config_LoggerDevice device{};
  std::vector<std::string> lines;
  std::vector<ZOVA_Config_LogLevel> levels;
  std::vector<DDS_Boolean> security;
  int closed = 0;

  explicit RecordingDevice(bool withWrite = true) {
    device.device_data = this;
    device.write = withWrite ? &write : nullptr;
    device.close = &close;
  }
  static void write(ZOVA_Config_LoggerDevice *d, const ZOVA_Config_LogMessage *m) {
    auto *me = static_cast<RecordingDevice *>(d->device_data);
    me->lines.emplace_back(m->text);
    me->levels.push_back(m->level);
    me->security.push_back(m->is_security_message);
  }
  static void close(ZOVA_Config_LoggerDevice *d) { ++static_cast<RecordingDevice *>(d->device_data)->closed; }
};

// ---------------------------------------------------------------------------------------------
// File set

struct RotationCase {
  const char *name;
  int32_t capacity;
  int32_t files;
  std::vector<char> messages;  // each message is 'c' repeated to its length below
  std::vector<size_t> lengths;
  std::vector<std::string> expected;  // contents of files 1..n ("" = exists and empty; "-" = absent)
};

TEST(FileSetLoggerDeviceTest, RotatesThroughItsNumberedFiles) {
  const std::vector<RotationCase> cases = {
      // Capacity 100, two files, three 60-byte lines: 1, then 2, then 1 again (truncated).
      {"two files", 100, 2, {'a', 'b', 'c'}, {60, 60, 60}, {std::string(60, 'c'), std::string(60, 'b')}},
      // A first line longer than the capacity goes whole into file 2; file 1 stays empty.
      {"long first line", 10, 3, {'a'}, {20}, {"", std::string(20, 'a'), "-"}},
      // One file: every rotation truncates and reuses it.
      {"one file", 10, 1, {'a', 'b', 'c'}, {8, 8, 8}, {std::string(8, 'c'), "-"}},
      // A negative capacity never rotates.
      {"never rotates", -1, 2, {'a', 'b', 'c', 'd', 'e'}, {60, 60, 60, 60, 60},
       {std::string(60, 'a') + std::string(60, 'b') + std::string(60, 'c') + std::string(60, 'd') +
            std::string(60, 'e'),
        "-"}},
      // A line that fits exactly does not rotate; the next byte does.
      {"exact fit", 10, 2, {'a', 'b'}, {10, 1}, {std::string(10, 'a'), "b"}},
  };
  for (const RotationCase &c : cases) {
    SCOPED_TRACE(c.name);
    LoggerTempDir dir;
    const std::string prefix = dir.path() + "/log";
    ZOVA_Config_FileSetLoggerDevice *device =
        ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", c.capacity, c.files, DDS_BOOLEAN_TRUE);
    ASSERT_NE(nullptr, device);
    for (size_t i = 0; i < c.messages.size(); ++i) {
      writeLine(device, std::string(c.lengths[i], c.messages[i]));
    }
    device->_parent.close(&device->_parent);  // flushes, closes and frees
    for (size_t n = 0; n < c.expected.size(); ++n) {
      const std::string name = prefix + std::to_string(n + 1) + ".txt";
      if (c.expected[n] == "-") {
        EXPECT_FALSE(fs::exists(name)) << name;
      } else {
        ASSERT_TRUE(fs::exists(name)) << name;
        EXPECT_EQ(c.expected[n], readFile(name)) << name;
      }
    }
  }
}

TEST(FileSetLoggerDeviceTest, CallerRecordStaysWithTheCaller) {
  LoggerTempDir dir;
  const std::string prefix = dir.path() + "/own";
  ZOVA_Config_FileSetLoggerDevice record{};
  ASSERT_TRUE(ZOVA_Config_FileSetLoggerDevice_initialize(&record, prefix.c_str(), ".log", 100, 2));
  EXPECT_EQ(1u, record._currentFileNumber);
  EXPECT_EQ(0, record._freeOnClose);
  writeLine(&record, "hello\n");
  ZOVA_Config_FileSetLoggerDevice_close(&record._parent);  // must not free the caller's record
  EXPECT_EQ(nullptr, record._filePrefix);
  EXPECT_EQ("hello\n", readFile(prefix + "1.log"));
}

TEST(FileSetLoggerDeviceTest, NameLongerThanItsBufferFailsTheOpenInsteadOfBeingCut) {
  LoggerTempDir dir;
  // An existing directory deep enough that the name cut at 1023 characters would still lie in it:
  // a cut name would then open a file of another name.
  std::string deep = dir.path();
  while (deep.size() < 900) {
    deep += "/" + std::string(50, 'd');
  }
  ASSERT_TRUE(fs::create_directories(deep));
  const std::string prefix = deep + "/" + std::string(1100 - deep.size() - 1, 'p');
  ASSERT_EQ(1100u, prefix.size());

  testing::internal::CaptureStdout();
  ZOVA_Config_FileSetLoggerDevice *device =
      ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", 100, 2, DDS_BOOLEAN_TRUE);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, device);
  EXPECT_NE(std::string::npos, out.find("ZOVA_Config_FileSetLoggerDevice_openNextFile: failed to open '"));
  int files = 0;
  for (const auto &entry : fs::directory_iterator(deep)) {
    if (entry.is_regular_file()) {
      ++files;
    }
  }
  EXPECT_EQ(0, files) << "a file was opened under a cut name";
  if (device != nullptr) {
    device->_parent.close(&device->_parent);
  }
}

TEST(FileSetLoggerDeviceTest, FailedRotationSkipsWritesAndTheNextWriteOpensAgain) {
  LoggerTempDir dir;
  const std::string sub = dir.path() + "/logs";
  ASSERT_TRUE(fs::create_directory(sub));
  const std::string prefix = sub + "/f";
  ZOVA_Config_FileSetLoggerDevice *device =
      ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", 10, 3, DDS_BOOLEAN_TRUE);
  ASSERT_NE(nullptr, device);
  writeLine(device, "12345678");
  // The directory goes away: the rotation that the next line needs cannot open file 2.
  fs::remove_all(sub);
  testing::internal::CaptureStdout();
  writeLine(device, "abcdef");  // rotation fails: dropped
  writeLine(device, "ghij");    // still no file: dropped, the open is tried again
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, device->_currentFile);
  EXPECT_NE(std::string::npos, out.find("ZOVA_Config_FileSetLoggerDevice_write: failed to create log file"));
  EXPECT_NE(std::string::npos, out.find("failed to open '" + prefix + "2.txt'"));
  // Each failure is printed once, not per line: a further failed write prints nothing more.
  EXPECT_EQ(1u, countOf(out, "failed to create log file"));
  EXPECT_EQ(1u, countOf(out, "failed to open '"));
  testing::internal::CaptureStdout();
  writeLine(device, "nopq");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  // The directory is back: the next line opens file 2 and is written there.
  ASSERT_TRUE(fs::create_directory(sub));
  writeLine(device, "klm");
  EXPECT_NE(nullptr, device->_currentFile);
  EXPECT_EQ(2u, device->_currentFileNumber);
  device->_parent.close(&device->_parent);
  EXPECT_EQ("klm", readFile(prefix + "2.txt"));
  EXPECT_FALSE(fs::exists(prefix + "1.txt"));
}

TEST(FileSetLoggerDeviceTest, CreationFailuresReleaseEverything) {
  LoggerTempDir dir;
  const std::string missing = dir.path() + "/none/x";
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, ZOVA_Config_FileSetLoggerDevice_new(missing.c_str(), ".txt", 10, 2, DDS_BOOLEAN_TRUE));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("failed to open '" + missing + "1.txt'"));
  EXPECT_EQ(nullptr, ZOVA_Config_FileSetLoggerDevice_new(nullptr, ".txt", 10, 2, DDS_BOOLEAN_TRUE));
  EXPECT_EQ(nullptr, ZOVA_Config_FileSetLoggerDevice_new("x", nullptr, 10, 2, DDS_BOOLEAN_TRUE));

  // Each allocation failed in turn: null, and nothing left behind (the leak check of the address
  // build sees the rest).
  const std::string prefix = dir.path() + "/sweep";
  auto create = [&] { return ZOVA_Config_FileSetLoggerDevice_new(prefix.c_str(), ".txt", 10, 2, DDS_BOOLEAN_TRUE); };
  const int64_t allocations = korvane::test::countAllocations([&] {
    ZOVA_Config_FileSetLoggerDevice *d = create();
    ASSERT_NE(nullptr, d);
    d->_parent.close(&d->_parent);
  });
  ASSERT_GE(allocations, 3);  // the record and the two copies at least
  for (int64_t n = 0; n < allocations; ++n) {
    ZOVA_Config_FileSetLoggerDevice *d = nullptr;
    EXPECT_TRUE(korvane::test::failAllocation(n, [&] { d = create(); })) << n;
    EXPECT_EQ(nullptr, d) << n;
    if (d != nullptr) {
      d->_parent.close(&d->_parent);
    }
  }
  ZOVA_Config_DemuxLoggerDevice *demux = nullptr;
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { demux = ZOVA_Config_DemuxLoggerDevice_new(); }));
  EXPECT_EQ(nullptr, demux);
  ZOVA_Config_Logger_ADVLOGLoggerDevice *adapter = nullptr;
  ZOVA_Config_LoggerDevice app{};
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { adapter = ZOVA_Config_Logger_ADVLOGLoggerDevice_create(&app); }));
  EXPECT_EQ(nullptr, adapter);
}

// ---------------------------------------------------------------------------------------------
// Demultiplexer

TEST(DemuxLoggerDeviceTest, HoldsTwoDevicesByIdAndClosesWhatItDrops) {
  ZOVA_Config_DemuxLoggerDevice *demux = ZOVA_Config_DemuxLoggerDevice_new();
  ASSERT_NE(nullptr, demux);
  RecordingDevice first, second, replacement, third, silent(false);
  EXPECT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &first.device, 9));
  EXPECT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &second.device, 8));
  EXPECT_FALSE(ZOVA_Config_DemuxLoggerDevice_add(demux, &third.device, 7));  // both entries taken
  EXPECT_EQ(0, third.closed);
  // The same id again replaces, closing the earlier device.
  EXPECT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &replacement.device, 9));
  EXPECT_EQ(1, first.closed);
  EXPECT_EQ(&replacement.device, ZOVA_Config_DemuxLoggerDevice_get(demux, 9));
  EXPECT_EQ(&second.device, ZOVA_Config_DemuxLoggerDevice_get(demux, 8));
  EXPECT_EQ(nullptr, ZOVA_Config_DemuxLoggerDevice_get(demux, 7));

  ZOVA_Config_LogMessage message{"line\n", ZOVA_CONFIG_LOG_LEVEL_DEBUG, DDS_BOOLEAN_FALSE};
  demux->_parent.write(&demux->_parent, &message);
  EXPECT_EQ(std::vector<std::string>{"line\n"}, replacement.lines);
  EXPECT_EQ(std::vector<std::string>{"line\n"}, second.lines);
  EXPECT_TRUE(first.lines.empty());

  EXPECT_TRUE(ZOVA_Config_DemuxLoggerDevice_remove(demux, 8));
  EXPECT_EQ(1, second.closed);
  EXPECT_FALSE(ZOVA_Config_DemuxLoggerDevice_remove(demux, 8));
  // A device without a write function is held but given nothing.
  EXPECT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &silent.device, 8));
  demux->_parent.write(&demux->_parent, &message);
  EXPECT_EQ(2u, replacement.lines.size());
  EXPECT_TRUE(silent.lines.empty());

  demux->_parent.close(&demux->_parent);
  EXPECT_EQ(1, replacement.closed);
  EXPECT_EQ(1, silent.closed);
  EXPECT_EQ(1, second.closed);
  EXPECT_EQ(1, first.closed);
}

// A device that cannot be handed over (its adapter not created, or the slot refused: the advanced
// logger is not started in this program) is reported and stays in its entry, so that the
// demultiplexer's close still closes it.
TEST(DemuxLoggerDeviceTest, DeviceNotHandedOverIsReportedAndClosedWithTheDemux) {
  korvane::test::ApiLogCapture log;
  ZOVA_Config_DemuxLoggerDevice *demux = ZOVA_Config_DemuxLoggerDevice_new();
  ASSERT_NE(nullptr, demux);
  RecordingDevice first, second;
  ASSERT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &first.device, 9));
  ASSERT_TRUE(ZOVA_Config_DemuxLoggerDevice_add(demux, &second.device, 8));
  // The first adapter's allocation fails; the second adapter is made but its slot is refused.
  EXPECT_TRUE(korvane::test::failAllocation(0, [&] { ZOVA_Config_DemuxLoggerDevice_transferToADVLOG(demux); }));
  EXPECT_EQ(2, log.count("ERROR: Failed to set logger device"));
  EXPECT_EQ(&first.device, ZOVA_Config_DemuxLoggerDevice_get(demux, 9));
  EXPECT_EQ(&second.device, ZOVA_Config_DemuxLoggerDevice_get(demux, 8));
  EXPECT_EQ(0, first.closed);
  EXPECT_EQ(0, second.closed);
  demux->_parent.close(&demux->_parent);
  EXPECT_EQ(1, first.closed);
  EXPECT_EQ(1, second.closed);
}

// ---------------------------------------------------------------------------------------------
// Adapter

TEST(ADVLOGLoggerDeviceAdapterTest, PassesTextLevelAndSecurityFlagOn) {
  RecordingDevice app;
  ZOVA_Config_Logger_ADVLOGLoggerDevice *adapter = ZOVA_Config_Logger_ADVLOGLoggerDevice_create(&app.device);
  ASSERT_NE(nullptr, adapter);
  EXPECT_EQ(ZOVA_CONFIG_LOGGER_ADVLOG_DEVICE_KIND, adapter->_parent._kind);
  const struct {
    int32_t advlogLevel;
    ZOVA_Config_LogLevel level;
  } levels[] = {
      {0x1, ZOVA_CONFIG_LOG_LEVEL_ERROR},         {0x2, ZOVA_CONFIG_LOG_LEVEL_WARNING},
      {0x4, ZOVA_CONFIG_LOG_LEVEL_STATUS_LOCAL},  {0x8, ZOVA_CONFIG_LOG_LEVEL_STATUS_REMOTE},
      {0x10, ZOVA_CONFIG_LOG_LEVEL_DEBUG},        {ADVLOG_MESSAGE_LEVEL_UNKNOWN, ZOVA_CONFIG_LOG_LEVEL_DEBUG},
      {0x3, ZOVA_CONFIG_LOG_LEVEL_DEBUG},
  };
  ADVLOGMessageInfo info{};
  for (const auto &l : levels) {
    std::snprintf(info._text, sizeof(info._text), "level %d\n", l.advlogLevel);
    info._level = l.advlogLevel;
    adapter->_parent._write(&adapter->_parent, nullptr, &info);
  }
  std::snprintf(info._text, sizeof(info._text), "ZOVA_Transport_TLS_read: Bad DTLS record\n");
  adapter->_parent._write(&adapter->_parent, nullptr, &info);
  ASSERT_EQ(std::size(levels) + 1, app.lines.size());
  for (size_t i = 0; i < std::size(levels); ++i) {
    EXPECT_EQ(levels[i].level, app.levels[i]) << i;
    EXPECT_EQ(DDS_BOOLEAN_FALSE, app.security[i]) << i;
  }
  EXPECT_EQ(DDS_BOOLEAN_TRUE, app.security.back());
  EXPECT_EQ("level 1\n", app.lines.front());

  adapter->_parent._close(&adapter->_parent, 0);  // closes the device and frees the adapter
  EXPECT_EQ(1, app.closed);
}

TEST(ADVLOGLoggerDeviceAdapterTest, DeviceWithoutWriteGetsNothingAndDeleteDoesNotClose) {
  RecordingDevice silent(false);
  ZOVA_Config_Logger_ADVLOGLoggerDevice *adapter = ZOVA_Config_Logger_ADVLOGLoggerDevice_create(&silent.device);
  ASSERT_NE(nullptr, adapter);
  ADVLOGMessageInfo info{};
  std::snprintf(info._text, sizeof(info._text), "x\n");
  info._level = 1;
  adapter->_parent._write(&adapter->_parent, nullptr, &info);
  EXPECT_TRUE(silent.lines.empty());
  ZOVA_Config_Logger_ADVLOGLoggerDevice_delete(adapter);
  EXPECT_EQ(0, silent.closed);
}

}  // namespace
