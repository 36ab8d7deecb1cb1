// A flow-controlled best-effort writer whose job dispatcher has a thread of its own: the writing
// thread defines and schedules jobs while the dispatcher's thread runs the agent and reports the
// completions, both in the writers' exclusive area.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "containers/job_dispatcher.h"
#include "protocol/tests/be_writer_fixture.h"

namespace korvane::test {
namespace {

using namespace std::chrono_literals;

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class BeWriterConcurrency : public BeWriterDispatcherFixture {
 protected:
  void SetUp() override {
    BeWriterFixture::SetUp();
    startDispatcher(false, bucketProperty(64, 100000, 2, 0));
  }
};

TEST_F(BeWriterConcurrency, WritesAndTheAgentThreadMeetInTheWriterRecords) {
  ASSERT_TRUE(createWriter());
  ASSERT_EQ(1, assertReader(readerGuid(1), {7500}));
  constexpr int64_t N = 200;
  std::vector<std::unique_ptr<BeSample>> samples;
  for (int64_t sn = 1; sn <= N; ++sn) {
    samples.push_back(std::make_unique<BeSample>(sn, 64));
    listeners.history.push_back(samples.back().get());
  }
  for (int64_t sn = 1; sn <= N; ++sn) {
    ASSERT_EQ(1, write(*samples[static_cast<size_t>(sn - 1)]));
    ASSERT_EQ(1, QEXEventJobDispatcher_addTokens(dispatcher, bucket, worker));
  }
  // Grants until every sample has gone out and completed.
  EXPECT_TRUE(waitFor([&] {
    QEXEventJobDispatcher_addTokens(dispatcher, bucket, worker);
    const auto c = listeners.completed();
    return !c.empty() && c.back().first == N;
  })) << "completions: " << listeners.completed().size();
  std::vector<int64_t> order;
  for (const CapturedMessage &m : capture.messages()) {
    const BeDatagram datagram = decodeDatagram(m);
    for (const BeSubmessage *d : datagram.of(0x15)) order.push_back(d->sn(12));
  }
  ASSERT_EQ(static_cast<size_t>(N), order.size());
  for (int64_t i = 0; i < N; ++i) EXPECT_EQ(i + 1, order[static_cast<size_t>(i)]);
  int64_t last = 0;
  for (const auto &c : listeners.completed()) {
    EXPECT_GT(c.first, last);
    last = c.first;
  }
  EXPECT_EQ(listeners.loans.load(), listeners.loansReturned.load());
}

}  // namespace
}  // namespace korvane::test
