// The advanced logger on one thread: prefixes, contexts, devices and slots, the last-message ring,
// the re-entry guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "containers/logger.h"
#include "containers/tests/logger_fixture.h"

namespace {

using korvane::test::LoggerTest;
using korvane::test::RecordingDevice;
using korvane::test::tl_loggerWorker;

const QEXLogMessage kDomainContext = {QEXLog_makeId(QEXLog_MODULE_DDS, 1, 1), "D%04d"};
const QEXLogMessage kCreateContext = {QEXLog_makeId(QEXLog_MODULE_DDS, 1, 2), "CREATE %s"};
const QEXLogMessage kTopicContext = {QEXLog_makeId(QEXLog_MODULE_DDS, 1, 3), "T=%s"};

// A message logged while the logger writes (here from inside a device) is dropped: no recursion,
// no deadlock. A slot change asked for from inside a device is refused instead of deadlocking.
TEST_F(LoggerTest, MessageLoggedFromInsideADeviceIsDropped) {
  RecordingDevice &device = devices[0];
  int inner = 0;
  int innerSetDevice = -1;
  device.onWrite = [&](const ADVLOGMessageInfo *) {
    ++inner;
    logAt(QEXLog_LEVEL_ERROR, "from inside");
    QEXLog_printf("printed inside\n");
    innerSetDevice = ADVLOGLogger_setDevice(5, &devices[1], nullptr, 0);
  };
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, &device, nullptr, 0));
  tl_loggerWorker = nullptr;  // through the global logger
  logAt(QEXLog_LEVEL_ERROR, "outer");
  tl_loggerWorker = worker;
  EXPECT_EQ(1, inner);
  EXPECT_EQ((std::vector<std::string>{"logLine:outer\n"}), device.all());
  EXPECT_EQ(0, innerSetDevice);
  device.onWrite = nullptr;
  logAt(QEXLog_LEVEL_ERROR, "after");  // the guard was left
  EXPECT_EQ(2u, device.all().size());
}

// The ring keeps the last 10 error and warning lines of a worker, never status lines, and gives
// them back as a cascade: a line feed, then each message one space deeper than the one before.
TEST_F(LoggerTest, RingKeepsTheLastTenErrorsAndWarnings) {
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  for (int i = 0; i < 12; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "e%02d", i);
    logAt(i % 2 == 0 ? QEXLog_LEVEL_ERROR : QEXLog_LEVEL_WARNING, text);
    logAt(QEXLog_LEVEL_STATUS_LOCAL, "status");
  }
  std::string expected = "\n";
  for (int i = 2; i < 12; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "logLine:e%02d\n", i);
    expected += std::string(static_cast<size_t>(i - 1), ' ') + line;
  }
  int32_t size = 0;
  ADVLOGLogger_getLastErrorMessages(nullptr, nullptr, &size);  // measures
  EXPECT_EQ(static_cast<int32_t>(expected.size() + 1), size);
  std::string buffer(static_cast<size_t>(size), 'x');
  ADVLOGLogger_getLastErrorMessages(worker, buffer.data(), &size);
  EXPECT_EQ(expected, std::string(buffer.c_str()));

  // A buffer too small for all of it gets the pieces that fit, in order; size tells how far.
  char small[40];
  size = sizeof small;
  ADVLOGLogger_getLastErrorMessages(worker, small, &size);
  const std::string fits = "\n logLine:e02\n  logLine:e03\n   ";
  EXPECT_EQ(fits, std::string(small));
  EXPECT_EQ(static_cast<int32_t>(fits.size() + 1), size);

  ADVLOGLogger_clearLastErrorMessages(worker);
  size = 0;
  ADVLOGLogger_getLastErrorMessages(worker, nullptr, &size);
  EXPECT_EQ(2, size);  // the line feed and the terminator
  // A zero buffer size is a precondition failure and leaves the buffer alone.
  char untouched[4] = "abc";
  size = 0;
  ADVLOGLogger_getLastErrorMessages(worker, untouched, &size);
  EXPECT_STREQ("abc", untouched);
}

