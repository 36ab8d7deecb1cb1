// Test helpers shared by the subscriber and publisher QoS tests: the run of a table of equality
// rows and of one of consistency rows, and the check of a group's entity-name helpers. The expected log lines are
// given by each test, as written there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_types.h"

namespace korvane::test {

// Each row changes a fresh Qos, which equals then finds unequal to an untouched one with the one
// line methodPrefix, the row's policy and " unequal"; both null are equal, one null is not.
template <typename Qos, typename Row, size_t N, typename Equals>
void expectRowsUnequalWithTheirPolicy(const Row (&rows)[N], Equals equals, const char *methodPrefix) {
  Qos base;
  for (const Row &row : rows) {
    Qos changed;
    row.change(changed);
    ApiLogCapture log;
    EXPECT_FALSE(equals(&base, &changed)) << row.policy;
    EXPECT_EQ(log.all(), std::vector<std::string>{std::string(methodPrefix) + row.policy + " unequal\n"});
  }
  EXPECT_TRUE(equals(nullptr, nullptr));
  EXPECT_FALSE(equals(&base, nullptr));
}

// Each row changes a fresh Qos; check holds exactly when the row names no line, and otherwise
// logs one line under method (counted by methodLine) whose text is methodPrefix followed by the
// row's line. A row without a line logs nothing.
template <typename Qos, typename Row, size_t N, typename Check>
void expectRowsStopWithTheirLine(const Row (&rows)[N], Check check, const char *method, const char *methodPrefix) {
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Qos q;
    r.change(q);
    ApiLogCapture log;
    EXPECT_EQ(check(q) == DDS_BOOLEAN_TRUE, r.line == nullptr);
    if (r.line != nullptr) {
      // One line of the record's own (a member's check may add its own before it).
      EXPECT_EQ(log.count(method), 1);
      EXPECT_EQ(log.count(std::string(methodPrefix) + r.line), 1);
    } else {
      EXPECT_TRUE(log.all().empty());
    }
  }
}

// The get and set helpers of a group's name member: the getters return the member's own
// strings, a later set replaces an earlier one, and null arguments log their preconditions
// (nullQos, nullQosOrName and nullQosOrRole, as each test writes them) and change nothing.
template <typename Qos, typename Name>
void expectEntityNameHelpers(Qos &qos, Name Qos::*member, const char *(*getName)(const Qos *),
                             const char *(*getRole)(const Qos *),
                             DDS_ReturnCode_t (*setName)(Qos *, const char *),
                             DDS_ReturnCode_t (*setRole)(Qos *, const char *), const char *nullQos,
                             const char *nullQosOrName, const char *nullQosOrRole) {
  EXPECT_EQ(getName(&qos), nullptr);
  ASSERT_EQ(setName(&qos, "first"), DDS_RETCODE_OK);
  ASSERT_EQ(setName(&qos, "second"), DDS_RETCODE_OK);
  ASSERT_EQ(setRole(&qos, "role"), DDS_RETCODE_OK);
  EXPECT_STREQ(getName(&qos), "second");
  EXPECT_EQ(getName(&qos), (qos.*member).name) << "not a copy";
  EXPECT_EQ(getRole(&qos), (qos.*member).role_name);

  ApiLogCapture log;
  EXPECT_EQ(getName(nullptr), nullptr);
  EXPECT_EQ(getRole(nullptr), nullptr);
  EXPECT_EQ(log.count(nullQos), 2);
  EXPECT_EQ(setName(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(setName(nullptr, "x"), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count(nullQosOrName), 2);
  EXPECT_EQ(setRole(&qos, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count(nullQosOrRole), 1);
  EXPECT_STREQ((qos.*member).role_name, "role");
}

}  // namespace korvane::test
