// Test helper: the platform's log capture with the containers module's masks fully enabled too,
// restored afterwards.
#pragma once

#include "platform/tests/log_capture.h"

namespace korvane::test {

class ContainersLogCapture : public LogCapture {
 public:
  ContainersLogCapture() { openModule(&REDALog_getBitmaps, &REDALog_setBitmaps); }
};

}  // namespace korvane::test