// The file device writes a line only when all of it still fits its capacity: lines are dropped
// whole, and a later, shorter line that fits is written. The memory device keeps the same rule.
TEST_F(LoggerTest, BuiltinFileAndMemoryDevicesDropWholeLinesPastTheirCapacity) {
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  FILE *file = std::tmpfile();
  ASSERT_NE(nullptr, file);
  char memory[101];
  std::memset(memory, '.', sizeof memory);
  ASSERT_EQ(1, ADVLOGLogger_setDeviceBuiltinFile(file, 100, nullptr, 0));
  ASSERT_EQ(1, ADVLOGLogger_setDeviceBuiltinMemory(memory, 100, nullptr, 0));
  tl_loggerWorker = nullptr;
  const std::string a(31, 'a'), b(31, 'b'), c(31, 'c'), d(6, 'd');  // lines of 40, 40, 40 and 15
  logAt(QEXLog_LEVEL_ERROR, a.c_str());
  logAt(QEXLog_LEVEL_ERROR, b.c_str());
  logAt(QEXLog_LEVEL_ERROR, c.c_str());  // 120 > 100: dropped
  logAt(QEXLog_LEVEL_ERROR, d.c_str());  // 95: written
  tl_loggerWorker = worker;
  std::fflush(file);
  std::rewind(file);
  char content[256] = {};
  const size_t n = std::fread(content, 1, sizeof content - 1, file);
  const std::string expected = "logLine:" + a + "\nlogLine:" + b + "\nlogLine:" + d + "\n";
  EXPECT_EQ(expected, std::string(content, n));
  EXPECT_EQ(expected, std::string(memory, expected.size()));
  EXPECT_EQ('.', memory[expected.size()]);  // nothing split across the end
  ADVLOGLogger_setDevice(ADVLOG_LOGGER_SLOT_FILE, nullptr, nullptr, 0);
  ADVLOGLogger_setDevice(ADVLOG_LOGGER_SLOT_MEMORY, nullptr, nullptr, 0);
  std::fclose(file);
}

// The standard-output device hands each line once to the console writer, never to the log output
// the logger itself is installed as; a thread without a logger of its own writes with the global
// print mask, and printed text goes out as it stands.
TEST_F(LoggerTest, StandardOutputDeviceWritesEachLineOnceToTheConsole) {
  ASSERT_EQ(1, ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_THREAD, nullptr, 0));
  ASSERT_EQ(1, ADVLOGLogger_setDeviceBuiltinStdio(nullptr, 0));
  tl_loggerWorker = nullptr;
  testing::internal::CaptureStdout();
  logAt(QEXLog_LEVEL_ERROR, "to the console");
  QEXLog_printf("printed %d\n", 7);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  tl_loggerWorker = worker;
  EXPECT_EQ("<THREAD?> logLine:to the console\nprinted 7\n", out);
  EXPECT_EQ(1, ADVLOGLogger_setDevice(ADVLOG_LOGGER_SLOT_STDIO, nullptr, nullptr, 0));
}

// Devices are written in ascending slot order, whatever order they were set in; setting a used
// slot closes and replaces its device; emptying a slot closes its device.
TEST_F(LoggerTest, DevicesAreWrittenInSlotOrderAndReplacedDevicesClosed) {
  std::vector<std::string> order;
  devices[0].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("7"); };
  devices[1].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("3"); };
  devices[2].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("3b"); };
  devices[3].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("0"); };
  ASSERT_EQ(1, ADVLOGLogger_setDevice(7, &devices[0], nullptr, 0));
  ASSERT_EQ(1, ADVLOGLogger_setDevice(3, &devices[1], nullptr, 0));
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, &devices[3], nullptr, 0));
  tl_loggerWorker = nullptr;
  logAt(QEXLog_LEVEL_ERROR, "x");
  EXPECT_EQ((std::vector<std::string>{"0", "3", "7"}), order);

  order.clear();
  ASSERT_EQ(1, ADVLOGLogger_setDevice(3, &devices[2], nullptr, 0));
  EXPECT_EQ(1, devices[1].closed);
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, nullptr, nullptr, 0));
  EXPECT_EQ(1, devices[3].closed);
  logAt(QEXLog_LEVEL_ERROR, "x");
  EXPECT_EQ((std::vector<std::string>{"3b", "7"}), order);
  tl_loggerWorker = worker;

  // Slot checks.
  EXPECT_EQ(0, ADVLOGLogger_setDevice(10, &devices[3], nullptr, 0));
  EXPECT_EQ(0, ADVLOGLogger_setDevice(-1, &devices[3], nullptr, 0));
  EXPECT_EQ(0, ADVLOGLogger_setDevice(4, nullptr, nullptr, 0));  // emptying a free slot
  EXPECT_EQ(0, ADVLOGLogger_setDevice(2, &devices[3], nullptr, 1));  // per-thread needs a worker
  EXPECT_EQ(0, ADVLOGLogger_setDeviceBuiltinFile(nullptr, 100, nullptr, 0));
  EXPECT_EQ(0, ADVLOGLogger_setDeviceBuiltinMemory(nullptr, 100, nullptr, 0));
  char memory[8];
  EXPECT_EQ(0, ADVLOGLogger_setDeviceBuiltinMemory(memory, 0, nullptr, 0));
  // The refusals are logged (here to the device still in slot 7).
  EXPECT_TRUE(std::string(devices[0].all().back()).find("Invalid paramater maxCapacity <= 0") != std::string::npos);
}

