// The writer's acknowledgment operations on one thread: argument refusals, waits on disabled
// writers, the zero time-out with samples outstanding, the per-sample query, liveliness, the
// session count and the durable subscriptions.
#include <gtest/gtest.h>

#include <string>

#include "api/pubsub/data_writer_acknowledgments.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/data_writer_acknowledgments_fixture.h"
#include "history/durable_subscription.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_publisher_qos.h"

namespace korvane::test {
namespace {

// Adds nothing to the fixture: it only gives the single-threaded tests a suite of their own, as
// the concurrency tests have theirs on the same base.
class DataWriterAcknowledgmentsTest : public DataWriterAcknowledgmentsFixture {};

// Each row makes one call with a single wrong argument and valid ones beside it. The return code
// is the same for all rows, so it is the logged parameter name that shows which check refused the
// call.
TEST_F(DataWriterAcknowledgmentsTest, ArgumentsAreRefusedByName) {
  // The identity of a sample really written, so that in the is_app_ack row the null flag is the
  // only thing wrong.
  const DDS_SampleIdentity_t identity = write("k");
  DDS_Boolean flag = DDS_BOOLEAN_FALSE;
  DDS_Long count = 0;
  // Not null, yet refused under the same name as a null identity: the rows below cover both cases.
  const DDS_SampleIdentity_t automatic = DDS_AUTO_SAMPLE_IDENTITY;
  struct Row {
    // Serves as both the trace label and the text expected after "Bad parameter: " in the log.
    const char *name;
    // One signature for all the operations. The lambdas capture nothing, so they convert to this
    // plain function pointer, and each ignores the parameters its operation does not take.
    DDS_ReturnCode_t (*call)(DDS_DataWriter *, const DDS_SampleIdentity_t *, DDS_Boolean *, DDS_Long *);
    // False passes a null writer, which the operations report as "self".
    bool withWriter;
    const DDS_SampleIdentity_t *identity;
  };
  using W = DDS_DataWriter *;
  using I = const DDS_SampleIdentity_t *;
  const Row rows[] = {
      {"self", [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_wait_for_acknowledgments(w, &kZero); },
       false, nullptr},
      {"timeout", [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_wait_for_acknowledgments(w, nullptr); },
       true, nullptr},
      {"timeout",
       [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_wait_for_asynchronous_publishing(w, nullptr); },
       true, nullptr},
      {"identity",
       [](W w, I i, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_wait_for_sample_acknowledgment(w, i, &kZero); },
       true, nullptr},
      {"identity",
       [](W w, I i, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_wait_for_sample_acknowledgment(w, i, &kZero); },
       true, &automatic},
      {"identity",
       [](W w, I i, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_unblock_wait_for_sample_acknowledgmentI(w, i); },
       true, &automatic},
      // The flag's pointer is checked before anything is written through it.
      {"is_app_ack",
       [](W w, I i, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_is_sample_app_acknowledged(w, nullptr, i); },
       true, &identity},
      {"identity",
       [](W w, I i, DDS_Boolean *f, DDS_Long *) { return DDS_DataWriter_is_sample_app_acknowledged(w, f, i); },
       true, &automatic},
      {"count", [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_get_session_sample_count(w, nullptr, 0); },
       true, nullptr},
      {"self", [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_assert_liveliness(w); }, false, nullptr},
      {"dur_sub",
       [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_set_durable_subscription_infoI(w, nullptr); },
       true, nullptr},
      {"self", [](W w, I, DDS_Boolean *, DDS_Long *) { return DDS_DataWriter_unblock_wait_for_acknowledgmentsI(w); },
       false, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // One capture per row, since names repeat: the second "timeout" row has to log its own message
    // rather than match the first one's.
    ApiLogCapture log;
    EXPECT_EQ(row.call(row.withWriter ? writer_ : nullptr, row.identity, &flag, &count), DDS_RETCODE_BAD_PARAMETER);
    EXPECT_TRUE(log.contains(std::string("ERROR: Bad parameter: ") + row.name)) << log.text();
  }
  // This getter returns a pointer and not a return code, so it does not fit the table's signature.
  // Its refusal shows as null plus the logged name.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DataWriter_get_durable_subscription_infoI(writer_, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ERROR: Bad parameter: dur_sub_name")) << log.text();
}

TEST_F(DataWriterAcknowledgmentsTest, ADisabledWriterRefusesTheWaitsButHandsADurableSubscriptionOn) {
  DDS_Publisher *quiet = createQuietPublisher();
  ASSERT_NE(quiet, nullptr);
  DDS_DataWriter *disabled = createReliableWriter(quiet);
  ASSERT_NE(disabled, nullptr);
  // Both outputs start at values that a cleared result would not have, true and -1, so a refused
  // call that wrote false or 0 would be noticed below.
  DDS_Boolean flag = DDS_BOOLEAN_TRUE;
  DDS_Long count = -1;
  // Written through the enabled writer_, so the refusals below come from the disabled state and
  // not from a malformed identity.
  const DDS_SampleIdentity_t some = write("k");
  ApiLogCapture log;
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(disabled, &kZero), DDS_RETCODE_NOT_ENABLED);
  EXPECT_TRUE(log.contains("not enabled")) << log.text();
  EXPECT_EQ(DDS_DataWriter_wait_for_asynchronous_publishing(disabled, &kZero), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_wait_for_sample_acknowledgment(disabled, &some, &kZero), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_unblock_wait_for_acknowledgmentsI(disabled), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_is_sample_app_acknowledged(disabled, &flag, &some), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_assert_liveliness(disabled), DDS_RETCODE_NOT_ENABLED);
  EXPECT_EQ(DDS_DataWriter_get_session_sample_count(disabled, &count, 0), DDS_RETCODE_NOT_ENABLED);
  // Without a return code, the refusal can only show as null, the same answer an enabled writer
  // gives for an unknown name.
  EXPECT_EQ(DDS_DataWriter_get_durable_subscription_infoI(disabled, "sub"), nullptr);
  EXPECT_EQ(flag, DDS_BOOLEAN_TRUE) << "nothing written on a refusal";
  EXPECT_EQ(count, -1);

  // The setter has no enabled check: the record reaches the presentation writer, which has no
  // history before it is enabled.
  WriterHistoryDurableSubscription record{};
  // The refusals above have already logged "not enabled"; without clearing them, the last check of
  // this test would fail on their text.
  log.clear();
  // A plain error instead of NOT_ENABLED: the call got past the API layer and failed further down,
  // which the function name in the log confirms.
  EXPECT_EQ(DDS_DataWriter_set_durable_subscription_infoI(disabled, &record), DDS_RETCODE_ERROR);
  EXPECT_TRUE(log.contains("PRESPsWriter_setDurableSubscriptionInfo")) << log.text();
  EXPECT_TRUE(log.contains("ERROR: Failed to get durable subscription info")) << log.text();
  EXPECT_FALSE(log.contains("not enabled")) << log.text();
}

TEST_F(DataWriterAcknowledgmentsTest, OutstandingSamplesMakeAZeroWaitTimeOutAndNoneLetItPass) {
  // This has to come before the first write: the reader never acknowledges, so after it the same
  // wait can only time out.
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, &kZero), DDS_RETCODE_OK) << "nothing written yet";
  EXPECT_EQ(DDS_DataWriter_wait_for_asynchronous_publishing(writer_, &kZero), DDS_RETCODE_OK)
      << "not an asynchronous writer";
  const DDS_SampleIdentity_t identity = write("k");
  // With a zero time-out the wait reports the present state without blocking: one outstanding
  // sample is enough for a time-out, both for the whole writer and for that sample alone.
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, &kZero), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_DataWriter_wait_for_sample_acknowledgment(writer_, &identity, &kZero), DDS_RETCODE_TIMEOUT);

  // Starts as true, so the false expected below must have been written by the query.
  DDS_Boolean acknowledged = DDS_BOOLEAN_TRUE;
  ASSERT_EQ(DDS_DataWriter_is_sample_app_acknowledged(writer_, &acknowledged, &identity), DDS_RETCODE_OK);
  EXPECT_EQ(acknowledged, DDS_BOOLEAN_FALSE);
}

