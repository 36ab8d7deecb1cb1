#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "presentation/participant/participant_attachments.h"
#include "presentation/participant/participant_security.h"
#include "presentation/participant/participant_services.h"
#include "presentation/participant/security_channel.h"
#include "presentation/tests/fixtures/generic_message_forwarder.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

using Journal = std::vector<std::string>;

// The secure volatile writer's numbers are stamped by the handshake (participant tokens) and by
// matching (endpoint tokens) on different threads: each number must go to one message only.
class SecurityChannelConcurrencyTest : public ParticipantRecordTest {
 protected:
  SecurityChannelConcurrencyTest() { withRemoteTables_ = false; }
  void SetUp() override {
    ParticipantRecordTest::SetUp();
    if (HasFatalFailure()) return;
    service_.forwarder = &forwarder_.record;
    ASSERT_EQ(1, PRESParticipant_assertService(me_.get(), 1, service_.service(), worker_));
    const PRESSecurityChannelProperty p = forwarder_.property(me_.get(), 1);
    channel_ = PRESSecurityChannel_new(me_.get(), &p, worker_);
    ASSERT_NE(nullptr, channel_);
  }
  void TearDown() override {
    PRESSecurityChannel_delete(channel_, worker_);
    EXPECT_EQ(1, PRESParticipant_removeService(me_.get(), nullptr, 1, worker_));
    ParticipantRecordTest::TearDown();
  }
  Journal journal_;
  RecordingPubSubService service_{"ps", &journal_};
  GenericMessageForwarder forwarder_;
  PRESSecurityChannel *channel_ = nullptr;
};

TEST_F(SecurityChannelConcurrencyTest, TwoThreadsStampingTokensNeverShareANumber) {
  constexpr int ROUNDS = 100000;
  const int32_t kinds[2] = {PRES_SECURITY_CHANNEL_PARTICIPANT_CRYPTO_TOKENS,
                            PRES_SECURITY_CHANNEL_DATAWRITER_CRYPTO_TOKENS};
  PRESSecurityChannelSample *samples[2];
  for (int t = 0; t < 2; ++t) {
    samples[t] = PRESSecurityChannel_getSample(channel_, kinds[t], nullptr);
    ASSERT_NE(nullptr, samples[t]);
  }
  std::vector<int64_t> numbers[2];
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      numbers[t].reserve(ROUNDS);
      for (int i = 0; i < ROUNDS; ++i) {
        if (!PRESSecurityChannel_generateSampleMetaData(channel_, kinds[t], samples[t], nullptr)) break;
        numbers[t].push_back(testMessageOf(samples[t])->stamped.messageIdentitySequenceNumber);
      }
    });
  }
  for (std::thread &th : threads) th.join();
  ASSERT_EQ(size_t{ROUNDS}, numbers[0].size());
  ASSERT_EQ(size_t{ROUNDS}, numbers[1].size());
  std::vector<int64_t> all = numbers[0];
  all.insert(all.end(), numbers[1].begin(), numbers[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end())) << "a number was stamped twice";
  EXPECT_EQ(1, all.front());
  EXPECT_EQ(2 * ROUNDS, all.back());
  for (int t = 0; t < 2; ++t) {
    EXPECT_TRUE(std::is_sorted(numbers[t].begin(), numbers[t].end())) << "thread " << t;
    EXPECT_EQ(1, PRESSecurityChannel_returnSample(channel_, samples[t], kinds[t], worker_));
  }
}

}  // namespace
}  // namespace korvane::test