// A worker's logger without devices writes through the global logger; once it has a device it
// writes only there, unless it also logs to the global logger, whose devices then come after its
// own. Print output carries no prefix and no level.
TEST_F(LoggerTest, PerThreadLoggerWritesThroughGlobalUntilItHasDevices) {
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  std::vector<std::string> order;
  devices[0].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("global"); };
  devices[1].onWrite = [&](const ADVLOGMessageInfo *) { order.push_back("own"); };
  ASSERT_EQ(1, ADVLOGLogger_setDevice(2, &devices[0], nullptr, 0));
  logAt(QEXLog_LEVEL_ERROR, "one");
  EXPECT_EQ((std::vector<std::string>{"global"}), order);
  EXPECT_EQ(QEXLog_LEVEL_ERROR, devices[0].levels.back());

  ASSERT_EQ(1, ADVLOGLogger_setDevice(5, &devices[1], worker, 1));
  order.clear();
  logAt(QEXLog_LEVEL_ERROR, "two");
  EXPECT_EQ((std::vector<std::string>{"own"}), order);

  ASSERT_EQ(1, ADVLOGLogger_setThreadLogAlsoToGlobal(worker, 1));
  order.clear();
  logAt(QEXLog_LEVEL_WARNING, "three");
  EXPECT_EQ((std::vector<std::string>{"own", "global"}), order);

  ASSERT_EQ(1, ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_THREAD, worker, 1));
  order.clear();
  QEXLog_printf("plain %d\n", 5);
  EXPECT_EQ("plain 5\n", devices[1].all().back());
  EXPECT_EQ(ADVLOG_MESSAGE_LEVEL_UNKNOWN, devices[1].levels.back());
  logAt(QEXLog_LEVEL_ERROR, "four");
  EXPECT_EQ("main logLine:four\n", devices[1].all().back());
  EXPECT_EQ(QEXLog_PRINT_FORMAT_THREAD, ADVLOGLogger_getPrintMask(worker, 1));
  EXPECT_EQ(0u, ADVLOGLogger_getPrintMask(worker, 0));
}

// A thread that names a worker of another factory for logging (a protocol facade's receive thread
// of a facade with a factory of its own) gets no per-thread logger: the logger's objects have
// their slots in its own factory's workers, and the other worker's slot of the same index holds
// another object, which the logger must neither fill nor take for its own.
TEST_F(LoggerTest, AWorkerOfAnotherFactoryKeepsItsSlotsToItself) {
  REDAWorkerFactory *other = REDAWorkerFactory_new(16);
  ASSERT_NE(nullptr, other);
  int destroyed = 0;
  REDAObjectPerWorker *own = REDAWorkerFactory_createObjectPerWorker(
      other, "own", [](void *, REDAWorker *) -> void * { return nullptr; }, nullptr,
      [](void *, void *param, REDAWorker *) { ++*static_cast<int *>(param); }, &destroyed);
  ASSERT_NE(nullptr, own);
  REDAWorker *foreign = REDAWorkerFactory_createWorker(other, "foreign");
  ASSERT_NE(nullptr, foreign);
  tl_loggerWorker = foreign;
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  ASSERT_EQ(1, ADVLOGLogger_setDevice(2, &devices[0], nullptr, 0));
  logAt(QEXLog_LEVEL_ERROR, "through the global logger");
  EXPECT_EQ("logLine:through the global logger\n", devices[0].all().back()) << "the line is still written";
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(nullptr, foreign->_workerSpecificObject[i]) << "slot " << i;
  EXPECT_EQ(0, ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_THREAD, foreign, 1)) << "no logger of its own";
  ADVLOGLogger_deleteThreadLogger(foreign);
  EXPECT_EQ(0, destroyed) << "the other factory's object of that slot is left alone";
  tl_loggerWorker = worker;
  REDAWorkerFactory_destroyObjectPerWorker(other, own, foreign);
  REDAWorkerFactory_destroyWorker(other, foreign);
  REDAWorkerFactory_delete(other);
}

