// The reader's read, query and index conditions over a writer and a reader of one participant:
// the mask conversions both ways, the query parameters and their bounds, what a condition selects,
// listing into owning and lent sequences, deleting another reader's condition, the index
// condition on the sequence-number index and the index it holds, the factory's finalize entry,
// the status condition's enabled statuses, and the multitopic record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/base/index_condition.h"
#include "api/base/base_conversions.h"
#include "api/domain/participant_factory.h"
#include "api/filter/filter_parameter_block.h"
#include "api/pubsub/condition.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/multi_topic.h"
#include "api/pubsub/read_condition.h"
#include "api/seq/typed_sequences.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_condition.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_multi_topic.h"
#include "korvane/dds_read_condition.h"
#include "korvane/dds_string.h"
#include "platform/tests/heap_failure.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/service/core/service_listener_records.h"

namespace korvane::test {
namespace {

DDS_StringSeq parametersOf(const std::vector<std::string> &values) {
  DDS_StringSeq seq;
  EXPECT_TRUE(DDS_StringSeq_ensure_length(&seq, static_cast<DDS_Long>(values.size()),
                                          static_cast<DDS_Long>(values.size())));
  for (size_t i = 0; i < values.size(); ++i) {
    *DDS_StringSeq_get_reference(&seq, static_cast<DDS_Long>(i)) = DDS_String_dup(values[i].c_str());
  }
  return seq;
}

struct FinalizeCalls {
  std::vector<void *> userObjects;
  static void record(void *parameter, void *userObject, REDAWorker *) {
    static_cast<FinalizeCalls *>(parameter)->userObjects.push_back(userObject);
  }
};

class ReadConditionTest : public ReliableEndpointsFixture {
 protected:
  void SetUp() override {
    ReliableEndpointsFixture::SetUp();
    if (HasFatalFailure()) return;
    writer_ = makeReliableWriter(publisher_, keyedTopic_);
    ASSERT_NE(writer_, nullptr);
    reader_ = createKeyedReader();
    ASSERT_NE(reader_, nullptr);
  }

  DDS_DataReader *createKeyedReader() { return makeReliableReader(keyedTopic_); }

  void awaitMatch() { korvane::test::awaitMatch(writer_, reader_); }

  void write(const char *key, const char *value) {
    DDS_KeyedString sample;
    sample.key = DDS_String_dup(key);
    sample.value = DDS_String_dup(value);
    ASSERT_EQ(DDS_DataWriter_write_untyped_generalI(writer_, nullptr, nullptr, &sample, &DDS_HANDLE_NIL),
              DDS_RETCODE_OK);
  }

  // Waits until the condition triggers; false after 10 s.
  static bool awaitTrigger(DDS_ReadCondition *condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(condition))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // The values a read through the condition gives; the loan goes back at once.
  std::vector<std::string> readWith(DDS_ReadCondition *condition) {
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **received = nullptr;
    DDS_Long count = 0;
    DDS_SampleInfoSeq infos;
    std::vector<std::string> values;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_w_condition_untypedI(
        reader_, &isLoan, &received, &count, &infos, 0, 0, DDS_BOOLEAN_TRUE, nullptr, sizeof(DDS_KeyedString),
        DDS_LENGTH_UNLIMITED, condition, DDS_BOOLEAN_FALSE);
    if (rc != DDS_RETCODE_OK) return values;
    for (DDS_Long i = 0; i < count; ++i) {
      values.emplace_back(static_cast<DDS_KeyedString *>(received[i])->value);
    }
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_return_loan_untypedI(reader_, received, count, &infos));
    std::sort(values.begin(), values.end());
    return values;
  }

