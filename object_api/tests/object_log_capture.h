// Test helper: the log capture with the function interface's masks open too (every submodule,
// every level), restored afterwards.
#pragma once

#include "korvane/dds_log.h"
#include "platform/tests/log_capture.h"

namespace korvane::test {

class ObjectLogCapture : public LogCapture {
 public:
  ObjectLogCapture() { openModule(&DDS_Log_get_bitmaps, &DDS_Log_set_bitmaps); }
};

}  // namespace korvane::test
