// Test helper: the platform's log capture with the network I/O module's masks fully enabled too
// (the statistics bit excepted unless asked for), restored afterwards.
#pragma once

#include "netio/netio_log.h"
#include "platform/tests/log_capture.h"

namespace korvane::test {

class NetioLogCapture : public LogCapture {
 public:
  explicit NetioLogCapture(uint32_t levels = 0xFFFFFFFFu & ~QEXNetioLog_LEVEL_STATISTICS) {
    openModule(&QEXNetioLog_getBitmaps, &QEXNetioLog_setBitmaps, levels);
  }
};

}  // namespace korvane::test
