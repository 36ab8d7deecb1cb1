// Test helper: the platform's log capture with the containers module's masks fully enabled too,
// restored afterwards.
#pragma once

#include "platform/tests/log_capture.h"

namespace korvane::test {

class ContainersLogCapture : public LogCapture {
 public:
  ContainersLogCapture() {
    REDALog_getBitmaps(&sub_, &inst_);
    REDALog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
  }
  ~ContainersLogCapture() { REDALog_setBitmaps(sub_, inst_); }

  // The captured lines joined, for checks on text that spans several outputs.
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