  DDS_DataWriter *writer_ = nullptr;
  DDS_DataReader *reader_ = nullptr;
};

TEST_F(ReadConditionTest, MasksConvertBothWays) {
  struct Row {
    const char *what;
    DDS_UnsignedLong sample, view, instance, stream;
    uint32_t presSample, presView, presInstance, presStream;
    DDS_UnsignedLong backSample, backView, backInstance, backStream;
  };
  const Row rows[] = {
      {"any", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF, 0xFFFF, 0xFFFF,
       0xFFFF},
      {"known bits kept", 0x3, 0x2, 0x7, 0x1, 0x3, 0x2, 0x7, 0x1, 0x3, 0x2, 0x7, 0x1},
      {"unknown bits dropped", 0x7, 0x5, 0xF, 0x6, 0x3, 0x1, 0x7, 0x2, 0x3, 0x1, 0x7, 0x2},
  };
  for (const Row &r : rows) {
    const DDS_ReadConditionParams params{r.sample, r.view, r.instance, r.stream};
    DDS_ReadCondition *c = DDS_DataReader_create_readcondition_w_params(reader_, &params);
    ASSERT_NE(c, nullptr) << r.what;
    PRESPsReadCondition *pres = DDS_ReadCondition_get_presentation_read_conditionI(c);
    EXPECT_EQ(r.presSample, PRESPsReadCondition_getSampleStateMask(pres)) << r.what;
    EXPECT_EQ(r.presView, PRESPsReadCondition_getViewStateMask(pres)) << r.what;
    EXPECT_EQ(r.presInstance, PRESPsReadCondition_getInstanceStateMask(pres)) << r.what;
    EXPECT_EQ(r.presStream, PRESPsReadCondition_getStreamKindMask(pres)) << r.what;
    EXPECT_EQ(r.backSample, DDS_ReadCondition_get_sample_state_mask(c)) << r.what;
    EXPECT_EQ(r.backView, DDS_ReadCondition_get_view_state_mask(c)) << r.what;
    EXPECT_EQ(r.backInstance, DDS_ReadCondition_get_instance_state_mask(c)) << r.what;
    EXPECT_EQ(r.backStream, DDS_ReadCondition_get_stream_kind_mask(c)) << r.what;
    EXPECT_EQ(reader_, DDS_ReadCondition_get_datareader(c));
    EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, c)) << r.what;
  }
  // The short form passes any stream kind.
  DDS_ReadCondition *c = DDS_DataReader_create_readcondition(reader_, 0x1, 0x1, 0x1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(0xFFFFu, DDS_ReadCondition_get_stream_kind_mask(c));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, c));
}

// The presentation layer's lines as well, its warnings among them.
class ReaderLogCapture : public ApiLogCapture {
 public:
  ReaderLogCapture() { openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps); }
};

TEST_F(ReadConditionTest, AMaskWithNoKnownBitIsRefused) {
  ReaderLogCapture log;
  EXPECT_EQ(nullptr, DDS_DataReader_create_readcondition(reader_, 0xFFFF, 0xFFFF, 0x8));
  // 0x8 holds no instance state, so the presentation reader is given an empty mask.
  EXPECT_TRUE(log.contains("empty mask")) << log.text();
  EXPECT_TRUE(log.contains("!create DDS_ReadCondition")) << log.text();
  EXPECT_EQ(nullptr, DDS_DataReader_create_readcondition(nullptr, 0xFFFF, 0xFFFF, 0xFFFF));
  EXPECT_TRUE(log.contains("Bad parameter: self")) << log.text();
  EXPECT_EQ(nullptr, DDS_DataReader_create_readcondition_w_params(reader_, nullptr));
  EXPECT_EQ(nullptr, DDS_DataReader_create_querycondition_w_params(reader_, nullptr));
}

