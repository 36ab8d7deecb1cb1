// Arguments the function interface must refuse with the right code and without side effects: an
// instance handle that names another instance than the sample's key, time-outs and keys that are
// not values at all, and a read condition deleted while a wait set still holds it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer_write.h"
#include "api/tests/fixtures/typed_test_endpoints.h"
#include "api/tests/pubsub/pubsub_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_remote_writers.h"
#include "korvane/dds_data_writer_acknowledgments.h"
#include "korvane/dds_entity_sequences.h"
#include "korvane/dds_publisher_settings.h"
#include "korvane/dds_string.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_wait_set.h"
#include "korvane/dds_write_params.h"

namespace korvane::test {
namespace {

// The source time for the write_w_timestamp row: ten seconds and no nanoseconds.
constexpr DDS_Time_t kTime{10, 0};

// A KeyedString over texts the test owns.
struct KeyedSample {
  // The strings are declared before the sample, so they are destroyed after it and the sample's
  // pointers never outlive the text they point to.
  std::string key, value;
  DDS_KeyedString sample;
  KeyedSample(const char *k, const char *v) : key(k), value(v) {
    sample.key = key.data();
    sample.value = value.data();
  }
  // The pointers are cleared before the sample's own destruction, as the text belongs to the
  // strings and must not be released through the sample.
  ~KeyedSample() {
    sample.key = nullptr;
    sample.value = nullptr;
  }
  // A copy's sample would still point into the strings of the object it was copied from.
  KeyedSample(const KeyedSample &) = delete;
  KeyedSample &operator=(const KeyedSample &) = delete;
};

// Adds one keyed writer to the base fixture, set up so that the number of stored samples shows
// whether a refused call left anything behind.
class InterfaceArgumentCodes : public PubSubFixture {
 protected:
  void SetUp() override {
    PubSubFixture::SetUp();
    // A fatal failure in the base returns only from the base's SetUp; without this line the rest
    // would go on with a fixture that is half made.
    if (HasFatalFailure()) return;
    publisher_ = createPublisher();
    ASSERT_NE(publisher_, nullptr);
    DDS_DataWriterQos qos;
    ASSERT_EQ(DDS_Publisher_get_default_datawriter_qos(publisher_, &qos), DDS_RETCODE_OK);
    // With KEEP_ALL a new sample does not push an older one of its instance out, which could
    // otherwise leave the count unchanged although something was stored.
    qos.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
    // Unregistering an instance then does not dispose it as well.
    qos.writer_data_lifecycle.autodispose_unregistered_instances = DDS_BOOLEAN_FALSE;
    writer_ = createWriter(publisher_, keyedTopic_, &qos);
    ASSERT_NE(writer_, nullptr);
  }

  DDS_Long storedSamples() {
    // Starts at -1 so that a failed call which leaves it alone cannot pass for an empty writer.
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    DDS_Long count = -1;
    EXPECT_EQ(DDS_DataWriter_get_session_sample_count(writer_, &count, 0), DDS_RETCODE_OK);
    return count;
  }

