// Helpers shared by the CDR tests: streams over owned buffers, hex text of bytes, log capture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cdr/stream.h"
#include "platform/log.h"

namespace cdrtest {

inline std::string hex(const char *data, size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (i) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::vector<char> unhex(const std::string &text) {
  std::vector<char> out;
  int nibble = -1;
  for (char ch : text) {
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<char>((nibble << 4) | v));
      nibble = -1;
    }
  }
  return out;
}

// A stream over a buffer it owns; endian 1 little, 0 big.
struct Buffer {
  explicit Buffer(size_t size, uint8_t endian = 1, char fill = '\x55') : bytes(size, fill) {
    QEXCdrStream_init(&stream);
    QEXCdrStream_set(&stream, bytes.data(), static_cast<int32_t>(bytes.size()));
    QEXCdrStream_setEndian(&stream, endian);
  }
  std::string written() const {
    return hex(bytes.data(), static_cast<size_t>(stream._currentPosition - bytes.data()));
  }
  int32_t offset() const { return static_cast<int32_t>(stream._currentPosition - bytes.data()); }
  std::vector<char> bytes;
  QEXCdrStream stream;
};

// Captures log lines for the duration of a test and restores the outputs.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    QEXLog_setOutputFunction(&capture);
  }
  ~LogCapture() { QEXLog_setOutputFunction(nullptr); }
  static std::vector<std::string> &lines() {
    static std::vector<std::string> l;
    return l;
  }
  bool contains(const std::string &text) const {
    for (const auto &l : lines()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static int capture(const char *text) {
    lines().emplace_back(text);
    return 0;
  }
};

}  // namespace cdrtest
