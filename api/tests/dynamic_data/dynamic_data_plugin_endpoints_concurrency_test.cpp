// One DynamicData reader fed by two writers from two threads at once: the reader's endpoint data
// (its position table, work and key buffers and key-hash stream) serves one delivery at a time, so
// every sample arrives whole, with the bytes it was written with.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_sample_info_seq.h"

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

}  // namespace
}  // namespace korvane::test