  DDS_Publisher *publisher_ = nullptr;
  DDS_DataWriter *writer_ = nullptr;
};

using InstanceOperation = std::function<DDS_ReturnCode_t(DDS_DataWriter *, const DDS_KeyedString *,
                                                         const DDS_InstanceHandle_t *)>;

// Every operation that takes both a sample and a handle is called with the sample of "lot-a" and
// the valid handle of "lot-b". Only the disagreement between the two can be the reason for the
// refusal.
TEST_F(InterfaceArgumentCodes, AHandleOfAnotherInstanceThanTheSamplesKeyIsRefusedAndStoresNothing) {
  KeyedSample a("lot-a", "1");
  KeyedSample b("lot-b", "2");
  // Both instances are registered first, so that the wrong handle is a real one of this writer and
  // not merely an unknown or invalid value.
  const DDS_InstanceHandle_t ha = DDS_DataWriter_register_instance_untypedI(writer_, &a.sample);
  const DDS_InstanceHandle_t hb = DDS_DataWriter_register_instance_untypedI(writer_, &b.sample);
  ASSERT_EQ(ha.isValid, 1);
  ASSERT_EQ(hb.isValid, 1);
  struct Row {
    const char *name;
    InstanceOperation call;
  };
  const std::vector<Row> rows = {
      {"write",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         return DDS_DataWriter_write_untyped_generalI(w, nullptr, nullptr, s, h);
       }},
      {"write_w_timestamp",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         return DDS_DataWriter_write_w_timestamp_untyped_generalI(w, nullptr, nullptr, s, h, &kTime);
       }},
      {"write_w_params",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         DDS_WriteParams_t params;
         // The variants with parameters have no handle argument; the handle travels inside the
         // parameters.
         params.handle = *h;
         return DDS_DataWriter_write_w_params_untyped_generalI(w, nullptr, s, &params);
       }},
      {"dispose",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         return DDS_DataWriter_dispose_untyped_generalI(w, nullptr, nullptr, s, h);
       }},
      {"dispose_w_params",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         DDS_WriteParams_t params;
         params.handle = *h;
         return DDS_DataWriter_dispose_w_params_untyped_generalI(w, nullptr, s, &params);
       }},
      {"unregister_instance",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         return DDS_DataWriter_unregister_instance_untyped_generalI(w, nullptr, s, h);
       }},
      {"unregister_instance_w_params",
       [](DDS_DataWriter *w, const DDS_KeyedString *s, const DDS_InstanceHandle_t *h) {
         DDS_WriteParams_t params;
         params.handle = *h;
         return DDS_DataWriter_unregister_instance_w_params_untyped_generalI(w, nullptr, s, &params);
       }},
  };
  for (const Row &row : rows) {
    // Counted anew for each row, so that a row which stores something fails alone and does not
    // upset the rows after it.
    const DDS_Long before = storedSamples();
    EXPECT_EQ(row.call(writer_, &a.sample, &hb), DDS_RETCODE_PRECONDITION_NOT_MET) << row.name;
    EXPECT_EQ(before, storedSamples()) << row.name << " stored a sample";
    // Both instances are still registered: nothing reached either.
    EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(writer_, &a.sample).isValid, 1) << row.name;
    // The handle passed was that of "lot-b", so an unregister that trusted the handle over the key
    // would show here, and one that trusted the key in the check before.
    EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(writer_, &b.sample).isValid, 1) << row.name;
  }
  // The matching handle, and a handle alone, still work.
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &a.sample, &ha), DDS_RETCODE_OK);
  // Dispose with a matching pair goes through, so the refusals above were not aimed at the
  // operation itself.
  EXPECT_EQ(DDS_DataWriter_dispose_untyped_generalI(writer_, nullptr, nullptr, &b.sample, &hb), DDS_RETCODE_OK);
  // No sample is given, so there is no key to compare and the handle alone picks the instance.
  EXPECT_EQ(DDS_DataWriter_unregister_instance_untyped_generalI(writer_, nullptr, nullptr, &ha), DDS_RETCODE_OK);
  // Shows that the lookup does report an unregistered instance, which gives the lookups in the
  // loop their meaning.
  EXPECT_EQ(DDS_DataWriter_lookup_instance_untypedI(writer_, &a.sample).isValid, 0);
}