TEST_F(ReadConditionTest, QueryParametersAreBoundedAndRoundTrip) {
  // The block the parameters travel in: two pointers, then "ab\0c\0".
  DDS_StringSeq two = parametersOf({"ab", "c"});
  size_t size = 0;
  ASSERT_TRUE(DDS_FilterParameterBlock_sizeI(&two, &size));
  EXPECT_EQ(2 * sizeof(char *) + 5, size);

  ApiLogCapture log;
  std::vector<std::string> hundred;
  for (int i = 0; i < 99; ++i) hundred.push_back("'x'");
  DDS_StringSeq seq99 = parametersOf(hundred);
  DDS_QueryCondition *q99 =
      DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0", &seq99);
  ASSERT_NE(q99, nullptr) << log.text();
  EXPECT_EQ(99, DDS_QueryCondition_get_query_parameters_length(q99));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, q99));
  // 100 pass this layer's range check and are refused by the presentation reader's own limit.
  hundred.push_back("'x'");
  DDS_StringSeq seq100 = parametersOf(hundred);
  EXPECT_EQ(nullptr, DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0", &seq100));
  EXPECT_FALSE(log.contains("not in range")) << "100 parameters pass the range check";
  EXPECT_TRUE(log.contains("parameter_length > 99")) << log.text();
  EXPECT_TRUE(log.contains("!create DDS_QueryCondition")) << log.text();
  hundred.push_back("x");
  DDS_StringSeq seq101 = parametersOf(hundred);
  EXPECT_EQ(nullptr, DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0", &seq101));
  EXPECT_TRUE(log.contains("query_parameters seq length not in range [0,100]")) << log.text();

  DDS_StringSeq quoted = parametersOf({"'ab'", "'c'"});
  DDS_QueryCondition *q = DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF,
                                                               "key = %0 OR key = %1", &quoted);
  ASSERT_NE(q, nullptr) << log.text();
  EXPECT_STREQ("key = %0 OR key = %1", DDS_QueryCondition_get_query_expression(q));
  EXPECT_EQ(2, DDS_QueryCondition_get_query_parameters_length(q));
  DDS_StringSeq out;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_get_query_parameters(q, &out));
  ASSERT_EQ(2, DDS_StringSeq_get_length(&out));
  EXPECT_STREQ("'ab'", *DDS_StringSeq_get_reference(&out, 0));
  EXPECT_STREQ("'c'", *DDS_StringSeq_get_reference(&out, 1));
  // Into a lent sequence: the caller's buffers receive the texts.
  char first[8] = "zzzzzzz", second[8] = "zzzzzzz";
  char *buffers[2] = {first, second};
  DDS_StringSeq lent;
  ASSERT_TRUE(DDS_StringSeq_loan_contiguous(&lent, buffers, 0, 2));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_get_query_parameters(q, &lent));
  EXPECT_EQ(2, DDS_StringSeq_get_length(&lent));
  EXPECT_STREQ("'ab'", first);
  EXPECT_STREQ("'c'", second);
  DDS_StringSeq_unloan(&lent);

  DDS_StringSeq empty;
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_QueryCondition_set_query_parameters(q, &empty));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_QueryCondition_set_query_parameters(q, &seq101));
  DDS_StringSeq next = parametersOf({"'k1'", "'k2'"});
  ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_set_query_parameters(q, &next));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_get_query_parameters(q, &out));
  EXPECT_STREQ("'k1'", *DDS_StringSeq_get_reference(&out, 0));

  // A read condition has no query.
  DDS_ReadCondition *plain = DDS_DataReader_create_readcondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(0, DDS_QueryCondition_get_query_parameters_length(plain));
  EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_QueryCondition_set_query_parameters(plain, &next));

  // A query without parameters works.
  DDS_QueryCondition *none =
      DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = 'k1'", nullptr);
  ASSERT_NE(none, nullptr) << log.text();
  EXPECT_EQ(0, DDS_QueryCondition_get_query_parameters_length(none));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, none));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, plain));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, q));
}

