/*
 * These tests send the process-wide log output, print function and level hook into vectors, write
 * messages through the log calls, and compare the captured text character by character. A message
 * from an emit site passes the module's submodule and level masks, then reaches the hook and
 * captureOutput; the direct print calls are used for layout and length. Masks, format and output
 * functions are shared by the whole process, so LogTest saves or resets them around each test. The
 * formatting test at the end uses no such state and needs no fixture.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
std::vector<int> g_hookLevels;

// Stores a copy, so a captured line can still be compared after the logger is done with its own
// text pointer.
int captureOutput(const char *text) {
  g_lines.emplace_back(text);
  return 0;
}
std::vector<std::string> g_prints;
int capturePrint(const char *text) {
  g_prints.emplace_back(text);
  return 0;
}
void hook(int level) { g_hookLevels.push_back(level); }

// The id comes out as 0x2021007, the text PrintFormatBits expects: submodule 1 lands at bit 12 and
// message number 7 in the lowest bits.
const QEXLogMessage kTestMessage = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x7), "value %d\n"};
// Has no text to format; printing it yields just the method prefix, "g:" in PrintFormatBits.
const QEXLogMessage kNullFormat = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x8), nullptr};

// Captures both outputs and the hook, and restores the process-wide log state afterwards.
class LogTest : public ::testing::Test {
 protected:
  // The masks and the format are read before a test can change them. They are saved but not set to
  // known values, so a test starts from whatever the process had.
  void SetUp() override {
    g_lines.clear();
    g_prints.clear();
    g_hookLevels.clear();
    QEXOsapiLog_getBitmaps(&submodule_, &instrumentation_);
    printFormat_ = QEXLog_getPrintFormat();
    QEXLog_setOutputFunction(&captureOutput);
    QEXLog_setMessageLevelHook(&hook);
  }
  void TearDown() override {
    // Removes the capture functions so that later tests do not append to these vectors, then puts
    // back the saved masks and format. Masks of modules other than OSAPI are not covered here.
    QEXLog_setMessageLevelHook(nullptr);
    QEXLog_setPrintFunction(nullptr);
    QEXLog_setOutputFunction(nullptr);
    QEXOsapiLog_setBitmaps(submodule_, instrumentation_);
    QEXLog_setPrintFormat(printFormat_);
  }
  uint32_t submodule_ = 0, instrumentation_ = 0, printFormat_ = 0;
};

TEST_F(LogTest, DefaultMasksLetOnlyErrorsThrough) {
  uint32_t sub = 0, inst = 0;
  COMMENDLog_getBitmaps(&sub, &inst);
  EXPECT_EQ(0xFFFFu, sub);
  EXPECT_EQ(0x1u, inst);

  // Level mask 0x1 has just the error bit, so the warning is dropped before the hook runs and both
  // vectors stay empty.
  QEXLog_emit(QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_WARNING, "f", &kTestMessage, 1);
  EXPECT_TRUE(g_lines.empty());
  EXPECT_TRUE(g_hookLevels.empty());

  QEXLog_emit(QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "f", &kTestMessage, 2);
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ("f:value 2\n", g_lines[0]);
  EXPECT_EQ(std::vector<int>{1}, g_hookLevels);
}

// The hook the setter installs is the process-wide level hook every log site reads; null removes
// it, and a message then reaches the output without a hook call.
TEST_F(LogTest, TheLevelHookIsTheOneLastInstalled) {
  EXPECT_EQ(&hook, QEXLog_levelHook.load());
  QEXLog_setMessageLevelHook(nullptr);
  EXPECT_EQ(nullptr, QEXLog_levelHook.load());
  QEXLog_emit(QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "f", &kTestMessage, 3);
  EXPECT_EQ(1u, g_lines.size());
  EXPECT_TRUE(g_hookLevels.empty());
  QEXLog_setMessageLevelHook(&hook);
  EXPECT_EQ(&hook, QEXLog_levelHook.load());
}

TEST_F(LogTest, ClearedSubmoduleBitNeitherCallsHookNorPrints) {
  // The mask becomes 0xFFFB while 0x1F opens five levels, so the first message can fail on its
  // submodule bit alone. The second uses bit 0x8, which is still set, and passes at a far more
  // verbose level.
  QEXOsapiLog_setBitmaps(0xFFFF & ~0x4u, 0x1F);
  QEXLog_emit(QEXOsapiLog_g_module, 0x4, QEXLog_LEVEL_ERROR, "f", &kTestMessage, 1);
  EXPECT_TRUE(g_lines.empty());
  EXPECT_TRUE(g_hookLevels.empty());
  QEXLog_emit(QEXOsapiLog_g_module, 0x8, QEXLog_LEVEL_STATUS_ALL, "f", &kTestMessage, 1);
  EXPECT_EQ(1u, g_lines.size());
}

int g_argumentsEvaluated = 0;
// Returns the running count, so the printed "value 1" also proves that the enabled site evaluated
// its argument exactly once.
int countedArgument() { return ++g_argumentsEvaluated; }

// A disabled site costs the two bit tests only: its arguments are not even evaluated.
TEST_F(LogTest, DisabledSiteEvaluatesNoArgument) {
  // One test is made to fail at a time: the first site has a cleared submodule bit with an enabled
  // level, the second an enabled submodule with a disabled level.
  QEXOsapiLog_setBitmaps(0xFFFF & ~0x4u, QEXLog_LEVEL_ERROR);
  g_argumentsEvaluated = 0;
  QEXLog_emit(QEXOsapiLog_g_module, 0x4, QEXLog_LEVEL_ERROR, "f", &kTestMessage, countedArgument());
  QEXLog_emit(QEXOsapiLog_g_module, 0x8, QEXLog_LEVEL_WARNING, "f", &kTestMessage, countedArgument());
  EXPECT_EQ(0, g_argumentsEvaluated);
  EXPECT_TRUE(g_lines.empty());
  QEXLog_emit(QEXOsapiLog_g_module, 0x8, QEXLog_LEVEL_ERROR, "f", &kTestMessage, countedArgument());
  EXPECT_EQ(1, g_argumentsEvaluated);
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ("f:value 1\n", g_lines[0]);
}

int g_preconditionResult = 0;
int checkedFunction(const void *me) {
  // The fourth argument is the condition that means failure, not the one that must hold, and its
  // source text becomes part of the message. The last argument is the statement run after a
  // failure.
  QEXLog_precondition(QEXOsapiLog_g_module, 0x1, "checkedFunction", me == nullptr, return 0);
  return 1;
}

TEST_F(LogTest, PreconditionLogsExpressionAndReturnsFailureEvenWhenErrorsAreOff) {
  EXPECT_EQ(0, checkedFunction(nullptr));
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ("checkedFunction:!precondition: me == nullptr\n", g_lines[0]);

  // Verbosity -1 clears the whole level mask, which silences the message; the check itself still
  // makes the function return 0.
  QEXOsapiLog_setVerbosity(0xFFFF, -1);
  g_lines.clear();
  EXPECT_EQ(0, checkedFunction(nullptr));
  EXPECT_TRUE(g_lines.empty());
  EXPECT_EQ(1, checkedFunction(&g_preconditionResult));
}

TEST_F(LogTest, PrintFormatBits) {
  // In these cases the id appears when bit 0x1 is set and the text when bit 0x2 is set, so 0x3
  // gives both.
  QEXLog_setPrintFormat(0x3);
  QEXLog_printFunctionMessage("f", &QEX_LOG_PRECONDITION_s, "x");
  QEXLog_setPrintFormat(0x11);  // MINIMAL: the id and no text
  QEXLog_printFunctionMessage("f", &kTestMessage, 5);
  QEXLog_setPrintFormat(0x2);
  // Without a method name the line has no prefix, not even a colon.
  QEXLog_printFunctionMessage(nullptr, &kTestMessage, 6);
  QEXLog_printFunctionMessage("g", &kNullFormat);
  QEXLog_setPrintFormat(0x3);
  QEXLog_printMessage(&kTestMessage, 7);
  ASSERT_EQ(5u, g_lines.size());
  EXPECT_EQ("f:QEX0x2000020:!precondition: x\n", g_lines[0]);
  EXPECT_EQ("f:QEX0x2021007:", g_lines[1]);
  EXPECT_EQ("value 6\n", g_lines[2]);
  EXPECT_EQ("g:", g_lines[3]);
  EXPECT_EQ("0x2021007:value 7\n", g_lines[4]);
}

TEST_F(LogTest, FatalAndContextMessages) {
  QEXLog_printFatalFunctionMessage("odbc", &kTestMessage, 1);
  QEXLog_setPrintFormat(0x3E);
  // The 0x15 in 0x02150000 reappears as "Mx15", followed by file, method and line number.
  QEXLog_printContextMessage(0x02150000, "file.c", "method", 42, &kTestMessage, 2);
  ASSERT_EQ(2u, g_lines.size());
  EXPECT_EQ("[FATAL] odbc:value 1\n", g_lines[0]);
  EXPECT_EQ("Mx15/file.c/method:42:value 2\n", g_lines[1]);
}

TEST_F(LogTest, LongLineIsCutAt1023AfterAWarning) {
  // The full line would be 3 + 2000 + 1 = 2004 characters. The warning goes out as a separate line
  // first, and the result is the length written, not the length wanted.
  std::string longText(2000, 'a');
  const QEXLogMessage m = {0x02000005, "%s\n"};
  int len = QEXLog_printFunctionMessage("fn", &m, longText.c_str());
  ASSERT_EQ(2u, g_lines.size());
  EXPECT_EQ(QEXLog_TRUNCATION_WARNING, g_lines[0]);
  EXPECT_EQ(1023u, g_lines[1].size());
  EXPECT_EQ(1023, len);
  EXPECT_EQ("fn:aaa", g_lines[1].substr(0, 6));

  // Exactly 1023 characters fit without a warning.
  g_lines.clear();
  std::string fits(1023 - 4, 'b');  // "fn:" + text + "\n"
  QEXLog_printFunctionMessage("fn", &m, fits.c_str());
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ(1023u, g_lines[0].size());
}

TEST_F(LogTest, VerbosityMasks) {
  struct Case {
    int level;
    uint32_t mask;
  } cases[] = {{-1, 0x0}, {0, 0x1}, {1, 0x3}, {2, 0x7}, {4, 0x1F}, {31, 0xFFFFFFFF}, {40, 0xFFFFFFFF}};
  for (const Case &c : cases) {
    // Level n opens bits 0 to n, so 4 gives 0x1F. Below zero nothing is open, and from 31 up the
    // mask stays full, since shifting 32 bits any further would be undefined.
    MIGLog_setVerbosity(0x12, c.level);
    uint32_t sub = 0, inst = 0;
    MIGLog_getBitmaps(&sub, &inst);
    EXPECT_EQ(0x12u, sub);
    EXPECT_EQ(c.mask, inst) << "level " << c.level;
  }
  // The fixture does not save this module's masks, so they are set back by hand.
  MIGLog_setBitmaps(0xFFFF, 0x1);
}

TEST_F(LogTest, OutputReplacementRules) {
  // Installed while both were the console: printf follows the log output.
  QEXLog_printf("p%d", 1);
  ASSERT_EQ(1u, g_lines.size());
  EXPECT_EQ("p1", g_lines[0]);
  // Restoring with null brings both back.
  QEXLog_setOutputFunction(nullptr);
  EXPECT_EQ(&QEXLog_writeToConsole, QEXLog_getOutputFunction());
  EXPECT_EQ(&QEXLog_writeToConsole, QEXLog_getPrintFunction());
  // A print function set first stays when an output function is installed afterwards.
  QEXLog_setPrintFunction(&capturePrint);
  QEXLog_setOutputFunction(&captureOutput);
  QEXLog_printf("q");
  EXPECT_EQ(std::vector<std::string>{"q"}, g_prints);
  // The one line is still "p1" from above, so "q" went to the print function alone.
  EXPECT_EQ(1u, g_lines.size());
}

TEST(LogFormatting, BoundedSnprintf) {
  char buf[8];
  // A null buffer of size 0 just measures the text. With 8 bytes, "12345678" needs 9 including its
  // terminator, so the result is -1 and seven characters are kept.
  EXPECT_EQ(5, QEXLog_snprintf(nullptr, 0, "%s", "hello"));
  EXPECT_EQ(5, QEXLog_snprintf(buf, sizeof buf, "%s", "hello"));
  EXPECT_STREQ("hello", buf);
  EXPECT_EQ(-1, QEXLog_snprintf(buf, sizeof buf, "%s", "12345678"));
  EXPECT_STREQ("1234567", buf);
  EXPECT_EQ(-1, QEXLog_snprintf(buf, sizeof buf, "%s", "1234567x"));
}

}  // namespace
