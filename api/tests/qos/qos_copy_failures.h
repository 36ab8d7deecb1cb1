// Test helper of the endpoint QoS record tests (reader, writer): a copy made under every heap
// failure countdown fails whole, names the member that failed, and reaches every member named.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_types.h"
#include "platform/heap.h"

namespace korvane::test {

// Copies src into a fresh Holder under countdowns 0 to 39: a copy that succeeds equals src; one that
// fails returns ERROR, logs failed_copy once, and over all countdowns each of members fails once
// at least. Then null arguments are bad parameters, each named.
template <typename Holder, typename Qos>
void expectCopyFailuresNamed(Qos &src, DDS_ReturnCode_t (*copy)(Qos *, const Qos *),
                             DDS_Boolean (*equals)(const Qos *, const Qos *), const std::string &failed_copy,
                             const std::vector<std::string> &members) {
  std::vector<int> failures(members.size(), 0);
  for (int countdown = 0; countdown < 40; ++countdown) {
    Holder dst;
    ApiLogCapture log;
    QEXOsapiHeap_setFailureCountdown(countdown);
    const DDS_ReturnCode_t rc = copy(&dst, &src);
    QEXOsapiHeap_setFailureCountdown(-1);
    if (rc == DDS_RETCODE_OK) {
      EXPECT_TRUE(equals(&dst, &src)) << countdown;
      continue;
    }
    EXPECT_EQ(rc, DDS_RETCODE_ERROR);
    EXPECT_EQ(log.count(failed_copy), 1) << countdown;
    for (size_t m = 0; m < members.size(); ++m) {
      failures[m] += log.count("ERROR: Failed to copy " + members[m] + "\n");
    }
  }
  for (size_t m = 0; m < members.size(); ++m) {
    EXPECT_GT(failures[m], 0) << members[m];
  }
  ApiLogCapture log;
  EXPECT_EQ(copy(nullptr, &src), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(copy(&src, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(log.count("ERROR: Bad parameter: out"), 1);
  EXPECT_EQ(log.count("ERROR: Bad parameter: in"), 1);
}

}  // namespace korvane::test