// Each allocation of a query condition's creation and of a parameter change failing in turn: the
// creation gives null and leaves no condition, the change leaves the old parameters (the address
// sanitizer build also sees that no block is left behind).
TEST_F(ReadConditionTest, FailedAllocationsLeaveNoConditionAndKeepTheParameters) {
  DDS_StringSeq parameters = parametersOf({"'a'", "'b'"});
  DDS_ReadConditionSeq all;
  const auto create = [&] {
    return DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0 OR key = %1",
                                                &parameters);
  };
  int failures = 0;
  for (int64_t n = 0;; ++n) {
    DDS_QueryCondition *q = nullptr;
    if (!failAllocation(n, [&] { q = create(); })) {
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, q));
      break;
    }
    if (q != nullptr) {
      EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, q)) << n;
      continue;
    }
    ++failures;
    ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_all_read_conditions(reader_, &all)) << n;
    EXPECT_EQ(0, DDS_ReadConditionSeq_get_length(&all)) << "allocation " << n;
  }
  EXPECT_GT(failures, 0);

  DDS_QueryCondition *q = create();
  ASSERT_NE(q, nullptr);
  DDS_StringSeq next = parametersOf({"'c'", "'d'"});
  DDS_StringSeq out;
  for (int64_t n = 0;; ++n) {
    DDS_ReturnCode_t rc = DDS_RETCODE_ERROR;
    const bool injected = failAllocation(n, [&] { rc = DDS_QueryCondition_set_query_parameters(q, &next); });
    ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_get_query_parameters(q, &out));
    ASSERT_EQ(2, DDS_StringSeq_get_length(&out));
    if (!injected) {
      EXPECT_EQ(DDS_RETCODE_OK, rc);
      EXPECT_STREQ("'c'", *DDS_StringSeq_get_reference(&out, 0));
      break;
    }
    if (rc != DDS_RETCODE_OK) {
      EXPECT_STREQ("'a'", *DDS_StringSeq_get_reference(&out, 0)) << "allocation " << n;
    } else {
      ASSERT_EQ(DDS_RETCODE_OK, DDS_QueryCondition_set_query_parameters(q, &parameters));
    }
  }
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, q));
}

TEST_F(ReadConditionTest, ConditionsSelectTheirSamplesAndTrigger) {
  ASSERT_NO_FATAL_FAILURE(awaitMatch());
  DDS_ReadCondition *notRead = DDS_DataReader_create_readcondition(reader_, DDS_NOT_READ_SAMPLE_STATE, 0xFFFF, 0xFFFF);
  // The last sample's query triggers without reading anything; one reliable writer's samples
  // arrive in order, so then all three are there. Two queries on keys: each instance keeps each
  // filter's own result.
  DDS_StringSeq three = parametersOf({"'k3'"});
  DDS_QueryCondition *last =
      DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0", &three);
  DDS_StringSeq one = parametersOf({"'k2'"});
  DDS_QueryCondition *query =
      DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = %0", &one);
  ASSERT_NE(notRead, nullptr);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(query, nullptr);
  EXPECT_FALSE(DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(notRead)));
  ASSERT_NO_FATAL_FAILURE(write("k1", "v1"));
  ASSERT_NO_FATAL_FAILURE(write("k2", "v2"));
  ASSERT_NO_FATAL_FAILURE(write("k3", "v3"));
  ASSERT_TRUE(awaitTrigger(last));
  EXPECT_TRUE(DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(query)));
  EXPECT_TRUE(DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(notRead)));
  EXPECT_EQ(std::vector<std::string>{"v2"}, readWith(query));
  // The not-read condition sees the two the query did not read, and then none.
  EXPECT_EQ((std::vector<std::string>{"v1", "v3"}), readWith(notRead));
  EXPECT_FALSE(DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(notRead)));
  EXPECT_TRUE(readWith(notRead).empty());
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, notRead));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, query));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, last));
}

TEST_F(ReadConditionTest, IndexConditionSelectsTheSampleOfItsSequenceNumber) {
  ASSERT_NO_FATAL_FAILURE(awaitMatch());
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_create_by_sequence_number_index(reader_, "by number"));
  DDS_SampleInfo reference{};
  reference.publication_sequence_number.low = 2;
  DDS_IndexCondition *second =
      DDS_DataReader_create_indexcondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "by number", &reference);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(DDS_Condition_get_trigger_value(DDS_ReadCondition_as_condition(second)));
  ASSERT_NO_FATAL_FAILURE(write("k1", "v1"));
  ASSERT_NO_FATAL_FAILURE(write("k2", "v2"));
  ASSERT_NO_FATAL_FAILURE(write("k3", "v3"));
  ASSERT_TRUE(awaitTrigger(second));
  EXPECT_EQ(std::vector<std::string>{"v2"}, readWith(second));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, second));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_index(reader_, "by number"));
}

