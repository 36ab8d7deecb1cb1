// Allocation settings: the consistency rules, comparison and sum, the growth property conversions
// (products beyond 32 bits saturate) and the XML element.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "api/qos/allocation_settings.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/qos/saved_text.h"

namespace {

using korvane::test::ApiLogCapture;
using korvane::test::savedText;

constexpr const char *kCheck = "DDS_AllocationSettings_is_consistentI";

std::string one(const char *field) { return std::string(kCheck) + ":inconsistent QoS policy: " + field + "\n"; }

bool sameGrowth(const REDAFastBufferPoolGrowthProperty &g, int32_t initial, int32_t maximal, int32_t increment) {
  return g.initial == initial && g.maximal == maximal && g.increment == increment;
}

TEST(ParticipantQosAllocation, ConsistencyRulesInOrder) {
  struct Row {
    DDS_AllocationSettings_t s;
    std::vector<std::string> lines;  // empty: consistent
  };
  const std::string pair = std::string(kCheck) + ":inconsistent QoS policies: max_count and initial_count\n";
  const Row rows[] = {
      {{0, -1, -1}, {}},
      {{5, 5, 0}, {}},
      {{1000000, 1000000, 0}, {}},
      {{4, 16, 1000000}, {}},
      {{0, 1, 1}, {}},
      {{0, 0, 0}, {one("max_count")}},
      {{0, -2, -1}, {one("max_count")}},
      {{0, 1000001, 1}, {one("max_count")}},
      {{5, 5, 1}, {one("incremental_count")}},
      {{5, 5, -1}, {one("incremental_count")}},
      {{6, 5, 1}, {pair}},
      {{1000001, -1, -1}, {one("initial_count")}},
      {{-1, -1, -1}, {one("initial_count")}},
      {{0, -1, 0}, {one("incremental_count")}},
      {{0, -1, 1000001}, {one("incremental_count")}},
      {{0, -1, -2}, {one("incremental_count")}},
      // Only the first failing rule is reported.
      {{-1, 0, 0}, {one("initial_count")}},
  };
  for (const Row &row : rows) {
    ApiLogCapture log;
    const bool ok = DDS_AllocationSettings_is_consistentI(&row.s) != 0;
    const std::string name = std::to_string(row.s.initial_count) + "," + std::to_string(row.s.max_count) + "," +
                             std::to_string(row.s.incremental_count);
    EXPECT_EQ(ok, row.lines.empty()) << name;
    EXPECT_EQ(log.all(), row.lines) << name;
  }
}

TEST(ParticipantQosAllocation, EqualsAndAdd) {
  const DDS_AllocationSettings_t a{1, 2, 3};
  EXPECT_TRUE(DDS_AllocationSettings_equals(nullptr, nullptr));
  EXPECT_FALSE(DDS_AllocationSettings_equals(&a, nullptr));
  EXPECT_FALSE(DDS_AllocationSettings_equals(nullptr, &a));
  EXPECT_TRUE(DDS_AllocationSettings_equals(&a, &a));
  for (int field = 0; field < 3; ++field) {
    DDS_AllocationSettings_t b = a;
    (field == 0 ? b.initial_count : field == 1 ? b.max_count : b.incremental_count) += 10;
    EXPECT_FALSE(DDS_AllocationSettings_equals(&a, &b)) << field;
  }

  DDS_AllocationSettings_t sum{99, 99, 99};
  const DDS_AllocationSettings_t l{1, -1, 3};
  const DDS_AllocationSettings_t r{2, 5, -1};
  DDS_AllocationSettings_add(&sum, &l, &r);
  EXPECT_EQ(sum.initial_count, 3);
  EXPECT_EQ(sum.max_count, -1);
  EXPECT_EQ(sum.incremental_count, -1);

  // Into one of its operands.
  DDS_AllocationSettings_t acc{4, 10, 2};
  const DDS_AllocationSettings_t more{1, 20, 3};
  DDS_AllocationSettings_add(&acc, &acc, &more);
  EXPECT_EQ(acc.initial_count, 5);
  EXPECT_EQ(acc.max_count, 30);
  EXPECT_EQ(acc.incremental_count, 5);

  // A sum beyond 32 bits stays at the bound instead of wrapping.
  const DDS_AllocationSettings_t big{INT_MAX, INT_MAX, 1};
  DDS_AllocationSettings_add(&sum, &big, &big);
  EXPECT_EQ(sum.initial_count, INT_MAX);
  EXPECT_EQ(sum.max_count, INT_MAX);
  EXPECT_EQ(sum.incremental_count, 2);
}

TEST(ParticipantQosAllocation, ToGrowthProperty) {
  struct Row {
    DDS_AllocationSettings_t s;
    DDS_Long multiplier;
    REDAFastBufferPoolGrowthProperty expected;
  };
  const Row rows[] = {
      {{16, -1, -1}, 2, {32, -1, -1}},
      {{3, -5, 7}, 2, {6, -1, 14}},
      {{3, -5, 7}, -1, {3, -1, -1}},
      {{3, 8, 7}, -7, {3, -1, -1}},
      {{4, 16, 2}, 1, {4, 16, 2}},
      {{4, 16, 2}, 5, {20, 80, 10}},
      // Five times another limit's maximum of 10^6 times an initial count of 10^6: the 64-bit
      // product saturates (a 32-bit product overflows).
      {{1000000, 1000000, 0}, 5000000, {INT_MAX, INT_MAX, 0}},
      {{1000000, -1, 1000000}, 5000000, {INT_MAX, -1, INT_MAX}},
      {{429, 430, 1}, 5000000, {2145000000, INT_MAX, 5000000}},
  };
  for (const Row &row : rows) {
    REDAFastBufferPoolGrowthProperty g{111, 222, 333};
    ApiLogCapture log;
    DDS_AllocationSettings_to_reda_growth_property(&row.s, &g, row.multiplier);
    EXPECT_TRUE(sameGrowth(g, row.expected.initial, row.expected.maximal, row.expected.increment))
        << row.s.initial_count << " x " << row.multiplier << ": " << g.initial << "," << g.maximal << ","
        << g.increment;
    EXPECT_TRUE(log.all().empty());
  }

  const DDS_AllocationSettings_t s{1, 2, 1};
  REDAFastBufferPoolGrowthProperty g{111, 222, 333};
  ApiLogCapture log;
  DDS_AllocationSettings_to_reda_growth_property(&s, &g, 0);
  EXPECT_TRUE(sameGrowth(g, 111, 222, 333));
  EXPECT_EQ(log.all(), std::vector<std::string>{
                           "DDS_AllocationSettings_to_reda_growth_property:!precondition: growthMultiplier==0\n"});
}

TEST(ParticipantQosAllocation, FromGrowthProperty) {
  struct Row {
    REDAFastBufferPoolGrowthProperty g;
    DDS_Long divisor;
    DDS_AllocationSettings_t expected;
  };
  const Row rows[] = {
      {{33, 65, -1}, 2, {16, 32, -1}},
      // Only exactly -1 stays unlimited on the way back.
      {{8, -4, 4}, 2, {4, -2, 2}},
      {{8, -1, -1}, 1, {8, -1, -1}},
      {{9, 20, 3}, -1, {9, -1, -1}},
      {{INT_MAX, INT_MAX, INT_MAX}, 5, {INT_MAX / 5, INT_MAX / 5, INT_MAX / 5}},
  };
  for (const Row &row : rows) {
    DDS_AllocationSettings_t s{7, 7, 7};
    DDS_AllocationSettings_from_reda_growth_property(&s, &row.g, row.divisor);
    EXPECT_TRUE(DDS_AllocationSettings_equals(&s, &row.expected))
        << row.g.initial << " / " << row.divisor << ": " << s.initial_count << "," << s.max_count << ","
        << s.incremental_count;
  }

  // Round trip with the multipliers the resource limits use.
  const DDS_AllocationSettings_t original{16, 1024, 8};
  for (DDS_Long m : {1, 2, 4, 5}) {
    REDAFastBufferPoolGrowthProperty g{};
    DDS_AllocationSettings_to_reda_growth_property(&original, &g, m);
    DDS_AllocationSettings_t back{};
    DDS_AllocationSettings_from_reda_growth_property(&back, &g, m);
    EXPECT_TRUE(DDS_AllocationSettings_equals(&back, &original)) << m;
  }

  const REDAFastBufferPoolGrowthProperty g{1, 2, 3};
  DDS_AllocationSettings_t s{7, 8, 9};
  ApiLogCapture log;
  DDS_AllocationSettings_from_reda_growth_property(&s, &g, 0);
  const DDS_AllocationSettings_t untouched{7, 8, 9};
  EXPECT_TRUE(DDS_AllocationSettings_equals(&s, &untouched));
  EXPECT_EQ(log.all(), std::vector<std::string>{
                           "DDS_AllocationSettings_from_reda_growth_property:!precondition: growthDivisor==0\n"});
}

TEST(ParticipantQosAllocation, SaveWritesOneElement) {
  const DDS_AllocationSettings_t s{16, -1, -1};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_AllocationSettings_save("local_writer_allocation", &s, c); }),
            "<local_writer_allocation>\n"
            "    <initial_count>16</initial_count>\n"
            "    <max_count>LENGTH_UNLIMITED</max_count>\n"
            "    <incremental_count>-1</incremental_count>\n"
            "</local_writer_allocation>\n");
  const DDS_AllocationSettings_t bounded{2, 64, 0};
  EXPECT_EQ(savedText([&](QEXXMLSaveContext *c) { DDS_AllocationSettings_save("pool", &bounded, c); }),
            "<pool>\n    <initial_count>2</initial_count>\n    <max_count>64</max_count>\n"
            "    <incremental_count>0</incremental_count>\n</pool>\n");

  const std::string line = "DDS_AllocationSettings_save:!precondition: (tagName == (0) || self == (0) || dst == (0))\n";
  QEXXMLSaveContext c;
  QEXXMLSaveContext_initialize(&c);
  {
    ApiLogCapture log;
    DDS_AllocationSettings_save(nullptr, &s, &c);
    DDS_AllocationSettings_save("pool", nullptr, &c);
    DDS_AllocationSettings_save("pool", &s, nullptr);
    EXPECT_EQ(log.all(), (std::vector<std::string>{line, line, line}));
  }
  EXPECT_EQ(c.length, 0u);
}

}  // namespace