// The prefix: time stamp, worker name, the bracketed context, a line break, within 255 characters.
TEST_F(LoggerTest, PrefixOfEachPrintMaskBit) {
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, &devices[0], worker, 1));
  clock.set(QEXNtpTime{100, 0x80000000u});
  ASSERT_EQ(worker, ADVLOGContext_enter(nullptr, &kDomainContext, 7, nullptr));
  ASSERT_EQ(worker, ADVLOGContext_enter(worker, &kCreateContext, 1, "Participant"));
  struct Case {
    uint32_t mask;
    const char *line;
  } cases[] = {
      {0, "logLine:x\n"},
      {0x100, "[0000000100.500000] logLine:x\n"},
      {0x200, "main logLine:x\n"},
      {0x400, "[D0007|CREATE Participant]logLine:x\n"},
      {0x800, "\n  logLine:x\n"},
      {0xF00, "[0000000100.500000] main [D0007|CREATE Participant]\n  logLine:x\n"},
  };
  for (const Case &c : cases) {
    ADVLOGLogger_setPrintMask(c.mask, worker, 1);
    logAt(QEXLog_LEVEL_ERROR, "x");
    EXPECT_EQ(c.line, devices[0].all().back()) << c.mask;
  }
  // The default mask (the global 0x400) with an empty stack: no brackets.
  ADVLOGLogger_setPrintMask(ADVLOG_PRINT_MASK_GLOBAL, worker, 1);
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_CONTEXT, nullptr, 0);
  EXPECT_EQ(1, ADVLOGContext_leave(worker, &kCreateContext));
  EXPECT_EQ(1, ADVLOGContext_leave(nullptr, nullptr));
  EXPECT_EQ(0, ADVLOGContext_leave(worker, nullptr));
  logAt(QEXLog_LEVEL_ERROR, "x");
  EXPECT_EQ("logLine:x\n", devices[0].all().back());

  // The time-suffixed form: prefix, text, ": at " and the time stamp.
  ADVLOGLogger_setPrintMask(0x200, worker, 1);
  EXPECT_EQ(1, ADVLOGLogger_logWithTimeSuffix(worker, "done"));
  EXPECT_EQ("main done: at [0000000100.500000]\n", devices[0].all().back());
}

TEST(LoggerTimeStamp, MicrosecondsRoundAndCarryIntoTheSeconds) {
  struct Case {
    QEXNtpTime time;
    const char *text;
  } cases[] = {
      {{0, 0}, "[0000000000.000000]"},
      {{12, 0x80000000u}, "[0000000012.500000]"},
      {{12, 0x40000000u}, "[0000000012.250000]"},
      {{12, 4294967u}, "[0000000012.001000]"},
      {{100, 0xFFFFFFFFu}, "[0000000101.000000]"},
  };
  for (const Case &c : cases) {
    char text[40];
    ADVLOGLogger_formatTimeStamp(text, sizeof text, c.time);
    EXPECT_STREQ(c.text, text);
  }
}

