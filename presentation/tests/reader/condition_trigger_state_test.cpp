// The trigger values of a reader's read conditions following its state words: set when a
// selected combination comes, reset when the last goes, untouched by changes of combinations a
// condition does not select; the delayed form tags and fires later (or only signals when the
// combination went meanwhile); the queue's state word as a table.
#include <gtest/gtest.h>

#include "presentation/conditions/condition.h"
#include "presentation/reader/condition_trigger_state.h"
#include "presentation/reader/reader_conditions.h"
#include "presentation/reader/reader_record.h"
#include "presentation/tests/participant_harness.h"

namespace korvane::test {
namespace {

TEST(QueueStateTest, CountersAndSingleStatesGiveTheQueueStateWord) {
  struct Row {
    int32_t read, notRead;
    uint32_t view, instance, stream, expected;
  };
  const Row rows[] = {
      {1, 0, 1, 1, 1, 0x000001}, {0, 1, 1, 1, 1, 0x000002}, {2, 3, 2, 1, 1, 0x00000C},
      {0, 1, 1, 4, 2, 0x200000}, {1, 1, 1, 2, 1, 0x000030}, {0, 0, 1, 1, 1, 0},
      {1, 0, 3, 1, 1, 0},        {1, 0, 1, 3, 1, 0},        {1, 0, 1, 1, 3, 0},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.expected, PRESReadCondition_computeQueueState(r.read, r.notRead, r.view, r.instance, r.stream))
        << r.read << " " << r.notRead << " " << r.view << " " << r.instance << " " << r.stream;
  }
}

class ConditionTriggerStateTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(nullptr, newService());
    int failReason = 0;
    PRESTopic *topic = makeTopic("Squares");
    PRESGroup *subscriber =
        ops()->createGroup(ops(), &failReason, nullptr, 0x09, nullptr, nullptr, 0, nullptr, worker_);
    ASSERT_TRUE(topic && subscriber);
    subscriber_ = subscriber;
    endpoint_ = ops()->createLocalEndpoint(ops(), &failReason, nullptr, subscriber, &topic->localTopicWR, &typePlugin_,
                                           0x07, nullptr, nullptr, 0, worker_);
    ASSERT_NE(nullptr, endpoint_) << log_.text();
  }
  void TearDown() override {
    int failReason = 0;
    if (service_ != nullptr && subscriber_ != nullptr) {
      EXPECT_EQ(1, ops()->destroyAllLocalEndpointsInGroup(ops(), &failReason, subscriber_, worker_)) << log_.text();
    }
    ServiceTest::TearDown();
  }
  PRESPsServiceReaderRW *rw() {
    return reinterpret_cast<PRESPsServiceReaderRW *>(reinterpret_cast<char *>(endpoint_) -
                                                     offsetof(PRESPsServiceReaderRW, endpoint));
  }
  PRESCondition *readCondition(uint32_t sampleStates, uint32_t instanceStates = 7) {
    PRESCondition *c = PRESPsReader_createReadCondition(reinterpret_cast<PRESPsReader *>(endpoint_), sampleStates, 3,
                                                        instanceStates, 3, worker_);
    EXPECT_NE(nullptr, c) << log_.text();
    return c;
  }
  int32_t trigger(PRESCondition *c) { return PRESCondition_get_trigger_value(c, worker_); }
  void setState(uint32_t current) { rw()->_readConditionState.currentState = current; }

  PRESGroup *subscriber_ = nullptr;
  PRESLocalEndpoint *endpoint_ = nullptr;
};

// NOT_READ triggers with the first unread sample and resets with the last; a condition on READ
// samples is not touched by a change it does not select; instance mask 3 leaves out instances
// without writers.
TEST_F(ConditionTriggerStateTest, ConditionsFollowTheCombinationsTheySelect) {
  PRESCondition *notRead = readCondition(2);
  PRESCondition *read = readCondition(1);
  PRESCondition *aliveOrDisposed = readCondition(3, 3);
  ASSERT_TRUE(notRead && read && aliveOrDisposed);
  PRESPsServiceReaderRW *r = rw();

  setState(0x000002);  // one unread, new, alive sample of stream kind 1
  PRESReadCondition_updateReadConditionTriggers(r, worker_);
  EXPECT_EQ(1, trigger(notRead));
  EXPECT_EQ(0, trigger(read));
  EXPECT_EQ(1, trigger(aliveOrDisposed));

  setState(0x000001);  // it was read
  PRESReadCondition_updateReadConditionTriggers(r, worker_);
  EXPECT_EQ(0, trigger(notRead));
  EXPECT_EQ(1, trigger(read));
  EXPECT_EQ(1, trigger(aliveOrDisposed)) << "still an alive sample";

  setState(0x000100);  // read, new, without writers
  PRESReadCondition_updateReadConditionTriggers(r, worker_);
  EXPECT_EQ(1, trigger(read));
  EXPECT_EQ(0, trigger(aliveOrDisposed)) << "mask 3 does not select instances without writers";

  setState(0x800000);  // unread, not new, without writers, stream kind 2
  PRESReadCondition_updateReadConditionTriggers(r, worker_);
  EXPECT_EQ(1, trigger(notRead)) << "the state word holds all 24 bits";
  EXPECT_EQ(0, trigger(read));
  setState(0);
  PRESReadCondition_updateReadConditionTriggers(r, worker_);
  EXPECT_EQ(0, trigger(notRead));
}

// The delayed form: a rise is only tagged until the fire; a fall resets at once; a sample taken
// before the fire leaves the tagged condition untriggered.
TEST_F(ConditionTriggerStateTest, DelayedRisesWaitForTheFireAndFallsDoNot) {
  PRESCondition *notRead = readCondition(2);
  ASSERT_NE(nullptr, notRead);
  PRESPsServiceReaderRW *r = rw();
  setState(0x000002);
  PRESReadCondition_updateReadConditionTriggersDelayed(r, worker_);
  EXPECT_EQ(0, trigger(notRead)) << "tagged, not yet set";
  EXPECT_EQ(1, PRESReadCondition_fireDelayedTriggers(r, worker_));
  EXPECT_EQ(1, trigger(notRead));
  EXPECT_EQ(0, PRESReadCondition_fireDelayedTriggers(r, worker_)) << "nothing tagged any more";

  setState(0);
  PRESReadCondition_updateReadConditionTriggersDelayed(r, worker_);
  EXPECT_EQ(0, trigger(notRead)) << "resets are not delayed";

  setState(0x000002);
  PRESReadCondition_updateReadConditionTriggersDelayed(r, worker_);
  setState(0);  // taken before the fire
  EXPECT_EQ(1, PRESReadCondition_fireDelayedTriggers(r, worker_));
  EXPECT_EQ(0, trigger(notRead)) << "only signalled";
}

// A condition made while the reader holds matching samples starts triggered.
TEST_F(ConditionTriggerStateTest, ANewConditionSeesWhatIsAlreadyThere) {
  setState(0x000002);
  PRESCondition *notRead = readCondition(2);
  ASSERT_NE(nullptr, notRead);
  EXPECT_EQ(1, trigger(notRead));
}

}  // namespace
}  // namespace korvane::test
