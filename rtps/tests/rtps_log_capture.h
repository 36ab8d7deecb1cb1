// Test helper: the platform's log capture with the RTPS message module's masks fully enabled,
// restored afterwards; and the captured traffic of another implementation.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/tests/log_capture.h"
#include "rtps/rtps_log.h"
#include "testsupport/hex.h"

namespace korvane::test {

class RtpsLogCapture : public LogCapture {
 public:
  explicit RtpsLogCapture(uint32_t levels = 0xFFu) { openModule(&MIGLog_getBitmaps, &MIGLog_setBitmaps, levels); }
};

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
