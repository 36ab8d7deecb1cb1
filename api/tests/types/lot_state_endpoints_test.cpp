// LotState through a real writer and reader of one participant: registration (twice is OK), the
// samples a take copies into an owning sequence and the ones it lends, each with the key hash of
// its lotID as instance handle, a refused out-of-bounds write, and a dispose reaching the reader.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_sample_info_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

class LotStateEndpointsTest : public ReliableEndpointsFixture {
 protected:
  void SetUp() override {
    ReliableEndpointsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(LotStateTypeSupport_register_type(participant_, nullptr), DDS_RETCODE_OK);
    ASSERT_EQ(LotStateTypeSupport_register_type(participant_, nullptr), DDS_RETCODE_OK);
    ASSERT_EQ(DDS_DomainParticipant_get_typecode(participant_, "LotState"), LotState_get_typecode());
    topic_ = createTopic(participant_, "LotTopic", LotStateTypeSupport_get_type_name());
    ASSERT_NE(topic_, nullptr);
    writer_ = makeReliableWriter(publisher_, topic_);
    reader_ = makeReliableReader(topic_);
    ASSERT_NE(writer_, nullptr);
    ASSERT_NE(reader_, nullptr);
    ASSERT_NO_FATAL_FAILURE(awaitMatch(writer_, reader_));
  }

  static void fill(LotState *s, DDS_Long lotID, const char *recipe, DDS_Long ingredients) {
    s->lotID = lotID;
    DDS_String_replace(&s->recipe, recipe);
    ASSERT_TRUE(DDS_StringSeq_ensure_length(&s->ingredients, ingredients, ingredients));
    for (DDS_Long i = 0; i < ingredients; ++i) {
      DDS_String_replace(DDS_StringSeq_get_reference(&s->ingredients, i), i % 2 == 0 ? "SUGAR" : "COCOA_BUTTER");
    }
  }

  // Takes into data (owning: a copy of at most its maximum; maximum 0: a loan) until it holds
  // at least want samples or ten seconds pass.
  DDS_ReturnCode_t take(LotStateSeq *data, DDS_SampleInfoSeq *infos, DDS_Long maxSamples, bool *isLoan,
                        void ***received, DDS_Long *count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_Boolean loan = DDS_BOOLEAN_FALSE;
      const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
          reader_, &loan, received, count, infos, LotStateSeq_get_length(data), LotStateSeq_get_maximum(data),
          LotStateSeq_has_ownership(data), LotStateSeq_get_contiguous_buffer(data), sizeof(LotState), maxSamples,
          DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      *isLoan = loan != DDS_BOOLEAN_FALSE;
      if (rc != DDS_RETCODE_NO_DATA || std::chrono::steady_clock::now() >= deadline) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static void expectKeyHash(const DDS_SampleInfo *info, DDS_Long lotID) {
    unsigned char expected[16] = {};
    const auto v = static_cast<uint32_t>(lotID);
    expected[0] = static_cast<unsigned char>(v >> 24);
    expected[1] = static_cast<unsigned char>(v >> 16);
    expected[2] = static_cast<unsigned char>(v >> 8);
    expected[3] = static_cast<unsigned char>(v);
    EXPECT_EQ(std::memcmp(info->instance_handle.keyHash, expected, 16), 0) << lotID;
  }

  DDS_Topic *topic_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

TEST_F(LotStateEndpointsTest, SamplesArriveCopiedAndLentWithTheirKeyHashes) {
  LotState *sample = LotStateTypeSupport_create_data();
  ASSERT_NE(sample, nullptr);
  for (DDS_Long id = 1; id <= 3; ++id) {
    ASSERT_NO_FATAL_FAILURE(fill(sample, id, id == 3 ? "" : "Dark", id == 3 ? 16 : 2));
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }
  // Out of the bounds: refused by the plug-in, nothing sent.
  ASSERT_NO_FATAL_FAILURE(fill(sample, 4, "Dark", 17));
  EXPECT_NE(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
  // The take below hands out what has arrived; all three are there once the reader acknowledged them.
  const DDS_Duration_t longWait = {10, 0};
  ASSERT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, &longWait), DDS_RETCODE_OK);

  // A copy into an owning sequence of two: two of them, deep copies, each with the key hash of its
  // lotID (a take hands samples out instance by instance).
  LotStateSeq copies;
  ASSERT_TRUE(LotStateSeq_set_maximum(&copies, 2));
  DDS_SampleInfoSeq infos;
  ASSERT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 2));
  bool seen[4] = {};
  bool isLoan = true;
  void **received = nullptr;
  DDS_Long count = 0;
  ASSERT_EQ(take(&copies, &infos, DDS_LENGTH_UNLIMITED, &isLoan, &received, &count), DDS_RETCODE_OK);
  EXPECT_FALSE(isLoan);
  ASSERT_EQ(count, 2);
  ASSERT_TRUE(LotStateSeq_set_length(&copies, count));
  for (DDS_Long i = 0; i < count; ++i) {
    LotState *got = LotStateSeq_get_reference(&copies, i);
    ASSERT_TRUE(got->lotID >= 1 && got->lotID <= 3);
    seen[got->lotID] = true;
    EXPECT_STREQ(got->recipe, got->lotID == 3 ? "" : "Dark");
    ASSERT_EQ(DDS_StringSeq_get_length(&got->ingredients), got->lotID == 3 ? 16 : 2);
    EXPECT_STREQ(DDS_StringSeq_get(&got->ingredients, 1), "COCOA_BUTTER");
    EXPECT_NE(got->recipe, sample->recipe);
    expectKeyHash(DDS_SampleInfoSeq_get_reference(&infos, i), got->lotID);
  }
  // The rest lent.
  LotStateSeq lent;
  DDS_SampleInfoSeq lentInfos;
  ASSERT_EQ(take(&lent, &lentInfos, DDS_LENGTH_UNLIMITED, &isLoan, &received, &count), DDS_RETCODE_OK);
  EXPECT_TRUE(isLoan);
  ASSERT_EQ(count, 1);
  auto *last = static_cast<LotState *>(received[0]);
  ASSERT_TRUE(last->lotID >= 1 && last->lotID <= 3);
  EXPECT_FALSE(seen[last->lotID]);
  seen[last->lotID] = true;
  EXPECT_EQ(DDS_StringSeq_get_length(&last->ingredients), last->lotID == 3 ? 16 : 2);
  expectKeyHash(DDS_SampleInfoSeq_get_reference(&lentInfos, 0), last->lotID);
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
  EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader_, received, count, &lentInfos), DDS_RETCODE_OK);

  // A dispose of lotID 2 reaches the reader as its instance, not alive and disposed.
  ASSERT_NO_FATAL_FAILURE(fill(sample, 2, "Dark", 0));
  ASSERT_EQ(DDS_DataWriter_dispose_untyped_generalI(writer_, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  LotStateSeq disposed;
  DDS_SampleInfoSeq disposedInfos;
  ASSERT_EQ(take(&disposed, &disposedInfos, DDS_LENGTH_UNLIMITED, &isLoan, &received, &count), DDS_RETCODE_OK);
  ASSERT_EQ(count, 1);
  const DDS_SampleInfo *info = DDS_SampleInfoSeq_get_reference(&disposedInfos, 0);
  EXPECT_EQ(info->instance_state, DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE);
  expectKeyHash(info, 2);
  EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader_, received, count, &disposedInfos), DDS_RETCODE_OK);
  LotStateTypeSupport_delete_data(sample);
}

}  // namespace
}  // namespace korvane::test
