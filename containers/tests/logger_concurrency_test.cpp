// The advanced logger with several threads: the global logger's slots change while other threads
// write through it, built-in devices shared by many writers, and middleware threads set up
// through the thread hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "containers/active_generator.h"
#include "containers/logger.h"
#include "containers/tests/logger_fixture.h"
#include "platform/tests/eventually.h"

namespace {

using korvane::test::eventually;
using korvane::test::LoggerTest;
using korvane::test::RecordingDevice;
using korvane::test::RecordingTimer;
using korvane::test::tl_loggerWorker;

// Threads without a logger of their own write through the global logger while its slot is set,
// replaced and emptied over and over: every line reaches a device whole, and a replaced device is
// not written after it was closed.
TEST_F(LoggerTest, GlobalSlotsChangeWhileThreadsWriteThroughThem) {
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  // inSlot[k] is set before device k goes into the slot and cleared once the call that took it
  // out has returned: a write seen while it is clear came after the device left its slot.
  std::atomic<bool> lateWrite{false};
  std::atomic<bool> inSlot[2] = {};
  std::atomic<int> landed{0};
  for (int k = 0; k < 2; ++k) {
    devices[k].onWrite = [&, k](const ADVLOGMessageInfo *) {
      if (!inSlot[k].load()) {
        lateWrite = true;
      }
      landed.fetch_add(1);
    };
  }
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  // Each writer writes at least kLines lines, and goes on until the slot has changed kRounds times
  // while it wrote and lines have reached a device: a writer can run entirely while the changer is
  // not on a processor, with the slot empty all the while.
  constexpr int kLines = 500, kRounds = 10;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      tl_loggerWorker = nullptr;
      while (rounds.load() == 0) {
        std::this_thread::yield();
      }
      const int firstRound = rounds.load();
      for (int i = 0;; ++i) {
        if (i >= kLines && i % 10 == 0) {
          if ((rounds.load() - firstRound >= kRounds && landed.load() > 0) ||
              std::chrono::steady_clock::now() >= deadline) {
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        char text[32];
        std::snprintf(text, sizeof text, "w%d-%03d", t, i % 1000);
        logAt(QEXLog_LEVEL_ERROR, text);
      }
    });
  }
  std::thread changer([&] {
    int k = 0;
    while (!done.load()) {
      inSlot[k] = true;
      ADVLOGLogger_setDevice(4, &devices[k], nullptr, 0);  // replaces (and closes) the other one
      inSlot[1 - k] = false;
      if (rounds.fetch_add(1) % 3 == 2) {
        ADVLOGLogger_setDevice(4, nullptr, nullptr, 0);
        inSlot[k] = false;
      }
      k = 1 - k;
    }
  });
  for (std::thread &t : writers) {
    t.join();
  }
  done = true;
  changer.join();
  EXPECT_FALSE(lateWrite.load());
  for (int k = 0; k < 2; ++k) {
    for (const std::string &line : devices[k].all()) {
      ASSERT_EQ(15u, line.size()) << line;  // "logLine:wT-NNN\n" and nothing torn
      EXPECT_EQ("logLine:w", line.substr(0, 9));
    }
  }
  EXPECT_GT(devices[0].closed + devices[1].closed, 0);
  EXPECT_GT(devices[0].all().size() + devices[1].all().size(), 0u);
}

// The built-in memory device shared by many writers: every line lands whole in its own place, and
// what does not fit is dropped whole.
TEST_F(LoggerTest, MemoryDeviceKeepsConcurrentLinesWhole) {
  ADVLOGLogger_setPrintMask(0, nullptr, 0);
  constexpr int kThreads = 4, kLines = 100;
  constexpr uint32_t kCapacity = 15 * 300;  // room for 300 of the 400 lines
  std::vector<char> memory(kCapacity + 1, '\0');
  ASSERT_EQ(1, ADVLOGLogger_setDeviceBuiltinMemory(memory.data(), kCapacity, nullptr, 0));
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      tl_loggerWorker = nullptr;
      for (int i = 0; i < kLines; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "w%d-%03d", t, i);
        logAt(QEXLog_LEVEL_ERROR, text);
      }
    });
  }
  for (std::thread &t : writers) {
    t.join();
  }
  std::set<std::string> seen;
  for (size_t off = 0; off + 15 <= kCapacity; off += 15) {
    const std::string line(memory.data() + off, 15);
    EXPECT_EQ("logLine:w", line.substr(0, 9)) << off;
    EXPECT_EQ('\n', line[14]);
    seen.insert(line);
  }
  EXPECT_EQ(300u, seen.size());
  ADVLOGLogger_setDevice(ADVLOG_LOGGER_SLOT_MEMORY, nullptr, nullptr, 0);
}

// An event thread runs the thread hook with its own worker first: its lines then carry its name,
// and its per-thread logger is its own.
TEST_F(LoggerTest, EventThreadIsSetUpThroughTheThreadHook) {
  ADVLOGLogger_setPrintMask(QEXLog_PRINT_FORMAT_THREAD, nullptr, 0);
  ASSERT_EQ(1, ADVLOGLogger_setDevice(0, &devices[0], nullptr, 0));
  uint32_t eventSub = 0, eventInst = 0;
  QEXEventLog_getBitmaps(&eventSub, &eventInst);
  QEXEventLog_setBitmaps(0xFFFFFFFFu, QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING | QEXLog_LEVEL_STATUS_LOCAL);
  RecordingTimer timer;
  std::atomic<int> stopped{0};
  QEXEventActiveGeneratorListener listener{};
  listener.onStopped = [](QEXEventActiveGenerator *, void *param, REDAWorker *) {
    static_cast<std::atomic<int> *>(param)->fetch_add(1);
  };
  listener.onStoppedParam = &stopped;
  QEXEventActiveGenerator *generator =
      QEXEventActiveGenerator_new("evtThread", factory, clock.clock(), &timer, &listener, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, generator);
  EXPECT_TRUE(eventually([&] {
    for (const std::string &line : devices[0].all()) {
      if (line == "evtThread QEXEventActiveGeneratorThread_loop:created evtThread\n") {
        return true;
      }
    }
    return false;
  }));
  EXPECT_EQ(1, QEXEventActiveGenerator_shutdown(generator, worker));
  EXPECT_TRUE(eventually([&] { return stopped.load() == 1; }));
  QEXEventActiveGenerator_delete(generator, nullptr);
  QEXEventLog_setBitmaps(eventSub, eventInst);
  const auto lines = devices[0].all();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "main QEXEventActiveGenerator_shutdown:main shutting down\n"));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "evtThread QEXEventActiveGeneratorThread_loop:stopped evtThread\n"));
}

}  // namespace
