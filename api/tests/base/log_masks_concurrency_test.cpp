// The function interface's log masks changed while other threads log through them: every log site
// reads both masks without a lock, so a change made meanwhile must never let a message of a closed
// submodule through, nor hold back one whose bits stay open (and, under the thread sanitizer, no
// access is a data race).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "api/base/api_log.h"
#include "api/tests/api_log_capture.h"
#include "korvane/dds_log.h"

namespace {

using korvane::test::ApiLogCapture;

std::atomic<int> g_hookCalls{0};
void countLevel(int level) {
  if (level == static_cast<int>(QEXLog_LEVEL_ERROR)) {
    g_hookCalls.fetch_add(1, std::memory_order_relaxed);
  }
}

TEST(ApiLogMasksConcurrency, ChangesOfOtherBitsNeitherLoseNorLeakMessages) {
  ApiLogCapture log;
  g_hookCalls = 0;
  QEXLog_setMessageLevelHook(&countLevel);

  constexpr uint32_t OPEN = DDS_SUBMODULE_MASK_SUBSCRIPTION;   // open in every setting below
  constexpr uint32_t CLOSED = DDS_SUBMODULE_MASK_PUBLICATION;  // closed in every one
  constexpr int kThreads = 6;
  constexpr int kMessages = 2000;
  DDS_Log_set_bitmaps(OPEN, QEXLog_LEVEL_ERROR);

  std::atomic<bool> go{false};
  std::atomic<int> running{kThreads};
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t) {
    loggers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      const std::string open = "open " + std::to_string(t);
      for (int i = 0; i < kMessages; ++i) {
        DDSLog_error(OPEN, "DDS_Test_open", &DDS_LOG_ANY_s, open.c_str());
        DDSLog_error(CLOSED, "DDS_Test_closed", &DDS_LOG_ANY_s, "closed");
      }
      running.fetch_sub(1);
    });
  }
  // The changer cycles through settings that all keep OPEN at error level and all leave CLOSED
  // out, through each of the three operations; a reader polls the pair meanwhile. Each makes at
  // least kMinimumRounds rounds, however late it is scheduled: on a loaded machine the loggers may
  // be done before either has started.
  constexpr int kMinimumRounds = 200;
  std::thread changer([&] {
    while (!go.load()) std::this_thread::yield();
    int round = 0;
    while (running.load() > 0 || round < kMinimumRounds) {
      switch (round++ % 4) {
        case 0: DDS_Log_set_bitmaps(OPEN | DDS_SUBMODULE_MASK_DOMAIN, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING); break;
        case 1: DDS_Log_set_verbosity(OPEN | DDS_SUBMODULE_MASK_STRING, 0); break;
        case 2: DDS_Log_set_verbosity(0xFFFFFFu & ~CLOSED, 4); break;
        default: DDS_Log_set_bitmaps(OPEN, QEXLog_LEVEL_ERROR); break;
      }
    }
  });
  std::thread reader([&] {
    while (!go.load()) std::this_thread::yield();
    for (int polls = 0; running.load() > 0 || polls < kMinimumRounds; ++polls) {
      uint32_t submodules = 0;
      uint32_t levels = 0;
      DDS_Log_get_bitmaps(&submodules, &levels);
      EXPECT_NE(0u, submodules & OPEN);
      EXPECT_EQ(0u, submodules & CLOSED);
      EXPECT_NE(0u, levels & QEXLog_LEVEL_ERROR);
    }
  });
  go = true;
  for (std::thread &l : loggers) l.join();
  changer.join();
  reader.join();
  QEXLog_setMessageLevelHook(nullptr);

  EXPECT_EQ(kThreads * kMessages, log.count("DDS_Test_open:open "));
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(kMessages, log.count("DDS_Test_open:open " + std::to_string(t) + "\n")) << t;
  }
  EXPECT_EQ(0, log.count("DDS_Test_closed"));
  EXPECT_EQ(kThreads * kMessages, g_hookCalls.load());  // the hook only for what passed the masks
}

// A log site sees a change made by another thread at its next message: once the silencing
// thread has set verbosity -1 and says so, nothing more is written.
TEST(ApiLogMasksConcurrency, SilencingTakesEffectAtTheNextSite) {
  ApiLogCapture log;
  DDS_Log_set_bitmaps(0xFFFFFFu, QEXLog_LEVEL_ERROR);
  std::atomic<bool> silenced{false};
  std::atomic<int> afterSilence{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 4; ++t) {
    loggers.emplace_back([&] {
      while (!stop.load()) {
        const bool wasSilenced = silenced.load();
        DDSLog_error(DDS_SUBMODULE_MASK_TOPIC, wasSilenced ? "DDS_Test_after" : "DDS_Test_before", &DDS_LOG_ANY_s, "x");
        if (wasSilenced) afterSilence.fetch_add(1);
      }
    });
  }
  while (log.count("DDS_Test_before") < 100) std::this_thread::yield();
  DDS_Log_set_verbosity(0xFFFFFFu, -1);
  silenced = true;
  while (afterSilence.load() < 1000) std::this_thread::yield();
  stop = true;
  for (std::thread &l : loggers) l.join();
  EXPECT_EQ(0, log.count("DDS_Test_after"));
}

}  // namespace
