// Helpers shared by the CDR tests: streams over owned buffers (and, through the includes, the
// shared log capture and hex text of bytes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cdr/stream.h"
#include "platform/tests/log_capture.h"
#include "testsupport/hex.h"

namespace cdrtest {

// A stream over a buffer it owns; endian 1 little, 0 big.
struct Buffer {
  explicit Buffer(size_t size, uint8_t endian = 1, char fill = '\x55') : bytes(size, fill) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&stream, endian);
  }
  std::string written() const {
    return korvane::test::hexOf(bytes.data(), static_cast<size_t>(stream._currentPosition - bytes.data()));
  }
  int32_t offset() const { return static_cast<int32_t>(stream._currentPosition - bytes.data()); }
  std::vector<char> bytes;
  QEXCdrStream stream;
};

}  // namespace cdrtest