TEST_F(DataWriterAcknowledgmentsTest, LivelinessSessionCountAndAnUnknownDurableSubscription) {
  EXPECT_EQ(DDS_DataWriter_assert_liveliness(writer_), DDS_RETCODE_OK);
  // Starts at -1, so the 0 expected for a writer without samples must come from the call.
  DDS_Long count = -1;
  ASSERT_EQ(DDS_DataWriter_get_session_sample_count(writer_, &count, 0), DDS_RETCODE_OK);
  EXPECT_EQ(count, 0);
  // Two samples under different keys take the count of session 0 from 0 to 2.
  write("a");
  write("b");
  ASSERT_EQ(DDS_DataWriter_get_session_sample_count(writer_, &count, 0), DDS_RETCODE_OK);
  EXPECT_EQ(count, 2);
  // Only failure is required here, not a particular return code.
  EXPECT_NE(DDS_DataWriter_get_session_sample_count(writer_, &count, 1000), DDS_RETCODE_OK)
      << "a session the history does not have";
  // The name is a valid argument and the writer is enabled, so null here means that no such
  // subscription is known.
  EXPECT_EQ(DDS_DataWriter_get_durable_subscription_infoI(writer_, "nobody"), nullptr);
}

}  // namespace
}  // namespace korvane::test