TEST_F(ReadConditionTest, ListingFillsOwningSequencesAndStopsAtALentOnesEnd) {
  DDS_ReadCondition *r1 = DDS_DataReader_create_readcondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF);
  DDS_QueryCondition *q1 = DDS_DataReader_create_querycondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "key = 'a'", nullptr);
  DDS_ReadCondition *r2 = DDS_DataReader_create_readcondition(reader_, 0x1, 0xFFFF, 0xFFFF);
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(q1, nullptr);
  ASSERT_NE(r2, nullptr);
  DDS_ReadConditionSeq all;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_all_read_conditions(reader_, &all));
  ASSERT_EQ(3, DDS_ReadConditionSeq_get_length(&all));
  // Read conditions come before query conditions.
  const std::vector<DDS_ReadCondition *> firstTwo = {*DDS_ReadConditionSeq_get_reference(&all, 0),
                                                     *DDS_ReadConditionSeq_get_reference(&all, 1)};
  EXPECT_NE(std::find(firstTwo.begin(), firstTwo.end(), r1), firstTwo.end());
  EXPECT_NE(std::find(firstTwo.begin(), firstTwo.end(), r2), firstTwo.end());
  EXPECT_EQ(q1, *DDS_ReadConditionSeq_get_reference(&all, 2));

  ApiLogCapture log;
  DDS_ReadCondition *buffer[1] = {nullptr};
  DDS_ReadConditionSeq lent;
  ASSERT_TRUE(DDS_ReadConditionSeq_loan_contiguous(&lent, buffer, 0, 1));
  EXPECT_EQ(DDS_RETCODE_OUT_OF_RESOURCES, DDS_DataReader_get_all_read_conditions(reader_, &lent));
  EXPECT_EQ(1, DDS_ReadConditionSeq_get_length(&lent));
  EXPECT_TRUE(buffer[0] == r1 || buffer[0] == r2);
  EXPECT_TRUE(log.contains("sequence out of space")) << log.text();
  DDS_ReadConditionSeq_unloan(&lent);
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_all_read_conditions(reader_, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_get_all_read_conditions(nullptr, &all));
  for (DDS_ReadCondition *c : {r1, q1, r2}) EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, c));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_all_read_conditions(reader_, &all));
  EXPECT_EQ(0, DDS_ReadConditionSeq_get_length(&all));
}

TEST_F(ReadConditionTest, AnotherReadersConditionIsRefusedSilently) {
  DDS_DataReader *other = createKeyedReader();
  ASSERT_NE(other, nullptr);
  DDS_ReadCondition *c = DDS_DataReader_create_readcondition(other, 0xFFFF, 0xFFFF, 0xFFFF);
  ASSERT_NE(c, nullptr);
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_PRECONDITION_NOT_MET, DDS_DataReader_delete_readcondition(reader_, c));
    EXPECT_EQ("", log.text());
  }
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_delete_readcondition(reader_, nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_delete_readcondition(nullptr, c));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(other, c));
}

TEST_F(ReadConditionTest, IndexConditionOnTheSequenceNumberIndexHoldsItsIndex) {
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_create_by_sequence_number_index(reader_, "by number"));
  DDS_SampleInfo reference{};
  reference.publication_sequence_number.low = 1;
  DDS_IndexCondition *c =
      DDS_DataReader_create_indexcondition(reader_, 0x7, 0xFFFF, 0xFFFF, "by number", &reference);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(DDS_Condition_is_index_conditionI(DDS_ReadCondition_as_condition(c)));
  // The presentation reader sees only the known sample-state bits.
  EXPECT_EQ(0x3, PRESPsIndexCondition_getSampleStateMask(DDS_ReadCondition_get_presentation_index_conditionI(c)));
  EXPECT_EQ(0x3u, DDS_ReadCondition_get_sample_state_mask(c));
  EXPECT_EQ(0xFFFFu, DDS_ReadCondition_get_view_state_mask(c));
  EXPECT_EQ(0xFFFFu, DDS_ReadCondition_get_stream_kind_mask(c));
  EXPECT_EQ(reader_, DDS_ReadCondition_get_datareader(c));
  // Listing holds read and query conditions only.
  DDS_ReadConditionSeq all;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_DataReader_get_all_read_conditions(reader_, &all));
  EXPECT_EQ(0, DDS_ReadConditionSeq_get_length(&all));
  {
    ApiLogCapture log;
    EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_delete_index(reader_, "by number"));
  }
  // The index is still there: its name is taken.
  EXPECT_EQ(DDS_RETCODE_ERROR, DDS_DataReader_create_by_sequence_number_index(reader_, "by number"));
  EXPECT_EQ(nullptr, DDS_DataReader_create_indexcondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF, "no such", &reference));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, c));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_index(reader_, "by number"));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_create_by_sequence_number_index(reader_, "by number"));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DataReader_delete_index(nullptr, "by number"));
}

