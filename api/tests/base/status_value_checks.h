// Test helper: the checks that every plain status record's value operations pass.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/tests/api_log_capture.h"
#include "korvane/dds_types.h"

namespace korvane::test {

template <class R>
struct Ops {
  DDS_ReturnCode_t (*initialize)(R *);
  DDS_ReturnCode_t (*finalize)(R *);
  DDS_ReturnCode_t (*copy)(R *, const R *);
  const char *name;
  uint32_t submodule;
  size_t extent;  // the bytes up to the end of the last field (what follows is padding)
};

// A varied record copies, initializes back to the default-constructed value and finalizes; null
// arguments are refused with their texts under the operation's name, in the record's submodule.
template <class R>
void checkValueOperations(const Ops<R> &ops, void (*vary)(R &)) {
  SCOPED_TRACE(ops.name);
  R original;
  vary(original);
  R copy;
  EXPECT_EQ(ops.copy(&copy, &original), DDS_RETCODE_OK);
  EXPECT_EQ(std::memcmp(&copy, &original, ops.extent), 0);
  EXPECT_EQ(ops.initialize(&copy), DDS_RETCODE_OK);
  const R fresh{};
  EXPECT_EQ(std::memcmp(&copy, &fresh, ops.extent), 0);
  EXPECT_EQ(ops.finalize(&copy), DDS_RETCODE_OK);

  ApiLogCapture log;
  EXPECT_EQ(ops.initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ops.finalize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ops.copy(nullptr, &original), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(ops.copy(&copy, nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_EQ(std::memcmp(&copy, &fresh, ops.extent), 0);
  const std::vector<std::string> lines = log.all();
  ASSERT_EQ(lines.size(), 4u);
  const std::string n = ops.name;
  EXPECT_NE(lines[0].find(n + "_initialize"), std::string::npos);
  EXPECT_NE(lines[0].find("ERROR: Bad parameter: self"), std::string::npos);
  EXPECT_NE(lines[1].find(n + "_finalize"), std::string::npos);
  EXPECT_NE(lines[2].find(n + "_copy"), std::string::npos);
  EXPECT_NE(lines[2].find("ERROR: Bad parameter: self"), std::string::npos);
  EXPECT_NE(lines[3].find("ERROR: Bad parameter: source"), std::string::npos);

  // Under the record's submodule alone.
  log.clear();
  DDS_Log_set_bitmaps(~ops.submodule, 0xFFFFFFFFu);
  EXPECT_EQ(ops.initialize(nullptr), DDS_RETCODE_BAD_PARAMETER);
  EXPECT_TRUE(log.all().empty());
}

}  // namespace korvane::test
