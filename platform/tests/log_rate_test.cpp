// Rate-limited log sites: the first occurrence of a kind is logged, later ones are counted and
// reported at most once per 10 s with their number; a clock set back does not silence a kind; a
// table gives every kind its own rate; the per-thread fault note keeps the innermost reason until
// it is taken.
#include "platform/log_rate.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/tests/log_capture.h"

namespace {

QEXNtpTime at(int32_t sec, uint32_t frac = 0) { return QEXNtpTime{sec, frac}; }

// One occurrence at a time, and what the rate must answer.
struct Step {
  QEXNtpTime now;
  int logged;
  uint64_t occurrences;  // when logged
  std::string suffix;    // when logged
};

TEST(LogRate, FirstOccurrenceThenOneCountedLinePerPeriod) {
  const std::vector<Step> steps = {
      {at(100), 1, 1, ""},                                   // the first is logged at once
      {at(100), 0, 0, ""},                                   // the same instant: counted
      {at(105), 0, 0, ""},                                   //
      {at(109, 0xFFFFFFFFu), 0, 0, ""},                      // just short of the period
      {at(110), 1, 4, " (4 times in the last 10 s)"},       // the period is over: this one and three before it
      {at(110), 0, 0, ""},                                   //
      {at(200), 1, 2, " (2 times in the last 90 s)"},       // a quiet spell: the next occurrence reports
      {at(195), 0, 0, ""},                                   // a little before the last line: same period
      {at(150), 1, 2, " (2 times in the last 0 s)"},       // the clock went back a long way: not held back
      {at(155), 0, 0, ""},                                   // the period runs from the time that went back
      {at(160), 1, 2, " (2 times in the last 10 s)"},
  };
  QEXLogRate rate{};
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    QEXLogRateReport report{};
    const int logged = QEXLogRate_admit(&rate, &steps[i].now, &report);
    EXPECT_EQ(logged, steps[i].logged);
    if (logged) {
      EXPECT_EQ(report.occurrences, steps[i].occurrences);
      EXPECT_EQ(std::string(report.suffix), steps[i].suffix);
    }
  }
}

TEST(LogRate, NullArgumentsAreRefused) {
  QEXLogRate rate{};
  QEXLogRateReport report{};
  const QEXNtpTime now = at(1);
  EXPECT_EQ(QEXLogRate_admit(nullptr, &now, &report), 0);
  EXPECT_EQ(QEXLogRate_admit(&rate, nullptr, &report), 0);
  EXPECT_EQ(QEXLogRate_admit(&rate, &now, nullptr), 0);
}

// The site macro: one line for a burst, the count in the line of the next period, and nothing
// written while the level is off (the occurrences still count).
TEST(LogRate, SiteMacroWritesTheSuffixedLine) {
  korvane::test::LogCapture log;
  static const QEXLogMessage kDropped = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x0FF), "dropped from %s%s\n"};
  QEXLogRate rate{};
  for (int i = 0; i < 1000; ++i) {
    const QEXNtpTime now = at(7, static_cast<uint32_t>(i));
    QEXLog_emitRateLimited(&rate, &now, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kDropped, "peer");
  }
  EXPECT_EQ(log.count("site:dropped from peer"), 1) << log.text();
  const QEXNtpTime later = at(17, 999);
  QEXLog_emitRateLimited(&rate, &later, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kDropped, "peer");
  EXPECT_EQ(log.count("site:dropped from peer (1000 times in the last 10 s)"), 1) << log.text();

  uint32_t sub = 0, levels = 0;
  QEXOsapiLog_getBitmaps(&sub, &levels);
  QEXOsapiLog_setBitmaps(sub, 0);
  const QEXNtpTime muted = at(30);
  QEXLog_emitRateLimited(&rate, &muted, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kDropped, "peer");
  QEXOsapiLog_setBitmaps(sub, levels);
  EXPECT_EQ(log.all().size(), 2u) << log.text();
}

