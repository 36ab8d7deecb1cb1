// DynamicData samples between two participants of one process: the writer's participant and the
// reader's each register the type through the DynamicData type support, so the reader's side
// holds the writer's type object as a remote one and matches it by assignability. A keyed mutable
// type (nested mutable struct, optional member) and LotState (final, string and sequence of
// strings) each arrive value for value, equal to the sample written.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/dynamic_data/dynamic_data_types.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "api/tests/types/lot_state_type.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_dynamic_data.h"
#include "korvane/dds_dynamic_data_type_support.h"
#include "korvane/dds_participant_types.h"
#include "korvane/dds_sample_info_seq.h"

namespace korvane::test {
namespace {

// Carries samples from a DynamicData writer in the fixture's participant to a reader in a second
// participant of the same process. A test registers the type with both participants, creates the
// topics and endpoints, waits for the match, writes, waits for acknowledgments, then polls for
// loaned samples, compares them and returns the loan. The parameter picks the type: 0 for the
// keyed mutable one, anything else for LotState. The support made by the test body is shared
// state: it registers types and creates and deletes the samples, so those samples go first and the
// support last.
class DynamicDataTwoParticipantsTest : public ReliableEndpointsFixture, public ::testing::WithParamInterface<int> {
 protected:
  // The test participants have no peers by default: these two find each other on the loopback.
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    ASSERT_TRUE(findPeersOnLoopback(qos, 300000000));
  }
  ~DynamicDataTwoParticipantsTest() override {
    // After the participants (deleted by the fixture's TearDown): a support outlives its registrations.
    DDS_DynamicDataTypeSupport_delete(support_);
  }

  // Polls until a take gives something other than NO_DATA or ten seconds pass. An error code comes
  // back at once, and a timeout comes back as NO_DATA. After an OK result the caller owes the
  // reader a return of the loan.
  DDS_ReturnCode_t takeLoan(DDS_DataReader *reader, DDS_SampleInfoSeq *infos, void ***received, DDS_Long *count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      DDS_Boolean loan = DDS_BOOLEAN_FALSE;
      // No destination buffer is passed, so the samples come back as pointers through received.
      // The element size is that of DDS_DynamicData, so this helper suits only readers whose
      // samples are DynamicData.
      const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
          reader, &loan, received, count, infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_DynamicData),
          DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
      // The deadline is tested after the attempt, so at least one take is made however late the
      // thread runs.
      if (rc != DDS_RETCODE_NO_DATA || std::chrono::steady_clock::now() >= deadline) return rc;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Fills sample number i (1-based) of the case's type.
  static void fill(DDS_DynamicData *sample, bool mutableKind, DDS_Long i) {
    // A failed assertion returns only from this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    if (mutableKind) {
      ASSERT_EQ(DDS_DynamicData_set_long(sample, "id", 0, i * 100), DDS_RETCODE_OK);
      // The dotted name reaches a member of the nested struct without binding it first; samples 1
      // to 3 get 41, 42 and 43.
      ASSERT_EQ(DDS_DynamicData_set_long(sample, "inner.a", 0, i + 40), DDS_RETCODE_OK);
      // Sample 2 leaves the optional member unset while 1 and 3 carry 0.5 and 1.5, so both
      // presence and absence have to survive the trip.
      if (i != 2) {
        ASSERT_EQ(DDS_DynamicData_set_double(sample, "opt", 0, 0.5 * i), DDS_RETCODE_OK);
      }
    } else {
      ASSERT_EQ(DDS_DynamicData_set_long(sample, "lotID", 0, i * 100), DDS_RETCODE_OK);
      ASSERT_EQ(DDS_DynamicData_set_string(sample, "recipe", 0, i == 3 ? "" : "Dark"), DDS_RETCODE_OK);
      // Indexes count from zero here, so element 0 is skipped on purpose of the default: setting
      // element 1 makes the sequence two long.
      ASSERT_EQ(DDS_DynamicData_set_string(sample, "ingredients[1]", 0, "SUGAR"), DDS_RETCODE_OK);
      // Only sample 2 grows to three elements, so the sequence length differs between samples.
      if (i == 2) {
        ASSERT_EQ(DDS_DynamicData_set_string(sample, "ingredients[2]", 0, "COCOA"), DDS_RETCODE_OK);
      }
    }
  }

