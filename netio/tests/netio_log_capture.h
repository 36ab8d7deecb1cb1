// Test helper: the platform's log capture with the network I/O module's masks fully enabled too
// (the statistics bit excepted unless asked for), restored afterwards.
#pragma once

#include <string>

#include "netio/netio_log.h"
#include "platform/tests/log_capture.h"

namespace korvane::test {

class NetioLogCapture : public LogCapture {
 public:
  explicit NetioLogCapture(uint32_t levels = 0xFFFFFFFFu & ~QEXNetioLog_LEVEL_STATISTICS) {
    QEXNetioLog_getBitmaps(&sub_, &inst_);
    QEXNetioLog_setBitmaps(0xFFFFFFFFu, levels);
  }
  ~NetioLogCapture() { QEXNetioLog_setBitmaps(sub_, inst_); }

  std::string text() const {
    std::string s;
    for (const std::string &l : all()) {
      s += l;
    }
    return s;
  }

 private:
  uint32_t sub_ = 0, inst_ = 0;
};

}  // namespace korvane::test