// Contexts: nested entries joined by "|"; a leave with another template keeps the stack; a text
// longer than the space given shows ".." and its tail; a full stack refuses the push.
TEST_F(LoggerTest, ContextStackRendersJoinedEntriesAndKeepsTheTailVisible) {
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, &devices[0], worker, 1));
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_CONTEXT, worker, 1);
  ASSERT_NE(nullptr, ADVLOGContext_enter(worker, &kDomainContext, 0, nullptr));
  ASSERT_NE(nullptr, ADVLOGContext_enter(worker, &kTopicContext, 0, "Squares"));
  EXPECT_EQ(0, ADVLOGContext_leave(worker, &kDomainContext));  // not the top
  logAt(QEXLog_LEVEL_ERROR, "y");
  EXPECT_EQ("[D0000|T=Squares]logLine:y\n", devices[0].all().back());

  // Long topic names push the composed text past what the time stamp and the name leave of the
  // prefix.
  ADVLOGLogger_setPrintMask(0x700, worker, 1);
  const std::string longName(80, 'n');
  const std::string lastName = std::string(60, 'm') + "END";
  ASSERT_NE(nullptr, ADVLOGContext_enter(worker, &kTopicContext, 0, longName.c_str()));
  ASSERT_NE(nullptr, ADVLOGContext_enter(worker, &kTopicContext, 0, longName.c_str()));
  ASSERT_NE(nullptr, ADVLOGContext_enter(worker, &kTopicContext, 0, lastName.c_str()));
  logAt(QEXLog_LEVEL_ERROR, "y");
  const std::string line = devices[0].all().back();
  const std::string head = "[0000000100.000000] main [..";
  ASSERT_EQ(head, line.substr(0, head.size()));
  const size_t end = line.find("mmmEND]logLine:y\n");
  ASSERT_NE(std::string::npos, end);
  EXPECT_EQ(254u, end + 6);  // the closing bracket is the prefix's last character

  // Direct rendering into a small space keeps the tail too.
  ADVLOGContextStack stack{};
  ADVLOGContextStackEntry entries[3] = {};
  stack._entries = entries;
  stack._capacity = 3;
  stack._depth = 2;
  entries[0] = {&kDomainContext, 12, nullptr, nullptr};
  entries[1] = {&kTopicContext, 0, "abcdefgh", nullptr};
  char out[8];
  ADVLOGContextStack_toString(&stack, out, sizeof out);
  EXPECT_STREQ("..defgh", out);
  char whole[64];
  ADVLOGContextStack_toString(&stack, whole, sizeof whole);
  EXPECT_STREQ("D0012|T=abcdefgh", whole);
  EXPECT_EQ(&entries[1], ADVLOGContextStack_find(&stack, &kTopicContext, 1));
  EXPECT_EQ(nullptr, ADVLOGContextStack_find(&stack, &kCreateContext, 0));

  for (int i = 0; i < 5; ++i) {
    ADVLOGContext_leave(worker, nullptr);
  }
  int pushed = 0;
  while (ADVLOGContext_enter(worker, &kDomainContext, pushed, nullptr) != nullptr) {
    ++pushed;
  }
  EXPECT_EQ(ADVLOG_CONTEXT_STACK_CAPACITY, pushed);
}

// Before init contexts do nothing, devices can be set only on the global logger after preinit, and
// the pieces that need init are refused.
TEST(LoggerLifeCycle, PreinitTwiceFailsAndFinalizeNeedsInit) {
  REDAWorkerFactory *factory = REDAWorkerFactory_new(4);
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(nullptr, ADVLOGContext_enter(nullptr, &kDomainContext, 0, nullptr));
  EXPECT_EQ(0, ADVLOGLogger_finalize(factory));
  EXPECT_EQ(0, ADVLOGLogger_initializeThread(nullptr));
  ADVLOGLoggerThreadCallbacks callbacks{};
  EXPECT_EQ(0, ADVLOGLogger_init(factory, &callbacks, nullptr, nullptr));  // no getWorker
  callbacks.getWorker = [](ADVLOGLoggerThreadCallbacks *) -> REDAWorker * { return nullptr; };
  callbacks.param = factory;
  ASSERT_EQ(1, ADVLOGLogger_init(factory, &callbacks, nullptr, QEXOsapiThread_getTssFactory()));
  EXPECT_EQ(0, ADVLOGLogger_preinit());
  EXPECT_EQ(1, ADVLOGLogger_init(factory, &callbacks, nullptr, QEXOsapiThread_getTssFactory()));  // warns, keeps
  EXPECT_EQ(0, ADVLOGLogger_initializeThread(nullptr));  // no initializeThread registered
  EXPECT_EQ(nullptr, ADVLOGLogger_getCurrentWorker());
  EXPECT_EQ(1, ADVLOGLogger_finalize(factory));
  EXPECT_EQ(0, REDAWorkerFactory_getWorkerCount(factory));
  REDAWorkerFactory_delete(factory);
}

}  // namespace
