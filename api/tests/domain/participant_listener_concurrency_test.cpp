// The participant listener is replaced on an application thread while middleware threads copy
// it for their callbacks: every copy is one listener whole, never words of two.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/domain/participant_listener.h"
#include "api/domain/participant_listener_forwarders.h"
#include "api/domain/topic.h"
#include "presentation/participant/topics/topic.h"
#include "api/tests/domain/participant_listener_fixture.h"

namespace korvane::test {
namespace {

struct Tag {
  int id;
};
Tag g_a{1};
Tag g_b{2};

void pmA(void *, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) {}
void pmB(void *, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) {}
void daA(void *, DDS_DataReader *) {}
void daB(void *, DDS_DataReader *) {}

// Each listener's data words name it, and so do its callbacks.
DDS_DomainParticipantListener listenerOf(Tag *tag, DDS_DataWriterListener_PublicationMatchedCallback pm,
                                         DDS_DataReaderListener_DataAvailableCallback da) {
  DDS_DomainParticipantListener l{};
  l.as_topiclistener.listener_data = tag;
  l.as_publisherlistener.as_datawriterlistener.listener_data = tag;
  l.as_publisherlistener.as_datawriterlistener.on_publication_matched = pm;
  l.as_subscriberlistener.as_datareaderlistener.listener_data = tag;
  l.as_subscriberlistener.as_datareaderlistener.on_data_available = da;
  return l;
}

class ParticipantListenerConcurrencyTest : public ParticipantListenerFixture {};

TEST_F(ParticipantListenerConcurrencyTest, CopiesTakenWhileTheListenerIsReplacedAreNeverTorn) {
  const DDS_DomainParticipantListener a = listenerOf(&g_a, pmA, daA);
  const DDS_DomainParticipantListener b = listenerOf(&g_b, pmB, daB);
  const DDS_StatusMask mask = DDS_PUBLICATION_MATCHED_STATUS | DDS_DATA_AVAILABLE_STATUS;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &a, mask), DDS_RETCODE_OK);

  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<long> copies{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_acquire)) {
        DDS_DomainParticipantListener copy{};
        if (DDS_DomainParticipant_get_listenerXI(participant_, &copy) != DDS_RETCODE_OK) {
          torn.fetch_add(1);
          continue;
        }
        const bool isA = copy.as_topiclistener.listener_data == &g_a &&
                         copy.as_publisherlistener.as_datawriterlistener.listener_data == &g_a &&
                         copy.as_publisherlistener.as_datawriterlistener.on_publication_matched == pmA &&
                         copy.as_subscriberlistener.as_datareaderlistener.listener_data == &g_a &&
                         copy.as_subscriberlistener.as_datareaderlistener.on_data_available == daA;
        const bool isB = copy.as_topiclistener.listener_data == &g_b &&
                         copy.as_publisherlistener.as_datawriterlistener.listener_data == &g_b &&
                         copy.as_publisherlistener.as_datawriterlistener.on_publication_matched == pmB &&
                         copy.as_subscriberlistener.as_datareaderlistener.listener_data == &g_b &&
                         copy.as_subscriberlistener.as_datareaderlistener.on_data_available == daB;
        if (!isA && !isB) torn.fetch_add(1);
        copies.fetch_add(1);
      }
    });
  }
  // At least 2000 replacements, and on until the readers have copied often (or ten seconds).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; (i < 2000 || copies.load() < 2000) && std::chrono::steady_clock::now() < deadline; ++i) {
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, (i % 2) != 0 ? &a : &b, mask), DDS_RETCODE_OK);
  }
  stop.store(true, std::memory_order_release);
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(copies.load(), 0);
}

// The topic callbacks of the two listeners: each checks that it was given its own listener's data.
std::atomic<int> g_calls{0};
std::atomic<int> g_mismatched{0};
void topicA(void *data, DDS_Topic *, const DDS_InconsistentTopicStatus *) {
  g_calls.fetch_add(1);
  if (data != &g_a) g_mismatched.fetch_add(1);
}
void topicB(void *data, DDS_Topic *, const DDS_InconsistentTopicStatus *) {
  g_calls.fetch_add(1);
  if (data != &g_b) g_mismatched.fetch_add(1);
}

TEST_F(ParticipantListenerConcurrencyTest, ForwardersFiringWhileTheListenerIsReplacedCallOneListenerWhole) {
  DDS_DomainParticipantListener a = listenerOf(&g_a, pmA, daA);
  a.as_topiclistener.on_inconsistent_topic = topicA;
  DDS_DomainParticipantListener b = listenerOf(&g_b, pmB, daB);
  b.as_topiclistener.on_inconsistent_topic = topicB;
  const DDS_StatusMask mask = DDS_INCONSISTENT_TOPIC_STATUS;
  ASSERT_EQ(DDS_DomainParticipant_set_listener(participant_, &a, mask), DDS_RETCODE_OK);
  DDS_Topic topic;
  topic._descriptionPart = &topic._description;
  topic._description._participant = participant_;
  PRESTopic presentationTopic{};
  presentationTopic.parent.userObject = &topic;
  const PRESInconsistentTopicStatus status{1, 1};
  g_calls = 0;
  g_mismatched = 0;

  std::atomic<bool> stop{false};
  std::vector<REDAWorker *> workers;
  for (int t = 0; t < 3; ++t) {
    workers.push_back(REDAWorkerFactory_createWorker(factory_, "forwarder test"));
    ASSERT_NE(workers.back(), nullptr);
  }
  std::vector<std::thread> raisers;
  for (REDAWorker *w : workers) {
    raisers.emplace_back([&, w] {
      while (!stop.load(std::memory_order_acquire)) {
        DDS_DomainParticipant_listener_forwarders.participantListener.topicListener.onInconsistentTopic(
            nullptr, &presentationTopic, &status, w);
      }
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; (i < 2000 || g_calls.load() < 2000) && std::chrono::steady_clock::now() < deadline; ++i) {
    EXPECT_EQ(DDS_DomainParticipant_set_listener(participant_, (i % 2) != 0 ? &a : &b, mask), DDS_RETCODE_OK);
  }
  stop.store(true, std::memory_order_release);
  for (std::thread &t : raisers) t.join();
  for (REDAWorker *w : workers) REDAWorkerFactory_destroyWorker(factory_, w);
  EXPECT_EQ(g_mismatched.load(), 0);
  EXPECT_GT(g_calls.load(), 0);
}

}  // namespace
}  // namespace korvane::test
