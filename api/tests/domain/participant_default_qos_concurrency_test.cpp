// The participant's defaults changed on one thread while others read them, as publisher creation
// reads them: every read sees one whole default, old or new.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_default_qos.h"
#include "api/tests/domain/participant_record_fixture.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

class ParticipantDefaultQosConcurrencyTest : public ParticipantRecordFixture {
 protected:
  void SetUp() override {
    ParticipantRecordFixture::SetUp();
    ASSERT_NE(make(), nullptr);
  }
};

void fillPartitions(DDS_PublisherQos *qos, DDS_Long count, const char *text) {
  ASSERT_TRUE(DDS_StringSeq_ensure_length(&qos->partition.name, count, count));
  for (DDS_Long i = 0; i < count; ++i) {
    char **slot = DDS_StringSeq_get_reference(&qos->partition.name, i);
    DDS_String_free(*slot);
    *slot = DDS_String_dup(text);
  }
}

TEST_F(ParticipantDefaultQosConcurrencyTest, SetPublisherDefaultAgainstReaders) {
  DDS_PublisherQos a;
  DDS_PublisherQos b;
  DDS_PublisherQos_initialize(&a);
  DDS_PublisherQos_initialize(&b);
  fillPartitions(&a, 1, "a");
  fillPartitions(&b, 4, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      DDS_PublisherQos seen;
      DDS_PublisherQos_initialize(&seen);
      while (!stop.load(std::memory_order_acquire)) {
        if (DDS_DomainParticipant_get_default_publisher_qos(participant_, &seen) != DDS_RETCODE_OK) {
          continue;
        }
        reads.fetch_add(1);
        const DDS_Long n = DDS_StringSeq_get_length(&seen.partition.name);
        if (n == 0) continue;  // the structure default before the first set
        const std::string first = DDS_StringSeq_get(&seen.partition.name, 0);
        const bool whole = (n == 1 && first == "a") || (n == 4 && first.size() == 56);
        for (DDS_Long i = 1; whole && i < n; ++i) {
          if (first != DDS_StringSeq_get(&seen.partition.name, i)) torn.fetch_add(1);
        }
        if (!whole) torn.fetch_add(1);
      }
      DDS_PublisherQos_finalize(&seen);
    });
  }
  // At least 2000 sets, and on until the readers have read a while beside them (a loaded machine
  // may not run them before the sets are done), for 10 s at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; i < 2000 || (reads.load() < 300 && std::chrono::steady_clock::now() < deadline); ++i) {
    ASSERT_EQ(DDS_DomainParticipant_set_default_publisher_qos(participant_, (i % 2) != 0 ? &a : &b), DDS_RETCODE_OK);
  }
  stop.store(true, std::memory_order_release);
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 0);
  DDS_PublisherQos_finalize(&a);
  DDS_PublisherQos_finalize(&b);
}

TEST_F(ParticipantDefaultQosConcurrencyTest, ProfileNamesAgainstProfileInfo) {
  // Profile references written under the factory lock against the hand-off to new groups; both
  // only touch the names under the defaults mutex.
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    char *library = nullptr;
    char *profile = nullptr;
    DDS_Long flag = 0;
    while (!stop.load(std::memory_order_acquire)) {
      ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos_profile_infoI(participant_, &flag, &library, &profile),
                DDS_RETCODE_OK);
    }
    DDS_String_free(library);
    DDS_String_free(profile);
  });
  DDS_DataReaderQos r;
  DDS_DataReaderQos_initialize(&r);
  ASSERT_EQ(DDS_DomainParticipant_get_default_datareader_qos(participant_, &r), DDS_RETCODE_OK);
  for (int i = 0; i < 500; ++i) {
    r.history.depth = 1 + i % 5;
    ASSERT_EQ(DDS_DomainParticipant_set_default_datareader_qos(participant_, &r), DDS_RETCODE_OK);
  }
  stop.store(true, std::memory_order_release);
  reader.join();
  DDS_DataReaderQos_finalize(&r);
}

}  // namespace
}  // namespace korvane::test
