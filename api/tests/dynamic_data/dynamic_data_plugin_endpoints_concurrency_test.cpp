// One DynamicData reader fed by two writers from two threads at once, first by local delivery
// from two writers of its own participant, then by two receive threads of its participant (the
// samples of one remote writer come over UDPv4, those of another over shared memory): the reader's
// endpoint data (its position table, work and key buffers and key-hash stream) serves one delivery
// at a time, so every sample arrives whole, with the bytes it was written with.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/domain/participant_test_qos.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_transport_qos.h"

namespace korvane::test {
namespace {

using Octets = std::vector<uint8_t>;

Octets toCdr(DDS_DynamicData *sample) {
  DDS_UnsignedLong size = 0;
  if (DDS_DynamicData_to_cdr_buffer(sample, nullptr, &size) != DDS_RETCODE_OK) return {};
  Octets out(size, 0);
  if (DDS_DynamicData_to_cdr_buffer(sample, reinterpret_cast<char *>(out.data()), &size) != DDS_RETCODE_OK) return {};
  out.resize(size);
  return out;
}

class DynamicDataReaderConcurrencyTest : public ReliableEndpointsFixture {
 protected:
  ~DynamicDataReaderConcurrencyTest() override { DDS_DynamicDataTypeSupport_delete(support_); }
  // Once both writers' samples are acknowledged, takes until every expected sample arrived: each
  // once, with the bytes it was written with.
  static void expectEachSampleOnce(DDS_DataWriter *const (&writers)[2], DDS_DataReader *reader,
                                   std::map<DDS_Long, Octets> &expected) {
    const DDS_Duration_t longWait = {20, 0};
    ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writers[0], &longWait), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writers[1], &longWait), DDS_RETCODE_OK);

    std::map<DDS_Long, int> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      DDS_SampleInfoSeq infos;
      void **received = nullptr;
      DDS_Long count = 0;
      DDS_Boolean loan = DDS_BOOLEAN_FALSE;
      const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
          reader, &loan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_DynamicData),
          DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      if (rc == DDS_RETCODE_NO_DATA) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      ASSERT_EQ(rc, DDS_RETCODE_OK);
      for (DDS_Long i = 0; i < count; ++i) {
        auto *got = static_cast<DDS_DynamicData *>(received[i]);
        DDS_Long id = -1;
        ASSERT_EQ(DDS_DynamicData_get_long(got, &id, "id", 0), DDS_RETCODE_OK);
        ASSERT_EQ(expected.count(id), 1u) << id;
        EXPECT_EQ(toCdr(got), expected[id]) << id;
        ++seen[id];
      }
      EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
    }
    EXPECT_EQ(seen.size(), expected.size());
    for (const auto &[id, times] : seen) EXPECT_EQ(times, 1) << id;
  }
  DDS_DynamicDataTypeSupport *support_ = nullptr;
};

TEST_F(DynamicDataReaderConcurrencyTest, TwoWritersDeliverToOneReaderAtOnce) {
  ddtest::Types types;
  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(types.m, &property);
  ASSERT_NE(support_, nullptr);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, "M"), DDS_RETCODE_OK);
  DDS_Topic *topic = createTopic(participant_, "DynamicTopic", "M");
  ASSERT_NE(topic, nullptr);
  DDS_Publisher *second = createPublisher();
  ASSERT_NE(second, nullptr);
  DDS_DataWriter *writers[2] = {makeReliableWriter(publisher_, topic), makeReliableWriter(second, topic)};
  DDS_DataReader *reader = makeReliableReader(topic);
  ASSERT_TRUE(writers[0] != nullptr && writers[1] != nullptr && reader != nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writers[0], reader));
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writers[1], reader));

  constexpr DDS_Long kPerWriter = 100;
  auto sampleOf = [&](DDS_Long id) {
    DDS_DynamicData *s = DDS_DynamicDataTypeSupport_create_data(support_);
    if (s == nullptr) return s;
    DDS_DynamicData_set_long(s, "id", 0, id);
    DDS_DynamicData_set_long(s, "inner.a", 0, id * 3);
    if (id % 2 == 0) DDS_DynamicData_set_double(s, "opt", 0, id / 4.0);
    return s;
  };
  std::map<DDS_Long, Octets> expected;
  for (int w = 0; w < 2; ++w) {
    for (DDS_Long n = 0; n < kPerWriter; ++n) {
      const DDS_Long id = w * 1000 + n;
      DDS_DynamicData *s = sampleOf(id);
      ASSERT_NE(s, nullptr);
      expected[id] = toCdr(s);
      DDS_DynamicDataTypeSupport_delete_data(support_, s);
    }
  }
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (DDS_Long n = 0; n < kPerWriter; ++n) {
        DDS_DynamicData *s = sampleOf(w * 1000 + n);
        if (s == nullptr ||
            DDS_DataWriter_write_untyped_generalI(writers[w], nullptr, nullptr, s, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
          ++failures;
        }
        if (s != nullptr) DDS_DynamicDataTypeSupport_delete_data(support_, s);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_NO_FATAL_FAILURE(expectEachSampleOnce(writers, reader, expected));
}

// The reader's participant receives over UDPv4 and shared memory, each with its own receive
// thread; one writer's participant has UDPv4 alone, the other's shared memory alone.
class DynamicDataTwoReceiveThreadsTest : public DynamicDataReaderConcurrencyTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
    static const char *const peers[] = {"builtin.udpv4://127.0.0.1", "builtin.shmem://"};
    ASSERT_TRUE(DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, peers, 2));
    qos->transport_builtin.mask = DDS_TRANSPORTBUILTIN_UDPv4 | DDS_TRANSPORTBUILTIN_SHMEM;
  }
  DDS_DomainParticipant *participantWith(DDS_TransportBuiltinKindMask mask) {
    const DDS_TransportBuiltinKindMask both = qos_.transport_builtin.mask;
    qos_.transport_builtin.mask = mask;
    DDS_DomainParticipant *p = makeParticipant();
    qos_.transport_builtin.mask = both;
    return p;
  }
};

