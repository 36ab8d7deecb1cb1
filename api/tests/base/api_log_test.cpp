// The function interface's log masks: their start values, the three operations on them, the gate
// every log site passes (masks, then the core log's level hook, then the message) and the message
// templates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "api/base/api_log.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_log.h"

namespace {

using korvane::test::ApiLogCapture;

// The masks as the process started, read before any test runs.
struct StartMasks {
  uint32_t submodules = 0;
  uint32_t levels = 0;
  StartMasks() { DDS_Log_get_bitmaps(&submodules, &levels); }
};
// Being a namespace-scope object, it is constructed during static initialization. Reading the
// masks inside a test instead could pick up values that a log capture has opened.
const StartMasks g_start;

// Records the levels the core log's level hook is called with.
std::vector<int> g_hookLevels;
// The hook is a plain function pointer and cannot carry state, hence the global list it writes to.
void recordLevel(int level) { g_hookLevels.push_back(level); }

// Starts with an empty list and installs the recorder for its scope. It cannot be copied, since
// the first copy destroyed would remove the hook while another is still in use.
class LevelHook {
 public:
  LevelHook() {
    g_hookLevels.clear();
    QEXLog_setMessageLevelHook(&recordLevel);
  }
  ~LevelHook() { QEXLog_setMessageLevelHook(nullptr); }
  LevelHook(const LevelHook &) = delete;
  LevelHook &operator=(const LevelHook &) = delete;
};

struct Masks {
  uint32_t submodules;
  uint32_t levels;
};

Masks current() {
  Masks m{0, 0};
  DDS_Log_get_bitmaps(&m.submodules, &m.levels);
  return m;
}

TEST(ApiLogMasks, AFreshProcessLogsErrorsOfEverySubmodule) {
  EXPECT_EQ(0xFFFFFFu, g_start.submodules);
  EXPECT_EQ(QEXLog_LEVEL_ERROR, g_start.levels);
}

TEST(ApiLogMasks, SetAndGetTheMaskPair) {
  // Used here for its destructor: it puts the masks back, so that the values set below do not leak
  // into later tests.
  ApiLogCapture restore;
  DDS_Log_set_bitmaps(0x12345u, 0x1Au);
  EXPECT_EQ(0x12345u, current().submodules);
  EXPECT_EQ(0x1Au, current().levels);
  uint32_t only = 0;
  DDS_Log_get_bitmaps(nullptr, &only);  // either pointer may be null
  EXPECT_EQ(0x1Au, only);
  DDS_Log_get_bitmaps(&only, nullptr);
  EXPECT_EQ(0x12345u, only);
}

TEST(ApiLogMasks, VerbosityKeepsTheLowLevelPlusOneBits) {
  ApiLogCapture restore;
  struct Case {
    int level;
    uint32_t mask;
  };
  // Level n sets the n + 1 lowest bits: level 2 gives binary 111, which is 0x7, and level 4 gives
  // 0x1F. Negative levels give an empty mask. From 31 up all 32 bits are set, a case that needs
  // care because shifting a 32-bit value by 32 is undefined.
  const Case cases[] = {{-1, 0u}, {-100, 0u}, {0, 0x1u}, {1, 0x3u}, {2, 0x7u}, {4, 0x1Fu}, {31, 0xFFFFFFFFu},
                        {1000, 0xFFFFFFFFu}};
  for (const Case &c : cases) {
    DDS_Log_set_verbosity(0x40u, c.level);
    // The submodule mask is stored as given; only the level mask is derived.
    EXPECT_EQ(0x40u, current().submodules) << c.level;
    EXPECT_EQ(c.mask, current().levels) << c.level;
  }
}

TEST(ApiLogGate, AMessageCallsTheLevelHookThenIsWritten) {
  ApiLogCapture log;
  LevelHook hook;
  DDSLog_error(DDS_SUBMODULE_MASK_PUBLICATION, "DDS_Test_op", &DDS_LOG_BAD_PARAMETER_s, "self");
  DDSLog_warning(DDS_SUBMODULE_MASK_PUBLICATION, "DDS_Test_op", &DDS_LOG_ANY_s, "careful");
  DDSLog_local(DDS_SUBMODULE_MASK_PUBLICATION, "DDS_Test_op", &DDS_LOG_ANY_s, "status");
  // The hook receives 1 for an error, 2 for a warning and 4 for a local message, in the order of
  // the calls.
  EXPECT_EQ((std::vector<int>{1, 2, 4}), g_hookLevels);
  // The "ERROR: " text comes from the message template, not from the level: the other two use the
  // plain template and show no prefix.
  EXPECT_EQ((std::vector<std::string>{"DDS_Test_op:ERROR: Bad parameter: self\n", "DDS_Test_op:careful\n",
                                      "DDS_Test_op:status\n"}),
            log.all());
}

TEST(ApiLogGate, AClearedSubmoduleOrLevelWritesNothingAndCallsNoHook) {
  ApiLogCapture log;
  LevelHook hook;
  // Every level is open but the site's submodule bit is cleared, which alone must stop the
  // message.
  DDS_Log_set_bitmaps(0xFFFFFFFFu & ~DDS_SUBMODULE_MASK_SUBSCRIPTION, 0xFFFFFFFFu);
  DDSLog_error(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Test_op", &DDS_LOG_ANY_s, "hidden");
  // The reverse case: all submodules are open, but the level mask admits errors and the site logs
  // a warning.
  DDS_Log_set_bitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR);
  DDSLog_warning(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Test_op", &DDS_LOG_ANY_s, "hidden");
  DDS_Log_set_verbosity(0xFFFFFFFFu, -1);  // silences the interface
  DDSLog_error(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Test_op", &DDS_LOG_ANY_s, "hidden");
  EXPECT_TRUE(g_hookLevels.empty());
  EXPECT_TRUE(log.all().empty());

  // The same site with its bits back.
  DDS_Log_set_bitmaps(DDS_SUBMODULE_MASK_SUBSCRIPTION, QEXLog_LEVEL_ERROR);
  // One submodule bit and one level bit are enough for the message to pass.
  DDSLog_error(DDS_SUBMODULE_MASK_SUBSCRIPTION, "DDS_Test_op", &DDS_LOG_ANY_s, "shown");
  EXPECT_EQ((std::vector<int>{1}), g_hookLevels);
  EXPECT_EQ((std::vector<std::string>{"DDS_Test_op:shown\n"}), log.all());
}

TEST(ApiLogGate, TheTwoArgumentCheckForms) {
  ApiLogCapture log;
  const int *self = nullptr;
  int reached = 0;
  // The last macro argument is the statement to run on failure. Inside a lambda, return leaves
  // just the lambda, so the counter tells whether the check let execution go on.
  auto check = [&] {
    DDSLog_checkParameter(DDS_SUBMODULE_MASK_TOPIC, "DDS_Test_check", self == nullptr, "self", return);
    ++reached;
  };
  auto precondition = [&] {
    // The condition's own text appears in the logged line, so rewriting it, for example with
    // nullptr, would change the expected output below.
    DDSLog_precondition(DDS_SUBMODULE_MASK_TOPIC, "DDS_Test_precondition", self == ((void *)0), return);
    ++reached;
  };
  check();
  precondition();
  EXPECT_EQ(0, reached);
  EXPECT_EQ((std::vector<std::string>{"DDS_Test_check:ERROR: Bad parameter: self\n",
                                      "DDS_Test_precondition:!precondition: self == ((void *)0)\n"}),
            log.all());
  int value = 0;
  self = &value;
  check();
  precondition();
  EXPECT_EQ(2, reached);
  // Still the two lines from the failing round: a check that passes logs nothing.
  EXPECT_EQ(2u, log.all().size());
}

TEST(ApiLogTemplates, IdsAndTexts) {
  struct Case {
    const QEXLogMessage *message;
    uint32_t id;
    const char *format;
  };
  // Pins each template's id and text. The ids listed share the upper half 0x020F and differ in the
  // lower half, which is not contiguous: 0x000A is followed by 0x0021 and 0x0036.
  const Case cases[] = {
      {&DDS_LOG_BAD_PARAMETER_s, 0x020F0000u, "ERROR: Bad parameter: %s\n"},
      {&DDS_LOG_BAD_PARAMETER_INCOMPATIBLE_HANDLE_ss, 0x020F0001u,
       "ERROR: Bad parameter: %s. Incompatible instance handle. Expected '%s' instance handle\n"},
      {&DDS_LOG_IMMUTABLE_POLICY_s, 0x020F0002u, "ERROR: Trying to change immutable policy %s\n"},
      {&DDS_LOG_OUT_OF_RESOURCES_s, 0x020F0003u, "ERROR: Out of resources for %s\n"},
      {&DDS_LOG_GET_FAILURE_s, 0x020F0004u, "ERROR: Failed to get %s\n"},
      {&DDS_LOG_SET_FAILURE_s, 0x020F0005u, "ERROR: Failed to set %s\n"},
      {&DDS_LOG_CREATE_FAILURE_s, 0x020F0006u, "ERROR: Failed to create %s\n"},
      {&DDS_LOG_DELETE_FAILURE_s, 0x020F0007u, "ERROR: Failed to delete %s\n"},
      {&DDS_LOG_INITIALIZE_FAILURE_s, 0x020F0008u, "ERROR: Failed to initialize %s\n"},
      {&DDS_LOG_FIELD_UNEQUAL_s, 0x020F0009u, "ERROR: Field %s unequal\n"},
      {&DDS_LOG_MEMORY_ALLOCATION_dd, 0x020F000Au, "memory allocation: original %d, new %d\n"},
      {&DDS_LOG_COPY_FAILURE_s, 0x020F0021u, "ERROR: Failed to copy %s\n"},
      {&DDS_LOG_ANY_s, 0x020F0036u, "%s\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.id, c.message->id) << c.format;
    EXPECT_STREQ(c.format, c.message->format);
  }
}

}  // namespace
