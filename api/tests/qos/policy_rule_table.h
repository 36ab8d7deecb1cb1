// Test helper: rule tables for policy checks (a change from the defaults and the one line it logs,
// or none when accepted) and equality tables (each field changed alone makes two policies unequal).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/tests/api_log_capture.h"

namespace korvane::test {

inline std::string policyLine(const char *method, const char *field) {
  return std::string(method) + ":inconsistent QoS policy: " + field + "\n";
}
inline std::string pairLine(const char *method, const char *first, const char *second) {
  return std::string(method) + ":inconsistent QoS policies: " + first + " and " + second + "\n";
}

template <typename Policy>
struct RuleRow {
  const char *name;
  std::function<void(Policy *)> change;
  std::vector<std::string> lines;  // empty: accepted
};

template <typename Policy, typename Check, typename Defaults>
void runRules(const char *table, Check check, Defaults defaults, const std::vector<RuleRow<Policy>> &rows) {
  for (const RuleRow<Policy> &row : rows) {
    Policy p;
    defaults(&p);
    row.change(&p);
    ApiLogCapture log;
    const bool ok = check(&p) != 0;
    EXPECT_EQ(row.lines.empty(), ok) << table << ": " << row.name;
    EXPECT_EQ(row.lines, log.all()) << table << ": " << row.name;
  }
}

template <typename Policy, typename Equals, typename Defaults>
void runEquality(Equals equals, Defaults defaults,
                 const std::vector<std::pair<const char *, std::function<void(Policy *)>>> &fields) {
  for (const auto &[name, change] : fields) {
    Policy l;
    Policy r;
    defaults(&l);
    defaults(&r);
    EXPECT_TRUE(equals(&l, &r)) << name;
    change(&r);
    EXPECT_FALSE(equals(&l, &r)) << name;
    EXPECT_FALSE(equals(&r, &l)) << name;
  }
}

}  // namespace korvane::test

namespace korvane::test {

// Both null equal, one null unequal.
template <typename Policy, typename Equals>
void expectNullEquality(Equals equals) {
  Policy p;
  EXPECT_TRUE(equals(nullptr, nullptr));
  EXPECT_FALSE(equals(&p, nullptr));
  EXPECT_FALSE(equals(nullptr, &p));
}

}  // namespace korvane::test