// The threads that called the reader's listener, each once.
struct DeliveryThreads {
  std::mutex lock;
  std::set<std::thread::id> ids;
  static void onDataAvailable(void *data, DDS_DataReader *) {
    auto *self = static_cast<DeliveryThreads *>(data);
    std::lock_guard<std::mutex> guard(self->lock);
    self->ids.insert(std::this_thread::get_id());
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(lock);
    return ids.size();
  }
};

TEST_F(DynamicDataTwoReceiveThreadsTest, TwoReceiveThreadsDeliverToOneReaderAtOnce) {
  ddtest::Types types;
  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(types.m, &property);
  ASSERT_NE(support_, nullptr);
  DDS_DomainParticipant *senders[2] = {participantWith(DDS_TRANSPORTBUILTIN_UDPv4),
                                       participantWith(DDS_TRANSPORTBUILTIN_SHMEM)};
  ASSERT_TRUE(senders[0] != nullptr && senders[1] != nullptr);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, "M"), DDS_RETCODE_OK);
  DDS_Topic *readTopic = createTopic(participant_, "DynamicTopic", "M");
  ASSERT_NE(readTopic, nullptr);
  DDS_DataWriter *writers[2] = {};
  for (int w = 0; w < 2; ++w) {
    ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, senders[w], "M"), DDS_RETCODE_OK);
    DDS_Topic *topic = createTopic(senders[w], "DynamicTopic", "M");
    ASSERT_NE(topic, nullptr);
    DDS_Publisher *publisher = createPublisher(&DDS_PUBLISHER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, senders[w]);
    ASSERT_NE(publisher, nullptr);
    writers[w] = makeReliableWriter(publisher, topic);
    ASSERT_NE(writers[w], nullptr);
  }
  DeliveryThreads threadsSeen;
  DDS_DataReaderListener listener{};
  listener.listener_data = &threadsSeen;
  listener.on_data_available = &DeliveryThreads::onDataAvailable;
  DDS_DataReader *reader = makeListeningReliableReader(readTopic, &listener, DDS_DATA_AVAILABLE_STATUS);
  ASSERT_NE(reader, nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writers[0], reader));
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writers[1], reader));
  // Each writer has matched the reader; the reader counts the second writer once it has matched it
  // too, which may come a moment after the first.
  DDS_SubscriptionMatchedStatus matched;
  const auto matchDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    ASSERT_EQ(DDS_DataReader_get_subscription_matched_status(reader, &matched), DDS_RETCODE_OK);
    if (matched.current_count >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < matchDeadline);
  ASSERT_EQ(matched.current_count, 2);

  constexpr DDS_Long kPerWriter = 200;
  auto sampleOf = [&](DDS_Long id) {
    DDS_DynamicData *s = DDS_DynamicDataTypeSupport_create_data(support_);
    if (s == nullptr) return s;
    DDS_DynamicData_set_long(s, "id", 0, id);
    DDS_DynamicData_set_long(s, "inner.a", 0, id * 7);
    if (id % 3 != 0) DDS_DynamicData_set_double(s, "opt", 0, id / 8.0);
    return s;
  };
  std::map<DDS_Long, Octets> expected;
  for (int w = 0; w < 2; ++w) {
    for (DDS_Long n = 0; n < kPerWriter; ++n) {
      DDS_DynamicData *s = sampleOf(w * 1000 + n);
      ASSERT_NE(s, nullptr);
      expected[w * 1000 + n] = toCdr(s);
      DDS_DynamicDataTypeSupport_delete_data(support_, s);
    }
  }
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  std::vector<std::thread::id> writingThreads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      // Both writers start together, so that the two receive threads deliver at the same time.
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      for (DDS_Long n = 0; n < kPerWriter; ++n) {
        DDS_DynamicData *s = sampleOf(w * 1000 + n);
        if (s == nullptr ||
            DDS_DataWriter_write_untyped_generalI(writers[w], nullptr, nullptr, s, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
          ++failures;
        }
        if (s != nullptr) DDS_DynamicDataTypeSupport_delete_data(support_, s);
      }
    });
  }
  for (auto &t : threads) {
    writingThreads.push_back(t.get_id());
    t.join();
  }
  EXPECT_EQ(failures.load(), 0);
  ASSERT_NO_FATAL_FAILURE(expectEachSampleOnce(writers, reader, expected));
  // The samples came through at least two threads of the reader's participant (one per transport,
  // more when a transport's receive pool has grown), none of them a writing one.
  EXPECT_GE(threadsSeen.count(), 2u);
  for (const std::thread::id writing : writingThreads) EXPECT_EQ(threadsSeen.ids.count(writing), 0u);
  EXPECT_EQ(DDS_DataReader_set_listener(reader, nullptr, DDS_STATUS_MASK_NONE), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