// The factory's finalize listeners are given the fixture's recording wrapper for the test's
// length; TearDown gives them back their previous data before anything else is deleted, on every
// exit of the test.
class ReadConditionUserObjectTest : public ReadConditionTest {
 protected:
  void customizeParticipantQos(DDS_DomainParticipantQos *qos) override {
    qos->user_object.read_condition_user_object.size = 8;
    qos->user_object.read_condition_user_object.alignment = 16;
  }

  void recordFinalizations() {
    DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
    previousFinalizeData_ =
        DDS_DomainParticipantFactory_get_service_finalize_listenersI(factory)->readCondition.parameter;
    DDS_DomainParticipantFactory_set_finalize_listener_dataI(factory, &wrapper_);
    recording_ = true;
  }

  void TearDown() override {
    if (recording_) {
      DDS_DomainParticipantFactory_set_finalize_listener_dataI(DDS_DomainParticipantFactory_get_instance(),
                                                               previousFinalizeData_);
    }
    ReadConditionTest::TearDown();
  }

  FinalizeCalls calls_;
  DDS_WrapperFinalizeListener wrapper_ = [this] {
    DDS_WrapperFinalizeListener r{};
    r.readCondition = {&FinalizeCalls::record, &calls_};
    return r;
  }();
  void *previousFinalizeData_ = nullptr;
  bool recording_ = false;
};

TEST_F(ReadConditionUserObjectTest, DeletionHandsTheConditionsUserObjectToTheFactorysFinalizer) {
  recordFinalizations();
  DDS_ReadCondition *c = DDS_DataReader_create_readcondition(reader_, 0xFFFF, 0xFFFF, 0xFFFF);
  ASSERT_NE(c, nullptr);
  void *userObject = DDS_Condition_get_user_objectI(DDS_ReadCondition_as_condition(c));
  EXPECT_EQ(reinterpret_cast<char *>(c) + REDA_alignSize(sizeof(DDS_ReadCondition), 16), userObject);
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DataReader_delete_readcondition(reader_, c));
  EXPECT_EQ(std::vector<void *>{userObject}, calls_.userObjects);
}

TEST_F(ReadConditionTest, FinalizeEntrySkipsTheWrapperOfAVendorSpecificReadersCondition) {
  FinalizeCalls calls;
  DDS_WrapperFinalizeListener wrapper{};
  wrapper.readCondition = {&FinalizeCalls::record, &calls};
  int userObject = 0;
  struct Row {
    bool vendorSpecific;
    DDS_WrapperFinalizeListener *finalizer;
    size_t calls;
  };
  for (const Row &r : {Row{false, &wrapper, 1}, Row{true, &wrapper, 0}, Row{false, nullptr, 0}}) {
    calls.userObjects.clear();
    DDS_ReadCondition record{};
    record._base._factory = factory_;
    record._base._userObject = &userObject;
    record._isVendorSpecific = r.vendorSpecific ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    DDS_ReadCondition_finalizeI(r.finalizer, &record, nullptr);
    EXPECT_EQ(r.calls, calls.userObjects.size()) << r.vendorSpecific;
    if (r.calls == 1) {
      EXPECT_EQ(&userObject, calls.userObjects[0]);
    }
  }
  DDS_ReadCondition_finalizeI(&wrapper, nullptr, nullptr);
}

