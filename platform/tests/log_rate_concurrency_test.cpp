// Rate-limited log sites hit by many threads at once: one first line, no occurrence lost or
// reported twice, one slot per kind however the threads race for the table.
#include "platform/log_rate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/log_capture.h"

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 20000;

// Runs kPerThread occurrences on each of kThreads threads, timed by clock(i); returns the lines
// written and adds the occurrences they reported to *reported.
template <typename Clock>
int hammer(QEXLogRate *rate, std::atomic<uint64_t> *reported, Clock clock) {
  std::atomic<int> lines{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        const QEXNtpTime now = clock();
        QEXLogRateReport report{};
        if (QEXLogRate_admit(rate, &now, &report)) {
          *reported += report.occurrences;
          ++lines;
        }
      }
    });
  }
  go = true;
  for (std::thread &t : threads) t.join();
  return lines.load();
}

// What is still pending is reported by the next occurrence after the period.
void reportRest(QEXLogRate *rate, std::atomic<uint64_t> *reported) {
  const QEXNtpTime end{1000000, 0};
  QEXLogRateReport report{};
  ASSERT_EQ(QEXLogRate_admit(rate, &end, &report), 1);
  *reported += report.occurrences;
}

TEST(LogRateConcurrency, ABurstAtOneInstantWritesOneLine) {
  QEXLogRate rate{};
  std::atomic<uint64_t> reported{0};
  EXPECT_EQ(hammer(&rate, &reported, [] { return QEXNtpTime{5, 0}; }), 1);
  reportRest(&rate, &reported);
  EXPECT_EQ(reported.load(), static_cast<uint64_t>(kThreads) * kPerThread + 1);
}

// The threads read one clock that moves on with every occurrence (4000 to the second), so that
// several periods pass and the threads' stamps come a little out of order: every occurrence is
// reported once, in far fewer lines than occurrences.
TEST(LogRateConcurrency, EveryOccurrenceIsReportedOnce) {
  QEXLogRate rate{};
  std::atomic<uint64_t> reported{0};
  std::atomic<uint64_t> ticks{0};
  const int lines = hammer(&rate, &reported, [&] {
    const uint64_t tick = ticks++;
    return QEXNtpTime{static_cast<int32_t>(tick / 4000), static_cast<uint32_t>((tick % 4000) * 1073741ull)};
  });
  reportRest(&rate, &reported);
  EXPECT_EQ(reported.load(), static_cast<uint64_t>(kThreads) * kPerThread + 1);
  EXPECT_GE(lines, 1);
  EXPECT_LT(lines, kThreads * kPerThread / 100) << "the clock spans 40 s";
}

// Sites writing lines while a timed flush runs over and over, then the shutdown's flush: every
// occurrence appears in exactly one line (the first lines count one, a count line its number), and
// every count line is the text of one of the occurrences it counts.
TEST(LogRateConcurrency, FlushesRacingTheSitesLoseAndRepeatNoOccurrence) {
  korvane::test::LogCapture log;
  static const QEXLogMessage kDropped = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x0FB), "dropped from thread %d%s\n"};
  QEXLogRate rate{};
  std::atomic<uint64_t> ticks{0};
  std::atomic<bool> go{false}, done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread / 4; ++i) {
        const uint64_t tick = ticks++;
        const QEXNtpTime now{static_cast<int32_t>(tick / 2000), 0};
        QEXLog_emitRateLimited(&rate, &now, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kDropped, t);
      }
    });
  }
  std::thread flusher([&] {
    while (!go.load()) std::this_thread::yield();
    while (!done.load()) QEXLogRate_flush(&rate, 0, nullptr);
  });
  go = true;
  for (std::thread &t : threads) t.join();
  done = true;
  flusher.join();
  QEXLogRate_flush(&rate, 1, nullptr);
  uint64_t total = 0;
  for (const std::string &line : log.all()) {
    ASSERT_NE(std::string::npos, line.find("site:dropped from thread ")) << line;
    const size_t at = line.find(" (");
    total += at == std::string::npos ? 1 : std::stoull(line.substr(at + 2));
  }
  EXPECT_EQ(total, static_cast<uint64_t>(kThreads) * (kPerThread / 4));
}

TEST(LogRateConcurrency, RacingThreadsAgreeOnEachKindsSlot) {
  for (int round = 0; round < 50; ++round) {
    QEXLogRateTable table{};
    static const char kinds[6] = {};
    QEXLogRate *found[kThreads][6] = {};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        for (int k = 0; k < 6; ++k) found[t][(k + t) % 6] = QEXLogRateTable_find(&table, &kinds[(k + t) % 6]);
      });
    }
    go = true;
    for (std::thread &t : threads) t.join();
    for (int k = 0; k < 6; ++k) {
      for (int t = 1; t < kThreads; ++t) ASSERT_EQ(found[t][k], found[0][k]) << "round " << round << " kind " << k;
      for (int j = 0; j < k; ++j) ASSERT_NE(found[0][k], found[0][j]) << "round " << round;
    }
  }
}

}  // namespace
