// Application acknowledgment end to end on one participant: an explicitly acknowledging reader
// acknowledges one of three samples with response data, the writer's listener receives the
// response, and the writer reports that sample, and only that one, as application-acknowledged.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/application_acknowledgment_record.h"
#include "api/tests/pubsub/data_writer_acknowledgments_fixture.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"

namespace korvane::test {
namespace {

// All sixteen low bits are set, so as the sample, view and instance state mask it filters out no
// state in takeAtLeast.
constexpr DDS_UnsignedLong kAnyState = 0xFFFF;

class ApplicationAcknowledgmentTest : public DataWriterAcknowledgmentsFixture {
 protected:
  void SetUp() override {
    DataWriterAcknowledgmentsFixture::SetUp();
    // An ASSERT in the base set-up returns only from that function. Without this test the code
    // would go on to use a writer that may not exist.
    if (HasFatalFailure()) return;
    DDS_DataWriterListener listener{};
    // The callback casts this pointer back to AckRecord, so it must point to the record itself and
    // stay valid while the listener is installed.
    listener.listener_data = &record_;
    listener.on_application_acknowledgment = onApplicationAcknowledgment;
    ASSERT_EQ(DDS_DataWriter_set_listener(writer_, &listener, DDS_APPLICATION_ACKNOWLEDGMENT_STATUS), DDS_RETCODE_OK);
  }
  void customizeReaderQos(DDS_DataReaderQos *rq) override {
    DataWriterAcknowledgmentsFixture::customizeReaderQos(rq);
    // Room for responses: without it the reader keeps none.
    rq->reader_resource_limits.max_app_ack_response_length = 16;
  }

  // Takes until count samples came (at most 10 s): their keys and sample infos.
  std::vector<std::pair<std::string, DDS_SampleInfo>> takeAtLeast(size_t count) {
    // Keys and infos are copied out because the sequences are on loan only until the end of each
    // round. The result can hold more than count samples, since one call takes whatever has
    // arrived, and fewer when the deadline passes, so callers check the size.
    std::vector<std::pair<std::string, DDS_SampleInfo>> out;
    KeyedStringTestReader *r = KeyedStringTypedReader::narrow(reader_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
      DDS_KeyedStringSeq data;
      DDS_SampleInfoSeq infos;
      const DDS_ReturnCode_t rc = KeyedStringTypedReader::readOrTake(r, &data, &infos, DDS_LENGTH_UNLIMITED, kAnyState,
                                                                     kAnyState, kAnyState, DDS_BOOLEAN_TRUE);
      // No data yet is the normal case while samples travel. Nothing was lent, so the round ends
      // without returning a loan.
      if (rc == DDS_RETCODE_NO_DATA) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      EXPECT_EQ(DDS_RETCODE_OK, rc);
      if (rc != DDS_RETCODE_OK) break;
      for (DDS_Long i = 0; i < DDS_KeyedStringSeq_get_length(&data); ++i) {
        out.emplace_back(data[i].key != nullptr ? data[i].key : "", *DDS_SampleInfoSeq_get_reference(&infos, i));
      }
      EXPECT_EQ(DDS_RETCODE_OK, KeyedStringTypedReader::returnLoan(r, &data, &infos));
    }
    return out;
  }

  // The flag starts false, so a failed query records a test failure and counts as not
  // acknowledged, and a polling loop around it still ends at its deadline.
  bool appAcknowledged(const DDS_SampleIdentity_t &identity) {
    DDS_Boolean flag = DDS_BOOLEAN_FALSE;
    EXPECT_EQ(DDS_DataWriter_is_sample_app_acknowledged(writer_, &flag, &identity), DDS_RETCODE_OK);
    return flag != DDS_BOOLEAN_FALSE;
  }

  // Outlives the writer, which the fixture's tear-down deletes.
  AckRecord record_;
};

TEST_F(ApplicationAcknowledgmentTest, OnlyTheSampleTheReaderAcknowledgedIsAppAcknowledged) {
  const DDS_SampleIdentity_t one = write("1");
  const DDS_SampleIdentity_t two = write("2");
  const DDS_SampleIdentity_t three = write("3");
  const auto taken = takeAtLeast(3);
  ASSERT_EQ(taken.size(), 3u);
  const DDS_SampleInfo *second = nullptr;
  // The sample is found by its key, so the order of arrival does not matter. The pointer refers
  // into taken, which must stay unchanged until the acknowledgment below has used it.
  for (const auto &[key, info] : taken) {
    if (key == "2") second = &info;
  }
  ASSERT_NE(second, nullptr);
  // Nothing is acknowledged before the reader says so.
  for (const DDS_SampleIdentity_t *identity : {&one, &two, &three}) EXPECT_FALSE(appAcknowledged(*identity));

  DDS_AckResponseData_t response;
  // Three octets fit the limit of 16 that customizeReaderQos sets for responses.
  ASSERT_TRUE(DDS_OctetSeq_ensure_length(&response.value, 3, 3));
  response.value[0] = 0x11;
  response.value[1] = 0x22;
  response.value[2] = 0x33;
  ApiLogCapture log;
  ASSERT_EQ(DDS_DataReader_acknowledge_sample_w_response(reader_, second, &response), DDS_RETCODE_OK) << log.text();
  {
    std::unique_lock<std::mutex> lock(record_.mutex);
    // The predicate covers a callback that ran before this wait began, whose notification nobody
    // would have heard. The lock stays held for the comparisons below, so the record cannot change
    // under them.
    ASSERT_TRUE(record_.changed.wait_for(lock, std::chrono::seconds(10), [&] { return record_.calls > 0; }))
        << "the writer's listener was never called";
    EXPECT_EQ(record_.sn.high, two.sequence_number.high);
    EXPECT_EQ(record_.sn.low, two.sequence_number.low);
    EXPECT_EQ(record_.response, (std::vector<DDS_Octet>{0x11, 0x22, 0x33}));
  }
  // The test does not assume that the callback and the writer's own bookkeeping become visible
  // together, so it polls for the flag. The other two samples are looked at last, once the
  // acknowledgment has certainly taken effect.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!appAcknowledged(two) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(appAcknowledged(two)) << "the acknowledged sample never counted as app-acknowledged";
  EXPECT_FALSE(appAcknowledged(one));
  EXPECT_FALSE(appAcknowledged(three));
}

}  // namespace
}  // namespace korvane::test