// Each call has one argument that is out of range by itself, whatever the state of the writer or
// reader. The null key and the unknown instance are tried first with nothing written, and the
// unknown instance again later while a sample is on its way or held.
TEST_F(InterfaceArgumentCodes, ValuesThatAreNoArgumentAtAllAreBadParameters) {
  DDS_WaitSet *waitSet = DDS_WaitSet_new();
  ASSERT_NE(waitSet, nullptr);
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_InstanceHandle_t noInstance = DDS_HANDLE_NIL;
  // A handle that is marked valid but belongs to no instance of this test, so that it is not
  // refused just for being nil.
  noInstance.keyHash[0] = 0x5A;
  noInstance.isValid = 1;
  // Takes whatever the reader has of one instance and passes the return code on. Only a successful
  // take lends data, so only then is the loan given back, before the two sequences go out of
  // scope.
  const auto takeInstance = [&](const DDS_InstanceHandle_t *handle) {
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    const DDS_ReturnCode_t rc = KeyedStringTypedReader::readOrTakeInstance(
        KeyedStringTypedReader::narrow(reader), &data, &infos, DDS_LENGTH_UNLIMITED, handle, DDS_ANY_SAMPLE_STATE,
        DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, DDS_BOOLEAN_TRUE);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_EQ(KeyedStringTypedReader::returnLoan(KeyedStringTypedReader::narrow(reader), &data, &infos),
                DDS_RETCODE_OK);
    }
    return rc;
  };
  // The calls capture the test's locals by reference, so the rows must run before the wait set is
  // deleted further down.
  struct Row {
    const char *name;
    std::function<DDS_ReturnCode_t()> call;
  };
  const std::vector<Row> rows = {
      {"wait with a negative time-out",
       [&] {
         DDS_ConditionSeq active;
         const DDS_Duration_t timeout{-1, 0};
         return DDS_WaitSet_wait(waitSet, &active, &timeout);
       }},
      {"wait with a second's nanoseconds",
       [&] {
         DDS_ConditionSeq active;
         const DDS_Duration_t timeout{0, 1000000000u};
         return DDS_WaitSet_wait(waitSet, &active, &timeout);
       }},
      {"write of a sample whose key string is null",
       [&] {
         DDS_KeyedString s;
         // The value is a proper string, which leaves the null key as the only ground for a
         // refusal.
         s.key = nullptr;
         s.value = DDS_String_dup("v");
         const DDS_ReturnCode_t rc = DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &s, &DDS_HANDLE_NIL);
         return rc;
       }},
      {"take_instance with a handle of no instance, the reader empty", [&] { return takeInstance(&noInstance); }},
  };
  // Every other wait takes its time-out by the same rule.
  const DDS_Duration_t negative{-1, 0};
  // 1,000,000,000 nanoseconds is the first value past the range: a whole second belongs in the
  // seconds field, and 999,999,999 is accepted below.
  const DDS_Duration_t aSecondOfNanoseconds{0, 1000000000u};
  for (const DDS_Duration_t *timeout : {&negative, &aSecondOfNanoseconds}) {
    const std::string which = timeout == &negative ? " (negative)" : " (a second of nanoseconds)";
    EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, timeout), DDS_RETCODE_BAD_PARAMETER)
        << "DataWriter wait_for_acknowledgments" << which;
    EXPECT_EQ(DDS_DataWriter_wait_for_asynchronous_publishing(writer_, timeout), DDS_RETCODE_BAD_PARAMETER)
        << "DataWriter wait_for_asynchronous_publishing" << which;
    EXPECT_EQ(DDS_Publisher_wait_for_acknowledgments(publisher_, timeout), DDS_RETCODE_BAD_PARAMETER)
        << "Publisher wait_for_acknowledgments" << which;
    EXPECT_EQ(DDS_DataReader_wait_for_historical_data(reader, timeout), DDS_RETCODE_BAD_PARAMETER)
        << "DataReader wait_for_historical_data" << which;
  }
  // Nothing has been written yet, so there is nothing to wait for and the call returns at once.
  // With a sample left unacknowledged it could block without limit.
  EXPECT_EQ(DDS_DataWriter_wait_for_acknowledgments(writer_, &DDS_DURATION_INFINITE), DDS_RETCODE_OK);
  for (const Row &row : rows) EXPECT_EQ(row.call(), DDS_RETCODE_BAD_PARAMETER) << row.name;
  // The write with the null key, run in the rows just before, stored nothing.
  EXPECT_EQ(storedSamples(), 0);
  // The largest valid nanoseconds and the infinite time-out's fields are values.
  DDS_ConditionSeq active;
  const DDS_Duration_t almostASecond{0, 999999999u};
  // The wait set has no condition attached, so the wait lasts its full time, close to one second,
  // and ends in a time-out rather than a refusal.
  EXPECT_EQ(DDS_WaitSet_wait(waitSet, &active, &almostASecond), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_WaitSet_delete(waitSet), DDS_RETCODE_OK);
  // With a sample of another instance held, the handle of no instance is still refused; the
  // written instance's handle takes its sample.
  KeyedSample s("lot", "1");
  // The writer's handle is later given to the reader, so the test relies on one handle naming the
  // same key's instance on both sides.
  const DDS_InstanceHandle_t written = DDS_DataWriter_register_instance_untypedI(writer_, &s.sample);
  ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &s.sample, &written), DDS_RETCODE_OK);
  // Until the sample arrives the written instance is none of the reader's either.
  DDS_ReturnCode_t taken = DDS_RETCODE_BAD_PARAMETER;
  // At most 1000 tries with 10 ms between them, so about ten seconds in all. The code starts as a
  // failure, which lets the loop begin and makes a sample that never comes fail the last check.
  for (int i = 0; i < 1000 && taken != DDS_RETCODE_OK; ++i) {
    // Tried before the take in the same pass, because a successful take removes the sample that
    // should be there while the unknown handle is refused.
    EXPECT_EQ(takeInstance(&noInstance), DDS_RETCODE_BAD_PARAMETER);
    taken = takeInstance(&written);
    if (taken != DDS_RETCODE_OK) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(taken, DDS_RETCODE_OK);
}

