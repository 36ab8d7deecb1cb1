// Writers report liveliness while the liveliness timer checks it: every report is seen by a
// check that comes after it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "presentation/participant/participant_liveliness.h"
#include "presentation/tests/participant_harness.h"

namespace {

using ParticipantLivelinessConcurrency = korvane::test::ParticipantRecordTest;

TEST_F(ParticipantLivelinessConcurrency, ReportsDuringChecksAreNeverLost) {
  me_->_parent.state = PRES_ENTITY_STATE_ENABLED;
  constexpr int kWriters = 4;
  constexpr int kReports = 2000;
  std::atomic<int> running{kWriters};
  std::vector<REDAWorker *> workers;
  for (int i = 0; i < kWriters + 1; ++i) workers.push_back(REDAWorkerFactory_createWorker(factory_, "w"));
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kReports; ++i) {
        const QEXNtpTime now{i, 0};
        EXPECT_EQ(PRESParticipant_updateLiveliness(me_.get(), &now, workers[t]), 1);
      }
      running.fetch_sub(1);
    });
  }
  int32_t second = 0;
  while (running.load() > 0) {
    QEXNtpTime ts{};
    clock_.now = {++second, 0};  // the clock is read only on this thread
    ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, workers[kWriters]), 1);
  }
  for (auto &th : threads) th.join();
  // The last report was taken by a check that started after it: a loop check or this one.
  // Either way a further report is taken by the next check and nothing is left pending.
  const bool pending = me_->manualLivelinessAsserted.load() != 0;
  QEXNtpTime ts{};
  clock_.now = {++second, 0};
  ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, workers[kWriters]), 1);
  if (pending) {
    EXPECT_EQ(ts.sec, second) << "a pending report was not refreshed";
  }
  EXPECT_EQ(me_->manualLivelinessAsserted.load(), 0);
  const QEXNtpTime now{kReports, 0};
  ASSERT_EQ(PRESParticipant_updateLiveliness(me_.get(), &now, workers[0]), 1);
  clock_.now = {++second, 0};
  ASSERT_EQ(PRESParticipant_checkLiveliness(me_.get(), &ts, workers[kWriters]), 1);
  EXPECT_EQ(ts.sec, second);
  QEXNtpTime last{};
  ASSERT_EQ(PRESParticipant_getLastLivelinessUpdate(me_.get(), &last, workers[kWriters]), 1);
  EXPECT_EQ(last.sec, kReports);
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
}

}  // namespace