// A burst shorter than a period, with nothing after it: the flushes sum it up (the second flush
// that sees it held, or the shutdown's at once), in the line of the first sender counted, and the
// next burst starts again with a line of its own.
TEST(LogRate, AFlushWritesTheCountOfABurstThatStoppedNamingItsFirstSender) {
  korvane::test::LogCapture log;
  static const QEXLogMessage kRefused = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x0FE), "refused peer %d%s\n"};
  struct Case {
    const char *name;
    bool force;  // the shutdown's flush; else two timed ones
  };
  for (const Case &c : {Case{"timed", false}, Case{"shutdown", true}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    QEXLogRate rate{};
    for (int peer = 1; peer <= 500; ++peer) {
      const QEXNtpTime now = at(50 + peer / 200);  // 2 s of forged peers
      QEXLog_emitRateLimited(&rate, &now, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kRefused, peer);
    }
    ASSERT_EQ(log.all().size(), 1u) << log.text();
    EXPECT_EQ(log.count("site:refused peer 1"), 1) << log.text();
    int holding = 0;
    if (!c.force) {
      EXPECT_EQ(QEXLogRate_flush(&rate, 0, &holding), 0) << "the first flush only marks the count";
      EXPECT_EQ(holding, 1);
      EXPECT_EQ(log.all().size(), 1u) << log.text();
    }
    holding = 0;
    EXPECT_EQ(QEXLogRate_flush(&rate, c.force ? 1 : 0, &holding), 1);
    EXPECT_EQ(holding, 0);
    ASSERT_EQ(log.all().size(), 2u) << log.text();
    // Peer 2 was the first counted; 499 of them over the 2 s they took.
    EXPECT_EQ(log.count("site:refused peer 2 (499 times in the last 2 s)"), 1) << log.text();
    EXPECT_EQ(QEXLogRate_flush(&rate, 1, &holding), 0) << "nothing left to write";

    // Later occurrences: counted from the latest one reported, then written by the next one
    // after the period, which names the first of them.
    const QEXNtpTime soon = at(55);
    QEXLog_emitRateLimited(&rate, &soon, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kRefused, 900);
    const QEXNtpTime after = at(62);
    QEXLog_emitRateLimited(&rate, &after, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR, "site", &kRefused, 901);
    ASSERT_EQ(log.all().size(), 3u) << log.text();
    EXPECT_EQ(log.count("site:refused peer 900 (2 times in the last 10 s)"), 1) << log.text();
  }
}

// Flushing a table writes each kind's count on its own line.
TEST(LogRateTable, AFlushWritesEveryKindsCount) {
  korvane::test::LogCapture log;
  static const QEXLogMessage kA = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x0FC), "kind a from %s%s\n"};
  static const QEXLogMessage kB = {QEXLog_makeId(QEXLog_MODULE_OSAPI, 1, 0x0FD), "kind b from %s%s\n"};
  QEXLogRateTable table{};
  const QEXNtpTime now = at(3);
  for (const char *peer : {"p1", "p2", "p3"}) {
    QEXLog_emitRateLimited(QEXLogRateTable_find(&table, &kA), &now, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR,
                           "site", &kA, peer);
    QEXLog_emitRateLimited(QEXLogRateTable_find(&table, &kB), &now, QEXOsapiLog_g_module, 0x1, QEXLog_LEVEL_ERROR,
                           "site", &kB, peer);
  }
  EXPECT_EQ(log.all().size(), 2u) << log.text();
  int holding = 0;
  EXPECT_EQ(QEXLogRateTable_flush(&table, 1, &holding), 2);
  EXPECT_EQ(holding, 0);
  EXPECT_EQ(log.count("site:kind a from p2 (2 times in the last 0 s)"), 1) << log.text();
  EXPECT_EQ(log.count("site:kind b from p2 (2 times in the last 0 s)"), 1) << log.text();
}

TEST(LogRateTable, EachKindHasItsOwnRateAndLateKindsShareTheLast) {
  QEXLogRateTable table{};
  static const char kinds[QEX_LOG_RATE_TABLE_SLOTS + 4] = {};
  std::vector<QEXLogRate *> rates;
  for (const char &kind : kinds) rates.push_back(QEXLogRateTable_find(&table, &kind));
  for (size_t i = 0; i + 1 < QEX_LOG_RATE_TABLE_SLOTS; ++i) {
    EXPECT_EQ(QEXLogRateTable_find(&table, &kinds[i]), rates[i]) << "kind " << i << " found again";
    for (size_t j = 0; j < i; ++j) EXPECT_NE(rates[i], rates[j]) << i << " and " << j;
  }
  QEXLogRate *shared = &table.slots[QEX_LOG_RATE_TABLE_SLOTS - 1].rate;
  for (size_t i = QEX_LOG_RATE_TABLE_SLOTS - 1; i < sizeof kinds; ++i) EXPECT_EQ(rates[i], shared) << "kind " << i;

  // Two kinds do not silence each other.
  QEXLogRateReport report{};
  const QEXNtpTime now = at(1);
  EXPECT_EQ(QEXLogRate_admit(rates[0], &now, &report), 1);
  EXPECT_EQ(QEXLogRate_admit(rates[1], &now, &report), 1);
  EXPECT_EQ(QEXLogRate_admit(rates[0], &now, &report), 0);
}

TEST(InputFaultNote, KeepsTheFirstNoteUntilTakenAndIsPerThread) {
  EXPECT_EQ(QEXLog_takeInputFault(), nullptr);
  static const char *const inner = "parameter length beyond the data";
  static const char *const outer = "sample cannot be deserialized";
  QEXLog_noteInputFault(inner);
  QEXLog_noteInputFault(outer);
  const char *other = "unset";
  std::thread([&] { other = QEXLog_takeInputFault(); }).join();
  EXPECT_EQ(other, nullptr) << "another thread has no note";
  EXPECT_EQ(QEXLog_takeInputFault(), inner);
  EXPECT_EQ(QEXLog_takeInputFault(), nullptr) << "taking clears the note";
  QEXLog_noteInputFault(outer);
  EXPECT_EQ(QEXLog_takeInputFault(), outer);
}

}  // namespace