  DDS_DynamicDataTypeSupport *support_ = nullptr;
};

using DynamicDataTwoParticipantsPlainTest = DynamicDataTwoParticipantsTest;

TEST_P(DynamicDataTwoParticipantsTest, SamplesCrossFromOneParticipantToTheOther) {
  ddtest::Types types;
  const bool mutableKind = GetParam() == 0;
  const DDS_TypeCode *type = mutableKind ? types.m : LotState_get_typecode();
  ASSERT_NE(type, nullptr);
  const char *typeName = mutableKind ? "M" : "LotState";
  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(type, &property);
  ASSERT_NE(support_, nullptr);

  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  // Registration comes before createTopic, which refers to the type by this name.
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, typeName), DDS_RETCODE_OK);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, other, typeName), DDS_RETCODE_OK);
  DDS_Topic *writeTopic = createTopic(participant_, "DynamicTopic", typeName);
  DDS_Topic *readTopic = createTopic(other, "DynamicTopic", typeName);
  ASSERT_TRUE(writeTopic != nullptr && readTopic != nullptr);
  // The last argument puts the subscriber in the second participant. DDS requires a reader's topic
  // and subscriber to belong to the same participant.
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = makeReliableWriter(publisher_, writeTopic);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  // Keep-all history with reliability stops a later sample from replacing one that has not been
  // taken yet.
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *reader = createReader(subscriber, readTopic, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_TRUE(writer != nullptr && reader != nullptr);
  // Writing waits for the match, because under DDS's default volatile durability a reader gets
  // nothing written before it was matched.
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  std::map<DDS_Long, DDS_DynamicData *> written;
  for (DDS_Long i = 1; i <= 3; ++i) {
    DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support_);
    ASSERT_NE(sample, nullptr);
    // The key repeats the id that fill sets (100, 200, 300), so a received sample can find its
    // original.
    written[i * 100] = sample;
    ASSERT_NO_FATAL_FAILURE(fill(sample, mutableKind, i));
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  }
  const DDS_Duration_t longWait = {10, 0};
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &longWait), DDS_RETCODE_OK);

  std::map<DDS_Long, bool> seen;
  // One take may return fewer than the three samples. Up to three rounds cover the case of one per
  // round, and the loop stops once three distinct ids are seen; a duplicate does not add to the
  // count.
  for (int round = 0; round < 3 && seen.size() < 3; ++round) {
    DDS_SampleInfoSeq infos;
    void **received = nullptr;
    DDS_Long count = 0;
    ASSERT_EQ(takeLoan(reader, &infos, &received, &count), DDS_RETCODE_OK);
    for (DDS_Long k = 0; k < count; ++k) {
      auto *got = static_cast<DDS_DynamicData *>(received[k]);
      DDS_Long id = 0;
      ASSERT_EQ(DDS_DynamicData_get_long(got, &id, mutableKind ? "id" : "lotID", 0), DDS_RETCODE_OK);
      // Checked before written[id] is used, since operator[] would insert a null sample for an
      // unknown id.
      ASSERT_EQ(written.count(id), 1u) << id;
      seen[id] = true;
      EXPECT_TRUE(DDS_DynamicData_equal(got, written[id])) << id;
    }
    // The got pointers refer to loaned samples, so the loan goes back only after the comparisons.
    EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
  }
  EXPECT_EQ(seen.size(), 3u);
  for (auto &[id, sample] : written) EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support_, sample), DDS_RETCODE_OK);
}