// The condition is deleted through its reader while the wait set still lists it. The deletion has
// to succeed and also detach the condition, which the test checks by listing the conditions and
// then by waiting.
TEST_F(InterfaceArgumentCodes, AReadConditionDeletedWhileAttachedLeavesTheWaitSetWithoutIt) {
  DDS_Subscriber *subscriber = createSubscriber();
  ASSERT_NE(subscriber, nullptr);
  DDS_DataReader *reader = createReader(subscriber, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  DDS_ReadCondition *condition =
      DDS_DataReader_create_readcondition(reader, DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE);
  ASSERT_NE(condition, nullptr);
  DDS_WaitSet *waitSet = DDS_WaitSet_new();
  ASSERT_NE(waitSet, nullptr);
  ASSERT_EQ(DDS_WaitSet_attach_condition(waitSet, DDS_ReadCondition_as_condition(condition)), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DataReader_delete_readcondition(reader, condition), DDS_RETCODE_OK);
  // The wait set holds no pointer to the freed condition: it lists none, and a wait (with a
  // sample that would have triggered the condition) times out without touching it.
  DDS_ConditionSeq attached;
  EXPECT_EQ(DDS_WaitSet_get_conditions(waitSet, &attached), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&attached), 0);
  KeyedSample s("lot", "1");
  // Written only after the deletion, so any condition still attached would have something to
  // trigger on.
  EXPECT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &s.sample, &DDS_HANDLE_NIL),
            DDS_RETCODE_OK);
  DDS_ConditionSeq active;
  // 50,000,000 nanoseconds are 50 ms, a short wait because it is expected to run its full length.
  const DDS_Duration_t timeout{0, 50000000u};
  EXPECT_EQ(DDS_WaitSet_wait(waitSet, &active, &timeout), DDS_RETCODE_TIMEOUT);
  EXPECT_EQ(DDS_ConditionSeq_get_length(&active), 0);
  EXPECT_EQ(DDS_WaitSet_delete(waitSet), DDS_RETCODE_OK);
}

}  // namespace
}  // namespace korvane::test
