// The asynchronous writer with its send agent on a dispatcher thread of its own: the writing
// thread only defines and schedules jobs while the dispatcher thread sends them as the flow
// controller grants units, and every sample arrives once, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "protocol/tests/writer_fixture.h"

namespace korvane::test {
namespace {

class WriterAgentThreadTest : public WriterAgentFixture {
 protected:
  void SetUp() override {
    activeThread = true;
    WriterAgentFixture::SetUp();
  }
};

TEST_F(WriterAgentThreadTest, SamplesWrittenWhileTheAgentSendsArriveInOrder) {
  constexpr int64_t kSamples = 300;
  makeAsynchronousWriter(100);  // a grant pays for 8 samples of 12 units
  // The history holds every sample before the writing starts: the dispatcher thread reads it.
  for (int64_t s = 1; s <= kSamples; ++s) history.add(s);
  const REDASequenceNumber first = REDASequenceNumber_fromInt64(1);
  const QEXNtpTime wait = {0, 0};
  for (int64_t s = 1; s <= kSamples; ++s) {
    ASSERT_EQ(1, COMMENDSrWriterService_write(&service->methods, nullptr, &writer, &first, &first,
                                              &history.samples[s]->sample, &clock.now, &wait, nullptr, worker));
    if (s % 4 == 0) grant();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto dataSent = [&]() {
    size_t n = 0;
    for (const WireSub &s : decodeWriterTraffic(capture.messages())) n += s.id == 0x15 ? 1 : 0;
    return n;
  };
  while (dataSent() < static_cast<size_t>(kSamples) && std::chrono::steady_clock::now() < deadline) {
    grant();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The agent is done once every sample is out; its last loans may still be going back.
  while (history.loans.load() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::vector<WireSub> t = traffic();
  std::vector<int64_t> got;
  for (const WireSub &s : t) {
    if (s.id == 0x15) got.push_back(s.sn);
  }
  ASSERT_EQ(static_cast<size_t>(kSamples), got.size());
  for (int64_t i = 0; i < kSamples; ++i) ASSERT_EQ(i + 1, got[static_cast<size_t>(i)]) << "in order, each once";
  EXPECT_EQ(0, history.loans.load());
  EXPECT_EQ(static_cast<uint64_t>(kSamples), writerStats().pushed_sample_count);
}

}  // namespace
}  // namespace korvane::test