// The LotState plug-in's reader on the other participant takes what a DynamicData writer of the
// same type wrote: the payload is the plug-in's own plain CDR, value for value.
TEST_F(DynamicDataTwoParticipantsPlainTest, ThePlugInReaderTakesWhatTheDynamicDataWriterWrote) {
  const DDS_DynamicDataTypeProperty_t property;
  support_ = DDS_DynamicDataTypeSupport_new(LotState_get_typecode(), &property);
  ASSERT_NE(support_, nullptr);
  DDS_DomainParticipant *other = makeParticipant();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(DDS_DynamicDataTypeSupport_register_type(support_, participant_, "LotState"), DDS_RETCODE_OK);
  // The reader's side registers the plug-in instead, so its samples arrive as LotState structs and
  // not as DynamicData.
  ASSERT_EQ(LotStateTypeSupport_register_type(other, "LotState"), DDS_RETCODE_OK);
  DDS_Topic *writeTopic = createTopic(participant_, "LotTopic", "LotState");
  DDS_Topic *readTopic = createTopic(other, "LotTopic", "LotState");
  ASSERT_TRUE(writeTopic != nullptr && readTopic != nullptr);
  DDS_Subscriber *subscriber = createSubscriber(&DDS_SUBSCRIBER_QOS_DEFAULT, nullptr, DDS_STATUS_MASK_NONE, other);
  ASSERT_NE(subscriber, nullptr);
  DDS_DataWriter *writer = makeReliableWriter(publisher_, writeTopic);
  DDS_DataReaderQos rq;
  ASSERT_EQ(DDS_DataReaderQos_initialize(&rq), DDS_RETCODE_OK);
  rq.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  rq.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *reader = createReader(subscriber, readTopic, &rq);
  DDS_DataReaderQos_finalize(&rq);
  ASSERT_TRUE(writer != nullptr && reader != nullptr);
  ASSERT_NO_FATAL_FAILURE(awaitMatch(writer, reader));

  DDS_DynamicData *sample = DDS_DynamicDataTypeSupport_create_data(support_);
  ASSERT_NE(sample, nullptr);
  // Number 2 is the fullest LotState sample: lotID 200, recipe Dark, and ingredients 1 and 2 set.
  ASSERT_NO_FATAL_FAILURE(fill(sample, false, 2));
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, sample, &DDS_HANDLE_NIL), DDS_RETCODE_OK);
  // The sample can go before the acknowledgment arrives, as a DDS write does not need the caller's
  // data after it returns.
  EXPECT_EQ(DDS_DynamicDataTypeSupport_delete_data(support_, sample), DDS_RETCODE_OK);
  const DDS_Duration_t longWait = {10, 0};
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer, &longWait), DDS_RETCODE_OK);

  DDS_SampleInfoSeq infos;
  void **received = nullptr;
  DDS_Long count = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Starting at NO_DATA lets the loop run; if the deadline passes, the same value fails the
  // assertion below.
  DDS_ReturnCode_t rc = DDS_RETCODE_NO_DATA;
  while (rc == DDS_RETCODE_NO_DATA && std::chrono::steady_clock::now() < deadline) {
    DDS_Boolean loan = DDS_BOOLEAN_FALSE;
    rc = DDS_DataReader_read_or_take_untypedI(reader, &loan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr,
                                              sizeof(LotState), DDS_LENGTH_UNLIMITED, DDS_ANY_SAMPLE_STATE,
                                              DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_NO_DATA) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(rc, DDS_RETCODE_OK);
  ASSERT_EQ(count, 1);
  const auto *got = static_cast<const LotState *>(received[0]);
  EXPECT_EQ(got->lotID, 200);
  EXPECT_STREQ(got->recipe, "Dark");
  auto *ingredients = const_cast<DDS_StringSeq *>(&got->ingredients);
  // Elements 1 and 2 were set, element 0 was filled in with its default.
  EXPECT_EQ(DDS_StringSeq_get_length(ingredients), 3);
  // The length expectation above does not stop the test, so this guard keeps the element reads
  // within the sequence.
  if (DDS_StringSeq_get_length(ingredients) == 3) {
    EXPECT_STREQ(DDS_StringSeq_get(ingredients, 0), "");
    EXPECT_STREQ(DDS_StringSeq_get(ingredients, 1), "SUGAR");
    EXPECT_STREQ(DDS_StringSeq_get(ingredients, 2), "COCOA");
  }
  EXPECT_EQ(DDS_DataReader_return_loan_untypedI(reader, received, count, &infos), DDS_RETCODE_OK);
}

// The values must agree with the choice made from GetParam() in the test body, and with the names
// below: 0 is KeyedMutable, 1 is LotState.
INSTANTIATE_TEST_SUITE_P(Types, DynamicDataTwoParticipantsTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return info.param == 0 ? std::string("KeyedMutable") : std::string("LotState");
                         });

}  // namespace
}  // namespace korvane::test
