// A topic's listener replaced on one thread while the inconsistent-topic forwarder fires on
// another: every call sees one whole listener, its function with its own data.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "api/domain/topic_qos_listener.h"
#include "api/tests/domain/topic_qos_fixture.h"

namespace korvane::test {
namespace {

using TopicListenerConcurrencyTest = TopicQosFixture;

struct Side {
  std::atomic<int> calls{0};
  std::atomic<int> mismatches{0};
};
Side g_a;
Side g_b;
void onA(void *data, DDS_Topic *, const DDS_InconsistentTopicStatus *) {
  g_a.calls.fetch_add(1);
  if (data != &g_a) g_a.mismatches.fetch_add(1);
}
void onB(void *data, DDS_Topic *, const DDS_InconsistentTopicStatus *) {
  g_b.calls.fetch_add(1);
  if (data != &g_b) g_b.mismatches.fetch_add(1);
}

TEST_F(TopicListenerConcurrencyTest, TheForwarderNeverMixesTwoListeners) {
  const DDS_TopicListener a{&g_a, &onA};
  const DDS_TopicListener b{&g_b, &onB};
  DDS_Topic *t = topic("Raced", "DDS::KeyedString", &a, DDS_INCONSISTENT_TOPIC_STATUS);
  ASSERT_NE(t, nullptr);
  PRESTopic *presentation = presentationOf(t);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; i < 2000; ++i) {
      EXPECT_EQ(DDS_Topic_set_listener(t, (i % 2) != 0 ? &a : &b, DDS_INCONSISTENT_TOPIC_STATUS), DDS_RETCODE_OK);
    }
    done.store(true);
  });
  const PRESInconsistentTopicStatus status{1, 1};
  int fired = 0;
  while (!done.load() || fired < 2000) {
    DDS_TopicListener_forwardOnInconsistentTopicI(nullptr, presentation, &status,
                                                  DDS_DomainParticipant_get_workerI(participant_));
    ++fired;
  }
  setter.join();
  EXPECT_EQ(g_a.calls.load() + g_b.calls.load(), fired);
  EXPECT_EQ(g_a.mismatches.load(), 0);
  EXPECT_EQ(g_b.mismatches.load(), 0);
}

}  // namespace
}  // namespace korvane::test
