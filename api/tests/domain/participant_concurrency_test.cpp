// The participant's exclusive areas: levels from the policy, one shared area, the failures of
// creation, and the immutable policy.
#include "api/domain/participant_concurrency.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/domain/domain_participant.h"
#include "api/tests/api_log_capture.h"
#include "containers/worker.h"
#include "platform/tests/heap_failure.h"
#include "presentation/participant/area_levels.h"

namespace {

using korvane::test::ApiLogCapture;

class ParticipantConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = REDAWorkerFactory_new(8);
    ASSERT_NE(factory_, nullptr);
  }
  void TearDown() override {
    DDS_DomainParticipantConcurrency_finalize(&c_, factory_);
    REDAWorkerFactory_delete(factory_);
  }
  REDAWorkerFactory *factory_ = nullptr;
  DDS_DomainParticipantConcurrency c_{};
};

struct LevelCase {
  bool shared;
  DDS_Long level;
  int32_t table, record, remoteEndpoint, blocking, database;
};

TEST_F(ParticipantConcurrencyTest, AreasTakeTheirLevelsAndTheQosReadsBack) {
  const LevelCase cases[] = {
      {false, -1, 10, 20, 40, 40, 50},
      {false, 5, 5, 20, 40, 40, 50},
      {true, -1, 10, 10, 10, 10, 10},
      {true, 7, 7, 7, 7, 7, 7},
  };
  for (const LevelCase &t : cases) {
    SCOPED_TRACE(testing::Message() << "shared " << t.shared << " level " << t.level);
    const DDS_ExclusiveAreaQosPolicy qos{t.shared ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE, t.level};
    ASSERT_EQ(DDS_DomainParticipantConcurrency_initialize(&c_, factory_, &qos), DDS_RETCODE_OK);
    EXPECT_EQ(REDAExclusiveArea_getLevel(c_.tableEA), t.table);
    EXPECT_EQ(REDAExclusiveArea_getLevel(c_.recordEA), t.record);
    EXPECT_EQ(REDAExclusiveArea_getLevel(c_.remoteEndpointEA), t.remoteEndpoint);
    EXPECT_EQ(REDAExclusiveArea_getLevel(c_.blockingEA), t.blocking);
    EXPECT_EQ(REDAExclusiveArea_getLevel(c_.databaseEA), t.database);
    EXPECT_EQ(c_.defaultPublisherLevel, PRES_AREA_LEVEL_PUBLISHER);
    EXPECT_EQ(c_.defaultSubscriberLevel, PRES_AREA_LEVEL_SUBSCRIBER);
    EXPECT_EQ(c_.level, t.level);
    if (t.shared) {
      // One area: every field names the table area.
      EXPECT_EQ(c_.recordEA, c_.tableEA);
      EXPECT_EQ(c_.remoteEndpointEA, c_.tableEA);
      EXPECT_EQ(c_.blockingEA, c_.tableEA);
      EXPECT_EQ(c_.databaseEA, c_.tableEA);
    } else {
      EXPECT_NE(c_.recordEA, c_.tableEA);
      EXPECT_NE(c_.remoteEndpointEA, c_.blockingEA);
      EXPECT_NE(c_.databaseEA, c_.tableEA);
    }
    EXPECT_EQ(DDS_DomainParticipantConcurrency_is_sharedI(&c_) != 0, t.shared);
    DDS_ExclusiveAreaQosPolicy back{!qos.use_shared_exclusive_area, 99};
    DDS_DomainParticipantConcurrency_get_qos(&c_, &back);
    EXPECT_EQ(back.use_shared_exclusive_area != 0, t.shared);
    EXPECT_EQ(back.level, t.level);
    // A shared area is destroyed once (a second destroy is a double free the address build
    // reports), and every field is cleared.
    DDS_DomainParticipantConcurrency_finalize(&c_, factory_);
    EXPECT_EQ(c_.tableEA, nullptr);
    EXPECT_EQ(c_.recordEA, nullptr);
    EXPECT_EQ(c_.remoteEndpointEA, nullptr);
    EXPECT_EQ(c_.blockingEA, nullptr);
    EXPECT_EQ(c_.databaseEA, nullptr);
    // Finalizing again does nothing.
    DDS_DomainParticipantConcurrency_finalize(&c_, factory_);
  }
}