TEST_F(ReadConditionTest, StatusConditionStartsWithAllButOneStatusAndFollowsTheEntitysChanges) {
  DDS_StatusCondition *status = DDS_Entity_get_statuscondition(&reader_->_entity);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(&reader_->_entity, DDS_StatusCondition_get_entity(status));
  // Every status but DESTINATION_UNREACHABLE starts enabled (0xBFFFFFFF, read back as the statuses
  // the entity knows).
  const DDS_StatusMask initial = DDS_StatusCondition_get_enabled_statuses(status);
  EXPECT_EQ(0x83E07FE7u, initial);
  EXPECT_EQ(0u, initial & 0x40000000u);
  EXPECT_NE(0u, initial & DDS_SUBSCRIPTION_MATCHED_STATUS);
  EXPECT_NE(0u, initial & DDS_DATA_AVAILABLE_STATUS);
  // The reader's match is among its status changes once it sees the writer (nothing here reads
  // the matched status, which would consume the change).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((DDS_Entity_get_status_changes(&reader_->_entity) & DDS_SUBSCRIPTION_MATCHED_STATUS) == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  DDS_Condition *base = reinterpret_cast<DDS_Condition *>(status);
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StatusCondition_set_enabled_statuses(status, DDS_STATUS_MASK_NONE));
  EXPECT_FALSE(DDS_Condition_get_trigger_value(base));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StatusCondition_set_enabled_statuses(status, DDS_SUBSCRIPTION_MATCHED_STATUS));
  EXPECT_EQ(DDS_SUBSCRIPTION_MATCHED_STATUS, DDS_StatusCondition_get_enabled_statuses(status));
  EXPECT_TRUE(DDS_Condition_get_trigger_value(base));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_StatusCondition_set_enabled_statuses(status, DDS_STATUS_MASK_NONE));
  EXPECT_FALSE(DDS_Condition_get_trigger_value(base));
  EXPECT_EQ(0u, DDS_StatusCondition_get_enabled_statuses(nullptr));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_StatusCondition_set_enabled_statuses(nullptr, 0));
  EXPECT_EQ(nullptr, DDS_StatusCondition_get_entity(nullptr));
}

TEST_F(ReadConditionTest, MultitopicsNeverNarrow) {
  ApiLogCapture log;
  EXPECT_EQ(nullptr, DDS_MultiTopic_narrow(DDS_DataReader_get_topicdescription(reader_)));
  EXPECT_EQ(nullptr, DDS_MultiTopic_narrow(nullptr));
  DDS_StringSeq parameters = parametersOf({"1", "2"});
  DDS_MultiTopic *m = DDS_MultiTopic_createI(participant_, "DDS::KeyedString", "Joined", "SELECT * FROM A", &parameters);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(nullptr, DDS_MultiTopic_narrow(&m->_topicDescription));
  EXPECT_TRUE(log.contains("unsupported")) << log.text();
  EXPECT_STREQ("SELECT * FROM A", DDS_MultiTopic_get_subscription_expression(m));
  DDS_StringSeq out;
  ASSERT_EQ(DDS_RETCODE_OK, DDS_MultiTopic_get_expression_parameters(m, &out));
  ASSERT_EQ(2, DDS_StringSeq_get_length(&out));
  EXPECT_STREQ("2", *DDS_StringSeq_get_reference(&out, 1));
  DDS_StringSeq next = parametersOf({"3"});
  ASSERT_EQ(DDS_RETCODE_OK, DDS_MultiTopic_set_expression_parameters(m, &next));
  ASSERT_EQ(DDS_RETCODE_OK, DDS_MultiTopic_get_expression_parameters(m, &out));
  EXPECT_EQ(1, DDS_StringSeq_get_length(&out));
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_MultiTopic_set_expression_parameters(m, nullptr));
  DDS_MultiTopic_deleteI(m);
}

}  // namespace
}  // namespace korvane::test
