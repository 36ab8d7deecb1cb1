// A wait set over a reader's status condition, as a station's loop waits: a ten-second wait
// woken by a sample a writer of the same participant writes, the condition listed, and after the
// take a zero wait that times out. A status condition made to watch no status of what happened
// leaves the wait alone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/pubsub/condition.h"
#include "api/pubsub/data_reader.h"
#include "api/pubsub/wait_set.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "api/tests/pubsub/wait_set_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_builtin_type_seq.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_wait_set.h"

namespace korvane::test {
namespace {

constexpr DDS_Duration_t kZero = {0, 0};

class WaitSetStatusConditionTest : public ReliablePairFixture {
 protected:
  void SetUp() override {
    ReliablePairFixture::SetUp();
    if (HasFatalFailure()) return;
    waitSet_ = DDS_WaitSet_new();
    ASSERT_NE(waitSet_, nullptr);
    condition_ = DDS_Entity_get_statuscondition(&reader_->_entity);
    ASSERT_NE(condition_, nullptr);
    ASSERT_EQ(DDS_WaitSet_attach_condition(waitSet_, &condition_->_base), DDS_RETCODE_OK);
  }
  void TearDown() override {
    if (waitSet_ != nullptr) {
      EXPECT_EQ(DDS_WaitSet_delete(waitSet_), DDS_RETCODE_OK);
    }
    ReliablePairFixture::TearDown();
  }

  // Reads or takes every sample into a copy: the result, and the count in *count.
  DDS_ReturnCode_t readAll(bool take, DDS_Long *count) {
    DDS_KeyedStringSeq data;
    DDS_SampleInfoSeq infos;
    EXPECT_TRUE(DDS_KeyedStringSeq_set_maximum(&data, 8));
    EXPECT_TRUE(DDS_SampleInfoSeq_set_maximum(&infos, 8));
    DDS_Boolean isLoan = DDS_BOOLEAN_FALSE;
    void **received = nullptr;
    *count = 0;
    const DDS_ReturnCode_t rc = DDS_DataReader_read_or_take_untypedI(
        reader_, &isLoan, &received, count, &infos, 0, 8, DDS_BOOLEAN_TRUE,
        DDS_KeyedStringSeq_get_contiguous_buffer(&data), sizeof(DDS_KeyedString), DDS_LENGTH_UNLIMITED,
        DDS_ANY_SAMPLE_STATE, DDS_ANY_VIEW_STATE, DDS_ANY_INSTANCE_STATE, take ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
    EXPECT_FALSE(isLoan);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(DDS_KeyedStringSeq_set_length(&data, *count));
    }
    return rc;
  }

  DDS_WaitSet *waitSet_ = nullptr;
  DDS_StatusCondition *condition_ = nullptr;
};

TEST_F(WaitSetStatusConditionTest, AWriteWakesATenSecondWaitOnTheReadersDataAvailable) {
  ASSERT_EQ(DDS_StatusCondition_set_enabled_statusesI(condition_, DDS_DATA_AVAILABLE_STATUS, DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
  DDS_ConditionSeq seq;
  ASSERT_EQ(DDS_WaitSet_wait(waitSet_, &seq, &kZero), DDS_RETCODE_TIMEOUT) << "nothing written yet";

  std::atomic<DDS_ReturnCode_t> result{DDS_RETCODE_ERROR};
  std::vector<DDS_Condition *> listed;
  {
    WorkerThread station(factory_, [&] {
      const DDS_Duration_t tenSeconds = {10, 0};
      DDS_ConditionSeq active;
      result = DDS_WaitSet_wait(waitSet_, &active, &tenSeconds);
      listed = WaitSetFixture::elements(&active);
    });
    ASSERT_NO_FATAL_FAILURE(awaitWaitSetBlocked(factory_, waitSet_));
    write("lot-1");
  }
  EXPECT_EQ(result, DDS_RETCODE_OK);
  EXPECT_EQ(listed, (std::vector<DDS_Condition *>{&condition_->_base}));

  DDS_Long count = 0;
  EXPECT_EQ(readAll(true, &count), DDS_RETCODE_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(DDS_WaitSet_wait(waitSet_, &seq, &kZero), DDS_RETCODE_TIMEOUT) << "the take reset the condition";
  EXPECT_EQ(DDS_ConditionSeq_get_length(&seq), 0);
}

TEST_F(WaitSetStatusConditionTest, AStatusTheConditionDoesNotWatchEndsNoWait) {
  // A deadline that is never missed: the condition watches a status that never changes here.
  ASSERT_EQ(DDS_StatusCondition_set_enabled_statusesI(condition_, DDS_REQUESTED_DEADLINE_MISSED_STATUS,
                                                      DDS_BOOLEAN_TRUE),
            DDS_RETCODE_OK);
  write("lot-1");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  DDS_Long count = 0;
  while (readAll(false, &count) != DDS_RETCODE_OK) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the sample never arrived";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(count, 1);
  DDS_ConditionSeq seq;
  EXPECT_EQ(DDS_WaitSet_wait(waitSet_, &seq, &kZero), DDS_RETCODE_TIMEOUT) << "data arrived, not a watched status";
}

}  // namespace
}  // namespace korvane::test
