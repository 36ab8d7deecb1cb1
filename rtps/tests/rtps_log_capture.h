// Test helper: the platform's log capture with the RTPS message module's masks fully enabled,
// restored afterwards; and hex helpers for wire bytes.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"
#include "rtps/rtps_log.h"

namespace korvane::test {

class RtpsLogCapture : public LogCapture {
 public:
  explicit RtpsLogCapture(uint32_t levels = 0xFFu) {
    MIGLog_getBitmaps(&sub_, &inst_);
    MIGLog_setBitmaps(0xFFFFFFFFu, levels);
  }
  ~RtpsLogCapture() { MIGLog_setBitmaps(sub_, inst_); }

 private:
  uint32_t sub_ = 0, inst_ = 0;
};

inline std::string hexOf(const void *data, size_t n) {
  static const char *digits = "0123456789abcdef";
  const auto *p = static_cast<const unsigned char *>(data);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

inline std::vector<char> fromHex(const std::string &text) {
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

// Hex text normalized to the form hexOf prints.
inline std::string normHex(const std::string &text) {
  std::vector<char> b = fromHex(text);
  return hexOf(b.data(), b.size());
}

#ifdef KORVANE_TEST_DATA_DIR
// The datagrams of the captured traffic of another implementation, one hex line each.
inline std::vector<std::vector<char>> capturedDatagrams() {
  std::ifstream in(std::string(KORVANE_TEST_DATA_DIR) + "/cyclonedds-0.10-ddsperf-30kB.hex");
  std::vector<std::vector<char>> datagrams;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) datagrams.push_back(fromHex(line));
  }
  return datagrams;
}
#endif

}  // namespace korvane::test
