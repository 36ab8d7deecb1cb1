// Creating the participant's tables with their per-worker cursors: a creation that fails at any
// allocation, the cursors' included, leaves no table in the database and no heap block behind.
#include "presentation/participant/participant_table_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/heap.h"
#include "presentation/participant/filters/content_filter_types.h"
#include "presentation/participant/participant_flow_controllers.h"
#include "presentation/participant/participant_local_types.h"
#include "presentation/participant/participant_strings.h"
#include "presentation/participant/topics/topic_waiters.h"
#include "presentation/tests/participant_table_fixture.h"

namespace korvane::test {
namespace {

class ParticipantTableCreationTest : public ParticipantTableTest {
 protected:
  void SetUp() override {
    ParticipantTableTest::SetUp();
    REDAInlineList_init(&services_);
  }

  bool tableExists(const char *name) {
    REDAWeakReference found{};
    return REDADatabase_findTable(database_, &found, name, worker_) == 1;
  }
  void reclaim() {
    int canBeDeleted = 0;
    ASSERT_EQ(1, REDADatabase_cleanup(database_, &canBeDeleted, worker_));
  }

  const REDAFastBufferPoolGrowthProperty growth_ = {4, -1, -1};
  PRESParticipantStringTable strings_{};  // the filter types' names: none is registered here
  REDAInlineList services_{};
  REDAWeakReference table_{};
  REDACursorPerWorker *cursors_ = nullptr;
  PRESParticipantFilterTypeTable filterTypes_{};
};

// Each creator in turn, with the failure of each of its allocations injected until one run gets
// through: every failed run names its step and leaves neither the table nor a block behind, and
// one of them failed at the per-worker cursor, after the table was made.
TEST_F(ParticipantTableCreationTest, ACreationThatFailsAtAnyAllocationLeavesNoTableBehind) {
  struct Case {
    const char *table;
    std::function<int()> create;
    std::function<void()> destroy;
  };
  auto destroyOne = [this] { PRESParticipantTable_destroy(database_, &table_, &cursors_, 1, worker_); };
  const Case cases[] = {
      {"string",
       [this] {
         PRESParticipantStringTable t{};
         const int ok = PRESParticipantStringTable_create(&t, database_, tableEA_, recordEA_, &growth_, 1, worker_);
         table_ = t.table;
         cursors_ = t.cursorPerWorker;
         return ok;
       },
       destroyOne},
      {"localType",
       [this] {
         return PRESParticipant_createLocalTypeTable(&table_, &cursors_, database_, tableEA_, &growth_, 1, worker_);
       },
       destroyOne},
      {"flowController",
       [this] {
         return PRESParticipant_createFlowControllerTable(&table_, &cursors_, database_, tableEA_, &growth_, 1, 16, 8,
                                                          worker_);
       },
       destroyOne},
      {"contentFilterType",
       [this] {
         return PRESParticipantFilterTypeTable_create(&filterTypes_, database_, tableEA_, recordEA_, &strings_,
                                                      &services_, &growth_, 1, worker_);
       },
       [this] { PRESParticipantFilterTypeTable_destroy(&filterTypes_, database_, worker_); }},
      {"topicSemaphore",
       [this] {
         return PRESParticipant_createTopicSemaphoreTable(&table_, &cursors_, database_, recordEA_, &growth_, worker_);
       },
       destroyOne},
  };
  for (const Case &c : cases) {
    // One whole life first: what the database keeps for later tables is then in the baseline.
    ASSERT_EQ(1, c.create()) << c.table << "\n" << log().text();
    c.destroy();
    reclaim();
    ASSERT_FALSE(tableExists(c.table)) << c.table;
    const int64_t baseline = QEXOsapiHeap_g_outstandingAllocations.load();
    bool made = false;
    bool cursorFailed = false;
    for (int64_t n = 0; n < 500 && !made; ++n) {
      log().clear();
      QEXOsapiHeap_setFailureCountdown(n);
      made = c.create() == 1;
      QEXOsapiHeap_setFailureCountdown(-1);
      if (made) {
        EXPECT_TRUE(tableExists(c.table)) << c.table;
        c.destroy();
        reclaim();
      } else {
        EXPECT_TRUE(log().contains("!create")) << c.table << ", allocation " << n << "\n" << log().text();
        cursorFailed = cursorFailed || log().contains("!create worker-specific object");
        reclaim();  // a removed table goes from the database here
        EXPECT_FALSE(tableExists(c.table)) << c.table << " left after failing allocation " << n << "\n"
                                           << log().text();
      }
      const int64_t left = QEXOsapiHeap_g_outstandingAllocations.load() - baseline;
      if (left != 0) {
        ADD_FAILURE() << c.table << ": " << left << " blocks left after allocation " << n << "\n" << log().text();
        break;  // the next runs would only repeat it; go on with the next table
      }
    }
    EXPECT_TRUE(made) << c.table;
    EXPECT_TRUE(cursorFailed) << c.table << ": no run failed at the per-worker cursor";
  }
}

}  // namespace
}  // namespace korvane::test
