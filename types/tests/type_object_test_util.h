// Helpers shared by the TypeObject tests: a log capture with the CDR module's masks open, and a
// count of the heap blocks a test leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cdr/cdr_log.h"
#include "platform/heap.h"
#include "platform/tests/log_capture.h"

namespace typeobjecttest {

class CdrLog : public korvane::test::LogCapture {
 public:
  CdrLog() { openModule(&QEXCdrLog_getBitmaps, &QEXCdrLog_setBitmaps); }
  // A line of the operation (its full name) that holds the text.
  bool has(const std::string &method, const std::string &text) const {
    for (const std::string &l : all()) {
      if (l.find(method) != std::string::npos && l.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

// The heap blocks allocated and not yet released since construction.
class HeapBlocks {
 public:
  HeapBlocks() : start_(QEXOsapiHeap_g_outstandingAllocations.load()) {}
  int64_t outstanding() const { return QEXOsapiHeap_g_outstandingAllocations.load() - start_; }

 private:
  int64_t start_;
};

}  // namespace typeobjecttest
