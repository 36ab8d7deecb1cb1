// Test helper: the log capture with the function interface's masks open as well (every submodule,
// every level); the masks as they were come back afterwards. Lines read "<method>:<text>".
#pragma once

#include "korvane/dds_log.h"
#include "platform/tests/log_capture.h"

namespace korvane::test {

class ApiLogCapture : public LogCapture {
 public:
  ApiLogCapture() { openModule(&DDS_Log_get_bitmaps, &DDS_Log_set_bitmaps); }
};

}  // namespace korvane::test
