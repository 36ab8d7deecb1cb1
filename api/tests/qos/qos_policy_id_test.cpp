/*
 * Checks the conversions between policy ids and presentation-layer ids, the policy names, and the
 * copying of writer cache event counts between the two layers. The two id tables are meant to
 * mirror each other, with one id that converts in a single direction, and a miss answers -1 and
 * writes one log line. Each test uses a log capture where silence or the exact number of lines is
 * part of the contract. The name test scans a whole number range instead of a list, so an added or
 * dropped name shows up as a changed count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/qos/qos_policy_id.h"
#include "api/qos/writer_cache_event_count.h"
#include "api/tests/api_log_capture.h"

namespace {

using korvane::test::ApiLogCapture;

struct IdPair {
  int32_t id;
  int32_t presentation;
};

// Every policy with a presentation id, both ways.
constexpr IdPair kBothWays[] = {
    {0, 0},       {1, 1},       {2, 2},       {3, 3},       {4, 4},       {5, 5},       {6, 6},
    {7, 7},       {8, 8},       {9, 9},       {10, 10},     {11, 11},     {12, 12},     {13, 13},
    {14, 14},     {15, 16},     {16, 17},     {17, 18},     {18, 19},     {19, 20},     {20, 22},
    {21, 23},     {22, 24},     {24, 30},     {1021, 25},   {1022, 21},   {1025, 26},   {1026, 27},
    {1035, 29},   {1038, 31},
};

// Each pair is converted in both directions, so an entry added to only one of the two tables is
// caught. One capture covers the whole loop, because a successful conversion never logs.
TEST(QosPolicyId, EveryMappedIdGoesBothWaysWithoutALogLine) {
  ApiLogCapture log;
  for (const IdPair &p : kBothWays) {
    SCOPED_TRACE(p.id);
    EXPECT_EQ(DDS_QosPolicyId_to_presentation_idI(static_cast<DDS_QosPolicyId_t>(p.id)), p.presentation);
    EXPECT_EQ(DDS_QosPolicyId_from_presentation_idI(p.presentation), p.id);
  }
  EXPECT_TRUE(log.all().empty());
}

// The one-way case: 28 converts to the locator filter id, but converting that id answers -1 and
// logs. That is why it is absent from the pairs above.
TEST(QosPolicyId, LocatorFilterReadsBackFromTwentyEightButHasNoPresentationId) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_QosPolicyId_from_presentation_idI(28), DDS_LOCATORFILTER_QOS_POLICY_ID);
  EXPECT_TRUE(log.all().empty());
  EXPECT_EQ(DDS_QosPolicyId_to_presentation_idI(DDS_LOCATORFILTER_QOS_POLICY_ID), -1);
  ASSERT_EQ(log.all().size(), 1u);
  EXPECT_NE(log.all()[0].find("DDS_QosPolicyId_to_presentation_idI"), std::string::npos);
  EXPECT_NE(log.all()[0].find("ERROR: Failed to set policy ID (unknown ID)"), std::string::npos);
}

TEST(QosPolicyId, UnknownIdsGiveMinusOneWithOneLineEach) {
  // Unassigned numbers, policies the presentation layer does not know, and out-of-range values.
  for (int32_t id : {23, 1000, 1002, 1013, 1024, 1037, 25, -1, 1039, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    // A capture for each id, so "one line" is checked per call and not as a total.
    ApiLogCapture log;
    EXPECT_EQ(DDS_QosPolicyId_to_presentation_idI(static_cast<DDS_QosPolicyId_t>(id)), -1);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("ERROR: Failed to set policy ID (unknown ID)"), std::string::npos);
  }
  // 15 is a hole between 14 and 16, 32 is one past the highest known value, and 1028 is a policy
  // id passed where a presentation id belongs.
  for (int32_t presentation : {15, 32, -1, 1028}) {
    SCOPED_TRACE(presentation);
    ApiLogCapture log;
    EXPECT_EQ(DDS_QosPolicyId_from_presentation_idI(presentation), -1);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("DDS_QosPolicyId_from_presentation_idI"), std::string::npos);
    EXPECT_NE(log.all()[0].find("ERROR: Failed to get policy ID (unknown ID)"), std::string::npos);
  }
}

TEST(QosPolicyId, TheLinesAreInfrastructureErrors) {
  ApiLogCapture log;
  // Every submodule but infrastructure is on, at all levels. Both lookups still answer -1, but
  // their lines vanish, so they must be logged under that submodule.
  DDS_Log_set_bitmaps(~DDS_SUBMODULE_MASK_INFRASTRUCTURE, 0xFFFFFFFFu);
  EXPECT_EQ(DDS_QosPolicyId_from_presentation_idI(15), -1);
  EXPECT_EQ(DDS_QosPolicyId_to_presentation_idI(DDS_LOCATORFILTER_QOS_POLICY_ID), -1);
  EXPECT_TRUE(log.all().empty());
  // The opposite filter: infrastructure is on and only the error level is off. Silence here shows
  // that the line has error level.
  DDS_Log_set_bitmaps(DDS_SUBMODULE_MASK_INFRASTRUCTURE, ~QEXLog_LEVEL_ERROR);
  EXPECT_EQ(DDS_QosPolicyId_from_presentation_idI(15), -1);
  EXPECT_TRUE(log.all().empty());
}

TEST(QosPolicyId, NamesOfTheSixtyAssignedIds) {
  EXPECT_STREQ(DDS_QosPolicyId_to_string(DDS_INVALID_QOS_POLICY_ID), "Unknown");
  EXPECT_STREQ(DDS_QosPolicyId_to_string(DDS_RELIABILITY_QOS_POLICY_ID), "Reliability");
  EXPECT_STREQ(DDS_QosPolicyId_to_string(DDS_TYPE_CONSISTENCY_ENFORCEMENT_QOS_POLICY_ID), "TypeConsistencyEnforcement");
  EXPECT_STREQ(DDS_QosPolicyId_to_string(DDS_LOCATORFILTER_QOS_POLICY_ID), "LocatorFilter");
  EXPECT_STREQ(DDS_QosPolicyId_to_string(DDS_TOPICQUERYDISPATCH_QOS_POLICY_ID), "TopicQueryDispatch");
  int named = 0;
  std::set<std::string> names;
  // The range covers both blocks of ids and a margin on either side. The counter finds a missing
  // or extra name, and the set finds one name given to two ids.
  for (int32_t id = -2; id < 1100; ++id) {
    const std::string name = DDS_QosPolicyId_to_string(static_cast<DDS_QosPolicyId_t>(id));
    if (name != "Unknown") {
      ++named;
      names.insert(name);
    }
  }
  EXPECT_EQ(named, 60);  // besides 0, whose name is "Unknown"
  EXPECT_EQ(names.size(), 60u);
  for (int32_t unassigned : {23, 1002, 1024, 1039, -1}) {
    EXPECT_STREQ(DDS_QosPolicyId_to_string(static_cast<DDS_QosPolicyId_t>(unassigned)), "Unknown");
  }
}

TEST(ReliableWriterCacheEventCount, CountsCrossWithTheLevelIndex) {
  // The level index 3 has no field in the public count and is dropped; only 41 and -7 cross over.
  PRESReliableQueueEventCount presentation{3, 41, -7};
  DDS_ReliableWriterCacheEventCount count{0, 0};
  DDS_ReliableWriterCacheEventCount_from_presentation_count(&count, &presentation);
  EXPECT_EQ(count.total_count, 41);
  EXPECT_EQ(count.total_count_change, -7);

  PRESReliableQueueEventCount back{-1, 0, 0};
  // On the way back the level index has to be supplied by the caller. The target starts with -1
  // there, so reading 2 afterwards proves that the argument was stored.
  DDS_ReliableWriterCacheEventCount_to_presentation_count(&count, &back, 2);
  EXPECT_EQ(back.eventKind, 2);
  EXPECT_EQ(back.totalCount, 41);
  EXPECT_EQ(back.totalCountChange, -7);
}

}  // namespace
