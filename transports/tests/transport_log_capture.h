// Test helper: the platform's log capture with the transport module's masks fully enabled and the
// OS layer's errors and warnings, restored afterwards.
#pragma once

#include "platform/tests/log_capture.h"

namespace korvane::test {

class TransportLogCapture : public LogCapture {
 public:
  TransportLogCapture() : LogCapture(QEXLog_LEVEL_ERROR | QEXLog_LEVEL_WARNING) {
    openModule(&ZOVA_TransportLog_getBitmaps, &ZOVA_TransportLog_setBitmaps);
  }
};

}  // namespace korvane::test
