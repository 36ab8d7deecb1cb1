// Threads that ask at once for the implicit subscriber, the built-in subscriber or a built-in
// reader get one entity between them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "api/domain/entity.h"
#include "api/domain/participant_implicit.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/subscriber.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_entity.h"
#include "korvane/dds_subscriber_lookup.h"

namespace korvane::test {
namespace {

// Every test sends four threads through together(), which holds them at a gate until all have
// arrived, runs one getter on each and returns the four pointers. The pointers must be non-null
// and equal, and the shared entity must be in the expected enabled state. The first two tests use
// the fixture's participant; the last turns automatic enabling off in the factory and makes a
// disabled participant of its own.
class ParticipantImplicitConcurrencyTest : public PubSubFixture {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    addTestParticipantProperty(qos, "dds.domain_participant.auto_enable_builtin_entities", "true");
  }

  // Runs get on kThreads threads released together; the results in thread order.
  template <typename Result, typename Get>
  static std::array<Result *, 4> together(Get get) {
    std::array<Result *, 4> results{};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::array<std::thread, 4> threads;
    for (size_t i = 0; i < threads.size(); ++i) {
      // The index is captured by value because the loop changes it while the threads run. Each
      // thread writes only its own slot of results, so the array needs no lock, and join() makes
      // the writes visible to the caller.
      threads[i] = std::thread([&, i] {
        ready.fetch_add(1);
        while (!go.load()) std::this_thread::yield();
        results[i] = get();
      });
    }
    while (ready.load() < static_cast<int>(threads.size())) std::this_thread::yield();
    // Opened only when ready has reached 4, so no thread can finish its get before the others have
    // started. Without the gate the first thread could be done early and the calls would not
    // overlap.
    go.store(true);
    for (std::thread &t : threads) t.join();
    return results;
  }
};

TEST_F(ParticipantImplicitConcurrencyTest, ThreadsAskingAtOnceShareOneImplicitSubscriber) {
  const auto results = together<DDS_Subscriber>([this] { return DDS_DomainParticipant_get_implicit_subscriber(participant_); });
  ASSERT_NE(results[0], nullptr);
  for (DDS_Subscriber *s : results) EXPECT_EQ(s, results[0]);
  EXPECT_TRUE(DDS_Entity_is_enabled(&results[0]->_entity));
}

TEST_F(ParticipantImplicitConcurrencyTest, ThreadsLookingUpOneBuiltinTopicShareOneReader) {
  const auto subscribers =
      together<DDS_Subscriber>([this] { return DDS_DomainParticipant_get_builtin_subscriber(participant_); });
  ASSERT_NE(subscribers[0], nullptr);
  for (DDS_Subscriber *s : subscribers) EXPECT_EQ(s, subscribers[0]);
  // The subscriber is settled by the first round, so the second round races on the making of the
  // reader alone.
  DDS_Subscriber *builtin = subscribers[0];
  const auto readers =
      together<DDS_DataReader>([builtin] { return DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"); });
  ASSERT_NE(readers[0], nullptr);
  for (DDS_DataReader *r : readers) EXPECT_EQ(r, readers[0]);
  EXPECT_TRUE(DDS_Entity_is_enabled(&readers[0]->_entity));
}

// On a participant made disabled the reader is made disabled, and enabled with the participant.
TEST_F(ParticipantImplicitConcurrencyTest, ThreadsLookingUpOneBuiltinTopicOnADisabledParticipantShareOneReader) {
  DDS_DomainParticipantFactoryQos factoryQos;
  ASSERT_EQ(DDS_DomainParticipantFactory_get_qos(factory_, &factoryQos), DDS_RETCODE_OK);
  // This has to be set before makeParticipant(), as the new participant must start disabled; the
  // assertion on later confirms it.
  factoryQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
  ASSERT_EQ(DDS_DomainParticipantFactory_set_qos(factory_, &factoryQos), DDS_RETCODE_OK);
  DDS_DomainParticipant *later = makeParticipant();
  ASSERT_NE(later, nullptr);
  ASSERT_FALSE(DDS_Entity_is_enabled(&later->_entity));
  DDS_Subscriber *builtin = DDS_DomainParticipant_get_builtin_subscriber(later);
  ASSERT_NE(builtin, nullptr);
  const auto readers =
      together<DDS_DataReader>([builtin] { return DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"); });
  ASSERT_NE(readers[0], nullptr);
  for (DDS_DataReader *r : readers) EXPECT_EQ(r, readers[0]);
  EXPECT_FALSE(DDS_Entity_is_enabled(&readers[0]->_entity));
  // Only the participant is enabled here. The reader made earlier must follow without a call of
  // its own, and the last look-up must still find that same reader.
  ASSERT_EQ(DDS_Entity_enable(&later->_entity), DDS_RETCODE_OK);
  EXPECT_TRUE(DDS_Entity_is_enabled(&readers[0]->_entity));
  EXPECT_EQ(DDS_Subscriber_lookup_datareader(builtin, "DCPSParticipant"), readers[0]);
}

}  // namespace
}  // namespace korvane::test
