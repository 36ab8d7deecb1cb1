// Test helper: the log capture with the containers' and the presentation module's masks open.
#pragma once

#include "platform/tests/log_capture.h"

namespace korvane::test {

class PresLogCapture : public LogCapture {
 public:
  PresLogCapture() {
    openModule(&REDALog_getBitmaps, &REDALog_setBitmaps);
    openModule(&PRESLog_getBitmaps, &PRESLog_setBitmaps);
  }
};

}  // namespace korvane::test