TEST_F(ParticipantConcurrencyTest, EachFailedAreaUndoesTheOthers) {
  ApiLogCapture log;
  const DDS_ExclusiveAreaQosPolicy qos{DDS_BOOLEAN_FALSE, -1};
  const int64_t made = korvane::test::countAllocations([&] {
    ASSERT_EQ(DDS_DomainParticipantConcurrency_initialize(&c_, factory_, &qos), DDS_RETCODE_OK);
  });
  DDS_DomainParticipantConcurrency_finalize(&c_, factory_);
  ASSERT_GE(made, 5);
  const char *const names[] = {"table EA", "record EA", "remote endpoint EA", "blocking EA", "database EA"};
  std::set<std::string> named;
  for (int64_t n = 0; n < made; ++n) {
    SCOPED_TRACE(n);
    log.clear();
    DDS_ReturnCode_t rc = DDS_RETCODE_OK;
    ASSERT_TRUE(korvane::test::failAllocation(
        n, [&] { rc = DDS_DomainParticipantConcurrency_initialize(&c_, factory_, &qos); }));
    EXPECT_EQ(rc, DDS_RETCODE_OUT_OF_RESOURCES);
    EXPECT_EQ(c_.tableEA, nullptr);
    EXPECT_EQ(c_.databaseEA, nullptr);
    for (const char *name : names) {
      if (log.contains(std::string("!create ") + name)) named.insert(name);
    }
  }
  // Every area's failure was met and named.
  EXPECT_EQ(named.size(), 5u);
}

TEST_F(ParticipantConcurrencyTest, SetQosRefusesEveryChange) {
  const DDS_ExclusiveAreaQosPolicy made{DDS_BOOLEAN_FALSE, -1};
  ASSERT_EQ(DDS_DomainParticipantConcurrency_initialize(&c_, factory_, &made), DDS_RETCODE_OK);
  struct Case {
    DDS_ExclusiveAreaQosPolicy requested;
    DDS_ReturnCode_t rc;
    bool sharedMessage;
    bool levelMessage;
  };
  const Case cases[] = {
      {{DDS_BOOLEAN_FALSE, -1}, DDS_RETCODE_OK, false, false},
      {{DDS_BOOLEAN_TRUE, -1}, DDS_RETCODE_IMMUTABLE_POLICY, true, false},
      {{DDS_BOOLEAN_FALSE, 10}, DDS_RETCODE_IMMUTABLE_POLICY, false, true},
      {{DDS_BOOLEAN_TRUE, 3}, DDS_RETCODE_IMMUTABLE_POLICY, true, true},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << "shared " << int(t.requested.use_shared_exclusive_area) << " level "
                                    << t.requested.level);
    ApiLogCapture log;
    EXPECT_EQ(DDS_DomainParticipantConcurrency_set_qos(&c_, &t.requested), t.rc);
    EXPECT_EQ(log.contains("ERROR: Trying to change immutable policy use_shared_exclusive_area"), t.sharedMessage);
    EXPECT_EQ(log.contains("ERROR: Trying to change immutable policy level"), t.levelMessage);
    // Nothing changed.
    EXPECT_EQ(c_.level, -1);
    EXPECT_FALSE(DDS_DomainParticipantConcurrency_is_sharedI(&c_));
  }
}

TEST_F(ParticipantConcurrencyTest, NullRecordFinalizesToNothing) {
  DDS_DomainParticipantConcurrency_finalize(nullptr, factory_);
  DDS_DomainParticipantConcurrency cleared{};
  DDS_DomainParticipantConcurrency_finalize(&cleared, factory_);
  EXPECT_EQ(cleared.tableEA, nullptr);
}

}  // namespace
