// Test helper: the log capture with the function interface's masks fully open too, restored
// afterwards.
#pragma once

#include "korvane/dds_log.h"
#include "platform/tests/log_capture.h"

namespace korvane::test {

class ApiLogCapture : public LogCapture {
 public:
  ApiLogCapture() { openModule(&DDS_Log_get_bitmaps, &DDS_Log_set_bitmaps); }
};

}  // namespace korvane::test
